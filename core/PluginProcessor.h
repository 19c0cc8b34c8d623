#pragma once
// The plug-in's root object: parameters, four drum voices, arpeggiator, MIDI learn, preset state and
// the output stage that turns the engine's fixed 192 kHz into host-rate audio.
//
// Threads. Parameter changes may come from any thread (host automation, the editor, a state load,
// a MIDI-mapped controller). The listener only stores the value in an atomic slot and marks it
// dirty; the audio thread applies marked values at the start of every block and every render
// chunk, before that block's MIDI and triggers. A state load's voice reset is handed over the same
// way. So nothing that processBlock reads is written by another thread without synchronisation.

#include "core/Arpeggiator.h"
#include "core/MidiLearn.h"
#include "core/Parameters.h"
#include "engine/OutputRateConverter.h"
#include "engine/VoiceBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class TarnwickAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorParameter::Listener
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
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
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
    void setMidiLearnTarget (int parameterIndex) noexcept { midiLearn.setTarget (parameterIndex); }
    void removeMidiLearnMapping (int parameterIndex) noexcept { midiLearn.remove (parameterIndex); }
    int getMidiLearnTarget() const noexcept { return midiLearn.getTarget(); }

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

    double getOversamplingRatio() const noexcept { return oversamplingRatio.load(); }
    juce::AudioParameterFloat& getParameter (int index) const noexcept { return *parameterObjects[static_cast<size_t> (index)]; }

    juce::AudioProcessorValueTreeState parameters;

private:
    void dispatchParameter (int index, float x) noexcept;   // audio thread (or the constructor)
    void applyPendingChanges() noexcept;                    // audio thread
    void markAllParametersDirty() noexcept;
    void handleTempo();
    void handleMidi (const juce::MidiBuffer& midi) noexcept;
    void renderSlice (float* outLeft, float* outRight, int numSamples) noexcept;
    void requestVoiceReset() noexcept { voiceResetRequested.store (true, std::memory_order_release); }
    void loadDefaultPreset();

    VoiceBank voices;
    Arpeggiator arpeggiator;
    OutputRateConverter outputLeft, outputRight;
    std::atomic<double> oversamplingRatio { 1.0 };
    MidiLearnTable midiLearn;
    std::unique_ptr<float[]> renderBufferLeft, renderBufferRight;

    juce::CriticalSection presetNameLock;   // never taken on the audio thread
    juce::String presetName { "-----" };
    std::atomic<int> presetNameVersion { 0 };

    std::array<juce::AudioParameterFloat*, tarnwick::numParameters> parameterObjects {};
    std::array<std::atomic<float>, tarnwick::numParameters> pendingValues;
    std::atomic<std::uint64_t> dirtyParameters { 0 };
    std::atomic<bool> voiceResetRequested { false };
    bool constructing = true;

    // The delay keeps its last time value above 0 (a value of exactly 0 leaves it alone); the editor
    // text mirrors that here, from any thread, without reading the voices.
    std::atomic<float> delayLeftTimeValue { 0.4f }, delayRightTimeValue { 0.4f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwickAudioProcessor)
};
