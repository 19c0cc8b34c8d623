// Amplitude decay of rendered hits: the trigger's decay law in the tone modes and in mode F, the
// shorter law a change of "Decay" between hits applies, the 70 ms floor, velocity and the attack.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
Patch plain (int mode, double decay)
{
    // Mode F at a high tune: the filter then passes wide-band noise, whose level in short
    // windows is steady enough to fit a slope to.
    return Patch { { Mode, modeValue (mode) }, { SampleAndHold, 0.0 }, { Decay, decay }, { Width, 0.0 },
                   { Tune, mode == 5 ? 1.0 : 0.5 } };
}
} // namespace

TEST (VoiceEnvelope, TimeToFallSixtyDecibels)
{
    struct Case
    {
        const char* name;
        int mode;
        double decay;
        double expectedMs;
    };
    const Case cases[] = {
        { "mode A, Decay 0.5", 0, 0.5, 797.27 },
        { "mode C, Decay 0.5", 2, 0.5, 797.27 },
        { "mode A, Decay 0: the floor", 0, 0.0, 70.0 },
        { "mode A, Decay 0.25", 0, 0.25, 70.0 + 8000.0 * (std::pow (10.0, 0.5) - 1.0) / 99.0 },
        { "mode F, Decay 0.5: the 4500 ms range", 5, 0.5, 479.09 },
        { "mode F, Decay 0", 5, 0.0, 70.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumVoice v (1);
        setUp (v, plain (c.mode, c.decay));
        v.trigger (60, 1.0f);
        const auto s = render (v, samples (2.0));
        EXPECT_NEAR (decayTime60 (s.left, 0.02, 30.0) * 1000.0, c.expectedMs, c.expectedMs * 0.02);
    }
}

TEST (VoiceEnvelope, DecayMovedBetweenHitsUsesTheShorterLawUntilTheNextTrigger)
{
    DrumVoice v (1);
    setUp (v, plain (0, 0.0));
    v.trigger (60, 1.0f);
    render (v, samples (0.01));
    v.setParameter (Decay, 0.5);
    const auto between = render (v, samples (1.0));
    EXPECT_NEAR (decayTime60 (between.left, 0.005) * 1000.0, 388.18, 388.18 * 0.02);

    // The next trigger applies the 8000 ms range to the same setting.
    v.trigger (60, 1.0f);
    const auto next = render (v, samples (2.0));
    EXPECT_NEAR (decayTime60 (next.left) * 1000.0, 797.27, 797.27 * 0.02);
}

TEST (VoiceEnvelope, SampleAndHoldCanPullTheDecayToItsFloor)
{
    // Voice 1's first held value is -0.97886: with "S/H Decay" 1 the decay control is
    // clamp01(-0.979 + 0.5) = 0 at the trigger, the shortest time.
    DrumVoice v (1);
    Patch p = plain (0, 0.5);
    p.changes.push_back ({ SampleAndHold, 1.0 });
    p.changes.push_back ({ MatrixShDecay, 1.0 });
    p.changes.push_back ({ MatrixShPitch, 0.0 });
    setUp (v, p);
    v.trigger (60, 1.0f);
    EXPECT_FLOAT_EQ (v.sampleAndHoldValue, -0.97886318f);
    const auto s = render (v, samples (0.5));
    EXPECT_NEAR (decayTime60 (s.left, 0.005, 30.0) * 1000.0, 70.0, 70.0 * 0.03);
}

TEST (VoiceEnvelope, VelocityFollowsTheFortyDecibelCurveOnlyWhenAskedTo)
{
    struct Case
    {
        const char* name;
        double noteVelocity, level;
        float velocity;
        double expectedDb; // relative to full level
    };
    const Case cases[] = {
        { "fixed level 1 ignores a soft note", 0.0, 1.0, 0.1f, 0.0 },
        { "fixed level 0.5", 0.0, 0.5, 1.0f, -6.02 },
        { "full velocity sensitivity at velocity 1", 1.0, 0.2, 1.0f, 0.0 },
        { "full velocity sensitivity at velocity 0.5", 1.0, 1.0, 0.5f, 20.0 * std::log10 (9.0 / 99.0) },
    };
    auto levelOf = [] (double noteVelocity, double level, float velocity)
    {
        DrumVoice v (1);
        Patch p = plain (0, 0.5);
        p.changes.push_back ({ NoteVelocity, noteVelocity });
        p.changes.push_back ({ Velocity, level });
        setUp (v, p);
        v.trigger (60, velocity);
        const auto s = render (v, samples (0.2));
        return measure::rmsDb (s.left);
    };
    const double full = levelOf (0.0, 1.0, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (levelOf (c.noteVelocity, c.level, c.velocity) - full, c.expectedDb, 0.05);
    }
}

TEST (VoiceEnvelope, SoftRampsInAndClickStartsAtOnce)
{
    auto firstSamples = [] (double clickMode)
    {
        DrumVoice v (1);
        Patch p = plain (0, 0.5);
        p.changes.push_back ({ ClickMode, clickMode });
        p.changes.push_back ({ Tune, 1.0 }); // the filter opens wide, so the burst passes
        setUp (v, p);
        v.trigger (60, 1.0f);
        return render (v, samples (0.01)).left;
    };
    const auto soft = firstSamples (0.49); // 0.49 is still "Soft"
    const auto click = firstSamples (0.5);
    const int ms = samples (0.001);
    // Soft: the first millisecond is far below the level reached once the ramp (1.8 ms) is done.
    EXPECT_LT (measure::rmsDb (soft.data(), ms / 4), measure::rmsDb (soft.data() + 3 * ms, ms) - 20.0);
    // Click: full level from the start, plus the burst.
    EXPECT_GT (measure::rmsDb (click.data(), ms / 4), measure::rmsDb (click.data() + 3 * ms, ms));
}

TEST (VoiceEnvelope, RateChangeLeavesSoftInForceUntilClickModeIsSetAgain)
{
    DrumVoice v (1);
    v.setParameter (ParameterIndex::ClickMode, 1.0);
    EXPECT_FALSE (v.ampEnvelope.attackRamp);
    v.setSampleRate (rate);
    EXPECT_TRUE (v.ampEnvelope.attackRamp);
    EXPECT_TRUE (v.sweepEnvelope.attackRamp);
    EXPECT_FALSE (v.clickEnvelope.attackRamp);
    EXPECT_NEAR (v.clickEnvelope.multiplier, 0.9964087f, 1e-7f);
    v.setParameter (ParameterIndex::ClickMode, 1.0);
    EXPECT_FALSE (v.ampEnvelope.attackRamp);
    EXPECT_FALSE (v.sweepEnvelope.attackRamp);
}

TEST (VoiceEnvelope, RetriggerRestartsWithoutSilencingAndDrawsAgain)
{
    DrumVoice v (1);
    setUp (v, plain (0, 0.3));
    v.trigger (60, 1.0f);
    const float first = v.sampleAndHoldValue;
    v.trigger (60, 1.0f); // a second hit in the same chunk
    EXPECT_FLOAT_EQ (first, -0.97886318f);
    EXPECT_FLOAT_EQ (v.sampleAndHoldValue, -0.99202603f); // the seed's next state, 8561967

    const auto s = render (v, samples (0.3));
    const double late = measure::rmsDb (s.left.data() + samples (0.2), samples (0.05));
    v.trigger (60, 1.0f);
    const auto again = render (v, samples (0.05));
    // The new hit starts from where the old one had decayed to and returns to full level.
    EXPECT_GT (measure::rmsDb (again.left.data() + samples (0.01), samples (0.02)), late + 10.0);
}
