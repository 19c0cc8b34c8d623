// The voice bank's four-lane path against the plain per-voice reference, over a table of patches
// in every mode and both click modes, in poly and mono; the hand-over of the sounding state
// between the bank's lanes and the voices; and the bank's own duties: mono keeps
// voices 2 to 4 frozen, triggers go where they are sent, tempo and pitch bend reach every voice,
// the lamps read from any thread.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
struct Scene
{
    std::string name;
    Patch patch;
};

std::vector<Scene> scenes()
{
    std::vector<Scene> s;
    const char* modes = "ABCDEF";
    for (int mode = 0; mode < 6; ++mode)
        for (double click : { 0.0, 1.0 })
        {
            const std::string m = std::string (1, modes[mode]) + (click > 0.5 ? " click" : " soft");
            s.push_back ({ m + ", defaults", Patch { { Mode, modeValue (mode) }, { ClickMode, click } } });
            s.push_back ({ m + ", sweep, LFO, S&H everywhere",
                           Patch { { Mode, modeValue (mode) }, { ClickMode, click }, { SweepRange, 0.8 }, { SweepSpeed, 0.2 },
                                   { LfoDepth, 0.6 }, { LfoWaveform, 1.0 }, { LfoSpeed, 0.9 }, { MatrixLfoFilter, 0.7 },
                                   { MatrixLfoDecay, 0.4 }, { MatrixShFilter, 0.5 }, { MatrixShDecay, 0.5 }, { MatrixShPitch, 1.0 },
                                   { NoteVelocity, 1.0 }, { NotePitch, 0.7 }, { Width, 0.9 }, { RetriggerLfo, 1.0 } } });
            s.push_back ({ m + ", square LFO to filter, every effect, synced delay",
                           Patch { { Mode, modeValue (mode) }, { ClickMode, click }, { LfoDepth, 0.2 }, { LfoWaveform, 0.0 },
                                   { LfoSpeed, 1.0 }, { Lfo10x, 1.0 }, { MatrixLfoFilter, 1.0 }, { FxFold, 0.6 }, { FxDistort, 0.8 },
                                   { FxRedux, 0.3 }, { FxHiPass, 0.7 }, { FxLow, 0.9 }, { FxHigh, 0.1 }, { DelayMix, 0.8 },
                                   { DelaySync, 1.0 }, { DelayLeft, 0.1 }, { DelayRight, 0.15 }, { DelayFb, 0.9 }, { NoiseMix, 0.8 },
                                   { XModB, 1.0 }, { XFbE, 1.0 }, { XEgD, 1.0 }, { Tune, 0.8 } } });
        }
    for (unsigned seed = 1; seed <= 6; ++seed)
        s.push_back ({ "random " + std::to_string (seed), randomPatch (seed) });
    return s;
}

/** Leaves non-zero values where the next call's locals will live, so a read of memory the bank
    never wrote shows in its output instead of passing as the zero a fresh stack often holds. */
[[gnu::noinline]] void dirtyTheStack()
{
    volatile float junk[16384];
    for (int i = 0; i < 16384; ++i)
        junk[i] = 2.0f;
}

/** Plays the same little pattern on two banks, one through each path, and returns the largest
    difference of their outputs. */
float pathDifference (const Patch& patch, bool allVoices, double seconds)
{
    VoiceBank fast, reference;
    setUp (fast, patch);
    setUp (reference, patch);
    fast.setTempo (123.0f);
    reference.setTempo (123.0f);

    float worst = 0.0f;
    std::vector<float> fl (64), fr (64), rl (64), rr (64);
    const int total = samples (seconds);
    const int step = samples (0.11);
    unsigned chunkSeed = 7;
    for (int done = 0, hit = 0; done < total;)
    {
        if (done >= hit * step)
        {
            const int voice = allVoices ? hit % 4 : 0;
            const int note = 36 + (hit * 7) % 48;
            const float velocity = 0.3f + 0.1f * (float) (hit % 7);
            fast.trigger (voice, note, velocity);
            reference.trigger (voice, note, velocity);
            if (hit == 5)
            {
                fast.setPitchBend (0.4f);
                reference.setPitchBend (0.4f);
                fast.setParameter (Decay, 0.3);
                reference.setParameter (Decay, 0.3);
            }
            ++hit;
        }
        chunkSeed = (chunkSeed * 1103515245u + 12345u) & 0x7fffffffu;
        const int chunk = std::min (1 + (int) (chunkSeed % 64u), total - done);
        fast.render (fl.data(), fr.data(), chunk, allVoices);
        reference.renderReference (rl.data(), rr.data(), chunk, allVoices);
        for (int i = 0; i < chunk; ++i)
            worst = std::max ({ worst, std::fabs (fl[(size_t) i] - rl[(size_t) i]), std::fabs (fr[(size_t) i] - rr[(size_t) i]) });
        done += chunk;
    }
    return worst;
}
} // namespace

TEST (VoiceBank, FastPathMatchesTheReference)
{
    for (const auto& scene : scenes())
    {
        SCOPED_TRACE (scene.name);
        EXPECT_LT (pathDifference (scene.patch, true, 0.4), 1.0e-4f) << "poly";
        if (scene.name.find ("sweep") != std::string::npos)
            EXPECT_LT (pathDifference (scene.patch, false, 0.4), 1.0e-4f) << "mono";
    }
}

TEST (VoiceBank, HandingTheStateToTheVoicesAndBackChangesNothing)
{
    // While the bank renders, the sounding state is its own; whatever reads a voice gets the state
    // handed back first, and the next render takes it again. One bank does that before every
    // run, the other never does (no event reaches it after the first hits): any field the
    // hand-over missed or mixed up between voices would part the two.
    for (const auto& scene : scenes())
        for (const bool poly : { true, false })
        {
            SCOPED_TRACE (scene.name + (poly ? ", poly" : ", mono"));
            VoiceBank kept, handed;
            for (VoiceBank* b : { &kept, &handed })
            {
                setUp (*b, scene.patch);
                for (int v = 0; v < (poly ? 4 : 1); ++v)
                    b->trigger (v, 40 + 9 * v, 0.5f + 0.1f * (float) v);
            }
            std::vector<float> kl (64), kr (64), hl (64), hr (64);
            float worst = 0.0f;
            for (int done = 0, run = 0; done < samples (0.3); done += 64, ++run)
            {
                kept.render (kl.data(), kr.data(), 64, poly);
                (void) handed.voice (run % 4);
                handed.render (hl.data(), hr.data(), 64, poly);
                for (size_t i = 0; i < 64; ++i)
                    worst = std::max ({ worst, std::fabs (kl[i] - hl[i]), std::fabs (kr[i] - hr[i]) });
            }
            EXPECT_EQ (worst, 0.0f);
            EXPECT_EQ (kept.lfoLampLevel (0), handed.lfoLampLevel (0));
        }
}

TEST (VoiceBank, SilentVoicesThatCannotParkMatchTheReferenceIntoTheNextHit)
{
    // Modes B and E, and any mode with the LFO on the pitch, never park; once their voices fall
    // silent the bank skips their effects at rest and moves only the reducers' phases on. The
    // next hit must find every effect (the reducer's phase above all) where the reference has it.
    const Patch effects { { Decay, 0.0 }, { FxRedux, 0.6 }, { FxFold, 0.4 }, { FxDistort, 0.5 }, { FxHiPass, 0.4 },
                          { FxLow, 0.8 }, { FxHigh, 0.3 }, { DelayMix, 0.6 }, { DelayFb, 0.7 } };
    struct Case
    {
        const char* name;
        Patch patch;
    };
    const Case cases[] = {
        { "B", { { Mode, modeValue (1) } } },
        { "E", { { Mode, modeValue (4) }, { XFbE, 0.8 } } },
        { "A, LFO on the pitch", { { Mode, modeValue (0) }, { LfoDepth, 0.3 }, { LfoSpeed, 0.2 } } },
    };
    for (const auto& c : cases)
        for (const bool poly : { true, false })
        {
            SCOPED_TRACE (std::string (c.name) + (poly ? ", poly" : ", mono"));
            Patch patch = effects;
            patch.changes.insert (patch.changes.end(), c.patch.changes.begin(), c.patch.changes.end());
            VoiceBank fast, reference;
            setUp (fast, patch);
            setUp (reference, patch);
            std::vector<float> fl (64), fr (64), rl (64), rr (64);
            float worst = 0.0f;
            for (int done = 0; done < samples (2.5); done += 64)
            {
                if (done == 0 || done == samples (1.6) / 64 * 64)
                    for (int v = 0; v < (poly ? 4 : 1); ++v)
                        for (VoiceBank* b : { &fast, &reference })
                            b->trigger (v, 45 + 7 * v, 0.9f);
                fast.render (fl.data(), fr.data(), 64, poly);
                reference.renderReference (rl.data(), rr.data(), 64, poly);
                for (size_t i = 0; i < 64; ++i)
                    worst = std::max ({ worst, std::fabs (fl[i] - rl[i]), std::fabs (fr[i] - rr[i]) });
            }
            EXPECT_LT (worst, 1.0e-4f);
            EXPECT_FALSE (fast.isIdle());
        }
}

TEST (VoiceBank, EchoesMatchTheReferenceWhereTheirLinesWrapAround)
{
    // The lines hold 10 s: past that every write and read wraps, at any offset within a run.
    const Patch patch { { Mode, modeValue (0) }, { DelayMix, 0.8 }, { DelayFb, 0.8 }, { DelayLeft, 0.3 }, { DelayRight, 0.6 } };
    EXPECT_LT (pathDifference (patch, true, 10.4), 1.0e-4f);
}

TEST (VoiceBank, IdleSkippingMatchesARenderThatNeverSkipped)
{
    struct Case
    {
        const char* name;
        Patch patch;
        bool poly;
    };
    const Case cases[] = {
        { "mode A", Patch { { Mode, modeValue (0) }, { Decay, 0.0 } }, true },
        { "mode A at the lowest pitch", Patch { { Mode, modeValue (0) }, { Decay, 0.0 }, { Tune, 0.0 } }, true },
        { "mode C, click", Patch { { Mode, modeValue (2) }, { Decay, 0.0 }, { ClickMode, 1.0 } }, true },
        { "mode D with a sweep", Patch { { Mode, modeValue (3) }, { Decay, 0.0 }, { SweepRange, 0.6 }, { SweepSpeed, 0.0 } }, true },
        // Mode F is noise alone, which has no closed form: at a high tune its tone filters forget
        // fast enough for the wake to replay the noise they remember.
        { "mode F high, LFO to decay and filter",
          Patch { { Mode, modeValue (5) }, { Decay, 0.1 }, { MatrixLfoDecay, 0.5 }, { MatrixLfoFilter, 0.5 }, { LfoSpeed, 0.7 }, { Tune, 0.9 } },
          true },
        { "mode A at the lowest pitch, echoes and every effect",
          Patch { { Mode, modeValue (0) }, { Decay, 0.0 }, { Tune, 0.0 }, { DelayMix, 0.7 }, { FxFold, 0.3 },
                  { FxDistort, 0.3 }, { FxHiPass, 0.5 } },
          true },
        { "mode D at the lowest pitch, click", Patch { { Mode, modeValue (3) }, { Decay, 0.0 }, { Tune, 0.0 }, { ClickMode, 1.0 } }, true },
        // The effects come to rest while the (muted) echoes still ring.
        { "mode F high in mono, click, muted echoes", Patch { { Mode, modeValue (5) }, { Decay, 0.0 }, { Tune, 0.97 }, { ClickMode, 1.0 },
                                                              { FxHiPass, 1.0 }, { DelayMix, 0.0 }, { Width, 0.8 } }, false },
        { "mode A, echoes and every effect",
          Patch { { Mode, modeValue (0) }, { Decay, 0.0 }, { DelayMix, 0.7 }, { DelayFb, 0.3 }, { FxRedux, 0.4 }, { FxFold, 0.3 },
                  { FxDistort, 0.3 }, { FxHiPass, 0.5 } },
          true },
        { "mode C in mono", Patch { { Mode, modeValue (2) }, { Decay, 0.0 } }, false },
        // Where the noise does not fade within the wake's window the bank carries it through
        // the tone filters while parked.
        { "mode F at the lowest pitch", Patch { { Mode, modeValue (5) }, { Decay, 0.0 }, { Tune, 0.0 } }, true },
        { "mode A at the lowest pitch, loud noise, every effect",
          Patch { { Mode, modeValue (0) }, { Decay, 0.0 }, { Tune, 0.0 }, { NoiseMix, 0.7 }, { FxDistort, 0.5 }, { DelayMix, 0.6 } },
          true },
        { "mode D, loud noise, click, in mono", Patch { { Mode, modeValue (3) }, { Decay, 0.0 }, { Tune, 0.3 }, { NoiseMix, 1.0 }, { ClickMode, 1.0 } }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceBank fast, reference;
        setUp (fast, c.patch);
        setUp (reference, c.patch);
        std::vector<float> fl (64), fr (64), rl (64), rr (64);
        float worst = 0.0f;
        bool wasIdle = false;
        auto play = [&] (double seconds)
        {
            for (int done = 0; done < samples (seconds); done += 64)
            {
                dirtyTheStack();
                fast.render (fl.data(), fr.data(), 64, c.poly);
                reference.renderReference (rl.data(), rr.data(), 64, c.poly);
                for (size_t i = 0; i < 64; ++i)
                    worst = std::max ({ worst, std::fabs (fl[i] - rl[i]), std::fabs (fr[i] - rr[i]) });
                wasIdle = wasIdle || fast.isIdle();
            }
        };
        auto both = [&] (auto f)
        {
            f (fast);
            f (reference);
        };
        for (int hit = 0; hit < 3; ++hit)
        {
            both ([&] (VoiceBank& b) { b.trigger (c.poly ? hit : 0, 50 + 5 * hit, 0.9f); });
            play (2.2);
            if (hit == 1)
                both ([] (VoiceBank& b) { b.setPitchBend (0.5f); }); // while idle
            if (hit == 2)
                both ([] (VoiceBank& b) { b.setParameter (Tune, 0.55); });
        }
        EXPECT_TRUE (wasIdle) << "the bank never went idle, so nothing was proven";
        EXPECT_LT (worst, 1.0e-4f);
    }
}

TEST (VoiceBank, WakesLikeARenderThatNeverSkippedHoweverSoonAfterParking)
{
    // A wake within the noise window (512 samples) replays the whole silence from the memory the
    // bank parked with; later ones start from the window. Silences of 64 to 2560 samples straddle
    // it, in runs of 64 and of 37 samples (which leave part-runs for the sample-by-sample path).
    struct Case
    {
        const char* name;
        Patch patch;
    };
    const Case cases[] = {
        { "mode A at the lowest pitch", Patch { { Mode, modeValue (0) }, { Decay, 0.0 }, { Tune, 0.0 } } },
        { "mode C, click, every effect", Patch { { Mode, modeValue (2) }, { Decay, 0.0 }, { ClickMode, 1.0 }, { FxFold, 0.4 }, { DelayMix, 0.5 } } },
        { "mode D, loud noise", Patch { { Mode, modeValue (3) }, { Decay, 0.0 }, { Tune, 0.2 }, { NoiseMix, 0.8 } } },
        { "mode F at the lowest pitch", Patch { { Mode, modeValue (5) }, { Decay, 0.0 }, { Tune, 0.0 } } },
    };
    for (const auto& c : cases)
        for (int run : { 64, 37 })
            for (int silence : { 64, 320, 512, 576, 2560 })
            {
                SCOPED_TRACE (std::string (c.name) + ", runs of " + std::to_string (run) + ", woken after " + std::to_string (silence)
                              + " parked samples or a little more");
                VoiceBank fast, reference;
                setUp (fast, c.patch);
                setUp (reference, c.patch);
                std::vector<float> fl (64), fr (64), rl (64), rr (64);
                float worst = 0.0f;
                auto block = [&]
                {
                    fast.render (fl.data(), fr.data(), run, true);
                    reference.renderReference (rl.data(), rr.data(), run, true);
                    for (size_t i = 0; i < (size_t) run; ++i)
                        worst = std::max ({ worst, std::fabs (fl[i] - rl[i]), std::fabs (fr[i] - rr[i]) });
                };
                for (int v = 0; v < 4; ++v)
                {
                    fast.trigger (v, 45 + 4 * v, 1.0f);
                    reference.trigger (v, 45 + 4 * v, 1.0f);
                }
                for (int n = 0; n < samples (3.0) / run && ! fast.isIdle(); ++n)
                    block();
                ASSERT_TRUE (fast.isIdle()) << "the bank never parked";
                for (int done = 0; done < silence; done += run)
                    block();
                fast.trigger (1, 57, 0.8f);
                reference.trigger (1, 57, 0.8f);
                for (int n = 0; n < samples (0.2) / run; ++n)
                    block();
                EXPECT_LT (worst, 1.0e-4f);
            }
}

TEST (VoiceBank, MonoFreezesVoicesTwoToFourUntilPolyReturns)
{
    const Patch patch { { Mode, modeValue (2) }, { LfoDepth, 0.3 }, { DelayMix, 0.5 } };
    VoiceBank fast, reference;
    setUp (fast, patch);
    setUp (reference, patch);
    std::vector<float> fl (64), fr (64), rl (64), rr (64);
    float worst = 0.0f;
    auto play = [&] (double seconds, bool poly)
    {
        for (int done = 0; done < samples (seconds); done += 64)
        {
            fast.render (fl.data(), fr.data(), 64, poly);
            reference.renderReference (rl.data(), rr.data(), 64, poly);
            for (size_t i = 0; i < 64; ++i)
                worst = std::max ({ worst, std::fabs (fl[i] - rl[i]), std::fabs (fr[i] - rr[i]) });
        }
    };
    for (VoiceBank* b : { &fast, &reference })
        b->trigger (1, 60, 1.0f);
    play (0.1, true);
    const double phaseBefore = fast.voice (1).oscillatorA.phase;
    const auto noiseBefore = fast.voice (1).noise.state;
    for (VoiceBank* b : { &fast, &reference })
        b->trigger (0, 48, 1.0f);
    play (0.3, false);
    EXPECT_EQ (fast.voice (1).oscillatorA.phase, phaseBefore);
    EXPECT_EQ (fast.voice (1).noise.state, noiseBefore);
    EXPECT_NE (fast.voice (0).noise.state, noiseBefore) << "voice 1 went on drawing";
    // Back in poly the four delays echo side by side while voice 1's line has moved on alone.
    for (VoiceBank* b : { &fast, &reference })
        for (int v = 1; v < 4; ++v)
            b->trigger (v, 50 + v, 1.0f);
    play (0.3, true);
    EXPECT_NE (fast.voice (0).delay.writeLeft, fast.voice (1).delay.writeLeft);
    EXPECT_LT (worst, 1.0e-4f);
}

TEST (VoiceBank, RoutesTriggersTempoAndLamps)
{
    VoiceBank bank;
    setUp (bank, Patch { { DelaySync, 1.0 } });
    bank.trigger (4, 60, 1.0f);  // no such voice
    bank.trigger (-1, 60, 1.0f);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ (bank.activityLevel (n), 0.0f);

    // Until the first hit the bank stands still, rendered or skipped, and only the LFO lamp
    // shows the LFO running: over 0.13 s its 10 Hz square swings the lamp both ways.
    {
        std::vector<float> l (64), r (64);
        float peak = 0.0f, lampLow = 0.0f, lampHigh = 0.0f;
        for (int i = 0; i < 400; ++i)
        {
            ASSERT_TRUE (bank.isStill() && bank.isResting (true));
            if (i % 2 == 0)
            {
                bank.render (l.data(), r.data(), 64, true);
                for (int k = 0; k < 64; ++k)
                    peak = std::max ({ peak, std::abs (l[(size_t) k]), std::abs (r[(size_t) k]) });
            }
            else
            {
                bank.skipResting (64, true);
            }
            lampLow = std::min (lampLow, bank.lfoLampLevel (0));
            lampHigh = std::max (lampHigh, bank.lfoLampLevel (0));
        }
        EXPECT_EQ (peak, 0.0f);
        EXPECT_LT (lampLow, -0.5f);
        EXPECT_GT (lampHigh, 0.5f);
        for (int n = 0; n < 4; ++n)
        {
            EXPECT_EQ (bank.voice (n).lfo.phase, 0.0) << "voice " << n + 1;
            EXPECT_EQ (bank.voice (n).oscillatorA.phase, 0.0) << "voice " << n + 1;
            EXPECT_EQ (bank.voice (n).delay.writeLeft, 0) << "voice " << n + 1;
        }
    }
    bank.trigger (2, 60, 1.0f);
    EXPECT_FALSE (bank.isStill());
    EXPECT_EQ (bank.activityLevel (2), 1.0f);
    EXPECT_EQ (bank.activityLevel (1), 0.0f);
    EXPECT_EQ (bank.activityLevel (7), 0.0f);

    // The default synced time, a dotted 1/8, is 72000 samples at 120 BPM.
    bank.setTempo (120.0f);
    for (int n = 0; n < 4; ++n)
    {
        EXPECT_EQ (bank.voice (n).delay.tempo, 120.0f);
        EXPECT_EQ (bank.voice (n).delay.delayLeft, 72000);
    }

    bank.setPitchBend (0.25f);
    bank.setPitchBend (std::nanf (""));
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ (bank.voice (n).pitchBend, 0.25f);

    // The LFO lamp follows the LFO of each voice (10 Hz square by default).
    std::vector<float> l (64), r (64);
    for (int i = 0; i < 100; ++i)
        bank.render (l.data(), r.data(), 64, true);
    EXPECT_NE (bank.lfoLampLevel (0), 0.0f);
    EXPECT_EQ (bank.lfoLampLevel (0), bank.voice (0).lfoLampLevel);
    EXPECT_LT (bank.activityLevel (2), 1.0f);
}
