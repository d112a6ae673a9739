// Cell drawing speed: an 800x600 cell with about a quarter of its pixels keyed and an eighth
// half-transparent, drawn onto 16- and 32-bit pictures by the library's kernels, by SDL's
// colour-keyed surface blit of the same pixels, and copied with memcpy (the floor); the draws
// through the screen also print their ratio to memcpy of a screen's bytes in the same run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "draw.h"
#include "zem40.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr uint16_t kKey = 0x0000;

const std::vector<uint16_t>& Picture() {
    static const std::vector<uint16_t> pic = [] {
        std::vector<uint16_t> p(kW * kH);
        uint32_t r = 12345;
        for (auto& v : p) {
            r = r * 1103515245 + 12345;
            const uint32_t x = r >> 16;
            uint16_t c = static_cast<uint16_t>(x & 0x7FFF);
            if (c == kKey) c = 1;
            if ((x & 3) == 0)
                c = kKey;  // a quarter keyed
            else if ((x & 0x70) == 0)
                c |= 0x8000;  // an eighth of the rest half-transparent
            v = c;
        }
        return p;
    }();
    return pic;
}

// <chrono> does not build with the project's Shift-JIS execution character set.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// The library's own path: ZEM_DisplayScreen onto a screen of the given depth (no window, so
// the refresh costs nothing). After the draws, as many copies of a screen's bytes with memcpy
// (each in its cache as warm as the draws are); "x_memcpy" is the fastest draw over the
// fastest copy, so that the ratio holds on a busy machine too.
template <int Depth>
void DrawThroughScreen(benchmark::State& state, DWORD extraFlags) {
    tagCELL cell{
        CELL_MODE_NORMAL, kW, kH, 0, 0, 0, 0, kKey, const_cast<uint16_t*>(Picture().data()), 0};
    const DWORD depthFlag = Depth == 16 ? ZEM_START_DEPTH16 : ZEM_START_DEPTH32;
    HZEMSCREEN scr = ZEM_Start(depthFlag, nullptr, kW, kH, kW, kH);
    const size_t bytes = size_t(kW) * kH * (Depth / 8);
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    double bestDraw = 1e9, bestCopy = 1e9;
    for (auto _ : state) {
        const double t0 = Now();
        ZEM_DisplayScreen(scr, 0, 0, &cell, nullptr, kKey | extraFlags);
        benchmark::DoNotOptimize(scr->bits);
        benchmark::ClobberMemory();
        bestDraw = std::min(bestDraw, Now() - t0);
    }
    for (int64_t i = 0; i < std::max<int64_t>(state.iterations(), 50); ++i) {
        const double t0 = Now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        bestCopy = std::min(bestCopy, Now() - t0);
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
    state.counters["draw_us"] = bestDraw * 1e6;
    state.counters["memcpy_us"] = bestCopy * 1e6;
    state.counters["x_memcpy"] = bestDraw / bestCopy;
    ZEM_End(scr);
}
template <int Depth>
void BM_ZemDraw(benchmark::State& state) {
    DrawThroughScreen<Depth>(state, 0);
}
template <int Depth>
void BM_ZemDrawMirrored(benchmark::State& state) {
    DrawThroughScreen<Depth>(state, ZEM_MIRROR);
}

// The kernels' vector width a benchmark's argument asks for (0: the SSE2 baseline, 1: AVX2,
// 2: AVX-512BW), for the benchmark's time; `ok` false (the benchmark skipped) where the
// processor lacks it.
struct KernelWidth {
    int saved = zem::simd::g_wide;
    bool ok = true;
    explicit KernelWidth(benchmark::State& state) {
        const int wide = int(state.range(0));
        if ((wide == 1 && !zem::simd::DetectAvx2()) || (wide == 2 && !zem::simd::DetectAvx512())) {
            state.SkipWithError("the processor lacks these instructions");
            ok = false;
            return;
        }
        zem::simd::g_wide = wide;
    }
    ~KernelWidth() { zem::simd::g_wide = saved; }
};

// The kernels themselves at each vector width the processor has (0: the SSE2 baseline,
// 1: AVX2, 2: AVX-512BW), drawing the same cell onto a bare target.
template <int Depth>
void BM_KernelDraw(benchmark::State& state) {
    const KernelWidth width(state);
    if (!width.ok) return;
    tagCELL cell{
        CELL_MODE_NORMAL, kW, kH, 0, 0, 0, 0, kKey, const_cast<uint16_t*>(Picture().data()), 0};
    std::vector<uint8_t> pixels(size_t(kW) * kH * (Depth / 8), 0x5A);
    static zem::RgbTable rgb;
    zem::FillRgbTable(rgb);
    const zem::Target t{pixels.data(), kW * (Depth / 8), Depth, RECT{0, 0, kW, kH}, rgb.v};
    for (auto _ : state) {
        zem::DrawCell(t, 0, 0, &cell, nullptr, kKey, 16, 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

// The radar's picture each frame: 400 x 400 pixels without half transparency drawn unkeyed
// (ZEM_NOKEY) onto a 16-bit target by the kernels at each width, against memcpy of its bytes.
void BM_KernelDrawOpaque(benchmark::State& state) {
    const KernelWidth width(state);
    if (!width.ok) return;
    constexpr int w = 400, h = 400;
    std::vector<uint16_t> px(Picture().begin(), Picture().begin() + w * h);
    for (auto& v : px) v &= 0x7FFF;
    tagCELL cell{CELL_MODE_NORMAL, w, h, 0, 0, 0, 0, kKey, px.data(), 0};
    std::vector<uint8_t> pixels(size_t(w) * h * 2, 0x5A), copy(pixels.size());
    const zem::Target t{pixels.data(), w * 2, 16, RECT{0, 0, w, h}, nullptr};
    double draw = 0, memcpyTime = 0;
    for (auto _ : state) {
        const double t0 = Now();
        zem::DrawCell(t, 0, 0, &cell, nullptr, ZEM_NOKEY, 16, 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
        const double t1 = Now();
        std::memcpy(copy.data(), px.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        memcpyTime += Now() - t1;
        draw += t1 - t0;
    }
    state.SetBytesProcessed(state.iterations() * w * h * 2);
    if (memcpyTime > 0) state.counters["x_memcpy"] = draw / memcpyTime;
}

// SDL: the same pixels as a 15-bit surface with the key set, blitted onto a 15-bit or a
// 32-bit surface. SDL has no per-pixel half transparency; bit 15 is ignored by its format.
template <int Depth>
void BM_SdlKeyedBlit(benchmark::State& state) {
    const bool rle = state.range(0) != 0;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint16_t*>(Picture().data()), kW, kH, 16, kW * 2, SDL_PIXELFORMAT_RGB555);
    SDL_SetColorKey(src, SDL_TRUE, kKey);
    if (rle) SDL_SetSurfaceRLE(src, 1);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(
        0, kW, kH, Depth, Depth == 16 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_XRGB8888);
    for (auto _ : state) {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        benchmark::DoNotOptimize(dst->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}

template <int Depth>
void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = size_t(kW) * kH * (Depth / 8);
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

// The HUD's wind needle once a frame: a disc of radius 32 turned from one half of a 136 x 68
// cell into the other, through the angles of a turning wind; against a copy of the disc's
// square (64 x 64 pixels) in the same run.
void BM_RollCell(benchmark::State& state) {
    constexpr int w = 136, h = 68;
    std::vector<uint16_t> px(Picture().begin(), Picture().begin() + w * h);
    tagCELL cell{CELL_MODE_NORMAL, w, h, 0, 0, 0, 0, kKey, px.data(), 0};
    std::vector<uint16_t> a(64 * 64, 1), b(64 * 64, 2);
    double roll = 0, copy = 0;
    int angle = 0;
    for (auto _ : state) {
        const double t0 = Now();
        ZEM_RollCell(&cell, 102, 34, 34, 34, 32, angle);
        const double t1 = Now();
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        copy += Now() - t1;
        roll += t1 - t0;
        angle = (angle + 7) % 360;
    }
    if (copy > 0) state.counters["x_memcpy"] = roll / copy;
}

BENCHMARK(BM_RollCell);
BENCHMARK(BM_ZemDraw<16>);
BENCHMARK(BM_ZemDrawMirrored<16>);
BENCHMARK(BM_KernelDraw<16>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_KernelDrawOpaque)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_SdlKeyedBlit<16>)->Arg(0)->Arg(1);
BENCHMARK(BM_Memcpy<16>);
BENCHMARK(BM_ZemDraw<32>);
BENCHMARK(BM_ZemDrawMirrored<32>);
BENCHMARK(BM_KernelDraw<32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_SdlKeyedBlit<32>)->Arg(0)->Arg(1);
BENCHMARK(BM_Memcpy<32>);

}  // namespace
