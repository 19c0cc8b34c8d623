// What a host's stop and panic messages do, measured on the rendered output: All Notes Off, All
// Sound Off, a host reset() and bypass leave no arpeggio playing on; All Sound Off fades voices
// and echoes out within 5 ms without a click; Reset All Controllers centres the pitch wheel.

#include "tests/support/ProcessorHarness.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

using namespace testing_support;
using namespace ParameterIndex;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }

void setPatch (TarnwickAudioProcessor& p, std::initializer_list<std::pair<int, float>> values)
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
        setParameter (p, i, tarnwick::parameterInfo (i).defaultValue);
    for (const auto& [index, value] : values)
        setParameter (p, index, value);
}

std::vector<float> render (TarnwickAudioProcessor& p, double seconds, const std::vector<TimedMidi>& events = {})
{
    return renderBlocks (p, rate, block, (int) std::lround (seconds * rate), events).left;
}

/** One block of `block` samples carrying `messages` at `position`, bypassed or not. */
void sendBlock (TarnwickAudioProcessor& p, std::vector<juce::MidiMessage> messages, bool bypassed, int position = 100)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (auto& m : messages)
        midi.addEvent (m, position);
    if (bypassed)
        p.processBlockBypassed (buffer, midi);
    else
        p.processBlock (buffer, midi);
}

float largestStep (const std::vector<float>& x, int from, int to)
{
    float largest = 0.0f;
    for (int i = std::max (1, from); i < to; ++i)
        largest = std::max (largest, std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return largest;
}
} // namespace

//==============================================================================
TEST (Stopping, NoArpeggioPlaysOnAfterAStopOrPanicOrABypassedNoteOff)
{
    struct Case
    {
        const char* what;
        std::function<void (TarnwickAudioProcessor&)> stop;
    };
    const Case cases[] = {
        { "All Notes Off on another channel", [] (auto& p) { sendBlock (p, { juce::MidiMessage::allNotesOff (9) }, false); } },
        { "All Sound Off", [] (auto& p) { sendBlock (p, { juce::MidiMessage::allSoundOff (1) }, false); } },
        { "omni off (a channel-mode message that ends notes too)", [] (auto& p) { sendBlock (p, { juce::MidiMessage::controllerEvent (1, 124, 0) }, false); } },
        { "a host reset()", [] (auto& p) { p.reset(); } },
        { "the note-off sent while the host bypasses", [] (auto& p) { sendBlock (p, { juce::MidiMessage::noteOff (1, 60) }, true); } },
        { "a bypassed block without the note-off", [] (auto& p) { sendBlock (p, {}, true); } },
        { "a note-on while bypassed does not start one", [] (auto& p)
          {
              sendBlock (p, { juce::MidiMessage::allNotesOff (1) }, false);
              sendBlock (p, { on (64) }, true);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarnwickAudioProcessor p;
        setPatch (p, { { Mode, 0.0f }, { Tune, 1.0f }, { Width, 1.0f }, { Decay, 0.0f }, { ClickMode, 1.0f }, { SampleAndHold, 0.0f },
                       { ArpActive, 1.0f }, { ArpSpeed, 0.0f }, { DelayMix, 0.0f } });
        const auto playing = render (p, 0.3, { { 0, on (60) } });
        // A 12 dB rise: the steps follow each other closely and the converter's faint pre-ringing
        // lifts the window before each step, so a 20 dB threshold sits right at the measured rise.
        ASSERT_GE (measure::onsets (playing.data(), (int) playing.size(), rate, 12.0, -70.0).size(), 5u) << "a step every 50 ms";

        c.stop (p);
        const auto after = render (p, 2.0);
        const int grace = (int) (0.15 * rate);   // the step under way dies away
        EXPECT_LT (measure::peakDb (after.data() + grace, (int) after.size() - grace), -100.0);
    }
}

TEST (Stopping, AllSoundOffFadesVoicesAndEchoesOutWithin5msWithoutAClick)
{
    for (const bool echoes : { false, true })
    {
        SCOPED_TRACE (echoes ? "with the delay's echoes" : "a long hit");
        TarnwickAudioProcessor p;
        setPatch (p, { { Decay, 1.0f }, { Tune, 0.2f }, { SampleAndHold, 0.0f }, { PolyMode, 1.0f },
                       { DelayMix, echoes ? 1.0f : 0.0f }, { DelayFb, 1.0f }, { DelayLeft, 0.1f }, { DelayRight, 0.15f } });
        const int at = (int) (0.6 * rate) + 37;   // mid-block
        const auto out = render (p, 3.0, { { 0, on (40) }, { 5, on (45) }, { at, juce::MidiMessage::allSoundOff (3) } });

        const int fiveMs = (int) (0.005 * rate);
        ASSERT_GT (measure::peakDb (out.data() + at - fiveMs, fiveMs), -30.0) << "loud when the message comes";
        EXPECT_LT (measure::peakDb (out.data() + at + fiveMs, (int) out.size() - at - fiveMs), -120.0) << "silent 5 ms later, for good";
        // A cut would step by the whole level at once; the fade steps no more than the sound does.
        EXPECT_LE (largestStep (out, at, at + fiveMs), 1.05f * largestStep (out, at - fiveMs, at));

        // The next note plays as usual, and so does one that comes while the fade still runs.
        const auto next = render (p, 0.2, { { 1000, on (40) } });
        EXPECT_GT (measure::peakDb (next), -30.0);
        const auto duringFade = render (p, 0.2, { { 100, juce::MidiMessage::allSoundOff (1) }, { 148, on (40) } });
        EXPECT_GT (measure::peakDb (duringFade.data() + 2000, 4000), -30.0);
    }
}

TEST (Stopping, ResetAllControllersCentresThePitchWheel)
{
    auto pitchHeard = [] (std::vector<TimedMidi> events)
    {
        TarnwickAudioProcessor p;
        setPatch (p, { { Decay, 1.0f }, { SampleAndHold, 0.0f }, { PitchBend, 1.0f }, { DelayMix, 0.0f } });
        events.push_back ({ 4000, on (60) });
        const auto out = render (p, 0.5, events);
        return measure::estimateHz (out.data() + 8000, 12000, rate, 40.0);
    };
    const double centred = pitchHeard ({});
    const double bent = pitchHeard ({ { 10, juce::MidiMessage::pitchWheel (1, 16383) } });
    const double reset = pitchHeard ({ { 10, juce::MidiMessage::pitchWheel (1, 16383) }, { 20, juce::MidiMessage::controllerEvent (4, 121, 0) } });
    EXPECT_GT (bent, centred * 1.5) << "the wheel bends";
    EXPECT_NEAR (reset, centred, centred * 0.001);
}
