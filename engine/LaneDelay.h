#pragma once
// The four voices' stereo delays side by side: each side's damping filter (a serial recursion, the
// delay's whole cost when run voice by voice) steps for four voices in one go. The lines stay the
// voices' own; only their reads and writes are per voice.

#include "engine/LaneSynthesis.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
/** True when the four delays can run a run of count samples in lanes: the same line length,
    delays, feedback, mix and damping on all four (every parameter and the tempo reach them alike,
    so this is the rule), and delays of at least count samples, so that no read of the run falls
    on a sample the run itself writes (in-range settings give at least 180 samples at 48 kHz). */
bool delaysRunInLanes (DrumVoice* const* v, int count) noexcept;

/** StereoDelay::process of four voices on block.work (or on silence when silentInput), each
    side flushed below tiny and summed in voice order into left/right, as the bank adds them. */
void processDelays (DrumVoice* const* v, const Block& block, bool silentInput, float* left, float* right, int count) noexcept;
} // namespace voicelanes
#endif
