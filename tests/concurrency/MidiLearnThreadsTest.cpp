// MIDI learn edited from the message thread while the audio thread captures and applies storms
// of controllers: arming, re-arming, removing and reading mappings must be race-free (this
// executable also runs under ThreadSanitizer) and leave a table that still works.
// Bounded by a count of blocks, not by time, so it ends as quickly under the sanitizer as its
// slowdown allows.

#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;
using namespace ParameterIndex;

TEST (MidiLearnThreads, ArmMapAndRemoveWhileTheAudioThreadProcessesControllerStorms)
{
    TarnwickAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    processor.getParameter (ArpActive).setValueNotifyingHost (0.0f);

    constexpr int numBlocks = 400;
    std::atomic<int> blocks { 0 };
    std::atomic<bool> clean { true };

    // The audio thread: every block carries controllers on changing channels (every controller
    // number every fourth block) and a note now and then, so mapped parameters really move the
    // voices while the table changes under them.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            midi.clear();
            const int count = b % 4 == 0 ? 128 : 24;
            for (int i = 0; i < count; ++i)
            {
                const int controller = b % 4 == 0 ? i : (b * 7 + i * 13) % 128;
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + (b + i) % 16, controller, (b + i) % 128), i % 128);
            }
            if (b % 16 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + b % 40, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        clean.store (false);
            blocks.fetch_add (1, std::memory_order_release);
        }
    });

    // The message thread (this one) does what the editor's MIDI-learn menu and the processor's
    // timer (the learnt values to the parameters and the host) do, as fast as it can.
    juce::Random random (7);
    int edits = 0;
    bool readsInRange = true;
    while (blocks.load (std::memory_order_acquire) < numBlocks)
    {
        const int index = random.nextInt (tarnwick::numParameters);
        switch (random.nextInt (5))
        {
            case 0: processor.setMidiLearnTarget (index); break;
            case 1: processor.removeMidiLearnMapping (index); break;
            case 2: processor.setMidiLearnTarget (-1); break;
            case 3: processor.publishLearntValues(); break;
            default:
            {
                const int c = processor.getMidiLearnController (index);
                readsInRange = readsInRange && c >= -1 && c <= 127;
                break;
            }
        }
        ++edits;
    }
    audio.join();

    EXPECT_TRUE (clean.load());
    EXPECT_TRUE (readsInRange);
    EXPECT_GT (edits, numBlocks) << "the two threads overlapped";

    // Afterwards the table still learns and applies as on the first day.
    for (int i = 0; i < tarnwick::numParameters; ++i)
        processor.removeMidiLearnMapping (i);
    processor.setMidiLearnTarget (Decay);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 91, 127), 0);
    processor.processBlock (buffer, midi);
    processor.publishLearntValues();
    EXPECT_EQ (processor.getMidiLearnController (Decay), 91);
    EXPECT_EQ (processor.getParameter (Decay).get(), 1.0f);
    for (int i = 0; i < tarnwick::numParameters; ++i)
        if (i != Decay)
            EXPECT_EQ (processor.getMidiLearnController (i), -1) << i;
}
