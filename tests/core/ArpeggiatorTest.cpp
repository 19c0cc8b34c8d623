// The arpeggiator and the voice rotation on their own, driven chunk by chunk the way the processor
// drives them: every trigger is recorded with the internal sample position of its chunk, so step
// times and the order of notes are exact.

#include "core/Arpeggiator.h"
#include "engine/ParameterMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Trigger
{
    long long sample;
    int voice;
    int note;
    float velocity;
};

class ArpeggiatorRig : public ::testing::Test
{
protected:
    static constexpr int chunk = 64;

    void SetUp() override
    {
        arp.noteCallback = [this] (int voice, int note, float velocity)
        { triggers.push_back ({ position, voice, note, velocity }); };
        arp.active = true;
    }

    /** Runs whole chunks until at least `samples` internal samples have passed. */
    void run (long long samples)
    {
        for (const long long end = position + samples; position < end; position += chunk)
            arp.process (chunk);
    }

    std::vector<int> notes() const
    {
        std::vector<int> result;
        for (const auto& t : triggers)
            result.push_back (t.note);
        return result;
    }

    Arpeggiator arp;
    std::vector<Trigger> triggers;
    long long position = 0;
};

long long roundUpToChunk (long long samples) { return (samples + 63) / 64 * 64; }
} // namespace

//==============================================================================
TEST_F (ArpeggiatorRig, StepsFallOnTheFirstChunkBoundaryAfterTheStepLength)
{
    struct Case
    {
        const char* what;
        bool sync;
        float speed;
        float tempo;
        int stepLength;   // -1: only checked to lie in [low, high]
        int low, high;
    };
    const Case cases[] = {
        { "free, fastest (50 ms)", false, 0.0f, 120.0f, 9600, 0, 0 },
        { "free, slowest (1020 ms)", false, 1.0f, 120.0f, 195840, 0, 0 },
        { "free, middle (283.05 ms, not a whole chunk)", false, 0.5f, 120.0f, -1, 54340, 54350 },
        { "synced dotted quarter at 120 BPM", true, 0.5f, 120.0f, 144000, 0, 0 },
        { "synced: 120.9 BPM counts as 120", true, 0.5f, 120.9f, 144000, 0, 0 },
        { "synced 1/16 straight at 97 BPM (not a whole chunk)", true, 0.25f, 97.0f, 29690, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        triggers.clear();
        position = 0;
        arp = Arpeggiator();
        SetUp();
        arp.setTempo (c.tempo);
        arp.setSync (c.sync);
        arp.setSpeed (c.speed);
        if (c.stepLength >= 0)
            EXPECT_EQ (arp.stepLength, c.stepLength);
        else
        {
            EXPECT_GE (arp.stepLength, c.low);
            EXPECT_LE (arp.stepLength, c.high);
        }

        arp.noteOn (60, 1.0f);
        run (4 * roundUpToChunk (arp.stepLength) + 1);

        ASSERT_GE (triggers.size(), 4u);
        EXPECT_EQ (triggers[0].sample, 0) << "the first key sounds in the first chunk";
        for (size_t i = 1; i < triggers.size(); ++i)
            EXPECT_EQ (triggers[i].sample - triggers[i - 1].sample, roundUpToChunk (arp.stepLength)) << "step " << i;
    }
}

TEST_F (ArpeggiatorRig, TempoOutsideTheSafeRangeKeepsEveryStepFiniteAndPositive)
{
    arp.setSync (true);
    struct Case { float tempo; float usedTempo; };
    for (const auto c : { Case { 0.5f, Arpeggiator::minimumTempo }, Case { 0.0f, Arpeggiator::minimumTempo },
                          Case { -120.0f, Arpeggiator::minimumTempo }, Case { 100000.0f, Arpeggiator::maximumTempo },
                          Case { std::numeric_limits<float>::infinity(), 120.0f },
                          Case { std::numeric_limits<float>::quiet_NaN(), 120.0f } })
    {
        SCOPED_TRACE (c.tempo);
        arp.setTempo (c.tempo);
        for (float speed : { 0.0f, 0.5f, 1.0f })
        {
            arp.setSpeed (speed);
            const double expected = std::floor (NoteDivision::fromValue (speed).lengthInSamples (192000, (int) c.usedTempo));
            EXPECT_EQ (arp.stepLength, (int) expected) << "speed " << speed;
            EXPECT_GT (arp.stepLength, chunk);
        }
    }

    // The slowest step at the lowest tempo: a dotted 8/1 at 10 BPM, about 4.8 minutes.
    arp.setTempo (1.0f);
    arp.setSpeed (1.0f);
    EXPECT_EQ (arp.stepLength, 55296000);
}

TEST_F (ArpeggiatorRig, StepLengthChangesLeaveTheStepInProgressAlone)
{
    arp.setSpeed (0.0f);   // 9600
    arp.noteOn (60, 1.0f);
    run (chunk * 10);
    arp.setSpeed (1.0f);   // 195840, from the next step on
    run (9600 + 195840 + 1 - chunk * 10);
    ASSERT_EQ (triggers.size(), 3u);
    EXPECT_EQ (triggers[1].sample, 9600);
    EXPECT_EQ (triggers[2].sample, 9600 + 195840);
}

//==============================================================================
TEST_F (ArpeggiatorRig, OrderOfNotesOverRepeatsAndOctaves)
{
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        int repeats, octaves;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "two keys, 2 repeats, 2 octaves", { 36, 40 }, 2, 2, { 36, 36, 40, 40, 48, 48, 52, 52, 36, 36 } },
        { "one key climbs 3 octaves", { 60 }, 1, 3, { 60, 72, 84, 60, 72, 84, 60 } },
        { "keys in arrival order, not pitch order", { 50, 40, 45 }, 1, 1, { 50, 40, 45, 50, 40 } },
        // The voice limits the pitch; the arpeggiator hands the shifted note on unchanged.
        { "a high key goes beyond 127", { 120 }, 1, 4, { 120, 132, 144, 156, 120 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        triggers.clear();
        position = 0;
        arp = Arpeggiator();
        SetUp();
        arp.setSpeed (0.0f);
        arp.repeats = c.repeats;
        arp.octaves = c.octaves;
        for (int k : c.keys)
            arp.noteOn (k, 0.5f);
        run ((long long) (c.expected.size() - 1) * 9600 + 1);
        EXPECT_EQ (notes(), c.expected);
    }
}

TEST_F (ArpeggiatorRig, ASecondKeyJoinsAtTheEndOfTheCycle)
{
    arp.setSpeed (0.0f);
    arp.noteOn (36, 1.0f);
    arp.noteOn (38, 1.0f);
    run (1);               // 36 at 0
    arp.noteOn (40, 1.0f); // while 36 is playing
    run (3 * 9600);        // 38, 40, 36
    EXPECT_EQ (notes(), (std::vector<int> { 36, 38, 40, 36 }));
    EXPECT_EQ (triggers[2].sample, 2 * 9600) << "first heard when the step index reaches it";
}

TEST_F (ArpeggiatorRig, AShorterRepeatCountFallsBackAtOnce)
{
    arp.setSpeed (0.0f);
    arp.repeats = 3;
    arp.noteOn (36, 1.0f);
    arp.noteOn (40, 1.0f);
    run (2 * 9600 + 1);   // 36 three times; the counter stands at 2
    ASSERT_EQ (arp.repeatCounter, 2);

    arp.repeats = 2;
    run (3 * 9600);
    // (2 + 1) mod 2 = 1: one more 36 with the counter back in range, then 40 twice.
    EXPECT_EQ (notes(), (std::vector<int> { 36, 36, 36, 36, 40, 40 }));
    EXPECT_LT (arp.repeatCounter, arp.repeats);
}

TEST_F (ArpeggiatorRig, ReleasingKeys)
{
    arp.setSpeed (0.0f);
    for (int k : { 36, 38, 40 })
        arp.noteOn (k, 1.0f);
    run (9600 + 1);   // 36, 38: the step index is on 38
    ASSERT_EQ (arp.stepIndex, 1);

    arp.noteOff (36);   // 38 moves to position 0 and stays the note being played
    EXPECT_EQ (arp.stepIndex, 0);
    run (9600);
    EXPECT_EQ (triggers.back().note, 40);

    arp.noteOff (40);   // the note being played goes: the index is clamped to the last position
    EXPECT_EQ (arp.stepIndex, 0);
    arp.noteOff (38);
    run (chunk);
    EXPECT_FALSE (arp.running) << "releasing the last key stops the arpeggio";
    EXPECT_EQ (arp.samplesToNextStep, 0);
    const auto count = triggers.size();
    run (5 * 9600);
    EXPECT_EQ (triggers.size(), count);
}

TEST_F (ArpeggiatorRig, OneNoteOffRemovesEveryEntryOfThatNote)
{
    arp.noteOn (36, 1.0f);
    arp.noteOn (40, 1.0f);
    arp.noteOn (36, 0.5f);
    arp.noteOff (36);
    ASSERT_EQ (arp.numHeldNotes(), 1);
    EXPECT_EQ (arp.heldNote (0).note, 40);
    arp.noteOff (99);   // not held: nothing changes
    EXPECT_EQ (arp.numHeldNotes(), 1);
}

TEST_F (ArpeggiatorRig, OffAndOnAgainWithFewerKeysNeverReadsPastTheList)
{
    arp.setSpeed (0.0f);
    arp.repeats = 4;
    for (int k : { 36, 38, 40, 42 })
        arp.noteOn (k, 1.0f);
    run (12 * 9600 + 1);   // 13 plays: 36 x4, 38 x4, 40 x4, 42 once
    ASSERT_EQ (arp.stepIndex, 3);
    ASSERT_EQ (triggers.back().note, 42);

    // Off: the held keys all sound at the next chunk and the list empties; the step state stays.
    arp.active = false;
    triggers.clear();
    run (chunk);
    EXPECT_EQ (notes(), (std::vector<int> { 36, 38, 40, 42 }));
    EXPECT_TRUE (arp.running);

    // On again with one key: the repeats have not wrapped, so a plain resume would read entry 3
    // of a one-entry list (stale data from the earlier keys).
    arp.noteOn (50, 1.0f);
    arp.active = true;
    triggers.clear();
    run (2 * 9600);
    ASSERT_FALSE (triggers.empty());
    for (const auto& t : triggers)
        EXPECT_EQ (t.note, 50);
    EXPECT_LT (arp.stepIndex, arp.numHeldNotes());
}

//==============================================================================
TEST_F (ArpeggiatorRig, QueueWithTheArpeggiatorOffPlaysEveryNoteOnceAtTheNextChunk)
{
    arp.active = false;
    arp.noteOn (36, 0.25f);
    arp.noteOn (40, 0.5f);
    arp.noteOn (44, 1.0f);
    arp.noteOn (48, 1.0f);
    arp.noteOff (48);   // on and off before the chunk: never heard
    run (chunk);
    ASSERT_EQ (triggers.size(), 3u);
    EXPECT_EQ (notes(), (std::vector<int> { 36, 40, 44 }));
    EXPECT_FLOAT_EQ (triggers[0].velocity, 0.25f);
    EXPECT_EQ (arp.numHeldNotes(), 0);
    run (10 * chunk);
    EXPECT_EQ (triggers.size(), 3u);
}

TEST_F (ArpeggiatorRig, VoiceRotation)
{
    arp.active = false;
    auto voicesFor = [this] (int count, bool poly)
    {
        arp.polyMode = poly;
        triggers.clear();
        for (int i = 0; i < count; ++i)
            arp.triggerNote (60, 1.0f);
        std::vector<int> v;
        for (const auto& t : triggers)
            v.push_back (t.voice);
        return v;
    };

    EXPECT_EQ (voicesFor (6, true), (std::vector<int> { 1, 2, 3, 0, 1, 2 })) << "first note after construction on the second voice";
    EXPECT_EQ (voicesFor (3, false), (std::vector<int> { 0, 0, 0 })) << "mono always uses the first voice";
    EXPECT_EQ (voicesFor (2, true), (std::vector<int> { 1, 2 })) << "rotation continues from the voice used last";
}

TEST_F (ArpeggiatorRig, ANoteOnFloodKeepsTheNewest256InOrder)
{
    arp.active = false;
    for (int i = 0; i < 10000; ++i)
        arp.noteOn (i % 128, (float) i / 10000.0f);

    ASSERT_EQ (arp.numHeldNotes(), Arpeggiator::maxHeldNotes);
    for (int i = 0; i < Arpeggiator::maxHeldNotes; ++i)
    {
        const int original = 10000 - Arpeggiator::maxHeldNotes + i;
        ASSERT_EQ (arp.heldNote (i).note, original % 128) << i;
        ASSERT_FLOAT_EQ (arp.heldNote (i).velocity, (float) original / 10000.0f) << i;
    }

    run (chunk);
    EXPECT_EQ (triggers.size(), (size_t) Arpeggiator::maxHeldNotes);
    EXPECT_EQ (triggers.back().note, 9999 % 128) << "the last note-on is the last one played";
}

TEST_F (ArpeggiatorRig, AFloodWhileArpeggiatingKeepsTheStepInsideTheList)
{
    arp.setSpeed (0.0f);
    for (int k : { 36, 38, 40 })
        arp.noteOn (k, 1.0f);
    run (2 * 9600 + 1);   // on 40, index 2
    for (int i = 0; i < 10000; ++i)
        arp.noteOn (i % 100, 1.0f);
    EXPECT_GE (arp.stepIndex, 0);
    EXPECT_LT (arp.stepIndex, arp.numHeldNotes());

    // Releasing everything leaves an empty list and a stopped arpeggio.
    for (int n = 0; n < 128; ++n)
        arp.noteOff (n);
    EXPECT_EQ (arp.numHeldNotes(), 0);
    run (chunk);
    EXPECT_FALSE (arp.running);
}
