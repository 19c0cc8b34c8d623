// The parameter set as hosts and the editor see it: identity, defaults, value texts, display texts.

#include "core/PluginProcessor.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace ParameterIndex;

namespace
{
// One expected row of the host's view of a parameter. The table below is the reference that
// IdentityOfAllFiftyOneAsTheHostSeesThem walks, looking up each parameter by its index and
// comparing the rest of the row with what the processor reports.
struct Identity
{
    // Position in getParameters(), written as a plain number rather than a ParameterIndex
    // constant, so a reordered set of constants cannot move the expectation along with it.
    int index;
    // Compared with getParameterID(). It can differ from the name shown: "XFreqB" is shown as
    // "Freq B".
    const char* id;
    const char* name;
    // Normalised, which is also the parameter's own scale here, since the range checked below runs
    // from 0 to 1.
    float defaultValue;
};

// The rows are found by index, so their order does not matter, but each index from 0 to 50 has to
// appear once. A repeated index would leave another parameter unchecked while the count still came
// to 51.
const Identity identities[] = {
    { 0, "Mode", "Mode", 0.0f }, { 1, "Tune", "Tune", 0.5f }, { 2, "Decay", "Decay", 0.5f },
    { 3, "Width", "Width", 0.5f }, { 4, "SweepSpeed", "Sweep Speed", 0.5f }, { 5, "SweepRange", "Sweep Range", 0.0f },
    { 6, "SweepDirection", "Sweep Direction", 0.5f }, { 7, "LfoSpeed", "Lfo Speed", 0.5f },
    { 8, "LfoDepth", "Lfo Depth", 0.0f }, { 9, "LfoWaveform", "Lfo Waveform", 0.5f },
    { 10, "SampleAndHold", "Sample & Hold", 0.5f }, { 11, "Output", "Output", 0.82f },
    { 12, "Velocity", "Velocity", 1.0f }, { 13, "NoteVelocity", "Note Velocity", 0.0f },
    { 14, "NotePitch", "Note Pitch", 0.0f }, { 15, "XFreqB", "Freq B", 0.5f }, { 16, "XModB", "Mod B", 0.5f },
    { 17, "XFreqC", "Freq C", 0.5f }, { 18, "XFreqD", "Freq D", 0.5f }, { 19, "XEgD", "Eg D", 0.5f },
    { 20, "XFreqE", "Freq E", 0.5f }, { 21, "XModE", "Mod E", 0.5f }, { 22, "XFbE", "Fb E", 0.5f },
    { 23, "MatrixShFilter", "S/H Filter", 0.0f }, { 24, "MatrixShDecay", "S/H Decay", 0.0f },
    { 25, "MatrixShPitch", "S/H Pitch", 0.5f }, { 26, "MatrixLfoFilter", "LFO Filter", 0.0f },
    { 27, "MatrixLfoDecay", "LFO Decay", 0.0f }, { 28, "Lfo10x", "LFO 10x Speed", 0.0f },
    { 29, "NoiseMix", "Noise Mix", 0.0f }, { 30, "PitchBend", "Pitch Bend", 0.5f },
    { 31, "ArpRepeat", "Arp Repeat", 0.5f }, { 32, "ArpOct", "Arp Octave", 0.5f },
    { 33, "ArpSpeed", "Arp Speed", 0.5f }, { 34, "ArpSync", "Arp Sync", 0.5f },
    { 35, "ArpActive", "Arp Active", 0.5f }, { 36, "FxFold", "Fx Fold", 0.0f },
    { 37, "FxDistort", "Fx Distort", 0.0f }, { 38, "FxRedux", "Fx Redux", 1.0f },
    { 39, "FxHiPass", "Fx Hi Pass", 0.0f }, { 40, "FxLow", "Fx Low", 0.5f }, { 41, "FxHigh", "Fx High", 0.5f },
    { 42, "DelayLeft", "Delay Left", 0.5f }, { 43, "DelayRight", "Delay Right", 0.5f },
    { 44, "DelayFb", "Delay Feedback", 0.5f }, { 45, "DelayHigh", "Delay High", 0.5f },
    { 46, "DelayMix", "Delay Mix", 0.0f }, { 47, "DelaySync", "Delay Sync", 0.0f },
    { 48, "PolyMode", "Poly Mode", 0.0f }, { 49, "RetriggerLfo", "Retrigger LFO", 0.0f },
    { 50, "ClickMode", "Click Mode", 0.0f },
};

// One expected host text: the parameter, the normalised value handed to getText, and the exact
// string that has to come back, unit and spacing included ("-2.3dB" has no space, "10.08 Hz" has
// one).
struct TextCase
{
    int index;
    float x;
    const char* text;
};

// Chosen values: ends, defaults, and the places where switch texts and engine values disagree.
const TextCase hostTexts[] = {
    { Mode, 0.0f, "A" },            { Mode, 0.2f, "B" },              { Mode, 1.0f, "F" },
    { Tune, 0.5f, "50%" },          { Tune, 1.0f, "100%" },           { SweepSpeed, 1.0f, "100%" },
    { SweepSpeed, 0.0f, "0%" },     { SweepDirection, 0.0f, "Up" },   { SweepDirection, 0.3f, "Down" },
    { LfoSpeed, 0.0f, "0.10 Hz" },  { LfoSpeed, 0.5f, "10.08 Hz" },   { LfoSpeed, 1.0f, "50.00 Hz" },
    { LfoWaveform, 0.0f, "Square" },{ LfoWaveform, 0.2f, "Triangle" },
    { SampleAndHold, 0.0f, "Off" }, { SampleAndHold, 0.1f, "On" },
    { Output, 0.82f, "-2.3dB" },    { Output, 0.0f, "-60.0dB" },      { Output, 0.0001f, "-40.0dB" },
    { Output, 1.0f, "6.0dB" },      { NoiseMix, 0.0f, "-60.0dB" },
    { XFreqB, 0.0f, "50%" },        { XFreqB, 0.5f, "100%" },         { XFbE, 1.0f, "200%" },
    { MatrixShPitch, 0.5f, "100%" },{ MatrixShPitch, 1.0f, "200%" },  { MatrixLfoFilter, 0.25f, "0.25" },
    { Lfo10x, 0.49f, "Off" },       { Lfo10x, 0.5f, "On" },
    { PitchBend, 0.5f, "12 semitones" }, { PitchBend, 1.0f, "24 semitones" }, { PitchBend, 0.0f, "0 semitones" },
    { ArpRepeat, 0.0f, "1x" },      { ArpRepeat, 1.0f, "4x" },        { ArpOct, 0.5f, "2 Oct" },
    { ArpSpeed, 0.5f, "0.50" },     { ArpSync, 0.3f, "Off" },         { ArpActive, 0.5f, "On" },
    { FxRedux, 0.0f, "1.0 kHz" },   { FxRedux, 1.0f, "192.0 kHz" },   { FxHiPass, 0.0f, "10 Hz" },
    { FxHiPass, 1.0f, "400 Hz" },   { FxLow, 0.5f, "0.0dB" },          { FxHigh, 0.0f, "-12.0dB" },
    { DelayHigh, 0.0f, "400 Hz" },  { DelayHigh, 0.5f, "1.8 kHz" },   { DelayHigh, 1.0f, "16.0 kHz" },
    { DelayFb, 0.5f, "-15.0dB" },   { DelayFb, 1.0f, "0.0dB" },        { DelayLeft, 0.5f, "82 ms" },
    { DelayRight, 1.0f, "410 ms" }, { DelayMix, 0.25f, "25%" },       { DelaySync, 0.0f, "Off" },
    { DelaySync, 0.3f, "On" },      { PolyMode, 0.49f, "Mono" },      { PolyMode, 0.5f, "Poly" },
    { RetriggerLfo, 0.3f, "Free" }, { RetriggerLfo, 0.5f, "Sync" },   { ClickMode, 0.49f, "Soft" },
    { ClickMode, 0.5f, "Click" },
};
} // namespace

TEST (Parameters, IdentityOfAllFiftyOneAsTheHostSeesThem)
{
    TarnwickAudioProcessor processor;
    const auto& all = processor.getParameters();
    // Both sizes are asserted before the loop, so a parameter added or removed stops the test here
    // instead of failing row by row. A new parameter needs a row in the table as well as a new
    // count.
    ASSERT_EQ (all.size(), 51);
    ASSERT_EQ (std::size (identities), 51u);

    for (const auto& expected : identities)
    {
        SCOPED_TRACE (expected.id);
        // getParameters() hands out base class pointers. The ID, the range and the version hint
        // are read through the derived type, so each parameter has to be an AudioParameterFloat,
        // switches included.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (all[expected.index]);
        // An ASSERT, because the lines below dereference p. It ends the whole test, not just this
        // row.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected.id);
        // The argument is a maximum length; 100 is more than the longest name in the table, so
        // nothing is cut.
        EXPECT_EQ (p->getName (100), expected.name);
        // Called through the base class because AudioParameterFloat declares its own override
        // private.
        EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), expected.defaultValue);
        EXPECT_EQ (p->getVersionHint(), 1);
        // Units are already part of the value text, as in "400 Hz", so a label would repeat them
        // in a host that shows both.
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->range.start, 0.0f);
        EXPECT_EQ (p->range.end, 1.0f);
        // Stored values snap to steps of 0.0001. Tests that compare a stored value exactly have to
        // snap their expectation too.
        EXPECT_FLOAT_EQ (p->range.interval, 0.0001f);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST (Parameters, HostTextsAtChosenValues)
{
    TarnwickAudioProcessor processor;
    for (const auto& c : hostTexts)
    {
        SCOPED_TRACE (juce::String (tarnwick::parameterId (c.index)) + " at " + juce::String (c.x));
        // The text is made for the value passed in, not for the stored one: no parameter is set in
        // this test. The limit of 1024 is long enough to leave every text whole.
        EXPECT_EQ (testing_support::hostView (processor, c.index).getText (c.x, 1024), c.text);
    }
}

TEST (Parameters, HostTextIsCutToTheLengthAsked)
{
    TarnwickAudioProcessor processor;
    // A plain cut by character count: "12 semitones" keeps its trailing space at three characters,
    // and "-2.3dB" loses its unit at four.
    EXPECT_EQ (testing_support::hostView (processor, PitchBend).getText (0.5f, 3), "12 ");
    EXPECT_EQ (testing_support::hostView (processor, Output).getText (0.82f, 4), "-2.3");
}

TEST (Parameters, TypedTextIsAPlainNormalisedNumber)
{
    TarnwickAudioProcessor processor;
    EXPECT_FLOAT_EQ (testing_support::hostView (processor, Tune).getValueForText ("0.25"), 0.25f);
    // Typed text is not converted back from display units. "12 semitones" is the host text of 0.5,
    // yet its number is read as 12 on the normalised scale and ends up at the top of the range,
    // 1.0.
    EXPECT_FLOAT_EQ (testing_support::hostView (processor, PitchBend).getValueForText ("12 semitones"), 1.0f);
}

TEST (Parameters, EngineValuesAtTheEnds)
{
    struct Case { int index; double x; double expected; };
    // SweepDirection and ArpSync at 0.3 both give 0.0, although the host text for SweepDirection
    // at 0.3 is already "Down". Index 51 lies one past the last parameter and returns its input
    // unchanged, as Tune does.
    const Case cases[] = {
        { Mode, 1.0, 5.0 }, { Mode, 0.0, 0.0 }, { PitchBend, 1.0, 24.0 }, { PitchBend, 0.0, 0.0 },
        { ArpRepeat, 1.0, 4.0 }, { ArpRepeat, 0.0, 1.0 }, { ArpOct, 1.0, 4.0 }, { ArpOct, 0.0, 1.0 },
        { Output, 0.0, -60.0 }, { NoiseMix, 0.0, -60.0 }, { FxRedux, 0.0, 1000.0 }, { FxRedux, 1.0, 192000.0 },
        { FxHiPass, 0.0, 10.0 }, { FxHiPass, 1.0, 400.0 }, { DelayHigh, 1.0, 16000.0 }, { LfoSpeed, 1.0, 50.0 },
        { SweepDirection, 0.3, 0.0 }, { ArpSync, 0.3, 0.0 }, { 51, 0.7, 0.7 }, { Tune, 0.3, 0.3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " at " + juce::String (c.x));
        // The tolerance is relative for large values and never below 0.001: 192000 may be off by
        // 192, while 0.0 may be off by 0.001 only. Note that toEngineValue takes the value first
        // and the index second.
        EXPECT_NEAR (toEngineValue (c.x, c.index), c.expected, 1e-3 * std::max (1.0, std::abs (c.expected)));
    }
}

TEST (Parameters, NoteDivisions)
{
    struct Case { float v; const char* text; int numerator; int denominator; bool triplet; bool dotted; };
    // 0 and 1 give the shortest and longest entries, 1/64T and 8D. Whole notes drop the
    // denominator from the text, so 1/1 reads "1" and 8/1 reads "8D", while the fields still hold
    // a denominator of 1.
    const Case cases[] = {
        { 0.0f, "1/64T", 1, 64, true, false }, { 1.0f, "8D", 8, 1, false, true },
        { 0.5f, "1/4D", 1, 4, false, true },   { 0.4f, "1/8D", 1, 8, false, true },
        { 0.25f, "1/16", 1, 16, false, false },{ 0.65f, "1", 1, 1, false, false },
        { 0.233f, "1/16T", 1, 16, true, false },{ 0.28f, "1/16D", 1, 16, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.v);
        const auto d = NoteDivision::fromValue (c.v);
        EXPECT_EQ (d.toText(), c.text);
        EXPECT_EQ (d.numerator, c.numerator);
        EXPECT_EQ (d.denominator, c.denominator);
        EXPECT_EQ (d.triplet, c.triplet);
        EXPECT_EQ (d.dotted, c.dotted);
    }

    const NoteDivision sixteenth { 1, 16, false, false };
    // At 120 beats per minute a quarter note lasts half a second, 96000 samples at 192 kHz. A
    // whole note is then 384000 samples, and a sixteenth of that is 24000.
    EXPECT_DOUBLE_EQ (sixteenth.lengthInSamples (192000, 120), 24000.0);
    const NoteDivision dottedQuarter { 1, 4, false, true };
    // A dot adds half the length: 96000 * 1.5 = 144000. Two dotted whole notes below give 2 *
    // 384000 * 1.5 = 1152000.
    EXPECT_DOUBLE_EQ (dottedQuarter.lengthInSamples (192000, 120), 144000.0);
    const NoteDivision dottedTwo { 2, 1, false, true };
    EXPECT_DOUBLE_EQ (dottedTwo.lengthInSamples (192000, 120), 1152000.0);
}

TEST (Parameters, EditorTextsThatReadOtherState)
{
    TarnwickAudioProcessor processor;
    using testing_support::setParameter;

    // LFO speed: multiplied only when "Lfo10x" is above 0.5, one decimal from 10 Hz on.
    EXPECT_EQ (processor.getParameterDisplayText (LfoSpeed, 0.5f), "10.1 Hz");
    // Exactly 0.5 is the edge: the host text of Lfo10x already reads "On" there, but the displayed
    // speed is not multiplied yet.
    setParameter (processor, Lfo10x, 0.5f);
    EXPECT_EQ (processor.getParameterDisplayText (LfoSpeed, 0.5f), "10.1 Hz");
    setParameter (processor, Lfo10x, 1.0f);
    // 10.08 Hz times ten. At x = 0 the product is 1.00 Hz, below 10 Hz, and so keeps two decimals.
    EXPECT_EQ (processor.getParameterDisplayText (LfoSpeed, 0.5f), "100.8 Hz");
    EXPECT_EQ (processor.getParameterDisplayText (LfoSpeed, 0.0f), "1.00 Hz");

    // Arp speed follows the stored speed and sync flag, not the x passed in.
    EXPECT_EQ (processor.getParameterDisplayText (ArpSpeed, 0.0f), "1/4D");
    // The stored speed is still its default 0.5. Only the flag changes, and the same speed turns
    // from a division into a time.
    setParameter (processor, ArpSync, 0.0f);
    EXPECT_EQ (processor.getParameterDisplayText (ArpSpeed, 0.0f), "283 ms");
    setParameter (processor, ArpSync, 0.3f);   // any value other than 0 synchronises
    EXPECT_EQ (processor.getParameterDisplayText (ArpSpeed, 0.0f), "1/4D");

    // Delay times: the last time above 0 is kept, and shown as a division when synchronised.
    EXPECT_EQ (processor.getParameterDisplayText (DelayLeft, 0.9f), "82 ms");
    setParameter (processor, DelayLeft, 0.7f);
    // The 0.0 passed in is ignored in favour of the stored 0.7. The text is kept so that it can be
    // compared after the stored time has gone to 0.
    const auto atSeven = processor.getParameterDisplayText (DelayLeft, 0.0f);
    setParameter (processor, DelayLeft, 0.0f);
    EXPECT_EQ (processor.getParameterDisplayText (DelayLeft, 0.0f), atSeven);
    setParameter (processor, DelaySync, 1.0f);
    // DelayRight still holds its default 0.5 but shows 1/8D, where the arpeggiator shows 1/4D for
    // the same stored value. The two do not map a value to a division in the same way.
    EXPECT_EQ (processor.getParameterDisplayText (DelayRight, 0.0f), "1/8D");

    // Everything else is the host text.
    EXPECT_EQ (processor.getParameterDisplayText (Output, 0.82f), "-2.3dB");
    EXPECT_EQ (processor.getParameterDisplayText (ArpOct, 0.5f), "2 Oct");
}
