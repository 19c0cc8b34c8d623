// The processor shell: rates, layouts, programs, and output that never depends on how a host cuts
// its blocks, at every rate a host may run.

#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_support;
using namespace ParameterIndex;

namespace
{
// The position counts from the start of the whole render, not of a block. No note-off follows, so
// the hit runs its own course until the render ends.
std::vector<TimedMidi> oneNote (int sample = 0, int note = 60, juce::uint8 velocity = 100)
{
    return { { sample, juce::MidiMessage::noteOn (1, note, velocity) } };
}

// ASSERT macros leave only the function they stand in, so the first bad sample ends this check
// with one message and the calling test goes on. The loop runs over the left channel's length and
// needs a right channel at least as long. The bound of 32 is about 30 dB above full scale: it
// catches a signal that runs away, not one that is merely loud.
void expectCleanSignal (const StereoRender& r, const std::string& what)
{
    for (size_t i = 0; i < r.left.size(); ++i)
    {
        for (float s : { r.left[i], r.right[i] })
        {
            ASSERT_TRUE (std::isfinite (s)) << what << " sample " << i;
            ASSERT_FALSE (isSubnormal (s)) << what << " sample " << i;
            ASSERT_LT (std::abs (s), 32.0f) << what << " sample " << i;
        }
    }
}
} // namespace

TEST (Processor, OversamplingRatioFollowsTheHostRate)
{
    TarnwickAudioProcessor processor;
    EXPECT_DOUBLE_EQ (processor.getOversamplingRatio(), 1.0);

    struct Case { double rate; double ratio; };
    // The expected ratio is 192000 divided by the host rate, whole or not: 44100 gives about
    // 4.354. The 384000 case must stay last, because the loop over bad rates expects its 0.5 to be
    // still in place.
    for (const auto c : { Case { 48000.0, 4.0 }, Case { 44100.0, 192000.0 / 44100.0 }, Case { 192000.0, 1.0 },
                          Case { 8000.0, 24.0 }, Case { 384000.0, 0.5 } })
    {
        processor.prepareToPlay (c.rate, 512);
        EXPECT_DOUBLE_EQ (processor.getOversamplingRatio(), c.ratio) << c.rate;
    }

    // Rates that are no rates leave the last good one in place.
    for (double bad : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        processor.prepareToPlay (bad, 512);
        EXPECT_DOUBLE_EQ (processor.getOversamplingRatio(), 0.5) << bad;
    }
}

TEST (Processor, BusLayouts)
{
    TarnwickAudioProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; bool supported; };
    const Case cases[] = {
        { Set::disabled(), Set::stereo(), true },  { Set::disabled(), Set::mono(), false },
        { Set::stereo(), Set::stereo(), false },   { Set::mono(), Set::stereo(), false },
        { Set::disabled(), Set::create5point1(), false }, { Set::disabled(), Set::quadraphonic(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // An absent input is left out of the list, not added as a disabled bus, which matches the
        // count of zero input buses checked below.
        if (! c.in.isDisabled())
            layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, FixedAnswersAndProgramsIgnoreTheirIndex)
{
    TarnwickAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Tarnwick");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // The name given under index 7 must come back under 0 and 3, since one name serves whatever
    // index a host passes.
    processor.changeProgramName (7, "Night Snare");
    EXPECT_EQ (processor.getProgramName (0), "Night Snare");
    EXPECT_EQ (processor.getProgramName (3), "Night Snare");
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (Processor, EveryOutputSampleIsWrittenEvenWithoutPrepare)
{
    TarnwickAudioProcessor processor;
    // No prepareToPlay: one internal sample per output sample.
    const auto r = renderBlocks (processor, 48000.0, 256, 4096, oneNote(), nullptr, false);
    expectCleanSignal (r, "unprepared");
    for (float s : r.left)
        ASSERT_NE (s, 12345.0f);
}

// The same hit, cut into host blocks of very different sizes, must come out the same.
TEST (Processor, OutputDoesNotDependOnTheHostBlockSize)
{
    // At 48000 the internal ratio is a whole 4. At 44100 it is about 4.354, so 512 host samples
    // span about 2229.1 internal ones and block edges fall between internal samples.
    for (double rate : { 48000.0, 44100.0 })
    {
        auto render = [rate] (int blockSize)
        {
            // A new processor for each render, so that nothing left sounding by one block size can
            // leak into the next.
            TarnwickAudioProcessor processor;
            setParameter (processor, DelayMix, 0.5f);   // echoes too, so the tail is part of the check
            return renderBlocks (processor, rate, blockSize, static_cast<int> (rate * 0.6), oneNote());
        };

        const auto reference = render (512);
        expectCleanSignal (reference, "reference");
        EXPECT_GT (reference.maxAbs(), 0.01f) << "the hit must be audible for the comparison to mean anything";

        // 65536 is longer than the whole render (28800 samples at 48000), so that case gets
        // everything in one block, while 1 gives a block per sample.
        for (int blockSize : { 1, 17, 64, 4096, 65536 })
        {
            const auto r = render (blockSize);
            ASSERT_EQ (r.left.size(), reference.left.size());
            float worst = 0.0f;
            for (size_t i = 0; i < r.left.size(); ++i)
                worst = std::max ({ worst, std::abs (r.left[i] - reference.left[i]), std::abs (r.right[i] - reference.right[i]) });
            // The limit is about -120 dB, applied to the worst sample of either channel. It leaves
            // room for rounding but not for a note or echo that moved by a sample.
            EXPECT_LT (worst, 1e-6f) << "rate " << rate << " block " << blockSize;
        }
    }
}

TEST (Processor, EveryHostRateAndBlockSizeRendersCleanAudio)
{
    for (double rate : { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        for (int blockSize : { 1, 333, 65536 })
        {
            TarnwickAudioProcessor processor;
            // One-sample blocks cost a call per sample, so that case renders less: 19200 samples
            // at 384000 instead of 153600. The other way round, 0.4 s at 8000 is only 3200
            // samples, and the maximum below stretches it to one full block of 65536.
            const int total = blockSize == 1 ? static_cast<int> (rate * 0.05) : static_cast<int> (rate * 0.4);
            const auto r = renderBlocks (processor, rate, blockSize, std::max (total, blockSize), oneNote());
            expectCleanSignal (r, "rate " + std::to_string (rate) + " block " + std::to_string (blockSize));
            EXPECT_GT (r.maxAbs(), 0.01f) << rate << " " << blockSize;
        }
    }
}

TEST (Processor, PlayHeadTempoThatIsNoTempoIsIgnoredAndAbsurdTempoClamped)
{
    // The two arguments keep two cases apart: a host that gives no position at all, and one that
    // gives a position without a tempo. The synced delay and the arpeggiator are both on, so that
    // a wrong tempo shows in the output.
    auto render = [] (std::optional<double> bpm, bool hasPosition)
    {
        TarnwickAudioProcessor processor;
        setParameter (processor, DelaySync, 1.0f);
        setParameter (processor, DelayMix, 1.0f);
        setParameter (processor, DelayLeft, 0.01f);   // a 1/64 triplet: the shortest synced echo
        setParameter (processor, ArpActive, 1.0f);
        setParameter (processor, ArpSpeed, 0.0f);
        FixedTempoPlayHead head (bpm);
        head.hasPosition = hasPosition;
        return renderBlocks (processor, 48000.0, 480, 48000,
                             { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }, &head);
    };

    const auto at120 = render (120.0, true);
    expectCleanSignal (at120, "120 BPM");

    // Not a number, zero, negative: ignored, so the stored 120 stays.
    for (double bad : { 0.0, -90.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        const auto r = render (bad, true);
        expectCleanSignal (r, "bad tempo");
        EXPECT_EQ (r.left, at120.left) << bad;
    }
    // A host without position info or without a tempo.
    EXPECT_EQ (render (std::nullopt, false).left, at120.left);
    EXPECT_EQ (render (std::nullopt, true).left, at120.left);

    // Absurdly fast is the fastest tempo we honour.
    const auto absurd = render (100000.0, true);
    expectCleanSignal (absurd, "absurd tempo");
    // Exact equality works as the test because both renders differ in nothing but the tempo asked
    // for; 999 is thus the upper limit.
    EXPECT_EQ (absurd.left, render (999.0, true).left);
}

TEST (Processor, RandomPatchesNeverProduceNonFiniteOrSubnormalOutput)
{
    // The fixed seed makes each patch number stand for the same settings and notes in every run,
    // so a failure can be repeated. Adding or removing a draw changes all patches after it.
    juce::Random random (1234);
    for (int patch = 0; patch < 12; ++patch)
    {
        TarnwickAudioProcessor processor;
        for (int i = 0; i < tarnwick::numParameters; ++i)
        {
            // A quarter of the draws give exactly 0, a quarter exactly 1 and the rest something
            // between, because a uniform draw would hardly ever hit the ends of a range.
            const int pick = random.nextInt (4);
            setParameter (processor, i, pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat());
        }
        // This must come after the loop, which has just given the arpeggiator switch a random
        // value too.
        setParameter (processor, ArpActive, 0.0f);
        std::vector<TimedMidi> notes;
        // Velocity starts at 1 because a note-on with velocity 0 counts as a note-off in MIDI. The
        // last note falls at sample 42000 of 88200, which leaves over a second for the tail.
        for (int k = 0; k < 8; ++k)
            notes.push_back ({ k * 6000, juce::MidiMessage::noteOn (1, random.nextInt (128), (juce::uint8) (1 + random.nextInt (127))) });
        const auto r = renderBlocks (processor, 44100.0, 441, 44100 * 2, notes);
        expectCleanSignal (r, "patch " + std::to_string (patch));
    }
}

// Plants a fault in the engine the way a numerical accident would leave one: a filter memory
// that is not a number.
struct ProcessorFaultInjection
{
    // The struct stands outside the unnamed namespace, so a class declared in another file can
    // name it as a friend.
    static void poisonVoiceOne (TarnwickAudioProcessor& p, float value) { p.voices.voice (0).toneFilter.s1 = value; }
};

TEST (Processor, AFaultInTheEngineSilencesOneBlockAndTheNextNoteSoundsAgain)
{
    // Without the guard the converters stored the poisoned voice's output as silence, for good:
    // the host heard nothing from then on, and nothing said why.
    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (poison);
        TarnwickAudioProcessor processor;
        setParameter (processor, ArpActive, 0.0f);
        setParameter (processor, DelayMix, 0.5f);
        const int block = 512;
        const auto before = renderBlocks (processor, 48000.0, block, 4 * block, oneNote());
        ASSERT_GT (before.maxAbs(), 0.01f);
        ASSERT_EQ (processor.getSilencedBlocks(), 0);

        ProcessorFaultInjection::poisonVoiceOne (processor, poison);
        // Exactly one block is rendered, so that the fault and the count of 1 below belong to the
        // same block.
        const auto faulty = renderBlocks (processor, 48000.0, block, block);
        expectCleanSignal (faulty, "the block with the fault");
        EXPECT_EQ (faulty.maxAbs(), 0.0f) << "the block with the fault goes out as silence";
        EXPECT_EQ (processor.getSilencedBlocks(), 1);

        const auto after = renderBlocks (processor, 48000.0, block, 8 * block, oneNote (100, 60));
        expectCleanSignal (after, "after the fault");
        // Half the earlier level is enough, since the second hit need not match the first sample
        // for sample.
        EXPECT_GT (after.maxAbs(), 0.5f * before.maxAbs()) << "the next note must sound again";
        EXPECT_EQ (processor.getSilencedBlocks(), 1) << "one fault, one silenced block";
    }
}
