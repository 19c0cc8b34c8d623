#pragma once
// The body of the four-lane effects chain, compiled once per instruction set like the synthesis
// (LaneSynthesisKernel.h): it reads voice 1's effect settings and the lanes' memory, and calls
// only lane code.

#include "engine/LaneEffects.h"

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

    for (int n = 0; n < count; ++n)
        store (block.work[n], hiPass.process (load (block.work[n])));

    // The folder and the distortion carry nothing from sample to sample: with AVX2 they take two
    // samples (eight floats, next to each other in the block) per instruction, in the 512-bit
    // kernel four.
    auto eachSample = [&] (auto shape) noexcept
    {
        inRowGroups (count, [&] (int n, auto one) noexcept
        {
            storeRows (block.work + n, shape (loadRows<decltype (one)> (block.work + n)));
        });
    };

    if (fx.fold > 0.0f)
    {
        const D4 gain = d4 ((double) (fx.fold * fx.fold * 15.0f) + 0.5);
        eachSample ([gain] (auto x) noexcept { return sinFloat (eachHalf (x, [gain] (F4 h) noexcept { return narrow (widen (h) * gain); })); });
    }

    if (fx.distort > 0.0f)
    {
        const float drive = 15.0f * fx.distort * fx.distort + 1.0f;
        eachSample ([drive] (auto x) noexcept { return tanhFloat (decltype (x) (drive) * x); });
    }

    if (fx.reduxStep < 1.0f)
    {
        __m128i phase = _mm_load_si128 ((const __m128i*) lanes.reduxPhase);
        F4 hold = load (lanes.reduxHold);
        const __m128i step = _mm_set1_epi32 ((int) VoiceEffects::fixedStep (fx.reduxStep));
        // SSE2 compares signed words only: with the sign bits flipped, the signed order is the
        // unsigned one, so next < phase finds the wrap as in the plain chain.
        const __m128i bias = _mm_set1_epi32 ((int) 0x80000000u);
        for (int n = 0; n < count; ++n)
        {
            const __m128i next = _mm_add_epi32 (phase, step);
            const F4 wrap { _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_xor_si128 (next, bias), _mm_xor_si128 (phase, bias))) };
            hold = select (wrap, load (block.work[n]), hold);
            phase = next;
            store (block.work[n], hold);
        }
        _mm_store_si128 ((__m128i*) lanes.reduxPhase, phase);
        store (lanes.reduxHold, hold);
    }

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
    for (int n = 0; n < count; ++n)
    {
        F4 y = load (block.work[n]);
        y = lowFlat ? passThrough (lowShelf, y) : lowShelf.process (y);
        y = highFlat ? passThrough (highShelf, y) : highShelf.process (y);
        store (block.work[n], y * outputGain);
    }

    hiPass.storeState (lanes.hiPass);
    lowShelf.storeState (lanes.lowShelf);
    highShelf.storeState (lanes.highShelf);
}
} // namespace
} // namespace TARNWICK_LANES_ISA
} // namespace voicelanes
#endif
