// The stereo pair of output converters alone, as the processor drives them: per 512-sample host
// block, push the engine samples it needs into both, pull the block from both.
//
//   tarnwick_benchmarks --benchmark_filter=Converter --benchmark_counters_tabular=true
//
// realtime_factor is seconds of audio per second of CPU (the pair takes 100 / realtime_factor per
// cent of one core in real time); ns_per_host_sample is per channel. "Silent" feeds exact zeros (after the kernel has
// emptied); "Rebuild" is the one-off cost of a host rate change (designing and tabulating the
// kernel on the first pull at the new ratio).

#include "engine/NoiseGenerator.h"
#include "engine/OutputRateConverter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double engineRate = 192000.0;
constexpr int hostBlock = 512;

void runPair (benchmark::State& state, bool silent)
{
    const double hostRate = (double) state.range (0);
    const double ratio = engineRate / hostRate;
    OutputRateConverter left, right;
    std::vector<float> engine ((size_t) (hostBlock * ratio + 8), 0.0f), outL (hostBlock), outR (hostBlock);
    NoiseGenerator noise (1);
    if (! silent)
        for (auto& s : engine)
            s = 0.5f * noise.next();
    for (auto _ : state)
    {
        const int needed = left.samplesNeeded (ratio, hostBlock);
        left.push (engine.data(), needed);
        right.push (engine.data(), needed);
        left.pull (ratio, hostBlock, outL.data());
        right.pull (ratio, hostBlock, outR.data());
        benchmark::DoNotOptimize (outL[0] + outR[0]);
    }
    const double audioSeconds = (double) state.iterations() * hostBlock / hostRate;
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["ns_per_host_sample"] = benchmark::Counter (2.0 * (double) state.iterations() * hostBlock,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ConverterPair (benchmark::State& state) { runPair (state, false); }
void BM_ConverterPairSilent (benchmark::State& state) { runPair (state, true); }

void BM_ConverterRebuild (benchmark::State& state)
{
    const double ratio = engineRate / (double) state.range (0);
    OutputRateConverter converter;
    std::vector<float> engine (8192, 0.0f), out (4);
    bool flip = false;
    for (auto _ : state)
    {
        // Alternate between two ratios so that every pull designs its kernel anew.
        const double r = flip ? ratio : ratio * 1.0000001;
        flip = ! flip;
        converter.push (engine.data(), converter.samplesNeeded (r, 4));
        converter.pull (r, 4, out.data());
        benchmark::DoNotOptimize (out[0]);
    }
}
} // namespace

BENCHMARK (BM_ConverterPair)->Arg (8000)->Arg (22050)->Arg (44100)->Arg (48000)->Arg (88200)->Arg (96000)->Arg (176400)
    ->Arg (192000)->Arg (384000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConverterPairSilent)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConverterRebuild)->Arg (8000)->Arg (44100)->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);
