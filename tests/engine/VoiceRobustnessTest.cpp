// What must hold for any patch: finite, bounded output without subnormals (long tails with the
// delay at 0 dB feedback included), output independent of how the run is cut into blocks, the
// same output for the same construction, no effect from over-long renders, and small changes
// of "Tune" giving small changes of the sound.

#include "VoiceTestSupport.h"

#include <cfloat>
#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
// Running verdict over as many buffers as are passed in: the flags latch and the peak only grows,
// so one bad sample anywhere in a long render still shows at the end.
struct Health
{
    bool finite = true;
    bool subnormal = false;
    float peak = 0.0f;

    void check (const std::vector<float>& x)
    {
        for (float v : x)
        {
            // The order of the tests matters: NaN and infinity are caught first and so never reach
            // the peak, and exact zero is let through because it is not subnormal. FLT_MIN is the
            // smallest normal float.
            if (! std::isfinite (v))
                finite = false;
            else if (v != 0.0f && std::fabs (v) < FLT_MIN)
                subnormal = true;
            else
                peak = std::max (peak, std::fabs (v));
        }
    }
};

// Sets every parameter, "Mode" included, to the same value, which is why the test below appends
// its own mode afterwards.
Patch uniform (double x)
{
    Patch p;
    for (int i = 0; i < tarnwick::numParameters; ++i)
        p.changes.push_back ({ i, x });
    return p;
}

/** Every effect on, the delay at 0 dB feedback with long damped-free echoes, full output. */
Patch everythingOn (int mode)
{
    return Patch { { Mode, modeValue (mode) }, { FxFold, 0.7 },   { FxDistort, 0.6 }, { FxRedux, 0.5 }, { FxLow, 1.0 },
                   { FxHigh, 1.0 },             { DelayFb, 1.0 }, { DelayMix, 1.0 },  { DelayHigh, 1.0 }, { DelayLeft, 1.0 },
                   { DelayRight, 0.9 },         { Output, 1.0 },  { NoiseMix, 1.0 },  { ClickMode, 1.0 } };
}
} // namespace

TEST (VoiceRobustness, EveryModeAtTheEndsAndRandomSettingsStaysHealthy)
{
    std::vector<std::pair<std::string, Patch>> patches {
        { "all 0", uniform (0.0) }, { "all 1", uniform (1.0) }, { "defaults", Patch {} },
    };
    for (unsigned seed = 1; seed <= 4; ++seed)
        patches.push_back ({ "random " + std::to_string (seed), randomPatch (seed) });

    // Seven patches in six modes give 42 voices. The mode is appended to a copy of the patch, so
    // that it comes after any mode the patch already holds.
    for (auto& [name, base] : patches)
        for (int mode = 0; mode < 6; ++mode)
        {
            SCOPED_TRACE (name + ", mode " + std::string (1, (char) ('A' + mode)));
            Patch p = base;
            p.changes.push_back ({ Mode, modeValue (mode) });
            DrumVoice v (1);
            setUp (v, p);
            Health h;
            // The three hits share one voice without a reset, so the second and third land on a
            // voice and delay still carrying the one before, with jumps between the extreme keys.
            for (int note : { 60, 127, 0 })
            {
                v.trigger (note, 1.0f);
                const auto s = render (v, samples (0.25));
                h.check (s.left);
                h.check (s.right);
            }
            EXPECT_TRUE (h.finite);
            EXPECT_FALSE (h.subnormal);
            // A bound against runaway filters or feedback, not a level target: 64 is about 36 dB
            // above full scale.
            EXPECT_LT (h.peak, 64.0f);
        }
}

TEST (VoiceRobustness, SixtySecondTailsAtZeroDecibelFeedback)
{
    // Modes A and E: the plain triangle, and the mode whose carrier feeds back into itself.
    for (int mode : { 0, 4 })
    {
        SCOPED_TRACE ("mode " + std::string (1, (char) ('A' + mode)));
        DrumVoice v (1);
        setUp (v, everythingOn (mode));
        v.trigger (60, 1.0f);
        Health whole, lastSecond;
        std::vector<float> l (64), r (64);
        // At the 192 kHz these tests run at (half a second is 96000 samples in the LFO period
        // test), a minute is 180000 blocks of 64. The buffers are checked block by block and
        // reused, so the minute is never held in memory.
        const int blocks = samples (60.0) / 64;
        for (int b = 0; b < blocks; ++b)
        {
            v.render (l.data(), r.data(), 64);
            whole.check (l);
            whole.check (r);
            if (b >= blocks - samples (1.0) / 64)
            {
                lastSecond.check (l);
                lastSecond.check (r);
            }
        }
        EXPECT_TRUE (whole.finite);
        EXPECT_FALSE (whole.subnormal);
        EXPECT_LT (whole.peak, 64.0f);
        // The echoes keep their low end at 0 dB feedback, but nothing builds up.
        EXPECT_LE (lastSecond.peak, whole.peak);
    }
}

TEST (VoiceRobustness, SixtySecondTailsOfTheFourLaneBank)
{
    // The bank's fast path over the same minute: four voices, every effect, 0 dB feedback, in
    // the feedback-FM mode.
    for (int mode : { 4 })
    {
        SCOPED_TRACE ("mode " + std::string (1, (char) ('A' + mode)));
        VoiceBank bank;
        setUp (bank, everythingOn (mode));
        // Notes 40, 52, 64 and 76, an octave apart, so the four lanes carry different pitches at
        // the same time.
        for (int n = 0; n < 4; ++n)
            bank.trigger (n, 40 + 12 * n, 1.0f);
        Health whole;
        std::vector<float> l (64), r (64);
        for (int b = 0; b < samples (60.0) / 64; ++b)
        {
            // The last argument is the poly switch; in mono, voices 2 to 4 would wait and their
            // lanes would go untested.
            bank.render (l.data(), r.data(), 64, true);
            whole.check (l);
            whole.check (r);
        }
        EXPECT_TRUE (whole.finite);
        EXPECT_FALSE (whole.subnormal);
        // Four voices add up in one output, so the single-voice bound is taken four times, 256.
        EXPECT_LT (whole.peak, 4 * 64.0f);
    }
}

TEST (VoiceRobustness, OutputDoesNotDependOnBlockSize)
{
    Patch p = everythingOn (1);
    // The delay entries repeat indices already in the patch and rely on the later value winning.
    // The shorter times bring echoes into the 0.3 s rendered, so the delay lines take part in the
    // comparison.
    p.changes.push_back ({ DelayLeft, 0.3 });
    p.changes.push_back ({ DelayRight, 0.35 });
    p.changes.push_back ({ DelayFb, 0.6 });
    p.changes.push_back ({ LfoDepth, 0.3 });
    p.changes.push_back ({ SweepRange, 0.5 });
    auto hitIn = [&] (int chunk)
    {
        // Each run builds its own voice with the same number, so noise and sample-and-hold start
        // from the same state and only the block size differs.
        DrumVoice v (2);
        setUp (v, p);
        v.trigger (64, 0.8f);
        return render (v, samples (0.3), chunk);
    };
    // Single-sample calls put a block boundary at every sample, so anything updated once per call
    // rather than by sample count would show against the longer blocks. The 57600 samples do not
    // divide by 17, 512 or 1024, so those runs also end on a partial block; 17 leaves 4 samples.
    const auto reference = hitIn (1);
    for (int chunk : { 17, 64, 512, 1024 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (chunk));
        const auto s = hitIn (chunk);
        EXPECT_EQ (s.left, reference.left);
        EXPECT_EQ (s.right, reference.right);
    }
}

TEST (VoiceRobustness, SameConstructionSameSound)
{
    auto run = []
    {
        VoiceBank bank;
        // Mode F is pure noise, so a generator seeded from a clock or shared between banks would
        // make the two runs differ.
        setUp (bank, Patch { { Mode, modeValue (5) }, { DelayMix, 0.5 } });
        for (int n = 0; n < 4; ++n)
            bank.trigger (n, 60 + n, 1.0f);
        return render (bank, samples (0.1));
    };
    const auto a = run(), b = run();
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (VoiceRobustness, OverlongRenderLeavesBuffersAndStateAlone)
{
    DrumVoice a (1), b (1);
    setUp (a, Patch {});
    setUp (b, Patch {});
    a.trigger (60, 1.0f);
    b.trigger (60, 1.0f);
    // The filler 7 tells an untouched buffer from one that was cleared as well as from one that
    // was written.
    std::vector<float> l (1025, 7.0f), r (1025, 7.0f);
    // One sample more than the 1024 the block size test renders in a single call. The whole call
    // must be dropped, not shortened.
    a.render (l.data(), r.data(), 1025);
    EXPECT_EQ (l, std::vector<float> (1025, 7.0f));
    EXPECT_EQ (r, std::vector<float> (1025, 7.0f));
    // Voice b never saw the long call, so equal output shows that it did not advance a's
    // envelopes, phases or delay either.
    EXPECT_EQ (render (a, 4096).left, render (b, 4096).left);
}

TEST (VoiceRobustness, ResetSilencesTheVoiceButNotItsEchoes)
{
    for (double mix : { 0.0, 1.0 })
    {
        SCOPED_TRACE ("delay mix " + std::to_string (mix));
        DrumVoice v (1);
        setUp (v, Patch { { DelayMix, mix }, { DelayLeft, 0.2 }, { DelayRight, 0.2 } });
        v.trigger (60, 1.0f);
        render (v, samples (0.1));
        v.reset();
        const auto after = render (v, samples (0.3)).left;
        // With the delay dry, nothing but the voice could sound, so the output must be fully
        // silent. With it wet, the echoes of the 0.1 s already played go on.
        if (mix == 0.0)
            EXPECT_EQ (measure::peakDb (after), measure::silenceDb);
        else
            EXPECT_GT (measure::peakDb (after), -40.0);
        // A reset voice must still take a new hit.
        v.trigger (60, 1.0f);
        EXPECT_GT (measure::peakDb (render (v, samples (0.05)).left), -20.0);
    }
}

TEST (VoiceRobustness, OneFloatStepOfTuneIsAnInaudibleChange)
{
    // The frequency-modulation modes B and E are left out on purpose: their carrier integrates a
    // wide, fast-moving frequency (and E feeds it back into itself), so a change of 3e-7 in the
    // frequency grows into a different waveform over a long hit. That is the nature of the sound,
    // not a conditioning fault of the filters.
    for (float tune : { 0.25f, 0.5f, 0.75f })
        for (int mode : { 0, 2, 3, 5 })
        {
            SCOPED_TRACE ("tune " + std::to_string (tune) + ", mode " + std::string (1, (char) ('A' + mode)));
            auto hitAt = [&] (float t)
            {
                DrumVoice v (1);
                setUp (v, Patch { { Mode, modeValue (mode) }, { Tune, (double) t } });
                v.trigger (60, 1.0f);
                return render (v, samples (1.0)).left;
            };
            // At 0.5 the next float is 6e-8 away; over the 98.4 semitones of "Tune" that is about
            // 6e-6 semitones, or 3e-7 of the frequency. The allowed difference, 1e-4, is 80 dB
            // below full scale.
            EXPECT_LT (maxAbsDifference (hitAt (tune), hitAt (std::nextafter (tune, 1.0f))), 1.0e-4f);
        }
}

TEST (VoiceRobustness, ValuesOutsideTheParameterRangeAreHeldToIt)
{
    DrumVoice v (1), clamped (1);
    setUp (v, Patch {});
    setUp (clamped, Patch {});
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        // Odd indices go above the range and even ones below it, and the second voice gets the
        // limit each should be held to.
        v.setParameter (i, i % 2 ? 7.0 : -3.0);
        clamped.setParameter (i, i % 2 ? 1.0 : 0.0);
    }
    // NaN counts as the lower limit. This has to follow the loop, which would otherwise overwrite
    // it.
    v.setParameter (Tune, std::nan (""));
    clamped.setParameter (Tune, 0.0);
    v.setParameter (99, 0.5); // no such parameter: ignored
    v.setParameter (-1, 0.5);
    EXPECT_EQ (v.mode, clamped.mode);
    v.trigger (60, 1.0f);
    clamped.trigger (60, 1.0f);
    // NaN equals nothing, itself included, so this also fails if one reached the output.
    EXPECT_EQ (render (v, 8192).left, render (clamped, 8192).left);
}

TEST (VoiceRobustness, RestartGivesTheOutputOfANewVoice)
{
    for (int mode : { 0, 4, 5 })
    {
        SCOPED_TRACE ("mode " + std::string (1, (char) ('A' + mode)));
        Patch p = everythingOn (mode);
        p.changes.push_back ({ LfoDepth, 0.4 });
        p.changes.push_back ({ MatrixShPitch, 1.0 });
        p.changes.push_back ({ ClickMode, 0.0 });
        // The same voice number gives both the same random sequences, so only the history of the
        // first can set them apart.
        DrumVoice played (3), fresh (3);
        setUp (played, p);
        setUp (fresh, p);
        played.trigger (40, 1.0f);
        render (played, samples (0.3));
        played.trigger (70, 0.5f);
        render (played, samples (0.3), 17);
        // Unlike reset, this must clear the echoes too; the patch runs the delay fully wet at 0 dB
        // feedback, so a leftover would be heard. The patch is not applied again, so the match
        // also depends on restart keeping the parameters.
        played.restart();

        for (DrumVoice* v : { &played, &fresh })
            v->trigger (60, 0.8f);
        const auto a = render (played, samples (0.4)), b = render (fresh, samples (0.4));
        // A second hit on both finds state that the first does not reveal, such as the next random
        // draw.
        for (DrumVoice* v : { &played, &fresh })
            v->trigger (48, 1.0f);
        const auto c = render (played, samples (0.4)), d = render (fresh, samples (0.4));
        EXPECT_EQ (maxAbsDifference (a.left, b.left), 0.0f);
        EXPECT_EQ (maxAbsDifference (a.right, b.right), 0.0f);
        EXPECT_EQ (maxAbsDifference (c.left, d.left), 0.0f);
        EXPECT_EQ (maxAbsDifference (c.right, d.right), 0.0f);
        EXPECT_GT (measure::rmsDb (a.left.data(), (int) a.left.size()), -60.0) << "the comparison must hear something";
    }
}
