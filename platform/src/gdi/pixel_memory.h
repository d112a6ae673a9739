// Zeroed pixel memory of bitmaps and surfaces. A frame-sized buffer is drawn all over, row by
// row, every frame; with 4 KB pages nearly every row lies on a page of its own, and the walks
// of the page tables show in the drawing's profile. Such buffers are placed on 2 MB pages where
// the system grants them.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace wynplat {

struct FreePixels {
    void operator()(uint8_t* p) const { std::free(p); }
};
using PixelMemory = std::unique_ptr<uint8_t[], FreePixels>;

inline PixelMemory AllocatePixels(size_t bytes) {
    constexpr size_t kLarge = size_t{2} << 20;
    if (bytes >= kLarge / 4) {
        const size_t whole = (bytes + kLarge - 1) / kLarge * kLarge;
        if (void* p = std::aligned_alloc(kLarge, whole)) {
            madvise(p, whole, MADV_HUGEPAGE);
            std::memset(p, 0, bytes);
            return PixelMemory(static_cast<uint8_t*>(p));
        }
    }
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return PixelMemory(static_cast<uint8_t*>(p));
}

}  // namespace wynplat
