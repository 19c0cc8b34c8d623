#pragma once
// The last stage of a voice: two independent delay lines (no exchange between sides, stereo comes
// only from different times), a shared feedback amount and a damping low-pass inside each loop.
// The input enters the lines through the damping filter, so even the first echo is low-passed.
// The dry signal passes at full level; mix scales only the echoes.
//
// The right feedback gain is scaled by the ratio of the delay times so both sides lose the same
// number of decibels per second.

#include "Biquad.h"

#include <memory>

class StereoDelay
{
public:
    /** Longest delay, seconds; each line is 10 samples longer, so a read never overtakes the write. */
    static constexpr int maxDelaySeconds = 10;
    /** Tempo range used for synced lengths (the host tempo is truncated to a whole number first). */
    static constexpr int minSyncBpm = 1;
    static constexpr int maxSyncBpm = 1000;
    static constexpr float dampingQ = 0.6f;
    /** What enters a line below this size (-160 dB, under the last bit of a 24-bit output) enters
        as zero, so a fading tail ends and the line can rest instead of repeating inaudible
        echoes until they reach the float range's floor. */
    static constexpr float silenceFloor = 1.0e-8f;

    StereoDelay();
    ~StereoDelay();
    StereoDelay (const StereoDelay&) = delete;
    StereoDelay& operator= (const StereoDelay&) = delete;

    /** Reallocates and clears both lines (set-up only: this allocates). The delays in samples are
        not recomputed; the owner re-applies its parameters afterwards. */
    void setSampleRate (int rate);

    /** Sets the time value (0 to 0.8) of each side that is above 0; 0 leaves that side alone. */
    void setTimes (float left, float right) noexcept;

    /** Feedback in dB (-30 to 0; anything above 0 dB is held at 0 dB). */
    void setFeedback (float db) noexcept;

    /** Stores the host tempo and recomputes both delays from the stored time values. */
    void setTempo (float bpm) noexcept;

    /** Silences the echoes without allocating and in bounded time, so the audio thread may call
        it: the filters clear, the write positions return to the start and the stretch of each
        line the current delays read is zeroed. Zeroing both whole lines (several MB) would stall
        a block; a stretch beyond the current delay keeps what it held. */
    void clear() noexcept;

    /** Mono in, stereo out: dry plus echoes on each side. */
    void process (const float* in, float* left, float* right, int count) noexcept;

    /** True while every sample the lines can return is zero and both loop filters are at rest:
        silent input then leaves exactly silence (the dry zeros) and changes nothing but the write
        positions, so a caller may skip the run with skipSilence. */
    bool isSilent() const noexcept;

    /** What process does with count zeros of input while isSilent(), without touching the lines. */
    void skipSilence (int count) noexcept;

    /** Longest delay in samples at the current rate. */
    int maxDelaySamples() const noexcept { return maxDelaySeconds * sampleRate; }

    int sampleRate = 48000;
    Biquad filterLeft;
    Biquad filterRight;
    std::unique_ptr<float[]> lineLeft;
    std::unique_ptr<float[]> lineRight;
    int lineLength = 1;
    int writeLeft = 0;
    int writeRight = 0;
    int delayLeft = 1000;
    int delayRight = 1000;
    /** "DelaySync": times are note divisions of the tempo. */
    bool sync = false;
    /** Host tempo, BPM. */
    float tempo = 130.0f;
    /** Stored time values, 0 to 0.8 (read by the editor's value texts). */
    float leftTime = 0.0f;
    float rightTime = 0.0f;
    float feedbackDb = -6.0f;
    float feedbackLeft = 0.5f;
    float feedbackRight = 0.5f;
    /** "DelayMix": level of the echoes, 0 to 1. */
    float mix = 0.5f;
    /** How many zeros each line received last, in a row (every sample of a fresh line is zero). */
    long long zerosLeft = 0;
    long long zerosRight = 0;

private:
    int timeToSamples (float timeValue) const noexcept;
    void updateFeedbackGains() noexcept;
};
