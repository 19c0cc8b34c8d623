// The arpeggiator heard through the processor: step times as onsets in the rendered output at
// 48 kHz (4 internal samples per output sample), and the order of its notes as measured pitches.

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
// At 4 internal samples per output sample a block is 1920 internal samples, exactly 30 chunks of
// 64, so chunk boundaries and block boundaries coincide.
constexpr int blockSize = 480;

/** Normalised value giving "ArpRepeat" or "ArpOct" = n (1..4). */
float countValue (int n) { return ((float) n - 0.5f) / 3.999f; }

// Writes the patch in three passes over the same parameters, and the last write wins: an entry in
// `more` may therefore repeat an index of the baseline, as ArpOct and ArpRepeat do below.
void setArpPatch (TarnwickAudioProcessor& p, std::initializer_list<std::pair<int, float>> more)
{
    for (int i = 0; i < tarnwick::numParameters; ++i)
        setParameter (p, i, tarnwick::parameterInfo (i).defaultValue);
    // Only the first entry spells out its type, and the braced ones after it take theirs from it.
    // One repeat and one octave are the baseline, so a test that changes neither hears each held
    // key once per cycle.
    for (const auto& [index, value] : { std::pair<int, float> { Mode, 0.0f }, { SampleAndHold, 0.0f }, { Width, 0.0f },
                                        { NotePitch, 1.0f }, { PolyMode, 0.0f }, { DelayMix, 0.0f },
                                        { ArpActive, 1.0f }, { ArpSync, 0.0f }, { ArpRepeat, countValue (1) },
                                        { ArpOct, countValue (1) } })
        setParameter (p, index, value);
    for (const auto& [index, value] : more)
        setParameter (p, index, value);
}

// Continues from whatever state the processor is in, so two calls in a row can be joined into one
// recording with a key or a parameter changed in between. No note-off is sent: keys from an
// earlier call stay held.
std::vector<float> play (TarnwickAudioProcessor& p, int numSamples, std::vector<juce::MidiMessage> atStart = {},
                         juce::AudioPlayHead* head = nullptr)
{
    std::vector<TimedMidi> events;
    // Position 0 counts from the start of this call, not of the recording. The order of `atStart`
    // is kept, and it is the order in which the arpeggiator plays the keys.
    for (auto& m : atStart)
        events.push_back ({ 0, m });
    return renderBlocks (p, hostRate, blockSize, numSamples, events, head).left;
}

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 110); }

double pitchOfNote (int note) { return 73.8 + note - 60; }

// Turns the estimated frequency back into a pitch, the inverse of 440 Hz at 69 with 12 semitones
// per octave: 880 Hz gives 81. The caller must keep start + length inside x, as only a bare
// pointer is passed on. An estimate of 0 Hz becomes minus infinity and fails the comparison.
double measuredPitch (const std::vector<float>& x, int start, int length)
{
    const double hz = measure::estimateHz (x.data() + start, length, hostRate, 40.0);
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

/** Output samples of one step: the step length rounded up to whole 64-sample chunks, at 4 internal
    samples per output sample. */
double stepInOutputSamples (int internalStep) { return std::ceil (internalStep / 64.0) * 64.0 / 4.0; }

// Free "ArpSpeed" 0.5: 283.05 ms, 54344 internal samples.
constexpr int middleStep = 54344;
} // namespace

TEST (ArpeggiatorRender, StepsAreOnsetsAtTheStepLengthRoundedUpToChunks)
{
    struct Case
    {
        const char* what;
        float sync, speed;
        double bpm;
        int internalStep;
    };
    // Internal samples run at 192 kHz, so a dotted quarter at 120 BPM is 0.75 s or 144000. At
    // 120.9 BPM the unrounded tempo would give about 142928, some 256 output samples less per step
    // after rounding to chunks, well outside the tolerance of 48.
    const Case cases[] = {
        { "free, 50 ms", 0.0f, 0.0f, 120.0, 9600 },
        { "free, 1020 ms", 0.0f, 1.0f, 120.0, 195840 },
        { "free, 283.05 ms", 0.0f, 0.5f, 120.0, middleStep },
        { "dotted quarter at 120 BPM", 1.0f, 0.5f, 120.0, 144000 },
        { "dotted quarter at 120.9 BPM", 1.0f, 0.5f, 120.9, 144000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TarnwickAudioProcessor p;
        // Short, sharp hits so that every step is a clear onset.
        setArpPatch (p, { { ArpSync, c.sync }, { ArpSpeed, c.speed }, { Decay, 0.0f }, { ClickMode, 1.0f } });
        FixedTempoPlayHead head (c.bpm);

        const double step = stepInOutputSamples (c.internalStep);
        // Four and a half steps contain the onsets at 0, 1, 2, 3 and 4 steps; the half leaves room
        // to detect the fifth and ends before a sixth.
        const auto out = play (p, (int) (4.5 * step), { on (60) }, &head);
        const auto found = measure::onsets (out.data(), (int) out.size(), hostRate, 20.0, -70.0);

        // Must stop the test here on a mismatch, because found[0] is read next and the list could
        // be empty.
        ASSERT_EQ (found.size(), 5u);
        EXPECT_LT (found[0], (int) (0.001 * hostRate)) << "the first key sounds at once";
        for (size_t i = 1; i < found.size(); ++i)
            EXPECT_NEAR (found[i] - found[i - 1], step, 0.001 * hostRate) << "step " << i;
    }
}

TEST (ArpeggiatorRender, OrderOfNotesHeard)
{
    // 54344 / 64 = 849.125, rounded up to 850 chunks, makes 13600 output samples.
    const int step = (int) stepInOutputSamples (middleStep);
    // Each window opens 960 samples into its step, past the start of the hit, and lasts 9600. It
    // closes at 10560 of 13600, so it never reaches into the next note.
    auto pitchesOfSteps = [step] (const std::vector<float>& out, int firstStep, int count)
    {
        std::vector<double> pitches;
        for (int k = firstStep; k < firstStep + count; ++k)
            pitches.push_back (measuredPitch (out, k * step + (int) (0.02 * hostRate), (int) (0.2 * hostRate)));
        return pitches;
    };
    auto expectPitches = [] (const std::vector<double>& measured, std::vector<int> notes)
    {
        ASSERT_EQ (measured.size(), notes.size());
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_NEAR (measured[i], pitchOfNote (notes[i]), 0.1) << "step " << i;
    };

    {
        SCOPED_TRACE ("one key, three octaves, stepping up");
        TarnwickAudioProcessor p;
        setArpPatch (p, { { ArpSpeed, 0.5f }, { Decay, 1.0f }, { ArpOct, countValue (3) } });
        const auto out = play (p, 6 * step, { on (48) });
        expectPitches (pitchesOfSteps (out, 0, 6), { 48, 60, 72, 48, 60, 72 });
    }
    {
        SCOPED_TRACE ("a second key joins at the end of the cycle");
        TarnwickAudioProcessor p;
        setArpPatch (p, { { ArpSpeed, 0.5f }, { Decay, 1.0f } });
        auto out = play (p, step / 2, { on (48), on (52) });
        // The first call ended halfway through step 0, so 57 arrives while 48 is still sounding.
        // The lengths, 6800 and 47600, add up to exactly four steps, which keeps the windows
        // aligned in the joined recording.
        const auto rest = play (p, 4 * step - step / 2, { on (57) });
        out.insert (out.end(), rest.begin(), rest.end());
        expectPitches (pitchesOfSteps (out, 0, 4), { 48, 52, 57, 48 });
    }
    {
        SCOPED_TRACE ("a shorter repeat count falls back at once");
        TarnwickAudioProcessor p;
        setArpPatch (p, { { ArpSpeed, 0.5f }, { Decay, 1.0f }, { ArpRepeat, countValue (3) } });
        // Stops in the middle of the third step, so the new repeat count takes effect from the
        // fourth.
        auto out = play (p, 2 * step + step / 2, { on (48), on (52) });   // 48 three times
        setParameter (p, ArpRepeat, countValue (2));
        const auto rest = play (p, 5 * step - (2 * step + step / 2));
        out.insert (out.end(), rest.begin(), rest.end());
        // The counter stood at 2: (2 + 1) mod 2 = 1 plays 48 a fourth time, then 52 twice.
        expectPitches (pitchesOfSteps (out, 0, 5), { 48, 48, 48, 48, 52 });
    }
}

TEST (ArpeggiatorRender, OctavesAboveTheKeyboardStillPlayAtTheTopPitch)
{
    // Key 100 climbs to 112, 124 and 136; its pitch 73.8 + note - 60 would pass 127 at the third
    // step. The voice holds the pitch at 127, so the upper steps sound at that ceiling.
    TarnwickAudioProcessor p;
    setArpPatch (p, { { ArpSpeed, 0.5f }, { Decay, 1.0f }, { ArpOct, countValue (4) } });
    const int step = (int) stepInOutputSamples (middleStep);
    const auto out = play (p, 4 * step, { on (100) });
    // 73.8 + 100 - 60 = 113.8, then an octave more is 125.8; the next two would be 137.8 and
    // 149.8.
    const double expected[] = { 113.8, 125.8, 127.0, 127.0 };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (measuredPitch (out, k * step + (int) (0.02 * hostRate), (int) (0.2 * hostRate)), expected[k], 0.1) << k;
    // Covers the samples between the measuring windows too, and stops at the first bad one.
    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));
}
