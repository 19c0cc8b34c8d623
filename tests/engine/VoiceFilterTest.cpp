// The envelope-driven tone filter on rendered noise: the cutoff floor that follows the pitch,
// the envelope part that "Width" opens, and the 18500 ceiling, against the response the law
// predicts. The tone filters are designed at twice the voice rate, so a cutoff J on that scale
// sits at J / 2 Hz in the output.

#include "VoiceTestSupport.h"

#include <complex>
#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Magnitude in dB of the voice's filter chain (resonant low-pass Q 1.6 at J, one-pole at 1.05 J,
    both on the doubled scale, then the 19 kHz output low-pass) at f Hz. */
double chainDb (double J, double f)
{
    const double fs = rate;
    const double x = std::tan (pi * f / fs) / std::tan (pi * (J / 2.0) / fs);
    const double q = 1.6;
    const double h2 = 1.0 / ((1.0 - x * x) * (1.0 - x * x) + (x / q) * (x / q));
    const double e = std::exp (-2.0 * pi * 1.05 * J / (2.0 * fs));
    const double h1 = std::norm ((1.0 - e) / (1.0 - e * std::polar (1.0, -2.0 * pi * f / fs)));
    const double x3 = std::tan (pi * f / fs) / std::tan (pi * 19000.0 / fs);
    const double h3 = 1.0 / ((1.0 - x3 * x3) * (1.0 - x3 * x3) + x3 * x3);
    return 10.0 * std::log10 (h2 * h1 * h3);
}

/** Power spectrum of the start of many hits (noise differs from hit to hit), so the band levels
    of white noise through the filter settle to within a fraction of a dB. */
struct AveragedHits
{
    std::vector<double> power;
    double binHz = 0;

    AveragedHits (const Patch& p, int hits, double from, double length, float bend = 0.0f)
    {
        DrumVoice v (1);
        setUp (v, p);
        v.pitchBend = bend;
        int size = 1;
        while (size < samples (length))
            size *= 2;
        binHz = (double) rate / size;
        power.assign (size / 2 + 1, 0.0);
        for (int h = 0; h < hits; ++h)
        {
            v.trigger (60, 1.0f);
            const auto s = render (v, samples (from + length)).left;
            const auto mag = measure::magnitudeSpectrum (s.data() + samples (from), samples (length), size);
            for (size_t k = 0; k < mag.size(); ++k)
                power[k] += mag[k] * mag[k];
        }
    }

    double bandDb (double f) const
    {
        double sum = 0;
        for (size_t k = (size_t) (f * 0.93 / binHz); k <= (size_t) (f * 1.07 / binHz); ++k)
            sum += power[k];
        return 10.0 * std::log10 (sum / (double) ((size_t) (f * 1.07 / binHz) - (size_t) (f * 0.93 / binHz) + 1));
    }
};
} // namespace

TEST (VoiceFilter, CutoffFollowsPitchAndEnvelope)
{
    struct Case
    {
        const char* name;
        Patch patch;
        float bend;
        double from, length;
        double expectedJ;
    };
    const double a15 = std::pow (std::pow (10.0, -3.0 * 0.013 / 8.07), 1.5); // a^1.5 mid-window, Decay 1
    const Case cases[] = {
        { "floor, tune 0.6", Patch { { Mode, modeValue (5) }, { Tune, 0.6 }, { Width, 0.0 } }, 0.0f, 0.05, 0.1,
          1.5 * hzOfPitch (83.64) + 80.0 },
        { "floor, tune 0.8", Patch { { Mode, modeValue (5) }, { Tune, 0.8 }, { Width, 0.0 } }, 0.0f, 0.05, 0.1,
          1.5 * hzOfPitch (103.32) + 80.0 },
        { "width 1 in mode F adds 2500", Patch { { Mode, modeValue (5) }, { Tune, 0.6 }, { Width, 1.0 } }, 0.0f, 0.003,
          0.02, 1.5 * hzOfPitch (83.64) + 80.0 + 2500.0 * a15 },
        { "width 1 in mode A adds 6000", Patch { { Mode, modeValue (0) }, { Tune, 0.0 }, { Width, 1.0 }, { NoiseMix, 1.0 } },
          0.0f, 0.003, 0.02, 1.5 * hzOfPitch (24.6) + 80.0 + 6000.0 * a15 },
        { "pitch 127 is held at 18500", Patch { { Mode, modeValue (5) }, { Tune, 1.0 }, { Width, 0.0 }, { PitchBend, 0.17 } },
          1.0f, 0.05, 0.1, 18500.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch p = c.patch;
        p.changes.push_back ({ SampleAndHold, 0.0 });
        p.changes.push_back ({ Decay, 1.0 });
        const AveragedHits spectrum (p, 40, c.from, c.length, c.bend);
        const double fc = c.expectedJ / 2.0;
        // Above the tone of mode A at tune 0 (33.9 Hz, harmonics to 0.5 kHz) only the noise remains.
        const double ref = std::max (fc / 8.0, 1000.0);
        for (double f : { fc / 2.0, fc, 1.5 * fc, 2.0 * fc, 3.0 * fc })
        {
            if (f <= ref || f > 60000.0)
                continue;
            SCOPED_TRACE ("at " + std::to_string (f) + " Hz, cutoff " + std::to_string (fc) + " Hz");
            const double measured = spectrum.bandDb (f) - spectrum.bandDb (ref);
            const double expected = chainDb (c.expectedJ, f) - chainDb (c.expectedJ, ref);
            EXPECT_NEAR (measured, expected, 1.0);
        }
    }
}

TEST (VoiceFilter, CeilingMakesEveryCutoffAboveItTheSame)
{
    // Mode F is the noise alone, so with the cutoff held at 18500 the output no longer depends on
    // the pitch: bends to pitch 127 and 126.8 render the same samples, 126.0 (below) does not.
    auto hitAt = [] (float bend)
    {
        DrumVoice v (1);
        setUp (v, Patch { { Mode, modeValue (5) }, { Tune, 1.0 }, { Width, 0.0 }, { PitchBend, 0.17 }, { SampleAndHold, 0.0 } });
        v.pitchBend = bend;
        v.trigger (60, 1.0f);
        return render (v, samples (0.05)).left;
    };
    EXPECT_EQ (hitAt (1.0f), hitAt (0.95f));
    EXPECT_GT (maxAbsDifference (hitAt (1.0f), hitAt (0.75f)), 1.0e-3f);
}
