// The rasterizer: exact edge walking in 1/16-pixel fixed point, attributes from plane
// equations evaluated once per span and stepped per pixel, and span kernels specialised by
// target format, depth width, texture format, fog and blending, chosen once per primitive and
// drawing four pixels at a time in SSE2 (the rules are in raster.h).
#include "soft3d/raster.h"

#include "gdi/pixel_fill.h"
#include "soft3d/pixel_math.h"
#include "soft3d/raster_spans.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace soft3d {
using std::ptrdiff_t;
namespace {

enum Blend {
    kZero = 1,
    kOne = 2,
    kSrcColor = 3,
    kInvSrcColor = 4,
    kSrcAlpha = 5,
    kInvSrcAlpha = 6,
    kDestColor = 9,
    kInvDestColor = 10
};

inline uint32_t Pack(Format f, uint32_t r, uint32_t g, uint32_t b) {
    switch (f) {
        case Format::RGB565:
            return soft3d::Pack<Format::RGB565>(r, g, b);
        case Format::RGB555:
            return soft3d::Pack<Format::RGB555>(r, g, b);
        default:
            return soft3d::Pack<Format::XRGB8888>(r, g, b);
    }
}

inline void Unpack(Format f, uint32_t p, uint32_t& r, uint32_t& g, uint32_t& b) {
    switch (f) {
        case Format::RGB565:
            return soft3d::Unpack<Format::RGB565>(p, r, g, b);
        case Format::RGB555:
            return soft3d::Unpack<Format::RGB555>(p, r, g, b);
        default:
            return soft3d::Unpack<Format::XRGB8888>(p, r, g, b);
    }
}

// Every state's kernels, by width (1, 4, 8 and 16 lanes), target format, depth kind and
// texture kind.
#define SOFT3D_ADDRESS_OF_SET(l, f, d, t) &SOFT3D_KERNEL_SET(l, f, d, t),
const KernelSet* const kKernelSets[4 * 3 * 3 * 4] = {SOFT3D_EACH_KERNEL_SET(SOFT3D_ADDRESS_OF_SET)};
#undef SOFT3D_ADDRESS_OF_SET

// The kernel for a primitive's state, chosen once per primitive. `lanes`: 1, or the four-,
// eight- or sixteen-lane kernel, which wrap texture coordinates by masking and so serve
// power-of-two textures only.
Kernels PickKernel(Format f, int zk, int tex, bool fog, bool blend, int lanes) {
    const int width = lanes == 16 ? 3 : lanes == 8 ? 2 : lanes == 4 ? 1 : 0;
    const int format = f == Format::RGB565 ? 0 : f == Format::RGB555 ? 1 : 2;
    const int depth = zk == 16 ? 1 : zk == 32 ? 2 : 0;
    return kKernelSets[((width * 3 + format) * 3 + depth) * 4 + tex]->k[fog][blend];
}

// Where the processor has AVX-512 (and WYN_SOFT3D_SPANS asks for no narrower loops), the
// eight-lane kernels take lane masks and a triangle's rows are set up with all their values
// in one vector.
const bool gWide = [] {
    const char* e = std::getenv("WYN_SOFT3D_SPANS");
    if (e && *e) return false;
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw");
}();

// The widest kernels the processor runs: eight lanes with AVX-512 masks (16 here) or AVX2,
// else the four-lane SSE2 ones; WYN_SOFT3D_SPANS=avx2, =sse2 or =scalar asks for the AVX2, the
// four-lane or the one-pixel loops (the tests draw every state each way).
const int gSpanLanes = [] {
    const char* e = std::getenv("WYN_SOFT3D_SPANS");
    if (e && std::strcmp(e, "scalar") == 0) return 1;
    if (e && std::strcmp(e, "sse2") == 0) return 4;
    if (gWide) return 16;
    return __builtin_cpu_supports("avx2") ? 8 : 4;
}();

// WYN_SOFT3D_TEXELS=gather keeps the AVX-512 kernels to the gather for every group's texels
// (the tests draw every state both ways).
const bool gTexelWindow = [] {
    const char* e = std::getenv("WYN_SOFT3D_TEXELS");
    return !(e && std::strcmp(e, "gather") == 0);
}();

// Everything that holds for the whole primitive.
struct Setup {
    Kernels kernels;
    SpanCtx ctx;
    int zk;
    double zScale;  // z to depth units
    bool textured;
    int texKind;
    bool blend;
    bool fog;
    bool useA;  // the chosen kernel reads alpha (it blends)
    int clipL, clipT, clipR, clipB;
    uint8_t* colorBase;
    int colorPitch;
    int colorBytes;
    uint8_t* depthBase;
    int depthPitch;
    int depthBytes;
};

// Returns false when nothing can be drawn at all.
bool Prepare(const Image& target, const Depth& depth, const State& st, Setup& s) {
    if (!target.bits) return false;
    s.clipL = std::max(0, st.clipLeft);
    s.clipT = std::max(0, st.clipTop);
    s.clipR = std::min(target.width, st.clipRight);
    s.clipB = std::min(target.height, st.clipBottom);
    const bool haveDepth = st.zEnable && depth.bits && depth.depthBits > 0;
    s.zk = haveDepth ? (depth.depthBits == 16 ? 16 : 32) : 0;
    if (haveDepth) {
        s.clipR = std::min(s.clipR, depth.width);
        s.clipB = std::min(s.clipB, depth.height);
    }
    if (s.clipL >= s.clipR || s.clipT >= s.clipB) return false;
    s.zScale = haveDepth ? static_cast<double>(DepthMax(depth.depthBits)) : 0.0;
    const Texture* tex = st.texture;
    s.textured = tex && tex->bits && tex->width > 0 && tex->height > 0;
    // Blending that cannot change the source is left out (the usual SRCALPHA/INVSRCALPHA pair
    // with opaque vertices is decided per primitive by the caller).
    s.blend = st.blend && !(st.srcBlend == kOne && st.dstBlend == kZero);
    SpanCtx& c = s.ctx;
    c = SpanCtx{};
    if (s.textured) {
        c.tex = tex->bits;
        c.texPitch = tex->pitch;
        c.tw = tex->width;
        c.th = tex->height;
        c.fw = static_cast<float>(tex->width);
        c.fh = static_cast<float>(tex->height);
        c.pow2 = (tex->width & (tex->width - 1)) == 0 && (tex->height & (tex->height - 1)) == 0;
        c.gatherTexels =
            tex->format == Format::XRGB8888 ||
            ((reinterpret_cast<uintptr_t>(tex->bits) & 3) == 0 && (tex->pitch & 3) == 0);
        c.texWindow = gTexelWindow && c.gatherTexels && (tex->pitch & 3) == 0;
        c.texEnd = static_cast<uint32_t>((tex->height - 1) * tex->pitch +
                                         tex->width * BytesPerPixel(tex->format));
        s.texKind = tex->format == Format::RGB565   ? kTex565
                    : tex->format == Format::RGB555 ? kTex555
                                                    : kTex8888;
        // An empty key range keys nothing.
        c.colorKey = st.colorKey && tex->keyed && tex->keyLow <= tex->keyHigh;
        c.keyLow = tex->keyLow;
        c.keyHigh = tex->keyHigh;
    } else {
        s.texKind = kNoTex;
    }
    s.fog = st.fog;
    c.fogR = (st.fogColor >> 16) & 255;
    c.fogG = (st.fogColor >> 8) & 255;
    c.fogB = st.fogColor & 255;
    c.zWrite = st.zWrite;
    c.src = DecodeBlend(st.srcBlend);
    c.dst = DecodeBlend(st.dstBlend);
    c.maskW4 = _mm_set1_epi32(c.tw - 1);
    c.maskH4 = _mm_set1_epi32(c.th - 1);
    c.fw4 = _mm_set1_ps(c.fw);
    c.fh4 = _mm_set1_ps(c.fh);
    c.keyLow4 = _mm_set1_epi32(static_cast<int>(c.keyLow));
    c.keyRange4 = _mm_set1_epi32(static_cast<int>(c.keyHigh - c.keyLow));
    c.fogR4 = _mm_set1_epi32(static_cast<int>(c.fogR));
    c.fogG4 = _mm_set1_epi32(static_cast<int>(c.fogG));
    c.fogB4 = _mm_set1_epi32(static_cast<int>(c.fogB));
    c.src4 = BlendSelX4::From(c.src);
    c.dst4 = BlendSelX4::From(c.dst);
    s.colorBase = target.bits;
    s.colorPitch = target.pitch;
    s.depthBase = haveDepth ? depth.bits : nullptr;
    s.depthPitch = depth.pitch;
    s.colorBytes = BytesPerPixel(target.format);
    c.rowWidth = haveDepth ? std::min(target.width, depth.width) : target.width;
    s.depthBytes = s.zk == 16 ? 2 : 4;
    return true;
}

// Per-vertex attributes in the units the kernels use.
struct Attr {
    double z, r, g, b, a, f, s, t, q;
};
constexpr int kAttrs = 9;

inline double& At(Attr& a, int i) { return (&a.z)[i]; }
inline double At(const Attr& a, int i) { return (&a.z)[i]; }

inline Attr MakeAttr(const Setup& s, const State& st, const Vertex& v, double uOff, double vOff) {
    Attr a;
    a.z = std::clamp(static_cast<double>(v.sz), 0.0, 1.0) * s.zScale;
    a.a = (v.color >> 24) & 255;
    a.r = (v.color >> 16) & 255;
    a.g = (v.color >> 8) & 255;
    a.b = v.color & 255;
    a.f = (v.specular >> 24) & 255;
    const double q = st.perspective ? static_cast<double>(v.rhw) : 1.0;
    a.q = q;
    a.s = (static_cast<double>(v.tu) - uOff) * q;
    a.t = (static_cast<double>(v.tv) - vOff) * q;
    return a;
}

constexpr int64_t kColorHi = 255 * 65536 + 65535;

// Rounds to the nearest integer without a library call; the clamp keeps absurd gradients of
// sliver triangles from overflowing.
inline int64_t RoundFixed(double x) {
    x = std::clamp(x, -4e18, 4e18);
    return static_cast<int64_t>(x >= 0 ? x + 0.5 : x - 0.5);
}

// Per-pixel steps of a primitive: colours and z in 16.16 fixed point, texture terms as floats.
struct SpanGrad {
    int64_t fixed[6];  // z, r, g, b, a, f
    float tex[3];      // s, t, q
};

SpanGrad MakeGrad(const double* grad) {
    SpanGrad g;
    for (int i = 0; i < 6; ++i) g.fixed[i] = RoundFixed(grad[i] * 65536.0);
    for (int i = 0; i < 3; ++i) g.tex[i] = static_cast<float>(grad[6 + i]);
    return g;
}

// Fills the span values of a run of n pixels from the start values and the steps, keeping
// every colour and depth inside its range along the whole run.
void MakeSpan(const Setup& s, const double* start, const SpanGrad& g, int n, SpanVals& v) {
    auto fixedChannel = [&](int i, int64_t hi, int64_t& val, int64_t& step) {
        int64_t v0 = std::clamp<int64_t>(RoundFixed(start[i] * 65536.0) + 32768, 0, hi);
        int64_t d = g.fixed[i];
        if (n > 1) {
            int64_t end = v0 + d * (n - 1);
            if (end < 0 || end > hi) {
                end = std::clamp<int64_t>(end, 0, hi);
                d = (end - v0) / (n - 1);
            }
        }
        val = v0;
        step = d;
    };
    int64_t val, step;
    fixedChannel(1, kColorHi, val, step);
    v.r = static_cast<int32_t>(val), v.dr = static_cast<int32_t>(step);
    fixedChannel(2, kColorHi, val, step);
    v.g = static_cast<int32_t>(val), v.dg = static_cast<int32_t>(step);
    fixedChannel(3, kColorHi, val, step);
    v.b = static_cast<int32_t>(val), v.db = static_cast<int32_t>(step);
    // Alpha and the fog factor only where the kernel reads them.
    if (s.useA) {
        fixedChannel(4, kColorHi, val, step);
        v.a = static_cast<int32_t>(val), v.da = static_cast<int32_t>(step);
    }
    if (s.fog) {
        fixedChannel(5, kColorHi, val, step);
        v.f = static_cast<int32_t>(val), v.df = static_cast<int32_t>(step);
    }
    if (s.zk) {
        fixedChannel(0, static_cast<int64_t>(s.zScale) * 65536 + 65535, v.z, v.dz);
    } else {
        v.z = v.dz = 0;
    }
    if (s.textured) {
        v.s = static_cast<float>(start[6]);
        v.t = static_cast<float>(start[7]);
        v.q = static_cast<float>(start[8]);
        v.ds = g.tex[0];
        v.dt = g.tex[1];
        v.dq = g.tex[2];
    }
}

// MakeSpan for a triangle's rows, from its plane equations, with the colour channels two at
// a time in SSE2 doubles: the same operations in the same order, so the same values. A
// colour's rounding runs in 32 bits after clamping to ±2^30, which the clamp to the colour's
// range that follows makes no different from rounding the unclamped value.
struct RowPlanes {
    // r, g, b, a, f and a spare lane; then s, t, q and a spare lane.
    alignas(16) double cb[6], cx[6], cy[6];
    alignas(16) double tb[4], tx[4], ty[4];
    double zb, zx, zy;
    SpanGrad grad;
    int colorPairs;  // 2 (r, g, b, a) or 3 (with the fog factor)
    // The same planes in eight lanes for the AVX-512 set-up: r, g, b, a, f, z, s, t (q apart),
    // and the fixed-point steps of the first six. WidePlanes fills these, q's plane and grad
    // only; MakeRowPlanes all but these.
    alignas(64) double wb[8], wx[8], wy[8];
    alignas(64) int64_t wstep[8];
};

// MakeGrad in AVX-512 but for q's step, from the steps in RowPlanes' lane order (r, g, b, a,
// f, z, s, t): RoundFixed's clamp, rounding and conversion in every lane at once. Also fills
// `step`, the fixed-point steps in that lane order (zero for s and t).
__attribute__((target("avx2,avx512f,avx512dq,avx512vl,avx512bw"))) void MakeGradWide(
    const double* ddx, int64_t* step, SpanGrad& g) {
    const __m512d x = _mm512_mul_pd(_mm512_load_pd(ddx), _mm512_set1_pd(65536.0));
    // For a NaN, min and max give their second operand, x, which converts to INT64_MIN as
    // RoundFixed's does.
    const __m512d y = _mm512_maskz_max_pd(0xFF, _mm512_set1_pd(-4e18),
                                          _mm512_maskz_min_pd(0xFF, _mm512_set1_pd(4e18), x));
    // y + 0.5 for y >= 0, else y - 0.5 (-0 gives -0.5 where RoundFixed adds 0.5: both are 0).
    const __m512d r =
        _mm512_add_pd(y, _mm512_or_pd(_mm512_set1_pd(0.5), _mm512_and_pd(_mm512_set1_pd(-0.0), y)));
    const __m512i q = _mm512_maskz_cvttpd_epi64(0x3F, r);
    _mm512_store_si512(step, q);
    alignas(64) int64_t v[8];
    _mm512_store_si512(v, q);
    g.fixed[0] = v[5];
    for (int i = 0; i < 5; ++i) g.fixed[1 + i] = v[i];
    g.tex[0] = static_cast<float>(ddx[6]);
    g.tex[1] = static_cast<float>(ddx[7]);
}

void MakeRowPlanes(const Setup& s, const double* base, const double* ddx, const double* ddy,
                   RowPlanes& p) {
    for (int k = 0; k < 5; ++k) {
        p.cb[k] = base[1 + k];
        p.cx[k] = ddx[1 + k];
        p.cy[k] = ddy[1 + k];
    }
    p.cb[5] = p.cx[5] = p.cy[5] = 0;
    for (int k = 0; k < 3; ++k) {
        p.tb[k] = base[6 + k];
        p.tx[k] = ddx[6 + k];
        p.ty[k] = ddy[6 + k];
    }
    p.tb[3] = p.tx[3] = p.ty[3] = 0;
    p.zb = base[0];
    p.zx = ddx[0];
    p.zy = ddy[0];
    p.colorPairs = s.fog ? 3 : 2;
    p.grad = MakeGrad(ddx);
}

inline void RowSpan(const Setup& s, const RowPlanes& p, double dx, double dy, int n, SpanVals& v) {
    const __m128d DX = _mm_set1_pd(dx), DY = _mm_set1_pd(dy);
    const __m128d scale = _mm_set1_pd(65536.0), half = _mm_set1_pd(0.5);
    const __m128d lo = _mm_set1_pd(-1073741824.0), hi = _mm_set1_pd(1073741824.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    int32_t rounded[6];
    for (int i = 0; i < p.colorPairs; ++i) {
        const __m128d x = _mm_add_pd(
            _mm_add_pd(_mm_load_pd(p.cb + 2 * i), _mm_mul_pd(_mm_load_pd(p.cx + 2 * i), DX)),
            _mm_mul_pd(_mm_load_pd(p.cy + 2 * i), DY));
        // min and max give their second operand for a NaN, which then rounds to INT_MIN
        // and clamps to 0, as the 64-bit rounding does.
        const __m128d y = _mm_max_pd(lo, _mm_min_pd(hi, _mm_mul_pd(x, scale)));
        // x + 0.5 for x >= 0, else x - 0.5 (a -0 gives -0.5, which truncates to 0 too).
        const __m128d r = _mm_add_pd(y, _mm_or_pd(half, _mm_and_pd(sign, y)));
        const __m128i q = _mm_cvttpd_epi32(r);
        rounded[2 * i] = _mm_cvtsi128_si32(q);
        rounded[2 * i + 1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(q, 1));
    }
    auto channel = [&](int i, int32_t& val, int32_t& step) {
        int64_t v0 = std::clamp<int64_t>(int64_t{rounded[i]} + 32768, 0, kColorHi);
        int64_t d = p.grad.fixed[1 + i];
        if (n > 1) {
            int64_t end = v0 + d * (n - 1);
            if (end < 0 || end > kColorHi) {
                end = std::clamp<int64_t>(end, 0, kColorHi);
                d = (end - v0) / (n - 1);
            }
        }
        val = static_cast<int32_t>(v0);
        step = static_cast<int32_t>(d);
    };
    channel(0, v.r, v.dr);
    channel(1, v.g, v.dg);
    channel(2, v.b, v.db);
    if (s.useA) channel(3, v.a, v.da);
    if (s.fog) channel(4, v.f, v.df);
    if (s.zk) {
        const int64_t hiZ = static_cast<int64_t>(s.zScale) * 65536 + 65535;
        const double z = p.zb + p.zx * dx + p.zy * dy;
        int64_t v0 = std::clamp<int64_t>(RoundFixed(z * 65536.0) + 32768, 0, hiZ);
        int64_t d = p.grad.fixed[0];
        if (n > 1) {
            int64_t end = v0 + d * (n - 1);
            if (end < 0 || end > hiZ) {
                end = std::clamp<int64_t>(end, 0, hiZ);
                d = (end - v0) / (n - 1);
            }
        }
        v.z = v0;
        v.dz = d;
    }
    if (s.textured) {
        const __m128d st =
            _mm_add_pd(_mm_add_pd(_mm_load_pd(p.tb), _mm_mul_pd(_mm_load_pd(p.tx), DX)),
                       _mm_mul_pd(_mm_load_pd(p.ty), DY));
        v.s = static_cast<float>(_mm_cvtsd_f64(st));
        v.t = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(st, st)));
        v.q = static_cast<float>(p.tb[2] + p.tx[2] * dx + p.ty[2] * dy);
        v.ds = p.grad.tex[0];
        v.dt = p.grad.tex[1];
        v.dq = p.grad.tex[2];
    }
}

// RowSpan for a batch of rows in AVX-512: r, g, b, a, f and z in the lanes of one vector of
// doubles, with s and t beside them, then rounded, clamped and checked against their ranges
// in 64-bit lanes. Every lane takes RowSpan's operations in RowSpan's order (the colours'
// clamp to ±2^30 and the depth's to ±4e18 give the same integers whichever width converts
// them), so the values are the same; a row whose value would leave its range at the row's
// end, which is rare, has its steps shortened one lane at a time as RowSpan does.
__attribute__((target("avx2,avx512f,avx512dq,avx512vl,avx512bw"))) void RowSpansWide(
    const Setup& s, const RowPlanes& p, double x0, double y0, RowJob* rows, const int* ys,
    int count) {
    const __m512d base = _mm512_load_pd(p.wb), gx = _mm512_load_pd(p.wx), gy = _mm512_load_pd(p.wy);
    const __m512d scale = _mm512_set1_pd(65536.0), half = _mm512_set1_pd(0.5),
                  sign = _mm512_set1_pd(-0.0);
    const __m512d lo = _mm512_setr_pd(-1073741824.0, -1073741824.0, -1073741824.0, -1073741824.0,
                                      -1073741824.0, -4e18, 0, 0);
    const __m512d hi = _mm512_setr_pd(1073741824.0, 1073741824.0, 1073741824.0, 1073741824.0,
                                      1073741824.0, 4e18, 0, 0);
    const int64_t hiZ = static_cast<int64_t>(s.zScale) * 65536 + 65535;
    const __m512i top =
        _mm512_setr_epi64(kColorHi, kColorHi, kColorHi, kColorHi, kColorHi, hiZ, 0, 0);
    const __m512i step = _mm512_load_si512(p.wstep), zero = _mm512_setzero_si512();
    const __m512i offset = _mm512_set1_epi64(32768);
    // The lanes whose values the kernel reads: r, g, b always, a with blending, f with fog, z
    // with depth.
    const __mmask8 used =
        static_cast<__mmask8>(7 | (s.useA ? 8 : 0) | (s.fog ? 16 : 0) | (s.zk ? 32 : 0));
    for (int i = 0; i < count; ++i) {
        RowJob& r = rows[i];
        SpanVals& v = r.v;
        const double dx = r.x0 - x0, dy = ys[i] - y0;
        const __m512d x = _mm512_add_pd(_mm512_add_pd(base, _mm512_mul_pd(gx, _mm512_set1_pd(dx))),
                                        _mm512_mul_pd(gy, _mm512_set1_pd(dy)));
        // min and max give their second operand for a NaN, which converts to INT64_MIN and
        // clamps to 0 as RowSpan's NaN does.
        // (The zero-masking forms with every lane set: the plain ones trip the compiler's
        // uninitialised-value warning inside its own header.)
        const __m512d y =
            _mm512_maskz_max_pd(0xFF, lo, _mm512_maskz_min_pd(0xFF, hi, _mm512_mul_pd(x, scale)));
        const __m512d rounded = _mm512_add_pd(y, _mm512_or_pd(half, _mm512_and_pd(sign, y)));
        const __m512i v0 = _mm512_maskz_max_epi64(
            0xFF, zero,
            _mm512_maskz_min_epi64(0xFF, top,
                                   _mm512_add_epi64(_mm512_cvttpd_epi64(rounded), offset)));
        __m512i d = step;
        if (r.n > 1) {
            const __m512i end = _mm512_add_epi64(
                v0, _mm512_mullo_epi64(d, _mm512_set1_epi64(static_cast<int64_t>(r.n - 1))));
            const __mmask8 out = _mm512_mask_cmpgt_epi64_mask(used, zero, end) |
                                 _mm512_mask_cmpgt_epi64_mask(used, end, top);
            if (out) {
                alignas(64) int64_t e[8], vv[8], dd[8], tt[8];
                _mm512_store_si512(e, end);
                _mm512_store_si512(vv, v0);
                _mm512_store_si512(dd, d);
                _mm512_store_si512(tt, top);
                for (int k = 0; k < 8; ++k)
                    if (out & (1u << k))
                        dd[k] = (std::clamp<int64_t>(e[k], 0, tt[k]) - vv[k]) / (r.n - 1);
                d = _mm512_load_si512(dd);
            }
        }
        _mm512_mask_cvtepi64_storeu_epi32(&v.r, 0x1F, v0);
        _mm512_mask_cvtepi64_storeu_epi32(&v.dr, 0x1F, d);
        if (s.zk) {
            v.z = _mm_extract_epi64(_mm512_extracti64x2_epi64(v0, 2), 1);
            v.dz = _mm_extract_epi64(_mm512_extracti64x2_epi64(d, 2), 1);
        }
        if (s.textured) {
            const __m128d st = _mm512_extractf64x2_pd(x, 3);
            v.s = static_cast<float>(_mm_cvtsd_f64(st));
            v.t = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(st, st)));
            v.q = static_cast<float>(p.tb[2] + p.tx[2] * dx + p.ty[2] * dy);
            v.ds = p.grad.tex[0];
            v.dt = p.grad.tex[1];
            v.dq = p.grad.tex[2];
        }
    }
}

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Walks one edge from top to bottom: x is the first pixel column at or right of the edge on
// the current scanline (ceil of the exact crossing), kept exact with a remainder.
struct EdgeWalk {
    int64_t x, rem, den, qStep, remStep;
    void Init(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int y) {
        const int64_t dy = yb - ya, dx = xb - xa;
        den = 16 * dy;
        const int64_t m = xa * dy + (int64_t{y} * 16 - ya) * dx + den - 1;
        x = FloorDiv(m, den);
        rem = m - x * den;
        const int64_t stepN = 16 * dx;
        qStep = FloorDiv(stepN, den);
        remStep = stepN - qStep * den;
    }
    // Without a branch: the carry comes in no pattern the processor could predict.
    void Step() {
        rem += remStep;
        const int64_t carry = -static_cast<int64_t>(rem >= den);
        x += qStep - carry;
        rem -= den & carry;
    }
};

// Positions beyond this many pixels are clipped geometrically first, so that the fixed-point
// walk stays exact.
constexpr float kGuard = 16384.0f;

struct ClipVertex {
    double x, y;
    Attr a;
};

// A triangle set up for its rows: its snapped corners sorted by y, the rows it covers inside
// the clip rectangle and its attributes' plane equations. Any run of its rows can then be
// drawn on its own: every row's edges and values come from the row's y alone, so rows drawn
// in bands by different threads come out as they do drawn top to bottom.
struct TriRows {
    int64_t xt, yt, xm, ym, xb, yb;
    bool longLeft;  // the middle vertex lies right of the long edge
    int yStart, yMid, yEnd;
    double x0, y0;
    RowPlanes planes;
};

// Returns false when the triangle covers no row.
// SetUpTriangle's plane equations in AVX-512 lanes, straight into the lanes RowSpansWide
// reads (with q's plane and the steps beside them): the same operations per attribute.
__attribute__((target("avx2,avx512f,avx512dq,avx512vl,avx512bw"))) void WidePlanes(
    const ClipVertex* const cv[3], double x1, double y1, double x2, double y2, double inv,
    RowPlanes& p) {
    static_assert(sizeof(Attr) == kAttrs * sizeof(double), "attributes lie side by side");
    // Attr's z, r, g, b, a, f, s, t to the lanes' r, g, b, a, f, z, s, t. (Loads written out:
    // a lambda here would not share the function's instruction sets; the zero-masking permute
    // for the reason RowSpansWide gives.)
    const __m512i order = _mm512_setr_epi64(1, 2, 3, 4, 5, 0, 6, 7);
    const __m512d a0 = _mm512_maskz_permutexvar_pd(0xFF, order, _mm512_loadu_pd(&cv[0]->a.z));
    const __m512d a1 =
        _mm512_sub_pd(_mm512_maskz_permutexvar_pd(0xFF, order, _mm512_loadu_pd(&cv[1]->a.z)), a0);
    const __m512d a2 =
        _mm512_sub_pd(_mm512_maskz_permutexvar_pd(0xFF, order, _mm512_loadu_pd(&cv[2]->a.z)), a0);
    const __m512d X1 = _mm512_set1_pd(x1), Y1 = _mm512_set1_pd(y1), X2 = _mm512_set1_pd(x2),
                  Y2 = _mm512_set1_pd(y2), Inv = _mm512_set1_pd(inv);
    _mm512_store_pd(p.wb, a0);
    _mm512_store_pd(
        p.wx, _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(a1, Y2), _mm512_mul_pd(a2, Y1)), Inv));
    _mm512_store_pd(
        p.wy, _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(a2, X1), _mm512_mul_pd(a1, X2)), Inv));
    const double q0 = cv[0]->a.q, q1 = cv[1]->a.q - q0, q2 = cv[2]->a.q - q0;
    p.tb[2] = q0;
    p.tx[2] = (q1 * y2 - q2 * y1) * inv;
    p.ty[2] = (q2 * x1 - q1 * x2) * inv;
    MakeGradWide(p.wx, p.wstep, p.grad);
    p.grad.tex[2] = static_cast<float>(p.tx[2]);
}

bool SetUpTriangle(const Setup& s, const ClipVertex* const cv[3], TriRows& t) {
    // Snap to 1/16 pixel.
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = RoundFixed(cv[i]->x * 16.0);
        Y[i] = RoundFixed(cv[i]->y * 16.0);
    }
    // Every row's first and last column lie at the ceiling of an edge's crossing, between the
    // corners' least and greatest x, and so do the rows between the least and greatest y: a
    // triangle between two pixel centres or outside the clip rectangle (many, in a scene of
    // distant objects) draws nothing, found before its planes are worked out.
    auto ceil16 = [](int64_t v) { return static_cast<int>((v + 15) >> 4); };
    {
        const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
        const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
        if (std::max(ceil16(minX), s.clipL) >= std::min(ceil16(maxX), s.clipR) ||
            std::max(ceil16(minY), s.clipT) >= std::min(ceil16(maxY), s.clipB))
            return false;
    }
    // Plane equations of the attributes over the snapped positions.
    const double x0 = X[0] / 16.0, y0 = Y[0] / 16.0;
    const double x1 = X[1] / 16.0 - x0, y1 = Y[1] / 16.0 - y0;
    const double x2 = X[2] / 16.0 - x0, y2 = Y[2] / 16.0 - y0;
    const double area = x1 * y2 - x2 * y1;
    if (area == 0.0) return false;
    const double inv = 1.0 / area;
    // Sort by y: top, middle, bottom.
    int o[3] = {0, 1, 2};
    if (Y[o[1]] < Y[o[0]]) std::swap(o[0], o[1]);
    if (Y[o[2]] < Y[o[1]]) std::swap(o[1], o[2]);
    if (Y[o[1]] < Y[o[0]]) std::swap(o[0], o[1]);
    t.xt = X[o[0]], t.yt = Y[o[0]], t.xm = X[o[1]], t.ym = Y[o[1]], t.xb = X[o[2]], t.yb = Y[o[2]];
    const int64_t side = (t.xm - t.xt) * (t.yb - t.yt) - (t.ym - t.yt) * (t.xb - t.xt);
    if (side == 0) return false;
    t.longLeft = side > 0;

    t.yStart = std::max(ceil16(t.yt), s.clipT);
    t.yMid = ceil16(t.ym);
    t.yEnd = std::min(ceil16(t.yb), s.clipB);
    if (t.yStart >= t.yEnd) return false;
    t.x0 = x0;
    t.y0 = y0;
    if (gWide) {
        WidePlanes(cv, x1, y1, x2, y2, inv, t.planes);
    } else {
        double base[kAttrs], ddx[kAttrs], ddy[kAttrs];
        for (int k = 0; k < kAttrs; ++k) {
            const double a0 = At(cv[0]->a, k);
            const double a1 = At(cv[1]->a, k) - a0, a2 = At(cv[2]->a, k) - a0;
            base[k] = a0;
            ddx[k] = (a1 * y2 - a2 * y1) * inv;
            ddy[k] = (a2 * x1 - a1 * x2) * inv;
        }
        MakeRowPlanes(s, base, ddx, ddy, t.planes);
    }
    return true;
}

// Draws the triangle's rows from yFrom up to yTo (inside its own rows).
void DrawTriangleRows(const Setup& s, const TriRows& t, int yFrom, int yTo) {
    EdgeWalk longE, shortE;
    longE.Init(t.xt, t.yt, t.xb, t.yb, yFrom);
    bool upper = yFrom < t.yMid;
    if (upper)
        shortE.Init(t.xt, t.yt, t.xm, t.ym, yFrom);
    else
        shortE.Init(t.xm, t.ym, t.xb, t.yb, yFrom);

    constexpr int kBatch = 32;
    RowJob rows[kBatch];
    int ys[kBatch];
    int count = 0;
    // The rows of a batch are set up together, just before their kernel.
    auto flush = [&] {
        if (gWide) {
            RowSpansWide(s, t.planes, t.x0, t.y0, rows, ys, count);
        } else {
            for (int i = 0; i < count; ++i)
                RowSpan(s, t.planes, rows[i].x0 - t.x0, ys[i] - t.y0, rows[i].n, rows[i].v);
        }
        s.kernels.rows(s.ctx, rows, count);
        count = 0;
    };
    for (int y = yFrom; y < yTo; ++y) {
        if (upper && y >= t.yMid) {
            upper = false;
            shortE.Init(t.xm, t.ym, t.xb, t.yb, y);
        }
        const EdgeWalk& le = t.longLeft ? longE : shortE;
        const EdgeWalk& re = t.longLeft ? shortE : longE;
        const int xl = static_cast<int>(std::max<int64_t>(le.x, s.clipL));
        const int xr = static_cast<int>(std::min<int64_t>(re.x, s.clipR));
        if (xl < xr) {
            RowJob& r = rows[count];
            r.color = s.colorBase + static_cast<ptrdiff_t>(y) * s.colorPitch;
            r.depth =
                s.depthBase ? s.depthBase + static_cast<ptrdiff_t>(y) * s.depthPitch : nullptr;
            r.x0 = xl;
            r.n = xr - xl;
            // The row's pixels and depths are fetched while the rows before it are set up and
            // drawn: triangles of a scene come in no order, and most of their rows start a
            // cache miss.
            _mm_prefetch(reinterpret_cast<const char*>(r.color + xl * s.colorBytes), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(r.color + (xr - 1) * s.colorBytes),
                         _MM_HINT_T0);
            if (r.depth) {
                _mm_prefetch(reinterpret_cast<const char*>(r.depth + xl * s.depthBytes),
                             _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(r.depth + (xr - 1) * s.depthBytes),
                             _MM_HINT_T0);
            }
            ys[count] = y;
            if (++count == kBatch) flush();
        }
        longE.Step();
        shortE.Step();
    }
    if (count) flush();
}

// Sutherland-Hodgman against the guard band; attributes are linear in screen space, so
// linear interpolation keeps them exact. Each triangle of the clipped polygon goes to `emit`.
template <class Emit>
void GuardClip(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, Emit&& emit) {
    std::vector<ClipVertex> poly{a, b, c}, next;
    const double lim = kGuard;
    for (int plane = 0; plane < 4; ++plane) {
        next.clear();
        auto dist = [&](const ClipVertex& v) {
            switch (plane) {
                case 0:
                    return v.x + lim;
                case 1:
                    return lim - v.x;
                case 2:
                    return v.y + lim;
                default:
                    return lim - v.y;
            }
        };
        for (size_t i = 0; i < poly.size(); ++i) {
            const ClipVertex& p = poly[i];
            const ClipVertex& q = poly[(i + 1) % poly.size()];
            const double dp = dist(p), dq = dist(q);
            if (dp >= 0) next.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                ClipVertex m;
                m.x = p.x + (q.x - p.x) * t;
                m.y = p.y + (q.y - p.y) * t;
                for (int k = 0; k < kAttrs; ++k)
                    At(m.a, k) = At(p.a, k) + (At(q.a, k) - At(p.a, k)) * t;
                next.push_back(m);
            }
        }
        poly.swap(next);
        if (poly.size() < 3) return;
    }
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
        const ClipVertex* tri[3] = {&poly[0], &poly[i], &poly[i + 1]};
        emit(tri);
    }
}

// The position, rhw and texture coordinates of all three corners are finite: no float field
// has every exponent bit set (the colours between them are left out).
inline bool Finite(const Vertex& a, const Vertex& b, const Vertex& c) {
    static_assert(sizeof(Vertex) == 32 && offsetof(Vertex, color) == 16, "vertex layout");
    const __m128i exp = _mm_set1_epi32(0x7F800000);
    const __m128i floats = _mm_setr_epi32(0, 0, -1, -1);  // tu, tv of the second half
    auto bad = [&](const Vertex& v) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v.sx));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v.color));
        return _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(lo, exp), exp),
                            _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(hi, exp), exp), floats));
    };
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(bad(a), bad(b)), bad(c))) == 0;
}

// A primitive's Setup and its corners in the kernels' units; false when it draws nothing.
// `outside`: a corner lies past the guard band, so the triangle is clipped to it first.
// `prepared`: s already holds what Prepare makes of target, depth and state.
bool BeginTriangle(const Image& target, const Depth& depth, const State& state, const Vertex& a,
                   const Vertex& b, const Vertex& c, Setup& s, ClipVertex cv[3], bool& outside,
                   bool prepared = false) {
    if (!Finite(a, b, c)) return false;
    if (!prepared && !Prepare(target, depth, state, s)) return false;
    if (s.textured && state.perspective && !(a.rhw > 0 && b.rhw > 0 && c.rhw > 0)) return false;
    bool blend = s.blend;
    // The usual blend with three opaque vertices leaves the source as it is.
    if (blend && state.srcBlend == kSrcAlpha && state.dstBlend == kInvSrcAlpha &&
        (a.color >> 24) == 255 && (b.color >> 24) == 255 && (c.color >> 24) == 255)
        blend = false;
    const int lanes = !s.textured || s.ctx.pow2 ? gSpanLanes : 1;
    // Fog factors of 255 at every vertex leave every colour as it is (round(c·255 / 255) is
    // c): the kernel without fog draws the same.
    const bool fog = s.fog && ((a.specular & b.specular & c.specular) >> 24) != 255;
    s.kernels = PickKernel(target.format, s.zk, s.texKind, fog, blend, lanes);
    s.useA = blend;
    // Every row's colour is then 255 exactly: the plane equations of equal values have no
    // slope, and the guard band's clipping interpolates between equal values.
    s.ctx.white = s.textured && (a.color & b.color & c.color & 0xFFFFFFu) == 0xFFFFFFu;
    // Texture coordinates are moved by a whole number of repeats near 0 (wrap addressing makes
    // that invisible), which keeps the per-pixel float terms small.
    double uOff = 0, vOff = 0;
    if (s.textured) {
        uOff = std::floor(static_cast<double>(a.tu));
        vOff = std::floor(static_cast<double>(a.tv));
    }
    const Vertex* in[3] = {&a, &b, &c};
    outside = false;
    for (int i = 0; i < 3; ++i) {
        cv[i].x = in[i]->sx;
        cv[i].y = in[i]->sy;
        cv[i].a = MakeAttr(s, state, *in[i], uOff, vOff);
        outside = outside || std::fabs(in[i]->sx) > kGuard || std::fabs(in[i]->sy) > kGuard;
    }
    return true;
}

// Hands each triangle of the primitive that covers rows, set up, to `emit`.
template <class Emit>
void EachTriangle(const Setup& s, const ClipVertex cv[3], bool outside, Emit&& emit) {
    TriRows t;
    auto one = [&](const ClipVertex* const tri[3]) {
        if (SetUpTriangle(s, tri, t)) emit(t);
    };
    if (outside) {
        GuardClip(cv[0], cv[1], cv[2], one);
    } else {
        const ClipVertex* tri[3] = {&cv[0], &cv[1], &cv[2]};
        one(tri);
    }
}

// A rectangle of a colour or depth target filled with one raw value, clipped already.
struct Fill {
    uint8_t* bits;
    int pitch, bytes;
    int left, top, right, bottom;
    uint32_t value;
};

void FillRows(const Fill& f, int yFrom, int yTo) {
    for (int y = yFrom; y < yTo; ++y) {
        uint8_t* row = f.bits + static_cast<ptrdiff_t>(y) * f.pitch;
        if (f.bytes == 4)
            wynplat::FillPixels32(reinterpret_cast<uint32_t*>(row) + f.left,
                                  static_cast<size_t>(f.right - f.left), f.value);
        else
            wynplat::FillPixels16(reinterpret_cast<uint16_t*>(row) + f.left,
                                  static_cast<size_t>(f.right - f.left),
                                  static_cast<uint16_t>(f.value));
    }
}

// ---- drawing on several threads ----
//
// The calling thread sets primitives up and keeps them in order. When the pixels are wanted
// (or the list is long), the rows are split into groups (band b of kBandRows rows belongs to
// group b mod the number of groups); the calling thread and the helpers each take a group at
// a time and go through every primitive in order, drawing only that group's rows. A pixel
// therefore sees the same operations in the same order as when one thread draws everything,
// and the result is the same to the bit. The calling thread takes groups too, so a busy
// machine that gives the helpers no time costs no more than drawing alone.

constexpr int kBandRows = 8;

struct QueueItem {
    enum Kind : uint8_t { kTriangle, kFill } kind;
    uint32_t setup;   // a triangle's state, an index into the setups
    uint32_t groups;  // the groups whose rows it touches, a bit each
    union {
        TriRows tri;
        Fill fill;
    };
};

// The pieces of the rows [from, to) that lie in group g of n: fn(first, last) for each.
template <class Fn>
void GroupRows(int from, int to, int g, int n, Fn&& fn) {
    if (from >= to) return;
    int band = from / kBandRows;
    band += ((g - band % n) + n) % n;
    for (int y = band * kBandRows; y < to; y += n * kBandRows) {
        const int a = std::max(y, from), b = std::min(y + kBandRows, to);
        if (a < b) fn(a, b);
    }
}

class DrawQueue {
  public:
    explicit DrawQueue(int threads) : groups_(std::min(2 * threads, 32)) {
        items_.reserve(kDrainAt);
        for (int k = 1; k < threads; ++k) std::thread([this] { Help(); }).detach();
    }

    // The queue, or nullptr when the calling thread draws at once (WYN_SOFT3D_THREADS=1, or
    // one processor). Made at first use and kept to the end of the process: its helpers are
    // never joined, so nothing of it is torn down while one may still wait on it.
    static DrawQueue* Get() {
        static DrawQueue* q = []() -> DrawQueue* {
            const int n = DrawingThreads();
            return n > 1 ? new DrawQueue(n) : nullptr;
        }();
        return q;
    }

    std::mutex& Producer() { return producer_; }

    // A triangle drawn with `s`; the setup is kept once while it stays the same.
    void Triangle(const Setup& s, const TriRows& t) {
        if (setups_.empty() || std::memcmp(&setups_.back(), &s, sizeof s) != 0)
            setups_.push_back(s);
        QueueItem& it = Add(t.yStart, t.yEnd);
        it.kind = QueueItem::kTriangle;
        it.setup = static_cast<uint32_t>(setups_.size() - 1);
        it.tri = t;
        if (items_.size() >= kDrainAt) Drain();
    }

    void FillRect(const Fill& f) {
        Uses(f.bits, nullptr);
        QueueItem& it = Add(f.top, f.bottom);
        it.kind = QueueItem::kFill;
        it.fill = f;
        if (items_.size() >= kDrainAt) Drain();
    }

    // Before work that writes `target` and reads `texture`: kept work that reads what the new
    // work writes, or writes what it reads, is drawn first (the groups would otherwise meet
    // them in another order).
    void Uses(const uint8_t* target, const uint8_t* texture) {
        auto has = [](const std::vector<const uint8_t*>& v, const uint8_t* p) {
            return p && std::find(v.begin(), v.end(), p) != v.end();
        };
        if (has(textures_, target) || has(targets_, texture)) Drain();
        if (target && !has(targets_, target)) targets_.push_back(target);
        if (texture && !has(textures_, texture)) textures_.push_back(texture);
    }

    // Draws everything kept, with the helpers, and returns when it is in the pixels.
    void Drain() {
        targets_.clear();
        textures_.clear();
        if (items_.empty()) return;
        left_.store(groups_);
        next_.store(0);
        job_.fetch_add(1);
        if (sleepers_.load() > 0) {
            { std::lock_guard<std::mutex> lock(m_); }
            wake_.notify_all();
        }
        RunGroups();
        for (int i = 0; i < kSpin && left_.load() > 0; ++i) _mm_pause();
        if (left_.load() > 0) {
            std::unique_lock<std::mutex> lock(m_);
            waiting_.store(true);
            done_.wait(lock, [&] { return left_.load() == 0; });
            waiting_.store(false);
        }
        items_.clear();
        setups_.clear();
    }

  private:
    static constexpr size_t kDrainAt = 4096;
    static constexpr int kSpin = 2000;

    QueueItem& Add(int yFrom, int yTo) {
        uint32_t mask = 0;
        const int first = yFrom / kBandRows, last = (yTo - 1) / kBandRows;
        if (last - first + 1 >= groups_)
            mask = groups_ >= 32 ? ~0u : (1u << groups_) - 1;
        else
            for (int b = first; b <= last; ++b) mask |= 1u << (b % groups_);
        items_.emplace_back();
        QueueItem& it = items_.back();
        it.groups = mask;
        return it;
    }

    // Takes groups until none is left.
    void RunGroups() {
        for (;;) {
            const int g = next_.fetch_add(1);
            if (g >= groups_) return;
            const uint32_t bit = 1u << g;
            for (const QueueItem& it : items_) {
                if (!(it.groups & bit)) continue;
                if (it.kind == QueueItem::kTriangle) {
                    const Setup& s = setups_[it.setup];
                    GroupRows(it.tri.yStart, it.tri.yEnd, g, groups_,
                              [&](int a, int b) { DrawTriangleRows(s, it.tri, a, b); });
                } else {
                    GroupRows(it.fill.top, it.fill.bottom, g, groups_,
                              [&](int a, int b) { FillRows(it.fill, a, b); });
                }
            }
            if (left_.fetch_sub(1) == 1 && waiting_.load()) {
                { std::lock_guard<std::mutex> lock(m_); }
                done_.notify_all();
            }
        }
    }

    void Help() {
        uint64_t seen = 0;
        for (;;) {
            uint64_t job = job_.load();
            for (int i = 0; i < kSpin && job == seen; ++i) {
                _mm_pause();
                job = job_.load();
            }
            if (job == seen) {
                std::unique_lock<std::mutex> lock(m_);
                sleepers_.fetch_add(1);
                wake_.wait(lock, [&] { return job_.load() != seen; });
                sleepers_.fetch_sub(1);
                job = job_.load();
            }
            seen = job;
            RunGroups();
        }
    }

    const int groups_;
    std::vector<QueueItem> items_;
    std::vector<Setup> setups_;
    std::vector<const uint8_t*> targets_, textures_;
    std::mutex producer_;
    // A drain: its number, the next group to take and the groups not yet drawn.
    alignas(64) std::atomic<uint64_t> job_{0};
    alignas(64) std::atomic<int> next_{0};
    alignas(64) std::atomic<int> left_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<bool> waiting_{false};
    std::mutex m_;
    std::condition_variable wake_, done_;
};

// Successive triangles mostly share target, depth buffer and state: what Prepare made of the
// last ones is kept, per thread, with everything it read.
struct PreparedState {
    bool valid = false, ok = false;
    Image target;
    Depth depth;
    State state;
    Texture texture;
    Setup s;

    bool Same(const Image& t, const Depth& d, const State& st) const {
        const State& o = state;
        if (t.bits != target.bits || t.pitch != target.pitch || t.width != target.width ||
            t.height != target.height || t.format != target.format)
            return false;
        if (d.bits != depth.bits || d.pitch != depth.pitch || d.width != depth.width ||
            d.height != depth.height || d.depthBits != depth.depthBits)
            return false;
        if (st.zEnable != o.zEnable || st.zWrite != o.zWrite || st.blend != o.blend ||
            st.srcBlend != o.srcBlend || st.dstBlend != o.dstBlend || st.colorKey != o.colorKey ||
            st.perspective != o.perspective || st.fog != o.fog || st.fogColor != o.fogColor ||
            st.texture != o.texture || st.clipLeft != o.clipLeft || st.clipTop != o.clipTop ||
            st.clipRight != o.clipRight || st.clipBottom != o.clipBottom)
            return false;
        if (const Texture* x = st.texture)
            if (x->bits != texture.bits || x->pitch != texture.pitch || x->width != texture.width ||
                x->height != texture.height || x->format != texture.format ||
                x->keyed != texture.keyed || x->keyLow != texture.keyLow ||
                x->keyHigh != texture.keyHigh)
                return false;
        return true;
    }
    void Keep(const Image& t, const Depth& d, const State& st) {
        valid = true;
        target = t;
        depth = d;
        state = st;
        if (st.texture) texture = *st.texture;
    }
};
// Read on every triangle: the initial-exec model reaches it without a call into the loader
// (this library is always loaded with the program, never opened later).
thread_local PreparedState gPrepared [[gnu::tls_model("initial-exec")]];

}  // namespace

uint32_t PackColor(Format format, uint32_t xrgb) {
    return Pack(format, (xrgb >> 16) & 255, (xrgb >> 8) & 255, xrgb & 255);
}

uint32_t UnpackColor(Format format, uint32_t pixel) {
    uint32_t r, g, b;
    Unpack(format, pixel, r, g, b);
    return (r << 16) | (g << 8) | b;
}

void DrawTriangle(const Image& target, const Depth& depth, const State& state, const Vertex& a,
                  const Vertex& b, const Vertex& c) {
    PreparedState& p = gPrepared;
    if (!p.valid || !p.Same(target, depth, state)) {
        p.Keep(target, depth, state);
        p.ok = Prepare(target, depth, state, p.s);
    }
    if (!p.ok) return;
    Setup& s = p.s;
    ClipVertex cv[3];
    bool outside;
    if (!BeginTriangle(target, depth, state, a, b, c, s, cv, outside, true)) return;
    EachTriangle(s, cv, outside,
                 [&](const TriRows& t) { DrawTriangleRows(s, t, t.yStart, t.yEnd); });
}

int DrawingThreads() {
    static const int n = [] {
        if (const char* e = std::getenv("WYN_SOFT3D_THREADS")) {
            const int v = std::atoi(e);
            if (v >= 1) return std::min(v, 16);
        }
        return 1;
    }();
    return n;
}

void QueueTriangle(const Image& target, const Depth& depth, const State& state, const Vertex& a,
                   const Vertex& b, const Vertex& c) {
    DrawQueue* q = DrawQueue::Get();
    if (!q) return DrawTriangle(target, depth, state, a, b, c);
    Setup s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);  // compared byte for byte with the last
    ClipVertex cv[3];
    bool outside;
    if (!BeginTriangle(target, depth, state, a, b, c, s, cv, outside)) return;
    std::lock_guard<std::mutex> lock(q->Producer());
    q->Uses(target.bits, s.textured ? s.ctx.tex : nullptr);
    if (s.depthBase) q->Uses(s.depthBase, nullptr);
    EachTriangle(s, cv, outside, [&](const TriRows& t) { q->Triangle(s, t); });
}

void QueueFillImage(const Image& image, int left, int top, int right, int bottom, uint32_t pixel) {
    DrawQueue* q = DrawQueue::Get();
    if (!q) return FillImage(image, left, top, right, bottom, pixel);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width);
    bottom = std::min(bottom, image.height);
    if (!image.bits || left >= right || top >= bottom) return;
    std::lock_guard<std::mutex> lock(q->Producer());
    q->FillRect(Fill{image.bits, image.pitch, BytesPerPixel(image.format), left, top, right, bottom,
                     pixel});
}

void QueueFillDepth(const Depth& depth, int left, int top, int right, int bottom, uint32_t value) {
    DrawQueue* q = DrawQueue::Get();
    if (!q) return FillDepth(depth, left, top, right, bottom, value);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, depth.width);
    bottom = std::min(bottom, depth.height);
    if (!depth.bits || left >= right || top >= bottom) return;
    std::lock_guard<std::mutex> lock(q->Producer());
    q->FillRect(Fill{depth.bits, depth.pitch, depth.depthBits == 16 ? 2 : 4, left, top, right,
                     bottom, value});
}

void FinishDrawing() {
    DrawQueue* q = DrawQueue::Get();
    if (!q) return;
    std::lock_guard<std::mutex> lock(q->Producer());
    q->Drain();
}

void DrawLine(const Image& target, const Depth& depth, const State& state, const Vertex& a,
              const Vertex& b) {
    if (!Finite(a, b, b)) return;
    State st = state;
    st.texture = nullptr;
    Setup s;
    if (!Prepare(target, depth, st, s)) return;
    bool blend = s.blend;
    if (blend && st.srcBlend == kSrcAlpha && st.dstBlend == kInvSrcAlpha &&
        (a.color >> 24) == 255 && (b.color >> 24) == 255)
        blend = false;
    s.kernels = PickKernel(target.format, s.zk, kNoTex, s.fog, blend, gSpanLanes);
    s.useA = blend;
    Attr aa = MakeAttr(s, st, a, 0, 0), ab = MakeAttr(s, st, b, 0, 0);
    double x0 = a.sx, y0 = a.sy, x1 = b.sx, y1 = b.sy;
    const bool xMajor = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
    const double m0 = xMajor ? x0 : y0, m1 = xMajor ? x1 : y1;
    const double n0 = xMajor ? y0 : x0, n1 = xMajor ? y1 : x1;
    const int64_t p0 = static_cast<int64_t>(std::floor(m0 + 0.5));
    const int64_t p1 = static_cast<int64_t>(std::floor(m1 + 0.5));
    if (p0 == p1) return;
    const int dir = p1 > p0 ? 1 : -1;
    // Only the part of the run inside the clip rectangle is stepped through.
    const int64_t lo = xMajor ? s.clipL : s.clipT, hi = (xMajor ? s.clipR : s.clipB) - 1;
    int64_t first = p0, last = p1 - dir;
    if (dir > 0) {
        first = std::max(first, lo);
        last = std::min(last, hi);
    } else {
        first = std::min(first, hi);
        last = std::max(last, lo);
    }
    if ((last - first) * dir < 0) return;
    const double span = m1 - m0;
    SpanVals v{};
    double vals[kAttrs];
    const double zero[kAttrs] = {};
    const SpanGrad still = MakeGrad(zero);
    for (int64_t p = first;; p += dir) {
        const double t = std::clamp((p - m0) / span, 0.0, 1.0);
        const int64_t q = static_cast<int64_t>(std::floor(n0 + (n1 - n0) * t + 0.5));
        const int64_t px = xMajor ? p : q, py = xMajor ? q : p;
        if (px >= s.clipL && px < s.clipR && py >= s.clipT && py < s.clipB) {
            for (int k = 0; k < kAttrs; ++k) vals[k] = At(aa, k) + (At(ab, k) - At(aa, k)) * t;
            MakeSpan(s, vals, still, 1, v);
            s.kernels.span(
                s.ctx, v, s.colorBase + static_cast<ptrdiff_t>(py) * s.colorPitch,
                s.depthBase ? s.depthBase + static_cast<ptrdiff_t>(py) * s.depthPitch : nullptr,
                static_cast<int>(px), 1);
        }
        if (p == last) break;
    }
}

void FillImage(const Image& image, int left, int top, int right, int bottom, uint32_t pixel) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width);
    bottom = std::min(bottom, image.height);
    if (!image.bits || left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
        uint8_t* row = image.bits + static_cast<ptrdiff_t>(y) * image.pitch;
        if (image.format == Format::XRGB8888) {
            wynplat::FillPixels32(reinterpret_cast<uint32_t*>(row) + left,
                                  static_cast<size_t>(right - left), pixel);
        } else {
            wynplat::FillPixels16(reinterpret_cast<uint16_t*>(row) + left,
                                  static_cast<size_t>(right - left), static_cast<uint16_t>(pixel));
        }
    }
}

void FillDepth(const Depth& depth, int left, int top, int right, int bottom, uint32_t value) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, depth.width);
    bottom = std::min(bottom, depth.height);
    if (!depth.bits || left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
        uint8_t* row = depth.bits + static_cast<ptrdiff_t>(y) * depth.pitch;
        if (depth.depthBits == 16) {
            wynplat::FillPixels16(reinterpret_cast<uint16_t*>(row) + left,
                                  static_cast<size_t>(right - left), static_cast<uint16_t>(value));
        } else {
            wynplat::FillPixels32(reinterpret_cast<uint32_t*>(row) + left,
                                  static_cast<size_t>(right - left), value);
        }
    }
}

}  // namespace soft3d
