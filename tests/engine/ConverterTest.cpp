// The output rate converter: its decimation filter's response, and the lazy filtering (only the
// samples the interpolation reads) against a converter that filters every sample on push.
#include "engine/FirCoefficients.h"
#include "engine/NoiseGenerator.h"
#include "engine/OutputRateConverter.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
constexpr double engineRate = 192000.0;
constexpr double pi = 3.14159265358979323846;

// The straightforward converter: filters every input sample on push, in tap order, into a
// buffer the interpolation reads from.
class ReferenceConverter
{
public:
    void push (const float* samples, int count)
    {
        for (int n = 0; n < count; ++n)
        {
            history[(size_t) historyWrite] = samples[n];
            float y = 0.0f;
            for (int k = 0; k < firTapCount; ++k)
                y += (float) firCoefficients[k] * history[(size_t) (historyWrite - k)];
            filtered[(size_t) pendingCount] = y;
            ++pendingCount;
            ++historyWrite;
        }
        std::copy (history.begin() + historyWrite - 85, history.begin() + historyWrite, history.begin());
        historyWrite = 85;
    }

    void pull (double ratio, int count, float* out)
    {
        for (int n = 0; n < count; ++n)
        {
            const double p = readPosition;
            const int i = (int) std::floor (p);
            const float phi = (float) (p - i);
            out[n] = (1.0f - phi) * filtered[(size_t) i] + phi * filtered[(size_t) std::floor (p + 1.0)];
            readPosition = p + ratio;
        }
        const int consumed = (int) std::floor (readPosition);
        pendingCount -= consumed;
        readPosition -= consumed;
        std::copy (filtered.begin() + consumed, filtered.begin() + consumed + pendingCount, filtered.begin());
    }

    int pending() const { return pendingCount; }
    std::vector<float> filtered = std::vector<float> (32768);

private:
    std::vector<float> history = std::vector<float> (32768);
    double readPosition = 0.0;
    int historyWrite = 85;
    int pendingCount = 0;
};

// Runs a signal through both the way the processor does: each host block asks for just enough
// engine samples to interpolate its outputs (the converter under test says how many; the
// reference is fed the same).
std::vector<float> convert (OutputRateConverter& c, ReferenceConverter* reference, const std::vector<float>& input,
                            double hostRate, const std::vector<int>& blockSizes)
{
    const double ratio = engineRate / hostRate;
    std::vector<float> out;
    size_t used = 0;
    for (size_t b = 0; used < input.size(); ++b)
    {
        const int count = blockSizes[b % blockSizes.size()];
        const int needed = c.samplesNeeded (ratio, count);
        if (used + (size_t) std::max (needed, 0) > input.size())
            break;
        std::vector<float> block ((size_t) count);
        c.push (input.data() + used, needed);
        c.pull (ratio, count, block.data());
        if (reference != nullptr)
        {
            reference->push (input.data() + used, needed);
            reference->pull (ratio, count, block.data());
        }
        used += (size_t) needed;
        out.insert (out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<float> noise (int n, std::uint32_t seed)
{
    NoiseGenerator g (seed);
    std::vector<float> x ((size_t) n);
    for (auto& s : x)
        s = g.next();
    return x;
}

double tapResponseDb (double hz)
{
    std::complex<double> h = 0.0;
    const float* c = OutputRateConverter::floatCoefficients();
    for (int k = 0; k < firTapCount; ++k)
        h += (double) c[k] * std::polar (1.0, -2.0 * pi * hz * k / engineRate);
    return measure::toDb (std::abs (h));
}

TEST (OutputRateConverter, FilterTableMeetsItsResponse)
{
    EXPECT_EQ (firCoefficients[0], 0.0009012626287037997);
    EXPECT_EQ (firCoefficients[1], 0.000827296899530197);
    EXPECT_EQ (firCoefficients[42], 0.21696311189954912);
    double sum = 0.0;
    for (int k = 0; k < firTapCount; ++k)
    {
        EXPECT_EQ (firCoefficients[k], firCoefficients[84 - k]) << k;
        sum += firCoefficients[k];
    }
    EXPECT_NEAR (sum, 0.9573, 1e-6);

    // The float taps as the converter applies them, on a 1 Hz grid.
    double passLow = 1e9, passHigh = -1e9, stopWorst = -1e9;
    for (double hz = 0.0; hz <= 18500.0; hz += 1.0)
    {
        const double db = tapResponseDb (hz);
        passLow = std::min (passLow, db);
        passHigh = std::max (passHigh, db);
    }
    for (double hz = 24000.0; hz <= 96000.0; hz += 1.0)
        stopWorst = std::max (stopWorst, tapResponseDb (hz));
    EXPECT_GE (passLow, -0.4);
    EXPECT_LE (passHigh, 0.4);
    EXPECT_LE (stopWorst, -60.0);
    EXPECT_NEAR (tapResponseDb (20050.0), -3.0, 0.3);
    EXPECT_NEAR (tapResponseDb (20800.0), -6.0, 0.5);
}

TEST (OutputRateConverter, RenderedSinesPassOrAreRejected)
{
    struct Case { double hz; double lowDb, highDb; } cases[] = {
        { 100.0, -0.4, 0.4 }, { 5000.0, -0.4, 0.4 }, { 18500.0, -0.4, 0.4 },
        { 24000.0, -400.0, -60.0 }, { 30000.0, -400.0, -60.0 }, { 70000.0, -400.0, -60.0 }, { 95000.0, -400.0, -60.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        OutputRateConverter converter;
        const auto x = measure::sine (c.hz, engineRate, 20000, 0.5);
        std::vector<float> y (19000);
        converter.push (x.data(), (int) x.size());
        converter.pull (1.0, (int) y.size(), y.data());
        const double db = measure::toDb (measure::toneAmplitude (y.data() + 1000, 18000, c.hz, engineRate) / 0.5);
        EXPECT_GE (db, c.lowDb);
        EXPECT_LE (db, c.highDb);
    }
}

TEST (OutputRateConverter, NothingAliasesIntoTheAudibleBandAt48k)
{
    // 30 kHz at the engine rate would fold to 18 kHz at a 48 kHz host.
    OutputRateConverter converter;
    const auto x = measure::sine (30000.0, engineRate, 192000, 1.0);
    const auto y = convert (converter, nullptr, x, 48000.0, { 512 });
    ASSERT_GT (y.size(), 40000u);
    EXPECT_LT (measure::toDb (measure::toneAmplitude (y.data() + 1000, 38000, 18000.0, 48000.0)), -60.0);
}

TEST (OutputRateConverter, RatioFourPicksFilteredSamplesAndRatioOnePassesThem)
{
    for (double ratio : { 4.0, 1.0 })
    {
        SCOPED_TRACE (ratio);
        const auto x = noise (8001, 5);
        OutputRateConverter converter;
        ReferenceConverter reference;
        converter.push (x.data(), (int) x.size());
        reference.push (x.data(), (int) x.size());
        const int count = (int) ((x.size() - 1) / ratio);
        std::vector<float> y ((size_t) count);
        converter.pull (ratio, count, y.data());
        double worst = 0.0;
        for (int n = 0; n < count; ++n)
            worst = std::max (worst, (double) std::fabs (y[(size_t) n] - reference.filtered[(size_t) (n * ratio)]));
        EXPECT_LT (worst, 1e-6);
    }
}

TEST (OutputRateConverter, LazyFilteringMatchesFilteringEverySample)
{
    struct Case { double hostRate; std::vector<int> blocks; } cases[] = {
        { 48000.0, { 512 } }, { 44100.0, { 1, 17, 64, 512, 4096 } }, { 96000.0, { 100, 3 } },
        { 8000.0, { 256 } }, { 384000.0, { 333 } }, { 192000.0, { 64 } }, { 22050.0, { 3700 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        const auto x = noise (400000, 11);
        OutputRateConverter converter;
        ReferenceConverter reference;
        const auto fast = convert (converter, nullptr, x, c.hostRate, c.blocks);
        OutputRateConverter counter; // decides the reference's push sizes, fed identically
        const auto slow = convert (counter, &reference, x, c.hostRate, c.blocks);
        ASSERT_EQ (fast.size(), slow.size());
        ASSERT_GT (fast.size(), 1000u);
        double worst = 0.0;
        for (size_t i = 0; i < fast.size(); ++i)
            worst = std::max (worst, (double) std::fabs (fast[i] - slow[i]));
        EXPECT_LT (worst, 1e-6);
        EXPECT_LE (converter.pending(), 2);
        EXPECT_EQ (converter.pending(), reference.pending());
    }
}

TEST (OutputRateConverter, RunsBeyondItsCapacityAreCutNotOverrun)
{
    OutputRateConverter converter;
    const auto x = noise (40000, 2);
    converter.push (x.data(), (int) x.size());
    EXPECT_EQ (converter.pending(), OutputRateConverter::maxPushSamples);
    converter.push (x.data(), 1000);
    EXPECT_EQ (converter.pending(), OutputRateConverter::capacity);

    // Reading further than what was pushed repeats the last sample instead of reading stale memory.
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
        const auto x = noise (100, 2);
        converter.push (x.data(), 100);
        std::vector<float> y (10, 1.0f);
        converter.pull (ratio, 10, y.data());
        for (float s : y)
            EXPECT_EQ (s, 0.0f);
        EXPECT_EQ (converter.pending(), 100);
    }
}
} // namespace
