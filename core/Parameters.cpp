/*
 * Gives each parameter its identity and turns its 0..1 value into the text that is shown for it. A
 * row's place in the table is its index, so the rows must stay in step with the ParameterIndex
 * constants and with the arrays and dirty bits the processor keeps by the same number. The layout
 * installs valueToText on each parameter; it converts the value with toEngineValue, then picks a
 * format by index. Where the wording depends on a sync setting, the processor calls the delay and
 * arpeggiator texts directly.
 */
#include "core/Parameters.h"

#include <cmath>

namespace tarnwick
{
namespace
{
// Defaults are floats; 0.82 is the single-precision number nearest to 0.82 (about -2.28 dB).
const ParameterInfo table[numParameters] = {
    { "Mode", "Mode", 0.0f },
    { "Tune", "Tune", 0.5f },
    { "Decay", "Decay", 0.5f },
    { "Width", "Width", 0.5f },
    { "SweepSpeed", "Sweep Speed", 0.5f },
    { "SweepRange", "Sweep Range", 0.0f },
    { "SweepDirection", "Sweep Direction", 0.5f },
    { "LfoSpeed", "Lfo Speed", 0.5f },
    { "LfoDepth", "Lfo Depth", 0.0f },
    { "LfoWaveform", "Lfo Waveform", 0.5f },
    { "SampleAndHold", "Sample & Hold", 0.5f },
    { "Output", "Output", 0.82f },
    { "Velocity", "Velocity", 1.0f },
    { "NoteVelocity", "Note Velocity", 0.0f },
    { "NotePitch", "Note Pitch", 0.0f },
    { "XFreqB", "Freq B", 0.5f },
    { "XModB", "Mod B", 0.5f },
    { "XFreqC", "Freq C", 0.5f },
    { "XFreqD", "Freq D", 0.5f },
    { "XEgD", "Eg D", 0.5f },
    { "XFreqE", "Freq E", 0.5f },
    { "XModE", "Mod E", 0.5f },
    { "XFbE", "Fb E", 0.5f },
    { "MatrixShFilter", "S/H Filter", 0.0f },
    { "MatrixShDecay", "S/H Decay", 0.0f },
    { "MatrixShPitch", "S/H Pitch", 0.5f },
    { "MatrixLfoFilter", "LFO Filter", 0.0f },
    { "MatrixLfoDecay", "LFO Decay", 0.0f },
    { "Lfo10x", "LFO 10x Speed", 0.0f },
    { "NoiseMix", "Noise Mix", 0.0f },
    { "PitchBend", "Pitch Bend", 0.5f },
    { "ArpRepeat", "Arp Repeat", 0.5f },
    { "ArpOct", "Arp Octave", 0.5f },
    { "ArpSpeed", "Arp Speed", 0.5f },
    { "ArpSync", "Arp Sync", 0.5f },
    { "ArpActive", "Arp Active", 0.5f },
    { "FxFold", "Fx Fold", 0.0f },
    { "FxDistort", "Fx Distort", 0.0f },
    { "FxRedux", "Fx Redux", 1.0f },
    { "FxHiPass", "Fx Hi Pass", 0.0f },
    { "FxLow", "Fx Low", 0.5f },
    { "FxHigh", "Fx High", 0.5f },
    { "DelayLeft", "Delay Left", 0.5f },
    { "DelayRight", "Delay Right", 0.5f },
    { "DelayFb", "Delay Feedback", 0.5f },
    { "DelayHigh", "Delay High", 0.5f },
    { "DelayMix", "Delay Mix", 0.0f },
    { "DelaySync", "Delay Sync", 0.0f },
    { "PolyMode", "Poly Mode", 0.0f },
    { "RetriggerLfo", "Retrigger LFO", 0.0f },
    { "ClickMode", "Click Mode", 0.0f },
};

// Rounds down, so 0.999 reads 99%, not 100%.
juce::String percent (double v) { return juce::String (static_cast<juce::int64> (std::floor (v * 100.0))) + "%"; }

juce::String wholeNumber (double v) { return juce::String (static_cast<juce::int64> (std::floor (v))); }

juce::String frequencyText (double v)
{
    // The whole-number text rounds down, so 999.9 reads "999 Hz" and "1000 Hz" never appears; 1000
    // itself reads "1.0 kHz".
    if (v < 1000.0)
        return wholeNumber (v) + " Hz";
    return juce::String (v / 1000.0, 1) + " kHz";
}
} // namespace

const ParameterInfo& parameterInfo (int index) noexcept
{
    // An index outside the table is clamped, not refused: -1 gives the Mode row and 51 the Click
    // Mode row.
    return table[juce::jlimit (0, numParameters - 1, index)];
}

int parameterIndexForId (const juce::String& id) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (id == table[i].id)
            return i;
    // Callers must test for -1 before using it as an index, because parameterInfo would turn it
    // into Mode.
    return -1;
}

juce::String delayTimeText (float timeValue, bool sync)
{
    if (sync)
        return juce::String (NoteDivision::fromValue (timeValue).toText());
    // The power runs exponentially from 1, and 0.01010101 is about 1/99, the span of 10^(2t) - 1
    // for t in 0..1. A time value of 0 gives 30 ms, 0.5 gives 9 x 0.01010101 x 970 + 30, shown as
    // 118 ms, and 0.8 reads 410 ms.
    const double ms = (std::pow (10.0, 2.0 * static_cast<double> (timeValue)) - 1.0) * 0.01010101 * 970.0 + 30.0;
    return wholeNumber (ms) + " ms";
}

// Takes the parameter's own 0..1 value, whereas delayTimeText takes one already converted by
// toEngineValue.
juce::String arpeggiatorSpeedText (float speed, bool sync)
{
    if (sync)
        return juce::String (NoteDivision::fromValue (speed).toText());
    // One decade instead of two, so the scale is about 1/9: speed 0 gives 50 ms and 0.5 gives
    // 2.162 x 0.11111111 x 970 + 50, shown as 283 ms.
    const double ms = (std::pow (10.0, static_cast<double> (speed)) - 1.0) * 0.11111111 * 970.0 + 50.0;
    return wholeNumber (ms) + " ms";
}

juce::String valueToText (float x, int index)
{
    using namespace ParameterIndex;
    // The cases below read v for quantities and x for switches, whose thresholds apply to the
    // unconverted value.
    const double v = toEngineValue (static_cast<double> (x), index);

    switch (index)
    {
        // The cast drops the fraction and the clamp keeps the letter within A to F: a v of 2.7
        // reads "C".
        case Mode: return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + juce::jlimit (0, 5, static_cast<int> (v))));
        // Only an exact 0 reads "Up"; the default of 0.5 reads "Down".
        case SweepDirection: return x == 0.0f ? "Up" : "Down";
        case LfoSpeed: return juce::String (v, 2) + " Hz";
        case LfoWaveform: return x == 0.0f ? "Square" : "Triangle";
        case SampleAndHold: return x == 0.0f ? "Off" : "On";
        case Output:
        case NoiseMix:
        case FxLow:
        case FxHigh:
        case DelayFb: return juce::String (v, 1) + "dB";
        case XFreqB: case XModB: case XFreqC: case XFreqD:
        case XEgD: case XFreqE: case XModE: case XFbE:
            // A ratio centred on 100%: v of 0 reads 50%, 0.5 reads 100% and 1 reads 200%.
            return juce::String (juce::roundToInt (std::exp2 (2.0 * v - 1.0) * 100.0)) + "%";
        case MatrixShPitch: return juce::String (static_cast<juce::int64> (std::floor (v * 200.0))) + "%";
        case MatrixLfoFilter:
        case MatrixLfoDecay:
        case ArpSpeed: return juce::String (v, 2);
        case Lfo10x: return x < 0.5f ? "Off" : "On";
        case PitchBend: return wholeNumber (v) + " semitones";
        case ArpRepeat: return wholeNumber (v) + "x";
        case ArpOct: return wholeNumber (v) + " Oct";
        case ArpSync:
        case ArpActive: return x < 0.5f ? "Off" : "On";
        case FxRedux:
        case DelayHigh: return frequencyText (v);
        case FxHiPass: return wholeNumber (v) + " Hz";
        // A host sees the free delay time in milliseconds: the time the delay keeps for this value.
        case DelayLeft:
        // Passes v, not x, since delayTimeText expects the converted time, the same quantity the
        // processor stores in delayLeftTimeValue.
        case DelayRight: return delayTimeText (static_cast<float> (v), false);
        case DelaySync: return x == 0.0f ? "Off" : "On";
        case PolyMode: return x < 0.5f ? "Mono" : "Poly";
        case RetriggerLfo: return x < 0.5f ? "Free" : "Sync";
        case ClickMode: return x < 0.5f ? "Soft" : "Click";
        default: return percent (v);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (juce::AudioProcessorParameter::Listener& listener)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // JUCE numbers parameters in the order they are added, and parameterValueChanged receives that
    // number, so this order makes it equal the table index.
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& info = table[i];
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel ("")
                              .withCategory (juce::AudioProcessorParameter::genericParameter)
                              .withStringFromValueFunction ([i] (float value, int maximumLength)
                                                            {
                                                                // The index is captured by value because the
                                                                // function outlives the loop. A maximumLength of 0
                                                                // or less means no limit.
                                                                auto text = valueToText (value, i);
                                                                return maximumLength > 0 ? text.substring (0, maximumLength) : text;
                                                            });
        // With a 0..1 range the plain and normalised values coincide, apart from snapping to the
        // step: 0.12346 is kept as 0.1235.
        auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { info.id, 1 },
                                                                      info.name,
                                                                      juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f),
                                                                      info.defaultValue,
                                                                      attributes);
        // Must come before the move, which leaves the pointer empty. The parameter keeps only the
        // listener's address, so the listener has to remove itself before it is destroyed, as the
        // processor's destructor does.
        parameter->addListener (&listener);
        layout.add (std::move (parameter));
    }
    return layout;
}
} // namespace tarnwick
