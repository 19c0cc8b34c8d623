#pragma once
// The engine's one filter class: a second-order section (or a one-pole low-pass) used for every
// low-pass, high-pass and shelf in the voice, its effects and its delay.
//
// The coefficients come from a rational approximation of tan(pi f) instead of the tangent itself,
// because the voice recomputes two filters on every sample.
//
// Numerics: at the engine's 192 kHz the low cutoffs (a tone filter near 5e-4 of its rate, a 90 Hz
// shelf, a 10 Hz high-pass) put both poles within about 1e-5 of z = 1. With float coefficients one
// rounding step moves the gain by percents and the result changes with the compiler's use of fused
// multiply-add. So coefficients and state are kept in double precision (direct form I); only the
// samples that enter and leave are floats. The response formulas are unchanged.

#include <cmath>

// The filter laws below run per sample inside the voice loops; a call there costs more than the
// arithmetic, and the compiler does not always see it.
#if defined(__GNUC__)
#define TARNWICK_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
#define TARNWICK_ALWAYS_INLINE inline
#endif

namespace filterlaw
{
/** The highest frequency coefficients are computed for, as a fraction of the rate. The tangent
    approximation breaks down at one half (it divides by zero there), so a higher request is held
    just below. */
constexpr double maxRelativeFrequency = 0.49;
/** The lowest: at zero a second-order section has a double pole on the unit circle. */
constexpr double minRelativeFrequency = 1.0e-7;

// Scalar forms of the lane helpers the templates below call; lane types find theirs by argument.
inline double select (bool mask, double a, double b) noexcept { return mask ? a : b; }
inline float select (bool mask, float a, float b) noexcept { return mask ? a : b; }
inline double abs (double x) noexcept { return x < 0.0 ? -x : x; }

/** A frequency as a fraction of the rate, held inside the range coefficients are computed for
    (NaN gives the lowest). */
template <typename T>
TARNWICK_ALWAYS_INLINE T limitRelative (T f) noexcept
{
    f = select (f >= T (minRelativeFrequency), f, T (minRelativeFrequency));
    return select (f > T (maxRelativeFrequency), T (maxRelativeFrequency), f);
}

/** tan(pi f) for f a fraction of the rate, by a rational approximation (about 2e-4 relative
    below 0.48). Written once as a template so the plain filters (double) and the four-lane voice
    bank (lanes::D4) compute it with the same operations in the same order. */
template <typename T>
TARNWICK_ALWAYS_INLINE T prewarp (T f) noexcept
{
    f = limitRelative (f);
    const T t = T (2.0) * f;
    const T oneMinusT2 = T (1.0) - t * t;
    return t * (T (0.31583526) + T (1.27365776) / oneMinusT2 - T (0.0187108) * oneMinusT2);
}
} // namespace filterlaw

class Biquad
{
public:
    enum Type
    {
        onePoleLowPass,
        lowPass,
        highPass,
        lowShelf,
        highShelf
    };

    static constexpr double maxRelativeFrequency = filterlaw::maxRelativeFrequency;
    static constexpr double minRelativeFrequency = filterlaw::minRelativeFrequency;
    static constexpr float minQ = 0.001f;
    static constexpr float maxQ = 1.0e4f;
    static constexpr float maxGainDb = 60.0f;

    /** Sets the rate the coefficients are computed for, clears the memory and recomputes. */
    void setSampleRate (float rate) noexcept
    {
        sampleRate = (rate > 0.0f && std::isfinite (rate)) ? rate : 48000.0f;
        invSampleRate = 1.0f / sampleRate;
        clear();
        updateCoefficients();
    }

    /** Stores the quality factor (at least 0.001); takes effect at the next updateCoefficients. */
    void setQ (float newQ) noexcept
    {
        if (! (newQ >= minQ)) // also catches NaN
            newQ = minQ;
        q = newQ < maxQ ? newQ : maxQ;
    }

    /** Stores the shelf gain, limited to -60..+60 dB; takes effect at the next updateCoefficients. */
    void setGainDb (float db) noexcept
    {
        if (! std::isfinite (db))
            db = std::isnan (db) ? 0.0f : (db > 0.0f ? maxGainDb : -maxGainDb);
        gainDb = db < -maxGainDb ? -maxGainDb : (db > maxGainDb ? maxGainDb : db);
    }

    /** Recomputes the coefficients from type, frequency, q and gainDb. The memory is kept. */
    void updateCoefficients() noexcept
    {
        const double relative = (double) frequency / (double) sampleRate;

        if (type == onePoleLowPass)
        {
            const double f = filterlaw::limitRelative (relative);
            const double e = std::exp (-2.0 * pi * f);
            b0 = 1.0 - e;
            b1 = 0.0;
            b2 = 0.0;
            a1 = -e;
            a2 = 0.0;
            return;
        }

        const double k = filterlaw::prewarp (relative);
        const double k2 = k * k;

        switch (type)
        {
            case lowPass:
            case highPass:
            {
                const double kq = k / (double) q;
                const double n = 1.0 / (1.0 + kq + k2);
                if (type == lowPass)
                {
                    b0 = k2 * n;
                    b1 = 2.0 * b0;
                    b2 = b0;
                }
                else
                {
                    b0 = n;
                    b1 = -2.0 * n;
                    b2 = n;
                }
                a1 = 2.0 * (k2 - 1.0) * n;
                a2 = (1.0 - kq + k2) * n;
                break;
            }
            case lowShelf:
            case highShelf:
            {
                const double v = std::pow (10.0, std::fabs ((double) gainDb) / 20.0);
                const double r2k = sqrt2 * k;
                const double r2vk = std::sqrt (2.0 * v) * k;
                const bool boost = gainDb >= 0.0f;

                if (type == lowShelf)
                {
                    if (boost)
                    {
                        const double n = 1.0 / (1.0 + r2k + k2);
                        b0 = (1.0 + r2vk + v * k2) * n;
                        b1 = 2.0 * (v * k2 - 1.0) * n;
                        b2 = (1.0 - r2vk + v * k2) * n;
                        a1 = 2.0 * (k2 - 1.0) * n;
                        a2 = (1.0 - r2k + k2) * n;
                    }
                    else
                    {
                        const double n = 1.0 / (1.0 + r2vk + v * k2);
                        b0 = (1.0 + r2k + k2) * n;
                        b1 = 2.0 * (k2 - 1.0) * n;
                        b2 = (1.0 - r2k + k2) * n;
                        a1 = 2.0 * (v * k2 - 1.0) * n;
                        a2 = (1.0 - r2vk + v * k2) * n;
                    }
                }
                else
                {
                    if (boost)
                    {
                        const double n = 1.0 / (1.0 + r2k + k2);
                        b0 = (v + r2vk + k2) * n;
                        b1 = 2.0 * (k2 - v) * n;
                        b2 = (v - r2vk + k2) * n;
                        a1 = 2.0 * (k2 - 1.0) * n;
                        a2 = (1.0 - r2k + k2) * n;
                    }
                    else
                    {
                        const double n = 1.0 / (v + r2vk + k2);
                        b0 = (1.0 + r2k + k2) * n;
                        b1 = 2.0 * (k2 - 1.0) * n;
                        b2 = (1.0 - r2k + k2) * n;
                        a1 = 2.0 * (k2 - v) * n;
                        a2 = (v - r2vk + k2) * n;
                    }
                }
                break;
            }
            case onePoleLowPass:
                break;
        }
    }

    /** One sample through the filter (direct form I, in double precision). */
    float processSample (float x) noexcept
    {
        const double in = x;
        double y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // A decaying tail would otherwise creep through the subnormal range (slow on most CPUs
        // and, once rounded to float, a subnormal output).
        if (std::fabs (y) < tinyState)
            y = 0.0;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return (float) y;
    }

    /** A run of samples; in may equal out. */
    void process (const float* in, float* out, int count) noexcept
    {
        double sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
        const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
        for (int i = 0; i < count; ++i)
        {
            const double x = in[i];
            double y = c0 * x + c1 * sx1 + c2 * sx2 - d1 * sy1 - d2 * sy2;
            if (std::fabs (y) < tinyState)
                y = 0.0;
            sx2 = sx1;
            sx1 = x;
            sy2 = sy1;
            sy1 = y;
            out[i] = (float) y;
        }
        x1 = sx1;
        x2 = sx2;
        y1 = sy1;
        y2 = sy2;
    }

    /** Whether the memory is exactly zero (a filter at rest gives zeros for zeros). */
    bool atRest() const noexcept { return x1 == 0.0 && x2 == 0.0 && y1 == 0.0 && y2 == 0.0; }

    /** Clears the filter memory (not the coefficients). */
    void clear() noexcept
    {
        x1 = x2 = y1 = y2 = 0.0;
    }

    static constexpr double pi = 3.14159265358979323846;
    static constexpr double sqrt2 = 1.41421356237309504880;
    /** Output magnitudes below this are flushed to zero: far below any audible level (-600 dB)
        and far above the float subnormal range. */
    static constexpr double tinyState = 1.0e-30;

    float sampleRate = 48000.0f;
    float invSampleRate = 1.0f / 48000.0f;
    float gainDb = 0.0f;
    float q = 0.707f;
    double a1 = 0.0, a2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double x1 = 0.0, x2 = 0.0;
    double y1 = 0.0, y2 = 0.0;
    Type type = lowPass;
    /** Cutoff or corner frequency in Hz; the owner writes it, then calls updateCoefficients. */
    float frequency = 1000.0f;
};

namespace filterlaw
{
/** 0 where |x| < Biquad::tinyState, else x: what every recursive filter does to what it keeps, so
    that a decaying tail does not creep through the subnormal range. A lane type may bring its own
    form with the same result (found by argument). */
template <typename T>
TARNWICK_ALWAYS_INLINE T flushTiny (T x) noexcept
{
    return select (abs (x) < T (Biquad::tinyState), T (0.0), x);
}
} // namespace filterlaw
