#pragma once
// A line spectrum clean enough to see -96 dBc: a Kaiser window with beta 20, whose sidelobes lie
// near -190 dB (a Hann window's leakage would swamp the lines being looked for), analysed in
// double precision; and the strongest line that is not a harmonic of a tone.

#include "helpers/Measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace measure
{
/** The window's main lobe reaches about 6.5 bins either side of a line. */
constexpr int lineSpectrumMainLobeBins = 8;

/** Amplitude per bin 0..size/2 of x[0, size) (size a power of two); a sine of amplitude A peaks
    at about A (within the window's scalloping of a few tenths of a dB between bins). */
inline std::vector<double> lineSpectrum (const float* x, int size)
{
    auto i0 = [] (double v) {
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 300 && term > 1e-20 * sum; ++k)
        {
            term *= 0.25 * v * v / ((double) k * k);
            sum += term;
        }
        return sum;
    };
    constexpr double beta = 20.0;
    std::vector<std::complex<double>> data ((size_t) size);
    double gain = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const double u = 2.0 * i / (size - 1) - 1.0;
        const double w = i0 (beta * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0 (beta);
        gain += w;
        data[(size_t) i] = (double) x[i] * w;
    }
    fft (data);
    std::vector<double> magnitude ((size_t) size / 2 + 1);
    for (size_t k = 0; k < magnitude.size(); ++k)
        magnitude[k] = 2.0 * std::abs (data[k]) / gain;
    return magnitude;
}

/** The strongest line that is neither a harmonic of f0 nor DC, in dB relative to the strongest
    bin at the fundamental, from a lineSpectrum of a run at `rate`; with a prominenceDb above 0,
    only lines that rise that far above the local noise floor count (silenceDb when none does). */
inline double strongestInharmonicDbc (const std::vector<double>& magnitude, double f0, double rate,
                                      double prominenceDb = 0.0)
{
    const int size = (int) (magnitude.size() - 1) * 2;
    const double binHz = rate / size;
    const double lobeHz = lineSpectrumMainLobeBins * binHz;
    auto nearHarmonic = [&] (size_t k) {
        const double hz = (double) k * binHz;
        const double h = std::round (hz / f0);
        return hz <= lobeHz || (h >= 1.0 && std::fabs (hz - h * f0) <= lobeHz);
    };
    const size_t fundamentalBin = (size_t) std::lround (f0 / binHz);
    double fundamental = 0.0;
    for (size_t k = fundamentalBin - 2; k <= fundamentalBin + 2 && k < magnitude.size(); ++k)
        fundamental = std::max (fundamental, magnitude[k]);

    // Over a noise floor a line must stand out: a local maximum at least prominenceDb above the
    // median of the bins around it that are not harmonics.
    const double prominence = fromDb (prominenceDb);
    std::vector<double> around;
    double worst = 0.0;
    for (size_t k = 1; k + 1 < magnitude.size(); ++k)
    {
        if (nearHarmonic (k) || magnitude[k] <= worst || magnitude[k] < magnitude[k - 1] || magnitude[k] < magnitude[k + 1])
            continue;
        if (prominenceDb > 0.0)
        {
            around.clear();
            for (size_t j = k > 128 ? k - 128 : 0; j < std::min (magnitude.size(), k + 129); ++j)
                if (! nearHarmonic (j))
                    around.push_back (magnitude[j]);
            std::nth_element (around.begin(), around.begin() + (long) around.size() / 2, around.end());
            if (magnitude[k] < prominence * around[around.size() / 2])
                continue;
        }
        worst = magnitude[k];
    }
    return toDb (worst / fundamental);
}
} // namespace measure
