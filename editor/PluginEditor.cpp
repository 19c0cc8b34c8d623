#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"

TarnwickAudioProcessorEditor::TarnwickAudioProcessorEditor (TarnwickAudioProcessor& p)
    : juce::GenericAudioProcessorEditor (p)
{
}
