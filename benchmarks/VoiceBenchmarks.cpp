// Real-time factor (seconds of audio per second of CPU) and nanoseconds per voice-sample of the
// voice bank, the fast path (with the lane kernel the processor picks, and with the SSE2 kernel
// where that is AVX2) and the plain reference side by side: each mode with four voices in poly,
// one and two voices sounding in poly, one voice in mono, four voices with every effect and the
// delay through the output converters (every mode at a host rate of 48 kHz, modes A and E also at
// 44.1 and 96 kHz), a bank left idle for 10 s (alone and with the converters), the first block
// after 3 s of silence in every mode at the lowest tune (and with one voice, and at higher tunes),
// the echo tail of silent voices, and the construction of a bank with its memory.
//
//   tarnwick_benchmarks --benchmark_counters_tabular=true
//
// RTF is seconds of audio (at the 192 kHz engine rate) per second of CPU; per_voice_sample is the
// CPU time per voice and engine sample.

#include "engine/LaneKernel.h"
#include "engine/OutputRateConverter.h"
#include "engine/ParameterMaths.h"
#include "engine/VoiceBank.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
using namespace ParameterIndex;
constexpr int rate = tarnwick::internalSampleRate;

const double defaults[tarnwick::numParameters] = {
    0,   0.5, 0.5, 0.5, 0.5, 0,   0.5, 0.5, 0,   0.5, 0.5, 0.82, 1,   0,   0,   0.5, 0.5,
    0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0,   0,   0.5, 0,   0,   0,   0,   0.5, 0.5, 0.5, 0.5,
    0.5, 0.5, 0,   0,   1,   0,   0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0,   0,   0,   0,   0,
};

enum Path
{
    fastPath,
    sse2Path, // the fast path with the baseline kernel
    referencePath
};

std::unique_ptr<VoiceBank> makeBank (int mode, bool effects, double tune = 0.5, double decay = 0.5, Path path = fastPath)
{
    voicelanes::preferBaselineKernel (path == sse2Path);
    auto bank = std::make_unique<VoiceBank>();
    voicelanes::preferBaselineKernel (false);
    double values[tarnwick::numParameters];
    std::copy (std::begin (defaults), std::end (defaults), values);
    values[Mode] = (mode + 0.5) / 6.0;
    values[SweepRange] = 0.5;
    values[Tune] = tune;
    values[Decay] = decay;
    // A short sweep with a short decay, so a hit falls exactly silent within 2 s.
    if (decay == 0.0)
        values[SweepSpeed] = 0.0;
    if (effects)
    {
        values[FxFold] = 0.3;
        values[FxDistort] = 0.4;
        values[FxRedux] = 0.8;
        values[FxHiPass] = 0.3;
        values[FxLow] = 0.7;
        values[FxHigh] = 0.6;
        values[DelayMix] = 0.5;
        values[DelayFb] = 0.7;
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < tarnwick::numParameters; ++i)
            if (! ((i >= ArpRepeat && i <= ArpActive) || i == PolyMode))
                bank->setParameter (i, values[i]);
        if (pass == 0)
            bank->setSampleRate (rate);
    }
    return bank;
}

void render (VoiceBank& bank, Path path, float* l, float* r, int count, bool poly)
{
    if (path != referencePath)
        bank.render (l, r, count, poly);
    else
        bank.renderReference (l, r, count, poly);
}

void report (benchmark::State& state, double engineSamples, int voices)
{
    const double audioSeconds = engineSamples / rate;
    state.counters["RTF"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["per_voice_sample"] = benchmark::Counter (engineSamples * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The voices alone at the engine rate, a hit every 250 ms, going round the first `sounding`
    voices (in mono always voice 1). */
void voices (benchmark::State& state, Path path, int mode, bool poly, int sounding = 4)
{
    auto bank = makeBank (mode, false, 0.5, 0.5, path);
    float l[64], r[64];
    const int hitEvery = rate / 4 / 64;
    int block = 0, voice = 0;
    for (auto _ : state)
    {
        if (block++ % hitEvery == 0)
        {
            bank->trigger (poly ? voice : 0, 48 + voice * 5, 0.9f);
            voice = (voice + 1) % sounding;
        }
        render (*bank, path, l, r, 64, poly);
        benchmark::DoNotOptimize (l[0]);
    }
    report (state, (double) state.iterations() * 64, poly ? sounding : 1);
}

/** The first 64-sample block after 3 s of silence (a hit on `hits` voices, its 70 ms decay and
    190 ms sweep, then 3 s), with every effect and the delay; beside it the median of the busy
    blocks of the same hit, so the two read as a ratio, and the dearest block of the silence
    (where the bank parks and works out what the wake will need). */
void wakeAfterSilence (benchmark::State& state, int mode, double tune, int hits)
{
    auto bank = makeBank (mode, true, tune, 0.0);
    float l[64], r[64];
    using clock = std::chrono::steady_clock;
    std::vector<double> busy, wake;
    double quiet = 0.0;
    int parked = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int v = 0; v < hits; ++v)
            bank->trigger (v, 48, 1.0f);
        for (int n = 0; n < (int) (3.7 * rate) / 64; ++n)
        {
            const auto t0 = clock::now();
            bank->render (l, r, 64, true);
            const double us = std::chrono::duration<double, std::micro> (clock::now() - t0).count();
            if (n < 200)
                busy.push_back (us);
            else
                quiet = std::max (quiet, us);
        }
        parked += bank->isIdle() ? 1 : 0;
        state.ResumeTiming();
        const auto t0 = clock::now();
        bank->trigger (0, 48, 1.0f);
        bank->render (l, r, 64, true);
        wake.push_back (std::chrono::duration<double, std::micro> (clock::now() - t0).count());
        benchmark::DoNotOptimize (l[0]);
    }
    std::nth_element (busy.begin(), busy.begin() + (long) busy.size() / 2, busy.end());
    state.counters["worst_wake_us"] = *std::max_element (wake.begin(), wake.end());
    std::nth_element (wake.begin(), wake.begin() + (long) wake.size() / 2, wake.end());
    state.counters["median_wake_us"] = wake[wake.size() / 2];
    state.counters["median_busy_us"] = busy[busy.size() / 2];
    state.counters["worst_quiet_us"] = quiet;
    state.counters["parked"] = parked / (double) state.iterations();
}

/** The echoes of a hit after the voices have fallen silent (every effect, the delay's feedback
    0.7): what a long tail costs once the synthesis is skipped. */
void echoTail (benchmark::State& state, int mode)
{
    auto bank = makeBank (mode, true, 0.5, 0.0);
    float l[64], r[64];
    for (int v = 0; v < 4; ++v)
        bank->trigger (v, 48 + 5 * v, 1.0f);
    for (int i = 0; i < 2 * rate / 64; ++i)
        bank->render (l, r, 64, true);
    for (auto _ : state)
    {
        bank->render (l, r, 64, true);
        benchmark::DoNotOptimize (l[0]);
    }
    report (state, (double) state.iterations() * 64, 4);
    state.counters["parked"] = bank->isIdle() ? 1.0 : 0.0;
}

/** A bank built and set to the engine rate, as the processor does it, and what it holds. */
void construction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto bank = makeBank (0, true);
        benchmark::DoNotOptimize (bank.get());
    }
    const auto bank = makeBank (0, true);
    double bytes = sizeof (VoiceBank);
    for (int v = 0; v < VoiceBank::numVoices; ++v)
        bytes += 2.0 * sizeof (float) * (double) bank->voice (v).delay.lineLength;
    state.counters["MB"] = bytes / 1.0e6;
}

/** The processor's output side for 512-sample host blocks: what the engine rendered into the
    staging buffers goes through the two converters to the host rate. */
struct HostOutput
{
    explicit HostOutput (double hostRate) : ratio (rate / hostRate) {}

    /** Engine samples the next host block needs. */
    int needed() const { return (int) (hostBlock * ratio + 1) - left.pending(); }

    void convert (int count)
    {
        left.push (stageL.data(), count);
        right.push (stageR.data(), count);
        left.pull (ratio, hostBlock, outL.data());
        right.pull (ratio, hostBlock, outR.data());
        benchmark::DoNotOptimize (outL[0]);
    }

    static constexpr int hostBlock = 512;
    const double ratio;
    OutputRateConverter left, right;
    std::vector<float> stageL = std::vector<float> (OutputRateConverter::maxPushSamples);
    std::vector<float> stageR = std::vector<float> (OutputRateConverter::maxPushSamples);
    std::vector<float> outL = std::vector<float> (hostBlock), outR = std::vector<float> (hostBlock);
};

/** The whole engine side of a host block: four voices in poly with every effect and the delay,
    summed and converted to the host rate by two converters, as the processor does it. */
void hostBlocks (benchmark::State& state, Path path, int mode, double hostRate)
{
    auto bank = makeBank (mode, true, 0.5, 0.5, path);
    HostOutput output (hostRate);
    double engineSamples = 0;
    int voice = 0;
    double sinceHit = 1e9;
    for (auto _ : state)
    {
        const int needed = output.needed();
        for (int done = 0; done < needed;)
        {
            if (sinceHit > rate * 0.25)
            {
                bank->trigger (voice, 48 + voice * 5, 0.9f);
                voice = (voice + 1) % 4;
                sinceHit = 0;
            }
            const int chunk = std::min (64, needed - done);
            render (*bank, path, output.stageL.data() + done, output.stageR.data() + done, chunk, true);
            done += chunk;
            sinceHit += chunk;
        }
        output.convert (needed);
        engineSamples += needed;
    }
    report (state, engineSamples, 4);
}

/** Four voices whose last hit is more than 10 s old (in mode A unless told); withConverters adds
    the two output converters at 48 kHz, as the processor runs them for a 512-sample host block. */
void idle (benchmark::State& state, Path path, bool withConverters, int mode = 0)
{
    auto bank = makeBank (mode, true, 0.5, 0.5, path);
    float l[64], r[64];
    for (int v = 0; v < 4; ++v)
        bank->trigger (v, 60, 1.0f);
    for (int i = 0; i < 10 * rate / 64; ++i)
        render (*bank, fastPath, l, r, 64, true);
    if (! withConverters)
    {
        for (auto _ : state)
        {
            render (*bank, path, l, r, 64, true);
            benchmark::DoNotOptimize (l[0]);
        }
        report (state, (double) state.iterations() * 64, 4);
        return;
    }
    HostOutput output (48000.0);
    double engineSamples = 0;
    for (auto _ : state)
    {
        const int needed = output.needed();
        for (int done = 0; done < needed; done += 64)
            render (*bank, path, output.stageL.data() + done, output.stageR.data() + done, std::min (64, needed - done), true);
        output.convert (needed);
        engineSamples += needed;
    }
    report (state, engineSamples, 4);
}

void registerAll()
{
    const char* modeNames = "ABCDEF";
    // The SSE2 kernel first: run after the AVX2 one in the same process it measured up to twice
    // as slow on the machine these figures come from, run before it, as fast as alone.
    std::vector<Path> paths { fastPath, referencePath };
    if (voicelanes::avx2Kernel() != nullptr)
        paths.insert (paths.begin(), sse2Path);
    for (Path path : paths)
    {
        const std::string p = path == fastPath ? std::string ("fast-") + voicelanes::chooseKernel().name
                              : path == sse2Path ? "fast-sse2"
                                                 : "reference";
        for (int mode = 0; mode < 6; ++mode)
            benchmark::RegisterBenchmark (("poly4/mode" + std::string (1, modeNames[mode]) + "/" + p).c_str(),
                                          [=] (benchmark::State& s) { voices (s, path, mode, true); });
        for (int mode : { 0, 4 })
            benchmark::RegisterBenchmark (("mono1/mode" + std::string (1, modeNames[mode]) + "/" + p).c_str(),
                                          [=] (benchmark::State& s) { voices (s, path, mode, false); });
        for (int mode = 0; mode < 6; ++mode)
            for (double host : { 44100.0, 48000.0, 96000.0 })
                if (host == 48000.0 || mode == 0 || mode == 4)
                    benchmark::RegisterBenchmark (("host" + std::to_string ((int) host) + "/poly4+fx+delay/mode" + std::string (1, modeNames[mode]) + "/" + p).c_str(),
                                                  [=] (benchmark::State& s) { hostBlocks (s, path, mode, host); });
        for (int sounding : { 1, 2 })
            for (int mode : { 0, 4 })
                benchmark::RegisterBenchmark (("poly4/" + std::to_string (sounding) + "sounding/mode" + std::string (1, modeNames[mode]) + "/" + p).c_str(),
                                              [=] (benchmark::State& s) { voices (s, path, mode, true, sounding); });
        benchmark::RegisterBenchmark (("idle10s/poly4/" + p).c_str(), [=] (benchmark::State& s) { idle (s, path, false); });
        benchmark::RegisterBenchmark (("idle10s/poly4+converters48000/" + p).c_str(), [=] (benchmark::State& s) { idle (s, path, true); });
    }
    for (int mode = 0; mode < 6; ++mode)
        benchmark::RegisterBenchmark (("wakeAfter3sSilence/tune0/mode" + std::string (1, modeNames[mode]) + "/fast").c_str(),
                                      [=] (benchmark::State& s) { wakeAfterSilence (s, mode, 0.0, 4); })
            ->Iterations (12);
    // One voice hit, and higher tunes (fewer harmonics, filters that forget sooner).
    for (int mode : { 0, 2, 4, 5 })
    {
        const std::string m = std::string (1, modeNames[mode]);
        benchmark::RegisterBenchmark (("wakeAfter3sSilence/tune0/1voice/mode" + m + "/fast").c_str(),
                                      [=] (benchmark::State& s) { wakeAfterSilence (s, mode, 0.0, 1); })
            ->Iterations (12);
        for (double tune : { 0.5, 1.0 })
            benchmark::RegisterBenchmark (("wakeAfter3sSilence/tune" + std::string (tune == 1.0 ? "1" : "0.5") + "/mode" + m + "/fast").c_str(),
                                          [=] (benchmark::State& s) { wakeAfterSilence (s, mode, tune, 4); })
                ->Iterations (12);
    }
    // Mode F's noise does not fade from the tone filters within the wake's window: parked, the
    // bank carries it through them.
    benchmark::RegisterBenchmark ("idle10s/poly4/modeF/fast", [=] (benchmark::State& s) { idle (s, fastPath, false, 5); });
    for (int mode : { 0, 1, 4, 5 })
        benchmark::RegisterBenchmark (("echoTail/mode" + std::string (1, modeNames[mode]) + "/fast").c_str(),
                                      [=] (benchmark::State& s) { echoTail (s, mode); });
    benchmark::RegisterBenchmark ("construction/bank+rate", construction)->Unit (benchmark::kMillisecond);
}

const int registered = (registerAll(), 0);
} // namespace
