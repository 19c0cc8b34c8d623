// scripts/install-presets puts the host presets where hosts look (here: private folders given
// through its environment), and never replaces a file that is already there: a user's own
// .vstpreset of a factory name, or anything in the LV2 folder.

#include "host/HostSupport.h"

#include <gtest/gtest.h>

namespace
{
// The exit code starts at 1, so a shell that never starts reads as a failed run and the caller's
// check for 0 stops the test.
struct Run
{
    juce::String output;
    juce::uint32 exitCode = 1;
};

// Runs the script through a shell, with every destination under `home`: two folders by environment
// variable, and `root` as the script's argument. The single quotes keep a path containing spaces
// in one piece.
Run installPresets (const juce::File& home)
{
    const auto script = juce::File (TARNWICK_SOURCE_DIR).getChildFile ("scripts/install-presets").getFullPathName();
    const auto command = "env TARNWICK_BUILD_DIR='" TARNWICK_BINARY_DIR "'"
                         " TARNWICK_VST3_PRESETS='" + home.getChildFile ("vst3").getFullPathName() + "'"
                         " TARNWICK_LV2_DIR='" + home.getChildFile ("lv2").getFullPathName() + "'"
                         " /bin/sh '" + script + "' '" + home.getChildFile ("root").getFullPathName() + "'";
    juce::ChildProcess process;
    Run run;
    if (process.start (juce::StringArray { "/bin/sh", "-c", command }))
    {
        // The output is read to its end before the wait, so a child with much to say cannot block
        // on a full pipe. The exit code is asked for only after that wait.
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = process.getExitCode();
    }
    return run;
}

// Deletes the folder when the test leaves its scope, which includes the early return of a failed
// ASSERT. The name must be one that does not exist yet, because the destructor removes everything
// under it.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tarnwick-install-test", "", false);
};

// A file that cannot be read makes this false, so a missing target counts as not installed.
bool sameContent (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}
} // namespace

TEST (InstallHostPresets, InstallsEveryFileOnceAndKeepsTheUsersOwn)
{
    const auto built = host_support::hostPresets;
    if (! built.getChildFile ("VST3").isDirectory())
        GTEST_SKIP() << "no host presets (tools not built)";

    const ScratchFolder scratch;
    const auto& home = scratch.folder;
    // The ScratchFolder constructor drops the result of createDirectory, so a failure has to be
    // caught here.
    ASSERT_TRUE (home.isDirectory());
    // Both files are planted before the first run, at paths where the script would put files of
    // its own. Their texts differ from the built files, so an overwrite would show.
    const auto mine = home.getChildFile ("vst3/Claps/Classic Clap.vstpreset");
    ASSERT_TRUE (mine.getParentDirectory().createDirectory());
    ASSERT_TRUE (mine.replaceWithText ("my own preset"));
    const auto myManifest = home.getChildFile ("lv2/Tarnwick-Presets.lv2/manifest.ttl");
    ASSERT_TRUE (myManifest.getParentDirectory().createDirectory());
    ASSERT_TRUE (myManifest.replaceWithText ("# edited"));

    const auto first = installPresets (home);
    ASSERT_EQ (first.exitCode, 0u) << first.output;

    EXPECT_EQ (mine.loadFileAsString(), "my own preset");
    EXPECT_EQ (myManifest.loadFileAsString(), "# edited");

    int installed = 0, files = 0;
    for (const auto& [from, to] : { std::pair { built.getChildFile ("VST3"), home.getChildFile ("vst3") },
                                    std::pair { built.getChildFile ("LV2/Tarnwick-Presets.lv2"), home.getChildFile ("lv2/Tarnwick-Presets.lv2") } })
        for (const auto& file : from.findChildFiles (juce::File::findFiles, true))
        {
            const auto target = to.getChildFile (file.getRelativePathFrom (from));
            // The two planted files differ from the built ones on purpose, so they are left out of
            // both counts.
            if (target == mine || target == myManifest)
                continue;
            ++files;
            installed += sameContent (file, target) ? 1 : 0;
        }
    // With empty build folders the comparison below would pass as 0 == 0.
    EXPECT_GT (files, 0);
    EXPECT_EQ (installed, files) << first.output;
    EXPECT_TRUE (home.getChildFile ("root/Claps/Classic Clap.xml").existsAsFile()) << "and the library itself";
    EXPECT_EQ (home.findChildFiles (juce::File::findFiles, true, "*.installing").size(), 0);

    // A second run finds everything in place and changes nothing.
    const auto second = installPresets (home);
    ASSERT_EQ (second.exitCode, 0u) << second.output;
    int reports = 0;
    for (const auto& line : juce::StringArray::fromLines (second.output))
        if (line.contains (" installed, "))
        {
            ++reports;
            EXPECT_TRUE (line.startsWith ("install-presets: 0 installed")) << line;
        }
    // Without this count the loop would also pass when no line of the output matched.
    EXPECT_EQ (reports, 3) << second.output;
    EXPECT_EQ (mine.loadFileAsString(), "my own preset");
}
