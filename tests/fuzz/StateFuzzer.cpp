// libFuzzer entry for the state loader. Each input is handed over twice: as the host's blob, bytes
// unchanged, and wrapped in a valid binary-XML header, as a preset file's text would be, so the XML
// path is reached by every input. After each load every parameter must be finite and in 0..1 and a
// short render finite; anything else aborts, which libFuzzer reports with the input.

#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t*, std::size_t);

namespace
{
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
TarnwickAudioProcessor* processor = nullptr;
juce::AudioBuffer<float>* buffer = nullptr;

void checkSane()
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        const float v = processor->getParameter (i).get();
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            std::abort();
    }

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127), 0);
    processor->processBlock (*buffer, midi);
    for (int ch = 0; ch < buffer->getNumChannels(); ++ch)
        for (int i = 0; i < buffer->getNumSamples(); ++i)
            if (! std::isfinite (buffer->getSample (ch, i)))
                std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never the user's presets or settings: the processor reads both at construction.
    char pattern[] = "/tmp/tarnwick-fuzz-home-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
    {
        ::setenv ("HOME", dir, 1);
        ::setenv ("XDG_CONFIG_HOME", (std::string (dir) + "/.config").c_str(), 1);
    }

    // Never destroyed: at exit, static destruction order would tear JUCE down twice.
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new TarnwickAudioProcessor();
    processor->prepareToPlay (48000.0, 64);
    buffer = new juce::AudioBuffer<float> (2, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) (1 << 22))
        return 0;

    processor->setStateInformation (data, (int) size);
    checkSane();

    juce::MemoryOutputStream blob (size + 9);
    blob.writeInt (0x21324356);
    blob.writeInt ((int) size);
    blob.write (data, size);
    blob.writeByte (0);
    processor->setStateInformation (blob.getData(), (int) blob.getDataSize());
    checkSane();
    return 0;
}
