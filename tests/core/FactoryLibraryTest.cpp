// The factory library under presets/: its shape, that every file is exactly what the plug-in's own
// save writes, that every preset meets the measures of its category (loudness target, velocity
// range, click, brightness, headroom, tail), that the kit is levelled as one and no two sounds are
// alike, and that the install script adds it to a user's library without overwriting anything.

#include "tests/core/PresetTestSupport.h"
#include "tools/make-presets/PresetFeatures.h"
#include "tools/make-presets/Presets.h"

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

namespace
{
// What a producer expects of each category, on top of the loudness target the library states for
// it (factory::categories()). The thresholds are the goals the library was designed to; the sounds
// clear them with a margin, so that a change of the engine that keeps the sound keeps the test.
struct CategoryRule
{
    const char* category;
    double minVelocityRangeDb;   // max momentary loudness at velocity 127 over that at velocity 1
    double minClickDb;           // RMS above 1 kHz of the first 10 ms at velocity 100; none: no demand
    double minShareAbove2k;      // of the energy of the first second
    double minShareAbove5k;
};

constexpr double none = -1000.0;

// The snares' tone filter closes below 1 kHz at velocity 100 in modes A to E (its envelope part
// follows the amplitude to the power 1.5), so a snare with a pitched body reaches only 5 to 20 % of
// its energy above 2 kHz, through the fold, the rate reducer and the top shelf; the noise snares
// (mode F, the filter floor pushed up by "Tune") reach about 60 %.
const CategoryRule categoryRules[] = {
    { "Kicks - Hard", 20.0, -50.0, 0.0, 0.0 },
    { "Kicks - Soft", 20.0, none, 0.0, 0.0 },
    { "Snares", 20.0, none, 0.03, 0.0 },
    { "Claps", 20.0, none, 0.0, 0.0 },
    { "Hats", 20.0, none, 0.0, 0.40 },
    { "Toms", 20.0, none, 0.0, 0.0 },
    { "Percussion", 20.0, none, 0.0, 0.0 },
    { "Effects", 20.0, none, 0.0, 0.0 },
};

constexpr double loudnessToleranceLu = 2.0;   // of each preset around its category's target
constexpr double librarySpreadLu = 10.0;      // from the quietest preset to the loudest
constexpr double minimumDistanceDb = 4.0;     // between any two presets' spectrograms
constexpr double tailSeconds = 3.0;           // what a render must keep after the note-off

const CategoryRule* ruleFor (const juce::String& category)
{
    for (const auto& rule : categoryRules)
        if (category == rule.category)
            return &rule;
    return nullptr;
}

/** Every factory preset measured from its file, through the plug-in's own state loading. */
const std::vector<preset_features::Features>& measuredLibrary()
{
    static const auto measured = [] {
        std::vector<preset_features::Features> all;
        for (const auto& p : factoryPresets())
            all.push_back (preset_features::measureState (blobOf (readText (p.file))));
        return all;
    }();
    return measured;
}
} // namespace

TEST (FactoryLibraryMeasures, ReadKnownSignalsRight)
{
    const double rate = preset_features::rate;
    const int n = (int) rate;

    // A 1 kHz sine at -23 dBFS in both channels reads -23 LUFS; in one channel 3 dB less.
    const auto sine = measure::sine (1000.0, rate, n, measure::fromDb (-23.0));
    const std::vector<float> silence ((size_t) n, 0.0f);
    EXPECT_NEAR (sound_measures::maxMomentaryLufs (sine, sine, rate), -23.0, 0.1);
    EXPECT_NEAR (sound_measures::maxMomentaryLufs (sine, silence, rate), -26.0, 0.1);
    // The K-weighting: a 25 Hz tone counts far less than the same level at 1 kHz, 4 kHz a little more.
    const auto low = measure::sine (25.0, rate, n, measure::fromDb (-23.0)), high = measure::sine (4000.0, rate, n, measure::fromDb (-23.0));
    EXPECT_LT (sound_measures::maxMomentaryLufs (low, low, rate), -30.0);
    EXPECT_NEAR (sound_measures::maxMomentaryLufs (high, high, rate), -23.0 + 3.4, 0.4);
    // A burst shorter than the window counts over the whole window.
    std::vector<float> burst ((size_t) n, 0.0f);
    std::copy (sine.begin(), sine.begin() + (int) (0.1 * rate), burst.begin());
    EXPECT_NEAR (sound_measures::maxMomentaryLufs (burst, burst, rate), -23.0 - 6.02, 0.2);

    // Energy shares and the click measure on tones either side of their corners.
    const auto tone500 = measure::sine (500.0, rate, n), tone8k = measure::sine (8000.0, rate, n);
    EXPECT_LT (sound_measures::energyShareAbove (tone500, rate, 2000.0, 0, (size_t) n), 0.01);
    EXPECT_GT (sound_measures::energyShareAbove (tone8k, rate, 5000.0, 0, (size_t) n), 0.99);
    EXPECT_NEAR (sound_measures::highPassedRmsDb (tone8k, rate, 1000.0, 0, (size_t) n), -3.01, 0.1);
    EXPECT_LT (sound_measures::highPassedRmsDb (measure::sine (100.0, rate, n), rate, 1000.0, 0, (size_t) n), -60.0);

    // The spectrogram distance ignores level and tells pitch and length apart.
    std::vector<float> loud (tone500), shortTone (tone500);
    for (auto& x : loud)
        x *= 4.0f;
    std::fill (shortTone.begin() + n / 4, shortTone.end(), 0.0f);
    using Gram = sound_measures::ThirdOctaveGram;
    EXPECT_LT (Gram::distance (Gram::of (tone500, rate), Gram::of (loud, rate)), 0.01);
    EXPECT_GT (Gram::distance (Gram::of (tone500, rate), Gram::of (measure::sine (1000.0, rate, n), rate)), 10.0);
    EXPECT_GT (Gram::distance (Gram::of (tone500, rate), Gram::of (shortTone, rate)), 10.0);
}

TEST_F (FactoryLibrary, EveryPresetMeetsTheMeasuresOfItsCategory)
{
    const auto presets = factoryPresets();
    const auto& measured = measuredLibrary();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& p = presets[i];
        const auto& f = measured[i];
        SCOPED_TRACE ((p.category + "/" + p.name).toStdString());
        const auto* rule = ruleFor (p.category);
        ASSERT_NE (rule, nullptr) << "every category has its rule";
        ASSERT_TRUE (f.finite);

        EXPECT_NEAR (f.lufsAt127, factory::loudnessTarget (p.category.toRawUTF8()), loudnessToleranceLu) << "max momentary LUFS at velocity 127";
        EXPECT_LT (f.peakDbAt127, -0.5) << "headroom below 0 dBFS at full velocity";
        EXPECT_GE (f.velocityRangeDb, rule->minVelocityRangeDb) << "velocity 127 against 1";
        EXPECT_GE (f.clickDb, rule->minClickDb) << "energy above 1 kHz in the first 10 ms";
        EXPECT_GE (f.above2k, rule->minShareAbove2k);
        EXPECT_GE (f.above5k, rule->minShareAbove5k);
        EXPECT_LE (f.ringSeconds, tailSeconds) << "60 dB down this long after the note-off";

        EXPECT_LT (f.dcRatio, 0.02) << "no DC offset";
        EXPECT_GT (f.decaySeconds, 0.02);
        EXPECT_LT (f.decaySeconds, 2.5) << "a drum, not a drone";
        if (p.category.startsWith ("Kicks"))
            EXPECT_LT (f.centroidHz, 500.0);
        if (p.category == "Hats")
            EXPECT_GT (f.centroidHz, 1500.0);
    }
}

TEST_F (FactoryLibrary, IsLevelledAsOneKitAndNoTwoPresetsSoundAlike)
{
    const auto presets = factoryPresets();
    const auto& measured = measuredLibrary();
    ASSERT_EQ (measured.size(), presets.size());

    const auto [quietest, loudest] = std::minmax_element (measured.begin(), measured.end(), [] (const auto& a, const auto& b) { return a.lufsAt127 < b.lufsAt127; });
    EXPECT_LE (loudest->lufsAt127 - quietest->lufsAt127, librarySpreadLu)
        << presets[(size_t) (loudest - measured.begin())].name << " against " << presets[(size_t) (quietest - measured.begin())].name;

    // Kicks lead the kit, effects may sit lower.
    for (const auto& c : factory::categories())
        EXPECT_LE (c.targetLufs, factory::loudnessTarget ("Kicks - Hard")) << c.name;

    for (size_t i = 0; i < presets.size(); ++i)
        for (size_t j = i + 1; j < presets.size(); ++j)
            EXPECT_GE (preset_features::distance (measured[i], measured[j]), minimumDistanceDb)
                << presets[i].category << "/" << presets[i].name << " and " << presets[j].category << "/" << presets[j].name;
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
