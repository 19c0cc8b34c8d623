#pragma once
// The held-note list, the voice rotation and the arpeggiator. Notes are one-shot drum hits:
// with the arpeggiator off the list is a queue of note-ons, played when the next chunk starts
// (the processor starts one at every note-on); with it on the list is the set of held keys,
// stepped through in arrival order.
//
// Threads. Every method runs on the audio thread: note events and process() from processBlock,
// the settings from the processor's parameter hand-off, which applies them on the audio thread
// at the start of a block or chunk. Nothing here allocates, locks or waits.

#include <array>
#include <functional>

struct HeldNote
{
    int note = 0;
    float velocity = 0.0f;
};

class Arpeggiator
{
public:
    /** The held-note list has a fixed capacity that no player reaches with two hands. A flood of
        note-ons beyond it keeps the newest: a note-on that finds the list full drops the oldest
        entry (in constant time, so 10 000 note-ons in one block cost no more than 10 000 writes). */
    static constexpr int maxHeldNotes = 256;

    /** Synchronised step lengths are computed with the tempo brought into this range first. The
        lower limit keeps the longest step (a dotted 8/1 at 10 BPM, 55 296 000 samples, about
        4.8 minutes) finite and far inside an int; the upper one keeps the shortest step (a 1/64
        triplet at 999 BPM, 480 samples) above a render chunk. */
    static constexpr float minimumTempo = 10.0f;
    static constexpr float maximumTempo = 999.0f;

    Arpeggiator() = default;

    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void triggerNote (int note, float velocity) noexcept;

    /** Advances by one render chunk of `numSamples` internal samples: startChunk() then
        countDown (numSamples). */
    void process (int numSamples) noexcept;

    /** What happens at the start of a chunk: the queued notes play, or a due step plays. */
    void startChunk() noexcept;

    /** The step countdown runs on by `numSamples` internal samples (never below 0), while active. */
    void countDown (int numSamples) noexcept;

    /** Forgets every held or queued note and stops the arpeggio (All Notes Off, a host stop). */
    void releaseAll() noexcept;

    void setSpeed (float v) noexcept;
    void setSync (bool shouldSync) noexcept;
    /** Stores the host tempo and recomputes the step length (the step in progress keeps its length). */
    void setTempo (float bpm) noexcept;

    int numHeldNotes() const noexcept { return heldCount; }
    /** Entry i of the held-note list in arrival order, 0 <= i < numHeldNotes(). */
    const HeldNote& heldNote (int i) const noexcept { return heldNotes[slot (i)]; }

    // Settings written by the parameter dispatch.
    bool polyMode = false;
    bool active = false;
    int repeats = 1;
    int octaves = 1;

    /** Installed once by the processor before any audio runs; calling it never allocates. */
    std::function<void (int voiceIndex, int note, float velocity)> noteCallback = [] (int, int, float) {};

    // Step state, readable by tests.
    int lastVoice = 0;
    int sampleRate = 192000;
    int stepIndex = 0;
    int repeatCounter = 0;
    int octaveCounter = 0;
    int samplesToNextStep = 0;
    bool running = false;
    float speed = 0.0f;
    float tempo = 120.0f;
    bool sync = false;
    int stepLength = 24000;
    int voiceCount = 4;

private:
    static_assert ((maxHeldNotes & (maxHeldNotes - 1)) == 0, "the ring index wraps with a mask");

    // The list is a ring: logical entry i lives at (first + i) mod capacity, so dropping the
    // oldest entry is a move of `first`, not a shift of the whole list.
    size_t slot (int i) const noexcept { return static_cast<size_t> ((first + i) & (maxHeldNotes - 1)); }
    HeldNote& entry (int i) noexcept { return heldNotes[slot (i)]; }
    void recomputeStepLength() noexcept;

    std::array<HeldNote, maxHeldNotes> heldNotes {};
    int first = 0;
    int heldCount = 0;
};
