#pragma once
// A one-shot exponential decay: start() sets the value to 1 and every sample multiplies it by a
// constant factor, so it falls by 60 dB in timeMs and never stops by itself. The output
// (`smoothed`) follows the value; with the attack ramp on, an upward jump is approached along
// s -> 1.002 s + 0.002 instead (347 samples from silence to 1, about 1.8 ms at 192 kHz), which
// takes the click off a hit.

#include <cmath>

class DecayEnvelope
{
public:
    /** Time to fall by 60 dB in milliseconds. A time of zero or less (or NaN) decays at once. */
    void setTime (float ms) noexcept
    {
        timeMs = ms;
        updateMultiplier();
    }

    /** Changes the rate; the time is kept and the multiplier recomputed. */
    void setSampleRate (float rate) noexcept
    {
        sampleRate = (rate > 0.0f && std::isfinite (rate)) ? rate : 48000.0f;
        updateMultiplier();
    }

    /** Starts a hit: the value jumps to 1, the smoothed output rises from where it is. */
    void start() noexcept
    {
        value = 1.0f;
    }

    /** The output for this sample (taken before this sample's decay step). */
    float next() noexcept
    {
        const float c = value;
        float s = smoothed;
        if (c > s && attackRamp)
        {
            s = (float) ((double) s * 1.002 + 0.002);
            if (s > c)
                s = c;
        }
        else
        {
            s = c;
        }
        smoothed = s;
        float v = c * multiplier;
        // Left alone the value would sink into the subnormal range and stay at the smallest
        // subnormal for ever (x * m rounds back to x there). -160 dB, under the last bit of a
        // 24-bit output, is silence: from there a long decay lets the voice rest at once instead
        // of rendering inaudible sound for over a minute.
        if (v < tinyValue)
            v = 0.0f;
        value = v;
        return s;
    }

    static constexpr float tinyValue = 1.0e-8f;

    /** The raw envelope; the owner may write it (0 silences a voice on reset). */
    float value = 0.0f;
    /** The output, following value (through the ramp when attackRamp is on). */
    float smoothed = 0.0f;
    float timeMs = 500.0f;
    float multiplier = 0.9f;
    float sampleRate = 48000.0f;
    bool attackRamp = true;

private:
    void updateMultiplier() noexcept
    {
        const double samples = (double) timeMs / 1000.0 * (double) sampleRate;
        if (! (samples > 0.0))
            multiplier = 0.0f;
        else
            multiplier = (float) std::pow (10.0, -60.0 / samples / 20.0);
    }
};
