// The lane kernel built for AVX2 (this file alone is compiled with -mavx2; see LaneKernel.h). It
// includes only the lane headers, whose code lands in the avx2 namespace, and defines the plain
// entry points; nothing in it may call an inline function shared with the baseline build.

#ifdef TARNWICK_AVX2_KERNEL
#define TARNWICK_LANES_AVX2 1
#include "engine/LaneKernel.h"
#include "engine/LaneDelayKernel.h"
#include "engine/LaneEffectsKernel.h"
#include "engine/LaneSynthesisKernel.h"

namespace voicelanes
{
void synthesiseAvx2 (DrumVoice* const* v, int active, const Shared& sh, const BlockConstants& c, Block& block, int count) noexcept
{
    synthesiseModes (v, active, sh, c, block, count);
}

void applyEffectsAvx2 (DrumVoice* const* v, int active, Block& block, int count) noexcept { applyEffectsLanes (v, active, block, count); }

void stepDelaysAvx2 (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept
{
    stepDelaysLanes (run, block, silentInput, left, right, count);
}
} // namespace voicelanes
#endif
