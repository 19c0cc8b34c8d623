#pragma once
// The voice synthesis in four lanes: everything DrumVoice::render does per sample before the
// effects (sweep, LFO, pitch, envelopes, noise, the mode's oscillators, the click, the tone
// filters and the output low-pass), for four voices at once, into a work block. The settings
// come from voice 1 (every parameter reaches all four alike); the sounding state from each voice.

#include "engine/LaneBlocks.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
constexpr int maxRunSamples = 64;

/** Per-block settings shared by every lane, read from voice 1. */
struct Shared
{
    int mode;
    bool sweepUp, lfoTriangle, click;
    double lfoIncrement;
    float sweepRange, lfoDepth, noiseGain, envelopeRange;
    float freqB, modB, freqC, freqD, egD, freqE, modE, feedbackE;
    float shToFilter, width, lfoToFilter;
    double toneRate, smootherRate, toneDamping;
};

struct Block
{
    alignas (16) float work[maxRunSamples][L];
    alignas (16) float noise[maxRunSamples][L];
};

/** Draws each voice's noise for a run (one draw per voice and sample) into the block. */
void prepareNoise (DrumVoice* const* v, int active, Block& block, int count) noexcept;

/** The settings every lane shares, from one voice. */
Shared sharedSettings (const DrumVoice& d) noexcept;

/** Synthesises count samples (at most maxRunSamples) of four voices into block.work; the state
    of the first `active` voices is written back. */
void synthesiseBlock (DrumVoice* const* v, int active, Block& block, int count) noexcept;
} // namespace voicelanes
#endif
