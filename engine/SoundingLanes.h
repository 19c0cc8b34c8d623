#pragma once
// What the four voices' sound carries from one sample to the next, as the fast path keeps it:
// structure of arrays, one lane per voice. While the bank renders, this is the voices' state and
// the render calls read and write it in place, with nothing gathered from or scattered to the
// voices. The DrumVoice objects hold it only where their own code needs it: a trigger, a
// parameter, the pitch wheel, a reset, parking, the reference render and tests (VoiceBank hands
// the state back to them first and takes it again at the next render).
//
// Filter settings, envelope shapes and every other setting stay on the voices: the render reads
// them and never writes them. What the lanes need of them (Shared, BlockConstants) is worked out
// when the bank takes the state: everything that changes them (a trigger, a parameter, the pitch
// wheel, the rate) hands the state back first, so they hold from one hand-over to the next.

#include "engine/HarmonicOscillator.h"

#include <cstdint>

class DrumVoice;

namespace voicelanes
{
constexpr int L = 4;

/** The settings every lane shares, read from voice 1. */
struct Shared
{
    int mode;
    bool sweepUp, lfoTriangle, click;
    double lfoIncrement;
    float sweepRange, lfoDepth, noiseGain, envelopeRange;
    float freqB, modB, freqC, freqD, egD, freqE, modE, feedbackE;
    float shToFilter, width, lfoToFilter;
    double toneRate, smootherRate, toneDamping;
};

/** Per-lane values that the render reads and never changes: the held value, the velocity gain,
    the fixed part of the pitch, the filter opening at either LFO extreme, and each oscillator's
    limits. */
struct BlockConstants
{
    alignas (16) float held[L], gain[L];
    alignas (16) double pitchFixed[L], pitchHeld[L];
    alignas (16) float openingLow[L], openingHigh[L];
    float belowA[HarmonicOscillator::numHarmonics + 1], belowB[HarmonicOscillator::numHarmonics + 1];
};


struct SoundingLanes
{
    struct Oscillator
    {
        alignas (16) double phase[L];
        alignas (16) float previousOutput[L];
        alignas (16) float frequency[L];
        alignas (16) float phaseIncrement[L];
    };
    struct Envelope
    {
        alignas (16) float value[L];
        alignas (16) float smoothed[L];
        alignas (16) float multiplier[L]; // read by the render, set by a trigger or a parameter
    };
    /** A direct-form biquad's memory. */
    struct Filter
    {
        alignas (16) double x1[L];
        alignas (16) double x2[L];
        alignas (16) double y1[L];
        alignas (16) double y2[L];

        /** Biquad::atRest for one lane. */
        bool atRest (int lane) const noexcept
        {
            return x1[lane] == 0.0 && x2[lane] == 0.0 && y1[lane] == 0.0 && y2[lane] == 0.0;
        }
    };

    Oscillator oscillatorA, oscillatorB;
    Envelope sweep, amp, click;
    alignas (16) double toneS1[L];
    alignas (16) double toneS2[L];
    Filter toneSmoother, lfoSmoother, output;
    alignas (16) double lfoPhase[L];
    alignas (16) float lfoValue[L];
    alignas (16) float lfoLamp[L];
    alignas (16) float feedbackMemory[L];
    std::uint64_t noise[L]; // NoiseGenerator::state

    // The effects chain's memory.
    Filter hiPass, lowShelf, highShelf;
    alignas (16) std::uint32_t reduxPhase[L];
    alignas (16) float reduxHold[L];

    /** Lane `lane` from the voice. */
    void take (int lane, const DrumVoice& voice) noexcept;
    /** Lane `lane` back to the voice. */
    void give (int lane, DrumVoice& voice) const noexcept;
};
} // namespace voicelanes
