#pragma once
// The held-note list, the voice rotation and the arpeggiator. Notes are one-shot drum hits:
// with the arpeggiator off the list is a queue of the block's note-ons, played at the next chunk;
// with it on the list is the set of held keys, stepped through in arrival order.
// Lives on the audio thread only: every method is called from processBlock.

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
    /** The held-note list never grows: a note-on that finds it full drops the oldest entry. */
    static constexpr int maxHeldNotes = 256;

    /** Tempi outside this range are brought into it before any length is computed, so that every
        synchronised step stays finite and positive. */
    static constexpr float minimumTempo = 10.0f;
    static constexpr float maximumTempo = 999.0f;

    Arpeggiator();

    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void triggerNote (int note, float velocity) noexcept;

    /** Advances by one render chunk of `numSamples` internal samples. */
    void process (int numSamples) noexcept;

    void setSpeed (float v) noexcept;
    void setSync (bool shouldSync) noexcept;
    /** Stores the host tempo and recomputes the step length (the step in progress keeps its length). */
    void setTempo (float bpm) noexcept;

    int numHeldNotes() const noexcept { return heldCount; }
    const HeldNote& heldNote (int i) const noexcept { return heldNotes[static_cast<size_t> (i)]; }

    // Settings written by the parameter dispatch (audio thread).
    bool polyMode = false;
    bool active = false;
    int repeats = 1;
    int octaves = 1;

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
    void recomputeStepLength() noexcept;
    void removeAt (int position) noexcept;

    std::array<HeldNote, maxHeldNotes> heldNotes {};
    int heldCount = 0;
};
