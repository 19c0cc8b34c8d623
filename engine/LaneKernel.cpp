/*
 * Decides which build of the per-sample lane functions runs. Each accessor wraps three function
 * pointers in a constant table, and those for the wider builds hand theirs out only if a processor
 * check passed, else null. chooseKernel goes from widest to narrowest and takes the first table
 * that is both present and within the process-wide limit in widestAllowed. The SSE2 table needs no
 * check, so there is a kernel to return even when the rest are null.
 */
#include "engine/LaneKernel.h"

#ifdef TARNWICK_VOICE_LANES
#include <atomic>

namespace voicelanes
{
namespace
{
std::atomic<int> widestAllowed { (int) KernelWidth::avx512Zmm };

#ifdef TARNWICK_AVX2_KERNEL
bool processorRunsAvx2() noexcept
{
    // libgcc's check also asks the system whether it saves the AVX registers (XGETBV).
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

bool processorRunsAvx512() noexcept
{
    // The same for the AVX-512 state (the mask and upper registers).
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
           && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
}

bool processorKeepsClockFor512Bits() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_is ("amd");
}
#endif
} // namespace

const Kernel& baselineKernel() noexcept
{
    static constexpr Kernel sse2 { "sse2", synthesiseSse2, applyEffectsSse2, stepDelaysSse2 };
    return sse2;
}

const Kernel* avx2Kernel() noexcept
{
#ifdef TARNWICK_AVX2_KERNEL
    static constexpr Kernel avx2 { "avx2", synthesiseAvx2, applyEffectsAvx2, stepDelaysAvx2 };
    // A function-local static, so the processor is asked on the first call and later calls reuse
    // the answer; the language makes that first initialisation thread-safe.
    static const bool available = processorRunsAvx2();
    return available ? &avx2 : nullptr;
#else
    return nullptr;
#endif
}

const Kernel* avx512Kernel() noexcept
{
#ifdef TARNWICK_AVX2_KERNEL
    static constexpr Kernel avx512 { "avx512", synthesiseAvx512, applyEffectsAvx512, stepDelaysAvx512 };
    static const bool available = processorRunsAvx512();
    return available ? &avx512 : nullptr;
#else
    return nullptr;
#endif
}

const Kernel* avx512ZmmKernel() noexcept
{
#ifdef TARNWICK_AVX2_KERNEL
    static constexpr Kernel zmm { "avx512-zmm", synthesiseAvx512Zmm, applyEffectsAvx512Zmm, stepDelaysAvx512Zmm };
    // An Intel processor with AVX-512 gives null here but can still get the 256-bit table from
    // avx512Kernel.
    static const bool available = processorRunsAvx512() && processorKeepsClockFor512Bits();
    return available ? &zmm : nullptr;
#else
    return nullptr;
#endif
}

const Kernel& chooseKernel() noexcept
{
    // Read once, so that the three tests below see the same limit even if another thread changes
    // it. With the limit at avx2 (1), the tests against 3 and 2 fail and the AVX2 table is taken
    // if present.
    const int widest = widestAllowed.load (std::memory_order_relaxed);
    if (const Kernel* k = avx512ZmmKernel(); k != nullptr && widest >= (int) KernelWidth::avx512Zmm)
        return *k;
    if (const Kernel* k = avx512Kernel(); k != nullptr && widest >= (int) KernelWidth::avx512)
        return *k;
    if (const Kernel* k = avx2Kernel(); k != nullptr && widest >= (int) KernelWidth::avx2)
        return *k;
    return baselineKernel();
}

void limitKernel (KernelWidth widest) noexcept { widestAllowed.store ((int) widest, std::memory_order_relaxed); }

void preferBaselineKernel (bool baseline) noexcept { limitKernel (baseline ? KernelWidth::sse2 : KernelWidth::avx512Zmm); }
} // namespace voicelanes
#endif
