// Seeded mutation of real blobs, preset files and settings files. Whatever arrives: no crash or
// hang, every parameter finite and in range, the output finite, the scaling a menu value, no file
// outside the data folder touched and no other preset lost.

#include "tests/core/PresetTestSupport.h"
#include "tests/support/ProcessorHarness.h"

#include <functional>
#include <random>

using namespace preset_test;

namespace
{
using Random = std::mt19937;

// Gives 0 to n - 1. An empty range gives 0, so callers can pass the size of an empty string; the
// distribution itself would be undefined with an upper bound of -1.
int pick (Random& r, int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int> (0, n - 1) (r); }

// Pieces that have broken parsers before: numbers that are no numbers, markup that nests or
// declares, entities, huge counts, bytes that are no UTF-8, JSON that nests.
const char* const tokens[] = {
    "nan", "-nan", "inf", "-inf", "1e999", "-1e999", "1e-320", "-0", "0x10", "", "\"", "'", "<", ">", "/>",
    "</Tarnwick>", "<Tarnwick>", "<PARAM id=\"Tune\" value=\"nan\"/>", "<PARAM id=\"Mode\" value=\"7\"/>",
    "<PresetName>../../Settings</PresetName>", "<PresetName>..</PresetName>", "<PresetName></PresetName>",
    "<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]>", "&a;", "&#0;", "&#xFFFFFFFF;", "&amp;", "&<a>&#X1;</a>", "&#X1", "&#x", "\xef\xbb\xbf", "<![CDATA[", "]]>", "<!--", "-->",
    "<?xml version=\"1.0\"?>", "\xff\xfe", "\xc3", "\xed\xa0\x80", "\x00", "{", "}", "[", "]", ":", ",", "\"UiScaling\"",
    "1e300", "-1e300", "true", "null", "99999999999999999999", "\\u0000", "\\",
};

std::string insertToken (std::string s, Random& r)
{
    const char* t = tokens[pick (r, (int) std::size (tokens))];
    // The + 1 on the size lets the token land after the last byte too. strlen sees nothing in a
    // token that starts with a zero byte, so one byte is added to its length and a real zero goes
    // into the data.
    s.insert ((size_t) pick (r, (int) s.size() + 1), t, std::strlen (t) + (t[0] == 0 ? 1 : 0));
    return s;
}

std::string flipBytes (std::string s, Random& r)
{
    // One to eight single bits are flipped. The same bit can be hit twice and return to its old
    // value, and an empty string is left alone because it has no byte to write to.
    for (int n = 1 + pick (r, 8); --n >= 0 && ! s.empty();)
        s[(size_t) pick (r, (int) s.size())] ^= (char) (1 << pick (r, 8));
    return s;
}

// Keeps 0 to size - 1 bytes, so input that isn't empty loses at least its last byte and may become
// empty.
std::string truncate (std::string s, Random& r) { return s.substr (0, (size_t) pick (r, (int) s.size())); }

std::string cutRange (std::string s, Random& r)
{
    const auto at = (size_t) pick (r, (int) s.size());
    // erase() stops at the end of the string, so a length of up to 199 needs no check against what
    // is left.
    return s.erase (at, (size_t) pick (r, 200));
}

std::string repeatRange (std::string s, Random& r)
{
    const auto at = (size_t) pick (r, (int) s.size());
    const auto piece = s.substr (at, (size_t) (1 + pick (r, 64)));
    std::string repeated;
    // Up to 2000 copies of a piece of at most 64 bytes add no more than 128000 bytes.
    for (int n = 1 + pick (r, 2000); --n >= 0;)
        repeated += piece;
    s.insert (at, repeated);
    return s;
}

std::string replaceValue (std::string s, Random& r)
{
    // Rewrites one value="..." (or one JSON number) with a token.
    const auto at = s.find ("value=\"", (size_t) pick (r, (int) s.size()));
    // The search runs from a random position to the end, so a start behind the last value, or text
    // without any, falls back to a plain insertion.
    if (at == std::string::npos)
        return insertToken (s, r);
    // 7 is the length of value=" and leads to the first character inside the quotes. If the
    // closing quote is gone, nothing is removed and the token is only put in front.
    const auto start = at + 7;
    const auto end = s.find ('"', start);
    return s.replace (start, end == std::string::npos ? 0 : end - start, tokens[pick (r, (int) std::size (tokens))]);
}

std::string nest (std::string s, Random& r)
{
    // Braces without any angle bracket mean JSON, so the nesting uses brackets; everything else
    // gets tags.
    const bool json = s.find ('{') != std::string::npos && s.find ('<') == std::string::npos;
    std::string open, close;
    for (int n = 1 + pick (r, 100000); --n >= 0;)
    {
        open += json ? "[" : "<a>";
        close += json ? "]" : "</a>";
    }
    // About half of the results close all their levels again; the others end while up to 100000
    // are still open.
    s.insert ((size_t) pick (r, (int) s.size() + 1), open + (pick (r, 2) ? close : ""));
    return s;
}

std::string randomBytes (std::string, Random& r)
{
    std::string s ((size_t) pick (r, 4096), ' ');
    for (auto& c : s)
        c = (char) pick (r, 256);
    return s;
}

// Declared early because the table below names this function, and its body in turn needs the
// table.
std::string stacked (std::string s, Random& r);

struct Mutation
{
    const char* name;
    std::function<std::string (std::string, Random&)> apply;
};

// The order counts: the test picks its iteration count by index 6, and stacked() draws only from
// the first six entries. A new entry in front of those places would change both.
const Mutation mutations[] = {
    { "insert token", insertToken }, { "flip bits", flipBytes },      { "truncate", truncate },
    { "cut a range", cutRange },     { "repeat a range", repeatRange }, { "replace a value", replaceValue },
    { "nest deeply", nest },         { "random bytes", randomBytes }, { "several at once", stacked },
};

std::string stacked (std::string s, Random& r)
{
    // Two to five mutations run one after the other, each on the result of the last. pick (r, 6)
    // gives 0 to 5, which leaves out deep nesting, random bytes and this function itself, so it
    // can't recurse.
    for (int n = 2 + pick (r, 4); --n >= 0;)
        s = mutations[pick (r, 6)].apply (s, r);
    return s;
}

enum class Target { blob, presetFile, settingsFile };

std::string targetName (Target t)
{
    return t == Target::blob ? "Blob" : t == Target::presetFile ? "PresetFile" : "SettingsFile";
}

std::string asString (const juce::MemoryBlock& b) { return std::string (static_cast<const char*> (b.getData()), b.getSize()); }

struct FuzzCase
{
    Target target;
    int mutation;
};
} // namespace

class StateFuzz : public DataFolderTest, public ::testing::WithParamInterface<FuzzCase> {};

TEST_P (StateFuzz, AnyInputLeavesEverythingSane)
{
    const auto [target, mutationIndex] = GetParam();
    const auto& mutation = mutations[mutationIndex];
    // Each pair of mutation and target has its own fixed seed, so a failing case can be repeated.
    // Mutation 2 on a preset file gives 31249 + 1954 + 31 = 33234.
    Random random (0x7a11u + 977u * (unsigned) mutationIndex + 31u * (unsigned) target);
    const int iterations = mutationIndex == 6 ? 40 : 250;   // deep nesting is the slow one

    // Seeds: a real state with every value away from its default, and real settings.
    TarnwickAudioProcessor processor;
    // The values are sixteenths from 0 to 1: parameter 0 gets 5/16, parameter 1 gets 1/16.
    // Seventeen parameters in a row all differ, as 13 and 17 share no factor.
    for (int i = 0; i < tarnwick::numParameters; ++i)
        testing_support::setParameter (processor, i, (float) ((i * 13 + 5) % 17) / 16.0f);
    processor.changeProgramName (0, "Seed Kit");
    const auto seedBlob = asString (stateOf (processor));
    const auto seedXml = xmlTextOf (stateOf (processor)).toStdString();
    const std::string seedSettings = "{\r\n  \"UiScaling\": 120\r\n}";

    // Presets a user already has, and everything else in HOME, must come through untouched.
    ASSERT_TRUE (processor.savePreset ("User", "Keep A"));
    ASSERT_TRUE (processor.savePreset ("User", "Keep B"));
    const auto userPresets = snapshot (getPresetRoot().getChildFile ("User"));
    writeText (home().getChildFile ("outside.txt"), "bystander");
    // Both pictures are taken before the first mutated input and compared after the last, so
    // damage from any round shows up at the end.
    const auto outside = filesOutsideDataFolder();
    processor.currentCategory = "Fuzz";

    testing_support::FixedTempoPlayHead head;
    processor.prepareToPlay (48000.0, 256);
    processor.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // One processor and one random sequence serve all rounds. What an input leaves behind is still
    // there for the next, so a failure at #n may need the rounds before it to show again.
    for (int n = 0; n < iterations; ++n)
    {
        SCOPED_TRACE (targetName (target) + " / " + mutation.name + " #" + std::to_string (n));
        switch (target)
        {
            case Target::blob:
            {
                auto data = mutation.apply (seedBlob, random);
                processor.setStateInformation (data.data(), (int) data.size());
                break;
            }
            case Target::presetFile:
            {
                const auto data = mutation.apply (seedXml, random);
                const auto file = getPresetRoot().getChildFile ("Fuzz").getChildFile ("Case.xml");
                file.getParentDirectory().createDirectory();
                ASSERT_TRUE (file.replaceWithData (data.data(), data.size()) || data.empty());
                // Truncation and random bytes can give no data at all. The file is then created
                // explicitly, so that loading meets an empty file and not a missing one.
                if (data.empty())
                    file.create();
                processor.loadPreset ("Fuzz", "Case");
                // Whatever name the file carried, saving and deleting under it stays in the folder.
                processor.savePreset ("Fuzz", processor.getProgramName (0));
                // The tokens carry names such as ../../Settings. A save or delete that followed
                // one out of the folder would show in the comparisons after the loop.
                processor.deleteCurrentPreset();
                break;
            }
            case Target::settingsFile:
            {
                const auto data = mutation.apply (seedSettings, random);
                const auto file = dataFolder().getChildFile ("Settings.json");
                file.replaceWithData (data.data(), data.size());
                // Starting from a valid value lets ignored input pass the range checks, while a
                // bad number that was taken over fails them.
                uiScaling = 120;
                loadSettings();
                ASSERT_GE (uiScaling, minimumUiScaling);
                ASSERT_LE (uiScaling, maximumUiScaling);
                break;
            }
        }

        ASSERT_TRUE (allValuesSane (processor));

        // Audio is rendered for every 25th input only: ten blocks in 250 rounds, two in the 40
        // rounds of deep nesting.
        if (n % 25 == 0)
        {
            // The buffer is reused, and without this the notes of earlier blocks would be played
            // again.
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 30 + n % 60, (juce::uint8) 127), 0);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }
    // head is declared after the processor and so is destroyed first; the processor must not keep
    // a pointer to it.
    processor.setPlayHead (nullptr);

    EXPECT_EQ (snapshot (getPresetRoot().getChildFile ("User")), userPresets) << "no existing preset lost or changed";
    EXPECT_EQ (filesOutsideDataFolder(), outside) << "nothing outside the data folder touched";
    home().getChildFile ("outside.txt").deleteFile();
}

static std::vector<FuzzCase> allFuzzCases()
{
    std::vector<FuzzCase> cases;
    // Three targets times nine mutations make 27 cases, each a test of its own.
    for (auto target : { Target::blob, Target::presetFile, Target::settingsFile })
        for (int m = 0; m < (int) std::size (mutations); ++m)
            cases.push_back ({ target, m });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Seeded, StateFuzz, ::testing::ValuesIn (allFuzzCases()),
                          [] (const ::testing::TestParamInfo<FuzzCase>& info)
                          {
                              // GoogleTest accepts only letters, digits and underscores in these
                              // names, and they must be unique. "Blob_insert token" becomes
                              // "Blob_insert_token".
                              auto name = targetName (info.param.target) + "_" + mutations[info.param.mutation].name;
                              for (auto& c : name)
                                  if (! std::isalnum ((unsigned char) c))
                                      c = '_';
                              return name;
                          });
