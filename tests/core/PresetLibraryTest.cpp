// The preset library on disk: folders, listing and order, save/load/delete, stepping, the default
// preset at construction, and names or files that must not reach the file system.

#include "tests/core/PresetTestSupport.h"
#include "tests/support/ProcessorHarness.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace preset_test;

namespace
{
/** A preset file as the plug-in itself writes it, with Tune at `tune` and the given name inside. */
juce::String savedPresetText (float tune, const juce::String& nameInside)
{
    // Constructing a processor may itself load a preset that is already on disk, so Tune and the
    // name have to be set afterwards. The other parameters keep whatever construction left in
    // them.
    TarnwickAudioProcessor writer;
    testing_support::setParameter (writer, ParameterIndex::Tune, tune);
    writer.changeProgramName (0, nameInside);
    return xmlTextOf (stateOf (writer));
}

// The file name and the name inside are separate arguments, so a test can tell which of the two
// the processor shows. The file is written directly, without going through savePreset.
void writePreset (const juce::String& category, const juce::String& fileName, float tune, const juce::String& nameInside)
{
    // An empty category stands for the preset root itself, as it does for listPresets and
    // loadPreset.
    const auto folder = category.isEmpty() ? getPresetRoot() : getPresetRoot().getChildFile (category);
    writeText (folder.getChildFile (fileName + ".xml"), savedPresetText (tune, nameInside));
}

float tuneOf (TarnwickAudioProcessor& p) { return p.getParameter (ParameterIndex::Tune).get(); }
// Parameters store values snapped to steps of 0.0001. Passing the expected literal through the
// same range lets the tests compare floats with EXPECT_EQ.
float snapped (float v) { return juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f).snapToLegalValue (v); }
} // namespace

// Adds nothing to DataFolderTest but the suite name under which the tests below are registered.
class PresetLibrary : public DataFolderTest {};

TEST_F (PresetLibrary, FoldersAreMakerThenProductThenPresetRoot)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (juce::File (getDataFolder()), appData.getChildFile ("Quillon Works").getChildFile ("Tarnwick"));
    EXPECT_EQ (getPresetRoot(), juce::File (getDataFolder()).getChildFile ("Presets"));
    // Has to come before ensureFolders(): it shows that the two path functions above only compute
    // paths and create nothing.
    ASSERT_FALSE (appData.getChildFile ("Quillon Works").exists());
    ensureFolders();
    EXPECT_TRUE (getPresetRoot().isDirectory());
}

TEST_F (PresetLibrary, FreshInstanceWithoutPresetsKeepsDefaultsAndPlaceholderName)
{
    for (const bool makeEmptyRoot : { false, true })
    {
        SCOPED_TRACE (makeEmptyRoot ? "empty root" : "no root");
        // Each round starts from an empty folder, so that the two cases, root missing and root
        // present but empty, do not depend on their order.
        clean();
        if (makeEmptyRoot)
            ensureFolders();
        TarnwickAudioProcessor processor;
        EXPECT_EQ (valuesOf (processor), defaultValues());
        EXPECT_EQ (processor.getProgramName (0), "-----");
        EXPECT_EQ (processor.currentCategory, "");
    }
}

TEST_F (PresetLibrary, DefaultPresetAndItsFallbackInCaseIgnoringOrder)
{
    struct Case
    {
        const char* what;
        bool withDefault;
        const char* damaged;   // a file written over with a refused document, or ""
        float expectedTune;
        const char* expectedName;
    };
    // Without the default, categories sort as "a", "B" and presets in "a" as "Alpha", "zeta", so
    // a/Alpha with 0.2 comes first. A case-sensitive sort would put "B" first and give 0.1.
    const Case cases[] = {
        { "the default preset wins over any order", true, "", 0.9f, "Berlin Inside" },
        { "without it: first preset of the first category, ignoring case", false, "", 0.2f, "Alpha Inside" },
        { "a damaged default: the first preset that loads", true, "Kicks - Hard/Berlin Club Kick", 0.2f, "Alpha Inside" },
        { "the first one damaged too: the next that loads", true, "a/Alpha", 0.3f, "a-zeta" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clean();
        // Written before the "a" presets, so creation order would not give the expected result
        // either.
        writePreset ("B", "Aardvark", 0.1f, "B-Aardvark");
        writePreset ("a", "zeta", 0.3f, "a-zeta");
        writePreset ("a", "Alpha", 0.2f, "Alpha Inside");
        if (c.withDefault)
            writePreset ("Kicks - Hard", "Berlin Club Kick", 0.9f, "Berlin Inside");
        // Any non-empty value damages the default preset by cutting off its last 20 characters.
        // "a/Alpha" also overwrites the first fallback with a document that uses an undeclared
        // entity, which leaves a/zeta with 0.3 as the next that loads.
        if (juce::String (c.damaged).isNotEmpty())
        {
            // Both damaged: the default, and the one the fallback would take first.
            writeText (presetPath ("Kicks - Hard", "Berlin Club Kick"), savedPresetText (0.9f, "Cut").dropLastCharacters (20));
            if (juce::String (c.damaged) == "a/Alpha")
                writeText (presetPath ("a", "Alpha"), "<?xml version=\"1.0\"?><Tarnwick>&bad;</Tarnwick>");
        }

        // The loading under test happens in this constructor, so all files have to be in place by
        // now.
        TarnwickAudioProcessor processor;
        EXPECT_EQ (tuneOf (processor), snapped (c.expectedTune));
        // The name comes from inside the file: "Alpha Inside", not "Alpha".
        EXPECT_EQ (processor.getProgramName (0), c.expectedName);
        EXPECT_EQ (processor.currentCategory, "") << "construction never picks a category";
    }
}

TEST_F (PresetLibrary, ListingsSortIgnoringCaseAndShowOnlyWhatCanBeLoaded)
{
    for (const auto* name : { "b", "C", "A", "Vol. 2" })
        getPresetRoot().getChildFile (name).createDirectory();
    getPresetRoot().getChildFile ("not a folder.xml").create();
    getPresetRoot().getChildFile ("Colon: name").createDirectory();   // legal here, refused elsewhere

    // A case-sensitive sort would put "b" last. The loose file is no category, and "Colon: name"
    // is left out because a colon is not allowed in a plain name.
    EXPECT_EQ (listCategories(), juce::StringArray ({ "A", "b", "C", "Vol. 2" }));

    const auto vol = getPresetRoot().getChildFile ("Vol. 2");
    writePreset ("Vol. 2", "snare", 0.4f, "snare");
    writePreset ("Vol. 2", "Clap", 0.6f, "Clap");
    vol.getChildFile ("folder.xml").createDirectory();                 // a folder is no preset
    vol.getChildFile ("readme.txt").create();
    vol.getChildFile (".snare.xml.1a2b.tmp").create();                 // what a crashed save leaves
    vol.getChildFile ("Sub").getChildFile ("deep.xml").create();       // not recursive
    ::mkfifo (vol.getChildFile ("pipe.xml").getFullPathName().toRawUTF8(), 0600);
    // createSymbolicLink is called on the target, so dangling.xml is the link and "gone" the file
    // that does not exist.
    vol.getChildFile ("gone").createSymbolicLink (vol.getChildFile ("dangling.xml"), true);
    // One byte above the limit, so the size alone keeps it out of the list.
    writeText (vol.getChildFile ("huge.xml"), juce::String::repeatedString (" ", (int) maximumPresetFileBytes + 1));
    writeText (vol.getChildFile (" .xml"), savedPresetText (0.5f, " "));   // a blank name
    EXPECT_EQ (listPresets ("Vol. 2"), juce::StringArray ({ "Clap", "snare" }));

    // Every category and preset listed loads under the name it is listed with.
    TarnwickAudioProcessor processor;
    for (const auto& category : listCategories())
        for (const auto& preset : listPresets (category))
        {
            SCOPED_TRACE ((category + "/" + preset).toStdString());
            EXPECT_TRUE (processor.loadPreset (category, preset));
            // Holds because these files were written with the same name inside as outside; a
            // renamed file would show its inner name.
            EXPECT_EQ (processor.getProgramName (0), preset);
        }
    // The loops follow listing order, so the last preset loaded is "snare" in "Vol. 2", with Tune
    // at 0.4.
    EXPECT_EQ (tuneOf (processor), snapped (0.4f));

    EXPECT_TRUE (listPresets ("Missing").isEmpty());
    // ".." exists as a folder but is not a plain name, so it lists as empty, like a missing
    // category.
    EXPECT_TRUE (listPresets ("..").isEmpty());
}

TEST_F (PresetLibrary, SaveWritesExactlyTheStateTextAndLoadRestoresIt)
{
    TarnwickAudioProcessor processor;
    testing_support::setParameter (processor, ParameterIndex::Decay, 0.25f);
    processor.changeProgramName (0, "Deep One");
    // Taken before saving, so the file is compared with the state as it was and not with anything
    // the save might change.
    const auto expectedText = xmlTextOf (stateOf (processor));

    ASSERT_TRUE (processor.savePreset ("New Category", "Deep One"));
    const auto file = presetPath ("New Category", "Deep One");
    ASSERT_TRUE (file.existsAsFile()) << "the missing category folder is created";
    // The raw bytes are read so that no line ending or encoding is converted before the
    // comparison.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), expectedText);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file left behind";

    TarnwickAudioProcessor other;
    EXPECT_TRUE (other.loadPreset ("New Category", "Deep One"));
    EXPECT_EQ (valuesOf (other), valuesOf (processor));
    EXPECT_EQ (other.getProgramName (0), "Deep One");
    EXPECT_EQ (other.currentCategory, "") << "loading never sets the category";
}

TEST_F (PresetLibrary, SavingAnExistingNameOverwritesIt)
{
    TarnwickAudioProcessor processor;
    testing_support::setParameter (processor, ParameterIndex::Tune, 0.2f);
    ASSERT_TRUE (processor.savePreset ("Kit", "Same"));
    testing_support::setParameter (processor, ParameterIndex::Tune, 0.7f);
    ASSERT_TRUE (processor.savePreset ("Kit", "Same"));
    // The second save replaces the file; the list still has one entry, and the load below finds
    // the later value 0.7.
    EXPECT_EQ (listPresets ("Kit"), juce::StringArray ({ "Same" }));

    TarnwickAudioProcessor other;
    ASSERT_TRUE (other.loadPreset ("Kit", "Same"));
    EXPECT_EQ (tuneOf (other), snapped (0.7f));
}

TEST_F (PresetLibrary, FailedWriteLeavesTheOldPresetWhole)
{
    // A full disk, reproduced with a file-size limit (which even a privileged user cannot write past).
    TarnwickAudioProcessor processor;
    testing_support::setParameter (processor, ParameterIndex::Tune, 0.2f);
    ASSERT_TRUE (processor.savePreset ("Kit", "Precious"));
    const auto file = presetPath ("Kit", "Precious");
    const auto before = readText (file);

    testing_support::setParameter (processor, ParameterIndex::Tune, 0.8f);
    processor.changeProgramName (0, "Precious");
    rlimit old {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and that is what savePreset has to report.
    auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit is copied from the old one, since an
    // unprivileged process could not raise it again.
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit is restored. The limit holds for the
    // whole process, and a failing ASSERT here would return with it still in place.
    const bool saved = processor.savePreset ("Kit", "Precious");
    ::setrlimit (RLIMIT_FSIZE, &old);
    // Restored after the limit, so there is no moment when the small limit meets the default
    // signal action.
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (saved) << "a write that did not complete is reported";
    EXPECT_EQ (readText (file), before) << "the old preset is untouched";
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary left behind";
}

TEST_F (PresetLibrary, NamesThatAreNotPlainDoNothing)
{
    // The 252 characters plus ".xml" make 256 bytes, one more than the usual file name limit of
    // 255.
    const juce::String badNames[] = {
        "", ".", "..", "a/b", "a\\b", "../Outside", "..\\Outside", "/abs", "tab\there", "nl\nhere",
        juce::String::charToString (0x7f), "a:b", "a*b", "a?b", "a|b", "a<b>", "q\"q",
        juce::String::repeatedString ("x", 252),   // with ".xml", longer than a file name may be
        " ", "   ",                                 // blank: saved, it would read back as ""
    };
    writePreset ("Kit", "Keep", 0.3f, "Keep");
    ensureFolders();
    // Both snapshots are taken after the fixture files are written and before the first refused
    // call. The second covers names such as "../Outside" that point out of the folder.
    const auto dataBefore = snapshot (dataFolder());
    const auto outsideBefore = filesOutsideDataFolder();

    TarnwickAudioProcessor processor;
    processor.changeProgramName (0, "Unchanged");
    for (const auto& bad : badNames)
    {
        SCOPED_TRACE (("'" + bad + "'").toStdString());
        EXPECT_FALSE (isPlainName (bad));
        EXPECT_FALSE (processor.savePreset ("Kit", bad));
        EXPECT_FALSE (processor.savePreset (bad, "Name"));
        EXPECT_FALSE (processor.loadPreset ("Kit", bad));
        // An empty category is skipped here because it means the preset root, which loadPreset
        // accepts. savePreset above refuses it all the same.
        if (bad.isNotEmpty())
            EXPECT_FALSE (processor.loadPreset (bad, "Keep"));
        EXPECT_EQ (processor.getProgramName (0), "Unchanged");
    }
    EXPECT_EQ (snapshot (dataFolder()), dataBefore) << "nothing created, changed or deleted";
    EXPECT_EQ (filesOutsideDataFolder(), outsideBefore);

    // The names go through fromUTF8 because juce::String expects plain ASCII from a char pointer.
    // Dots, a leading dot, commas and "&" are all accepted.
    for (const char* good : { "Kick 1", "Vol. 2", "\xc3\xbcmlaut & co", ".hidden", "a,b;c#@^" })
        EXPECT_TRUE (isPlainName (juce::String::fromUTF8 (good))) << good;

    // The check and the save agree: the longest names it accepts (in bytes, also of two-byte
    // characters) save and load back under the same name.
    for (const auto& longest : { juce::String::repeatedString ("x", maximumNameBytes),
                                 juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), maximumNameBytes / 2) })
    {
        ASSERT_TRUE (isPlainName (longest));
        // One more two-byte character is over the limit in both cases. Even with an odd limit,
        // where the two-byte string falls one byte short, it ends one byte above.
        EXPECT_FALSE (isPlainName (longest + juce::String::fromUTF8 ("\xc3\xa9")));
        // Saving writes the program name into the file, and loading brings it back. Setting
        // "Other" in between shows that the name really came from the file.
        processor.changeProgramName (0, longest);
        EXPECT_TRUE (processor.savePreset ("Kit", longest)) << longest.getNumBytesAsUTF8() << " bytes";
        processor.changeProgramName (0, "Other");
        EXPECT_TRUE (processor.loadPreset ("Kit", longest));
        EXPECT_EQ (processor.getProgramName (0), longest);
        EXPECT_TRUE (listPresets ("Kit").contains (longest));
    }
}

TEST_F (PresetLibrary, DeleteRemovesOnlyTheCurrentPresetFile)
{
    writePreset ("Kit", "One", 0.1f, "One");
    writePreset ("Kit", "Two", 0.2f, "Two");
    ensureFolders();
    TarnwickAudioProcessor processor;
    // Set by hand because loading never sets the category. The delete finds its file from this
    // category and the program name.
    processor.currentCategory = "Kit";
    ASSERT_TRUE (processor.loadPreset ("Kit", "One"));
    EXPECT_TRUE (processor.deleteCurrentPreset());
    EXPECT_EQ (listPresets ("Kit"), juce::StringArray ({ "Two" }));
    EXPECT_EQ (processor.getProgramName (0), "One") << "name and category stay";
    EXPECT_EQ (processor.currentCategory, "Kit");
    // The name still reads "One", so the second call looks for the same file and finds nothing.
    EXPECT_FALSE (processor.deleteCurrentPreset()) << "already gone";

    // A loaded state can carry any name: it must never lead the delete out of the category.
    const auto settings = dataFolder().getChildFile ("Settings.json");
    // Lies outside the category folder and has to survive the hostile names below, which are set
    // as the program name just as a loaded state could set them.
    writeText (settings, "{}");
    for (const juce::String hostile : { "../../Settings", "../Settings.json", "/etc/passwd", "" })
    {
        SCOPED_TRACE (hostile.toStdString());
        processor.changeProgramName (0, hostile);
        EXPECT_FALSE (processor.deleteCurrentPreset());
    }
    EXPECT_TRUE (settings.existsAsFile());
    EXPECT_EQ (listPresets ("Kit"), juce::StringArray ({ "Two" }));
}

TEST_F (PresetLibrary, StepsWrapAndStartOverWhenTheCurrentNameIsNotListed)
{
    for (const auto* n : { "b", "C", "A" })
        writePreset ("Kit", n, 0.5f, n);

    struct Case
    {
        const char* current;
        const char* next;
        const char* previous;
    };
    // The sorted list is A, b, C. Stepping past either end wraps, so before "A" comes "C". A name
    // that is not listed gives the first entry in both directions, not the last one for previous.
    const Case cases[] = {
        { "A", "b", "C" }, { "b", "C", "A" }, { "C", "A", "b" },
        { "a", "A", "A" },          // matching is case-sensitive: not found, so the first entry
        { "", "A", "A" }, { "Gone", "A", "A" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        EXPECT_EQ (nextPresetName ("Kit", c.current), c.next);
        EXPECT_EQ (previousPresetName ("Kit", c.current), c.previous);
    }
    // No such folder was created. An empty string is the answer when there is nothing to step to,
    // and loadPreset refuses it as a name.
    EXPECT_EQ (nextPresetName ("Empty", "A"), "");
    EXPECT_EQ (previousPresetName ("Empty", "A"), "");
}

TEST_F (PresetLibrary, SteppingFromTheInitialEmptyCategoryLooksInTheRootOnly)
{
    writePreset ("Kit", "Only", 0.6f, "Only");
    TarnwickAudioProcessor processor;   // loads Kit/Only as the fallback, category stays ""
    ASSERT_EQ (processor.getProgramName (0), "Only");
    // "Only" lies in "Kit", but the empty category lists the root alone, without descending into
    // folders, so there is no next preset.
    const auto next = nextPresetName (processor.currentCategory, processor.getProgramName (0));
    EXPECT_EQ (next, "");
    EXPECT_FALSE (processor.loadPreset (processor.currentCategory, next)) << "no hidden \".xml\" is looked for";
    EXPECT_EQ (processor.getProgramName (0), "Only");

    writePreset ("", "In Root", 0.1f, "In Root");
    // "Only" is not listed in the root, so stepping starts over at the first entry there.
    EXPECT_EQ (nextPresetName ("", "Only"), "In Root");
    EXPECT_TRUE (processor.loadPreset ("", "In Root"));
}

TEST_F (PresetLibrary, RenamedFileShowsTheNameInsideAndSteppingStartsOver)
{
    writePreset ("Kit", "Alpha", 0.1f, "Alpha");
    writePreset ("Kit", "Renamed", 0.4f, "Old Name");
    TarnwickAudioProcessor processor;
    processor.currentCategory = "Kit";
    ASSERT_TRUE (processor.loadPreset ("Kit", "Renamed"));
    EXPECT_EQ (processor.getProgramName (0), "Old Name");
    // The list is made from file names and so has no "Old Name". The lookup fails and gives the
    // first entry.
    EXPECT_EQ (nextPresetName ("Kit", processor.getProgramName (0)), "Alpha");
}

TEST_F (PresetLibrary, FilesThatAreNoPresetLoadSafely)
{
    struct Case
    {
        const char* what;
        // Creates the odd file at the given path. Its parent folder already exists by then, which
        // mkfifo and the links need.
        std::function<void (const juce::File&)> make;
        bool listed;   // whether listPresets shows it; loadPreset refuses every one of them
    };
    // Listing goes by file type and size, not by content, so broken text is still listed and
    // refused only on loading. The pipe and the device link must not be read at all: opening a
    // pipe without a writer blocks, and /dev/zero never ends.
    const Case cases[] = {
        { "not XML", [] (const juce::File& f) { writeText (f, "just words"); }, true },
        { "empty file", [] (const juce::File& f) { f.create(); }, true },
        { "root of another plug-in", [] (const juce::File& f) { writeText (f, presetXml ({ { "Tune", "0.9" } }, "Before", "Other")); }, true },
        { "cut in half", [] (const juce::File& f) { const auto t = savedPresetText (0.9f, "Cut"); writeText (f, t.substring (0, t.length() / 2)); }, true },
        { "larger than any preset", [] (const juce::File& f) {
              writeText (f, presetXml ({ { "Tune", "0.9" } }, juce::String::repeatedString ("x", (int) maximumPresetFileBytes))); }, false },
        { "a pipe", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); }, false },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); }, false },
        { "a link to a device", [] (const juce::File& f) { juce::File ("/dev/zero").createSymbolicLink (f, true); }, false },
        { "a dangling link", [] (const juce::File& f) { f.getSiblingFile ("gone").createSymbolicLink (f, true); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clean();
        ensureFolders();
        const auto file = presetPath ("Odd", "File");
        file.getParentDirectory().createDirectory();
        c.make (file);

        // Construction already meets the odd file while it looks for a preset to start with, and
        // has to come through that too. Tune and the name are set afterwards so that only the
        // explicit load could change them.
        TarnwickAudioProcessor processor;
        testing_support::setParameter (processor, ParameterIndex::Tune, 0.25f);
        // The file with the foreign root carries "Before" as its inner name too, because a refused
        // foreign document can still hand over its name, as the next test shows.
        processor.changeProgramName (0, "Before");
        EXPECT_EQ (listPresets ("Odd").contains ("File"), c.listed);
        // Receives the reason for the refusal, which has to be filled in for every case.
        juce::String refusal;
        EXPECT_FALSE (processor.loadPreset ("Odd", "File", &refusal));
        EXPECT_TRUE (refusal.isNotEmpty());
        EXPECT_EQ (tuneOf (processor), snapped (0.25f));
        EXPECT_EQ (processor.getProgramName (0), "Before");
    }
}

TEST_F (PresetLibrary, ForeignRootWithANameChangesOnlyTheName)
{
    writeText (presetPath ("Kit", "Foreign"), presetXml ({ { "Tune", "0.9" } }, "Borrowed", "SomethingElse"));
    TarnwickAudioProcessor processor;
    // Set after construction, which may already have met this file, so the final check compares
    // with a known value.
    testing_support::setParameter (processor, ParameterIndex::Tune, 0.25f);
    EXPECT_FALSE (processor.loadPreset ("Kit", "Foreign")) << "no state of this plug-in";
    // The return value speaks for the parameters only: false here still goes with a changed name,
    // so a caller cannot take it to mean that nothing happened.
    EXPECT_EQ (processor.getProgramName (0), "Borrowed");
    EXPECT_EQ (tuneOf (processor), snapped (0.25f));
}
