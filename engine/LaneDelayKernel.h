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
    1e30 (Inf, NaN) enters as zero, and so does what the filter gives below the silence floor.
    (V = F4 for one side, or F8 for both in the 512-bit kernel.) */
template <typename Filter, typename V>
TARNWICK_ALWAYS_INLINE V delayInput (Filter& filter, V in, V feedback, V echo) noexcept
{
    const V x = feedback * echo + in;
    const V y = filter.process (x & (abs (x) <= V (1.0e30f)));
    return y & (abs (y) >= V (StereoDelay::silenceFloor));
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
#ifdef TARNWICK_LANES_ZMM
    // Both sides side by side in one register (left in the low lanes), with the same operations.
    BiquadLanesOf<D8, F8> both;
    both.b0 = join (filterL.b0, filterR.b0);
    both.b1 = join (filterL.b1, filterR.b1);
    both.b2 = join (filterL.b2, filterR.b2);
    both.a1 = join (filterL.a1, filterR.a1);
    both.a2 = join (filterL.a2, filterR.a2);
    both.x1 = join (filterL.x1, filterR.x1);
    both.x2 = join (filterL.x2, filterR.x2);
    both.y1 = join (filterL.y1, filterR.y1);
    both.y2 = join (filterL.y2, filterR.y2);
    const F8 fb = pair (fbL, fbR), wet2 = pair (wet, wet);
    for (int n = 0; n < count; ++n)
    {
        const F4 m = silentInput ? f4 (0.0f) : load (block.work[n]);
        const F8 m2 = pair (m, m);
        const F8 e = pair (load (run.echoLeft[n]), load (run.echoRight[n]));
        const F8 into = delayInput (both, m2, fb, e);
        store (run.intoLeft[n], lowHalf (into));
        store (run.intoRight[n], highHalf (into));
        const F8 out = e * wet2 + m2;
        left[n] = sumVoices (lowHalf (out));
        right[n] = sumVoices (highHalf (out));
    }
    filterL.x1 = lowHalf (both.x1);
    filterR.x1 = highHalf (both.x1);
    filterL.x2 = lowHalf (both.x2);
    filterR.x2 = highHalf (both.x2);
    filterL.y1 = lowHalf (both.y1);
    filterR.y1 = highHalf (both.y1);
    filterL.y2 = lowHalf (both.y2);
    filterR.y2 = highHalf (both.y2);
#else
    for (int n = 0; n < count; ++n)
    {
        const F4 m = silentInput ? f4 (0.0f) : load (block.work[n]);
        const F4 el = load (run.echoLeft[n]), er = load (run.echoRight[n]);
        store (run.intoLeft[n], delayInput (filterL, m, fbL, el));
        store (run.intoRight[n], delayInput (filterR, m, fbR, er));
        left[n] = sumVoices (el * wet + m);
        right[n] = sumVoices (er * wet + m);
    }
#endif
    storeFilter (filterL, run.left);
    storeFilter (filterR, run.right);
}
} // namespace
} // namespace TARNWICK_LANES_ISA
} // namespace voicelanes
#endif
