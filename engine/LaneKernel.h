#pragma once
// The per-sample lane work, built twice: for SSE2, which every x86-64 processor runs, and for
// AVX2, where a D4 is one register and the float sine handles two harmonics at once. Both builds
// run the same operations in the same order (no fused multiply-add), so they give the same bits;
// the AVX2 one is only faster. A bank picks its kernel once, when it is built.
//
// Only these plain functions cross between the builds: the lane types and helpers of each live
// in their own namespace (VoiceLanes.h), so no inline function is shared between them.

#include "engine/LaneDelay.h"
#include "engine/LaneEffects.h"
#include "engine/LaneSynthesis.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
using SynthesiseFunction = void (*) (DrumVoice* const* v, int active, const Shared& sh, const BlockConstants& constants,
                                     Block& block, int count) noexcept;

using EffectsFunction = void (*) (DrumVoice* const* v, int active, Block& block, int count) noexcept;
using DelayFunction = void (*) (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;

struct Kernel
{
    const char* name;
    SynthesiseFunction synthesise; // the core of synthesiseBlock
    EffectsFunction applyEffects;  // applyEffects
    DelayFunction stepDelays;      // the filters and sums of processDelays
};

void synthesiseSse2 (DrumVoice* const* v, int active, const Shared& sh, const BlockConstants& c, Block& block, int count) noexcept;
void applyEffectsSse2 (DrumVoice* const* v, int active, Block& block, int count) noexcept;
void stepDelaysSse2 (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;
#ifdef TARNWICK_AVX2_KERNEL
void synthesiseAvx2 (DrumVoice* const* v, int active, const Shared& sh, const BlockConstants& c, Block& block, int count) noexcept;
void applyEffectsAvx2 (DrumVoice* const* v, int active, Block& block, int count) noexcept;
void stepDelaysAvx2 (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;
#endif

/** The SSE2 kernel. */
const Kernel& baselineKernel() noexcept;

/** The AVX2 kernel when it is built and the processor (and its system) runs AVX2, else null. */
const Kernel* avx2Kernel() noexcept;

/** What a bank built now runs: the AVX2 kernel where there is one, unless the baseline is preferred. */
const Kernel& chooseKernel() noexcept;

/** For tests and benchmarks, which compare the two kernels in one process: banks built while
    this is set run the SSE2 kernel. */
void preferBaselineKernel (bool baseline) noexcept;
} // namespace voicelanes
#endif
