#pragma once
// The output converter's interpolation kernel for a given ratio (engine rate / host rate): a
// Kaiser-windowed sinc whose passband and stopband follow the host rate.
//
//   host rate           passband to     stopband (100 dB down) from
//   below 44.1 kHz      0.408 x rate    rate / 2          (the 44.1 kHz shape, scaled)
//   44.1 to 88.2 kHz    18 kHz          rate / 2
//   88.2 kHz and up     20 kHz          44.1 kHz          (half-way, -6 dB, at 32 kHz)
//
// A stopband starting at the host's Nyquist frequency means nothing folds back into the host's
// band at all, not even into the transition band. The window is designed by Kaiser's formulas, so
// no coefficient table has to be computed offline: the same few lines give every host rate,
// including rates nobody thought of. Ratios outside 1/8 .. 192 (host rates above 1536 kHz or
// below 1 kHz) use the kernel of the nearest end and are not delayed by a whole host sample.

namespace firdesign
{
constexpr double engineRate = 192000.0;
constexpr double stopbandDb = 100.0;
/** Kaiser's window parameter for stopbandDb. */
constexpr double kaiserBeta = 0.1102 * (stopbandDb - 8.7);
constexpr double minimumRatio = 0.125;
constexpr double maximumRatio = 192.0;
/** Passband edge as a share of the host rate below 44.1 kHz: 18 kHz of 44.1 kHz. */
constexpr double scaledPassShare = 18000.0 / 44100.0;
/** Tap rows are padded to a multiple of this, the dot product's stride. */
constexpr int tapStride = 16;
/** Kernel phases per cycle of the stopband edge frequency, in cycles per engine sample; enough to
    keep the error of interpolating between two phases near -110 dB at the passband edge. */
constexpr double phasesPerStopCycle = 1024.0;

/** Ratios that are a fraction with at most this denominator get one exact row per phase. */
constexpr int maximumExactPhases = 160;

struct Design
{
    double passHz = 0.0, stopHz = 0.0;
    double halfWidth = 0.0;   // engine samples either side of the kernel's centre
    double centre = 0.0;      // engine samples between the read position and the kernel's centre
    int latency = 0;          // host samples
    int newestTap = 0;        // the newest input read lies this many samples behind the read position
    int taps = 0;             // coefficients per phase row, a multiple of tapStride
    int phases = 0;           // rows 0 .. phases are tabulated (row phases = the next sample's row 0)
    bool exactPhases = false; // every read position falls on a row: no interpolation between rows

    /** History samples a pull reads behind a read position (the oldest one included). */
    int span() const noexcept { return newestTap + taps; }
    int tableSize() const noexcept { return (phases + 1) * taps; }
};

/** The kernel for this ratio; ratios that are not finite and positive are treated as 1. Cheap. */
Design designFor (double ratio) noexcept;

/** Largest span() and tableSize() over every ratio (exact-phase designs are held within it). */
int largestSpan() noexcept;
int largestTableSize() noexcept;

/** The kernel, not yet normalised, at u engine samples from its centre (zero beyond halfWidth). */
double kernelAt (const Design& design, double u) noexcept;

/** Writes the (phases + 1) rows: row q, coefficient m multiplies the input
    newestTap + taps - 1 - m samples behind a read position whose fraction is q / phases, so a row
    runs in input order. Every row sums to exactly one in double precision before rounding. */
void fillTable (const Design& design, float* table) noexcept;
} // namespace firdesign
