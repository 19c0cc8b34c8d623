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
    // samples (eight floats, next to each other in the block) per instruction.
    auto eachSample = [&] (auto shape) noexcept
    {
        int n = 0;
#ifdef TARNWICK_LANES_AVX2
        for (; n + 2 <= count; n += 2)
            store8 (block.work[n], shape (load8 (block.work[n])));
#endif
        for (; n < count; ++n)
            store (block.work[n], shape (load (block.work[n])));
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
        F4 phase = gatherF (v, [] (DrumVoice& d) -> float& { return d.effects.reduxPhase; });
        F4 hold = gatherF (v, [] (DrumVoice& d) -> float& { return d.effects.reduxHold; });
        const F4 step = f4 (fx.reduxStep > 0.0f ? fx.reduxStep : 0.0f);
        for (int n = 0; n < count; ++n)
        {
            phase = phase + step;
            const F4 wrap = phase >= f4 (1.0f);
            hold = select (wrap, load (block.work[n]), hold);
            phase = select (wrap, phase - f4 (1.0f), phase);
            store (block.work[n], hold);
        }
        scatterF (v, active, phase, [] (DrumVoice& d) -> float& { return d.effects.reduxPhase; });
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
