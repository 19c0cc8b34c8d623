/*
 * Measures runs of float samples in time and frequency, and makes sines and float WAV files. The
 * spectral measures share one path: the run is Hann-windowed, zero-padded to a power of two and
 * transformed in place, then scaled by the window's sum for amplitudes or by its sum of squares
 * for power. Pitch and centroid are read off the amplitude spectrum, while onset detection builds
 * on the RMS and peak levels. Nothing is kept between calls, so their order is free.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace measure
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Rounds up: 48000 gives 65536, an exact power comes back unchanged, and zero or less gives 1.
int nextPowerOfTwo (int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Hann-windowed, zero-padded FFT of a run; returns the complex bins and the window's sum.
std::vector<std::complex<double>> windowedSpectrum (const float* x, int n, int size, double& windowSum, double& windowSquares)
{
    // size must be at least n, or the loop below would write past the end; both callers round it
    // up from n.
    std::vector<std::complex<double>> data ((size_t) size);
    windowSum = windowSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Five samples get weights 0, 0.5, 1, 0.5, 0, so the sum is 2 and the squares add to 1.5.
        // A single sample gets weight 1, as n - 1 would divide by zero.
        const double w = n > 1 ? 0.5 - 0.5 * std::cos (2.0 * pi * i / (n - 1)) : 1.0;
        data[(size_t) i] = x[i] * w;
        windowSum += w;
        windowSquares += w * w;
    }
    fft (data);
    return data;
}
} // namespace

// In-place forward transform without scaling; the length must be a power of two, because the
// reordering and the doubling passes both rely on halving it evenly.
void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // j counts along with i but with its bits reversed: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    // Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * pi / (double) len;
        const std::complex<double> wl (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Multiplying by 2 / sum makes a sine of amplitude A read about A near its bin; a constant offset
// therefore reads twice its value in bin 0.
std::vector<double> magnitudeSpectrum (const float* x, int n, int size)
{
    if (size <= 0)
        size = nextPowerOfTwo (n);
    size = nextPowerOfTwo (std::max (size, n));
    double sum = 0.0, squares = 0.0;
    const auto data = windowedSpectrum (x, n, size, sum, squares);
    std::vector<double> mag ((size_t) size / 2 + 1);
    for (size_t k = 0; k < mag.size(); ++k)
        mag[k] = std::abs (data[k]) * 2.0 / (sum > 0.0 ? sum : 1.0);
    return mag;
}

double estimateHz (const float* x, int n, double sampleRate, double minHz)
{
    // Padding to at least 65536 points narrows the bin spacing, to about 0.73 Hz at 48000 Hz,
    // which helps short runs.
    const int size = nextPowerOfTwo (std::max (n * 4, 1 << 16));
    const auto mag = magnitudeSpectrum (x, n, size);
    const double binHz = sampleRate / size;
    size_t best = 0;
    // Bin 0 is never searched, so best == 0 can mean "nothing found yet". Stopping one bin early
    // leaves a right-hand neighbour for the fit. A silent run yields the first bin searched, not
    // 0.
    for (size_t k = (size_t) std::max (1.0, std::ceil (minHz / binHz)); k + 1 < mag.size(); ++k)
        if (mag[k] > mag[best] || best == 0)
            best = k;
    if (best == 0 || best + 1 >= mag.size())
        return best * binHz;
    // Fits a parabola through the log magnitudes around the peak. With a = -1, b = 0, c = -2 the
    // offset is -1/6 bin, towards the stronger neighbour. The 1e-300 floor keeps log away from
    // zero.
    const double a = std::log (std::max (mag[best - 1], 1e-300));
    const double b = std::log (std::max (mag[best], 1e-300));
    const double c = std::log (std::max (mag[best + 1], 1e-300));
    const double denom = a - 2.0 * b + c;
    const double offset = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return (best + offset) * binHz;
}

// Averages the period between the first and last rising crossings; fewer than two crossings give
// 0.
double zeroCrossingHz (const float* x, int n, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = 1; i < n; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Interpolates between the two samples: -0.25 followed by 0.75 crosses a quarter of a
            // sample after the first.
            const double t = (i - 1) + (double) -x[i - 1] / ((double) x[i] - (double) x[i - 1]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}

double toneAmplitude (const float* x, int n, double hz, double sampleRate)
{
    // Least squares on sin, cos: solve the 2x2 normal equations (exact for any run length).
    double ss = 0.0, cc = 0.0, sc = 0.0, xs = 0.0, xc = 0.0;
    const double w = 2.0 * pi * hz / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const double s = std::sin (w * i), c = std::cos (w * i);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    // The determinant is zero when sine and cosine can't be told apart, as with hz = 0 or a single
    // sample.
    const double det = ss * cc - sc * sc;
    if (det == 0.0)
        return 0.0;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    return std::sqrt (a * a + b * b);
}

double rmsDb (const float* x, int n)
{
    if (n <= 0)
        return silenceDb;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    // 10 rather than 20 times the log, since this is a mean square: 0.25 gives about -6 dB.
    return sum > 0.0 ? 10.0 * std::log10 (sum / n) : silenceDb;
}

double peakDb (const float* x, int n)
{
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, (double) std::fabs (x[i]));
    return toDb (peak);
}

double secondsToFall (const float* x, int n, double sampleRate, double db)
{
    int peakIndex = 0;
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
        if (std::fabs (x[i]) > peak)
        {
            peak = std::fabs (x[i]);
            peakIndex = i;
        }
    if (peak == 0.0)
        return 0.0;
    const double threshold = peak * fromDb (-db);
    int lastAbove = peakIndex;
    // Scans to the end instead of stopping at the first quiet sample, because a waveform dips
    // through zero in every cycle. A later rebound above the threshold therefore extends the time.
    for (int i = peakIndex; i < n; ++i)
        if (std::fabs (x[i]) >= threshold)
            lastAbove = i;
    return (lastAbove - peakIndex) / sampleRate;
}

std::vector<int> onsets (const float* x, int n, double sampleRate, double jumpDb, double floorDb)
{
    const int window = std::max (1, (int) std::lround (sampleRate * 0.001));
    std::vector<int> result;
    // Starting from silence lets a sound already present in the first window count as an onset.
    double previous = silenceDb;
    for (int start = 0; start < n; start += window)
    {
        const int len = std::min (window, n - start);
        const double level = rmsDb (x + start, len);
        if (level > floorDb && level - previous >= jumpDb)
        {
            // The onset is the first sample of the window that rises above a tenth of its peak.
            const double threshold = fromDb (peakDb (x + start, len)) * 0.1;
            int at = start;
            while (at < start + len - 1 && std::fabs (x[at]) < threshold)
                ++at;
            // An attack that rises through two windows (a linear-phase resampler rings faintly
            // just ahead of a sharp hit) is one onset, at its first rise.
            if (result.empty() || at - result.back() >= 2 * window)
                result.push_back (at);
        }
        // Each window is compared only with the one before, so a slow swell rising less than
        // jumpDb per window is not reported.
        previous = level;
    }
    return result;
}

double bandLevelDb (const float* x, int n, double sampleRate, double loHz, double hiHz)
{
    const int size = nextPowerOfTwo (n);
    double sum = 0.0, squares = 0.0;
    const auto data = windowedSpectrum (x, n, size, sum, squares);
    double power = 0.0;
    for (int k = 0; k <= size / 2; ++k)
    {
        const double f = (double) k * sampleRate / size;
        // Inner bins count twice for their mirror images in the upper half; bin 0 and the Nyquist
        // bin have none. Both band edges are inclusive.
        if (f >= loHz && f <= hiHz)
            power += std::norm (data[(size_t) k]) * ((k == 0 || k == size / 2) ? 1.0 : 2.0);
    }
    // Parseval with the window's energy: the mean square of the windowed signal's band content.
    const double meanSquare = squares > 0.0 ? power / (size * squares) : 0.0;
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) : silenceDb;
}

double spectralCentroidHz (const float* x, int n, double sampleRate)
{
    const auto mag = magnitudeSpectrum (x, n);
    // The spectrum holds size / 2 + 1 bins, so this recovers the padded FFT length.
    const double binHz = sampleRate / (2.0 * (mag.size() - 1));
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < mag.size(); ++k)
    {
        weighted += mag[k] * k * binHz;
        total += mag[k];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

std::vector<float> sine (double hz, double sampleRate, int n, double amplitude, double phase)
{
    std::vector<float> out ((size_t) std::max (n, 0));
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * hz * i / sampleRate + phase));
    return out;
}

bool writeWav (const std::string& path, const float* x, int frames, int sampleRate, int channels)
{
    std::FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // Shifting out the low byte first gives little-endian output on any host.
    auto u32 = [f] (std::uint32_t v) { unsigned char b[4] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) }; std::fwrite (b, 1, 4, f); };
    auto u16 = [f] (std::uint16_t v) { unsigned char b[2] = { (unsigned char) v, (unsigned char) (v >> 8) }; std::fwrite (b, 1, 2, f); };
    const std::uint32_t dataBytes = (std::uint32_t) frames * (std::uint32_t) channels * 4u;
    std::fwrite ("RIFF", 1, 4, f);
    // Counts what follows this field: 36 bytes of remaining header plus the samples.
    u32 (36 + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, f);
    u32 (16);
    u16 (3); // IEEE float
    u16 ((std::uint16_t) channels);
    u32 ((std::uint32_t) sampleRate);
    u32 ((std::uint32_t) sampleRate * (std::uint32_t) channels * 4u);
    u16 ((std::uint16_t) (channels * 4));
    u16 (32);
    std::fwrite ("data", 1, 4, f);
    u32 (dataBytes);
    for (int i = 0; i < frames * channels; ++i)
    {
        std::uint32_t bits;
        // Copies the float's bit pattern unconverted, so samples beyond 1.0 are not clipped.
        std::memcpy (&bits, x + i, 4);
        u32 (bits);
    }
    return std::fclose (f) == 0;
}
} // namespace measure
