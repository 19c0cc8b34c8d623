#pragma once
// The processor's four drum voices (numbers 1 to 4) behind one interface: parameters, pitch bend
// and tempo reach all four alike, triggers go to one voice, and render sums the voices that play.
// Everything except the two lamp getters runs on the audio thread.
//
// Because every setting reaches all four voices alike, render takes the settings from voice 1
// and runs the four voices' sounding state side by side in SIMD lanes. Settings written to one
// voice alone (through voice()) are not seen by the fast path.
//
// While the bank renders, the sounding state is the bank's own (SoundingLanes, one lane per
// voice), read and written in place run after run. The DrumVoice objects are the plain reference
// and the home of the settings; they get the state back only when their own code is about to
// read or change it (a trigger, a parameter, the pitch wheel, a reset, parking, the reference
// render, voice()), and the next render takes it again.

#include "engine/DrumVoice.h"
#include "engine/SoundingLanes.h"
#include "engine/ToneSteadyState.h"

#include <array>
#include <atomic>

namespace voicelanes
{
struct Kernel;
}

class VoiceBank
{
public:
    static constexpr int numVoices = 4;
    /** The processor renders 1 to 256 samples at a time: a run of several 64-sample chunks when
        nothing acts at the chunk starts between them, so the lanes are set up once for all. */
    static constexpr int maxRenderSamples = 256;

    /** Builds the four voices; every allocation (the delay lines) happens here and in setSampleRate. */
    VoiceBank();

    /** All voices; the processor calls it once, with the internal rate. Allocates. */
    void setSampleRate (int rate);

    /** A normalised value to all four voices in order (the arpeggiator's indices never come here). */
    void setParameter (int index, double x) noexcept;

    /** Starts a hit on voice voiceIndex + 1 (voiceIndex 0..3; others are ignored). */
    void trigger (int voiceIndex, int note, float velocity) noexcept;

    /** The pitch-wheel position, about -1..+1, for all four voices. */
    void setPitchBend (float bend) noexcept;

    /** Host tempo in BPM; each voice's delay recomputes only when it differs from what it holds. */
    void setTempo (float bpm) noexcept;

    /** Silences the sounding state of all four voices (after a state load). */
    void reset() noexcept;

    /** The four voices as constructed, settings kept (DrumVoice::restart), and nothing skipped.
        Until the next trigger the bank stands still: it renders silence and its free-running
        state (oscillator and LFO phases, noise, reducer phases, the delays' places) does not
        move, so the first hit sounds the same however long after the restart it comes. Only the
        LFO lamp goes on showing the LFO. */
    void restart() noexcept;

    /** True from a restart (or construction) until the next trigger. */
    bool isStill() const noexcept { return still; }

    /** Overwrites left/right with the sum of the rendering voices: all four when allVoices,
        else voice 1 only (the others then keep their state). count 1..256. The four voices run
        in the lanes of SIMD registers; the result matches renderReference within 1e-4. */
    void render (float* left, float* right, int count, bool allVoices) noexcept;

    /** The same through the plain per-voice DrumVoice::render: the reference for tests and
        benchmarks. */
    void renderReference (float* left, float* right, int count, bool allVoices) noexcept;

    /** The trigger lamp of a voice; safe to call from any thread. */
    float activityLevel (int voiceIndex) const noexcept;
    /** The LFO lamp of a voice; safe to call from any thread. */
    float lfoLampLevel (int voiceIndex) const noexcept;

    /** The voices themselves, for tests and measurement (brought up to date first, and holding
        the state until the next render). */
    DrumVoice& voice (int voiceIndex) noexcept
    {
        wake();
        return voices[(size_t) voiceIndex];
    }

    /** True while the bank skips the synthesis of voices that have fallen silent. */
    bool isIdle() const noexcept { return parked; }

    /** True when render (…, allVoices) would give nothing but zeros and change nothing but
        counters: the voices parked, their effects at rest and their echoes silent. */
    bool isResting (bool allVoices) const noexcept;

    /** While isResting (allVoices): what render calls over count samples in all would do, in
        one step (count up to a delay line's length). */
    void skipResting (int count, bool allVoices) noexcept;

private:
    void publishLamps() noexcept;
    bool canPark (int active) const noexcept;
    float parkedLampStep (int count, int rate) noexcept;
    void advanceParked (int count, int active) noexcept;
    void advanceStill (int count, int active) noexcept;
    /** While still: silence into left/right and the lamp moved on, true; otherwise false. */
    bool renderStill (float* left, float* right, int count, bool allVoices) noexcept;
    void prepareParked (int active) noexcept;
    void runParkedNoise (int active, long long count) noexcept;
    void wake() noexcept;
    void holdInLanes (int active) noexcept;
    void releaseLanes() noexcept;
    void renderEffectsAndDelays (void* block, float* left, float* right, int count, int active, bool silentInput) noexcept;

    const voicelanes::Kernel* kernel = nullptr; // the lane synthesis this bank runs, picked when built
    std::array<DrumVoice, numVoices> voices { { DrumVoice (1), DrumVoice (2), DrumVoice (3), DrumVoice (4) } };
    // The sounding state while the bank renders; lanesHeld says for how many voices (4 in poly;
    // 1 in mono, where the other lanes repeat voice 1 and are never handed back), 0 while the
    // voices hold it.
    voicelanes::SoundingLanes lanes {};
    int lanesHeld = 0;
    // What the lanes read of the voices' settings, worked out when a render takes the state.
    voicelanes::Shared shared {};
    voicelanes::BlockConstants constants {};
    std::array<std::atomic<float>, numVoices> activity {};
    std::array<std::atomic<float>, numVoices> lfoLamps {};
    // Nothing has been triggered since the restart. A host runs any number of silent blocks
    // between resetting a plug-in and the first note (Ardour, for one, a different number from
    // one export to the next), and the voices' oscillators and noise run on from hit to hit:
    // time that passed in that gap would make the same notes sound different.
    bool still = true;
    double stillLampPhase = 0.0; // the LFO the lamp shows meanwhile

    // Idle skipping (IdleSkipping.cpp): once every rendering voice is exactly silent the bank
    // only counts samples; wake() brings the voices up to date before anything can change the
    // sound.
    bool parked = false;
    int parkedVoices = 0;
    long long parkedSamples = 0;
    int lampStepCount = 0;
    float lampStep = 0.0f;
    // Worked out in the first parked run, so the wake itself stays cheap: each voice's tone chain
    // at its floor and its oscillators' memory as series in their phases, and the chains'
    // response to a run of noise. While parked a voice's tone filters hold only what is not the
    // oscillators' steady state.
    struct ParkedTone
    {
        tonesteady::Chain chain;
        tonesteady::Series oscillators[2];
    };
    std::array<ParkedTone, numVoices> parkedTones {};
    tonesteady::NoiseRun noiseRun;
    long long noiseWindow = 0;
    bool parkedPrepared = false;
    bool carryNoise = false;
};
