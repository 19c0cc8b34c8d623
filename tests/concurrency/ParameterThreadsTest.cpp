// Parameters changed from two threads while a third renders: the hand-off must be race-free
// (this executable also runs under ThreadSanitizer) and the output must stay clean.

#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST (ParameterThreads, ChangesFromTwoThreadsWhileAThirdRenders)
{
    TarnwickAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    FixedTempoPlayHead head (128.0);
    processor.setPlayHead (&head);

    std::atomic<int> blocks { 0 };
    std::atomic<bool> clean { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < 300; ++b)
        {
            midi.clear();
            if (b % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + b % 48, (juce::uint8) 110), 0);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        clean.store (false);
            blocks.fetch_add (1);
        }
    });

    auto changer = [&] (int seed)
    {
        juce::Random random (seed);
        // Keep changing for as long as the audio thread runs, so the two really overlap.
        for (int k = 0; blocks.load() < 300 && k < 2000000; ++k)
        {
            const int index = random.nextInt (tarnwick::numParameters);
            // Keep the arpeggiator and poly switch moving too, not only the voice settings.
            processor.getParameter (index).setValueNotifyingHost (random.nextFloat());
            if (k % 100 == 0)
                (void) processor.getParameterDisplayText (index, random.nextFloat());
        }
    };

    std::thread first (changer, 1), second (changer, 2);
    audio.join();
    first.join();
    second.join();
    processor.setPlayHead (nullptr);

    EXPECT_EQ (blocks.load(), 300);
    EXPECT_TRUE (clean.load());
}
