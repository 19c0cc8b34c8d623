#include "engine/VoiceBank.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define TARNWICK_VOICE_LANES 1
#include "engine/VoiceLanes.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

// The fast path renders the four voices in the four lanes of SSE registers. The voices share
// every setting (every parameter reaches all four alike), so one copy of the settings, taken
// from voice 1, drives all lanes; only the sounding state differs per voice. That state lives in
// the DrumVoice objects as before: each render loads it into lanes, runs the block and stores
// it back, so the reference DrumVoice::render and this path can be compared sample for sample.
//
// The oscillators, the pitch, the envelopes and the tone filters repeat the reference's
// arithmetic operation for operation, so they give the same bits. That matters: the phases run
// freely for the life of a voice, and mode E feeds its carrier back into itself, where any
// difference, however small, would grow. Only the steps after the oscillators use their own
// approximations (the one-pole's exponential, the folder's sine, the distortion's tanh), where
// an error of 1e-7 stays 1e-7.

#ifdef TARNWICK_VOICE_LANES
using namespace lanes;

namespace
{
constexpr int L = VoiceBank::numVoices;
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 6.28318530717958647692;
constexpr float tinyOutput = 1.0e-30f;

template <typename Get>
F4 gatherF (DrumVoice* const* v, Get get) noexcept
{
    return { _mm_setr_ps (get (*v[0]), get (*v[1]), get (*v[2]), get (*v[3])) };
}

template <typename Get>
D4 gatherD (DrumVoice* const* v, Get get) noexcept
{
    return { _mm_setr_pd (get (*v[0]), get (*v[1])), _mm_setr_pd (get (*v[2]), get (*v[3])) };
}

template <typename Get>
void scatterF (DrumVoice* const* v, int active, F4 x, Get get) noexcept
{
    alignas (16) float t[4];
    store (t, x);
    for (int i = 0; i < active; ++i)
        get (*v[i]) = t[i];
}

template <typename Get>
void scatterD (DrumVoice* const* v, int active, D4 x, Get get) noexcept
{
    alignas (16) double t[4];
    store (t, x);
    for (int i = 0; i < active; ++i)
        get (*v[i]) = t[i];
}

/** Direct form I in double precision, state per lane, coefficients shared or per lane. */
struct BiquadLanes
{
    D4 b0, b1, b2, a1, a2;
    D4 x1, x2, y1, y2;

    void loadState (DrumVoice* const* v, Biquad DrumVoice::*member) noexcept
    {
        x1 = gatherD (v, [member] (DrumVoice& d) -> double& { return (d.*member).x1; });
        x2 = gatherD (v, [member] (DrumVoice& d) -> double& { return (d.*member).x2; });
        y1 = gatherD (v, [member] (DrumVoice& d) -> double& { return (d.*member).y1; });
        y2 = gatherD (v, [member] (DrumVoice& d) -> double& { return (d.*member).y2; });
    }

    void storeState (DrumVoice* const* v, int active, Biquad DrumVoice::*member) const noexcept
    {
        scatterD (v, active, x1, [member] (DrumVoice& d) -> double& { return (d.*member).x1; });
        scatterD (v, active, x2, [member] (DrumVoice& d) -> double& { return (d.*member).x2; });
        scatterD (v, active, y1, [member] (DrumVoice& d) -> double& { return (d.*member).y1; });
        scatterD (v, active, y2, [member] (DrumVoice& d) -> double& { return (d.*member).y2; });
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
    F4 process (F4 x) noexcept
    {
        const D4 in = widen (x);
        D4 y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        y = select (abs (y) < d4 (Biquad::tinyState), d4 (0.0), y);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return narrow (y);
    }
};

/** Effects filters live inside VoiceEffects; the same helpers reach them through a getter. */
template <typename GetFilter>
void loadFilterState (BiquadLanes& f, DrumVoice* const* v, GetFilter get) noexcept
{
    f.x1 = gatherD (v, [&] (DrumVoice& d) -> double& { return get (d).x1; });
    f.x2 = gatherD (v, [&] (DrumVoice& d) -> double& { return get (d).x2; });
    f.y1 = gatherD (v, [&] (DrumVoice& d) -> double& { return get (d).y1; });
    f.y2 = gatherD (v, [&] (DrumVoice& d) -> double& { return get (d).y2; });
}

template <typename GetFilter>
void storeFilterState (const BiquadLanes& f, DrumVoice* const* v, int active, GetFilter get) noexcept
{
    scatterD (v, active, f.x1, [&] (DrumVoice& d) -> double& { return get (d).x1; });
    scatterD (v, active, f.x2, [&] (DrumVoice& d) -> double& { return get (d).x2; });
    scatterD (v, active, f.y1, [&] (DrumVoice& d) -> double& { return get (d).y1; });
    scatterD (v, active, f.y2, [&] (DrumVoice& d) -> double& { return get (d).y2; });
}

/** HarmonicOscillator, lane by lane: setFrequency then nextSample. */
struct OscillatorLanes
{
    D4 phase;
    F4 previousOutput, frequency, phaseIncrement;
    // Shared.
    F4 halfRate, invSampleRate;
    D4 nyquist;
    float amplitudes[HarmonicOscillator::numHarmonics + 1];

    void load (DrumVoice* const* v, HarmonicOscillator DrumVoice::*member) noexcept
    {
        phase = gatherD (v, [member] (DrumVoice& d) -> double& { return (d.*member).phase; });
        previousOutput = gatherF (v, [member] (DrumVoice& d) -> float& { return (d.*member).previousOutput; });
        frequency = gatherF (v, [member] (DrumVoice& d) -> float& { return (d.*member).frequency; });
        phaseIncrement = gatherF (v, [member] (DrumVoice& d) -> float& { return (d.*member).phaseIncrement; });
        const HarmonicOscillator& o = (*v[0]).*member;
        halfRate = f4 (0.5f * o.sampleRate);
        invSampleRate = f4 (o.invSampleRate);
        nyquist = d4 (0.5 * (double) o.sampleRate);
        std::memcpy (amplitudes, o.amplitudes, sizeof amplitudes);
    }

    void store (DrumVoice* const* v, int active, HarmonicOscillator DrumVoice::*member) const noexcept
    {
        scatterD (v, active, phase, [member] (DrumVoice& d) -> double& { return (d.*member).phase; });
        scatterF (v, active, previousOutput, [member] (DrumVoice& d) -> float& { return (d.*member).previousOutput; });
        scatterF (v, active, frequency, [member] (DrumVoice& d) -> float& { return (d.*member).frequency; });
        scatterF (v, active, phaseIncrement, [member] (DrumVoice& d) -> float& { return (d.*member).phaseIncrement; });
    }

    void setFrequency (F4 hz) noexcept
    {
        hz = hz & (hz > f4 (0.0f));
        hz = select (hz >= halfRate, halfRate, hz);
        phaseIncrement = hz * invSampleRate;
        frequency = hz;
    }

    /** The same polynomial sine evaluated in float lanes, four voices per instruction. Within
        about 3e-7 of nextSample; usable wherever the output does not steer a phase (modes A, C
        and D), since there the difference never accumulates. */
    F4 nextSampleFloat() noexcept
    {
        const F4 thetaF = narrow (phase * d4 (twoPi));
        const D4 f = widen (frequency);
        F4 sum = f4 (0.0f);
        for (int h = 1; h <= HarmonicOscillator::numHarmonics; h += 2)
        {
            const D4 hd = d4 ((double) h);
            const F4 below = narrowMask (hd * f < nyquist);
            if (bits (below) == 0)
                break;
            const F4 x = f4 ((float) h) * thetaF;
            const __m128i k = _mm_cvttps_epi32 ((x * f4 ((float) (1.0 / pi)) + f4 (0.5f)).v);
            const F4 kf { _mm_cvtepi32_ps (k) };
            const F4 r = (x - kf * f4 (3.140625f)) - kf * f4 (9.67653589793e-4f);
            const F4 r2 = r * r;
            const F4 sv = r * (f4 (0.9996919862959676f) + r2 * (f4 (-0.1652891139701474f) + r2 * f4 (0.0073524681968701175f)));
            const __m128i sign = _mm_slli_epi32 (k, 31);
            const F4 sine { _mm_xor_ps (sv.v, _mm_castsi128_ps (sign)) };
            sum = sum + ((f4 (amplitudes[h]) * sine) & below);
        }

        return advanceAndLimit (sum);
    }

    /** Both sine paths end alike: advance the phase, then the slew limit against the last output. */
    F4 advanceAndLimit (F4 sum) noexcept
    {
        phase = phase + widen (phaseIncrement);
        phase = select (phase >= d4 (1.0), phase - d4 (1.0), phase);

        const F4 m = f4 (0.001f) * frequency;
        const F4 up = previousOutput + m, down = previousOutput - m;
        sum = select (sum > up, up, select (sum < down, down, sum));
        previousOutput = sum;
        return sum;
    }

    F4 nextSample() noexcept
    {
        const D4 theta = widen (narrow (phase * d4 (twoPi)));
        const D4 f = widen (frequency);
        F4 sum = f4 (0.0f);
        for (int h = 1; h <= HarmonicOscillator::numHarmonics; h += 2)
        {
            const D4 hd = d4 ((double) h);
            const F4 below = narrowMask (hd * f < nyquist);
            if (bits (below) == 0)
                break; // every lane has reached half the rate
            // HarmonicOscillator::fastSin: x >= 0 here, so truncation is the floor.
            const D4 x = hd * theta;
            const D4 y = x * d4 (1.0 / pi) + d4 (0.5);
            const __m128i kLo = _mm_cvttpd_epi32 (y.lo), kHi = _mm_cvttpd_epi32 (y.hi);
            const D4 kd { _mm_cvtepi32_pd (kLo), _mm_cvtepi32_pd (kHi) };
            const D4 r = x - kd * d4 (pi);
            const D4 r2 = r * r;
            const D4 s = r * (d4 (0.9996919862959676) + r2 * (d4 (-0.1652891139701474) + r2 * d4 (0.0073524681968701175)));
            // The parity of k into the sign bit: shifting left by 31 keeps only bit 0.
            const __m128i sign = _mm_slli_epi32 (_mm_unpacklo_epi64 (kLo, kHi), 31);
            const F4 sine { _mm_xor_ps (narrow (s).v, _mm_castsi128_ps (sign)) };
            sum = sum + ((f4 (amplitudes[h]) * sine) & below);
        }

        return advanceAndLimit (sum);
    }
};

/** DecayEnvelope::next, lane by lane. */
struct EnvelopeLanes
{
    F4 value, smoothed, multiplier;
    bool attackRamp = false;

    void load (DrumVoice* const* v, DecayEnvelope DrumVoice::*member) noexcept
    {
        value = gatherF (v, [member] (DrumVoice& d) -> float& { return (d.*member).value; });
        smoothed = gatherF (v, [member] (DrumVoice& d) -> float& { return (d.*member).smoothed; });
        multiplier = gatherF (v, [member] (DrumVoice& d) -> float& { return (d.*member).multiplier; });
        attackRamp = ((*v[0]).*member).attackRamp;
    }

    void store (DrumVoice* const* v, int active, DecayEnvelope DrumVoice::*member) const noexcept
    {
        scatterF (v, active, value, [member] (DrumVoice& d) -> float& { return (d.*member).value; });
        scatterF (v, active, smoothed, [member] (DrumVoice& d) -> float& { return (d.*member).smoothed; });
    }

    F4 next() noexcept
    {
        const F4 c = value;
        F4 s = c;
        if (attackRamp)
        {
            F4 ramp = narrow (widen (smoothed) * d4 (1.002) + d4 (0.002));
            ramp = select (ramp > c, c, ramp);
            s = select (c > smoothed, ramp, c);
        }
        smoothed = s;
        const F4 v = c * multiplier;
        value = select (v < f4 (DecayEnvelope::tinyValue), f4 (0.0f), v);
        return s;
    }
};

inline F4 pitchToHz (F4 pitch) noexcept
{
    return narrow (d4 (440.0) * lanes::exp2 ((widen (pitch) - d4 (69.0)) / d4 (12.0), voicemath::exp2Coefficients, voicemath::exp2Table));
}

inline F4 clamp01 (F4 x) noexcept
{
    return select (x > f4 (0.0f), select (x < f4 (1.0f), x, f4 (1.0f)), f4 (0.0f));
}

/** e^x for the one-pole coefficient, x in -3.1..0: Taylor to degree 10 at x/8, squared three
    times; within 1e-11 relative of the library's exp (it only shapes a filter, where a last-bit
    difference stays a last-bit difference). */
inline D4 expApprox (D4 x) noexcept
{
    const D4 z = x * d4 (0.125);
    D4 p = d4 (2.755731922398589e-07);
    p = p * z + d4 (2.755731922398589e-06);
    p = p * z + d4 (2.48015873015873e-05);
    p = p * z + d4 (0.0001984126984126984);
    p = p * z + d4 (0.001388888888888889);
    p = p * z + d4 (0.008333333333333333);
    p = p * z + d4 (0.041666666666666664);
    p = p * z + d4 (0.16666666666666666);
    p = p * z + d4 (0.5);
    p = p * z + d4 (1.0);
    p = p * z + d4 (1.0);
    p = p * p;
    p = p * p;
    return p * p;
}

/** sin of floats in float lanes: reduction by a three-part pi (exact for the folder's arguments,
    |x| below 1e4), Taylor to r^11 on [-pi/2, pi/2]: within 1.2e-7 of the library's sine. */
inline F4 sinFloat (F4 x) noexcept
{
    const __m128i k = _mm_cvtps_epi32 ((x * f4 ((float) (1.0 / pi))).v); // nearest
    const F4 kf { _mm_cvtepi32_ps (k) };
    const F4 r = ((x - kf * f4 (3.140625f)) - kf * f4 (9.67025756835937500e-4f)) - kf * f4 (6.27711415290832519531e-7f);
    const F4 r2 = r * r;
    F4 p = f4 (-2.5052108385441720e-8f);
    p = p * r2 + f4 (2.7557319223985893e-6f);
    p = p * r2 + f4 (-1.9841269841269841e-4f);
    p = p * r2 + f4 (8.3333333333333333e-3f);
    p = p * r2 + f4 (-1.6666666666666667e-1f);
    const F4 sv = r + r * r2 * p;
    const __m128i sign = _mm_slli_epi32 (k, 31);
    return { _mm_xor_ps (sv.v, _mm_castsi128_ps (sign)) };
}

/** tanh of floats in float lanes, as 1 - 2 / (e^2x + 1): within 2e-7 (absolute) of the library's. */
inline F4 tanhFloat (F4 x) noexcept
{
    x = max (min (x, f4 (9.0f)), f4 (-9.0f));
    const F4 y = x * f4 (2.8853900817779268f); // 2x log2(e)
    const __m128i n = _mm_cvtps_epi32 (y.v);
    const F4 f = y - F4 { _mm_cvtepi32_ps (n) }; // |f| <= 0.5
    F4 p = f4 (1.5403530393381609e-4f);
    p = p * f + f4 (1.3333558146428443e-3f);
    p = p * f + f4 (9.6181291076284772e-3f);
    p = p * f + f4 (5.5504108664821580e-2f);
    p = p * f + f4 (2.4022650695910071e-1f);
    p = p * f + f4 (6.9314718055994531e-1f);
    p = p * f + f4 (1.0f);
    const F4 scale { _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23)) };
    const F4 e = p * scale;
    return f4 (1.0f) - f4 (2.0f) / (e + f4 (1.0f));
}

/** Biquad::updateCoefficients of the resonant low-pass at J (on the doubled scale), lane by lane. */
inline void toneCoefficients (F4 J, D4 toneRate, D4 invQ, D4& b0, D4& a1, D4& a2) noexcept
{
    D4 f = widen (J) / toneRate;
    f = select (f >= d4 (Biquad::minRelativeFrequency), f, d4 (Biquad::minRelativeFrequency));
    f = select (f > d4 (Biquad::maxRelativeFrequency), d4 (Biquad::maxRelativeFrequency), f);
    const D4 t = d4 (2.0) * f;
    const D4 oneMinusT2 = d4 (1.0) - t * t;
    const D4 kk = t * (d4 (0.31583526) + d4 (1.27365776) / oneMinusT2 - d4 (0.0187108) * oneMinusT2);
    const D4 k2 = kk * kk;
    const D4 kq = kk * invQ; // a product where the filter has a quotient: 1e-16 apart
    const D4 norm = d4 (1.0) / (d4 (1.0) + kq + k2);
    b0 = k2 * norm;
    a1 = d4 (2.0) * (k2 - d4 (1.0)) * norm;
    a2 = (d4 (1.0) - kq + k2) * norm;
}

/** ... and of the one-pole at 1.05 J: b0 = 1 - e, a1 = -e. */
inline void smootherCoefficients (F4 J, D4 smootherRate, D4& b0, D4& e) noexcept
{
    D4 f = widen (narrow (d4 (1.05) * widen (J))) / smootherRate;
    f = select (f >= d4 (Biquad::minRelativeFrequency), f, d4 (Biquad::minRelativeFrequency));
    f = select (f > d4 (Biquad::maxRelativeFrequency), d4 (Biquad::maxRelativeFrequency), f);
    e = expApprox (d4 (-2.0 * pi) * f);
    b0 = d4 (1.0) - e;
}

/** The one-pole as Biquad::processSample computes it with b1 = b2 = a2 = 0 and a1 = -e: the
    zero terms add nothing, so b0 x + e y1 gives the same number. */
inline F4 smootherProcess (BiquadLanes& f, D4 b0, D4 e, F4 x) noexcept
{
    const D4 in = widen (x);
    D4 y = b0 * in + e * f.y1;
    y = select (abs (y) < d4 (Biquad::tinyState), d4 (0.0), y);
    f.x2 = f.x1;
    f.x1 = in;
    f.y2 = f.y1;
    f.y1 = y;
    return narrow (y);
}

/** Per-block settings shared by every lane, read from voice 1. */
struct Shared
{
    int mode;
    bool sweepUp, lfoTriangle, click;
    double lfoIncrement;
    float sweepRange, lfoDepth, noiseGain, envelopeRange;
    float freqB, modB, freqC, freqD, egD, freqE, modE, feedbackE;
    float shToFilter, width, lfoToFilter;
    double toneRate, smootherRate, toneQ;
};

struct Block
{
    alignas (16) float work[VoiceBank::maxRenderSamples][L];
    alignas (16) float noise[VoiceBank::maxRenderSamples][L];
};

template <int mode>
void synthesise (DrumVoice* const* v, int active, const Shared& sh, Block& block, int count) noexcept
{
    OscillatorLanes oscA, oscB;
    oscA.load (v, &DrumVoice::oscillatorA);
    oscB.load (v, &DrumVoice::oscillatorB);
    EnvelopeLanes sweep, amp, clickEnv;
    sweep.load (v, &DrumVoice::sweepEnvelope);
    amp.load (v, &DrumVoice::ampEnvelope);
    clickEnv.load (v, &DrumVoice::clickEnvelope);
    BiquadLanes tone, smoother, lfoSmoother, output;
    tone.loadState (v, &DrumVoice::toneFilter);
    smoother.loadState (v, &DrumVoice::toneSmoother);
    lfoSmoother.loadState (v, &DrumVoice::lfoSmoother);
    lfoSmoother.setCoefficients (v[0]->lfoSmoother);
    output.loadState (v, &DrumVoice::outputFilter);
    output.setCoefficients (v[0]->outputFilter);

    D4 lfoPhase = gatherD (v, [] (DrumVoice& d) -> double& { return d.lfo.phase; });
    F4 lfoValue = gatherF (v, [] (DrumVoice& d) -> float& { return d.lfoValue; });
    F4 lamp = gatherF (v, [] (DrumVoice& d) -> float& { return d.lfoLampLevel; });
    F4 feedbackMemory = gatherF (v, [] (DrumVoice& d) -> float& { return d.feedbackMemory; });

    // Constant for the block: the held value, the velocity gain and the fixed part of the pitch
    // (summed in the reference's order, so the per-sample sum rounds the same way).
    alignas (16) float held[L], gain[L];
    alignas (16) double pitchFixed[L], pitchHeld[L];
    for (int i = 0; i < L; ++i)
    {
        const DrumVoice& d = *v[i];
        held[i] = d.sampleAndHoldOn ? d.sampleAndHoldValue : 0.0f;
        gain[i] = d.velocityGain();
        pitchFixed[i] = ((double) d.tune * 0.8 + 0.2) * 123.0 + (double) d.notePitch * (double) d.noteOffset
                        + (double) d.pitchBendRange * (double) d.pitchBend;
        pitchHeld[i] = (double) held[i] * 24.0 * (double) d.shToPitch;
    }
    const F4 s = load (held), g = load (gain);
    const D4 fixed = load (pitchFixed), heldPitch = load (pitchHeld);
    const D4 sweepRange = d4 ((double) sh.sweepRange), lfoDepth = d4 ((double) sh.lfoDepth);

    // The filter's envelope amount depends on the LFO only through L: with a square LFO (or no
    // LFO route) it takes at most two values per lane, computed here with the reference's pow.
    const bool perSampleOpening = sh.lfoTriangle && sh.lfoToFilter != 0.0f;
    alignas (16) float openingLow[L], openingHigh[L];
    for (int i = 0; i < L; ++i)
    {
        auto opening = [&] (float lfo)
        {
            float c = held[i] * sh.shToFilter + sh.width + lfo * sh.lfoToFilter;
            c = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
            return (std::pow (10.0f, 3.0f * c) - 1.0f) / 999.0f;
        };
        openingLow[i] = opening (-1.0f);
        openingHigh[i] = opening (1.0f);
    }
    const F4 openLow = load (openingLow), openHigh = load (openingHigh);

    const D4 toneRate = d4 (sh.toneRate), smootherRate = d4 (sh.smootherRate), invQ = d4 (1.0 / sh.toneQ);
    const F4 envelopeRange = f4 (sh.envelopeRange);

    // Two passes: first everything that does not depend on the filters' memory (oscillators,
    // envelopes, the cutoff and the coefficients), where the processor can overlap the long
    // arithmetic of neighbouring samples; then the three filters, whose recursions are short.
    alignas (16) float signal[VoiceBank::maxRenderSamples][L], amplitude[VoiceBank::maxRenderSamples][L],
        lfoOut[VoiceBank::maxRenderSamples][L];
    alignas (16) double toneB0[VoiceBank::maxRenderSamples][L], toneA1[VoiceBank::maxRenderSamples][L],
        toneA2[VoiceBank::maxRenderSamples][L], smootherB0[VoiceBank::maxRenderSamples][L], smootherE[VoiceBank::maxRenderSamples][L];

    for (int n = 0; n < count; ++n)
    {
        const F4 w = sweep.next();
        const F4 d = sh.sweepUp ? f4 (1.0f) - w : -(f4 (1.0f) - w);

        const D4 p = lfoPhase;
        const D4 firstHalf = p < d4 (0.5);
        F4 lfo;
        if (sh.lfoTriangle)
        {
            const D4 tri = select (firstHalf, d4 (2.0) * p, d4 (2.0) - d4 (2.0) * p);
            lfo = narrow (d4 (2.0) * tri - d4 (1.0));
        }
        else
        {
            lfo = select (narrowMask (firstHalf), f4 (-1.0f), f4 (1.0f));
        }
        lfoPhase = lfoPhase + d4 (sh.lfoIncrement);
        lfoPhase = select (lfoPhase >= d4 (1.0), lfoPhase - d4 (1.0), lfoPhase);
        lfoValue = lfo;
        store (lfoOut[n], lfo);

        const D4 pitch = fixed + widen (d) * sweepRange + widen (lfo) * d4 (20.5) * lfoDepth + heldPitch;
        F4 u = narrow (pitch);
        u = min (max (u, f4 (0.0f)), f4 (127.0f)); // NaN gives 0

        const F4 e = amp.next();
        const F4 k = clickEnv.next();
        const F4 a = e * g;
        const F4 noise = load (block.noise[n]);
        const F4 hz = pitchToHz (u);

        F4 F;
        if constexpr (mode == 0)
        {
            oscA.setFrequency (hz);
            F = oscA.nextSampleFloat();
        }
        else if constexpr (mode == 1)
        {
            oscA.setFrequency (hz);
            const F4 A = oscA.nextSample();
            oscB.setFrequency (pitchToHz (u + f4 (sh.freqB) + f4 (sh.modB) * A));
            F = oscB.nextSample();
        }
        else if constexpr (mode == 2)
        {
            oscA.setFrequency (hz);
            const F4 A = oscA.nextSampleFloat();
            oscB.setFrequency (pitchToHz (u + f4 (sh.freqC)));
            F = f4 (0.5f) * A + oscB.nextSampleFloat();
        }
        else if constexpr (mode == 3)
        {
            const F4 rise = f4 (sh.egD) * a;
            oscA.setFrequency (pitchToHz (u + rise));
            const F4 A = oscA.nextSampleFloat();
            oscB.setFrequency (pitchToHz (u + f4 (sh.freqD) + rise));
            F = A + oscB.nextSampleFloat();
        }
        else if constexpr (mode == 4)
        {
            oscA.setFrequency (hz);
            const F4 A = oscA.nextSample();
            oscB.setFrequency (pitchToHz (u + f4 (sh.freqE) + f4 (sh.modE) * A + f4 (sh.feedbackE) * feedbackMemory));
            F = oscB.nextSample();
            feedbackMemory = F;
        }
        else
        {
            F = noise;
        }

        if constexpr (mode != 5)
            F = F + noise * f4 (sh.noiseGain);
        if (sh.click)
            F = F + min (max (f4 (100.0f) * noise, f4 (-1.0f)), f4 (1.0f)) * k;

        F4 opening;
        if (perSampleOpening)
        {
            const F4 c = clamp01 (s * f4 (sh.shToFilter) + f4 (sh.width) + lfo * f4 (sh.lfoToFilter));
            const F4 pow10 = narrow (lanes::exp2 (widen (f4 (3.0f) * c) * d4 (3.3219280948873622), voicemath::exp2Coefficients, voicemath::exp2Table));
            opening = (pow10 - f4 (1.0f)) / f4 (999.0f);
        }
        else
        {
            opening = select (lfo < f4 (0.0f), openLow, openHigh);
        }
        F4 J = opening * (sqrt (a) * a) * envelopeRange + (f4 (1.5f) * hz + f4 (80.0f));
        J = select (J <= f4 (18500.0f), J, f4 (18500.0f));

        D4 b0, a1, a2, sb0, se;
        toneCoefficients (J, toneRate, invQ, b0, a1, a2);
        smootherCoefficients (J, smootherRate, sb0, se);
        store (toneB0[n], b0);
        store (toneA1[n], a1);
        store (toneA2[n], a2);
        store (smootherB0[n], sb0);
        store (smootherE[n], se);
        store (signal[n], F);
        store (amplitude[n], a);
    }

    for (int n = 0; n < count; ++n)
    {
        lamp = lfoSmoother.process (load (lfoOut[n]));

        tone.b0 = load (toneB0[n]);
        tone.b1 = d4 (2.0) * tone.b0;
        tone.b2 = tone.b0;
        tone.a1 = load (toneA1[n]);
        tone.a2 = load (toneA2[n]);
        const F4 toned = tone.process (load (signal[n]));

        const F4 y = smootherProcess (smoother, load (smootherB0[n]), load (smootherE[n]), toned);
        store (block.work[n], output.process (y * load (amplitude[n])));
    }
    oscA.store (v, active, &DrumVoice::oscillatorA);
    oscB.store (v, active, &DrumVoice::oscillatorB);
    sweep.store (v, active, &DrumVoice::sweepEnvelope);
    amp.store (v, active, &DrumVoice::ampEnvelope);
    clickEnv.store (v, active, &DrumVoice::clickEnvelope);
    tone.storeState (v, active, &DrumVoice::toneFilter);
    smoother.storeState (v, active, &DrumVoice::toneSmoother);
    lfoSmoother.storeState (v, active, &DrumVoice::lfoSmoother);
    output.storeState (v, active, &DrumVoice::outputFilter);
    scatterD (v, active, lfoPhase, [] (DrumVoice& dv) -> double& { return dv.lfo.phase; });
    scatterF (v, active, lfoValue, [] (DrumVoice& dv) -> float& { return dv.lfoValue; });
    scatterF (v, active, lamp, [] (DrumVoice& dv) -> float& { return dv.lfoLampLevel; });
    scatterF (v, active, feedbackMemory, [] (DrumVoice& dv) -> float& { return dv.feedbackMemory; });
}

/** VoiceEffects::process and the output gain, lane by lane, in place on the work block. */
void applyEffects (DrumVoice* const* v, int active, Block& block, int count) noexcept
{
    const VoiceEffects& fx = v[0]->effects;
    BiquadLanes hiPass, lowShelf, highShelf;
    loadFilterState (hiPass, v, [] (DrumVoice& d) -> Biquad& { return d.effects.hiPass; });
    loadFilterState (lowShelf, v, [] (DrumVoice& d) -> Biquad& { return d.effects.lowShelf; });
    loadFilterState (highShelf, v, [] (DrumVoice& d) -> Biquad& { return d.effects.highShelf; });
    hiPass.setCoefficients (fx.hiPass);
    lowShelf.setCoefficients (fx.lowShelf);
    highShelf.setCoefficients (fx.highShelf);

    for (int n = 0; n < count; ++n)
        store (block.work[n], hiPass.process (load (block.work[n])));

    if (fx.fold > 0.0f)
    {
        const D4 gain = d4 ((double) (fx.fold * fx.fold * 15.0f) + 0.5);
        for (int n = 0; n < count; ++n)
            store (block.work[n], sinFloat (narrow (widen (load (block.work[n])) * gain)));
    }

    if (fx.distort > 0.0f)
    {
        const F4 drive = f4 (15.0f * fx.distort * fx.distort + 1.0f);
        for (int n = 0; n < count; ++n)
            store (block.work[n], tanhFloat (drive * load (block.work[n])));
    }

    if (fx.reduxStep < 1.0f)
    {
        F4 phase = gatherF (v, [] (DrumVoice& d) -> float& { return d.effects.reduxPhase; });
        F4 hold = gatherF (v, [] (DrumVoice& d) -> float& { return d.effects.reduxHold; });
        const F4 step = f4 (fx.reduxStep > 0.0f ? fx.reduxStep : 0.0f);
        for (int n = 0; n < count; ++n)
        {
            phase = phase + step;
            const F4 wrap = phase >= f4 (1.0f);
            hold = select (wrap, load (block.work[n]), hold);
            phase = select (wrap, phase - f4 (1.0f), phase);
            store (block.work[n], hold);
        }
        scatterF (v, active, phase, [] (DrumVoice& d) -> float& { return d.effects.reduxPhase; });
        scatterF (v, active, hold, [] (DrumVoice& d) -> float& { return d.effects.reduxHold; });
    }

    // A shelf at exactly 0 dB has b = a and passes every float unchanged (its double state
    // differs from its input by about 1e-16), so it is skipped and its memory kept as an exact
    // pass-through holds it.
    const bool lowFlat = fx.lowShelf.gainDb == 0.0f, highFlat = fx.highShelf.gainDb == 0.0f;
    auto passThrough = [] (BiquadLanes& f, F4 x) noexcept
    {
        const D4 in = widen (x);
        f.x2 = f.x1;
        f.x1 = in;
        f.y2 = f.y1;
        f.y1 = in;
        return x;
    };
    const F4 outputGain = f4 (v[0]->outputGain);
    for (int n = 0; n < count; ++n)
    {
        F4 y = load (block.work[n]);
        y = lowFlat ? passThrough (lowShelf, y) : lowShelf.process (y);
        y = highFlat ? passThrough (highShelf, y) : highShelf.process (y);
        store (block.work[n], y * outputGain);
    }

    storeFilterState (hiPass, v, active, [] (DrumVoice& d) -> Biquad& { return d.effects.hiPass; });
    storeFilterState (lowShelf, v, active, [] (DrumVoice& d) -> Biquad& { return d.effects.lowShelf; });
    storeFilterState (highShelf, v, active, [] (DrumVoice& d) -> Biquad& { return d.effects.highShelf; });
}
} // namespace
#endif

VoiceBank::VoiceBank()
{
    for (auto& a : activity)
        a.store (0.0f, std::memory_order_relaxed);
    for (auto& l : lfoLamps)
        l.store (0.0f, std::memory_order_relaxed);
}

void VoiceBank::setSampleRate (int rate)
{
    wake();
    for (auto& z : delayZeroRun)
        z = { 0, 0 };
    for (auto& v : voices)
        v.setSampleRate (rate);
    publishLamps();
}

void VoiceBank::setParameter (int index, double x) noexcept
{
    wake();
    for (auto& v : voices)
        v.setParameter (index, x);
}

void VoiceBank::trigger (int voiceIndex, int note, float velocity) noexcept
{
    if (voiceIndex < 0 || voiceIndex >= numVoices)
        return;
    wake();
    voices[(size_t) voiceIndex].trigger (note, velocity);
    publishLamps();
}

void VoiceBank::setPitchBend (float bend) noexcept
{
    if (! std::isfinite (bend))
        return;
    if (bend != voices[0].pitchBend)
        wake();
    for (auto& v : voices)
        v.pitchBend = bend;
}

void VoiceBank::setTempo (float bpm) noexcept
{
    for (auto& v : voices)
        if (v.delay.tempo != bpm)
            v.delay.setTempo (bpm);
}

void VoiceBank::reset() noexcept
{
    wake();
    for (auto& v : voices)
        v.reset();
}

void VoiceBank::restart() noexcept
{
    parked = false;
    parkedVoices = 0;
    parkedSamples = 0;
    for (auto& z : delayZeroRun)
        z = { 0, 0 };
    for (auto& v : voices)
        v.restart();
    publishLamps();
}

void VoiceBank::renderReference (float* left, float* right, int count, bool allVoices) noexcept
{
    if (count <= 0)
        return;
    wake();
    count = std::min (count, maxRenderSamples);

    float l[maxRenderSamples], r[maxRenderSamples];
    voices[0].render (left, right, count);
    if (allVoices)
    {
        for (int v = 1; v < numVoices; ++v)
        {
            voices[(size_t) v].render (l, r, count);
            for (int i = 0; i < count; ++i)
            {
                left[i] += l[i];
                right[i] += r[i];
            }
        }
    }
    publishLamps();
}

#ifdef TARNWICK_VOICE_LANES
namespace
{
/** What synthesise<mode> computes for a voice that is exactly silent (amplitude and click at
    zero, pitch standing still) when only the oscillators and tone filters matter: the same
    oscillator and filter arithmetic, the cutoff and coefficients computed once since they do not
    move. Used to rebuild the tone filters' memory when an idle bank wakes. */
template <int mode>
void replaySilent (DrumVoice* const* v, int active, const Shared& sh, const Block& block, int count) noexcept
{
    OscillatorLanes oscA, oscB;
    oscA.load (v, &DrumVoice::oscillatorA);
    oscB.load (v, &DrumVoice::oscillatorB);
    BiquadLanes tone, smoother;
    tone.loadState (v, &DrumVoice::toneFilter);
    smoother.loadState (v, &DrumVoice::toneSmoother);

    alignas (16) float pitchLanes[L];
    for (int i = 0; i < L; ++i)
    {
        const DrumVoice& d = *v[i];
        const float held = d.sampleAndHoldOn ? d.sampleAndHoldValue : 0.0f;
        const float w = d.sweepEnvelope.smoothed;
        const float dTerm = d.sweepUp ? 1.0f - w : -(1.0f - w);
        const double fixed = ((double) d.tune * 0.8 + 0.2) * 123.0 + (double) d.notePitch * (double) d.noteOffset
                             + (double) d.pitchBendRange * (double) d.pitchBend;
        // The LFO term is L x 20.5 x 0 (parking needs no LFO depth): a signed zero, no change.
        const double pitch = fixed + (double) dTerm * (double) sh.sweepRange + 0.0 + (double) held * 24.0 * (double) d.shToPitch;
        float u = (float) pitch;
        pitchLanes[i] = u > 0.0f ? (u < 127.0f ? u : 127.0f) : 0.0f;
    }
    const F4 u = load (pitchLanes);
    const F4 hz = pitchToHz (u);
    if constexpr (mode == 0)
        oscA.setFrequency (hz);
    else if constexpr (mode == 2)
    {
        oscA.setFrequency (hz);
        oscB.setFrequency (pitchToHz (u + f4 (sh.freqC)));
    }
    else if constexpr (mode == 3)
    {
        const F4 rise = f4 (sh.egD) * f4 (0.0f);
        oscA.setFrequency (pitchToHz (u + rise));
        oscB.setFrequency (pitchToHz (u + f4 (sh.freqD) + rise));
    }

    // With the amplitude at zero the cutoff is its floor alone.
    F4 J = f4 (1.5f) * hz + f4 (80.0f);
    J = select (J <= f4 (18500.0f), J, f4 (18500.0f));
    D4 b0, a1, a2, sb0, se;
    toneCoefficients (J, d4 (sh.toneRate), d4 (1.0 / sh.toneQ), b0, a1, a2);
    smootherCoefficients (J, d4 (sh.smootherRate), sb0, se);
    tone.b0 = b0;
    tone.b1 = d4 (2.0) * b0;
    tone.b2 = b0;
    tone.a1 = a1;
    tone.a2 = a2;

    for (int n = 0; n < count; ++n)
    {
        const F4 noise = load (block.noise[n]);
        F4 F;
        if constexpr (mode == 0)
            F = oscA.nextSampleFloat();
        else if constexpr (mode == 2)
        {
            const F4 A = oscA.nextSampleFloat();
            F = f4 (0.5f) * A + oscB.nextSampleFloat();
        }
        else if constexpr (mode == 3)
        {
            const F4 A = oscA.nextSampleFloat();
            F = A + oscB.nextSampleFloat();
        }
        else
            F = noise;
        if constexpr (mode != 5)
            F = F + noise * f4 (sh.noiseGain);
        smootherProcess (smoother, sb0, se, tone.process (F));
    }

    oscA.store (v, active, &DrumVoice::oscillatorA);
    oscB.store (v, active, &DrumVoice::oscillatorB);
    tone.storeState (v, active, &DrumVoice::toneFilter);
    smoother.storeState (v, active, &DrumVoice::toneSmoother);
}

void prepareNoise (DrumVoice* const* v, int active, Block& block, int count) noexcept
{
    // One draw per voice and sample. Voices rendered together from the start draw the same
    // sequence, so one generator often serves all lanes.
    bool sameNoise = true;
    for (int i = 1; i < active; ++i)
        sameNoise = sameNoise && v[i]->noise.state == v[0]->noise.state;
    if (sameNoise)
    {
        NoiseGenerator g = v[0]->noise;
        for (int n = 0; n < count; ++n)
            store (block.noise[n], f4 (g.next()));
        for (int i = 0; i < active; ++i)
            v[i]->noise.state = g.state;
        return;
    }
    for (int i = 0; i < L; ++i)
    {
        NoiseGenerator g = v[i]->noise;
        for (int n = 0; n < count; ++n)
            block.noise[n][i] = g.next();
        if (i < active)
            v[i]->noise.state = g.state;
    }
}

Shared sharedSettings (const DrumVoice& d) noexcept
{
    Shared sh;
    sh.mode = d.mode;
    sh.sweepUp = d.sweepUp;
    sh.lfoTriangle = d.lfoTriangle;
    sh.click = ! d.ampEnvelope.attackRamp;
    sh.lfoIncrement = (double) d.lfo.phaseIncrement;
    sh.sweepRange = d.sweepRange;
    sh.lfoDepth = d.lfoDepth;
    sh.noiseGain = d.noiseGain;
    sh.envelopeRange = d.mode == 5 ? 2500.0f : 6000.0f;
    sh.freqB = d.freqB;
    sh.modB = d.modB;
    sh.freqC = d.freqC;
    sh.freqD = d.freqD;
    sh.egD = d.egD;
    sh.freqE = d.freqE;
    sh.modE = d.modE;
    sh.feedbackE = d.feedbackE;
    sh.shToFilter = d.shToFilter;
    sh.width = d.width;
    sh.lfoToFilter = d.lfoToFilter;
    sh.toneRate = (double) d.toneFilter.sampleRate;
    sh.smootherRate = (double) d.toneSmoother.sampleRate;
    sh.toneQ = (double) d.toneFilter.q;
    return sh;
}

void synthesiseBlock (DrumVoice* const* v, int active, Block& block, int count) noexcept
{
    prepareNoise (v, active, block, count);
    const Shared sh = sharedSettings (*v[0]);
    switch (sh.mode)
    {
        case 0: synthesise<0> (v, active, sh, block, count); break;
        case 1: synthesise<1> (v, active, sh, block, count); break;
        case 2: synthesise<2> (v, active, sh, block, count); break;
        case 3: synthesise<3> (v, active, sh, block, count); break;
        case 4: synthesise<4> (v, active, sh, block, count); break;
        default: synthesise<5> (v, active, sh, block, count); break;
    }
}

bool isClear (const Biquad& f) noexcept
{
    return f.x1 == 0.0 && f.x2 == 0.0 && f.y1 == 0.0 && f.y2 == 0.0;
}

/** The affine map of n noise draws, state -> (m state + c) mod 2^31, by repeated squaring. */
void skipNoise (NoiseGenerator& g, long long n) noexcept
{
    std::uint32_t m = (std::uint32_t) g.multiplier, c = (std::uint32_t) g.increment;
    std::uint32_t totalM = 1, totalC = 0;
    while (n > 0)
    {
        if (n & 1)
        {
            totalM = totalM * m;
            totalC = totalC * m + c;
        }
        c = c * m + c;
        m = m * m;
        n >>= 1;
    }
    g.state = (std::uint32_t) ((std::uint32_t) g.state * totalM + totalC) & 0x7fffffffu;
}

void advancePhase (double& phase, float increment, long long n) noexcept
{
    const double p = phase + (double) n * (double) increment;
    phase = p - std::floor (p);
    if (phase >= 1.0)
        phase -= 1.0;
}

void decayEnvelope (DecayEnvelope& e, long long n) noexcept
{
    if (e.value == 0.0f || n <= 0)
        return;
    const double m = std::pow ((double) e.multiplier, (double) (n - 1));
    float previous = (float) ((double) e.value * m);
    float value = previous * e.multiplier;
    if (previous < DecayEnvelope::tinyValue)
        previous = 0.0f;
    if (value < DecayEnvelope::tinyValue)
        value = 0.0f;
    e.smoothed = previous;
    e.value = value;
}
} // namespace

bool VoiceBank::canPark (int active) const noexcept
{
    const DrumVoice& d = voices[0];
    // Modes whose pitch stands still once the amplitude is zero (B and E modulate their
    // carrier with oscillator output, which keeps moving).
    if (! (d.mode == 0 || d.mode == 2 || d.mode == 3 || d.mode == 5) || d.lfoDepth != 0.0f)
        return false;
    for (int i = 0; i < active; ++i)
    {
        const DrumVoice& v = voices[(size_t) i];
        if (v.ampEnvelope.value != 0.0f || v.ampEnvelope.smoothed != 0.0f || v.clickEnvelope.value != 0.0f
            || v.clickEnvelope.smoothed != 0.0f || ! isClear (v.outputFilter))
            return false;
        if (d.sweepRange != 0.0f && (v.sweepEnvelope.value != 0.0f || v.sweepEnvelope.smoothed != 0.0f))
            return false;
    }
    return true;
}

void VoiceBank::wake() noexcept
{
    if (! parked)
        return;
    parked = false;
    const int active = parkedVoices;
    const long long skipped = parkedSamples;
    parkedSamples = 0;
    if (skipped <= 0)
        return;

    // The tone filters remember about 16 of their time constants at most: replay that much
    // (their lowest cutoff, with the amplitude at zero, is 1.5 x P(u) + 80 on the doubled scale).
    long long replay = 64;
    for (int i = 0; i < active; ++i)
    {
        const DrumVoice& v = voices[(size_t) i];
        const double held = v.sampleAndHoldOn ? v.sampleAndHoldValue : 0.0f;
        const double pitch = ((double) v.tune * 0.8 + 0.2) * 123.0 + (double) v.notePitch * (double) v.noteOffset
                             + (double) v.pitchBendRange * (double) v.pitchBend + (v.sweepUp ? 1.0 : -1.0) * (double) v.sweepRange
                             + held * 24.0 * (double) v.shToPitch;
        const float u = std::clamp ((float) pitch, 0.0f, 127.0f);
        const double J = std::min (18500.0, 1.5 * (double) DrumVoice::pitchToHz (u) + 80.0);
        replay = std::max (replay, (long long) (16.0 * (double) v.sampleRate * 3.2 / (pi * J)) + 64);
    }
    replay = std::min (replay, skipped);
    const long long ahead = skipped - replay;

    for (int i = 0; i < active; ++i)
    {
        DrumVoice& v = voices[(size_t) i];
        if (ahead > 0)
        {
            // Phases in closed form up to the start of the replay, at the frequencies the
            // synthesis sets on every silent sample (the same arithmetic).
            const float held = v.sampleAndHoldOn ? v.sampleAndHoldValue : 0.0f;
            const float w = v.sweepEnvelope.smoothed;
            const float d = v.sweepUp ? 1.0f - w : -(1.0f - w);
            const double pitch = ((double) v.tune * 0.8 + 0.2) * 123.0 + (double) v.notePitch * (double) v.noteOffset
                                 + (double) v.pitchBendRange * (double) v.pitchBend + (double) d * (double) v.sweepRange + 0.0
                                 + (double) held * 24.0 * (double) v.shToPitch;
            float u = (float) pitch;
            u = u > 0.0f ? (u < 127.0f ? u : 127.0f) : 0.0f;
            const float hz = DrumVoice::pitchToHz (u);
            switch (v.mode)
            {
                case 0:
                    v.oscillatorA.setFrequency (hz);
                    advancePhase (v.oscillatorA.phase, v.oscillatorA.phaseIncrement, ahead);
                    break;
                case 2:
                    v.oscillatorA.setFrequency (hz);
                    v.oscillatorB.setFrequency (DrumVoice::pitchToHz (u + v.freqC));
                    advancePhase (v.oscillatorA.phase, v.oscillatorA.phaseIncrement, ahead);
                    advancePhase (v.oscillatorB.phase, v.oscillatorB.phaseIncrement, ahead);
                    break;
                case 3:
                    v.oscillatorA.setFrequency (DrumVoice::pitchToHz (u + v.egD * 0.0f));
                    v.oscillatorB.setFrequency (DrumVoice::pitchToHz (u + v.freqD + v.egD * 0.0f));
                    advancePhase (v.oscillatorA.phase, v.oscillatorA.phaseIncrement, ahead);
                    advancePhase (v.oscillatorB.phase, v.oscillatorB.phaseIncrement, ahead);
                    break;
                default: break;
            }
            skipNoise (v.noise, ahead);
            // The replay starts the tone filters from rest; 16 time constants later the
            // difference is below 1e-7 of their signal.
            v.toneFilter.clear();
            v.toneSmoother.clear();
        }
        // The LFO and the sweep envelope over the whole silence, in closed form; the LFO value
        // is the one of the last silent sample, as the synthesis leaves it.
        double last = v.lfo.phase;
        advancePhase (last, v.lfo.phaseIncrement, skipped - 1);
        v.lfoValue = v.lfoTriangle ? (float) (2.0 * (last < 0.5 ? 2.0 * last : 2.0 - 2.0 * last) - 1.0) : (last < 0.5 ? -1.0f : 1.0f);
        advancePhase (v.lfo.phase, v.lfo.phaseIncrement, skipped);
        decayEnvelope (v.sweepEnvelope, skipped);
    }

    DrumVoice* v[L];
    for (int i = 0; i < L; ++i)
        v[i] = &voices[(size_t) (i < active ? i : 0)];
    const Shared sh = sharedSettings (voices[0]);
    Block block;
    for (long long done = 0; done < replay;)
    {
        const int chunk = (int) std::min<long long> (maxRenderSamples, replay - done);
        prepareNoise (v, active, block, chunk);
        switch (sh.mode)
        {
            case 0: replaySilent<0> (v, active, sh, block, chunk); break;
            case 2: replaySilent<2> (v, active, sh, block, chunk); break;
            case 3: replaySilent<3> (v, active, sh, block, chunk); break;
            default: replaySilent<5> (v, active, sh, block, chunk); break;
        }
        done += chunk;
    }
}

void VoiceBank::render (float* left, float* right, int count, bool allVoices) noexcept
{
    if (count <= 0)
        return;
    count = std::min (count, maxRenderSamples);
    const int active = allVoices ? numVoices : 1;
    if (parked && active != parkedVoices)
        wake();

    for (int i = 0; i < active; ++i)
    {
        DrumVoice& d = voices[(size_t) i];
        d.activityLevel = (float) std::max (0.0, (double) d.activityLevel - (double) count * 0.00004);
    }

    Block block;
    if (parked)
    {
        parkedSamples += count;
        // The LFO lamp keeps moving while nothing is synthesised: the LFO sampled once per
        // block through a one-pole of about the lamp's 15 Hz (a display, not the sound).
        for (int i = 0; i < active; ++i)
        {
            DrumVoice& d = voices[(size_t) i];
            double p = d.lfo.phase;
            advancePhase (p, d.lfo.phaseIncrement, parkedSamples);
            const float lfo = d.lfoTriangle ? (float) (2.0 * (p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p) - 1.0) : (p < 0.5 ? -1.0f : 1.0f);
            const float k = 1.0f - std::exp (-6.2831853f * 15.0f * (float) count / (float) d.sampleRate);
            d.lfoLampLevel += (lfo - d.lfoLampLevel) * k;
        }
        for (int n = 0; n < count; ++n)
            store (block.work[n], f4 (0.0f));
        renderEffectsAndDelays (&block, left, right, count, active, true);
        publishLamps();
        return;
    }

    // In mono only voice 1 sounds: the other lanes compute a copy of it and are never stored,
    // so voices 2 to 4 keep their state until poly mode returns.
    DrumVoice* v[L];
    for (int i = 0; i < L; ++i)
        v[i] = &voices[(size_t) (i < active ? i : 0)];
    synthesiseBlock (v, active, block, count);
    renderEffectsAndDelays (&block, left, right, count, active, false);

    if (canPark (active))
    {
        parked = true;
        parkedVoices = active;
        parkedSamples = 0;
    }
    publishLamps();
}

void VoiceBank::renderEffectsAndDelays (void* blockMemory, float* left, float* right, int count, int active, bool silentInput) noexcept
{
    Block& block = *static_cast<Block*> (blockMemory);
    DrumVoice* v[L];
    for (int i = 0; i < L; ++i)
        v[i] = &voices[(size_t) (i < active ? i : 0)];

    // Silence in, filters at rest, nothing held: the chain gives exact zeros, so it is skipped
    // (only the reducer's phase still moves).
    bool effectsAtRest = silentInput;
    for (int i = 0; i < active && effectsAtRest; ++i)
    {
        const VoiceEffects& fx = v[i]->effects;
        effectsAtRest = isClear (fx.hiPass) && isClear (fx.lowShelf) && isClear (fx.highShelf)
                        && (fx.reduxStep >= 1.0f || fx.reduxHold == 0.0f);
    }
    if (! effectsAtRest)
    {
        applyEffects (v, active, block, count);
    }
    else if (v[0]->effects.reduxStep < 1.0f)
    {
        for (int i = 0; i < active; ++i)
        {
            VoiceEffects& fx = v[i]->effects;
            const float step = fx.reduxStep > 0.0f ? fx.reduxStep : 0.0f;
            float phase = fx.reduxPhase;
            for (int n = 0; n < count; ++n)
            {
                phase += step;
                if (phase >= 1.0f)
                    phase -= 1.0f;
            }
            fx.reduxPhase = phase;
        }
    }

    // Each voice's own delay, then the sum in voice order, as the reference adds them.
    float mono[maxRenderSamples], l[maxRenderSamples], r[maxRenderSamples];
    for (int i = 0; i < active; ++i)
    {
        StereoDelay& delay = v[i]->delay;
        auto& zeroRun = delayZeroRun[(size_t) i];
        bool silent = effectsAtRest;
        if (! effectsAtRest)
        {
            silent = true;
            for (int n = 0; n < count && silent; ++n)
                silent = block.work[n][i] == 0.0f;
        }
        const int length = delay.lineLength;
        const int dLeft = std::clamp (delay.delayLeft, 1, length - 1);
        const int dRight = std::clamp (delay.delayRight, 1, length - 1);
        if (silent && isClear (delay.filterLeft) && isClear (delay.filterRight) && zeroRun[0] >= dLeft && zeroRun[1] >= dRight)
        {
            // Every sample the lines can return is zero and nothing new enters them.
            delay.writeLeft = (int) (((long long) delay.writeLeft + count) % length);
            delay.writeRight = (int) (((long long) delay.writeRight + count) % length);
            zeroRun[0] += count;
            zeroRun[1] += count;
            std::fill (l, l + count, 0.0f);
            std::fill (r, r + count, 0.0f);
        }
        else
        {
            for (int n = 0; n < count; ++n)
                mono[n] = block.work[n][i];
            const int startLeft = delay.writeLeft, startRight = delay.writeRight;
            delay.process (mono, l, r, count);
            // Track how many zeros were written last, on each side.
            const float* lines[2] = { delay.lineLeft.get(), delay.lineRight.get() };
            const int starts[2] = { startLeft, startRight };
            for (int side = 0; side < 2; ++side)
            {
                int trailing = 0;
                for (int at = starts[side] + count - 1; trailing < count; ++trailing, --at)
                    if (lines[side][at >= length ? at - length : at] != 0.0f)
                        break;
                zeroRun[(size_t) side] = trailing == count ? zeroRun[(size_t) side] + count : trailing;
            }
        }

        for (int n = 0; n < count; ++n)
        {
            const float lv = std::fabs (l[n]) < tinyOutput ? 0.0f : l[n];
            const float rv = std::fabs (r[n]) < tinyOutput ? 0.0f : r[n];
            if (i == 0)
            {
                left[n] = lv;
                right[n] = rv;
            }
            else
            {
                left[n] += lv;
                right[n] += rv;
            }
        }
    }
}

#else
// Without SSE2 the bank renders through the reference voices and never skips.
bool VoiceBank::canPark (int) const noexcept { return false; }
void VoiceBank::wake() noexcept {}
void VoiceBank::renderEffectsAndDelays (void*, float*, float*, int, int, bool) noexcept {}
void VoiceBank::render (float* left, float* right, int count, bool allVoices) noexcept
{
    renderReference (left, right, count, allVoices);
}
#endif

void VoiceBank::publishLamps() noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        activity[(size_t) v].store (voices[(size_t) v].activityLevel, std::memory_order_relaxed);
        lfoLamps[(size_t) v].store (voices[(size_t) v].lfoLampLevel, std::memory_order_relaxed);
    }
}

float VoiceBank::activityLevel (int voiceIndex) const noexcept
{
    if (voiceIndex < 0 || voiceIndex >= numVoices)
        return 0.0f;
    return activity[(size_t) voiceIndex].load (std::memory_order_relaxed);
}

float VoiceBank::lfoLampLevel (int voiceIndex) const noexcept
{
    if (voiceIndex < 0 || voiceIndex >= numVoices)
        return 0.0f;
    return lfoLamps[(size_t) voiceIndex].load (std::memory_order_relaxed);
}
