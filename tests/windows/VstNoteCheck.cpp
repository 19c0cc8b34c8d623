// tarnwick-vst3-check: the smallest VST3 host that proves a built module works where it runs (the
// Windows build runs it under wine). It loads the bundle through JUCE's VST3 hosting, checks the
// identity the module reports, plays one note at 48 kHz in 512-sample blocks and checks that the
// output is finite and sounds. Prints what it found; exits non-zero on the first failed check.
//
//   tarnwick-vst3-check PATH/Tarnwick.vst3

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double seconds = 1.0;
constexpr float audiblePeak = 0.01f;   // -40 dBFS: far above any leakage, far below a hit

bool check (bool ok, const juce::String& what)
{
    std::printf ("%s: %s\n", ok ? "ok  " : "FAIL", what.toRawUTF8());
    return ok;
}

/** JUCE 7.0.5's VST3 hosting opens a bundle folder only on Linux; on Windows it wants the module
    file itself, so the bundle is resolved here as a Windows DAW does. */
juce::String moduleFile (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    if (bundle.isDirectory())
    {
        const auto inner = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
        check (inner.existsAsFile(), "bundle layout: Contents/x86_64-win/" + bundle.getFileName());
        return inner.getFullPathName();
    }
   #endif
    return bundle.getFullPathName();
}

int run (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, moduleFile (bundle));
    if (! check (types.size() == 1, "the module holds one plug-in class (" + juce::String (types.size()) + ")"))
        return 1;

    const auto& d = *types[0];
    bool ok = check (d.name == "Tarnwick", "name \"" + d.name + "\"");
    ok = check (d.manufacturerName == "Quillon Works", "vendor \"" + d.manufacturerName + "\"") && ok;
    ok = check (d.version == "1.0.3", "version \"" + d.version + "\"") && ok;
    ok = check (d.isInstrument && d.category.contains ("Drum"), "instrument, category \"" + d.category + "\"") && ok;
    if (! ok)
        return 1;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (d, rate, block, error);
    if (! check (plugin != nullptr, "instance created" + (error.isEmpty() ? juce::String() : ": " + error)))
        return 1;

    plugin->setPlayConfigDetails (0, 2, rate, block);
    plugin->prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    bool finite = true;
    float peak = 0.0f;
    double sumSquares = 0.0;
    const int blocks = static_cast<int> (seconds * rate) / block;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (110)), 0);
        if (b == blocks / 4)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const float x = buffer.getSample (ch, i);
                finite = finite && std::isfinite (x);
                peak = std::max (peak, std::abs (x));
                sumSquares += static_cast<double> (x) * x;
            }
    }
    plugin->releaseResources();

    const double rms = std::sqrt (sumSquares / (2.0 * blocks * block));
    ok = check (finite, "every sample finite");
    ok = check (finite && peak > audiblePeak, "note 36 sounds: peak " + juce::String (peak, 4) + ", RMS " + juce::String (rms, 4)) && ok;
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tarnwick-vst3-check PATH/Tarnwick.vst3\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    return run (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
}
