// The six synthesis modes on rendered hits: which amounts each mode listens to, and the
// character each is meant to have (a triangle, FM, two tones, a falling pitch, feedback FM, noise).

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
Patch modePatch (int mode, std::initializer_list<std::pair<int, double>> more = {})
{
    Patch p { { Mode, modeValue (mode) }, { SampleAndHold, 0.0 }, { Decay, 0.7 }, { Width, 1.0 } };
    p.changes.insert (p.changes.end(), more.begin(), more.end());
    return p;
}

std::vector<float> hit (const Patch& p, double seconds = 0.3, int voiceNumber = 1)
{
    DrumVoice v (voiceNumber);
    setUp (v, p);
    v.trigger (60, 1.0f);
    return render (v, samples (seconds)).left;
}
} // namespace

TEST (VoiceMode, EachModeListensOnlyToItsOwnAmounts)
{
    const int amounts[] = { XFreqB, XModB, XFreqC, XFreqD, XEgD, XFreqE, XModE, XFbE, NoiseMix };
    const std::vector<int> used[6] = {
        { NoiseMix },                           // A
        { XFreqB, XModB, NoiseMix },            // B
        { XFreqC, NoiseMix },                   // C
        { XFreqD, XEgD, NoiseMix },             // D
        { XFreqE, XModE, XFbE, NoiseMix },      // E
        {},                                     // F: noise alone, NoiseMix has no effect
    };
    for (int mode = 0; mode < 6; ++mode)
    {
        const auto base = hit (modePatch (mode), 0.1);
        for (int index : amounts)
        {
            SCOPED_TRACE ("mode " + std::string (1, (char) ('A' + mode)) + ", parameter " + std::to_string (index));
            const auto changed = hit (modePatch (mode, { { index, index == NoiseMix ? 1.0 : 0.9 } }), 0.1);
            const bool expectChange = std::find (used[mode].begin(), used[mode].end(), index) != used[mode].end();
            if (expectChange)
                EXPECT_GT (maxAbsDifference (base, changed), 1.0e-3f);
            else
                EXPECT_EQ (base, changed);
        }
    }
}

TEST (VoiceMode, EveryModeSoundsDifferentFromEveryOther)
{
    std::vector<std::vector<float>> hits;
    for (int mode = 0; mode < 6; ++mode)
        hits.push_back (hit (modePatch (mode), 0.1));
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
        {
            SCOPED_TRACE (std::string ("modes ") + (char) ('A' + a) + " and " + (char) ('A' + b));
            // Level-independent: the difference is large against the louder of the two.
            const double diffDb = measure::rmsDb (std::vector<float> ([&] {
                std::vector<float> d (hits[(size_t) a].size());
                for (size_t i = 0; i < d.size(); ++i)
                    d[i] = hits[(size_t) a][i] - hits[(size_t) b][i];
                return d;
            }()));
            EXPECT_GT (diffDb, std::max (measure::rmsDb (hits[(size_t) a]), measure::rmsDb (hits[(size_t) b])) - 6.0);
        }
}

TEST (VoiceMode, AIsATriangleWithOddHarmonicsOnly)
{
    // Tune 0.3: pitch 54.12, about 186 Hz.
    const auto s = hit (modePatch (0, { { Tune, 0.3 }, { Width, 1.0 }, { Decay, 1.0 } }), 0.5);
    const double f0 = hzOfPitch (54.12);
    const float* x = s.data() + samples (0.1);
    const int n = samples (0.3);
    const double h1 = measure::toneAmplitude (x, n, f0, rate);
    const double h2 = measure::toneAmplitude (x, n, 2 * f0, rate);
    const double h3 = measure::toneAmplitude (x, n, 3 * f0, rate);
    EXPECT_NEAR (measure::estimateHz (x, n, rate), f0, 0.5);
    EXPECT_LT (measure::toDb (h2 / h1), -45.0);
    EXPECT_LT (measure::toDb (h2 / h3), -25.0);
    EXPECT_GT (measure::toDb (h3 / h1), -45.0);
    EXPECT_NEAR (measure::toDb (h3 / h1), -19.1, 1.5); // 1/9 in the waveform; the filter is wide open
}

TEST (VoiceMode, CPlaysTwoTonesAtTheirInterval)
{
    // A at the base pitch at half level, B "XFreqC" semitones above it.
    for (double freqC : { 0.0, 0.5, 1.0 })
    {
        SCOPED_TRACE ("XFreqC " + std::to_string (freqC));
        const double interval = 19.8 * std::pow (2.0, 2.0 * freqC - 1.0);
        const auto s = hit (modePatch (2, { { Tune, 0.3 }, { XFreqC, freqC } }), 0.3);
        const float* x = s.data() + samples (0.05);
        const int n = samples (0.2);
        const double fA = hzOfPitch (54.12), fB = hzOfPitch (54.12 + interval);
        const double a = measure::toneAmplitude (x, n, fA, rate);
        const double b = measure::toneAmplitude (x, n, fB, rate);
        const double between = measure::toneAmplitude (x, n, std::sqrt (fA * fB), rate);
        EXPECT_GT (measure::toDb (b / a), -30.0);
        EXPECT_LT (measure::toDb (between / std::min (a, b)), -20.0);
    }
}

TEST (VoiceMode, DRisesWithTheEnvelopeAndFallsAsTheHitDecays)
{
    // Both oscillators rise by "XEgD" x amplitude: with XEgD 1 (43.2 semitones) the start is far
    // above the base pitch and the end returns to it.
    const auto s = hit (modePatch (3, { { Tune, 0.3 }, { XEgD, 1.0 }, { Decay, 0.4 } }), 3.0);
    const double base = hzOfPitch (54.12);
    const double early = pitchHz (s, 0.02, 0.02, 50.0);
    // Late, but while the hit is still audible (by 2 s it has fallen under the -160 dB floor).
    const double late = pitchHz (s, 1.0, 0.4, 50.0);
    EXPECT_GT (semitonesBetween (early, base), 20.0);
    EXPECT_NEAR (semitonesBetween (late, base), 0.0, 0.1);
}

TEST (VoiceMode, BFrequencyModulationWidensWithItsDepth)
{
    // The carrier at u + XFreqB is swung by up to XModB semitones by oscillator A: more depth,
    // more sidebands, a wider spectrum.
    auto spreadHz = [] (double modB)
    {
        const auto s = hit (modePatch (1, { { Tune, 0.3 }, { XModB, modB } }), 0.1);
        const auto mag = measure::magnitudeSpectrum (s.data() + samples (0.01), samples (0.05), 1 << 14);
        const double binHz = (double) rate / (double) (1 << 14);
        double sum = 0, mean = 0, var = 0;
        for (size_t k = 1; k < mag.size(); ++k)
        {
            sum += mag[k] * mag[k];
            mean += mag[k] * mag[k] * (double) k * binHz;
        }
        mean /= sum;
        for (size_t k = 1; k < mag.size(); ++k)
            var += mag[k] * mag[k] * std::pow ((double) k * binHz - mean, 2.0);
        return std::sqrt (var / sum);
    };
    const double narrow = spreadHz (0.0), wide = spreadHz (1.0);
    EXPECT_GT (wide, 1.5 * narrow) << "spread " << narrow << " Hz at XModB 0, " << wide << " Hz at 1";
}

TEST (VoiceMode, EFeedsTheCarrierBackIntoItself)
{
    // Mode E without feedback is the same kind of FM as B; its feedback amount changes the sound,
    // while B ignores it.
    const auto e0 = hit (modePatch (4, { { XFbE, 0.0 } }), 0.1);
    const auto e1 = hit (modePatch (4, { { XFbE, 1.0 } }), 0.1);
    const auto b0 = hit (modePatch (1, { { XFbE, 0.0 } }), 0.1);
    const auto b1 = hit (modePatch (1, { { XFbE, 1.0 } }), 0.1);
    EXPECT_EQ (b0, b1);
    EXPECT_GT (maxAbsDifference (e0, e1), 0.05f);
}

TEST (VoiceMode, FIsNoiseWhateverTheNoiseMix)
{
    const auto quiet = hit (modePatch (5, { { NoiseMix, 0.0 }, { Tune, 1.0 }, { Width, 0.0 } }), 0.3);
    const auto loud = hit (modePatch (5, { { NoiseMix, 1.0 }, { Tune, 1.0 }, { Width, 0.0 } }), 0.3);
    EXPECT_EQ (quiet, loud);

    // No tone: below the filter corner (7.5 kHz here) equal bands hold about equal power, while
    // the same patch in mode A piles its power into the band of its pitch.
    auto bandSpreadDb = [] (const std::vector<float>& y)
    {
        double lo = 1e9, hi = -1e9;
        for (double f = 500; f < 4500; f += 1000)
        {
            const double db = measure::bandLevelDb (y.data() + samples (0.01), samples (0.2), rate, f, f + 1000);
            lo = std::min (lo, db);
            hi = std::max (hi, db);
        }
        return hi - lo;
    };
    EXPECT_LT (bandSpreadDb (quiet), 4.0);
    EXPECT_GT (bandSpreadDb (hit (modePatch (0, { { Tune, 0.55 }, { Width, 0.0 } }), 0.3)), 20.0);
}

TEST (VoiceMode, NoiseLayerStaysSixtyDecibelsDownAtZero)
{
    // Everything after the oscillators is linear here (no fold or distortion), so a hit is
    // tone + gain x noise path. Two loud settings give the noise path; the hit at NoiseMix 0 then
    // shows the gain it still carries: 0.001, not 0.
    const double gHalf = std::pow (10.0, (46.0 * 0.5 - 40.0) / 20.0), gFull = std::pow (10.0, 6.0 / 20.0);
    const auto zero = hit (modePatch (0, { { NoiseMix, 0.0 } }), 0.1);
    const auto half = hit (modePatch (0, { { NoiseMix, 0.5 } }), 0.1);
    const auto full = hit (modePatch (0, { { NoiseMix, 1.0 } }), 0.1);
    double num = 0.0, den = 0.0;
    for (size_t i = 0; i < zero.size(); ++i)
    {
        const double noisePath = ((double) full[i] - half[i]) / (gFull - gHalf);
        const double tone = half[i] - gHalf * noisePath;
        num += ((double) zero[i] - tone) * noisePath;
        den += noisePath * noisePath;
    }
    EXPECT_NEAR (num / den, 0.001, 0.0001);
}
