// One frame of every build of the transform and lighting drivers over a ground of 11,308 chips
// (split at the near plane, dropped by the far limit, culled, clipped, fogged, lit by ambient,
// directional and point lights, flat and smooth, with unshaded, fog-free, see-through and
// textured chips among them), and over two harder frames, summed into one checksum per build,
// shading and frame. The sums were taken from the drivers before they were reworked for speed:
// every output bit must repeat.
#include <cmath>
#include <cstddef>

#include "driver_rig.h"

namespace {

constexpr int kChips = 11308;

tagKRN3D V(double x, double y, double z) { return tagKRN3D{x, y, z, 0.0}; }

// The ground as the game shows it, and three harder frames: the camera turned about every axis,
// scaled, near the ground and with a short far limit and fog; an output list that is the scene
// array itself; and one that overlaps it a part of a chip away (each stage then reads what it
// has just written, in its order).
enum class Shot { Ground, Tilted, OneArray, Overlapping };

struct Frame {
    std::unique_ptr<tagKRN> krn{new tagKRN};
    std::vector<tagKRNCHIP> chips, calc, shared;

    explicit Frame(DWORD accwork, Shot shot = Shot::Ground) : chips(kChips), calc(kChips) {
        std::memset(krn.get(), 0, sizeof(tagKRN));
        std::memset(chips.data(), 0, chips.size() * sizeof(tagKRNCHIP));
        std::memset(calc.data(), 0, calc.size() * sizeof(tagKRNCHIP));
        krn->chipmax = kChips;
        krn->lpchip = chips.data();
        krn->lpcalc = calc.data();
        krn->accwork = accwork;
        const int cols = 74;
        for (int i = 0; i < kChips; ++i) {
            const int tile = i / 2, col = tile % cols, row = tile / cols;
            const double x0 = -740.0 + 20.0 * col, z0 = -10.0 + 20.0 * row;
            const double y0 = 3.0 * ((i * 7) % 5);  // an uneven ground
            tagKRN3D a = V(x0, y0, z0), b = V(x0, 0, z0 + 20), c = V(x0 + 20, 0, z0),
                     d = V(x0 + 20, y0, z0 + 20);
            tagKRNCHIP& ch = chips[(size_t)i];
            ch.mode = KRNCHIP_SHOW;
            ch.no = i;
            ch.v[0] = a;
            ch.v[1] = i % 2 ? d : b;
            ch.v[2] = i % 2 ? c : d;
            ch.normal = V(0.05 * (i % 3), 1, -0.05 * (i % 4));
            for (int k = 0; k < 3; ++k) {
                ch.n[k] = V(0.1 * ((i + k) % 3 - 1), 1, 0.07 * ((i + 2 * k) % 5 - 2));
                ch.r[k] = 40 + (i * 7 + k) % 200;
                ch.g[k] = 60 + (i * 5 + k) % 180;
                ch.b[k] = 30 + (i * 3 + k) % 120;
                ch.x[k] = 0.25 * k + 0.001 * i;
                ch.y[k] = 0.5 * k;
            }
            ch.red = ch.r[0];
            ch.green = ch.g[0];
            ch.blue = ch.b[0];
            ch.trans = (i * 37) % 300 - 20;
            if (i % 3 == 0) ch.htex = 0x1000 + i;
            ch.flags = KRNCHIP_SMOOTH | ((i % 5) ? 0 : KRNCHIP_TWOSIDED) |
                       ((i % 7) ? 0 : KRNCHIP_UNSHADED) | ((i % 11) ? 0 : KRNCHIP_NOFOG) |
                       ((i % 13) ? 0 : KRNCHIP_THROUGH) | ((i % 17) ? 0 : KRNCHIP_NOFAR);
            if (i % 97 == 0) ch.mode = KRNCHIP_SHOW | 2;  // hidden
        }
        tagKRNCAMERA& cam = krn->camera[0];
        cam.viewpoint = V(15, 30, 5);
        cam.rotate = V(-8, 3, 1);
        cam.scale = V(1, 1, 1);
        cam.zoom = 35.0;
        cam.viewlimit = 1.0;
        tagKRNVIEW& view = krn->view[0];
        view.xsize = view.cxsize = 640;
        view.ysize = view.cysize = 480;
        view.xoffset = 7;
        krn->distance = 2500.0;
        krn->top = 1200.0;
        krn->bottom = 2500.0;
        krn->throughdistance = 300.0;
        krn->throughrate = 77;
        krn->red = 120;
        krn->green = 160;
        krn->blue = 220;
        krn->light[0].mode = 1;
        krn->light[0].red = krn->light[0].green = krn->light[0].blue = 90;
        krn->light[1].mode = 2;
        krn->light[1].red = krn->light[1].green = krn->light[1].blue = 200;
        KRN_Normal3D(&krn->light[1].normal, 0.3, 1.0, -0.2);
        krn->light[2].mode = 4;
        krn->light[2].red = 255;
        krn->light[2].green = 200;
        krn->light[2].blue = 100;
        krn->light[2].pos = V(0, 20, 200);
        krn->light[2].range = 300.0;
        krn->light[4].mode = 4;  // a point light without reach adds nothing
        krn->light[4].red = 255;
        krn->light[6].mode = 2;
        krn->light[6].red = 40;
        krn->light[6].green = 10;
        krn->light[6].blue = 70;
        KRN_Normal3D(&krn->light[6].normal, -0.5, 0.2, 0.7);
        krn->light[7].mode = 4;
        krn->light[7].red = krn->light[7].green = krn->light[7].blue = 120;
        krn->light[7].pos = V(-300, 10, 600);
        krn->light[7].range = 450.0;
        if (shot == Shot::Tilted) {
            cam.viewpoint = V(-20, 6, 300);
            cam.rotate = V(-25, 140, 12);
            cam.scale = V(1.5, 0.75, 1.25);
            cam.zoom = 20.0;
            krn->distance = 900.0;
            krn->top = 150.0;
            krn->bottom = 700.0;
        } else if (shot == Shot::OneArray) {
            krn->lpcalc = chips.data();
        } else if (shot == Shot::Overlapping) {
            shared.resize(kChips + 1);
            auto* scene = reinterpret_cast<tagKRNCHIP*>(reinterpret_cast<char*>(shared.data()) +
                                                        offsetof(tagKRNCHIP, n));
            std::memcpy(static_cast<void*>(scene), chips.data(), kChips * sizeof(tagKRNCHIP));
            krn->lpchip = scene;
            krn->lpcalc = shared.data();
        }
    }
};

uint64_t Fnv(uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
    return h;
}

struct Case {
    const char* drv;
    const char* lgt;
    DWORD accwork;
    uint64_t want;
    Shot shot = Shot::Ground;
    int chipsOut = 3543;
};
const Case kCases[] = {
    {"drv_pasu.dll", "lgt_pasu.dll", 0, 0x201af2342febf964ull},
    {"drv_pasu.dll", "lgt_pasu.dll", 1, 0x35bd838d406b483bull},
    {"drv_quil.dll", "lgt_quil.dll", 0, 0xa2fc0d818abe2854ull},
    {"drv_quil.dll", "lgt_quil.dll", 1, 0x59bd788b88b5f8a0ull},
    {"drv_nodo.dll", "lgt_nodo.dll", 0, 0xf027a1dbaba487b3ull},
    {"drv_nodo.dll", "lgt_nodo.dll", 1, 0xedb9433177b59264ull},
    {"drv_pasu.dll", "lgt_pasu.dll", 0, 0x8e0fda98fe30b2faull, Shot::Tilted, 539},
    {"drv_pasu.dll", "lgt_pasu.dll", 1, 0x7ecae0507125f685ull, Shot::Tilted, 539},
    {"drv_quil.dll", "lgt_quil.dll", 1, 0xfa88b72af2f31747ull, Shot::Tilted, 539},
    {"drv_nodo.dll", "lgt_nodo.dll", 1, 0x1acfed02faaddda6ull, Shot::Tilted, 535},
    {"drv_pasu.dll", "lgt_pasu.dll", 1, 0x569c38409e14f90aull, Shot::OneArray, 3543},
    {"drv_quil.dll", "lgt_quil.dll", 0, 0x37cc9b9abc597d14ull, Shot::OneArray, 3543},
    {"drv_nodo.dll", "lgt_nodo.dll", 1, 0xd7b521f0fb638f4dull, Shot::OneArray, 3543},
    {"drv_pasu.dll", "lgt_pasu.dll", 0, 0x454264e815a91d40ull, Shot::Overlapping, 3543},
    {"drv_pasu.dll", "lgt_pasu.dll", 1, 0x6b9a858298554602ull, Shot::Overlapping, 3543},
    {"drv_quil.dll", "lgt_quil.dll", 1, 0x4dffb5555ccfe239ull, Shot::Overlapping, 3543},
};

uint64_t Hash(const tagKRN* krn);

// The three stages of one frame, called on their own (an empty `task` word) or as the engine
// calls them within its frame (the word marks the stages still to come and `lgtlib` names the
// lighting driver: a view stage followed by the perspective stage may project as it lists, and
// hand the chips it keeps to the lighting driver as it writes them), with `change` made to the
// record between the view and the perspective stage, the view stage on camera 0 and the
// perspective stage on `camera`. Hashes what the raster driver reads.
uint64_t RunFrame(const drvtest::Transform& t, const drvtest::Lighting& l, tagKRN* krn, bool engine,
                  int view = 0, void (*change)(tagKRN*) = nullptr, int camera = 0) {
    krn->task = engine ? KRNTASK_VIEW | KRNTASK_PERSPECTIVE | KRNTASK_LIGHT | KRNTASK_RASTER : 0;
    krn->lgtlib = engine ? l.lib : nullptr;
    t.view(nullptr, 1);
    EXPECT_TRUE(t.view(krn, 0));
    if (engine) krn->task &= ~KRNTASK_VIEW;
    if (change) change(krn);
    EXPECT_TRUE(t.perspective(krn, view, camera));
    if (engine) krn->task &= ~KRNTASK_PERSPECTIVE;
    EXPECT_TRUE(l.bright(krn, 0));
    krn->task = 0;
    return Hash(krn);
}

uint64_t Hash(const tagKRN* krn) {
    uint64_t h = 0xCBF29CE484222325ull;
    h = Fnv(h, &krn->calc, sizeof krn->calc);
    h = Fnv(h, krn->lpcalc, size_t(krn->calc) * sizeof(tagKRNCHIP));
    h = Fnv(h, &krn->zbufmin, sizeof krn->zbufmin);
    h = Fnv(h, &krn->zbufmax, sizeof krn->zbufmax);
    h = Fnv(h, &krn->tbufmax, sizeof krn->tbufmax);
    return h;
}

TEST(DriverFrames, EveryBuildRepeatsItsOutputBitForBit) {
    for (const Case& c : kCases) {
        const drvtest::Transform t = drvtest::LoadTransform(c.drv);
        const drvtest::Lighting l = drvtest::LoadLighting(c.lgt);
        ASSERT_TRUE(t.view && t.perspective && l.bright) << c.drv;
        for (const bool engine : {false, true}) {
            Frame f(c.accwork, c.shot);
            const uint64_t h = RunFrame(t, l, f.krn.get(), engine);
            const std::string what = std::string(c.drv) + " and " + c.lgt + ", accwork " +
                                     std::to_string(c.accwork) + ", shot " +
                                     std::to_string(int(c.shot)) +
                                     (engine ? ", within the engine's frame" : ", stage by stage");
            EXPECT_EQ(f.krn->calc, c.chipsOut) << what;
            EXPECT_EQ(h, c.want) << what;
        }
    }
}

// Within the engine's frame the view stage projects through the view its record's camera last
// projected with (view 0 at first) and lights with the record as it finds it; a frame through
// another view, or a record changed between the stages, must still give the chips of the
// stages called one by one.
TEST(DriverFrames, AnotherViewOrAChangeBetweenTheStagesGivesTheSameChips) {
    struct Step {
        const char* what;
        int view;
        void (*change)(tagKRN*);  // between the view and the perspective stage, or null
    };
    const Step steps[] = {
        {"view 1 where view 0 was guessed", 1, nullptr},
        {"view 1 again, now guessed", 1, nullptr},
        {"back to view 0", 0, nullptr},
        {"the see-through distance changed", 0, [](tagKRN* k) { k->throughdistance = 900.0; }},
        {"view 0 moved", 0, [](tagKRN* k) { k->view[0].xoffset = -40; }},
        {"the zoom changed", 0, [](tagKRN* k) { k->camera[0].zoom = 50.0; }},
        {"a shorter list", 0, [](tagKRN* k) { k->calc -= 100; }},
        {"a light changed", 0, [](tagKRN* k) { k->light[2].red = 30; }},
        {"the fog nearer", 0, [](tagKRN* k) { k->top = 400.0; }},
        {"drawn without hardware", 0, [](tagKRN* k) { k->accwork = 0; }},
        {"nothing changed since the last frame", 0, nullptr},
    };
    const char* const pairs[][2] = {{"drv_pasu.dll", "lgt_pasu.dll"},
                                    {"drv_nodo.dll", "lgt_quil.dll"}};
    for (const auto& pair : pairs) {
        const char* drv = pair[0];
        const drvtest::Transform t = drvtest::LoadTransform(drv);
        const drvtest::Lighting l = drvtest::LoadLighting(pair[1]);
        ASSERT_TRUE(t.view && t.perspective && l.bright) << drv;
        Frame engine(1), alone(1);
        for (Frame* f : {&engine, &alone}) {
            tagKRNVIEW& v1 = f->krn->view[1];
            v1 = f->krn->view[0];
            v1.xsize = v1.cxsize = 320;
            v1.ysize = v1.cysize = 200;
            v1.cxpos = 30;
        }
        for (const Step& s : steps) {
            // The stages alone see the change too: the view stage does not read what changes.
            const uint64_t want = RunFrame(t, l, alone.krn.get(), false, s.view, s.change);
            const uint64_t got = RunFrame(t, l, engine.krn.get(), true, s.view, s.change);
            EXPECT_EQ(engine.krn->calc, alone.krn->calc) << drv << ": " << s.what;
            EXPECT_EQ(got, want) << drv << ": " << s.what;
        }
    }
}

// The perspective stage on another camera than the view stage's projects through that camera
// (its zoom), within the engine's frame as stage by stage: the chips are those of a frame whose
// one camera has that zoom (the near plane stays the limit's).
TEST(DriverFrames, ThePerspectiveStageOnAnotherCameraProjectsThroughThatCamera) {
    for (const char* drv : {"drv_pasu.dll", "drv_quil.dll", "drv_nodo.dll"}) {
        const drvtest::Transform t = drvtest::LoadTransform(drv);
        const drvtest::Lighting l = drvtest::LoadLighting("lgt_pasu.dll");
        ASSERT_TRUE(t.view && t.perspective && l.bright) << drv;
        Frame one(1);
        one.krn->camera[0].zoom = 20.0;
        const uint64_t want = RunFrame(t, l, one.krn.get(), false);
        for (const bool engine : {true, false, true}) {
            Frame f(1);
            tagKRNCAMERA& other = f.krn->camera[1];
            other = f.krn->camera[0];
            other.zoom = 20.0;
            // Where it stands and looks is for a view stage on it: the projection takes its zoom.
            other.viewpoint = V(-400, 80, 900);
            other.rotate = V(30, -60, 0);
            const uint64_t got = RunFrame(t, l, f.krn.get(), engine, 0, nullptr, 1);
            EXPECT_EQ(f.krn->calc, one.krn->calc)
                << drv << (engine ? ", within the engine's frame" : "");
            EXPECT_EQ(got, want) << drv << (engine ? ", within the engine's frame" : "");
        }
    }
}

// The game's scene array is mostly free and hidden slots between runs of shown chips. Whatever
// lies in those slots, and however the runs fall against the drivers' blocks, the list is the
// one of the shown chips packed together, within the engine's frame and stage by stage.
TEST(DriverFrames, FreeAndHiddenSlotsBetweenTheChipsChangeNothing) {
    struct Spread {
        const char* what;
        int (*gap)(int i);  // slots left before shown chip i
    };
    const Spread spreads[] = {
        {"three slots after every chip", [](int) { return 3; }},
        {"runs of 1 to 40", [](int i) { return (i * 7) % 41; }},
        {"long runs now and then", [](int i) { return i % 50 == 0 ? 300 : i % 3; }},
    };
    const char* const pairs[][2] = {{"drv_pasu.dll", "lgt_pasu.dll"},
                                    {"drv_quil.dll", "lgt_quil.dll"},
                                    {"drv_nodo.dll", "lgt_nodo.dll"}};
    for (const Spread& s : spreads) {
        // The same chips spread out, the slots between holding chips that would show (and be
        // split, dropped or lit) if they were read as shown. Laid out once a spread: each frame
        // below starts from a copy of it.
        const Frame source(1);
        std::vector<tagKRNCHIP> laid;
        std::vector<int> packedNo;  // by slot: the chip's number in the packed array
        for (int i = 0; i < kChips; ++i) {
            for (int g = s.gap(i); g > 0; --g) {
                tagKRNCHIP other = source.chips[size_t((i + g) % kChips)];
                other.mode = g % 3 == 0 ? KRNCHIP_FREE : KRNCHIP_SHOW | 2;
                if (g % 2) other.v[1] = V(NAN, -1e300, 0);
                other.no = int(laid.size());
                laid.push_back(other);
                packedNo.push_back(-1);
            }
            tagKRNCHIP shown = source.chips[size_t(i)];
            shown.no = int(laid.size());  // the lighting reads a chip by its slot
            laid.push_back(shown);
            packedNo.push_back(i);
        }
        std::vector<tagKRNCHIP> chips, calc;
        for (const auto& pair : pairs) {
            const drvtest::Transform t = drvtest::LoadTransform(pair[0]);
            const drvtest::Lighting l = drvtest::LoadLighting(pair[1]);
            ASSERT_TRUE(t.view && t.perspective && l.bright) << pair[0];
            for (const bool engine : {false, true}) {
                Frame packed(1);
                const uint64_t want = RunFrame(t, l, packed.krn.get(), engine);
                Frame spread(1);
                chips = laid;
                calc.assign(laid.size(), tagKRNCHIP{});
                spread.krn->chipmax = int(chips.size());
                spread.krn->lpchip = chips.data();
                spread.krn->lpcalc = calc.data();
                RunFrame(t, l, spread.krn.get(), engine);
                for (int k = 0; k < spread.krn->calc; ++k)
                    calc[size_t(k)].no = packedNo[size_t(calc[size_t(k)].no)];
                const uint64_t got = Hash(spread.krn.get());
                const std::string what =
                    std::string(pair[0]) + ", " + s.what +
                    (engine ? ", within the engine's frame" : ", stage by stage");
                EXPECT_EQ(spread.krn->calc, packed.krn->calc) << what;
                EXPECT_EQ(got, want) << what;
            }
        }
    }
}

}  // namespace
