// A bank at rest: parked voices whose effects and echoes are silent too, so that every sample it
// would render is exactly zero. The processor then moves it on by a whole slice at once instead of
// chunk by chunk; what it keeps for later (the parked sample count, the delay lines' places, the
// reducers' phases, the lamps) ends where the chunked render leaves it.

#include "engine/LaneEffects.h"
#include "engine/VoiceBank.h"

#include <algorithm>

bool VoiceBank::isResting (bool allVoices) const noexcept
{
    if (still)
        return true;
    const int active = allVoices ? numVoices : 1;
    // A parked bank that carries its noise through the tone filters (IdleSkipping.cpp) still
    // works every run; whether it does is known once its first parked run has prepared it.
    if (! parked || active != parkedVoices || ! parkedPrepared || carryNoise)
        return false;
    for (int i = 0; i < active; ++i)
    {
        const DrumVoice& d = voices[(size_t) i];
        if (! (d.effects.atRest() && d.delay.isSilent()))
            return false;
    }
    return true;
}

void VoiceBank::skipResting (int count, bool allVoices) noexcept
{
    if (count <= 0)
        return;
    if (still)
    {
        advanceStill (count, allVoices ? numVoices : 1);
        return;
    }
    const int active = allVoices ? numVoices : 1;
    // The lamps are a display: one run's step stands for the whole stretch.
    advanceParked (std::min (count, maxRenderSamples), active);
    parkedSamples += count - std::min (count, maxRenderSamples);
    for (int i = 0; i < active; ++i)
    {
        DrumVoice& d = voices[(size_t) i];
        d.activityLevel = (float) std::max (0.0, (double) d.activityLevel - (double) count * 0.00004);
        d.effects.advanceReducer (count);
        d.delay.skipSilence (count);
    }
    publishLamps();
}
