// Fuzz target: a whole BMP file.
#include <cstdlib>

#include "umb_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tagCELL cell;
    bool cut = false;
    if (UmbParseBmp(data, size, &cell, &cut)) {
        UmbFree(cell.bits);
        if (cut) std::abort();  // a file that reads is not cut
    } else if (cell.bits) {
        std::abort();
    }
    return 0;
}
