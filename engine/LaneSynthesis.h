#pragma once
// The voice synthesis in four lanes: everything DrumVoice::render does per sample before the
// effects (sweep, LFO, pitch, envelopes, noise, the mode's oscillators, the click, the tone
// filters and the output low-pass), for four voices at once, into a work block. The settings
// come from voice 1 (every parameter reaches all four alike), the per-hit constants from each
// voice, and the sounding state is the bank's SoundingLanes, read and written in place.
// The per-sample work is the kernel (LaneSynthesisKernel.h), built for SSE2 and for AVX2; what
// is here runs before it in the baseline build and hands it plain numbers.

#include "engine/LaneBlocks.h"

#include <cstdint>

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
/** The longest run: a bank render call. */
constexpr int maxRunSamples = 256;
/** The synthesis takes a run this many samples at a time through its passes, so that what one
    pass leaves for the next stays in the first-level cache. */
constexpr int passSamples = 64;

struct Block
{
    alignas (16) float work[maxRunSamples][L];
    alignas (16) float noise[maxRunSamples][L];
};

struct Kernel;

/** Draws each lane's noise for a run (one draw per lane and sample) into the block; `active`
    lanes are voices of their own (in mono the others repeat lane 1). */
void prepareNoise (SoundingLanes& lanes, int active, Block& block, int count) noexcept;

/** The same from generator states elsewhere (a parked bank's voices), one per lane: lanes from
    `active` on may point at the state of lane 1, as in mono. */
void prepareNoise (std::uint64_t* const* states, int active, Block& block, int count) noexcept;

/** The settings every lane shares, from one voice. */
Shared sharedSettings (const DrumVoice& d) noexcept;

/** The lanes' constants, from the four voices. */
BlockConstants blockConstants (DrumVoice* const* v) noexcept;

/** Synthesises count samples (at most maxRunSamples) of the four lanes into block.work with the
    kernel given: the settings from `settings` (voice 1) and sh, the constants c, the state in
    lanes. */
void synthesiseBlock (const Kernel& kernel, SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh,
                      const BlockConstants& c, int active, Block& block, int count) noexcept;
} // namespace voicelanes
#endif
