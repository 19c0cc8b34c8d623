#pragma once
// The per-sample lane work, built four times: for SSE2, which every x86-64 processor runs, for
// AVX2, where a D4 is one register and the float sine handles two harmonics at once, the AVX2
// code again with AVX-512VL allowed (more registers, mask compares; the vectors stay 256-bit),
// and that once more with wider work in 512-bit registers. Every build runs the same operations
// in the same order (no fused multiply-add), so they give the same bits; the wider ones are only
// faster. A bank picks its kernel once, when it is built.
//
// The 512-bit build runs only on AMD processors. Many Intel processors with AVX-512 (the
// Skylake-SP/X generation and its successors, still common in studio machines) lower the whole
// core's clock while it runs heavy 512-bit arithmetic, which would slow the host's other
// plug-ins on that core; AMD's AVX-512 processors keep their clock. The Intel ones run the
// 256-bit AVX-512VL build.
//
// Only these plain functions cross between the builds: the lane types and helpers of each live
// in their own namespace (VoiceLanes.h), so no inline function is shared between them.

#include "engine/LaneDelay.h"
#include "engine/LaneEffects.h"
#include "engine/LaneSynthesis.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
using SynthesiseFunction = void (*) (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& constants,
                                     Block& block, int count) noexcept;

using EffectsFunction = void (*) (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept;
using DelayFunction = void (*) (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;

struct Kernel
{
    const char* name;
    SynthesiseFunction synthesise; // the core of synthesiseBlock
    EffectsFunction applyEffects;  // applyEffects
    DelayFunction stepDelays;      // the filters and sums of processDelays
};

void synthesiseSse2 (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& c, Block& block, int count) noexcept;
void applyEffectsSse2 (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept;
void stepDelaysSse2 (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;
#ifdef TARNWICK_AVX2_KERNEL
void synthesiseAvx2 (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& c, Block& block, int count) noexcept;
void applyEffectsAvx2 (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept;
void stepDelaysAvx2 (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;
void synthesiseAvx512 (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& c, Block& block, int count) noexcept;
void applyEffectsAvx512 (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept;
void stepDelaysAvx512 (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;
void synthesiseAvx512Zmm (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& c, Block& block, int count) noexcept;
void applyEffectsAvx512Zmm (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept;
void stepDelaysAvx512Zmm (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;
#endif

/** The SSE2 kernel. */
const Kernel& baselineKernel() noexcept;

/** The AVX2 kernel when it is built and the processor (and its system) runs AVX2, else null. */
const Kernel* avx2Kernel() noexcept;

/** The AVX2 kernel's code built with AVX-512VL too, when the processor (and its system) runs
    AVX-512 F, VL, DQ and BW, else null. */
const Kernel* avx512Kernel() noexcept;

/** The AVX-512 kernel with wider work in 512-bit registers, when the processor runs avx512Kernel
    and is one of AMD's (which keep their clock under 512-bit work), else null. */
const Kernel* avx512ZmmKernel() noexcept;

/** The kernels by width, for limitKernel. */
enum class KernelWidth
{
    sse2,
    avx2,
    avx512,
    avx512Zmm
};

/** What a bank built now runs: the widest kernel there is, within the limit set. */
const Kernel& chooseKernel() noexcept;

/** For tests and benchmarks, which compare the kernels in one process: banks built while this is
    set run no kernel wider than `widest`. */
void limitKernel (KernelWidth widest) noexcept;

/** limitKernel (sse2) when baseline, else no limit. */
void preferBaselineKernel (bool baseline) noexcept;
} // namespace voicelanes
#endif
