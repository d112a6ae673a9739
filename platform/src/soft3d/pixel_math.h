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

// What a run (below) takes of a step d in the binade of exponent e (its floats the multiples
// of one unit u = 2^(e - 150)): d rounded to a whole number of units, `whole`, and that many
// units, `step`. `ok` is false where no run starts (x zero or below the normal range, d not
// finite, too large, or halfway between two multiples of u, where rounding to even would
// alternate). The steps of a primitive's rows are the same, and their start values mostly
// share a few binades: the rows keep the facts of the last ones, kStepFactsKept of them (a
// binade's facts in place e mod kStepFactsKept, so that a row's runs through neighbouring
// binades find theirs).
constexpr int kStepFactsKept = 4;
// Made with {} (zeros), the facts of exponent 0, where no run starts, hold them true; left
// uninitialised, they must be made so before use (rows of small primitives take no runs, and
// leave them so).
struct StepFacts {
    uint32_t dBits;
    int e;
    bool ok;
    int64_t whole;
    double step;

    void Make(float d, int exponent) {
        std::memcpy(&dBits, &d, sizeof dBits);
        e = exponent;
        ok = false;
        if (exponent == 0 || exponent == 255 || !std::isfinite(d)) return;
        const double units = static_cast<double>(d) * PowerOfTwo(150 - exponent);
        if (!(std::fabs(units) < 0x1p51)) return;
        const double w = (units + 0x1.8p52) - 0x1.8p52;
        if (std::fabs(units - w) == 0.5) return;
        ok = true;
        whole = static_cast<int64_t>(w);
        step = w * PowerOfTwo(exponent - 150);
    }
    bool Holds(float d, int exponent) const {
        uint32_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return exponent == e && bits == dBits;
    }
};

// A step that rounds to nothing keeps x (a texture term constant along the row, or one too
// slow to move it), at the binade's lower end only where it does not point towards zero,
// into the finer units below (a: |x| in units).
inline bool TowardsFinerUnits(int64_t a, uint32_t bits, float d) {
    return a == (int64_t{1} << 23) && d != 0 && (d > 0) != (bits >> 31 == 0);
}

// Of the values after x (its bits `bits`, its step `facts`, already the facts of x's
// binade with ok set), how many stay a unit inside that binade, at most limit - 1.
inline int64_t ValuesAfter(uint32_t bits, float d, const StepFacts& facts, int limit) {
    // In units, |x| is a, the step w (positive away from zero); every value after x must lie
    // in [2^23 + 1, 2^24 - 1].
    const int64_t a = (bits & 0x7FFFFF) | 0x800000;
    const int64_t w = (bits >> 31) ? -facts.whole : facts.whole;
    // Values after x that stay inside; the division only where the run ends before the limit
    // (a room below 2^24 units and a step that fits it keep the product below 2^40).
    const int64_t most = limit - 1;
    auto fit = [most](int64_t room, int64_t step) {
        return step <= room && step * most <= room ? most : room / step;
    };
    if (w > 0) return fit((int64_t{1} << 24) - 1 - a, w);
    if (w < 0) return fit(a - (int64_t{1} << 23) - 1, -w);
    return TowardsFinerUnits(a, bits, d) ? 0 : most;
}

// Whether ValuesAfter is limit - 1, without its division.
inline bool RunsToLimit(uint32_t bits, float d, const StepFacts& facts, int limit) {
    const int64_t a = (bits & 0x7FFFFF) | 0x800000;
    const int64_t w = (bits >> 31) ? -facts.whole : facts.whole;
    const int64_t most = limit - 1;
    if (w > 0) return w <= (int64_t{1} << 24) - 1 - a && w * most <= (int64_t{1} << 24) - 1 - a;
    if (w < 0) return -w <= a - (int64_t{1} << 23) - 1 && -w * most <= a - (int64_t{1} << 23) - 1;
    return !TowardsFinerUnits(a, bits, d);
}

// The float values x, x + d, (x + d) + d, ... that a loop adding d one step at a time gives
// are, while every value stays inside the binade of x (by magnitude, [2^e, 2^(e+1)), where
// floats are the multiples of one unit u), x + k·D with D the step d rounded to a multiple of
// u, which a double holds exactly. This answers how many of them (x the first, at most
// `limit`) stay a unit inside that binade, counted in whole units: at least 1 (x itself); with
// more, `step` is set to D. No run starts where x is zero or below the normal range, or d lies
// halfway between two multiples of u (rounding to even would alternate). `facts`: those of
// the last call with the same d, made anew where x lies in another binade.
inline int LinearFloatRun(float x, float d, int limit, double& step, StepFacts& facts) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 255);
    if (limit < 2) return 1;
    if (!facts.Holds(d, e)) facts.Make(d, e);
    if (!facts.ok) return 1;
    step = facts.step;
    return static_cast<int>(ValuesAfter(bits, d, facts, limit)) + 1;
}

inline int LinearFloatRun(float x, float d, int limit, double& step) {
    StepFacts facts{};
    return LinearFloatRun(x, d, limit, step, facts);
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
    // `facts`: kStepFactsKept of them, kept from row to row of a primitive (see StepFacts),
    // or none.
    FloatSteps(float x, float d, int count = kLimit, StepFacts* facts = nullptr)
        : next_(x), d_(d), left_(count), facts_(facts) {}

    // The values left in the current run, a new run started where the last one is used up;
    // 0 while the values come from the chain.
    [[gnu::always_inline]] int Ready() {
        if (pending_ != 0) CatchUp();
        if (k_ == len_ && chain_ == 0 && !Whole()) Start();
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
    // Start's run where it goes on to the last value asked for and the kept facts hold for
    // it, without a call: the common case of a row's first run. False where Start must look.
    [[gnu::always_inline]] bool Whole() {
        if (!facts_) return false;
        const int limit = std::min(left_, kLimit);
        uint32_t bits;
        std::memcpy(&bits, &next_, sizeof bits);
        const int e = static_cast<int>((bits >> 23) & 255);
        const StepFacts& f = facts_[e % kStepFactsKept];
        if (limit < 8 || !f.ok || !f.Holds(d_, e) || !RunsToLimit(bits, d_, f, limit)) return false;
        Begin(limit, f.step);
        return true;
    }

    [[gnu::noinline]] void Start() {
        double step = 0;
        const int limit = std::min(left_, kLimit);
        uint32_t bits;
        std::memcpy(&bits, &next_, sizeof bits);
        const int n = facts_ ? LinearFloatRun(next_, d_, limit, step,
                                              facts_[((bits >> 23) & 255) % kStepFactsKept])
                             : LinearFloatRun(next_, d_, limit, step);
        if (n < 8) {
            ++runs_;
            len_ = k_ = 0;
            chain_ = 8;
            left_ -= 8;
            return;
        }
        Begin(n, step);
    }

    // A run of n values from next_ on.
    [[gnu::always_inline]] void Begin(int n, double step) {
        ++runs_;
        k_ = 0;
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
            if (k_ == len_ && chain_ == 0 && !Whole()) Start();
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
    StepFacts* facts_ = nullptr;
};

}  // namespace soft3d
