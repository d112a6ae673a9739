// The lighting driver: the third stage of the engine's frame. LGT_BRIGHT colours every chip of
// the output list from the engine's ten lights, once per chip (flat) or once per vertex
// (smooth), in world space (positions from the chip's source chip, normals as the transform
// leaves them), and fogs the colour toward the background by distance. Within the engine's
// frame the transform driver hands it the chips as it writes them (LGT_BRIGHTAHEAD). One source
// gives the builds; LGT_BUILD picks the build's row of kBuilds.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "drvcommon.h"
#include "lanes.h"

#ifndef LGT_BUILD
#error "LGT_BUILD must name the build: 0 portable, 1 SSE, 2 3DNow!"
#endif

namespace {

struct Build {
    const char* description;
    const char* loadFile;  // the file CHECK names: the one the engine loads for this entry
    DWORD c1;
    drv::Need need;
    bool fog;             // fogs by distance; else the blend value comes from `trans`
    bool flipBackNormal;  // a chip seen from behind is lit with its normals negated
};

constexpr Build kBuilds[3] = {
    {"0200KORRIN 3D Light（標準）", "lgt_pasu.dll", 0, drv::kAnyProcessor, true, false},
    {"0200KORRIN 3D Light（SSE版）", "lgt_quil.dll", 9, drv::kSse, false, true},
    // The 3DNow! build names the portable build as its load file, so choosing it loads that.
    {"0200KORRIN 3D Light（3DNow!版）", "lgt_pasu.dll", 5, drv::kAmd3DNow, true, false},
};
constexpr const Build& kThis = kBuilds[LGT_BUILD];

// What one LGT_BRIGHT call lights with: the lights that can add something, in the engine's
// order (the sums are taken in that order, so the colours repeat exactly), and the fog.
struct ActiveLight {
    DWORD mode;  // 1 ambient, 2 directional, 4 point
    double lr, lg, lb;
    double nx, ny, nz;      // directional: the unit vector toward the light
    double px, py, pz;      // point: position
    double range, reachSq;  // point: reach, and the square beyond which nothing is added
};
struct Lighting {
    ActiveLight lights[KRN_LIGHTMAX];
    int count = 0;
    bool fogOn;
    double top, bottom, range, expBase;
    double fogR, fogG, fogB;
};

Lighting Prepare(const tagKRN* krn) {
    Lighting l;
    for (const tagKRNLIGHT& L : krn->light) {
        if (L.mode != 1 && L.mode != 2 && !(L.mode == 4 && L.range != 0.0)) continue;
        ActiveLight& a = l.lights[l.count++];
        a.mode = L.mode;
        a.lr = L.red;
        a.lg = L.green;
        a.lb = L.blue;
        a.nx = L.normal.x;
        a.ny = L.normal.y;
        a.nz = L.normal.z;
        a.px = L.pos.x;
        a.py = L.pos.y;
        a.pz = L.pos.z;
        a.range = L.range;
        a.reachSq = L.range > 0.0 ? L.range * L.range * (1.0 + 1e-9) : -1.0;
    }
    l.fogOn = krn->distance != -1.0;
    l.top = krn->top;
    l.bottom = krn->bottom;
    l.range = krn->bottom - krn->top;
    l.expBase = std::exp(1.0) - 1.0;
    l.fogR = krn->red;
    l.fogG = krn->green;
    l.fogB = krn->blue;
    return l;
}

// Asks for the lines of an output chip that lighting reads and writes: not its vertices nor its
// texture fields, which a flat chip does not touch (a third of the chip).
inline void PrefetchLit(const tagKRNCHIP* c) {
    const char* p = reinterpret_cast<const char*>(c);
    __builtin_prefetch(p, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&c->mix), 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&c->n[0]), 1);  // smooth chips' normals
    __builtin_prefetch(reinterpret_cast<const char*>(&c->n[1].z), 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&c->r[0]), 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&c->d[2]), 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&c->flags), 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&c->trans), 1);
}

// The points of one block of chips, a field per array, so that the lights are summed for a
// register of points at a time: one point per flat chip, three per smooth chip.
constexpr int kBlockChips = 16;
constexpr int kAheadOut = kBlockChips, kAheadSrc = kBlockChips / 2;
constexpr int kMaxPoints = kBlockChips * 3;
struct Points {
    alignas(32) double cr[kMaxPoints], cg[kMaxPoints], cb[kMaxPoints];
    alignas(32) double x[kMaxPoints], y[kMaxPoints], z[kMaxPoints];
    alignas(32) double nx[kMaxPoints], ny[kMaxPoints], nz[kMaxPoints];
    alignas(32) double r[kMaxPoints], g[kMaxPoints], b[kMaxPoints];  // the lights' sums
};

// The sums at two register widths (lanes.h): SSE2 and AVX. They are the scalar rule's, lane
// by lane, in the same order.
using drv::D2;
using drv::D4;
using drv::Load;
using drv::Splat;
using drv::Sqrt;
using drv::Store;

// The lights' sums of points [0, n), n a whole number of registers, each clamped to 255.
// Lanes whose point is unshaded are summed too and their sums not used.
template <class W>
inline __attribute__((always_inline)) void SumLights(const Lighting& l, Points& p, int n) {
    using V = typename W::v;
    const V zero = Splat<W>(0.0), one = Splat<W>(1.0), top = Splat<W>(255.0);
    const V inv = Splat<W>(1.0 / 255.0);
    for (int i = 0; i < n; i += W::kLanes) {
        const V cr = Load<W>(p.cr + i), cg = Load<W>(p.cg + i), cb = Load<W>(p.cb + i);
        const V nx = Load<W>(p.nx + i), ny = Load<W>(p.ny + i), nz = Load<W>(p.nz + i);
        V r = zero, g = zero, b = zero;
        for (int j = 0; j < l.count; ++j) {
            const ActiveLight& L = l.lights[j];
            const V lr = Splat<W>(L.lr), lg = Splat<W>(L.lg), lb = Splat<W>(L.lb);
            if (L.mode == 1) {
                r += lr * cr * inv;
                g += lg * cg * inv;
                b += lb * cb * inv;
            } else if (L.mode == 2) {
                const V k =
                    (nx * Splat<W>(L.nx) + ny * Splat<W>(L.ny) + nz * Splat<W>(L.nz) + one) * inv;
                const auto on = k > zero;
                r = on ? r + k * lr * cr : r;
                g = on ? g + k * lg * cg : g;
                b = on ? b + k * lb * cb : b;
            } else {
                const V dx = Load<W>(p.x + i) - Splat<W>(L.px);
                const V dy = Load<W>(p.y + i) - Splat<W>(L.py);
                const V dz = Load<W>(p.z + i) - Splat<W>(L.pz);
                const V s2 = dx * dx + dy * dy + dz * dz;
                // Beyond the reach q >= 1 whatever the rounding: when it holds for every lane
                // the square root and divisions are saved.
                if (L.range > 0.0) {
                    bool far = true;
                    for (int m = 0; m < W::kLanes; ++m) far = far && s2[m] > L.reachSq;
                    if (far) continue;
                }
                const V len = Sqrt<W>(s2);
                const V k = one - (dx / len * nx + dy / len * ny + dz / len * nz);
                const V q = len / Splat<W>(L.range);
                // A point on the light itself has no direction: k is NaN and adds nothing.
                const auto on = (k > zero) & (q < one);
                const V f = (one - q) * k;
                r = on ? r + f * lr : r;
                g = on ? g + f * lg : g;
                b = on ? b + f * lb : b;
            }
        }
        Store<W>(p.r + i, r > top ? top : r);
        Store<W>(p.g + i, g > top ? top : g);
        Store<W>(p.b + i, b > top ? top : b);
    }
}

__attribute__((noinline)) void SumLightsSse2(const Lighting& l, Points& p, int n) {
    SumLights<D2>(l, p, n);
}
__attribute__((noinline, target("avx"))) void SumLightsAvx(const Lighting& l, Points& p, int n) {
    SumLights<D4>(l, p, n);
}

// Four lanes where the processor has AVX, unless WYN_LIGHT_LANES=sse2 asks for the two-lane
// loop (the tests run both; the colours are the same).
bool UseAvx() {
    const char* e = std::getenv("WYN_LIGHT_LANES");
    if (e && std::strcmp(e, "sse2") == 0) return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
const bool g_avx = UseAvx();

// The colour of one point from its sums: an unshaded point keeps its material colour; then the
// fog toward the background by distance, or the blend value from `trans`.
struct Lit {
    double r, g, b;
    int blend;  // 0-255
};
inline Lit Finish(const Lighting& l, const Points& p, int i, DWORD flags, int trans,
                  double distance) {
    Lit o;
    if constexpr (kThis.fog) {
        o.blend = 0;
    } else {
        // Wide arithmetic: `trans` is the caller's and may be any int.
        const long long t = trans;
        o.blend = (int)(255 - (255 * (255 - t)) / 255);
    }
    if (flags & KRNCHIP_UNSHADED) {
        o.r = p.cr[i];
        o.g = p.cg[i];
        o.b = p.cb[i];
    } else {
        o.r = p.r[i];
        o.g = p.g[i];
        o.b = p.b[i];
    }
    if constexpr (kThis.fog) {
        if (l.fogOn && l.top < distance && !(flags & KRNCHIP_NOFOG)) {
            if (distance >= l.bottom) {
                o.blend = 255;
            } else {
                const double f = (std::exp((l.bottom - distance) / l.range) - 1.0) / l.expBase;
                o.r = f * o.r + (1.0 - f) * l.fogR;
                o.g = f * o.g + (1.0 - f) * l.fogG;
                o.b = f * o.b + (1.0 - f) * l.fogB;
                o.blend = drv::Trunc(255.0 * (1.0 - f));
            }
        }
    }
    return o;
}

// The point of vertex k (0-2) of a smooth chip, or the one point of a flat chip (k = -1), into
// slot n. The source chip S gives the world-space positions.
inline void Gather(Points& p, int n, const tagKRNCHIP& c, const tagKRNCHIP& S, int k) {
    const double sign = kThis.flipBackNormal && !(c.flags & KRNCHIP_FRONT) ? -1.0 : 1.0;
    const tagKRN3D& normal = k < 0 ? c.normal : c.n[k];
    p.cr[n] = k < 0 ? c.red : c.r[k];
    p.cg[n] = k < 0 ? c.green : c.g[k];
    p.cb[n] = k < 0 ? c.blue : c.b[k];
    p.nx[n] = normal.x * sign;
    p.ny[n] = normal.y * sign;
    p.nz[n] = normal.z * sign;
    if (k < 0) {
        p.x[n] = (S.v[0].x + S.v[1].x + S.v[2].x) / 3.0;
        p.y[n] = (S.v[0].y + S.v[1].y + S.v[2].y) / 3.0;
        p.z[n] = (S.v[0].z + S.v[1].z + S.v[2].z) / 3.0;
    } else {
        p.x[n] = S.v[k].x;
        p.y[n] = S.v[k].y;
        p.z[n] = S.v[k].z;
    }
}

// The lights' sums of points [0, n), the last register filled up with points of no
// consequence.
void SumAll(const Lighting& l, Points& p, int n) {
    const int lanes = g_avx ? 4 : 2;
    for (int m = n; m % lanes; ++m) {
        p.cr[m] = p.cg[m] = p.cb[m] = p.x[m] = p.y[m] = p.z[m] = 0.0;
        p.nx[m] = p.ny[m] = p.nz[m] = 0.0;
    }
    const int padded = (n + lanes - 1) / lanes * lanes;
    if (g_avx)
        SumLightsAvx(l, p, padded);
    else
        SumLightsSse2(l, p, padded);
}

// Lights point n of `p` and writes it back: vertex k of a smooth chip (the chip's mix once its
// third vertex is done), or the whole flat chip (k = -1).
inline void Put(const Lighting& l, const Points& p, int n, tagKRNCHIP& c, int k) {
    if (k >= 0) {
        const Lit o = Finish(l, p, n, c.flags, c.trans, c.d[k]);
        c.r[k] = drv::Trunc(o.r);
        c.g[k] = drv::Trunc(o.g);
        c.b[k] = drv::Trunc(o.b);
        c.m[k] = o.blend;
        // Wide: the build without fog puts the caller's `trans` into m.
        if (k == 2) c.mix = (int)(((long long)c.m[0] + c.m[1] + c.m[2]) / 3);
        return;
    }
    const Lit o = Finish(l, p, n, c.flags, c.trans, (c.d[0] + c.d[1] + c.d[2]) / 3.0);
    c.red = drv::Trunc(o.r);
    c.green = drv::Trunc(o.g);
    c.blue = drv::Trunc(o.b);
    for (int m = 0; m < 3; ++m) {
        c.r[m] = c.red;
        c.g[m] = c.green;
        c.b[m] = c.blue;
        c.m[m] = o.blend;
    }
    c.mix = o.blend;
}

// The number of output chips a stage works on: the record's count, within the list.
int ListCount(const tagKRN* krn) {
    int count = krn->calc;
    if (!krn->lpcalc || !krn->lpchip || count < 0) count = 0;
    if (count > krn->chipmax) count = krn->chipmax;
    return count;
}

// A list that shares part of its memory with the scene array (a source chip's vertices can lie
// on colours this stage writes) is lit a point at a time, each read after the one before was
// written.
bool Overlaps(const tagKRN* krn) {
    const auto list = reinterpret_cast<uintptr_t>(krn->lpcalc);
    const auto scene = reinterpret_cast<uintptr_t>(krn->lpchip);
    const uintptr_t bytes = uintptr_t(krn->chipmax > 0 ? krn->chipmax : 0) * sizeof(tagKRNCHIP);
    return !(list == scene || list + bytes <= scene || scene + bytes <= list);
}

// The source chip gives the world-space positions; an output chip whose slot number lies
// outside the scene array is lit at its own vertices.
inline const tagKRNCHIP& Source(const tagKRN* krn, const tagKRNCHIP& c) {
    return c.no >= 0 && c.no < krn->chipmax ? krn->lpchip[c.no] : c;
}

// Lights output chips [first, end) of a list apart from the scene array, a block of chips at a
// time while it is in the first-level cache: their points are gathered, the lights summed over
// all of them, and the colours written back. Chips are neither dropped nor moved: each is lit
// in place.
void LightBlocks(const Lighting& l, tagKRN* krn, int first, int end) {
    const bool hardware = krn->accwork & 1;
    Points p;
    bool smooth[kBlockChips];
    for (int base = first; base < end; base += kBlockChips) {
        const int nb = std::min(kBlockChips, end - base);
        int n = 0;
        for (int j = 0; j < nb; ++j) {
            const int i = base + j;
            // The vertices of the source chip half a block ahead (its output chip was asked for
            // while the block before was written back).
            if (i + kAheadSrc < end) {
                const int no = krn->lpcalc[i + kAheadSrc].no;
                if (no >= 0 && no < krn->chipmax) {
                    __builtin_prefetch(&krn->lpchip[no].v[0]);
                    __builtin_prefetch(&krn->lpchip[no].v[2].t);
                }
            }
            const tagKRNCHIP& c = krn->lpcalc[i];
            smooth[j] = hardware && (c.flags & KRNCHIP_SMOOTH);
            if (smooth[j]) {
                for (int k = 0; k < 3; ++k) Gather(p, n++, c, Source(krn, c), k);
            } else {
                Gather(p, n++, c, Source(krn, c), -1);
            }
        }
        SumAll(l, p, n);
        n = 0;
        for (int j = 0; j < nb; ++j) {
            // The output chips of the next block, while this one is written back.
            if (base + j + kAheadOut < end) PrefetchLit(&krn->lpcalc[base + j + kAheadOut]);
            tagKRNCHIP& c = krn->lpcalc[base + j];
            if (smooth[j]) {
                for (int k = 0; k < 3; ++k) Put(l, p, n++, c, k);
            } else {
                Put(l, p, n++, c, -1);
            }
        }
    }
}

int Bright(tagKRN* krn) {
    const Lighting l = Prepare(krn);
    const int count = ListCount(krn);
    if (Overlaps(krn)) {
        const bool hardware = krn->accwork & 1;
        Points p;
        for (int i = 0; i < count; ++i) {
            tagKRNCHIP& c = krn->lpcalc[i];
            const bool smooth = hardware && (c.flags & KRNCHIP_SMOOTH);
            for (int k = smooth ? 0 : -1; k < (smooth ? 3 : 0); ++k) {
                Gather(p, 0, c, Source(krn, c), k);
                SumAll(l, p, 1);
                Put(l, p, 0, c, k);
            }
        }
        return 1;
    }
    LightBlocks(l, krn, 0, count);
    return 1;
}

// What lighting reads from the record beside the list, byte for byte: the same bytes light the
// same.
struct Inputs {
    unsigned char bytes[sizeof(tagKRNLIGHT) * KRN_LIGHTMAX + 3 * sizeof(double) + 3 * sizeof(int) +
                        sizeof(DWORD) + 2 * sizeof(tagKRNCHIP*) + sizeof(int)];
    void From(const tagKRN* krn) {
        unsigned char* o = bytes;
        auto put = [&o](const void* p, std::size_t n) {
            std::memcpy(o, p, n);
            o += n;
        };
        put(krn->light, sizeof krn->light);
        put(&krn->distance, sizeof krn->distance);
        put(&krn->top, sizeof krn->top);
        put(&krn->bottom, sizeof krn->bottom);
        put(&krn->red, sizeof krn->red);
        put(&krn->green, sizeof krn->green);
        put(&krn->blue, sizeof krn->blue);
        put(&krn->accwork, sizeof krn->accwork);
        put(&krn->lpchip, sizeof krn->lpchip);
        put(&krn->lpcalc, sizeof krn->lpcalc);
        put(&krn->chipmax, sizeof krn->chipmax);
    }
    bool operator==(const Inputs& o) const {
        return std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
    }
};

// The colours lighting replaces in a chip, kept so that a chip lit ahead can be lit again.
struct Colours {
    int red, green, blue, mix;
    int r[3], g[3], b[3], m[3];
    void From(const tagKRNCHIP& c) {
        red = c.red, green = c.green, blue = c.blue, mix = c.mix;
        for (int k = 0; k < 3; ++k) r[k] = c.r[k], g[k] = c.g[k], b[k] = c.b[k], m[k] = c.m[k];
    }
    void To(tagKRNCHIP& c) const {
        c.red = red, c.green = green, c.blue = blue, c.mix = mix;
        for (int k = 0; k < 3; ++k) c.r[k] = r[k], c.g[k] = g[k], c.b[k] = b[k], c.m[k] = m[k];
    }
};

// The chips of the engine's frame lit ahead of LGT_BRIGHT: the list's first `count` chips, the
// record's inputs and lighting when the first was handed over, and their colours before.
struct Ahead {
    const tagKRN* krn = nullptr;
    const tagKRNCHIP* lpcalc = nullptr;
    int count = 0;
    Inputs inputs;
    Lighting lighting;
    std::vector<Colours> before;
};
Ahead g_ahead;

int BrightAhead(tagKRN* krn, int first, int count) {
    Ahead& a = g_ahead;
    if (first == 0) {
        a.krn = nullptr;
        a.count = 0;
        if (!(krn->task & KRNTASK_LIGHT) || !krn->lpcalc || !krn->lpchip || Overlaps(krn)) return 0;
        a.krn = krn;
        a.lpcalc = krn->lpcalc;
        a.inputs.From(krn);
        a.lighting = Prepare(krn);
        if (a.before.size() < std::size_t(krn->chipmax)) a.before.resize(std::size_t(krn->chipmax));
    }
    if (a.krn != krn || first != a.count || count < 0 || count > krn->chipmax - first) return 0;
    for (int i = first; i < first + count; ++i) a.before[std::size_t(i)].From(krn->lpcalc[i]);
    LightBlocks(a.lighting, krn, first, first + count);
    a.count = first + count;
    return 1;
}

int BrightFrame(tagKRN* krn) {
    Ahead& a = g_ahead;
    const bool ahead = a.krn == krn;
    a.krn = nullptr;
    if (!ahead || !(krn->task & KRNTASK_LIGHT)) return Bright(krn);
    Inputs now;
    now.From(krn);
    const int count = ListCount(krn);
    // The rest of the list, lit as the first part was.
    if (now == a.inputs && a.count <= count) {
        LightBlocks(a.lighting, krn, a.count, count);
        return 1;
    }
    // The record changed after the first chips were lit: those still in the list get their
    // colours back, and the whole list is lit as it stands.
    if (krn->lpcalc == a.lpcalc) {
        for (int i = 0; i < a.count && i < krn->chipmax; ++i)
            a.before[std::size_t(i)].To(krn->lpcalc[i]);
    }
    return Bright(krn);
}

}  // namespace

DRVEXPORT int CHECK(tagKRN*, char* corp, char* name, char* file, DWORD* c1, DWORD* c2) {
    return drv::Check(corp, name, file, c1, c2, "Halvorstine", kThis.description, kThis.loadFile,
                      kThis.c1, kThis.need);
}

DRVEXPORT int START(tagKRN*) { return 1; }
DRVEXPORT int END(tagKRN*) { return 1; }
DRVEXPORT int RESTART(tagKRN*, int) { return 1; }
DRVEXPORT int LGT_LIGHT(tagKRN*, int) { return 1; }

// The camera number is not used: lighting is done in world space.
DRVEXPORT int LGT_BRIGHT(tagKRN* krn, int) {
    if (!krn) return 0;
    return BrightFrame(krn);
}

// Within the engine's frame (its `task` word marks the lighting stage to come) the transform
// driver may hand over output chips as it writes them, in list order from the first, to be lit
// while they are in the cache: chips [first, first + count) of the list are lit at once, and
// the frame's LGT_BRIGHT lights only those after them (or, when the lights, the fog, the
// raster driver's word or the lists changed in between, gives the chips their colours back and
// lights the whole list). `first` 0 starts the frame's list anew (with `count` 0 it only
// forgets what was handed before); the transform driver does so whenever it lists the chips
// again. 1, or 0 when the chips do not follow those handed before, or the frame has no lighting
// stage to come (nothing is lit then).
DRVEXPORT int LGT_BRIGHTAHEAD(tagKRN* krn, int first, int count) {
    if (!krn) return 0;
    return BrightAhead(krn, first, count);
}
static_assert(std::is_same_v<decltype(&LGT_BRIGHTAHEAD), drv::LIGHTAHEAD>);
