// The built VST3 bundle loaded the way a DAW loads it, through JUCE's own VST3 hosting (compiled
// into this executable separately from the plug-in): identity, the parameters as a host sees
// them, audio at the common rates, notes, the pitch wheel and host automation measured on the
// rendered output.
//
// MIDI learn cannot be armed through any VST3 interface (only the plug-in's editor arms it), so
// the learnt-controller path is covered in-process by the core tests. Here the host side of it is
// checked: the controller-emulation parameters through which a host's controllers and pitch wheel
// reach processBlock are present, the pitch wheel travels that road and bends the sound, a storm
// of unmapped controllers changes nothing, and "Decay" automated by the host changes the decay.

#include "helpers/Measure.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int block, juce::PluginDescription* descriptionOut = nullptr)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TARNWICK_VST3_BUNDLE);
    if (types.isEmpty())
        return nullptr;
    if (descriptionOut != nullptr)
        *descriptionOut = *types[0];

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

/** Whether this process has an X display named (ctest runs the host tests under a virtual one,
    and once more with DISPLAY empty). */
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != '\0';
}

/** The 51 parameters as a host lists them, in order, found by name. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

struct Host
{
    Host (double hostRate, int blockSize) : rate (hostRate), block (blockSize)
    {
        plugin = loadPlugin (rate, block);
        if (plugin != nullptr)
        {
            plugin->setPlayConfigDetails (0, 2, rate, block);
            plugin->prepareToPlay (rate, block);
        }
    }

    ~Host()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    void set (const juce::String& name, float value)
    {
        auto* p = findParameter (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (value);
    }

    /** Renders `seconds` of the left channel, with `atStart` in the first block. */
    std::vector<float> render (double seconds, const std::vector<juce::MidiMessage>& atStart = {})
    {
        const int total = (int) std::lround (seconds * rate);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < total; done += block)
        {
            buffer.clear();
            midi.clear();
            if (done == 0)
                for (auto& m : atStart)
                    midi.addEvent (m, 0);
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + std::min (block, total - done));
        }
        return out;
    }

    /** A steady tone for measuring: mode A, no sample-and-hold shift, long decay, no arpeggio. */
    void steadyPatch()
    {
        set ("Mode", 0.0f);
        set ("Sample & Hold", 0.0f);
        set ("Decay", 1.0f);
        set ("Width", 0.0f);
        set ("Tune", 0.5f);
        set ("Note Pitch", 0.0f);
        set ("Sweep Range", 0.0f);
        set ("Lfo Depth", 0.0f);
        set ("Noise Mix", 0.0f);
        set ("Delay Mix", 0.0f);
        set ("Arp Active", 0.0f);
        set ("Poly Mode", 0.0f);
        set ("Pitch Bend", 0.5f);   // 12 semitones
    }

    double rate;
    int block;
    bool finite = true;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

double pitchOf (const std::vector<float>& x, double rate, double from, double length)
{
    const double hz = measure::estimateHz (x.data() + (int) (from * rate), (int) (length * rate), rate, 40.0);
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

struct Expected
{
    const char* name;
    float defaultValue;
};

const Expected expectedParameters[] = {
    { "Mode", 0.0f }, { "Tune", 0.5f }, { "Decay", 0.5f }, { "Width", 0.5f }, { "Sweep Speed", 0.5f },
    { "Sweep Range", 0.0f }, { "Sweep Direction", 0.5f }, { "Lfo Speed", 0.5f }, { "Lfo Depth", 0.0f },
    { "Lfo Waveform", 0.5f }, { "Sample & Hold", 0.5f }, { "Output", 0.82f }, { "Velocity", 1.0f },
    { "Note Velocity", 0.0f }, { "Note Pitch", 0.0f }, { "Freq B", 0.5f }, { "Mod B", 0.5f }, { "Freq C", 0.5f },
    { "Freq D", 0.5f }, { "Eg D", 0.5f }, { "Freq E", 0.5f }, { "Mod E", 0.5f }, { "Fb E", 0.5f },
    { "S/H Filter", 0.0f }, { "S/H Decay", 0.0f }, { "S/H Pitch", 0.5f }, { "LFO Filter", 0.0f },
    { "LFO Decay", 0.0f }, { "LFO 10x Speed", 0.0f }, { "Noise Mix", 0.0f }, { "Pitch Bend", 0.5f },
    { "Arp Repeat", 0.5f }, { "Arp Octave", 0.5f }, { "Arp Speed", 0.5f }, { "Arp Sync", 0.5f },
    { "Arp Active", 0.5f }, { "Fx Fold", 0.0f }, { "Fx Distort", 0.0f }, { "Fx Redux", 1.0f },
    { "Fx Hi Pass", 0.0f }, { "Fx Low", 0.5f }, { "Fx High", 0.5f }, { "Delay Left", 0.5f },
    { "Delay Right", 0.5f }, { "Delay Feedback", 0.5f }, { "Delay High", 0.5f }, { "Delay Mix", 0.0f },
    { "Delay Sync", 0.0f }, { "Poly Mode", 0.0f }, { "Retrigger LFO", 0.0f }, { "Click Mode", 0.0f },
};
} // namespace

//==============================================================================
TEST (HostedPlugin, IdentityAsTheHostSeesIt)
{
    juce::PluginDescription description;
    auto plugin = loadPlugin (48000.0, 512, &description);
    ASSERT_NE (plugin, nullptr) << "no plug-in in " << TARNWICK_VST3_BUNDLE;

    EXPECT_EQ (description.name, "Tarnwick");
    EXPECT_EQ (description.manufacturerName, "Quillon Works");
    EXPECT_EQ (description.version, "1.0.3");
    EXPECT_TRUE (description.category.contains ("Instrument")) << description.category;
    EXPECT_TRUE (description.category.contains ("Drum")) << description.category;
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);

    EXPECT_EQ (plugin->getName(), "Tarnwick");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    // An editor wherever there is a display to show it on (without one, see below).
    EXPECT_EQ (plugin->hasEditor(), hasDisplay());
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
}

// A VST3 host with no X display (a headless render or validation run): the plug-in offers no
// editor, so the host never builds a window it could not show, while the sound is there as
// ever. ctest runs this once more with DISPLAY empty (host.vst3_without_a_display_offers_no_editor).
TEST (HostedPluginWithoutADisplay, OffersNoEditorAndStillPlays)
{
    if (hasDisplay())
        GTEST_SKIP() << "runs where no X display is set";

    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    EXPECT_FALSE (plugin->hasEditor());
    EXPECT_EQ (plugin->createEditorIfNeeded(), nullptr);

    plugin->setPlayConfigDetails (0, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 110), 0);
    float peak = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
        midi.clear();
        peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.05f);
    plugin->releaseResources();
}

TEST (HostedPlugin, FiftyOneParametersWithTheirNamesDefaultsAndTexts)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();

    // The 51 come first, in index order, automatable; then the wrapper's own.
    ASSERT_GE (params.size(), 51);
    for (int i = 0; i < 51; ++i)
    {
        SCOPED_TRACE (expectedParameters[i].name);
        EXPECT_EQ (params[i]->getName (100), expectedParameters[i].name);
        EXPECT_NEAR (params[i]->getDefaultValue(), expectedParameters[i].defaultValue, 1.0e-6);
        EXPECT_TRUE (params[i]->isAutomatable());
    }

    int bypass = 0, controllers = 0;
    for (int i = 51; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (100);
        bypass += name == "Bypass" ? 1 : 0;
        controllers += name.startsWith ("MIDI CC ") ? 1 : 0;
    }
    EXPECT_EQ (bypass, 1);
    EXPECT_EQ (controllers, 16 * 130) << "controller emulation: 128 controllers, aftertouch and the pitch wheel per channel";
    EXPECT_EQ (params.size(), 51 + 1 + 16 * 130) << "and nothing else";

    struct Text { const char* name; float x; const char* text; };
    const Text texts[] = {
        { "Mode", 0.0f, "A" }, { "Mode", 1.0f, "F" }, { "Tune", 0.5f, "50%" }, { "Sweep Direction", 0.0f, "Up" },
        { "Sweep Direction", 0.3f, "Down" }, { "Lfo Speed", 0.5f, "10.08 Hz" }, { "Output", 0.82f, "-2.3dB" },
        { "Output", 0.0f, "-60.0dB" }, { "Freq B", 1.0f, "200%" }, { "Pitch Bend", 0.5f, "12 semitones" },
        { "Arp Repeat", 1.0f, "4x" }, { "Arp Octave", 0.0f, "1 Oct" }, { "Arp Sync", 0.3f, "Off" },
        { "Fx Redux", 0.0f, "1.0 kHz" }, { "Delay High", 0.5f, "1.8 kHz" }, { "Poly Mode", 0.5f, "Poly" },
        { "Click Mode", 0.49f, "Soft" },
    };
    for (const auto& t : texts)
    {
        auto* p = findParameter (*plugin, t.name);
        ASSERT_NE (p, nullptr) << t.name;
        EXPECT_EQ (p->getText (t.x, 100), t.text) << t.name << " at " << t.x;
    }
}

TEST (HostedPlugin, RendersFiniteAudioAndNotesSoundAtTheCommonRates)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        Host host (rate, 512);
        ASSERT_NE (host.plugin, nullptr);
        host.steadyPatch();

        const auto silence = host.render (0.2);
        const auto note = host.render (0.5, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) });
        EXPECT_TRUE (host.finite);
        EXPECT_LT (measure::peakDb (silence), -100.0) << "no note, no sound";
        EXPECT_GT (measure::rmsDb (note), -40.0) << "a note gives sound";
        EXPECT_NEAR (pitchOf (note, rate, 0.1, 0.35), 73.8, 0.05);
    }
}

TEST (HostedPlugin, ThePitchWheelReachesTheVoicesThroughControllerEmulation)
{
    Host host (48000.0, 512);
    ASSERT_NE (host.plugin, nullptr);
    host.steadyPatch();

    for (const int wheel : { 8192, 0, 16383, 4096, 12000 })
    {
        SCOPED_TRACE (wheel);
        const auto out = host.render (0.5, { juce::MidiMessage::pitchWheel (1 + wheel % 16, wheel),
                                             juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) });
        // 12 semitones of range times (wheel - 8192) * 0.000122085: the wheel survives its trip
        // through the host's controller parameter exactly enough to tell -12.0015 from -12.
        EXPECT_NEAR (pitchOf (out, 48000.0, 0.1, 0.35) - 73.8, 12.0 * (wheel - 8192) * 0.000122085, 0.001);
    }
    EXPECT_TRUE (host.finite);
}

TEST (HostedPlugin, UnmappedControllersChangeNoParameterAndHostAutomationOfDecayIsHeard)
{
    Host host (48000.0, 512);
    ASSERT_NE (host.plugin, nullptr);
    host.steadyPatch();
    auto* decay = findParameter (*host.plugin, "Decay");
    ASSERT_NE (decay, nullptr);

    // Nothing is learnt: every controller on every channel reaches processBlock and moves nothing.
    std::vector<float> before;
    for (int i = 0; i < 51; ++i)
        before.push_back (host.plugin->getParameters()[i]->getValue());
    std::vector<juce::MidiMessage> storm;
    for (int channel = 1; channel <= 16; ++channel)
        for (int controller = 0; controller < 120; ++controller)
            storm.push_back (juce::MidiMessage::controllerEvent (channel, controller, 127));
    host.render (0.05, storm);
    host.render (0.05);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ (host.plugin->getParameters()[i]->getValue(), before[(size_t) i]) << expectedParameters[i].name;

    // "Decay" automated by the host: the plug-in reports the value and the hit follows it.
    auto fall = [&] (float value)
    {
        decay->setValueNotifyingHost (value);
        const auto out = host.render (1.0, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) });
        return measure::secondsToFall (out.data(), (int) out.size(), 48000.0, 20.0);
    };
    const double shortHit = fall (0.0f);
    EXPECT_EQ (decay->getText (decay->getValue(), 100), "0%");
    const double longHit = fall (1.0f);
    EXPECT_EQ (decay->getText (decay->getValue(), 100), "100%");
    EXPECT_LT (shortHit, 0.1);
    EXPECT_GT (longHit, 5.0 * shortHit);
    EXPECT_TRUE (host.finite);
}
