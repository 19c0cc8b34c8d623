#pragma once
// Turns the 192 kHz engine output into host-rate audio with one band-limited interpolator
// evaluated only at the host's sample instants: each output is a dot product of the most recent
// engine samples with a Kaiser-windowed sinc placed at that output's exact fractional position.
// Where the ratio is a fraction with a small denominator (44.1 kHz: 640 / 147; 48 kHz: 4 / 1) the
// outputs fall on that many sub-sample phases and each phase has its own row of the table; other
// ratios interpolate linearly between the two nearest of many tabulated phases. At whole ratios
// two neighbouring outputs share their coefficient loads.
//
// The kernel follows the host rate (FirDesign.h says how): at 44.1 and 48 kHz it passes 18 kHz and
// is 100 dB down from the host's Nyquist frequency on, at 88.2 kHz and above it passes 20 kHz and
// is 100 dB down from 44.1 kHz, and below 44.1 kHz the same shape shrinks with the host rate. The
// passband is flat to about 1e-5 and the gain is unity. The converter delays by a whole number of
// host samples (latencyFor), so the host can compensate exactly.
//
// A new ratio rebuilds the kernel table on the first pull that uses it (a few milliseconds, once
// per host rate change); buffers are allocated only in the constructor. Outputs whose every input
// is exactly zero are written as zero without filtering, so a silent converter costs next to
// nothing; pushed samples that are not finite, or below 1e-30 in size, are stored as zero.
//
// Capacity: one push takes at most maxPushSamples samples, and pending() plus the run must stay
// within capacity. The owner slices larger runs; a push beyond the limits keeps only what fits.

#include "FirDesign.h"

#include <memory>

class OutputRateConverter
{
public:
    /** Engine samples the converter can hold between pulls. */
    static constexpr int capacity = 32768;
    /** Largest run a single push takes. */
    static constexpr int maxPushSamples = capacity - 85;

    OutputRateConverter();
    ~OutputRateConverter();
    OutputRateConverter (const OutputRateConverter&) = delete;
    OutputRateConverter& operator= (const OutputRateConverter&) = delete;

    /** Appends engine-rate samples. */
    void push (const float* samples, int count) noexcept;

    /** Appends count zeros: push of a silent run without reading one. */
    void pushSilence (int count) noexcept;

    /** Produces count host-rate samples, stepping ratio (engine rate / host rate) engine samples
        per output, and drops the engine samples that are no longer needed. Reads past the pushed
        samples repeat the last position; a ratio that is not finite and positive gives silence. */
    void pull (double ratio, int count, float* out) noexcept;

    /** How many engine samples to push before pull (ratio, count) so that every sample it reads
        has been pushed, plus the one at the next block's first read position: floor (count x
        ratio + 1) - pending(), or more where a host runs above the engine rate. Never negative. */
    int samplesNeeded (double ratio, int count) const noexcept;

    /** Designs the kernel for ratio ahead of the first pull that uses it, which would otherwise
        spend a few milliseconds of its block on it. Allocates nothing. */
    void prepare (double ratio) noexcept
    {
        if (ratio > 0.0 && ratio < 1.0e9 && ratio != designedRatio)
            prepareFor (ratio);
    }

    /** Forgets everything pushed: the memory reads as silence, nothing is pending and the next
        pull starts at the first sample pushed after this, as in a new converter. Allocation-free
        and bounded, for a reset on the audio thread. */
    void clear() noexcept;

    /** While isSilent and after a pull: the converter as it stands after whole blocks of silence
        at a ratio that divides the engine rate (read position 0, one silent sample pending),
        whatever the ratio and however many samples have passed. Otherwise nothing changes. What
        is heard stays the same; what follows is aligned to the host's samples the same way
        every time. */
    void realignSilence() noexcept;

    /** Engine samples pushed and not yet consumed. */
    int pending() const noexcept { return pendingCount; }

    /** True while every sample the next pull can read is zero (its output will be silence). */
    bool isSilent() const noexcept;

    /** The converter's delay in host samples at this ratio: engine sample k is heard at host
        sample k / ratio + latencyFor (ratio). */
    static int latencyFor (double ratio) noexcept { return firdesign::designFor (ratio).latency; }

    /** What one pull's inner loop reads. */
    struct Run
    {
        const float* samples;   // pending sample 0; the history lies before it
        const float* table;
        int taps, newestTap, phases;
        bool exactPhases;
        long long last, lastNonZero;
        double position, ratio;
    };
    using ConvertRun = double (*) (const Run&, float*, int) noexcept;

    /** p + r, count times over, rounded after every addition exactly as that loop rounds it, in
        a few steps rather than count (a silent pull still moves its read position that way). */
    static double addRepeatedly (double p, double r, long long count) noexcept;

private:
    void prepareFor (double ratio) noexcept;

    // history[historyLength + j] holds pending sample j; the places before the first pending
    // sample are the filter's memory, of which the current kernel reads the last `span`.
    std::unique_ptr<float[]> history;
    std::unique_ptr<float[]> table;
    float* rows = nullptr;            // in table: (phases + 1) rows of design.taps coefficients
    int historyLength = 0;
    int tableCapacity = 0;
    ConvertRun convertRun = nullptr;  // compiled for the widest vector unit this processor has

    firdesign::Design design {};
    double designedRatio = 0.0;
    int validHistory = 0;             // history places known to hold real (or zero) input

    double readPosition = 0.0;
    int pendingCount = 0;
    long long lastNonZero = -(1LL << 40);   // pending index of the newest non-zero sample
};
