// "Settings.json": created on the first start, read at every construction, written atomically, and
// whatever it holds, only a number in the scaling menu's range becomes the scaling.

#include "tests/core/PresetTestSupport.h"

using namespace preset_test;

namespace
{
juce::File settingsFile() { return dataFolder().getChildFile ("Settings.json"); }
} // namespace

class Settings : public DataFolderTest {};

TEST_F (Settings, FirstStartCreatesEveryFolderAndTheFileWith100)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // The checks below only prove that loadSettings() made the folders if none were there before,
    // so the test stops here when one already exists.
    ASSERT_FALSE (appData.getChildFile ("Quillon Works").exists());
    uiScaling = 100;
    loadSettings();

    EXPECT_TRUE (appData.getChildFile ("Quillon Works").isDirectory());
    EXPECT_TRUE (dataFolder().isDirectory());
    EXPECT_TRUE (getPresetRoot().isDirectory());
    ASSERT_TRUE (settingsFile().existsAsFile());

    juce::MemoryBlock bytes;
    settingsFile().loadFileAsData (bytes);
    const auto text = bytes.toString();
    EXPECT_EQ (juce::JSON::parse (text)["UiScaling"], juce::var (100));
    EXPECT_TRUE (text.contains ("\r\n")) << "several lines";
    // Taking out every CR LF pair must leave no single CR or LF, and -1 means none was found. A
    // text such as "{", CR LF, "}", LF would shrink to "{}" and LF and give index 2.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends with CR LF";
    // The raw first byte is read because a UTF-8 byte-order mark is the bytes EF BB BF.
    EXPECT_NE (static_cast<const juce::uint8*> (bytes.getData())[0], 0xef) << "no byte-order mark";
    EXPECT_EQ (uiScaling, 100);
}

TEST_F (Settings, ConstructionReadsTheFile)
{
    writeText (settingsFile(), "{ \"UiScaling\": 130 }");
    TarnwickAudioProcessor processor;
    EXPECT_EQ (uiScaling, 130);
}

TEST_F (Settings, OnlyANumberSetsTheScalingAndOnlyInsideTheMenuRange)
{
    struct Case
    {
        const char* content;
        int expected;   // starting from 110
    };
    // 110 is in range and appears in no content, so it can only mean that the value was left
    // alone. Numbers outside the range are clamped (151 gives 150, 74 gives 75) and fractions are
    // dropped (125.7 gives 125). 1e300 is still a finite double and clamps to 150, while
    // 1e99999999999 is beyond a double and twenty nines are beyond 64 bits, so both are ignored.
    const Case cases[] = {
        { "{\"UiScaling\": 125}", 125 },
        { "\xef\xbb\xbf{\"UiScaling\": 130}", 130 },   // a byte-order mark, as some editors write
        { "{\"UiScaling\": 125.0}", 125 },
        { "{\"UiScaling\": 125.7}", 125 },
        { "{\"UiScaling\": 80, \"Other\": [1, 2]}", 80 },
        { "{\"UiScaling\": 150}", 150 },
        { "{\"UiScaling\": 75}", 75 },
        { "{\"UiScaling\": 151}", 150 },
        { "{\"UiScaling\": 1000}", 150 },
        { "{\"UiScaling\": 1e300}", 150 },
        { "{\"UiScaling\": 74}", 75 },
        { "{\"UiScaling\": 0}", 75 },
        { "{\"UiScaling\": -40}", 75 },
        { "{\"UiScaling\": -900000000000000000}", 75 },
        { "{\"UiScaling\": 99999999999999999999}", 110 },
        { "{\"UiScaling\": 1e99999999999}", 110 },
        { "{\"UiScaling\": \"125\"}", 110 },
        { "{\"UiScaling\": true}", 110 },
        { "{\"UiScaling\": null}", 110 },
        { "{\"UiScaling\": [125]}", 110 },
        { "{\"UiScaling\": {\"v\": 125}}", 110 },
        { "{}", 110 },
        { "[125]", 110 },
        { "125", 110 },
        { "", 110 },
        { "{\"UiScaling\": 12", 110 },
        { "not json at all", 110 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content);
        clean();
        writeText (settingsFile(), juce::String::fromUTF8 (c.content));
        // uiScaling outlives each round, so without this reset the result of the previous case
        // could pass for this one.
        uiScaling = 110;
        loadSettings();
        EXPECT_EQ (uiScaling, c.expected);
    }
}

TEST_F (Settings, FilesThatCouldStallTheReaderAreIgnored)
{
    const juce::String deep = juce::String::repeatedString ("[", 200000);
    // This one is well-formed and holds a valid 90; only its length, a little over 200000
    // characters, gives a reason to refuse it.
    const juce::String huge = "{\"UiScaling\": 90, \"pad\": \"" + juce::String::repeatedString ("x", 200000) + "\"}";
    for (const auto& content : { deep, "{\"a\":" + deep, huge })
    {
        clean();
        writeText (settingsFile(), content);
        uiScaling = 110;
        loadSettings();
        EXPECT_EQ (uiScaling, 110);
    }

    // Bytes that are no UTF-8: the string code would read past them.
    const char broken[] = "{\"UiScaling\": 90, \"x\": \"\xff\xff\xff\xff\"}";
    clean();
    ensureFolders();
    // The bytes go to disk directly, without passing through a juce::String, and the - 1 keeps the
    // literal's closing zero out of the file.
    ASSERT_TRUE (settingsFile().replaceWithData (broken, sizeof (broken) - 1));
    uiScaling = 110;
    loadSettings();
    EXPECT_EQ (uiScaling, 110);
}

TEST_F (Settings, AFileWithoutTheKeyIsNotRewritten)
{
    writeText (settingsFile(), "{}");
    const auto modified = settingsFile().getLastModificationTime();
    // Without the pause, a rewrite with the same content could get the same time stamp and go
    // unnoticed.
    juce::Thread::sleep (20);
    uiScaling = 120;
    loadSettings();
    EXPECT_EQ (uiScaling, 120);
    EXPECT_EQ (readText (settingsFile()), "{}");
    EXPECT_EQ (settingsFile().getLastModificationTime(), modified);
}

TEST_F (Settings, SaveReplacesTheFileWholeAndReadsBack)
{
    uiScaling = 90;
    saveSettings();
    // A different value in between makes sure that the 90 below comes from the file and not from
    // memory.
    uiScaling = 100;
    loadSettings();
    EXPECT_EQ (uiScaling, 90);
    EXPECT_EQ (dataFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file left";
}
