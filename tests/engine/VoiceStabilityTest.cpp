// The tone low-pass under audio-rate modulation of its cutoff: the 10x LFO at its fastest, routed
// to the filter, jumps the cutoff of a low-tuned voice between its floor and the envelope's
// opening hundreds of times a second. Every sample must stay finite and within +24 dBFS, in the
// plain voice and in the four-lane bank, over a grid around that corner and random patches with
// fast modulation; and the corner itself must still sound like the filter it always was.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
const float plus24dB = std::pow (10.0f, 24.0f / 20.0f);

struct Health
{
    bool finite = true;
    float peak = 0.0f;
    double firstBadSeconds = -1.0;

    void check (const float* x, int n, int offset)
    {
        for (int i = 0; i < n; ++i)
        {
            const bool ok = std::isfinite (x[i]) && std::fabs (x[i]) <= plus24dB;
            if (! ok && firstBadSeconds < 0.0)
                firstBadSeconds = (offset + i) / (double) rate;
            if (! std::isfinite (x[i]))
                finite = false;
            else
                peak = std::max (peak, std::fabs (x[i]));
        }
    }

    bool healthy() const { return finite && peak <= plus24dB; }
};

/** Notes every 200 ms for 3 s, through the plain voice (voice 1) and through the bank (every
    voice in turn), both checked sample by sample. */
void expectStable (const Patch& patch)
{
    DrumVoice voice (1);
    VoiceBank bank;
    setUp (voice, patch);
    setUp (bank, patch);
    Health plain, lanes;
    std::vector<float> l (64), r (64);
    const int hitEvery = samples (0.2);
    for (int done = 0, hit = 0; done < samples (3.0); done += 64)
    {
        if (done >= hit * hitEvery)
        {
            const int note = 36 + (hit * 5) % 40;
            voice.trigger (note, 1.0f);
            bank.trigger (hit % 4, note, 1.0f);
            ++hit;
        }
        voice.render (l.data(), r.data(), 64);
        plain.check (l.data(), 64, done);
        plain.check (r.data(), 64, done);
        bank.render (l.data(), r.data(), 64, true);
        lanes.check (l.data(), 64, done);
        lanes.check (r.data(), 64, done);
    }
    EXPECT_TRUE (plain.healthy()) << "voice: peak " << plain.peak << ", first bad sample at " << plain.firstBadSeconds << " s";
    EXPECT_TRUE (lanes.healthy()) << "bank: peak " << lanes.peak << ", first bad sample at " << lanes.firstBadSeconds << " s";
}

Patch fastFilterLfo (double tune, double speed, double toFilter)
{
    return Patch { { Lfo10x, 1.0 }, { LfoSpeed, speed }, { MatrixLfoFilter, toFilter }, { Tune, tune }, { ArpActive, 0.0 } };
}
} // namespace

TEST (VoiceStability, TheFastLfoCornerStaysBoundedAndKeepsItsSound)
{
    // The patch that once reached 4.7e19 at 0.049 s: the defaults with the 10x LFO at full
    // speed half-way into the filter at the lowest tune.
    const Patch corner = fastFilterLfo (0.0, 1.0, 0.5);
    DrumVoice v (1);
    setUp (v, corner);
    v.trigger (60, 1.0f);
    const auto hit = render (v, samples (0.5));
    Health h;
    h.check (hit.left.data(), (int) hit.left.size(), 0);
    EXPECT_TRUE (h.healthy()) << "peak " << h.peak << ", first bad sample at " << h.firstBadSeconds << " s";
    EXPECT_GT (h.peak, 0.05f) << "the hit must still sound";

    // With the LFO kept away from the filter the hit is what it always was; the modulated one
    // stays within a few dB of it (the square LFO only moves the envelope's opening).
    DrumVoice still (1);
    auto unmodulated = corner;
    unmodulated.changes.push_back ({ MatrixLfoFilter, 0.0 });
    setUp (still, unmodulated);
    still.trigger (60, 1.0f);
    const auto calm = render (still, samples (0.5));
    const double moving = measure::rmsDb (hit.left.data() + samples (0.01), samples (0.2));
    const double fixed = measure::rmsDb (calm.left.data() + samples (0.01), samples (0.2));
    EXPECT_NEAR (moving, fixed, 6.0);

    expectStable (corner);
}

struct GridPoint
{
    int mode;
    double tune, speed, toFilter, waveform;
};

std::vector<GridPoint> grid()
{
    std::vector<GridPoint> g;
    for (int mode : { 0, 4 })
        for (double tune : { 0.0, 0.1, 0.3 })
            for (double speed : { 0.5, 0.75, 1.0 })
                for (double toFilter : { 0.5, 0.75, 1.0 })
                    for (double waveform : { 0.0, 1.0 })
                        g.push_back ({ mode, tune, speed, toFilter, waveform });
    return g;
}

// One test per point, so that ctest spreads the 108 renders over its jobs.
class VoiceStabilityGrid : public ::testing::TestWithParam<GridPoint>
{
};

TEST_P (VoiceStabilityGrid, StaysBounded)
{
    const GridPoint& g = GetParam();
    auto p = fastFilterLfo (g.tune, g.speed, g.toFilter);
    p.changes.push_back ({ Mode, modeValue (g.mode) });
    p.changes.push_back ({ LfoWaveform, g.waveform });
    expectStable (p);
}

INSTANTIATE_TEST_SUITE_P (AroundTheFastLfoCorner, VoiceStabilityGrid, ::testing::ValuesIn (grid()),
                          [] (const ::testing::TestParamInfo<GridPoint>& info)
                          {
                              const GridPoint& g = info.param;
                              auto pc = [] (double x) { return std::to_string ((int) std::lround (x * 100)); };
                              return std::string (1, (char) ('A' + g.mode)) + "_tune" + pc (g.tune) + "_speed" + pc (g.speed) + "_toFilter"
                                     + pc (g.toFilter) + (g.waveform > 0.5 ? "_triangle" : "_square");
                          });

TEST (VoiceStability, RandomPatchesWithFastFilterModulationStayBounded)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        std::mt19937 gen (seed);
        std::uniform_real_distribution<double> any (0.0, 1.0), high (0.75, 1.0), half (0.5, 1.0);
        Patch p;
        for (int i = 0; i < tarnwick::numParameters; ++i)
            p.changes.push_back ({ i, any (gen) });
        p.changes.push_back ({ Lfo10x, 1.0 });
        p.changes.push_back ({ LfoSpeed, high (gen) });
        p.changes.push_back ({ MatrixLfoFilter, half (gen) });
        p.changes.push_back ({ MatrixShFilter, any (gen) });
        p.changes.push_back ({ Tune, 0.3 * any (gen) });
        expectStable (p);
    }
}
