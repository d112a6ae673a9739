// Drawing: blits (clipped silently to both bitmaps), stretching by pixel deletion, filled
// rectangles, pixels and lines.
#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "gdi/gdi.h"

using namespace wynplat;

void wynplat::MarkDrawn(const PixelTarget& t, RECT r) {
    if (!t.hwnd) return;
    const RECT all{0, 0, t.w, t.h};
    if (IntersectRect(&r, &r, &all))
        MarkDirtyPart(t.hwnd, r);
    else
        MarkDirty(t.hwnd);
}

namespace {

bool NeedsSource(DWORD rop) {
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT ||
           rop == NOTSRCCOPY;
}

COLORREF Combine(DWORD rop, COLORREF s, COLORREF d) {
    switch (rop) {
        case SRCPAINT:
            return s | d;
        case SRCAND:
            return s & d;
        case SRCINVERT:
            return (s ^ d) & 0xFFFFFF;
        case NOTSRCCOPY:
            return ~s & 0xFFFFFF;
        default:
            return s;
    }
}

uint32_t CombineRaw(DWORD rop, uint32_t s, uint32_t d) {
    switch (rop) {
        case SRCPAINT:
            return s | d;
        case SRCAND:
            return s & d;
        case SRCINVERT:
            return s ^ d;
        default:
            return s;
    }
}

// Fills with a pattern operation (no source): the DC's brush, black, white or inversion.
BOOL PatternOp(const Dc& dc, int x, int y, int w, int h, DWORD rop) {
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    PixelTarget t;
    if (!AcquireTarget(dc, &t)) return TRUE;
    RECT r{x, y, x + w, y + h};
    if (rop == BLACKNESS)
        FillTarget(t, r, 0);
    else if (rop == WHITENESS)
        FillTarget(t, r, RGB(255, 255, 255));
    else if (rop == PATCOPY) {
        COLORREF c;
        if (BrushColour(static_cast<HBRUSH>(dc.brush), &c)) FillTarget(t, r, c);
    } else if (rop == DSTINVERT) {
        RECT b{0, 0, t.w, t.h};
        if (IntersectRect(&r, &r, &b))
            for (int yy = r.top; yy < r.bottom; ++yy)
                for (int xx = r.left; xx < r.right; ++xx)
                    t.PutRaw(xx, yy, t.Encode(~t.Decode(t.GetRaw(xx, yy)) & 0xFFFFFF));
    }
    MarkDrawn(t, RECT{x, y, x + w, y + h});
    return TRUE;
}

// 16-bit pixels as 32-bit XRGB, one table per mask layout (5-5-5 and 5-6-5 in practice). The
// tables are kept for good, so only a few layouts get one: a picture file may bring any masks,
// and the others decode pixel by pixel (null).
const uint32_t* Table16(const PixelTarget& s) {
    constexpr size_t kMaxTables = 4;
    struct Entry {
        uint32_t masks[3];
        std::vector<uint32_t> table;
    };
    static std::mutex m;
    static std::vector<Entry>* tables = new std::vector<Entry>;
    std::lock_guard<std::mutex> lk(m);
    for (auto& e : *tables)
        if (std::equal(e.masks, e.masks + 3, s.masks)) return e.table.data();
    if (tables->size() >= kMaxTables) return nullptr;
    Entry e;
    std::copy_n(s.masks, 3, e.masks);
    e.table.resize(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        COLORREF c = s.Decode(v);
        e.table[v] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    tables->push_back(std::move(e));
    return tables->back().table.data();
}

// 16-bit pixels of the two layouts the system draws in (5-5-5 and 5-6-5) as 32-bit XRGB, each
// channel widened by repeating its top bits as Decode does, eight pixels a register. The
// display library's 16-bit screen reaches the window this way every frame.
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint32_t U32x4 __attribute__((vector_size(16)));

// One register of 16-bit pixels split into the widened red (r8) and green-blue (gb) halves of
// their XRGB words; the SSE2 and AVX2 rows share it (by reference: a wide vector passed by
// value outside an AVX2 function would change the calling convention).
template <bool G6, class V>
inline __attribute__((always_inline)) void WidenChannels(const V& v, V& gb, V& r8) {
    const V r = G6 ? v >> 11 : (v >> 10) & 31, g = G6 ? (v >> 5) & 63 : (v >> 5) & 31, b = v & 31;
    r8 = (r << 3) | (r >> 2);
    const V b8 = (b << 3) | (b >> 2);
    const V g8 = G6 ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
    gb = (g8 << 8) | b8;
}

template <bool G6>
void Row16ToXrgb(const uint8_t* in, uint32_t* out, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        U16x8 v, gb, r8;
        std::memcpy(&v, in + i * 2, sizeof v);
        WidenChannels<G6>(v, gb, r8);
        const U32x4 lo = (U32x4)__builtin_shufflevector(gb, r8, 0, 8, 1, 9, 2, 10, 3, 11);
        const U32x4 hi = (U32x4)__builtin_shufflevector(gb, r8, 4, 12, 5, 13, 6, 14, 7, 15);
        std::memcpy(out + i, &lo, sizeof lo);
        std::memcpy(out + i + 4, &hi, sizeof hi);
    }
    for (; i < n; ++i) {
        const uint32_t v = in[i * 2] | (in[i * 2 + 1] << 8);
        const uint32_t r = G6 ? v >> 11 : (v >> 10) & 31, g = G6 ? (v >> 5) & 63 : (v >> 5) & 31,
                       b = v & 31;
        const uint32_t g8 = G6 ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
        out[i] = (((r << 3) | (r >> 2)) << 16) | (g8 << 8) | ((b << 3) | (b >> 2));
    }
}

// The same conversion sixteen pixels a register, where the processor has AVX2; the row's last
// pixels go through the baseline. The frame's 2D areas reach the window this way.
typedef uint16_t U16x16 __attribute__((vector_size(32)));

template <bool G6>
__attribute__((target("avx2"))) void Row16ToXrgbAvx2(const uint8_t* in, uint32_t* out, int n) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        U16x16 v, gb, r8;
        std::memcpy(&v, in + i * 2, sizeof v);
        WidenChannels<G6>(v, gb, r8);
        // Interleaved within each half of the register, then the halves put in order.
        const __m256i a = _mm256_unpacklo_epi16(__m256i(gb), __m256i(r8));
        const __m256i c = _mm256_unpackhi_epi16(__m256i(gb), __m256i(r8));
        const __m256i lo = _mm256_permute2x128_si256(a, c, 0x20);
        const __m256i hi = _mm256_permute2x128_si256(a, c, 0x31);
        std::memcpy(out + i, &lo, sizeof lo);
        std::memcpy(out + i + 8, &hi, sizeof hi);
    }
    // The baseline's SSE2 instructions would otherwise wait on the wide registers' upper
    // halves (the compiler leaves them dirty across the tail call).
    _mm256_zeroupper();
    Row16ToXrgb<G6>(in + i * 2, out + i, n - i);
}

// The same conversion 32 pixels a step, where the processor has AVX-512BW: each channel is
// widened by a lookup in a register (its 5 or 6 bits index the table's 32 or 64 words; the
// lookups heed only those low bits, so no channel needs masking), and one two-register
// permute per 16 pixels pairs 0xGGBB with 0x00RR. The first step ends at the destination's
// first 64-byte boundary and the last is cut to the row, both through lane masks, so every
// other store fills a whole cache line and no pixel outside the row is read or written.
#define WYN_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

struct WidenTables {
    alignas(64) uint16_t expand5[32];     // 5 bits to 8 as Decode widens them
    alignas(64) uint16_t green5[32];      // the same, moved to the green byte
    alignas(64) uint16_t green6[64];      // 6 bits to 8, moved to the green byte
    alignas(64) uint16_t pairFirst[32];   // pixels 0-15: lane 2i from gb, 2i+1 from r
    alignas(64) uint16_t pairSecond[32];  // pixels 16-31
};
constexpr WidenTables MakeWidenTables() {
    WidenTables t{};
    for (int i = 0; i < 32; ++i) {
        t.expand5[i] = static_cast<uint16_t>((i << 3) | (i >> 2));
        t.green5[i] = static_cast<uint16_t>(t.expand5[i] << 8);
        t.pairFirst[i] = static_cast<uint16_t>(i / 2 + (i % 2 ? 32 : 0));
        t.pairSecond[i] = static_cast<uint16_t>(16 + i / 2 + (i % 2 ? 32 : 0));
    }
    for (int i = 0; i < 64; ++i) t.green6[i] = static_cast<uint16_t>(((i << 2) | (i >> 4)) << 8);
    return t;
}
constexpr WidenTables kWiden = MakeWidenTables();

template <bool G6>
struct Widen512 {
    __m512i expand, green, greenHigh, first, second;
    WYN_TARGET_AVX512 Widen512()
        : expand(_mm512_load_si512(kWiden.expand5)),
          green(_mm512_load_si512(G6 ? kWiden.green6 : kWiden.green5)),
          greenHigh(_mm512_load_si512(kWiden.green6 + 32)),
          first(_mm512_load_si512(kWiden.pairFirst)),
          second(_mm512_load_si512(kWiden.pairSecond)) {}
    // The 32 pixels of v widened and stored at out, those outside `lanes` left alone.
    WYN_TARGET_AVX512 inline __attribute__((always_inline)) void Put(__m512i v, uint32_t* out,
                                                                     __mmask32 lanes) const {
        const __m512i r = _mm512_permutexvar_epi16(_mm512_srli_epi16(v, G6 ? 11 : 10), expand);
        const __m512i g = G6 ? _mm512_permutex2var_epi16(green, _mm512_srli_epi16(v, 5), greenHigh)
                             : _mm512_permutexvar_epi16(_mm512_srli_epi16(v, 5), green);
        const __m512i gb = _mm512_or_si512(g, _mm512_permutexvar_epi16(v, expand));
        const __m512i lo = _mm512_permutex2var_epi16(gb, first, r);
        const __m512i hi = _mm512_permutex2var_epi16(gb, second, r);
        if (lanes == ~__mmask32{0}) {
            _mm512_storeu_si512(out, lo);
            _mm512_storeu_si512(out + 16, hi);
        } else {
            _mm512_mask_storeu_epi32(out, __mmask16(lanes), lo);
            _mm512_mask_storeu_epi32(out + 16, __mmask16(lanes >> 16), hi);
        }
    }
};

template <bool G6>
WYN_TARGET_AVX512 void Row16ToXrgbAvx512(const uint8_t* in, uint32_t* out, int n) {
    const Widen512<G6> w;
    const uintptr_t a = reinterpret_cast<uintptr_t>(out);
    int i = a % 4 ? 0 : static_cast<int>((uintptr_t{0} - a) % 64 / 4);
    if (i > n) i = n;
    if (i > 0) {
        const __mmask32 lanes = (__mmask32{1} << i) - 1;
        w.Put(_mm512_maskz_loadu_epi16(lanes, in), out, lanes);
    }
    for (; i + 32 <= n; i += 32) w.Put(_mm512_loadu_si512(in + i * 2), out + i, ~__mmask32{0});
    if (i < n) {
        const __mmask32 lanes = (__mmask32{1} << (n - i)) - 1;
        w.Put(_mm512_maskz_loadu_epi16(lanes, in + i * 2), out + i, lanes);
    }
}

// The widest rows the processor has: AVX-512BW, else AVX2, else the baseline. WYN_GDI_LANES
// asks for a narrower one ("avx2", or "sse2" for the baseline), which the tests run too.
enum class Lanes { Sse2, Avx2, Avx512 };
Lanes RowLanes() {
    static const Lanes lanes = [] {
        __builtin_cpu_init();
        Lanes best = Lanes::Sse2;
        if (__builtin_cpu_supports("avx2")) best = Lanes::Avx2;
        if (best == Lanes::Avx2 && __builtin_cpu_supports("avx512f") &&
            __builtin_cpu_supports("avx512bw"))
            best = Lanes::Avx512;
        const char* e = std::getenv("WYN_GDI_LANES");
        if (e && std::strcmp(e, "sse2") == 0) return Lanes::Sse2;
        if (e && std::strcmp(e, "avx2") == 0 && best != Lanes::Sse2) return Lanes::Avx2;
        return best;
    }();
    return lanes;
}

using RowConverter = void (*)(const uint8_t*, uint32_t*, int);

template <bool G6>
RowConverter ConverterFor(Lanes lanes) {
    switch (lanes) {
        case Lanes::Avx512:
            return Row16ToXrgbAvx512<G6>;
        case Lanes::Avx2:
            return Row16ToXrgbAvx2<G6>;
        default:
            return Row16ToXrgb<G6>;
    }
}

// The row converter for a 16-bit source onto XRGB, or null for layouts it does not know.
RowConverter Converter16(const PixelTarget& s) {
    if (s.bpp != 16) return nullptr;
    if (s.masks[0] == 0x7C00 && s.masks[1] == 0x03E0 && s.masks[2] == 0x001F)
        return ConverterFor<false>(RowLanes());
    if (s.masks[0] == 0xF800 && s.masks[1] == 0x07E0 && s.masks[2] == 0x001F)
        return ConverterFor<true>(RowLanes());
    return nullptr;
}

bool IsXrgb32(const PixelTarget& t) {
    return t.bpp == 32 && t.masks[0] == 0xFF0000 && t.masks[1] == 0xFF00 && t.masks[2] == 0xFF;
}

// Copies `src` pixels through `map` (destination x/y to source x/y, -1 when outside) into
// the clipped destination rectangle. Plain copies take whole rows or a table where they can:
// the display library sends every frame through here.
// `linear`: the columns are unscaled and not mirrored, destination column x taking source
// column mapX(dr.left) + (x - dr.left); the run inside the source then needs no column map.
template <class MapX, class MapY>
void CopyMapped(const PixelTarget& d, const PixelTarget& s, RECT dr, MapX mapX, MapY mapY,
                DWORD rop, bool linear) {
    RECT b{0, 0, d.w, d.h};
    if (!IntersectRect(&dr, &dr, &b)) return;
    bool raw = s.SameFormat(d) && rop != NOTSRCCOPY;
    int n = dr.right - dr.left;
    // The column map is kept from call to call: a frame's blit allocates nothing.
    thread_local std::vector<int> xs;
    auto fillMap = [&] {
        if (xs.size() < static_cast<size_t>(n)) xs.resize(static_cast<size_t>(n));
        for (int x = dr.left; x < dr.right; ++x) xs[x - dr.left] = mapX(x);
    };
    // The run of destination columns whose source column lies inside the source.
    int first = 0, last = n;
    bool contiguous, mapped = false;
    if (linear) {
        const long long base = mapX(dr.left);
        first = static_cast<int>(std::clamp<long long>(-base, 0, n));
        last = static_cast<int>(std::clamp<long long>(s.w - base, first, n));
        contiguous = first < last;
    } else {
        fillMap();
        mapped = true;
        while (first < n && (xs[first] < 0 || xs[first] >= s.w)) ++first;
        while (last > first && (xs[last - 1] < 0 || xs[last - 1] >= s.w)) --last;
        contiguous = first < last && xs[last - 1] - xs[first] == last - 1 - first;
        for (int i = first; contiguous && i < last; ++i)
            contiguous = xs[i] == xs[first] + (i - first);
    }
    bool rowCopy = rop == SRCCOPY && raw && contiguous && d.bpp >= 8;
    const bool toXrgb = rop == SRCCOPY && s.bpp == 16 && IsXrgb32(d);
    const RowConverter convert = toXrgb && contiguous ? Converter16(s) : nullptr;
    const uint32_t* table = toXrgb && !convert ? Table16(s) : nullptr;
    // The per-pixel paths below read the column map.
    if (!mapped && !rowCopy && !convert && first < last) fillMap();
    // Source column of destination column index i of a contiguous run.
    const int firstColumn = first < last ? mapX(dr.left + first) : 0;
    for (int y = dr.top; y < dr.bottom; ++y) {
        int sy = mapY(y);
        if (sy < 0 || sy >= s.h) continue;
        if (first >= last) continue;
        if (rowCopy) {
            int bytes = d.bpp / 8;
            std::memmove(d.Row(y) + (dr.left + first) * bytes, s.Row(sy) + firstColumn * bytes,
                         static_cast<size_t>(last - first) * bytes);
            continue;
        }
        if (rop == SRCCOPY && raw && (d.bpp == 32 || d.bpp == 16)) {
            // Same format, scaled: gather whole pixels.
            if (d.bpp == 32) {
                uint32_t* out = reinterpret_cast<uint32_t*>(d.Row(y)) + dr.left;
                const uint32_t* in = reinterpret_cast<const uint32_t*>(s.Row(sy));
                for (int i = first; i < last; ++i)
                    if (xs[i] >= 0 && xs[i] < s.w) out[i] = in[xs[i]];
            } else {
                uint16_t* out = reinterpret_cast<uint16_t*>(d.Row(y)) + dr.left;
                const uint16_t* in = reinterpret_cast<const uint16_t*>(s.Row(sy));
                for (int i = first; i < last; ++i)
                    if (xs[i] >= 0 && xs[i] < s.w) out[i] = in[xs[i]];
            }
            continue;
        }
        if (convert) {
            convert(s.Row(sy) + firstColumn * 2,
                    reinterpret_cast<uint32_t*>(d.Row(y)) + dr.left + first, last - first);
            continue;
        }
        if (table) {
            uint32_t* out = reinterpret_cast<uint32_t*>(d.Row(y)) + dr.left;
            const uint8_t* in = s.Row(sy);
            for (int i = first; i < last; ++i) {
                int sx = xs[i];
                if (sx < 0 || sx >= s.w) continue;
                out[i] = table[in[sx * 2] | (in[sx * 2 + 1] << 8)];
            }
            continue;
        }
        for (int i = first; i < last; ++i) {
            int x = dr.left + i;
            int sx = xs[i];
            if (sx < 0 || sx >= s.w) continue;
            uint32_t sv = s.GetRaw(sx, sy);
            if (raw) {
                d.PutRaw(x, y, rop == SRCCOPY ? sv : CombineRaw(rop, sv, d.GetRaw(x, y)));
            } else {
                COLORREF c = s.Decode(sv);
                if (rop != SRCCOPY) c = Combine(rop, c, d.Decode(d.GetRaw(x, y)));
                d.PutRaw(x, y, d.Encode(c));
            }
        }
    }
}

// A private copy of a source that is also the destination, so overlapping copies read the
// picture as it was.
struct Snapshot {
    std::vector<uint8_t> mem;
    PixelTarget t;
};

void TakeSnapshot(const PixelTarget& s, Snapshot* snap) {
    snap->mem.assign(static_cast<size_t>(s.stride) * s.h, 0);
    for (int y = 0; y < s.h; ++y)
        std::memcpy(snap->mem.data() + static_cast<size_t>(y) * s.stride, s.Row(y), s.stride);
    snap->t.bits = snap->mem.data();
    snap->t.w = s.w;
    snap->t.h = s.h;
    snap->t.stride = s.stride;
    snap->t.topDown = true;
    snap->t.bpp = s.bpp;
    std::copy_n(s.masks, 3, snap->t.masks);
    snap->t.pal = s.pal;
    snap->t.palCount = s.palCount;
}

BOOL Blit(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    auto d = FindDc(dst);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!NeedsSource(rop)) return PatternOp(*d, x, y, w, h, rop);
    auto s = FindDc(src);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
    PixelTarget dt, st;
    if (!AcquireTarget(*d, &dt)) return TRUE;
    if (!AcquireTarget(*s, &st)) return TRUE;
    Snapshot snap;
    const PixelTarget* sp = &st;
    if (st.bits == dt.bits) {
        TakeSnapshot(st, &snap);
        sp = &snap.t;
    }
    bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    // Each destination pixel takes the source pixel its left/top edge falls in. Unscaled, that
    // is the pixel as far in: no division per column (every frame's blits are unscaled).
    const bool sameX = sw == w, sameY = sh == h;
    auto mapX = [=](int dx) {
        long long i =
            sameX ? static_cast<long long>(dx - x) : static_cast<long long>(dx - x) * sw / w;
        if (mirrorX) i = sw - 1 - i;
        return static_cast<int>(sx + i);
    };
    auto mapY = [=](int dy) {
        long long i =
            sameY ? static_cast<long long>(dy - y) : static_cast<long long>(dy - y) * sh / h;
        if (mirrorY) i = sh - 1 - i;
        return static_cast<int>(sy + i);
    };
    CopyMapped(dt, *sp, RECT{x, y, x + w, y + h}, mapX, mapY, rop,
               sameX && !mirrorX && static_cast<long long>(sx) + w - 1 <= INT_MAX);
    MarkDrawn(dt, RECT{x, y, x + w, y + h});
    return TRUE;
}

void Plot(const PixelTarget& t, int x, int y, uint32_t raw, int width) {
    int h0 = (width - 1) / 2;
    for (int yy = y - h0; yy < y - h0 + width; ++yy)
        for (int xx = x - h0; xx < x - h0 + width; ++xx)
            if (xx >= 0 && yy >= 0 && xx < t.w && yy < t.h) t.PutRaw(xx, yy, raw);
}

}  // namespace

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                   DWORD rop) {
    return Blit(dst, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                       int sw, int sh, DWORD rop) {
    return Blit(dst, x, y, width, height, src, sx, sy, sw, sh, rop);
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    auto dc = FindDc(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int old = dc->stretchMode;
    dc->stretchMode = mode;
    return old;
}

int WINAPI GetStretchBltMode(HDC hdc) {
    auto dc = FindDc(hdc);
    return dc ? dc->stretchMode : 0;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    return PatternOp(*dc, x, y, w, h, rop);
}

int WINAPI FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
    auto dc = FindDc(hdc);
    COLORREF c;
    if (!dc || !r || !BrushColour(brush, &c)) return 0;
    PixelTarget t;
    if (AcquireTarget(*dc, &t)) {
        FillTarget(t, *r, c);
        MarkDrawn(t, *r);
    }
    return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
    auto dc = FindDc(hdc);
    COLORREF c;
    if (!dc || !r || !BrushColour(brush, &c)) return 0;
    if (r->right <= r->left || r->bottom <= r->top) return 1;
    PixelTarget t;
    if (AcquireTarget(*dc, &t)) {
        FillTarget(t, RECT{r->left, r->top, r->right, r->top + 1}, c);
        FillTarget(t, RECT{r->left, r->bottom - 1, r->right, r->bottom}, c);
        FillTarget(t, RECT{r->left, r->top, r->left + 1, r->bottom}, c);
        FillTarget(t, RECT{r->right - 1, r->top, r->right, r->bottom}, c);
        MarkDrawn(t, *r);
    }
    return 1;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    PixelTarget t;
    if (!AcquireTarget(*dc, &t)) return TRUE;
    COLORREF c;
    if (BrushColour(static_cast<HBRUSH>(dc->brush), &c))
        FillTarget(t, RECT{left, top, right, bottom}, c);
    auto pen = FindObject(dc->pen);
    if (pen && pen->style != PS_NULL) {
        c = pen->color;
        FillTarget(t, RECT{left, top, right, top + 1}, c);
        FillTarget(t, RECT{left, bottom - 1, right, bottom}, c);
        FillTarget(t, RECT{left, top, left + 1, bottom}, c);
        FillTarget(t, RECT{right - 1, top, right, bottom}, c);
    }
    MarkDrawn(t, RECT{left, top, right, bottom});
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF c) {
    auto dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    PixelTarget t;
    if (!AcquireTarget(*dc, &t) || x < 0 || y < 0 || x >= t.w || y >= t.h) return CLR_INVALID;
    uint32_t raw = t.Encode(c & 0xFFFFFF);
    t.PutRaw(x, y, raw);
    MarkDrawn(t, RECT{x, y, x + 1, y + 1});
    return t.Decode(raw);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF c) {
    return SetPixel(hdc, x, y, c) != CLR_INVALID;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    PixelTarget t;
    if (!AcquireTarget(*dc, &t) || x < 0 || y < 0 || x >= t.w || y >= t.h) return CLR_INVALID;
    return t.Decode(t.GetRaw(x, y));
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

// Draws from the current position to (x, y), the end point excluded, and moves there.
BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    POINT from = dc->pos;
    dc->pos = POINT{x, y};
    auto pen = FindObject(dc->pen);
    if (!pen || pen->style == PS_NULL) return TRUE;
    PixelTarget t;
    if (!AcquireTarget(*dc, &t)) return TRUE;
    uint32_t raw = t.Encode(pen->color);
    // What the pen can reach: the line's box widened by the pen on every side.
    const long long reach = std::max(1, pen->width);
    auto side = [](long long v) {
        return static_cast<LONG>(std::clamp<long long>(v, -(1 << 30), 1 << 30));
    };
    const RECT box{side(std::min(from.x, x) - reach), side(std::min(from.y, y) - reach),
                   side(std::max(from.x, x) + reach + 1), side(std::max(from.y, y) + reach + 1)};
    int x0 = from.x, y0 = from.y;
    int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    // Lines far outside the bitmap are not walked pixel by pixel forever.
    long long steps = std::max<long long>(dx, -static_cast<long long>(dy));
    if (steps > 1 << 20) return TRUE;
    while (x0 != x || y0 != y) {
        Plot(t, x0, y0, raw, pen->width);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    MarkDrawn(t, box);
    return TRUE;
}
