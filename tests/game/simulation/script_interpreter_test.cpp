// The aircraft script interpreter: its step, the wait, flow and script-change opcodes, the
// action opcodes, and the records that stand instead of reading or writing outside their place.
#include <cmath>

#include "script_fixture.h"

using scripttest::F;
using scripttest::FakeServices;
using scripttest::Made;
using scripttest::ScriptCase;

namespace {

class Script : public ScriptCase {
  protected:
    // Makes a script file the fake loader serves.
    static void File(const std::string& name, const std::string& source) {
        // Compiles the source with Made and stores the bytes under the name in F().files, where a
        // later load of that name finds them.
        F().files[name] = Made(source);
    }
    // Converts knots to metres per tick at 30 ticks a second: knots × 1852 m / 3600 s / 30 = knots
    // × 1.852 / 108, so 100 kn gives about 1.715.
    static double Kn(double knots) { return knots * 1.852 / 108; }
    // The word at a byte offset of slot 0's script buffer.
    int32_t WordAt(int slot, int pos) {
        // Reading through memcpy works at any byte offset, with no aligned int32_t access needed.
        int32_t v;
        std::memcpy(&v, A(slot).script + pos, 4);
        return v;
    }
};

// ---- the step ----

TEST_F(Script, TheGeneralTimerCountsDownBeforeARecordRuns) {
    Air(0, 1);
    Run(0, "formation 1");
    A(0).timer = 5;
    // Five ticks only count the timer from 5 down to 0; the record runs on the sixth tick, which
    // moves the position 8 bytes past the opcode and its operand.
    Ticks(0, 5);
    EXPECT_EQ(A(0).timer, 0);
    EXPECT_EQ(A(0).formation, 0);
    EXPECT_EQ(A(0).scriptpos, 0);
    Ticks(0, 1);
    EXPECT_EQ(A(0).formation, 1);
    EXPECT_EQ(A(0).scriptpos, 8);
}

TEST_F(Script, WaitingSecondsHoldsTheNextRecordThatManyTicks) {
    Air(0, 1);
    Run(0, "wait 2\nformation 1");
    Ticks(0, 1);
    // At 30 ticks a second, two seconds set the timer to 60, and the position passes the wait
    // record on the same tick.
    EXPECT_EQ(A(0).timer, 60);
    EXPECT_EQ(A(0).scriptpos, 8);
    Ticks(0, 60);
    EXPECT_EQ(A(0).formation, 0);
    Ticks(0, 1);
    EXPECT_EQ(A(0).formation, 1);
}

TEST_F(Script, AnIgnoredRequestCostsStressEveryTenSeconds) {
    Air(3, 1);
    Run(3, ".word -1");
    A(3).waitcount = 100;
    // Starting from 100, the counter rises by one each tick; after 300 ticks (ten seconds) it
    // reads 400 and the first stress of 2 is logged, and another 300 ticks log the second.
    Ticks(3, 299);
    EXPECT_EQ(Log().size(), 0u);
    Ticks(3, 1);
    EXPECT_EQ(A(3).waitcount, 400);
    EXPECT_EQ(Log(), std::vector<std::string>{"addStress 3 2"});
    Ticks(3, 300);
    EXPECT_EQ(Log().size(), 2u);
    // The request timer starts the counter at 100 after twenty seconds.
    A(3).waitcount = 0;
    A(3).reqtimer = 1;
    // reqtimer counts up from 1 and reaches 600 after 599 ticks; on the next tick it goes back to
    // 0 and the stress counter starts at 100.
    Ticks(3, 599);
    EXPECT_EQ(A(3).reqtimer, 600);
    EXPECT_EQ(A(3).waitcount, 0);
    Ticks(3, 1);
    EXPECT_EQ(A(3).reqtimer, 0);
    EXPECT_EQ(A(3).waitcount, 100);
    // No script, no step.
    A(3).scriptpos = -1;
    // With a position of -1 the whole step is skipped, including the stress counter.
    Ticks(3, 1);
    EXPECT_EQ(A(3).waitcount, 100);
}

TEST_F(Script, UnknownOpcodesAndTheEndMarkLeaveTheScriptStanding) {
    Air(0, 1);
    // The end mark, an opcode with no meaning and opcode 0 all leave the position at 0 on every
    // tick, and none of them reports a fault.
    for (const char* source : {".word -1", ".word 12345", ".word 0"}) {
        Run(0, source);
        Ticks(0, 10);
        EXPECT_EQ(A(0).scriptpos, 0) << source;
    }
    EXPECT_TRUE(F().faults.empty());
}

// ---- waits ----

TEST_F(Script, ComparisonOperators) {
    struct Case {
        int op;
        int knots;
        bool passes;
    };
    // With a speed of 100 kn, the table shows 0x10 passes on equal, 0x20 when speed ≤ operand,
    // 0x21 when speed < operand, 0x30 when speed ≥ operand and 0x31 when speed > operand; 0x11,
    // 0x12, 0x40 and 0 never pass.
    const Case cases[] = {{0x10, 100, true},  {0x10, 101, false}, {0x20, 100, true},
                          {0x20, 99, false},  {0x21, 100, false}, {0x21, 101, true},
                          {0x30, 100, true},  {0x30, 101, false}, {0x31, 100, false},
                          {0x31, 99, true},   {0x11, 100, false}, {0x12, 100, false},
                          {0x40, 100, false}, {0, 100, false}};
    Air(0, 1);
    O(0).speed = Kn(100);
    for (const Case& c : cases) {
        Run(0, "waitspeed " + std::to_string(c.op) + " " + std::to_string(c.knots));
        Ticks(0, 50);
        // A passed wait moves the position past its three words, to 12.
        EXPECT_EQ(A(0).scriptpos, c.passes ? 12 : 0) << std::hex << c.op << " " << c.knots;
    }
}

TEST_F(Script, WaitsPassWhenTheirConditionHolds) {
    struct Case {
        const char* source;
        void (*set)(AircraftRecord& a, ObjectRecord& o, bool hold);
    };
    // Each case sets the aircraft so that the wait holds (true) or not (false).
    const Case cases[] = {
        {"waitbearing 100 0 270",  // the point lies east: the bearing to fly is 270
         [](AircraftRecord&, ObjectRecord& o, bool h) {
             o.pos = {0, 0, h ? 0.0 : 50.0, 0};
         }},
        {"waitheading 90",
         [](AircraftRecord&, ObjectRecord& o, bool h) { o.angle.y = h ? 89.6 : 89.4; }},
        {"waitheading 1001",  // the target heading
         [](AircraftRecord& a, ObjectRecord& o, bool h) {
             a.course = 359;
             // Heading 1001 compares against course 359: 358.7 is 0.3 degrees away and passes,
             // while 358.2 is 0.8 away and fails.
             o.angle.y = h ? 358.7 : 358.2;
         }},
        {"waitheading 0",
         [](AircraftRecord&, ObjectRecord& o, bool h) {
             // The comparison wraps at 360, so 359.8 is 0.2 degrees from heading 0.
             o.angle.y = h ? 359.8 : 359.2;  // 360 is heading 0
         }},
        {"waitheading 90",  // stopped aligned on a taxi to a point
         [](AircraftRecord& a, ObjectRecord& o, bool h) {
             a.phase = PHASE_TAXI_TO_POINT;
             o.angle.y = 10;
             o.state = 1;
             // On a taxi to a point, a speed of 0.02 counts as stopped and passes even at heading
             // 10, while 0.03 does not.
             o.speed = h ? 0.02 : 0.03;
         }},
        {"waitphase 800", [](AircraftRecord& a, ObjectRecord&, bool h) { a.phase = h ? 0 : 800; }},
        {"waitheight 0x30 1000",
         [](AircraftRecord&, ObjectRecord& o, bool h) { o.pos.y = h ? 304.8 : 304.7; }},
        {"waitstatus 0x10 0x45123",
         [](AircraftRecord& a, ObjectRecord&, bool h) { a.status = h ? 0x45fff : 0x46000; }},
        {"waitdistance 0x21 0 250 270",  // 270 x 1.852 / 2 = 250.02
         [](AircraftRecord&, ObjectRecord& o, bool h) {
             // The point is (0, 250): at z 0 the distance is 250, under the 250.02 limit, and at z
             // -0.5 it is 250.5, over it.
             o.pos = {0, 0, h ? 0.0 : -0.5, 0};
         }},
    };
    Air(0, 1);
    for (const Case& c : cases)
        for (bool hold : {false, true}) {
            // Phase, status, state and speed are then reset, so every case starts from the same
            // values before its setter runs.
            A(0) = AircraftRecord{A(0)};
            A(0).phase = 0;
            A(0).status = 0;
            O(0).state = 0;
            O(0).speed = 0;
            c.set(A(0), O(0), hold);
            Run(0, c.source);
            Ticks(0, 3);
            EXPECT_EQ(A(0).scriptpos != 0, hold) << c.source << (hold ? " holds" : " fails");
        }
}

TEST_F(Script, WaitsOnAnotherAircraftKeepWaitingWhileItIsMissing) {
    Air(0, 1);
    Air(5, 7);
    A(5).phase = 500;
    A(5).status = 0x62000;
    O(5).state = 0xe003;
    struct Case {
        const char* source;
        bool passes;
    };
    const Case cases[] = {
        {"waitphaseof 7 500", false},
        {"waitphaseof 7 0", true},
        {"waitphaseof 9 0", false},
        {"waitstatusof 7 0x10 0x62000", true},
        {"waitstatusof 9 0x10 0", false},
        {"waitvalue 7 0x10 1 0xe003", true},
        {"waitvalue 7 0x10 2 0xe003", false},
        {"waitvalue 9 0x10 1 0", false},
        {"waitplayer 7", false},
    };
    // An ID with no aircraft (9) never passes, whatever the test and the value.
    for (const Case& c : cases) {
        Run(0, c.source);
        Ticks(0, 3);
        EXPECT_EQ(A(0).scriptpos != 0, c.passes) << c.source;
    }
    // A slot that holds the ID but is not in play counts as missing.
    A(5).used = 0;
    // Slot 5 still holds ID 7, but with used cleared the wait treats it as missing.
    Run(0, "waitstatusof 7 0x10 0x62000");
    Ticks(0, 3);
    EXPECT_EQ(A(0).scriptpos, 0);
    A(5).used = 1;
    // The player wait on an aircraft: until it is the selected one.
    Run(0, "waitplayer 7");
    Ticks(0, 1);
    EXPECT_EQ(A(0).scriptpos, 0);
    SetSelectedAircraft(5);
    Ticks(0, 1);
    EXPECT_EQ(A(0).scriptpos, 8);
    SetSelectedAircraft(-1);
}

TEST_F(Script, WaitingForAFollowerToReachItsPlace) {
    Air(0, 10);
    Air(1, 12);
    Run(0, "waitfollow 2");
    A(1).joinsteps = 40;
    // With joinsteps 40 the wait needs the state's low byte to reach 0x28 (40) with 0xe000 above
    // it: 0xe027 is one step short and 0xd028 has the wrong upper part.
    const std::pair<int, bool> cases[] = {{0xe027, false}, {0xd028, false}, {0xe028, true}};
    for (const auto& c : cases) {
        O(1).state = c.first;
        Ticks(0, 1);
        EXPECT_EQ(A(0).scriptpos != 0, c.second) << std::hex << c.first;
    }
    Run(0, "waitfollow 2");
    // With joinsteps 0, state 0xe000 still does not pass, even though its low byte equals the step
    // count.
    A(1).joinsteps = 0;
    O(1).state = 0xe000;
    Ticks(0, 1);
    EXPECT_EQ(A(0).scriptpos, 0);
}

TEST_F(Script, ThePlayerWaitOnAMenuItem) {
    Air(0, 1);
    struct Case {
        int n;
        int clicked;  // item code + 0x100, 0 none
        bool passes;
    };
    // The handed-over value is the clicked item's code field (item code + 1) + 0x100, so the
    // wait's n is the item code + 0x100; in the groups 0x400, 0x500 and 0x800 any item of the
    // group passes.
    const Case cases[] = {{0x109, 0x10a, true}, {0x109, 0x109, false}, {0x109, 0, false},
                          {0x402, 0x401, true}, {0x402, 0x501, false}, {0x803, 0x8ff, true},
                          {0x500, 0x510, true}, {0x300, 0x301, true},  {0x300, 0x302, false}};
    for (const Case& c : cases) {
        // Clears the script state between cases, so no menu result carries over into the next
        // case.
        ResetScriptState();
        SetMenuResult(c.clicked);
        // -2 is the countdown value of a text window that waits for the player; a passed wait sets
        // it to 1.
        SetRadioTextCountdown(-2);
        Run(0, "waitplayer " + std::to_string(c.n));
        Ticks(0, 1);
        EXPECT_EQ(A(0).scriptpos != 0, c.passes) << std::hex << c.n << " " << c.clicked;
        // A passed wait lets the radio text window that waits for the player go.
        EXPECT_EQ(GetRadioTextCountdown(), c.passes ? 1 : -2) << std::hex << c.n;
    }
}

TEST_F(Script, AClickInAFrameWithoutTicksIsNotLost) {
    Air(0, 1);
    Run(0, "waitplayer 0x108");
    // The menu result is latched: passing 0 in frames without a tick does not clear a click that
    // no script has seen yet.
    SetMenuResult(0x109);  // the click's frame: its ticks ran the scripts before the click
    SetMenuResult(0);      // a paused frame: no world tick, no script
    SetMenuResult(0);
    EXPECT_EQ(GetMenuResult(), 0x109);
    Ticks(0, 1);  // the first frame with a tick sees it
    EXPECT_EQ(A(0).scriptpos, 8);
    // Once a ticked frame has seen the click, the next 0 clears it.
    SetMenuResult(0);  // then it is gone
    EXPECT_EQ(GetMenuResult(), 0);
    SetMenuResult(0x20a);  // a second click replaces an unseen one
    SetMenuResult(0x20b);
    EXPECT_EQ(GetMenuResult(), 0x20b);
}

// ---- flow ----

TEST_F(Script, AConditionOnTheOwnIdNamesThisAircraft) {
    Air(2, 7);
    O(2).kind = 0x10111;
    // The ffff low half of the first operand is replaced by the own ID (7) when the script is
    // loaded, so the condition names this aircraft; the condition holds, so the jump lands on yes
    // at 28, past the 20-byte if record and the 8-byte formation record.
    Run(2, "if 0x0111ffff 0x12 0x10111 @yes\nformation 1\nyes:\nformation 2", "own");
    Ticks(2, 1);
    EXPECT_EQ(WordAt(2, 4), 0x01110007);  // rewritten in the loaded copy
    EXPECT_EQ(A(2).scriptpos, 28);
    Ticks(2, 1);
    EXPECT_EQ(A(2).formation, 1);
    // Not holding: the next record.
    Run(2, "if 0x0112ffff 0x12 5 @yes\nformation 0\nyes:\nformation 0");
    A(2).status = 4;
    Ticks(2, 1);
    EXPECT_EQ(WordAt(2, 4), 0x01120007);
    // When the condition fails, the position moves past the 20-byte if record only.
    EXPECT_EQ(A(2).scriptpos, 20);
}

TEST_F(Script, JumpsVariablesAndLabels) {
    Air(0, 1);
    Run(0,
        "goto @there\n.word -1\nthere:\nset 0x0d000003 77\nset 0x0e000005 4\nset 0x0c000000 9\n"
        "setlabel 0x40123 \"B,A\"\nsetlabel 0x50000 \"NOT\"");
    A(0).choice = 0;
    // Four ticks run the goto and the three set records: the jump skips the end mark, 0x0d000003
    // writes vars[3] and 0x0e000005 writes the runway word.
    Ticks(0, 4);
    EXPECT_EQ(A(0).vars[3], 77);
    EXPECT_EQ(A(0).runway, 4);
    EXPECT_EQ(A(0).choice, 4);
    A(0).subchoice = 2;
    Ticks(0, 2);
    EXPECT_STREQ(A(0).routenames[3 * 3 + 1].name2, "B,A");
    Ticks(0, 1);
    EXPECT_STREQ(A(0).routenames[3 * 3 + 1].name2, "B,A");
    EXPECT_TRUE(F().faults.empty());
}

// ---- script changes ----

TEST_F(Script, LoadingAScriptStartsItAtItsFirstRecord) {
    File("next", "formation 1\n.word -1");
    Air(0, 1);
    Run(0, "load \"next\"");
    Ticks(0, 1);
    EXPECT_STREQ(GetScriptName(0), "next");
    EXPECT_EQ(A(0).scriptpos, 0);
    // 12 bytes are the 8-byte formation record and the 4-byte end mark.
    EXPECT_EQ(A(0).scriptlen, 12);
    Ticks(0, 1);
    EXPECT_EQ(A(0).formation, 1);
    // A script that cannot be read: the warning, and the aircraft stands.
    Run(0, "load \"none\"");
    Ticks(0, 1);
    ASSERT_EQ(F().warnings.size(), 1u);
    // When a script cannot be read, the buffer becomes a lone end mark at position 0, and a
    // warning with the system's text is reported.
    EXPECT_EQ(F().warnings[0], "errを出したのは[]0だよ");  // the system's text
    EXPECT_EQ(WordAt(0, 0), -1);
    EXPECT_EQ(A(0).scriptpos, 0);
}

TEST_F(Script, ACandidateNameByRunwayOrOperand) {
    File("cand1", ".word -1");
    File("cand2", ".word -1");
    Air(0, 1);
    std::snprintf(A(0).names[1].name, 16, "cand1");
    std::snprintf(A(0).names[2].name, 16, "cand2");
    A(0).runway = 3;
    Run(0, "loadcandidate 1");
    Ticks(0, 1);
    // Runway 3 picks candidate 2 regardless of the operand, and every candidate name is cleared
    // after the load.
    EXPECT_STREQ(GetScriptName(0), "cand2");  // runway 3: candidate 2, whatever the operand
    for (const CandidateName& c : A(0).names) EXPECT_EQ(c.name[0], 0);
    std::snprintf(A(0).names[1].name, 16, "cand1");
    A(0).runway = 0;
    Run(0, "loadcandidate 1");
    Ticks(0, 1);
    // With runway 0 the operand picks the candidate.
    EXPECT_STREQ(GetScriptName(0), "cand1");
}

TEST_F(Script, TheRunwayWindCheckRunsAfterTheRecordMovedOn) {
    Air(4, 1);
    Run(4, "check 0x3154 \"goaround\"\nformation 1");
    Ticks(4, 1);
    EXPECT_EQ(Log(), std::vector<std::string>{"checkRunwayWind 4 0x3154 goaround"});
    // The wind check is logged once the position has already reached 20, the end of the record.
    EXPECT_EQ(A(4).scriptpos, 20);
}

TEST_F(Script, TheSpotTheRunwayWordNames) {
    File("in5", ".word -1");
    Air(0, 1);
    std::snprintf(A(0).routenames[5 * 3 + 1].name, 16, "in5");
    Run(0, "loadspot");
    Ticks(0, 5);
    // With runway 0 loadspot keeps waiting at position 0 and loads nothing.
    EXPECT_EQ(A(0).scriptpos, 0);
    EXPECT_STREQ(GetScriptName(0), "test");
    // The runway word is group × 4 + line, so 26 names routenames[(6 - 1) × 3 + (2 - 1)] =
    // routenames[16], where in5 was placed.
    A(0).runway = 6 * 4 + 2;  // group 6 (counted from 1), line 2
    Ticks(0, 1);
    EXPECT_STREQ(GetScriptName(0), "in5");
}

TEST_F(Script, TheApproachByPickStageOrDistance) {
    for (const char* n : {"base2", "var1", "base3"}) File(n, ".word -1");
    Air(0, 1);
    GetScenarioHeader().world.routesets[4] = 2;
    AircraftRecord& a = A(0);
    std::snprintf(a.approachtab[2].name, 16, "base2");
    std::snprintf(a.approachtab[1].name, 16, "base1");
    std::snprintf(a.approachtab[1].variant[0], 8, "var0");
    std::snprintf(a.approachtab[1].variant[1], 8, "var1");
    const char* record = "approach 0x21 1000 0 100 4";  // closer than 92.6 to (1000, 0)
    // Taken from the stage: the configuration slot's value + 1.
    a.target = -1;
    Run(0, record);
    Ticks(0, 1);
    EXPECT_EQ(a.approach, 4);
    EXPECT_STREQ(GetScriptName(0), "base2");
    EXPECT_TRUE(Logged("setStripRunwayMemo 0 2"));
    // Picked by the player: entry p - 1, its variant by the last approach item.
    a.target = 2;
    // Target 2 picks entry 1, and approach item 0x101 picks its variant 1 (var1).
    a.approachitem = 0x101;
    Run(0, record);
    Ticks(0, 1);
    EXPECT_STREQ(GetScriptName(0), "var1");
    EXPECT_TRUE(Logged("setStripRunwayMemo 0 1"));
    // Neither: it waits for the distance, then takes the stage's value.
    a.target = 0;
    a.approach = 0;
    Run(0, record);
    // The approach test 0x21 with a limit of 100 means closer than 100 × 0.926 = 92.6; (900, 100)
    // is about 141 from (1000, 0), so it keeps waiting, and (950, 0) at 50 passes.
    O(0).pos = {900, 0, 100, 0};  // 141 away
    Ticks(0, 5);
    EXPECT_STREQ(GetScriptName(0), "test");
    O(0).pos = {950, 0, 0, 0};
    Ticks(0, 1);
    EXPECT_EQ(a.approach, 4);
    EXPECT_STREQ(GetScriptName(0), "base2");
}

TEST_F(Script, TheDepartureRouteNamesItsClimbOut) {
    File("sid_SAKURA1", ".word -1");
    Air(0, 1);
    std::snprintf(GetRouteTable().entry[1][1].name, 17, "SAKURA1");  // group 1, entry 1
    A(0).sidgroup = 1;
    A(0).sidentry = 1;
    // The script name is the record's text followed by the route name at [sidgroup][sidentry].
    Run(0, "loadroute \"sid_\"");
    Ticks(0, 1);
    EXPECT_STREQ(GetScriptName(0), "sid_SAKURA1");
}

TEST_F(Script, NamedSlots) {
    File("line0", ".word -1");
    File("line1", ".word -1");
    Air(0, 1);
    AircraftRecord& a = A(0);
    Run(0, "slot 3 \"line0\"\nloadslot 3 \"line1\"");
    // loadslot 3 finds slot 3 already named line0 and loads that, not its own operand.
    Ticks(0, 2);
    EXPECT_STREQ(a.label[3], "line0");
    EXPECT_STREQ(GetScriptName(0), "line0");  // the slot wins over the operand
    Run(0, "loadslot 4 \"line1\"");
    // An empty slot takes the operand's name and loads it.
    Ticks(0, 1);
    EXPECT_STREQ(a.label[4], "line1");
    EXPECT_STREQ(GetScriptName(0), "line1");
    Run(0, "loadslot 5 \"\"\nformation 1");  // empty slot, no name: on
    Ticks(0, 2);
    EXPECT_EQ(a.formation, 1);
    // Copying within: the position stays for good.
    Run(0, "slotcopy 3 6");
    // After three ticks the label has been copied, the position still reads 0, and no fault is
    // reported.
    Ticks(0, 3);
    EXPECT_STREQ(a.label[6], "line0");
    EXPECT_EQ(a.scriptpos, 0);
    EXPECT_TRUE(F().faults.empty());
}

TEST_F(Script, NamedSlotsGoToLinkedAircraft) {
    Air(0, 10);
    Air(1, 11);
    Air(2, 12);
    Air(3, 13);
    AircraftRecord& a = A(0);
    std::snprintf(a.label[0], 16, "zero");
    std::snprintf(a.label[1], 16, "one");
    a.links = 2;
    a.linked[0] = 1;
    a.linked[1] = 2;
    // Target 0 means every linked aircraft, and only slot 1 is copied, so their slot 0 stays
    // empty.
    Run(0, "copyslot 0 1");  // all linked aircraft, slot 1
    Ticks(0, 1);
    EXPECT_STREQ(A(1).label[1], "one");
    EXPECT_STREQ(A(2).label[1], "one");
    EXPECT_STREQ(A(1).label[0], "");
    Run(0, "copyslot -3 -1");  // ID 13, all slots
    Ticks(0, 1);
    EXPECT_STREQ(A(3).label[0], "zero");
    EXPECT_STREQ(A(3).label[1], "one");
    // Past its own links: the aircraft after this one in its leader's list.
    A(1) = AircraftRecord{A(1)};
    std::memset(A(2).label, 0, sizeof A(2).label);
    // Slot 1 now has no links of its own but is linked to slot 0, so the copy goes to the aircraft
    // after it in slot 0's list, which is linked[1], slot 2.
    A(1).linkedto = 0;
    A(1).links = 0;
    std::snprintf(A(1).label[2], 16, "two");
    Run(1, "copyslot 1 2");
    Ticks(1, 1);
    EXPECT_STREQ(A(2).label[2], "two");
}

// ---- movement and phases ----

TEST_F(Script, MovementRecordsSetTargetsAndPhases) {
    struct Case {
        const char* source;
        int phase0, state0;  // before
        int phase, basephase, state, course;
        double x, z;
    };
    // Spot 2 of the fixture's airport: x 202, z -50, heading 92.
    const Case cases[] = {
        {"flyto 100 -200 \"P\"", 0, 7, 100, -1, 7, -1, 100, -200},
        {"flyto 100 -200 \"P\"", 30, 7, 30, -1, 0x10000, -1, 100, -200},
        {"land 10 20 340", 200, 7, 400, -1, 0, 340, 10, 20},
        {"landspecial 10 20 340 2", 200, 7, 410, -1, 0, 340, 10, 20},
        {"heading 90", 0, 7, 20, -1, 7, 90, 0, 0},
        {"heading 90", 30, 7, 30, -1, 0, 90, 0, 0},
        {"reversal 270", 0, 7, 30, -1, 0xd000, 270, 0, 0},
        {"turnto 45", 20, 7, 30, -1, 0, 45, 0, 0},
        {"taxi 215 -180 90", 0, 7, 200, 200, 0, 90, 215, -180},
        {"taxi 215 -180 90", 30, 7, 30, -1, 0xf000, 90, 215, -180},
        {"taxiaway 215 -180 90", 0, 7, 300, 300, 0, 270, 215, -180},
        {"taxiaway 215 -180 270", 0, 7, 300, 300, 0, 90, 215, -180},
        {"taxiaway 215 -180 90", 30, 7, 30, -1, 0x11000, 270, 215, -180},
        {"direct 1 2 1000 45", 0, 7, 900, -1, 0, 45, 1, 2},
        {"spotin 2", 0, 7, 500, 500, 0, 92, 202, -50},
        {"pushback 1 2 270", 0, 7, 600, 600, 0, 270, 1, 2},
        {"taxistop 1 2 90", 0, 7, 800, 800, 0, 90, 1, 2},
        {"steer 45", 30, 7, 20, 20, 0, 45, 0, 0},
    };
    Air(0, 1);
    for (const Case& c : cases) {
        AircraftRecord& a = A(0);
        a.phase = c.phase0;
        a.basephase = -1;
        a.course = -1;
        a.point = {0, 0, 0, 0};
        O(0).state = c.state0;
        Run(0, c.source);
        Ticks(0, 1);
        EXPECT_NE(a.scriptpos, 0) << c.source;
        EXPECT_EQ(a.phase, c.phase) << c.source;
        EXPECT_EQ(a.basephase, c.basephase) << c.source;
        EXPECT_EQ(O(0).state, c.state) << c.source;
        EXPECT_EQ(a.course, c.course) << c.source;
        EXPECT_EQ(a.point.x, c.x) << c.source;
        EXPECT_EQ(a.point.z, c.z) << c.source;
    }
    // The text of the flyto record ends up in portword.
    EXPECT_STREQ(A(0).portword, "P");
}

TEST_F(Script, LandingAndTakeOffSettings) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    a.ground = 3;
    a.dpitch = 5;
    O(0).step = 9;
    Run(0, "landspecial 10 20 340 2");
    Ticks(0, 1);
    // landspecial puts the point's height and the target height at the ground height (3), takes
    // subchoice from its last operand, and clears dpitch and the step.
    EXPECT_EQ(a.point.y, 3);
    EXPECT_EQ(a.talt, 3);
    EXPECT_EQ(a.subchoice, 2);
    EXPECT_EQ(a.dpitch, 0);
    EXPECT_EQ(O(0).step, 0);

    // Take-off in calm air at level 0: no memo, no score.
    GetConfig().level = 0;
    GetStageWeather() = StageWeather{340, 0, 1012};
    a.velocity = {1, 2, 3, 4};
    O(0).state = 5;
    Run(0, "takeoff 340");
    Ticks(0, 1);
    EXPECT_EQ(a.phase, 700);
    EXPECT_EQ(a.course, 340);
    EXPECT_EQ(a.velocity.x, 0);
    EXPECT_EQ(a.velocity.t, 0);
    EXPECT_EQ(O(0).state, 0);
    EXPECT_DOUBLE_EQ(a.tspeed, Kn(250));
    EXPECT_DOUBLE_EQ(a.sstep, Kn(250) / 600);
    // The take-off target height is the ground height plus 1000 ft, in metres; the speed target is
    // 250 kn, reached over 600 ticks (twenty seconds).
    EXPECT_DOUBLE_EQ(a.talt, (3 + 1000) * 0.3048);
    EXPECT_EQ(a.plimit, 10.0);
    EXPECT_TRUE(Log().empty());
    // Any wind along the runway heading is a tail wind.
    struct Case {
        int dir, speed, level;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {340, 1, 0, {"addStripMemo 0 TAILWIND"}},
        {30, 8, 1, {"addStripMemo 0 TAILWIND", "addStress 0 10"}},
        {160, 8, 1, {"addScore 0 100 0"}},
        {340, 0, 1, {"addScore 0 100 0"}},
    };
    for (const Case& c : cases) {
        Log().clear();
        GetStageWeather() = StageWeather{c.dir, c.speed, 1012};
        GetConfig().level = c.level;
        Run(0, "takeoff 340");
        Ticks(0, 1);
        EXPECT_EQ(Log(), c.calls) << c.dir << " " << c.speed;
    }
    GetConfig().level = 0;
    // A touch-and-go: its rotation speed.
    Run(0, "touchgo 160 130");
    Ticks(0, 1);
    EXPECT_EQ(a.phase, 1200);
    // The rotation speed comes from the second operand, 130 kn.
    EXPECT_DOUBLE_EQ(a.vrotate, Kn(130));
}

TEST_F(Script, SpeedsHeightsAndRates) {
    Air(0, 1);
    Air(1, 2);
    Air(2, 3);
    AircraftRecord& a = A(0);
    O(0).speed = Kn(200);
    O(0).pos.y = 800;
    Run(0,
        "speed 150 100\naccel 250 3\naccel 100 3\nheight 2000 5\nheight 3000 5\nclimb 4000 6 3\n"
        "turnrates 60 12 3\nlevelbank 25\ngroundheight 7\narea 0");
    Ticks(0, 1);
    EXPECT_DOUBLE_EQ(a.tspeed, Kn(150));
    // speed 150 100 reaches 150 kn from 200 kn in 100 equal steps, so the step is negative.
    EXPECT_DOUBLE_EQ(a.sstep, (Kn(150) - Kn(200)) / 100);
    Ticks(0, 1);
    EXPECT_DOUBLE_EQ(a.tspeed, Kn(250));
    // accel spreads its 3 kn over 30 ticks (one second), with the step's sign set by whether the
    // target lies above or below the current speed.
    EXPECT_DOUBLE_EQ(a.sstep, Kn(3) / 30);
    Ticks(0, 1);
    EXPECT_DOUBLE_EQ(a.sstep, -Kn(3) / 30);
    // 2000 ft is 609.6 m, below the 800 m height, so plimit becomes -5 (descending); 3000 ft is
    // 914.4 m, above it, so plimit becomes +5.
    Ticks(0, 1);  // 2000 ft is below 800 units
    EXPECT_DOUBLE_EQ(a.talt, 2000 * 0.3048);
    EXPECT_EQ(a.plimit, -5);
    Ticks(0, 1);  // 3000 ft is above
    EXPECT_EQ(a.plimit, 5);
    Ticks(0, 1);
    EXPECT_EQ(a.plimit, 6);
    EXPECT_DOUBLE_EQ(a.prate, 3.0 / 30);
    Ticks(0, 1);
    // turnrates 60 12 3 gives tlimit 60 / 30 = 2, plimit 12 and prate 3 / 30 = 0.1.
    EXPECT_DOUBLE_EQ(a.tlimit, 2.0);
    EXPECT_EQ(a.plimit, 12);
    EXPECT_DOUBLE_EQ(a.prate, 0.1);
    Ticks(0, 1);
    EXPECT_EQ(a.levelbank, 25);
    Ticks(0, 1);
    EXPECT_EQ(a.ground, 7);
    GetViewPointTable()[0].height = 4;
    Ticks(0, 1);
    EXPECT_EQ(a.area, 0);
    // area 0 takes the ground height from entry 0 of the view point table.
    EXPECT_EQ(a.ground, 4);
    // The speed of this aircraft and of each linked one.
    a.links = 2;
    a.linked[0] = 1;
    a.linked[1] = 2;
    O(1).speed = Kn(20);
    Run(0, "speedlinked 40 10");
    Ticks(0, 1);
    for (int s : {0, 1, 2}) EXPECT_DOUBLE_EQ(A(s).tspeed, Kn(40)) << s;
    // Each aircraft's step starts from its own speed: slot 1 goes from 20 kn to 40 kn in 10 steps.
    EXPECT_DOUBLE_EQ(A(1).sstep, (Kn(40) - Kn(20)) / 10);
}

TEST_F(Script, ParkingWhereItStands) {
    Air(0, 1);
    O(0).pos = {12.6, 0, -3.4, 0};
    O(0).angle.y = 359.6;
    Run(0, "park");
    Ticks(0, 1);
    // park rounds the position to whole units (12.6 to 13, -3.4 to -3) and the heading to a whole
    // degree in 0 to 359, so 359.6 becomes 0.
    EXPECT_EQ(A(0).point.x, 13);
    EXPECT_EQ(A(0).point.z, -3);
    EXPECT_EQ(A(0).course, 0);
    EXPECT_EQ(A(0).phase, 500);
    EXPECT_EQ(O(0).state, 0x11);
    // With the ground-area flag the spot-in names its spot.
    A(0).area = 1;
    Run(0, "spotin 5");
    Ticks(0, 1);
    // With area 1, spot-in puts spot + 1 in choice: spot 5 gives 6.
    EXPECT_EQ(A(0).choice, 6);
}

TEST_F(Script, FollowingReleasingAndLinking) {
    Air(0, 10);
    Air(1, 12);
    AircraftRecord& a = A(0);
    Run(0, "follow 12 10 -20 100 1 40\ncatchup 12 300 250 2\nformation 5");
    Ticks(0, 3);
    EXPECT_EQ(a.leader, 1);
    EXPECT_EQ(a.offset.x, 10);
    // The follow offset's height is given in feet and stored in metres.
    EXPECT_DOUBLE_EQ(a.offset.y, 100 * 0.3048);
    EXPECT_EQ(a.offset.z, -20);
    EXPECT_EQ(a.offsetmode, 1);
    EXPECT_EQ(a.joinsteps, 40);
    EXPECT_EQ(a.phase, 30);
    EXPECT_EQ(O(0).state, 0xe000);
    EXPECT_EQ(a.catchup, 300);
    EXPECT_DOUBLE_EQ(a.joinspeed, Kn(250));
    EXPECT_DOUBLE_EQ(a.catchstep, Kn(2));
    // formation 5 leaves formation at 1.
    EXPECT_EQ(a.formation, 1);
    // The leader releases its follower into a script of its own.
    File("alone", ".word -1");
    A(1).course = 123;
    A(1).tspeed = 1.5;
    O(1).speed = 1.25;
    O(1).angle = {1, 2, 3, 0};
    Run(1, "release 10 \"alone\"");
    Ticks(1, 1);
    EXPECT_EQ(a.leader, -1);
    EXPECT_EQ(a.joinsteps, 0);
    // The released follower takes the leader's course, target speed, speed and angles, clears its
    // state and joinsteps, and loads the named script.
    EXPECT_EQ(a.course, 123);
    EXPECT_EQ(a.tspeed, 1.5);
    EXPECT_EQ(O(0).speed, 1.25);
    EXPECT_EQ(O(0).angle.z, 3);
    EXPECT_EQ(O(0).state, 0);
    EXPECT_STREQ(GetScriptName(0), "alone");
    // An aircraft that follows another is not released; a missing one is passed over.
    A(0).leader = 5;
    Run(1, "release 10 \"other\"\nrelease 99 \"other\"");
    Ticks(1, 2);
    EXPECT_STREQ(GetScriptName(0), "alone");
    // Neither record loads anything, and each moves the position on 16 bytes: the opcode, the ID
    // and an 8-byte text.
    EXPECT_EQ(A(1).scriptpos, 32);
    // Links: appended to the list of the aircraft named (relative: own ID + operand).
    Run(0, "link 12\nlink 12\nunlink 12\nlink 99\nunlink 99");
    Ticks(0, 5);
    EXPECT_EQ(A(1).links, 1);
    EXPECT_EQ(A(1).linked[0], 0);
    // Duplicate links are appended, so two link 12 records leave two entries; unlink removes one
    // and clears the emptied place, while ID 99 is missing and is passed over with no fault.
    EXPECT_EQ(A(1).linked[1], 0);
    EXPECT_EQ(A(0).scriptpos, 40);
    EXPECT_TRUE(F().faults.empty());
}

TEST_F(Script, AnAircraftThatFollowsItselfReleasesItselfIntoAScriptItNamesInItsOwnBuffer) {
    Air(0, 10);
    A(0).leader = 0;
    // release loads the script into the aircraft's own buffer: when the script cannot be found,
    // the name is set and the buffer holds only the end mark.
    Run(0, "release 10 \"gone\"");  // no such script: the buffer is emptied under the name
    Ticks(0, 1);
    EXPECT_STREQ(GetScriptName(0), "gone");
    EXPECT_EQ(WordAt(0, 0), -1);
    File("back", "formation 1");
    A(0).leader = 0;
    Run(0, "release 10 \"back\"");
    Ticks(0, 2);
    EXPECT_STREQ(GetScriptName(0), "back");
    EXPECT_EQ(A(0).formation, 1);
}

TEST_F(Script, FollowingAMissingAircraftOnlyMovesOn) {
    Air(0, 10);
    Run(0, "follow 5 1 2 3 4 5\ncatchup -4 1 2 3\nformation 1");
    Ticks(0, 3);
    // With no aircraft at ID 15, follow sets neither a leader nor a phase, and catchup is passed
    // over as well.
    EXPECT_EQ(A(0).leader, -1);
    EXPECT_EQ(A(0).phase, 0);
    EXPECT_EQ(A(0).formation, 1);
}

// ---- the tables the menu and the choices are built from ----

TEST_F(Script, TablesOfTheMenuAndTheChoices) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    F().menuIndex = 2;
    Run(0,
        "menuitem 0x103 1 -1 0x11 100 101 -1 -1\n"
        "ownitem 2 4 -1 7 8 9 10\n"
        "approachentry 3 1 2 3 4 5 6 20 21 22 23 \"app34l\"\n"
        "approachvariants 4 1 2 \"v0\" 3 4 \"v1\" 5 6 \"v2\" 30 31 32 33\n"
        "candidate 15 \"in7\" 999 1 2 3 4\n"
        "spotoffer 8 3 \"in3\" \"B,A\" \"in3b\" \"B\" \"in3c\" \"C\" 40 41 42 43\n"
        "listentry 0x200 3 410 411 412 414 -1 0x10 \"tx0\"\n"
        "listentry2 5 0x201 3 410 411 412 414 -1 0x20 \"tx1\" \"OUT1\"\n"
        "listentry2 1 0x202 3 410 411 412 414 -1 0x20 \"tx2\" \"OUT2\"");
    // Nine ticks run the nine records, one each, which leaves the position at the script's length.
    Ticks(0, 9);
    EXPECT_EQ(a.scriptpos, a.scriptlen);
    EXPECT_TRUE(Logged("addMenuItem 0x103 0 0"));
    const MenuItem& m = F().menu[2];
    EXPECT_EQ(m.position, 1);
    EXPECT_EQ(m.reply, -1);
    EXPECT_EQ(m.flags, 0x11u);
    EXPECT_EQ(m.msg[0], 100);
    EXPECT_EQ(m.msg[3], -1);
    const MenuItem& own = a.items[2];
    EXPECT_EQ(own.code, 1);
    EXPECT_EQ(own.position, 4);
    EXPECT_EQ(own.reply, -1);
    EXPECT_EQ(own.flags, 0u);
    EXPECT_EQ(own.msg[0], 7);
    EXPECT_EQ(own.msg[3], 10);
    const ApproachEntry& e3 = a.approachtab[3];
    EXPECT_EQ(e3.x[2], 5);
    EXPECT_EQ(e3.z[2], 6);
    EXPECT_EQ(e3.msg[3], 23);
    EXPECT_STREQ(e3.name, "app34l");
    EXPECT_STREQ(e3.variant[0], "");
    const ApproachEntry& e4 = a.approachtab[4];
    EXPECT_STREQ(e4.name, "v0");
    EXPECT_STREQ(e4.variant[0], "v0");
    EXPECT_STREQ(e4.variant[2], "v2");
    EXPECT_EQ(e4.x[1], 3);
    EXPECT_EQ(e4.msg[0], 30);
    EXPECT_STREQ(a.names[15].name, "in7");
    EXPECT_EQ(a.names[15].words[0], 1);
    EXPECT_EQ(a.names[15].words[3], 4);
    EXPECT_EQ(a.place, 3);
    EXPECT_STREQ(a.names[3].name, "SPOT 4");
    // The spot group of spot 3: row 3 of the route names, a line an entry.
    const RouteName* g = &a.routenames[3 * 3];
    EXPECT_STREQ(g[0].name, "in3");
    EXPECT_STREQ(g[0].name2, "B,A");
    EXPECT_STREQ(g[1].name, "in3b");
    EXPECT_STREQ(g[2].name2, "C");
    EXPECT_EQ(g[0].msg[3], 43);
    EXPECT_EQ(g[0].spare, 8);
    // listentry2 with list 5 writes list 0, so list 0 gets its two entries from 0x200 and 0x201.
    ASSERT_EQ(a.menucount[0], 2);  // list 5 counts as 0
    EXPECT_EQ(a.menulist[0][0].code, 0x200);
    EXPECT_EQ(a.menulist[0][0].msg[3], 414);
    EXPECT_EQ(a.menulist[0][0].reply, -1);
    EXPECT_EQ(a.menulist[0][0].flags, 0x10u);
    EXPECT_STREQ(a.menulist[0][0].name, "tx0");
    EXPECT_STREQ(a.menulist[0][1].name2, "OUT1");
    ASSERT_EQ(a.menucount[1], 1);
    EXPECT_STREQ(a.menulist[1][0].name, "tx2");
    // Clearing: the menu only for the selected aircraft, the lists always.
    Run(0, "clearmenu\nclearmenu");
    Ticks(0, 1);
    // With no aircraft selected, clearmenu does not touch the command menu, but it still clears
    // the aircraft's own lists.
    EXPECT_FALSE(Logged("clearCommandMenu"));
    SetSelectedAircraft(0);
    Ticks(0, 1);
    SetSelectedAircraft(-1);
    EXPECT_TRUE(Logged("clearCommandMenu"));
    EXPECT_EQ(a.menucount[0], 0);
    EXPECT_EQ(a.menucount[1], 0);
    EXPECT_TRUE(F().faults.empty());
}

// ---- status, radio and sounds ----

TEST_F(Script, ACallWaitsForRoomInTheRadioQueue) {
    Air(4, 1);
    AircraftRecord& a = A(4);
    a.status = 0x12010;
    a.links = 1;
    F().exchangeAccepts = 0;
    Run(4, "call 1 7\ncall 5 0");
    // While exchanges are refused the call record is retried each tick, with the position and
    // status unchanged; this tick and the three before it each log a pushExchange.
    Ticks(4, 3);
    EXPECT_EQ(a.scriptpos, 0);
    EXPECT_EQ(a.status, 0x12010);
    F().exchangeAccepts = 1;
    SetSelectedAircraft(4);
    Ticks(4, 1);
    SetSelectedAircraft(-1);
    // Once accepted, the status becomes 0 and is passed on to the linked aircraft, and because the
    // aircraft is selected its menu and flight panel are redrawn.
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"pushExchange 1 0x70204", "pushExchange 1 0x70204",
                                               "pushExchange 1 0x70204", "pushExchange 1 0x70204",
                                               "propagateStatus 4 0", "buildCommandMenu 4",
                                               "drawFlightInfo 4"}));
    // Position 5: the cabin announcement, tried again while it is refused.
    Log().clear();
    F().groundEventResult = 0;
    // Position 5 (the second record) is retried while groundEvent is refused and moves on 12 bytes
    // once it succeeds.
    Ticks(4, 2);
    EXPECT_EQ(a.scriptpos, 12);
    F().groundEventResult = 1;
    Ticks(4, 1);
    EXPECT_EQ(a.scriptpos, 24);
    EXPECT_EQ(Log().size(), 3u);
    EXPECT_EQ(Log().back(), "groundEvent 4 1050");
}

TEST_F(Script, StatusModes) {
    struct Case {
        int mode;
        int32_t status, operand;
        bool set;
    };
    // The table shows mode 0 always sets, 1 when the operand > status, 2 when it is less, 3 when
    // it is ≥, 4 when it is ≤, and 5 never; status -5 against 0x10000 shows the comparison is
    // signed.
    const Case cases[] = {
        {0, 0x40000, 0x10000, true},  {1, 0x40000, 0x40000, false}, {1, 0x40000, 0x40001, true},
        {2, 0x40000, 0x3ffff, true},  {2, 0x40000, 0x40000, false}, {3, 0x40000, 0x40000, true},
        {3, 0x40000, 0x3ffff, false}, {4, 0x40000, 0x40000, true},  {4, 0x40000, 0x40001, false},
        {5, 0x40000, 0x10000, false}, {1, -5, 0x10000, true},
    };
    Air(0, 1);
    for (const Case& c : cases) {
        A(0).status = c.status;
        Run(0, "status " + std::to_string(c.mode) + " " + std::to_string(c.operand));
        Ticks(0, 1);
        EXPECT_EQ(A(0).scriptpos, 12) << c.mode << " " << c.operand;
        EXPECT_EQ(A(0).status, c.set ? c.operand : c.status) << c.mode << " " << c.operand;
    }
    // Set for the selected aircraft: linked aircraft, menu (not for 0x3b000) and panel, and an
    // ignored request's stress.
    Log().clear();
    A(0).links = 1;
    A(0).waitcount = 120;
    SetSelectedAircraft(0);
    Run(0, "status 0 0x3b070\nstatus 0 0x40000");
    Ticks(0, 2);
    SetSelectedAircraft(-1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"propagateStatus 0 0x3b070", "drawFlightInfo 0",
                                               "addStress 0 10", "propagateStatus 0 0x40000",
                                               "buildCommandMenu 0", "drawFlightInfo 0"}));
    EXPECT_EQ(A(0).waitcount, 0);
    // Handing the status to an aircraft by a relative ID.
    Air(1, 3);
    Run(0, "givestatus -2\ngivestatus 3");
    A(1).status = 5;
    Ticks(0, 2);
    EXPECT_EQ(A(1).status, 0x40000);
}

TEST_F(Script, RadioTextsSoundsAndNames) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    std::snprintf(a.typename_, 16, "B747");
    F().modelPartResult = 0;
    Run(0,
        "callsign \"JA8119\"\nradiomessage 0x103 0x12010 1 2 3 -1\n"
        "radiotext 0x104 0x12020 4 5 6 -1 9 \"CLEARED\"\nmemo \"GOAR\"\npart 0x1000\n"
        "sound \"$T\" 0\nsound \"$x\" 0\nsound \"dooropen\" 0\noneshot \"se\\\\bell\"\n"
        "emergency 0xf0000 1 2 3 4\nportword \"HANEDA\"\nname2 \"SAKURA1\"");
    Ticks(0, 6);
    // With setModelPart refused, the part record is retried at 92 on every later tick.
    EXPECT_EQ(a.scriptpos, 92);  // the model part is tried again
    F().modelPartResult = 1;
    Ticks(0, 10);
    EXPECT_STREQ(a.callsign, "JA8119");
    EXPECT_STREQ(a.portword, "HANEDA");
    EXPECT_STREQ(a.name2, "SAKURA1");
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "clearRadarLabel 0", "drawRadarLabel 0", "drawStripCallsign 0",
                         "pushRadioMessage 0 0x103 0x12010 1 2 3 -1",
                         "pushRadioText 0 0x104 0x12020 4 5 6 -1 9 CLEARED", "addStripMemo 0 GOAR",
                         "setModelPart 0 0x1000", "setModelPart 0 0x1000", "setModelPart 0 0x1000",
                         "playEffectWave SE\\TB747.wav", "playEffectWave SE\\dooropen.wav",
                         "playOneShotWave se\\bell.wav", "declareEmergency 0 0xf0000 1 2 3 4"}));
}

TEST_F(Script, TheCallBlockByGameLevel) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    struct Case {
        int level;
        uint32_t flags;
        bool stored;
    };
    // 0x100000 blocks are kept from level 1 and dropped at level 0, 0x200000 blocks are kept at
    // level 0 and dropped at level 2, and other flags are kept at level 0.
    const Case cases[] = {{0, 0x100000, false},
                          {1, 0x100000, true},
                          {0, 0x200000, true},
                          {2, 0x200000, false},
                          {0, 0x10, true}};
    for (const Case& c : cases) {
        GetConfig().level = c.level;
        a.call = CallBlock{};
        Run(0, "callblock 3 0x820e0 " + std::to_string(c.flags) + " 400 401 -1 -1");
        Ticks(0, 1);
        EXPECT_EQ(a.call.position, c.stored ? 3 : 0) << c.level << " " << c.flags;
        EXPECT_EQ(a.call.result, c.stored ? 0x820e0 : 0) << c.level;
        EXPECT_EQ(a.call.msg[1], c.stored ? 401 : 0) << c.level;
    }
    GetConfig().level = 0;
}

TEST_F(Script, TheSettingWordByKind) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    std::snprintf(GetStageRunways().runways, 17, "101");
    GetScenarioHeader().world.routesets[2] = 1;
    a.approach = 2;
    struct Case {
        const char* source;
        int runway;
        int setting;
    };
    // 0x130 looks at the character of the stage runways at the runway index ("101": index 2 is 1,
    // index 1 is 0); 0x10n passes when routesets at the approach (routesets[2] = 1) equals n.
    const Case cases[] = {
        {"setting 0 5", 0, 5},     {"setting 0x130 6", 2, 6}, {"setting 0x130 7", 1, 0},
        {"setting 0x101 8", 0, 8}, {"setting 0x102 9", 0, 0},
    };
    for (const Case& c : cases) {
        a.setting = 0;
        a.runway = c.runway;
        Run(0, c.source);
        Ticks(0, 1);
        EXPECT_EQ(a.setting, c.setting) << c.source;
        EXPECT_EQ(a.scriptpos, 12) << c.source;
    }
}

TEST_F(Script, TheRadioTextWindowWaitsForItsVoice) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    struct Case {
        int seconds;
        int exists, bytes;
        int timer;
    };
    const Case cases[] = {
        {3, 1, 22050, 90},        // the window's own time
        {-1, 1, 22050, 60 + 30},  // the voice's length + a second
        {-1, 0, 22050, 0},        // no voice: no delay
        {-2, 1, 22050, 0},        // until the player acts
    };
    for (const Case& c : cases) {
        Log().clear();
        a.timer = 0;
        F().voiceExists = c.exists;
        F().voiceBytes = c.bytes;
        Run(0, scripttest::U8(u8"textwindow -1 400 \"ようこそ\" \"w01\" ") +
                   std::to_string(c.seconds));
        Ticks(0, 1);
        EXPECT_EQ(a.timer, c.timer) << c.seconds << " " << c.exists;
        // The second call logged is always the check that the voice file exists, made before
        // anything is played.
        EXPECT_EQ(Log()[1], "fileExists VOICE\\w01.wav");
        EXPECT_EQ(Logged("playVoice VOICE\\w01.wav"), c.exists == 1) << c.seconds;
    }
}

TEST_F(Script, CreatingAndReadyingAircraft) {
    Air(0, 1);
    GetGameClock().clock = 1012;
    Run(0,
        "create 21 -6000 9000 4000 230 160 1501 \"JAL\" \"B767\" \"KRG\" 2 5 1005 1 0x40 "
        "\"arr34l\"\nready 22 909 3 2 \"dep34r\"\nhold 1 1\nhold 99 1\nendstage");
    Ticks(0, 5);
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "createAircraft 1012 21 -6000 9000 4000 230 160 1501 JAL B767 KRG 2 5 "
                         "1005 1 64 0 arr34l 1 0",
                         "createAircraftById 1012 22 909 3 2 0 [] 0 dep34r 1 0"}));
    // hold 1 1 holds the aircraft of ID 1, hold 99 finds no aircraft, and endstage sets the
    // clock's end to the current clock.
    EXPECT_EQ(O(0).hold, 1);
    EXPECT_EQ(GetGameClock().end, 1012);
}

TEST_F(Script, ADeferredCreationKeepsItsOwnRecord) {
    // The game's creation: with every slot assigned, the aircraft waits in the retry queue.
    ScriptServices calls = FakeServices();
    calls.createAircraft = GameScriptServices().createAircraft;
    calls.createAircraftById = GameScriptServices().createAircraftById;
    SetScriptServices(&calls);
    // Every slot is taken, so the game's creation functions cannot place the new aircraft and
    // queue it instead.
    for (int s = 0; s < kAircraftSlots; ++s) Air(s, 100 + s);
    GetGameClock().clock = 1012;
    Run(0,
        "create 21 -6000 9000 4000 230 160 1501 \"JAL\" \"B767\" \"KRG\" 0 5 1005 1 0 "
        "\"arr34l\"\nready 22 909 3 2 \"dep0_34r\"\nformation 1");
    Ticks(0, 3);
    // Wiping the buffer after the run shows that each queue entry holds its own copy of the
    // record's texts.
    std::memset(A(0).script, 0, kScriptBufferSize);  // the script's record is gone
    ASSERT_EQ(GetRetryQueue().count, 2);
    const RetryEntry& first = GetRetryQueue().entries[0];
    EXPECT_EQ(first.opcode, TT_CREATE);
    EXPECT_EQ(first.due, 1013);
    EXPECT_EQ(first.flight.id, 21);
    EXPECT_EQ(first.flight.time, 1012);
    EXPECT_STREQ(first.flight.airline, "JAL");
    EXPECT_STREQ(first.flight.script, "arr34l");
    const RetryEntry& second = GetRetryQueue().entries[1];
    EXPECT_EQ(second.opcode, TT_READY);
    EXPECT_EQ(second.ready.id, 22);
    EXPECT_STREQ(second.ready.script, "dep0_34r");
}

// ---- records that would read or write outside their place stand ----

TEST_F(Script, AJumpOutsideTheScriptStands) {
    Air(0, 1);
    // 4096 lies past the end, 2 is not on a word, -4 is before the start, and 12 is the end of the
    // 12-byte script; each one stands at 0 and reports once, however many ticks pass.
    for (const char* source : {"goto 4096", "goto 2", "goto -4", "goto 12\n.word -1"}) {
        F().faults.clear();
        Run(0, source, source);
        Ticks(0, 3);
        EXPECT_EQ(A(0).scriptpos, 0) << source;
        ASSERT_EQ(F().faults.size(), 1u) << source;  // once per place
        EXPECT_EQ(F().faults[0], std::string("aircraft script fault: aircraft 0, script \"") +
                                     source +
                                     "\", position 0, opcode 5010: jump outside the "
                                     "script; the record stands");
    }
    // A target inside the script and on a word.
    Run(0, "goto 4\n.word -1");
    Ticks(0, 1);
    EXPECT_EQ(A(0).scriptpos, 4);
}

TEST_F(Script, ATextWithoutItsNulBeforeTheBufferEndsStands) {
    Air(0, 1);
    std::vector<uint8_t> bytes(kScriptBufferSize, 'A');
    const std::vector<uint8_t> memo = Made("portword \"X\"");
    // Only the opcode word of the portword record is copied in, so its text field is the buffer's
    // A bytes running to the end with no NUL.
    std::memcpy(bytes.data() + kScriptBufferSize - 8, memo.data(), 4);  // its text runs to the end
    ASSERT_EQ(PlaceScript(0, bytes.data(), bytes.size(), "full"), 1);
    A(0).scriptpos = kScriptBufferSize - 8;
    Ticks(0, 2);
    EXPECT_EQ(A(0).scriptpos, kScriptBufferSize - 8);
    EXPECT_STREQ(A(0).portword, "");
}

TEST_F(Script, AShortScriptLeavesNothingOfTheLongOneBeforeIt) {
    Air(0, 1);
    Run(0, "formation 1\nportword \"OLD\"\nformation 0");
    // The second script replaces the first, so position 8 is its end and the old portword record
    // is never run.
    Run(0, "formation 1");  // 8 bytes: position 8 is past its end
    Ticks(0, 3);
    EXPECT_EQ(A(0).scriptpos, 8);
    EXPECT_STREQ(A(0).portword, "");
    // Loaded from a file as well.
    File("short", "formation 0");
    Run(0, "formation 1\nportword \"OLD\"\nload \"short\"");
    Ticks(0, 3);
    EXPECT_EQ(A(0).scriptlen, 8);
    Ticks(0, 3);
    EXPECT_EQ(A(0).scriptpos, 8);
    // Loading clears the buffer past the new script, so the old records' bytes at 8 now read as
    // the end mark.
    EXPECT_EQ(WordAt(0, 8), -1);
}

TEST_F(Script, IndexesOutsideTheirTablesStand) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    struct Case {
        const char* source;
        void (*set)(AircraftRecord& a);
    };
    const Case cases[] = {
        {"ownitem 3 0 0 0 0 0 0", nullptr},
        {"approachentry 8 0 0 0 0 0 0 0 0 0 0 \"x\"", nullptr},
        {"approachvariants -1 0 0 \"\" 0 0 \"\" 0 0 \"\" 0 0 0 0", nullptr},
        {"candidate 16 \"x\" 0 0 0 0 0", nullptr},
        {"spotoffer 0 16 \"\" \"\" \"\" \"\" \"\" \"\" 0 0 0 0", nullptr},
        {"slot 8 \"x\"", nullptr},
        {"loadslot -1 \"x\"", nullptr},
        {"copyslot 0 8", nullptr},
        {"slotcopy 0 8", nullptr},
        {"set 0x0d00000a 1", nullptr},
        {"call 6 1", nullptr},
        {"callblock 5 0 0 0 0 0 0", nullptr},
        {"spotin 64", nullptr},
        {"area 80", nullptr},
        {"listentry2 -1 0 0 0 0 0 0 0 0 \"\" \"\"", nullptr},
        {"loadcandidate 16", nullptr},
        {"loadcandidate 0", [](AircraftRecord& a) { a.runway = 17; }},
        {"loadspot", [](AircraftRecord& a) { a.runway = 4; }},   // line 0
        {"loadspot", [](AircraftRecord& a) { a.runway = 68; }},  // group 17
        {"setlabel 0x40000 \"x\"", [](AircraftRecord& a) { a.choice = 17; }},
        {"setlabel 0x40000 \"x\"",
         [](AircraftRecord& a) {
             a.choice = 1;
             a.subchoice = 4;
         }},
        {"setting 0x130 1", [](AircraftRecord& a) { a.runway = 16; }},
        {"setting 0x105 1", [](AircraftRecord& a) { a.approach = 8; }},
        {"approach 0x10 0 0 0 8", [](AircraftRecord& a) { a.target = -1; }},
        {"approach 0x10 0 0 0 0", [](AircraftRecord& a) { a.target = 9; }},
        {"approach 0x10 0 0 0 0",
         [](AircraftRecord& a) {
             a.target = 1;
             a.approachtab[0].variant[0][0] = 'v';
             a.approachitem = 0x103;
         }},
        {"loadroute \"x\"", [](AircraftRecord& a) { a.sidgroup = 16; }},
        {"loadroute \"x\"", [](AircraftRecord& a) { a.sidentry = -1; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case starts from the same runway, choice, approach and route indexes, and its own
        // place name keeps its single fault from being counted with another case's.
        a.runway = a.choice = a.subchoice = a.target = a.approach = a.approachitem = 0;
        a.sidgroup = a.sidentry = 1;
        a.approachtab[0].variant[0][0] = 0;
        if (c.set) c.set(a);
        F().faults.clear();
        Run(0, c.source, ("index" + std::to_string(n++)).c_str());  // a place of its own
        Ticks(0, 3);
        EXPECT_EQ(a.scriptpos, 0) << c.source;
        EXPECT_EQ(F().faults.size(), 1u) << c.source;
    }
    EXPECT_TRUE(F().warnings.empty());
    EXPECT_EQ(Log().size(), 0u);
}

TEST_F(Script, ANinthMenuEntryStands) {
    Air(0, 1);
    std::string source;
    // Each listentry record is 40 bytes; the list holds eight entries, so the ninth stands at 8 ×
    // 40 = 320 with one fault.
    for (int k = 0; k < 9; ++k)
        source += "listentry 1 2 3 4 5 6 7 8 \"e" + std::to_string(k) + "\"\n";
    Run(0, source);
    Ticks(0, 12);
    EXPECT_EQ(A(0).menucount[0], 8);
    EXPECT_STREQ(A(0).menulist[0][7].name, "e7");
    EXPECT_EQ(A(0).scriptpos, 8 * 40);
    EXPECT_EQ(F().faults.size(), 1u);
}

TEST_F(Script, ASeventeenthLinkStands) {
    for (int s = 0; s < 18; ++s) Air(s, 100 + s);
    for (int s = 1; s < 18; ++s) {
        // Slot s has ID 100 + s, so "link -s" names ID 100; its list holds sixteen, so the
        // seventeenth link stands.
        Run(s, "link -" + std::to_string(s));  // all to ID 100
        Ticks(s, 1);
    }
    EXPECT_EQ(A(0).links, 16);
    for (int s = 1; s < 17; ++s) EXPECT_EQ(A(s).scriptpos, 8) << s;
    EXPECT_EQ(A(17).scriptpos, 0);
    EXPECT_EQ(F().faults.size(), 1u);
    // Unlinking an empty list stands too.
    A(0).links = 0;
    Run(1, "unlink -1", "unlink");
    Ticks(1, 1);
    EXPECT_EQ(A(1).scriptpos, 0);
    EXPECT_EQ(F().faults.size(), 2u);
}

TEST_F(Script, TextsLongerThanTheirFieldAreCut) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    // Made word by word: the maker refuses them.
    auto record = [](int32_t opcode, const std::string& text) {
        std::vector<uint8_t> b = Made(".word " + std::to_string(opcode));
        b.insert(b.end(), text.begin(), text.end());
        // ScriptTextSize gives the padded size of a text field, and the zero padding fills the
        // rest of the field.
        b.insert(b.end(), ScriptTextSize(text.size()) - text.size(), 0);
        return b;
    };
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    for (int32_t opcode : {610, 620, 12}) {
        const std::vector<uint8_t> b = record(opcode, twenty);
        PlaceScript(0, b.data(), b.size(), "long");
        Ticks(0, 1);
        EXPECT_EQ(a.scriptpos, int(b.size())) << opcode;
    }
    // Each field holds 15 characters and a NUL, so the 20-character text is cut to its first 15.
    EXPECT_STREQ(a.portword, "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(a.name2, "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(a.callsign, "ABCDEFGHIJKLMNO");
    // A creation code of the record of opcode 830 (8 bytes).
    std::vector<uint8_t> c = Made(".word 830 1 2 3 4 5 6 7");
    for (const std::string& t :
         {std::string("JALJALJAL"), std::string("B767"), std::string(""), twenty}) {
        c.insert(c.end(), t.begin(), t.end());
        c.insert(c.end(), ScriptTextSize(t.size()) - t.size(), 0);
        if (t == "") {
            const std::vector<uint8_t> w = Made(".word 0 0 0 0 0");
            c.insert(c.end(), w.begin(), w.end());
        }
    }
    PlaceScript(0, c.data(), c.size(), "create");
    Ticks(0, 1);
    ASSERT_EQ(Log().size(), 4u);
    // The airline field holds 7 characters plus NUL, so JALJALJAL is cut to JALJALJ, and the
    // script name is cut to 15.
    EXPECT_NE(Log()[3].find(" JALJALJ B767  0 0 0 0 0 0 ABCDEFGHIJKLMNO 1 0"), std::string::npos)
        << Log()[3];
}

TEST_F(Script, IdsOfAircraftNotInPlay) {
    Air(0, 10);
    Air(1, 11);
    A(1).used = 0;  // assigned, not in play
    Run(0, "hold 11 1\ngivestatus -1\nlink 1\nunlink 1\nrelease 11 \"x\"\nformation 1");
    A(0).status = 0x40000;
    // All six records run, and every record aimed at ID 11 leaves slot 1 alone because it is not
    // in play.
    Ticks(0, 6);
    EXPECT_EQ(O(1).hold, 0);
    EXPECT_EQ(A(1).status, 0);
    EXPECT_EQ(A(1).links, 0);
    EXPECT_EQ(A(0).formation, 1);
    EXPECT_TRUE(F().faults.empty());
}

TEST_F(Script, OperandsAtTheEndsOfTheirRange) {
    Air(0, 1);
    AircraftRecord& a = A(0);
    Run(0, "wait 0x7fffffff\n.word -1");
    Ticks(0, 1);
    EXPECT_EQ(a.timer, INT32_MAX);
    a.timer = 0;
    Run(0, "taxiaway 0 0 0x7fffffff\nheight 1000 0x80000000\nsetting 0x80000000 1");
    O(0).pos.y = 1000;
    a.approach = 0;
    Ticks(0, 3);
    // The course is worked out without overflowing: (2147483647 + 180) mod 360 = 227.
    EXPECT_EQ(a.course, (2147483647LL + 180) % 360);
    // The operand 0x80000000 comes out as positive 2147483648, and the same value in setting sets
    // nothing.
    EXPECT_EQ(a.plimit, 2147483648.0);
    EXPECT_EQ(a.setting, 0);
    // The runway word at its lowest names no candidate and no spot line.
    for (const char* source : {"loadcandidate 0", "loadspot"}) {
        a.runway = INT32_MIN;
        F().faults.clear();
        Run(0, source, source);
        Ticks(0, 1);
        EXPECT_EQ(F().faults.size(), 1u) << source;
    }
    // Parking where it stands, far out or nowhere.
    for (double x : {1e12, -1e12, std::nan("")}) {
        // Even with positions that far out, or NaN, park keeps the course in 0 to 359.
        O(0).pos = {x, 0, x, 0};
        O(0).angle.y = x;
        Run(0, "park");
        Ticks(0, 1);
        EXPECT_GE(a.course, 0) << x;
        EXPECT_LT(a.course, 360) << x;
    }
}

// ---- loading with the game's own services ----

TEST_F(Script, LoadingAMissingScriptWarnsAndTheQuietFormChangesNothing) {
    SetScriptServices(nullptr);
    Air(6, 1);
    std::snprintf(A(6).callsign, 16, "ANA-0515");
    Run(6, "formation 1\nformation 0");
    A(6).scriptpos = 8;
    // GetMoveScript with a missing name changes nothing: the position, the buffer and the message
    // boxes all stay as they were.
    EXPECT_EQ(GetMoveScript(6, "nosuchscript"), 0);
    EXPECT_EQ(A(6).scriptpos, 8);
    EXPECT_EQ(WordAt(6, 0), 92);
    EXPECT_EQ(NewBoxes(), 0);
    // LoadScript with a missing name empties the buffer to end marks, sets the position to 0, and
    // shows a warning box naming the callsign and the slot.
    EXPECT_EQ(LoadScript(6, "nosuchscript"), 0);
    EXPECT_EQ(A(6).scriptpos, 0);
    EXPECT_EQ(WordAt(6, 0), -1);
    EXPECT_EQ(WordAt(6, 8), -1);
    EXPECT_EQ(LastBox(),
              reinterpret_cast<const char*>(u8"Wynmoor２の警告|errを出したのは[ANA-0515]6だよ"));
    Ticks(6, 3);
    EXPECT_EQ(A(6).scriptpos, 0);
}

}  // namespace
