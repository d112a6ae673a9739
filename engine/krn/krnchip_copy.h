// The chip copy the engine's libraries and driver plug-ins share. Header only: each module
// carries its own copy, and it is no part of the engine's exported API.
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "krn.h"

namespace krnchip {

// Copies one chip sixteen bytes at a time: a plain copy of a chip compiles to a string move,
// whose start-up costs more than the copy itself at this size.
inline void CopyChip(tagKRNCHIP* dst, const tagKRNCHIP* src) {
    static_assert(sizeof(tagKRNCHIP) % 16 == 0);
    auto* d = reinterpret_cast<__m128i*>(dst);
    const auto* s = reinterpret_cast<const __m128i*>(src);
#pragma GCC unroll 32
    for (std::size_t i = 0; i < sizeof(tagKRNCHIP) / 16; ++i)
        _mm_storeu_si128(d + i, _mm_loadu_si128(s + i));
}

}  // namespace krnchip
