/*
 * Runs a voice's mono signal through its effects one bounded run at a time, with the filter
 * memories and the reducer's phase and held sample carried from run to run. Fold, distortion and
 * reducer are passed over when their setting is off, while the three filters work on every run.
 * The reducer counts in whole 32-bit steps, so its phase can also be moved on in one
 * multiplication.
 */
#include "VoiceEffects.h"

#include <algorithm>
#include <cmath>

VoiceEffects::VoiceEffects() noexcept
{
    hiPass.type = Biquad::highPass;
    hiPass.setQ (hiPassQ);
    hiPass.frequency = 10.0f;
    lowShelf.type = Biquad::lowShelf;
    lowShelf.setQ (shelfQ);
    lowShelf.frequency = lowShelfHz;
    lowShelf.setGainDb (0.0f);
    highShelf.type = Biquad::highShelf;
    highShelf.setQ (shelfQ);
    highShelf.frequency = highShelfHz;
    highShelf.setGainDb (0.0f);
    // Comes last because the coefficients are computed from the types, Qs and frequencies set
    // above.
    setSampleRate (48000);
}

void VoiceEffects::setSampleRate (int rate) noexcept
{
    sampleRate = rate > 0 ? rate : 48000;
    hiPass.setSampleRate ((float) sampleRate);
    lowShelf.setSampleRate ((float) sampleRate);
    highShelf.setSampleRate ((float) sampleRate);
    reduxPhase = 0;
}

void VoiceEffects::clear() noexcept
{
    hiPass.clear();
    lowShelf.clear();
    highShelf.clear();
    reduxPhase = 0;
}

uint32_t VoiceEffects::fixedStep (float reduxStep) noexcept
{
    // Written as a negation so that NaN also gives 0. A step of 0.25 becomes 2^30, which wraps
    // every fourth sample.
    if (! (reduxStep > 0.0f && reduxStep < 1.0f))
        return 0;
    // Below 1, the product stays below 2^32 after rounding (the largest float under 1 is 1 - 2^-24).
    return (uint32_t) std::llround ((double) reduxStep * 4294967296.0);
}

uint32_t VoiceEffects::reducerPhaseAfter (uint32_t phase, float reduxStep, long long count) noexcept
{
    // The cast drops whole wraps, as stepping would: 5 samples at 0.25 add 5 x 2^30, which leaves
    // 2^30.
    if (reduxStep < 1.0f && count > 0)
        phase += (uint32_t) ((unsigned long long) count * fixedStep (reduxStep));
    return phase;
}

void VoiceEffects::process (const float* in, float* out, int count) noexcept
{
    while (count > 0)
    {
        const int n = std::min (count, maxRunSamples);
        processRun (in, out, n);
        in += n;
        out += n;
        count -= n;
    }
}

void VoiceEffects::processRun (const float* in, float* out, int count) noexcept
{
    // Local scratch, so in is fully read before out is written and the two may be one buffer.
    float t[maxRunSamples];
    hiPass.process (in, t, count);

    if (fold > 0.0f)
    {
        // The gain inside the sine runs from 0.5 (just above 0: small signals are halved) to 15.5.
        const double gain = (double) (fold * fold * 15.0f) + 0.5;
        for (int i = 0; i < count; ++i)
            t[i] = std::sin ((float) ((double) t[i] * gain));
    }

    if (distort > 0.0f)
    {
        // Drive grows with the square, from 1 to 16; distort 0.5 gives 4.75.
        const float drive = 15.0f * distort * distort + 1.0f;
        for (int i = 0; i < count; ++i)
            t[i] = std::tanh (drive * t[i]);
    }

    if (reduxStep < 1.0f)
    {
        // Deliberately crude: no interpolation and no anti-alias filtering around the hold.
        uint32_t phase = reduxPhase;
        float hold = reduxHold;
        const uint32_t step = fixedStep (reduxStep);
        for (int i = 0; i < count; ++i)
        {
            // The sum wraps past 2^32 exactly when the phase reaches a whole period.
            const uint32_t next = phase + step;
            // A step of 0 never wraps, so the held sample then stays.
            if (next < phase)
                hold = t[i];
            phase = next;
            t[i] = hold;
        }
        reduxPhase = phase;
        reduxHold = hold;
    }

    lowShelf.process (t, t, count);
    highShelf.process (t, out, count);
}
