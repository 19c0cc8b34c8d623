// tarnwick-render: plays a preset (or a saved plug-in state) with a MIDI file or a single note through
// the plug-in's own processor, exactly as a host would, and writes the result as a stereo WAV file.
// Presets are loaded through the plug-in's own loader, so the renderer refuses exactly what the
// plug-in refuses.
//
// A WAV is written to a temporary file next to its destination and moved there when complete, so an
// error or an interruption never leaves a half-written file under the destination's name. The move
// never replaces an input, a link or anything but a regular file, and replaces an existing file only
// when asked to with --force.

#include "core/PluginProcessor.h"
#include "core/PresetLibrary.h"
#include "tools/render/WavWriter.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sys/stat.h>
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

// The automatic tail ends once the output has stayed below this level for longer than the longest
// echo the delay can hold (then nothing can come back), at most maximumAutoTailSeconds after the
// last note; the quiet end itself is not written.
constexpr float silenceThreshold = 3.1623e-5f;   // -90 dBFS
constexpr double quietSecondsToEnd = 10.5;       // the delay holds up to 10 s
constexpr double maximumAutoTailSeconds = 60.0;

const char* const usage =
    "Usage:\n"
    "  tarnwick-render --preset=FILE --out=FILE.wav [options]\n"
    "  tarnwick-render --pack=FOLDER --out-dir=FOLDER [options]\n"
    "\n"
    "Every option takes its value as --option=VALUE or as --option VALUE.\n"
    "\n"
    "  --preset=FILE     a preset file (.xml) or a saved plug-in state (binary)\n"
    "  --pack=FOLDER     render every preset (*.xml) in FOLDER and its sub-folders, one WAV each;\n"
    "                    symbolic links inside FOLDER are not followed\n"
    "  --out=FILE.wav    the WAV to write (with --preset)\n"
    "  --out-dir=FOLDER  where the WAVs go (with --pack), keeping the sub-folders\n"
    "  --force           replace WAVs that already exist (never an input file, a link, a folder\n"
    "                    or a device: those are always refused)\n"
    "  --midi=FILE.mid   play a standard MIDI file (all tracks); or else one note:\n"
    "  --note=0..127     MIDI note (default 36)\n"
    "  --velocity=1..127 note velocity (default 100)\n"
    "  --length=SECONDS  how long the note is held, 0 to 600 (default 0.25)\n"
    "  --rate=HZ         sample rate, a whole number from 44100 to 192000 (default 48000)\n"
    "  --bits=16|24|32   16- or 24-bit integer, or 32-bit float (default 24)\n"
    "  --tail=SECONDS    time rendered after the last note ends, 0 to 600; or \"auto\" (the default):\n"
    "                    until the output has fallen below -90 dBFS for good, at most 60 s\n"
    "  --bpm=BPM         host tempo, 20 to 999, for synchronised delay and arpeggio (default: the\n"
    "                    MIDI file's first tempo, else 120)\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 when every WAV was written; 1 when a render failed (unreadable or refused\n"
    "preset or MIDI file, an output that exists or may not be written, a disk error, a sample that\n"
    "is not a finite number); 2 for a bad command line; 128 + the signal number when interrupted\n"
    "(the temporary files are removed first; a second interruption stops at once).\n";

struct Failure
{
    juce::String message;
};

struct Interrupted
{
};

volatile std::sig_atomic_t interruption = 0;

#ifdef SIGHUP
constexpr int interruptions[] = { SIGINT, SIGTERM, SIGHUP };
#else
constexpr int interruptions[] = { SIGINT, SIGTERM };   // Windows has no hang-up signal
#endif

extern "C" void onInterruption (int signalNumber)
{
    interruption = signalNumber;
    std::signal (signalNumber, SIG_DFL);   // a second one stops at once
}

void stopIfInterrupted()
{
    if (interruption != 0)
        throw Interrupted {};
}

//============================================================================== command line
const juce::StringArray valueOptions { "preset", "pack", "out", "out-dir", "midi", "note", "velocity", "length",
                                       "rate", "bits", "tail", "bpm" };
const juce::StringArray flagOptions { "force", "help" };

/** Option name -> value ("" for a flag). Arguments are UTF-8, whatever the locale says. */
std::map<juce::String, juce::String> readArguments (int argc, char* argv[])
{
    juce::StringArray words;
    for (int i = 1; i < argc; ++i)
    {
        if (! isCleanUtf8 (argv[i], std::strlen (argv[i])))
            throw Failure { "argument " + juce::String (i) + " is not UTF-8 text" };
        words.add (juce::String::fromUTF8 (argv[i]));
    }

    std::map<juce::String, juce::String> options;
    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];
        if (word == "-h")
        {
            options["help"] = {};
            continue;
        }
        if (! word.startsWith ("--"))
            throw Failure { "unexpected argument \"" + word + "\" (options begin with --)" };

        const auto name = word.substring (2).upToFirstOccurrenceOf ("=", false, false);
        const bool hasEquals = word.containsChar ('=');
        juce::String value;
        if (flagOptions.contains (name))
        {
            if (hasEquals)
                throw Failure { "--" + name + " takes no value" };
        }
        else if (valueOptions.contains (name))
        {
            if (hasEquals)
                value = word.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < words.size() && ! words[i + 1].startsWith ("--"))
                value = words[++i];
            else
                throw Failure { "--" + name + " needs a value, as --" + name + "=VALUE or --" + name + " VALUE" };
        }
        else
            throw Failure { "unknown option \"--" + name + "\"" };

        if (options.count (name) != 0)
            throw Failure { "--" + name + " is given twice" };
        options[name] = value;
    }
    return options;
}

struct Options
{
    std::optional<juce::File> preset, pack, out, outDir, midi;
    int note = 36, velocity = 100, bits = 24;
    double length = 0.25, rate = 48000.0;
    std::optional<double> tail;   // none: automatic
    std::optional<double> bpm;
    bool force = false;
};

double numberOption (const std::map<juce::String, juce::String>& options, const char* name, double fallback, double lo, double hi,
                     bool whole = false)
{
    const auto found = options.find (name);
    if (found == options.end())
        return fallback;
    const auto text = found->second.trim();
    const bool numeric = text.isNotEmpty() && text.containsOnly ("0123456789.-+eE") && text.containsAnyOf ("0123456789");
    const double value = numeric ? text.getDoubleValue() : std::nan ("");
    if (! std::isfinite (value) || value < lo || value > hi || (whole && value != std::floor (value)))
        throw Failure { juce::String ("--") + name + " must be " + (whole ? "a whole number" : "a number") + " from "
                        + juce::String (lo) + " to " + juce::String (hi) + ", not \"" + text + "\"" };
    return value;
}

std::optional<juce::File> fileOption (const std::map<juce::String, juce::String>& options, const char* name)
{
    const auto found = options.find (name);
    if (found == options.end())
        return std::nullopt;
    const auto& text = found->second;
    if (text.isEmpty())
        throw Failure { juce::String ("--") + name + " needs a path" };
    if (text.startsWith ("~"))
        return juce::File (text);   // the shell leaves a tilde after "=" alone
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

Options parseOptions (const std::map<juce::String, juce::String>& args)
{
    const auto given = [&] (const char* name) { return args.count (name) != 0; };

    Options o;
    o.preset = fileOption (args, "preset");
    o.pack = fileOption (args, "pack");
    o.out = fileOption (args, "out");
    o.outDir = fileOption (args, "out-dir");
    o.midi = fileOption (args, "midi");
    o.force = given ("force");
    o.note = static_cast<int> (numberOption (args, "note", o.note, 0, 127, true));
    o.velocity = static_cast<int> (numberOption (args, "velocity", o.velocity, 1, 127, true));
    o.length = numberOption (args, "length", o.length, 0.0, maximumSeconds);
    o.rate = numberOption (args, "rate", o.rate, 44100.0, 192000.0, true);
    if (given ("tail") && args.at ("tail").trim() != "auto")
        o.tail = numberOption (args, "tail", 2.0, 0.0, maximumSeconds);
    if (given ("bpm"))
        o.bpm = numberOption (args, "bpm", 120.0, 20.0, 999.0);
    if (given ("bits"))
    {
        const auto bits = args.at ("bits").trim();
        if (bits != "16" && bits != "24" && bits != "32")
            throw Failure { "--bits must be 16, 24 or 32, not \"" + bits + "\"" };
        o.bits = bits.getIntValue();
    }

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
    if (o.midi && (given ("note") || given ("velocity") || given ("length")))
        throw Failure { "--midi and --note/--velocity/--length exclude each other" };
    if (o.preset && ! o.preset->existsAsFile())
        throw Failure { "no preset file " + o.preset->getFullPathName() };
    if (o.pack && ! o.pack->isDirectory())
        throw Failure { "no folder " + o.pack->getFullPathName() };
    if (o.midi && ! o.midi->existsAsFile())
        throw Failure { "no MIDI file " + o.midi->getFullPathName() };
    return o;
}

//============================================================================== files
/** The blob the plug-in's loader takes: a state file as it is, a preset file wrapped exactly as the
    plug-in wraps one. */
juce::MemoryBlock readStateBlob (const juce::File& file)
{
    juce::MemoryBlock content;
    if (readFileLimited (file, maximumPresetFileBytes, content) && content.getSize() > 8
        && juce::ByteOrder::littleEndianInt (content.getData()) == 0x21324356u)
        return content;

    juce::MemoryBlock blob;
    juce::String refusal;
    if (! readPresetFileAsBlob (file, blob, refusal))
        throw Failure { file.getFullPathName() + ": " + refusal };
    return blob;
}

#if JUCE_WINDOWS
// Windows' stat has no inode numbers: an input is recognised by its full path, case folded.
struct FileIdentity
{
    juce::String path;
};

std::optional<FileIdentity> identityOf (const juce::File& file)
{
    if (! file.exists())
        return std::nullopt;
    return FileIdentity { file.getFullPathName().toLowerCase() };
}

bool sameFile (const FileIdentity& a, const FileIdentity& b) { return a.path == b.path; }
#else
struct FileIdentity
{
    dev_t device;
    ino_t inode;
};

std::optional<FileIdentity> identityOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return FileIdentity { info.st_dev, info.st_ino };
}

bool sameFile (const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }
#endif

/** What a render may not write over: its inputs, whatever name they are reached by. */
class Inputs
{
public:
    void add (const juce::File& file)
    {
        if (const auto id = identityOf (file))
            ids.push_back (*id);
    }

    bool contains (const juce::File& file) const
    {
        const auto id = identityOf (file);
        return id && std::any_of (ids.begin(), ids.end(), [&] (const auto& other) { return sameFile (other, *id); });
    }

private:
    std::vector<FileIdentity> ids;
};

/** Throws unless `target` may receive a WAV: absent, or (with --force) a regular file that is no input. */
void checkOutput (const juce::File& target, const Inputs& inputs, bool force)
{
#if JUCE_WINDOWS
    if (! target.exists() && ! target.isSymbolicLink())
        return;
    const bool isLink = target.isSymbolicLink();
    const bool isRegular = target.existsAsFile();
#else
    struct stat info {};
    if (::lstat (target.getFullPathName().toRawUTF8(), &info) != 0)
    {
        if (errno == ENOENT)
            return;
        throw Failure { "cannot examine " + target.getFullPathName() };
    }
    const bool isLink = S_ISLNK (info.st_mode);
    const bool isRegular = S_ISREG (info.st_mode);
#endif
    if (isLink)
        throw Failure { target.getFullPathName() + " is a symbolic link: not written over (remove it or choose another name)" };
    if (! isRegular)
        throw Failure { target.getFullPathName() + " is not a regular file: not written over" };
    if (inputs.contains (target))
        throw Failure { target.getFullPathName() + " is one of the input files: not written over" };
    if (! force)
        throw Failure { target.getFullPathName() + " exists: not written over (give --force to replace it)" };
}

/** Moves the finished temporary file to `target`, checking again right before: without --force a
    hard link makes the name only if it is still free, so a file that appeared meanwhile is kept. */
void publish (const juce::File& temporary, const juce::File& target, const Inputs& inputs, bool force)
{
    checkOutput (target, inputs, force);
#if JUCE_WINDOWS
    // Without MOVEFILE_REPLACE_EXISTING the move fails if the name was taken meanwhile.
    if (MoveFileExW (temporary.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     force ? MOVEFILE_REPLACE_EXISTING : 0) != 0)
        return;
    if (! force && target.exists())
        throw Failure { target.getFullPathName() + " exists: not written over (give --force to replace it)" };
    throw Failure { "cannot move the finished file to " + target.getFullPathName() };
#else
    const auto from = temporary.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();
    if (! force)
    {
        if (::link (from, to) == 0)
            return;   // the temporary name goes with the clean-up
        if (errno == EEXIST)
            throw Failure { target.getFullPathName() + " exists: not written over (give --force to replace it)" };
        // A file system without hard links: the check above is the guard.
    }
    if (std::rename (from, to) != 0)
        throw Failure { "cannot move the finished file to " + target.getFullPathName() };
#endif
}

/** Every "*.xml" file below `folder`, sorted, without following symbolic links: a link back into the
    tree would render it again and again, a link out of it renders what was not asked for. */
void collectPresets (const juce::File& folder, juce::Array<juce::File>& presets)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        if (file.isSymbolicLink())
            continue;
        if (entry.isDirectory())
            collectPresets (file, presets);
        else if (file.hasFileExtension ("xml"))
            presets.add (file);
    }
}

//============================================================================== performance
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

/** The tempo a file's microseconds per quarter note stand for: the value with the fewest decimals
    that gives those microseconds back. A file at 90 BPM holds 666667, which is 89.99996 BPM read
    literally, and the engine's whole-BPM sync lengths would then be those of 89 BPM. */
double bpmOfMidiTempo (double microsecondsPerQuarter)
{
    const double exact = 60.0e6 / microsecondsPerQuarter;
    const auto stored = std::llround (microsecondsPerQuarter);
    for (double scale = 1.0; scale <= 1.0e6; scale *= 10.0)
    {
        const double candidate = std::round (exact * scale) / scale;
        if (candidate > 0.0 && std::llround (60.0e6 / candidate) == stored)
            return candidate;
    }
    return exact;
}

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
                p.bpm = bpmOfMidiTempo (m.getTempoSecondsPerQuarterNote() * 1.0e6);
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
    // With --length=0 both messages share the first block, note-on first: the processor gets them
    // as a host would send a zero-length note.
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

/** Holds back quiet output until sound follows it, so the automatic tail can leave out the quiet
    end while every pause between notes is written. */
class QuietHold
{
public:
    QuietHold (int capacity) : held (2, capacity) {}

    int samples() const noexcept { return used; }
    bool fits (int n) const noexcept { return used + n <= held.getNumSamples(); }

    void add (const juce::AudioBuffer<float>& block, int n)
    {
        for (int ch = 0; ch < 2; ++ch)
            held.copyFrom (ch, used, block, ch, 0, n);
        used += n;
    }

    void writeTo (WavWriter& writer, const juce::File& wav)
    {
        if (used > 0 && ! writer.write (held, used))
            throw Failure { "writing " + wav.getFullPathName() + " failed (disk full?)" };
        used = 0;
    }

private:
    juce::AudioBuffer<float> held;
    int used = 0;
};

bool isQuiet (const juce::AudioBuffer<float>& block, int n)
{
    for (int ch = 0; ch < 2; ++ch)
        if (block.getMagnitude (ch, 0, n) >= silenceThreshold)
            return false;
    return true;
}

bool isFinite (const juce::AudioBuffer<float>& block, int n)
{
    for (int ch = 0; ch < 2; ++ch)
        for (const float* s = block.getReadPointer (ch), *end = s + n; s < end; ++s)
            if (! std::isfinite (*s))
                return false;
    return true;
}

/** Renders one preset to one WAV. */
void renderOne (const juce::File& presetPath, const juce::File& wavPath, const Options& o, const Performance& performance,
                const Inputs& inputs)
{
    const auto blob = readStateBlob (presetPath);

    TarnwickAudioProcessor processor;
    juce::String refusal;
    if (! processor.loadState (blob.getData(), static_cast<int> (blob.getSize()), &refusal))
        throw Failure { presetPath.getFullPathName() + ": " + refusal };
    processor.prepareToPlay (o.rate, blockSize);
    TempoPlayHead head (o.bpm.value_or (performance.bpm.value_or (120.0)));
    processor.setPlayHead (&head);

    checkOutput (wavPath, inputs, o.force);   // before the work, so a refusal costs nothing

    const auto lastEvent = static_cast<juce::int64> (std::llround (performance.seconds * o.rate));
    const auto total = lastEvent + static_cast<juce::int64> (std::llround (o.tail.value_or (maximumAutoTailSeconds) * o.rate));
    const auto quietToEnd = static_cast<int> (std::llround (quietSecondsToEnd * o.rate));

    if (! wavPath.getParentDirectory().createDirectory())
        throw Failure { "cannot create the folder " + wavPath.getParentDirectory().getFullPathName() };
    // Hidden and short, whatever the target's name.
    const auto temporary = wavPath.getSiblingFile (".tarnwick-render-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
    struct RemoveOnExit
    {
        juce::File file;
        ~RemoveOnExit() { file.deleteFile(); }
    } cleanup { temporary };

    {
        juce::FileOutputStream stream (temporary);
        WavWriter writer (stream, static_cast<int> (o.rate), o.bits);
        if (! stream.openedOk() || ! writer.ok())
            throw Failure { "cannot write " + wavPath.getFullPathName() };

        ProgressBar progress (presetPath.getFileNameWithoutExtension());
        juce::AudioBuffer<float> buffer (2, blockSize);
        QuietHold quiet (o.tail ? 0 : quietToEnd + blockSize);
        juce::MidiBuffer midi;
        size_t next = 0;
        // The processor takes a block's MIDI at the block's start, so a block ends where the next
        // event is due: every note starts on its own sample.
        for (juce::int64 start = 0; start < total;)
        {
            stopIfInterrupted();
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
            if (! isFinite (buffer, n))
                throw Failure { presetPath.getFullPathName() + ": the patch produced a sample that is not a finite number at "
                                + juce::String (static_cast<double> (start) / o.rate, 3) + " s; no WAV written" };

            if (! o.tail && start >= lastEvent && isQuiet (buffer, n) && quiet.fits (n))
            {
                quiet.add (buffer, n);
                if (quiet.samples() > quietToEnd)
                    break;   // the quiet end is left out
            }
            else
            {
                quiet.writeTo (writer, wavPath);
                if (! writer.write (buffer, n))
                    throw Failure { "writing " + wavPath.getFullPathName() + " failed (disk full?)" };
            }
            start = end;
            progress.update (static_cast<double> (start) / static_cast<double> (total));
        }
        if (! writer.finish() || ! stream.getStatus().wasOk())
            throw Failure { "writing " + wavPath.getFullPathName() + " failed (disk full?)" };
    }
    processor.setPlayHead (nullptr);

    stopIfInterrupted();
    publish (temporary, wavPath, inputs, o.force);
}

int run (const Options& o)
{
    const auto performance = o.midi ? readMidi (*o.midi, o.rate) : singleNote (o);

    Inputs inputs;
    if (o.midi)
        inputs.add (*o.midi);

    if (o.preset)
    {
        inputs.add (*o.preset);
        renderOne (*o.preset, *o.out, o, performance, inputs);
        std::printf ("%s\n", o.out->getFullPathName().toRawUTF8());
        return 0;
    }

    juce::Array<juce::File> presets;
    collectPresets (*o.pack, presets);
    presets.sort();
    if (presets.isEmpty())
        throw Failure { "no presets (*.xml) in " + o.pack->getFullPathName() };
    for (const auto& preset : presets)
        inputs.add (preset);

    int failures = 0;
    for (const auto& preset : presets)
    {
        const auto relative = preset.getRelativePathFrom (*o.pack);
        const auto wav = o.outDir->getChildFile (relative).withFileExtension ("wav");
        try
        {
            renderOne (preset, wav, o, performance, inputs);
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
    // Paths are resolved first, against the real home and working folder.
    Options options;
    try
    {
        const auto arguments = readArguments (argc, argv);
        if (arguments.count ("help") != 0)
        {
            std::printf ("%s", usage);
            return 0;
        }
        if (arguments.empty())
            throw Failure { "nothing to do" };
        options = parseOptions (arguments);
    }
    catch (const Failure& f)
    {
        std::fprintf (stderr, "tarnwick-render: %s\n\n%s", f.message.toRawUTF8(), usage);
        return 2;
    }

    // An interruption is noticed between blocks, so the temporary WAV and home are removed on the
    // way out, as after any other failure.
    for (const int s : interruptions)
        std::signal (s, onInterruption);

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
        catch (const Interrupted&)
        {
            std::fprintf (stderr, "tarnwick-render: interrupted; nothing more written\n");
        }
    }
    privateHome.deleteRecursively();

    if (interruption != 0)
    {
        const int s = interruption;
        std::signal (s, SIG_DFL);
        std::raise (s);
        return 128 + s;
    }
    return result;
}
