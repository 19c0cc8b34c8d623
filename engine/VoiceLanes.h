#pragma once
// Four-lane arithmetic for the voice bank: F4 holds one float per voice, D4 one double per voice
// (two SSE2 registers). Only SSE2 is used, the x86-64 baseline. The helpers mirror scalar C++
// operations one for one (no fused multiply-add, no reordering), so a computation written with
// them gives in each lane the bits the scalar code gives.

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define TARNWICK_VOICE_LANES 1
#include <emmintrin.h>

namespace lanes
{
struct F4
{
    F4() = default;
    F4 (__m128 x) noexcept : v (x) {}
    explicit F4 (float x) noexcept : v (_mm_set1_ps (x)) {}
    __m128 v;
};

struct D4
{
    D4() = default;
    D4 (__m128d l, __m128d h) noexcept : lo (l), hi (h) {}
    /** The same value in every lane, so code written as a template over double runs on lanes. */
    explicit D4 (double x) noexcept : lo (_mm_set1_pd (x)), hi (_mm_set1_pd (x)) {}
    __m128d lo, hi; // voices 1-2 and 3-4
};

inline F4 f4 (float x) noexcept { return { _mm_set1_ps (x) }; }
inline D4 d4 (double x) noexcept { return { _mm_set1_pd (x), _mm_set1_pd (x) }; }
inline F4 load (const float* p) noexcept { return { _mm_load_ps (p) }; }
inline void store (float* p, F4 x) noexcept { _mm_store_ps (p, x.v); }
inline D4 load (const double* p) noexcept { return { _mm_load_pd (p), _mm_load_pd (p + 2) }; }
inline void store (double* p, D4 x) noexcept
{
    _mm_store_pd (p, x.lo);
    _mm_store_pd (p + 2, x.hi);
}

inline F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 operator/ (F4 a, F4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
inline F4 operator- (F4 a) noexcept { return { _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)) }; }
inline D4 operator+ (D4 a, D4 b) noexcept { return { _mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi) }; }
inline D4 operator- (D4 a, D4 b) noexcept { return { _mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi) }; }
inline D4 operator* (D4 a, D4 b) noexcept { return { _mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi) }; }
inline D4 operator/ (D4 a, D4 b) noexcept { return { _mm_div_pd (a.lo, b.lo), _mm_div_pd (a.hi, b.hi) }; }

// Comparisons give all-ones lanes where true (false for NaN, as in C++).
inline F4 operator< (F4 a, F4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline F4 operator> (F4 a, F4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline F4 operator<= (F4 a, F4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
inline F4 operator>= (F4 a, F4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
inline D4 operator< (D4 a, D4 b) noexcept { return { _mm_cmplt_pd (a.lo, b.lo), _mm_cmplt_pd (a.hi, b.hi) }; }
inline D4 operator> (D4 a, D4 b) noexcept { return { _mm_cmpgt_pd (a.lo, b.lo), _mm_cmpgt_pd (a.hi, b.hi) }; }
inline D4 operator>= (D4 a, D4 b) noexcept { return { _mm_cmpge_pd (a.lo, b.lo), _mm_cmpge_pd (a.hi, b.hi) }; }

inline F4 operator& (F4 a, F4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
inline F4 operator| (F4 a, F4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }

/** mask ? a : b, lane by lane. */
inline F4 select (F4 mask, F4 a, F4 b) noexcept { return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) }; }
inline D4 select (D4 mask, D4 a, D4 b) noexcept
{
    return { _mm_or_pd (_mm_and_pd (mask.lo, a.lo), _mm_andnot_pd (mask.lo, b.lo)),
             _mm_or_pd (_mm_and_pd (mask.hi, a.hi), _mm_andnot_pd (mask.hi, b.hi)) };
}

/** SSE min/max: the second operand when either is NaN. */
inline F4 min (F4 a, F4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
inline F4 max (F4 a, F4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
inline D4 min (D4 a, D4 b) noexcept { return { _mm_min_pd (a.lo, b.lo), _mm_min_pd (a.hi, b.hi) }; }
inline D4 max (D4 a, D4 b) noexcept { return { _mm_max_pd (a.lo, b.lo), _mm_max_pd (a.hi, b.hi) }; }
inline F4 sqrt (F4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }
inline F4 abs (F4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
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
inline int bits (F4 m) noexcept { return _mm_movemask_ps (m.v); }

/** Truncation toward zero of values within the int range, as four ints (C++ (int) cast). */
inline __m128i truncate (D4 a) noexcept { return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (a.lo), _mm_cvttpd_epi32 (a.hi)); }
inline D4 toDouble (__m128i i) noexcept { return { _mm_cvtepi32_pd (i), _mm_cvtepi32_pd (_mm_shuffle_epi32 (i, _MM_SHUFFLE (1, 0, 3, 2))) }; }

/** voicemath::exp2, lane by lane, with the same operations in the same order. */
inline D4 exp2 (D4 x, const double* coefficients, const double* table) noexcept
{
    x = max (x, d4 (-1000.0));
    x = min (x, d4 (1000.0));
    const __m128i k = _mm_sub_epi32 (truncate (x * d4 (64.0) + d4 (65536.5)), _mm_set1_epi32 (65536));
    const D4 r = x - toDouble (k) * d4 (1.0 / 64.0);
    D4 p = d4 (coefficients[5]);
    for (int c = 4; c >= 0; --c)
        p = p * r + d4 (coefficients[c]);
    alignas (16) int j[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (j), _mm_and_si128 (k, _mm_set1_epi32 (63)));
    const D4 t { _mm_setr_pd (table[j[0]], table[j[1]]), _mm_setr_pd (table[j[2]], table[j[3]]) };
    const __m128i biased = _mm_add_epi32 (_mm_srai_epi32 (k, 6), _mm_set1_epi32 (1023));
    const __m128i zero = _mm_setzero_si128();
    const D4 scale { _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, zero), 52)),
                     _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpackhi_epi32 (biased, zero), 52)) };
    return t * p * scale;
}
} // namespace lanes
#endif
