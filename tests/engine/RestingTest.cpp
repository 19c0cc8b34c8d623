// A bank at rest moved on by a whole slice at once must leave exactly what chunk-by-chunk
// rendering leaves; long decays and fading echoes must come to rest; a silent converter's read
// position must move exactly as the sample-by-sample sum moves it.

#include "VoiceTestSupport.h"
#include "engine/OutputRateConverter.h"

#include <gtest/gtest.h>
#include <random>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
double addOneByOne (double p, double r, long long count)
{
    for (long long n = 0; n < count; ++n)
        p += r;
    return p;
}

/** Seconds of silence until the bank rests (render would give only zeros), or -1 within limit. */
double secondsUntilRest (VoiceBank& bank, bool poly, double limit)
{
    std::vector<float> l (64), r (64);
    for (int done = 0; done < samples (limit); done += 64)
    {
        if (bank.isResting (poly))
            return (double) done / rate;
        bank.render (l.data(), r.data(), 64, poly);
    }
    return -1.0;
}
} // namespace

TEST (SilentConverter, ReadPositionMovesExactlyAsRepeatedAddition)
{
    // Host-rate ratios (whole, small fractions, irrational), the ratios a rate change can leave,
    // start positions at 0, mid-way and just below a power of two, and counts of whole blocks.
    const double ratios[] = { 4.0, 192000.0 / 44100.0, 192000.0 / 8000.0, 192000.0 / 384000.0, 192000.0 / 96000.0,
                              192000.0 / 22050.0, 192000.0 / 176400.0, 3.0000000000000004, 1.0 / 3.0, 1.0e-9, 0.75 };
    const double starts[] = { 0.0, 0.25, 1.0, 1.9999999999999998, 0.3337, 4095.9999999, 1.0e-300 };
    for (double r : ratios)
        for (double p : starts)
            for (long long count : { 1LL, 2LL, 17LL, 512LL, 4096LL, 65536LL })
                ASSERT_EQ (OutputRateConverter::addRepeatedly (p, r, count), addOneByOne (p, r, count))
                    << "ratio " << r << " from " << p << " count " << count;

    // Increments whose ulp-scaled value ends in exactly one half: the rounding goes to the even
    // neighbour and depends on the sum, which a single product cannot follow.
    for (double r : { 1.5 * 0x1p-52, 2.5 * 0x1p-52, 0.5 + 0x1p-53 })
        for (double p : { 1.0, 1.0 + 0x1p-52, 0.75 })
            ASSERT_EQ (OutputRateConverter::addRepeatedly (p, r, 1000), addOneByOne (p, r, 1000)) << r << " from " << p;

    std::mt19937_64 gen (7);
    std::uniform_real_distribution<double> ratio (0.02, 24.0), start (0.0, 3.0);
    for (int i = 0; i < 2000; ++i)
    {
        const double r = ratio (gen), p = start (gen);
        const long long count = 1 + (long long) (gen() % 9000);
        ASSERT_EQ (OutputRateConverter::addRepeatedly (p, r, count), addOneByOne (p, r, count)) << r << " from " << p;
    }
}

TEST (RestingBank, ASkippedStretchLeavesWhatChunkedRenderingLeaves)
{
    // Every effect (the reducer's phase lives on across the rest), echoes that must die away
    // first, both voice counts, and stretches of odd lengths.
    struct Case
    {
        const char* name;
        Patch patch;
        bool poly;
    };
    const Case cases[] = {
        { "mode A, reducer, echoes, every effect",
          Patch { { Mode, modeValue (0) }, { Decay, 0.0 }, { DelayMix, 0.7 }, { DelayFb, 0.3 }, { FxRedux, 0.45 }, { FxFold, 0.3 },
                  { FxDistort, 0.3 }, { FxHiPass, 0.5 }, { FxLow, 0.8 }, { FxHigh, 0.2 } },
          true },
        { "mode D in mono, reducer", Patch { { Mode, modeValue (3) }, { Decay, 0.0 }, { FxRedux, 0.7 }, { Tune, 0.6 } }, false },
        { "mode C, synced echoes", Patch { { Mode, modeValue (2) }, { Decay, 0.1 }, { DelayMix, 0.5 }, { DelaySync, 1.0 }, { FxRedux, 0.2 } },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceBank skipped, chunked;
        setUp (skipped, c.patch);
        setUp (chunked, c.patch);
        std::vector<float> sl (64), sr (64), cl (64), cr (64);
        bool rested = false;
        for (int hit = 0; hit < 3; ++hit)
        {
            for (VoiceBank* b : { &skipped, &chunked })
                b->trigger (c.poly ? hit : 0, 48 + 7 * hit, 0.8f);
            // Both render until the hit has rung out and rests, then one skips a stretch that
            // the other renders, and the next hit must sound the same in both, bit for bit.
            for (int done = 0; done < samples (12.0) && ! skipped.isResting (c.poly); done += 64)
            {
                skipped.render (sl.data(), sr.data(), 64, c.poly);
                chunked.render (cl.data(), cr.data(), 64, c.poly);
                ASSERT_EQ (sl, cl);
                ASSERT_EQ (sr, cr);
            }
            ASSERT_TRUE (skipped.isResting (c.poly)) << "the hit never came to rest";
            ASSERT_TRUE (chunked.isResting (c.poly));
            rested = true;
            const int stretch = 31 * 64 + 17 + 1000 * hit;
            skipped.skipResting (stretch, c.poly);
            for (int done = 0; done < stretch; done += 64)
            {
                const int n = std::min (64, stretch - done);
                chunked.render (cl.data(), cr.data(), n, c.poly);
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (cl[(size_t) i] == 0.0f && cr[(size_t) i] == 0.0f);
            }
        }
        for (VoiceBank* b : { &skipped, &chunked })
            b->trigger (0, 60, 1.0f);
        for (int block = 0; block < 200; ++block)
        {
            skipped.render (sl.data(), sr.data(), 64, c.poly);
            chunked.render (cl.data(), cr.data(), 64, c.poly);
            ASSERT_EQ (sl, cl) << "block " << block;
            ASSERT_EQ (sr, cr) << "block " << block;
        }
        EXPECT_TRUE (rested);
    }
}

TEST (RestingBank, LongDecaysAndFadingEchoesComeToRest)
{
    // Sound under -160 dB is silence: a long hit rests once it is inaudible, not when its float
    // values run out (which took over a minute at the longest decay), and so do fading echoes.
    struct Case
    {
        const char* name;
        Patch patch;
        double withinSeconds;
    };
    const Case cases[] = {
        { "longest decay", Patch { { Mode, modeValue (0) }, { Decay, 1.0 }, { ArpActive, 0.0 } }, 40.0 },
        { "long decay, every effect, long echoes at high feedback",
          Patch { { Mode, modeValue (2) }, { Decay, 0.9 }, { FxFold, 0.3 }, { FxDistort, 0.4 }, { FxRedux, 0.8 }, { FxLow, 0.7 },
                  { FxHigh, 0.6 }, { FxHiPass, 0.2 }, { DelayMix, 0.6 }, { DelayFb, 0.8 } },
          40.0 },
        { "short hit, echoes", Patch { { Mode, modeValue (3) }, { Decay, 0.0 }, { DelayMix, 0.8 }, { DelayFb, 0.5 } }, 8.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceBank bank;
        setUp (bank, c.patch);
        for (int v = 0; v < VoiceBank::numVoices; ++v)
            bank.trigger (v, 40 + 7 * v, 1.0f);
        const double t = secondsUntilRest (bank, true, c.withinSeconds);
        EXPECT_GT (t, 0.0) << "still not at rest after " << c.withinSeconds << " s";
    }
}
