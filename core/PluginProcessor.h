#pragma once
// The plug-in's root object: parameters, four drum voices, arpeggiator, MIDI learn, preset state and
// the output stage that turns the engine's fixed 192 kHz into host-rate audio.
//
// Timing. Every MIDI event acts at its own sample position: the host block is rendered in slices
// that end at event positions, and the engine's 64-sample chunks lie on a grid counted from the
// last prepareToPlay or reset, cut only by events, so the same MIDI at the same positions gives
// the same audio at any host block size.
//
// Threads. Parameter changes may come from any thread (host automation, the editor, a state load).
// The listener only stores the value in an atomic slot and marks it dirty; the audio thread
// applies marked values at the start of every block and every render chunk. A state load's voice
// reset and a host's reset() are handed over the same way. A MIDI-learnt controller takes the same
// road to the voices from the audio thread, and leaves the parameter's own value and the host
// notification to a message-thread timer, through one atomic slot and a dirty bit per parameter:
// setValueNotifyingHost takes locks and, with an editor open, posts messages.

#include "core/Arpeggiator.h"
#include "core/MidiLearn.h"
#include "core/Parameters.h"
#include "engine/OutputRateConverter.h"
#include "engine/VoiceBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

class TarnwickAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorParameter::Listener,
                               private juce::Timer
{
public:
    static constexpr int numVoices = 4;
    static constexpr int internalRate = tarnwick::internalSampleRate;
    static constexpr int chunkSize = 64;
    static constexpr int stagingCapacity = 32768;

    TarnwickAudioProcessor();
    ~TarnwickAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Tarnwick"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    /** A host stop: held notes are forgotten and the voices restart, at the next block. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    /** Silence out; note-ons are ignored and held notes released, so nothing plays on afterwards. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    /** The text the editor shows for a value of parameter `index` (after its name and ": "). */
    juce::String getParameterDisplayText (int index, float x) const;

    //============================================================================== MIDI learn
    int getMidiLearnController (int parameterIndex) const noexcept { return midiLearn.getController (parameterIndex); }
    void setMidiLearnTarget (int parameterIndex);
    void removeMidiLearnMapping (int parameterIndex) noexcept { midiLearn.remove (parameterIndex); }
    int getMidiLearnTarget() const noexcept { return midiLearn.getTarget(); }
    /** Message thread: hands the values learnt controllers have set to the parameters and the host
        now (the timer does it every few milliseconds). */
    void publishLearntValues();

    //============================================================================== presets
    /** setStateInformation that says whether the state was accepted and, through `refusal`, why
        not. The renderer and the preset generator load through this too, so every tool refuses
        exactly what the plug-in refuses, in the same words. */
    bool loadState (const void* data, int sizeInBytes, juce::String* refusal = nullptr);

    /** True only when the file was read and its state accepted (see loadState). */
    bool loadPreset (const juce::String& category, const juce::String& name, juce::String* refusal = nullptr);
    bool savePreset (const juce::String& category, const juce::String& name);
    bool deleteCurrentPreset();

    /** Category the preset bar steps through; message thread only. */
    juce::String currentCategory;

    //============================================================================== for the editor
    /** Trigger-lamp and LFO-lamp levels of a voice, safe to read from the message thread. */
    float getActivityLevel (int voiceIndex) const noexcept { return voices.activityLevel (voiceIndex); }
    float getLfoLampLevel (int voiceIndex) const noexcept { return voices.lfoLampLevel (voiceIndex); }

    /** Counts preset-name changes, so an open editor can notice a rename made on another thread. */
    int getPresetNameVersion() const noexcept { return presetNameVersion.load (std::memory_order_acquire); }

    /** Reports every parameter's current value to the host's listeners again, without changing
        any. Message thread. LV2 hosts learn values only from the wrapper's change reports, and
        the wrapper starts listening after construction (so the default preset goes unseen) and
        reports nothing for values a state load leaves as they were; so for LV2 this runs, once
        the message thread gets to it, after prepareToPlay (which the wrapper calls as soon as it
        listens) and after every state load, a preset from the bar included. */
    void announceParameterValues();

    double getOversamplingRatio() const noexcept { return oversamplingRatio.load(); }

    /** Blocks the output guard has silenced since construction: a sample that was not a finite
        number reached the engine's output or the host's, so that block went out as silence and
        the voices, their effects and echoes and the converters started afresh. Any thread. */
    int getSilencedBlocks() const noexcept { return silencedBlocks.load (std::memory_order_relaxed); }
    juce::AudioParameterFloat& getParameter (int index) const noexcept { return *parameterObjects[static_cast<size_t> (index)]; }

    juce::AudioProcessorValueTreeState parameters;

private:
    void dispatchParameter (int index, float x) noexcept;   // audio thread (or the constructor)
    void applyPendingChanges() noexcept;                    // audio thread
    void applyHostReset() noexcept;                         // audio thread, at a block start
    void markAllParametersDirty() noexcept;
    void handleTempo();
    void handleEvent (const juce::MidiMessage& message) noexcept;
    void handleController (int controller, int value) noexcept;
    void startChunk() noexcept;
    void renderEngine (int count) noexcept;
    bool skipWhileResting (int count) noexcept;
    bool canRunAcrossChunkStarts() const noexcept;
    void moveChunkGrid (int count) noexcept;
    void renderHostSamples (float* left, float* right, int from, int to) noexcept;
    void renderSlice (float* outLeft, float* outRight, int numSamples) noexcept;
    void restartPlaying() noexcept;
    void recoverFromNonFiniteOutput (juce::AudioBuffer<float>& buffer) noexcept;
    void timerCallback() override { publishLearntValues(); }
    void requestVoiceReset() noexcept { voiceResetRequested.store (true, std::memory_order_release); }
    void loadDefaultPreset();
    void requestHostValueAnnouncement();

    // Tests reach the voices through it to plant a fault the output guard must catch.
    friend struct ProcessorFaultInjection;

    VoiceBank voices;
    Arpeggiator arpeggiator;
    OutputRateConverter outputLeft, outputRight;
    std::atomic<double> oversamplingRatio { 1.0 };
    MidiLearnTable midiLearn;
    std::unique_ptr<float[]> renderBufferLeft, renderBufferRight;
    bool nonFiniteSeen = false;                  // audio thread, within one block
    std::atomic<int> silencedBlocks { 0 };

    juce::CriticalSection presetNameLock;   // never taken on the audio thread
    juce::String presetName { "-----" };
    std::atomic<int> presetNameVersion { 0 };

    std::array<juce::AudioParameterFloat*, tarnwick::numParameters> parameterObjects {};
    std::array<std::atomic<float>, tarnwick::numParameters> pendingValues;
    std::atomic<std::uint64_t> dirtyParameters { 0 };
    std::atomic<bool> voiceResetRequested { false };
    std::atomic<bool> hostResetRequested { false };
    bool constructing = true;

    // The chunk grid: samples left in the current chunk (0: the next sample starts one), samples
    // staged in this slice, and samples rendered since the arpeggiator last started a chunk.
    int chunkRemaining = 0;
    int stagedSamples = 0;
    int samplesSinceChunkStart = 0;

    // All Sound Off: engine samples left in the fade to silence (0 when none runs).
    static constexpr int soundOffFadeSamples = internalRate * 3 / 1000;
    int soundOffFadeRemaining = 0;

    // Learnt controllers to the message thread: the latest value per parameter and a dirty bit.
    std::array<std::atomic<float>, tarnwick::numParameters> learntValues;
    std::atomic<std::uint64_t> learntDirty { 0 };
    // The parameter publishLearntValues is setting, and on which thread.
    std::atomic<int> publishingIndex { -1 };
    std::atomic<std::thread::id> publishingThread {};

    // The delay keeps its last time value above 0 (a value of exactly 0 leaves it alone); the editor
    // text mirrors that here, from any thread, without reading the voices.
    std::atomic<float> delayLeftTimeValue { 0.4f }, delayRightTimeValue { 0.4f };

    // Last member: destroyed first, which cancels an announcement still pending.
    struct HostValueAnnouncer : juce::AsyncUpdater
    {
        explicit HostValueAnnouncer (TarnwickAudioProcessor& p) : processor (p) {}
        ~HostValueAnnouncer() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { processor.announceParameterValues(); }
        TarnwickAudioProcessor& processor;
    } hostValueAnnouncer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwickAudioProcessor)
};
