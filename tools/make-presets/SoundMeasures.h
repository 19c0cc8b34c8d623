#pragma once
// The measures a drum library is levelled and told apart by, on a rendered stereo hit; free of
// JUCE so that they can be checked on synthetic signals.
//
//   maxMomentaryLufs    the loudest 400 ms of K-weighted power, as a loudness meter's "max momentary"
//                       (ITU-R BS.1770-4 weighting and channel sum, EBU R128 momentary window)
//   highPassedRmsDb     RMS level above a corner (fourth-order Butterworth) over a stretch: the click
//   energyShareAbove    the fraction of a run's energy above a frequency
//   ThirdOctaveGram     level per third-octave band and 20 ms frame, normalised to the sound's own
//                       energy, and the distance between two of them in dB

#include "tests/helpers/Measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace sound_measures
{
constexpr double pi = 3.14159265358979323846;

/** A direct-form-I biquad in double precision: enough for measuring, where speed does not matter. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    static Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        Biquad f;
        f.b0 = b0 / a0;
        f.b1 = b1 / a0;
        f.b2 = b2 / a0;
        f.a1 = a1 / a0;
        f.a2 = a2 / a0;
        return f;
    }

    /** The cookbook high-pass. */
    static Biquad highPass (double hz, double q, double rate)
    {
        const double w = 2.0 * pi * hz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        return normalised ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    /** The cookbook band-pass with 0 dB at the centre. */
    static Biquad bandPass (double hz, double q, double rate)
    {
        const double w = 2.0 * pi * hz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        return normalised (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }
};

/** The two stages of the K-weighting (a high shelf for the head, a high-pass for the low end), for
    any rate, from the analogue prototype that the 48 kHz coefficients of BS.1770 come from. */
inline std::array<Biquad, 2> kWeighting (double rate)
{
    constexpr double shelfHz = 1681.974450955533, shelfDb = 3.999843853973347, shelfQ = 0.7071752369554196;
    constexpr double highPassHz = 38.13547087602444, highPassQ = 0.5003270373238773;

    double k = std::tan (pi * shelfHz / rate);
    const double vh = std::pow (10.0, shelfDb / 20.0), vb = std::pow (vh, 0.4996667741545416);
    const auto shelf = Biquad::normalised (vh + vb * k / shelfQ + k * k, 2.0 * (k * k - vh), vh - vb * k / shelfQ + k * k,
                                           1.0 + k / shelfQ + k * k, 2.0 * (k * k - 1.0), 1.0 - k / shelfQ + k * k);
    k = std::tan (pi * highPassHz / rate);
    const double a0 = 1.0 + k / highPassQ + k * k;
    Biquad highPass;
    highPass.b0 = 1.0;
    highPass.b1 = -2.0;
    highPass.b2 = 1.0;
    highPass.a1 = 2.0 * (k * k - 1.0) / a0;
    highPass.a2 = (1.0 - k / highPassQ + k * k) / a0;
    return { shelf, highPass };
}

/** The highest momentary loudness (LUFS) of a stereo run: K-weighted mean square of each channel over
    400 ms, summed with channel weights 1, as -0.691 + 10 log10. Windows start every millisecond;
    a run shorter than a window is measured as if followed by silence. */
inline double maxMomentaryLufs (const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    const size_t n = left.size();
    std::vector<double> prefix (n + 1, 0.0);
    for (const auto* channel : { &left, &right })
    {
        auto stages = kWeighting (rate);
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double y = stages[1].process (stages[0].process ((*channel)[i]));
            sum += y * y;
            prefix[i + 1] += sum;
        }
    }
    const size_t window = (size_t) std::lround (0.4 * rate), hop = (size_t) std::max (1L, std::lround (0.001 * rate));
    double loudest = 0.0;
    for (size_t start = 0; start < n; start += hop)
        loudest = std::max (loudest, prefix[std::min (n, start + window)] - prefix[start]);
    return loudest > 0.0 ? -0.691 + 10.0 * std::log10 (loudest / (double) window) : measure::silenceDb;
}

/** RMS level (dBFS) above `hz` of `count` samples from `start`, through a fourth-order Butterworth
    high-pass that has run over the signal from its beginning. */
inline double highPassedRmsDb (const std::vector<float>& x, double rate, double hz, size_t start, size_t count)
{
    auto first = Biquad::highPass (hz, 0.5411961, rate), second = Biquad::highPass (hz, 1.3065630, rate);
    const size_t end = std::min (x.size(), start + count);
    double sum = 0.0;
    for (size_t i = 0; i < end; ++i)
    {
        const double y = second.process (first.process (x[i]));
        if (i >= start)
            sum += y * y;
    }
    return end > start && sum > 0.0 ? 10.0 * std::log10 (sum / (double) (end - start)) : measure::silenceDb;
}

/** The fraction (0..1) of the energy above 20 Hz of `count` samples from `start` that lies above `hz`.
    Without a window: a hit sits at the start of the run, where any taper would hide it. */
inline double energyShareAbove (const std::vector<float>& x, double rate, double hz, size_t start, size_t count)
{
    const size_t end = std::min (x.size(), start + count);
    if (end <= start)
        return 0.0;
    size_t size = 1;
    while (size < end - start)
        size <<= 1;
    std::vector<std::complex<double>> spectrum (size);
    for (size_t i = start; i < end; ++i)
        spectrum[i - start] = x[i];
    measure::fft (spectrum);
    const double binHz = rate / (double) size;
    double above = 0.0, total = 0.0;
    for (size_t k = 0; k <= size / 2; ++k)
    {
        const double power = std::norm (spectrum[k]);
        if (k * binHz >= 20.0)
            total += power;
        if (k * binHz >= hz)
            above += power;
    }
    return total > 0.0 ? above / total : 0.0;
}

/** How the sound's spectrum moves in time, as the ear roughly resolves it: the level of each
    third-octave band (25 Hz to 16 kHz) in 20 ms frames over the first two seconds, in dB relative to
    the sound's whole energy (so that a louder copy of a sound is the same sound), with everything
    more than 60 dB below the loudest cell held at that floor (so that silence is not told apart by
    its noise). */
struct ThirdOctaveGram
{
    static constexpr int bands = 29;   // centres 10^(k/10) Hz for k = 14..42
    static constexpr double frameSeconds = 0.02, totalSeconds = 1.0, floorDb = 30.0;
    std::vector<double> cells;         // frame-major
    double floor = 0.0;

    static ThirdOctaveGram of (const std::vector<float>& mono, double rate)
    {
        const size_t frame = (size_t) std::lround (frameSeconds * rate);
        const size_t frames = (size_t) std::lround (totalSeconds / frameSeconds);
        const double q = 1.0 / (std::pow (2.0, 1.0 / 6.0) - std::pow (2.0, -1.0 / 6.0));
        ThirdOctaveGram g;
        g.cells.assign (frames * bands, 0.0);
        double total = 0.0;
        for (int b = 0; b < bands; ++b)
        {
            const double centre = std::pow (10.0, (14 + b) / 10.0);
            // Two sections: skirts steep enough that a kick's fundamental stays out of the hat bands.
            auto first = Biquad::bandPass (centre, q, rate), second = Biquad::bandPass (centre, q, rate);
            for (size_t i = 0; i < frames * frame; ++i)
            {
                const double y = second.process (first.process (i < mono.size() ? mono[i] : 0.0f));
                g.cells[(i / frame) * bands + (size_t) b] += y * y;
                total += y * y;
            }
        }
        double loudest = measure::silenceDb;
        for (auto& c : g.cells)
        {
            c = c > 0.0 && total > 0.0 ? 10.0 * std::log10 (c / total) : measure::silenceDb;
            loudest = std::max (loudest, c);
        }
        g.floor = loudest - floorDb;
        for (auto& c : g.cells)
            c = std::max (c, g.floor);
        return g;
    }

    /** RMS difference in dB over the cells where either sound is above its floor. */
    static double distance (const ThirdOctaveGram& a, const ThirdOctaveGram& b)
    {
        double sum = 0.0;
        size_t count = 0;
        for (size_t i = 0; i < std::min (a.cells.size(), b.cells.size()); ++i)
            if (a.cells[i] > a.floor || b.cells[i] > b.floor)
            {
                sum += (a.cells[i] - b.cells[i]) * (a.cells[i] - b.cells[i]);
                ++count;
            }
        return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
    }
};
} // namespace sound_measures
