#pragma once
// The building blocks in four lanes, one voice per lane: the oscillator, the envelope, the
// biquad and the one-pole, and the few functions the synthesis and the effects need in lanes
// (pitch to frequency, the one-pole's exponential, the folder's sine, the distortion's tanh).
// Where a block's output steers a phase (oscillators, pitch, envelopes, tone filters) it repeats
// the plain block's arithmetic operation for operation, so it gives the same bits; elsewhere it
// uses its own approximations, whose error of about 1e-7 stays 1e-7.
//
// The sounding state lives in the bank's SoundingLanes: each block loads its part into registers
// at the start of a run and stores it back at the end; the settings come from voice 1.

#include "engine/DrumVoice.h"
#include "engine/SoundingLanes.h"
#include "engine/VoiceLanes.h"

#ifdef TARNWICK_VOICE_LANES
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace voicelanes
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 6.28318530717958647692;

/** below[h] for h = 1..numHarmonics at a rate: see OscillatorLanes::below. */
void harmonicLimits (float sampleRate, float* below) noexcept;

// Everything below is compiled once per instruction set (see VoiceLanes.h).
inline namespace TARNWICK_LANES_ISA
{
using namespace lanes;
using filterlaw::flushTiny;

#ifdef TARNWICK_LANES_AVX2
/** filterlaw::flushTiny in one integer compare: magnitudes order as their bits do (a NaN's bits
    are above every number's, so it stays, as the floating-point test leaves it), and the integer
    compare is shorter on the filters' recursions than the floating-point one. */
inline D4 flushTiny (D4 x) noexcept
{
    static_assert (Biquad::tinyState > 0.0, "a positive threshold");
    const __m256i magnitude = _mm256_castpd_si256 (abs (x).v);
    std::int64_t tinyBits;
    const double tiny = Biquad::tinyState;
    std::memcpy (&tinyBits, &tiny, sizeof tinyBits);
    const __m256i keep = _mm256_cmpgt_epi64 (magnitude, _mm256_set1_epi64x (tinyBits - 1)); // |x| >= tiny
    return { _mm256_and_pd (x.v, _mm256_castsi256_pd (keep)) };
}
#endif

/** Whether two sets of lanes hold the same bits. */
inline bool sameBits (F4 a, F4 b) noexcept
{
    return _mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_castps_si128 (a.v), _mm_castps_si128 (b.v))) == 0xffff;
}

/** One field of each voice into lanes, for the parked bank's code, which works on the voices
    (lanes load from an aligned array of their scalars). */
template <typename Get>
auto gather (DrumVoice* const* v, Get get) noexcept
{
    using Scalar = std::remove_reference_t<decltype (get (*v[0]))>;
    alignas (16) Scalar t[L] { get (*v[0]), get (*v[1]), get (*v[2]), get (*v[3]) };
    return load (t);
}

/** ... and back, for the first `active` voices only (mono leaves voices 2 to 4 untouched). */
template <typename Lanes, typename Get>
void scatter (DrumVoice* const* v, int active, Lanes x, Get get) noexcept
{
    using Scalar = std::remove_reference_t<decltype (get (*v[0]))>;
    alignas (16) Scalar t[L];
    store (t, x);
    for (int i = 0; i < active; ++i)
        get (*v[i]) = t[i];
}

template <typename Get>
F4 gatherF (DrumVoice* const* v, Get get) noexcept { return gather (v, get); }
template <typename Get>
D4 gatherD (DrumVoice* const* v, Get get) noexcept { return gather (v, get); }
template <typename Get>
void scatterF (DrumVoice* const* v, int active, F4 x, Get get) noexcept { scatter (v, active, x, get); }
template <typename Get>
void scatterD (DrumVoice* const* v, int active, D4 x, Get get) noexcept { scatter (v, active, x, get); }

/** Direct form I in double precision, state per lane, coefficients shared or per lane (D = D4
    for four lanes; in the 512-bit kernel D8 takes the delays' two sides at once, and only
    process is used). */
template <typename D, typename F>
struct BiquadLanesOf
{
    D b0, b1, b2, a1, a2;
    D x1, x2, y1, y2;

    void loadState (const SoundingLanes::Filter& f) noexcept
    {
        x1 = load (f.x1);
        x2 = load (f.x2);
        y1 = load (f.y1);
        y2 = load (f.y2);
    }

    void storeState (SoundingLanes::Filter& f) const noexcept
    {
        store (f.x1, x1);
        store (f.x2, x2);
        store (f.y1, y1);
        store (f.y2, y2);
    }

    void setCoefficients (const Biquad& f) noexcept
    {
        b0 = d4 (f.b0);
        b1 = d4 (f.b1);
        b2 = d4 (f.b2);
        a1 = d4 (f.a1);
        a2 = d4 (f.a2);
    }

    /** Biquad::processSample, lane by lane. */
    F process (F x) noexcept
    {
        const D in = widen (x);
        D y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        y = flushTiny (y);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return narrow (y);
    }
};
using BiquadLanes = BiquadLanesOf<D4, F4>;

/** The float polynomial sine of x >= 0 (the oscillator's, about 3e-7 from its double form), for
    four lanes or, with AVX2, eight. */
template <typename V>
TARNWICK_ALWAYS_INLINE V floatSine (V x) noexcept
{
    const auto k = truncateToInt (x * V ((float) (1.0 / pi)) + V (0.5f));
    const V kf = toFloat (k);
    const V r = (x - kf * V (3.140625f)) - kf * V (9.67653589793e-4f);
    const V r2 = r * r;
    const V sv = r * (V (0.9996919862959676f) + r2 * (V (-0.1652891139701474f) + r2 * V (0.0073524681968701175f)));
    return negateWhereOdd (sv, k);
}

/** HarmonicOscillator, lane by lane: setFrequency then nextSample. */
struct OscillatorLanes
{
    D4 phase;
    F4 previousOutput, frequency, phaseIncrement;
    // Shared.
    F4 halfRate, invSampleRate;
    /** below[h]: the smallest float at or above half the rate over h, so that for a float f,
        f < below[h] exactly when h f < half the rate (the plain oscillator's test in double,
        where h f is exact). One float compare per harmonic instead of two double products. */
    float below[HarmonicOscillator::numHarmonics + 1];
    float amplitudes[HarmonicOscillator::numHarmonics + 1];
#ifdef TARNWICK_LANES_AVX2
    /** Harmonics h and h + 2 (h = 1, 5, 9, 13) side by side, as the float sine takes them. */
    static constexpr int numPairs = (HarmonicOscillator::numHarmonics + 1) / 4;
    struct Pair
    {
        float below[2 * L], amplitude[2 * L], harmonic[2 * L];
    };
    Pair pairs[numPairs];
#endif
#ifdef TARNWICK_LANES_ZMM
    /** Harmonics h, h + 2, h + 4 and h + 6 (h = 1, 9) side by side, as the 512-bit float sine takes them. */
    static constexpr int numQuads = (HarmonicOscillator::numHarmonics + 1) / 8;
    static_assert ((HarmonicOscillator::numHarmonics + 1) % 8 == 0, "odd harmonics come in fours");
    struct Quad
    {
        float below[4 * L], amplitude[4 * L], harmonic[4 * L];
    };
    Quad quads[numQuads];
#endif

    /** The state from the lanes, the settings from the oscillator of voice 1; limits:
        harmonicLimits at its rate. */
    void load (const SoundingLanes::Oscillator& s, const HarmonicOscillator& o, const float* limits) noexcept
    {
        phase = voicelanes::load (s.phase);
        previousOutput = voicelanes::load (s.previousOutput);
        frequency = voicelanes::load (s.frequency);
        phaseIncrement = voicelanes::load (s.phaseIncrement);
        halfRate = f4 (0.5f * o.sampleRate);
        invSampleRate = f4 (o.invSampleRate);
        std::memcpy (below, limits, sizeof below);
        std::memcpy (amplitudes, o.amplitudes, sizeof amplitudes);
#ifdef TARNWICK_LANES_AVX2
        // Group g of `sides` harmonics holds h = 2 sides g + 1, + 3, ... side by side, four lanes each.
        auto lay = [this] (auto& groups, int sides) noexcept
        {
            for (int g = 0; g < (int) std::size (groups); ++g)
                for (int i = 0; i < L; ++i)
                    for (int side = 0; side < sides; ++side)
                    {
                        const int h = 2 * sides * g + 1 + 2 * side;
                        groups[g].below[L * side + i] = below[h];
                        groups[g].amplitude[L * side + i] = amplitudes[h];
                        groups[g].harmonic[L * side + i] = (float) h;
                    }
        };
        lay (pairs, 2);
#endif
#ifdef TARNWICK_LANES_ZMM
        lay (quads, 4);
#endif
    }

    void store (SoundingLanes::Oscillator& s) const noexcept
    {
        voicelanes::store (s.phase, phase);
        voicelanes::store (s.previousOutput, previousOutput);
        voicelanes::store (s.frequency, frequency);
        voicelanes::store (s.phaseIncrement, phaseIncrement);
    }

    void setFrequency (F4 hz) noexcept
    {
        hz = hz & (hz > f4 (0.0f));
        hz = select (hz >= halfRate, halfRate, hz);
        phaseIncrement = hz * invSampleRate;
        frequency = hz;
    }

    /** Whether every lane's highest harmonic is below half the rate, as at every usual pitch:
        then the sums take every harmonic without masks or early ends (a mask of all ones
        changes no product, so the bits are the same). */
    TARNWICK_ALWAYS_INLINE bool allHarmonicsSound() const noexcept { return allHarmonicsSoundAt (frequency); }

    /** The same for frequencies f (a sample's, kept apart from the oscillator). */
    TARNWICK_ALWAYS_INLINE bool allHarmonicsSoundAt (F4 f) const noexcept
    {
        return bits (f < f4 (below[HarmonicOscillator::numHarmonics])) == 0xf;
    }

    /** The angle the harmonics of this sample take (the phase before it advances), in float. */
    TARNWICK_ALWAYS_INLINE F4 angle() const noexcept { return narrow (phase * d4 (twoPi)); }

    /** The same polynomial sine evaluated in float lanes, four voices per instruction. Within
        about 3e-7 of nextSample; usable wherever the output does not steer a phase (modes A, C
        and D), since there the difference never accumulates. */
    TARNWICK_ALWAYS_INLINE F4 nextSampleFloat() noexcept
    {
        return advanceAndLimit (harmonicSumFloat (angle()));
    }

    /** nextSampleFloat's sum of the harmonics at angle thetaF, for the current frequency. */
    TARNWICK_ALWAYS_INLINE F4 harmonicSumFloat (F4 thetaF) const noexcept
    {
#if defined(TARNWICK_LANES_ZMM)
        // Four harmonics per 512-bit register; the sum still takes them one by one in the plain order.
        const F16 theta4 = quad (thetaF), frequency4 = quad (frequency);
        F4 sum = f4 (0.0f);
        if (allHarmonicsSound())
        {
            for (int q = 0; q < numQuads; ++q)
            {
                const F16 s = load16 (quads[q].amplitude) * floatSine (load16 (quads[q].harmonic) * theta4);
                sum = sum + quarter<0> (s);
                sum = sum + quarter<1> (s);
                sum = sum + quarter<2> (s);
                sum = sum + quarter<3> (s);
            }
            return sum;
        }
        for (int q = 0; q < numQuads; ++q)
        {
            const Mask16 sounds = frequency4 < load16 (quads[q].below);
            if ((sounds.m & 0xf) == 0)
                break; // every lane has reached half the rate
            const F16 s = multiplyWhere (sounds, load16 (quads[q].amplitude), floatSine (load16 (quads[q].harmonic) * theta4));
            sum = sum + quarter<0> (s);
            if ((sounds.m & 0xf0) == 0)
                break;
            sum = sum + quarter<1> (s);
            if ((sounds.m & 0xf00) == 0)
                break;
            sum = sum + quarter<2> (s);
            if ((sounds.m & 0xf000) == 0)
                break;
            sum = sum + quarter<3> (s);
        }
        return sum;
#elif defined(TARNWICK_LANES_AVX2)
        const F8 theta2 = pair (thetaF, thetaF);
        return harmonicSum ([&] (int p) noexcept { return floatSine (load8 (pairs[p].harmonic) * theta2); });
#else
        return harmonicSum ([thetaF] (int h) noexcept { return floatSine (f4 ((float) h) * thetaF); });
#endif
    }

#ifndef TARNWICK_LANES_AVX2
    /** The harmonics below half the rate, each from sine (h), summed in the plain order. */
    template <typename Sine>
    TARNWICK_ALWAYS_INLINE F4 harmonicSum (Sine sine) const noexcept
    {
        F4 sum = f4 (0.0f);
        if (allHarmonicsSound())
        {
            for (int h = 1; h <= HarmonicOscillator::numHarmonics; h += 2)
                sum = sum + f4 (amplitudes[h]) * sine (h);
            return sum;
        }
        for (int h = 1; h <= HarmonicOscillator::numHarmonics; h += 2)
        {
            const F4 sounds = frequency < f4 (below[h]);
            if (bits (sounds) == 0)
                break; // every lane has reached half the rate
            sum = sum + ((f4 (amplitudes[h]) * sine (h)) & sounds);
        }
        return sum;
    }
#else
    /** The same with two harmonics side by side in eight floats, sineOfPair (p) giving pair p's
        sines: the products and masks take a pair per instruction, the sum still takes the
        harmonics one by one in the plain order, so the result keeps its bits. */
    template <typename PairSine>
    TARNWICK_ALWAYS_INLINE F4 harmonicSum (PairSine sineOfPair) const noexcept
    {
        static_assert ((HarmonicOscillator::numHarmonics + 1) % 4 == 0, "odd harmonics come in pairs");
        const F8 frequency2 = pair (frequency, frequency);
        F4 sum = f4 (0.0f);
        if (allHarmonicsSound())
        {
            for (int p = 0; p < numPairs; ++p)
            {
                const F8 s = load8 (pairs[p].amplitude) * sineOfPair (p);
                sum = sum + lowHalf (s);
                sum = sum + highHalf (s);
            }
            return sum;
        }
        for (int p = 0; p < numPairs; ++p)
        {
            const F8 sounds = frequency2 < load8 (pairs[p].below);
            const int lanesSounding = bits (sounds);
            if ((lanesSounding & 0xf) == 0)
                break; // every lane has reached half the rate
            const F8 s = (load8 (pairs[p].amplitude) * sineOfPair (p)) & sounds;
            sum = sum + lowHalf (s);
            if ((lanesSounding & 0xf0) == 0)
                break;
            sum = sum + highHalf (s);
        }
        return sum;
    }
#endif

    /** Both sine paths end alike: advance the phase, then the slew limit against the last output. */
    TARNWICK_ALWAYS_INLINE F4 advanceAndLimit (F4 sum) noexcept
    {
        advance();
        return limit (sum);
    }

    TARNWICK_ALWAYS_INLINE void advance() noexcept
    {
        phase = phase + widen (phaseIncrement);
        phase = select (phase >= d4 (1.0), phase - d4 (1.0), phase);
    }

    /** The slew limit against the last output, for the current frequency. */
    TARNWICK_ALWAYS_INLINE F4 limit (F4 sum) noexcept
    {
        const F4 m = f4 (0.001f) * frequency;
        const F4 up = previousOutput + m, down = previousOutput - m;
        // The limit rarely acts (a jump at a hit's start, a sudden frequency change): tested
        // first, so that otherwise the output does not wait on the last one.
        if (bits ((sum > up) | (sum < down)) != 0)
            sum = select (sum > up, up, select (sum < down, down, sum));
        previousOutput = sum;
        return sum;
    }

    TARNWICK_ALWAYS_INLINE F4 nextSample() noexcept
    {
        return advanceAndLimit (harmonicSumDouble (widen (angle())));
    }

    /** HarmonicOscillator::fastSin of x = h theta (x >= 0 here, so truncation is the floor),
        narrowed: D = D4 for one harmonic of four lanes, or D8 for eight in the 512-bit kernel
        (`odd` takes the parity of its width). */
    template <typename D, typename Odd>
    static TARNWICK_ALWAYS_INLINE auto doubleSine (D x, Odd odd) noexcept
    {
        const D y = x * D (1.0 / pi) + D (0.5);
        const D kd = truncateKeepingParity (y, odd);
        const D r = x - kd * D (pi);
        const D r2 = r * r;
        const D s = r * (D (0.9996919862959676) + r2 * (D (-0.1652891139701474) + r2 * D (0.0073524681968701175)));
        return narrowNegatedWhereOdd (s, odd);
    }

    /** nextSample's sum of the harmonics at angle theta, for the current frequency. */
    TARNWICK_ALWAYS_INLINE F4 harmonicSumDouble (D4 theta) const noexcept
    {
#if defined(TARNWICK_LANES_ZMM)
        // Both harmonics of a pair in one 512-bit register; narrowed, they land as harmonicSum
        // takes a pair (harmonic h in the low four floats, h + 2 in the high four).
        const D8 theta2 = join (theta, theta);
        return harmonicSum ([&] (int p) noexcept
        {
            return doubleSine (join (d4 ((double) (4 * p + 1)), d4 ((double) (4 * p + 3))) * theta2, Parity8 {});
        });
#elif defined(TARNWICK_LANES_AVX2)
        auto sine = [&] (int h) noexcept { return doubleSine (d4 ((double) h) * theta, Parity {}); };
        return harmonicSum ([&] (int p) noexcept { return pair (sine (4 * p + 1), sine (4 * p + 3)); });
#else
        return harmonicSum ([&] (int h) noexcept { return doubleSine (d4 ((double) h) * theta, Parity {}); });
#endif
    }
};

/** DecayEnvelope::next, lane by lane. */
struct EnvelopeLanes
{
    F4 value, smoothed, multiplier;
    bool attackRamp = false;

    /** The state from the lanes, the shape from the envelope of voice 1. */
    void load (const SoundingLanes::Envelope& s, const DecayEnvelope& e) noexcept
    {
        value = voicelanes::load (s.value);
        smoothed = voicelanes::load (s.smoothed);
        multiplier = voicelanes::load (s.multiplier);
        attackRamp = e.attackRamp;
    }

    void store (SoundingLanes::Envelope& s) const noexcept
    {
        voicelanes::store (s.value, value);
        voicelanes::store (s.smoothed, smoothed);
    }

    F4 next() noexcept
    {
        const F4 c = value;
        F4 s = c;
        // Only a lane still rising needs the ramp; once none is (after the first few hundred
        // samples of a hit) the output is the value, and the ramp's long chain of conversions
        // drops out of the sample-to-sample path.
        const F4 rising = c > smoothed;
        if (attackRamp && bits (rising) != 0)
        {
            F4 ramp = narrow (widen (smoothed) * d4 (1.002) + d4 (0.002));
            ramp = select (ramp > c, c, ramp);
            s = select (rising, ramp, c);
        }
        smoothed = s;
        const F4 v = c * multiplier;
        value = select (v < f4 (DecayEnvelope::tinyValue), f4 (0.0f), v);
        return s;
    }
};

/** voicemath::pitchToHz, lane by lane: F = F4, or F8 for two samples at once in the 512-bit kernel. */
template <typename F>
inline F pitchToHz (F pitch) noexcept
{
    using D = decltype (widen (pitch));
    return narrow (lanes::exp2Of64ths ((widen (pitch) - D (69.0)) * D (16.0 / 3.0), voicemath::hzTable.entries));
}

template <typename V>
TARNWICK_ALWAYS_INLINE V clamp01 (V x) noexcept
{
    return select (x > V (0.0f), select (x < V (1.0f), x, V (1.0f)), V (0.0f));
}

/** sin of floats in float lanes: reduction by a three-part pi (exact for the folder's arguments,
    |x| below 1e4), Taylor to r^11 on [-pi/2, pi/2]: within 1.2e-7 of the library's sine. */
template <typename V>
TARNWICK_ALWAYS_INLINE V sinFloat (V x) noexcept
{
    const auto k = roundToInt (x * V ((float) (1.0 / pi)));
    const V kf = toFloat (k);
    const V r = ((x - kf * V (3.140625f)) - kf * V (9.67025756835937500e-4f)) - kf * V (6.27711415290832519531e-7f);
    const V r2 = r * r;
    V p = V (-2.5052108385441720e-8f);
    p = p * r2 + V (2.7557319223985893e-6f);
    p = p * r2 + V (-1.9841269841269841e-4f);
    p = p * r2 + V (8.3333333333333333e-3f);
    p = p * r2 + V (-1.6666666666666667e-1f);
    const V sv = r + r * r2 * p;
    return negateWhereOdd (sv, k);
}

/** tanh of floats in float lanes, as 1 - 2 / (e^2x + 1): within 2e-7 (absolute) of the library's. */
template <typename V>
TARNWICK_ALWAYS_INLINE V tanhFloat (V x) noexcept
{
    x = max (min (x, V (9.0f)), V (-9.0f));
    const V y = x * V (2.8853900817779268f); // 2x log2(e)
    const auto n = roundToInt (y);
    const V f = y - toFloat (n); // |f| <= 0.5
    V p = V (1.5403530393381609e-4f);
    p = p * f + V (1.3333558146428443e-3f);
    p = p * f + V (9.6181291076284772e-3f);
    p = p * f + V (5.5504108664821580e-2f);
    p = p * f + V (2.4022650695910071e-1f);
    p = p * f + V (6.9314718055994531e-1f);
    p = p * f + V (1.0f);
    const V e = p * powerOfTwoFloat (n, V (0.0f));
    return V (1.0f) - V (2.0f) / (e + V (1.0f));
}

/** The tone low-pass's prewarped cutoff at J (on the doubled scale): ToneLowPass::setFrequency's
    law with the prewarp in float lanes (about 1.4e-7 relative in the cutoff). */
template <typename V>
TARNWICK_ALWAYS_INLINE V tonePrewarp (V J, V invToneRate) noexcept
{
    return filterlaw::prewarp (J * invToneRate);
}

/** ... and its coefficients, designed in double, where a float rounding of a1 to a3 would reach
    1.5e-4 behind strong distortion. */
inline tonefilter::Coefficients<D4> toneCoefficients (F4 prewarped, F4 damping) noexcept
{
    return tonefilter::design (widen (prewarped), widen (damping));
}
#ifdef TARNWICK_LANES_ZMM
/** The same for two samples at once. */
inline tonefilter::Coefficients<D8> toneCoefficients (F8 prewarped, F8 damping) noexcept
{
    return tonefilter::design (widen (prewarped), widen (damping));
}
#endif

/** e^x - 1 for x in -3.1..0 in float lanes: Taylor to degree 7 at x/8, then three doublings
    m -> m (m + 2). Relative error about 4e-7 over the whole range, also near 0, where 1 - e^x
    computed from e^x would lose every digit to cancellation. */
template <typename V>
TARNWICK_ALWAYS_INLINE V expm1Float (V x) noexcept
{
    const V z = x * V (0.125f);
    V p = V (1.0f / 5040.0f);
    p = p * z + V (1.0f / 720.0f);
    p = p * z + V (1.0f / 120.0f);
    p = p * z + V (1.0f / 24.0f);
    p = p * z + V (1.0f / 6.0f);
    p = p * z + V (0.5f);
    p = p * z + V (1.0f);
    V m = p * z;
    m = m * (m + V (2.0f));
    m = m * (m + V (2.0f));
    return m * (m + V (2.0f));
}

/** The one-pole's e^(-2 pi f) - 1 at 1.05 J ... */
template <typename V>
TARNWICK_ALWAYS_INLINE V smootherExpm1 (V J, V invSmootherRate) noexcept
{
    const V f = filterlaw::limitRelative (V (1.05f) * J * invSmootherRate);
    return expm1Float (V (float (-2.0 * pi)) * f);
}

/** ... and its coefficients: e = e^(-2 pi f), b0 = 1 - e, from one expm1 so that b0 / (1 - e),
    the gain at DC, stays 1 to double precision. */
inline void smootherCoefficients (F4 expm1, D4& b0, D4& e) noexcept
{
    const D4 m = widen (expm1);
    e = d4 (1.0) + m;
    b0 = d4 (0.0) - m;
}
#ifdef TARNWICK_LANES_ZMM
inline void smootherCoefficients (F8 expm1, D8& b0, D8& e) noexcept
{
    const D8 m = widen (expm1);
    e = D8 (1.0) + m;
    b0 = D8 (0.0) - m;
}
#endif

/** The one-pole as Biquad::processSample computes it with b1 = b2 = a2 = 0 and a1 = -e: the
    zero terms add nothing, so b0 x + e y1 gives the same number. */
inline F4 smootherProcess (BiquadLanes& f, D4 b0, D4 e, F4 x) noexcept
{
    const D4 in = widen (x);
    D4 y = b0 * in + e * f.y1;
    y = flushTiny (y);
    f.x2 = f.x1;
    f.x1 = in;
    f.y2 = f.y1;
    f.y1 = y;
    return narrow (y);
}
} // namespace TARNWICK_LANES_ISA
} // namespace voicelanes
#endif
