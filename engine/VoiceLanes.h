#pragma once
// Four-lane arithmetic for the voice bank: F4 holds one float per voice, D4 one double per voice.
// The baseline build uses SSE2 only, the x86-64 baseline: D4 is two SSE2 registers. A source
// that defines TARNWICK_LANES_AVX2 and is compiled with -mavx2 gets D4 as one AVX register and F8
// (two F4 side by side); the kernel built that way is picked at run time (LaneKernel.h), and so
// is the same source built with AVX-512VL as well (TARNWICK_LANES_AVX512, same vectors, and with
// TARNWICK_LANES_ZMM wider work in 512-bit registers: D8, F16). The
// helpers mirror scalar C++ operations one for one (no fused multiply-add, no reordering), so a
// computation written with them gives in each lane the bits the scalar code gives, in either build.
//
// Every inline function here, and every template instantiated with these types, lives in an
// inline namespace named after the instruction set. An AVX2 copy of a helper therefore never
// shares a symbol with its SSE2 twin, and the linker cannot hand the AVX2 code to a baseline
// caller on a processor without AVX2.

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define TARNWICK_VOICE_LANES 1
#include <emmintrin.h>

#ifdef TARNWICK_LANES_AVX2
#ifndef __AVX2__
#error "sources that define TARNWICK_LANES_AVX2 must be compiled with -mavx2"
#endif
#include <immintrin.h>
#ifdef TARNWICK_LANES_AVX512
// The same code compiled with AVX-512VL: still 256-bit vectors, but 32 registers instead of 16
// and mask registers for the compares, so the long passes spill less.
#if ! (defined(__AVX512F__) && defined(__AVX512VL__))
#error "sources that define TARNWICK_LANES_AVX512 must be compiled with -mavx512f -mavx512vl"
#endif
#ifdef TARNWICK_LANES_ZMM
// And once more with wider work in 512-bit registers (D8 and F16 below).
#define TARNWICK_LANES_ISA avx512zmm
#else
#define TARNWICK_LANES_ISA avx512
#endif
#else
#define TARNWICK_LANES_ISA avx2
#endif
#else
#define TARNWICK_LANES_ISA sse2
#endif

namespace lanes
{
inline namespace TARNWICK_LANES_ISA
{
struct F4
{
    F4() = default;
    F4 (__m128 x) noexcept : v (x) {}
    explicit F4 (float x) noexcept : v (_mm_set1_ps (x)) {}
    __m128 v;
};

inline F4 f4 (float x) noexcept { return { _mm_set1_ps (x) }; }
inline F4 load (const float* p) noexcept { return { _mm_load_ps (p) }; }
inline void store (float* p, F4 x) noexcept { _mm_store_ps (p, x.v); }

inline F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 operator/ (F4 a, F4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
inline F4 operator- (F4 a) noexcept { return { _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)) }; }

// Comparisons give all-ones lanes where true (false for NaN, as in C++).
inline F4 operator< (F4 a, F4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline F4 operator> (F4 a, F4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline F4 operator<= (F4 a, F4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
inline F4 operator>= (F4 a, F4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }

inline F4 operator& (F4 a, F4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
inline F4 operator| (F4 a, F4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }

/** mask ? a : b, lane by lane. */
inline F4 select (F4 mask, F4 a, F4 b) noexcept { return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) }; }

/** SSE min/max: the second operand when either is NaN. */
inline F4 min (F4 a, F4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
inline F4 max (F4 a, F4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
inline F4 sqrt (F4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }
inline F4 abs (F4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
inline int bits (F4 m) noexcept { return _mm_movemask_ps (m.v); }

#ifndef TARNWICK_LANES_AVX2
struct D4
{
    D4() = default;
    D4 (__m128d l, __m128d h) noexcept : lo (l), hi (h) {}
    /** The same value in every lane, so code written as a template over double runs on lanes. */
    explicit D4 (double x) noexcept : lo (_mm_set1_pd (x)), hi (_mm_set1_pd (x)) {}
    __m128d lo, hi; // voices 1-2 and 3-4
};

inline D4 d4 (double x) noexcept { return { _mm_set1_pd (x), _mm_set1_pd (x) }; }
inline D4 load (const double* p) noexcept { return { _mm_load_pd (p), _mm_load_pd (p + 2) }; }
inline void store (double* p, D4 x) noexcept
{
    _mm_store_pd (p, x.lo);
    _mm_store_pd (p + 2, x.hi);
}

inline D4 operator+ (D4 a, D4 b) noexcept { return { _mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi) }; }
inline D4 operator- (D4 a, D4 b) noexcept { return { _mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi) }; }
inline D4 operator* (D4 a, D4 b) noexcept { return { _mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi) }; }
inline D4 operator/ (D4 a, D4 b) noexcept { return { _mm_div_pd (a.lo, b.lo), _mm_div_pd (a.hi, b.hi) }; }

inline D4 operator< (D4 a, D4 b) noexcept { return { _mm_cmplt_pd (a.lo, b.lo), _mm_cmplt_pd (a.hi, b.hi) }; }
inline D4 operator> (D4 a, D4 b) noexcept { return { _mm_cmpgt_pd (a.lo, b.lo), _mm_cmpgt_pd (a.hi, b.hi) }; }
inline D4 operator>= (D4 a, D4 b) noexcept { return { _mm_cmpge_pd (a.lo, b.lo), _mm_cmpge_pd (a.hi, b.hi) }; }

inline D4 select (D4 mask, D4 a, D4 b) noexcept
{
    return { _mm_or_pd (_mm_and_pd (mask.lo, a.lo), _mm_andnot_pd (mask.lo, b.lo)),
             _mm_or_pd (_mm_and_pd (mask.hi, a.hi), _mm_andnot_pd (mask.hi, b.hi)) };
}

inline D4 min (D4 a, D4 b) noexcept { return { _mm_min_pd (a.lo, b.lo), _mm_min_pd (a.hi, b.hi) }; }
inline D4 max (D4 a, D4 b) noexcept { return { _mm_max_pd (a.lo, b.lo), _mm_max_pd (a.hi, b.hi) }; }
inline D4 abs (D4 a) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0);
    return { _mm_andnot_pd (sign, a.lo), _mm_andnot_pd (sign, a.hi) };
}

/** float -> double and back (round to nearest, like the C++ conversions). */
inline D4 widen (F4 a) noexcept { return { _mm_cvtps_pd (a.v), _mm_cvtps_pd (_mm_movehl_ps (a.v, a.v)) }; }
inline F4 narrow (D4 a) noexcept { return { _mm_movelh_ps (_mm_cvtpd_ps (a.lo), _mm_cvtpd_ps (a.hi)) }; }

/** A double-lane mask as a float-lane mask. */
inline F4 narrowMask (D4 m) noexcept
{
    return { _mm_shuffle_ps (_mm_castpd_ps (m.lo), _mm_castpd_ps (m.hi), _MM_SHUFFLE (2, 0, 2, 0)) };
}
/** A float-lane mask as a double-lane mask. */
inline D4 widenMask (F4 m) noexcept
{
    return { _mm_castps_pd (_mm_unpacklo_ps (m.v, m.v)), _mm_castps_pd (_mm_unpackhi_ps (m.v, m.v)) };
}

/** Truncation toward zero of values within the int range, as four ints (C++ (int) cast). */
inline __m128i truncate (D4 a) noexcept { return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (a.lo), _mm_cvttpd_epi32 (a.hi)); }
inline D4 toDouble (__m128i i) noexcept { return { _mm_cvtepi32_pd (i), _mm_cvtepi32_pd (_mm_shuffle_epi32 (i, _MM_SHUFFLE (1, 0, 3, 2))) }; }

/** table[index] for four int indices. */
inline D4 lookup (const double* table, __m128i index) noexcept
{
    alignas (16) int j[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (j), index);
    return { _mm_setr_pd (table[j[0]], table[j[1]]), _mm_setr_pd (table[j[2]], table[j[3]]) };
}

/** trunc (y) for 0 <= y < 2^31, and (in odd, as the ints) whether it is odd, for
    narrowNegatedWhereOdd: one conversion each way per half, no shuffle. */
using Parity = __m128i;
inline D4 truncateKeepingParity (D4 y, Parity& odd) noexcept
{
    const __m128i lo = _mm_cvttpd_epi32 (y.lo), hi = _mm_cvttpd_epi32 (y.hi);
    odd = _mm_unpacklo_epi64 (lo, hi);
    return { _mm_cvtepi32_pd (lo), _mm_cvtepi32_pd (hi) };
}

/** 2^e for four ints e in the normal range, as doubles (the exponent field written directly). */
inline D4 powerOfTwo (__m128i biased) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    return { _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, zero), 52)),
             _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpackhi_epi32 (biased, zero), 52)) };
}
#else
struct D4
{
    D4() = default;
    D4 (__m256d x) noexcept : v (x) {}
    /** The same value in every lane, so code written as a template over double runs on lanes. */
    explicit D4 (double x) noexcept : v (_mm256_set1_pd (x)) {}
    __m256d v;
};

inline D4 d4 (double x) noexcept { return { _mm256_set1_pd (x) }; }
// Unaligned forms: the callers' arrays are aligned to 16 bytes, and on aligned data they cost the same.
inline D4 load (const double* p) noexcept { return { _mm256_loadu_pd (p) }; }
inline void store (double* p, D4 x) noexcept { _mm256_storeu_pd (p, x.v); }

inline D4 operator+ (D4 a, D4 b) noexcept { return { _mm256_add_pd (a.v, b.v) }; }
inline D4 operator- (D4 a, D4 b) noexcept { return { _mm256_sub_pd (a.v, b.v) }; }
inline D4 operator* (D4 a, D4 b) noexcept { return { _mm256_mul_pd (a.v, b.v) }; }
inline D4 operator/ (D4 a, D4 b) noexcept { return { _mm256_div_pd (a.v, b.v) }; }

// The predicates SSE2's cmplt/cmpgt/cmpge encode (ordered, signalling).
inline D4 operator< (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_LT_OS) }; }
inline D4 operator> (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_GT_OS) }; }
inline D4 operator>= (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_GE_OS) }; }

/** Masks are all ones or all zeros, so the blend by sign bit is the and/andnot/or select. */
inline D4 select (D4 mask, D4 a, D4 b) noexcept { return { _mm256_blendv_pd (b.v, a.v, mask.v) }; }

inline D4 min (D4 a, D4 b) noexcept { return { _mm256_min_pd (a.v, b.v) }; }
inline D4 max (D4 a, D4 b) noexcept { return { _mm256_max_pd (a.v, b.v) }; }
inline D4 abs (D4 a) noexcept { return { _mm256_andnot_pd (_mm256_set1_pd (-0.0), a.v) }; }

inline D4 widen (F4 a) noexcept { return { _mm256_cvtps_pd (a.v) }; }
inline F4 narrow (D4 a) noexcept { return { _mm256_cvtpd_ps (a.v) }; }

inline F4 narrowMask (D4 m) noexcept
{
    const __m256 even = _mm256_permutevar8x32_ps (_mm256_castpd_ps (m.v), _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6));
    return { _mm256_castps256_ps128 (even) };
}
inline D4 widenMask (F4 m) noexcept { return { _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm_castps_si128 (m.v))) }; }

inline __m128i truncate (D4 a) noexcept { return _mm256_cvttpd_epi32 (a.v); }
inline D4 toDouble (__m128i i) noexcept { return { _mm256_cvtepi32_pd (i) }; }

// Four loads: the gather instruction measured no faster here.
// The parity without the round trip through ints: k + 2^52 has k's lowest bit as its lowest
// mantissa bit, shifted here into the sign bit, so the sign flips in double before narrowing.
using Parity = __m256d;
inline D4 truncateKeepingParity (D4 y, Parity& odd) noexcept
{
    const __m256d k = _mm256_round_pd (y.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    odd = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (_mm256_add_pd (k, _mm256_set1_pd (4503599627370496.0))), 63));
    return { k };
}

inline D4 lookup (const double* table, __m128i index) noexcept
{
    alignas (16) int j[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (j), index);
    return { _mm256_setr_pd (table[j[0]], table[j[1]], table[j[2]], table[j[3]]) };
}

inline D4 powerOfTwo (__m128i biased) noexcept { return { _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_cvtepu32_epi64 (biased), 52)) }; }

/** Eight floats: two F4 side by side (low and high half), for two harmonics of four voices. */
struct F8
{
    F8() = default;
    F8 (__m256 x) noexcept : v (x) {}
    explicit F8 (float x) noexcept : v (_mm256_set1_ps (x)) {}
    __m256 v;
};

inline F8 load8 (const float* p) noexcept { return { _mm256_loadu_ps (p) }; }
inline int bits (F8 m) noexcept { return _mm256_movemask_ps (m.v); }
inline F8 pair (F4 low, F4 high) noexcept { return { _mm256_insertf128_ps (_mm256_castps128_ps256 (low.v), high.v, 1) }; }
inline F4 lowHalf (F8 x) noexcept { return { _mm256_castps256_ps128 (x.v) }; }
inline F4 highHalf (F8 x) noexcept { return { _mm256_extractf128_ps (x.v, 1) }; }
inline F8 operator+ (F8 a, F8 b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
inline F8 operator- (F8 a, F8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
inline F8 operator* (F8 a, F8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
inline F8 operator/ (F8 a, F8 b) noexcept { return { _mm256_div_ps (a.v, b.v) }; }
inline F8 operator& (F8 a, F8 b) noexcept { return { _mm256_and_ps (a.v, b.v) }; }
// The predicates of SSE's cmplt/cmpgt/cmple/cmpge.
inline F8 operator< (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OS) }; }
inline F8 operator> (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OS) }; }
inline F8 operator<= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LE_OS) }; }
inline F8 operator>= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OS) }; }
inline F8 select (F8 mask, F8 a, F8 b) noexcept { return { _mm256_blendv_ps (b.v, a.v, mask.v) }; }
inline F8 sqrt (F8 a) noexcept { return { _mm256_sqrt_ps (a.v) }; }
inline F8 min (F8 a, F8 b) noexcept { return { _mm256_min_ps (a.v, b.v) }; }
inline F8 max (F8 a, F8 b) noexcept { return { _mm256_max_ps (a.v, b.v) }; }
inline void store8 (float* p, F8 x) noexcept { _mm256_storeu_ps (p, x.v); }
#endif

/** One row of four lanes as an F4, or (AVX2) two consecutive rows as an F8. */
template <typename V>
V loadRows (const float (*rows)[4]) noexcept;
template <>
inline F4 loadRows<F4> (const float (*rows)[4]) noexcept { return load (rows[0]); }
#ifdef TARNWICK_LANES_AVX2
template <>
inline F8 loadRows<F8> (const float (*rows)[4]) noexcept { return load8 (rows[0]); }
#endif

/** The same four lanes as a value of V (F4, or F8 holding them twice). */
template <typename V>
V spread (F4 x) noexcept;
template <>
inline F4 spread<F4> (F4 x) noexcept { return x; }
/** Half i of x: for F4 x itself (i = 0). */
inline F4 half (F4 x, int) noexcept { return x; }
constexpr int halvesOf (F4) noexcept { return 1; }
/** f (an F4 -> F4 function) on each half. */
template <typename Function>
F4 eachHalf (F4 x, Function f) noexcept { return f (x); }
#ifdef TARNWICK_LANES_AVX2
template <>
inline F8 spread<F8> (F4 x) noexcept { return pair (x, x); }
inline F4 half (F8 x, int i) noexcept { return i == 0 ? lowHalf (x) : highHalf (x); }
constexpr int halvesOf (F8) noexcept { return 2; }
template <typename Function>
F8 eachHalf (F8 x, Function f) noexcept { return pair (f (lowHalf (x)), f (highHalf (x))); }
#endif

#ifdef TARNWICK_LANES_ZMM
/** Eight doubles: two D4 side by side (two samples of four lanes), for the filters' design. */
struct D8
{
    D8() = default;
    D8 (__m512d x) noexcept : v (x) {}
    explicit D8 (double x) noexcept : v (_mm512_set1_pd (x)) {}
    __m512d v;
};
inline D8 operator+ (D8 a, D8 b) noexcept { return { _mm512_add_pd (a.v, b.v) }; }
inline D8 operator- (D8 a, D8 b) noexcept { return { _mm512_sub_pd (a.v, b.v) }; }
inline D8 operator* (D8 a, D8 b) noexcept { return { _mm512_mul_pd (a.v, b.v) }; }
inline D8 operator/ (D8 a, D8 b) noexcept { return { _mm512_div_pd (a.v, b.v) }; }
inline D8 widen (F8 a) noexcept { return { _mm512_cvtps_pd (a.v) }; }
/** Two rows of four lanes from p on. */
inline void store (double* p, D8 x) noexcept { _mm512_storeu_pd (p, x.v); }
inline D8 abs (D8 a) noexcept { return { _mm512_andnot_pd (_mm512_set1_pd (-0.0), a.v) }; }
/** truncateKeepingParity and narrowNegatedWhereOdd for eight doubles, as for the AVX2 D4. */
using Parity8 = __m512d;
inline D8 truncateKeepingParity (D8 y, Parity8& odd) noexcept
{
    const __m512d k = _mm512_roundscale_pd (y.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    odd = _mm512_castsi512_pd (_mm512_slli_epi64 (_mm512_castpd_si512 (_mm512_add_pd (k, _mm512_set1_pd (4503599627370496.0))), 63));
    return { k };
}
struct Mask8
{
    __mmask8 m;
};
inline Mask8 operator< (D8 a, D8 b) noexcept { return { _mm512_cmp_pd_mask (a.v, b.v, _CMP_LT_OS) }; }
inline D8 select (Mask8 mask, D8 a, D8 b) noexcept { return { _mm512_mask_blend_pd (mask.m, b.v, a.v) }; }
/** The low four lanes from lo, the high four from hi. */
inline D8 join (D4 lo, D4 hi) noexcept { return { _mm512_insertf64x4 (_mm512_castpd256_pd512 (lo.v), hi.v, 1) }; }
inline D4 lowHalf (D8 x) noexcept { return { _mm512_castpd512_pd256 (x.v) }; }
inline D4 highHalf (D8 x) noexcept { return { _mm512_extractf64x4_pd (x.v, 1) }; }
inline F8 abs (F8 a) noexcept { return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) }; }
inline D8 min (D8 a, D8 b) noexcept { return { _mm512_min_pd (a.v, b.v) }; }
inline D8 max (D8 a, D8 b) noexcept { return { _mm512_max_pd (a.v, b.v) }; }
inline F8 narrow (D8 a) noexcept { return { _mm512_cvtpd_ps (a.v) }; }
inline F8 narrowNegatedWhereOdd (D8 s, Parity8 odd) noexcept { return narrow (D8 { _mm512_xor_pd (s.v, odd) }); }
inline __m256i truncate (D8 a) noexcept { return _mm512_cvttpd_epi32 (a.v); }
inline D8 toDouble (__m256i i) noexcept { return { _mm512_cvtepi32_pd (i) }; }
inline __m256i addInts (__m256i a, int b) noexcept { return _mm256_add_epi32 (a, _mm256_set1_epi32 (b)); }
inline __m256i subtractInts (__m256i a, int b) noexcept { return _mm256_sub_epi32 (a, _mm256_set1_epi32 (b)); }
inline __m256i andInts (__m256i a, int b) noexcept { return _mm256_and_si256 (a, _mm256_set1_epi32 (b)); }
inline __m256i shiftRightInts6 (__m256i a) noexcept { return _mm256_srai_epi32 (a, 6); }
/** AMD's processors (the only ones this kernel runs on) gather quickly. */
inline D8 lookup (const double* table, __m256i index) noexcept { return { _mm512_i32gather_pd (index, table, 8) }; }
inline D8 powerOfTwo (__m256i biased) noexcept { return { _mm512_castsi512_pd (_mm512_slli_epi64 (_mm512_cvtepu32_epi64 (biased), 52)) }; }
#endif

// The int arithmetic of exp2 on the four (or, 512-bit, eight) ints a truncation gives.
inline __m128i addInts (__m128i a, int b) noexcept { return _mm_add_epi32 (a, _mm_set1_epi32 (b)); }
inline __m128i subtractInts (__m128i a, int b) noexcept { return _mm_sub_epi32 (a, _mm_set1_epi32 (b)); }
inline __m128i andInts (__m128i a, int b) noexcept { return _mm_and_si128 (a, _mm_set1_epi32 (b)); }
inline __m128i shiftRightInts6 (__m128i a) noexcept { return _mm_srai_epi32 (a, 6); }

/** voicemath::exp2Of64ths, lane by lane, with the same operations in the same order (D = D4, or
    D8 in the 512-bit kernel). */
template <typename D>
inline D exp2Of64ths (D y, const double* table) noexcept
{
    y = max (y, D (-64000.0));
    y = min (y, D (64000.0));
    const D whole = (y + D (voicemath::roundingShift)) - D (voicemath::roundingShift);
    const D r = y - whole;
    const D r2 = r * r;
    const double* c = voicemath::exp2Coefficients;
    const D p = ((D (c[0]) + D (c[1]) * r) + r2 * (D (c[2]) + D (c[3]) * r)) + (r2 * r2) * (D (c[4]) + D (c[5]) * r);
    const auto k = truncate (whole);
    const auto biased = addInts (shiftRightInts6 (k), 1023);
    return lookup (table, andInts (k, 63)) * p * powerOfTwo (biased);
}

// The pieces of the polynomial sines and the tanh that are not plain arithmetic, for F4 and
// (AVX2) F8, so that each is written once for both widths.
inline __m128i truncateToInt (F4 x) noexcept { return _mm_cvttps_epi32 (x.v); }
inline __m128i roundToInt (F4 x) noexcept { return _mm_cvtps_epi32 (x.v); } // to nearest
/** 2^n as floats, for n in the normal range (the second argument names the width). */
inline F4 powerOfTwoFloat (__m128i n, F4) noexcept { return { _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23)) }; }
inline F4 toFloat (__m128i k) noexcept { return { _mm_cvtepi32_ps (k) }; }
/** -s where k is odd: the parity of k shifted into the sign bit. */
inline F4 negateWhereOdd (F4 s, __m128i k) noexcept { return { _mm_xor_ps (s.v, _mm_castsi128_ps (_mm_slli_epi32 (k, 31))) }; }
/** narrow (s), negated where truncateKeepingParity found an odd number. */
#ifndef TARNWICK_LANES_AVX2
inline F4 narrowNegatedWhereOdd (D4 s, Parity odd) noexcept { return negateWhereOdd (narrow (s), odd); }
#else
inline F4 narrowNegatedWhereOdd (D4 s, Parity odd) noexcept { return narrow (D4 { _mm256_xor_pd (s.v, odd) }); }
#endif
#ifdef TARNWICK_LANES_AVX2
inline __m256i truncateToInt (F8 x) noexcept { return _mm256_cvttps_epi32 (x.v); }
inline __m256i roundToInt (F8 x) noexcept { return _mm256_cvtps_epi32 (x.v); }
inline F8 powerOfTwoFloat (__m256i n, F8) noexcept { return { _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (n, _mm256_set1_epi32 (127)), 23)) }; }
inline F8 toFloat (__m256i k) noexcept { return { _mm256_cvtepi32_ps (k) }; }
inline F8 negateWhereOdd (F8 s, __m256i k) noexcept { return { _mm256_xor_ps (s.v, _mm256_castsi256_ps (_mm256_slli_epi32 (k, 31))) }; }
#endif
#ifdef TARNWICK_LANES_ZMM
/** Sixteen floats: four F4 side by side, for four harmonics of four voices in the float sine. */
struct F16
{
    F16() = default;
    F16 (__m512 x) noexcept : v (x) {}
    explicit F16 (float x) noexcept : v (_mm512_set1_ps (x)) {}
    __m512 v;
};

inline F16 load16 (const float* p) noexcept { return { _mm512_loadu_ps (p) }; }
/** x four times over. */
inline F16 quad (F4 x) noexcept { return { _mm512_broadcast_f32x4 (x.v) }; }
/** Quarter i (0 to 3, a constant) of x. */
template <int i>
inline F4 quarter (F16 x) noexcept { return { _mm512_extractf32x4_ps (x.v, i) }; }
template <>
inline F4 quarter<0> (F16 x) noexcept { return { _mm512_castps512_ps128 (x.v) }; }
template <>
inline F16 loadRows<F16> (const float (*rows)[4]) noexcept { return load16 (rows[0]); }
inline F16 operator+ (F16 a, F16 b) noexcept { return { _mm512_add_ps (a.v, b.v) }; }
inline F16 operator- (F16 a, F16 b) noexcept { return { _mm512_sub_ps (a.v, b.v) }; }
inline F16 operator* (F16 a, F16 b) noexcept { return { _mm512_mul_ps (a.v, b.v) }; }
inline F16 operator/ (F16 a, F16 b) noexcept { return { _mm512_div_ps (a.v, b.v) }; }
inline F16 sqrt (F16 a) noexcept { return { _mm512_sqrt_ps (a.v) }; }
inline F16 min (F16 a, F16 b) noexcept { return { _mm512_min_ps (a.v, b.v) }; }
inline F16 max (F16 a, F16 b) noexcept { return { _mm512_max_ps (a.v, b.v) }; }
inline void store16 (float* p, F16 x) noexcept { _mm512_storeu_ps (p, x.v); }

/** Compares give a mask register instead of all-ones lanes; select and multiplyWhere take it. */
struct Mask16
{
    __mmask16 m;
};
// The predicates of SSE's cmplt/cmpgt/cmple/cmpge.
inline Mask16 operator< (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LT_OS) }; }
inline Mask16 operator> (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GT_OS) }; }
inline Mask16 operator<= (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LE_OS) }; }
inline Mask16 operator>= (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GE_OS) }; }
inline F16 select (Mask16 mask, F16 a, F16 b) noexcept { return { _mm512_mask_blend_ps (mask.m, b.v, a.v) }; }
/** a * b where the mask is set, +0 elsewhere: (a * b) & mask in the narrower widths. */
inline F16 multiplyWhere (Mask16 mask, F16 a, F16 b) noexcept { return { _mm512_maskz_mul_ps (mask.m, a.v, b.v) }; }

template <>
inline F16 spread<F16> (F4 x) noexcept { return quad (x); }
template <typename Function>
F16 eachHalf (F16 x, Function f) noexcept
{
    __m512 r = _mm512_castps128_ps512 (f (quarter<0> (x)).v);
    r = _mm512_insertf32x4 (r, f (quarter<1> (x)).v, 1);
    r = _mm512_insertf32x4 (r, f (quarter<2> (x)).v, 2);
    return { _mm512_insertf32x4 (r, f (quarter<3> (x)).v, 3) };
}
/** Eight floats (two samples' four lanes), i = 0 for the low half, 1 for the high. */
inline F8 eighthsHalf (F16 x, int i) noexcept { return { i == 0 ? _mm512_castps512_ps256 (x.v) : _mm512_extractf32x8_ps (x.v, 1) }; }

inline __m512i truncateToInt (F16 x) noexcept { return _mm512_cvttps_epi32 (x.v); }
inline __m512i roundToInt (F16 x) noexcept { return _mm512_cvtps_epi32 (x.v); }
inline F16 powerOfTwoFloat (__m512i n, F16) noexcept { return { _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_add_epi32 (n, _mm512_set1_epi32 (127)), 23)) }; }
inline F16 toFloat (__m512i k) noexcept { return { _mm512_cvtepi32_ps (k) }; }
inline F16 negateWhereOdd (F16 s, __m512i k) noexcept { return { _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (s.v), _mm512_slli_epi32 (k, 31))) }; }
#endif

/** loadRows' counterpart: one row from an F4, two from an F8, four from an F16. */
inline void storeRows (float (*rows)[4], F4 x) noexcept { store (rows[0], x); }
#ifdef TARNWICK_LANES_AVX2
inline void storeRows (float (*rows)[4], F8 x) noexcept { store8 (rows[0], x); }
#endif
#ifdef TARNWICK_LANES_ZMM
inline void storeRows (float (*rows)[4], F16 x) noexcept { store16 (rows[0], x); }
#endif

/** f (n, V {}) for rows n = 0 to count - 1 where each row's work carries nothing to the next:
    four rows at a time with V = F16 in the 512-bit kernel, two with F8 in the AVX2 builds, the
    rest one by one with F4. */
template <typename Function>
inline void inRowGroups (int count, Function f) noexcept
{
    int n = 0;
#ifdef TARNWICK_LANES_ZMM
    for (; n + 4 <= count; n += 4)
        f (n, F16 {});
#endif
#ifdef TARNWICK_LANES_AVX2
    for (; n + 2 <= count; n += 2)
        f (n, F8 {});
#endif
    for (; n < count; ++n)
        f (n, F4 {});
}
} // namespace TARNWICK_LANES_ISA
} // namespace lanes
#endif
