// Registers of doubles for the drivers' block loops, at three widths: SSE2 (every x86-64
// processor), AVX and AVX-512 (only after the processor says it has them). The loops give
// every lane the scalar rule's operations in the same order, so that every width gives the
// same bits.
#pragma once

#include <cstring>

namespace drv {

struct D2 {
    typedef double v __attribute__((vector_size(16)));
    static constexpr int kLanes = 2;
};
struct D4 {
    typedef double v __attribute__((vector_size(32)));
    static constexpr int kLanes = 4;
};
struct D8 {
    typedef double v __attribute__((vector_size(64)));
    static constexpr int kLanes = 8;
};

// Lane by lane; without errno the compiler issues the processor's square root, which rounds
// as the scalar one does.
template <class W>
inline __attribute__((always_inline)) typename W::v Sqrt(const typename W::v& a) {
    typename W::v r;
    for (int i = 0; i < W::kLanes; ++i) r[i] = __builtin_sqrt(a[i]);
    return r;
}

template <class W>
inline __attribute__((always_inline)) typename W::v Splat(double x) {
    typename W::v r;
    for (int i = 0; i < W::kLanes; ++i) r[i] = x;
    return r;
}

template <class W>
inline __attribute__((always_inline)) typename W::v Load(const double* p) {
    typename W::v r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

template <class W>
inline __attribute__((always_inline)) void Store(double* p, const typename W::v& v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace drv
