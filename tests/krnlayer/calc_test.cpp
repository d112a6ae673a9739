// The calculation into the engine chip array: placements, recalculation of changed layers
// only, hidden layers, renumbering, billboards and grouping.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "layer_fixture.h"

namespace {

using krnltest::LayerCase;
using krnltest::V;

// A vertex placed by scale, rotation (engine order) and shift, as a layer places it.
tagKRN3D Place(tagKRN3D v, tagKRN3D shift, tagKRN3D rotate, tagKRN3D scale) {
    // Builds the fast-rotation table for the given angles in the fixed order Z, X, Y. It then
    // scales, rotates only when an angle is non-zero, and shifts last. A chain of calls, the
    // vertex's own layer first, reproduces the world vertex of a nested layer. Unlike
    // PlaceLikeTheEngine below, it always scales and shifts and never touches normals.
    tagKRNFFR ffr;
    KRN_MakeFastRotate3D(&ffr, &rotate, "ZXY");
    KRN_Mul3D(&v, &v, &scale);
    if (rotate.x != 0 || rotate.y != 0 || rotate.z != 0) KRN_FastRotate3D(&v, &v, &ffr);
    KRN_Add3D(&v, &v, &shift);
    return v;
}

// Three placed levels A, B and C, with C's single chip in engine slot 10, are checked vertex by
// vertex against the same arithmetic done here.
TEST_F(LayerCase, NestedPlacementsGiveExactWorldVertices) {
    tagKRNL* a = KRNL_CreateLayer(master, "A");
    tagKRNL* b = KRNL_CreateLayer(a, "B");
    tagKRNL* c = WithChips(b, "C", 10, 1, V(1, 2, 3));
    struct Place3 {
        tagKRN3D shift, rotate, scale;
    } pa{V(100, 0, -50), V(0, 90, 0), V(1, 1, 1)}, pb{V(0, 10, 0), V(30, 0, 0), V(2, 2, 2)},
        pc{V(5, 0, 0), V(0, 0, 0), V(1, 3, 1)};
    KRNL_AbsMoveLayer(a, &pa.shift, &pa.rotate, &pa.scale);
    KRNL_AbsMoveLayer(b, &pb.shift, &pb.rotate, &pb.scale);
    KRNL_AbsMoveLayer(c, &pc.shift, &pc.rotate, &pc.scale);
    KRNL_CalcLayerEx(master, 0);
    for (int k = 0; k < 3; ++k) {
        // The expected vertex starts from C's own chip and takes C's placement first, then B's,
        // then A's, nearest first. EXPECT_EQ demands the very same doubles, not a close match.
        tagKRN3D want = c->lpchip[0].v[k];
        for (const Place3* p : {&pc, &pb, &pa}) want = Place(want, p->shift, p->rotate, p->scale);
        EXPECT_EQ(Chip(10).v[k].x, want.x) << "vertex " << k;
        EXPECT_EQ(Chip(10).v[k].y, want.y) << "vertex " << k;
        EXPECT_EQ(Chip(10).v[k].z, want.z) << "vertex " << k;
    }
    // (1, 2, 3): scaled (1, 6, 3), shifted (6, 6, 3); doubled (12, 12, 6), 30 degrees about x,
    // lifted 10; a quarter turn about y takes z to x; then the shift of A.
    const double y30 = 12 * std::cos(KRN_DegToRad(30)) - 6 * std::sin(KRN_DegToRad(30));
    const double z30 = 12 * std::sin(KRN_DegToRad(30)) + 6 * std::cos(KRN_DegToRad(30));
    // These near checks tie the helper to hand-worked trigonometry, so a helper that drifted along
    // with the engine would still be caught.
    EXPECT_NEAR(Chip(10).v[0].x, 100 + z30, 1e-9);
    EXPECT_NEAR(Chip(10).v[0].y, y30 + 10, 1e-9);
    EXPECT_NEAR(Chip(10).v[0].z, -50 - 12, 1e-9);
    // The composed chip keeps its slot number.
    EXPECT_EQ(Chip(10).no, 10);
    EXPECT_EQ(c->lpchip[0].v[0].x, 1.0) << "the layer's own chips stay in its coordinates";
}

// The master layer's own shift, rotation and scale place every layer below it, at any depth,
// and moving the master alone moves them all at the next calculation.
TEST_F(LayerCase, TheMastersPlacementReachesEveryDescendant) {
    // Each layer holds one chip, in slot 20, 21 or 22; only B has a placement of its own.
    tagKRNL* a = WithChips(master, "A", 20, 1, V(1, 2, 3));
    tagKRNL* b = WithChips(a, "B", 21, 1, V(-4, 5, 6));
    tagKRNL* c = WithChips(b, "C", 22, 1, V(7, -8, 9));
    const tagKRN3D one = V(1, 1, 1), none = V(0, 0, 0);
    const tagKRN3D bShift = V(0, 3, 0);
    KRNL_AbsMoveLayer(b, &bShift, &none, &one);
    struct Move {
        const char* what;
        tagKRN3D shift, rotate, scale;
    };
    const Move moves[] = {
        {"shift, rotation and scale", V(100, -20, 5), V(10, 45, 30), V(2, 0.5, 3)},
        {"moved again", V(-7, 0, 1), V(0, 0, 90), V(1, 1, 1)},
    };
    // Each move is absolute, so the second entry replaces the first rather than adding to it, and
    // the expectation uses only the current move.
    for (const Move& m : moves) {
        KRNL_AbsMoveLayer(master, &m.shift, &m.rotate, &m.scale);
        KRNL_CalcLayerEx(master, 0);
        struct Below {
            tagKRNL* layer;
            int slot;
            std::vector<tagKRN3D> shifts;  // the placements between it and the master
        };
        // C lists B's shift too because it sits below B; A sits directly under the master and has
        // no placement in between.
        const Below below[] = {{a, 20, {}}, {b, 21, {bShift}}, {c, 22, {bShift}}};
        for (const Below& l : below) {
            for (int k = 0; k < 3; ++k) {
                tagKRN3D want = l.layer->lpchip[0].v[k];
                // The placements in between are pure shifts, so they go through the helper with no
                // rotation and unit scale before the master's move is applied.
                for (const tagKRN3D& sh : l.shifts) want = Place(want, sh, none, one);
                want = Place(want, m.shift, m.rotate, m.scale);
                EXPECT_NEAR(Chip(l.slot).v[k].x, want.x, 1e-9) << m.what << ", " << l.layer->name;
                EXPECT_NEAR(Chip(l.slot).v[k].y, want.y, 1e-9) << m.what << ", " << l.layer->name;
                EXPECT_NEAR(Chip(l.slot).v[k].z, want.z, 1e-9) << m.what << ", " << l.layer->name;
            }
        }
    }
}

// The calculation reports how many layers it composed and skips layers whose placement did not
// change; a painted mark in the chip array shows which slots were rewritten.
TEST_F(LayerCase, OnlyChangedLayersAreRecalculated) {
    tagKRNL* group = KRNL_CreateLayer(master, "Group");
    tagKRN3D shift = V(0, 0, 100);
    KRNL_AbsMoveLayer(group, &shift, nullptr, nullptr);
    tagKRNL* kids[3];
    for (int i = 0; i < 3; ++i) {
        // The names are P, Q and R, each a single letter ended by the zero byte.
        char name[8] = {char('P' + i), 0};
        // The children take four slots each, starting at 0, 4 and 8, with their vertices offset by
        // 0, 10 or 20 in x.
        kids[i] = WithChips(group, name, i * 4, 4, V(i * 10, 0, 0));
    }
    // The count is 3, one per child holding chips; Group itself holds none.
    EXPECT_EQ(KRNL_CalcLayerEx(master, 0), 3) << "the first calculation composes every layer";
    // Slot 4 is the second child's first chip, lifted by Group's z shift of 100.
    EXPECT_EQ(Chip(4).v[0].z, 100.0);
    EXPECT_EQ(KRNL_CalcLayerEx(master, 0), 0) << "nothing changed";

    Chip(0).red = 77;  // a mark that a recalculation of the first child would overwrite
    tagKRN3D up = V(0, 5, 0);
    // A relative move of the middle child only, by 5 in y.
    KRNL_RelMoveLayer(kids[1], &up, nullptr, nullptr);
    EXPECT_EQ(KRNL_CalcLayerEx(master, 0), 1);
    EXPECT_EQ(Chip(0).red, 77) << "an unchanged sibling is left alone";
    EXPECT_EQ(Chip(4).v[0].y, 5.0);
    // The moved child's powercount and Group's childrecalc entries record that only the second
    // child was recalculated on this pass.
    EXPECT_EQ(kids[1]->powercount, 1);
    EXPECT_EQ(group->childrecalc[0], 0);
    EXPECT_EQ(group->childrecalc[1], 1);

    tagKRN3D zero = V(0, 0, 0);
    // Group returns to a zero shift. The calculation then reports 0 composed layers yet still
    // rewrites its children's slots, as the next checks show: slot 0 is back at z 0 and its red of
    // 77 is replaced by 255.
    KRNL_AbsMoveLayer(group, &zero, nullptr, nullptr);
    EXPECT_EQ(KRNL_CalcLayerEx(master, 0), 0) << "no ancestor placement to apply";
    EXPECT_EQ(Chip(0).v[0].z, 0.0) << "a parent back at the identity takes its children along";
    EXPECT_EQ(Chip(0).red, 255);
}

// Switching A off must hide its own chips in slots 0 and 1 and its child B's chip in slot 2 too.
TEST_F(LayerCase, HiddenLayersChipsGetTheHiddenBit) {
    tagKRNL* a = WithChips(master, "A", 0, 2);
    WithChips(a, "B", 2, 1);
    struct Case {
        INT_PTR value;
        int want;
    } cases[] = {{0, 3}, {1, 1}, {-9, 3}, {9, 1}, {2, 3}, {1, 1}};
    for (const auto& c : cases) {
        KRNL_RecallFunction(KRNLOP_SWITCH, a, 0, c.value, 0);
        KRNL_CalcLayerEx(master, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Chip(i).mode, c.want) << "switch " << c.value << " slot " << i;
    }
}

// A holds slots 100 to 102, B holds 50 and 51, and C holds 10 to 13; Empty has no chips and must
// take no numbers.
TEST_F(LayerCase, RenumberingReturnsTheTotal) {
    tagKRNL* a = WithChips(master, "A", 100, 3);
    tagKRNL* b = WithChips(a, "B", 50, 2);
    KRNL_CreateLayer(a, "Empty");
    tagKRNL* c = WithChips(master, "C", 10, 4);
    KRNL_CalcLayerEx(master, 0);
    // Renumbering walks parent first, then children in order, packing chips from slot 0: A gets 0
    // to 2, B 3 to 4, Empty none and C 5 to 8. The total is therefore 3 + 2 + 4 = 9.
    EXPECT_EQ(KRNL_RecallFunction(KRNLOP_RENUMBER, master, 0, 0, 0), 9);
    EXPECT_EQ(a->no, 0);
    EXPECT_EQ(b->no, 3);
    EXPECT_EQ(c->no, 5);
    // Slot 100 is A's old first slot; it is freed rather than left showing a stale chip.
    EXPECT_EQ(Chip(100).mode, KRNCHIP_FREE) << "old slots are cleared";
    KRNL_CalcLayerEx(master, 0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Chip(i).mode, KRNCHIP_SHOW) << "slot " << i;
        EXPECT_EQ(Chip(i).no, i);
    }
    // B has no placement, so its first chip at slot 3 keeps its own x.
    EXPECT_EQ(Chip(3).v[0].x, b->lpchip[0].v[0].x);
}

TEST_F(LayerCase, BillboardChipsTurnToFaceTheCamera) {
    // A chip facing +z, the camera on the +x side of its centre.
    tagKRNL* l = KRNL_CreateLayer(master, "Sign");
    // The centre is (0, 2/3, 0) and the normal is +z. With the camera at x 50, z 0, the turn is
    // the normal's angle of 90 degrees minus the eye direction's 0, a quarter turn about y. Vertex
    // 0, offset (1, -2/3, 0) from the centre, ends at z -1, and the normal ends along +x.
    tagKRNCHIP chip = krnltest::Triangle(V(1, 0, 0), V(0, 2, 0), V(-1, 0, 0));
    ASSERT_NEAR(chip.normal.z, 1.0, 1e-12);
    KRN_SetChip(krn, 0, &chip);
    KRNL_CaptureLayer(l, 0, 1);
    // The fourth argument 1 switches billboarding on for layer l.
    KRNL_RecallFunction(KRNLOP_BILLBOARD, l, 0, 1, 0);
    // Only x and z of the viewpoint steer the turn; the z here is zero.
    krn->camera[2].viewpoint = V(50, 30, 2.0 / 3.0 * 0);
    // The second argument matches the camera index set just above.
    KRNL_CalcLayerEx(master, 2);
    tagKRN3D n;
    KRN_FaceNormal3D(&n, &Chip(0).v[0], &Chip(0).v[1], &Chip(0).v[2]);
    EXPECT_NEAR(n.x, 1.0, 1e-9) << "the turned triangle faces the camera";
    EXPECT_NEAR(n.z, 0.0, 1e-9);
    EXPECT_NEAR(Chip(0).v[1].y, 2.0, 1e-12) << "turned about the vertical axis";
    double cx = (Chip(0).v[0].x + Chip(0).v[1].x + Chip(0).v[2].x) / 3;
    EXPECT_NEAR(cx, 0.0, 1e-12) << "about its centre";
    EXPECT_NEAR(Chip(0).v[0].z, -1.0, 1e-9);

    // Every billboard chip turns, also past the first thousand.
    tagKRNL* many = KRNL_CreateLayer(master, "Many");
    // 1500 copies of the same chip fill slots 10 to 1509.
    for (int i = 0; i < 1500; ++i) KRN_SetChip(krn, 10 + i, &chip);
    KRNL_CaptureLayer(many, 10, 1500);
    // Billboarding is set directly through the field rather than through the recall call.
    many->billboard = 1;
    KRNL_CalcLayerEx(master, 2);
    // The checked slots are the first, the last of the first thousand, the first beyond it, and
    // the last.
    for (int slot : {10, 1009, 1010, 1509}) {
        KRN_FaceNormal3D(&n, &Chip(slot).v[0], &Chip(slot).v[1], &Chip(slot).v[2]);
        EXPECT_NEAR(n.x, 1.0, 1e-9) << "slot " << slot;
    }
}

// Grouping folds a subtree into one layer with its chips in one run. It either takes the placement
// into the chips (flag 1) or keeps it on the layer (flag 0); world positions must not move in
// either case.
TEST_F(LayerCase, GroupingInWorldAndLocalFrames) {
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag ? "world frame" : "local frame");
        tagKRNL* g = KRNL_CreateLayer(master, "Group");
        tagKRN3D gs = V(10, 0, 0), gr = V(0, 90, 0);
        KRNL_AbsMoveLayer(g, &gs, &gr, nullptr);
        // A's chips sit in 20 and 21, B's in 22 to 24 and C's, under B, in 25: six slots in all.
        tagKRNL* a = WithChips(g, "A", 20, 2, V(1, 2, 3));
        tagKRN3D as = V(0, 5, 0);
        KRNL_AbsMoveLayer(a, &as, nullptr, nullptr);
        tagKRNL* b = WithChips(g, "B", 22, 3, V(-4, 0, 1));
        WithChips(b, "C", 25, 1, V(7, 7, 7));
        KRNL_CalcLayerEx(master, 0);
        // These are the world vertices of slots 20 to 25 before grouping, to compare against
        // afterwards.
        std::vector<tagKRNCHIP> before(chips_.begin() + 20, chips_.begin() + 26);

        // Grouping returns 1 on success; afterwards g has no children and owns the six chips
        // starting at slot 20.
        ASSERT_EQ(KRNL_GroupLayer(g, flag), 1);
        EXPECT_EQ(g->layer, 0);
        EXPECT_EQ(g->no, 20);
        EXPECT_EQ(g->count, 6);
        EXPECT_EQ(g->shift.x, flag ? 0.0 : 10.0) << "the placement is taken into the chips or kept";
        KRNL_CalcLayerEx(master, 0);
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(Chip(20 + i).v[k].x, before[size_t(i)].v[k].x, 1e-9) << "chip " << i;
                EXPECT_NEAR(Chip(20 + i).v[k].y, before[size_t(i)].v[k].y, 1e-9) << "chip " << i;
                EXPECT_NEAR(Chip(20 + i).v[k].z, before[size_t(i)].v[k].z, 1e-9) << "chip " << i;
            }
        // Deleting g with its chips frees slots 20 to 25 and the name for the next frame.
        KRNL_DeleteLayer(g, 1);
    }
    tagKRNL* empty = KRNL_CreateLayer(master, "Empty");
    KRNL_CreateLayer(empty, "Child");
    // Grouping a subtree with no chips returns 0.
    EXPECT_EQ(KRNL_GroupLayer(empty, 1), 0) << "a subtree without chips";
}

// The calculation's numbers are the engine's: each placement, the layer's own and then its
// ancestors' nearest first, is the engine's scale, fast rotation (in the engine-wide axis
// order) and shift of every vertex and normal, a billboard's
// turn is the engine's fast rotation by (0, turn, 0) in the order Y, X about the chip's centre,
// bit for bit, signed zeros and all.
namespace exact {

// Mirrors one placement step as the engine does it. Each step is skipped when it is the identity,
// and rotation is also skipped when the table's bm is zero. Only vertices are scaled and shifted,
// while the face normal and vertex normals are just rotated. Skipping the zero shift matters bit
// for bit: -0.0 + 0.0 yields +0.0, so adding it would lose a negative zero.
void PlaceLikeTheEngine(tagKRNCHIP& c, const tagKRN3D& shift, const tagKRN3D& rotate,
                        const tagKRN3D& scale, const char* order) {
    tagKRNFFR ffr;
    KRN_MakeFastRotate3D(&ffr, &rotate, order);
    if (!(scale.x == 1 && scale.y == 1 && scale.z == 1))
        for (auto& v : c.v) KRN_Mul3D(&v, &v, &scale);
    if (!(rotate.x == 0 && rotate.y == 0 && rotate.z == 0) && ffr.bm) {
        for (auto& v : c.v) KRN_FastRotate3D(&v, &v, &ffr);
        KRN_FastRotate3D(&c.normal, &c.normal, &ffr);
        for (auto& n : c.n) KRN_FastRotate3D(&n, &n, &ffr);
    }
    if (!(shift.x == 0 && shift.y == 0 && shift.z == 0))
        for (auto& v : c.v) KRN_Add3D(&v, &v, &shift);
}

// Gives the angle of (x, z) from +x towards +z in [0, 2π), taken from the asin of |z|/r and the
// quadrant. For example, (0, 1) gives π/2 and (-1, -1) gives π + π/4. A zero or NaN length gives
// 0.
double Angle(double x, double z) {
    const double r = std::sqrt(x * x + z * z);
    if (!(r > 0.0)) return 0.0;
    const double a = std::asin(std::fabs(z) / r);
    const double pi = KRN_Pie();
    if (x >= 0) return z >= 0 ? a : 2 * pi - a;
    return z >= 0 ? pi - a : pi + a;
}

// `turns`: the chip's mode asks for the turn; else it turns by zero degrees.
void TurnLikeTheEngine(tagKRNCHIP& chip, const tagKRN3D& eye, bool turns = true) {
    // Turns the chip about its vertex centroid by the face normal's angle minus the angle of the
    // eye seen from that centroid, so the normal ends up pointing at the eye in x and z. The face
    // normal is first recomputed from the placed vertices, and the rotation is built in order Y, X
    // with only a y angle. With turns false, the normal is still recomputed and a zero-degree turn
    // is still applied.
    tagKRN3D c;
    KRN_Set3D(&c, (chip.v[0].x + chip.v[1].x + chip.v[2].x) * (1.0 / 3.0),
              (chip.v[0].y + chip.v[1].y + chip.v[2].y) * (1.0 / 3.0),
              (chip.v[0].z + chip.v[1].z + chip.v[2].z) * (1.0 / 3.0), 0);
    KRN_FaceNormal3D(&chip.normal, &chip.v[0], &chip.v[1], &chip.v[2]);
    const double turn =
        turns ? Angle(chip.normal.x, chip.normal.z) - Angle(eye.x - c.x, eye.z - c.z) : 0.0;
    tagKRN3D angles = {0, KRN_RadToDeg(turn), 0, 0};
    tagKRNFFR ffr;
    KRN_MakeFastRotate3D(&ffr, &angles, "YX");
    for (auto& v : chip.v) {
        tagKRN3D d;
        KRN_Sub3D(&d, &v, &c);
        KRN_FastRotate3D(&d, &d, &ffr);
        KRN_Add3D(&v, &d, &c);
    }
}

// Compares the raw bytes of x, y and z only, so the fourth member is ignored and -0.0 differs from
// 0.0, which == would treat as equal.
bool SameBits(const tagKRN3D& a, const tagKRN3D& b) {
    return std::memcmp(&a.x, &b.x, 3 * sizeof(double)) == 0;
}

}  // namespace exact

// Every mix of axis order, signed zeros, huge and tiny values, negative scale and angles past 360
// must match the reference helpers bit for bit.
TEST_F(LayerCase, PlacementsAndBillboardsRepeatTheEnginesArithmetic) {
    struct Case {
        const char* order;
        tagKRN3D parentShift, parentRotate, parentScale, shift, rotate, scale, eye;
    };
    const Case cases[] = {
        {"ZXY", V(100, 0, -50), V(0, 90, 0), V(1, 1, 1), V(0, 10, 0), V(30, 0, 0), V(2, 2, 2),
         V(40, 5, 300)},
        {"XYZ", V(-0.0, 3, 0), V(12.5, -33, 170), V(0.5, 3, -1), V(5, -0.0, 1e6), V(0, 0, -45),
         V(1, 3, 1), V(-7, 0, -0.0)},
        {"YX", V(0, 0, 0), V(-0.0, 250, 0), V(1, 1, 1), V(1e-300, 0, -2), V(89.9, 0.1, 0),
         V(-2, 1, 1), V(0, 100, 0)},
        {"Z", V(3, 3, 3), V(0, 0, 361), V(1, -0.0, 1), V(0, 0, 0), V(0, 0, 0), V(1, 1, 1),
         V(1e8, -1, 1e-8)},
    };
    const tagKRN3D corners[][3] = {
        {V(1, 0, 0), V(0, 2, 0), V(-1, 0, 0)},
        {V(-0.0, -0.0, 0), V(0.25, -3, -0.0), V(-0.0, 1e-3, 7)},
        {V(-1e5, 4, 3), V(2, -1e-7, -9), V(0.1, 0.2, -0.3)},
    };
    for (const Case& c : cases) {
        char old[4];
        // Sets the engine-wide rotation order for this case and keeps the previous one in old,
        // which is restored at the end of the loop.
        KRN_DefineRotate3D(c.order, old);
        const int base = 100;
        // Two placed levels above the chips: each chip goes through both in one pass.
        tagKRNL* grand = KRNL_CreateLayer(master, "Grand");
        const tagKRN3D grandShift = V(7, -3, 2), grandRotate = V(10, -20, 30),
                       grandScale = V(1, 1, 1.5);
        KRNL_AbsMoveLayer(grand, &grandShift, &grandRotate, &grandScale);
        tagKRNL* parent = KRNL_CreateLayer(grand, "Parent");
        tagKRNL* child = KRNL_CreateLayer(parent, "Child");
        tagKRNL* board = KRNL_CreateLayer(parent, "Board");
        // These are unplaced copies of the six chips; the expectations are rebuilt from them on
        // every pass.
        std::vector<tagKRNCHIP> own;
        for (int i = 0; i < 6; ++i) {
            const tagKRN3D* t = corners[i % 3];
            tagKRNCHIP chip = krnltest::Triangle(t[0], t[1], t[2]);
            // Vertex normals of their own, so that each is turned on its own.
            for (int k = 0; k < 3; ++k) chip.n[k] = V(0.3 * k - 0.0, -0.0, 1.0 - 0.1 * i);
            KRN_SetChip(krn, base + i, &chip);
            own.push_back(chip);
        }
        // Child takes slots 100 to 102 and Board takes 103 to 105; both share the same placement
        // under Parent.
        KRNL_CaptureLayer(child, base, 3);
        KRNL_CaptureLayer(board, base + 3, 3);
        KRNL_RecallFunction(KRNLOP_BILLBOARD, board, 0, 1, 0);
        KRNL_AbsMoveLayer(parent, &c.parentShift, &c.parentRotate, &c.parentScale);
        KRNL_AbsMoveLayer(child, &c.shift, &c.rotate, &c.scale);
        KRNL_AbsMoveLayer(board, &c.shift, &c.rotate, &c.scale);
        // Camera 1 pairs with the argument 1 of the calculation below.
        krn->camera[1].viewpoint = c.eye;
        // Twice: the second calculation places only what the first left to do again.
        for (int pass = 0; pass < 2; ++pass) {
            KRNL_CalcLayerEx(master, 1);
            for (int i = 0; i < 6; ++i) {
                // Starting from the own chip on each pass means a second pass that compounded
                // placements onto already-placed chips would fail.
                tagKRNCHIP want = own[size_t(i)];
                exact::PlaceLikeTheEngine(want, c.shift, c.rotate, c.scale, c.order);
                exact::PlaceLikeTheEngine(want, c.parentShift, c.parentRotate, c.parentScale,
                                          c.order);
                exact::PlaceLikeTheEngine(want, grandShift, grandRotate, grandScale, c.order);
                // Only Board's chips, indices 3 to 5, are turned, and only after all placements.
                if (i >= 3) exact::TurnLikeTheEngine(want, c.eye);
                const tagKRNCHIP& got = Chip(base + i);
                const std::string what = std::string("order ") + c.order + ", chip " +
                                         std::to_string(i) + ", pass " + std::to_string(pass);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_TRUE(exact::SameBits(got.v[k], want.v[k])) << what << ", vertex " << k;
                    EXPECT_TRUE(exact::SameBits(got.n[k], want.n[k])) << what << ", normal " << k;
                }
                EXPECT_TRUE(exact::SameBits(got.normal, want.normal)) << what;
            }
        }
        // Deleting Grand with its chips frees slots 100 to 105 before the next order.
        KRNL_DeleteLayer(grand, 1);
        KRN_DefineRotate3D(old, nullptr);
    }
}

// A billboard's turn is worked out again whenever one of its inputs changes: the eye's x or z,
// the placed vertices (by the layer's own placement, its parent's or its own chips) or the
// chip's mode; while they repeat, the turned chip repeats bit for bit.
TEST_F(LayerCase, BillboardTurnsFollowEveryChangedInput) {
    // The board hangs under a parent that turns it 30 degrees about y, so the turn's inputs depend
    // on both placements.
    tagKRNL* parent = KRNL_CreateLayer(master, "Parent");
    tagKRNL* board = KRNL_CreateLayer(parent, "Board");
    const int slot = 300;
    tagKRNCHIP chip = krnltest::Triangle(V(1, 0, 0.5), V(0, 2, 0), V(-1, 0, -0.25));
    KRN_SetChip(krn, slot, &chip);
    KRNL_CaptureLayer(board, slot, 1);
    KRNL_RecallFunction(KRNLOP_BILLBOARD, board, 0, 1, 0);
    tagKRN3D parentShift = V(10, 0, -5), parentTurn = V(0, 30, 0), boardShift = V(2, 1, 0);
    const tagKRN3D one = V(1, 1, 1), none = V(0, 0, 0);
    KRNL_AbsMoveLayer(parent, &parentShift, &parentTurn, &one);
    KRNL_AbsMoveLayer(board, &boardShift, &none, &one);
    // This is a reference into camera 1's viewpoint, so the step functions change the engine's eye
    // directly.
    tagKRN3D& eye = krn->camera[1].viewpoint;
    eye = V(40, 5, 300);

    struct Step {
        const char* what;
        void (*change)(tagKRN3D& eye, tagKRNL* parent, tagKRNL* board, tagKRN3D& parentShift,
                       tagKRN3D& parentTurn, tagKRN3D& boardShift);
        bool turns;  // the chip's mode asks for the turn
    };
    // Each step changes one input, and the expectation is rebuilt from scratch. The y-only eye
    // change must leave the turn alone because Angle reads only x and z. Setting mode bit 4 stops
    // the turn, and clearing it brings the turn back.
    const Step steps[] = {
        {"the first calculation", [](auto&, auto, auto, auto&, auto&, auto&) {}, true},
        {"the same inputs again", [](auto&, auto, auto, auto&, auto&, auto&) {}, true},
        {"the eye's x", [](tagKRN3D& e, auto, auto, auto&, auto&, auto&) { e.x = -60; }, true},
        {"the eye's z", [](tagKRN3D& e, auto, auto, auto&, auto&, auto&) { e.z = -300; }, true},
        {"the eye's y alone", [](tagKRN3D& e, auto, auto, auto&, auto&, auto&) { e.y = 900; },
         true},
        {"the board's shift",
         [](auto&, auto, tagKRNL* b, auto&, auto&, tagKRN3D& bs) {
             bs = V(-7, 3, 4);
             const tagKRN3D o = V(1, 1, 1), z = V(0, 0, 0);
             KRNL_AbsMoveLayer(b, &bs, &z, &o);
         },
         true},
        {"the parent's turn",
         [](auto&, tagKRNL* p, auto, tagKRN3D& ps, tagKRN3D& pt, auto&) {
             pt = V(0, -75, 0);
             const tagKRN3D o = V(1, 1, 1);
             KRNL_AbsMoveLayer(p, &ps, &pt, &o);
         },
         true},
        {"the board's own chip",
         [](auto&, auto, tagKRNL* b, auto&, auto&, auto&) { b->lpchip[0].v[1].y = 3.5; }, true},
        {"the chip's mode",
         [](auto&, auto, tagKRNL* b, auto&, auto&, auto&) { b->lpchip[0].mode |= 4; }, false},
        {"the mode back",
         [](auto&, auto, tagKRNL* b, auto&, auto&, auto&) { b->lpchip[0].mode &= ~4; }, true},
    };
    for (const Step& step : steps) {
        // Changes that move a layer go through AbsMoveLayer; the own-chip edit writes straight
        // into the board's chip copy.
        step.change(eye, parent, board, parentShift, parentTurn, boardShift);
        KRNL_CalcLayerEx(master, 1);
        // The expectation follows the same path as the engine: the own chip, then the board's
        // shift, then the parent's shift and turn, then the billboard turn.
        tagKRNCHIP want = board->lpchip[0];
        exact::PlaceLikeTheEngine(want, boardShift, none, one, "ZXY");
        exact::PlaceLikeTheEngine(want, parentShift, parentTurn, one, "ZXY");
        exact::TurnLikeTheEngine(want, eye, step.turns);
        const tagKRNCHIP& got = Chip(slot);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(exact::SameBits(got.v[k], want.v[k])) << step.what << ", vertex " << k;
        EXPECT_TRUE(exact::SameBits(got.normal, want.normal)) << step.what;
    }
}

}  // namespace
