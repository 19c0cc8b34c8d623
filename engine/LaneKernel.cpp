#include "engine/LaneKernel.h"

#ifdef TARNWICK_VOICE_LANES
#include <atomic>

namespace voicelanes
{
namespace
{
std::atomic<bool> baselinePreferred { false };

#ifdef TARNWICK_AVX2_KERNEL
bool processorRunsAvx2() noexcept
{
    // libgcc's check also asks the system whether it saves the AVX registers (XGETBV).
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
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
    static const bool available = processorRunsAvx2();
    return available ? &avx2 : nullptr;
#else
    return nullptr;
#endif
}

const Kernel& chooseKernel() noexcept
{
    const Kernel* wide = avx2Kernel();
    return wide != nullptr && ! baselinePreferred.load (std::memory_order_relaxed) ? *wide : baselineKernel();
}

void preferBaselineKernel (bool baseline) noexcept { baselinePreferred.store (baseline, std::memory_order_relaxed); }
} // namespace voicelanes
#endif
