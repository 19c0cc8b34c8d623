// The audio thread never allocates, locks, waits or writes, counted rather than trusted: this
// executable interposes malloc and friends, operator new, write and the pthread locking and
// waiting calls, and counts the calls made on the audio thread inside processBlock while the
// editor is open, a learnt controller storms, notes, wheel and channel-mode messages arrive and
// another thread automates parameters. (Its own executable: a sanitizer's allocator would not
// share these symbols.)

#include "tests/editor/EditorTestSupport.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local bool insideProcessBlock = false;

struct Counts
{
    std::atomic<long> allocations { 0 }, frees { 0 }, writes { 0 }, locks { 0 }, waits { 0 };
};
Counts counts;

void count (std::atomic<long>& c) noexcept
{
    if (insideProcessBlock)
        c.fetch_add (1, std::memory_order_relaxed);
}

template <typename Fn>
Fn next (const char* name) noexcept
{
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}
} // namespace

//============================================================================== the interposed calls
extern "C"
{
void* malloc (size_t n) { count (counts.allocations); return __libc_malloc (n); }
void* calloc (size_t n, size_t size) { count (counts.allocations); return __libc_calloc (n, size); }
void* realloc (void* p, size_t n) { count (counts.allocations); return __libc_realloc (p, n); }
void free (void* p) { if (p != nullptr) count (counts.frees); __libc_free (p); }
int posix_memalign (void** out, size_t alignment, size_t n)
{
    count (counts.allocations);
    *out = __libc_memalign (alignment, n);
    return *out != nullptr ? 0 : ENOMEM;
}
void* aligned_alloc (size_t alignment, size_t n) { count (counts.allocations); return __libc_memalign (alignment, n); }

ssize_t write (int fd, const void* data, size_t n)
{
    count (counts.writes);
    return syscall (SYS_write, fd, data, n);
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    count (counts.locks);
    return real (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    count (counts.locks);
    return real (m);
}
int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    static const auto real = next<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
    count (counts.waits);
    return real (c, m);
}
int pthread_cond_signal (pthread_cond_t* c)
{
    static const auto real = next<int (*) (pthread_cond_t*)> ("pthread_cond_signal");
    count (counts.waits);
    return real (c);
}
int pthread_cond_broadcast (pthread_cond_t* c)
{
    static const auto real = next<int (*) (pthread_cond_t*)> ("pthread_cond_broadcast");
    count (counts.waits);
    return real (c);
}
}

void* operator new (size_t n) { count (counts.allocations); if (void* p = __libc_malloc (n == 0 ? 1 : n)) return p; throw std::bad_alloc(); }
void* operator new[] (size_t n) { return operator new (n); }
void* operator new (size_t n, const std::nothrow_t&) noexcept { count (counts.allocations); return __libc_malloc (n == 0 ? 1 : n); }
void* operator new[] (size_t n, const std::nothrow_t&) noexcept { return operator new (n, std::nothrow); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, size_t) noexcept { free (p); }
void operator delete[] (void* p, size_t) noexcept { free (p); }

using namespace testing_support;
using namespace ParameterIndex;

//==============================================================================
TEST (AudioThreadDiscipline, ProcessBlockNeverAllocatesLocksWaitsOrWritesEvenWithTheEditorOpen)
{
    // The counters must see what they claim to see.
    insideProcessBlock = true;
    { volatile auto* probe = new int (1); delete probe; }
    insideProcessBlock = false;
    ASSERT_EQ (counts.allocations.exchange (0), 1) << "operator new is interposed";
    counts.frees = 0;

    TarnwickAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    // The editor open in a window on the desktop, its attachments listening to every parameter.
    auto window = std::make_unique<editor_testing::EditorWindow> (processor);

    // Two parameters learn controller 74 (one a knob the editor shows, one a switch), one learns 1.
    auto learn = [&processor] (int index, int controller)
    {
        processor.setMidiLearnTarget (index);
        juce::AudioBuffer<float> buffer (2, 16);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 0), 0);
        processor.processBlock (buffer, midi);
    };
    learn (Decay, 74);
    learn (PolyMode, 74);
    learn (Tune, 1);
    ASSERT_EQ (processor.getMidiLearnController (PolyMode), 74);

    constexpr int numBlocks = 2000;
    std::atomic<int> blocksDone { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        for (int b = 0; b < numBlocks; ++b)
        {
            midi.clear();
            for (int i = 0; i < 32; ++i)
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 2 == 0 ? 74 : 1, (b * 5 + i * 3) % 128), i * 8);
            if (b % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + b % 24, (juce::uint8) 100), 17);
            if (b % 8 == 1)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (b - 1) % 24), 3);
            if (b % 16 == 3)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 97) % 16384), 100);
            if (b % 200 == 150)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 40);
            if (b % 200 == 199)
                midi.addEvent (juce::MidiMessage::allSoundOff (2), 200);
            if (b == numBlocks / 2)
                processor.reset();   // a host stop in the middle, handled at the next block

            insideProcessBlock = true;
            if (b % 100 == 50)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            insideProcessBlock = false;
            blocksDone.fetch_add (1, std::memory_order_release);
        }
    });

    // A host automating from a thread of its own.
    std::thread automation ([&]
    {
        for (int k = 0; blocksDone.load (std::memory_order_acquire) < numBlocks; ++k)
        {
            hostView (processor, FxHiPass).setValueNotifyingHost ((float) (k % 100) / 100.0f);
            hostView (processor, ArpActive).setValueNotifyingHost (k % 300 < 150 ? 1.0f : 0.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // The message thread runs its loop meanwhile: the editor repaints, its timers and the
    // processor's learn timer fire.
    editor_testing::pumpUntil ([&] { return blocksDone.load (std::memory_order_acquire) >= numBlocks; }, 120000);
    audio.join();
    automation.join();
    editor_testing::pumpMessages (50);

    EXPECT_EQ (counts.allocations.load(), 0) << "allocations inside processBlock";
    EXPECT_EQ (counts.frees.load(), 0) << "frees inside processBlock";
    EXPECT_EQ (counts.writes.load(), 0) << "write() calls inside processBlock";
    EXPECT_EQ (counts.locks.load(), 0) << "mutex locks inside processBlock";
    EXPECT_EQ (counts.waits.load(), 0) << "condition-variable calls inside processBlock";

    // And the learnt controllers still did their job: the parameter holds the storm's last value.
    const int last = ((numBlocks - 1) * 5 + 30 * 3) % 128;
    EXPECT_NEAR (processor.getParameter (Decay).get(), (float) last / 127.0f, 0.0001f);
    window.reset();
}
