// KRNL_CalcLayerEx: the layer tree, placed in world coordinates, into the engine chip array.
// A self pass places each dirty layer's chips with its own placement (kept in lpcalc); a
// composition pass then applies the ancestors' placements, nearest first, to the layers that
// changed or lie below one that did; billboard chips finally turn towards the camera.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "krnchip_copy.h"
#include "krnl_internal.h"

namespace {

// A placement's rotation as the list of plane turns the engine's fast rotation makes, with the
// same rules and results: turn i maps (u, w) to (cos * u - sin * w, sin * u + cos * w), with
// (u, w) = (y, z) about X, (z, x) about Y and (x, y) about Z. Taken once per layer and turned
// inline: a call into the engine per vector was most of the placing.
struct Turn {
    int axis;  // 0 X, 1 Y, 2 Z
    double c, s;
};
struct Rotation {
    Turn turn[3];
    int n = 0;
    explicit Rotation(const tagKRNFFR* ffr) {
        if (!ffr || !ffr->bm) return;
        for (int i = 0; i < 3 && ffr->calc[i]; ++i) {
            if (ffr->calc[i] == 'X' && ffr->bx)
                turn[n++] = Turn{0, ffr->cosx, ffr->sinx};
            else if (ffr->calc[i] == 'Y' && ffr->by)
                turn[n++] = Turn{1, ffr->cosy, ffr->siny};
            else if (ffr->calc[i] == 'Z' && ffr->bz)
                turn[n++] = Turn{2, ffr->cosz, ffr->sinz};
        }
    }
    static void Plane(double& u, double& w, double c, double s) {
        const double a = c * u - s * w;
        const double b = s * u + c * w;
        u = a;
        w = b;
    }
    // The point (x, y, z) turned, in registers.
    void Apply(double& x, double& y, double& z) const {
        for (int i = 0; i < n; ++i) {
            const Turn& t = turn[i];
            if (t.axis == 0)
                Plane(y, z, t.c, t.s);
            else if (t.axis == 1)
                Plane(z, x, t.c, t.s);
            else
                Plane(x, y, t.c, t.s);
        }
    }
    void Apply(tagKRN3D& p) const {
        double x = p.x, y = p.y, z = p.z;
        Apply(x, y, z);
        p.x = x;
        p.y = y;
        p.z = z;
    }
};

using krnchip::CopyChip;

// One placement: scale, then rotation, then shift, each absent when the identity.
struct Placement {
    const tagKRN3D* shift;
    Rotation rot;
    bool turn;
    const tagKRN3D* scale;
    Placement(const tagKRN3D* sh, const tagKRNFFR* ffr, const tagKRN3D* sc)
        : shift(sh), rot(ffr), turn(ffr && ffr->bm), scale(sc) {}
    Placement() : Placement(nullptr, nullptr, nullptr) {}
    void Point(double& x, double& y, double& z) const {
        if (scale) {
            x = x * scale->x;
            y = y * scale->y;
            z = z * scale->z;
        }
        if (turn) rot.Apply(x, y, z);
        if (shift) {
            x = x + shift->x;
            y = y + shift->y;
            z = z + shift->z;
        }
    }
};

// Two lanes of doubles: SSE2, the baseline. Each lane gets the same operations in the same
// order as one number worked on alone, so the results are the same bits.
typedef double D2 __attribute__((vector_size(16)));

// A block of chips' vectors, a coordinate per array: the vertices, and for turns the face
// normal and the vertex normals.
constexpr int kPlaceBlock = 4;
constexpr int kVertexPairs = kPlaceBlock * 3 / 2, kNormalPairs = kPlaceBlock * 4 / 2;
struct PlaceBlock {
    D2 vx[kVertexPairs], vy[kVertexPairs], vz[kVertexPairs];
    D2 nx[kNormalPairs], ny[kNormalPairs], nz[kNormalPairs];
};

inline void TurnPairs(D2* __restrict u, D2* __restrict w, int pairs, double c, double s) {
    const D2 cc = {c, c}, ss = {s, s};
    for (int q = 0; q < pairs; ++q) {
        const D2 a = cc * u[q] - ss * w[q];
        const D2 b = ss * u[q] + cc * w[q];
        u[q] = a;
        w[q] = b;
    }
}

inline void TurnPairs(const Rotation& rot, D2* x, D2* y, D2* z, int pairs) {
    for (int i = 0; i < rot.n; ++i) {
        const Turn& t = rot.turn[i];
        if (t.axis == 0)
            TurnPairs(y, z, pairs, t.c, t.s);
        else if (t.axis == 1)
            TurnPairs(z, x, pairs, t.c, t.s);
        else
            TurnPairs(x, y, pairs, t.c, t.s);
    }
}

// Places `count` chips from `src` into `dst` (which may be `src`) by `n` placements in turn,
// each vector going through all of them before it is stored: the same numbers as a pass over
// the chips per placement, with the chips read and written once. The chips go a block at a
// time, each step of a placement over all the block's vectors in pairs (a block's unused lanes
// are worked on too, from zeros, and never stored).
void PlaceChips(tagKRNCHIP* dst, const tagKRNCHIP* src, int count, const Placement* p, int n) {
    bool turn = false;
    for (int j = 0; j < n; ++j) turn = turn || p[j].turn;
    PlaceBlock b;
    for (int base = 0; base < count; base += kPlaceBlock) {
        const int m = count - base < kPlaceBlock ? count - base : kPlaceBlock;
        for (int i = 0; i < m; ++i) {
            const tagKRNCHIP& in = src[base + i];
            for (int k = 0; k < 3; ++k) {
                const int q = i * 3 + k;
                b.vx[q / 2][q % 2] = in.v[k].x;
                b.vy[q / 2][q % 2] = in.v[k].y;
                b.vz[q / 2][q % 2] = in.v[k].z;
            }
            if (turn) {
                const tagKRN3D* normals[4] = {&in.normal, &in.n[0], &in.n[1], &in.n[2]};
                for (int k = 0; k < 4; ++k) {
                    const int q = i * 4 + k;
                    b.nx[q / 2][q % 2] = normals[k]->x;
                    b.ny[q / 2][q % 2] = normals[k]->y;
                    b.nz[q / 2][q % 2] = normals[k]->z;
                }
            }
        }
        for (int q = m * 3; q < kPlaceBlock * 3; ++q)
            b.vx[q / 2][q % 2] = b.vy[q / 2][q % 2] = b.vz[q / 2][q % 2] = 0.0;
        for (int q = m * 4; turn && q < kPlaceBlock * 4; ++q)
            b.nx[q / 2][q % 2] = b.ny[q / 2][q % 2] = b.nz[q / 2][q % 2] = 0.0;
        const int vp = (m * 3 + 1) / 2, np = m * 2;
        for (int j = 0; j < n; ++j) {
            const Placement& pl = p[j];
            if (pl.scale) {
                const D2 sx = {pl.scale->x, pl.scale->x}, sy = {pl.scale->y, pl.scale->y},
                         sz = {pl.scale->z, pl.scale->z};
                for (int q = 0; q < vp; ++q) {
                    b.vx[q] = b.vx[q] * sx;
                    b.vy[q] = b.vy[q] * sy;
                    b.vz[q] = b.vz[q] * sz;
                }
            }
            if (pl.turn) {
                TurnPairs(pl.rot, b.vx, b.vy, b.vz, vp);
                TurnPairs(pl.rot, b.nx, b.ny, b.nz, np);
            }
            if (pl.shift) {
                const D2 hx = {pl.shift->x, pl.shift->x}, hy = {pl.shift->y, pl.shift->y},
                         hz = {pl.shift->z, pl.shift->z};
                for (int q = 0; q < vp; ++q) {
                    b.vx[q] = b.vx[q] + hx;
                    b.vy[q] = b.vy[q] + hy;
                    b.vz[q] = b.vz[q] + hz;
                }
            }
        }
        for (int i = 0; i < m; ++i) {
            const tagKRNCHIP& in = src[base + i];
            tagKRNCHIP* d = &dst[base + i];
            if (d != &in) CopyChip(d, &in);
            for (int k = 0; k < 3; ++k) {
                const int q = i * 3 + k;
                d->v[k].x = b.vx[q / 2][q % 2];
                d->v[k].y = b.vy[q / 2][q % 2];
                d->v[k].z = b.vz[q / 2][q % 2];
            }
            if (turn) {
                tagKRN3D* normals[4] = {&d->normal, &d->n[0], &d->n[1], &d->n[2]};
                for (int k = 0; k < 4; ++k) {
                    const int q = i * 4 + k;
                    normals[k]->x = b.nx[q / 2][q % 2];
                    normals[k]->y = b.ny[q / 2][q % 2];
                    normals[k]->z = b.nz[q / 2][q % 2];
                }
            }
        }
    }
}

// One level of ancestor placements; each part is absent when the identity.
struct Level {
    bool flag = false;
    const tagKRN3D* shift = nullptr;
    const tagKRNFFR* ffr = nullptr;
    const tagKRN3D* scale = nullptr;
    Placement place;  // the three, prepared
};

struct Billboard {
    int slot;
    int mode;
};

// Work state of one calculation (one at a time per process).
int g_levelMax = 0;
int g_restarts = 0;
std::vector<Billboard> g_billboards;  // every billboard chip turns, however many
std::vector<Level> g_stack;
std::vector<Placement> g_chain;  // the placements a layer's chips go through

bool IsZero(const tagKRN3D& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
bool IsOne(const tagKRN3D& v) { return v.x == 1 && v.y == 1 && v.z == 1; }

bool Shown(const tagKRNL* l) { return l->sw == 1 && l->blink == 1; }

// Copies the layer's placed chips into the engine array (only the slots inside it).
void CopyOut(tagKRNL* l) {
    tagKRN* krn = l->hkrn;
    if (!krn || !krn->lpchip || l->count <= 0 || !l->lpcalc) return;
    int from = l->no < 0 ? -l->no : 0;
    int to = l->count;
    if (l->no + to > krn->chipmax) to = krn->chipmax - l->no;
    if (to > from)
        std::memcpy(krn->lpchip + l->no + from, l->lpcalc + from,
                    sizeof(tagKRNCHIP) * size_t(to - from));
}

// Whether the composition pass will place all of the dirty layer `l`'s chips into the engine
// array by its ancestors' placements (`placedAbove`: one of them is not the identity): then
// what the self pass would copy out is overwritten before anything reads it.
bool ComposedOver(const tagKRNL* l, int level, bool placedAbove) {
    const tagKRN* krn = l->hkrn;
    return placedAbove && level > 0 && Shown(l) && l->count > 0 && krn && krn->lpchip &&
           krnl::SlotsInside(krn, l->no, l->count);
}

bool HasPlacement(const tagKRNL* l) {
    return !IsZero(l->shift) || !IsZero(l->rotate) || !IsOne(l->scale);
}

bool SelfPass(tagKRNL* l, int level, bool placedAbove) {
    l->powercount = 0;
    if (level > g_levelMax) g_levelMax = level;
    bool changed = false;
    if (l->recalc || l->billboard) {
        changed = true;
        if (!Shown(l)) {
            for (int i = 0; i < l->count; ++i) {
                l->lpcalc[i].no = l->no + i;
                l->lpcalc[i].mode |= KRNCHIP_HIDE;
            }
        } else {
            const tagKRN3D* shift = IsZero(l->shift) ? nullptr : &l->shift;
            const tagKRNFFR* ffr = IsZero(l->rotate) ? nullptr : &l->ffr;
            const tagKRN3D* scale = IsOne(l->scale) ? nullptr : &l->scale;
            const Placement own(shift, ffr, scale);
            PlaceChips(l->lpcalc, l->lpchip, l->count, &own, 1);
            for (int i = 0; i < l->count; ++i) {
                tagKRNCHIP* c = &l->lpcalc[i];
                c->mode &= ~KRNCHIP_HIDE;
                c->no = l->no + i;
                DWORD f = c->flags &
                          ~(KRNCHIP_TWOSIDED | KRNCHIP_ALPHA | KRNCHIP_SHADOW | KRNCHIP_THROUGH);
                if (l->back) f |= KRNCHIP_TWOSIDED;
                if (l->alpha) f |= KRNCHIP_ALPHA;
                if (l->shadow) f |= KRNCHIP_SHADOW;
                if (l->through) f |= KRNCHIP_THROUGH;
                c->flags = f;
            }
        }
        if (!ComposedOver(l, level, placedAbove)) CopyOut(l);
        if (Shown(l) && l->billboard > 0)
            for (int i = 0; i < l->count; ++i)
                g_billboards.push_back({l->no + i, l->lpcalc[i].mode});
    }
    const bool placedHere = placedAbove || HasPlacement(l);
    for (int i = 0; i < l->layer; ++i) {
        bool c = SelfPass(l->child[i], level + 1, placedHere);
        l->childrecalc[i] = c ? 1 : 0;
        changed = changed || c;
    }
    return changed;
}

void Compose(tagKRNL* l, int level, bool ancestorChanged) {
    tagKRN* krn = l->hkrn;
    bool dirty = l->recalc || l->billboard;
    if ((ancestorChanged || dirty) && Shown(l) && l->count > 0 && level > 0 && krn && krn->lpchip &&
        krnl::SlotsInside(krn, l->no, l->count)) {
        // The ancestors' placements, nearest first, in one pass over the chips.
        g_chain.clear();
        for (int at = level - 1; at >= 0; --at) {
            const Level& s = g_stack[size_t(at)];
            if (s.flag) g_chain.push_back(s.place);
        }
        if (!g_chain.empty()) {
            ++g_restarts;
            PlaceChips(krn->lpchip + l->no, l->lpcalc, l->count, g_chain.data(),
                       int(g_chain.size()));
            l->powercount += int(g_chain.size());
        }
        // A clean layer whose ancestors all came back to the identity still needs its own
        // placement in the array, not the one of the last calculation.
        if (l->powercount == 0 && !dirty) CopyOut(l);
    }
    bool childChanged = ancestorChanged || dirty;
    if (l->layer > 0) {
        Level& s = g_stack[size_t(level)];
        s.shift = IsZero(l->shift) ? nullptr : &l->shift;
        s.ffr = IsZero(l->rotate) ? nullptr : &l->ffr;
        s.scale = IsOne(l->scale) ? nullptr : &l->scale;
        s.flag = s.shift || s.ffr || s.scale;
        s.place = Placement(s.shift, s.ffr, s.scale);
        for (int i = 0; i < l->layer; ++i) Compose(l->child[i], level + 1, childChanged);
    }
    l->recalc = 0;
}

// A billboard chip's turn depends only on its placed vertices, the eye's x and z and its mode.
// The placed vertices mostly repeat from one calculation to the next (a cloud stands still
// while the camera moves): what they alone give (the centre, the face normal and its angle) is
// kept by the chip's place in the billboard list, and while the eye and the mode repeat too, so
// is the turned chip. Inputs are compared bit for bit.
struct TurnMemo {
    uint64_t verts[9];  // the placed vertices' x, y, z
    int slot = -1;
    double centre[3], normal[3], angle;
    bool turned = false;  // the eye, the mode and the turned vertices below are set
    uint64_t eye[2];      // the eye's x and z
    int mode;
    double out[9];
};
std::vector<TurnMemo> g_turns;

inline uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void TurnBillboards(tagKRN* krn, int camera) {
    if (!krn || !krn->lpchip || g_billboards.empty()) return;
    if (camera < 0 || camera >= KRN_CAMERAMAX) camera = 0;
    const tagKRN3D& eye = krn->camera[camera].viewpoint;
    const uint64_t eyeBits[2] = {Bits(eye.x), Bits(eye.z)};
    if (g_turns.size() < g_billboards.size()) g_turns.resize(g_billboards.size());
    for (size_t i = 0; i < g_billboards.size(); ++i) {
        const Billboard& b = g_billboards[i];
        if (b.slot < 0 || b.slot >= krn->chipmax) continue;
        tagKRNCHIP& chip = krn->lpchip[b.slot];
        TurnMemo& memo = g_turns[i];
        uint64_t verts[9];
        for (int k = 0; k < 3; ++k) {
            verts[k * 3] = Bits(chip.v[k].x);
            verts[k * 3 + 1] = Bits(chip.v[k].y);
            verts[k * 3 + 2] = Bits(chip.v[k].z);
        }
        bool same = memo.slot == b.slot;
        for (int k = 0; same && k < 9; ++k) same = memo.verts[k] == verts[k];
        if (same) {
            chip.normal.x = memo.normal[0];
            chip.normal.y = memo.normal[1];
            chip.normal.z = memo.normal[2];
            if (memo.turned && memo.mode == b.mode && memo.eye[0] == eyeBits[0] &&
                memo.eye[1] == eyeBits[1]) {
                for (int k = 0; k < 3; ++k) {
                    chip.v[k].x = memo.out[k * 3];
                    chip.v[k].y = memo.out[k * 3 + 1];
                    chip.v[k].z = memo.out[k * 3 + 2];
                }
                continue;
            }
        } else {
            tagKRN3D c;
            KRN_Set3D(&c, (chip.v[0].x + chip.v[1].x + chip.v[2].x) * (1.0 / 3.0),
                      (chip.v[0].y + chip.v[1].y + chip.v[2].y) * (1.0 / 3.0),
                      (chip.v[0].z + chip.v[1].z + chip.v[2].z) * (1.0 / 3.0), 0);
            KRN_FaceNormal3D(&chip.normal, &chip.v[0], &chip.v[1], &chip.v[2]);
            std::memcpy(memo.verts, verts, sizeof verts);
            memo.slot = b.slot;
            memo.centre[0] = c.x;
            memo.centre[1] = c.y;
            memo.centre[2] = c.z;
            memo.normal[0] = chip.normal.x;
            memo.normal[1] = chip.normal.y;
            memo.normal[2] = chip.normal.z;
            memo.angle = krnl::GetAngle(chip.normal.x, chip.normal.z);
            memo.turned = false;
        }
        const tagKRN3D c{memo.centre[0], memo.centre[1], memo.centre[2], 0.0};
        double turn = 0.0;
        if (b.mode == 1) turn = memo.angle - krnl::GetAngle(eye.x - c.x, eye.z - c.z);
        // The engine's fast rotation by (0, turn, 0) in the order Y, X. The turn about X is by
        // zero degrees: its sine and cosine are exactly 0 and 1, and only the Y turn needs them
        // worked out.
        // Sin and cos of one value may be merged into one call, whose results need not be
        // theirs: the compiler is kept from seeing that the two take the same value.
        const double rad = krnl::DegToRad(krnl::RadToDeg(turn));
        double rad2 = rad;
        asm("" : "+x"(rad2));
        const double s = std::sin(rad);
        const double co = std::cos(rad2);
        Rotation rot(nullptr);
        rot.turn[0] = Turn{1, co, s};
        rot.turn[1] = Turn{0, 1.0, 0.0};
        rot.n = 2;
        for (auto& v : chip.v) {
            tagKRN3D d{v.x - c.x, v.y - c.y, v.z - c.z, 0.0};
            rot.Apply(d);
            v.x = d.x + c.x;
            v.y = d.y + c.y;
            v.z = d.z + c.z;
        }
        memo.turned = true;
        memo.eye[0] = eyeBits[0];
        memo.eye[1] = eyeBits[1];
        memo.mode = b.mode;
        for (int k = 0; k < 3; ++k) {
            memo.out[k * 3] = chip.v[k].x;
            memo.out[k * 3 + 1] = chip.v[k].y;
            memo.out[k * 3 + 2] = chip.v[k].z;
        }
    }
}

}  // namespace

KRNLAPI int WINAPI KRNL_CalcLayerEx(tagKRNL* layer, int camera) {
    if (!layer) return 0;
    g_billboards.clear();
    g_levelMax = 0;
    g_restarts = 0;
    SelfPass(layer, 0, false);
    g_stack.assign(size_t(g_levelMax) + 1, Level{});
    Compose(layer, 0, false);
    g_stack.clear();
    TurnBillboards(layer->hkrn, camera);
    return g_restarts;
}
