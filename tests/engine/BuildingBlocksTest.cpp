// The engine's building blocks measured on rendered signals: filter magnitudes against the
// analogue prototypes, oscillator harmonics against frequency, envelope timing, noise sequence.
#include "engine/Biquad.h"
#include "engine/DecayEnvelope.h"
#include "engine/HarmonicOscillator.h"
#include "engine/NoiseGenerator.h"
#include "engine/ToneLowPass.h"
#include "engine/VoiceMath.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Builders set up a filter, oscillator or envelope from a few parameters, and the tests then drive
// it with sines, steps, impulses or noise and compare the output with closed formulas or known
// numbers. For filters, prototypeGain supplies the expected magnitude and measuredGain the
// rendered one, and the filterCases table feeds both. Other tests read or write the objects'
// fields directly to pin down coefficients, clamped settings and decayed state. The tests share no
// mutable state: each builds its own objects, and the noise is seeded with fixed numbers, so a
// failure repeats exactly.
constexpr double pi = 3.14159265358979323846;

Biquad makeFilter (Biquad::Type type, float rate, float hz, float q, float gainDb = 0.0f)
{
    // Type and frequency are plain field writes, so the setter calls come after them and the
    // sample rate goes in last, when the other parameters are already in place.
    Biquad f;
    f.type = type;
    f.frequency = hz;
    f.setQ (q);
    f.setGainDb (gainDb);
    f.setSampleRate (rate);
    return f;
}

// Magnitude of the analogue prototype at hz, with the bilinear frequency warping (exact tangent).
double prototypeGain (Biquad::Type type, double rate, double fc, double q, double gainDb, double hz)
{
    // The one-pole has no bilinear form here. Its expected gain is the response of the digital
    // recursion itself, with e as the feedback coefficient and z holding a one-sample delay at hz.
    // At 0 Hz both terms become 1 - e, so the gain is 1.
    if (type == Biquad::onePoleLowPass)
    {
        const double e = std::exp (-2.0 * pi * fc / rate);
        const std::complex<double> z = std::polar (1.0, -2.0 * pi * hz / rate);
        return std::abs ((1.0 - e) / (1.0 - e * z));
    }
    // Normalised frequency on the imaginary axis: p is exactly j at the cutoff. There the p * p
    // and 1.0 terms of the low-pass cancel and leave a gain of q, so Q 1.6 gives about +4.1 dB and
    // Q 0.707 about -3 dB.
    const std::complex<double> p (0.0, std::tan (pi * hz / rate) / std::tan (pi * fc / rate));
    // The absolute value keeps v at 1 or more. A cut is then the boost curve turned upside down,
    // by swapping numerator and denominator below: 12 dB gives v of about 3.98, and -12 dB gives
    // its reciprocal.
    const double v = std::pow (10.0, std::abs (gainDb) / 20.0);
    const double r2 = std::sqrt (2.0), r2v = std::sqrt (2.0 * v);
    const auto butter = 1.0 + r2 * p + p * p;
    switch (type)
    {
        case Biquad::lowPass: return std::abs (1.0 / (p * p + p / q + 1.0));
        case Biquad::highPass: return std::abs (p * p / (p * p + p / q + 1.0));
        case Biquad::lowShelf:
        {
            // At p = 0 this is v against 1 in butter, the full shelf gain; far above the corner p
            // * p dominates both and the gain returns to 1.
            const auto shelf = v + r2v * p + p * p;
            return std::abs (gainDb >= 0.0 ? shelf / butter : butter / shelf);
        }
        case Biquad::highShelf:
        {
            // Mirror image of the low shelf: v multiplies p * p, so the gain is 1 at 0 Hz and
            // approaches v far above the corner.
            const auto shelf = 1.0 + r2v * p + v * p * p;
            return std::abs (gainDb >= 0.0 ? shelf / butter : butter / shelf);
        }
        default: return 0.0;
    }
}

// Gain of the filter for a steady sine at hz, after the transient has died away.
double measuredGain (Biquad filter, double rate, double hz)
{
    // The filter arrives by value, so the caller's copy keeps its state between measurements. The
    // wait is eight periods of the slower of tone and cutoff, and at least 50 ms: the 10 Hz
    // high-pass measured at 2.5 Hz needs 3.2 s, or 614400 samples.
    const double settleSeconds = std::max (0.05, 8.0 / std::min (hz, (double) filter.frequency));
    const int settle = (int) (settleSeconds * rate);
    // At least 20 ms and at least four periods of the tone, so that low tones are still resolved:
    // at 192 kHz a 2.5 Hz tone takes 307200 samples, a 1 kHz tone 3840.
    const int window = (int) std::max (rate * 0.02, 4.0 * rate / hz);
    auto x = measure::sine (hz, rate, settle + window, 0.5);
    filter.process (x.data(), x.data(), (int) x.size());
    // Dividing by the input amplitude of 0.5 turns the measured level into a gain.
    return measure::toneAmplitude (x.data() + settle, window, hz, rate) / 0.5;
}

struct FilterCase
{
    const char* name;
    Biquad::Type type;
    // The prototype uses q just for lowPass and highPass, and gainDb just for the shelves; in the
    // other rows 0.707 and 0.0 are fillers.
    float rate, hz, q, gainDb;
};

// Four times each cutoff must stay below half the rate, or the tangent in prototypeGain passes its
// pole. The tightest row is delay damping, with 64 kHz against 96 kHz.
const FilterCase filterCases[] = {
    { "low-pass 1 kHz", Biquad::lowPass, 192000.0f, 1000.0f, 0.707f, 0.0f },
    { "tone low-pass at the floor", Biquad::lowPass, 384000.0f, 200.0f, 1.6f, 0.0f },
    { "tone low-pass at its limit", Biquad::lowPass, 384000.0f, 18500.0f, 1.6f, 0.0f },
    { "delay damping", Biquad::lowPass, 192000.0f, 16000.0f, 0.6f, 0.0f },
    { "high-pass 10 Hz", Biquad::highPass, 192000.0f, 10.0f, 0.6f, 0.0f },
    { "high-pass 400 Hz", Biquad::highPass, 192000.0f, 400.0f, 0.6f, 0.0f },
    { "low shelf boost", Biquad::lowShelf, 192000.0f, 90.0f, 0.707f, 12.0f },
    { "low shelf cut", Biquad::lowShelf, 192000.0f, 90.0f, 0.707f, -12.0f },
    { "high shelf boost", Biquad::highShelf, 192000.0f, 4000.0f, 0.707f, 12.0f },
    { "high shelf cut", Biquad::highShelf, 192000.0f, 4000.0f, 0.707f, -12.0f },
    { "one-pole smoother", Biquad::onePoleLowPass, 384000.0f, 4200.0f, 0.707f, 0.0f },
};

TEST (Biquad, MagnitudeAtQuarterOneAndFourTimesCutoffMatchesPrototype)
{
    for (const auto& c : filterCases)
    {
        const Biquad filter = makeFilter (c.type, c.rate, c.hz, c.q, c.gainDb);
        for (double factor : { 0.25, 1.0, 4.0 })
        {
            const double hz = c.hz * factor;
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string (hz) + " Hz");
            // Comparing in decibels makes the tolerance relative, so the stopband is held as
            // tightly as the passband. The 1 kHz low-pass at 4 kHz is near -24 dB and must still
            // agree within 0.05 dB.
            const double expectedDb = measure::toDb (prototypeGain (c.type, c.rate, c.hz, c.q, c.gainDb, hz));
            EXPECT_NEAR (measure::toDb (measuredGain (filter, c.rate, hz)), expectedDb, 0.05);
        }
    }
}

TEST (Biquad, TangentApproximationAndUnityDcGain)
{
    // lowPass 1 kHz, Q 0.707 at 192 kHz: K ~ tan(pi 1000 / 192000) ~ 0.016364. Recover K from
    // the coefficients: b0 / (1 + a1 + a2) = K^2 N / (4 K^2 N) = 1/4 and a2 relates K and Q.
    const Biquad f = makeFilter (Biquad::lowPass, 192000.0f, 1000.0f, 0.707f);
    // At 0 Hz every delay term is 1, so the gain is the plain sum of the numerator over the sum of
    // the denominator.
    const double dcGain = (f.b0 + f.b1 + f.b2) / (1.0 + f.a1 + f.a2);
    EXPECT_NEAR (dcGain, 1.0, 1e-12);
    // 1 - a1 + a2 = 4 N and 1 + a1 + a2 = 4 K^2 N
    const double k = std::sqrt ((1.0 + f.a1 + f.a2) / (1.0 - f.a1 + f.a2));
    EXPECT_NEAR (k, 0.016364, 2e-6);
    // The relative check leaves two parts in ten thousand for the difference between the filter's
    // tangent and the library's.
    EXPECT_NEAR (k / std::tan (pi * 1000.0 / 192000.0), 1.0, 2e-4);
}

TEST (Biquad, LowCutoffsKeepTheirDcGainExactly)
{
    // Poles within 1e-5 of z = 1: a float design would miss unity by percents here.
    for (float hz : { 80.0f, 150.0f, 300.0f })
    {
        SCOPED_TRACE (hz);
        Biquad f = makeFilter (Biquad::lowPass, 384000.0f, hz, 1.6f);
        float y = 0.0f;
        // A step held for one second. The slowest case, 80 Hz at Q 1.6, decays at about 157 per
        // second, so the transient is long gone and y is the DC gain itself.
        for (int i = 0; i < 384000; ++i)
            y = f.processSample (1.0f);
        EXPECT_NEAR (y, 1.0f, 1e-6f);
    }
}

TEST (Biquad, OneFloatStepOfCutoffChangesTheOutputByLittle)
{
    auto render = [] (float hz) {
        Biquad f = makeFilter (Biquad::lowPass, 384000.0f, hz, 1.6f);
        std::vector<float> x (96000);
        // The same seed in both renders gives identical input, so a difference in output can come
        // only from the cutoff.
        NoiseGenerator noise (7);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = noise.next() * (float) std::exp (-(double) i / 20000.0);
        f.process (x.data(), x.data(), (int) x.size());
        return x;
    };
    const float hz = 190.0f;
    const auto a = render (hz);
    // Near 190 the spacing of floats is 2^-16, so the two cutoffs differ by about 0.000015 Hz.
    const auto b = render (std::nextafter (hz, 1000.0f));
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, (double) std::fabs (a[i] - b[i]));
    EXPECT_LT (worst, 1e-5);
}

TEST (Biquad, ShelvesAtZeroDbPassTheSignalUnchanged)
{
    // With 0 dB, v is 1 and the shelf polynomial equals the Butterworth one, so the ideal response
    // is exactly 1 at every frequency.
    for (auto type : { Biquad::lowShelf, Biquad::highShelf })
    {
        SCOPED_TRACE (type);
        Biquad f = makeFilter (type, 192000.0f, type == Biquad::lowShelf ? 90.0f : 4000.0f, 0.707f, 0.0f);
        NoiseGenerator noise (3);
        double worst = 0.0;
        for (int i = 0; i < 50000; ++i)
        {
            const float x = noise.next();
            worst = std::max (worst, (double) std::fabs (f.processSample (x) - x));
        }
        EXPECT_LT (worst, 1e-6);
    }
}

TEST (Biquad, SettersClampQAndGain)
{
    Biquad f;
    // One input goes to both setters, and the row lists the Q and gain expected back. The same
    // filter is reused, so the NaN row also shows that gain is replaced: it must go from the -60
    // left by the row before to 0.
    struct Case { float in, q, gain; } cases[] = {
        { 0.0f, 0.001f, 0.0f }, { -5.0f, 0.001f, -5.0f }, { 100.0f, 100.0f, 60.0f }, { -100.0f, 0.001f, -60.0f },
        { NAN, 0.001f, 0.0f }, { INFINITY, Biquad::maxQ, 60.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        f.setQ (c.in);
        f.setGainDb (c.in);
        EXPECT_EQ (f.q, c.q);
        EXPECT_EQ (f.gainDb, c.gain);
    }
}

TEST (Biquad, FrequenciesOutsideTheUsableRangeStayStableAndFinite)
{
    // The frequencies sit on both sides of half the rate, 96 kHz, together with zero, negative and
    // non-finite values.
    for (auto type : { Biquad::lowPass, Biquad::highPass, Biquad::lowShelf, Biquad::highShelf, Biquad::onePoleLowPass })
        for (float hz : { 0.0f, -100.0f, 95999.0f, 96000.0f, 250000.0f, NAN, INFINITY })
            for (float q : { 0.001f, 1.6f, 1.0e4f })
            {
                SCOPED_TRACE (std::to_string (type) + " " + std::to_string (hz) + " Hz, Q " + std::to_string (q));
                Biquad f = makeFilter (type, 192000.0f, hz, q, 60.0f);
                NoiseGenerator noise (1);
                double peak = 0.0;
                for (int i = 0; i < 20000; ++i)
                {
                    const float y = f.processSample (i < 1000 ? noise.next() : 0.0f);
                    // Needed besides the peak check: std::max keeps its first argument when the
                    // second is NaN, so peak alone would miss one.
                    ASSERT_TRUE (std::isfinite (y));
                    peak = std::max (peak, (double) std::fabs (y));
                }
                // Long after the burst the output is still bounded.
                for (int i = 0; i < 200000; ++i)
                {
                    const float y = f.processSample (0.0f);
                    ASSERT_TRUE (std::isfinite (y));
                    peak = std::max (peak, (double) std::fabs (y));
                }
                EXPECT_LT (peak, 1.0e6);
            }
}

TEST (Biquad, DecayingTailsEndAtZeroNotSubnormal)
{
    Biquad f = makeFilter (Biquad::lowPass, 192000.0f, 1000.0f, 0.707f);
    f.processSample (1.0f);
    // The response passes the smallest normal float after about 3800 samples, so most of this run
    // checks what happens beyond that point.
    for (int i = 0; i < 400000; ++i)
    {
        const float y = f.processSample (0.0f);
        ASSERT_NE (std::fpclassify (y), FP_SUBNORMAL) << "sample " << i;
    }
    // The returned sample could already be zero while the feedback state still held a remnant, so
    // the state is checked as well.
    EXPECT_EQ (f.y1, 0.0);
    EXPECT_EQ (f.y2, 0.0);
}

// ---------------------------------------------------------------------------------------------

std::vector<float> renderOscillator (float hz, int n, float rate = 192000.0f)
{
    HarmonicOscillator osc;
    osc.setSampleRate (rate);
    osc.setFrequency (hz);
    std::vector<float> out ((size_t) n);
    for (auto& s : out)
        s = osc.nextSample();
    return out;
}

TEST (ToneLowPass, AtAFixedCutoffItIsTheBiquadLowPass)
{
    struct Case
    {
        float rate, hz, q;
    };
    // The voice's range on its doubled scale: the lowest floor, a mid cutoff, the 18500 ceiling.
    const Case cases[] = { { 384000.0f, 81.0f, 1.6f }, { 384000.0f, 2000.0f, 1.6f }, { 384000.0f, 18500.0f, 1.6f },
                           { 48000.0f, 1000.0f, 0.707f }, { 48000.0f, 20000.0f, 4.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.hz) + " Hz at " + std::to_string (c.rate));
        Biquad direct = makeFilter (Biquad::lowPass, c.rate, c.hz, c.q);
        ToneLowPass svf;
        svf.setSampleRate (c.rate);
        svf.setQ (c.q);
        svf.setFrequency (c.hz);
        double worst = 0.0, peak = 0.0;
        for (int n = 0; n < 20000; ++n)
        {
            // The n == 0 test must come first, because 0 is also a multiple of 997. The later
            // negative pulses hit the filters while the low cutoffs are still ringing, so matching
            // also covers non-zero state.
            const float x = n == 0 ? 1.0f : (n % 997 == 0 ? -0.5f : 0.0f);
            const double a = direct.processSample (x), b = svf.processSample (x);
            worst = std::max (worst, std::fabs (a - b));
            peak = std::max (peak, std::fabs (a));
        }
        // The limit follows the filter's own peak, since an 81 Hz low-pass answers a one-sample
        // impulse with roughly a thousandth of its height. The 1e-3 floor keeps the limit from
        // falling below 1e-9.
        EXPECT_LT (worst, 1.0e-6 * std::max (peak, 1.0e-3));
    }
}

TEST (ToneLowPass, StaysBoundedWhileItsCutoffJumpsEverySample)
{
    // A cutoff alternating between the lowest floor and the ceiling on every sample, and one
    // switching every 192 samples (a 500 Hz square), with full-scale input.
    for (int period : { 1, 192 })
    {
        SCOPED_TRACE ("period " + std::to_string (period));
        ToneLowPass f;
        f.setSampleRate (384000.0f);
        f.setQ (1.6f);
        float peak = 0.0f;
        for (int n = 0; n < 384000; ++n)
        {
            f.setFrequency ((n / period) % 2 == 0 ? 81.0f : 18500.0f);
            // The input flips every 7 samples, out of step with both switching periods, so the
            // cutoff changes meet either sign of input.
            const float x = (n / 7) % 2 == 0 ? 1.0f : -1.0f;
            peak = std::max (peak, std::fabs (f.processSample (x)));
        }
        EXPECT_LT (peak, 4.0f);
    }
}

TEST (HarmonicOscillator, HarmonicsStopBelowHalfTheRate)
{
    constexpr double rate = 192000.0;
    // The highest odd harmonic below 96 kHz, capped at 15. For 6500 Hz, 13 times is 84500 and
    // fits, while 15 times is 97500 and must be left out.
    struct Case { float hz; int highest; } cases[] = { { 100.0f, 15 }, { 6500.0f, 13 }, { 10000.0f, 9 }, { 40000.0f, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        const auto x = renderOscillator (c.hz, 192000);
        for (int h = 1; h <= 15; h += 2)
        {
            SCOPED_TRACE (h);
            // A harmonic at or above half the rate would show up folded back below it.
            double at = h * (double) c.hz;
            // Repeats because one fold may not be enough: 15 x 40000 = 600000 Hz goes to 408000,
            // 216000 and finally 24000. The 15th harmonic of 6500 Hz folds once, to 94500.
            while (at > rate / 2)
                at = std::fabs (rate - at);
            const double amplitude = measure::toneAmplitude (x.data(), 96000, at, rate);
            // The expected level is the Fourier series of a unit triangle, 8 / (pi h)^2: about
            // 0.81 for the fundamental and 0.09 for the third harmonic.
            if (h <= c.highest)
                EXPECT_NEAR (measure::toDb (amplitude), measure::toDb (8.0 / (pi * pi * h * h)), 0.1);
            else // only the sine polynomial's own small distortion may remain (about -75 dB)
                EXPECT_LT (amplitude, 2e-4);
        }
        // Pitch is the fundamental; the waveform is a triangle of peak about 1.
        EXPECT_NEAR (measure::estimateHz (x.data(), 96000, rate) / c.hz, 1.0, 1e-4);
    }
}

TEST (HarmonicOscillator, SilentAtAndAboveHalfTheRate)
{
    for (float hz : { 96000.0f, 100000.0f, 1.0e9f, 0.0f, -50.0f, NAN })
    {
        SCOPED_TRACE (hz);
        const auto x = renderOscillator (hz, 4096);
        for (float s : x)
            ASSERT_EQ (s, 0.0f);
    }
    // Besides the silence, the stored values are checked: 1 MHz is held at half the rate, which is
    // a phase step of 96000 / 192000 = 0.5.
    HarmonicOscillator osc;
    osc.setSampleRate (192000.0f);
    osc.setFrequency (1.0e6f);
    EXPECT_EQ (osc.frequency, 96000.0f);
    EXPECT_FLOAT_EQ (osc.phaseIncrement, 0.5f);
    osc.setSampleRate (48000.0f); // the frequency follows a lower rate down
    EXPECT_EQ (osc.frequency, 24000.0f);
}

TEST (HarmonicOscillator, PhaseResetIsSlewLimited)
{
    HarmonicOscillator osc;
    osc.setSampleRate (192000.0f);
    osc.setFrequency (100.0f);
    float peak = 0.0f;
    for (int i = 0; i < 480; ++i) // a quarter cycle: the triangle's peak
        peak = osc.nextSample();
    // Eight odd harmonics up to the 15th add up to about 0.975 at the crest, not 1, which is why
    // the bound is 0.95.
    ASSERT_GT (peak, 0.95f);
    // In normal running this triangle moves only about 0.002 per sample, so a step of 0.1 can come
    // only from the limiter.
    osc.phase = 0.0; // sin 0 = 0, but the output may fall by only 0.001 x 100 per sample
    EXPECT_NEAR (osc.nextSample(), peak - 0.1f, 1e-6f);
    EXPECT_NEAR (osc.nextSample(), peak - 0.2f, 1e-6f);
}

TEST (HarmonicOscillator, PolynomialSineIsCloseToTheLibrarySine)
{
    double worst = 0.0;
    // Covers some 64 cycles of both signs, so the reduction of large and negative arguments is
    // tested along with the polynomial.
    for (double x = -200.0; x < 200.0; x += 0.001)
        worst = std::max (worst, std::fabs (HarmonicOscillator::fastSin (x) - std::sin (x)));
    EXPECT_LT (worst, 3.5e-4);
}

// The pitch law is a hand-written exponential (so that the lanes can repeat it operation by
// operation): it must still be the exponential, to the float the oscillators take, over every pitch a
// voice can reach (E's feedback and modulator carry it far outside 0..127), and stay finite and
// positive at the limits.
TEST (PitchLaw, IsTheExponentialToTheLastFloatBit)
{
    int exact = 0, points = 0, offByMore = 0;
    for (double p = -400.0; p < 600.0; p += 0.0007)
    {
        const float pitch = (float) p;
        const float hz = voicemath::pitchToHz (pitch);
        // The reference starts from the rounded float pitch, not from p, so the rounding of the
        // argument is not counted as an error of the law.
        const long double truth = 440.0L * std::exp2 (((long double) pitch - 69.0L) / 12.0L);
        const float nearest = (float) truth;
        ++points;
        // A result one float away from the nearest counts neither as exact nor as offByMore. Such
        // near misses are limited by the check on exact below.
        if (hz == nearest)
            ++exact;
        else if (hz != std::nextafter (nearest, 0.0f) && hz != std::nextafter (nearest, HUGE_VALF))
            ++offByMore;
    }
    EXPECT_EQ (offByMore, 0);
    // With about 1.43 million points the integer division gives 14, so at most 13 results may be
    // off by one float.
    EXPECT_GT (exact, points - points / 100000) << "rounded as the true value is, all but rarely";

    struct Case
    {
        float pitch;
        double hz;
    };
    // Whole octaves only scale 440 by a power of two, which a float holds exactly, so equality is
    // demanded: 69 + 240 is 20 octaves up, a factor of 1048576.
    for (const Case c : { Case { 69.0f, 440.0 }, { 57.0f, 220.0 }, { 81.0f, 880.0 }, { 69.0f + 12.0f * 20.0f, 440.0 * 1048576.0 }, { 69.0f - 12.0f * 30.0f, 440.0 / 1073741824.0 } })
        EXPECT_EQ (voicemath::pitchToHz (c.pitch), (float) c.hz) << c.pitch;

    const float quiet = voicemath::pitchToHz (std::nanf (""));
    EXPECT_TRUE (std::isfinite (quiet) && quiet >= 0.0f && quiet < 1.0e-30f) << "NaN gives the lowest limit";
    const float low = voicemath::pitchToHz (-1.0e9f);
    EXPECT_TRUE (low >= 0.0f && low < 1.0e-30f);
}

// ---------------------------------------------------------------------------------------------

DecayEnvelope makeEnvelope (float ms, bool ramp)
{
    DecayEnvelope e;
    e.setSampleRate (192000.0f);
    e.setTime (ms);
    e.attackRamp = ramp;
    return e;
}

TEST (DecayEnvelope, FallsSixtyDbInItsTime)
{
    for (float ms : { 10.0f, 70.0f, 797.3f })
    {
        SCOPED_TRACE (ms);
        DecayEnvelope e = makeEnvelope (ms, false);
        e.start();
        // Length of the decay in samples: 10 ms is 1920 and 797.3 ms rounds to 153082. As out[0]
        // precedes the first decay step, out[n] has had exactly n steps and should be 0.001, which
        // is -60 dB.
        const int n = (int) std::lround (ms * 192.0f);
        std::vector<float> out ((size_t) n + 1000);
        for (auto& s : out)
            s = e.next();
        EXPECT_EQ (out[0], 1.0f); // the value before the first decay step
        EXPECT_NEAR (out[(size_t) n], 0.001f, 0.001f * 0.01f);
        EXPECT_NEAR (measure::secondsToFall (out.data(), (int) out.size(), 192000.0, 60.0), ms / 1000.0, ms / 1000.0 * 1e-4 + 1.0 / 192000.0);
    }
    // The multiplier is the 1920th root of 0.001, or exp(-6.907755 / 1920).
    EXPECT_NEAR (makeEnvelope (10.0f, false).multiplier, 0.9964087f, 1e-7f);
}

TEST (DecayEnvelope, AttackRampReachesTheValueAfterKnownSamples)
{
    struct Case { float from; int samples; } cases[] = { { 0.0f, 347 }, { 0.5f, 144 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        // The time is so long that the multiplier rounds to exactly 1.0f. The target then stays at
        // 1 and the sample count depends on the ramp alone.
        DecayEnvelope e = makeEnvelope (1.0e12f, true); // no decay to speak of
        ASSERT_EQ (e.multiplier, 1.0f);
        // Set before start(), which must climb from this level and not restart from zero.
        e.smoothed = c.from;
        e.start();
        int n = 0;
        float previous = c.from;
        // The call in the condition already advances the envelope, so the body sees the new
        // smoothed value. The call that reaches 1 is not counted, hence n + 1 below; the cap of
        // 1000 ends the loop if the ramp stalls.
        while (e.next() < 1.0f && n < 1000)
        {
            EXPECT_GT (e.smoothed, previous);
            previous = e.smoothed;
            ++n;
        }
        EXPECT_EQ (n + 1, c.samples);
        EXPECT_EQ (e.next(), e.value); // caught up: it follows the value from then on
    }
}

TEST (DecayEnvelope, BadTimesNeverGrowAndTailsReachZero)
{
    for (float ms : { 0.0f, -5.0f, NAN, 1.0e-9f, INFINITY })
    {
        SCOPED_TRACE (ms);
        DecayEnvelope e = makeEnvelope (ms, false);
        // Together the two bounds also rule out a NaN multiplier, because NaN fails both
        // comparisons.
        EXPECT_GE (e.multiplier, 0.0f);
        EXPECT_LE (e.multiplier, 1.0f);
    }
    DecayEnvelope e = makeEnvelope (5.0f, true);
    e.start();
    // At 5 ms the value loses 60 dB every 960 samples and passes the smallest normal float after
    // about 12000, so the run extends far beyond it. Output and value are checked separately
    // because the ramp makes them different quantities.
    for (int i = 0; i < 200000; ++i)
    {
        const float s = e.next();
        ASSERT_NE (std::fpclassify (s), FP_SUBNORMAL);
        ASSERT_NE (std::fpclassify (e.value), FP_SUBNORMAL);
    }
    EXPECT_EQ (e.value, 0.0f);
}

// ---------------------------------------------------------------------------------------------

TEST (NoiseGenerator, KnownSequences)
{
    NoiseGenerator zero (0);
    // Each state is the previous one times 22695477 plus 1, modulo 2^31; seed 0 therefore starts
    // at 1.
    const std::uint64_t states[] = { 1u, 22695478u, 8561967u, 719750332u };
    // The output is state / 2^30 - 1: 22695478 gives -0.978863. State 1 lies so close to -1 that
    // the float is exactly -1.
    const float values[] = { -1.0f, -0.97886318f, -0.99202603f, -0.32968026f };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const float v = zero.next();
        EXPECT_EQ (zero.state, states[i]);
        EXPECT_NEAR (v, values[i], 1e-7f);
    }
    EXPECT_EQ (NoiseGenerator (0).next(), -1.0f);

    // The first state is seed x 22695477 + 1, so neighbouring seeds start about 0.0211 apart. Seed
    // 1 begins with the second value of seed 0, whose first state is 1.
    const float firstBySeed[] = { -0.97886318f, -0.95772636f, -0.93658960f, -0.91545278f };
    for (int seed = 1; seed <= 4; ++seed)
        EXPECT_NEAR (NoiseGenerator ((std::uint32_t) seed).next(), firstBySeed[seed - 1], 1e-7f) << "seed " << seed;
}

TEST (NoiseGenerator, RangeAndFlatSpectrum)
{
    NoiseGenerator noise (1);
    std::vector<float> x (1 << 17);
    double mean = 0.0;
    for (auto& s : x)
    {
        s = noise.next();
        ASSERT_GE (s, -1.0f);
        ASSERT_LT (s, 1.0f);
        mean += s;
    }
    // For independent uniform values the mean of 131072 samples scatters by about 0.0016, so 0.01
    // is some six deviations.
    EXPECT_NEAR (mean / x.size(), 0.0, 0.01);
    const double rate = 192000.0;
    const double reference = measure::bandLevelDb (x.data(), (int) x.size(), rate, 1000.0, 11000.0);
    // Each band is 10 kHz wide like the reference, so equal density means equal level; the highest
    // ends at 90 kHz, below half the rate.
    for (double lo : { 20000.0, 45000.0, 80000.0 })
        EXPECT_NEAR (measure::bandLevelDb (x.data(), (int) x.size(), rate, lo, lo + 10000.0), reference, 0.5) << lo;
}
} // namespace
