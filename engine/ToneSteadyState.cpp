#include "engine/ToneSteadyState.h"

#include <array>
#include <cmath>

namespace tonesteady
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int seriesTerms = 15; // odd m up to 15: the rest of the polynomial sine is below 1e-7

/** Fourier sine coefficients of HarmonicOscillator::fastSin, b[m] for odd m (even ones vanish by
    symmetry), computed once when the library loads, never on the audio thread. */
std::array<double, seriesTerms + 1> sineSeries()
{
    std::array<double, seriesTerms + 1> b {};
    constexpr int points = 8192;
    for (int k = 0; k < points; ++k)
    {
        const double x = 2.0 * pi * k / points;
        const double y = HarmonicOscillator::fastSin (x);
        for (int m = 1; m <= seriesTerms; m += 2)
            b[(size_t) m] += y * std::sin (m * x) * (2.0 / points);
    }
    return b;
}

const std::array<double, seriesTerms + 1> series = sineSeries();

// Terms below this are left out: the sum of all of them stays near 1e-5 before the filters, which
// pass little of it (they are the highest multiples of each harmonic).
constexpr double negligible = 1.0e-6;
} // namespace

Chain chainAt (const ToneLowPass& lowPass, float smootherRate, float hz) noexcept
{
    Chain c;
    c.svf = tonefilter::design (filterlaw::prewarp ((double) hz / (double) lowPass.sampleRate), lowPass.damping);
    const double f = filterlaw::limitRelative ((double) (float) (1.05 * (double) hz) / (double) smootherRate);
    c.smootherE = std::exp (-2.0 * pi * f);
    c.smootherB0 = 1.0 - c.smootherE;
    return c;
}

namespace
{
struct Complex
{
    double re, im;
    Complex operator* (Complex o) const noexcept { return { re * o.re - im * o.im, re * o.im + im * o.re }; }
};

/** The memory left by the complex input x z^n (its imaginary part is the real sine). Complex
    numbers by hand: std::complex division guards against overflow and is slow. */
void addPhasor (State& state, const Chain& chain, Complex x, Complex z) noexcept
{
    // The low-pass as a state-space system s' = M s + B x (from tonefilter::step), output
    // u = a2 s1 + (1 - a3) s2 + a3 x; for x = X z^n the state is S z^n with (zI - M) S = B X.
    const auto& k = chain.svf;
    const double m11 = 2.0 * k.a1 - 1.0, m12 = -2.0 * k.a2, m21 = 2.0 * k.a2, m22 = 1.0 - 2.0 * k.a3;
    const double b1 = 2.0 * k.a2, b2 = 2.0 * k.a3;
    const double zr = z.re, zi = z.im, xr = x.re, xi = x.im;
    // det = (z - m11)(z - m22) - m12 m21
    const double pr = zr - m11, qr = zr - m22;
    const double dr = pr * qr - zi * zi - m12 * m21, di = zi * (pr + qr);
    // n1 = (z - m22) b1 + m12 b2, n2 = m21 b1 + (z - m11) b2; S = n X / det
    const double n1r = qr * b1 + m12 * b2, n1i = zi * b1;
    const double n2r = m21 * b1 + pr * b2, n2i = zi * b2;
    const double inv = 1.0 / (dr * dr + di * di);
    const double g1r = (n1r * dr + n1i * di) * inv, g1i = (n1i * dr - n1r * di) * inv;
    const double g2r = (n2r * dr + n2i * di) * inv, g2i = (n2i * dr - n2r * di) * inv;
    const double s1r = g1r * xr - g1i * xi, s1i = g1r * xi + g1i * xr;
    const double s2r = g2r * xr - g2i * xi, s2i = g2r * xi + g2i * xr;
    const double ur = k.a2 * s1r + (1.0 - k.a3) * s2r + k.a3 * xr;
    const double ui = k.a2 * s1i + (1.0 - k.a3) * s2i + k.a3 * xi;
    // The one-pole y = b0 u + e y(n-1), so Y = b0 U / (1 - e / z); its memory is Y / z, that is
    // b0 U / (z - e).
    const double er = zr - chain.smootherE;
    const double invE = chain.smootherB0 / (er * er + zi * zi);
    state.s1 += s1i;
    state.s2 += s2i;
    state.y1 += (ui * er - ur * zi) * invE;
}
} // namespace

void addSine (State& state, const Chain& chain, double amplitude, double theta, double omega) noexcept
{
    addPhasor (state, chain, { amplitude * std::cos (theta), amplitude * std::sin (theta) }, { std::cos (omega), std::sin (omega) });
}

void addOscillator (State& state, const Chain& chain, const HarmonicOscillator& oscillator, double phase, double weight) noexcept
{
    // The oscillator rounds its angle to float and advances its phase by the float increment.
    const double theta = (double) (float) (phase * 2.0 * pi);
    const double omega = 2.0 * pi * (double) oscillator.phaseIncrement;
    // Every term is an odd multiple j of the fundamental: its phasors are powers of the
    // fundamental's, stepped by their squares (the rounding over 100 steps stays near 1e-14).
    const Complex x1 { std::cos (theta), std::sin (theta) }, z1 { std::cos (omega), std::sin (omega) };
    const Complex x2 = x1 * x1, z2 = z1 * z1;
    constexpr int highest = HarmonicOscillator::numHarmonics * seriesTerms;
    double amplitude[highest + 1] {};
    for (int h = 1; h <= HarmonicOscillator::numHarmonics && oscillator.sounds (h); h += 2)
        for (int m = 1; m <= seriesTerms; m += 2)
            amplitude[m * h] += weight * (double) oscillator.amplitudes[h] * series[(size_t) m];
    Complex x = x1, z = z1;
    for (int j = 1; j <= highest; j += 2)
    {
        if (std::fabs (amplitude[j]) >= negligible)
            addPhasor (state, chain, { amplitude[j] * x.re, amplitude[j] * x.im }, z);
        x = x * x2;
        z = z * z2;
    }
}
} // namespace tonesteady
