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

struct Kernel;

/** StereoDelay::process of four voices on block.work (or on silence when silentInput), each
    side flushed below tiny and summed in voice order into left/right, as the bank adds them.
    The filters step in the kernel given. */
void processDelays (const Kernel& kernel, DrumVoice* const* v, const Block& block, bool silentInput, float* left,
                    float* right, int count) noexcept;

/** One side's damping filter of the four delays: voice 1's coefficients, each voice's memory
    (x1, x2, y1, y2 by lane). */
struct DelayFilter
{
    const Biquad* coefficients;
    alignas (16) double state[4][L];
};

/** What the sample-by-sample part of a run of the four delays reads and writes: the echoes read
    from the lines before it, the filtered inputs the lines take after it. */
struct DelayRun
{
    DelayFilter left, right;
    float feedbackLeft, feedbackRight, wet;
    alignas (16) float echoLeft[maxRunSamples][L], echoRight[maxRunSamples][L];
    alignas (16) float intoLeft[maxRunSamples][L], intoRight[maxRunSamples][L];
};
} // namespace voicelanes
#endif
