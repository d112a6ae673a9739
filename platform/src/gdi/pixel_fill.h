// Rows of 16- or 32-bit pixels filled with one raw value. Clears of whole targets come through
// here every frame: a value whose bytes are all the same goes through memset, any other one
// sixteen bytes a store (a plain loop stores one pixel at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace wynplat {

namespace detail {
inline void FillVectors(uint8_t* p, size_t bytes, __m128i v) {
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 16), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 32), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 48), v);
    }
    for (; i + 16 <= bytes; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
}
}  // namespace detail

inline void FillPixels32(uint32_t* p, size_t n, uint32_t v) {
    if ((v & 0xFFu) * 0x01010101u == v) {
        std::memset(p, static_cast<int>(v & 0xFFu), n * 4);
        return;
    }
    const size_t whole = n & ~size_t{3};
    detail::FillVectors(reinterpret_cast<uint8_t*>(p), whole * 4,
                        _mm_set1_epi32(static_cast<int>(v)));
    for (size_t i = whole; i < n; ++i) p[i] = v;
}

inline void FillPixels16(uint16_t* p, size_t n, uint16_t v) {
    if ((v & 0xFFu) * 0x0101u == v) {
        std::memset(p, v & 0xFF, n * 2);
        return;
    }
    const size_t whole = n & ~size_t{7};
    detail::FillVectors(reinterpret_cast<uint8_t*>(p), whole * 2,
                        _mm_set1_epi16(static_cast<short>(v)));
    for (size_t i = whole; i < n; ++i) p[i] = v;
}

}  // namespace wynplat
