#pragma once
// One complete drum voice, written the plain way: two band-limited oscillators played in one of six
// modes, a pitch sweep, an LFO and a sample-and-hold source, noise and a click, a resonant low-pass
// that opens with the amplitude envelope, then the voice's effects chain, output gain and stereo
// delay. Every step runs per sample in the order the design gives it, so this class is the
// reference the fast four-lane VoiceBank is measured against.
//
// A voice has no note-off and no idle state: its envelopes decay towards zero, its oscillators, LFO
// and noise keep running, and its delay keeps repeating for as long as it is rendered.

#include "engine/DecayEnvelope.h"
#include "engine/HarmonicOscillator.h"
#include "engine/NoiseGenerator.h"
#include "engine/Biquad.h"
#include "engine/ParameterMaths.h"
#include "engine/StereoDelay.h"
#include "engine/ToneLowPass.h"
#include "engine/VoiceEffects.h"
#include "engine/VoiceMath.h"

#include <cmath>

class DrumVoice
{
public:
    /** Longest run one render call produces. */
    static constexpr int maxRenderSamples = 1024;

    /** Voice numbers 1 to 4 seed the sample-and-hold source, so each voice draws its own sequence. */
    explicit DrumVoice (int voiceNumber = 1);

    DrumVoice (const DrumVoice&) = delete;
    DrumVoice& operator= (const DrumVoice&) = delete;

    /** Rebuilds everything that depends on the rate (the delay reallocates its lines) and
        re-applies the stored parameter values. Not for the audio thread. */
    void setSampleRate (int rate);

    /** A parameter's normalised value 0..1 by its index 0..50; other indices are ignored. */
    void setParameter (int index, double x) noexcept;

    /** Starts a hit: draws a sample-and-hold value, sets the amplitude decay time, restarts the
        envelopes. Notes outside the keyboard are fine (the pitch is limited). */
    void trigger (int note, float velocity) noexcept;

    /** Writes count samples (1..1024) of stereo output, overwriting left and right. A larger
        count writes and changes nothing. */
    void render (float* left, float* right, int count) noexcept;

    /** Silences the sounding state; settings, generators and delay lines stay. */
    void reset() noexcept;

    /** Everything that sounds back to how construction left it, settings kept: oscillator and
        LFO phases, the noise and sample-and-hold sequences, envelopes, every filter memory, the
        reducer and the echoes. The same triggers afterwards give the same output as a new
        voice's. Allocation-free and bounded, so the audio thread may call it (a reset, a panic). */
    void restart() noexcept;

    /** 440 Hz at pitch 69, one octave per 12 semitones (see VoiceMath.h). */
    static float pitchToHz (float pitch) noexcept { return voicemath::pitchToHz (pitch); }

    /** The velocity curve: the fixed level when velocity sensitivity is off, a 40 dB
        exponential curve of the note's velocity when it is fully on. */
    float velocityGain() const noexcept
    {
        return noteVelocity * (std::pow (10.0f, 2.0f * velocity) - 1.0f) / 99.0f + (1.0f - noteVelocity) * level;
    }

    /** The pitch law: semitones for a sweep term (-1..1) and an LFO output, limited to 0..127. */
    float pitchOf (float sweepTerm, float lfoOut) const noexcept;

    /** The pitch law's sum, written once for the plain voice (double) and the lanes: the part
        fixed for a hit (tune, note, bend), the sweep, the LFO, the held value, in this order. */
    template <typename T>
    static T pitchSum (T fixed, T sweepTerm, T range, T lfoOut, T depth, T held) noexcept
    {
        return fixed + sweepTerm * range + lfoOut * T (20.5) * depth + held;
    }

    /** The parts of the pitch that stand still during a hit, in semitones. */
    double fixedPitch() const noexcept
    {
        return ((double) tune * 0.8 + 0.2) * 123.0 + (double) notePitch * (double) noteOffset + (double) pitchBendRange * (double) pitchBend;
    }
    double heldPitch() const noexcept { return (double) heldValue() * 24.0 * (double) shToPitch; }

    /** The sample-and-hold value as the destinations see it: 0 while the source is off. */
    float heldValue() const noexcept { return sampleAndHoldOn ? sampleAndHoldValue : 0.0f; }

    /** The cutoff law's envelope amount, 0 to 1 along a 60 dB curve of the filter control
        (held value, "Width" and the LFO, limited to 0..1). */
    float openingAt (float lfoOut) const noexcept;

    /** Hz the envelope opens the tone filter by at full amplitude and opening. */
    float envelopeRange() const noexcept { return mode == 5 ? 2500.0f : 6000.0f; }

    static constexpr float cutoffCeiling = 18500.0f;

    /** The cutoff law on the tone filters' doubled scale: a floor that follows the pitch plus the
        opening times a^1.5, held at the ceiling (NaN too). For the plain voice and the lanes. */
    template <typename T>
    static T cutoffOf (T opening, T a, T range, T hz) noexcept
    {
        using filterlaw::select;
        using std::sqrt;
        const T J = opening * (sqrt (a) * a) * range + cutoffFloor (hz);
        return select (J <= T (cutoffCeiling), J, T (cutoffCeiling));
    }
    template <typename T>
    static T cutoffFloor (T hz) noexcept
    {
        return T (1.5f) * hz + T (80.0f);
    }

    /** Amplitude decay time the next trigger sets, ms. */
    float triggerDecayTimeMs() const noexcept;

    int sampleRate = 48000;
    HarmonicOscillator oscillatorA;
    HarmonicOscillator oscillatorB;
    HarmonicOscillator lfo;
    ToneLowPass toneFilter;
    Biquad toneSmoother;
    DecayEnvelope sweepEnvelope;
    DecayEnvelope ampEnvelope;
    DecayEnvelope clickEnvelope;
    NoiseGenerator sampleAndHold;
    float sampleAndHoldValue = 0.0f;
    bool sampleAndHoldOn = false;
    NoiseGenerator noise { 0 };
    Biquad lfoSmoother;
    Biquad outputFilter;
    VoiceEffects effects;
    StereoDelay delay;
    int mode = 0;
    float noteOffset = 20.0f;
    float tune = 20.0f;
    float velocity = 0.0f;
    float noteVelocity = 0.0f;
    float notePitch = 0.0f;
    float outputGain = 1.0f;
    float decay = 0.5f;
    float lfoValue = 0.0f;
    float lfoToDecay = 0.0f;
    float lfoToFilter = 0.0f;
    float lfoMultiplier = 1.0f;
    float lfoRate = 0.2f;
    float noiseGain = 0.0f;
    /** Pitch-wheel position, about -1..+1; written by the owner. */
    float pitchBend = 0.0f;
    float pitchBendRange = 0.0f;
    float freqB = 1.0f, modB = 1.0f, freqC = 1.0f, freqD = 1.0f, egD = 1.0f, freqE = 1.0f, modE = 1.0f, feedbackE = 1.0f;
    float shToFilter = 0.0f;
    float shToDecay = 0.0f;
    float shToPitch = 0.5f;
    float feedbackMemory = 0.0f;
    float level = 1.0f;
    float width = 0.0f;
    float sweepRange = 0.0f;
    float lfoDepth = 0.0f;
    bool sweepUp = false;
    bool lfoTriangle = false;
    bool retriggerLfo = false;
    float rawValues[tarnwick::numParameters] {};
    /** 1 at each trigger, falling to 0; the trigger lamp. */
    float activityLevel = 0.0f;
    /** The LFO smoothed for the LFO lamp. */
    float lfoLampLevel = 0.0f;

private:
    std::uint32_t sampleAndHoldSeed = 1;
};
