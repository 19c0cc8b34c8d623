#pragma once
// Controller-to-parameter bindings made by MIDI learn. The editor arms and removes on the message
// thread while the audio thread captures and applies, so every slot is an atomic: one controller
// number per parameter (a parameter has at most one binding; a controller may drive several) and
// one armed target taken with an exchange, so an arm and a capture can never tear.
//
// The table is its own fixed capacity, one slot per parameter, so capturing never allocates and
// a storm of controllers costs a scan of 51 slots per message. A controller bound to several
// parameters moves them in parameter order. Nothing here is saved: bindings last as long as the
// processor.

#include "engine/ParameterMaths.h"

#include <array>
#include <atomic>

class MidiLearnTable
{
public:
    static constexpr int none = -1;
    /** Controllers from here to 127 are channel-mode messages (All Sound Off, All Notes Off...):
        a host sends them on its own, so they never complete a capture. */
    static constexpr int firstChannelModeController = 120;

    MidiLearnTable() noexcept
    {
        for (auto& c : controllers)
            c.store (none, std::memory_order_relaxed);
    }

    /** Message thread: the next controller that arrives binds to this parameter (or -1 to disarm). */
    void setTarget (int parameterIndex) noexcept
    {
        target.store (isParameter (parameterIndex) ? parameterIndex : none, std::memory_order_release);
    }

    int getTarget() const noexcept { return target.load (std::memory_order_acquire); }

    /** The controller bound to a parameter, or -1. */
    int getController (int parameterIndex) const noexcept
    {
        return isParameter (parameterIndex) ? controllers[static_cast<size_t> (parameterIndex)].load (std::memory_order_acquire) : none;
    }

    void remove (int parameterIndex) noexcept
    {
        if (isParameter (parameterIndex))
            controllers[static_cast<size_t> (parameterIndex)].store (none, std::memory_order_release);
    }

    /** Audio thread: completes an armed capture with this controller number. */
    void capture (int controller) noexcept
    {
        if (controller < 0 || controller >= firstChannelModeController)
            return;
        const int armed = target.exchange (none, std::memory_order_acq_rel);
        if (isParameter (armed))
            controllers[static_cast<size_t> (armed)].store (controller, std::memory_order_release);
    }

    /** Calls fn(parameterIndex) for every parameter bound to this controller, in index order. */
    template <typename Fn>
    void forEachBoundTo (int controller, Fn&& fn) const
    {
        for (int i = 0; i < tarnwick::numParameters; ++i)
            if (controllers[static_cast<size_t> (i)].load (std::memory_order_acquire) == controller)
                fn (i);
    }

private:
    static bool isParameter (int index) noexcept { return index >= 0 && index < tarnwick::numParameters; }

    std::array<std::atomic<int>, tarnwick::numParameters> controllers;
    std::atomic<int> target { none };
};
