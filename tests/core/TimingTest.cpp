// Where and how reproducibly the processor plays what it is sent: hit onsets in the rendered
// output against the MIDI positions at every host block size and at several host rates, MIDI in
// zero-length blocks, and bit-identical output for the same MIDI after prepareToPlay or reset.

#include "tests/support/ProcessorHarness.h"
#include "helpers/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

using namespace testing_support;
using namespace ParameterIndex;

namespace
{
juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

void setPatch (TarnwickAudioProcessor& p, std::initializer_list<std::pair<int, float>> values)
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
        setParameter (p, i, tarnwick::parameterInfo (i).defaultValue);
    for (const auto& [index, value] : values)
        setParameter (p, index, value);
}

/** A short hit that starts at full level on its first sample (the click, no attack ramp). */
void setClickPatch (TarnwickAudioProcessor& p)
{
    setPatch (p, { { Mode, 0.0f }, { Tune, 1.0f }, { Width, 1.0f }, { Decay, 0.0f }, { ClickMode, 1.0f }, { SampleAndHold, 0.0f },
                   { ArpActive, 0.0f }, { PolyMode, 0.0f }, { DelayMix, 0.0f } });
}

/** Each note preceded by All Sound Off, so that the output is exactly silent when it comes. */
std::vector<TimedMidi> notesFromSilence (const std::vector<int>& positions, int note = 60)
{
    std::vector<TimedMidi> events;
    for (int position : positions)
    {
        events.push_back ({ position - 3000, juce::MidiMessage::allSoundOff (1) });
        events.push_back ({ position, on (note) });
    }
    return events;
}

/** The first sample that is not exactly zero at or after each position (-1: none within 1000),
    or -2 when the output was not silent just before it. */
std::vector<int> onsetsFromSilence (const std::vector<float>& x, const std::vector<int>& positions)
{
    std::vector<int> found;
    for (int position : positions)
    {
        int onset = -1;
        for (int i = std::max (0, position - 100); i < std::min ((int) x.size(), position + 1000) && onset == -1; ++i)
            if (x[(size_t) i] != 0.0f)
                onset = i < position ? -2 : i;
        found.push_back (onset);
    }
    return found;
}

std::vector<float> render (TarnwickAudioProcessor& p, double rate, int block, int total, const std::vector<TimedMidi>& events)
{
    return renderBlocks (p, rate, block, total, events).left;
}
} // namespace

//==============================================================================
TEST (Timing, EveryHitStartsAtItsMidiPositionAtAnyBlockSizeAndRate)
{
    // Irregular positions, mid-block for every block size here. Each hit rises out of exact
    // silence, so its first non-zero output sample is its onset to the sample: where the
    // converter's filter first reaches the hit's first engine sample.
    const std::vector<int> positions { 4000, 9011, 17333, 30001, 47777, 65535, 72536, 100003, 131071, 139999 };
    const int total = 142000;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 1, 64, 511, 1024, 4096, 65536 })
        {
            SCOPED_TRACE ("rate " + juce::String (rate) + ", blocks of " + juce::String (block));
            TarnwickAudioProcessor p;
            setClickPatch (p);
            const auto onsets = onsetsFromSilence (render (p, rate, block, total, notesFromSilence (positions)), positions);
            for (size_t i = 0; i < positions.size(); ++i)
                EXPECT_NEAR (onsets[i] - positions[i], 0.0, 1.0) << "the note at " << positions[i];
        }
}

TEST (Timing, ZeroLengthBlocksDeliverTheirMidi)
{
    // JUCE's VST3 wrapper passes events in blocks of no samples: they act where the next block starts.
    const double rate = 48000.0;
    auto zeroLengthBlock = [] (TarnwickAudioProcessor& p, const juce::MidiMessage& m)
    {
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        p.processBlock (empty, midi);
    };

    {
        SCOPED_TRACE ("a note-on sounds");
        TarnwickAudioProcessor p;
        setClickPatch (p);
        render (p, rate, 256, 256, {});
        zeroLengthBlock (p, on (60));
        const auto out = render (p, rate, 256, 4800, {});
        EXPECT_NEAR (onsetsFromSilence (out, { 0 })[0], 0, 1) << "at the start of the next block";
        EXPECT_GT (measure::peakDb (out), -20.0);
    }
    {
        SCOPED_TRACE ("the held note's note-off stops the arpeggio");
        TarnwickAudioProcessor p;
        setClickPatch (p);
        setParameter (p, ArpActive, 1.0f);
        setParameter (p, ArpSpeed, 0.0f);   // a step every 50 ms
        render (p, rate, 256, 256, {});
        zeroLengthBlock (p, on (60));
        const auto playing = render (p, rate, 256, (int) (0.5 * rate), {});
        // A 12 dB rise: the steps follow each other closely and the converter's faint pre-ringing
        // lifts the window before each step, so a 20 dB threshold sits right at the measured rise.
        EXPECT_GE (measure::onsets (playing.data(), (int) playing.size(), rate, 12.0, -70.0).size(), 9u);
        zeroLengthBlock (p, off (60));
        const auto after = render (p, rate, 256, (int) rate, {});
        const int grace = (int) (0.1 * rate);   // the last step's decay
        EXPECT_LT (measure::peakDb (after.data() + grace, (int) after.size() - grace), -100.0);
    }
}

TEST (Timing, TheSameMidiGivesBitIdenticalOutputAtAnyBlockSize)
{
    // A patch with everything that runs on its own between hits: noise, sample-and-hold, the LFO,
    // poly voices and the delay; silences between the hits let the voice bank idle and wake.
    const std::vector<TimedMidi> events { { 10, on (48) }, { 333, on (60, 90) }, { 334, off (60) }, { 5000, on (55) },
                                          { 5000, on (67, 40) }, { 40001, juce::MidiMessage::pitchWheel (1, 12000) },
                                          { 52222, on (50) }, { 90000, on (62, 127) } };
    const int total = 120000;

    // The arpeggio steps on the chunk grid while keys are held; once they are released the
    // engine renders on across chunk starts, which must not move anything either.
    const std::vector<TimedMidi> arpeggioEvents { { 10, on (48) }, { 2000, on (55) }, { 30000, off (48) }, { 30001, off (55) },
                                                  { 70000, on (60) }, { 80000, off (60) } };

    struct Case
    {
        double rate;
        bool throughReset;   // else through prepareToPlay
        bool arpeggio = false;
    };
    // At host rates that divide the engine's 192 kHz. At others (44.1 kHz) the output converter
    // sums its read position per pull, so how pulls are split may round an event's engine sample
    // one way or the other: a hit may move by one engine sample, still inside its host sample.
    for (const auto c : { Case { 48000.0, false }, Case { 96000.0, false }, Case { 192000.0, false }, Case { 48000.0, true },
                          Case { 96000.0, true }, Case { 48000.0, false, true } })
    {
        SCOPED_TRACE ("rate " + juce::String (c.rate) + (c.throughReset ? ", after reset()" : ", after prepareToPlay")
                      + (c.arpeggio ? ", arpeggio" : ""));
        TarnwickAudioProcessor p;
        setPatch (p, { { NoiseMix, 0.6f }, { SampleAndHold, 1.0f }, { MatrixShPitch, 0.8f }, { LfoDepth, 0.5f }, { LfoSpeed, 0.8f },
                       { Decay, 0.2f }, { PolyMode, 1.0f }, { DelayMix, 0.5f }, { DelayLeft, 0.2f }, { DelayRight, 0.3f },
                       { ArpActive, c.arpeggio ? 1.0f : 0.0f }, { ArpSync, 0.0f } });
        const auto& midi = c.arpeggio ? arpeggioEvents : events;
        p.setRateAndBufferSizeDetails (c.rate, 512);
        p.prepareToPlay (c.rate, 512);
        const auto reference = renderBlocks (p, c.rate, 512, total, midi, nullptr, false);
        ASSERT_GT (measure::peakDb (reference.left), -30.0);

        for (const int block : { 512, 1, 64, 511, 1024, 4096, 65536 })
        {
            SCOPED_TRACE ("blocks of " + juce::String (block));
            // Something else plays first, so that the restart has state to undo.
            renderBlocks (p, c.rate, 300, 3000, { { 7, on (70) } }, nullptr, false);
            if (c.throughReset)
                p.reset();
            else
                p.prepareToPlay (c.rate, block);
            const auto out = renderBlocks (p, c.rate, block, total, midi, nullptr, false);
            int differing = 0;
            for (int i = 0; i < total; ++i)
                differing += (out.left[(size_t) i] != reference.left[(size_t) i] || out.right[(size_t) i] != reference.right[(size_t) i]);
            EXPECT_EQ (differing, 0) << "samples that differ";
        }
    }
}

TEST (Timing, TheFirstNotesAfterARestartSoundTheSameHoweverLongTheHostWaits)
{
    // A host runs silent blocks between resetting a plug-in and the first note, and not always as
    // many (Ardour lets one more through now and then before an export): the voices' oscillators,
    // noise and LFO run on from hit to hit, so time that passed there must not reach the notes.
    // The same holds after All Sound Off, whose fade ends in a restart. Gaps are whole blocks, so
    // that the host's blocks fall alike on the notes; at 44.1 kHz the converter's place between
    // samples would differ with every gap.
    const int block = 512;
    const std::vector<TimedMidi> notes { { 0, on (48) }, { 333, on (60, 90) }, { 334, off (60) }, { 5000, on (55) },
                                         { 9000, juce::MidiMessage::pitchWheel (1, 12000) }, { 22222, on (50) } };
    const int length = 60000;

    enum class Restart { prepare, reset, allSoundOff };
    struct Case
    {
        double rate;
        Restart restart;
    };
    for (const auto c : { Case { 48000.0, Restart::prepare }, Case { 44100.0, Restart::prepare }, Case { 96000.0, Restart::reset },
                          Case { 22050.0, Restart::reset }, Case { 384000.0, Restart::prepare }, Case { 8000.0, Restart::reset },
                          Case { 48000.0, Restart::allSoundOff }, Case { 44100.0, Restart::allSoundOff } })
    {
        SCOPED_TRACE ("rate " + juce::String (c.rate) + ", restart by "
                      + (c.restart == Restart::prepare ? "prepareToPlay" : c.restart == Restart::reset ? "reset()" : "All Sound Off"));
        std::vector<float> first;
        for (const int gapBlocks : { 3, 4, 11, 40 })
        {
            SCOPED_TRACE ("notes after " + juce::String (gapBlocks) + " silent blocks");
            TarnwickAudioProcessor p;
            setPatch (p, { { NoiseMix, 0.6f }, { SampleAndHold, 1.0f }, { MatrixShPitch, 0.8f }, { LfoDepth, 0.5f }, { LfoSpeed, 0.8f },
                           { Decay, 0.2f }, { PolyMode, 1.0f }, { DelayMix, 0.5f }, { DelayLeft, 0.2f }, { DelayRight, 0.3f },
                           { Mode, 0.4f } });
            p.setRateAndBufferSizeDetails (c.rate, block);
            p.prepareToPlay (c.rate, block);
            // Something plays first, so that the restart has state to undo.
            renderBlocks (p, c.rate, block, 20 * block, { { 7, on (70) } }, nullptr, false);
            std::vector<TimedMidi> events;
            if (c.restart == Restart::prepare)
                p.prepareToPlay (c.rate, block);
            else if (c.restart == Restart::reset)
                p.reset();
            else
                events.push_back ({ 0, juce::MidiMessage::allSoundOff (1) });
            const int start = gapBlocks * block;
            for (const auto& e : notes)
                events.push_back ({ start + e.sample, e.message });
            const auto out = renderBlocks (p, c.rate, block, start + length, events, nullptr, false);
            const std::vector<float> played (out.left.begin() + start, out.left.end());
            ASSERT_GT (measure::peakDb (played), -30.0);
            if (first.empty())
            {
                first = played;
                continue;
            }
            int differing = 0;
            for (int i = 0; i < length; ++i)
                differing += played[(size_t) i] != first[(size_t) i];
            EXPECT_EQ (differing, 0) << "samples that differ from the notes after 3 silent blocks";
        }
    }
}
