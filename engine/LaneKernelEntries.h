// The plain entry points of a wide lane kernel, included once by each of LaneKernelAvx2.cpp,
// LaneKernelAvx512.cpp and LaneKernelAvx512Zmm.cpp after it has said which instruction set it
// builds: TARNWICK_KERNEL_ENTRY (name) gives each function's name with the set's suffix
// (synthesiseAvx2 and so on).
// Deliberately without an include guard.

#include "engine/LaneDelayKernel.h"
#include "engine/LaneEffectsKernel.h"
#include "engine/LaneKernel.h"
#include "engine/LaneSynthesisKernel.h"

namespace voicelanes
{
void TARNWICK_KERNEL_ENTRY (synthesise) (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& c,
                                         Block& block, int count) noexcept
{
    synthesiseModes (lanes, settings, sh, c, block, count);
}

void TARNWICK_KERNEL_ENTRY (applyEffects) (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept
{
    applyEffectsLanes (lanes, settings, block, count);
}

void TARNWICK_KERNEL_ENTRY (stepDelays) (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept
{
    stepDelaysLanes (run, block, silentInput, left, right, count);
}
} // namespace voicelanes
