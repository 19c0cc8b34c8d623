#pragma once
// Drives a TarnwickAudioProcessor the way a host does: prepareToPlay, a play head with a tempo,
// blocks of a chosen size with MIDI at chosen block-relative positions, and collects the output.

#include "core/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <optional>
#include <vector>

namespace testing_support
{
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (std::optional<double> bpmToReport = 120.0) : bpm (bpmToReport) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }

    std::optional<double> bpm;
    bool hasPosition = true;
};

struct StereoRender
{
    std::vector<float> left, right;

    float maxAbs() const
    {
        float m = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            m = std::max ({ m, std::abs (left[i]), std::abs (right[i]) });
        return m;
    }
};

struct TimedMidi
{
    int sample;          // host-rate sample position in the whole render
    juce::MidiMessage message;
};

/** Renders `totalSamples` host samples in blocks of `blockSize`; each MIDI event goes into the block
    containing its position. Like a host that keeps playing, it prepares the processor only when
    its rate changes (prepareToPlay starts playing afresh), unless told not to at all. */
inline StereoRender renderBlocks (TarnwickAudioProcessor& processor, double hostRate, int blockSize, int totalSamples,
                                  const std::vector<TimedMidi>& events = {}, juce::AudioPlayHead* playHead = nullptr,
                                  bool callPrepare = true)
{
    if (callPrepare && processor.getSampleRate() != hostRate)
    {
        processor.setRateAndBufferSizeDetails (hostRate, blockSize);
        processor.prepareToPlay (hostRate, blockSize);
    }
    processor.setPlayHead (playHead);

    StereoRender out;
    out.left.reserve (static_cast<size_t> (totalSamples));
    out.right.reserve (static_cast<size_t> (totalSamples));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int n = std::min (blockSize, totalSamples - start);
        buffer.setSize (2, n, false, false, true);
        // Hosts hand over buffers with garbage in them: the processor must overwrite every sample.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 12345.0f, n);
        midi.clear();
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent (e.message, e.sample - start);
        processor.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    processor.setPlayHead (nullptr);
    return out;
}

/** Sets a parameter the way the editor does (message thread, notifying the host). */
inline void setParameter (TarnwickAudioProcessor& processor, int index, float value)
{
    processor.getParameter (index).setValueNotifyingHost (value);
}

/** A parameter through the interface a host uses (some of its calls are private in the float class). */
inline juce::AudioProcessorParameter& hostView (TarnwickAudioProcessor& processor, int index)
{
    return processor.getParameter (index);
}

inline bool isSubnormal (float x) { return x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL; }
} // namespace testing_support
