// tarnwick-render: plays a preset (or a saved plug-in state) with a MIDI file or a single note through
// the plug-in's own processor, exactly as a host would, and writes the result as a stereo WAV file.
//
//   tarnwick-render --preset=FILE --out=FILE.wav [--midi=FILE.mid | --note=36 --velocity=100 --length=0.25]
//                   [--rate=48000] [--bits=24] [--tail=2] [--bpm=120]
//   tarnwick-render --pack=FOLDER --out-dir=FOLDER [same options]     one WAV per preset in FOLDER
//
// A WAV is written to a temporary file next to its destination and renamed when complete, so an
// error or an interruption never leaves a half-written file under the destination's name.

#include "core/PluginProcessor.h"
#include "core/PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace
{
constexpr int blockSize = 512;
constexpr double maximumSeconds = 600.0;

const char* const usage =
    "Usage:\n"
    "  tarnwick-render --preset=FILE --out=FILE.wav [options]\n"
    "  tarnwick-render --pack=FOLDER --out-dir=FOLDER [options]\n"
    "\n"
    "  --preset=FILE     a preset file (.xml) or a saved plug-in state (binary)\n"
    "  --pack=FOLDER     render every preset (*.xml) in FOLDER and its sub-folders, one WAV each\n"
    "  --out=FILE.wav    the WAV to write (with --preset)\n"
    "  --out-dir=FOLDER  where the WAVs go (with --pack), keeping the sub-folders\n"
    "  --midi=FILE.mid   play a standard MIDI file (all tracks); or else one note:\n"
    "  --note=0..127     MIDI note (default 36)\n"
    "  --velocity=1..127 note velocity (default 100)\n"
    "  --length=SECONDS  how long the note is held (default 0.25)\n"
    "  --rate=HZ         sample rate, 44100 to 192000 (default 48000)\n"
    "  --bits=16|24|32   16- or 24-bit integer, or 32-bit float (default 24)\n"
    "  --tail=SECONDS    time rendered after the last note ends (default 2)\n"
    "  --bpm=BPM         host tempo for synchronised delay and arpeggio (default: the MIDI file's first\n"
    "                    tempo, else 120)\n"
    "  --help            this text\n";

struct Failure
{
    juce::String message;
};

struct Options
{
    std::optional<juce::File> preset, pack, out, outDir, midi;
    int note = 36, velocity = 100, bits = 24;
    double length = 0.25, rate = 48000.0, tail = 2.0;
    std::optional<double> bpm;
};

double numberOption (const juce::ArgumentList& args, const char* name, double fallback, double lo, double hi)
{
    const auto option = juce::String ("--") + name;
    if (! args.containsOption (option))
        return fallback;
    const auto text = args.getValueForOption (option).trim();
    const bool numeric = text.isNotEmpty() && text.containsOnly ("0123456789.-+eE") && text.containsAnyOf ("0123456789");
    const double value = numeric ? text.getDoubleValue() : std::nan ("");
    if (! std::isfinite (value) || value < lo || value > hi)
        throw Failure { option + " must be a number from " + juce::String (lo) + " to " + juce::String (hi) + ", not \"" + text + "\"" };
    return value;
}

int integerOption (const juce::ArgumentList& args, const char* name, int fallback, int lo, int hi)
{
    const double value = numberOption (args, name, fallback, lo, hi);
    if (value != std::floor (value))
        throw Failure { juce::String ("--") + name + " must be a whole number" };
    return static_cast<int> (value);
}

std::optional<juce::File> fileOption (const juce::ArgumentList& args, const char* name)
{
    const auto option = juce::String ("--") + name;
    if (! args.containsOption (option))
        return std::nullopt;
    const auto text = args.getValueForOption (option).trim().unquoted();
    if (text.isEmpty())
        throw Failure { option + " needs a path, as " + option + "=PATH" };
    if (text.startsWith ("~"))
        return juce::File (text);   // the shell leaves a tilde after "=" alone
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

Options parseOptions (const juce::ArgumentList& args)
{
    static const juce::StringArray known { "preset", "pack", "out", "out-dir", "midi", "note", "velocity", "length",
                                           "rate", "bits", "tail", "bpm" };
    for (const auto& a : args.arguments)
    {
        if (! a.isLongOption())
            throw Failure { "unexpected argument \"" + a.text + "\" (options are written --name=value)" };
        const auto name = a.text.substring (2).upToFirstOccurrenceOf ("=", false, false);
        if (! known.contains (name))
            throw Failure { "unknown option \"--" + name + "\"" };
        if (! a.text.containsChar ('='))
            throw Failure { "--" + name + " needs a value, as --" + name + "=VALUE" };
    }

    Options o;
    o.preset = fileOption (args, "preset");
    o.pack = fileOption (args, "pack");
    o.out = fileOption (args, "out");
    o.outDir = fileOption (args, "out-dir");
    o.midi = fileOption (args, "midi");
    o.note = integerOption (args, "note", o.note, 0, 127);
    o.velocity = integerOption (args, "velocity", o.velocity, 1, 127);
    o.length = numberOption (args, "length", o.length, 0.0, maximumSeconds);
    o.rate = numberOption (args, "rate", o.rate, 44100.0, 192000.0);
    o.tail = numberOption (args, "tail", o.tail, 0.0, maximumSeconds);
    o.bits = integerOption (args, "bits", o.bits, 16, 32);
    if (args.containsOption ("--bpm"))
        o.bpm = numberOption (args, "bpm", 120.0, 20.0, 999.0);

    if (o.bits != 16 && o.bits != 24 && o.bits != 32)
        throw Failure { "--bits must be 16, 24 or 32" };
    if (o.preset.has_value() == o.pack.has_value())
        throw Failure { "give either --preset or --pack" };
    if (o.preset && ! o.out)
        throw Failure { "--preset needs --out=FILE.wav" };
    if (o.pack && ! o.outDir)
        throw Failure { "--pack needs --out-dir=FOLDER" };
    if (o.preset && o.outDir)
        throw Failure { "--out-dir belongs to --pack; use --out with --preset" };
    if (o.pack && o.out)
        throw Failure { "--out belongs to --preset; use --out-dir with --pack" };
    if (o.midi && (args.containsOption ("--note") || args.containsOption ("--velocity") || args.containsOption ("--length")))
        throw Failure { "--midi and --note/--velocity/--length exclude each other" };
    if (o.preset && ! o.preset->existsAsFile())
        throw Failure { "no preset file " + o.preset->getFullPathName() };
    if (o.pack && ! o.pack->isDirectory())
        throw Failure { "no folder " + o.pack->getFullPathName() };
    if (o.midi && ! o.midi->existsAsFile())
        throw Failure { "no MIDI file " + o.midi->getFullPathName() };
    return o;
}

//==============================================================================
/** The blob setStateInformation takes: a state file as it is, a preset file wrapped as the plug-in
    does when it loads one. Refuses anything that holds no state of this plug-in. */
juce::MemoryBlock readStateBlob (const juce::File& file)
{
    juce::MemoryBlock content;
    if (! readFileLimited (file, maximumPresetFileBytes, content))
        throw Failure { "cannot read " + file.getFullPathName() + " (missing, not a file, or larger than a preset can be)" };

    const bool isBlob = content.getSize() > 8 && juce::ByteOrder::littleEndianInt (content.getData()) == 0x21324356u;
    juce::MemoryBlock blob;
    if (isBlob)
        blob = content;
    else
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (content.getSize()));
        out.write (content.getData(), content.getSize());
        out.writeByte (0);
    }

    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("Tarnwick"))
        throw Failure { file.getFullPathName() + " holds no Tarnwick preset or state" };
    return blob;
}

struct TimedEvent
{
    juce::int64 sample;
    juce::MidiMessage message;
};

struct Performance
{
    std::vector<TimedEvent> events;
    double seconds = 0.0;   // until the last event
    std::optional<double> bpm;
};

Performance readMidi (const juce::File& file, double rate)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in, true))
        throw Failure { "cannot read " + file.getFullPathName() + " as a standard MIDI file" };
    midi.convertTimestampTicksToSeconds();

    Performance p;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* e : *midi.getTrack (t))
        {
            const auto& m = e->message;
            const double time = juce::jmax (0.0, m.getTimeStamp());
            if (! std::isfinite (time) || time > maximumSeconds)
                throw Failure { file.getFullPathName() + " is longer than " + juce::String (maximumSeconds) + " seconds" };
            if (m.isTempoMetaEvent() && ! p.bpm && m.getTempoSecondsPerQuarterNote() > 0.0)
                p.bpm = 60.0 / m.getTempoSecondsPerQuarterNote();
            if (m.isMetaEvent() || m.isSysEx())
                continue;
            p.events.push_back ({ static_cast<juce::int64> (std::llround (time * rate)), m });
            p.seconds = juce::jmax (p.seconds, time);
        }
    std::stable_sort (p.events.begin(), p.events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return p;
}

Performance singleNote (const Options& o)
{
    Performance p;
    p.events.push_back ({ 0, juce::MidiMessage::noteOn (1, o.note, static_cast<juce::uint8> (o.velocity)) });
    p.events.push_back ({ static_cast<juce::int64> (std::llround (o.length * o.rate)), juce::MidiMessage::noteOff (1, o.note) });
    p.seconds = o.length;
    return p;
}

class TempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit TempoPlayHead (double tempo) : bpm (tempo) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }

private:
    double bpm;
};

class ProgressBar
{
public:
    explicit ProgressBar (juce::String label) : title (std::move (label)), enabled (::isatty (STDOUT_FILENO) != 0) {}
    ~ProgressBar()
    {
        if (enabled && shown >= 0)
            std::printf ("\n");
    }

    void update (double fraction)
    {
        const int percent = juce::jlimit (0, 100, static_cast<int> (fraction * 100.0));
        if (! enabled || percent == shown)
            return;
        shown = percent;
        const int filled = percent * 30 / 100;
        std::printf ("\r%s [%s%s] %3d%%", title.toRawUTF8(), juce::String::repeatedString ("#", filled).toRawUTF8(),
                     juce::String::repeatedString (" ", 30 - filled).toRawUTF8(), percent);
        std::fflush (stdout);
    }

private:
    juce::String title;
    bool enabled;
    int shown = -1;
};

/** Renders one preset to one WAV. */
void renderOne (const juce::File& presetPath, const juce::File& wavPath, const Options& o, const Performance& performance)
{
    const auto blob = readStateBlob (presetPath);

    TarnwickAudioProcessor processor;
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    processor.prepareToPlay (o.rate, blockSize);
    TempoPlayHead head (o.bpm.value_or (performance.bpm.value_or (120.0)));
    processor.setPlayHead (&head);

    const auto total = static_cast<juce::int64> (std::llround ((performance.seconds + o.tail) * o.rate));

    if (! wavPath.getParentDirectory().createDirectory())
        throw Failure { "cannot create the folder " + wavPath.getParentDirectory().getFullPathName() };
    const auto temporary = wavPath.getSiblingFile ("." + wavPath.getFileName() + "."
                                                   + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
    struct RemoveOnExit
    {
        juce::File file;
        ~RemoveOnExit() { file.deleteFile(); }
    } cleanup { temporary };

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary);
        if (! stream->openedOk())
            throw Failure { "cannot write " + wavPath.getFullPathName() };
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), o.rate, 2, o.bits, {}, 0));
        if (writer == nullptr)
            throw Failure { "cannot write a " + juce::String (o.bits) + "-bit WAV at " + juce::String (o.rate) + " Hz" };
        stream.release();   // the writer owns it now

        ProgressBar progress (presetPath.getFileNameWithoutExtension());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        size_t next = 0;
        // The processor takes a block's MIDI at the block's start, so a block ends where the next
        // event is due: every note starts on its own sample.
        for (juce::int64 start = 0; start < total;)
        {
            juce::int64 end = juce::jmin<juce::int64> (start + blockSize, total);
            for (size_t e = next; e < performance.events.size(); ++e)
                if (performance.events[e].sample > start)
                {
                    end = juce::jmin (end, performance.events[e].sample);
                    break;
                }
            const int n = static_cast<int> (end - start);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            midi.clear();
            for (; next < performance.events.size() && performance.events[next].sample <= start; ++next)
                midi.addEvent (performance.events[next].message, 0);
            processor.processBlock (buffer, midi);
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
                throw Failure { "writing " + wavPath.getFullPathName() + " failed (disk full?)" };
            start = end;
            progress.update (static_cast<double> (start) / static_cast<double> (total));
        }
        if (! writer->flush())
            throw Failure { "writing " + wavPath.getFullPathName() + " failed (disk full?)" };
    }
    processor.setPlayHead (nullptr);

   #if JUCE_WINDOWS
    // rename() refuses to replace an existing file on Windows; this replaces it in one step.
    const bool moved = MoveFileExW (temporary.getFullPathName().toWideCharPointer(), wavPath.getFullPathName().toWideCharPointer(),
                                    MOVEFILE_REPLACE_EXISTING) != 0;
   #else
    const bool moved = std::rename (temporary.getFullPathName().toRawUTF8(), wavPath.getFullPathName().toRawUTF8()) == 0;
   #endif
    if (! moved)
        throw Failure { "cannot move the finished file to " + wavPath.getFullPathName() };
}

int run (const Options& o)
{
    const auto performance = o.midi ? readMidi (*o.midi, o.rate) : singleNote (o);

    if (o.preset)
    {
        renderOne (*o.preset, *o.out, o, performance);
        std::printf ("%s\n", o.out->getFullPathName().toRawUTF8());
        return 0;
    }

    juce::Array<juce::File> presets;
    for (const auto& entry : juce::RangedDirectoryIterator (*o.pack, true, "*.xml", juce::File::findFiles))
        presets.add (entry.getFile());
    presets.sort();
    if (presets.isEmpty())
        throw Failure { "no presets (*.xml) in " + o.pack->getFullPathName() };

    int failures = 0;
    for (const auto& preset : presets)
    {
        const auto relative = preset.getRelativePathFrom (*o.pack);
        const auto wav = o.outDir->getChildFile (relative).withFileExtension ("wav");
        try
        {
            renderOne (preset, wav, o, performance);
            std::printf ("%s\n", wav.getFullPathName().toRawUTF8());
        }
        catch (const Failure& f)
        {
            std::fprintf (stderr, "tarnwick-render: %s\n", f.message.toRawUTF8());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ArgumentList args (argc, argv);
    if (args.containsOption ("--help|-h"))
    {
        std::printf ("%s", usage);
        return 0;
    }

    // Paths are resolved first, against the real home and working folder.
    Options options;
    try
    {
        if (args.size() == 0)
            throw Failure { "nothing to do" };
        options = parseOptions (args);
    }
    catch (const Failure& f)
    {
        std::fprintf (stderr, "tarnwick-render: %s\n\n%s", f.message.toRawUTF8(), usage);
        return 2;
    }

    // The processor reads its settings and default preset from the user's data folder when it is
    // made, and would create that folder. A render depends only on the files given here, so the run
    // gets a private, empty home.
    const auto privateHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tarnwick-render-home", "", false);
    privateHome.createDirectory();
    // Windows finds the data folder through the shell, not the environment, so there the user's
    // folder is read; the sound is still the given files' alone, because the given state replaces
    // the default preset and the settings file holds only the editor's scaling.
#if ! JUCE_WINDOWS
    ::setenv ("HOME", privateHome.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", privateHome.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
#endif

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        try
        {
            result = run (options);
        }
        catch (const Failure& f)
        {
            std::fprintf (stderr, "tarnwick-render: %s\n", f.message.toRawUTF8());
            result = 1;
        }
    }
    privateHome.deleteRecursively();
    return result;
}
