// The eight-by-eight transpose of AVX2 registers with which the engine's wide paths
// turn eight lanes of samples into eight rows of one lane each, and back.
#pragma once

#include "CpuFeatures.h"

#if HALVORN_RUNTIME_AVX2
 #include <immintrin.h>

/** Afterwards lane j of out[k] is lane k of in[j]; in and out are eight registers each.
    Only for the AVX2 paths (it runs AVX instructions), and always inlined into them. */
__attribute__ ((target ("avx2"), always_inline))
inline void transposeEightByEight (const __m256* in, __m256* out) noexcept
{
    const auto t0 = _mm256_unpacklo_ps (in[0], in[1]), t1 = _mm256_unpackhi_ps (in[0], in[1]);
    const auto t2 = _mm256_unpacklo_ps (in[2], in[3]), t3 = _mm256_unpackhi_ps (in[2], in[3]);
    const auto t4 = _mm256_unpacklo_ps (in[4], in[5]), t5 = _mm256_unpackhi_ps (in[4], in[5]);
    const auto t6 = _mm256_unpacklo_ps (in[6], in[7]), t7 = _mm256_unpackhi_ps (in[6], in[7]);
    const auto u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xEE);
    const auto u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xEE);
    const auto u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xEE);
    const auto u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xEE);
    out[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    out[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    out[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    out[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    out[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    out[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    out[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    out[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}
#endif
