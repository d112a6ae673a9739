// The rasterizer's per-channel arithmetic, without division: exact for the ranges its callers
// feed it, which the device's tests check value by value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace soft3d {

// round(x / 255), that is (x + 127) / 255, for 0 <= x <= 255 * 255. Every step stays below
// 2^16, so the same formula serves 16-bit vector lanes.
inline uint32_t Div255Round(uint32_t x) {
    const uint32_t y = x + 128;
    return (y + (y >> 8)) >> 8;
}

// min(255, round(x / 255)) for 0 <= x <= 2 * 255 * 255: the blend's clamped sum.
inline uint32_t Div255RoundClamped(uint32_t x) { return Div255Round(x < 65025 ? x : 65025); }

// The factor of a blend, decoded once per primitive: (s & sel.s | a & sel.a | d & sel.d |
// sel.k) ^ sel.inv, where each mask is 0 or 255. 255 - v equals v ^ 255 for an 8-bit v.
struct BlendSel {
    uint32_t s, a, d, k, inv;
};

inline uint32_t BlendFactor(const BlendSel& f, uint32_t s, uint32_t a, uint32_t d) {
    return ((s & f.s) | (a & f.a) | (d & f.d) | f.k) ^ f.inv;
}

// The selector of a D3DBLEND value; values the device does not know count as ONE.
inline BlendSel DecodeBlend(int code) {
    switch (code) {
        case 1:  // ZERO
            return {0, 0, 0, 0, 0};
        case 3:  // SRCCOLOR
            return {255, 0, 0, 0, 0};
        case 4:  // INVSRCCOLOR
            return {255, 0, 0, 0, 255};
        case 5:  // SRCALPHA
            return {0, 255, 0, 0, 0};
        case 6:  // INVSRCALPHA
            return {0, 255, 0, 0, 255};
        case 9:  // DESTCOLOR
            return {0, 0, 255, 0, 0};
        case 10:  // INVDESTCOLOR
            return {0, 0, 255, 0, 255};
        default:  // ONE and the rest
            return {0, 0, 0, 255, 0};
    }
}

// 2^k as a double, for -1022 <= k <= 1023.
inline double PowerOfTwo(int k) {
    const uint64_t bits = static_cast<uint64_t>(k + 1023) << 52;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The float values x, x + d, (x + d) + d, ... that a loop adding d one step at a time gives
// are, while every value stays inside the binade of x (by magnitude, [2^e, 2^(e+1)), where
// floats are the multiples of one unit u), x + k·D with D the step d rounded to a multiple of
// u, which a double holds exactly. This answers how many of them (x the first, at most
// `limit`) stay a unit inside that binade, counted in whole units: at least 1 (x itself); with
// more, `step` is set to D. No run starts where x is zero or below the normal range, or d lies
// halfway between two multiples of u (rounding to even would alternate).
inline int LinearFloatRun(float x, float d, int limit, double& step) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 255);
    if (limit < 2 || e == 0 || e == 255 || !std::isfinite(d)) return 1;
    const double units = static_cast<double>(d) * PowerOfTwo(150 - e);
    if (!(std::fabs(units) < 0x1p51)) return 1;
    const double whole = (units + 0x1.8p52) - 0x1.8p52;
    if (std::fabs(units - whole) == 0.5) return 1;
    step = whole * PowerOfTwo(e - 150);
    // In units, |x| is a, the step w (positive away from zero); every value after x must lie
    // in [2^23 + 1, 2^24 - 1].
    const int64_t a = (bits & 0x7FFFFF) | 0x800000;
    const int64_t w = static_cast<int64_t>(whole) * (x > 0 ? 1 : -1);
    // Values after x that stay inside; the division only where the run ends before the limit
    // (a room below 2^24 units and a step that fits it keep the product below 2^40).
    const int64_t most = limit - 1;
    auto fit = [most](int64_t room, int64_t step) {
        return step <= room && step * most <= room ? most : room / step;
    };
    int64_t after = limit;
    if (w > 0) after = fit((int64_t{1} << 24) - 1 - a, w);
    if (w < 0) after = fit(a - (int64_t{1} << 23) - 1, -w);
    // A step that rounds to nothing keeps x (a texture term constant along the row, or one
    // too slow to move it), at the binade's lower end only where it does not point towards
    // zero, into the finer units below.
    if (w == 0 && a == (int64_t{1} << 23) && d != 0 && (d > 0) != (x > 0)) after = 0;
    return static_cast<int>(std::min<int64_t>(after, limit - 1)) + 1;
}

// The float values x, x + d, (x + d) + d, ... that a one-pixel loop adding d gives, handed
// out in runs: inside a run (LinearFloatRun's) the k-th value is float(Base() + k·Step()),
// exactly, so that a caller can work out many values at once and wait on no chain of
// additions; where no run of eight or more values starts, the next eight come from the chain
// itself.
class FloatSteps {
  public:
    FloatSteps() = default;
    // `count`: how many values the caller may ask for (more are handed out too, from the
    // chain); a run ends there, so that finding its end takes no division where the values
    // stay inside their binade to the end of the row.
    FloatSteps(float x, float d, int count = kLimit) : next_(x), d_(d), left_(count) {}

    // The values left in the current run, a new run started where the last one is used up;
    // 0 while the values come from the chain.
    [[gnu::always_inline]] int Ready() {
        if (pending_ != 0) CatchUp();
        if (k_ == len_ && chain_ == 0) Start();
        return len_ - k_;
    }
    // The next value is float(Base() + At()·Step()), the one after it At() + 1, ...
    double Base() const { return base_; }
    double Step() const { return step_; }
    int At() const { return k_; }
    // Which run the values come from: a new number for every run started.
    unsigned Run() const { return runs_; }
    // Passes over `count` values of the current run (count <= Ready()).
    void Skip(int count) { k_ += count; }
    // Passes over `count` values, which need not lie in the current run: those past it are
    // passed over only once a later value is asked for, so that values nobody asks for (the
    // end of a row hidden behind what is drawn) start no run.
    [[gnu::always_inline]] void Pass(int count) {
        if (pending_ == 0 && len_ - k_ >= count)
            k_ += count;
        else
            pending_ += count;
    }

    [[gnu::always_inline]] float Next() {
        if (Ready() > 0) return static_cast<float>(base_ + static_cast<double>(k_++) * step_);
        --chain_;
        const float v = next_;
        next_ = v + d_;
        return v;
    }

  private:
    static constexpr int kLimit = 1 << 16;
    [[gnu::noinline]] void Start() {
        double step = 0;
        const int n = LinearFloatRun(next_, d_, std::min(left_, kLimit), step);
        ++runs_;
        len_ = k_ = 0;
        if (n < 8) {
            chain_ = 8;
            left_ -= 8;
            return;
        }
        left_ -= n;
        base_ = next_;
        step_ = step;
        len_ = n;
        // The value after the run, as the chain reaches it: the run's last value plus d.
        next_ = static_cast<float>(base_ + static_cast<double>(n - 1) * step_) + d_;
    }

    // The values passed over, as Next would have handed them out.
    [[gnu::noinline]] void CatchUp() {
        while (pending_ > 0) {
            if (k_ == len_ && chain_ == 0) Start();
            if (len_ > k_) {
                const int m = std::min(pending_, len_ - k_);
                k_ += m;
                pending_ -= m;
            } else {
                --chain_;
                next_ += d_;
                --pending_;
            }
        }
    }

    float next_ = 0, d_ = 0;
    double base_ = 0, step_ = 0;
    int len_ = 0, k_ = 0, chain_ = 0, pending_ = 0;
    int left_ = kLimit;  // values from next_ on that the caller may still ask for
    unsigned runs_ = 0;
};

}  // namespace soft3d
