#include "engine/ToneSteadyState.h"

#include <algorithm>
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

// A sine whose memory is below this in every component is left out: even the 113 terms an
// oscillator can have then sum to about 1e-6 at most, against the bank's 1e-4 (the memory feeds
// the output about one for one).
constexpr double negligible = 1.0e-8;

struct Complex
{
    double re, im;
    Complex operator* (Complex o) const noexcept { return { re * o.re - im * o.im, re * o.im + im * o.re }; }
    Complex operator* (double k) const noexcept { return { re * k, im * k }; }
    double magnitude() const noexcept { return std::sqrt (re * re + im * im); }
};

/** The memory a unit complex input z^n leaves in each component; the real memory of a sine is
    the imaginary part of gain x phasor. Complex numbers by hand: std::complex division guards
    against overflow and is slow. */
struct Gains
{
    Complex s1, s2, y1;
};

Gains gainsAt (const Chain& chain, Complex z) noexcept
{
    // The low-pass as a state-space system s' = M s + B x (from tonefilter::step), output
    // u = a2 s1 + (1 - a3) s2 + a3 x; for x = z^n the state is S z^n with (zI - M) S = B.
    const auto& k = chain.svf;
    const double m11 = 2.0 * k.a1 - 1.0, m12 = -2.0 * k.a2, m21 = 2.0 * k.a2, m22 = 1.0 - 2.0 * k.a3;
    const double b1 = 2.0 * k.a2, b2 = 2.0 * k.a3;
    const double zr = z.re, zi = z.im;
    // det = (z - m11)(z - m22) - m12 m21
    const double pr = zr - m11, qr = zr - m22;
    const double dr = pr * qr - zi * zi - m12 * m21, di = zi * (pr + qr);
    // n1 = (z - m22) b1 + m12 b2, n2 = m21 b1 + (z - m11) b2; S = n / det
    const double n1r = qr * b1 + m12 * b2, n1i = zi * b1;
    const double n2r = m21 * b1 + pr * b2, n2i = zi * b2;
    const double inv = 1.0 / (dr * dr + di * di);
    const Complex g1 { (n1r * dr + n1i * di) * inv, (n1i * dr - n1r * di) * inv };
    const Complex g2 { (n2r * dr + n2i * di) * inv, (n2i * dr - n2r * di) * inv };
    const Complex u { k.a2 * g1.re + (1.0 - k.a3) * g2.re + k.a3, k.a2 * g1.im + (1.0 - k.a3) * g2.im };
    // The one-pole y = b0 u + e y(n-1), so Y = b0 U / (1 - e / z); its memory is Y / z, that is
    // b0 U / (z - e).
    const double er = zr - chain.smootherE;
    const double invE = chain.smootherB0 / (er * er + zi * zi);
    const Complex y { (u.re * er + u.im * zi) * invE, (u.im * er - u.re * zi) * invE };
    return { g1, g2, y };
}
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

void Series::build (const Chain& chain, const HarmonicOscillator& oscillator, double weight) noexcept
{
    constexpr int highest = HarmonicOscillator::numHarmonics * seriesTerms;
    double amplitude[highest + 1] {};
    for (int h = 1; h <= HarmonicOscillator::numHarmonics && oscillator.sounds (h); h += 2)
        for (int m = 1; m <= seriesTerms; m += 2)
            amplitude[m * h] += weight * (double) oscillator.amplitudes[h] * series[(size_t) m];
    // The largest amplitude from each j on, so the loop below can stop once the filters pass
    // too little of what is left.
    double largestFrom[highest + 2] {};
    for (int j = highest; j >= 1; --j)
        largestFrom[j] = std::max (largestFrom[j + 1], std::fabs (amplitude[j]));

    // The oscillator advances its phase by the float increment; every term is an odd multiple j
    // of the fundamental, so its phasor step is a power of the fundamental's, stepped by squares
    // (the rounding over 100 steps stays near 1e-14).
    const double omega = 2.0 * pi * (double) oscillator.phaseIncrement;
    const Complex z1 { std::cos (omega), std::sin (omega) };
    const Complex z2 = z1 * z1;
    // Well above the cutoff every component's gain only falls with frequency.
    const double cutoff = 2.0 * std::atan (chain.svf.a3 > 0.0 ? std::sqrt (chain.svf.a3 / chain.svf.a1) : 0.0);
    Complex z = z1;
    count = 0;
    for (int j = 1; j <= highest; j += 2, z = z * z2)
    {
        if (std::fabs (amplitude[j]) < 0.1 * negligible)
            continue;
        const Gains g = gainsAt (chain, z);
        const double gain = std::max ({ g.s1.magnitude(), g.s2.magnitude(), g.y1.magnitude() });
        if (gain * std::fabs (amplitude[j]) >= negligible)
            terms[count++] = { (float) (g.s1.re * amplitude[j]), (float) (g.s1.im * amplitude[j]), (float) (g.s2.re * amplitude[j]),
                               (float) (g.s2.im * amplitude[j]), (float) (g.y1.re * amplitude[j]), (float) (g.y1.im * amplitude[j]), j };
        if (j * omega > 4.0 * cutoff && gain * largestFrom[j] < negligible)
            break;
    }
}

State Series::at (double phase) const noexcept
{
    State s;
    if (count == 0)
        return s;
    // The oscillator rounds its angle to float.
    const double theta = (double) (float) (phase * 2.0 * pi);
    const Complex x1 { std::cos (theta), std::sin (theta) };
    const Complex x2 = x1 * x1;
    Complex x = x1;
    int j = 1;
    for (int t = 0; t < count; ++t)
    {
        const Term& term = terms[t];
        for (; j < term.j; j += 2)
            x = x * x2;
        s.s1 += (double) term.s1re * x.im + (double) term.s1im * x.re;
        s.s2 += (double) term.s2re * x.im + (double) term.s2im * x.re;
        s.y1 += (double) term.y1re * x.im + (double) term.y1im * x.re;
    }
    return s;
}

void NoiseRun::build (int lane, const Chain& chain) noexcept
{
    // One sample of the chain as a matrix: state' = A state + b input (see tonefilter::step and
    // the one-pole after it).
    const auto& k = chain.svf;
    const double b0 = chain.smootherB0, e = chain.smootherE;
    const double A[3][3] = { { 2.0 * k.a1 - 1.0, -2.0 * k.a2, 0.0 },
                             { 2.0 * k.a2, 1.0 - 2.0 * k.a3, 0.0 },
                             { b0 * k.a2, b0 * (1.0 - k.a3), e } };
    // Input k of the run is followed by length - 1 - k more samples.
    double v[3] = { 2.0 * k.a2, 2.0 * k.a3, b0 * k.a3 };
    for (int i = length - 1; i >= 0; --i)
    {
        for (int c = 0; c < 3; ++c)
            response[i][c][lane] = (float) v[c];
        const double n[3] = { A[0][0] * v[0] + A[0][1] * v[1], A[1][0] * v[0] + A[1][1] * v[1],
                              A[2][0] * v[0] + A[2][1] * v[1] + A[2][2] * v[2] };
        v[0] = n[0];
        v[1] = n[1];
        v[2] = n[2];
    }
    // A^64 by six squarings.
    double P[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            P[r][c] = A[r][c];
    for (int s = 0; (1 << s) < length; ++s)
    {
        double Q[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                Q[r][c] = P[r][0] * P[0][c] + P[r][1] * P[1][c] + P[r][2] * P[2][c];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                P[r][c] = Q[r][c];
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            carry[r][c][lane] = P[r][c];
}
} // namespace tonesteady
