#pragma once
// An additive, band-limited triangle oscillator: the Fourier series of a triangle of peak 1 cut
// after the 15th harmonic, with every harmonic at or above half the rate left out, so nothing
// aliases however high it plays. The sine is a short polynomial (error about 3e-4) rather than the
// library sine. A slew limit of 0.001 x frequency per sample softens jumps (phase resets, sudden
// frequency modulation) without touching the waveform itself, which moves far less per sample.
// Also the phase source of the LFO, which only uses phase and phaseIncrement.

#include <cmath>

class HarmonicOscillator
{
public:
    static constexpr int numHarmonics = 15;

    HarmonicOscillator() noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        for (int h = 0; h <= numHarmonics; ++h)
        {
            double a = 0.0;
            if (h % 2 == 1)
            {
                a = 8.0 / (pi * pi * h * h);
                if (h % 4 == 3)
                    a = -a;
            }
            amplitudes[h] = (float) a;
        }
        setSampleRate (48000.0f);
        setFrequency (100.0f);
        phase = 0.0;
        previousOutput = 0.0f;
    }

    /** Changes the rate; a frequency at or above half the new rate is held at half of it. */
    void setSampleRate (float rate) noexcept
    {
        sampleRate = (rate > 0.0f && std::isfinite (rate)) ? rate : 48000.0f;
        invSampleRate = 1.0f / sampleRate;
        if ((double) frequency >= 0.5 * (double) sampleRate)
            frequency = 0.5f * sampleRate;
        phaseIncrement = frequency * invSampleRate;
    }

    /** Sets the frequency in Hz, held at half the rate at most (where it falls silent). */
    void setFrequency (float hz) noexcept
    {
        if (! (hz > 0.0f)) // negative or NaN: the phase must never run backwards out of 0..1
            hz = 0.0f;
        if (hz >= 0.5f * sampleRate)
            hz = 0.5f * sampleRate;
        phaseIncrement = hz * invSampleRate;
        frequency = hz;
    }

    /** The polynomial sine used for every harmonic (maximum error about 3e-4). */
    static double fastSin (double x) noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        const double k = std::floor (x * (1.0 / pi) + 0.5);
        const double r = x - k * pi;
        const double r2 = r * r;
        const double s = r * (0.9996919862959676 + r2 * (-0.1652891139701474 + r2 * 0.0073524681968701175));
        return (((long long) k) & 1) ? -s : s;
    }

    /** The band-limited triangle at a phase, before the slew limit. */
    float harmonicSum (double at) const noexcept
    {
        constexpr double twoPi = 6.28318530717958647692;
        const double theta = (double) (float) (at * twoPi);
        const double nyquist = 0.5 * (double) sampleRate;
        const double f = frequency;

        // Even harmonics have no amplitude; the first one at or above half the rate ends the sum.
        float sum = 0.0f;
        for (int h = 1; h <= numHarmonics; h += 2)
        {
            if ((double) h * f >= nyquist)
                break;
            sum += amplitudes[h] * (float) fastSin ((double) h * theta);
        }
        return sum;
    }

    /** Whether harmonic h is below half the rate (the sum stops at the first that is not). */
    bool sounds (int h) const noexcept { return (double) h * (double) frequency < 0.5 * (double) sampleRate; }

    /** The next sample of the band-limited triangle, then the phase advances. */
    float nextSample() noexcept
    {
        float sum = harmonicSum (phase);

        phase += phaseIncrement;
        if (phase >= 1.0)
            phase -= 1.0;

        const float m = 0.001f * frequency;
        if (sum > previousOutput + m)
            sum = previousOutput + m;
        else if (sum < previousOutput - m)
            sum = previousOutput - m;
        previousOutput = sum;
        return sum;
    }

    float amplitudes[numHarmonics + 1] {};
    /** Position in the cycle, 0 <= phase < 1. */
    double phase = 0.0;
    /** Cycles per sample. */
    float phaseIncrement = 100.0f / 48000.0f;
    float sampleRate = 48000.0f;
    float invSampleRate = 1.0f / 48000.0f;
    float frequency = 100.0f;
    float previousOutput = 0.0f;
};
