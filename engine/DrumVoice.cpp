/*
 * Synthesises one drum voice sample by sample: a swept, LFO-modulated pitch drives one of six
 * sources, which passes two tone filters, the amplitude envelope and an output filter, then the
 * effects, gain and delay. Parameter changes become engine values as they arrive, and the raw
 * values are kept so that a new sample rate can replay them. A trigger draws the held random
 * value, sets the decay time and starts the envelopes. Rendering advances all of this and leaves
 * behind the LFO value that the next trigger reads.
 */
#include "engine/DrumVoice.h"

#include <algorithm>

namespace
{
float clamp01 (float v) noexcept
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN gives 0
}

void setUpEnvelope (DecayEnvelope& env) noexcept
{
    env.sampleRate = 48000.0f;
    env.setTime (500.0f);
    // Replaces the factor setTime has just computed, and lasts only until the next setTime or
    // setSampleRate; the voice's constructor ends with such a call.
    env.multiplier = 0.9f;
    env.attackRamp = true;
    env.value = 0.0f;
    env.smoothed = 0.0f;
}

// Samples leaving the voice below this are flushed to zero: -600 dB, and far above the
// subnormal range, which would otherwise reach the host from a long tail.
constexpr float tinyOutput = 1.0e-30f;
} // namespace

DrumVoice::DrumVoice (int voiceNumber)
    : sampleAndHoldSeed ((std::uint32_t) voiceNumber), sampleAndHold (sampleAndHoldSeed), noise (0)
{
    toneFilter.type = Biquad::lowPass;
    toneSmoother.type = Biquad::onePoleLowPass;
    for (Biquad* f : { &toneFilter, &toneSmoother })
    {
        f->setQ (0.8f);
        f->frequency = 4000.0f;
        f->setSampleRate (48000.0f);
    }

    setUpEnvelope (sweepEnvelope);
    setUpEnvelope (ampEnvelope);
    setUpEnvelope (clickEnvelope);

    lfoSmoother.type = Biquad::lowPass;
    lfoSmoother.setQ (0.707f);
    lfoSmoother.frequency = 15.0f;
    lfoSmoother.setSampleRate (48000.0f);
    outputFilter.type = Biquad::lowPass;
    outputFilter.setQ (1.0f);
    outputFilter.frequency = 19000.0f;
    outputFilter.setSampleRate (48000.0f);

    // setQ only stores the value; the setSampleRate call below brings it into the coefficients.
    // The one-pole formula of toneSmoother does not use q.
    toneFilter.setQ (1.6f);
    toneSmoother.setQ (1.6f);

    setSampleRate (48000);
}

void DrumVoice::setSampleRate (int rate)
{
    if (rate <= 0)
        return;

    // Stored before the replay below, because the FxRedux case divides by it.
    sampleRate = rate;
    const float r = (float) rate;
    oscillatorA.setSampleRate (r);
    oscillatorB.setSampleRate (r);
    lfo.setSampleRate (r);

    // The tone filters run on a doubled-rate scale: their cutoffs below are twice the effective one.
    toneFilter.setSampleRate (2.0f * r);
    toneSmoother.setSampleRate (2.0f * r);

    sweepEnvelope.setSampleRate (r);
    ampEnvelope.setSampleRate (r);
    clickEnvelope.setSampleRate (r);

    lfoSmoother.setSampleRate (r);
    outputFilter.setSampleRate (r);

    effects.setSampleRate (rate);
    delay.setSampleRate (rate);

    // Replays every stored value, so that settings derived from the rate are recomputed for the
    // new one.
    for (int i = 0; i < tarnwick::numParameters; ++i)
        setParameter (i, rawValues[i]);

    reset();

    // The click always fades by 60 dB in 10 ms and starts at full level, without a ramp.
    clickEnvelope.setTime (10.0f);
    clickEnvelope.attackRamp = false;
    ampEnvelope.attackRamp = true;
    sweepEnvelope.attackRamp = true;
}

void DrumVoice::setParameter (int index, double x) noexcept
{
    using namespace ParameterIndex;
    if (index < 0 || index >= tarnwick::numParameters)
        return;
    // Parameters hold 0..1; anything else (or NaN) would index past the mode table or feed
    // the exponential curves values they were never meant for.
    x = x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;

    rawValues[index] = (float) x;
    const double v = toEngineValue (x, index);
    const float xf = (float) x;

    switch (index)
    {
        case Mode: mode = std::clamp ((int) v, 0, 5); break;
        case Tune: tune = (float) v; break;
        case Decay:
        {
            decay = (float) v;
            // With s at 0, a decay of 0.5 gives 70 + 3500 * 9 / 99, about 388 ms, here; the next
            // trigger in modes 0 to 4 gives about 797 ms if the LFO adds nothing.
            const float s = sampleAndHoldOn ? sampleAndHoldValue : 0.0f;
            // Deliberately the 3500 ms range without clamping and without the LFO term: a change
            // between hits sounds shorter than the same value at the next trigger.
            ampEnvelope.setTime (70.0f + 3500.0f * (std::pow (10.0f, 2.0f * (s * shToDecay + decay)) - 1.0f) / 99.0f);
            break;
        }
        case Width: width = (float) v; break;
        case SweepSpeed: sweepEnvelope.setTime (190.0f + 4550.0f * (std::pow (10.0f, (float) v) - 1.0f) / 9.0f); break;
        // Exponential, so the low half of the control is fine-grained: x of 0, 0.5 and 1 gives
        // about 0, 6.7 and 44.5 note steps.
        case SweepRange: sweepRange = 44.5f * (std::exp2 (5.0f * xf) - 1.0f) / 31.0f; break;
        case SweepDirection: sweepUp = x < 0.5; break;
        case LfoSpeed:
            lfoRate = (float) v;
            // Both this case and Lfo10x set the product of rate and multiplier, so the two
            // parameters may arrive in either order.
            lfo.setFrequency (lfoRate * lfoMultiplier);
            break;
        case LfoDepth: lfoDepth = (std::exp2 (4.0f * xf) - 1.0f) / 15.0f; break;
        case LfoWaveform: lfoTriangle = x >= 0.5; break;
        case SampleAndHold: sampleAndHoldOn = x >= 0.5; break;
        case Output: outputGain = std::pow (10.0f, (float) v / 20.0f); break;
        case Velocity: level = xf; break;
        case NoteVelocity: noteVelocity = xf; break;
        case NotePitch: notePitch = xf; break;
        // This and the other X cases down to XFbE run from half to double their centre value: here
        // x of 0, 0.5 and 1 gives 9.9, 19.8 and 39.6.
        case XFreqB: freqB = 19.8f * std::exp2 ((float) (2.0 * x - 1.0)); break;
        case XModB: modB = 37.92f * std::exp2 ((float) (2.0 * x - 1.0)); break;
        case XFreqC: freqC = 19.8f * std::exp2 ((float) (2.0 * x - 1.0)); break;
        case XFreqD: freqD = 6.528f * std::exp2 ((float) (2.0 * x - 1.0)); break;
        case XEgD: egD = 21.6f * std::exp2 ((float) (2.0 * x - 1.0)); break;
        case XFreqE: freqE = 18.88f * std::exp2 ((float) (2.0 * x - 1.0)); break;
        case XModE: modE = 27.0f * std::exp2 ((float) (2.0 * x - 1.0)); break;
        case XFbE: feedbackE = 33.55f * std::exp2 ((float) (2.0 * x - 1.0)); break;
        case MatrixShFilter: shToFilter = xf; break;
        case MatrixShDecay: shToDecay = xf; break;
        case MatrixShPitch: shToPitch = xf; break;
        case MatrixLfoFilter: lfoToFilter = xf; break;
        case MatrixLfoDecay: lfoToDecay = xf; break;
        case Lfo10x:
            lfoMultiplier = x > 0.5 ? 10.0f : 1.0f;
            lfo.setFrequency (lfoRate * lfoMultiplier);
            break;
        case NoiseMix: noiseGain = std::pow (10.0f, (float) v / 20.0f); break;
        case PitchBend: pitchBendRange = (float) v; break;
        case FxFold: effects.fold = xf; break;
        case FxDistort: effects.distort = xf; break;
        // Turns the engine value into a step per sample, which is why it has to be set again when
        // the rate changes.
        case FxRedux: effects.reduxStep = (float) (v / (double) sampleRate); break;
        case FxHiPass:
            effects.hiPass.frequency = (float) v;
            effects.hiPass.updateCoefficients();
            break;
        case FxLow:
            effects.lowShelf.setGainDb ((float) v);
            effects.lowShelf.updateCoefficients();
            break;
        case FxHigh:
            effects.highShelf.setGainDb ((float) v);
            effects.highShelf.updateCoefficients();
            break;
        case DelayLeft: delay.setTimes ((float) v, 0.0f); break;
        case DelayRight: delay.setTimes (0.0f, (float) v); break;
        case DelayFb: delay.setFeedback ((float) v); break;
        case DelayHigh:
            delay.filterLeft.frequency = (float) v;
            delay.filterRight.frequency = (float) v;
            delay.filterLeft.updateCoefficients();
            delay.filterRight.updateCoefficients();
            break;
        case DelayMix: delay.mix = xf; break;
        case DelaySync:
            // The switch is written first, so that setTimes handles the current times under the
            // new setting.
            delay.sync = x >= 0.5;
            delay.setTimes (delay.leftTime, delay.rightTime);
            break;
        case RetriggerLfo: retriggerLfo = x != 0.0; break;
        case ClickMode:
        {
            // Soft mode ramps the envelopes up. Hard mode lets them jump, and render reads the
            // same amplitude flag to add its noise click.
            const bool soft = x < 0.5;
            ampEnvelope.attackRamp = soft;
            sweepEnvelope.attackRamp = soft;
            break;
        }
        default: break; // the arpeggiator's and the poly switch: never sent to a voice
    }
}

float DrumVoice::triggerDecayTimeMs() const noexcept
{
    const float s = sampleAndHoldOn ? sampleAndHoldValue : 0.0f;
    // lfoValue is the LFO output of the last rendered sample, so the decay length depends on where
    // the LFO stands when the hit arrives.
    const float b = clamp01 (s * shToDecay + decay + lfoValue * lfoToDecay);
    const float range = mode == 5 ? 4500.0f : 8000.0f;
    // A b of 0.5 gives 70 + 8000 * 9 / 99, about 797 ms, or about 479 ms in mode 5; the extremes
    // are 70 ms and 8070 ms, or 4570 ms in mode 5.
    return 70.0f + range * (std::pow (10.0f, 2.0f * b) - 1.0f) / 99.0f;
}

void DrumVoice::trigger (int note, float newVelocity) noexcept
{
    // Drawn before the decay time is computed, since that time uses the new held value.
    sampleAndHoldValue = sampleAndHold.next();
    ampEnvelope.setTime (triggerDecayTimeMs());

    clickEnvelope.start();
    ampEnvelope.start();
    sweepEnvelope.start();

    if (retriggerLfo)
        lfo.phase = 0.0;

    velocity = clamp01 (newVelocity);
    // Note 60 is the neutral key: note 72 gives +12, which render scales by notePitch.
    noteOffset = (float) note - 60.0f;
    activityLevel = 1.0f;
}

void DrumVoice::render (float* left, float* right, int count) noexcept
{
    // A count outside 1..maxRenderSamples returns with left and right unwritten, so the caller has
    // to split longer blocks to fit the work buffer.
    if (count > maxRenderSamples || count <= 0)
        return;

    // Falls from 1 to 0 in 25000 samples, about 0.13 s at 192 kHz.
    activityLevel = (float) std::max (0.0, (double) activityLevel - (double) count * 0.00004);

    float work[maxRenderSamples];
    const bool click = ! ampEnvelope.attackRamp;
    const float envelopeRange = mode == 5 ? 2500.0f : 6000.0f;

    for (int i = 0; i < count; ++i)
    {
        const float w = sweepEnvelope.next();
        // The offset is zero when w is 1 and grows to the full range as the envelope decays, so
        // the pitch moves away from its base value rather than back to it.
        const float d = sweepUp ? 1.0f - w : -(1.0f - w);

        const double p = lfo.phase;
        float L;
        if (lfoTriangle)
        {
            // Phases 0, 0.25, 0.5 and 0.75 give -1, 0, 1 and 0. The square below is also low in
            // its first half, so a retriggered LFO starts at -1 in both shapes.
            const double tri = p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
            L = (float) (2.0 * tri - 1.0);
        }
        else
        {
            L = p < 0.5 ? -1.0f : 1.0f;
        }
        lfo.phase += (double) lfo.phaseIncrement;
        if (lfo.phase >= 1.0)
            lfo.phase -= 1.0;
        lfoValue = L;
        // The smoothed copy feeds only the lamp level; the sound uses the unsmoothed L.
        lfoLampLevel = lfoSmoother.processSample (L);

        const float s = sampleAndHoldOn ? sampleAndHoldValue : 0.0f;

        // The sum is in note numbers: tune alone covers 24.6 to 123, the LFO adds up to 20.5
        // either way and the held value up to 24 times s.
        const double pitch = ((double) tune * 0.8 + 0.2) * 123.0 + (double) notePitch * (double) noteOffset
                             + (double) pitchBendRange * (double) pitchBend + (double) d * (double) sweepRange
                             + (double) L * 20.5 * (double) lfoDepth + (double) s * 24.0 * (double) shToPitch;
        float u = (float) pitch;
        // Limits the base pitch only; modes 1 to 4 add their own offsets to u afterwards.
        u = u > 0.0f ? (u < 127.0f ? u : 127.0f) : 0.0f; // NaN gives 0

        const float e = ampEnvelope.next();
        const float k = clickEnvelope.next();
        const float a = e * velocityGain();

        // Drawn once per sample in every mode; the same value serves as the mode 5 source, the
        // noise mix and the click.
        const float n = noise.next();
        const float hz = pitchToHz (u);

        float F = 0.0f;
        switch (mode)
        {
            case 0:
                oscillatorA.setFrequency (hz);
                F = oscillatorA.nextSample();
                break;
            case 1:
            {
                oscillatorA.setFrequency (hz);
                const float A = oscillatorA.nextSample();
                // Oscillator A is not heard here: it shifts the pitch of B, by up to modB note
                // steps for an output of 1.
                oscillatorB.setFrequency (pitchToHz (u + freqB + modB * A));
                F = oscillatorB.nextSample();
                break;
            }
            case 2:
            {
                oscillatorA.setFrequency (hz);
                const float A = oscillatorA.nextSample();
                oscillatorB.setFrequency (pitchToHz (u + freqC));
                F = 0.5f * A + oscillatorB.nextSample();
                break;
            }
            case 3:
            {
                // Both pitches are raised in proportion to the amplitude, so they drop back as the
                // hit dies away.
                const float rise = egD * a;
                oscillatorA.setFrequency (pitchToHz (u + rise));
                const float A = oscillatorA.nextSample();
                oscillatorB.setFrequency (pitchToHz (u + freqD + rise));
                F = A + oscillatorB.nextSample();
                break;
            }
            case 4:
            {
                oscillatorA.setFrequency (hz);
                const float A = oscillatorA.nextSample();
                // feedbackMemory is B's output from the previous sample in this mode, which closes
                // the loop with a delay of one sample.
                oscillatorB.setFrequency (pitchToHz (u + freqE + modE * A + feedbackE * feedbackMemory));
                F = oscillatorB.nextSample();
                feedbackMemory = F;
                break;
            }
            default: F = n; break;
        }

        if (mode != 5)
            F += n * noiseGain;
        if (click)
            F += std::clamp (100.0f * n, -1.0f, 1.0f) * k;

        const float c = clamp01 (s * shToFilter + width + L * lfoToFilter);
        // The base of 1.5 * hz + 80 follows the pitch, and the envelope opens the filter above it
        // by a to the power 1.5. With c and a at 1 and hz at 100, modes 0 to 4 give 6000 + 230 =
        // 6230, effectively 3115 Hz on the doubled-rate scale.
        float J = (std::pow (10.0f, 3.0f * c) - 1.0f) / 999.0f * (std::sqrt (a) * a) * envelopeRange + (1.5f * hz + 80.0f);
        // Written as a negated comparison so that NaN also ends up at the limit.
        if (! (J <= 18500.0f))
            J = 18500.0f;
        toneFilter.frequency = J;
        toneSmoother.frequency = (float) (1.05 * (double) J);
        // The cutoff moves with every sample; recomputing keeps the filter memory, so the signal
        // carries on through the change.
        toneFilter.updateCoefficients();
        toneSmoother.updateCoefficients();

        const float y = toneSmoother.processSample (toneFilter.processSample (F));
        work[i] = outputFilter.processSample (y * a);
    }

    effects.process (work, work, count);
    // Applied before the delay, so a gain change affects what enters the delay from then on.
    for (int i = 0; i < count; ++i)
        work[i] *= outputGain;
    delay.process (work, left, right, count);

    for (int i = 0; i < count; ++i)
    {
        if (std::fabs (left[i]) < tinyOutput)
            left[i] = 0.0f;
        if (std::fabs (right[i]) < tinyOutput)
            right[i] = 0.0f;
    }
}

// Silences the sources and envelopes but leaves the delay, the held value and the smoothed
// envelope outputs alone; a ramped hit triggered before the next render therefore rises from the
// old level.
void DrumVoice::reset() noexcept
{
    oscillatorA.phase = 0.0;
    oscillatorB.phase = 0.0;
    lfo.phase = 0.0;
    toneFilter.clear();
    toneSmoother.clear();
    sweepEnvelope.value = 0.0f;
    ampEnvelope.value = 0.0f;
    clickEnvelope.value = 0.0f;
    effects.clear();
    outputFilter.clear();
}

// Goes further than reset and returns the running state to a fixed starting point, while
// parameters, velocity, note offset and pitch bend stay as they are.
void DrumVoice::restart() noexcept
{
    reset();
    for (HarmonicOscillator* o : { &oscillatorA, &oscillatorB, &lfo })
        o->previousOutput = 0.0f;
    for (DecayEnvelope* e : { &sweepEnvelope, &ampEnvelope, &clickEnvelope })
        e->smoothed = 0.0f;
    // Rebuilding both generators from their original seeds makes the held values and the noise
    // repeat the same sequences after each restart.
    sampleAndHold = NoiseGenerator (sampleAndHoldSeed);
    sampleAndHoldValue = 0.0f;
    noise = NoiseGenerator (0);
    lfoSmoother.clear();
    effects.reduxHold = 0.0f;
    delay.clear();
    feedbackMemory = 0.0f;
    lfoValue = 0.0f;
    activityLevel = 0.0f;
    lfoLampLevel = 0.0f;
}
