// The state blob: what getStateInformation writes, what setStateInformation accepts, and that no
// blob a host or an old project can hand over leaves a parameter out of range or crashes.

#include "tests/core/PresetTestSupport.h"
#include "tests/support/ProcessorHarness.h"

#include "helpers/Measure.h"

#include <random>
#include <set>

using namespace preset_test;

namespace
{
// Checks a processor's saved state by taking blobs from one instance, loading them into others and
// comparing parameter values, the program name and, in two tests, rendered audio. The helpers
// build reproducible parameter sets and hand back values as the parameter holds them after
// snapping, so floats can be compared exactly. Good blobs come from stateOf; bad ones are
// hand-written XML wrapped by blobOf, or a good blob with some bytes changed. Tests of refused
// input first set marker values, Tune at 0.123 and the name "Before", so that even a partial load
// shows up as a change.
constexpr double hostRate = 48000.0;

/** Renders one note (and its ring-out) the way a host would. */
testing_support::StereoRender renderNote (TarnwickAudioProcessor& processor, int samples = 24000)
{
    // At 48000 Hz the default 24000 samples last half a second. The note-off at sample 4000 falls
    // inside a block (15 * 256 = 3840, so 160 samples into the sixteenth) and leaves 20000 samples
    // for the ring-out.
    testing_support::FixedTempoPlayHead head;
    return testing_support::renderBlocks (processor, hostRate, 256, samples,
                                          { { 0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 110) },
                                            { 4000, juce::MidiMessage::noteOff (1, 40) } },
                                          &head);
}

/** A patch that uses every parameter, reproducible, with both ends of the range present. */
std::array<float, tarnwick::numParameters> patchValues (unsigned seed)
{
    // The same seed gives the same patch within a build, so a failure can be repeated from the
    // seed named in the trace.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::array<float, tarnwick::numParameters> values {};
    for (auto& v : values)
        v = unit (random);
    // The distribution nominally runs from 0 up to but not including 1, so both ends are written
    // by hand. These assignments must follow the loop, which would otherwise overwrite them;
    // drawing a number for every slot first also keeps the other values independent of which slots
    // are fixed.
    values[5] = 0.0f;
    values[9] = 1.0f;
    values[ParameterIndex::ArpActive] = 0.0f;   // a plain hit, so renders can be compared
    // A fixed value instead of a draw, because the round-trip test requires the render to peak
    // above 1.0e-3 for every seed.
    values[ParameterIndex::Output] = 0.7f;
    return values;
}

/** Sets the values as the editor would, already on the parameters' 0.0001 grid (a parameter keeps a
    snapped value, so its listener and a reloaded state then see the very same number). */
std::array<float, tarnwick::numParameters> applyValues (TarnwickAudioProcessor& processor, const std::array<float, tarnwick::numParameters>& values)
{
    std::array<float, tarnwick::numParameters> held {};
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        auto& parameter = processor.getParameter (i);
        // Snapping comes before setting, so the value sent is one the parameter can hold
        // unchanged: 0.12347, for example, becomes 0.1235. Sending the raw draw would make the
        // exact comparison below fail.
        const float snapped = parameter.getNormalisableRange().snapToLegalValue (values[static_cast<size_t> (i)]);
        testing_support::setParameter (processor, i, snapped);
        held[static_cast<size_t> (i)] = parameter.get();
        EXPECT_EQ (held[static_cast<size_t> (i)], snapped) << tarnwick::parameterId (i);
    }
    return held;
}

// Returns what the parameter holds afterwards, which may differ from the argument through
// snapping. Tests that expect no change compare against this result and not against the literal
// they passed in.
float setAndRead (TarnwickAudioProcessor& processor, int index, float value)
{
    testing_support::setParameter (processor, index, value);
    return processor.getParameter (index).get();
}

// The path lies in the source tree and not in a build folder, so a fixture written by one run is
// the one that later runs and other builds read.
juce::File fixtureFile() { return juce::File (TARNWICK_SOURCE_DIR).getChildFile ("tests/fixtures/state-1.0.3.bin"); }

// The values kept in the fixture: every parameter away from its default, and not on a round number.
float fixtureValue (int index) { return static_cast<float> ((index * 37 + 11) % 101) / 101.0f; }
// The name mixes a two-byte UTF-8 character with characters that XML must escape, so the fixture
// covers both encoding and escaping. Changing it requires a new fixture, because the stored blob
// holds the old text.
const juce::String fixtureName = juce::CharPointer_UTF8 ("Fixture Kit \xc3\xa9 & <1>");
} // namespace

// TEST_F needs a type with the suite's name; all set-up and clean-up is inherited from
// DataFolderTest.
class State : public DataFolderTest {};

TEST_F (State, BlobHasTheBinaryXmlLayoutWithOneParamPerParameterAndTheNameLast)
{
    TarnwickAudioProcessor processor;
    processor.changeProgramName (0, "Layout & Co");
    const auto blob = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    // An assertion that ends the test, because the lines below read eight header bytes and
    // subtract 9 from an unsigned size, which would wrap round for a shorter blob. The 9 is made
    // up of 4 bytes for the first number, 4 for the count and 1 for the closing zero.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9) << "count of the XML bytes";
    EXPECT_EQ (bytes[blob.getSize() - 1], 0) << "closing zero";

    const auto text = xmlTextOf (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line";

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Tarnwick");
    EXPECT_EQ (xml->getNumChildElements(), tarnwick::numParameters + 1);
    // A set drops duplicates, so its size matches the parameter count only if no ID is written
    // twice. Together with the child count above, which allows one extra element for the name,
    // this leaves no room for missing or surplus entries.
    std::set<juce::String> ids;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ids.insert (param->getStringAttribute ("id"));
        EXPECT_TRUE (param->hasAttribute ("value"));
    }
    EXPECT_EQ (ids.size(), static_cast<size_t> (tarnwick::numParameters));
    auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
    EXPECT_EQ (last->getTagName(), "PresetName");
    EXPECT_EQ (last->getAllSubText(), "Layout & Co");
}

TEST_F (State, RoundTripRestoresEveryValueTheNameAndTheSound)
{
    for (const unsigned seed : { 1u, 2u, 3u })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        TarnwickAudioProcessor original;
        // Keeps the values as held after snapping, not the raw draws, since those are what the
        // blob stores and what the restored instance must match exactly.
        const auto values = applyValues (original, patchValues (seed));
        original.changeProgramName (0, "Round Trip " + juce::String (seed));
        const auto blob = stateOf (original);

        TarnwickAudioProcessor restored;
        restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_EQ (valuesOf (restored), values);
        EXPECT_EQ (restored.getProgramName (0), "Round Trip " + juce::String (seed));

        // The values must also have reached the voices and the arpeggiator: both play alike.
        const auto a = renderNote (original);
        // Each instance renders once from the same starting point with identical MIDI, so the
        // samples can be compared for equality without a tolerance. The level check that follows
        // matters because two silent renders would also be equal.
        const auto b = renderNote (restored);
        EXPECT_GT (a.maxAbs(), 1.0e-3f) << "the patch makes a sound";
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);

        // And saving the restored instance gives the same blob back.
        EXPECT_EQ (stateOf (restored), blob);
    }
}

TEST_F (State, EveryNameAHostCanSetSurvivesTheRoundTrip)
{
    // The writer escapes markup and writes control characters as decimal references: the reader's
    // checks must take back whatever the writer gives.
    for (const auto& name : { juce::String ("x & <y> \"q\" 'z' ]]>"), juce::String ("tab\tand\x01control"),
                              juce::String::fromUTF8 ("\xf0\x9f\xa5\x81 drum") })
    {
        SCOPED_TRACE (name.toStdString());
        TarnwickAudioProcessor original;
        original.changeProgramName (0, name);
        const auto blob = stateOf (original);
        TarnwickAudioProcessor restored;
        // Calls loadState directly because it reports acceptance, so a name refused by the
        // reader's checks is told apart from one that loads with the wrong text.
        EXPECT_TRUE (restored.loadState (blob.getData(), static_cast<int> (blob.getSize())));
        EXPECT_EQ (restored.getProgramName (0), name);
    }
}

TEST_F (State, BlobSavedByThisVersionKeepsLoading)
{
    // Written once with TARNWICK_WRITE_FIXTURES=1; from then on it is the older project that must load.
    if (juce::SystemStats::getEnvironmentVariable ("TARNWICK_WRITE_FIXTURES", {}).isNotEmpty())
    {
        // With the variable set, the file is replaced and then read back by the same code, so such
        // a run says nothing about older projects. Only a run without it tests the stored blob.
        TarnwickAudioProcessor writer;
        for (int i = 0; i < tarnwick::numParameters; ++i)
            testing_support::setParameter (writer, i, fixtureValue (i));
        writer.changeProgramName (0, fixtureName);
        const auto blob = stateOf (writer);
        ASSERT_TRUE (fixtureFile().replaceWithData (blob.getData(), blob.getSize()));
    }

    juce::MemoryBlock blob;
    ASSERT_TRUE (fixtureFile().loadFileAsData (blob)) << fixtureFile().getFullPathName();
    TarnwickAudioProcessor processor;
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (processor.getProgramName (0), fixtureName);
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        // The formula's values are off the parameter grid, so the expectation is snapped too:
        // index 0 gives 11 / 101 = 0.10891, held as 0.1089. The expected value depends on the
        // index, so inserting or reordering parameters shifts it for those that move, and the
        // stored blob no longer matches.
        const float expected = processor.getParameter (i).getNormalisableRange().snapToLegalValue (fixtureValue (i));
        EXPECT_EQ (processor.getParameter (i).get(), expected) << tarnwick::parameterId (i);
    }
}

TEST_F (State, ValuesThatAreNoNumberOrOutOfRangeBecomeTheDefaultOrAreClamped)
{
    struct Case
    {
        const char* valueText;   // nullptr: the attribute is missing
        float expected;          // NaN: the parameter's default
    };
    // NaN works as the marker because no case expects it as a result. It never compares equal,
    // even to itself, so the loop has to recognise it with std::isnan.
    const float byDefault = std::numeric_limits<float>::quiet_NaN();
    // A finite number out of range is clamped, but text that is not a finite number gives the
    // default: "1e30" becomes 1, while "1e999", too large for a double, does not. Surrounding
    // spaces are accepted, yet trailing letters spoil the whole value, so "0.5abc" is not read as
    // 0.5. The two longest exponents do not even fit a 32-bit integer.
    const Case cases[] = {
        { "0.25", 0.25f }, { "1", 1.0f },     { "0", 0.0f },        { "1.5", 1.0f },       { "-0.5", 0.0f },
        { "1e30", 1.0f },  { "-1e30", 0.0f }, { "nan", byDefault }, { "NaN", byDefault },  { "inf", byDefault },
        { "-inf", byDefault }, { "1e999", byDefault }, { "abc", byDefault }, { "", byDefault },
        { "0.5abc", byDefault }, { "1e99999999999", byDefault }, { "5e-9999999999", byDefault }, { " 0.75 ", 0.75f }, { nullptr, byDefault },
    };

    for (int index : { (int) ParameterIndex::Tune, (int) ParameterIndex::Output, (int) ParameterIndex::FxRedux })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (tarnwick::parameterId (index) + " = " + (c.valueText ? c.valueText : "(missing)"));
            TarnwickAudioProcessor processor;
            setAndRead (processor, index, 0.123f);   // neither the default nor the expected value

            // The tag is left open here and closed with "/>" when the document is put together, so
            // the case without a value attribute uses the same path.
            juce::String param = "<PARAM id=\"" + tarnwick::parameterId (index) + "\"";
            if (c.valueText != nullptr)
                param << " value=\"" << c.valueText << "\"";
            const auto blob = blobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tarnwick>" + param + "/></Tarnwick>");
            processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

            const float expected = std::isnan (c.expected) ? tarnwick::parameterInfo (index).defaultValue : c.expected;
            EXPECT_EQ (processor.getParameter (index).get(), expected);
            EXPECT_TRUE (allValuesSane (processor));
            // A saved project writes the clean value back, never the bad text.
            auto xml = juce::parseXML (xmlTextOf (stateOf (processor)));
            ASSERT_NE (xml, nullptr);
            // The loaded document had a single entry but the saved one has them all, so the entry
            // is looked up by its ID and not by position.
            auto* saved = xml->getChildByAttribute ("id", tarnwick::parameterId (index));
            ASSERT_NE (saved, nullptr);
            // The attribute is parsed as a double and narrowed, so the written decimal text must
            // lead back to exactly the same float.
            EXPECT_EQ (static_cast<float> (saved->getDoubleAttribute ("value")), expected);
        }
    }
}

TEST_F (State, DocumentStructureVariants)
{
    struct Case
    {
        const char* what;
        juce::String xml;
        bool valuesChange;   // Tune becomes 0.9 (else it stays 0.123)
        const char* name;    // the name afterwards
    };
    const juce::String tune = "<PARAM id=\"Tune\" value=\"0.9\"/>";
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // Loading is all or nothing for a damaged document: the cut cases contain a complete Tune
    // entry before the cut, yet it must not be applied. The checks are also stricter than XML
    // itself, which allows an ampersand in a comment. In the duplicate case 0.2 comes first, so a
    // reader that kept the first entry would not end at 0.9. The expected text for the character
    // references is split around "A" because the hex escape before it would otherwise take that
    // letter as another digit.
    const Case cases[] = {
        { "plain", head + "<Tarnwick>" + tune + "<PresetName>P</PresetName></Tarnwick>", true, "P" },
        { "root tag in other case", head + "<tarnwick>" + tune + "<presetname>P</presetname></tarnwick>", true, "P" },
        { "no preset name keeps the name", head + "<Tarnwick>" + tune + "</Tarnwick>", true, "Before" },
        { "foreign root changes only the name", head + "<Other>" + tune + "<PresetName>F</PresetName></Other>", false, "F" },
        { "last of two entries for one ID wins", head + "<Tarnwick><PARAM id=\"Tune\" value=\"0.2\"/>" + tune + "</Tarnwick>", true, "Before" },
        { "unknown IDs and other children are ignored", head + "<Tarnwick><PARAM id=\"Nope\" value=\"0.3\"/><X/>" + tune + "</Tarnwick>", true, "Before" },
        { "name with markup and entities", head + "<Tarnwick>" + tune + "<PresetName>a &amp; &lt;b&gt;</PresetName></Tarnwick>", true, "a & <b>" },
        { "not XML", "this is not xml at all", false, "Before" },
        { "cut in a closing tag", head + "<Tarnwick>" + tune + "<PresetName>P</Pres", false, "Before" },
        { "cut before the root closes", head + "<Tarnwick>" + tune + "<PresetName>P</PresetName>", false, "Before" },
        { "cut inside a start tag", head + "<Tarnwick>" + "<PARAM id=\"Tune\" value=\"0.9", false, "Before" },
        { "processing instruction inside the root", head + "<Tarnwick>" + tune + "<?x a?>t<PresetName>P</PresetName></Tarnwick>", false, "Before" },
        { "comment and CDATA are fine", head + "<!-- <x> --><Tarnwick>" + tune + "<PresetName><![CDATA[<C>]]></PresetName></Tarnwick>", true, "<C>" },
        { "document type with entities", head + "<!DOCTYPE t [<!ENTITY a \"&a;&a;\">]><Tarnwick>" + tune + "<PresetName>&a;</PresetName></Tarnwick>", false, "Before" },
        { "nested deeper than any state", head + "<Tarnwick>" + juce::String::repeatedString ("<a>", 100000) + "</Tarnwick>", false, "Before" },
        { "byte-order mark before the declaration", juce::String::fromUTF8 ("\xef\xbb\xbf") + head + "<Tarnwick>" + tune + "<PresetName>B</PresetName></Tarnwick>", true, "B" },
        { "character references", head + "<Tarnwick>" + tune + "<PresetName>&#233;&#x41;&#x1F941;</PresetName></Tarnwick>", true, "\xc3\xa9" "A" "\xf0\x9f\xa5\x81" },
        // The reader hands an unknown entity's text back to be parsed again as markup, where the
        // "&#X" branch then reads past the end of it.
        { "unknown entity holding markup", head + "<Tarnwick><PresetName>&<a>&#X1;</a></PresetName></Tarnwick>", false, "Before" },
        { "unknown named entity", head + "<Tarnwick>" + tune + "<PresetName>&nbsp;</PresetName></Tarnwick>", false, "Before" },
        { "bare ampersand", head + "<Tarnwick>" + tune + "<PresetName>Tom & Jerry</PresetName></Tarnwick>", false, "Before" },
        { "ampersand in an attribute", head + "<Tarnwick><PARAM id=\"Tune&x\" value=\"0.9\"/></Tarnwick>", false, "Before" },
        { "named entity in another case", head + "<Tarnwick>" + tune + "<PresetName>&AMP;</PresetName></Tarnwick>", false, "Before" },
        { "reference without its semicolon", head + "<Tarnwick>" + tune + "<PresetName>&#65</PresetName></Tarnwick>", false, "Before" },
        { "reference to code point zero", head + "<Tarnwick>" + tune + "<PresetName>&#0;</PresetName></Tarnwick>", false, "Before" },
        { "reference to a surrogate", head + "<Tarnwick>" + tune + "<PresetName>&#xD800;</PresetName></Tarnwick>", false, "Before" },
        { "reference beyond Unicode", head + "<Tarnwick>" + tune + "<PresetName>&#x110000;</PresetName></Tarnwick>", false, "Before" },
        { "reference with an upper-case X", head + "<Tarnwick>" + tune + "<PresetName>&#X41;</PresetName></Tarnwick>", false, "Before" },
        { "empty reference", head + "<Tarnwick>" + tune + "<PresetName>&#;&#x;</PresetName></Tarnwick>", false, "Before" },
        { "ampersand in a comment", head + "<!-- & --><Tarnwick>" + tune + "</Tarnwick>", false, "Before" },
        { "more elements than any state", head + "<Tarnwick>" + tune + juce::String::repeatedString ("<a/>", 1100) + "</Tarnwick>", false, "Before" },
        { "more attributes than any state", head + "<Tarnwick>" + tune + "<a" + juce::String::repeatedString (" b=\"\"", 1100) + "/></Tarnwick>", false, "Before" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarnwickAudioProcessor processor;
        const float before = setAndRead (processor, ParameterIndex::Tune, 0.123f);
        processor.changeProgramName (0, "Before");
        const auto blob = blobOf (c.xml);
        juce::String refusal;
        const bool accepted = processor.loadState (blob.getData(), static_cast<int> (blob.getSize()), &refusal);
        // The result reports whether the values were taken, not whether anything changed: the
        // foreign root returns false and still sets the name to "F".
        EXPECT_EQ (accepted, c.valuesChange);
        // The reason text must be filled exactly when the load is refused, so a caller can rely on
        // either signal.
        EXPECT_EQ (refusal.isEmpty(), accepted) << refusal;
        EXPECT_EQ (processor.getParameter (ParameterIndex::Tune).get(), c.valuesChange ? 0.9f : before);
        // Some expected names hold bytes above 127, which juce::String does not accept from a
        // plain char pointer; the wrapper has them read as UTF-8.
        EXPECT_EQ (processor.getProgramName (0), juce::String (juce::CharPointer_UTF8 (c.name)));
        EXPECT_TRUE (allValuesSane (processor));
    }
}

TEST_F (State, BlobsThatAreNoStateChangeNothingButStillResetTheVoices)
{
    TarnwickAudioProcessor reference;
    // The good blob carries Tune 0.9 and the name "Good", while the instances under test hold
    // 0.123 and "Before". If a damaged copy were accepted, both checks in the loop would notice.
    testing_support::setParameter (reference, ParameterIndex::Tune, 0.9f);
    reference.changeProgramName (0, "Good");
    const auto good = stateOf (reference);
    const auto* goodBytes = static_cast<const char*> (good.getData());

    // Overwrites only bytes 4 to 7, the XML byte count, lowest byte first. The correct count is
    // the blob size less 9, so size less 10 leaves out just the last XML byte, and 0x80000000
    // turns negative if read as a signed 32-bit number.
    auto withCount = [&] (juce::uint32 count)
    {
        juce::MemoryBlock b (good);
        auto* p = static_cast<juce::uint8*> (b.getData()) + 4;
        p[0] = (juce::uint8) count; p[1] = (juce::uint8) (count >> 8); p[2] = (juce::uint8) (count >> 16); p[3] = (juce::uint8) (count >> 24);
        return b;
    };
    // Only the first byte differs from the good blob, so the count and the XML cannot be the
    // reason for the refusal.
    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto withBytes = [&] (const char* bytes, size_t n)
    {
        // Replaces part of the preset name inside the good blob.
        juce::MemoryBlock b (good);
        // The offset is the position of the tag in the text, plus 12 for the length of
        // "<PresetName>", plus 8 for the binary header. A character index serves as a byte offset
        // only while the text before the name is plain ASCII. Bytes are replaced and not inserted,
        // so the stored count stays correct; seven bytes cover "Good" and the first three of the
        // closing tag.
        const auto at = xmlTextOf (good).indexOf ("<PresetName>") + 12 + 8;
        b.copyFrom (bytes, at, n);
        return b;
    };
    // Well formed apart from its size: the name alone fills the limit and the markup around it
    // takes the XML past it.
    const auto big = blobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tarnwick><PresetName>"
                             + juce::String::repeatedString ("x", (int) maximumPresetFileBytes) + "</PresetName></Tarnwick>");

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    const Case cases[] = {
        { "empty", {} },
        { "four bytes", juce::MemoryBlock (goodBytes, 4) },
        { "header only", juce::MemoryBlock (goodBytes, 8) },
        { "cut in the middle", juce::MemoryBlock (goodBytes, good.getSize() / 2) },
        { "other first number", wrongMagic },
        { "count zero", withCount (0) },
        { "count cuts the XML short", withCount (100) },
        { "count ends the XML one byte early", withCount ((juce::uint32) good.getSize() - 10) },
        { "count with the sign bit", withCount (0x80000000u) },
        { "larger than any state", big },
        { "bytes that are no UTF-8", withBytes ("&\xff\xff\xff\xff\xff\xff", 7) },
        { "a UTF-8 sequence cut off", withBytes ("\xe2\x82", 2) },
        { "a zero byte inside the XML", withBytes ("\0", 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarnwickAudioProcessor processor;
        const float before = setAndRead (processor, ParameterIndex::Tune, 0.123f);
        processor.changeProgramName (0, "Before");

        // A long ring: a hit that is still sounding when the state arrives.
        testing_support::setParameter (processor, ParameterIndex::Decay, 1.0f);
        testing_support::FixedTempoPlayHead head;
        testing_support::renderBlocks (processor, hostRate, 256, 2048, { { 0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 127) } }, &head);
        // Continues from the render above with no new MIDI, so what it measures is the tail of the
        // first hit. Without proof that this tail is audible, the silence checked after the load
        // would mean nothing.
        const auto ringing = testing_support::renderBlocks (processor, hostRate, 256, 2048, {}, &head, false);
        ASSERT_GT (measure::rmsDb (ringing.left), -60.0) << "still sounding before the load";

        processor.setStateInformation (c.blob.getData(), static_cast<int> (c.blob.getSize()));
        EXPECT_EQ (processor.getParameter (ParameterIndex::Tune).get(), before);
        EXPECT_EQ (processor.getProgramName (0), "Before");
        EXPECT_TRUE (allValuesSane (processor));

        // The reset reaches the voices on the next block: after the converter's short memory, silence.
        const auto after = testing_support::renderBlocks (processor, hostRate, 256, 2048, {}, &head, false);
        // Skips the first 512 samples, two blocks or about 11 ms, and measures the remaining 1536
        // of the 2048. Starting at 0 would include what the converter still holds from before the
        // reset.
        EXPECT_LT (measure::peakDb (after.left.data() + 512, 1536), -120.0) << "the voices were reset";
    }
}

TEST_F (State, NullDataAndNegativeSizeAreHarmless)
{
    TarnwickAudioProcessor processor;
    processor.changeProgramName (0, "Before");
    // Each call has one bad argument: first a null pointer with a plausible size, then a valid
    // pointer with a negative size. Neither condition can therefore hide a missing check for the
    // other.
    processor.setStateInformation (nullptr, 100);
    const char byte = 0;
    processor.setStateInformation (&byte, -5);
    EXPECT_EQ (processor.getProgramName (0), "Before");
    EXPECT_TRUE (allValuesSane (processor));
}
