// The vector registers the pixel kernels work in: the compiler's generic vectors at three
// widths, 128 bits (SSE2, which every x86-64 processor has), 256 bits (AVX2) and, for the rules
// on 16-bit pixels and the plain rule onto 32-bit ones, 512 bits (AVX-512BW), the wider ones
// used only when the processor reports them. A kernel is written once as a template over the
// width; each wider instance lives in a function compiled for its instructions and is reached
// only after the run-time check.
//
// Internal to the library (and its tests and benchmarks); not part of the public header.
#pragma once

#include <cstdint>

// Kernels are inlined into the function of their width, so that the generic vectors become
// the registers of that width (and no vector crosses a call).
#define ZEM_ALWAYS_INLINE inline __attribute__((always_inline))
#define ZEM_TARGET_AVX2 __attribute__((target("avx2")))
#define ZEM_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace zem::simd {

struct V128 {
    static constexpr int kLanes = 8;  // 16-bit pixels per register
    typedef uint16_t u16 __attribute__((vector_size(16)));
    typedef int16_t s16 __attribute__((vector_size(16)));
    typedef uint32_t u32 __attribute__((vector_size(16)));  // half as many 32-bit pixels
    typedef int32_t s32 __attribute__((vector_size(16)));
    typedef uint8_t u8 __attribute__((vector_size(16)));    // 16 bytes of a 24- or 32-bit row
    typedef uint16_t u8w __attribute__((vector_size(32)));  // those bytes widened
    static constexpr int kBytes = 16;
};
struct V256 {
    static constexpr int kLanes = 16;
    typedef uint16_t u16 __attribute__((vector_size(32)));
    typedef int16_t s16 __attribute__((vector_size(32)));
    typedef uint32_t u32 __attribute__((vector_size(32)));
    typedef int32_t s32 __attribute__((vector_size(32)));
    typedef uint8_t u8 __attribute__((vector_size(32)));
    typedef uint16_t u8w __attribute__((vector_size(64)));
    static constexpr int kBytes = 32;
};

struct V512 {
    static constexpr int kLanes = 32;
    typedef uint16_t u16 __attribute__((vector_size(64)));
    typedef int16_t s16 __attribute__((vector_size(64)));
    static constexpr int kBytes = 64;
};

inline bool DetectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
inline bool DetectAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw");
}
// 2 while the 512-bit kernels run (16-bit rules and the plain rule onto 32 bits; the others take
// 256 bits), 1 for the 256-bit kernels, 0 for the SSE2 baseline. Set once at load from the
// processor; the tests and benchmarks that include the kernels set it to run each.
inline int g_wide = DetectAvx512() ? 2 : DetectAvx2() ? 1 : 0;
inline bool Wide() { return g_wide != 0; }
inline bool Widest() { return g_wide >= 2; }

}  // namespace zem::simd
