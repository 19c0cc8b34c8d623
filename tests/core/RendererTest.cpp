// The offline renderer, run as a program: its WAV must be the processor's own output sample for
// sample, bad arguments and files must give an error and a non-zero exit (and no WAV), and pack
// mode must write one WAV per preset.

#include "tests/core/PresetTestSupport.h"
#include "tests/support/ProcessorHarness.h"

#include "helpers/Measure.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace preset_test;

namespace
{
juce::File renderer() { return juce::File (TARNWICK_BINARY_DIR).getChildFile ("tools/render/tarnwick-render"); }

struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

RunResult runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { renderer().getFullPathName() };
    command.addArray (arguments);
    juce::ChildProcess process;
    RunResult result;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    result.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (120000))
        process.kill();
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

struct Wav
{
    double rate = 0.0;
    int bits = 0;
    bool isFloat = false;
    juce::AudioBuffer<float> audio;
};

std::optional<Wav> readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    Wav wav;
    wav.rate = reader->sampleRate;
    wav.bits = static_cast<int> (reader->bitsPerSample);
    wav.isFloat = reader->usesFloatingPointData;
    wav.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&wav.audio, 0, static_cast<int> (reader->lengthInSamples), 0, true, true);
    return wav;
}

class Renderer : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_TRUE (renderer().existsAsFile()) << "build the tarnwick_render target: " << renderer().getFullPathName();
        // Unique per process: ctest runs these tests side by side.
        work = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("tarnwick-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "", false);
        work.createDirectory();
    }
    void TearDown() override
    {
        work.deleteRecursively();
        DataFolderTest::TearDown();
    }

    /** A preset written by the plug-in's own save: by default a long, bright hit with some delay. */
    juce::File makePreset (const juce::String& name, float tune, float decay = 0.6f, float delayMix = 0.3f, bool click = false)
    {
        TarnwickAudioProcessor writer;
        testing_support::setParameter (writer, ParameterIndex::Tune, tune);
        testing_support::setParameter (writer, ParameterIndex::Decay, decay);
        testing_support::setParameter (writer, ParameterIndex::NoiseMix, 0.5f);
        testing_support::setParameter (writer, ParameterIndex::DelayMix, delayMix);
        testing_support::setParameter (writer, ParameterIndex::DelaySync, 1.0f);
        testing_support::setParameter (writer, ParameterIndex::ArpActive, 0.0f);   // one hit per note
        testing_support::setParameter (writer, ParameterIndex::ClickMode, click ? 1.0f : 0.0f);
        writer.changeProgramName (0, name);
        const auto file = work.getChildFile ("presets").getChildFile (name + ".xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (xmlTextOf (stateOf (writer)));
        return file;
    }

    juce::File work;
};
} // namespace

TEST_F (Renderer, NoteMatchesTheProcessorsOwnRenderSampleForSample)
{
    const auto preset = makePreset ("Match", 0.35f);
    struct Case
    {
        double rate;
        const char* bpm;
    };
    for (const Case c : { Case { 48000.0, "120" }, Case { 44100.0, "97" }, Case { 192000.0, "140" } })
    {
        SCOPED_TRACE (c.rate);
        const auto out = work.getChildFile ("note" + juce::String (c.rate) + ".wav");
        const auto run = runRenderer ({ "--preset=" + preset.getFullPathName(), "--out=" + out.getFullPathName(), "--note=40",
                                        "--velocity=110", "--length=0.3", "--tail=0.5", "--bits=32", "--bpm=" + juce::String (c.bpm),
                                        "--rate=" + juce::String (c.rate) });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (out);
        ASSERT_TRUE (wav.has_value());
        EXPECT_EQ (wav->rate, c.rate);
        EXPECT_TRUE (wav->isFloat);
        ASSERT_EQ (wav->audio.getNumChannels(), 2);
        const int total = static_cast<int> (std::llround (0.8 * c.rate));
        ASSERT_EQ (wav->audio.getNumSamples(), total);

        juce::MemoryBlock content;
        preset.loadFileAsData (content);
        const auto blob = blobOf (content.toString());
        TarnwickAudioProcessor processor;
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        // The renderer starts a block at each event (the processor reads MIDI at block starts): the
        // note-off begins a block of its own.
        testing_support::FixedTempoPlayHead head (juce::String (c.bpm).getDoubleValue());
        const int noteOff = static_cast<int> (std::llround (0.3 * c.rate));
        auto expected = testing_support::renderBlocks (processor, c.rate, 512, noteOff,
            { { 0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 110) } }, &head);
        const auto rest = testing_support::renderBlocks (processor, c.rate, 512, total - noteOff,
            { { 0, juce::MidiMessage::noteOff (1, 40) } }, &head, false);
        expected.left.insert (expected.left.end(), rest.left.begin(), rest.left.end());
        expected.right.insert (expected.right.end(), rest.right.begin(), rest.right.end());

        ASSERT_GT (expected.maxAbs(), 0.01f) << "the preset sounds";
        int mismatches = 0;
        for (int i = 0; i < total; ++i)
            mismatches += (wav->audio.getSample (0, i) != expected.left[(size_t) i]) + (wav->audio.getSample (1, i) != expected.right[(size_t) i]);
        EXPECT_EQ (mismatches, 0);
    }
}

TEST_F (Renderer, BitDepthsAndAStateBlobAsInput)
{
    const auto preset = makePreset ("Depth", 0.5f);
    juce::MemoryBlock content;
    preset.loadFileAsData (content);
    const auto blob = blobOf (content.toString());
    const auto state = work.getChildFile ("state.bin");
    state.replaceWithData (blob.getData(), blob.getSize());

    struct Case
    {
        int bits;
        bool isFloat;
    };
    for (const auto c : { Case { 16, false }, Case { 24, false }, Case { 32, true } })
    {
        SCOPED_TRACE (c.bits);
        const auto out = work.getChildFile ("depth" + juce::String (c.bits) + ".wav");
        const auto run = runRenderer ({ "--preset=" + state.getFullPathName(), "--out=" + out.getFullPathName(),
                                        "--bits=" + juce::String (c.bits), "--tail=0.2" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (out);
        ASSERT_TRUE (wav.has_value());
        EXPECT_EQ (wav->bits, c.bits);
        EXPECT_EQ (wav->isFloat, c.isFloat);
        EXPECT_EQ (wav->rate, 48000.0);
        EXPECT_GT (wav->audio.getMagnitude (0, wav->audio.getNumSamples()), 0.01f);
    }
}

TEST_F (Renderer, BadArgumentsAndFilesGiveAnErrorAndNoWav)
{
    const auto preset = makePreset ("Good", 0.5f);
    const auto out = work.getChildFile ("bad.wav");
    const auto p = "--preset=" + preset.getFullPathName();
    const auto o = "--out=" + out.getFullPathName();
    const auto notXml = work.getChildFile ("not.xml");
    notXml.replaceWithText ("hello");
    const auto foreign = work.getChildFile ("foreign.xml");
    foreign.replaceWithText (presetXml ({ { "Tune", "0.3" } }, "x", "Other"));
    const auto badMidi = work.getChildFile ("bad.mid");
    badMidi.replaceWithText ("MThd but not really");

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
    };
    const Case cases[] = {
        { "no arguments", {} },
        { "no output", { p } },
        { "no input", { o } },
        { "preset and pack", { p, o, "--pack=" + work.getFullPathName() } },
        { "unknown option", { p, o, "--colour=red" } },
        { "stray argument", { p, o, "extra" } },
        { "option without value", { p, o, "--rate" } },
        { "rate too low", { p, o, "--rate=22050" } },
        { "rate too high", { p, o, "--rate=384000" } },
        { "rate not a number", { p, o, "--rate=fast" } },
        { "bits not offered", { p, o, "--bits=20" } },
        { "note out of range", { p, o, "--note=128" } },
        { "velocity zero", { p, o, "--velocity=0" } },
        { "negative tail", { p, o, "--tail=-1" } },
        { "tail not finite", { p, o, "--tail=inf" } },
        { "missing preset", { "--preset=" + work.getChildFile ("none.xml").getFullPathName(), o } },
        { "preset that is no XML", { "--preset=" + notXml.getFullPathName(), o } },
        { "preset of another plug-in", { "--preset=" + foreign.getFullPathName(), o } },
        { "missing MIDI file", { p, o, "--midi=" + work.getChildFile ("none.mid").getFullPathName() } },
        { "MIDI file that is none", { p, o, "--midi=" + badMidi.getFullPathName() } },
        { "MIDI and a note", { p, o, "--midi=" + badMidi.getFullPathName(), "--note=40" } },
        { "output folder that cannot exist", { p, "--out=" + notXml.getChildFile ("x.wav").getFullPathName() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runRenderer (c.arguments);
        EXPECT_NE (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("tarnwick-render: ")) << run.output;
        EXPECT_FALSE (out.exists());
        EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0) << "no temporary left";
    }
}

TEST_F (Renderer, PackModeWritesOneWavPerPresetKeepingFolders)
{
    makePreset ("One", 0.3f);
    makePreset ("Two", 0.6f);
    const auto sub = work.getChildFile ("presets").getChildFile ("Sub Folder");
    sub.createDirectory();
    work.getChildFile ("presets").getChildFile ("Two.xml").copyFileTo (sub.getChildFile ("Three.xml"));
    const auto outDir = work.getChildFile ("pack");

    const auto run = runRenderer ({ "--pack=" + work.getChildFile ("presets").getFullPathName(), "--out-dir=" + outDir.getFullPathName(),
                                    "--tail=0.3", "--note=50" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::StringArray written;
    for (const auto& entry : juce::RangedDirectoryIterator (outDir, true, "*", juce::File::findFiles))
        written.add (entry.getFile().getRelativePathFrom (outDir));
    written.sort (true);
    EXPECT_EQ (written, juce::StringArray ({ "One.wav", "Sub Folder/Three.wav", "Two.wav" }));

    const auto one = readWav (outDir.getChildFile ("One.wav"));
    const auto two = readWav (outDir.getChildFile ("Two.wav"));
    ASSERT_TRUE (one && two);
    EXPECT_GT (one->audio.getMagnitude (0, one->audio.getNumSamples()), 0.01f);
    bool differ = false;
    for (int i = 0; i < one->audio.getNumSamples() && ! differ; ++i)
        differ = one->audio.getSample (0, i) != two->audio.getSample (0, i);
    EXPECT_TRUE (differ) << "each WAV is its own preset";
}

TEST_F (Renderer, MidiFileIsPlayedOnItsTimes)
{
    const auto preset = makePreset ("Midi", 0.4f, 0.1f, 0.0f, true);   // short sharp hits, no echoes between them
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);   // 120 BPM: 480 ticks = 0.5 s
    for (int beat = 0; beat < 3; ++beat)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 120), beat * 480.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 45), beat * 480.0 + 100.0);
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    const auto midiPath = work.getChildFile ("beats.mid");
    {
        juce::FileOutputStream out (midiPath);
        ASSERT_TRUE (file.writeTo (out));
    }

    const auto out = work.getChildFile ("beats.wav");
    const auto run = runRenderer ({ "--preset=" + preset.getFullPathName(), "--midi=" + midiPath.getFullPathName(),
                                    "--out=" + out.getFullPathName(), "--tail=0.5", "--bits=32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    ASSERT_TRUE (wav.has_value());
    const auto* left = wav->audio.getReadPointer (0);
    const int n = wav->audio.getNumSamples();
    auto firstLoudSample = [&] (int from)
    {
        for (int i = std::max (0, from); i < n; ++i)
            if (std::abs (left[i]) > 1.0e-3f)
                return i;
        return -1;
    };
    // Each hit is alone (the previous one has died away): it must begin within half a millisecond of
    // its time (oscillator phases run freely, so hits rise a little differently), where a render that
    // left the MIDI on block starts would be 448 samples early here.
    const int first = firstLoudSample (0);
    ASSERT_GE (first, 0);
    EXPECT_LT (first, 150) << "only the output filters' delay before the first hit";
    for (int beat = 1; beat < 3; ++beat)
        EXPECT_NEAR (firstLoudSample (beat * 24000 - 2000) - first, beat * 24000, 24) << "hit " << beat;
}
