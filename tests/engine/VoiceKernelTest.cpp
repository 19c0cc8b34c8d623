// The lane kernels built for AVX2 and for AVX-512VL (256-bit, and with 512-bit arithmetic)
// against the SSE2 build: the same bits, sample for sample, over a table of patches in every mode
// (click on and off, every effect and the delay, modulation everywhere, random patches), with
// triggers, parameter changes, pitch bend, mono/poly switches and odd run lengths along the way. The tests against the plain reference (VoiceBankTest
// and the others) run whichever kernel the processor picks, so they hold the widest one this
// machine runs to the reference too.

#include "VoiceTestSupport.h"
#include "engine/LaneKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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
        c.push_back ({ "random " + std::to_string (seed), randomPatch (seed) });
    return c;
}

using voicelanes::KernelWidth;

/** A bank built with no kernel wider than `widest`. */
std::unique_ptr<VoiceBank> bankWith (KernelWidth widest, const Patch& patch)
{
    voicelanes::limitKernel (widest);
    auto bank = std::make_unique<VoiceBank>();
    voicelanes::preferBaselineKernel (false);
    setUp (*bank, patch);
    bank->setTempo (97.0f);
    return bank;
}

/** The first sample (as an index into the interleaved output) where a bank with the `width`
    kernel and one with the SSE2 kernel differ in their bits over the same pattern, or -1. */
long firstDifference (KernelWidth width, const Patch& patch, double seconds)
{
    auto wide = bankWith (width, patch), narrow = bankWith (KernelWidth::sse2, patch);
    constexpr int longestRun = VoiceBank::maxRenderSamples;
    std::vector<float> wl (longestRun), wr (longestRun), nl (longestRun), nr (longestRun);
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
        // Runs of every length a bank takes, the longer ones through several synthesis passes.
        const int chunk = std::min (1 + (int) (chunkSeed % (unsigned) longestRun), total - done);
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

TEST (VoiceKernel, WiderKernelsGiveTheBitsOfSse2)
{
    struct Wide
    {
        KernelWidth width;
        const voicelanes::Kernel* kernel;
    };
    int ran = 0;
    for (const Wide w : { Wide { KernelWidth::avx2, voicelanes::avx2Kernel() }, Wide { KernelWidth::avx512, voicelanes::avx512Kernel() },
                          Wide { KernelWidth::avx512Zmm, voicelanes::avx512ZmmKernel() } })
    {
        if (w.kernel == nullptr)
            continue; // this processor does not run it
        ++ran;
        for (const auto& c : cases())
        {
            SCOPED_TRACE (std::string (w.kernel->name) + ", " + c.name);
            EXPECT_EQ (firstDifference (w.width, c.patch, 0.8), -1) << "first differing output (interleaved left/right)";
        }
    }
    if (ran == 0)
        GTEST_SKIP() << "this processor runs neither AVX2 nor AVX-512";
}

TEST (VoiceKernel, BanksRunTheKernelChosenWhenBuilt)
{
    EXPECT_STREQ (voicelanes::baselineKernel().name, "sse2");
    voicelanes::preferBaselineKernel (true);
    EXPECT_EQ (&voicelanes::chooseKernel(), &voicelanes::baselineKernel());
    voicelanes::limitKernel (KernelWidth::avx2);
    const voicelanes::Kernel* avx2 = voicelanes::avx2Kernel();
    EXPECT_EQ (&voicelanes::chooseKernel(), avx2 != nullptr ? avx2 : &voicelanes::baselineKernel());
    const voicelanes::Kernel* avx512 = voicelanes::avx512Kernel();
    const voicelanes::Kernel* belowZmm = avx512 != nullptr ? avx512 : avx2;
    voicelanes::limitKernel (KernelWidth::avx512);
    EXPECT_EQ (&voicelanes::chooseKernel(), belowZmm != nullptr ? belowZmm : &voicelanes::baselineKernel());
    voicelanes::preferBaselineKernel (false);
    const voicelanes::Kernel* zmm = voicelanes::avx512ZmmKernel();
    const voicelanes::Kernel* widest = zmm != nullptr ? zmm : belowZmm;
    EXPECT_EQ (&voicelanes::chooseKernel(), widest != nullptr ? widest : &voicelanes::baselineKernel());
#if defined(__x86_64__) && defined(__linux__)
    // Built for x86-64, each wide kernel is there exactly when the processor reports its set.
    __builtin_cpu_init();
    EXPECT_EQ (avx2 != nullptr, __builtin_cpu_supports ("avx2") != 0);
    EXPECT_EQ (avx512 != nullptr, __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                                      && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw"));
    // The 512-bit registers only where the clock stays up under them.
    EXPECT_EQ (zmm != nullptr, avx512 != nullptr && __builtin_cpu_is ("amd"));
#endif
}
#endif
