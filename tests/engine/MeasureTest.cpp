// The measuring toolkit checked against synthetic signals whose answers are known.
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each test builds a signal whose level, pitch, timing or spectrum follows from a formula, passes
// it to the measuring functions and compares the result with the value worked out by hand. The
// tests share only this rate, in Hz, which turns sample counts into seconds, so they can run in
// any order.
constexpr double rate = 48000.0;

TEST (Measure, FftOfAnImpulseIsFlatAndOfACosineIsTwoBins)
{
    std::vector<std::complex<double>> a (64);
    a[0] = 1.0;
    measure::fft (a);
    for (const auto& v : a)
        EXPECT_NEAR (std::abs (v), 1.0, 1e-12);

    std::vector<std::complex<double>> b (256);
    // Five whole cycles fit in 256 samples, so nothing leaks: the unscaled transform puts 256 / 2
    // = 128 in bin 5 and its mirror, 256 - 5 = 251.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = std::cos (2.0 * 3.14159265358979323846 * 5.0 * (double) i / 256.0);
    measure::fft (b);
    for (size_t k = 0; k < b.size(); ++k)
        EXPECT_NEAR (std::abs (b[k]), (k == 5 || k == 251) ? 128.0 : 0.0, 1e-9) << "bin " << k;
}

TEST (Measure, PitchEstimatesOfSinesAreWithinACent)
{
    for (double hz : { 41.2, 440.0, 580.6, 3333.3, 15000.0 })
    {
        SCOPED_TRACE (hz);
        const auto x = measure::sine (hz, rate, 24000, 0.5, 0.3);
        // 1200 cents make an octave, so the tolerance is relative: one cent is about 0.024 Hz at
        // 41.2 Hz but 8.7 Hz at 15000 Hz.
        const double cents = 1200.0 * std::log2 (measure::estimateHz (x.data(), (int) x.size(), rate) / hz);
        EXPECT_NEAR (cents, 0.0, 1.0);
        const double zc = measure::zeroCrossingHz (x.data(), (int) x.size(), rate);
        EXPECT_NEAR (1200.0 * std::log2 (zc / hz), 0.0, 1.0);
    }
}

TEST (Measure, LevelsOfKnownSignals)
{
    const auto x = measure::sine (1000.0, rate, 48000, 0.5);
    EXPECT_NEAR (measure::peakDb (x), -6.0206, 0.01);
    // A sine's RMS is its peak over the square root of 2: 0.5 becomes 0.3536, or -9.03 dB.
    EXPECT_NEAR (measure::rmsDb (x), -9.0309, 0.01);
    EXPECT_NEAR (measure::toneAmplitude (x.data(), 4801, 1000.0, rate), 0.5, 1e-6);
    EXPECT_NEAR (measure::toneAmplitude (x.data(), 4801, 3000.0, rate), 0.0, 1e-3);
    EXPECT_NEAR (measure::bandLevelDb (x.data(), 32768, rate, 900.0, 1100.0), -9.0309, 0.1);
    // 32768 samples hold 682.67 periods, so this also bounds the leakage from the cut-off tone.
    EXPECT_LT (measure::bandLevelDb (x.data(), 32768, rate, 2000.0, 20000.0), -90.0);
    const std::vector<float> silence (100, 0.0f);
    // Zero has no finite logarithm, so silence must return the fixed floor exactly.
    EXPECT_EQ (measure::rmsDb (silence), measure::silenceDb);
}

TEST (Measure, FallTimeOfAnExponentialDecay)
{
    // 60 dB in 0.5 s
    std::vector<float> x (48000);
    // At i = 24000 the envelope is 10^-3, which is -60 dB; the fall is linear in dB, so 20 dB
    // takes a third of the time.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (std::pow (10.0, -3.0 * (double) i / 24000.0) * std::sin (0.3 * (double) i + 1.0));
    EXPECT_NEAR (measure::secondsToFall (x.data(), (int) x.size(), rate, 60.0), 0.5, 0.002);
    EXPECT_NEAR (measure::secondsToFall (x.data(), (int) x.size(), rate, 20.0), 0.5 / 3.0, 0.002);
}

TEST (Measure, OnsetsFindBurstsAtTheirFirstSample)
{
    std::vector<float> x (48000, 0.0f);
    // The phase of 1.0 makes each burst start at 0.8 * sin(1) = 0.67; from phase 0 its first
    // sample would be silent and the expected onset wrong.
    for (int start : { 1000, 20017, 33333 })
        for (int i = 0; i < 2000; ++i)
            x[(size_t) (start + i)] = (float) (0.8 * std::sin (0.05 * i + 1.0) * std::exp (-i / 500.0));
    const auto found = measure::onsets (x.data(), (int) x.size(), rate);
    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0], 1000);
    EXPECT_EQ (found[1], 20017);
    EXPECT_EQ (found[2], 33333);
}

TEST (Measure, SpectralCentroidFollowsTheTone)
{
    const auto low = measure::sine (500.0, rate, 16384);
    const auto high = measure::sine (8000.0, rate, 16384);
    EXPECT_NEAR (measure::spectralCentroidHz (low.data(), 16384, rate), 500.0, 50.0);
    EXPECT_NEAR (measure::spectralCentroidHz (high.data(), 16384, rate), 8000.0, 100.0);
}
} // namespace
