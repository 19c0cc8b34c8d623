// The lane kernel built for AVX2 against the SSE2 build: the same bits, sample for sample, over a
// table of patches in every mode (click on and off, every effect and the delay, modulation
// everywhere, random patches), with triggers, parameter changes, pitch bend, mono/poly switches
// and odd chunk sizes along the way. The tests against the plain reference (VoiceBankTest and
// the others) run whichever kernel the processor picks, so on an AVX2 machine they hold it to
// the reference too.

#include "VoiceTestSupport.h"
#include "engine/LaneKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#ifdef TARNWICK_VOICE_LANES // the kernels exist on x86-64 only
using namespace voicetest;
using namespace ParameterIndex;

namespace
{
struct Case
{
    std::string name;
    Patch patch;
};

std::vector<Case> cases()
{
    std::vector<Case> c;
    const char* modes = "ABCDEF";
    for (int mode = 0; mode < 6; ++mode)
        for (double click : { 0.0, 1.0 })
        {
            const std::string m = std::string (1, modes[mode]) + (click > 0.5 ? " click" : " soft");
            c.push_back ({ m + ", every effect and the delay",
                           Patch { { Mode, modeValue (mode) }, { ClickMode, click }, { FxFold, 0.5 }, { FxDistort, 0.6 },
                                   { FxRedux, 0.4 }, { FxHiPass, 0.4 }, { FxLow, 0.8 }, { FxHigh, 0.3 }, { DelayMix, 0.7 },
                                   { DelayFb, 0.85 }, { NoiseMix, 0.4 }, { XModB, 0.9 }, { XFbE, 0.9 }, { XEgD, 0.8 } } });
            // A triangle LFO to the filter takes the per-sample opening; S&H moves pitch and cutoff.
            c.push_back ({ m + ", triangle LFO to filter and pitch, S&H everywhere, low tune",
                           Patch { { Mode, modeValue (mode) }, { ClickMode, click }, { SweepRange, 0.9 }, { SweepSpeed, 0.3 },
                                   { LfoDepth, 0.7 }, { LfoWaveform, 1.0 }, { LfoSpeed, 0.95 }, { Lfo10x, 1.0 },
                                   { MatrixLfoFilter, 0.8 }, { MatrixShFilter, 0.6 }, { MatrixShPitch, 1.0 }, { NoteVelocity, 1.0 },
                                   { NotePitch, 0.8 }, { Width, 0.7 }, { Tune, 0.0 }, { DelayMix, 0.5 }, { DelaySync, 1.0 } } });
        }
    for (unsigned seed = 11; seed <= 16; ++seed)
    {
        std::mt19937 gen (seed);
        std::uniform_real_distribution<double> dist (0.0, 1.0);
        Patch p;
        for (int i = 0; i < tarnwick::numParameters; ++i)
            p.changes.push_back ({ i, dist (gen) });
        c.push_back ({ "random " + std::to_string (seed), p });
    }
    return c;
}

/** A bank built while the baseline kernel is (or is not) preferred. */
std::unique_ptr<VoiceBank> bankWith (bool baseline, const Patch& patch)
{
    voicelanes::preferBaselineKernel (baseline);
    auto bank = std::make_unique<VoiceBank>();
    voicelanes::preferBaselineKernel (false);
    setUp (*bank, patch);
    bank->setTempo (97.0f);
    return bank;
}

/** The first sample (as an index into the interleaved output) where the two banks' bits differ
    over the same pattern, or -1. */
long firstDifference (const Patch& patch, double seconds)
{
    auto wide = bankWith (false, patch), narrow = bankWith (true, patch);
    std::vector<float> wl (64), wr (64), nl (64), nr (64);
    const int total = samples (seconds);
    const int step = samples (0.09);
    unsigned chunkSeed = 3;
    long position = 0;
    for (int done = 0, hit = 0; done < total;)
    {
        bool poly = true;
        if (done >= hit * step)
        {
            const int voice = hit % 4;
            const int note = 30 + (hit * 11) % 60;
            const float velocity = 0.2f + 0.11f * (float) (hit % 8);
            for (VoiceBank* b : { wide.get(), narrow.get() })
            {
                b->trigger (voice, note, velocity);
                if (hit == 3)
                    b->setParameter (Decay, 0.2);
                if (hit == 5)
                    b->setPitchBend (-0.7f);
                if (hit == 7)
                    b->setParameter (FxDistort, 0.9);
                if (hit == 9)
                    b->setParameter (LfoSpeed, 0.3);
            }
            // One run in mono now and then: voices 2 to 4 wait, then the lanes take them up again.
            poly = hit % 5 != 4;
            ++hit;
        }
        chunkSeed = (chunkSeed * 1103515245u + 12345u) & 0x7fffffffu;
        const int chunk = std::min (1 + (int) (chunkSeed % 64u), total - done);
        wide->render (wl.data(), wr.data(), chunk, poly);
        narrow->render (nl.data(), nr.data(), chunk, poly);
        for (int i = 0; i < chunk; ++i, position += 2)
        {
            if (std::memcmp (&wl[(size_t) i], &nl[(size_t) i], sizeof (float)) != 0)
                return position;
            if (std::memcmp (&wr[(size_t) i], &nr[(size_t) i], sizeof (float)) != 0)
                return position + 1;
        }
        done += chunk;
    }
    return -1;
}
} // namespace

TEST (VoiceKernel, Avx2GivesTheBitsOfSse2)
{
    if (voicelanes::avx2Kernel() == nullptr)
        GTEST_SKIP() << "this processor does not run AVX2";
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (firstDifference (c.patch, 0.8), -1) << "first differing output (interleaved left/right)";
    }
}

TEST (VoiceKernel, BanksRunTheKernelChosenWhenBuilt)
{
    EXPECT_STREQ (voicelanes::baselineKernel().name, "sse2");
    voicelanes::preferBaselineKernel (true);
    EXPECT_EQ (&voicelanes::chooseKernel(), &voicelanes::baselineKernel());
    voicelanes::preferBaselineKernel (false);
    const voicelanes::Kernel* wide = voicelanes::avx2Kernel();
    EXPECT_EQ (&voicelanes::chooseKernel(), wide != nullptr ? wide : &voicelanes::baselineKernel());
#if defined(__x86_64__) && defined(__linux__)
    // Built for x86-64, the AVX2 kernel is there exactly when the processor reports AVX2.
    __builtin_cpu_init();
    EXPECT_EQ (wide != nullptr, __builtin_cpu_supports ("avx2") != 0);
#endif
}
#endif
