// The design rules of the sample airport, checked on the description and on the files built
// from it: the fixed points of the game hold, the tables serve the game's lookups, and the
// layer files, loaded in the game's order into one layer tree, give every layer the game looks
// for and fit the chip slots the game leaves them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "airportmake.h"
#include "krnlayer.h"
#include "world/airportfiles.h"
#include "wynplat.h"

namespace airport {
namespace {

namespace fs = std::filesystem;

// ---- what the game fixes ----
struct FixedEye {
    // The runway end name, matched against the names in the description's runway and camera
    // entries, and the camera's ground position.
    const char* runway;
    double x, z;
};
// The runway cameras (4 m up) and the tower eye of the game.
const FixedEye kRunwayCameras[] = {{"34L", -23, -615}, {"16R", -471, 441}, {"34R", 787, -461},
                                   {"16L", 426, 555},  {"04", -700, -34},  {"22", -40, 625}};
// The tower eye as x, y and z. CheckPlan requires the tower entry to equal it exactly, and the
// scenery check requires it to lie strictly inside the "towercab" layer's bounding box.
const double kTowerEye[3] = {121.7, 119.0, 90.3};
// The three runways as pairs of end names. CheckPlan requires a runway with exactly these two
// names in this order, and accepts no other runway names.
const char* const kRunwayPairs[3][2] = {{"34L", "16R"}, {"34R", "16L"}, {"04", "22"}};
constexpr double kSeparation = 60;  // conflict radius 50 and a margin
constexpr int kMaxSpots = 15;       // the radio's spot-number table
constexpr int kGates = 7;           // spots 0-6 have boarding bridges
// Chip capacity by resolution 1-3 (4: ex_resolution), and the night's extra.
const int kCapacity[5] = {0, 8468, 8588, 11308, 11308};
// Added to the capacity of a night scenery in the chip budget.
constexpr int kNightChips = 2000;
constexpr int kFixedWindow = 445;  // capacity - 1000 up to the weather at capacity - 555
// Menu items whose messages come from the exchange table (the command menu's items of icon
// sets 0 and 1 that no other source serves), and the instructions that start an exchange of
// the table (StartStatusExchange).
const int kMenuCodes[] = {0x001, 0x002, 0x003, 0x004, 0x008, 0x009, 0x00a, 0x00b, 0x00c, 0x00d,
                          0x00e, 0x00f, 0x010, 0x012, 0x013, 0x014, 0x015, 0x016, 0x017, 0x018,
                          0x019, 0x01a, 0x01b, 0x01d, 0x01e, 0x103, 0x104, 0x105};
// Instruction codes with the low 12 bits clear. An exchange entry serves an instruction when its
// code masked with 0xfff000 equals one of these, so the code 0x34012 serves 0x34000.
const int kInstructions[] = {0x10000, 0x20000, 0x30000, 0x34000, 0x3a000, 0x40000, 0x43000,
                             0x47000, 0x50000, 0x54000, 0x56000, 0x80000, 0x81000, 0x88000,
                             0x8a000, 0x90000, 0x91000, 0x96000, 0xa0000, 0xa6000, 0xac000,
                             0xb1000, 0xd0000, 0xd3000, 0xf0000, 0xf1000};
// Root layers the game and the demos create under the master layer: no file's layer may begin
// with one (its creation would fail or be renamed).
const char* const kRootNames[] = {"AIRPORT",
                                  "SKYLAYER",
                                  "simple",
                                  "tag1",
                                  "tag2",
                                  "gs_car1",
                                  "gs_car2",
                                  "pc1",
                                  "pc2",
                                  "ms1",
                                  "ms2",
                                  "smk1",
                                  "smk2",
                                  "smk3",
                                  "smk4",
                                  "ExMark1",
                                  "AutoCloud",
                                  "SubCloud",
                                  "AddCloud",
                                  "AutoRain",
                                  "AutoSmoke",
                                  "AutoSnow",
                                  "KorrinMasterLayer"};
// The root layer names checked against demo scenes, which are loaded straight under the master
// layer with no "AIRPORT" root.
const char* const kDemoRootNames[] = {"AutoCloud", "Sub", "Add", "AutoSnow", "ship", "plane"};
// The scenery's named layers.
const char* const kSceneryNames[] = {
    "radwrot", "radrrot", "airporton", "airportoff", "endlight", "alslgt", "alsl24", "r_light",
    "rwli16", "rwli34", "stlight", "stlight2", "stlight3", "woods", "woods2", "rwlight", "nlight",
    "obj_0", "obj_1", "obj_2", "spotplate", "rwplate",
    // The light-pattern layers that the stage's light-pattern choice switches.
    "lightpat1", "lightpat2", "lightpat3", "lightpat4", "lightpat5", "lightpat6", "lightpat7"};

// Collects rule breaches: each one is printed to stderr and counted. Check() returns the count, so
// checking goes on after a breach and every problem is reported.
struct Breaches {
    int count = 0;
    void operator()(const std::string& text) {
        std::fprintf(stderr, "breach: %s\n", text.c_str());
        ++count;
    }
};

// A file that cannot be opened reads as empty, and the size and count checks that follow then
// report it.
std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

struct XZ {
    double x, z;
};
double Dist(XZ a, XZ b) { return std::hypot(a.x - b.x, a.z - b.z); }
// Projects p onto the line through a and b and clamps the projection to the segment. For p=(5,5),
// a=(0,0) and b=(10,0), t=0.5 and the distance is 5; for p=(20,0), t=2 is clamped to 1 and the
// distance is 10. A segment of zero length measures from a.
double SegDist(XZ p, XZ a, XZ b) {
    const double dx = b.x - a.x, dz = b.z - a.z, l2 = dx * dx + dz * dz;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}
// Distance between two segments that do not cross.
double SegSeg(XZ a, XZ b, XZ c, XZ d) {
    // The signed area (cross product) of p→q and p→r: positive on one side of the line pq,
    // negative on the other, zero on it.
    auto side = [](XZ p, XZ q, XZ r) {
        return (q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x);
    };
    // When c and d lie strictly on opposite sides of ab, and a and b strictly on opposite sides of
    // cd, the segments cross and the distance is 0. Otherwise the closest pair of points always
    // includes an end of one segment, so four point-to-segment distances cover every case.
    if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) return 0;
    return std::min({SegDist(a, c, d), SegDist(b, c, d), SegDist(c, a, b), SegDist(d, a, b)});
}

// Equal lengths plus a case-blind compare: "WOODS" and "woods" match, "woods" and "woods2" do not.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}
bool BeginsNoCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() &&
           strncasecmp(text.c_str(), start.c_str(), start.size()) == 0;
}
// A layer's name as its description gave it: without the ".NNN" endings that the maker's tree
// and the game's tree added to keep names unique.
std::string FileName(const tagKRNL* l) {
    std::string n = l->name;
    for (size_t dot = n.rfind('.'); dot != std::string::npos && n.size() - dot == 4 &&
                                    std::all_of(n.begin() + long(dot) + 1, n.end(), ::isdigit);
         dot = n.rfind('.'))
        n.resize(dot);
    return n;
}

// Texture callbacks that return 1 and never read a texture, so the checker loads layer files
// without any image files.
int LoadTexture(tagKRN*, tagKRNTEXTURE*) { return 1; }
int DropTexture(tagKRN*, tagKRNTEXTURE*) { return 1; }

// A layer tree on an engine record of its own, filled as the game fills its own. The chip
// arrays (24 MB each) are kept for the next scene and emptied: made anew for each of the
// hundreds of scenes a check loads, their fresh pages took most of its time.
class Scene {
  public:
    // Takes a spare chip array from the shared pool, or makes a 60000-chip one when the pool is
    // empty, and zeroes both it and the engine record before KRNL_Start, so no chips from an
    // earlier scene remain.
    Scene() {
        if (Spare().empty()) Spare().emplace_back(new std::vector<tagKRNCHIP>(60000));
        chips_ = std::move(Spare().back());
        Spare().pop_back();
        std::memset(chips_->data(), 0, chips_->size() * sizeof(tagKRNCHIP));
        std::memset(&krn_, 0, sizeof krn_);
        krn_.chipmax = int(chips_->size());
        krn_.lpchip = chips_->data();
        krn_.ACC_LOADTEXTURE = LoadTexture;
        krn_.ACC_DELETETEXTURE = DropTexture;
        master_ = KRNL_Start(&krn_);
    }
    // Ends the layer tree before handing the chip array back to the pool, because the tree's
    // layers point into that array.
    ~Scene() {
        KRNL_End(master_);
        Spare().push_back(std::move(chips_));
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    tagKRNL* Master() { return master_; }
    tagKRN* Engine() { return &krn_; }
    // A root layer named from `name` (made unique) holding the file; null when either fails.
    tagKRNL* Load(const char* name, const fs::path& file) {
        char root[KRNL_NAMEMAX];
        std::snprintf(root, sizeof root, "%s", name);
        // KRNL_CheckSameName gets the name buffer, which it may rewrite to make the name unique; a
        // false result ends the load with null.
        if (!KRNL_CheckSameName(master_, root)) return nullptr;
        tagKRNL* l = KRNL_CreateLayer(master_, root);
        char sys[2048];
        if (!l || !fs::exists(file) || !WynPlat_ToSystemPath(file.c_str(), sys, sizeof sys) ||
            !KRNL_LoadLayer(l, sys, 0))
            return nullptr;
        return l;
    }

  private:
    // One pool shared by all scenes. A scene created while another is alive takes its own array,
    // so the pool grows to as many arrays as scenes were ever alive at once.
    static std::vector<std::unique_ptr<std::vector<tagKRNCHIP>>>& Spare() {
        static std::vector<std::unique_ptr<std::vector<tagKRNCHIP>>> spare;
        return spare;
    }

    tagKRN krn_;
    std::unique_ptr<std::vector<tagKRNCHIP>> chips_;
    tagKRNL* master_;
};

// A null layer counts as 0 chips, so a failed load adds nothing to the budget sums.
int Chips(tagKRNL* l) {
    int chips = 0;
    if (l) KRNL_CountLayer(l, nullptr, &chips, nullptr);
    return chips;
}

// Every layer below `root` (the root itself excluded).
void Below(tagKRNL* root, std::vector<tagKRNL*>* out) {
    // Depth-first, parents before their children, walking `layer` children of each node.
    for (int i = 0; i < root->layer; ++i) {
        out->push_back(root->child[i]);
        Below(root->child[i], out);
    }
}

// The layer the game finds for `name` under `root`; a breach when it is missing or another
// layer whose name begins with `name` comes first.
tagKRNL* Lookup(Breaches& breach, tagKRNL* root, const std::string& name,
                const std::string& where) {
    // The found layer's name is compared without its ".NNN" endings and without case. Searching
    // "stlight" and finding "stlight2" first is a breach, while finding "STLIGHT.001" is not. A
    // null root, such as a missing parent layer, reports the child as missing.
    tagKRNL* l = root ? KRNL_SearchLayer(root, name.c_str()) : nullptr;
    if (!l)
        breach(where + ": no layer \"" + name + "\"");
    else if (!SameNoCase(FileName(l), name))
        breach(where + ": a search for \"" + name + "\" finds \"" + l->name + "\" first");
    return l;
}

void NoRootPrefixes(Breaches& breach, tagKRNL* root, const std::string& where,
                    const char* const* names, size_t count) {
    // The prefix test uses the layer's full name, ".NNN" endings included.
    std::vector<tagKRNL*> all;
    Below(root, &all);
    for (tagKRNL* l : all)
        for (size_t i = 0; i < count; ++i)
            // The scenery's own "airporton" and "airportoff" are loaded after "AIRPORT" exists,
            // so they never stand in its way.
            if (BeginsNoCase(l->name, names[i]) &&
                !(std::strcmp(names[i], "AIRPORT") == 0 &&
                  (SameNoCase(l->name, "airporton") || SameNoCase(l->name, "airportoff"))))
                breach(where + ": layer \"" + l->name + "\" begins with the root name \"" +
                       names[i] + "\"");
}

// The loader switches the light-pattern layers "lightpat1" to "lightpat7" only: another layer
// named so would never be switched.
void StrayLightPatterns(Breaches& breach, tagKRNL* root, const std::string& where) {
    // Compares names without their ".NNN" endings, so "lightpat3.001" passes while "lightpat8",
    // "lightpat10" and "lightpats" are breaches.
    std::vector<tagKRNL*> all;
    Below(root, &all);
    for (tagKRNL* l : all) {
        const std::string name = FileName(l);
        if (BeginsNoCase(name, "lightpat") &&
            !(name.size() == 9 && name[8] >= '1' && name[8] <= '7'))
            breach(where + ": layer \"" + name +
                   "\" is no light-pattern layer \"lightpat1\"-\"lightpat7\"");
    }
}

// ---- the description and the tables ----

void CheckPlan(Breaches& breach, const Description& a) {
    // The yaws and the tower and camera positions are compared exactly with ==, so the description
    // must give the game's values to the digit.
    if (a.yaw != 0 || a.yaw2 != 0) breach("yaw and yaw2 must be 0, so the game's fixed eyes hold");
    if (!a.hasTower || a.tower[0] != kTowerEye[0] || a.tower[1] != kTowerEye[1] ||
        a.tower[2] != kTowerEye[2])
        breach("the tower entry must be the game's tower eye (121.7, 119.0, 90.3)");
    for (const FixedEye& c : kRunwayCameras) {
        auto it = a.cameras.find(c.runway);
        if (it == a.cameras.end() || it->second[0] != c.x || it->second[1] != c.z)
            breach(std::string("camera ") + c.runway + " must be the game's fixed runway camera");
    }
    // Finds the fixed camera for a runway end name. Every name in kRunwayPairs has a camera, so
    // the lookups below never return null.
    auto camera = [](const std::string& n) -> const FixedEye* {
        for (const FixedEye& c : kRunwayCameras)
            if (n == c.runway) return &c;
        return nullptr;
    };
    std::set<std::string> names;
    // If several runways carry the same pair of names, the last one is checked.
    for (const auto& pair : kRunwayPairs) {
        const Runway* found = nullptr;
        for (const Runway& r : a.runways)
            if (r.name[0] == pair[0] && r.name[1] == pair[1]) found = &r;
        if (!found) {
            breach(std::string("no runway ") + pair[0] + "/" + pair[1]);
            continue;
        }
        names.insert(pair[0]);
        names.insert(pair[1]);
        const FixedEye* c0 = camera(pair[0]);
        const FixedEye* c1 = camera(pair[1]);
        const XZ e0 = {c0->x, c0->z}, e1 = {c1->x, c1->z};
        // Each threshold must lie within 1.5 of the segment between the pair's two cameras and at
        // least 5 away from each camera.
        for (int end = 0; end < 2; ++end) {
            const Point& t = a.P(found->threshold[end]);
            // On the line between the two cameras, and between them.
            if (SegDist({t.x, t.z}, e0, e1) > 1.5 || Dist({t.x, t.z}, e0) < 5 ||
                Dist({t.x, t.z}, e1) < 5)
                breach("runway " + found->name[end] +
                       "'s threshold does not lie between its cameras");
        }
    }
    // `names` holds only the ends of pairs that were found, so any other runway name is a breach
    // here.
    for (const Runway& r : a.runways)
        for (const std::string& n : r.name)
            if (!names.count(n)) breach("runway " + n + " is none of the game's runways");
    // Arrivals and departures may name only the ends of runways that matched a pair.
    for (const auto* list : {&a.arrivals, &a.departures}) {
        if (list->size() > size_t(kAirportRunways))
            breach("more than 8 arrival or departure runways");
        for (const Place& p : *list)
            if (!names.count(p.name)) breach("runway list names " + p.name + ", no runway");
    }

    if (a.spots.size() > size_t(kMaxSpots)) breach("more than 15 spots");
    for (size_t i = 0; i < a.spots.size(); ++i) {
        const Place& s = a.spots[i];
        // Spot i must be named after entry i of the radio table: spot 7, for example, must be
        // "SPOT 1000".
        if (i < size_t(kMaxSpots) && s.name != "SPOT " + std::to_string(kRadioSpotNumbers[i]))
            breach("spot " + std::to_string(i) + " must be named \"SPOT " +
                   std::to_string(kRadioSpotNumbers[i]) + "\"");
        // The gate word must be present on spots 0-6 and absent on every later spot.
        if (s.gate != (i < size_t(kGates)))
            breach("spots 0-6, and only they, are gates with bridges (spot " + std::to_string(i) +
                   ")");
    }

    // Spots, holding points and runway centrelines keep the separation.
    std::vector<std::pair<std::string, XZ>> places;
    // Spots and holds go into one list, so every spot/spot, spot/hold and hold/hold pair is
    // measured against kSeparation.
    for (const Place& s : a.spots) places.push_back({s.name, {a.P(s.point).x, a.P(s.point).z}});
    for (int h : a.holds) places.push_back({"hold " + a.P(h).name, {a.P(h).x, a.P(h).z}});
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i + 1; j < places.size(); ++j)
            if (Dist(places[i].second, places[j].second) < kSeparation)
                breach(places[i].first + " and " + places[j].first + " lie closer than 60");
        // The runway distance is checked once for each place, inside the outer loop but outside
        // the pair loop.
        for (const Runway& r : a.runways) {
            // The centreline reaches 60 m beyond the thresholds, where aircraft fly low.
            const Point& t0 = a.P(r.threshold[0]);
            const Point& t1 = a.P(r.threshold[1]);
            const double len = Dist({t0.x, t0.z}, {t1.x, t1.z});
            // With thresholds at (0,0) and (1000,0), the unit direction is (1,0) and the checked
            // centreline runs from (-60,0) to (1060,0).
            const double ux = (t1.x - t0.x) / len, uz = (t1.z - t0.z) / len;
            const XZ e0 = {t0.x - ux * kSeparation, t0.z - uz * kSeparation};
            const XZ e1 = {t1.x + ux * kSeparation, t1.z + uz * kSeparation};
            if (SegDist(places[i].second, e0, e1) < kSeparation)
                breach(places[i].first + " lies closer than 60 to runway " + r.name[0]);
        }
    }
    // Every pair of previews named on one together line must stay kSeparation apart along their
    // whole paths.
    for (const auto& set : a.together)
        for (size_t i = 0; i < set.size(); ++i)
            for (size_t j = i + 1; j < set.size(); ++j) {
                const Preview* p = a.FindPreview(set[i]);
                const Preview* q = a.FindPreview(set[j]);
                if (!p || !q) {
                    breach("together names a route that is no preview");
                    continue;
                }
                // Joins all of a preview's groups into one polyline, so the last point of one
                // group connects to the first point of the next.
                auto path = [&](const Preview& r) {
                    std::vector<XZ> v;
                    for (const auto& g : r.groups)
                        for (int pt : g) v.push_back({a.P(pt).x, a.P(pt).z});
                    return v;
                };
                const std::vector<XZ> u = path(*p), w = path(*q);
                // A path with fewer than two points has no segments. The distance then stays 1e30
                // and the pair passes.
                double d = 1e30;
                for (size_t k = 0; k + 1 < u.size(); ++k)
                    for (size_t m = 0; m + 1 < w.size(); ++m)
                        d = std::min(d, SegSeg(u[k], u[k + 1], w[m], w[m + 1]));
                if (d < kSeparation)
                    breach("routes " + p->name + " and " + q->name + " come closer than 60");
            }

    // Groups run 1-12 and entries 1-8, both for the routes and for the group names.
    for (const Route& r : a.routes)
        if (r.group < 1 || r.group > 12 || r.entry < 1 || r.entry > 8)
            breach("route " + r.name + ": groups run 1-12, entries 1-8");
    for (const auto& [g, name] : a.groups)
        if (g < 1 || g > 12) breach("route group " + name + " outside 1-12");
    // SID names must have 1-7 characters.
    for (const Sid& s : a.sids)
        if (s.name.empty() || s.name.size() > 7) breach("SID " + s.name + ": 1-7 characters");
    if (a.configs.empty()) breach("no runway configuration named");
}

// Reads the built files in `port` back through the game's own readers and checks them against the
// description: the airport record, the route and SID tables, the exchange table, the phrase tables
// (when they exist) and the route previews.
void CheckTables(Breaches& breach, const Description& a, const fs::path& port,
                 const std::string& code) {
    // The airport record, read back through the game's reader.
    AirportRecord rec;
    // The airport record is read even when its size is wrong, and its fields are compared in
    // addition to the size breach.
    const std::vector<uint8_t> ad3 = ReadAll(port / (code + ".ad3"));
    if (ad3.size() != kAd3Size) breach(code + ".ad3 is not 2872 bytes");
    ReadAirportImage(ad3.data(), ad3.size(), AIRPORT_AD3, &rec);
    if (rec.yaw != 0 || rec.yaw2 != 0) breach(code + ".ad3: yaw is not 0");
    // Only as many spots as the record holds are compared.
    for (size_t i = 0; i < a.spots.size() && i < size_t(kAirportSpots); ++i)
        if (a.spots[i].name != rec.spots[i].name) breach(code + ".ad3: spot names differ");
    // The .ad2 file is checked only when the description says "form ad2".
    if (a.ad2 && ReadAll(port / (code + ".ad2")).size() != kAd2Size)
        breach(code + ".ad2 is not 1336 bytes");

    // Routes and SIDs as the game reads them.
    const std::vector<uint8_t> si2 = ReadAll(port / "etc" / (code + ".si2"));
    // Both tables are filled by ReadRouteFile from the .si2 file under "etc".
    auto routes = std::make_unique<RouteTable>();
    auto sids = std::make_unique<SidTable>();
    ReadRouteFile(si2.data(), si2.size(), routes.get(), sids.get());
    // A group/entry pair counts as listed only when the group is in 1 to kRouteGroups-1, the entry
    // is at least 1, and the entry appears in that group's list of kRouteListed slots.
    auto listed = [&](int g, int e) {
        if (g < 1 || g >= kRouteGroups || e < 1) return false;
        for (int k = 0; k < kRouteListed; ++k)
            if (routes->list[g][k] == e) return true;
        return false;
    };
    // Every SID is looked up for every configuration the description names.
    for (const Sid& s : a.sids)
        for (int c : a.configs) {
            // Start at -1 so that a SID the table does not hold fails the listed test.
            int g = -1, e = -1;
            FindSidIn(*sids, c, s.name.c_str(), &g, &e);
            if (!listed(g, e))
                breach("SID " + s.name + " gives no listed route entry for configuration " +
                       std::to_string(c));
        }

    // The exchange table serves every menu item and instruction that looks in it.
    const std::vector<uint8_t> dfa = ReadAll(port / "etc" / (code + ".dfa"));
    auto table = std::make_unique<ExchangeTable>();
    ReadExchangeFile(dfa.data(), dfa.size(), table.get());
    // Each menu code needs at least one entry with exactly that code.
    for (int c : kMenuCodes) {
        bool found = false;
        for (int i = 0; i < table->count; ++i) found = found || table->entry[i].code == c;
        if (!found) {
            char b[64];
            std::snprintf(b, sizeof b, "no exchange entry for menu item 0x%03x", c);
            breach(b);
        }
    }
    // For each instruction, only the first matching entry counts, and its first message must be
    // present (not negative).
    for (int c : kInstructions) {
        const ExchangeTableEntry* first = nullptr;
        for (int i = 0; i < table->count && !first; ++i)
            if ((table->entry[i].code & 0xfff000) == c) first = &table->entry[i];
        if (!first || first->msg[0] < 0) {
            char b[80];
            std::snprintf(b, sizeof b, "no exchange (with a message) for instruction 0x%x", c);
            breach(b);
        }
    }

    // Every message number the tables name has a text in the phrase tables, once they exist.
    const fs::path atc = port / "atc";
    if (fs::exists(atc / "app_ee.ms") && fs::exists(atc / "app_jj.ms")) {
        // Collects every message number the tables can ask for: each exchange message that is not
        // negative, route values 0-3, and for values 2 and 3 also the next number. A route value
        // of 120 in slot 2, for example, needs texts 120 and 121.
        std::set<int> numbers;
        for (int i = 0; i < table->count; ++i)
            for (int m : table->entry[i].msg)
                if (m >= 0) numbers.insert(m);
        for (const Route& r : a.routes) {
            for (int k = 0; k < 4; ++k)
                if (r.value[k] >= 0) numbers.insert(r.value[k]);
            for (int k = 2; k < 4; ++k)  // the ground-state variants
                if (r.value[k] >= 0) numbers.insert(r.value[k] + 1);
        }
        // Both phrase files must hold a text for every collected number.
        for (const char* file : {"app_ee.ms", "app_jj.ms"}) {
            const std::vector<uint8_t> ms = ReadAll(atc / file);
            // Reads a little-endian 32-bit word. A read past the end gives UINT64_MAX, which the
            // tests below treat as "no text".
            auto u32 = [&](size_t at) -> uint64_t {
                if (at + 4 > ms.size()) return UINT64_MAX;
                return uint64_t(ms[at]) | uint64_t(ms[at + 1]) << 8 | uint64_t(ms[at + 2]) << 16 |
                       uint64_t(ms[at + 3]) << 24;
            };
            // The first word counts the offset entries; a message beyond them has no text.
            const uint64_t count = u32(0);
            // Message n's offset is word n+1: message 0's offset is at bytes 4-7, message 1's at
            // bytes 8-11.
            for (int n : numbers) {
                const uint64_t at = uint64_t(n) < count ? u32(4 * (size_t(n) + 1)) : UINT64_MAX;
                // The byte four past the offset must exist and be non-zero, or the message counts
                // as having no text.
                if (at == UINT64_MAX || at + 5 > ms.size() || ms[at + 4] == 0)
                    breach(std::string(file) + ": message " + std::to_string(n) + " has no text");
            }
        }
    } else {
        std::fprintf(stderr, "note: no phrase tables under %s yet: message numbers not checked\n",
                     atc.c_str());
    }

    // Route previews: one file each, naming points the table holds.
    const std::vector<uint8_t> ptd = ReadAll(port / "root" / (code + ".ptd"));
    // The .ptd file under "root" must hold exactly as many points as the description defines, so
    // the point indexes in the previews refer to the same points.
    PointTable pts;
    ReadPointFile(ptd.data(), ptd.size(), &pts);
    if (pts.count != int(a.points.size())) breach(code + ".ptd does not hold every point");
    // Each preview has its own .rtd file under "root", named after the preview.
    for (const Preview& p : a.previews) {
        const std::vector<uint8_t> rtd = ReadAll(port / "root" / (p.name + ".rtd"));
        if (rtd.size() != kPreviewSize) {
            breach(p.name + ".rtd is not 192 bytes");
            continue;
        }
        bool ended = false;
        // Reads little-endian words until the end word, whose high half is 0x8000. In every
        // earlier word, the low half is a point index that must be below the table's count.
        for (size_t k = 0; k < kPreviewWords && !ended; ++k) {
            const uint32_t w = uint32_t(rtd[4 * k]) | uint32_t(rtd[4 * k + 1]) << 8 |
                               uint32_t(rtd[4 * k + 2]) << 16 | uint32_t(rtd[4 * k + 3]) << 24;
            ended = (w >> 16) == 0x8000;
            if (!ended && int(w & 0xffff) >= pts.count)
                breach(p.name + ".rtd names a point beyond the table");
        }
        if (!ended) breach(p.name + ".rtd has no end word");
    }
}

// ---- the fixed cameras' views (on the layer files) ----

constexpr double kCameraHeight = 4;    // the game's runway cameras stand 4 m up
// The height of the sight-line targets over the runway.
constexpr double kAircraftHeight = 5;  // the body of an aircraft on the runway
// Target spacing along the runway: a runway 3000 long gets 121 positions (0, 25, ..., 3000), each
// at three places across its width.
constexpr double kSightStep = 25;      // between the sight lines along the runway

// Whether the segment from `a` to `b` passes through the triangle (its ends excluded).
bool Crosses(const tagKRN3D& a, const tagKRN3D& b, const tagKRN3D* v) {
    const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double e1[3] = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    const double e2[3] = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
    const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                         d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // A segment parallel to the triangle's plane never counts as passing through it.
    if (std::fabs(det) < 1e-12) return false;
    const double s[3] = {a.x - v[0].x, a.y - v[0].y, a.z - v[0].z};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    if (u < 0 || u > 1) return false;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                         s[0] * e1[1] - s[1] * e1[0]};
    const double w = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    if (w < 0 || u + w > 1) return false;
    const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    // Strict bounds leave out hits at the eye (t=0) and at the target (t=1).
    return t > 0 && t < 1;
}

// The shown layers below `root` (a switched-off layer hides its children too).
void Shown(tagKRNL* root, std::vector<tagKRNL*>* out) {
    for (int i = 0; i < root->layer; ++i)
        if (root->child[i]->sw == 1) {
            out->push_back(root->child[i]);
            Shown(root->child[i], out);
        }
}

// Each runway camera looks down the runway it is named for, from its threshold to the far
// one: the sight lines from the eye to an aircraft's height over the runway's width must pass
// no shown part of the scenery taller than the eye (a building in front of the camera).
void CheckCameraViews(Breaches& breach, const Description& a, tagKRN* engine, tagKRNL* airport,
                      const std::string& where) {
    std::vector<tagKRNL*> layers;
    Shown(airport, &layers);
    // Only camera entries from the description are tested, each against the runway end of the same
    // name.
    for (const auto& [name, at] : a.cameras) {
        for (const Runway& r : a.runways)
            for (int end = 0; end < 2; ++end) {
                // `t0` is the threshold at the camera's own end, so the targets run from it to the
                // far threshold.
                if (r.name[end] != name) continue;
                const Point& t0 = a.P(r.threshold[end]);
                const Point& t1 = a.P(r.threshold[1 - end]);
                const double len = Dist({t0.x, t0.z}, {t1.x, t1.z});
                if (len <= 0) continue;
                const double ux = (t1.x - t0.x) / len, uz = (t1.z - t0.z) / len;
                std::vector<tagKRN3D> targets;
                for (double along = 0; along <= len; along += kSightStep)
                    for (double side : {-0.5, 0.0, 0.5}) {
                        // `side` puts targets on the centreline and on both edges: for a width of
                        // 60, at -30, 0 and +30 across.
                        const double across = side * r.width;
                        targets.push_back({t0.x + ux * along - uz * across, kAircraftHeight,
                                           t0.z + uz * along + ux * across, 0});
                    }
                const tagKRN3D eye = {at[0], kCameraHeight, at[1], 0};
                for (tagKRNL* l : layers) {
                    bool blocked = false;
                    for (int i = 0; i < l->count && !blocked; ++i) {
                        // A layer's chips lie in the engine's chip array from index `no` for
                        // `count` entries.
                        const tagKRNCHIP& c = engine->lpchip[l->no + i];
                        // A chip whose three vertices all lie at or below the eye height cannot
                        // block the view and is skipped.
                        if (std::max({c.v[0].y, c.v[1].y, c.v[2].y}) <= kCameraHeight) continue;
                        for (const tagKRN3D& t : targets)
                            if (Crosses(eye, t, c.v)) {
                                blocked = true;
                                break;
                            }
                    }
                    // Each blocking layer is reported once per runway end, whatever the number of
                    // its chips or sight lines that are hit.
                    if (blocked)
                        breach(where + ": camera " + name + "'s view of runway " + name +
                               " is blocked by layer \"" + FileName(l) + "\"");
                }
            }
    }
}

// ---- the layer files ----

// The largest aircraft model the program folder holds, in chips, for a resolution (1 and 2
// prefer the ".pl3" beside a model).
int LargestAircraft(const fs::path& program, int res, std::string* which) {
    int most = 0;
    const fs::path dir = program / "airplane";
    if (!fs::exists(dir)) return 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().extension() != ".plm") continue;
        fs::path file = e.path();
        fs::path pl3 = file;
        pl3.replace_extension(".pl3");
        // At resolutions 1 and 2, a ".pl3" file next to the model is measured instead of the
        // model.
        if (res < 3 && fs::exists(pl3)) file = pl3;
        Scene scene;
        const int chips = Chips(scene.Load("model", file));
        if (chips > most) {
            most = chips;
            *which = file.string();
        }
    }
    return most;
}

// A ground-support root layer name and the file loaded under it, relative to the program folder.
struct GroundSupport {
    const char* name;
    const char* file;
};

// Checks the built layer files: each scenery in a dry and a rain pass, with its ground support and
// sky, against the chip budget, and each demo scene on its own. It reports every breach and goes
// on with the next scenery.
void CheckGameFiles(Breaches& breach, const Description& a, const fs::path& program,
                    const std::string& code) {
    const fs::path port = program / "port" / code;
    std::string largest[5];
    int aircraft[5] = {0, 0, 0, 0, 0};
    // `aircraft` and `largest` are indexed by resolution 1-4, and index 0 is unused.
    for (int res = 1; res <= 4; ++res) aircraft[res] = LargestAircraft(program, res, &largest[res]);
    if (!aircraft[3])
        std::fprintf(stderr, "note: no aircraft models under %s yet: budgets count none\n",
                     (program / "airplane").c_str());

    // Game sceneries are checked here; demo scenes are checked in the loop further down.
    for (const Scenery& s : a.sceneries) {
        if (s.demo) continue;
        const std::string where = s.file;
        if (fs::exists(program / fs::path(s.file).replace_extension(".pl2")))
            breach(where + ": a .pl2 beside the scenery would be drawn with it");
        // The same scenery file is loaded twice, once dry (0) and once in rain (1). Only the
        // ground support differs between the two passes.
        for (int rain = 0; rain < 2; ++rain) {
            Scene scene;
            tagKRNL* airport = scene.Load("AIRPORT", program / s.file);
            if (!airport) {
                breach(where + ": cannot be loaded");
                // A scenery that cannot be loaded skips its rain pass too.
                break;
            }
            // The layer names and camera views do not depend on rain, so they are checked only in
            // the dry pass.
            if (!rain) {
                for (const char* n : kSceneryNames) Lookup(breach, airport, n, where);
                // Each of gates 0-6 needs the layers "bdgNmv0", "bdgNmv1" and "bdgNmv2".
                for (int g = 0; g < kGates; ++g)
                    for (int pose = 0; pose < 3; ++pose)
                        Lookup(breach, airport,
                               "bdg" + std::to_string(g) + "mv" + std::to_string(pose), where);
                NoRootPrefixes(breach, airport, where, kRootNames, std::size(kRootNames));
                StrayLightPatterns(breach, airport, where);
                // The tower eye stands in the tower's cab.
                KRNL_CalcLayerEx(scene.Master(), 0);
                tagKRNL* cab = Lookup(breach, airport, "towercab", where);
                if (cab) {
                    // The cab's bounding box over all its chip vertices. The eye must lie strictly
                    // inside it on each of the three axes.
                    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
                    for (int i = 0; i < cab->count; ++i)
                        for (const tagKRN3D& v : scene.Engine()->lpchip[cab->no + i].v) {
                            const double c[3] = {v.x, v.y, v.z};
                            for (int k = 0; k < 3; ++k) {
                                lo[k] = std::min(lo[k], c[k]);
                                hi[k] = std::max(hi[k], c[k]);
                            }
                        }
                    for (int k = 0; k < 3; ++k)
                        if (kTowerEye[k] <= lo[k] || kTowerEye[k] >= hi[k]) {
                            breach(where + ": the tower eye lies outside the tower cab");
                            break;
                        }
                }
                CheckCameraViews(breach, a, scene.Engine(), airport, where);
            }
            // The chip count of the whole scenery, lights included.
            const int scenery = Chips(airport);
            // Ground support as the stage set-up loads it, behind the scenery.
            int fixed = Chips(KRNL_SearchLayer(airport, "rwlight")) +
                        Chips(KRNL_SearchLayer(airport, "nlight"));
            // Loaded in this order, each under its own root name. The smoke depends on the pass
            // (water in rain) and the moving stairs on the scenery's night flag.
            const GroundSupport kCommon[] = {{"tag1", "gs/tag2/tag.plm"},
                                             {"tag2", "gs/tag2/tag.plm"},
                                             {"gs_car1", "gs/gs_car/gs_car.plm"},
                                             {"gs_car2", "gs/gs_car/gs_car.plm"},
                                             {"pc1", "gs/pc/pc.plm"},
                                             {"pc2", "gs/pc/pc.plm"},
                                             {"ms1", s.night ? "gs/ms/ms_n.plm" : "gs/ms/ms.plm"},
                                             {"ms2", s.night ? "gs/ms/ms_n.plm" : "gs/ms/ms.plm"},
                                             {"smk1", rain ? "etc/ldgwater.plm" : "etc/smoke.plm"},
                                             {"smk2", rain ? "etc/ldgwater.plm" : "etc/smoke.plm"}};
            // Chips of the ground support that count toward the main budget.
            int gs = 0;
            std::vector<std::pair<const GroundSupport*, tagKRNL*>> loaded;
            for (const GroundSupport& g : kCommon) {
                tagKRNL* l = scene.Load(g.name, program / g.file);
                // A file that fails to load is reported and adds 0 chips. It is kept in `loaded`
                // with a null layer, and its layer checks are skipped.
                if (!l) breach(std::string(g.file) + ": cannot be loaded as " + g.name);
                gs += Chips(l);
                loaded.push_back({&g, l});
            }
            const GroundSupport kRain[] = {{"smk3", "etc/watersmoke.plm"},
                                           {"smk4", "etc/watersmoke.plm"}};
            // The water smoke is loaded only in rain, and its chips count toward the fixed window
            // rather than the ground support.
            if (rain)
                for (const GroundSupport& g : kRain) {
                    tagKRNL* l = scene.Load(g.name, program / g.file);
                    if (!l) breach(std::string(g.file) + ": cannot be loaded as " + g.name);
                    fixed += Chips(l);  // moved to the fixed slots behind the lights
                    loaded.push_back({&g, l});
                }
            // Each loaded model must hold the layers it is looked up for: the tags their lights,
            // the cars their parts with each part's own children, the stairs their poses and the
            // smoke its patterns.
            for (auto [g, l] : loaded) {
                if (!l) continue;
                const std::string w = std::string(g->file) + " as " + g->name;
                const std::string n = g->name;
                // The root names are told apart by prefix: "tag1" and "tag2" both take the tag
                // branch.
                if (n.compare(0, 3, "tag") == 0) {
                    Lookup(breach, l, "f_light", w);
                    Lookup(breach, l, "b_light", w);
                } else if (n.compare(0, 6, "gs_car") == 0) {
                    const struct {
                        const char* parent;
                        std::vector<const char*> children;
                    } kCar[] = {{"toing", {"light", "bbox7", "bbox8", "bbox9"}},
                                {"blt", {"bbox1", "bbox2", "bbox3"}},
                                {"fudobox", {}},
                                {"hl", {"hbox4", "hbox5", "hbox6"}},
                                {"fuel", {"light"}},
                                {"cs", {}},
                                {"bus", {}},
                                {"mc", {}},
                                {"rmp", {}}};
                    for (const auto& part : kCar) {
                        // A missing part is reported, and Lookup then reports each of its children
                        // as missing too, because it gets a null root.
                        tagKRNL* p = Lookup(breach, l, part.parent, w);
                        for (const char* c : part.children) Lookup(breach, p, c, w);
                    }
                } else if (n.compare(0, 2, "ms") == 0) {
                    for (const char* c : {"up1", "up2", "up3", "stop"}) Lookup(breach, l, c, w);
                } else if (n == "smk1" || n == "smk2") {
                    // The dry pass needs "smake0" to "smake5", and the rain pass needs "ldgwpat0"
                    // to "ldgwpat2".
                    for (int k = 0; k < (rain ? 3 : 6); ++k)
                        Lookup(breach, l, (rain ? "ldgwpat" : "smake") + std::to_string(k), w);
                } else if (n == "smk3" || n == "smk4") {
                    for (int k = 0; k < 3; ++k) Lookup(breach, l, "wsmkpat" + std::to_string(k), w);
                }
                NoRootPrefixes(breach, l, w, kRootNames, std::size(kRootNames));
            }
            // The sky is loaded after the ground support.
            int sky = 0;
            // A night scenery is measured with the "N" sky only, and a day scenery with every
            // other sky. Only the largest of them counts.
            for (const Sky& k : a.skies) {
                if ((k.word == "N") != s.night) continue;
                Scene own;
                tagKRNL* l =
                    scene.Load("SKYLAYER", program / "port" / code / ("sky" + k.word + ".plm"));
                if (!l) breach("sky" + k.word + ".plm: cannot be loaded");
                // When the sky fails to load, the check runs on the master layer with no names, so
                // it reports nothing.
                NoRootPrefixes(breach, l ? l : scene.Master(), "sky" + k.word + ".plm", kRootNames,
                               l ? std::size(kRootNames) : 0);
                sky = std::max(sky, Chips(l));
                if (l) KRNL_DeleteLayer(l, 1);
            }
            if (fixed > kFixedWindow)
                breach(where + ": \"rwlight\", \"nlight\" and the water smoke take " +
                       std::to_string(fixed) + " chips, more than 445");
            // At resolution 3 by night, the capacity is 11308 + 2000 = 13308, and the total must
            // stay below 12308.
            const int capacity = kCapacity[s.resolution] + (s.night ? kNightChips : 0);
            // The budget counts 20 aircraft, each of the largest model for this resolution.
            const int total = scenery + sky + gs + 20 * aircraft[s.resolution];
            // A breach is reported in either pass. The usage line is printed only after a dry pass
            // that stays within the budget.
            if (total >= capacity - 1000)
                breach(where + (rain ? " (rain)" : "") + ": scenery " + std::to_string(scenery) +
                       ", sky " + std::to_string(sky) + ", ground support " + std::to_string(gs) +
                       " and 20 aircraft of " + std::to_string(aircraft[s.resolution]) +
                       " chips reach " + std::to_string(total) + ", not below " +
                       std::to_string(capacity - 1000));
            else if (!rain)
                std::printf("%s: %d of %d chips (scenery %d, sky %d, ground support %d, 20 x %d)\n",
                            where.c_str(), total, capacity - 1000, scenery, sky, gs,
                            aircraft[s.resolution]);
        }
    }

    // Demo scenes are loaded straight into the master layer, so their top layer is the master's
    // first child.
    for (const Scenery& s : a.sceneries) {
        if (!s.demo) continue;
        Scene scene;
        char sys[2048];
        const fs::path file = program / s.file;
        if (!fs::exists(file) || !WynPlat_ToSystemPath(file.c_str(), sys, sizeof sys) ||
            !KRNL_LoadLayer(scene.Master(), sys, 0)) {
            breach(s.file + ": cannot be loaded");
            continue;
        }
        tagKRNL* top = scene.Master()->layer ? scene.Master()->child[0] : nullptr;
        if (!top || std::strcmp(top->name, "rjtt") != 0)
            breach(s.file + ": the top layer is not \"rjtt\"");
        std::vector<std::string> names = {"ground",  "spotplate",  "rwplate", "radrrot",
                                          "radwrot", "blackboard", "nlight",  "sky"};
        // The eight sky layers "sky0" to "sky7" must exist and, as checked just below, each must
        // name a texture.
        for (int k = 0; k < 8; ++k) names.push_back("sky" + std::to_string(k));
        for (int g = 0; g < kGates; ++g) names.push_back("bdg" + std::to_string(g) + "mv2");
        // The street lights are required only in night demos.
        if (s.night)
            for (const char* n : {"stlight", "stlight2", "stlight3"}) names.push_back(n);
        for (const std::string& n : names) Lookup(breach, scene.Master(), n, s.file);
        for (int k = 0; k < 8; ++k) {
            tagKRNL* l = KRNL_SearchLayer(scene.Master(), ("sky" + std::to_string(k)).c_str());
            if (l && !l->texture.name[0])
                breach(s.file + ": \"sky" + std::to_string(k) + "\" has no texture");
        }
        // The engine looks for a texture in its layer file's folder (a missing one is a box):
        // the skies' and the standing airliners' liveries alike.
        int layers = 0;
        KRNL_CountLayer(scene.Master(), &layers, nullptr, nullptr);
        // Holds at least one row, so data() is valid even when the scene has no layers.
        std::vector<tagKRNLINFO> rows(size_t(layers > 0 ? layers : 1));
        const int n = KRNL_EnumLayer(scene.Master(), rows.data());
        // A set, so a texture shared by several layers is reported only once.
        std::set<std::string> missing;
        for (int i = 0; i < n; ++i) {
            const char* tex = rows[size_t(i)].layer->texture.name;
            if (tex[0] && !fs::exists(file.parent_path() / tex)) missing.insert(tex);
        }
        for (const std::string& tex : missing)
            breach(s.file + ": no texture " + tex + " beside it");
        NoRootPrefixes(breach, scene.Master(), s.file, kDemoRootNames, std::size(kDemoRootNames));
        const int chips = Chips(scene.Master());
        // The demo's chip count must stay strictly below 3000 by day and 4800 by night.
        const int limit = s.night ? 4800 : 3000;
        if (chips >= limit)
            breach(s.file + ": " + std::to_string(chips) + " chips, not below " +
                   std::to_string(limit));
        else
            std::printf("%s: %d of %d chips\n", s.file.c_str(), chips, limit);
    }
}

}  // namespace

// Runs the three stages in order, and each one always runs, even after breaches in an earlier one.
// Returns the number of breaches, so 0 means every rule held.
int Check(const Description& a, const fs::path& program) {
    Breaches breach;
    // The code is the description's file name without its folder and extension: "rjtt.txt" gives
    // "rjtt", and the tables are read from "port/rjtt" under the program folder.
    const std::string code = fs::path(a.path).stem().string();
    CheckPlan(breach, a);
    CheckTables(breach, a, program / "port" / code, code);
    CheckGameFiles(breach, a, program, code);
    return breach.count;
}

}  // namespace airport
