// Aircraft creation from records 5, 6 and 7, on the sample flight data and aircraft models
// (and, for what the samples lack, fixtures of a folder of the test's own).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../common/case_folder.h"
#include "sim_fixture.h"

using simtest::Bytes;
using simtest::MakeFlight;
using simtest::MakeParked;
using simtest::MakeReady;
using simtest::SimCase;
using simtest::Sw;

namespace {

// Fixture helpers over SimCase. Create always passes 1 as CreateAircraft's second argument, the
// deferrable call that ATimetableCreationWaitsWhenNoSlotIsFree contrasts with 0, the retry queue's
// own call. Creation returns 1 when made and 0 when not. Slot gives -1 when no slot holds the ID.
// S turns a slot into the text the call log uses, as in "DrawStrip 0".
class CreationTest : public SimCase {
  protected:
    int Create(const FlightRecord& f, int delay = 0) { return CreateAircraft(f, 1, delay); }
    int Slot(int id) { return FindAircraftSlot(id); }
    std::string S(int slot) { return std::to_string(slot); }
};

}  // namespace

// The first aircraft into an empty table takes slot 0 and strip slot 0, so the expected 0 values
// below depend on nothing having been created before in this test.
TEST_F(CreationTest, AnArrivalInFlightFromTheFlightData) {
    ASSERT_EQ(Create(MakeFlight(3, "JAL", "B767", 1, 210, 1501)), 1);
    const int s = Slot(3);
    ASSERT_EQ(s, 0);
    const AircraftRecord& a = A(s);
    const ObjectRecord& o = O(s);
    EXPECT_EQ(a.used, 1);
    // The callsign is the prefix, a dash and the flight number. Elsewhere flight 7 is expected as
    // JAL-0007 and JAIR-007, both eight characters long.
    EXPECT_STREQ(a.callsign, "JAL-1501");
    EXPECT_STREQ(a.callprefix, "JAL");
    EXPECT_STREQ(a.airline, "JAL");
    EXPECT_STREQ(a.airlinee, "SUNRISE");
    EXPECT_STREQ(a.typename_, "B767");
    EXPECT_STREQ(a.typetext, "BOEING 767-300");
    // The kind holds the B767 model flags 0x111 (see ABridgeTakesThePoseOfTheModel) plus 0x10000,
    // the same shape as MD90's 0x121 + 0x10000 in TypeFlagsAndRecordFlags.
    EXPECT_EQ(o.kind, 0x10111);
    EXPECT_EQ(a.typeoffset, 250);
    EXPECT_EQ(a.tailclear, 10000);  // the file's 0
    EXPECT_EQ(a.turnspeed, 150);    // the type's minimum turn speed, knots
    EXPECT_EQ(o.flight, 1501);
    EXPECT_EQ(a.linkedto, -1);
    EXPECT_EQ(a.stripslot, 0);  // the first free strip slot
    EXPECT_EQ(GetStripSlots()[0], s);
    EXPECT_STREQ(GetRadarLabel(0), "JAL-1501");
    EXPECT_EQ(a.spot, -1);
    // The speaker is the ID plus 29: here 3 + 29 = 32.
    EXPECT_EQ(a.speaker, 3 + 29);
    EXPECT_EQ(a.strip, 0x102);
    EXPECT_EQ(a.plan, 0x200);
    EXPECT_EQ(a.scriptpos, -1);
    EXPECT_EQ(a.amount, 3000);
    // The record's 3000 is in feet and the target altitude is in metres: 3000 × 0.3048 = 914.4.
    EXPECT_DOUBLE_EQ(a.talt, 3000 * 0.3048);
    // 210 knots × 1.852 = 388.92, divided by 108 gives about 3.601. The object starts already at
    // that target speed.
    EXPECT_DOUBLE_EQ(a.tspeed, 210 * 1.852 / 108);
    EXPECT_DOUBLE_EQ(o.speed, a.tspeed);
    // The record's position and heading go both to the object and to the body layer's shift and
    // rotation, checked below.
    EXPECT_EQ(o.pos.x, -3000);
    EXPECT_DOUBLE_EQ(o.pos.y, 3000 * 0.3048);
    EXPECT_EQ(o.pos.z, 4000);
    EXPECT_EQ(o.angle.y, 160);
    EXPECT_GE(a.blink, 0);
    EXPECT_LE(a.blink, 600);
    // The body is the sub-layer <type><airline> under the root named by the callsign.
    ASSERT_NE(o.body, nullptr);
    // The body is found by the name the model type and airline make (B767 + JAL). The root layer
    // takes the callsign, so two aircraft of one type and airline are told apart.
    EXPECT_STREQ(o.body->name, "B767JAL");
    EXPECT_STREQ(o.layer->name, "JAL-1501");
    EXPECT_EQ(o.body->shift.z, 4000);
    EXPECT_EQ(o.body->rotate.y, 160);
    // Called looks in the fixture's call log. Strip and radar label are each drawn once for slot
    // 0.
    EXPECT_TRUE(Called("DrawStrip 0"));
    EXPECT_TRUE(Called("DrawRadarLabel 0"));
    // In flight: gear up, flaps and reversers in, landing lights off, the collision light on.
    struct Part {
        const char* name;
        int sw;
    };
    const Part parts[] = {{"tire", 0},     {"gearup", 1},  {"flapup", 1},   {"flapdown", 0},
                          {"revoff", 1},   {"revon", 0},   {"ldlightm", 0}, {"ldlightl", 0},
                          {"ldlightr", 0}, {"atlight", 1}, {"nlight", 0},   {"frlight", 1}};
    // Sw reads a part's switch by name. The part name is streamed so that a failure tells which
    // part differed.
    for (const Part& p : parts) EXPECT_EQ(Sw(o, p.name), p.sw) << p.name;
    // The object keeps pointers to named parts. They must be the very layers that a search of the
    // aircraft's root layer by those names finds.
    EXPECT_EQ(o.flapup, KRNL_SearchLayer(o.layer, "flapup"));
    EXPECT_EQ(o.nosegear, KRNL_SearchLayer(o.layer, "nosegear"));
}

// Each case makes a new ID, so earlier aircraft stay in their slots. Night is set on the scenario
// header before each creation, because the lights are chosen at creation time.
TEST_F(CreationTest, KindsChooseStripAndParts) {
    struct Case {
        const char* what;
        const char* airline;
        const char* type;
        int kind;
        int strip;
        int night;
        std::vector<std::pair<const char*, int>> parts;
    };
    // Kinds 1 and 2 give strips 0x102 and 0x1202, kind 11 gives 0x206, and kinds 3 and 16 get no
    // strip. The parts listed are the only ones each case checks.
    const Case cases[] = {
        {"kind 11: no collision light", "JAL", "B767", 11, 0x206, 0, {{"tire", 0}, {"atlight", 0}}},
        {"kind 2 on the ground",
         "JAL",
         "B767",
         2,
         0x1202,
         0,
         {{"tire", 1}, {"gearup", 0}, {"flapdown", 0}, {"atlight", 0}, {"nlight", 0}}},
        {"kind 16: no strip", "ANA", "B777", 16, 0, 0, {{"tire", 1}, {"gearup", 0}}},
        {"kind 1 at night", "JAL", "B767", 1, 0x102, 1, {{"nlight", 1}, {"frlight", 0}}},
        {"kind 2 at night: the night light off", "JAL", "B767", 2, 0x1202, 1, {{"nlight", 0}}},
        {"another kind: no strip, parts as loaded",
         "JAL",
         "B767",
         3,
         0,
         0,
         {{"tire", 1}, {"gearup", 1}, {"atlight", 1}}},
        {"model kind 4: the gear is not switched",
         "JCG",
         "SPM",
         1,
         0x102,
         0,
         {{"tire", 1}, {"brdoff", 0}, {"brdon", 1}}},
        {"propellers turning in flight",
         "HKA",
         "YS11",
         1,
         0x102,
         0,
         {{"brdoff", 0}, {"brdon", 1}, {"brd0", 1}, {"brd1", 0}, {"brd2", 0}}},
        {"propellers at rest on the ground",
         "HKA",
         "YS11",
         2,
         0x1202,
         0,
         {{"brdoff", 1}, {"brdon", 0}}},
        {"afterburner and drag chute hidden",
         "JAF",
         "XF1",
         3,
         0,
         0,
         {{"afterburner", 0}, {"dragshoot", 0}, {"hatchclose", 1}}},
    };
    int id = 1;
    for (const Case& c : cases) {
        GetScenarioHeader().night = c.night;
        // The call log is cleared so that the DrawStrip check sees this creation only.
        ClearCalls();
        ASSERT_EQ(Create(MakeFlight(id, c.airline, c.type, c.kind)), 1) << c.what;
        const int s = Slot(id++);
        EXPECT_EQ(A(s).strip, c.strip) << c.what;
        // DrawStrip is expected exactly when the kind gives a nonzero strip.
        EXPECT_EQ(Called("DrawStrip " + S(s)), c.strip != 0) << c.what;
        for (const auto& p : c.parts)
            EXPECT_EQ(Sw(O(s), p.first), p.second) << c.what << " " << p.first;
    }
}

// The cases bracket the memo limits. FAST is expected from 220 knots up and SLOW at 200 and below.
// 201 through 219 add no memo.
TEST_F(CreationTest, SpeedMemosDelayAndSpeakers) {
    struct Case {
        int knots;
        const char* memo;  // null: none
    };
    const Case cases[] = {{220, "FAST"},  {250, "FAST"},  {200, "SLOW"}, {150, "SLOW"},
                          {201, nullptr}, {219, nullptr}, {210, nullptr}};
    int id = 1;
    for (const Case& c : cases) {
        ClearCalls();
        ASSERT_EQ(Create(MakeFlight(id, "ANA", "B777", 1, c.knots)), 1);
        const int s = Slot(id++);
        // CountCalls checks that no second memo comes along with the one named.
        EXPECT_EQ(CountCalls("AddStripMemo"), c.memo ? 1 : 0) << c.knots;
        if (c.memo) {
            EXPECT_TRUE(Called("AddStripMemo " + S(s) + " " + c.memo)) << c.knots;
        }
    }
    ClearCalls();
    // Stress is read before the delayed creation, so only the rise it causes is compared: 8 for a
    // delay of 4.
    const uint32_t stress = GetHud().stress;
    // Second argument 0 and delay 4. The delay shows both on the record and as a "DELAY 4" memo.
    ASSERT_EQ(CreateAircraft(MakeFlight(id, "JAL", "B767", 2, 210), 0, 4), 1);
    const int s = Slot(id);
    EXPECT_EQ(A(s).delay, 4);
    EXPECT_TRUE(Called("AddStripMemo " + S(s) + " DELAY 4"));
    EXPECT_EQ(GetHud().stress - stress, 8u);
    // The coast guard's propeller aircraft and helicopter have speakers of their own.
    ASSERT_EQ(Create(MakeFlight(30, "JCG", "YS11")), 1);
    EXPECT_EQ(A(Slot(30)).speaker, 25);
    EXPECT_EQ(A(Slot(30)).tailclear, 8000);
    ASSERT_EQ(Create(MakeFlight(31, "JCG", "SPM")), 1);
    EXPECT_EQ(A(Slot(31)).speaker, 24);
    EXPECT_EQ(A(Slot(31)).turnspeed, 0);  // the helicopter has none
    // For HKA the callsign prefix is JAIR, not the airline code. The prefix comes from the airline
    // file's first field, as CreationFixtureTest's CUT.dat shows.
    ASSERT_EQ(Create(MakeFlight(32, "HKA", "YS11", 1, 210, 7)), 1);
    EXPECT_EQ(A(Slot(32)).speaker, 32 + 29);
    EXPECT_STREQ(A(Slot(32)).callsign, "JAIR-007");
    ASSERT_EQ(Create(MakeFlight(33, "ANA", "B777", 1, 210, 7)), 1);
    EXPECT_STREQ(A(Slot(33)).callsign, "ANA-0007");
}

// The object kind is built from the model's flags and the flight record's flags together. YS11
// with record flags 0x1000 expects 0x922 with 0x1000 set, and XF1 with 0x40 expects 0x43.
TEST_F(CreationTest, TypeFlagsAndRecordFlags) {
    struct Case {
        const char* airline;
        const char* type;
        int32_t flags;
        int32_t kind;
    };
    const Case cases[] = {{"JAS", "B737-400", 0, 0x221 + 0x20000},
                          {"JAS", "MD90", 0, 0x121 + 0x10000},
                          {"JCG", "YS11", 0x1000, 0x922 | 0x1000},
                          {"JAF", "XF1", 0x40, 0x43}};
    int id = 1;
    for (const Case& c : cases) {
        FlightRecord f = MakeFlight(id, c.airline, c.type);
        f.flags = c.flags;
        ASSERT_EQ(Create(f), 1) << c.type;
        EXPECT_EQ(O(Slot(id++)).kind, c.kind) << c.type;
    }
}

// A scheduled time written hhmm with 60 minutes carries into the hour: 1060 becomes 1100. The
// airport names come from the airport's own data file.
TEST_F(CreationTest, OtherAirportScheduleAndScript) {
    FlightRecord f = MakeFlight(4, "JAL", "B767");
    std::snprintf(f.port, sizeof f.port, "KRG");
    f.sched = 1060;  // minutes past 59 move into the next hour
    std::snprintf(f.script, sizeof f.script, "arr01");
    ASSERT_EQ(Create(f), 1);
    const AircraftRecord& a = A(Slot(4));
    EXPECT_STREQ(a.port, "KRG");
    EXPECT_STREQ(a.portnamee, "KIRIGAOKA");
    EXPECT_STREQ(a.portname3, "KIRIGAOKA AIRPORT");
    EXPECT_EQ(a.sched, 1100);
    // The move script is loaded: there is none of that name, so the loader warns and the
    // script stands empty at position 0.
    EXPECT_EQ(a.scriptpos, 0);
    // The warning box text is the fixed title and message, the callsign and the slot number, in
    // that order. It needs the slot, so it is built after Create.
    EXPECT_EQ(LastBox(),
              reinterpret_cast<const char*>(u8"Wynmoor２の警告|errを出したのは[JAL-0007]") +
                  S(Slot(4)) + reinterpret_cast<const char*>(u8"だよ"));
    // An unknown airport leaves the names empty; creation goes on.
    std::snprintf(f.port, sizeof f.port, "NONE");
    // The record is reused with a new ID, so it lands in a fresh slot next to the KRG aircraft.
    f.id = 5;
    ASSERT_EQ(Create(f), 1);
    EXPECT_STREQ(A(Slot(5)).port, "NONE");
    EXPECT_STREQ(A(Slot(5)).portnamee, "");
}

// Each case reuses ID 8. If creation had failed halfway, the slot 0 and retry-queue checks would
// catch a half-filled or queued leftover.
TEST_F(CreationTest, MissingAirlineOrModelCreatesNothing) {
    struct Case {
        const char* airline;
        const char* type;
        int livery;
    };
    const Case cases[] = {{"ZZZ", "B767", 0},   // no airline file
                          {"JAL", "MD81", 0},   // a type file without a model for the airline
                          {"JAL", "B767", 5}};  // no such livery
    for (const Case& c : cases) {
        FlightRecord f = MakeFlight(8, c.airline, c.type);
        f.livery = c.livery;
        EXPECT_EQ(Create(f), 0) << c.airline << c.type << c.livery;
        EXPECT_EQ(FindAircraftSlot(8), -1);
        EXPECT_EQ(A(0).used, 0);
        // A missing file is refused outright: it is not the waiting condition that puts a record
        // in the retry queue.
        EXPECT_EQ(GetRetryQueue().count, 0);  // not deferred
    }
    // The livery file: airplane\B767\B767JAL2.plm, body still B767JAL.
    FlightRecord f = MakeFlight(8, "JAL", "B767");
    // Livery 2 loads the second livery's model file. The body layer still has the plain
    // type-airline name, so code that searches for B767JAL keeps working.
    f.livery = 2;
    ASSERT_EQ(Create(f), 1);
    EXPECT_STREQ(O(0).layer->name, "JAL-0007");
    EXPECT_STREQ(O(0).body->name, "B767JAL");
    const tagKRNL* fuselage = KRNL_SearchLayer(O(0).body, "fuselage");
    ASSERT_NE(fuselage, nullptr);
    // The second livery's picture on the fuselage.
    ASSERT_NE(fuselage->lpchip[0].htex, 0u);
    // The chip's texture handle is the address of the texture record, so its file name can be read
    // back.
    const auto* tex = reinterpret_cast<const tagKRNTEXTURE*>(fuselage->lpchip[0].htex);
    EXPECT_STREQ(tex->file, "B767JAL2.bmp");
}

// The same ID twice. The second creation reuses slot 0, and the root layer count of 1 shows the
// first body was taken out of the scene before the new one went in.
TEST_F(CreationTest, ASlotReusedForAnIDDeletesItsOldBodyFirst) {
    ASSERT_EQ(Create(MakeFlight(3, "JAL", "B767", 1, 210, 1)), 1);
    ASSERT_EQ(Create(MakeFlight(3, "ANA", "B777", 1, 210, 2)), 1);
    EXPECT_EQ(Handles().root->layer, 1);  // one body in the scene, not a ghost beside it
    EXPECT_STREQ(O(0).layer->name, "ANA-0002");
    EXPECT_EQ(A(0).id, 3);
    EXPECT_EQ(A(0).used, 1);
}

TEST_F(CreationTest, ATimetableCreationWaitsWhenNoSlotIsFree) {
    // Filling the strip queue with 7 makes a kind 1 timetable creation wait.
    GetStripQueue().fill(7);
    FlightRecord f = MakeFlight(9, "JAL", "B767", 1);
    // Deferred: 0 returned and one retry entry added.
    EXPECT_EQ(CreateAircraft(f, 1, 0), 0);
    EXPECT_EQ(GetRetryQueue().count, 1);
    // Called again with 0, as the retry queue does: still refused, but the queue stays at one
    // entry, so a waiting record never piles up copies.
    EXPECT_EQ(CreateAircraft(f, 0, 3), 0);  // the retry queue's own call does not defer again
    EXPECT_EQ(GetRetryQueue().count, 1);
    // Kind 16 has no strip, so it does not wait on the strip queues and is created with the queue
    // still full.
    f.kind = 16;  // a kind that does not wait for the strip queues
    EXPECT_EQ(CreateAircraft(f, 1, 0), 1);
}

// A parked record places the aircraft at the spot with the record's coordinates divided by 100 as
// integers, and zero speed, no strip, no script and plan 0.
TEST_F(CreationTest, ParkedAtASpot) {
    ParkedRecord p = MakeParked(6, 2, "JAL", "B767");
    ASSERT_EQ(CreateParkedAircraft(p), 1);
    const int s = Slot(6);
    const AircraftRecord& a = A(s);
    const ObjectRecord& o = O(s);
    EXPECT_EQ(a.spot, 2);
    // C++ integer division truncates toward zero: 20250 / 100 = 202 and -5099 / 100 = -50, not
    // -51.
    EXPECT_EQ(o.pos.x, 202);  // 20250 / 100 in integers
    EXPECT_EQ(o.pos.y, 3);
    EXPECT_EQ(o.pos.z, -50);  // -5099 / 100 toward zero
    EXPECT_EQ(o.angle.y, 92);
    EXPECT_EQ(a.ground, 3);
    EXPECT_EQ(a.talt, 3);
    EXPECT_EQ(o.speed, 0);
    EXPECT_EQ(a.strip, 0);
    EXPECT_EQ(a.scriptpos, -1);
    EXPECT_EQ(a.sched, 1030);
    EXPECT_EQ(a.plan, 0);
    // The spot table maps spot 2 back to ID 6.
    EXPECT_EQ(GetAircraftAtSpot(2), 6);
    const std::pair<const char*, int> parts[] = {{"tire", 1},     {"gearup", 0},   {"flapup", 1},
                                                 {"flapdown", 0}, {"revon", 0},    {"revoff", 1},
                                                 {"nlight", 0},   {"ldlightm", 0}, {"atlight", 0}};
    for (const auto& p2 : parts) EXPECT_EQ(Sw(o, p2.first), p2.second) << p2.first;

    // Spot 64 or more: created where it is, not placed.
    ParkedRecord q = MakeParked(7, 64, "ANA", "B777");
    ASSERT_EQ(CreateParkedAircraft(q), 1);
    EXPECT_EQ(A(Slot(7)).spot, -1);
    EXPECT_EQ(O(Slot(7)).pos.x, 0);
    // A script and a flag word other than -1: a departure strip at once.
    ParkedRecord r = MakeParked(8, 5, "ANA", "B777");
    std::snprintf(r.script, sizeof r.script, "dep01");
    ASSERT_EQ(CreateParkedAircraft(r), 1);
    EXPECT_EQ(A(Slot(8)).strip, 0x1202);
    EXPECT_EQ(A(Slot(8)).scriptpos, 0);
    r.id = 9;
    r.flags = -1;
    ASSERT_EQ(CreateParkedAircraft(r), 1);
    EXPECT_EQ(A(Slot(9)).strip, 0);
    // No deferral: with every slot assigned a parked aircraft is refused at once.
    for (int i = 0; i < kAircraftSlots; ++i)
        if (A(i).id == 0) A(i).id = 500 + i;
    EXPECT_EQ(CreateParkedAircraft(MakeParked(10, 3, "JAL", "B767")), 0);
    EXPECT_EQ(GetRetryQueue().count, 0);
}

// Bridges at spots 1 and 2 each get three pose layers. The pose shown is bits 4 to 7 of the model
// flags: 0x111 gives (0x111 >> 4) & 0xF = 1 and 0x221 gives 2.
TEST_F(CreationTest, ABridgeTakesThePoseOfTheModel) {
    tagKRNL* root = Handles().root;
    BridgeTable& bridges = GetBridgeTable();
    for (int spot : {1, 2}) {
        for (int pose = 0; pose < 3; ++pose) {
            char name[16];
            std::snprintf(name, sizeof name, "bdg%dmv%d", spot, pose);
            bridges[size_t(spot)].pose[pose] = KRNL_CreateLayer(root, name);
        }
    }
    // B767 (model flags 0x111: bits 4-7 = 1) shows pose 1; B737-400 (0x221) pose 2.
    ASSERT_EQ(CreateParkedAircraft(MakeParked(1, 1, "JAL", "B767")), 1);
    ASSERT_EQ(CreateParkedAircraft(MakeParked(2, 2, "JAS", "B737-400")), 1);
    // Row 0 is never read. Each row lists the poses' switches for that spot, with only the model's
    // pose on.
    const int expected[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int spot : {1, 2})
        for (int pose = 0; pose < 3; ++pose)
            EXPECT_EQ(bridges[size_t(spot)].pose[pose]->sw, expected[spot][pose])
                << "spot " << spot << " pose " << pose;
    // A spot without a bridge row (16 and above) or without a pose 0 is left alone.
    ASSERT_EQ(CreateParkedAircraft(MakeParked(3, 20, "JAL", "B767")), 1);
    ASSERT_EQ(CreateParkedAircraft(MakeParked(4, 0, "JAL", "B767")), 1);
}

// MakeReady's arguments are ID, kind, status and flight. Readying rewrites the parked aircraft in
// place: new status, strip, flight and callsign, airport, plan and speaker (6 + 29 = 35).
TEST_F(CreationTest, ReadyAnAircraftInTheTable) {
    ASSERT_EQ(CreateParkedAircraft(MakeParked(6, 2, "JAL", "B767")), 1);
    const int s = Slot(6);
    ReadyRecord y = MakeReady(6, 2, 0x40000, 808);
    std::snprintf(y.port, sizeof y.port, "HSZ");
    // The ready time plus 5 minutes carries into the hour: 0958 becomes 1003.
    y.time = 958;
    ASSERT_EQ(CreateAircraftById(y, 1, 0), 1);
    const AircraftRecord& a = A(s);
    EXPECT_EQ(a.status, 0x40000);
    EXPECT_EQ(a.strip, 0x1202);
    EXPECT_STREQ(a.callsign, "JAL-0808");
    EXPECT_EQ(O(s).flight, 808);
    EXPECT_EQ(a.quantity, 3);
    EXPECT_EQ(a.sched, 1003);  // 0958 + 5 minutes
    EXPECT_EQ(a.plan, 0x300);
    EXPECT_STREQ(a.portnamee, "HOSHIZORA");
    EXPECT_EQ(a.speaker, 6 + 29);
    EXPECT_EQ(Sw(O(s), "atlight"), 1);
    EXPECT_TRUE(Called("AddStripMemo " + S(s) + " SPOT 3"));  // the name of spot 2

    struct Case {
        int kind, strip, speaker;
        bool memo;
    };
    // The cases run in order on the same aircraft. Kind 32 keeps the strip kind 9 left (0x1306).
    // Kinds 5 and 9 change the speaker and give no spot memo.
    const Case cases[] = {{3, 0x1802, 35, true},  {4, 0x1406, 35, true}, {6, 0x1306, 35, true},
                          {7, 0x1b02, 35, true},  {5, 0x1306, 7, false}, {9, 0x1306, 27, false},
                          {32, 0x1306, 35, false}};  // 32 keeps the strip it had
    for (const Case& c : cases) {
        ClearCalls();
        ReadyRecord k = MakeReady(6, c.kind);
        ASSERT_EQ(CreateAircraftById(k, 1, 0), 1) << c.kind;
        EXPECT_EQ(A(s).strip, c.strip) << c.kind;
        EXPECT_EQ(A(s).speaker, c.speaker) << c.kind;
        EXPECT_EQ(Called("AddStripMemo " + S(s) + " SPOT 3"), c.memo) << c.kind;
    }
    // An aircraft at no spot gets no spot memo.
    ASSERT_EQ(Create(MakeFlight(7, "ANA", "B777")), 1);
    ClearCalls();
    ReadyRecord k = MakeReady(7, 2);
    ASSERT_EQ(CreateAircraftById(k, 1, 2), 1);
    EXPECT_EQ(CountCalls("AddStripMemo"), 1);  // only the delay
    EXPECT_TRUE(Called("AddStripMemo " + S(Slot(7)) + " DELAY 2"));
}

// A ready record for an ID no slot holds warns once, returns 0 and is not queued for retry.
TEST_F(CreationTest, ReadyingAnAircraftThatIsNotThereWarns) {
    ReadyRecord y = MakeReady(9, 2);
    EXPECT_EQ(CreateAircraftById(y, 1, 0), 0);
    EXPECT_EQ(NewBoxes(), 1);
    EXPECT_EQ(LastBox(), std::string(reinterpret_cast<const char*>(
                             u8"Wynmoor２の警告|ID(9)で指定された航空機は現在存在しません。")));
    EXPECT_EQ(GetRetryQueue().count, 0);
    // A spot that nobody holds names no aircraft: nothing, no box.
    ReadyRecord z = MakeReady(0x1000 | 5, 2);
    EXPECT_EQ(CreateAircraftById(z, 1, 0), 0);
    EXPECT_EQ(z.id, 0);
    EXPECT_EQ(NewBoxes(), 1);
}

// The cases are checked against one parked aircraft.
TEST_F(CreationTest, BusyAircraftWaitForTheirNextOrder) {
    ASSERT_EQ(CreateParkedAircraft(MakeParked(6, 2, "JAL", "B767")), 1);
    const int s = Slot(6);
    struct Case {
        const char* what;
        int32_t current;  // the aircraft's status
        int32_t order;    // the record's
        int applied;
        int32_t status;  // after
        int deferred;    // entries added
        int32_t delay;   // of the entry
    };
    // Status 0x40000 counts as busy. Orders 0x43000 and 0x46000 apply at once and queue a copy
    // with delay 0. Towing orders (0x70000, 0x71000) wait whole with delay 1. 0x68000 and 0x69123
    // are not busy.
    const Case cases[] = {
        {"idle takes any order", 0, 0x43000, 1, 0x43000, 0, 0},
        {"busy: 0x43000 applied and a copy waits", 0x40000, 0x43000, 1, 0x43000, 1, 0},
        {"busy: 0x46000 likewise", 0x40000, 0x46000, 1, 0x46000, 1, 0},
        {"busy: towing waits, not applied", 0x40000, 0x70000, 0, 0x40000, 1, 1},
        {"busy: 0x71000 likewise", 0x40000, 0x71000, 0, 0x40000, 1, 1},
        {"0x68000 is not busy", 0x68000, 0x70000, 1, 0x68000, 0, 0},
        {"0x69000 is not busy", 0x69123, 0x43000, 1, 0x43000, 0, 0},
        {"idle: towing applied, the status kept", 0, 0x70000, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Queue and status are reset for each case, so entries[0] is always this case's entry.
        GetRetryQueue().count = 0;
        A(s).status = c.current;
        ReadyRecord y = MakeReady(6, 2, c.order);
        EXPECT_EQ(CreateAircraftById(y, 1, 0), c.applied) << c.what;
        EXPECT_EQ(A(s).status, c.status) << c.what;
        ASSERT_EQ(GetRetryQueue().count, c.deferred) << c.what;
        if (c.deferred) {
            EXPECT_EQ(GetRetryQueue().entries[0].delay, c.delay) << c.what;
            EXPECT_EQ(GetRetryQueue().entries[0].ready.status, c.order) << c.what;
        }
        // From the retry queue nothing is deferred again.
        GetRetryQueue().count = 0;
        // The same record through the retry queue's call (0) must never queue again, whatever it
        // applied.
        A(s).status = c.current;
        CreateAircraftById(y, 0, 0);
        EXPECT_EQ(GetRetryQueue().count, 0) << c.what;
    }
}

// Kind 32 has no strip of its own. A negative flight number names a leader by ID offset: 11 + (-1)
// = 10. The follower shares the leader's strip slot and is listed in the leader's links.
TEST_F(CreationTest, LinksToALeader) {
    ASSERT_EQ(CreateParkedAircraft(MakeParked(10, 1, "JAL", "B767")), 1);
    ASSERT_EQ(CreateParkedAircraft(MakeParked(11, 2, "ANA", "B777")), 1);
    const int leader = Slot(10), follower = Slot(11);
    A(leader).stripslot = 4;
    ReadyRecord y = MakeReady(11, 32, 0, -1);  // ID 11 - 1; a kind without a strip of its own
    ASSERT_EQ(CreateAircraftById(y, 1, 0), 1);
    EXPECT_EQ(A(follower).linkedto, leader);
    EXPECT_EQ(A(follower).stripslot, 4);
    EXPECT_EQ(A(leader).links, 1);
    EXPECT_EQ(A(leader).linked[0], follower);
    // A leader no slot holds: no link.
    ReadyRecord none = MakeReady(11, 32, 0, -5);
    ASSERT_EQ(CreateAircraftById(none, 1, 0), 1);
    EXPECT_EQ(A(follower).linkedto, -1);
    // A leader with 16 links already: no seventeenth.
    A(leader).links = 16;
    ReadyRecord full = MakeReady(11, 32, 0, -1);
    ASSERT_EQ(CreateAircraftById(full, 1, 0), 1);
    EXPECT_EQ(A(follower).linkedto, -1);
    EXPECT_EQ(A(leader).links, 16);
    // Flight number 0 links the aircraft to itself.
    ReadyRecord self = MakeReady(10, 32, 0, 0);
    A(leader).links = 0;
    ASSERT_EQ(CreateAircraftById(self, 1, 0), 1);
    EXPECT_EQ(A(leader).linkedto, leader);
}

// Fixtures the samples do not have: texts that fill their fields, and a fire-fighting vehicle
// with its pipes and water jets, in a program folder of the test's own.
class CreationFixtureTest : public CreationTest {
  protected:
    // The test's own program folder holds an airline file CUT.dat (fields of 16, 64 and 32 bytes),
    // a type file VEH.dat (16 and 48 bytes, then four integers) and an airport file LONG.dat (16,
    // 16 and 48 bytes). Each text fills its field to the last byte.
    void SetUp() override {
        dir_ = MakeCaseFolder();
        Write("airplane/CUT.dat", Bytes()
                                      .t("ABCDEFGHIJKLMNOP", 16)
                                      .t(std::string(64, 'E').c_str(), 64)
                                      .t(std::string(32, 'J').c_str(), 32));
        Write("airplane/VEH/VEH.dat", Bytes()
                                          .t("VVVVVVVVVVVVVVVV", 16)
                                          .t(std::string(48, 'D').c_str(), 48)
                                          .i(0x3002)
                                          .i(-40)
                                          .i(0)
                                          .i(0));
        Write("etc/ap/LONG.dat", Bytes()
                                     .t("EEEEEEEEEEEEEEEE", 16)
                                     .t("JJJJJJJJJJJJJJJJ", 16)
                                     .t(std::string(48, '3').c_str(), 48));
        // The model file's name and root layer are the type and airline, VEH and CUT, since
        // creation looks the model up by those.
        std::ofstream(dir_ / "veh.desc") << "file VEH/VEHCUT.plm\n"
                                            "layer VEHCUT\n"
                                            "  layer body\n    box -1 0 -2 1 2 2\n  end\n"
                                            "  layer paipu1\n    box 0 2 0 1 3 1\n  end\n"
                                            "  layer paipu2\n    box 0 2 0 1 4 1\n  end\n"
                                            "  layer water1\n    box 0 4 0 1 5 1\n  end\n"
                                            "  layer water2\n    box 0 4 0 1 5 1\n  end\n"
                                            "  layer water3\n    box 0 4 0 1 5 1\n  end\n"
                                            "  layer water4\n    box 0 4 0 1 5 1\n  end\n"
                                            "end\n";
        // modelmake compiles the description into airplane/VEH/VEHCUT.plm. A nonzero exit stops
        // SetUp before any test uses a missing model.
        const std::string make = std::string(WynPlat_ProgramDir()) + "/modelmake -strict " +
                                 (dir_ / "airplane").string() + " " + (dir_ / "veh.desc").string();
        ASSERT_EQ(std::system(make.c_str()), 0);
        char sys[MAX_PATH - 1];
        WynPlat_ToSystemPath(dir_.c_str(), sys, sizeof sys);
        // The game's home folder is set to this folder's system path ending in a backslash, so its
        // data file paths resolve inside it.
        std::snprintf(Handles().homedir, sizeof Handles().homedir, "%s\\", sys);
    }
    // Writes the bytes raw, making parent folders first. Binary mode keeps them exactly as given.
    void Write(const char* name, const Bytes& bytes) {
        const std::filesystem::path p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.b.data()), std::streamsize(bytes.b.size()));
    }
    std::filesystem::path dir_;
};

// Flight 123456789 keeps 7 digits and the 16-byte prefix keeps 7 characters: callsign
// "ABCDEFG-1234567", 15 long. The other texts keep 31 of 64, 31 of 32, 15 of 16, 47 of 48, all 16
// of 16 and 31 of 48 bytes.
TEST_F(CreationFixtureTest, TextsThatFillTheirFieldsAreCut) {
    FlightRecord f = MakeFlight(1, "CUT", "VEH", 16, 210, 123456789);
    std::snprintf(f.port, sizeof f.port, "LONG");
    ASSERT_EQ(Create(f), 1);
    const AircraftRecord& a = A(0);
    EXPECT_STREQ(a.callprefix, "ABCDEFG");
    EXPECT_STREQ(a.callsign, "ABCDEFG-1234567");
    EXPECT_EQ(std::string(a.airlinee), std::string(31, 'E'));
    EXPECT_EQ(std::string(a.airlinej), std::string(31, 'J'));
    EXPECT_EQ(std::string(a.typename_), std::string(15, 'V'));
    EXPECT_EQ(std::string(a.typetext), std::string(47, 'D'));
    EXPECT_EQ(std::string(a.portnamee), std::string(16, 'E'));
    EXPECT_EQ(std::string(a.portnamej), std::string(16, 'J'));
    EXPECT_EQ(std::string(a.portname3), std::string(31, '3'));
    // The file's -40 is expected as 40.
    EXPECT_EQ(a.typeoffset, 40);
}

// For this vehicle the flap pointers hold the pipe layers paipu1 and paipu2. Parked, it has pipe 1
// shown and all four water layers off.
TEST_F(CreationFixtureTest, AParkedVehicleKeepsItsPipeInAndWaterOff) {
    ASSERT_EQ(CreateParkedAircraft(MakeParked(1, 4, "CUT", "VEH")), 1);
    const ObjectRecord& o = O(0);
    EXPECT_EQ(o.flapup, KRNL_SearchLayer(o.layer, "paipu1"));
    EXPECT_EQ(o.flapdown, KRNL_SearchLayer(o.layer, "paipu2"));
    EXPECT_EQ(Sw(o, "paipu1"), 1);
    EXPECT_EQ(Sw(o, "paipu2"), 0);
    for (const char* w : {"water1", "water2", "water3", "water4"}) EXPECT_EQ(Sw(o, w), 0) << w;
    // The pipe out and in again: the water of the vehicle that put it out goes off.
    for (const char* w : {"water1", "water2", "water3", "water4"})
        KRNL_SearchLayer(o.layer, w)->sw = 1;
    // 0x8001 before any 0x8000 has no spraying vehicle recorded, so the water switched on just
    // above stays on.
    EXPECT_EQ(SetModelPart(0, 0x8001), 1);  // no vehicle remembered: no water is touched
    EXPECT_EQ(Sw(o, "water1"), 1);
    // 0x8000 puts the pipe out (paipu2 shown) and records the vehicle. The following 0x8001 puts
    // it in, clears the record to 0 and turns its water off.
    EXPECT_EQ(SetModelPart(0, 0x8000), 1);
    EXPECT_EQ(GetSprayingVehicle(), 1);
    EXPECT_EQ(Sw(o, "paipu1"), 0);
    EXPECT_EQ(Sw(o, "paipu2"), 1);
    EXPECT_EQ(SetModelPart(0, 0x8001), 1);
    EXPECT_EQ(GetSprayingVehicle(), 0);
    EXPECT_EQ(Sw(o, "paipu1"), 1);
    EXPECT_EQ(Sw(o, "paipu2"), 0);
    for (const char* w : {"water1", "water2", "water3", "water4"}) EXPECT_EQ(Sw(o, w), 0) << w;
}

// A flight data file that is there but shorter than its fixed size gets the game's file box
// naming it (answered Cancel) and then counts as not there: a cut airline file creates no
// aircraft; a cut type or other-airport file leaves its texts and values as a missing one
// does, never read half.
TEST_F(CreationFixtureTest, CutFlightDataIsAnsweredAsMissing) {
    // Each case cuts one fixture file, creates once and restores the file at the end, so every
    // case starts from whole files.
    struct Case {
        const char* file;  // the fixture's file cut
        size_t keep;
        int created;
    };
    const Case cases[] = {
        {"airplane/CUT.dat", 56, 0},
        {"airplane/CUT.dat", 0, 0},
        {"airplane/VEH/VEH.dat", 40, 1},
        {"airplane/VEH/VEH.dat", 0, 1},
        {"etc/ap/LONG.dat", 40, 1},
        {"etc/ap/LONG.dat", 0, 1},
        // One byte short is cut too.
        {"airplane/CUT.dat", kAirlineFileSize - 1, 0},
        {"airplane/VEH/VEH.dat", kTypeFileSize - 1, 1},
        {"etc/ap/LONG.dat", kPortFileSize - 1, 1},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the file and length in every failure within the case.
        SCOPED_TRACE(std::string(c.file) + " cut to " + std::to_string(c.keep));
        const std::filesystem::path p = dir_ / c.file;
        std::ifstream in(p, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), {});
        in.close();
        std::ofstream(p, std::ios::binary) << whole.substr(0, c.keep);
        // The table is emptied before each case, so ID 1 is created afresh.
        ClearAircraftTable();
        const int before = WynPlat_MessageBoxCount();
        FlightRecord f = MakeFlight(1, "CUT", "VEH", 16, 210, 12);
        std::snprintf(f.port, sizeof f.port, "LONG");
        EXPECT_EQ(Create(f), c.created);
        // Exactly one box per case. Its text must contain the title, the file's name with
        // backslashes and the not-found phrase.
        ASSERT_EQ(WynPlat_MessageBoxCount(), before + 1);
        std::string name = c.file;
        std::replace(name.begin(), name.end(), '/', '\\');
        const std::string box = LastBox();
        EXPECT_NE(box.find(reinterpret_cast<const char*>(u8"Wynmoor２の警告|")), std::string::npos)
            << box;
        EXPECT_NE(box.find(name), std::string::npos) << box;
        EXPECT_NE(box.find(reinterpret_cast<const char*>(u8"が見つかりません")), std::string::npos)
            << box;
        if (c.created) {
            const AircraftRecord& a = A(FindAircraftSlot(1));
            const bool type = name.find("VEH") != std::string::npos;
            // A cut type file is expected to empty the type name and set the offset to 0 while the
            // airport texts remain. A cut airport file is expected to do the reverse.
            EXPECT_STREQ(a.typename_, type ? "" : std::string(15, 'V').c_str());
            EXPECT_EQ(a.typeoffset, type ? 0 : 40);
            EXPECT_STREQ(a.portnamee, type ? std::string(16, 'E').c_str() : "");
            EXPECT_STREQ(a.portname3, type ? std::string(31, '3').c_str() : "");
        } else {
            EXPECT_EQ(FindAircraftSlot(1), -1);
        }
        // The whole file is written back for the next case.
        std::ofstream(p, std::ios::binary) << whole;
    }
}
