#include "engine/LaneEffects.h"

#include "engine/LaneEffectsKernel.h"
#include "engine/LaneKernel.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
void applyEffectsSse2 (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept
{
    applyEffectsLanes (lanes, settings, block, count);
}

void applyEffects (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept
{
    applyEffectsSse2 (lanes, settings, block, count);
}

void advanceResting (DrumVoice* const* v, int active, int count) noexcept
{
    for (int i = 0; i < active; ++i)
        v[i]->effects.advanceReducer (count);
}
} // namespace voicelanes
#endif
