/*
 * Turns four voices into plain numbers and rows of noise, then runs the kernel it is given on
 * them. sharedSettings reads one voice and blockConstants all four, with harmonicLimits supplying
 * the frequencies at which each harmonic reaches half the sample rate. synthesiseBlock has to fill
 * block.noise before the kernel runs, because the kernel reads those rows and draws no noise
 * itself.
 */
#include "engine/LaneSynthesis.h"

#include "engine/LaneKernel.h"
#include "engine/LaneSynthesisKernel.h"

#ifdef TARNWICK_VOICE_LANES
#include <cstdint>
#include <cstring>

namespace voicelanes
{
namespace
{
// One float step up or down from a positive float (std::nextafter's result there, without the
// library call: the limits are found for every run).
float stepUp (float t) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &t, sizeof b);
    // The bit patterns of positive floats rise in the same order as their values, so adding one
    // gives the next float even across a power of two, where the carry moves into the exponent.
    ++b;
    std::memcpy (&t, &b, sizeof b);
    return t;
}

float stepDown (float t) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &t, sizeof b);
    // Needs t above zero: the bits of 0.0f would wrap round to a NaN.
    --b;
    std::memcpy (&t, &b, sizeof b);
    return t;
}
} // namespace

void harmonicLimits (float sampleRate, float* below) noexcept
{
    const double nyquist = 0.5 * (double) sampleRate;
    below[0] = 0.0f;
    for (int h = 1; h <= HarmonicOscillator::numHarmonics; ++h)
    {
        float t = (float) (nyquist / h);
        // Rounding the quotient to float can land on either side of the true limit. This loop
        // moves up until t * h reaches half the rate, and the next moves down while the float
        // below still reaches it, leaving the smallest float that does. At 48000 Hz with h = 3, t
        // starts at 8000, where 8000 * 3 equals 24000 and the float below falls short, so neither
        // loop moves.
        while ((double) t * h < nyquist)
            t = stepUp (t);
        // The test on t comes before the one on lower, so a t of zero ends the loop without using
        // the NaN that stepDown gives for it.
        for (float lower = stepDown (t); t > 0.0f && (double) lower * h >= nyquist; lower = stepDown (t))
            t = lower;
        below[h] = t;
    }
}

void prepareNoise (std::uint64_t* const* states, int active, Block& block, int count) noexcept
{
    // One draw per voice and sample. Voices rendered together from the start draw the same
    // sequence, so one generator often serves all lanes.
    bool sameNoise = true;
    // Lanes from active on are not compared. With one active lane the loop does not run and the
    // shared path is taken.
    for (int i = 1; i < active; ++i)
        sameNoise = sameNoise && *states[i] == *states[0];
    if (sameNoise)
    {
        NoiseGenerator g;
        g.state = *states[0];
        for (int n = 0; n < count; ++n)
            store (block.noise[n], f4 (g.next()));
        // Every lane gets the advanced state, idle ones included, so they stay in step; pointers
        // to the same state just store the same value again.
        for (int i = 0; i < L; ++i)
            *states[i] = g.state;
        return;
    }
    for (int i = 0; i < L; ++i)
    {
        NoiseGenerator g;
        g.state = *states[i];
        for (int n = 0; n < count; ++n)
            block.noise[n][i] = g.next();
        *states[i] = g.state;
    }
}

void prepareNoise (SoundingLanes& lanes, int active, Block& block, int count) noexcept
{
    std::uint64_t* states[L] { &lanes.noise[0], &lanes.noise[1], &lanes.noise[2], &lanes.noise[3] };
    prepareNoise (states, active, block, count);
}

Shared sharedSettings (const DrumVoice& d) noexcept
{
    Shared sh;
    sh.mode = d.mode;
    sh.sweepUp = d.sweepUp;
    sh.lfoTriangle = d.lfoTriangle;
    // The click is mixed in only when the amplitude envelope has no attack ramp.
    sh.click = ! d.ampEnvelope.attackRamp;
    sh.lfoIncrement = (double) d.lfo.phaseIncrement;
    sh.sweepRange = d.sweepRange;
    sh.lfoDepth = d.lfoDepth;
    sh.noiseGain = d.noiseGain;
    sh.envelopeRange = d.envelopeRange();
    sh.freqB = d.freqB;
    sh.modB = d.modB;
    sh.freqC = d.freqC;
    sh.freqD = d.freqD;
    sh.egD = d.egD;
    sh.freqE = d.freqE;
    sh.modE = d.modE;
    sh.feedbackE = d.feedbackE;
    sh.shToFilter = d.shToFilter;
    sh.width = d.width;
    sh.lfoToFilter = d.lfoToFilter;
    // The kernel takes the reciprocal of both rates, so a zero would become infinity there.
    sh.toneRate = (double) d.toneFilter.sampleRate;
    sh.smootherRate = (double) d.toneSmoother.sampleRate;
    sh.toneDamping = d.toneFilter.damping;
    return sh;
}

BlockConstants blockConstants (DrumVoice* const* v) noexcept
{
    BlockConstants c;
    for (int i = 0; i < L; ++i)
    {
        const DrumVoice& d = *v[i];
        c.held[i] = d.heldValue();
        c.gain[i] = d.velocityGain();
        c.pitchFixed[i] = d.fixedPitch();
        c.pitchHeld[i] = d.heldPitch();
        // A square LFO is either -1 or 1, so the kernel picks one of these two results by its sign
        // instead of computing a power for each sample.
        c.openingLow[i] = d.openingAt (-1.0f);
        c.openingHigh[i] = d.openingAt (1.0f);
    }
    // The limits depend on the sample rate alone and come from the first voice, so they hold for
    // all lanes only if the voices share their rates. Equal rates for A and B save the second
    // search.
    harmonicLimits (v[0]->oscillatorA.sampleRate, c.belowA);
    if (v[0]->oscillatorB.sampleRate == v[0]->oscillatorA.sampleRate)
        std::memcpy (c.belowB, c.belowA, sizeof c.belowB);
    else
        harmonicLimits (v[0]->oscillatorB.sampleRate, c.belowB);
    return c;
}

void synthesiseSse2 (SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh, const BlockConstants& c, Block& block, int count) noexcept
{
    synthesiseModes (lanes, settings, sh, c, block, count);
}

void synthesiseBlock (const Kernel& kernel, SoundingLanes& lanes, const DrumVoice& settings, const Shared& sh,
                      const BlockConstants& c, int active, Block& block, int count) noexcept
{
    // The generators move on by count draws, so consecutive runs continue the sequence: two of 128
    // samples draw the same noise as one of 256.
    prepareNoise (lanes, active, block, count);
    kernel.synthesise (lanes, settings, sh, c, block, count);
}
} // namespace voicelanes
#endif
