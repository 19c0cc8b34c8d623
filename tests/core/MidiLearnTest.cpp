// MIDI learn through the processor: arming, capture by the next controller, every later message
// of that controller moving its parameters as host automation, re-arming, removal, floods.

#include "tests/support/ProcessorHarness.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace testing_support;
using namespace ParameterIndex;

namespace
{
class MidiLearn : public ::testing::Test
{
protected:
    // Parameters keep their values on a grid of 0.0001, so v / 127 lands within half a step.
    static constexpr float step = 0.00005f + 1.0e-7f;

    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 64);
        setParameter (processor, ArpActive, 0.0f);
    }

    /** One block carrying `messages` (their positions in the block do not matter), then what the
        message thread's timer does: the learnt values reach the parameters and the host. */
    void send (std::vector<juce::MidiMessage> messages)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        int position = 0;
        for (auto& m : messages)
            midi.addEvent (m, juce::jmin (63, position++));
        processor.processBlock (buffer, midi);
        processor.publishLearntValues();
    }

    void cc (int controller, int value, int channel = 1) { send ({ juce::MidiMessage::controllerEvent (channel, controller, value) }); }

    float value (int index) const { return processor.getParameter (index).get(); }

    std::array<float, tarnwick::numParameters> allValues() const
    {
        std::array<float, tarnwick::numParameters> v {};
        for (int i = 0; i < tarnwick::numParameters; ++i)
            v[(size_t) i] = value (i);
        return v;
    }

    TarnwickAudioProcessor processor;
};

/** Records what a host (or the VST3 wrapper, which forwards it) hears about parameter changes. */
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        changes.push_back ({ index, newValue });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestures.push_back ({ index, true }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { gestures.push_back ({ index, false }); }

    std::vector<std::pair<int, float>> changes;
    std::vector<std::pair<int, bool>> gestures;
};
} // namespace

TEST_F (MidiLearn, CapturedControllerMovesItsParameterAtOnceAndAfterwards)
{
    EXPECT_EQ (processor.getMidiLearnController (Decay), -1);
    processor.setMidiLearnTarget (Decay);
    EXPECT_EQ (processor.getMidiLearnTarget(), Decay);

    cc (74, 127, 5);
    EXPECT_EQ (processor.getMidiLearnController (Decay), 74);
    EXPECT_EQ (processor.getMidiLearnTarget(), -1) << "learning ends with the capture";
    EXPECT_EQ (value (Decay), 1.0f) << "the capturing message already moves the parameter";

    struct Step { int value; float expected; };
    for (const auto s : { Step { 0, 0.0f }, Step { 64, 64.0f / 127.0f }, Step { 127, 1.0f }, Step { 1, 1.0f / 127.0f } })
    {
        cc (74, s.value, 1 + s.value % 16);   // the channel is ignored
        EXPECT_NEAR (value (Decay), s.expected, step) << s.value;
    }
}

TEST_F (MidiLearn, ReArmingMovesTheMappingToTheNewController)
{
    processor.setMidiLearnTarget (Decay);
    cc (74, 10);
    processor.setMidiLearnTarget (Decay);
    cc (20, 100);
    EXPECT_EQ (processor.getMidiLearnController (Decay), 20);
    EXPECT_NEAR (value (Decay), 100.0f / 127.0f, step);

    cc (74, 0);
    EXPECT_NEAR (value (Decay), 100.0f / 127.0f, step) << "controller 74 no longer moves it";
    cc (20, 0);
    EXPECT_EQ (value (Decay), 0.0f);
}

TEST_F (MidiLearn, OneControllerMayDriveSeveralParameters)
{
    processor.setMidiLearnTarget (Decay);
    cc (74, 0);
    processor.setMidiLearnTarget (Tune);
    cc (74, 0);
    EXPECT_EQ (processor.getMidiLearnController (Tune), 74);
    EXPECT_EQ (processor.getMidiLearnController (Decay), 74);

    cc (74, 127);
    EXPECT_EQ (value (Decay), 1.0f);
    EXPECT_EQ (value (Tune), 1.0f);

    processor.removeMidiLearnMapping (Tune);
    EXPECT_EQ (processor.getMidiLearnController (Tune), -1);
    cc (74, 0);
    EXPECT_EQ (value (Decay), 0.0f);
    EXPECT_EQ (value (Tune), 1.0f) << "removed: no longer moved";
}

TEST_F (MidiLearn, ArmingAnotherParameterBeforeAControllerReplacesTheTarget)
{
    processor.setMidiLearnTarget (Decay);
    processor.setMidiLearnTarget (Width);
    cc (30, 127);
    EXPECT_EQ (processor.getMidiLearnController (Width), 30);
    EXPECT_EQ (processor.getMidiLearnController (Decay), -1);
}

TEST_F (MidiLearn, NothingArmedNothingMappedOrNothingToRemoveChangesNothing)
{
    processor.setMidiLearnTarget (Width);
    cc (30, 64);
    const auto before = allValues();

    processor.removeMidiLearnMapping (Decay);   // has no mapping
    EXPECT_EQ (processor.getMidiLearnController (Decay), -1);
    EXPECT_EQ (processor.getMidiLearnController (Width), 30) << "other mappings stay";

    for (int controller : { 0, 1, 7, 29, 31, 74, 127 })
        cc (controller, 127);
    EXPECT_EQ (allValues(), before);

    // Indices that are no parameter are refused rather than armed or stored.
    for (int bad : { -5, tarnwick::numParameters, 1000 })
    {
        processor.setMidiLearnTarget (bad);
        EXPECT_EQ (processor.getMidiLearnTarget(), -1);
        EXPECT_EQ (processor.getMidiLearnController (bad), -1);
        processor.removeMidiLearnMapping (bad);
    }
    cc (31, 127);
    EXPECT_EQ (allValues(), before);
}

TEST_F (MidiLearn, TheHostHearsALearntControllerAsAnAutomationChange)
{
    HostListener host;
    processor.addListener (&host);
    processor.setMidiLearnTarget (Decay);
    cc (74, 127);
    cc (74, 32);
    processor.removeListener (&host);

    const std::vector<std::pair<int, float>> expected { { Decay, 1.0f }, { Decay, 32.0f / 127.0f } };
    EXPECT_EQ (host.changes, expected);
    const std::vector<std::pair<int, bool>> gestures { { Decay, true }, { Decay, false }, { Decay, true }, { Decay, false } };
    EXPECT_EQ (host.gestures, gestures) << "each change inside its own gesture, as a host records a knob turn";
}

TEST_F (MidiLearn, ChannelModeMessagesNeverCompleteACapture)
{
    // A host sends All Notes Off (123) and the like on its own, at a stop or a loop: an armed learn
    // waits for a real controller instead.
    processor.setMidiLearnTarget (Decay);
    const float before = value (Decay);
    for (int controller = 120; controller <= 127; ++controller)
    {
        SCOPED_TRACE (controller);
        cc (controller, 0);
        EXPECT_EQ (processor.getMidiLearnTarget(), Decay);
        EXPECT_EQ (processor.getMidiLearnController (Decay), -1);
        EXPECT_EQ (value (Decay), before);
    }
    cc (119, 127);
    EXPECT_EQ (processor.getMidiLearnController (Decay), 119);
    EXPECT_EQ (value (Decay), 1.0f);
}

TEST_F (MidiLearn, ALearntControllerChangesTheSound)
{
    // Decay by controller: 0 gives a 70 ms hit, 127 an 8 s one; the sound must follow.
    setParameter (processor, SampleAndHold, 0.0f);
    setParameter (processor, PolyMode, 0.0f);
    processor.setMidiLearnTarget (Decay);

    auto fallTime = [this] (int ccValue)
    {
        const auto out = renderBlocks (processor, 48000.0, 480, 48000,
                                       { { 0, juce::MidiMessage::controllerEvent (1, 74, ccValue) },
                                         { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) } });
        return measure::secondsToFall (out.left.data(), (int) out.left.size(), 48000.0, 20.0);
    };

    const double shortHit = fallTime (0);
    const double longHit = fallTime (127);
    EXPECT_LT (shortHit, 0.1);
    EXPECT_GT (longHit, 5.0 * shortHit);
}

TEST_F (MidiLearn, LearntSwitchesTurnOnFromControllerValue64)
{
    processor.setMidiLearnTarget (PolyMode);
    cc (80, 63);
    EXPECT_EQ (processor.getParameter (PolyMode).getCurrentValueAsText(), "Mono");
    cc (80, 64);
    EXPECT_EQ (processor.getParameter (PolyMode).getCurrentValueAsText(), "Poly");
}

TEST_F (MidiLearn, AControllerFloodOnEveryChannelEndsWithEachParameterAtItsLastValue)
{
    // Every parameter on its own controller (0..50), then every controller on every channel, four
    // passes with changing values, in one block: no allocation is needed, and each parameter
    // ends at the value of the last message of its controller.
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        processor.setMidiLearnTarget (i);
        cc (i, 0);
    }
    processor.setMidiLearnTarget (Decay);   // armed during the flood: the flood's first controller wins

    std::vector<juce::MidiMessage> flood;
    for (int pass = 0; pass < 4; ++pass)
        for (int channel = 1; channel <= 16; ++channel)
            for (int controller = 0; controller < 128; ++controller)
                flood.push_back (juce::MidiMessage::controllerEvent (channel, controller, (controller + channel + pass * 7) % 128));
    send (flood);

    EXPECT_EQ (processor.getMidiLearnController (Decay), 0) << "captured by the first message of the block";
    EXPECT_EQ (processor.getMidiLearnTarget(), -1);
    for (int i = 0; i < tarnwick::numParameters; ++i)
    {
        if (i == Decay)
            continue;
        const int last = (i + 16 + 3 * 7) % 128;
        EXPECT_NEAR (value (i), (float) last / 127.0f, step) << tarnwick::parameterId (i);
    }
    // Decay now follows controller 0 (with Mode), whose last message was (0 + 16 + 21) % 128 = 37.
    EXPECT_NEAR (value (Decay), 37.0f / 127.0f, step);
}

TEST_F (MidiLearn, AStateSavedRightAfterAControllerHoldsItsValue)
{
    processor.setMidiLearnTarget (Decay);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
    processor.processBlock (buffer, midi);   // no timer has run yet

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    TarnwickAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (reopened.getParameter (Decay).get(), 1.0f);
}

TEST_F (MidiLearn, MappingsSurviveAStateLoad)
{
    processor.setMidiLearnTarget (Decay);
    cc (74, 0);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.getMidiLearnController (Decay), 74);

    TarnwickAudioProcessor another;   // a reloaded project is a new instance
    another.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (another.getMidiLearnController (Decay), -1);
}
