// The factory library under presets/: its shape, that every file is exactly what the plug-in's own
// save writes, that every preset plays clean audio, that no two sound alike, and that the install
// script adds it to a user's library without overwriting anything.

#include "tests/core/PresetTestSupport.h"
#include "tools/make-presets/PresetFeatures.h"

#include <set>

using namespace preset_test;

namespace
{
juce::File factoryRoot() { return juce::File (TARNWICK_SOURCE_DIR).getChildFile ("presets"); }

struct FactoryPreset
{
    juce::String category, name;
    juce::File file;
};

std::vector<FactoryPreset> factoryPresets()
{
    std::vector<FactoryPreset> all;
    for (const auto& folder : juce::RangedDirectoryIterator (factoryRoot(), false, "*", juce::File::findDirectories))
        for (const auto& entry : juce::RangedDirectoryIterator (folder.getFile(), false, "*.xml", juce::File::findFiles))
            all.push_back ({ folder.getFile().getFileName(), entry.getFile().getFileNameWithoutExtension(), entry.getFile() });
    std::sort (all.begin(), all.end(), [] (const auto& a, const auto& b) { return a.file < b.file; });
    return all;
}

/** Installs the factory library into this test's preset root the way a user gets it. */
void installFactoryLibrary()
{
    ensureFolders();
    for (const auto& p : factoryPresets())
    {
        const auto target = getPresetRoot().getChildFile (p.category).getChildFile (p.file.getFileName());
        target.getParentDirectory().createDirectory();
        ASSERT_TRUE (p.file.copyFileTo (target));
    }
}
} // namespace

class FactoryLibrary : public DataFolderTest {};

TEST_F (FactoryLibrary, HasTheCategoriesAndTheDefaultKick)
{
    const auto presets = factoryPresets();
    std::set<juce::String> categories;
    for (const auto& p : presets)
    {
        categories.insert (p.category);
        EXPECT_TRUE (isPlainName (p.category) && presetFile (p.category, p.name) != juce::File()) << p.file.getFullPathName();
    }
    EXPECT_GE (presets.size(), 48u);
    EXPECT_GE (categories.size(), 8u);
    for (const auto* c : { "Kicks - Hard", "Kicks - Soft", "Snares", "Hats", "Toms", "Claps", "Percussion", "Effects" })
        EXPECT_EQ (categories.count (c), 1u) << c;
    EXPECT_TRUE (factoryRoot().getChildFile ("Kicks - Hard").getChildFile ("Berlin Club Kick.xml").existsAsFile());

    // Installed, it is what a fresh instance starts with.
    installFactoryLibrary();
    TarnwickAudioProcessor processor;
    EXPECT_EQ (processor.getProgramName (0), "Berlin Club Kick");
    EXPECT_NE (valuesOf (processor), defaultValues());
}

TEST_F (FactoryLibrary, EveryFileIsExactlyWhatTheUsersSaveWrites)
{
    installFactoryLibrary();
    for (const auto& p : factoryPresets())
    {
        SCOPED_TRACE (p.file.getFullPathName().toStdString());
        TarnwickAudioProcessor processor;
        ASSERT_TRUE (processor.loadPreset (p.category, p.name));
        EXPECT_EQ (processor.getProgramName (0), p.name) << "the name inside is the file's name";
        ASSERT_TRUE (processor.savePreset ("Resaved", p.name));
        EXPECT_EQ (readText (presetPath ("Resaved", p.name)), readText (p.file));
    }
}

TEST_F (FactoryLibrary, EveryPresetPlaysFiniteAudioBelowFullScaleWithoutOffset)
{
    installFactoryLibrary();
    for (const auto& p : factoryPresets())
    {
        SCOPED_TRACE (p.file.getFullPathName().toStdString());
        TarnwickAudioProcessor processor;
        ASSERT_TRUE (processor.loadPreset (p.category, p.name));
        const auto [left, right] = preset_features::renderHit (processor);
        const auto f = preset_features::measureHit (left, right);
        ASSERT_TRUE (f.finite);
        EXPECT_LT (f.peakDb, -0.5) << "headroom below 0 dBFS";
        EXPECT_GT (f.peakDb, -20.0) << "loud enough to use";
        EXPECT_LT (f.dcRatio, 0.02) << "no DC offset";
        EXPECT_GT (f.decaySeconds, 0.02);
        EXPECT_LT (f.decaySeconds, 2.5) << "a drum, not a drone";
    }
}

TEST_F (FactoryLibrary, NoTwoPresetsSoundAlike)
{
    installFactoryLibrary();
    const auto presets = factoryPresets();
    std::vector<preset_features::Features> features;
    for (const auto& p : presets)
    {
        TarnwickAudioProcessor processor;
        ASSERT_TRUE (processor.loadPreset (p.category, p.name));
        const auto [left, right] = preset_features::renderHit (processor);
        features.push_back (preset_features::measureHit (left, right));
    }

    // One unit is an octave of spectral centroid or a doubling of decay time (see signature()).
    constexpr double minimumDistance = 0.25;
    for (size_t i = 0; i < presets.size(); ++i)
        for (size_t j = i + 1; j < presets.size(); ++j)
            EXPECT_GE (preset_features::distance (features[i], features[j]), minimumDistance)
                << presets[i].category << "/" << presets[i].name << " and " << presets[j].category << "/" << presets[j].name;

    // The categories are what they say: kicks low, hats high.
    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name.toStdString());
        if (presets[i].category.startsWith ("Kicks"))
            EXPECT_LT (features[i].centroidHz, 500.0);
        if (presets[i].category == "Hats")
            EXPECT_GT (features[i].centroidHz, 1500.0);
    }
}

TEST_F (FactoryLibrary, InstallScriptAddsTheLibraryAndKeepsTheUsersFiles)
{
    ensureFolders();
    const auto mine = getPresetRoot().getChildFile ("Kicks - Hard").getChildFile ("Berlin Club Kick.xml");
    writeText (mine, "my own edit");
    const auto other = getPresetRoot().getChildFile ("Mine").getChildFile ("Keep.xml");
    writeText (other, "mine");

    juce::ChildProcess script;
    ASSERT_TRUE (script.start (juce::StringArray { "/bin/sh", juce::File (TARNWICK_SOURCE_DIR).getChildFile ("scripts/install-presets").getFullPathName(),
                                                   getPresetRoot().getFullPathName() }));
    const auto output = script.readAllProcessOutput();
    ASSERT_TRUE (script.waitForProcessToFinish (60000));
    EXPECT_EQ (script.getExitCode(), 0u) << output;

    EXPECT_EQ (readText (mine), "my own edit") << "an existing file is never overwritten";
    EXPECT_EQ (readText (other), "mine");
    size_t installed = 0;
    for (const auto& p : factoryPresets())
        if (p.file.getFileName() != "Berlin Club Kick.xml")
        {
            const auto target = getPresetRoot().getChildFile (p.category).getChildFile (p.file.getFileName());
            installed += readText (target) == readText (p.file) ? 1 : 0;
        }
    EXPECT_EQ (installed, factoryPresets().size() - 1);
    EXPECT_EQ (getPresetRoot().getChildFile ("Snares").getNumberOfChildFiles (juce::File::findFiles, "*.installing"), 0);
}
