// LFO and sample-and-hold on rendered hits: LFO periods and waveform, retrigger, the random pitch
// of each voice's first hits, and the matrix routes to decay and filter.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
Patch lfoPatch (std::initializer_list<std::pair<int, double>> more)
{
    Patch p { { Mode, modeValue (0) }, { SampleAndHold, 0.0 }, { Decay, 1.0 }, { Width, 0.0 }, { LfoWaveform, 0.0 },
              { LfoDepth, 1.0 } };
    p.changes.insert (p.changes.end(), more.begin(), more.end());
    return p;
}

} // namespace

TEST (VoiceModulation, SquareLfoSwingsThePitchByDepthWithItsPeriod)
{
    // "LfoSpeed" 0 with "Lfo10x" on: 1 Hz. Retriggered, so the hit starts in the low half.
    DrumVoice v (1);
    setUp (v, lfoPatch ({ { LfoSpeed, 0.0 }, { Lfo10x, 1.0 }, { RetriggerLfo, 1.0 } }));
    v.trigger (60, 1.0f);
    const auto s = render (v, samples (2.0)).left;
    // Windows of 40 ms that keep 5 ms away from the switching points.
    for (int i = 0; i < 40; ++i)
    {
        const double t = (double) i * 0.05 + 0.005;
        const bool low = std::fmod (t, 1.0) < 0.5;
        SCOPED_TRACE ("window at " + std::to_string (t) + " s");
        EXPECT_NEAR (semitonesBetween (pitchHz (s, t, 0.04, 20.0), hzOfPitch (73.8)), low ? -20.5 : 20.5, 0.1);
    }
}

TEST (VoiceModulation, LfoPeriods)
{
    struct Case
    {
        const char* name;
        double speed, tenTimes;
        int halfPeriodSamples;
    };
    const Case cases[] = {
        { "speed 0: 10 s", 0.0, 0.0, 960000 },
        { "speed 0, 10x: 1 s", 0.0, 1.0, 96000 },
        { "speed 0, 10x at exactly 0.5 is not enough: 10 s", 0.0, 0.5, 960000 },
        { "speed 1, 10x: 500 Hz", 1.0, 1.0, 192 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumVoice v (1);
        setUp (v, lfoPatch ({ { LfoSpeed, c.speed }, { Lfo10x, c.tenTimes } }));
        // The LFO's value after each rendered sample: its sign changes once per half period.
        std::vector<int> changes;
        float l[1], r[1];
        float previous = 0.0f;
        const int total = 2 * c.halfPeriodSamples + 10 + (c.halfPeriodSamples < 1000 ? 40 * c.halfPeriodSamples : 0);
        for (int i = 0; i < total; ++i)
        {
            v.render (l, r, 1);
            if (i > 0 && v.lfoValue != previous)
                changes.push_back (i);
            previous = v.lfoValue;
        }
        ASSERT_GE (changes.size(), 2u);
        // The phase step is a float, so a half period may come out one sample longer.
        EXPECT_NEAR (changes[0], c.halfPeriodSamples, 1);
        for (size_t k = 1; k < changes.size(); ++k)
            EXPECT_NEAR (changes[k] - changes[k - 1], c.halfPeriodSamples, 1) << "change " << k;
    }
}

TEST (VoiceModulation, TriangleLfoGlidesBetweenTheExtremes)
{
    // 1 Hz triangle: -20.5 semitones at the retrigger, +20.5 half a second later, linear between.
    DrumVoice v (1);
    setUp (v, lfoPatch ({ { LfoSpeed, 0.0 }, { Lfo10x, 1.0 }, { RetriggerLfo, 1.0 }, { LfoWaveform, 1.0 } }));
    v.trigger (60, 1.0f);
    const auto s = render (v, samples (1.0)).left;
    for (double t : { 0.125, 0.25, 0.5, 0.75 })
    {
        SCOPED_TRACE ("at " + std::to_string (t) + " s");
        const double phase = t;
        const double expected = 20.5 * (phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        EXPECT_NEAR (semitonesBetween (pitchHz (s, t - 0.005, 0.01, 20.0), hzOfPitch (73.8)), expected, 0.6);
    }
}

TEST (VoiceModulation, RetriggerStartsEveryHitAtTheLowHalf)
{
    // A second hit 0.6 s into a 1 s cycle: retriggered it starts low; free-running it starts high.
    // "RetriggerLfo" 0.3 shows "Free" but any value other than 0 retriggers.
    struct Case
    {
        const char* name;
        double retrigger;
        double expectedSemitones;
    };
    const Case cases[] = { { "retrigger 1", 1.0, -20.5 }, { "retrigger 0.3", 0.3, -20.5 }, { "free", 0.0, 20.5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumVoice v (1);
        setUp (v, lfoPatch ({ { LfoSpeed, 0.0 }, { Lfo10x, 1.0 }, { RetriggerLfo, c.retrigger } }));
        v.reset(); // LFO phase 0 at the first hit in every case
        v.trigger (60, 1.0f);
        render (v, samples (0.6));
        v.trigger (60, 1.0f);
        const auto s = render (v, samples (0.3)).left;
        EXPECT_NEAR (semitonesBetween (pitchHz (s, 0.01, 0.1, 20.0), hzOfPitch (73.8)), c.expectedSemitones, 0.1);
    }
}

TEST (VoiceModulation, EachVoiceDrawsItsOwnSampleAndHoldSequence)
{
    // "S/H Pitch" 1: the first hit of voice n is shifted by 24 x its first value.
    const float firstValues[] = { -0.97886318f, -0.95772636f, -0.93658960f, -0.91545278f };
    VoiceBank bank;
    setUp (bank, Patch { { SampleAndHold, 1.0 }, { MatrixShPitch, 1.0 }, { Decay, 1.0 }, { Width, 0.0 } });
    for (int n = 0; n < 4; ++n)
    {
        SCOPED_TRACE ("voice " + std::to_string (n + 1));
        DrumVoice& v = bank.voice (n);
        v.trigger (60, 1.0f);
        EXPECT_FLOAT_EQ (v.sampleAndHoldValue, firstValues[n]);
        const auto s = render (v, samples (0.4)).left;
        EXPECT_NEAR (semitonesBetween (pitchHz (s, 0.1, 0.3, 20.0), hzOfPitch (73.8)), 24.0 * firstValues[n], 0.05);
    }
    // About -23.49 semitones on voice 1.
    EXPECT_NEAR (24.0 * firstValues[0], -23.49, 0.01);
}

TEST (VoiceModulation, SampleAndHoldOffStillDrawsAndActsAsSoonAsItIsOn)
{
    DrumVoice v (1);
    setUp (v, Patch { { SampleAndHold, 0.0 }, { MatrixShPitch, 1.0 }, { Decay, 1.0 }, { Width, 0.0 } });
    v.trigger (60, 1.0f);
    EXPECT_FLOAT_EQ (v.sampleAndHoldValue, -0.97886318f);
    const auto off = render (v, samples (0.3)).left;
    EXPECT_NEAR (semitonesBetween (pitchHz (off, 0.1, 0.2, 20.0), hzOfPitch (73.8)), 0.0, 0.05);
    // Switched on during the hit: the held value shifts the pitch at once.
    v.setParameter (SampleAndHold, 1.0);
    const auto on = render (v, samples (0.3)).left;
    EXPECT_NEAR (semitonesBetween (pitchHz (on, 0.05, 0.2, 20.0), hzOfPitch (73.8)), 24.0 * -0.97886318, 0.05);
}

TEST (VoiceModulation, LfoToDecayActsAtTheTrigger)
{
    // A square LFO at -1 or +1 when the hit starts pulls "Decay" 0.5 down to 0 or up to 1.
    struct Case
    {
        const char* name;
        double renderBefore; // seconds into a 1 s cycle that starts low
        double expectedMs;
    };
    const Case cases[] = { { "LFO low", 0.25, 70.0 }, { "LFO high", 0.75, 8070.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumVoice v (1);
        setUp (v, Patch { { SampleAndHold, 0.0 }, { Width, 0.0 }, { Decay, 0.5 }, { LfoSpeed, 0.0 }, { Lfo10x, 1.0 },
                          { LfoWaveform, 0.0 }, { MatrixLfoDecay, 0.5 } });
        v.reset();
        render (v, samples (c.renderBefore));
        v.trigger (60, 1.0f);
        EXPECT_NEAR (v.ampEnvelope.timeMs, c.expectedMs, 0.01);
        const auto s = render (v, samples (c.expectedMs < 100 ? 0.3 : 1.5)).left;
        EXPECT_NEAR (decayTime60 (s, 0.02, c.expectedMs < 100 ? 30.0 : 8.0) * 1000.0, c.expectedMs, c.expectedMs * 0.03);
    }
}
