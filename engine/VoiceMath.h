#pragma once
// The one exponential the voices use for pitch, written out so that the four-lane voice bank can
// evaluate it with exactly the same operations in SIMD registers. Oscillator phases run freely for
// as long as a voice lives, so a frequency that differed in its last bit between two
// implementations would slowly pull their phases apart; one exp2, written out operation by
// operation, keeps them identical sample for sample.

#include <cstdint>
#include <cstring>

namespace voicemath
{
/** 2^(j/64), j = 0..63. */
constexpr double exp2Table[64] = {
    1.0,
    1.0108892860517005,
    1.0218971486541166,
    1.0330248790212284,
    1.0442737824274138,
    1.0556451783605572,
    1.0671404006768237,
    1.0787607977571199,
    1.0905077326652577,
    1.102382583307841,
    1.1143867425958924,
    1.1265216186082418,
    1.1387886347566916,
    1.1511892299529827,
    1.1637248587775775,
    1.1763969916502812,
    1.189207115002721,
    1.202156731452703,
    1.215247359980469,
    1.22848053610687,
    1.241857812073484,
    1.255380757024691,
    1.2690509571917332,
    1.2828700160787783,
    1.2968395546510096,
    1.3109612115247644,
    1.3252366431597413,
    1.339667524053303,
    1.3542555469368927,
    1.3690024229745905,
    1.383909881963832,
    1.3989796725383112,
    1.4142135623730951,
    1.42961333839197,
    1.4451808069770467,
    1.460917794180647,
    1.4768261459394993,
    1.4929077282912648,
    1.5091644275934228,
    1.5255981507445384,
    1.5422108254079407,
    1.559004400237837,
    1.5759808451078865,
    1.593142151342267,
    1.6104903319492543,
    1.6280274218573478,
    1.645755478153965,
    1.6636765803267364,
    1.681792830507429,
    1.7001063537185235,
    1.718619298122478,
    1.7373338352737062,
    1.7562521603732995,
    1.7753764925265212,
    1.7947090750031072,
    1.8142521755003989,
    1.8340080864093424,
    1.8539791250833855,
    1.8741676341103,
    1.8945759815869656,
    1.9152065613971474,
    1.9360617934922943,
    1.9571441241754002,
    1.978456026387951,
};

/** 440 x 2^(j/64), j = 0..63: the pitch law's table, with its 440 Hz taken in once. */
struct HzTable
{
    double entries[64];
    constexpr HzTable() noexcept : entries()
    {
        for (int j = 0; j < 64; ++j)
            entries[j] = 440.0 * exp2Table[j];
    }
};
inline constexpr HzTable hzTable {};

/** Taylor coefficients of 2^(r/64) = e^(r ln 2 / 64) to degree 5: below 1e-16 relative for
    |r| <= 1/2. */
constexpr double exp2Coefficients[6] = {
    1.0, 0.010830424696249145, 5.86490495505617e-05, 2.1173137155464776e-07, 5.732851688640402e-10, 1.2417843701716925e-12,
};

/** 1.5 x 2^52: a double below 2^51 in magnitude, added to it and taken away again, comes back
    rounded to the nearest whole number (ties to even). */
constexpr double roundingShift = 6755399441055744.0;

/** table[j] x 2^((y - j) / 64) in double precision, y taken in 64ths of an octave and j the whole
    number nearest y, mod 64; for y in -64000..64000 (held there beyond; NaN gives -64000). With
    exp2Table it is 2^(y/64). y = 64 n + j + r with |r| <= 1/2: the whole part comes from one
    rounding add (in the processor's usual rounding to nearest), so r is exact, and the
    polynomial in r is split in three pairs so that the chain from y to the result is short: E's
    carrier waits on it every sample. The operations and their order are exactly what the SIMD
    version does. */
inline double exp2Of64ths (double y, const double* table) noexcept
{
    y = y > -64000.0 ? y : -64000.0; // as SSE maxpd with the limit second: NaN becomes the limit
    y = y < 64000.0 ? y : 64000.0;
    const double whole = (y + roundingShift) - roundingShift;
    const double r = y - whole;
    const double r2 = r * r;
    const double* c = exp2Coefficients;
    const double p = ((c[0] + c[1] * r) + r2 * (c[2] + c[3] * r)) + (r2 * r2) * (c[4] + c[5] * r);
    const int k = (int) whole;
    const int octaves = k >> 6; // floor division (arithmetic shift)
    const std::uint64_t bits = (std::uint64_t) (octaves + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return table[k & 63] * p * scale;
}

/** 440 Hz at pitch 69, one octave per 12 semitones (64 / 12 = 16 / 3 64ths of an octave per
    semitone); double precision, rounded to float once. */
inline float pitchToHz (float pitch) noexcept
{
    return (float) exp2Of64ths (((double) pitch - 69.0) * (16.0 / 3.0), hzTable.entries);
}
} // namespace voicemath
