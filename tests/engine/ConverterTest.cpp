// The output rate converter on rendered signals over a table of host rates: what folds back or
// images into the host's band, how flat the passband is, the delay it reports, and its fast path
// against a direct evaluation of the same kernel.
#include "engine/FirDesign.h"
#include "engine/NoiseGenerator.h"
#include "engine/OutputRateConverter.h"
#include "helpers/ToneLines.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double engineRate = 192000.0;
constexpr double pi = 3.14159265358979323846;
constexpr double rejectionDb = -96.0;

// 44101 Hz is no simple fraction of the engine rate: its outputs fall between tabulated phases.
const double hostRates[] = { 8000.0, 22050.0, 44100.0, 44101.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };

/** The band a host rate must pass flat: 18 kHz at 44.1 and 48 kHz, 20 kHz from 88.2 kHz on, and
    below 44.1 kHz the 44.1 kHz band scaled to the host's Nyquist frequency. */
double passEdgeHz (double hostRate)
{
    if (hostRate >= 88200.0)
        return 20000.0;
    if (hostRate >= 44100.0)
        return 18000.0;
    return 18000.0 * hostRate / 44100.0;
}

// Runs a signal through the converter the way the processor does: each host block (cut into slices
// whose engine run fits one push) asks for the engine samples it needs, pushes them, pulls them.
std::vector<float> convert (OutputRateConverter& c, const std::vector<float>& input, double hostRate,
                            const std::vector<int>& blockSizes = { 512 })
{
    const double ratio = engineRate / hostRate;
    std::vector<float> out, block;
    size_t used = 0;
    for (size_t b = 0;; ++b)
    {
        const int slice = std::max (1, (int) ((OutputRateConverter::maxPushSamples - 5) / ratio));
        const int count = std::min (blockSizes[b % blockSizes.size()], slice);
        const int needed = c.samplesNeeded (ratio, count);
        if (used + (size_t) needed > input.size())
            break;
        block.resize ((size_t) count);
        c.push (input.data() + used, needed);
        c.pull (ratio, count, block.data());
        used += (size_t) needed;
        out.insert (out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<float> convert (const std::vector<float>& input, double hostRate, const std::vector<int>& blockSizes = { 512 })
{
    OutputRateConverter c;
    return convert (c, input, hostRate, blockSizes);
}

/** Sum of harmonics h f0 (amplitude 1/h, a sawtooth's) up to the engine's Nyquist frequency: every
    one that lies above the host's Nyquist frequency must be removed, not folded back. */
std::vector<float> harmonicTone (double f0, int n)
{
    std::vector<double> sum ((size_t) n, 0.0);
    for (int h = 1; h * f0 < 0.5 * engineRate; ++h)
    {
        const std::complex<double> step = std::polar (1.0, 2.0 * pi * h * f0 / engineRate);
        std::complex<double> phasor (1.0, 0.0);
        for (int i = 0; i < n; ++i)
        {
            if ((i & 1023) == 0)
                phasor = std::polar (1.0, 2.0 * pi * h * f0 * i / engineRate);   // no drift
            sum[(size_t) i] += 0.5 / h * phasor.imag();
            phasor *= step;
        }
    }
    return std::vector<float> (sum.begin(), sum.end());
}

constexpr int analysisSize = 16384;

std::vector<double> spectrum (const float* x) { return measure::lineSpectrum (x, analysisSize); }

double strongestInharmonicDbc (const std::vector<double>& magnitude, double f0, double rate)
{
    return measure::strongestInharmonicDbc (magnitude, f0, rate);
}

TEST (OutputRateConverter, TheAnalysisWindowLeaksFarBelowTheLimit)
{
    // A pure sine between two bins, rounded to float as the converter's output is: everything
    // outside the main lobe must lie far below the -96 dB the converter is held to.
    const auto x = measure::sine (3400.3, 44100.0, analysisSize, 1.0);
    const auto m = spectrum (x.data());
    EXPECT_NEAR (measure::toDb (*std::max_element (m.begin(), m.end())), 0.0, 0.5);
    EXPECT_LT (strongestInharmonicDbc (m, 3400.3, 44100.0), -140.0);
}

TEST (OutputRateConverter, AHarmonicToneLeavesNoImageOrAliasAtAnyHostRate)
{
    for (double hostRate : hostRates)
    {
        SCOPED_TRACE (hostRate);
        // About 3.4 kHz, or lower where the host's band is narrower; never a divisor of the rate.
        const double f0 = hostRate < 44100.0 ? 3400.0 * hostRate / 44100.0 + 3.1 : 3401.7;
        const double ratio = engineRate / hostRate;
        const int settle = 2 * OutputRateConverter::latencyFor (ratio) + 64;
        const auto x = harmonicTone (f0, (int) ((analysisSize + settle + 1024) * ratio));
        const auto y = convert (x, hostRate);
        ASSERT_GE (y.size(), (size_t) (analysisSize + settle));
        const auto m = spectrum (y.data() + settle);
        EXPECT_LE (strongestInharmonicDbc (m, f0, hostRate), rejectionDb);
        EXPECT_NEAR (measure::toDb (measure::toneAmplitude (y.data() + settle, analysisSize, f0, hostRate) / 0.5), 0.0, 0.1)
            << "the fundamental keeps its level";
    }
}

TEST (OutputRateConverter, TonesAboveTheHostBandAreRemovedNotFoldedBack)
{
    // Among them the faults that used to reach the host at full level: 15 kHz at 22.05 kHz (heard
    // at 7.05 kHz) and 6 kHz at 8 kHz (heard at 2 kHz).
    for (double hostRate : hostRates)
    {
        const double stop = firdesign::designFor (engineRate / hostRate).stopHz;
        std::vector<double> tones = { stop * 1.0005, stop * 1.05, 0.5 * (stop + 0.5 * engineRate), 95500.0 };
        if (hostRate == 22050.0)
            tones.push_back (15000.0);
        if (hostRate == 8000.0)
            tones.push_back (6000.0);
        for (double hz : tones)
        {
            SCOPED_TRACE (testing::Message() << hostRate << " Hz host, " << hz << " Hz tone");
            const double ratio = engineRate / hostRate;
            const int settle = 2 * OutputRateConverter::latencyFor (ratio) + 64;
            const auto y = convert (measure::sine (hz, engineRate, (int) ((4096 + settle + 1024) * ratio), 1.0), hostRate);
            ASSERT_GE (y.size(), (size_t) (4096 + settle));
            EXPECT_LE (measure::rmsDb (y.data() + settle, 4096) + 3.01, rejectionDb);
        }
    }
}

TEST (OutputRateConverter, ThePassbandIsFlatToWithinATenthOfADecibel)
{
    for (double hostRate : hostRates)
    {
        const double ratio = engineRate / hostRate;
        const int settle = 2 * OutputRateConverter::latencyFor (ratio) + 64;
        const double edge = passEdgeHz (hostRate);
        for (int i = 0; i <= 24; ++i)
        {
            const double hz = 20.0 * std::pow (edge / 20.0, i / 24.0);   // 20 Hz to the edge
            SCOPED_TRACE (testing::Message() << hostRate << " Hz host, " << hz << " Hz tone");
            const int n = 4096;
            const auto y = convert (measure::sine (hz, engineRate, (int) ((n + settle + 1024) * ratio), 0.5), hostRate);
            ASSERT_GE (y.size(), (size_t) (n + settle));
            const double db = measure::toDb (measure::toneAmplitude (y.data() + settle, n, hz, hostRate) / 0.5);
            EXPECT_NEAR (db, 0.0, 0.1);
        }
    }
}

TEST (OutputRateConverter, TheReportedLatencyIsTheDelayOfAnImpulseAndOfASine)
{
    for (double hostRate : hostRates)
    {
        SCOPED_TRACE (hostRate);
        const double ratio = engineRate / hostRate;
        const int latency = OutputRateConverter::latencyFor (ratio);
        if (hostRate >= 44100.0)
            EXPECT_LT (latency / hostRate, 0.001) << "under a millisecond";

        // An impulse at the first engine sample peaks at host sample `latency`, symmetrically.
        std::vector<float> impulse ((size_t) ((latency * 2 + 1100) * ratio), 0.0f);
        impulse[0] = 1.0f;
        const auto y = convert (impulse, hostRate);
        ASSERT_GT (y.size(), (size_t) (2 * latency + 2));
        const auto peak = std::max_element (y.begin(), y.end()) - y.begin();
        EXPECT_EQ (peak, latency);
        if (ratio == std::floor (ratio))
            EXPECT_NEAR (y[(size_t) latency - 1], y[(size_t) latency + 1], 1e-6);

        // A sine comes out as the same sine exactly `latency` host samples later, so the delay is
        // a whole number of host samples at every rate, not only at integer ratios.
        const double hz = 0.1 * hostRate > 5000.0 ? 5000.0 : 0.1 * hostRate;
        const auto s = convert (measure::sine (hz, engineRate, (int) ((4096 + 2 * latency + 1024) * ratio), 0.5), hostRate);
        ASSERT_GE (s.size(), (size_t) (4096 + 2 * latency));
        double worst = 0.0;
        for (int n = 2 * latency; n < 2 * latency + 4096; ++n)
            worst = std::max (worst, std::fabs (s[(size_t) n] - 0.5 * std::sin (2.0 * pi * hz * (n - latency) / hostRate)));
        EXPECT_LT (measure::toDb (worst / 0.5), rejectionDb);
    }
}

TEST (OutputRateConverter, TheTabulatedKernelMatchesTheKernelEvaluatedAtEachOutput)
{
    // The direct form: every output is the sum of the inputs weighted by the kernel at their exact
    // distance, normalised to unity gain, in double precision.
    for (double hostRate : { 44100.0, 44101.0, 88200.0, 22050.0, 384000.0 })
    {
        SCOPED_TRACE (hostRate);
        const double ratio = engineRate / hostRate;
        const auto d = firdesign::designFor (ratio);
        NoiseGenerator g (7);
        std::vector<float> x (40000);
        for (auto& v : x)
            v = 0.5f * g.next();
        const auto fast = convert (x, hostRate, { 1, 17, 64, 512, 4096 });
        ASSERT_GT (fast.size(), 2000u);
        double worst = 0.0;
        for (int n = 0; n < 2000; ++n)
        {
            const double p = n * ratio;
            double sum = 0.0, weights = 0.0;
            for (long long k = (long long) std::floor (p - d.centre - d.halfWidth); k <= (long long) (p - d.centre + d.halfWidth) + 1; ++k)
            {
                const double w = firdesign::kernelAt (d, p - k - d.centre);
                weights += w;
                if (k >= 0 && k < (long long) x.size())
                    sum += w * x[(size_t) k];
            }
            worst = std::max (worst, std::fabs (sum / weights - fast[(size_t) n]));
        }
        EXPECT_LT (measure::toDb (worst), -100.0);
    }
}

TEST (OutputRateConverter, OutputDoesNotDependOnTheBlockSizes)
{
    NoiseGenerator g (3);
    std::vector<float> x (300000);
    for (auto& v : x)
        v = g.next();
    for (double hostRate : { 44100.0, 48000.0, 8000.0, 384000.0 })
    {
        SCOPED_TRACE (hostRate);
        const auto a = convert (x, hostRate, { 512 });
        const auto b = convert (x, hostRate, { 1, 17, 64, 4096, 3 });
        const size_t n = std::min (a.size(), b.size());
        ASSERT_GT (n, 1000u);
        double worst = 0.0;
        for (size_t i = 0; i < n; ++i)
            worst = std::max (worst, (double) std::fabs (a[i] - b[i]));
        EXPECT_LT (worst, 1e-6);
    }
}

TEST (OutputRateConverter, SilenceIsExactlyZeroAndNonFiniteInputIsDropped)
{
    OutputRateConverter c;
    const double ratio = engineRate / 44100.0;
    std::vector<float> in (4096, 0.0f), out (512, 1.0f);
    EXPECT_TRUE (c.isSilent());

    in[100] = 0.5f;
    in[101] = NAN;
    in[102] = INFINITY;
    in[103] = 1e-35f;
    c.push (in.data(), c.samplesNeeded (ratio, 512));
    EXPECT_FALSE (c.isSilent());
    c.pull (ratio, 512, out.data());
    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));

    // Once the last non-zero sample has left the kernel's reach, every output is exactly zero.
    std::fill (in.begin(), in.end(), 0.0f);
    for (int block = 0; block < 4; ++block)
    {
        c.push (in.data(), c.samplesNeeded (ratio, 512));
        c.pull (ratio, 512, out.data());
    }
    EXPECT_TRUE (c.isSilent());
    for (float s : out)
        ASSERT_EQ (s, 0.0f);
}

TEST (OutputRateConverter, AChangeOfHostRateMidStreamStaysFiniteAndBounded)
{
    OutputRateConverter c;
    NoiseGenerator g (9);
    std::vector<float> in (OutputRateConverter::maxPushSamples), out (4096);
    for (double hostRate : { 48000.0, 44100.0, 8000.0, 384000.0, 1000.0, 1536000.0, 96000.0, 500.0, 22050.0 })
    {
        SCOPED_TRACE (hostRate);
        const double ratio = engineRate / hostRate;
        for (int block = 0; block < 3; ++block)
        {
            const int count = std::min (4096, (int) ((OutputRateConverter::maxPushSamples - 4) / ratio));
            const int needed = c.samplesNeeded (ratio, count);
            for (int i = 0; i < needed; ++i)
                in[(size_t) i] = g.next();
            c.push (in.data(), needed);
            c.pull (ratio, count, out.data());
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE (std::isfinite (out[(size_t) i]) && std::fabs (out[(size_t) i]) < 4.0f) << i;
            EXPECT_LE (c.pending(), 2);
        }
    }
}

TEST (OutputRateConverter, RunsBeyondItsCapacityAreCutNotOverrun)
{
    OutputRateConverter converter;
    NoiseGenerator g (2);
    std::vector<float> x (40000);
    for (auto& v : x)
        v = g.next();
    converter.push (x.data(), (int) x.size());
    EXPECT_EQ (converter.pending(), OutputRateConverter::maxPushSamples);
    converter.push (x.data(), 1000);
    EXPECT_EQ (converter.pending(), OutputRateConverter::capacity);

    // Reading further than what was pushed holds the last position instead of reading stale memory.
    std::vector<float> y (20000);
    converter.pull (4.0, (int) y.size(), y.data());
    for (float s : y)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_EQ (converter.pending(), 0);
    converter.push (x.data(), 100);
    EXPECT_EQ (converter.pending(), 100);
}

TEST (OutputRateConverter, ARatioThatIsNotFiniteAndPositiveGivesSilence)
{
    for (double ratio : { 0.0, -4.0, (double) NAN, (double) INFINITY })
    {
        SCOPED_TRACE (ratio);
        OutputRateConverter converter;
        std::vector<float> x (100, 0.25f);
        converter.push (x.data(), 100);
        EXPECT_EQ (converter.samplesNeeded (ratio, 10), 0);
        std::vector<float> y (10, 1.0f);
        converter.pull (ratio, 10, y.data());
        for (float s : y)
            EXPECT_EQ (s, 0.0f);
        EXPECT_EQ (converter.pending(), 100);
    }
}
} // namespace
