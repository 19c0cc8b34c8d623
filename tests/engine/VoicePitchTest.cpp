// Pitch of rendered hits: tune, key follow, pitch bend, sweep amounts and the limits of the pitch
// range, measured by FFT on the voice's output.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

using namespace voicetest;
using namespace ParameterIndex;

namespace
{
// A steady tone: mode A, no sample-and-hold shift, a long decay, a fixed filter.
Patch steady (std::initializer_list<std::pair<int, double>> more = {})
{
    // Without extras this plays pitch 73.8 for any note, the reference that the tables below add
    // their offsets to.
    Patch p { { Mode, modeValue (0) }, { SampleAndHold, 0.0 }, { Decay, 1.0 }, { Width, 0.0 } };
    // The extras go behind the base settings, so a table row names just what it changes and the
    // rest of the tone stays steady enough to measure.
    p.changes.insert (p.changes.end(), more.begin(), more.end());
    return p;
}

// One row of the pitch table: the settings, the note and bend of a single hit, and the pitch it
// must settle on in semitones, after the limits of the range have been applied.
struct PitchCase
{
    const char* name;
    Patch patch;
    int note;
    // Wheel position from -1 to 1; the "PitchBend" parameter sets how many semitones a full throw
    // is worth.
    float bend;
    double expectedPitch;
};
} // namespace

TEST (VoicePitch, PlaysTheExpectedPitch)
{
    // "Tune" spans 24.6 to 123, so 0.5 gives 24.6 + 98.4 x 0.5 = 73.8. Key follow adds "NotePitch"
    // x (note - 60): note 84 at 0.5 adds 12, giving 85.8. The bend adds range x position: 12 x 0.5
    // gives 79.8. The last two rows overshoot before they are held: 73.8 + 140 = 213.8 becomes
    // 127, and 73.8 - 160 = -86.2 becomes 0.
    const PitchCase cases[] = {
        { "tune 0.5, note 36", steady(), 36, 0.0f, 73.8 },
        { "tune 0.5, note 60", steady(), 60, 0.0f, 73.8 },
        { "tune 0.5, note 100", steady(), 100, 0.0f, 73.8 },
        { "tune 0", steady ({ { Tune, 0.0 } }), 60, 0.0f, 24.6 },
        { "tune 1", steady ({ { Tune, 1.0 } }), 60, 0.0f, 123.0 },
        { "note pitch 1, note 72", steady ({ { NotePitch, 1.0 } }), 72, 0.0f, 85.8 },
        { "note pitch 1, note 48", steady ({ { NotePitch, 1.0 } }), 48, 0.0f, 61.8 },
        { "note pitch 0.5, note 84", steady ({ { NotePitch, 0.5 } }), 84, 0.0f, 85.8 },
        { "bend +1 at range 24", steady ({ { PitchBend, 1.0 } }), 60, 1.0f, 97.8 },
        { "bend -1 at range 24", steady ({ { PitchBend, 1.0 } }), 60, -1.0f, 49.8 },
        { "bend +0.5 at range 12", steady(), 60, 0.5f, 79.8 },
        { "bend at range 0", steady ({ { PitchBend, 0.0 } }), 60, 1.0f, 73.8 },
        { "arpeggiated note far above: held at 127", steady ({ { NotePitch, 1.0 } }), 200, 0.0f, 127.0 },
        { "note far below: held at 0", steady ({ { NotePitch, 1.0 } }), -100, 0.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumVoice v (1);
        setUp (v, c.patch);
        v.pitchBend = c.bend;
        v.trigger (c.note, 1.0f);
        const auto s = render (v, samples (1.2));
        const double expectedHz = hzOfPitch (c.expectedPitch);
        // Pitch 0 is about 8.2 Hz, of which the 0.4 s FFT window would hold barely three cycles,
        // so zero crossings over a full second measure it instead. That window ends at 1.2 s,
        // which sets the length rendered above. Tune 0, at about 34 Hz, still goes through the
        // FFT.
        const double hz = expectedHz < 30.0 ? measure::zeroCrossingHz (s.left.data() + samples (0.2), samples (1.0), rate)
                                            : pitchHz (s.left, 0.1, 0.4, 2.0);
        // The tolerance is in semitones so that it is equally strict at every pitch: 0.05 is about
        // 1.7 Hz at pitch 73.8.
        EXPECT_NEAR (semitonesBetween (hz, expectedHz), 0.0, 0.05) << "measured " << hz << " Hz, expected " << expectedHz;
        EXPECT_EQ (s.left, s.right) << "the delay is dry at its default mix";
    }
}

TEST (VoicePitch, SweepMovesByItsRangeAndStopsAtTheEnds)
{
    struct SweepCase
    {
        const char* name;
        double range, direction, tune;
        double endPitch;
    };
    // Range 1 moves the pitch by 44.5 semitones and range 0.6 by 44.5 x 7 / 31, about 10.05, so
    // those rows end near 83.85 or 63.75. Directions below 0.5 sweep up, 0.5 and above down. The
    // held rows would otherwise reach 123 + 44.5 = 167.5 and 24.6 - 44.5 = -19.9.
    const SweepCase cases[] = {
        { "range 1 up", 1.0, 0.0, 0.5, 73.8 + 44.5 },
        { "range 1 down", 1.0, 1.0, 0.5, 73.8 - 44.5 },
        { "range 0.6 up", 0.6, 0.0, 0.5, 73.8 + 44.5 * 7.0 / 31.0 },
        { "range 0.6 down", 0.6, 0.5, 0.5, 73.8 - 44.5 * 7.0 / 31.0 },
        { "direction 0.3 still sweeps up (only its text says Down)", 0.6, 0.3, 0.5, 73.8 + 44.5 * 7.0 / 31.0 },
        { "up from tune 1 is held at 127", 1.0, 0.0, 1.0, 127.0 },
        { "down from tune 0 is held at 0", 1.0, 1.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumVoice v (1);
        // Click: the sweep starts from the base pitch at the very first sample.
        setUp (v, steady ({ { SweepRange, c.range }, { SweepDirection, c.direction }, { Tune, c.tune },
                            { SweepSpeed, 0.0 }, { ClickMode, 1.0 } }));
        v.trigger (60, 1.0f);
        const auto s = render (v, samples (1.4));

        const double expectedHz = hzOfPitch (c.endPitch);
        // Both windows start well into the hit, because a reading taken while the pitch still
        // moves would miss the end pitch.
        const double hz = expectedHz < 30.0 ? measure::zeroCrossingHz (s.left.data() + samples (0.4), samples (1.0), rate)
                                            : pitchHz (s.left, 0.6, 0.4, 2.0);
        EXPECT_NEAR (semitonesBetween (hz, expectedHz), 0.0, 0.05) << "measured " << hz << " Hz, expected " << expectedHz;

        // Rows held at a limit are left out: the strict comparisons need a pitch that keeps
        // moving, and a 30 ms window holds only a quarter of a cycle at pitch 0.
        if (c.endPitch != 127.0 && c.endPitch != 0.0)
        {
            // On the way: the pitch moves monotonically from the base towards the end.
            const bool up = c.direction < 0.5;
            // Starts beyond any real reading on the side the sweep comes from, so the first window
            // passes and each later one is compared with the window before it.
            double previous = up ? 0.0 : 1.0e9;
            for (double t : { 0.0, 0.03, 0.09, 0.3 })
            {
                const double h = pitchHz (s.left, t, 0.03, 20.0);
                if (up)
                    EXPECT_GT (h, previous) << "at " << t << " s";
                else
                    EXPECT_LT (h, previous) << "at " << t << " s";
                previous = h;
            }
        }
    }
}
