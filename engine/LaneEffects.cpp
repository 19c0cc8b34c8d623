/*
 * Runs the four-lane effects chain through its baseline kernel, and covers silent runs, where a
 * rest test precedes moving the reducer phases alone.
 */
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
    // Pointers from index active onward are not read.
    for (int i = 0; i < active; ++i)
        v[i]->effects.advanceReducer (count);
}

bool effectsAtRest (const SoundingLanes& lanes, const VoiceEffects& settings, int active) noexcept
{
    // One lane still busy settles the answer; with active at 0 the result is true.
    for (int i = 0; i < active; ++i)
        if (! (lanes.hiPass.atRest (i) && lanes.lowShelf.atRest (i) && lanes.highShelf.atRest (i)
               && VoiceEffects::reducerRests (settings.reduxStep, lanes.reduxHold[i])))
            return false;
    return true;
}

void advanceResting (SoundingLanes& lanes, const VoiceEffects& settings, int count) noexcept
{
    // The phase moves on through silence so that the next wrap, which refreshes the hold, comes at
    // the sample it would have.
    for (auto& phase : lanes.reduxPhase)
        phase = VoiceEffects::reducerPhaseAfter (phase, settings.reduxStep, count);
}
} // namespace voicelanes
#endif
