// The stereo delay at the engine rate: echo positions, per-repeat loss, synced lengths and the
// limits that keep every length inside its line.
#include "engine/NoiseGenerator.h"
#include "engine/ParameterMaths.h"
#include "engine/StereoDelay.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int rate = 192000;

// Time value (0..0.8) of a free time in milliseconds: the inverse of the free-time curve.
float timeValueForMs (double ms)
{
    return (float) (std::log10 (1.0 + (ms - 30.0) * 99.0 / 970.0) / 2.0);
}

// Time value of a synced division index 0..9 and form 0 triplet / 1 straight / 2 dotted.
float timeValueForDivision (int index, int form)
{
    return (float) ((index + (form + 0.5) / 3.0) / 9.999);
}

struct DelayFixture : ::testing::Test
{
    DelayFixture()
    {
        delay = std::make_unique<StereoDelay>();
        delay->setSampleRate (rate);
        setHigh (1.0);
        delay->mix = 1.0f;
    }

    void setHigh (double x)
    {
        for (Biquad* f : { &delay->filterLeft, &delay->filterRight })
        {
            f->frequency = (float) toEngineValue (x, ParameterIndex::DelayHigh);
            f->updateCoefficients();
        }
    }

    void render (const std::vector<float>& in, std::vector<float>& left, std::vector<float>& right)
    {
        left.assign (in.size(), 0.0f);
        right.assign (in.size(), 0.0f);
        // in blocks of 64, as the voice renders
        for (size_t i = 0; i < in.size(); i += 64)
        {
            const int n = (int) std::min<size_t> (64, in.size() - i);
            delay->process (in.data() + i, left.data() + i, right.data() + i, n);
        }
    }

    std::unique_ptr<StereoDelay> delay;
};

TEST_F (DelayFixture, ImpulseReturnsAtExactlyTheDelay)
{
    struct Case { float left, right; double leftMs, rightMs; } cases[] = {
        { 0.4f, 0.4f, 82.02, 82.02 }, // the default of both knobs
        { 0.8f, 0.0001f, 410.27, 30.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.leftMs);
        delay = std::make_unique<StereoDelay>();
        delay->setSampleRate (rate);
        delay->mix = 1.0f;
        delay->setTimes (c.left, c.right);
        EXPECT_NEAR (delay->delayLeft, c.leftMs * 192.0, 192.0 * 0.01);
        EXPECT_NEAR (delay->delayRight, c.rightMs * 192.0, 192.0 * 0.01);
        std::vector<float> in ((size_t) rate / 2, 0.0f), left, right;
        in[0] = 1.0f;
        render (in, left, right);
        EXPECT_EQ (left[0], 1.0f);
        for (auto [side, d] : { std::pair { &left, delay->delayLeft }, std::pair { &right, delay->delayRight } })
        {
            for (int i = 1; i < d; ++i)
                ASSERT_EQ ((*side)[(size_t) i], 0.0f) << i;
            EXPECT_GT ((*side)[(size_t) d], 0.0f);
            // The echo is the damped impulse: its energy sits right after the delay.
            EXPECT_EQ (measure::onsets (side->data() + 1, (int) side->size() - 1, rate).front() + 1, d);
        }
    }
}

TEST_F (DelayFixture, RepeatsLoseTheSameDecibelsPerSecondOnBothSides)
{
    // Left 100 ms, right 200 ms, -10 dB: left loses 10 dB per repeat, right 20 dB.
    delay->setTimes (timeValueForMs (100.0), timeValueForMs (200.0));
    delay->setFeedback ((float) toEngineValue (2.0 / 3.0, ParameterIndex::DelayFb));
    ASSERT_NEAR (delay->feedbackDb, -10.0f, 1e-5f);
    EXPECT_NEAR (delay->delayLeft, 19200, 2);
    EXPECT_NEAR (delay->delayRight, 38400, 2);

    // A low burst: the damping at 16 kHz leaves it unchanged, so only the feedback counts.
    std::vector<float> in ((size_t) rate, 0.0f), left, right;
    const auto burst = measure::sine (300.0, rate, 1920, 0.5);
    for (size_t i = 0; i < burst.size(); ++i)
        in[i] = burst[i] * (float) std::sin (3.14159265358979 * (double) i / 1920.0);
    render (in, left, right);
    auto echoDb = [] (const std::vector<float>& x, int start) { return measure::rmsDb (x.data() + start, 1920); };
    for (int r = 1; r < 4; ++r)
    {
        SCOPED_TRACE (r);
        EXPECT_NEAR (echoDb (left, (r + 1) * delay->delayLeft) - echoDb (left, r * delay->delayLeft), -10.0, 0.1);
    }
    EXPECT_NEAR (echoDb (right, 2 * delay->delayRight) - echoDb (right, delay->delayRight), -20.0, 0.1);
    EXPECT_NEAR (echoDb (left, delay->delayLeft), echoDb (right, delay->delayRight), 0.05);
}

TEST_F (DelayFixture, MixZeroGivesTheDryInputOnBothSides)
{
    delay->mix = 0.0f;
    delay->setTimes (0.1f, 0.3f);
    delay->setFeedback (-3.0f);
    NoiseGenerator noise (5);
    std::vector<float> in ((size_t) rate / 2), left, right;
    for (auto& s : in)
        s = noise.next();
    render (in, left, right);
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (left[i], in[i]);
        ASSERT_EQ (right[i], in[i]);
    }
}

TEST_F (DelayFixture, SyncedLengthsFollowTheWholeNumberTempo)
{
    struct Case { float bpm; int index, form; int samples; } cases[] = {
        { 120.0f, 2, 1, 24000 },      // 1/16 at 120 BPM
        { 128.9f, 2, 1, 22500 },      // counted at 128 BPM
        { 120.0f, 7, 2, 1152000 },    // 2/1 dotted: 12 beats, 6 s
        { 72.0f, 7, 2, 1920000 },     // exactly 10 s
        { 71.0f, 7, 2, 1920000 },     // would be longer: limited to 10 s
        { 120.0f, 0, 0, 4000 },       // 1/64 triplet: 4000.000002 samples, truncated
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.bpm) + " BPM, division " + std::to_string (c.index));
        delay->sync = true;
        delay->setTempo (c.bpm);
        delay->setTimes (timeValueForDivision (c.index, c.form), timeValueForDivision (c.index, c.form));
        EXPECT_EQ (delay->delayLeft, c.samples);
        EXPECT_EQ (delay->delayRight, c.samples);
        EXPECT_EQ (delay->feedbackLeft, delay->feedbackRight); // equal times, equal gains
    }
}

TEST_F (DelayFixture, ExtremeTemposAndTimesKeepEveryLengthInsideTheLine)
{
    delay->sync = true;
    delay->setTimes (0.8f, 0.0001f);
    for (float bpm : { 0.0f, -120.0f, NAN, INFINITY, 1.0e-6f, 0.5f, 1.0e9f, 100000.0f })
    {
        SCOPED_TRACE (bpm);
        delay->setTempo (bpm);
        for (float time : { 0.8f, 0.0001f, 5.0f, 1.0e30f })
        {
            delay->setTimes (time, time);
            for (int d : { delay->delayLeft, delay->delayRight })
            {
                EXPECT_GE (d, 1);
                EXPECT_LE (d, 10 * rate);
            }
            EXPECT_TRUE (std::isfinite (delay->feedbackLeft));
            EXPECT_TRUE (std::isfinite (delay->feedbackRight));
            EXPECT_LE (delay->feedbackRight, 1.0f);
        }
    }
    delay->sync = false;
    delay->setTimes (1.0e30f, INFINITY);
    EXPECT_EQ (delay->delayLeft, 10 * rate);
    EXPECT_EQ (delay->delayRight, 10 * rate);
}

TEST_F (DelayFixture, ZeroTimeValuesLeaveTheSideAlone)
{
    delay->setTimes (0.56f, 0.2f);
    const int left = delay->delayLeft, right = delay->delayRight;
    delay->setTimes (0.0f, 0.0f);
    EXPECT_EQ (delay->delayLeft, left);
    EXPECT_EQ (delay->delayRight, right);
    EXPECT_EQ (delay->leftTime, 0.56f);

    // A side never set keeps its delay when sync is switched on.
    StereoDelay fresh;
    fresh.setSampleRate (rate);
    fresh.sync = true;
    fresh.setTimes (fresh.leftTime, fresh.rightTime);
    EXPECT_EQ (fresh.delayLeft, 1000);
    EXPECT_EQ (fresh.delayRight, 1000);
}

TEST_F (DelayFixture, FullFeedbackTailStaysFiniteAndBounded)
{
    // 0 dB: the lows circulate without loss for 60 s; only the damping takes the treble.
    delay->setTimes (0.0001f, 0.13f);
    delay->setFeedback (0.0f);
    setHigh (0.0);
    EXPECT_EQ (delay->feedbackLeft, 1.0f);
    NoiseGenerator noise (8);
    std::vector<float> in ((size_t) rate / 10), silence ((size_t) rate, 0.0f), left ((size_t) rate), right ((size_t) rate);
    for (auto& s : in)
        s = noise.next();
    std::vector<float> l (in.size()), r (in.size());
    delay->process (in.data(), l.data(), r.data(), (int) in.size());
    double peak = 0.0;
    for (int second = 0; second < 60; ++second)
    {
        delay->process (silence.data(), left.data(), right.data(), rate);
        for (int i = 0; i < rate; ++i)
        {
            for (float s : { left[(size_t) i], right[(size_t) i] })
            {
                ASSERT_TRUE (std::isfinite (s));
                ASSERT_NE (std::fpclassify (s), FP_SUBNORMAL);
                peak = std::max (peak, (double) std::fabs (s));
            }
        }
    }
    EXPECT_LT (peak, 4.0);
    // Still sounding: low frequencies are not lost.
    EXPECT_GT (measure::rmsDb (left), -60.0);
}

TEST_F (DelayFixture, FeedbackAboveZeroDbIsHeldAtZeroAndNonFiniteInputIsKeptOut)
{
    delay->setFeedback (6.0f);
    EXPECT_EQ (delay->feedbackDb, 0.0f);
    EXPECT_EQ (delay->feedbackLeft, 1.0f);

    delay->setTimes (0.1f, 0.1f);
    std::vector<float> in ((size_t) rate, 0.0f), left, right;
    in[0] = NAN;
    in[1] = INFINITY;
    in[2] = 0.5f;
    render (in, left, right);
    for (size_t i = 3; i < in.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i])) << i;
        ASSERT_TRUE (std::isfinite (right[i])) << i;
    }
    EXPECT_GT (measure::peakDb (left.data() + 3, rate - 3), -40.0); // the later sample still echoes
}
} // namespace
