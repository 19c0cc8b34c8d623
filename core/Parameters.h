#pragma once
// The 51 automatable parameters: identity (ID, name, default), the texts hosts and the editor show.
// Every value is normalised 0..1; meaning comes from toEngineValue (engine/ParameterMaths.h).

#include "engine/ParameterMaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarnwick
{
struct ParameterInfo
{
    const char* id;
    const char* name;
    float defaultValue;
};

/** The parameter table in index order. */
const ParameterInfo& parameterInfo (int index) noexcept;

/** The ID of parameter `index` (0..50). */
inline juce::String parameterId (int index) { return parameterInfo (index).id; }

/** The index of a parameter ID, or -1. */
int parameterIndexForId (const juce::String& id) noexcept;

/** The host text of a value (installed as each parameter's value-to-text function). */
juce::String valueToText (float x, int index);

/** Editor text of the delay time of one side, from the time value the delay keeps (0..0.8). */
juce::String delayTimeText (float timeValue, bool sync);

/** Editor text of the arpeggiator speed (a note division when synchronised, else milliseconds). */
juce::String arpeggiatorSpeedText (float speed, bool sync);

/** Builds the layout with every parameter in index order; `listener` is added to each parameter
    right after it is created. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (juce::AudioProcessorParameter::Listener& listener);
} // namespace tarnwick
