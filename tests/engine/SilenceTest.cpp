// Modes B and E after long silences: their FM carrier integrates a moving frequency, so the
// four-lane path cannot hold sample equality with the reference over long runs. A hit after
// seconds of silence must still be the reference's hit: within 1e-3 over its first 100 ms, and
// over 2 s the same pitch within 1 cent and third-octave band levels within 0.5 dB. (A bank that
// let their oscillators stand still while silent fails this by 5 to 10 dB: a short FM hit is a
// different sound from other phases, and the phases run on freely from hit to hit.)

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
/** Third-octave band levels in dB (centres 25 Hz to 16 kHz) of one spectrum. */
std::vector<double> thirdOctaves (const std::vector<float>& x)
{
    const auto magnitude = measure::magnitudeSpectrum (x.data(), (int) x.size());
    const double binHz = rate / (2.0 * (double) (magnitude.size() - 1));
    std::vector<double> levels;
    for (int band = -16; band <= 13; ++band)
    {
        const double centre = 1000.0 * std::pow (2.0, band / 3.0);
        double power = 0.0;
        for (size_t k = (size_t) std::ceil (centre * std::pow (2.0, -1.0 / 6.0) / binHz); k < magnitude.size() && (double) k * binHz < centre * std::pow (2.0, 1.0 / 6.0); ++k)
            power += magnitude[k] * magnitude[k];
        levels.push_back (power > 0.0 ? 10.0 * std::log10 (power) : measure::silenceDb);
    }
    return levels;
}
} // namespace

TEST (VoiceBankSilence, ModesBAndEHitAfterLongSilenceAsTheReferenceDoes)
{
    struct Case
    {
        std::string name;
        Patch patch;
    };
    std::vector<Case> cases;
    for (int mode : { 1, 4 })
    {
        const std::string m = std::string ("mode ") + (mode == 1 ? "B" : "E") + ", ";
        cases.push_back ({ m + "defaults", Patch { { Mode, modeValue (mode) }, { Decay, 0.0 } } });
        cases.push_back ({ m + "sweep, click, noise, LFO", Patch { { Mode, modeValue (mode) }, { Decay, 0.1 }, { SweepRange, 0.6 }, { SweepSpeed, 0.0 }, { ClickMode, 1.0 }, { NoiseMix, 0.5 }, { LfoDepth, 0.3 }, { Tune, 0.3 } } });
        cases.push_back ({ m + "every effect, echoes", Patch { { Mode, modeValue (mode) }, { Decay, 0.05 }, { FxFold, 0.3 }, { FxDistort, 0.4 }, { FxRedux, 0.6 }, { FxHiPass, 0.3 }, { DelayMix, 0.5 }, { DelayFb, 0.5 }, { XModB, 0.8 }, { XFbE, 0.8 } } });
    }
    for (const auto& c : cases)
        for (double silence : { 3.0 })
        {
            SCOPED_TRACE (c.name + ", " + std::to_string (silence) + " s of silence");
            VoiceBank fast, reference;
            setUp (fast, c.patch);
            setUp (reference, c.patch);
            auto both = [&] (auto f) { f (fast); f (reference); };
            both ([] (VoiceBank& b) { for (int v = 0; v < 4; ++v) b.trigger (v, 40 + 7 * v, 1.0f); });
            for (int n = 0; n < samples (silence) / 64; ++n)
            {
                float l[64], r[64];
                fast.render (l, r, 64, true);
                reference.renderReference (l, r, 64, true);
            }
            both ([] (VoiceBank& b) { b.trigger (0, 50, 0.9f); b.trigger (2, 62, 1.0f); });
            Stereo a { std::vector<float> ((size_t) samples (2.0)), std::vector<float> ((size_t) samples (2.0)) };
            Stereo b = a;
            for (int i = 0; i < samples (2.0); i += 64)
            {
                fast.render (a.left.data() + i, a.right.data() + i, 64, true);
                reference.renderReference (b.left.data() + i, b.right.data() + i, 64, true);
            }
            const double cents = 1200.0 * std::log2 (pitchHz (a.left, 0.0, 2.0) / pitchHz (b.left, 0.0, 2.0));
            const auto fa = thirdOctaves (a.left), fb = thirdOctaves (b.left);
            const double loudest = *std::max_element (fb.begin(), fb.end());
            double worstBand = 0.0;
            for (size_t k = 0; k < fa.size(); ++k)
                if (fb[k] > loudest - 60.0)
                    worstBand = std::max (worstBand, std::fabs (fa[k] - fb[k]));
            std::vector<float> a100 (a.left.begin(), a.left.begin() + samples (0.1)), b100 (b.left.begin(), b.left.begin() + samples (0.1));
            EXPECT_LT (maxAbsDifference (a100, b100), 1.0e-3f) << "over the first 100 ms";
            EXPECT_LT (std::fabs (cents), 1.0) << "pitch";
            EXPECT_LT (worstBand, 0.5) << "third-octave band level, dB";
        }
}
