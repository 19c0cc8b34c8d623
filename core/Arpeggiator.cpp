#include "core/Arpeggiator.h"

#include "engine/ParameterMaths.h"

#include <algorithm>
#include <cmath>

void Arpeggiator::noteOn (int note, float velocity) noexcept
{
    if (heldCount == maxHeldNotes)
    {
        // Drop the oldest; the entry being played moves down with the others.
        first = (first + 1) & (maxHeldNotes - 1);
        --heldCount;
        if (stepIndex > 0)
            --stepIndex;
    }

    entry (heldCount++) = { note, velocity };
}

void Arpeggiator::noteOff (int note) noexcept
{
    if (heldCount == 0)
        return;

    const bool stepInside = stepIndex >= 0 && stepIndex < heldCount;
    const int rememberedNote = stepInside ? entry (stepIndex).note : 0;

    int kept = 0;
    for (int i = 0; i < heldCount; ++i)
        if (entry (i).note != note)
            entry (kept++) = entry (i);
    heldCount = kept;

    // Releasing a key keeps the arpeggio on the note it was playing while that note is held.
    if (stepInside)
        for (int i = 0; i < heldCount; ++i)
            if (entry (i).note == rememberedNote)
            {
                stepIndex = i;
                break;
            }

    if (stepIndex >= heldCount || stepIndex < 0)
        stepIndex = heldCount > 0 ? heldCount - 1 : 0;
}

void Arpeggiator::triggerNote (int note, float velocity) noexcept
{
    const int voiceIndex = polyMode && voiceCount > 0 ? (lastVoice + 1) % voiceCount : 0;
    lastVoice = voiceIndex;
    noteCallback (voiceIndex, note, velocity);
}

void Arpeggiator::process (int numSamples) noexcept
{
    startChunk();
    countDown (numSamples);
}

void Arpeggiator::countDown (int numSamples) noexcept
{
    // With the arpeggio switched off the countdown stands, so switching it on again resumes it.
    if (active)
        samplesToNextStep = std::max (0, samplesToNextStep - std::max (0, numSamples));
}

void Arpeggiator::releaseAll() noexcept
{
    heldCount = 0;
    first = 0;
    stepIndex = repeatCounter = octaveCounter = samplesToNextStep = 0;
    running = false;
}

void Arpeggiator::startChunk() noexcept
{
    if (! active)
    {
        // The queue: every note-on since the last chunk plays now. The step state is kept, so
        // that switching the arpeggio on again resumes it.
        for (int i = 0; i < heldCount; ++i)
            triggerNote (entry (i).note, entry (i).velocity);
        heldCount = 0;
        first = 0;
        return;
    }

    if (heldCount == 0)
    {
        stepIndex = repeatCounter = octaveCounter = samplesToNextStep = 0;
        running = false;
    }
    else
    {
        bool play = true;
        if (! running)
        {
            samplesToNextStep = stepLength;
            stepIndex = repeatCounter = octaveCounter = 0;
            running = true;
        }
        else if (samplesToNextStep > 0)
        {
            play = false;
        }
        else
        {
            samplesToNextStep = stepLength;
            repeatCounter = (repeatCounter + 1) % std::max (1, repeats);
            if (repeatCounter == 0)
            {
                stepIndex = (std::max (0, stepIndex) + 1) % heldCount;
                if (stepIndex == 0)
                    octaveCounter = (octaveCounter + 1) % std::max (1, octaves);
            }
        }

        if (play)
        {
            // An arpeggio resumed after the queue emptied the list may find its step index beyond
            // the keys held now (the index moves only when the repeats wrap): start from the
            // first key instead of reading past the list.
            if (stepIndex >= heldCount || stepIndex < 0)
                stepIndex = 0;
            const auto& held = entry (stepIndex);
            // Octave shifts may take a note above 127; the voice limits the pitch it plays.
            triggerNote (held.note + 12 * octaveCounter, held.velocity);
        }
    }
}

void Arpeggiator::setSpeed (float v) noexcept
{
    speed = v;
    recomputeStepLength();
}

void Arpeggiator::setSync (bool shouldSync) noexcept
{
    sync = shouldSync;
    recomputeStepLength();
}

void Arpeggiator::setTempo (float bpm) noexcept
{
    tempo = bpm;
    recomputeStepLength();
}

void Arpeggiator::recomputeStepLength() noexcept
{
    const float v = std::isfinite (speed) ? std::clamp (speed, 0.0f, 1.0f) : 0.0f;
    double length = 0.0;

    if (sync)
    {
        const float safeTempo = std::isfinite (tempo) ? std::clamp (tempo, minimumTempo, maximumTempo) : 120.0f;
        length = NoteDivision::fromValue (v).lengthInSamples (sampleRate, static_cast<int> (safeTempo));
    }
    else
    {
        length = static_cast<double> (arpeggiatorFreeStepMs (v)) * 0.001 * sampleRate;
    }

    // With the limits above every length lies between 480 and about 5.5e7 samples; the clamp only
    // guards a sample rate someone set by hand.
    if (! std::isfinite (length))
        length = 24000.0;
    stepLength = static_cast<int> (std::clamp (std::floor (length), 1.0, 1.0e9));
}
