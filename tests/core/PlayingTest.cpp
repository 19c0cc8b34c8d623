// Playing the processor with MIDI, measured on its rendered output: which voice each note reaches
// (told apart by pitch), mono and poly, notes that never sound, the pitch wheel, and the
// arpeggiator's steps as onsets in the audio.

#include "tests/support/ProcessorHarness.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

using namespace testing_support;
using namespace ParameterIndex;

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 480;   // 10 ms

/** A pitch for every key: mode A, the key followed one semitone per note, no sample-and-hold
    shift, a fixed filter, the arpeggiator and the delay off. Note n then plays pitch 73.8 + n - 60. */
void setSteadyPatch (TarnwickAudioProcessor& p, std::initializer_list<std::pair<int, float>> more = {})
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
        setParameter (p, i, tarnwick::parameterInfo (i).defaultValue);
    for (const auto& [index, value] : { std::pair<int, float> { Mode, 0.0f }, { SampleAndHold, 0.0f }, { Decay, 1.0f },
                                        { Width, 0.0f }, { NotePitch, 1.0f }, { ArpActive, 0.0f }, { PolyMode, 0.0f },
                                        { DelayMix, 0.0f } })
        setParameter (p, index, value);
    for (const auto& [index, value] : more)
        setParameter (p, index, value);
}

double pitchOfNote (int note) { return 73.8 + note - 60; }
double hzOfPitch (double pitch) { return 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0); }
double pitchOfHz (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); }

int samples (double seconds) { return (int) std::lround (seconds * hostRate); }

/** Renders `seconds` more of the processor, with MIDI at the start of the first block. */
std::vector<float> play (TarnwickAudioProcessor& p, double seconds, std::vector<juce::MidiMessage> atStart = {},
                         juce::AudioPlayHead* head = nullptr)
{
    std::vector<TimedMidi> events;
    for (auto& m : atStart)
        events.push_back ({ 0, m });
    return renderBlocks (p, hostRate, blockSize, samples (seconds), events, head).left;
}

juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }

/** Level in dB of the component at the pitch of `note` in x[start, start + length). */
double toneDb (const std::vector<float>& x, int start, int length, int note)
{
    return measure::toDb (measure::toneAmplitude (x.data() + start, length, hzOfPitch (pitchOfNote (note)), hostRate));
}

double measuredPitch (const std::vector<float>& x, int start, int length)
{
    return pitchOfHz (measure::estimateHz (x.data() + start, length, hostRate, 40.0));
}
} // namespace

//==============================================================================
TEST (Playing, MonoRetriggersTheFirstVoiceInOrderAndTheLastNoteIsHeard)
{
    TarnwickAudioProcessor alone, three;
    for (auto* p : { &alone, &three })
        setSteadyPatch (*p, { { NoteVelocity, 1.0f } });   // the level follows the velocity

    const auto reference = play (alone, 0.5, { on (72, 40) });
    const auto heard = play (three, 0.5, { on (48, 127), on (60, 127), on (72, 40) });

    EXPECT_NEAR (measuredPitch (heard, samples (0.1), samples (0.3)), pitchOfNote (72), 0.05);
    EXPECT_NEAR (measure::rmsDb (heard), measure::rmsDb (reference), 0.1) << "the last note's velocity";
    EXPECT_LT (toneDb (heard, samples (0.1), samples (0.3), 48), toneDb (heard, samples (0.1), samples (0.3), 72) - 50.0)
        << "the earlier notes are retriggered away, not layered";
}

TEST (Playing, PolyRotatesTwoThreeFourOneAndMonoRendersOnlyTheFirstVoice)
{
    TarnwickAudioProcessor p;
    setSteadyPatch (p, { { PolyMode, 1.0f } });
    const int notes[] = { 48, 55, 62, 69 };   // to voices 2, 3, 4, 1

    auto all = play (p, 0.4, { on (48), on (55), on (62), on (69) });
    for (int n : notes)
        EXPECT_GT (toneDb (all, samples (0.1), samples (0.3), n), -40.0) << "note " << n << " sounds in poly";

    // Mono renders voice 1 alone: only the fourth note is left.
    setParameter (p, PolyMode, 0.0f);
    auto mono = play (p, 0.4);
    const double fourth = toneDb (mono, samples (0.1), samples (0.3), 69);
    EXPECT_GT (fourth, -40.0);
    for (int n : { 48, 55, 62 })
        EXPECT_LT (toneDb (mono, samples (0.1), samples (0.3), n), fourth - 40.0) << "note " << n << " is not on voice 1";

    // Poly again: the fifth note goes to voice 2 and replaces the first note only.
    setParameter (p, PolyMode, 1.0f);
    auto fifth = play (p, 0.4, { on (76) });
    const int window = samples (0.3), start = samples (0.1);
    EXPECT_LT (toneDb (fifth, start, window, 48), toneDb (fifth, start, window, 76) - 40.0);
    for (int n : { 76, 55, 62, 69 })
        EXPECT_GT (toneDb (fifth, start, window, n), -40.0) << "note " << n;
}

TEST (Playing, PolyModeOffSilencesVoicesTwoToFourAndOnAgainContinuesThem)
{
    TarnwickAudioProcessor p;
    setSteadyPatch (p, { { PolyMode, 1.0f } });
    const auto before = play (p, 0.5, { on (55) });   // voice 2
    const int tail = samples (0.05);
    const double levelBefore = toneDb (before, (int) before.size() - tail, tail, 55);
    ASSERT_GT (levelBefore, -40.0);

    setParameter (p, PolyMode, 0.0f);
    const auto off = play (p, 1.0);
    // At once, but for the output filter's own memory of well under a millisecond.
    const int filterMemory = samples (0.001);
    EXPECT_LT (measure::peakDb (off.data() + filterMemory, (int) off.size() - filterMemory), levelBefore - 80.0) << "silent at once";

    // Had voice 2 kept decaying during that second (about 7.4 dB at this decay) or been reset, the
    // level would not carry on from where it stopped.
    setParameter (p, PolyMode, 1.0f);
    const auto after = play (p, 0.2);
    EXPECT_NEAR (toneDb (after, 0, tail, 55), levelBefore, 1.0);
}

TEST (Playing, EveryNoteOnSoundsWhateverFollowsItInTheBlock)
{
    // Hits are one-shot: a note-off in the same block, even one sample later, never takes a hit
    // back (pads and drum maps send notes that short). A note-on at velocity 0 is a note-off.
    struct Case
    {
        const char* what;
        std::vector<TimedMidi> events;
        bool sounds;
    };
    const auto off = [] (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); };
    const Case cases[] = {
        { "note-on alone", { { 100, on (60) } }, true },
        { "note-off one sample later", { { 100, on (60) }, { 101, off (1, 60) } }, true },
        { "note-off at the same sample", { { 100, on (60) }, { 100, off (1, 60) } }, true },
        { "note-on at velocity 0 one sample later", { { 100, on (60) }, { 101, on (60, 0) } }, true },
        { "note-off on another channel", { { 100, on (60) }, { 300, off (7, 60) } }, true },
        { "note-off before its note-on", { { 100, off (1, 60) }, { 101, on (60) } }, true },
        { "velocity 0 alone", { { 100, on (60, 0) } }, false },
        { "note-off alone", { { 100, off (1, 60) } }, false },
    };

    for (const auto& c : cases)
        for (int block : { 64, 1024 })
        {
            SCOPED_TRACE (juce::String (c.what) + ", blocks of " + juce::String (block));
            TarnwickAudioProcessor p;
            setSteadyPatch (p);
            const auto out = renderBlocks (p, hostRate, block, samples (0.3), c.events).left;
            if (c.sounds)
                EXPECT_GT (measure::peakDb (out), -30.0);
            else
                EXPECT_LT (measure::peakDb (out), -140.0);
        }
}

TEST (Playing, PitchWheelBendsEveryVoiceEvenInMono)
{
    struct Case
    {
        int wheel;
        double bend;   // in units of the bend range
    };
    // (wheel - 8192) * 0.000122085: the full range runs from -1.00012 to +0.999998, not -1 to +1.
    const Case cases[] = { { 0, -1.00012 }, { 4096, -0.50006 }, { 8192, 0.0 }, { 12000, 0.46490 }, { 16383, 0.999998 } };

    // At a host rate of 192 kHz the output is the engine's own samples, and the zero crossings of
    // the steady tone give its pitch to a few ten-thousandths of a semitone.
    constexpr double rate = 192000.0;
    for (const auto c : cases)
    {
        SCOPED_TRACE (c.wheel);
        TarnwickAudioProcessor p;
        setSteadyPatch (p, { { PitchBend, 1.0f } });   // 24 semitones
        renderBlocks (p, rate, 512, 512, { { 0, juce::MidiMessage::pitchWheel (3, c.wheel) } });   // in mono

        // The first poly note reaches voice 2, which saw the wheel while it was not rendered.
        setParameter (p, PolyMode, 1.0f);
        const auto out = renderBlocks (p, rate, 512, (int) rate, { { 0, on (84) } }).left;
        const double hz = measure::zeroCrossingHz (out.data() + (int) (0.2 * rate), (int) (0.6 * rate), rate);
        EXPECT_NEAR (pitchOfHz (hz) - pitchOfNote (84), 24.0 * c.bend, 0.0005) << hz << " Hz";
    }
}

TEST (Playing, ANoteOnFloodInOneBlockEndsOnItsLastNote)
{
    // 10 000 note-ons in one block: the held-note list keeps the newest 256 and plays them at the
    // first chunk; in mono the last one is what is heard, and the output stays clean.
    TarnwickAudioProcessor p;
    setSteadyPatch (p);
    std::vector<juce::MidiMessage> flood;
    for (int i = 0; i < 10000; ++i)
        flood.push_back (juce::MidiMessage::noteOn (1 + i % 16, 40 + (i * 7) % 40, (juce::uint8) (1 + i % 127)));
    flood.push_back (on (72));
    const auto out = play (p, 0.5, flood);

    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_NEAR (measuredPitch (out, samples (0.1), samples (0.3)), pitchOfNote (72), 0.05);

    // The next block starts from an empty queue: nothing plays again without a new note-on.
    const auto next = play (p, 0.2);
    const int tail = samples (0.05);
    EXPECT_NEAR (measure::rmsDb (next.data(), tail), measure::rmsDb (out.data() + out.size() - (size_t) tail, tail), 1.0)
        << "the hit decays on, unretriggered";
    const auto more = play (p, 0.3, { on (48) });
    EXPECT_NEAR (measuredPitch (more, samples (0.05), samples (0.2)), pitchOfNote (48), 0.05);
}
