// A small engine record for the model readers' fuzz targets: chips only, no drivers.
#pragma once

#include <cstring>
#include <vector>

#include "krn.h"

struct FuzzEngine {
    tagKRN krn;
    std::vector<tagKRNCHIP> chips;
    explicit FuzzEngine(int chipmax) : chips((size_t)chipmax) { Clear(); }
    // The record as made: no chip stored, the default height colours.
    void Clear() {
        std::memset(&krn, 0, sizeof krn);
        std::memset(chips.data(), 0, chips.size() * sizeof chips[0]);
        krn.chipmax = int(chips.size());
        krn.lpchip = chips.data();
        KRN_SetPH1ColorTable(&krn, nullptr);
    }
};
