#pragma once
// The body of the four-lane effects chain, compiled once per instruction set like the synthesis
// (LaneSynthesisKernel.h): it reads the voices' effect settings and state, and calls only lane code.

#include "engine/LaneEffects.h"

#ifdef TARNWICK_VOICE_LANES
namespace voicelanes
{
inline namespace TARNWICK_LANES_ISA
{
namespace
{
/** VoiceEffects::process and the output gain, lane by lane, in place on the work block. */
void applyEffectsLanes (DrumVoice* const* v, int active, Block& block, int count) noexcept
{
    const VoiceEffects& fx = v[0]->effects;
    BiquadLanes hiPass, lowShelf, highShelf;
    loadFilterState (hiPass, v, [] (DrumVoice& d) -> Biquad& { return d.effects.hiPass; });
    loadFilterState (lowShelf, v, [] (DrumVoice& d) -> Biquad& { return d.effects.lowShelf; });
    loadFilterState (highShelf, v, [] (DrumVoice& d) -> Biquad& { return d.effects.highShelf; });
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
        alignas (16) uint32_t phases[L];
        for (int i = 0; i < L; ++i)
            phases[i] = v[i]->effects.reduxPhase;
        __m128i phase = _mm_load_si128 ((const __m128i*) phases);
        F4 hold = gatherF (v, [] (DrumVoice& d) -> float& { return d.effects.reduxHold; });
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
        _mm_store_si128 ((__m128i*) phases, phase);
        for (int i = 0; i < active; ++i)
            v[i]->effects.reduxPhase = phases[i];
        scatterF (v, active, hold, [] (DrumVoice& d) -> float& { return d.effects.reduxHold; });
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
    const F4 outputGain = f4 (v[0]->outputGain);
    for (int n = 0; n < count; ++n)
    {
        F4 y = load (block.work[n]);
        y = lowFlat ? passThrough (lowShelf, y) : lowShelf.process (y);
        y = highFlat ? passThrough (highShelf, y) : highShelf.process (y);
        store (block.work[n], y * outputGain);
    }

    storeFilterState (hiPass, v, active, [] (DrumVoice& d) -> Biquad& { return d.effects.hiPass; });
    storeFilterState (lowShelf, v, active, [] (DrumVoice& d) -> Biquad& { return d.effects.lowShelf; });
    storeFilterState (highShelf, v, active, [] (DrumVoice& d) -> Biquad& { return d.effects.highShelf; });
}
} // namespace
} // namespace TARNWICK_LANES_ISA
} // namespace voicelanes
#endif
