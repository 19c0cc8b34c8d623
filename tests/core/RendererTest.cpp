// The offline renderer, run as a program: its WAV must be the processor's own output sample for
// sample, bad arguments and files must give an error and a non-zero exit (and no WAV), and pack
// mode must write one WAV per preset.

#include "tests/core/PresetTestSupport.h"
#include "tests/support/ProcessorHarness.h"

#include "helpers/Measure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <unistd.h>

using namespace preset_test;

namespace
{
// The path follows the build folder's layout: if the tool's target moves, this must move with it.
// The fixture's SetUp reports a missing binary before a test body runs.
juce::File renderer() { return juce::File (TARNWICK_BINARY_DIR).getChildFile ("tools/render/tarnwick-render"); }

// An exit code of -1 with empty output means the program never started. Since -1 is also non-zero,
// tests that expect a failure must look at the output text as well as the code.
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

// Arguments go to the program as a list, without a shell, so spaces and non-ASCII characters in
// paths need no quoting. Standard output and standard error arrive in one string, which lets the
// tests search error messages without caring which stream carried them.
RunResult runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { renderer().getFullPathName() };
    command.addArray (arguments);
    juce::ChildProcess process;
    RunResult result;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // Read before waiting: a child that fills the pipe blocks until someone reads it, so waiting
    // first could run into the timeout. The read ends when the child closes its output, and the
    // two-minute limit then applies to its exit.
    result.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (120000))
        process.kill();
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

// The samples are held as floats whatever the file's bit depth, so renders of different depths can
// be compared directly. The bits and isFloat fields keep what the file itself declared.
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
    // The release hands the stream over to the reader, and the true asks for the stream to be
    // deleted if no reader can be made.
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

/** Loads a preset file as the plug-in would, for the processor's own render to compare with. */
void loadPresetFile (TarnwickAudioProcessor& processor, const juce::File& preset)
{
    // The file's XML text is wrapped by blobOf into the form a host hands over, so the preset goes
    // through the same loadState as a saved session. The ASSERT leaves only this helper: after a
    // failed load the caller still runs on.
    juce::MemoryBlock content;
    preset.loadFileAsData (content);
    const auto blob = blobOf (content.toString());
    ASSERT_TRUE (processor.loadState (blob.getData(), static_cast<int> (blob.getSize())));
}

/** Samples (of both channels) where the WAV is not the processor's render. */
int mismatches (const Wav& wav, const testing_support::StereoRender& expected, int total)
{
    // Compares floats exactly, with no tolerance, and counts each channel on its own, so one wrong
    // frame can add 2. The caller must have checked that the WAV has two channels and at least
    // total samples, because getSample does not report an index out of range.
    int count = 0;
    for (int i = 0; i < total; ++i)
        count += (wav.audio.getSample (0, i) != expected.left[(size_t) i]) + (wav.audio.getSample (1, i) != expected.right[(size_t) i]);
    return count;
}

// Adds a scratch folder to the empty data folder of DataFolderTest: presets, MIDI files and WAVs
// of a test all go below it. The base class's SetUp runs first and its TearDown last.
class Renderer : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so a missing binary gives
        // this one message and not a series of puzzling ones.
        ASSERT_TRUE (renderer().existsAsFile()) << "build the tarnwick_render target: " << renderer().getFullPathName();
        // Unique per process: ctest runs these tests side by side.
        work = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("tarnwick-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "", false);
        work.createDirectory();
    }
    void TearDown() override
    {
        // Symbolic links are removed without being followed, which matters for the tests that put
        // links, even one back into its own tree, in this folder.
        work.deleteRecursively();
        DataFolderTest::TearDown();
    }

    /** A preset written by the plug-in's own save: by default a long, bright hit with some delay. */
    juce::File makePreset (const juce::String& name, float tune, float decay = 0.6f, float delayMix = 0.3f, bool click = false)
    {
        // The values are set on a real processor and its state is cut down to the XML text by
        // xmlTextOf, so the file has the format the plug-in writes. Parameters not set here keep
        // their defaults. The name is both preset name and file name, so a second call with the
        // same name replaces the first file.
        TarnwickAudioProcessor writer;
        testing_support::setParameter (writer, ParameterIndex::Tune, tune);
        testing_support::setParameter (writer, ParameterIndex::Decay, decay);
        testing_support::setParameter (writer, ParameterIndex::NoiseMix, 0.5f);
        testing_support::setParameter (writer, ParameterIndex::DelayMix, delayMix);
        // A synced delay takes its time from the tempo. That is what lets the tests with a --bpm
        // option or a tempo event see a wrong tempo in the samples.
        testing_support::setParameter (writer, ParameterIndex::DelaySync, 1.0f);
        testing_support::setParameter (writer, ParameterIndex::ArpActive, 0.0f);   // one hit per note
        testing_support::setParameter (writer, ParameterIndex::ClickMode, click ? 1.0f : 0.0f);
        writer.changeProgramName (0, name);
        const auto file = work.getChildFile ("presets").getChildFile (name + ".xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (xmlTextOf (stateOf (writer)));
        return file;
    }

    /** A one-track standard MIDI file at 480 ticks per quarter note. */
    juce::File writeMidi (const juce::String& name, const juce::MidiMessageSequence& track)
    {
        // Event times in the track are ticks: 480 is one quarter note, which is half a second at
        // 120 BPM. Each file needs a new name, because a FileOutputStream on an existing file
        // appends to it. The stream closes on return, so the file is complete before the renderer
        // opens it.
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        const auto path = work.getChildFile (name);
        juce::FileOutputStream out (path);
        EXPECT_TRUE (out.openedOk() && file.writeTo (out));
        return path;
    }

    juce::File work;
};
} // namespace

TEST_F (Renderer, NoteMatchesTheProcessorsOwnRenderSampleForSample)
{
    // One preset serves all rates; only rate and tempo change between the cases, and the tempo
    // goes to the tool and to the play head from the same text.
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
        // Note length plus tail is 0.8 s: 38400 samples at 48000, 35280 at 44100. The count must
        // be exact, since mismatches reads that many from both sides.
        const int total = static_cast<int> (std::llround (0.8 * c.rate));
        ASSERT_EQ (wav->audio.getNumSamples(), total);

        TarnwickAudioProcessor processor;
        loadPresetFile (processor, preset);
        // The renderer starts a block at each event (the processor reads MIDI at block starts): the
        // note-off begins a block of its own.
        testing_support::FixedTempoPlayHead head (juce::String (c.bpm).getDoubleValue());
        // At 48000 the note-off falls on sample 14400, which is 28 blocks of 512 and 64 samples
        // more. The first render therefore ends with a short block, and the second starts with the
        // note-off at its position 0.
        const int noteOff = static_cast<int> (std::llround (0.3 * c.rate));
        auto expected = testing_support::renderBlocks (processor, c.rate, 512, noteOff,
            { { 0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 110) } }, &head);
        // The final false leaves out prepareToPlay, so the sounding note and its echoes carry on
        // from the first part as they would in one unbroken render.
        const auto rest = testing_support::renderBlocks (processor, c.rate, 512, total - noteOff,
            { { 0, juce::MidiMessage::noteOff (1, 40) } }, &head, false);
        expected.left.insert (expected.left.end(), rest.left.begin(), rest.left.end());
        expected.right.insert (expected.right.end(), rest.right.begin(), rest.right.end());

        // Two silent renders would match as well, so the comparison counts only if something
        // sounds.
        ASSERT_GT (expected.maxAbs(), 0.01f) << "the preset sounds";
        EXPECT_EQ (mismatches (*wav, expected, total), 0);
    }
}

TEST_F (Renderer, BitDepthsAndAStateBlobAsInput)
{
    const auto preset = makePreset ("Depth", 0.5f);
    juce::MemoryBlock content;
    preset.loadFileAsData (content);
    // The same preset in its other form: binary header, text and closing zero byte in place of
    // plain XML. The renderer must recognise it from the content, as no option tells it which form
    // it gets.
    const auto blob = blobOf (content.toString());
    const auto state = work.getChildFile ("state.bin");
    state.replaceWithData (blob.getData(), blob.getSize());

    struct Case
    {
        int bits;
        bool isFloat;
    };
    std::optional<Wav> reference;   // the float render, which the integer ones approximate
    // The 32-bit case must come first: it fills the reference that the 24-bit and 16-bit cases are
    // measured against.
    for (const auto c : { Case { 32, true }, Case { 24, false }, Case { 16, false } })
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

        juce::MemoryBlock bytes;
        ASSERT_TRUE (out.loadFileAsData (bytes));
        const auto* b = static_cast<const char*> (bytes.getData());
        // Reads four bytes of the raw file as a little-endian number. The header is checked by
        // hand because a tolerant WAV reader could accept a file whose chunk sizes are wrong.
        const auto word = [&] (int at) { return static_cast<int> (juce::ByteOrder::littleEndianInt (b + at)); };
        // The size field leaves out the 8 bytes made up of the RIFF mark and the field itself.
        EXPECT_EQ (word (4), static_cast<int> (bytes.getSize()) - 8) << "RIFF size";
        if (c.isFloat)
        {
            // IEEE float wants the 18-byte fmt chunk and a fact chunk with the frame count.
            EXPECT_EQ (word (16), 18);
            // Format tag 3 is IEEE float. The fmt data starts at byte 20 and is 18 bytes long, so
            // the next chunk begins at 38; its name and size take 8 bytes, which puts the frame
            // count at 46.
            EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 20), 3);
            ASSERT_EQ (juce::String (b + 38, 4), "fact");
            EXPECT_EQ (word (46), wav->audio.getNumSamples());
            reference = wav;
            continue;
        }

        // TPDF dither: the error against the float render has no bias and about half an LSB of RMS
        // (truncation would give a mean near -0.5 LSB and no noise where the float is exact).
        ASSERT_TRUE (reference.has_value());
        ASSERT_EQ (wav->audio.getNumSamples(), reference->audio.getNumSamples());
        // One step of a signed integer format scaled to -1..1: for 16 bits 2 to the power -15, or
        // 1/32768. Dividing the error by it lets both depths share the same limits.
        const double lsb = std::ldexp (1.0, 1 - c.bits);
        double sum = 0.0, squares = 0.0, worst = 0.0;
        const int n = wav->audio.getNumSamples();
        for (int i = 0; i < n; ++i)
        {
            const double e = (wav->audio.getSample (0, i) - static_cast<double> (reference->audio.getSample (0, i))) / lsb;
            sum += e;
            squares += e * e;
            worst = std::max (worst, std::abs (e));
        }
        // With the default note of 0.25 s and the tail of 0.2 s there are 21600 samples. An error
        // of 0.5 LSB RMS then moves the mean by about 0.003, so 0.02 leaves ample room for chance
        // but not for a bias from truncation.
        EXPECT_NEAR (sum / n, 0.0, 0.02);
        // Rounding adds a variance of 1/12 and triangular dither 1/6, together 1/4, so the
        // expected RMS is 0.5 LSB.
        EXPECT_NEAR (std::sqrt (squares / n), std::sqrt (1.0 / 12.0 + 1.0 / 6.0), 0.05);
        // Dither moves a sample by at most 1 LSB and rounding by at most another half, so no error
        // can exceed 1.5.
        EXPECT_LE (worst, 1.5);
    }
}

TEST_F (Renderer, BadArgumentsAndFilesGiveAnErrorAndNoWav)
{
    // Preset and output path are good ones, so that in most cases below the fault named is the
    // only reason to refuse.
    const auto preset = makePreset ("Good", 0.5f);
    const auto out = work.getChildFile ("bad.wav");
    const auto p = "--preset=" + preset.getFullPathName();
    const auto o = "--out=" + out.getFullPathName();
    const auto notXml = work.getChildFile ("not.xml");
    notXml.replaceWithText ("hello");
    const auto foreign = work.getChildFile ("foreign.xml");
    // Well-formed XML with a valid parameter, but under the root element Other and not Tarnwick:
    // it must be refused for its root alone.
    foreign.replaceWithText (presetXml ({ { "Tune", "0.3" } }, "x", "Other"));
    const auto badMidi = work.getChildFile ("bad.mid");
    badMidi.replaceWithText ("MThd but not really");

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
    };
    // The last case puts the output below not.xml, which is a regular file, so its parent folder
    // cannot be made.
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
        { "bits below any offered", { p, o, "--bits=12" } },
        { "rate not whole", { p, o, "--rate=44100.5" } },
        { "option given twice", { p, o, "--note=40", "--note=41" } },
        { "flag with a value", { p, o, "--force=yes" } },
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
        // The program's own prefix shows that it refused by itself. A crash, or a program that
        // never started, would also give a non-zero code but not this text.
        EXPECT_TRUE (run.output.contains ("tarnwick-render: ")) << run.output;
        EXPECT_FALSE (out.exists());
        EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0) << "no temporary left";
    }

    // One message for a bad option, whatever the bad value.
    for (const char* bits : { "12", "20", "64", "x" })
        EXPECT_TRUE (runRenderer ({ p, o, juce::String ("--bits=") + bits }).output.contains ("--bits must be 16, 24 or 32")) << bits;
}

TEST_F (Renderer, PackModeWritesOneWavPerPresetKeepingFolders)
{
    makePreset ("One", 0.3f);
    makePreset ("Two", 0.6f);
    const auto sub = work.getChildFile ("presets").getChildFile ("Sub Folder");
    sub.createDirectory();
    // The third preset is a copy of the second in a subfolder with a space in its name, so the
    // listing below checks the walk into folders and the name taken from the file, not from the
    // preset inside it.
    work.getChildFile ("presets").getChildFile ("Two.xml").copyFileTo (sub.getChildFile ("Three.xml"));
    const auto outDir = work.getChildFile ("pack");

    const auto run = runRenderer ({ "--pack=" + work.getChildFile ("presets").getFullPathName(), "--out-dir=" + outDir.getFullPathName(),
                                    "--tail=0.3", "--note=50" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::StringArray written;
    for (const auto& entry : juce::RangedDirectoryIterator (outDir, true, "*", juce::File::findFiles))
        written.add (entry.getFile().getRelativePathFrom (outDir));
    // A directory listing comes in no fixed order, so it is sorted before it is compared.
    written.sort (true);
    EXPECT_EQ (written, juce::StringArray ({ "One.wav", "Sub Folder/Three.wav", "Two.wav" }));

    const auto one = readWav (outDir.getChildFile ("One.wav"));
    const auto two = readWav (outDir.getChildFile ("Two.wav"));
    ASSERT_TRUE (one && two);
    EXPECT_GT (one->audio.getMagnitude (0, one->audio.getNumSamples()), 0.01f);
    // The two presets differ only in name and Tune and share note and tail, so the WAVs have the
    // same length and one index fits both. The first differing sample is enough.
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
    const auto midiPath = writeMidi ("beats.mid", track);

    const auto out = work.getChildFile ("beats.wav");
    const auto run = runRenderer ({ "--preset=" + preset.getFullPathName(), "--midi=" + midiPath.getFullPathName(),
                                    "--out=" + out.getFullPathName(), "--tail=0.5", "--bits=32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    ASSERT_TRUE (wav.has_value());
    const auto* left = wav->audio.getReadPointer (0);
    const int n = wav->audio.getNumSamples();
    // Gives the first sample at or after a position that is louder than -60 dB, or -1 if there is
    // none. Only the left channel is searched, and a negative start counts as 0.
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
    // A beat is 24000 samples, and each search starts 2000 before the due time, so a hit that
    // comes early is found where it really is. Taking off the first hit's position cancels the
    // delay common to all hits; the 24 allowed is half a millisecond at 48000.
    for (int beat = 1; beat < 3; ++beat)
        EXPECT_NEAR (firstLoudSample (beat * 24000 - 2000) - first, beat * 24000, 24) << "hit " << beat;
}

TEST_F (Renderer, NeverWritesOverInputsLinksOrOtherFilesAndExistingWavsOnlyWithForce)
{
    const auto preset = makePreset ("Victim", 0.5f);
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 40), 96.0);
    const auto midi = writeMidi ("song.mid", track);
    // A hard link is the same file under a second name with nothing in its path to show it, so
    // comparing paths cannot find it.
    const auto hardLink = work.getChildFile ("same-file.wav");
    ASSERT_EQ (::link (preset.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    const auto linkToPreset = work.getChildFile ("link.wav");
    ASSERT_TRUE (preset.createSymbolicLink (linkToPreset, true));
    // The link's target does not exist. Plain writing through the link would create nowhere.wav,
    // which the snapshot would then show as a new file.
    const auto danglingLink = work.getChildFile ("dangling.wav");
    ASSERT_TRUE (work.getChildFile ("nowhere.wav").createSymbolicLink (danglingLink, true));
    const auto folder = work.getChildFile ("folder.wav");
    folder.createDirectory();
    const auto existing = work.getChildFile ("existing.wav");
    // Plain text under a WAV name: if the forced render at the end can be read as a WAV, the old
    // content is really gone.
    existing.replaceWithText ("an older render");
    // Taken after all the set-up and before the first run. Every case is compared with this same
    // state, so a change made by one case shows at once.
    const auto before = snapshot (work);

    const auto p = "--preset=" + preset.getFullPathName();
    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        const char* message;
    };
    // Most cases pass --force to show that it permits replacing an ordinary WAV and nothing more.
    // Only the last one is refused for want of it.
    const Case cases[] = {
        { "the preset itself", { p, "--out=" + preset.getFullPathName(), "--force" }, "one of the input files" },
        { "the preset by another path", { p, "--out=" + work.getChildFile ("presets/../presets/Victim.xml").getFullPathName() }, "one of the input files" },
        { "a hard link to the preset", { p, "--out=" + hardLink.getFullPathName(), "--force" }, "one of the input files" },
        { "the MIDI file", { p, "--midi=" + midi.getFullPathName(), "--out=" + midi.getFullPathName(), "--force" }, "one of the input files" },
        { "a symbolic link", { p, "--out=" + linkToPreset.getFullPathName(), "--force" }, "symbolic link" },
        { "a dangling symbolic link", { p, "--out=" + danglingLink.getFullPathName(), "--force" }, "symbolic link" },
        { "a folder", { p, "--out=" + folder.getFullPathName(), "--force" }, "not a regular file" },
        { "a device", { p, "--out=/dev/null", "--force" }, "not a regular file" },
        { "an existing WAV without --force", { p, "--out=" + existing.getFullPathName() }, "--force" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto arguments = c.arguments;
        arguments.add ("--tail=0.1");
        const auto run = runRenderer (arguments);
        // Code 1 is for a file that was refused; an option without its value gives 2.
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (snapshot (work), before) << "nothing written, changed or left behind";
        // The snapshot knows names and contents only. A link replaced by a regular file with the
        // same content would get past it, hence this check.
        EXPECT_TRUE (danglingLink.isSymbolicLink() && linkToPreset.isSymbolicLink());
    }

    // Asked to, it replaces a WAV.
    const auto run = runRenderer ({ p, "--out=" + existing.getFullPathName(), "--force", "--tail=0.1" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (existing);
    ASSERT_TRUE (wav.has_value());
    // The default note of 0.25 s and the tail of 0.1 s make 0.35 s, or 16800 samples at the
    // default rate.
    EXPECT_EQ (wav->audio.getNumSamples(), static_cast<int> (std::llround (0.35 * 48000.0)));
}

TEST_F (Renderer, NonAsciiPathsAndBothOptionForms)
{
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the c of the second part would join the escape.
    const auto preset = makePreset (juce::String::fromUTF8 ("K\xc3\xaf" "ck"), 0.45f);
    const auto equalsForm = work.getChildFile (juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x99\xab.wav"));
    const auto spaceForm = work.getChildFile ("space form.wav");

    auto run = runRenderer ({ "--preset=" + preset.getFullPathName(), "--out=" + equalsForm.getFullPathName(), "--tail=0.2", "--note=45" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The same values as above, each as an argument of its own after the option's name; the
    // results are compared bit for bit below.
    run = runRenderer ({ "--preset", preset.getFullPathName(), "--out", spaceForm.getFullPathName(), "--tail", "0.2", "--note", "45" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 2) << "written under the names given, nothing else";
    const auto a = readWav (equalsForm);
    const auto b = readWav (spaceForm);
    ASSERT_TRUE (a && b);
    EXPECT_GT (a->audio.getMagnitude (0, a->audio.getNumSamples()), 0.01f);
    ASSERT_EQ (a->audio.getNumSamples(), b->audio.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (a->audio.getReadPointer (ch), b->audio.getReadPointer (ch), sizeof (float) * (size_t) a->audio.getNumSamples()));

    // A value-taking option at the end, or followed by another option, still has no value.
    for (const auto& arguments : { juce::StringArray { "--preset=" + preset.getFullPathName(), "--out" },
                                   juce::StringArray { "--preset", "--out=" + spaceForm.getFullPathName() } })
    {
        run = runRenderer (arguments);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains ("needs a value")) << run.output;
    }
}

TEST_F (Renderer, RefusesWhatThePluginRefusesInTheSameWords)
{
    const auto corpus = juce::File (TARNWICK_SOURCE_DIR).getChildFile ("tests/fuzz/corpus");
    for (const auto* name : { "processing-instruction-loop.xml", "unknown-entity-markup.xml", "distinct-names.xml" })
    {
        SCOPED_TRACE (name);
        const auto source = corpus.getChildFile (name);
        ASSERT_TRUE (source.existsAsFile());
        // The processor finds presets by category and name inside the data folder, while the
        // renderer takes a path. The corpus file is therefore copied to where both can reach the
        // same bytes, and each round replaces the last.
        presetPath ("Kit", "Bad").getParentDirectory().createDirectory();
        ASSERT_TRUE (source.copyFileTo (presetPath ("Kit", "Bad")));
        TarnwickAudioProcessor processor;
        juce::String refusal;
        // The processor's own refusal text is kept and then looked for in the renderer's output,
        // so a change of wording in only one of them fails here.
        ASSERT_FALSE (processor.loadPreset ("Kit", "Bad", &refusal));

        const auto out = work.getChildFile ("bad.wav");
        const auto run = runRenderer ({ "--preset=" + presetPath ("Kit", "Bad").getFullPathName(), "--out=" + out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (refusal)) << run.output << " / " << refusal;
        EXPECT_FALSE (out.exists());
    }
}

TEST_F (Renderer, InterruptionRemovesTheTemporaryWavAndHome)
{
    const auto preset = makePreset ("Long", 0.5f);
    // The child gets this folder as its TMPDIR, so whatever it leaves in the temporary folder
    // shows up here, apart from other programs' files.
    const auto tmp = work.getChildFile ("tmp");
    tmp.createDirectory();
    // A shell without job control starts background commands with SIGINT ignored, so the INT round
    // passes only if the renderer sets its own handling of that signal.
    for (const char* signalName : { "INT", "TERM" })
    {
        SCOPED_TRACE (signalName);
        // Ten minutes at 192 kHz: it is still rendering when the signal comes.
        const auto script = "TMPDIR='" + tmp.getFullPathName() + "' '" + renderer().getFullPathName() + "' --preset='" + preset.getFullPathName()
                          + "' --out='" + work.getFullPathName() + "/long.wav' --rate=192000 --tail=600 >/dev/null 2>&1 & pid=$!; "
                            "for i in $(seq 200); do ls -a '" + work.getFullPathName() + "' | grep -q '[.]tmp$' && break; sleep 0.05; done; "
                            "kill -" + signalName + " $pid; wait $pid; echo status=$?";
        juce::ChildProcess shell;
        ASSERT_TRUE (shell.start (juce::StringArray { "/bin/sh", "-c", script }));
        const auto output = shell.readAllProcessOutput();
        ASSERT_TRUE (shell.waitForProcessToFinish (60000));
        // By shell custom a program ended by a signal has the status 128 plus its number: 130 for
        // SIGINT, 143 for SIGTERM.
        const int expected = 128 + (juce::String (signalName) == "INT" ? SIGINT : SIGTERM);
        EXPECT_TRUE (output.contains ("status=" + juce::String (expected))) << output;
        // Hidden files count for the temporary, as it may have a name starting with a dot; the
        // script looks for it with ls -a for the same reason.
        EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*.wav")
                       + work.getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0) << "no WAV, no temporary";
        EXPECT_EQ (tmp.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "no temporary home";
    }
}

TEST_F (Renderer, MidiTempoIsTheOneTheFileMeans)
{
    // A synchronised echo makes the tempo audible: the render at the file's 666667 us per quarter
    // must be the 90 BPM render, sample for sample, not the 89 BPM one.
    const auto preset = makePreset ("Echo", 0.4f, 0.1f, 0.6f, true);
    juce::MidiMessageSequence track;
    // MIDI stores whole microseconds per quarter. 90 BPM would be 666666.67, so a file can only
    // say 666667, and plain division of 60000000 by that gives about 89.99996.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (666667), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 120), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 45), 100.0);
    const auto midi = writeMidi ("ninety.mid", track);

    // The three renders differ in nothing but where the tempo comes from: the file's own event, or
    // a --bpm option that takes its place.
    auto render = [&] (const juce::String& name, const juce::StringArray& extra)
    {
        juce::StringArray arguments { "--preset=" + preset.getFullPathName(), "--midi=" + midi.getFullPathName(),
                                      "--out=" + work.getChildFile (name).getFullPathName(), "--tail=3", "--bits=32" };
        arguments.addArray (extra);
        const auto run = runRenderer (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readWav (work.getChildFile (name));
    };
    const auto fromFile = render ("file.wav", {});
    const auto at90 = render ("90.wav", { "--bpm=90" });
    // This is the tempo that plain division would give. It must differ from the 90 BPM render, or
    // the equality above would not show which tempo was used.
    const auto at89 = render ("89.wav", { "--bpm=89.99996" });
    ASSERT_TRUE (fromFile && at90 && at89);
    // The lengths are compared first, so that memcmp cannot read past the shorter buffer. Only the
    // left channel is looked at.
    auto same = [] (const Wav& a, const Wav& b)
    {
        return a.audio.getNumSamples() == b.audio.getNumSamples()
            && std::memcmp (a.audio.getReadPointer (0), b.audio.getReadPointer (0), sizeof (float) * (size_t) a.audio.getNumSamples()) == 0;
    };
    EXPECT_TRUE (same (*fromFile, *at90));
    EXPECT_FALSE (same (*at89, *at90)) << "the echo depends on the tempo";
}

TEST_F (Renderer, ZeroLengthNoteReachesTheProcessorAsAHostWouldSendIt)
{
    // Note-on and note-off in the first block, as a host sends a zero-length note; whether that
    // sounds is the processor's business, but the renderer must hand over both, in order.
    const auto preset = makePreset ("Zero", 0.35f);
    const auto out = work.getChildFile ("zero.wav");
    const auto run = runRenderer ({ "--preset=" + preset.getFullPathName(), "--out=" + out.getFullPathName(), "--length=0",
                                    "--tail=0.5", "--bits=32", "--note=40", "--velocity=110" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    ASSERT_TRUE (wav.has_value());
    // With a note length of 0 only the tail of 0.5 s remains: 24000 samples at 48000.
    const int total = 24000;
    ASSERT_EQ (wav->audio.getNumSamples(), total);

    TarnwickAudioProcessor processor;
    loadPresetFile (processor, preset);
    testing_support::FixedTempoPlayHead head (120.0);
    // Both events sit at sample 0 and their order in the list matters: turned round, the note-off
    // would come before the note it ends.
    const auto expected = testing_support::renderBlocks (processor, 48000.0, 512, total,
        { { 0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 110) }, { 0, juce::MidiMessage::noteOff (1, 40) } }, &head);
    EXPECT_EQ (mismatches (*wav, expected, total), 0);
}

TEST_F (Renderer, AutomaticTailEndsWhenTheSoundHasDiedAway)
{
    // Long echoes: a fixed short tail cuts them; the automatic one keeps all that sounds and stops
    // once nothing more can come back.
    const auto preset = makePreset ("Tail", 0.4f, 0.3f, 0.6f);
    const auto autoWav = work.getChildFile ("auto.wav");
    const auto longWav = work.getChildFile ("long.wav");
    // Without --tail the renderer chooses the length itself. The second run asks for 40 s and
    // serves as the full sound to compare with.
    auto run = runRenderer ({ "--preset=" + preset.getFullPathName(), "--out=" + autoWav.getFullPathName(), "--bits=32" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    run = runRenderer ({ "--preset=" + preset.getFullPathName(), "--out=" + longWav.getFullPathName(), "--bits=32", "--tail=40" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto a = readWav (autoWav);
    const auto full = readWav (longWav);
    ASSERT_TRUE (a && full);

    const int n = a->audio.getNumSamples();
    ASSERT_GT (n, 48000) << "longer than the note and a second";
    ASSERT_LT (n, full->audio.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        // The automatic render must be an exact beginning of the long one: choosing the end may
        // not change any sample before it. The comparison of lengths above keeps this read inside
        // both buffers.
        EXPECT_EQ (0, std::memcmp (a->audio.getReadPointer (ch), full->audio.getReadPointer (ch), sizeof (float) * (size_t) n));
        // All that the long render holds after the automatic end must stay below -90 dB, about
        // 0.00003 of full scale.
        EXPECT_LT (measure::peakDb (full->audio.getReadPointer (ch) + n, full->audio.getNumSamples() - n), -90.0) << "nothing audible left out";
    }
    // The opposite limit: the last 512 samples must still reach -90 dB, so an ending padded with
    // silence fails. Together the two checks hold the end in place from both sides.
    EXPECT_GE (juce::Decibels::gainToDecibels (a->audio.getMagnitude (n - 512, 512)), -90.0f) << "the quiet end is not written";
}

TEST_F (Renderer, PackDoesNotFollowLinks)
{
    makePreset ("Real", 0.3f);
    const auto presets = work.getChildFile ("presets");
    const auto outside = work.getChildFile ("outside");
    outside.createDirectory();
    presets.getChildFile ("Real.xml").copyFileTo (outside.getChildFile ("Stranger.xml"));
    // Following this link would lead back to the same folder again and again, giving WAVs such as
    // loop/Real.wav without end.
    ASSERT_TRUE (presets.createSymbolicLink (presets.getChildFile ("loop"), true));     // back into the tree
    ASSERT_TRUE (outside.createSymbolicLink (presets.getChildFile ("away"), true));     // out of it
    ASSERT_TRUE (outside.getChildFile ("Stranger.xml").createSymbolicLink (presets.getChildFile ("Linked.xml"), true));

    const auto outDir = work.getChildFile ("pack");
    const auto run = runRenderer ({ "--pack=" + presets.getFullPathName(), "--out-dir=" + outDir.getFullPathName(), "--tail=0.1" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::StringArray written;
    for (const auto& entry : juce::RangedDirectoryIterator (outDir, true, "*", juce::File::findFiles))
        written.add (entry.getFile().getRelativePathFrom (outDir));
    // Real.wav alone means that neither the two linked folders nor the linked file was rendered.
    // With one entry expected, the listing needs no sorting.
    EXPECT_EQ (written, juce::StringArray ({ "Real.wav" }));
}
