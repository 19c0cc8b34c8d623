#pragma once
// The effects chain of one voice, in a fixed order: high-pass, sine wavefolder, tanh distortion,
// sample-rate reducer, low shelf, high shelf. Works on the voice's mono run after synthesis and
// before the output gain and the stereo delay. The owner writes fold, distort and reduxStep and
// the filters' frequency/gain directly (then updateCoefficients on that filter).

#include "Biquad.h"

#include <cstdint>

class VoiceEffects
{
public:
    /** The longest run process works on in one pass; longer runs are split. */
    static constexpr int maxRunSamples = 1024;
    static constexpr float lowShelfHz = 90.0f;
    static constexpr float highShelfHz = 4000.0f;
    static constexpr float shelfQ = 0.707f;
    static constexpr float hiPassQ = 0.6f;

    VoiceEffects() noexcept;

    /** Changes the rate: the filters' memories are cleared, their coefficients recomputed, and
        the reducer's phase restarts (its held sample stays). */
    void setSampleRate (int rate) noexcept;

    /** The chain over a run; in and out may be the same buffer. */
    void process (const float* in, float* out, int count) noexcept;

    /** What the voice's reset clears: the filter memories and the reducer's phase. */
    void clear() noexcept;

    /** True while silence in gives exact silence out: every filter memory is zero and the
        reducer (if on) holds zero, so only the reducer's phase would move. */
    bool atRest() const noexcept
    {
        return hiPass.atRest() && lowShelf.atRest() && highShelf.atRest() && reducerRests (reduxStep, reduxHold);
    }

    /** The reducer's share of atRest: off, or holding zero. */
    static bool reducerRests (float reduxStep, float hold) noexcept { return reduxStep >= 1.0f || hold == 0.0f; }

    /** reduxStep as the accumulator adds it: 0 when the reducer is off or the step is not a
        positive number, else the step in units of 2^-32 (one wrap, one new held sample). */
    static uint32_t fixedStep (float reduxStep) noexcept;

    /** The reducer's phase after count samples, as process would leave it (what it holds is
        not touched: the caller knows its input was silence). */
    void advanceReducer (long long count) noexcept { reduxPhase = reducerPhaseAfter (reduxPhase, reduxStep, count); }

    /** The same for a phase kept elsewhere (the voice bank's lanes). */
    static uint32_t reducerPhaseAfter (uint32_t phase, float reduxStep, long long count) noexcept;

    int sampleRate = 48000;
    Biquad hiPass;
    Biquad lowShelf;
    Biquad highShelf;
    /** Reducer accumulator in units of 2^-32 of a held period. Whole numbers add exactly, so a
        voice at rest moves on by any number of samples at once (advanceReducer) and lands where
        stepping sample by sample would; a float accumulator rounds differently at every step. */
    uint32_t reduxPhase = 0;
    /** Sample currently held by the reducer. */
    float reduxHold = 0.0f;
    /** "FxFold", 0 to 1; 0 is off. */
    float fold = 0.0f;
    /** "FxDistort", 0 to 1; 0 is off. */
    float distort = 0.0f;
    /** Reducer rate over the sample rate; 1 or more is off. */
    float reduxStep = 1.0f;

private:
    void processRun (const float* in, float* out, int count) noexcept;
};
