#pragma once
// The voice's resonant tone low-pass: a trapezoidal (zero-delay-feedback) state-variable filter in
// double precision. For a fixed cutoff its response is exactly the bilinear low-pass the Biquad
// computes (same prewarped tan approximation, same Q), but it stays stable while the cutoff moves
// on every sample: the direct-form biquad the voice used before is not, and a square LFO jumping
// the cutoff of a low-tuned voice at audio rate drove it to 1e19 within 50 ms.
//
// The arithmetic is written once, as templates over the number type, so the plain voice (double)
// and the four-lane bank (lanes::D4) run the same operations in the same order and give the same
// bits.

#include "engine/Biquad.h"

namespace tonefilter
{
using filterlaw::abs;
using filterlaw::flushTiny;
using filterlaw::select;

/** The per-sample coefficients of the filter at prewarped cutoff g with damping k = 1 / Q. */
template <typename T>
struct Coefficients
{
    T a1, a2, a3;
};

template <typename T>
TARNWICK_ALWAYS_INLINE Coefficients<T> design (T g, T k) noexcept
{
    const T a1 = T (1.0) / (T (1.0) + g * (g + k));
    const T a2 = g * a1;
    return { a1, a2, g * a2 };
}

/** One sample: the two integrator states s1, s2 advance; the low-pass output is returned. */
template <typename T>
TARNWICK_ALWAYS_INLINE T step (T& s1, T& s2, T in, const Coefficients<T>& c) noexcept
{
    const T v3 = in - s2;
    const T v1 = c.a1 * s1 + c.a2 * v3;
    const T v2 = s2 + c.a2 * s1 + c.a3 * v3;
    const T n1 = T (2.0) * v1 - s1;
    const T n2 = T (2.0) * v2 - s2;
    // A decaying tail would otherwise creep through the subnormal range.
    s1 = flushTiny (n1);
    s2 = flushTiny (n2);
    return flushTiny (v2);
}
} // namespace tonefilter

class ToneLowPass
{
public:
    /** The rate the cutoff is a fraction of; clears the memory. */
    void setSampleRate (float rate) noexcept
    {
        sampleRate = (rate > 0.0f && rate <= 1.0e7f) ? rate : 48000.0f;
        clear();
        setFrequency (frequency);
    }

    /** Quality factor, held to the Biquad's range. */
    void setQ (float newQ) noexcept
    {
        if (! (newQ >= Biquad::minQ))
            newQ = Biquad::minQ;
        q = newQ < Biquad::maxQ ? newQ : Biquad::maxQ;
        damping = 1.0 / (double) q;
        setFrequency (frequency);
    }

    /** Cutoff in Hz; may change on every sample. The memory is kept. */
    void setFrequency (float hz) noexcept
    {
        frequency = hz;
        coefficients = tonefilter::design (filterlaw::prewarp ((double) hz / (double) sampleRate), damping);
    }

    float processSample (float x) noexcept { return (float) tonefilter::step (s1, s2, (double) x, coefficients); }

    void clear() noexcept { s1 = s2 = 0.0; }

    float sampleRate = 48000.0f;
    float q = 0.707f;
    float frequency = 1000.0f;
    double damping = 1.0 / 0.707;
    tonefilter::Coefficients<double> coefficients { 1.0, 0.0, 0.0 };
    /** The two integrators' states. */
    double s1 = 0.0, s2 = 0.0;
};
