#pragma once
// The body of the four-lane effects chain, compiled once per instruction set like the synthesis
// (LaneSynthesisKernel.h): it reads voice 1's effect settings and the lanes' memory, and calls
// only lane code.

#include "engine/LaneEffects.h"

#include <algorithm>

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
inline namespace TARNWICK_LANES_ISA
{
namespace
{
/** VoiceEffects::process and the output gain, lane by lane, in place on the work block: the
    settings from voice 1, the memory in the lanes. */
void applyEffectsLanes (SoundingLanes& lanes, const DrumVoice& settings, Block& block, int count) noexcept
{
    const VoiceEffects& fx = settings.effects;
    BiquadLanes hiPass, lowShelf, highShelf;
    hiPass.loadState (lanes.hiPass);
    lowShelf.loadState (lanes.lowShelf);
    highShelf.loadState (lanes.highShelf);
    hiPass.setCoefficients (fx.hiPass);
    lowShelf.setCoefficients (fx.lowShelf);
    highShelf.setCoefficients (fx.highShelf);

    // The folder and the distortion carry nothing from sample to sample: with AVX2 they take two
    // samples (eight floats, next to each other in the block) per instruction, in the 512-bit
    // kernel four.
    auto eachSample = [&] (int start, int length, auto shape) noexcept
    {
        inRowGroups (length, [&] (int n, auto one) noexcept
        {
            storeRows (block.work + start + n, shape (loadRows<decltype (one)> (block.work + start + n)));
        });
    };
    const D4 foldGain = d4 ((double) (fx.fold * fx.fold * 15.0f) + 0.5);
    const float drive = 15.0f * fx.distort * fx.distort + 1.0f;

    // The reducer's phase and hold, carried from part to part.
    __m128i phase = _mm_load_si128 ((const __m128i*) lanes.reduxPhase);
    F4 hold = load (lanes.reduxHold);
    const __m128i step = _mm_set1_epi32 ((int) VoiceEffects::fixedStep (fx.reduxStep));
    // SSE2 compares signed words only: with the sign bits flipped, the signed order is the
    // unsigned one, so next < phase finds the wrap as in the plain chain.
    const __m128i bias = _mm_set1_epi32 ((int) 0x80000000u);

    // Fold, distortion and reducer over one part, after its high-pass.
    auto shapePart = [&] (int start, int length) noexcept
    {
        if (fx.fold > 0.0f)
            eachSample (start, length, [foldGain] (auto x) noexcept
            {
                return sinFloat (eachHalf (x, [foldGain] (F4 h) noexcept { return narrow (widen (h) * foldGain); }));
            });
        if (fx.distort > 0.0f)
            eachSample (start, length, [drive] (auto x) noexcept { return tanhFloat (decltype (x) (drive) * x); });
        if (fx.reduxStep < 1.0f)
            for (int n = start; n < start + length; ++n)
            {
                const __m128i next = _mm_add_epi32 (phase, step);
                const F4 wrap { _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_xor_si128 (next, bias), _mm_xor_si128 (phase, bias))) };
                hold = select (wrap, load (block.work[n]), hold);
                phase = next;
                store (block.work[n], hold);
            }
    };

    // A shelf at exactly 0 dB has b = a and passes every float unchanged (its double state
    // differs from its input by about 1e-16), so it is skipped and its memory kept as an exact
    // pass-through holds it.
    const bool lowFlat = fx.lowShelf.gainDb == 0.0f, highFlat = fx.highShelf.gainDb == 0.0f;
    auto passThrough = [] (BiquadLanes& f, F4 x) noexcept
    {
        const D4 in = widen (x);
        f.x2 = f.x1;
        f.x1 = in;
        f.y2 = f.y1;
        f.y1 = in;
        return x;
    };
    const F4 outputGain = f4 (settings.outputGain);
    auto hiPassAt = [&] (int n) noexcept { store (block.work[n], hiPass.process (load (block.work[n]))); };
    auto shelvesAt = [&] (int n) noexcept
    {
        F4 y = load (block.work[n]);
        y = lowFlat ? passThrough (lowShelf, y) : lowShelf.process (y);
        y = highFlat ? passThrough (highShelf, y) : highShelf.process (y);
        store (block.work[n], y * outputGain);
    };

    // The chain runs in parts, and the high-pass of the next part shares a loop with the shelves
    // of this one: their recursions do not wait on each other, so the processor overlaps them
    // instead of running each filter's chain alone. Every sample still takes the chain in order.
    for (int n = 0; n < std::min (count, passSamples); ++n)
        hiPassAt (n);
    for (int start = 0; start < count; start += passSamples)
    {
        const int length = std::min (passSamples, count - start);
        shapePart (start, length);
        const int next = start + length;
        const int nextLength = std::min (passSamples, count - next);
        int i = 0;
        for (; i < nextLength; ++i)
        {
            shelvesAt (start + i);
            hiPassAt (next + i);
        }
        for (; i < length; ++i)
            shelvesAt (start + i);
    }
    if (fx.reduxStep < 1.0f)
    {
        _mm_store_si128 ((__m128i*) lanes.reduxPhase, phase);
        store (lanes.reduxHold, hold);
    }

    hiPass.storeState (lanes.hiPass);
    lowShelf.storeState (lanes.lowShelf);
    highShelf.storeState (lanes.highShelf);
}
} // namespace
} // namespace TARNWICK_LANES_ISA
} // namespace voicelanes
#endif
