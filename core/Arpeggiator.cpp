#include "core/Arpeggiator.h"

#include "engine/ParameterMaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

Arpeggiator::Arpeggiator() = default;

void Arpeggiator::noteOn (int note, float velocity) noexcept
{
    if (heldCount == maxHeldNotes)
        removeAt (0);
    heldNotes[static_cast<size_t> (heldCount++)] = { note, velocity };
}

void Arpeggiator::removeAt (int position) noexcept
{
    std::copy (heldNotes.begin() + position + 1, heldNotes.begin() + heldCount, heldNotes.begin() + position);
    --heldCount;
    if (stepIndex > position)
        --stepIndex;
}

void Arpeggiator::noteOff (int note) noexcept
{
    if (heldCount == 0)
        return;

    const bool stepInside = stepIndex >= 0 && stepIndex < heldCount;
    const int rememberedNote = stepInside ? heldNotes[static_cast<size_t> (stepIndex)].note : 0;

    int kept = 0;
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[static_cast<size_t> (i)].note != note)
            heldNotes[static_cast<size_t> (kept++)] = heldNotes[static_cast<size_t> (i)];
    heldCount = kept;

    if (stepInside)
        for (int i = 0; i < heldCount; ++i)
            if (heldNotes[static_cast<size_t> (i)].note == rememberedNote)
            {
                stepIndex = i;
                break;
            }

    if (stepIndex >= heldCount)
        stepIndex = heldCount > 0 ? heldCount - 1 : 0;
}

void Arpeggiator::triggerNote (int note, float velocity) noexcept
{
    const int voiceIndex = polyMode ? (lastVoice + 1) % voiceCount : 0;
    lastVoice = voiceIndex;
    noteCallback (voiceIndex, note, velocity);
}

void Arpeggiator::process (int numSamples) noexcept
{
    if (! active)
    {
        for (int i = 0; i < heldCount; ++i)
            triggerNote (heldNotes[static_cast<size_t> (i)].note, heldNotes[static_cast<size_t> (i)].velocity);
        heldCount = 0;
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
                stepIndex = (stepIndex + 1) % heldCount;
                if (stepIndex == 0)
                    octaveCounter = (octaveCounter + 1) % std::max (1, octaves);
            }
        }

        if (play)
        {
            // The queue path may have shortened the list while the arpeggio stayed "running".
            if (stepIndex >= heldCount || stepIndex < 0)
                stepIndex = 0;
            const auto& held = heldNotes[static_cast<size_t> (stepIndex)];
            triggerNote (held.note + 12 * octaveCounter, held.velocity);
        }
    }

    samplesToNextStep = std::max (0, samplesToNextStep - numSamples);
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
    double length = 0.0;
    if (sync)
    {
        const float safeTempo = std::isfinite (tempo) ? std::clamp (tempo, minimumTempo, maximumTempo) : 120.0f;
        length = NoteDivision::fromValue (speed).lengthInSamples (sampleRate, static_cast<int> (safeTempo));
    }
    else
    {
        length = static_cast<double> (arpeggiatorFreeStepMs (speed)) * 0.001 * sampleRate;
    }

    if (! std::isfinite (length))
        length = 24000.0;
    stepLength = static_cast<int> (std::clamp (std::floor (length), 1.0, static_cast<double> (std::numeric_limits<int>::max() / 2)));
}
