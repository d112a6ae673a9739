// Rows of 16- or 32-bit pixels filled with one raw value. Clears of whole targets come through
// here every frame (a frame's colour and depth): where the processor has AVX2, 32 bytes a
// store, which fills a frame's rows faster than memset does; else a value whose bytes are all
// the same goes through memset and any other one sixteen bytes a store (a plain loop stores
// one pixel at a time). WYN_GDI_LANES=sse2 asks for the baseline (the tests run both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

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

// `bytes` a multiple of 16; v the 32-bit pattern.
__attribute__((target("avx2"))) inline void FillVectorsAvx2(uint8_t* p, size_t bytes, uint32_t v) {
    const __m256i x = _mm256_set1_epi32(static_cast<int>(v));
    size_t i = 0;
    for (; i + 128 <= bytes; i += 128) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 32), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 64), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 96), x);
    }
    for (; i + 32 <= bytes; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), x);
    if (i < bytes) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm256_castsi256_si128(x));
}

inline bool WideFill() {
    static const bool wide = [] {
        const char* e = std::getenv("WYN_GDI_LANES");
        if (e && std::strcmp(e, "sse2") == 0) return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
}
}  // namespace detail

inline void FillPixels32(uint32_t* p, size_t n, uint32_t v) {
    const size_t whole = n & ~size_t{3};
    if (detail::WideFill()) {
        detail::FillVectorsAvx2(reinterpret_cast<uint8_t*>(p), whole * 4, v);
    } else if ((v & 0xFFu) * 0x01010101u == v) {
        std::memset(p, static_cast<int>(v & 0xFFu), n * 4);
        return;
    } else {
        detail::FillVectors(reinterpret_cast<uint8_t*>(p), whole * 4,
                            _mm_set1_epi32(static_cast<int>(v)));
    }
    for (size_t i = whole; i < n; ++i) p[i] = v;
}

inline void FillPixels16(uint16_t* p, size_t n, uint16_t v) {
    const size_t whole = n & ~size_t{7};
    if (detail::WideFill()) {
        detail::FillVectorsAvx2(reinterpret_cast<uint8_t*>(p), whole * 2, v * 0x10001u);
    } else if ((v & 0xFFu) * 0x0101u == v) {
        std::memset(p, v & 0xFF, n * 2);
        return;
    } else {
        detail::FillVectors(reinterpret_cast<uint8_t*>(p), whole * 2,
                            _mm_set1_epi16(static_cast<short>(v)));
    }
    for (size_t i = whole; i < n; ++i) p[i] = v;
}

}  // namespace wynplat
