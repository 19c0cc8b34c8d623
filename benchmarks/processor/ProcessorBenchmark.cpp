// Whole-processor cost as a host sees it: processBlock at host rates, silent and with four voices
// playing every effect and the delay. Reports the real-time factor (seconds of audio per second of CPU).
// The busy case runs with the SSE2 lane kernel (range(2) 1), then at 48 kHz with no kernel wider
// than AVX2 (2) or than the 256-bit AVX-512 one (3), then with the kernel the processor picks (0);
// where the machine lacks a kernel the next narrower one runs, and each run's label names the
// kernel it measured. SSE2 goes first: run after the AVX2 kernel in the same process it measured
// up to twice as slow here.

#include "core/PluginProcessor.h"
#include "engine/LaneKernel.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int blockSize = 512;

/** Seconds of audio per CPU second, and CPU time per host sample, of 512-sample blocks. */
void reportHostTime (benchmark::State& state, double rate)
{
    const double seconds = static_cast<double> (state.iterations()) * blockSize / rate;
    state.counters["realtime_factor"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
    state.counters["ns_per_host_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void configureBusy (TarnwickAudioProcessor& p)
{
    using namespace ParameterIndex;
    for (auto [index, value] : { std::pair { PolyMode, 1.0f }, { FxFold, 0.3f }, { FxDistort, 0.4f }, { FxRedux, 0.8f },
                                 { FxLow, 0.7f }, { FxHigh, 0.6f }, { FxHiPass, 0.2f }, { DelayMix, 0.6f },
                                 { DelayFb, 0.8f }, { ArpActive, 0.0f }, { Decay, 0.9f } })
        p.getParameter (index).setValueNotifyingHost (value);
}

void runProcessor (benchmark::State& state, bool busy)
{
    const double rate = static_cast<double> (state.range (0));
    using voicelanes::KernelWidth;
    const int64_t limit = busy ? state.range (2) : 0;
    voicelanes::limitKernel (limit == 1 ? KernelWidth::sse2 : limit == 2 ? KernelWidth::avx2 : limit == 3 ? KernelWidth::avx512 : KernelWidth::avx512Zmm);
    state.SetLabel (voicelanes::chooseKernel().name);
    TarnwickAudioProcessor processor;
    voicelanes::preferBaselineKernel (false);
    if (busy)
    {
        configureBusy (processor);
        processor.getParameter (ParameterIndex::Mode).setValueNotifyingHost (static_cast<float> (state.range (1)) / 5.0f);
    }
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;
    for (auto _ : state)
    {
        midi.clear();
        // Four voices kept sounding: a hit every 40 blocks on the next voice in rotation.
        if (busy && block++ % 40 == 0)
            for (int v = 0; v < 4; ++v)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + v * 7, (juce::uint8) 110), 0);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    reportHostTime (state, rate);
}

// The worst case of sample-accurate MIDI: a block cut at many event positions. range(1) note-ons
// (and as many note-offs) at distinct positions in every block, four voices in poly.
void BM_ProcessBlockDenseMidi (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int notes = static_cast<int> (state.range (1));
    TarnwickAudioProcessor processor;
    configureBusy (processor);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < notes; ++i)
    {
        const int position = (i * 997) % blockSize;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) 100), position);
        midi.addEvent (juce::MidiMessage::noteOff (1, 36 + i % 48), juce::jmin (blockSize - 1, position + 1));
    }
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    reportHostTime (state, rate);
}

void BM_ProcessBlockSilentVoices (benchmark::State& state) { runProcessor (state, false); }

// Idle as a session leaves it: the busy patch (every effect, the reducer, the delay) after four
// hits that have rung out for 20 s, so the voices, the echoes and the converters are all silent.
void BM_ProcessBlockIdleAfterHits (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    TarnwickAudioProcessor processor;
    configureBusy (processor);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int v = 0; v < 4; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + v * 7, (juce::uint8) 110), 0);
    processor.processBlock (buffer, midi);
    midi.clear();
    for (int i = 0; i < static_cast<int> (20.0 * rate / blockSize); ++i)
        processor.processBlock (buffer, midi);
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    reportHostTime (state, rate);
}
void BM_ProcessBlockFourVoicesEffectsDelay (benchmark::State& state) { runProcessor (state, true); }

// The first 64-sample host block after 3 s of silence, as a host meets it: four hits at the
// lowest tune in mode range(0) (every effect and the delay, a short sweep and decay, so that the
// voices and the echoes fall silent and the engine rests), 3.7 s of blocks, then a note-on at the
// block start. Beside it the median busy block of the same hits (the first 200 blocks), so the two
// read as a ratio. The timed part is the wake block alone.
void BM_ProcessBlockWakeAfterSilence (benchmark::State& state)
{
    using namespace ParameterIndex;
    constexpr double rate = 48000.0;
    constexpr int hostBlock = 64;
    TarnwickAudioProcessor processor;
    for (auto [index, value] : { std::pair { PolyMode, 1.0f }, { ArpActive, 0.0f }, { SweepRange, 0.5f }, { Tune, 0.0f },
                                 { Decay, 0.0f }, { SweepSpeed, 0.0f }, { FxFold, 0.3f }, { FxDistort, 0.4f },
                                 { FxRedux, 0.8f }, { FxHiPass, 0.3f }, { FxLow, 0.7f }, { FxHigh, 0.6f },
                                 { DelayMix, 0.5f }, { DelayFb, 0.7f } })
        processor.getParameter (index).setValueNotifyingHost (value);
    processor.getParameter (Mode).setValueNotifyingHost (static_cast<float> (state.range (0)) / 5.0f);
    processor.prepareToPlay (rate, hostBlock);

    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer hits, wakeNote, none;
    for (int v = 0; v < 4; ++v)
        hits.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127), 0);
    wakeNote.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127), 0);

    using clock = std::chrono::steady_clock;
    std::vector<double> busy, wake;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int n = 0; n < static_cast<int> (3.7 * rate) / hostBlock; ++n)
        {
            const auto t0 = clock::now();
            processor.processBlock (buffer, n == 0 ? hits : none);
            if (n < 200)
                busy.push_back (std::chrono::duration<double, std::micro> (clock::now() - t0).count());
        }
        state.ResumeTiming();
        const auto t0 = clock::now();
        processor.processBlock (buffer, wakeNote);
        wake.push_back (std::chrono::duration<double, std::micro> (clock::now() - t0).count());
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    std::nth_element (busy.begin(), busy.begin() + static_cast<long> (busy.size()) / 2, busy.end());
    const double medianBusy = busy[busy.size() / 2];
    state.counters["worst_wake_us"] = *std::max_element (wake.begin(), wake.end());
    std::nth_element (wake.begin(), wake.begin() + static_cast<long> (wake.size()) / 2, wake.end());
    state.counters["median_wake_us"] = wake[wake.size() / 2];
    state.counters["median_busy_us"] = medianBusy;
    state.counters["wake_over_busy"] = wake[wake.size() / 2] / medianBusy;
}
} // namespace

BENCHMARK (BM_ProcessBlockDenseMidi)->Args ({ 48000, 4 })->Args ({ 48000, 64 })->Args ({ 44100, 64 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockSilentVoices)->Args ({ 44100, 0 })->Args ({ 48000, 0 })->Args ({ 96000, 0 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockIdleAfterHits)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockFourVoicesEffectsDelay)
    ->ArgsProduct ({ { 48000 }, { 0, 1, 2, 3, 4, 5 }, { 1, 2, 3, 0 } })
    ->ArgsProduct ({ { 44100, 96000 }, { 0, 4 }, { 1, 0 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockWakeAfterSilence)->DenseRange (0, 5)->Iterations (25)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The processor reads and may create its settings file: keep the user's folder out of it.
    char pattern[] = "/tmp/tarnwick-bench-home-XXXXXX";
    if (const char* dir = ::mkdtemp (pattern))
        ::setenv ("HOME", dir, 1);
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
