// The airliners that stand on the demos' airport, seen from the scenes' camera paths: each scene
// of the day and night scene files (as the program folder holds them, placed as the scenes place
// them) is sampled along its path, and a frame counts when a standing airliner projects inside
// the 640 x 480 view at least 40 pixels across (a 45 m airliner within about 700 m). The tours
// and spirals that look at the airport show one for most of their length; the reverse spirals
// look away from the airport half the time and the cockpit approaches start 7 km out, so for
// those the share only has to stay what their paths allow. The time-lapse looks at the airport
// across 2 km of the bay: there an airliner counts from 24 pixels across.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../krnlayer/layer_fixture.h"
#include "approach.h"
#include "tours.h"

namespace {

using krnltest::V;

struct Camera {
    tagKRN3D eye, rot;
    double zoom;
};

// A standing airliner in world coordinates: its chips' middle and half their extent.
struct Standing {
    tagKRN3D middle;
    double radius;
};

class AircraftView : public krnltest::LayerCase {
  protected:
    AircraftView() : LayerCase(6000) {}

    // Loads a scene file and places it as the scenes do: "ground" lifted 9 m (and `groundz`
    // south), "rjtt" moved and turned for wyndemob's second approach.
    void Load(const char* file, double groundz, bool turned = false) {
        ASSERT_EQ(KRNL_LoadLayer(master, file, 0), 1) << file;
        tagKRNL* ground = KRNL_SearchLayer(master, "ground");
        ASSERT_NE(ground, nullptr);
        const tagKRN3D lift = V(0, 9, groundz);
        KRNL_AbsMoveLayer(ground, &lift, nullptr, nullptr);
        if (turned) {
            tagKRNL* port = KRNL_SearchLayer(master, "rjtt");
            ASSERT_NE(port, nullptr);
            const tagKRN3D at = V(-590, 0, -450), turn = V(0, 240, 0);
            KRNL_AbsMoveLayer(port, &at, &turn, nullptr);
        }
        KRNL_CalcLayerEx(master, 0);
        for (int k = 1;; ++k) {
            tagKRNL* l = KRNL_SearchLayer(master, ("parked" + std::to_string(k)).c_str());
            if (!l) break;
            int layers = 0;
            KRNL_CountLayer(l, &layers, nullptr, nullptr);
            std::vector<tagKRNLINFO> rows(static_cast<size_t>(layers));
            const int n = KRNL_EnumLayer(l, rows.data());
            tagKRN3D lo = V(1e9, 1e9, 1e9), hi = V(-1e9, -1e9, -1e9);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < rows[size_t(i)].count; ++c)
                    for (const tagKRN3D& v : Chip(rows[size_t(i)].no + c).v) {
                        lo = V(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
                        hi = V(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
                    }
            ASSERT_LT(lo.x, hi.x) << "parked" << k << " has chips";
            standing.push_back({V((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2),
                                std::fmax(hi.x - lo.x, hi.z - lo.z) / 2});
        }
        ASSERT_GE(standing.size(), 6u) << file;
    }

    // Whether a standing airliner shows in the full view (640 wide) from `cam`, at least
    // `pixels` across: the camera turns the scene by its rotation negated, axes in the frame's
    // order (Z, Y, X).
    bool Shows(const Camera& cam, double pixels) const {
        const double K = 640 * cam.zoom / 35;
        for (const Standing& s : standing) {
            tagKRN3D d, v;
            KRN_Sub3D(&d, &s.middle, &cam.eye);
            const tagKRN3D back = V(-cam.rot.x, -cam.rot.y, -cam.rot.z);
            KRN_FreeRotate3D(&v, &d, &back, "ZYX");
            if (v.z < 1) continue;
            const double t = K / (cam.zoom + v.z);
            if (std::fabs(v.x * t) <= 320 && std::fabs(v.y * t) <= 240 &&
                2 * s.radius * t >= pixels)
                return true;
        }
        return false;
    }

    // The share of frames, every 100 ms of the path, that show a standing airliner.
    double Share(const std::vector<Camera>& path, double pixels) const {
        int n = 0;
        for (const Camera& c : path) n += Shows(c, pixels);
        return path.empty() ? 0 : double(n) / path.size();
    }

    std::vector<Standing> standing;
};

// A wyndemoa tour's path (Demo1, Demo2, Demo4, Demo5, and the night versions of the first two),
// each segment from where the previous one ended.
std::vector<Camera> TourPath(int scene, tagKRN3D eye, tagKRN3D rot) {
    std::vector<Camera> out;
    for (int s = 1; s <= TourSegmentCount(scene); ++s) {
        const int length = TourSegmentLength(scene, s);
        const tagKRN3D E = eye, R = rot;
        for (int t = 0; t <= length; t += 100) {
            const TourPose p = TourAt(scene, s, t, E, R);
            out.push_back({p.eye, p.rot, 35});
            eye = p.eye;
            rot = p.rot;
        }
    }
    return out;
}

std::vector<Camera> ApproachPath(int second) {
    std::vector<Camera> out;
    tagKRN3D eye = V(-700, 10, -600), rot = V(0, 90, 0);
    for (int s = 1; s <= APPROACH_SEGMENTS; ++s) {
        const tagKRN3D E = eye, R = rot;
        for (int t = 0; t <= ApproachLength(s); t += 100) {
            const CockpitPose p = CockpitAt(second, s, t, E, R);
            out.push_back({p.eye, p.rot, 35});
            eye = p.eye;
            rot = p.rot;
        }
    }
    return out;
}

std::vector<Camera> TimeLapsePath() {
    std::vector<Camera> out;
    for (int T = 0; T < DayBase(6) + DayLength(6); T += 100) {
        const WavePose w = MoveWaveAt(T);
        out.push_back({w.eye, w.rot, 50});
    }
    return out;
}

const tagKRN3D kTourEye = V(-700, 10, -600), kTourRot = V(0, 90, 0);

struct SceneCase {
    const char* name;
    const char* file;
    double groundz;
    bool turned;
    std::function<std::vector<Camera>()> path;
    double least;        // the share of the path that must show an airliner
    double pixels = 40;  // how wide an airliner must look to count
};

const SceneCase kScenes[] = {
    // wyndemoa: the tours and the spiral look at the airport all the way.
    {"a0 daytime tour", "port\\rjtt\\rjtt.plm", 0, false,
     [] { return TourPath(TOUR_DEMO1, kTourEye, kTourRot); }, 0.6},
    {"a1 spiral", "port\\rjtt\\rjtt.plm", 0, false,
     [] { return TourPath(TOUR_DEMO2, V(0, 0, 0), V(0, 0, 0)); }, 0.5},
    {"a2 time-lapse", "port\\rjtt\\rjtt.plm", 0, false, TimeLapsePath, 0.6, 24},
    {"a3 evening tour", "port\\rjtt\\rjtt.plm", -30, false,
     [] { return TourPath(TOUR_DEMO4, kTourEye, kTourRot); }, 0.6},
    {"a4 evening spiral", "port\\rjtt\\rjtt.plm", 0, false,
     [] { return TourPath(TOUR_DEMO5, V(0, 0, 0), V(0, 0, 0)); }, 0.3},
    // wyndemob: the night tour and spiral, the two cockpit approaches, the snow spiral.
    {"b0 night tour", "port\\rjttN\\rjtt.plm", -30, false,
     [] { return TourPath(TOUR_DEMO1, kTourEye, kTourRot); }, 0.6},
    {"b1 night spiral", "port\\rjttN\\rjtt.plm", 0, false,
     [] { return TourPath(TOUR_DEMO2, V(0, 0, 0), V(0, 0, 0)); }, 0.5},
    {"b2 first approach", "port\\rjttN\\rjtt.plm", -30, false, [] { return ApproachPath(0); },
     0.05},
    {"b3 second approach", "port\\rjttN\\rjtt.plm", -30, true, [] { return ApproachPath(1); }, 0.1},
    {"b4 snow spiral", "port\\rjttN\\rjtt.plm", 0, false,
     [] { return TourPath(TOUR_DEMO5, V(0, 0, 0), V(0, 0, 0)); }, 0.2},
};

TEST_F(AircraftView, EachSceneShowsAStandingAirlinerAsMuchAsItsPathAllows) {
    for (const SceneCase& c : kScenes) {
        SCOPED_TRACE(c.name);
        KRNL_End(master);
        master = KRNL_Start(krn);
        standing.clear();
        Load(c.file, c.groundz, c.turned);
        if (HasFatalFailure()) return;
        const double share = Share(c.path(), c.pixels);
        std::printf("%s: an airliner in %.0f%% of the frames\n", c.name, 100 * share);
        EXPECT_GE(share, c.least);
    }
}

// Both night approaches start 7 km from the airport: the eight sky panels stand round them from
// the first frame, else the camera sees only the backs of the panels (flat dark planes) until it
// crosses them.
TEST_F(AircraftView, TheNightApproachesRunInsideTheSkyPanels) {
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second approach" : "first approach");
        KRNL_End(master);
        master = KRNL_Start(krn);
        standing.clear();
        Load("port\\rjttN\\rjtt.plm", -30, second);
        if (HasFatalFailure()) return;
        tagKRNL* sky = KRNL_SearchLayer(master, "sky");
        ASSERT_NE(sky, nullptr);
        int layers = 0;
        KRNL_CountLayer(sky, &layers, nullptr, nullptr);
        std::vector<tagKRNLINFO> rows(static_cast<size_t>(layers));
        const int n = KRNL_EnumLayer(sky, rows.data());
        std::vector<tagKRN3D> corners;
        double cx = 0, cz = 0;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < rows[size_t(i)].count; ++c)
                for (const tagKRN3D& v : Chip(rows[size_t(i)].no + c).v) {
                    corners.push_back(v);
                    cx += v.x;
                    cz += v.z;
                }
        ASSERT_EQ(corners.size(), 48u) << "eight panels of two chips";
        cx /= corners.size();
        cz /= corners.size();
        // The octagon's sides lie cos(22.5 degrees) of its corners' distance from its middle.
        double inside = 1e9;
        for (const tagKRN3D& v : corners)
            inside = std::fmin(inside, std::hypot(v.x - cx, v.z - cz) * std::cos(3.14159265 / 8));
        for (const Camera& c : ApproachPath(second ? 1 : 0))
            ASSERT_LT(std::hypot(c.eye.x - cx, c.eye.z - cz), inside)
                << "eye (" << c.eye.x << ", " << c.eye.z << ") outside the panels, " << inside
                << " m from (" << cx << ", " << cz << ")";
    }
}

}  // namespace
