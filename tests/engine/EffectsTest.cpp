// The voice's effects chain on rendered signals at the engine rate.
#include "engine/NoiseGenerator.h"
#include "engine/ParameterMaths.h"
#include "engine/VoiceEffects.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int rate = 192000;

struct EffectsFixture : ::testing::Test
{
    EffectsFixture() { fx.setSampleRate (rate); }

    // The chain the way the voice sets it from normalised parameter values.
    void setFromParameters (double foldX, double distortX, double reduxX, double hiPassX, double lowX, double highX)
    {
        fx.fold = (float) toEngineValue (foldX, ParameterIndex::FxFold);
        fx.distort = (float) toEngineValue (distortX, ParameterIndex::FxDistort);
        fx.reduxStep = (float) (toEngineValue (reduxX, ParameterIndex::FxRedux) / rate);
        fx.hiPass.frequency = (float) toEngineValue (hiPassX, ParameterIndex::FxHiPass);
        fx.hiPass.updateCoefficients();
        fx.lowShelf.setGainDb ((float) toEngineValue (lowX, ParameterIndex::FxLow));
        fx.lowShelf.updateCoefficients();
        fx.highShelf.setGainDb ((float) toEngineValue (highX, ParameterIndex::FxHigh));
        fx.highShelf.updateCoefficients();
    }

    std::vector<float> run (std::vector<float> x)
    {
        fx.process (x.data(), x.data(), (int) x.size());
        return x;
    }

    // Gain of the chain for a steady sine, dB.
    double gainDb (double hz)
    {
        fx.clear();
        const int settle = (int) std::max (0.3 * rate, 6.0 * rate / hz);
        const int window = (int) std::max (0.02 * rate, 4.0 * rate / hz);
        const auto y = run (measure::sine (hz, rate, settle + window, 0.1));
        return measure::toDb (measure::toneAmplitude (y.data() + settle, window, hz, rate) / 0.1);
    }

    VoiceEffects fx;
};

std::vector<float> noise (int n, float gain, std::uint32_t seed = 4)
{
    NoiseGenerator g (seed);
    std::vector<float> x ((size_t) n);
    for (auto& s : x)
        s = g.next() * gain;
    return x;
}

TEST_F (EffectsFixture, FoldAndDistortAtZeroPassBitForBit)
{
    setFromParameters (0.0, 0.0, 1.0, 0.3, 0.2, 0.9);
    ASSERT_GE (fx.reduxStep, 1.0f);
    // The same filters alone, in the chain's order.
    Biquad hp = fx.hiPass, low = fx.lowShelf, high = fx.highShelf;
    const auto x = noise (5000, 0.9f);
    auto expected = x;
    hp.process (expected.data(), expected.data(), 5000);
    low.process (expected.data(), expected.data(), 5000);
    high.process (expected.data(), expected.data(), 5000);
    const auto y = run (x);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ (y[i], expected[i]) << i;
}

TEST_F (EffectsFixture, SmallestFoldAndDistortShapeAsDescribed)
{
    // Just above 0 the fold halves a small signal (sin 0.5x); distortion is a plain tanh, so a
    // full-scale sine loses its peaks to tanh(1).
    setFromParameters (0.0001, 0.0, 1.0, 0.0, 0.5, 0.5);
    const auto small = measure::sine (1000.0, rate, 19200, 0.01);
    EXPECT_NEAR (measure::rmsDb (run (small)) - measure::rmsDb (small), -6.02, 0.05);

    setFromParameters (0.0, 0.0001, 1.0, 0.0, 0.5, 0.5);
    const auto full = measure::sine (1000.0, rate, 19200, 1.0);
    const auto y = run (full);
    EXPECT_NEAR (measure::peakDb (y.data() + 9600, 9600), measure::toDb (std::tanh (1.0)), 0.05);

    // At 1 both fold and drive hard: a full-scale sine becomes bright.
    setFromParameters (1.0, 0.0, 1.0, 0.0, 0.5, 0.5);
    const auto folded = run (full);
    EXPECT_GT (measure::spectralCentroidHz (folded.data() + 9600, 8192, rate), 5000.0);
}

TEST_F (EffectsFixture, ReducerHoldsEachValueForItsStep)
{
    // "FxRedux" 0 is 1000 Hz: each held value lasts 192 samples.
    setFromParameters (0.0, 0.0, 0.0, 0.0, 0.5, 0.5);
    EXPECT_NEAR (fx.reduxStep, 1.0f / 192.0f, 1e-9f);
    const auto y = run (noise (192 * 40, 0.5f));
    std::vector<int> runs;
    int length = 1;
    for (size_t i = 1; i < y.size(); ++i)
    {
        // Shelves at 0 dB pass within rounding, so a held value stays (nearly) constant.
        if (std::fabs (y[i] - y[i - 1]) < 1e-6f)
            ++length;
        else
        {
            runs.push_back (length);
            length = 1;
        }
    }
    ASSERT_GT (runs.size(), 30u);
    for (size_t r = 1; r < runs.size(); ++r) // the first run holds the value from before
        EXPECT_NEAR (runs[r], 192, 1) << "run " << r;
}

TEST_F (EffectsFixture, ReducerAtQuarterStepChangesOnEveryFourthSample)
{
    setFromParameters (0.0, 0.0, 1.0, 0.0, 0.5, 0.5);
    fx.reduxStep = 0.25f;
    fx.reduxHold = 0.7f;
    Biquad hp = fx.hiPass;
    const auto x = noise (64, 0.5f, 9);
    std::vector<float> t (64);
    hp.process (x.data(), t.data(), 64);
    const auto y = run (x);
    for (int i = 0; i < 64; ++i)
    {
        // samples 0..2 repeat the previous hold, sample 3 is taken and held, and so on
        const float expected = i < 3 ? 0.7f : t[(size_t) (i - (i + 1) % 4)];
        EXPECT_NEAR (y[(size_t) i], expected, 1e-5f) << i;
    }
}

TEST_F (EffectsFixture, ShelvesFlatAtMiddleAndTwelveDbAtTheEnds)
{
    setFromParameters (0.0, 0.0, 1.0, 0.0, 0.5, 0.5);
    const double flatLow = gainDb (15.0), flatMid = gainDb (1000.0), flatHigh = gainDb (40000.0);
    EXPECT_NEAR (flatMid, 0.0, 0.01);
    EXPECT_NEAR (flatHigh, 0.0, 0.01);
    for (double hz : { 200.0, 3000.0, 12000.0 })
        EXPECT_NEAR (gainDb (hz), 0.0, 0.01) << hz;

    struct Case { double low, high, atLow, atMid, atHigh; } cases[] = {
        { 0.0, 0.5, -12.0, 0.0, 0.0 }, { 1.0, 0.5, 12.0, 0.0, 0.0 },
        { 0.5, 0.0, 0.0, 0.0, -12.0 }, { 0.5, 1.0, 0.0, 0.0, 12.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.low) + " / " + std::to_string (c.high));
        setFromParameters (0.0, 0.0, 1.0, 0.0, c.low, c.high);
        EXPECT_NEAR (gainDb (15.0) - flatLow, c.atLow, 0.4);
        EXPECT_NEAR (gainDb (1000.0) - flatMid, c.atMid, 0.3);
        EXPECT_NEAR (gainDb (40000.0) - flatHigh, c.atHigh, 0.4);
    }
}

TEST_F (EffectsFixture, HighPassRemovesDcAtItsDefault)
{
    setFromParameters (0.0, 0.0, 1.0, 0.0, 0.5, 0.5);
    EXPECT_FLOAT_EQ (fx.hiPass.frequency, 10.0f);
    const auto y = run (std::vector<float> ((size_t) rate * 2, 0.5f));
    EXPECT_LT (measure::rmsDb (y.data() + rate * 2 - 9600, 9600), -80.0);
    EXPECT_NEAR (gainDb (10.0), measure::toDb (0.6), 0.1); // Q 0.6 at its corner
    EXPECT_NEAR (gainDb (100.0), 0.0, 0.05);
}

TEST_F (EffectsFixture, LongRunsAreProcessedInPieces)
{
    setFromParameters (0.6, 0.4, 0.3, 0.2, 0.1, 0.8);
    VoiceEffects other = fx;
    const auto x = noise (3000, 0.8f);
    const auto whole = run (x);
    std::vector<float> pieces = x;
    for (int start = 0; start < 3000; start += 1000)
        other.process (pieces.data() + start, pieces.data() + start, 1000);
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ (whole[i], pieces[i]) << i;
}
} // namespace
