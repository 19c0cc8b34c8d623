#pragma once
// A linear congruential random source (31-bit state, multiplier 22695477, increment 1). Its
// sequence depends only on the seed and the number of draws, so hits are reproducible.

#include <cstdint>

class NoiseGenerator
{
public:
    explicit NoiseGenerator (std::uint32_t seed = 0) noexcept
        : state (seed & 0x7fffffffu)
    {
    }

    /** The next value, -1 to just below +1 (the state 0 would give exactly -1). */
    float next() noexcept
    {
        const std::uint32_t s = (std::uint32_t) state * (std::uint32_t) multiplier + (std::uint32_t) increment;
        state = s & 0x7fffffffu;
        return (float) state * scale * 2.0f - 1.0f;
    }

    std::uint64_t state = 0;
    std::uint64_t multiplier = 22695477u;
    std::uint64_t increment = 1u;
    float scale = 4.656613e-10f; // 2^-31
};
