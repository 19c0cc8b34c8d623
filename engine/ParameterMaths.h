#pragma once
// The parameter maths shared by the voices, the arpeggiator, the delay and the display texts:
// one table that turns a parameter's normalised value (0..1) into the number the engine works
// with, and the tempo-synchronised note lengths. Pure functions, no JUCE, usable on any thread.

#include <string>

namespace tarnwick
{
/** Number of automatable parameters; indices 0..50 in the order of the parameter table. */
constexpr int numParameters = 51;
/** The engine's internal rate, Hz: every voice, the arpeggiator and the delays count samples at it. */
constexpr int internalSampleRate = 192000;
} // namespace tarnwick

/** Index of each parameter, in table order. */
namespace ParameterIndex
{
enum : int
{
    Mode, Tune, Decay, Width, SweepSpeed, SweepRange, SweepDirection, LfoSpeed, LfoDepth, LfoWaveform,
    SampleAndHold, Output, Velocity, NoteVelocity, NotePitch, XFreqB, XModB, XFreqC, XFreqD, XEgD,
    XFreqE, XModE, XFbE, MatrixShFilter, MatrixShDecay, MatrixShPitch, MatrixLfoFilter, MatrixLfoDecay, Lfo10x, NoiseMix,
    PitchBend, ArpRepeat, ArpOct, ArpSpeed, ArpSync, ArpActive, FxFold, FxDistort, FxRedux, FxHiPass,
    FxLow, FxHigh, DelayLeft, DelayRight, DelayFb, DelayHigh, DelayMix, DelaySync, PolyMode, RetriggerLfo,
    ClickMode
};
}

/** The engine value of parameter `index` at normalised value x. Indices without a formula (and
    indices outside 0..50) return x unchanged. The exponential curves are evaluated in single
    precision from x rounded to a float, so every caller sees bit-identical numbers. */
double toEngineValue (double x, int index) noexcept;

/** Free arpeggiator step time in milliseconds for a normalised speed (50 ms to 1020 ms). */
float arpeggiatorFreeStepMs (float speed) noexcept;

/** Free delay time in milliseconds for a stored delay time value 0..0.8 (30 ms to about 410 ms). */
float delayFreeTimeMs (float timeValue) noexcept;

/** A tempo-synchronised note length, 1/64 to 8/1, straight, triplet or dotted. */
struct NoteDivision
{
    int numerator = 1;
    int denominator = 1;
    bool triplet = false;
    bool dotted = false;

    /** Ten lengths over the range, each split into a triplet, a straight and a dotted third. */
    static NoteDivision fromValue (float v) noexcept;

    /** Length in samples at a whole-number tempo; callers pass the tempo already truncated
        and greater than zero. */
    double lengthInSamples (int sampleRate, int bpm) const noexcept;

    /** "1/16", "1/8D", "1/64T", "1", "8D" ... */
    std::string toText() const;
};
