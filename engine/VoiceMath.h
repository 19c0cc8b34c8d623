#pragma once
// The one exponential the voices use for pitch, written out so that the four-lane voice bank can
// evaluate it with exactly the same operations in SIMD registers. Oscillator phases run freely for
// as long as a voice lives, so a frequency that differed in its last bit between two
// implementations would slowly pull their phases apart; a shared, fully specified exp2 keeps
// them identical sample for sample.

#include <cstdint>
#include <cstring>

namespace voicemath
{
/** Taylor coefficients of 2^f = e^(f ln 2), degree 12: below 2e-16 relative for |f| <= 0.5. */
constexpr double exp2Coefficients[13] = {
    1.0,
    0.6931471805599453,
    0.2402265069591007,
    0.055504108664821576,
    0.009618129107628477,
    0.0013333558146428441,
    0.00015403530393381606,
    1.5252733804059838e-05,
    1.3215486790144305e-06,
    1.0178086009239696e-07,
    7.054911620801121e-09,
    4.44553827187081e-10,
    2.5678435993488196e-11,
};

/** 2^x in double precision, for x in -1000..1000 (held there beyond; NaN gives 2^-1000). The
    split into an integer and a fraction, the Horner order and the scaling by the exponent bits
    are exactly what the SIMD version does. */
inline double exp2 (double x) noexcept
{
    x = x > -1000.0 ? x : -1000.0; // as SSE maxpd with the limit second: NaN becomes the limit
    x = x < 1000.0 ? x : 1000.0;
    const int whole = (int) (x + 1024.5) - 1024; // round to nearest; the sum is always positive
    const double f = x - (double) whole;
    double p = exp2Coefficients[12];
    for (int k = 11; k >= 0; --k)
        p = p * f + exp2Coefficients[k];
    const std::uint64_t bits = (std::uint64_t) (whole + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

/** 440 Hz at pitch 69, one octave per 12 semitones; double precision, rounded once. */
inline float pitchToHz (float pitch) noexcept
{
    return (float) (440.0 * exp2 (((double) pitch - 69.0) / 12.0));
}
} // namespace voicemath
