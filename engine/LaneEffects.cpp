#include "engine/LaneEffects.h"

#include "engine/LaneEffectsKernel.h"
#include "engine/LaneKernel.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
void applyEffectsSse2 (DrumVoice* const* v, int active, Block& block, int count) noexcept { applyEffectsLanes (v, active, block, count); }

void applyEffects (DrumVoice* const* v, int active, Block& block, int count) noexcept { applyEffectsSse2 (v, active, block, count); }

void advanceResting (DrumVoice* const* v, int active, int count) noexcept
{
    if (! (v[0]->effects.reduxStep < 1.0f))
        return;
    // The four voices step side by side (the steps round from sample to sample, so they are
    // taken one by one, as the chain takes them).
    F4 phase = gatherF (v, [] (DrumVoice& d) -> float& { return d.effects.reduxPhase; });
    const float s0 = v[0]->effects.reduxStep;
    const F4 step = f4 (s0 > 0.0f ? s0 : 0.0f);
    for (int n = 0; n < count; ++n)
    {
        phase = phase + step;
        phase = select (phase >= f4 (1.0f), phase - f4 (1.0f), phase);
    }
    scatterF (v, active, phase, [] (DrumVoice& d) -> float& { return d.effects.reduxPhase; });
}
} // namespace voicelanes
#endif
