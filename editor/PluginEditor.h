#pragma once
// The plug-in window.

#include <juce_audio_processors/juce_audio_processors.h>

class TarnwickAudioProcessor;

class TarnwickAudioProcessorEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit TarnwickAudioProcessorEditor (TarnwickAudioProcessor& p);

    /** Shows the current preset name. */
    void refreshPresetLabel() {}
};
