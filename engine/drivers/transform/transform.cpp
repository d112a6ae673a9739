// The transform driver: the first two stages of the engine's frame. DRV_VIEW moves the shown
// scene chips into camera space, drops those beyond the far limit, splits those that cross the
// near plane and fills the output list; DRV_PERSPECTIVE projects the list onto the view, sorts
// out back faces and chips off the clip rectangle, compacts the list and records the depth
// range. Within the engine's frame both run in one walk over the scene array, and the kept
// chips go on to the lighting driver as they are written (see ProjectingSink). One source
// gives the three builds; DRV_BUILD picks the build's row of kBuilds.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "drvcommon.h"
#include "lanes.h"

#ifndef DRV_BUILD
#error "DRV_BUILD must name the build: 0 plain, 1 SSE, 2 3DNow!"
#endif

namespace {

struct Build {
    const char* description;
    const char* loadFile;  // the file CHECK names: the one the engine loads for this entry
    DWORD c1;
    drv::Need need;
    bool honoursNoFar;   // flag 0x400 keeps a chip beyond the far limit
    bool seeThrough;     // the see-through rate is applied
    bool depthFromNear;  // projected z = (z - near) * t, else z * t
    bool maxFromLimit;   // the depth range's maximum starts at the near limit, else at 0
    bool clipAtViewPos;  // the clip rectangle is moved by the view's position
    bool ownRotation;    // carries its own vector copy (every build rotates points inline)
};

constexpr Build kBuilds[3] = {
    {"0200KORRIN 3D Transform（標準）", "drv_pasu.dll", 0, drv::kAnyProcessor, true, true, true,
     false, false, false},
    {"0200KORRIN 3D Transform(SSE版)", "drv_quil.dll", 9, drv::kSse, true, true, true, false, false,
     true},
    // The 3DNow! build names the plain build as its load file, so choosing it loads that.
    {"0200KORRIN 3D Transform(3DNow!版)", "drv_pasu.dll", 5, drv::kAmd3DNow, false, false, false,
     true, true, false},
};
constexpr const Build& kThis = kBuilds[DRV_BUILD];

// A vertex made where a chip edge crosses the near plane.
struct tagCHIPDEV {
    tagKRN3D vertex;
    tagKRN3D normal;
    int red, green, blue;
    double x, y;  // texture u and v
};

// Driver state, shared by every engine record of the process (frames never overlap).
double rVIEWLIMIT = -100.0;    // near limit the engine asked for
double rVIEWLIMIT2 = 10000.0;  // square of the near distance in use
double g_near = 0.0;           // near distance of the current frame, from view to perspective

double CalcProp(double a, double b, double t) { return a + (b - a) * t; }

inline void MaxMin(double a, double b, double c, double& mx, double& mn) {
    mx = a;
    if (b > mx) mx = b;
    if (c > mx) mx = c;
    mn = a;
    if (b < mn) mn = b;
    if (c < mn) mn = c;
}

// The platform's IntersectRect, inlined: true with the common part when both rectangles are
// not empty and meet.
inline bool Meet(RECT& out, const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top || b.right <= b.left || b.bottom <= b.top ||
        a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom)
        return false;
    out = RECT{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
               a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return true;
}

inline void Copy3D(tagKRN3D* dst, const tagKRN3D* src) {
    if constexpr (kThis.ownRotation) {
        if (dst != src) *dst = *src;
    } else {
        KRN_Copy3D(dst, src);
    }
}

// The engine's point rotation, with the same rules and results, as the list of plane turns it
// makes: turn i maps (u, w) to (cos * u - sin * w, sin * u + cos * w), with (u, w) = (y, z)
// about X, (z, x) about Y and (x, y) about Z. Every build rotates inline, a turn at a time over
// a block's vertices: a call into the engine per vertex was a tenth of the frame.
struct Turn {
    int axis;  // 0 X, 1 Y, 2 Z
    double c, s;
};
int Turns(const tagKRNFFR& ffr, Turn out[3]) {
    int n = 0;
    if (!ffr.bm) return 0;
    for (int i = 0; i < 3 && ffr.calc[i]; ++i) {
        if (ffr.calc[i] == 'X' && ffr.bx)
            out[n++] = Turn{0, ffr.cosx, ffr.sinx};
        else if (ffr.calc[i] == 'Y' && ffr.by)
            out[n++] = Turn{1, ffr.cosy, ffr.siny};
        else if (ffr.calc[i] == 'Z' && ffr.bz)
            out[n++] = Turn{2, ffr.cosz, ffr.sinz};
    }
    return n;
}

// The point where the edge from vertex i (in front) to vertex j (behind) reaches depth z, with
// the normal, colour and texture coordinates carried along the edge.
void DevideChip(const tagKRNCHIP* chip, int i, int j, tagCHIPDEV* out, double z) {
    const tagKRN3D& a = chip->v[i];
    const tagKRN3D& b = chip->v[j];
    double s = (z - a.z) / (b.z - a.z);
    out->vertex = tagKRN3D{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, z, 0.0};
    double g = KRN_Length3D(&a, &out->vertex) / KRN_Length3D(&a, &b);
    out->normal =
        tagKRN3D{CalcProp(chip->n[i].x, chip->n[j].x, g), CalcProp(chip->n[i].y, chip->n[j].y, g),
                 CalcProp(chip->n[i].z, chip->n[j].z, g), 0.0};
    out->red = drv::Trunc(CalcProp(chip->r[i], chip->r[j], g));
    out->green = drv::Trunc(CalcProp(chip->g[i], chip->g[j], g));
    out->blue = drv::Trunc(CalcProp(chip->b[i], chip->b[j], g));
    if (chip->htex) {
        out->x = CalcProp(chip->x[i], chip->x[j], g);
        out->y = CalcProp(chip->y[i], chip->y[j], g);
    } else {
        out->x = out->y = 0.0;
    }
}

// Puts a made vertex into slot k; its distance is that of the point on the near plane.
void PutDev(tagKRNCHIP& chip, int k, const tagCHIPDEV& p, double nearz) {
    Copy3D(&chip.v[k], &p.vertex);
    Copy3D(&chip.n[k], &p.normal);
    chip.r[k] = p.red;
    chip.g[k] = p.green;
    chip.b[k] = p.blue;
    chip.x[k] = p.x;
    chip.y[k] = p.y;
    chip.d[k] = std::sqrt(p.vertex.x * p.vertex.x + p.vertex.y * p.vertex.y + nearz * nearz);
}

inline LONG Sum(long long a, long long b) {
    const long long s = a + b;
    return s > 2147483647LL ? 2147483647 : s < -2147483648LL ? -2147483647 - 1 : (LONG)s;
}

// Appends to the output list; true when the list is now full.
inline bool Append(tagKRN* krn, const tagKRNCHIP& chip) {
    drv::CopyChip(&krn->lpcalc[krn->calc++], &chip);
    return krn->calc >= krn->chipmax;
}

// A number in every lane of the widest register, made once per stage: a register filled a lane
// at a time inside the block loops goes through memory, and reading it whole then waits for the
// lanes' writes.
struct Spread {
    alignas(64) double v[8];
    void Set(double x) {
        for (double& e : v) e = x;
    }
};

// What the view stage turns the scene with, taken when it is called: the camera's move, turns
// and scale, the near plane and the far limit. A frame whose list waits for its projection keeps
// it (the engine restores its axis order right after the call).
struct ViewSetup {
    tagKRN3D P, S;
    Spread p[3], s[3], c[3], sn[3];  // P, S and the turns' cosines and sines, spread
    bool translate, scale;
    Turn turns[3];
    int nturns;
    double nearz;
    bool farOn;
    double distance;
};

ViewSetup SetUpView(const tagKRN* krn, int camera) {
    const tagKRNCAMERA& cam = krn->camera[camera];
    ViewSetup s;
    s.P = cam.viewpoint;
    s.S = cam.scale;
    s.translate = !(s.P.x == 0.0 && s.P.y == 0.0 && s.P.z == 0.0);
    s.scale = !(s.S.x == 1.0 && s.S.y == 1.0 && s.S.z == 1.0);
    s.nearz = rVIEWLIMIT > 1.0 - cam.zoom ? rVIEWLIMIT : 1.0 - cam.zoom;
    s.farOn = krn->distance != -1.0;
    s.distance = krn->distance;
    // The frame has set the engine-wide axis order for this stage.
    const tagKRN3D A = cam.rotate;
    char order[4];
    KRN_DefineRotate3D(nullptr, order);
    tagKRN3D angles{-A.x, -A.y, -A.z, 0.0};
    tagKRNFFR ffr;
    KRN_MakeFastRotate3D(&ffr, &angles, order);
    s.nturns = A.x != 0.0 || A.y != 0.0 || A.z != 0.0 ? Turns(ffr, s.turns) : 0;
    const double* P = &s.P.x;
    const double* S = &s.S.x;
    for (int k = 0; k < 3; ++k) {
        s.p[k].Set(P[k]);
        s.s[k].Set(S[k]);
    }
    for (int t = 0; t < s.nturns; ++t) {
        s.c[t].Set(s.turns[t].c);
        s.sn[t].Set(s.turns[t].s);
    }
    return s;
}

// A list that shares memory with the scene array goes one chip at a time, each read after the
// chips before it were written out (a split's second half can land on a chip not yet read).
bool Apart(const tagKRN* krn) {
    const auto list = reinterpret_cast<uintptr_t>(krn->lpcalc);
    const auto scene = reinterpret_cast<uintptr_t>(krn->lpchip);
    const uintptr_t bytes = uintptr_t(krn->chipmax) * sizeof(tagKRNCHIP);
    return list + bytes <= scene || scene + bytes <= list;
}

// The chips go in blocks that stay in the first-level cache: first the camera-space vertices
// and their distances of a whole block, in arrays of their own, so that the square roots of
// many vertices are taken together; then each chip of the block is classified and handed on.
// Every number is computed exactly as for a single chip. A block holds only shown chips: most
// slots of the array are free or hidden, and turning their vertices was most of the stage's
// work. Sixteen chips: the next block is asked for while one is handed on, and asking for more
// at once than that only waits for the memory (four times as many took a fifth longer).
constexpr int kBlock = 16;
struct Block {
    double x[kBlock * 3], y[kBlock * 3], z[kBlock * 3], d[kBlock * 3];
    int slot[kBlock];  // each chip's place in the scene array
};

// The block's arithmetic, a register of vertices at a time, at the widest width the processor
// has (see the lane functions below): moving, turning, scaling and the distances of a block's
// vertices, and the projection of a block's vertices.
struct Projection;
struct Projected;
struct Lanes {
    void (*turn)(Block& b, const ViewSetup& s, int nv);
    void (*project)(Projected& out, const Projection& p, const double* x, const double* y,
                    const double* z, int n);
};
extern const Lanes g_lanes;

// How far ahead of the scan a chip's mode is asked for: the scan passes over free and hidden
// slots at a line a slot.
constexpr int kScanAhead = 24;
inline void PrefetchHead(const tagKRNCHIP* c) { __builtin_prefetch(&c->mode); }

// The view stage's walk over the scene array. Each chip it lists goes to `sink` in list order:
// Whole(src, v, d, j) for a chip wholly in front of the near plane (its camera-space vertices
// and distances, j its place in the block), Part(w) for a chip cut at the near plane (w is the
// listed chip). Turned(block, n) comes once a block's n vertices are in camera space, Ahead()
// before each chip, Done() after the block. A sink answers true when the list is full: the walk
// ends there.
template <class Sink>
void Walk(const tagKRN* krn, const ViewSetup& s, Sink& sink) {
    // A list in the scene's memory takes one shown chip at a time, read once the chips before
    // it were written out.
    const int block = Apart(krn) ? kBlock : 1;
    const double nearz = s.nearz;
    const tagKRNCHIP* const chips = krn->lpchip;
    const int chipmax = krn->chipmax;
    // Zeros at first: the lanes past a block's last vertex are worked on too, never read.
    Block b{};
    for (int i = 0; i < kScanAhead && i < chipmax; ++i) PrefetchHead(&chips[i]);
    for (int next = 0; next < chipmax;) {
        // The shown chips are found first and asked for whole, then their vertices are read:
        // the lines of a block's chips come in together.
        int n = 0;
        for (; n < block && next < chipmax; ++next) {
            if (next + kScanAhead < chipmax) PrefetchHead(&chips[next + kScanAhead]);
            if ((chips[next].mode & 3) != 1) continue;
            drv::PrefetchChip(&chips[next]);
            b.slot[n++] = next;
        }
        for (int j = 0; j < n; ++j) {
            const tagKRNCHIP& src = chips[b.slot[j]];
            for (int k = 0; k < 3; ++k) {
                b.x[j * 3 + k] = src.v[k].x;
                b.y[j * 3 + k] = src.v[k].y;
                b.z[j * 3 + k] = src.v[k].z;
            }
        }
        if (n == 0) break;
        const int nv = n * 3;
        g_lanes.turn(b, s, nv);
        sink.Turned(b, nv);
        for (int j = 0; j < n; ++j) {
            sink.Ahead();
            const tagKRNCHIP& src = chips[b.slot[j]];
            tagKRN3D v[3];
            double d[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = tagKRN3D{b.x[j * 3 + k], b.y[j * 3 + k], b.z[j * 3 + k], src.v[k].t};
                d[k] = b.d[j * 3 + k];
            }
            // A vertex at or beyond the limit drops the chip. "Not below" so that NaN drops it
            // too.
            bool drop = false;
            if (s.farOn && !(kThis.honoursNoFar && (src.flags & KRNCHIP_NOFAR)))
                drop = !(d[0] < s.distance) || !(d[1] < s.distance) || !(d[2] < s.distance);
            int front[3], back[3], nf = 0, nb = 0;
            for (int k = 0; k < 3; ++k) {
                if (v[k].z > nearz)
                    front[nf++] = k;
                else
                    back[nb++] = k;
            }
            if (drop || nf == 0) continue;

            if (nf == 3) {
                if (sink.Whole(src, v, d, j)) return;
                continue;
            }
            tagKRNCHIP w;
            drv::CopyChip(&w, &src);
            for (int k = 0; k < 3; ++k) {
                w.v[k] = v[k];
                w.d[k] = d[k];
            }
            if (nf == 1) {
                tagCHIPDEV p, q;
                DevideChip(&w, front[0], back[0], &p, nearz);
                DevideChip(&w, front[0], back[1], &q, nearz);
                PutDev(w, back[0], p, nearz);
                PutDev(w, back[1], q, nearz);
                if (sink.Part(w)) return;
            } else {
                const int a = front[0], a2 = front[1], c = back[0];
                tagCHIPDEV p, q;
                DevideChip(&w, a, c, &p, nearz);
                DevideChip(&w, a2, c, &q, nearz);
                PutDev(w, c, q, nearz);
                // A full list has no slot for the second half: it is left out of this frame.
                if (sink.Part(w)) return;
                PutDev(w, a2, q, nearz);
                PutDev(w, c, p, nearz);
                if (sink.Part(w)) return;
            }
        }
        sink.Done();
    }
}

// The view stage's own output: every listed chip in camera space, in the output list.
struct ListSink {
    tagKRN* krn;
    void Turned(const Block&, int) {}
    void Ahead() {
        if (krn->calc + drv::kPrefetchAhead < krn->chipmax)
            drv::PrefetchChipForWrite(&krn->lpcalc[krn->calc + drv::kPrefetchAhead]);
    }
    bool Whole(const tagKRNCHIP& src, const tagKRN3D v[3], const double d[3], int) {
        tagKRNCHIP& out = krn->lpcalc[krn->calc++];
        drv::CopyChip(&out, &src);
        for (int k = 0; k < 3; ++k) {
            out.v[k] = v[k];
            out.d[k] = d[k];
        }
        return krn->calc >= krn->chipmax;
    }
    bool Part(const tagKRNCHIP& w) { return Append(krn, w); }
    void Done() {}
};

// What the perspective stage projects with, from the view, the camera and the near plane of
// the view stage. Two setups whose fields have the same bits give the same chips.
struct Projection {
    double K, cx, cy, zoom, nearz;
    RECT clip;
    bool through;
    double throughdistance;
    int throughrate;
    double zmaxFrom;   // where the depth range's maximum starts
    Spread spread[5];  // K, zoom, cx, cy and nearz
};

Projection SetUpProjection(const tagKRN* krn, int view, int camera, double nearz) {
    const tagKRNVIEW& w = krn->view[view];
    Projection p;
    p.zoom = krn->camera[camera].zoom;
    p.K = w.xsize * p.zoom * (1.0 / 35.0);
    // The view's numbers are the caller's: sums are taken wide and pinned to the int range.
    p.cx = double(w.xsize / 2) - w.xoffset;
    p.cy = double(w.ysize / 2) - w.yoffset;
    p.clip = RECT{w.cxpos, w.cypos, Sum(w.cxpos, w.cxsize), Sum(w.cypos, w.cysize)};
    if constexpr (kThis.clipAtViewPos) {
        p.clip.left = Sum(p.clip.left, w.xpos);
        p.clip.right = Sum(p.clip.right, w.xpos);
        p.clip.top = Sum(p.clip.top, w.ypos);
        p.clip.bottom = Sum(p.clip.bottom, w.ypos);
    }
    p.nearz = nearz;
    p.through = kThis.seeThrough && krn->throughdistance > 0.0;
    p.throughdistance = krn->throughdistance;
    p.throughrate = krn->throughrate;
    p.zmaxFrom = kThis.maxFromLimit ? rVIEWLIMIT : 0.0;
    const double spread[5] = {p.K, p.zoom, p.cx, p.cy, p.nearz};
    for (int k = 0; k < 5; ++k) p.spread[k].Set(spread[k]);
    return p;
}

// Bit for bit: 0.0 and -0.0 project differently.
inline bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameProjection(const Projection& a, const Projection& b) {
    return Same(a.K, b.K) && Same(a.cx, b.cx) && Same(a.cy, b.cy) && Same(a.zoom, b.zoom) &&
           Same(a.nearz, b.nearz) && a.clip.left == b.clip.left && a.clip.top == b.clip.top &&
           a.clip.right == b.clip.right && a.clip.bottom == b.clip.bottom &&
           a.through == b.through && Same(a.throughdistance, b.throughdistance) &&
           a.throughrate == b.throughrate && Same(a.zmaxFrom, b.zmaxFrom);
}

// One camera-space vertex on the view.
inline tagKRN3D Project(const Projection& p, double x, double y, double z) {
    const double t = p.K / (p.zoom + z);
    return tagKRN3D{p.cx + t * x, p.cy - t * y, kThis.depthFromNear ? (z - p.nearz) * t : z * t,
                    p.zoom + z};
}

// A block's projected vertices, a field per array.
struct Projected {
    double x[kBlock * 3], y[kBlock * 3], z[kBlock * 3], t[kBlock * 3];
    void From(const Projection& p, const double* bx, const double* by, const double* bz, int n) {
        g_lanes.project(*this, p, bx, by, bz, n);
    }
    void Get(int j, tagKRN3D v[3]) const {
        for (int k = 0; k < 3; ++k)
            v[k] = tagKRN3D{x[j * 3 + k], y[j * 3 + k], z[j * 3 + k], t[j * 3 + k]};
    }
};

// The block loops at each register width (lanes.h).
using drv::D2;
using drv::D4;
using drv::D8;
using drv::Load;
using drv::Sqrt;
using drv::Store;
static_assert(kBlock * 3 % 8 == 0, "a block's arrays hold whole registers");

template <class W>
inline __attribute__((always_inline)) void TurnLanes(double* __restrict u, double* __restrict w,
                                                     int n, const Spread& c, const Spread& s) {
    using V = typename W::v;
    const V cc = Load<W>(c.v), ss = Load<W>(s.v);
    for (int i = 0; i < n; i += W::kLanes) {
        const V a = Load<W>(u + i), b = Load<W>(w + i);
        Store<W>(u + i, cc * a - ss * b);
        Store<W>(w + i, ss * a + cc * b);
    }
}

// The view stage's step of a block: its nv vertices (rounded up to whole registers; the lanes
// past them hold earlier numbers, worked on and never read) moved by the camera, turned, scaled,
// and their distances from the eye.
template <class W>
inline __attribute__((always_inline)) void TurnBlock(Block& b, const ViewSetup& s, int nv) {
    using V = typename W::v;
    constexpr int L = W::kLanes;
    const int n = (nv + L - 1) / L * L;
    if (s.translate) {
        const V px = Load<W>(s.p[0].v), py = Load<W>(s.p[1].v), pz = Load<W>(s.p[2].v);
        for (int q = 0; q < n; q += L) {
            Store<W>(b.x + q, Load<W>(b.x + q) - px);
            Store<W>(b.y + q, Load<W>(b.y + q) - py);
            Store<W>(b.z + q, Load<W>(b.z + q) - pz);
        }
    }
    for (int t = 0; t < s.nturns; ++t) {
        const Turn& turn = s.turns[t];
        double* u = turn.axis == 0 ? b.y : turn.axis == 1 ? b.z : b.x;
        double* w = turn.axis == 0 ? b.z : turn.axis == 1 ? b.x : b.y;
        TurnLanes<W>(u, w, n, s.c[t], s.sn[t]);
    }
    if (s.scale) {
        const V sx = Load<W>(s.s[0].v), sy = Load<W>(s.s[1].v), sz = Load<W>(s.s[2].v);
        for (int q = 0; q < n; q += L) {
            Store<W>(b.x + q, Load<W>(b.x + q) * sx);
            Store<W>(b.y + q, Load<W>(b.y + q) * sy);
            Store<W>(b.z + q, Load<W>(b.z + q) * sz);
        }
    }
    if (s.farOn) {
        for (int q = 0; q < n; q += L) {
            const V x = Load<W>(b.x + q), y = Load<W>(b.y + q), z = Load<W>(b.z + q);
            Store<W>(b.d + q, Sqrt<W>(x * x + y * y + z * z));
        }
    } else {
        for (int q = 0; q < n; ++q) b.d[q] = 0.0;
    }
}

// Project() of n vertices (rounded up to whole registers, as above).
template <class W>
inline __attribute__((always_inline)) void ProjectLanes(Projected& o, const Projection& p,
                                                        const double* bx, const double* by,
                                                        const double* bz, int n) {
    using V = typename W::v;
    constexpr int L = W::kLanes;
    const V K = Load<W>(p.spread[0].v), zoom = Load<W>(p.spread[1].v), cx = Load<W>(p.spread[2].v),
            cy = Load<W>(p.spread[3].v), nearz = Load<W>(p.spread[4].v);
    for (int j = 0; j < n; j += L) {
        const V x = Load<W>(bx + j), y = Load<W>(by + j), z = Load<W>(bz + j);
        const V t = K / (zoom + z);
        Store<W>(o.x + j, cx + t * x);
        Store<W>(o.y + j, cy - t * y);
        Store<W>(o.z + j, kThis.depthFromNear ? (z - nearz) * t : z * t);
        Store<W>(o.t + j, zoom + z);
    }
}

__attribute__((noinline)) void TurnSse2(Block& b, const ViewSetup& s, int nv) {
    TurnBlock<D2>(b, s, nv);
}
__attribute__((noinline, target("avx"))) void TurnAvx(Block& b, const ViewSetup& s, int nv) {
    TurnBlock<D4>(b, s, nv);
}
__attribute__((noinline, target("avx512f"))) void TurnAvx512(Block& b, const ViewSetup& s, int nv) {
    TurnBlock<D8>(b, s, nv);
}
__attribute__((noinline)) void ProjectSse2(Projected& o, const Projection& p, const double* x,
                                           const double* y, const double* z, int n) {
    ProjectLanes<D2>(o, p, x, y, z, n);
}
__attribute__((noinline, target("avx"))) void ProjectAvx(Projected& o, const Projection& p,
                                                         const double* x, const double* y,
                                                         const double* z, int n) {
    ProjectLanes<D4>(o, p, x, y, z, n);
}
__attribute__((noinline, target("avx512f"))) void ProjectAvx512(Projected& o, const Projection& p,
                                                                const double* x, const double* y,
                                                                const double* z, int n) {
    ProjectLanes<D8>(o, p, x, y, z, n);
}

// The widest registers the processor has, unless WYN_TRANSFORM_LANES names a narrower width
// ("sse2" or "avx"; the tests run each): the chips are the same at every width.
Lanes ChooseLanes() {
    const char* e = std::getenv("WYN_TRANSFORM_LANES");
    const bool sse2Only = e && std::strcmp(e, "sse2") == 0;
    const bool avxOnly = e && std::strcmp(e, "avx") == 0;
    __builtin_cpu_init();
    if (!sse2Only && !avxOnly && __builtin_cpu_supports("avx512f"))
        return Lanes{TurnAvx512, ProjectAvx512};
    if (!sse2Only && __builtin_cpu_supports("avx")) return Lanes{TurnAvx, ProjectAvx};
    return Lanes{TurnSse2, ProjectSse2};
}
const Lanes g_lanes = ChooseLanes();

// The depth range of the kept vertices, in list order.
struct Range {
    double zmin = DBL_MAX, zmax = 0.0;
    double tbufmax = 0.0;
    bool tbufSet = false;
    void Put(tagKRN* krn) const {
        krn->zbufmin = zmin;
        krn->zbufmax = zmax;
        if (tbufSet) krn->tbufmax = tbufmax;
    }
};

// What a kept chip's projection changes.
struct Placed {
    DWORD flags;
    int trans;
    RECT crect;
};

// Whether a chip with camera-space depths z and projected vertices v stays: it faces the
// viewer (or has two sides) and its box meets the clip rectangle.
inline bool Keep(const Projection& p, DWORD flags, int trans, const double z[3],
                 const tagKRN3D v[3], Placed& out) {
    if (p.through && (flags & KRNCHIP_THROUGH) &&
        (z[0] < p.throughdistance || z[1] < p.throughdistance || z[2] < p.throughdistance))
        trans = p.throughrate;
    const double e = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (e > 0.0) {
        flags |= KRNCHIP_FRONT;
    } else {
        flags &= ~KRNCHIP_FRONT;
        if (!(flags & KRNCHIP_TWOSIDED)) return false;
    }
    RECT box;
    double mx, mn;
    MaxMin(v[0].x, v[1].x, v[2].x, mx, mn);
    box.left = drv::Trunc(mn);
    box.right = drv::Trunc(1.0 + mx);
    MaxMin(v[0].y, v[1].y, v[2].y, mx, mn);
    box.top = drv::Trunc(mn);
    box.bottom = drv::Trunc(1.0 + mx);
    if (!Meet(out.crect, p.clip, box)) return false;
    out.flags = flags;
    out.trans = trans;
    return true;
}

// Writes a kept chip's projection. Minimum and maximum are each taken over every vertex, so
// that the range holds all depths the raster driver scales.
inline void Place(tagKRNCHIP& o, const Placed& pl, const tagKRN3D v[3], Range& r) {
    o.flags = pl.flags;
    o.trans = pl.trans;
    o.crect = pl.crect;
    for (int k = 0; k < 3; ++k) o.v[k] = v[k];
    for (int k = 0; k < 3; ++k) {
        if (v[k].z > r.zmax) {
            r.zmax = v[k].z;
            r.tbufmax = v[k].t;
            r.tbufSet = true;
        }
        if (v[k].z < r.zmin) r.zmin = v[k].z;
    }
}

using drv::LIGHTAHEAD;

// The lighting driver's entry that lights output chips as they are written, within the
// engine's frame (the project's lighting drivers have it).
LIGHTAHEAD FindLightAhead(const tagKRN* krn) {
    if (!krn->lgtlib || !(krn->task & KRNTASK_LIGHT)) return nullptr;
    // A lighting driver without it is no failure of the frame.
    const DWORD error = GetLastError();
    const auto fn = reinterpret_cast<LIGHTAHEAD>(
        reinterpret_cast<void*>(GetProcAddress(krn->lgtlib, drv::kLightAhead)));
    SetLastError(error);
    return fn;
}

// Both stages in one walk, for a frame the engine runs: each listed chip is projected while it
// is in the cache and only the kept ones are written, at their place in the projected list, and
// handed to the lighting driver (when `ahead`) a block at a time, while still in the cache.
// `listed` counts the chips the view stage alone would have listed.
struct ProjectingSink {
    tagKRN* krn;
    const Projection& p;
    LIGHTAHEAD ahead;
    Range range;
    int listed = 0, out = 0, lit = 0;
    Projected pv;
    ProjectingSink(tagKRN* k, const Projection& pr, LIGHTAHEAD a) : krn(k), p(pr), ahead(a) {
        range.zmax = pr.zmaxFrom;
    }
    void Done() {
        if (!ahead || out == lit) return;
        if (ahead(krn, lit, out - lit))
            lit = out;
        else
            ahead = nullptr;  // the lighting stage lights the rest
    }
    void Turned(const Block& b, int n) { pv.From(p, b.x, b.y, b.z, n); }
    void Ahead() {
        if (out + drv::kPrefetchAhead < krn->chipmax)
            drv::PrefetchChipForWrite(&krn->lpcalc[out + drv::kPrefetchAhead]);
    }
    bool Whole(const tagKRNCHIP& src, const tagKRN3D v[3], const double d[3], int j) {
        ++listed;
        tagKRN3D pr[3];
        pv.Get(j, pr);
        const double z[3] = {v[0].z, v[1].z, v[2].z};
        Placed pl;
        if (Keep(p, src.flags, src.trans, z, pr, pl)) {
            tagKRNCHIP& o = krn->lpcalc[out++];
            drv::CopyChip(&o, &src);
            for (int k = 0; k < 3; ++k) o.d[k] = d[k];
            Place(o, pl, pr, range);
        }
        return listed >= krn->chipmax;
    }
    bool Part(const tagKRNCHIP& w) {
        ++listed;
        tagKRN3D pr[3];
        for (int k = 0; k < 3; ++k) pr[k] = Project(p, w.v[k].x, w.v[k].y, w.v[k].z);
        const double z[3] = {w.v[0].z, w.v[1].z, w.v[2].z};
        Placed pl;
        if (Keep(p, w.flags, w.trans, z, pr, pl)) {
            tagKRNCHIP& o = krn->lpcalc[out++];
            drv::CopyChip(&o, &w);
            Place(o, pl, pr, range);
        }
        return listed >= krn->chipmax;
    }
};

// A frame whose view stage has projected its list too, waiting for the perspective stage to
// confirm the view it guessed (the one this camera last projected with) and to hand the list
// over; any other view, or a record changed in between, makes it list and project again. One
// for the process: the engine runs a frame's stages in a row from one thread, so frames of two
// records never interleave.
struct Waiting {
    tagKRN* krn = nullptr;
    LIGHTAHEAD ahead = nullptr;  // the chips handed to the lighting driver, to be forgotten
    int camera = 0, view = 0;
    const tagKRNCHIP* lpchip = nullptr;
    const tagKRNCHIP* lpcalc = nullptr;
    int chipmax = 0, listed = 0, out = 0;
    ViewSetup setup;
    Projection projection;
    Range range;
};
Waiting g_waiting;
// The view each camera of the last record projected with last: the guess of its next frame.
struct {
    const tagKRN* krn = nullptr;
    int view[KRN_CAMERAMAX] = {};
} g_lastView;

// The engine marks a frame's coming stages in `task`: a view stage followed by the perspective
// stage may do both.
bool WholeFrame(const tagKRN* krn) {
    constexpr DWORD both = KRNTASK_VIEW | KRNTASK_PERSPECTIVE;
    return (krn->task & both) == both && Apart(krn);
}

// Ends a frame's wait: the chips handed to the lighting driver are forgotten unless the list
// is handed over.
void EndWait(bool handedOver) {
    Waiting& w = g_waiting;
    if (w.krn && w.ahead && !handedOver) w.ahead(w.krn, 0, 0);
    w.krn = nullptr;
}

int View(tagKRN* krn, int camera) {
    EndWait(false);
    if (camera < 0 || camera >= KRN_CAMERAMAX) return 0;
    krn->calc = 0;
    if (!krn->lpchip || !krn->lpcalc || krn->chipmax <= 0) return 1;
    const ViewSetup s = SetUpView(krn, camera);
    g_near = s.nearz;
    rVIEWLIMIT2 = s.nearz * s.nearz;
    // The lighting driver forgets any chips handed to it before this frame.
    LIGHTAHEAD ahead = FindLightAhead(krn);
    if (ahead && !ahead(krn, 0, 0)) ahead = nullptr;
    if (!WholeFrame(krn)) {
        ListSink sink{krn};
        Walk(krn, s, sink);
        return 1;
    }
    Waiting& w = g_waiting;
    w.camera = camera;
    w.view = g_lastView.krn == krn ? g_lastView.view[camera] : 0;
    w.lpchip = krn->lpchip;
    w.lpcalc = krn->lpcalc;
    w.chipmax = krn->chipmax;
    w.setup = s;
    w.projection = SetUpProjection(krn, w.view, camera, s.nearz);
    w.ahead = ahead;
    ProjectingSink sink(krn, w.projection, ahead);
    Walk(krn, s, sink);
    w.listed = sink.listed;
    w.out = sink.out;
    w.range = sink.range;
    w.krn = krn;
    krn->calc = sink.listed;
    return 1;
}

void ProjectList(tagKRN* krn, const Projection& pr) {
    Range range;
    range.zmax = pr.zmaxFrom;
    int count = krn->calc;
    if (!krn->lpcalc || count < 0) count = 0;
    if (count > krn->chipmax) count = krn->chipmax;

    // In blocks, as the view stage: the projections of a block's vertices first (the
    // divisions of many vertices together), then each chip is culled, clipped and moved.
    // Zeros at first: the lanes past a block's last vertex are worked on too, never read.
    double bx[kBlock * 3] = {}, by[kBlock * 3] = {}, bz[kBlock * 3] = {};
    Projected pv;
    int out = 0;
    for (int base = 0; base < count; base += kBlock) {
        const int n = std::min(kBlock, count - base);
        for (int j = 0; j < n; ++j) {
            if (base == 0 && j + drv::kPrefetchAhead < n)
                drv::PrefetchChip(&krn->lpcalc[j + drv::kPrefetchAhead]);
            const tagKRNCHIP& c = krn->lpcalc[base + j];
            for (int k = 0; k < 3; ++k) {
                bx[j * 3 + k] = c.v[k].x;
                by[j * 3 + k] = c.v[k].y;
                bz[j * 3 + k] = c.v[k].z;
            }
        }
        pv.From(pr, bx, by, bz, n * 3);
        for (int j = 0; j < n; ++j) {
            const int i = base + j;
            if (i + kBlock < count) drv::PrefetchChip(&krn->lpcalc[i + kBlock]);
            // The fields that change are worked on apart; the chip moves only when it is kept.
            const tagKRNCHIP& c = krn->lpcalc[i];
            tagKRN3D v[3];
            pv.Get(j, v);
            Placed pl;
            if (!Keep(pr, c.flags, c.trans, bz + j * 3, v, pl)) continue;
            tagKRNCHIP& o = krn->lpcalc[out];
            if (out != i) drv::CopyChip(&o, &c);
            ++out;
            Place(o, pl, v, range);
        }
    }
    range.Put(krn);
    krn->calc = out;
}

int Perspective(tagKRN* krn, int view, int camera) {
    Waiting& w = g_waiting;
    const bool waiting = w.krn == krn;
    if (view < 0 || view >= KRN_VIEWMAX || camera < 0 || camera >= KRN_CAMERAMAX) {
        EndWait(false);
        return 0;
    }
    if (g_lastView.krn != krn) {
        g_lastView.krn = krn;
        for (int& v : g_lastView.view) v = 0;
    }
    g_lastView.view[camera] = view;
    const Projection pr = SetUpProjection(krn, view, camera, g_near);
    // Only a list still where the view stage wrote it holds the guessed view's chips.
    if (waiting && krn->lpchip == w.lpchip && krn->lpcalc == w.lpcalc &&
        krn->chipmax == w.chipmax) {
        if (krn->calc == w.listed && camera == w.camera && SameProjection(pr, w.projection)) {
            EndWait(true);
            w.range.Put(krn);
            krn->calc = w.out;
            return 1;
        }
        EndWait(false);
        // Else the scene is listed again as the view stage was asked to, and that list is
        // projected as far as the caller's count says.
        const int count = krn->calc;
        krn->calc = 0;
        ListSink sink{krn};
        Walk(krn, w.setup, sink);
        krn->calc = count;
    }
    EndWait(false);
    ProjectList(krn, pr);
    return 1;
}

}  // namespace

DRVEXPORT int CHECK(tagKRN*, char* corp, char* name, char* file, DWORD* c1, DWORD* c2) {
    return drv::Check(corp, name, file, c1, c2, "Halvorstine", kThis.description, kThis.loadFile,
                      kThis.c1, kThis.need);
}

DRVEXPORT int START(tagKRN*) { return 1; }
DRVEXPORT int END(tagKRN*) { return 1; }
DRVEXPORT int RESTART(tagKRN*, int) { return 1; }

// With a NULL record the second argument is the near limit for the coming frames.
DRVEXPORT int DRV_VIEW(tagKRN* krn, int camera) {
    if (!krn) {
        rVIEWLIMIT = camera;
        return 1;
    }
    return View(krn, camera);
}

DRVEXPORT int DRV_PERSPECTIVE(tagKRN* krn, int view, int camera) {
    if (!krn) return 0;
    return Perspective(krn, view, camera);
}
