// The span kernels' templates: what a kernel is given (SpanCtx, SpanVals, RowJob), the
// one-pixel and four-lane (SSE2) loops, and the tables of every state's kernels. The kernels
// of each vector width, target format and depth kind are built in a translation unit of their
// own (raster_kernels.inc), so that none takes long to compile; raster.cpp picks from their
// tables at run time.
#pragma once

#include "soft3d/pixel_math.h"
#include "soft3d/raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace soft3d {
using std::ptrdiff_t;

template <Format F>
inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) {
    if constexpr (F == Format::RGB565) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    if constexpr (F == Format::RGB555) return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    return (r << 16) | (g << 8) | b;
}

template <Format F>
inline void Unpack(uint32_t p, uint32_t& r, uint32_t& g, uint32_t& b) {
    if constexpr (F == Format::RGB565) {
        r = (p >> 11) & 31;
        g = (p >> 5) & 63;
        b = p & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
    } else if constexpr (F == Format::RGB555) {
        r = (p >> 10) & 31;
        g = (p >> 5) & 31;
        b = p & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 3) | (g >> 2);
        b = (b << 3) | (b >> 2);
    } else {
        r = (p >> 16) & 255;
        g = (p >> 8) & 255;
        b = p & 255;
    }
}

// A blend selector in four lanes.
struct BlendSelX4 {
    __m128i s, a, d, k, inv;
    static BlendSelX4 From(const BlendSel& f) {
        return {_mm_set1_epi32(static_cast<int>(f.s)), _mm_set1_epi32(static_cast<int>(f.a)),
                _mm_set1_epi32(static_cast<int>(f.d)), _mm_set1_epi32(static_cast<int>(f.k)),
                _mm_set1_epi32(static_cast<int>(f.inv))};
    }
    __m128i Factor(__m128i sv, __m128i av, __m128i dv) const {
        return _mm_xor_si128(_mm_or_si128(_mm_or_si128(_mm_and_si128(sv, s), _mm_and_si128(av, a)),
                                          _mm_or_si128(_mm_and_si128(dv, d), k)),
                             inv);
    }
};

// What a span kernel needs besides the interpolated values; what the kernel's template
// arguments fix (formats, fog, blending, depth width) is not looked at again per pixel.
struct SpanCtx {
    // texture
    const uint8_t* tex;
    int texPitch;
    int tw, th;
    float fw, fh;
    bool pow2;
    // The texture's rows are 4-byte aligned words, so a word gather serves 16-bit texels too.
    bool gatherTexels;
    // The AVX-512 kernels may read a group's texels in one load where they lie close together
    // (the texture's rows 4-byte words apart); texEnd bytes from tex may be read. 16-bit
    // texels take the loads only in rows whose texel step says they will find them there: the
    // small textures of many small triangles, drawn smaller than they are, miss them.
    bool texWindow;
    uint32_t texEnd;
    bool colorKey;
    uint32_t keyLow, keyHigh;
    // All three vertices of the triangle are white: the texel is drawn as it is (the eight-lane
    // kernels skip the product; the others need not look).
    bool white;
    // fog
    uint32_t fogR, fogG, fogB;
    // depth and blending
    bool zWrite;
    BlendSel src, dst;
    // Pixels in a row of both the colour and the depth target: a four-lane group that would
    // reach past it works on copies.
    int rowWidth;
    // The same for the four-lane kernels, made once per primitive.
    __m128i maskW4, maskH4, keyLow4, keyRange4, fogR4, fogG4, fogB4;
    __m128 fw4, fh4;
    BlendSelX4 src4, dst4;
};

// Values at the span's first pixel and their steps per pixel. Colours and z are 16.16 fixed
// point (rounding already added), the texture terms floats.
struct SpanVals {
    int64_t z, dz;
    int32_t r, g, b, a, f;
    int32_t dr, dg, db, da, df;
    float s, t, q, ds, dt, dq;
};

inline int WrapIndex(float x, int size, bool pow2) {
    int i = static_cast<int>(x);
    i -= (x < static_cast<float>(i)) ? 1 : 0;
    if (pow2) return i & (size - 1);
    i %= size;
    return i < 0 ? i + size : i;
}

template <Format TF>
inline uint32_t FetchTexel(const uint8_t* tex, int pitch, int x, int y) {
    const uint8_t* row = tex + static_cast<ptrdiff_t>(y) * pitch;
    if constexpr (TF == Format::XRGB8888) {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v & 0xFFFFFFu;
    } else {
        uint16_t v;
        std::memcpy(&v, row + x * 2, 2);
        return v;
    }
}

// Texturing in a kernel's template: none, or the texture's format.
enum TexKind { kNoTex = 0, kTex565 = 1, kTex555 = 2, kTex8888 = 3 };

constexpr Format TexFormat(int kind) {
    return kind == kTex565 ? Format::RGB565 : kind == kTex555 ? Format::RGB555 : Format::XRGB8888;
}

// One kernel per target format, depth width, texture format, fog and blending. Values step
// in modular integer arithmetic: the span set-up keeps every value in range along the span.
template <Format F, int ZK, int TEX, bool FOG, bool BLEND>
inline __attribute__((always_inline)) void SpanKernel(const SpanCtx& c, const SpanVals& v,
                                                      uint8_t* colorRow, uint8_t* depthRow, int x0,
                                                      int n) {
    using Pixel = std::conditional_t<F == Format::XRGB8888, uint32_t, uint16_t>;
    using ZValue = std::conditional_t<ZK == 16, uint16_t, uint32_t>;
    // 16-bit depths in 16.16 fit 32 bits.
    using ZFixed = std::conditional_t<ZK == 16, uint32_t, uint64_t>;
    constexpr Format TF = TexFormat(TEX);
    Pixel* dst = reinterpret_cast<Pixel*>(colorRow) + x0;
    ZValue* zp = ZK ? reinterpret_cast<ZValue*>(depthRow) + x0 : nullptr;
    ZFixed z = static_cast<ZFixed>(v.z);
    const ZFixed dz = static_cast<ZFixed>(v.dz);
    uint32_t r = static_cast<uint32_t>(v.r), g = static_cast<uint32_t>(v.g),
             b = static_cast<uint32_t>(v.b), a = static_cast<uint32_t>(v.a),
             f = static_cast<uint32_t>(v.f);
    const uint32_t dr = static_cast<uint32_t>(v.dr), dg = static_cast<uint32_t>(v.dg),
                   db = static_cast<uint32_t>(v.db), da = static_cast<uint32_t>(v.da),
                   df = static_cast<uint32_t>(v.df);
    float s = v.s, t = v.t, q = v.q;
    const bool zWrite = c.zWrite;
    const uint8_t* const tex = c.tex;
    const int texPitch = c.texPitch;
    for (int i = 0; i < n; ++i) {
        do {
            uint32_t zv = 0;
            if constexpr (ZK != 0) {
                zv = static_cast<uint32_t>(z >> 16);
                if (zv > zp[i]) break;
            }
            uint32_t pr = r >> 16, pg = g >> 16, pb = b >> 16;
            if constexpr (TEX != kNoTex) {
                const float w = 1.0f / q;
                const int tx = WrapIndex(s * w * c.fw, c.tw, c.pow2);
                const int ty = WrapIndex(t * w * c.fh, c.th, c.pow2);
                const uint32_t texel = FetchTexel<TF>(tex, texPitch, tx, ty);
                if (c.colorKey && texel >= c.keyLow && texel <= c.keyHigh) break;
                uint32_t tr, tg, tb;
                Unpack<TF>(texel, tr, tg, tb);
                pr = Div255Round(pr * tr);
                pg = Div255Round(pg * tg);
                pb = Div255Round(pb * tb);
            }
            if constexpr (FOG) {
                const uint32_t ff = f >> 16, fi = 255 - ff;
                pr = Div255Round(ff * pr + fi * c.fogR);
                pg = Div255Round(ff * pg + fi * c.fogG);
                pb = Div255Round(ff * pb + fi * c.fogB);
            }
            if constexpr (BLEND) {
                const uint32_t pa = a >> 16;
                uint32_t qr, qg, qb;
                Unpack<F>(dst[i], qr, qg, qb);
                pr = Div255RoundClamped(pr * BlendFactor(c.src, pr, pa, qr) +
                                        qr * BlendFactor(c.dst, pr, pa, qr));
                pg = Div255RoundClamped(pg * BlendFactor(c.src, pg, pa, qg) +
                                        qg * BlendFactor(c.dst, pg, pa, qg));
                pb = Div255RoundClamped(pb * BlendFactor(c.src, pb, pa, qb) +
                                        qb * BlendFactor(c.dst, pb, pa, qb));
            }
            dst[i] = static_cast<Pixel>(Pack<F>(pr, pg, pb));
            if constexpr (ZK != 0) {
                if (zWrite) zp[i] = static_cast<ZValue>(zv);
            }
        } while (false);
        if constexpr (ZK != 0) z += dz;
        r += dr;
        g += dg;
        b += db;
        if constexpr (BLEND) a += da;
        if constexpr (FOG) f += df;
        if constexpr (TEX != kNoTex) {
            s += v.ds;
            t += v.dt;
            q += v.dq;
        }
    }
}

using SpanFn = void (*)(const SpanCtx&, const SpanVals&, uint8_t*, uint8_t*, int, int);

// A row of a triangle ready for its kernel. A triangle's rows go to the kernel together: one
// call per batch instead of per row, so that what the kernel keeps for the whole primitive
// (masks, fog colour, blend selectors) is loaded once, which counts for the many short rows
// of small triangles.
struct RowJob {
    SpanVals v;
    uint8_t* color;
    uint8_t* depth;
    int x0, n;
};
using RowsFn = void (*)(const SpanCtx&, const RowJob*, int);

template <Format F, int ZK, int TEX, bool FOG, bool BLEND>
void RowsX1(const SpanCtx& c, const RowJob* rows, int count) {
    for (int i = 0; i < count; ++i)
        SpanKernel<F, ZK, TEX, FOG, BLEND>(c, rows[i].v, rows[i].color, rows[i].depth, rows[i].x0,
                                           rows[i].n);
}

// ---- four pixels at a time in SSE2 (the x86-64 baseline) ----
//
// The same arithmetic as SpanKernel lane by lane: integer channels step exactly whatever the
// grouping, the texture terms are accumulated one pixel after another as the scalar loop does
// (float addition is not associative), and every channel product stays below 2^16, so the
// 16-bit multiply gives the exact product in each 32-bit lane. Pixels that fail the depth
// test or the colour key keep their colour and depth through a lane mask instead of a branch.

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __m128i Div255RoundX4(__m128i x) {
    const __m128i y = _mm_add_epi32(x, _mm_set1_epi32(128));
    return _mm_srli_epi32(_mm_add_epi32(y, _mm_srli_epi32(y, 8)), 8);
}

// a·b for 32-bit lanes holding values below 2^16 whose product is below 2^16.
inline __m128i MulSmall(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }

// Unsigned a > b for 32-bit lanes.
inline __m128i GreaterU32(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    return _mm_cmpgt_epi32(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
}

// Four 16-bit values to 32-bit lanes and back (values below 2^16; SSE2 only packs signed).
inline __m128i Load4x16(const uint16_t* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                              _mm_setzero_si128());
}
inline void Store4x16(uint16_t* p, __m128i v) {
    const __m128i bias32 = _mm_set1_epi32(0x8000);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(v, bias32), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                     _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(0x8000))));
}

template <Format F>
inline void UnpackX4(__m128i p, __m128i& r, __m128i& g, __m128i& b) {
    if constexpr (F == Format::RGB565) {
        r = _mm_and_si128(_mm_srli_epi32(p, 11), _mm_set1_epi32(31));
        g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(63));
        b = _mm_and_si128(p, _mm_set1_epi32(31));
        r = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
        g = _mm_or_si128(_mm_slli_epi32(g, 2), _mm_srli_epi32(g, 4));
        b = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
    } else if constexpr (F == Format::RGB555) {
        r = _mm_and_si128(_mm_srli_epi32(p, 10), _mm_set1_epi32(31));
        g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(31));
        b = _mm_and_si128(p, _mm_set1_epi32(31));
        r = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
        g = _mm_or_si128(_mm_slli_epi32(g, 3), _mm_srli_epi32(g, 2));
        b = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
    } else {
        const __m128i m = _mm_set1_epi32(255);
        r = _mm_and_si128(_mm_srli_epi32(p, 16), m);
        g = _mm_and_si128(_mm_srli_epi32(p, 8), m);
        b = _mm_and_si128(p, m);
    }
}

template <Format F>
inline __m128i PackX4(__m128i r, __m128i g, __m128i b) {
    if constexpr (F == Format::RGB565)
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(r, 3), 11),
                                         _mm_slli_epi32(_mm_srli_epi32(g, 2), 5)),
                            _mm_srli_epi32(b, 3));
    if constexpr (F == Format::RGB555)
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(r, 3), 10),
                                         _mm_slli_epi32(_mm_srli_epi32(g, 3), 5)),
                            _mm_srli_epi32(b, 3));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), b);
}

inline __m128i Ramp(int32_t v0, int32_t d) {
    const uint32_t u = static_cast<uint32_t>(v0), du = static_cast<uint32_t>(d);
    return _mm_set_epi32(static_cast<int>(u + 3 * du), static_cast<int>(u + 2 * du),
                         static_cast<int>(u + du), static_cast<int>(u));
}

// floor(x) & mask per lane, as WrapIndex does for a power-of-two size.
inline __m128i WrapX4(__m128 x, __m128i mask) {
    __m128i i = _mm_cvttps_epi32(x);
    const __m128 lt = _mm_cmplt_ps(x, _mm_cvtepi32_ps(i));
    i = _mm_add_epi32(i, _mm_castps_si128(lt));
    return _mm_and_si128(i, mask);
}

// A group of L lanes of which only m lie on the span: at the end of the row it works on copies
// of its pixels and depths (taken here; `px` and `pz` then point at them), so that nothing past
// the row is touched, and Settle writes the copies back.
template <int L, class Pixel, class ZValue, bool Depth>
struct GroupCopies {
    Pixel ptmp[L] = {};
    ZValue ztmp[L] = {};
    bool on = false;
    GroupCopies(Pixel*& px, ZValue*& pz, int m, bool pastRow) : on(m < L && pastRow) {
        if (!on) return;
        for (int k = 0; k < m; ++k) ptmp[k] = px[k];
        px = ptmp;
        if constexpr (Depth) {
            for (int k = 0; k < m; ++k) ztmp[k] = pz[k];
            pz = ztmp;
        }
    }
    void Settle(Pixel* row, ZValue* zrow, int m, bool zWrite) const {
        if (!on) return;
        for (int k = 0; k < m; ++k) row[k] = ptmp[k];
        if constexpr (Depth)
            if (zWrite)
                for (int k = 0; k < m; ++k) zrow[k] = ztmp[k];
    }
};

template <Format F, int ZK, int TEX, bool FOG, bool BLEND>
inline __attribute__((always_inline)) void SpanKernelX4(const SpanCtx& c, const SpanVals& v,
                                                        uint8_t* colorRow, uint8_t* depthRow,
                                                        int x0, int n) {
    using Pixel = std::conditional_t<F == Format::XRGB8888, uint32_t, uint16_t>;
    using ZValue = std::conditional_t<ZK == 16, uint16_t, uint32_t>;
    constexpr Format TF = TexFormat(TEX);
    Pixel* row = reinterpret_cast<Pixel*>(colorRow) + x0;
    ZValue* zrow = ZK ? reinterpret_cast<ZValue*>(depthRow) + x0 : nullptr;
    __m128i R = Ramp(v.r, v.dr), G = Ramp(v.g, v.dg), B = Ramp(v.b, v.db);
    __m128i A = _mm_setzero_si128(), Fv = _mm_setzero_si128();
    const __m128i dR = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(v.dr) * 4u));
    const __m128i dG = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(v.dg) * 4u));
    const __m128i dB = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(v.db) * 4u));
    __m128i dA = dR, dF = dR;
    if constexpr (BLEND) {
        A = Ramp(v.a, v.da);
        dA = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(v.da) * 4u));
    }
    if constexpr (FOG) {
        Fv = Ramp(v.f, v.df);
        dF = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(v.df) * 4u));
    }
    // 16-bit depths in 16.16 fit 32-bit lanes; wider ones step in 64 bits.
    __m128i Z = _mm_setzero_si128(), dZ = Z, Z23 = Z;
    if constexpr (ZK == 16) {
        Z = Ramp(static_cast<int32_t>(v.z), static_cast<int32_t>(v.dz));
        dZ = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(v.dz) * 4u));
    } else if constexpr (ZK == 32) {
        // Pixels 0 and 1 in Z, 2 and 3 in Z23, 64 bits each.
        const uint64_t z0 = static_cast<uint64_t>(v.z), dz = static_cast<uint64_t>(v.dz);
        Z = _mm_set_epi64x(static_cast<int64_t>(z0 + dz), static_cast<int64_t>(z0));
        Z23 = _mm_set_epi64x(static_cast<int64_t>(z0 + 3 * dz), static_cast<int64_t>(z0 + 2 * dz));
        dZ = _mm_set1_epi64x(static_cast<int64_t>(4 * dz));
    }
    float s = v.s, t = v.t, q = v.q;
    const __m128i &maskW = c.maskW4, &maskH = c.maskH4;
    const __m128 &fw = c.fw4, &fh = c.fh4, one = _mm_set1_ps(1.0f);
    const __m128i &keyLow = c.keyLow4, &keyRange = c.keyRange4;
    const __m128i &fogR = c.fogR4, &fogG = c.fogG4, &fogB = c.fogB4;
    const __m128i c255 = _mm_set1_epi32(255), cMax = _mm_set1_epi32(65025);
    const BlendSelX4 &src = c.src4, &dstSel = c.dst4;
    const bool zWrite = c.zWrite, colorKey = c.colorKey;
    // Locals, as the stores below could otherwise be taken to change them.
    const uint8_t* const tex = c.tex;
    const int texPitch = c.texPitch;
    for (int i = 0; i < n; i += 4) {
        const int m = std::min(4, n - i);
        // A short last group masks the pixels past the span (writing back what they hold), or
        // at the end of the row works on copies.
        Pixel* px = row + i;
        ZValue* pz = ZK ? zrow + i : nullptr;
        const GroupCopies<4, Pixel, ZValue, ZK != 0> copies(px, pz, m, x0 + i + 4 > c.rowWidth);
        __m128i pass = _mm_cmpgt_epi32(_mm_set1_epi32(m), _mm_set_epi32(3, 2, 1, 0));
        __m128i ZV = _mm_setzero_si128(), zOld = ZV;
        if constexpr (ZK == 16) {
            ZV = _mm_srli_epi32(Z, 16);
            zOld = Load4x16(pz);
            pass = _mm_andnot_si128(_mm_cmpgt_epi32(ZV, zOld), pass);
        } else if constexpr (ZK == 32) {
            ZV = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_srli_epi64(Z, 16)),
                                                 _mm_castsi128_ps(_mm_srli_epi64(Z23, 16)),
                                                 _MM_SHUFFLE(2, 0, 2, 0)));
            zOld = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pz));
            pass = _mm_andnot_si128(GreaterU32(ZV, zOld), pass);
        }
        __m128i pr = _mm_srli_epi32(R, 16), pg = _mm_srli_epi32(G, 16), pb = _mm_srli_epi32(B, 16);
        if constexpr (TEX != kNoTex) {
            const float s1 = s + v.ds, s2 = s1 + v.ds, s3 = s2 + v.ds;
            const float t1 = t + v.dt, t2 = t1 + v.dt, t3 = t2 + v.dt;
            const float q1 = q + v.dq, q2 = q1 + v.dq, q3 = q2 + v.dq;
            const __m128 w = _mm_div_ps(one, _mm_set_ps(q3, q2, q1, q));
            const __m128i tx =
                WrapX4(_mm_mul_ps(_mm_mul_ps(_mm_set_ps(s3, s2, s1, s), w), fw), maskW);
            const __m128i ty =
                WrapX4(_mm_mul_ps(_mm_mul_ps(_mm_set_ps(t3, t2, t1, t), w), fh), maskH);
            s = s3 + v.ds;
            t = t3 + v.dt;
            q = q3 + v.dq;
            alignas(16) int32_t ix[4], iy[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ix), tx);
            _mm_store_si128(reinterpret_cast<__m128i*>(iy), ty);
            const __m128i texel =
                _mm_set_epi32(static_cast<int>(FetchTexel<TF>(tex, texPitch, ix[3], iy[3])),
                              static_cast<int>(FetchTexel<TF>(tex, texPitch, ix[2], iy[2])),
                              static_cast<int>(FetchTexel<TF>(tex, texPitch, ix[1], iy[1])),
                              static_cast<int>(FetchTexel<TF>(tex, texPitch, ix[0], iy[0])));
            if (colorKey)
                pass = _mm_and_si128(pass, GreaterU32(_mm_sub_epi32(texel, keyLow), keyRange));
            __m128i tr, tg, tb;
            UnpackX4<TF>(texel, tr, tg, tb);
            pr = Div255RoundX4(MulSmall(pr, tr));
            pg = Div255RoundX4(MulSmall(pg, tg));
            pb = Div255RoundX4(MulSmall(pb, tb));
        }
        if constexpr (FOG) {
            const __m128i ff = _mm_srli_epi32(Fv, 16), fi = _mm_sub_epi32(c255, ff);
            pr = Div255RoundX4(_mm_add_epi32(MulSmall(ff, pr), MulSmall(fi, fogR)));
            pg = Div255RoundX4(_mm_add_epi32(MulSmall(ff, pg), MulSmall(fi, fogG)));
            pb = Div255RoundX4(_mm_add_epi32(MulSmall(ff, pb), MulSmall(fi, fogB)));
        }
        __m128i old;
        if constexpr (F == Format::XRGB8888)
            old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        else
            old = Load4x16(px);
        if constexpr (BLEND) {
            const __m128i pa = _mm_srli_epi32(A, 16);
            __m128i qr, qg, qb;
            UnpackX4<F>(old, qr, qg, qb);
            auto mix = [&](__m128i sc, __m128i dc) {
                const __m128i x = _mm_add_epi32(MulSmall(sc, src.Factor(sc, pa, dc)),
                                                MulSmall(dc, dstSel.Factor(sc, pa, dc)));
                return Div255RoundX4(Select(_mm_cmpgt_epi32(x, cMax), cMax, x));
            };
            pr = mix(pr, qr);
            pg = mix(pg, qg);
            pb = mix(pb, qb);
        }
        const __m128i out = Select(pass, PackX4<F>(pr, pg, pb), old);
        if constexpr (F == Format::XRGB8888)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
        else
            Store4x16(px, out);
        if constexpr (ZK != 0) {
            if (zWrite) {
                const __m128i zNew = Select(pass, ZV, zOld);
                if constexpr (ZK == 16)
                    Store4x16(pz, zNew);
                else
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(pz), zNew);
            }
        }
        copies.Settle(row + i, ZK ? zrow + i : nullptr, m, zWrite);
        R = _mm_add_epi32(R, dR);
        G = _mm_add_epi32(G, dG);
        B = _mm_add_epi32(B, dB);
        if constexpr (BLEND) A = _mm_add_epi32(A, dA);
        if constexpr (FOG) Fv = _mm_add_epi32(Fv, dF);
        if constexpr (ZK == 16) Z = _mm_add_epi32(Z, dZ);
        if constexpr (ZK == 32) {
            Z = _mm_add_epi64(Z, dZ);
            Z23 = _mm_add_epi64(Z23, dZ);
        }
    }
}

template <Format F, int ZK, int TEX, bool FOG, bool BLEND>
void RowsX4(const SpanCtx& c, const RowJob* rows, int count) {
    for (int i = 0; i < count; ++i)
        SpanKernelX4<F, ZK, TEX, FOG, BLEND>(c, rows[i].v, rows[i].color, rows[i].depth, rows[i].x0,
                                             rows[i].n);
}

// A state's kernels: one span (lines draw pixel by pixel) and the row loop of triangles.
struct Kernels {
    SpanFn span;
    RowsFn rows;
};

// The kernels of one vector width, target format, depth kind and texture kind, by fog and
// blending.
struct KernelSet {
    Kernels k[2][2];
};

// The set of family K's kernels (K<F, ZK, TEX, FOG, BLEND>::kKernels) for F, ZK and TEX.
template <template <Format, int, int, bool, bool> class K, Format F, int ZK, int TEX>
constexpr KernelSet MakeKernelSet() {
    return {{{K<F, ZK, TEX, false, false>::kKernels, K<F, ZK, TEX, false, true>::kKernels},
             {K<F, ZK, TEX, true, false>::kKernels, K<F, ZK, TEX, true, true>::kKernels}}};
}

// Each set is built by a unit of its own (raster_kernels.inc): its name, for `lanes` lanes (1,
// 4, 8 or 16), target format `format`, depth kind `depth` (0, 16 or 32) and texture kind
// `tex`.
#define SOFT3D_KERNEL_SET(lanes, format, depth, tex) SOFT3D_KERNEL_SET_(lanes, format, depth, tex)
#define SOFT3D_KERNEL_SET_(lanes, format, depth, tex) \
    kKernelSet_x##lanes##_##format##_z##depth##_##tex

// X(lanes, format, depth, tex) for every set, widths outermost and texture kinds innermost,
// each in its order of values.
#define SOFT3D_EACH_TEXTURE(X, l, f, d) \
    X(l, f, d, kNoTex) X(l, f, d, kTex565) X(l, f, d, kTex555) X(l, f, d, kTex8888)
#define SOFT3D_EACH_DEPTH(X, l, f)  \
    SOFT3D_EACH_TEXTURE(X, l, f, 0) \
    SOFT3D_EACH_TEXTURE(X, l, f, 16) SOFT3D_EACH_TEXTURE(X, l, f, 32)
#define SOFT3D_EACH_FORMAT(X, l)    \
    SOFT3D_EACH_DEPTH(X, l, RGB565) \
    SOFT3D_EACH_DEPTH(X, l, RGB555) SOFT3D_EACH_DEPTH(X, l, XRGB8888)
#define SOFT3D_EACH_KERNEL_SET(X) \
    SOFT3D_EACH_FORMAT(X, 1)      \
    SOFT3D_EACH_FORMAT(X, 4) SOFT3D_EACH_FORMAT(X, 8) SOFT3D_EACH_FORMAT(X, 16)

#define SOFT3D_DECLARE_KERNEL_SET(l, f, d, t) extern const KernelSet SOFT3D_KERNEL_SET(l, f, d, t);
SOFT3D_EACH_KERNEL_SET(SOFT3D_DECLARE_KERNEL_SET)
#undef SOFT3D_DECLARE_KERNEL_SET

}  // namespace soft3d
