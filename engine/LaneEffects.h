#pragma once
// The effects chain and the output gain in four lanes, in place on a synthesised work block:
// high-pass, fold, distortion, reducer, shelves, as VoiceEffects::process runs them per voice.

#include "engine/LaneSynthesis.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
/** VoiceEffects::process and the output gain of the four lanes, on block.work, with the baseline
    kernel (the bank runs the kernel's own). */
void applyEffects (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept;

/** What the chain does to a run of silence while its filters are at rest and nothing is held:
    only the reducers' phases move. */
void advanceResting (DrumVoice* const* v, int active, int count) noexcept;

/** VoiceEffects::atRest for the first `active` lanes' memory, with the settings of voice 1. */
bool effectsAtRest (const SoundingLanes& lanes, const VoiceEffects& settings, int active) noexcept;

/** advanceResting for the lanes' memory (all four: in mono the others repeat lane 1). */
void advanceResting (SoundingLanes& lanes, const VoiceEffects& settings, int count) noexcept;
} // namespace voicelanes
#endif
