#include "core/PluginProcessor.h"

#include "core/PresetLibrary.h"
#include "core/Settings.h"
#include "editor/PluginEditor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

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
        learntValues[static_cast<size_t> (i)].store (0.0f);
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
    stopTimer();
    for (auto* p : parameterObjects)
        if (p != nullptr)
            p->removeListener (this);
}

//==============================================================================
void TarnwickAudioProcessor::prepareToPlay (double sampleRate, int)
{
    if (std::isfinite (sampleRate) && sampleRate >= minimumHostRate && sampleRate <= maximumHostRate)
        oversamplingRatio.store (static_cast<double> (internalRate) / sampleRate);
    // Playing starts afresh, so that the same MIDI gives the same audio. Hosts never call this
    // while processBlock runs, so the converters can be emptied and given the kernel for the new
    // rate here, rather than spending a few milliseconds of the first block on the design.
    const double ratio = oversamplingRatio.load();
    for (auto* converter : { &outputLeft, &outputRight })
    {
        converter->clear();
        converter->prepare (ratio);
    }
    // The output converters delay by a whole number of host samples; the host compensates it.
    setLatencySamples (OutputRateConverter::latencyFor (ratio));
    hostResetRequested.store (true, std::memory_order_release);
    requestHostValueAnnouncement();
}

void TarnwickAudioProcessor::requestHostValueAnnouncement()
{
    // VST3 and the Standalone read the values themselves; an extra report there would only mark
    // a project as edited.
    if (wrapperType == wrapperType_LV2)
        hostValueAnnouncer.triggerAsyncUpdate();
}

void TarnwickAudioProcessor::announceParameterValues()
{
    for (juce::AudioProcessorParameter* parameter : parameterObjects)
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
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
    // The call publishLearntValues makes must not hand its value back to the audio thread, which
    // may have played a newer one since; a change from another thread meanwhile still must.
    const bool alreadyPlaying = publishingIndex.load (std::memory_order_relaxed) == parameterIndex
                                && publishingThread.load (std::memory_order_relaxed) == std::this_thread::get_id();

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

    if (alreadyPlaying)
        return;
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

void TarnwickAudioProcessor::applyHostReset() noexcept
{
    // Only at a block start: the restart empties the converters, which a slice must not see
    // between working out what they need and pulling it.
    if (hostResetRequested.exchange (false, std::memory_order_acq_rel))
        restartPlaying();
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

void TarnwickAudioProcessor::handleEvent (const juce::MidiMessage& message) noexcept
{
    if (message.isNoteOn())
    {
        // A hit is one-shot: its chunk starts here, so it sounds even when its note-off follows
        // at the same sample (and an arpeggio's first step plays before that note-off).
        if (soundOffFadeRemaining > 0)
        {
            // A note during All Sound Off's fade: the fade ends now, so the note is heard.
            voices.restart();
            soundOffFadeRemaining = 0;
        }
        // The first note after a restart: the voices have stood still since, and so that the
        // time the host let pass does not show in where the note falls between host samples
        // either, the converters take up the place they have after whole blocks of silence
        // (where the engine rate is a whole multiple of the host's, the place they are at).
        if (voices.isStill() && outputLeft.isSilent() && outputRight.isSilent())
            for (auto* converter : { &outputLeft, &outputRight })
                converter->realignSilence();
        arpeggiator.noteOn (message.getNoteNumber(), static_cast<float> (message.getVelocity()) / 127.0f);
        startChunk();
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
        handleController (message.getControllerNumber(), message.getControllerValue());
    }
}

void TarnwickAudioProcessor::handleController (int controller, int value) noexcept
{
    if (controller >= MidiLearnTable::firstChannelModeController)
    {
        // Channel-mode messages, on any channel. 124 to 127 (omni and mono/poly) end all notes too.
        if (controller == 120)
        {
            arpeggiator.releaseAll();
            if (soundOffFadeRemaining == 0)
                soundOffFadeRemaining = soundOffFadeSamples;
        }
        else if (controller == 121)
        {
            voices.setPitchBend (0.0f);
        }
        else if (controller >= 123)
        {
            arpeggiator.releaseAll();
        }
        return;
    }

    midiLearn.capture (controller);
    const float normalised = static_cast<float> (value) / 127.0f;
    midiLearn.forEachBoundTo (controller, [this, normalised] (int index)
    {
        // The voices hear the value the parameter will keep (snapped to its step) at once; the
        // parameter and the host learn it on the message thread.
        auto& parameter = getParameter (index);
        const float x = parameter.convertFrom0to1 (normalised);   // what get() returns once set
        learntValues[static_cast<size_t> (index)].store (normalised, std::memory_order_relaxed);
        learntDirty.fetch_or (std::uint64_t { 1 } << index, std::memory_order_release);
        pendingValues[static_cast<size_t> (index)].store (x, std::memory_order_relaxed);
        dirtyParameters.fetch_or (std::uint64_t { 1 } << index, std::memory_order_release);
    });
}

void TarnwickAudioProcessor::publishLearntValues()
{
    auto dirty = learntDirty.exchange (0, std::memory_order_acquire);
    while (dirty != 0)
    {
        const int index = __builtin_ctzll (dirty);
        dirty &= dirty - 1;
        auto& parameter = getParameter (index);
        const float value = learntValues[static_cast<size_t> (index)].load (std::memory_order_relaxed);
        if (parameter.get() == parameter.convertFrom0to1 (value))
            continue;
        // The audio thread already plays this value (or a newer one): the listener must not hand
        // it back over a newer controller value.
        publishingThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
        publishingIndex.store (index, std::memory_order_relaxed);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
        publishingIndex.store (-1, std::memory_order_relaxed);
    }
}

void TarnwickAudioProcessor::setMidiLearnTarget (int parameterIndex)
{
    midiLearn.setTarget (parameterIndex);
    // Bindings exist only after an arm, so an instance without them (the offline renderer) never
    // runs the timer.
    if (! isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (10);
}

void TarnwickAudioProcessor::startChunk() noexcept
{
    arpeggiator.countDown (samplesSinceChunkStart);
    samplesSinceChunkStart = 0;
    applyPendingChanges();
    arpeggiator.startChunk();
    chunkRemaining = chunkSize;
}

void TarnwickAudioProcessor::restartPlaying() noexcept
{
    // Everything the MIDI so far has left behind goes too: the held notes, the pitch wheel and the
    // place in the voice rotation.
    arpeggiator.releaseAll();
    arpeggiator.lastVoice = 0;
    voices.restart();
    voices.setPitchBend (0.0f);
    // The converters forget what they hold: their memory filled with silence and nothing pending,
    // so the host sample that follows reads the first engine sample rendered from here.
    for (auto* converter : { &outputLeft, &outputRight })
        converter->clear();
    soundOffFadeRemaining = 0;
    chunkRemaining = 0;
    samplesSinceChunkStart = 0;
}

void TarnwickAudioProcessor::renderEngine (int count) noexcept
{
    while (count > 0)
    {
        if (chunkRemaining == 0)
            startChunk();
        // A chunk that a slice end cuts goes on in the next slice: render calls may split a
        // chunk, but only events and the grid start one.
        int length = juce::jmin (count, chunkRemaining);
        // Where the chunk starts ahead would change nothing but the counters (no note queued or
        // held, no fade, no parameter change or voice reset waiting), one render call runs on
        // across them: the voice bank sets its lanes up once instead of once per chunk, and
        // the output is the same. A change that another thread makes meanwhile acts where the
        // run ends.
        if (count > length && canRunAcrossChunkStarts())
            length = juce::jmin (count, static_cast<int> (VoiceBank::maxRenderSamples));
        float* left = renderBufferLeft.get() + stagedSamples;
        float* right = renderBufferRight.get() + stagedSamples;
        voices.render (left, right, length, arpeggiator.polyMode);

        if (soundOffFadeRemaining > 0)
        {
            // A linear fade to silence, then the voices and echoes restart from silence.
            for (int i = 0; i < length; ++i)
            {
                const float gain = static_cast<float> (juce::jmax (0, soundOffFadeRemaining - i)) / soundOffFadeSamples;
                left[i] *= gain;
                right[i] *= gain;
            }
            soundOffFadeRemaining = juce::jmax (0, soundOffFadeRemaining - length);
            if (soundOffFadeRemaining == 0)
                voices.restart();
        }

        stagedSamples += length;
        count -= length;
        moveChunkGrid (length);
    }
}

bool TarnwickAudioProcessor::canRunAcrossChunkStarts() const noexcept
{
    return soundOffFadeRemaining == 0 && arpeggiator.numHeldNotes() == 0
           && dirtyParameters.load (std::memory_order_relaxed) == 0
           && ! voiceResetRequested.load (std::memory_order_relaxed);
}

void TarnwickAudioProcessor::moveChunkGrid (int count) noexcept
{
    // The grid ends where chunk-by-chunk rendering leaves it. With no note held, a chunk start
    // changes nothing but the counters, so only the last one crossed is made.
    if (count <= chunkRemaining)
    {
        chunkRemaining -= count;
        samplesSinceChunkStart += count;
        return;
    }
    const int afterBoundary = count - chunkRemaining;
    const int intoLastChunk = afterBoundary - (afterBoundary - 1) / chunkSize * chunkSize;
    startChunk();
    chunkRemaining = chunkSize - intoLastChunk;
    samplesSinceChunkStart = intoLastChunk;
}

namespace
{
/** False when any of the n samples is a NaN or an infinity (every exponent bit set), in a loop
    the compiler can widen, since it asks only for bits. */
bool allFinite (const float* x, int n) noexcept
{
    std::uint32_t bad = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        bad |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return bad == 0;
}
} // namespace

bool TarnwickAudioProcessor::skipWhileResting (int count) noexcept
{
    // Nothing sounds and nothing is about to: nothing would act at the chunk starts ahead (a
    // change that comes in meanwhile from another thread is applied where the slice ends; host
    // automation arrives before the block) and the voices rest.
    if (count <= 0 || ! canRunAcrossChunkStarts() || ! voices.isResting (arpeggiator.polyMode))
        return false;

    voices.skipResting (count, arpeggiator.polyMode);
    moveChunkGrid (count);
    return true;
}

void TarnwickAudioProcessor::renderSlice (float* outLeft, float* outRight, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const double ratio = oversamplingRatio.load (std::memory_order_relaxed);
    // floor (n x ratio + 1) minus what the converter still holds, or more where a host runs above
    // the engine rate and the interpolation reads one sample further.
    const int needed = outputLeft.samplesNeeded (ratio, numSamples);
    stagedSamples = 0;
    if (skipWhileResting (needed))
    {
        outputLeft.pushSilence (needed);
        outputRight.pushSilence (needed);
    }
    else
    {
        renderEngine (needed);
        // The converters store what is not a number as silence, so an engine that went wrong would
        // otherwise only fall silent, for good: the guard looks at what it rendered.
        if (! (allFinite (renderBufferLeft.get(), stagedSamples) && allFinite (renderBufferRight.get(), stagedSamples)))
            nonFiniteSeen = true;
        outputLeft.push (renderBufferLeft.get(), stagedSamples);
        outputRight.push (renderBufferRight.get(), stagedSamples);
    }
    outputLeft.pull (ratio, numSamples, outLeft);
    outputRight.pull (ratio, numSamples, outRight);
}

void TarnwickAudioProcessor::renderHostSamples (float* left, float* right, int from, int to) noexcept
{
    // A mono or channel-less buffer (never offered by our layout, but possible from a careless
    // host) still advances the engine so that timing stays the same.
    float scratchLeft[chunkSize], scratchRight[chunkSize];
    const double ratio = oversamplingRatio.load (std::memory_order_relaxed);
    const int sliceLength = juce::jmax (1, static_cast<int> ((maximumInternalSamplesPerSlice - 1) / ratio));

    for (int offset = from; offset < to;)
    {
        int length = juce::jmin (sliceLength, to - offset);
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
}

void TarnwickAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = juce::jmax (0, buffer.getNumSamples());
    const int channels = buffer.getNumChannels();

    applyPendingChanges();
    applyHostReset();
    handleTempo();

    float* left = channels > 0 && n > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = channels > 1 && n > 0 ? buffer.getWritePointer (1) : nullptr;

    // The block is rendered up to each event, then the event acts. Events of a zero-length block,
    // or placed past the block's end, act where the next block starts.
    int rendered = 0;
    for (const auto metadata : midi)
    {
        const int position = juce::jlimit (0, n, metadata.samplePosition);
        if (position > rendered)
        {
            renderHostSamples (left, right, rendered, position);
            rendered = position;
        }
        handleEvent (metadata.getMessage());
    }
    renderHostSamples (left, right, rendered, n);

    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, n);

    for (int ch = 0; ch < juce::jmin (2, channels) && ! nonFiniteSeen; ++ch)
        nonFiniteSeen = ! allFinite (buffer.getReadPointer (ch), n);
    if (nonFiniteSeen)
        recoverFromNonFiniteOutput (buffer);
}

void TarnwickAudioProcessor::recoverFromNonFiniteOutput (juce::AudioBuffer<float>& buffer) noexcept
{
    // Nothing in range should ever get here; if something does, the host hears one silent block
    // instead of a NaN that can poison its mix bus, and the sound starts afresh. Held notes, the
    // wheel and the settings stay.
    nonFiniteSeen = false;
    buffer.clear();
    voices.restart();
    for (auto* converter : { &outputLeft, &outputRight })
        converter->clear();
    soundOffFadeRemaining = 0;
    silencedBlocks.fetch_add (1, std::memory_order_relaxed);
}

void TarnwickAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // While bypassed nothing plays and nothing stays held: a note-off may be lost here, so every
    // held note goes now, and note-ons start nothing. The pitch wheel and channel-mode messages
    // keep their state for when processing resumes.
    applyPendingChanges();
    applyHostReset();
    arpeggiator.releaseAll();
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isPitchWheel() || (message.isController() && message.getControllerNumber() >= MidiLearnTable::firstChannelModeController))
            handleEvent (message);
    }
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

void TarnwickAudioProcessor::reset()
{
    // The VST3 wrapper calls this from setProcessing (false), on whichever thread the host uses:
    // the audio thread does the work at its next block.
    hostResetRequested.store (true, std::memory_order_release);
}

bool TarnwickAudioProcessor::hasEditor() const
{
   #if JUCE_LINUX || JUCE_BSD
    // A VST3 host with no X display (a headless render or validation run) gets no view: it could
    // not show one, and a host's own window code may not survive trying (pluginval's crashes on
    // a null display). Only the VST3 asks at run time; the LV2 writes its UI into the manifest
    // when it is built, which must not depend on the build machine having a display.
    if (wrapperType == wrapperType_VST3 && juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return false;
   #endif
    return true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarnwickAudioProcessor();
}

#if defined(__SANITIZE_ADDRESS__)
// An AddressSanitizer build of the plug-in (scripts/test-asan) loaded by a host that was not
// started with the sanitizer runtime preloaded: the runtime then comes after the C library in
// the process and by default refuses to start, which takes the host down with it. It asks this
// hook for its defaults before that check, so such a host can still load and run the plug-in,
// with the stack and global checks intact (heap checks need the preload, as scripts/test-asan
// does). Options set in ASAN_OPTIONS still override these.
extern "C" __attribute__ ((visibility ("default"), used)) const char* __asan_default_options()
{
    return "verify_asan_link_order=0";
}
#endif
