#pragma once
// The sample-by-sample part of the four delays, compiled once per instruction set like the
// synthesis (LaneSynthesisKernel.h): each side's input through its damping filter, and each
// side's output summed over the voices. The lines are read and written around it, in LaneDelay.cpp.

#include "engine/LaneDelay.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
inline namespace TARNWICK_LANES_ISA
{
namespace
{
constexpr float tinyOutput = 1.0e-30f;

/** The echo entering the line through the filter, with the plain delay's guards: anything beyond
    1e30 (Inf, NaN) enters as zero, and so does what the filter gives below the silence floor. */
TARNWICK_ALWAYS_INLINE F4 delayInput (BiquadLanes& filter, F4 in, F4 feedback, F4 echo) noexcept
{
    const F4 x = feedback * echo + in;
    const F4 y = filter.process (x & (abs (x) <= f4 (1.0e30f)));
    return y & (abs (y) >= f4 (StereoDelay::silenceFloor));
}

/** One side's output of four voices, flushed and summed in voice order. */
TARNWICK_ALWAYS_INLINE float sumVoices (F4 out) noexcept
{
    alignas (16) float o[L];
    lanes::store (o, out & (abs (out) >= f4 (tinyOutput)));
    return ((o[0] + o[1]) + o[2]) + o[3];
}

BiquadLanes loadFilter (const DelayFilter& f) noexcept
{
    BiquadLanes b;
    b.setCoefficients (*f.coefficients);
    b.x1 = load (f.state[0]);
    b.x2 = load (f.state[1]);
    b.y1 = load (f.state[2]);
    b.y2 = load (f.state[3]);
    return b;
}

void storeFilter (const BiquadLanes& b, DelayFilter& f) noexcept
{
    store (f.state[0], b.x1);
    store (f.state[1], b.x2);
    store (f.state[2], b.y1);
    store (f.state[3], b.y2);
}

void stepDelaysLanes (DelayRun& run, const Block& block, bool silentInput, float* left, float* right, int count) noexcept
{
    BiquadLanes filterL = loadFilter (run.left), filterR = loadFilter (run.right);
    const F4 fbL = f4 (run.feedbackLeft), fbR = f4 (run.feedbackRight), wet = f4 (run.wet);
    for (int n = 0; n < count; ++n)
    {
        const F4 m = silentInput ? f4 (0.0f) : load (block.work[n]);
        const F4 el = load (run.echoLeft[n]), er = load (run.echoRight[n]);
        store (run.intoLeft[n], delayInput (filterL, m, fbL, el));
        store (run.intoRight[n], delayInput (filterR, m, fbR, er));
        left[n] = sumVoices (el * wet + m);
        right[n] = sumVoices (er * wet + m);
    }
    storeFilter (filterL, run.left);
    storeFilter (filterR, run.right);
}
} // namespace
} // namespace TARNWICK_LANES_ISA
} // namespace voicelanes
#endif
