#include "core/PluginProcessor.h"

#include "core/PresetLibrary.h"
#include "core/Settings.h"
#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
// Host rates outside this range are not audio rates; prepareToPlay ignores them.
constexpr double minimumHostRate = 1000.0;
constexpr double maximumHostRate = 1536000.0;

// A slice of a host block renders at most this many internal samples, so one slice always fits
// the staging buffers and one converter push (two samples spare for the interpolation point).
constexpr int maximumInternalSamplesPerSlice = OutputRateConverter::maxPushSamples - 4;
} // namespace

TarnwickAudioProcessor::TarnwickAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Tarnwick", tarnwick::createParameterLayout (*this))
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        parameterObjects[static_cast<size_t> (i)] = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (tarnwick::parameterId (i)));
        jassert (parameterObjects[static_cast<size_t> (i)] != nullptr);
        pendingValues[static_cast<size_t> (i)].store (tarnwick::parameterInfo (i).defaultValue);
    }

    renderBufferLeft = std::make_unique<float[]> (stagingCapacity);
    renderBufferRight = std::make_unique<float[]> (stagingCapacity);

    // No audio runs yet, so the defaults go straight into the voices and the arpeggiator.
    for (int i = 0; i < tarnwick::numParameters; ++i)
        dispatchParameter (i, getParameter (i).get());

    // Settings file (the editor's scaling) is read by the settings module at construction.
    loadSettings();

    arpeggiator.noteCallback = [this] (int voiceIndex, int note, float velocity)
    { voices.trigger (voiceIndex, note, velocity); };

    voices.setSampleRate (internalRate);
    // Until a host reports a tempo, the delays count with the same 120 BPM as the arpeggiator.
    voices.setTempo (arpeggiator.tempo);
    constructing = false;

    loadDefaultPreset();
}

TarnwickAudioProcessor::~TarnwickAudioProcessor()
{
    for (auto* p : parameterObjects)
        if (p != nullptr)
            p->removeListener (this);
}

//==============================================================================
void TarnwickAudioProcessor::prepareToPlay (double sampleRate, int)
{
    if (std::isfinite (sampleRate) && sampleRate >= minimumHostRate && sampleRate <= maximumHostRate)
        oversamplingRatio.store (static_cast<double> (internalRate) / sampleRate);
    // The output converters delay by a whole number of host samples; the host compensates it.
    setLatencySamples (OutputRateConverter::latencyFor (oversamplingRatio.load()));
}

bool TarnwickAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const bool noInput = layouts.inputBuses.isEmpty() || layouts.getMainInputChannels() == 0;
    return noInput && layouts.getMainOutputChannels() == 2;
}

juce::AudioProcessorEditor* TarnwickAudioProcessor::createEditor()
{
    return new TarnwickAudioProcessorEditor (*this);
}

const juce::String TarnwickAudioProcessor::getProgramName (int)
{
    const juce::ScopedLock sl (presetNameLock);
    return presetName;
}

void TarnwickAudioProcessor::changeProgramName (int, const juce::String& newName)
{
    {
        const juce::ScopedLock sl (presetNameLock);
        presetName = newName;
    }

    presetNameVersion.fetch_add (1, std::memory_order_release);

    // The label lives on the message thread. A rename from another thread is picked up by the
    // editor's timer through presetNameVersion instead.
    if (juce::MessageManager::existsAndIsCurrentThread())
        if (auto* editor = dynamic_cast<TarnwickAudioProcessorEditor*> (getActiveEditor()))
            editor->refreshPresetLabel();
}

//==============================================================================
void TarnwickAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex < 0 || parameterIndex >= tarnwick::numParameters)
        return;

    // The voices hear exactly the value the parameter keeps (snapped to its 0.0001 step), so a
    // project reopened from its saved values sounds the same as the live session did.
    if (auto* parameter = parameterObjects[static_cast<size_t> (parameterIndex)])
        newValue = parameter->get();
    if (! std::isfinite (newValue))
        newValue = tarnwick::parameterInfo (parameterIndex).defaultValue;
    newValue = juce::jlimit (0.0f, 1.0f, newValue);

    if (parameterIndex == ParameterIndex::DelayLeft && newValue > 0.0f)
        delayLeftTimeValue.store (static_cast<float> (toEngineValue (newValue, parameterIndex)));
    if (parameterIndex == ParameterIndex::DelayRight && newValue > 0.0f)
        delayRightTimeValue.store (static_cast<float> (toEngineValue (newValue, parameterIndex)));

    pendingValues[static_cast<size_t> (parameterIndex)].store (newValue, std::memory_order_relaxed);
    dirtyParameters.fetch_or (std::uint64_t { 1 } << parameterIndex, std::memory_order_release);
}

void TarnwickAudioProcessor::markAllParametersDirty() noexcept
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
        pendingValues[static_cast<size_t> (i)].store (juce::jlimit (0.0f, 1.0f, getParameter (i).get()), std::memory_order_relaxed);
    dirtyParameters.fetch_or ((std::uint64_t { 1 } << tarnwick::numParameters) - 1, std::memory_order_release);
}

void TarnwickAudioProcessor::dispatchParameter (int index, float x) noexcept
{
    using namespace ParameterIndex;
    switch (index)
    {
        case ArpRepeat: arpeggiator.repeats = static_cast<int> (toEngineValue (x, index)); break;
        case ArpOct:    arpeggiator.octaves = static_cast<int> (toEngineValue (x, index)); break;
        case ArpSpeed:  arpeggiator.setSpeed (x); break;
        case ArpSync:   arpeggiator.setSync (x != 0.0f); break;
        case ArpActive: arpeggiator.active = (x >= 0.5f); break;
        case PolyMode:  arpeggiator.polyMode = (x >= 0.5f); break;
        default:        voices.setParameter (index, static_cast<double> (x)); break;
    }
}

void TarnwickAudioProcessor::applyPendingChanges() noexcept
{
    auto dirty = dirtyParameters.exchange (0, std::memory_order_acquire);
    while (dirty != 0)
    {
        const int index = __builtin_ctzll (dirty);
        dirty &= dirty - 1;
        dispatchParameter (index, pendingValues[static_cast<size_t> (index)].load (std::memory_order_relaxed));
    }

    if (voiceResetRequested.exchange (false, std::memory_order_acq_rel))
        voices.reset();
}

//==============================================================================
juce::String TarnwickAudioProcessor::getParameterDisplayText (int index, float x) const
{
    using namespace ParameterIndex;
    switch (index)
    {
        case LfoSpeed:
        {
            const float multiplier = getParameter (Lfo10x).get() > 0.5f ? 10.0f : 1.0f;
            const float rate = multiplier * static_cast<float> (toEngineValue (x, LfoSpeed));
            return juce::String (rate, rate >= 10.0f ? 1 : 2) + " Hz";
        }
        case ArpSpeed:
            return tarnwick::arpeggiatorSpeedText (getParameter (ArpSpeed).get(), getParameter (ArpSync).get() != 0.0f);
        case DelayLeft:
            return tarnwick::delayTimeText (delayLeftTimeValue.load(), getParameter (DelaySync).get() >= 0.5f);
        case DelayRight:
            return tarnwick::delayTimeText (delayRightTimeValue.load(), getParameter (DelaySync).get() >= 0.5f);
        default:
            return tarnwick::valueToText (x, index);
    }
}

//==============================================================================
void TarnwickAudioProcessor::handleTempo()
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    double bpm = position->getBpm().orFallback (120.0);
    // A tempo that is not a number or not positive is no tempo: keep the last one. An absurd one
    // is brought into the range where every synchronised length stays finite and fits its line.
    if (! std::isfinite (bpm) || bpm <= 0.0)
        return;
    const float tempo = juce::jlimit (Arpeggiator::minimumTempo, Arpeggiator::maximumTempo, static_cast<float> (bpm));

    if (tempo != arpeggiator.tempo)
        arpeggiator.setTempo (tempo);
    voices.setTempo (tempo);
}

void TarnwickAudioProcessor::handleMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn())
        {
            arpeggiator.noteOn (message.getNoteNumber(), static_cast<float> (message.getVelocity()) / 127.0f);
        }
        else if (message.isNoteOff())
        {
            arpeggiator.noteOff (message.getNoteNumber());
        }
        else if (message.isPitchWheel())
        {
            const double bend = (message.getPitchWheelValue() - 8192) * 0.000122085;
            voices.setPitchBend (static_cast<float> (bend));
        }
        else if (message.isController())
        {
            const int controller = message.getControllerNumber();
            const float value = static_cast<float> (message.getControllerValue()) / 127.0f;
            midiLearn.capture (controller);
            midiLearn.forEachBoundTo (controller, [this, value] (int index)
                                      { getParameter (index).setValueNotifyingHost (value); });
        }
    }
}

void TarnwickAudioProcessor::renderSlice (float* outLeft, float* outRight, int numSamples) noexcept
{
    const double ratio = oversamplingRatio.load (std::memory_order_relaxed);
    // floor (n x ratio + 1) minus what the converter still holds, or more where a host runs above
    // the engine rate and the interpolation reads one sample further.
    int needed = outputLeft.samplesNeeded (ratio, numSamples);
    int staged = 0;

    while (needed > 0)
    {
        const int chunk = juce::jmin (chunkSize, needed);
        applyPendingChanges();   // cheap when empty; lets a learnt controller act at once
        arpeggiator.process (chunk);
        voices.render (renderBufferLeft.get() + staged, renderBufferRight.get() + staged, chunk, arpeggiator.polyMode);
        staged += chunk;
        needed -= chunk;
    }

    outputLeft.push (renderBufferLeft.get(), staged);
    outputRight.push (renderBufferRight.get(), staged);
    outputLeft.pull (ratio, numSamples, outLeft);
    outputRight.pull (ratio, numSamples, outRight);
}

void TarnwickAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n <= 0)
        return;

    applyPendingChanges();
    handleTempo();
    handleMidi (midi);

    // A mono or channel-less buffer (never offered by our layout, but possible from a careless
    // host) still advances the engine so that timing stays the same.
    float* left = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    float scratchLeft[chunkSize], scratchRight[chunkSize];

    const double ratio = oversamplingRatio.load (std::memory_order_relaxed);
    const int sliceLength = juce::jmax (1, static_cast<int> ((maximumInternalSamplesPerSlice - 1) / ratio));

    for (int offset = 0; offset < n;)
    {
        int length = juce::jmin (sliceLength, n - offset);
        if (left == nullptr || right == nullptr)
            length = juce::jmin (length, static_cast<int> (chunkSize));

        float* sliceLeft = left != nullptr && right != nullptr ? left + offset : scratchLeft;
        float* sliceRight = left != nullptr && right != nullptr ? right + offset : scratchRight;
        renderSlice (sliceLeft, sliceRight, length);
        if (left != nullptr && right == nullptr)
            for (int i = 0; i < length; ++i)
                left[offset + i] = 0.5f * (scratchLeft[i] + scratchRight[i]);
        offset += length;
    }

    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, n);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarnwickAudioProcessor();
}
