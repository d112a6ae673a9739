// The scenario file at start-up: which of .sd3, .sd2 and .sd is read, the read cap, the header
// fields at their offsets in both forms, the empty stage without a file, and the stage time
// taken within a day.
#include <gtest/gtest.h>

#include <climits>

#include "game_fixture.h"

namespace {

// Every test here works in the airport folder "rjtt" with the scenario name "st", so the files it
// writes are port/rjtt/scenario/st.sd3, st.sd2 and st.sd, and TearDown frees the loaded scenario
// after each test.
class Scenario : public GameFolder {
  protected:
    void SetUp() override {
        GameFolder::SetUp();
        std::snprintf(Handles().airport, sizeof Handles().airport, "rjtt");
        std::snprintf(Handles().scenario, sizeof Handles().scenario, "st");
    }
    void TearDown() override { FreeScenario(); }
    // Runs both loading steps in this order and returns the header they leave, the same object
    // each call.
    const ScenarioHeader& Load() {
        LoadScenarioImage();
        ReadScenarioFile();
        return GetScenarioHeader();
    }
};

}  // namespace

TEST_F(Scenario, Sd3WinsOverSd2OverSd) {
    struct Case {
        const char* files;  // which of sd3, sd2, sd exist
        const char* title;  // the one read
        int format;
    };
    const Case cases[] = {
        {"sd3 sd2 sd", "three", SCENARIO_NEW},
        {"sd2 sd", "two", SCENARIO_NEW},
        {"sd", "one", SCENARIO_OLD},
        {"sd3", "three", SCENARIO_NEW},
    };
    for (const Case& c : cases) {
        // The port folder is removed first, so no file of an earlier case is still there to be
        // read.
        std::filesystem::remove_all(dir + "/port");
        const std::string files = c.files;
        if (files.find("sd3") != std::string::npos)
            Write("port/rjtt/scenario/st.sd3", NewHeader("three"));
        if (files.find("sd2") != std::string::npos)
            Write("port/rjtt/scenario/st.sd2", NewHeader("two"));
        // "sd3" and "sd2" both contain "sd", so the plain .sd is written only when the list is
        // exactly "sd" or has a word starting with " sd"; for the case "sd3" neither holds and no
        // .sd file exists.
        if (files == "sd" || files.find(" sd") != std::string::npos)
            Write("port/rjtt/scenario/st.sd", OldHeader("one"));
        const ScenarioHeader& h = Load();
        EXPECT_STREQ(h.title, c.title) << c.files;
        EXPECT_EQ(h.format, c.format) << c.files;
        // Freed inside the loop so each case loads from nothing.
        FreeScenario();
    }
}

TEST_F(Scenario, NewHeaderFieldsAtTheirOffsets) {
    std::string file = NewHeader("rjtt stage01");
    // The four bytes at 0xec become 0xff and end at 0xf0, which is the size the header reports;
    // the image keeps the raw bytes at the timetable's offset.
    PutI32(file, 0xec, -1);
    Write("port/rjtt/scenario/st.sd3", file);
    const ScenarioHeader& h = Load();
    EXPECT_STREQ(h.title, "rjtt stage01");
    EXPECT_EQ(h.starttime, 930);
    EXPECT_EQ(h.hours, 2);
    EXPECT_EQ(h.target, 5000);
    EXPECT_EQ(h.extarget, -1);
    EXPECT_EQ(h.stresslimit, 12);
    EXPECT_STREQ(h.music, "bgm01");
    EXPECT_EQ(h.runways, 3);
    EXPECT_EQ(h.flags, 5);
    EXPECT_STREQ(h.exitprog, "WYNDEMOA.EXE");
    EXPECT_EQ(h.world.eye[0], 100);
    EXPECT_EQ(h.world.distance, 106);
    EXPECT_EQ(h.world.lightrgb[2], 110);
    EXPECT_EQ(h.world.backrgb[0], 111);
    EXPECT_EQ(h.world.daytime, 114);
    EXPECT_EQ(h.world.cloudpct, 115);
    EXPECT_STREQ(h.world.weather, "N");
    EXPECT_EQ(h.night, 1);
    EXPECT_EQ(h.world.light2rgb[0], 118);
    EXPECT_EQ(h.world.light2dir[2], 123);
    EXPECT_EQ(h.world.distances[0], 124);
    EXPECT_EQ(h.world.routesets[7], 135);
    EXPECT_EQ(h.timetable, 0xec);
    EXPECT_EQ(h.size, 0xf0);
    EXPECT_EQ(GetScenarioImage()->bytes[0xec], 0xff);
}

TEST_F(Scenario, OldHeaderHasTheWorldBlockLowerAndNoExitProgram) {
    std::string file = OldHeader("rjtt old");
    // In the new form 0x4c holds the exit program (see the next test); here the same bytes belong
    // to the world block, so exitprog stays empty.
    PutText(file, 0x4c, "IGNORED");  // a world field in this form, never the exit program
    Write("port/rjtt/scenario/st.sd", file);
    const ScenarioHeader& h = Load();
    EXPECT_EQ(h.format, SCENARIO_OLD);
    EXPECT_STREQ(h.title, "rjtt old");
    EXPECT_EQ(h.starttime, 1200);
    EXPECT_EQ(h.stresslimit, 7);
    EXPECT_EQ(h.runways, 0);
    EXPECT_EQ(h.flags, 0);
    EXPECT_STREQ(h.exitprog, "");
    EXPECT_EQ(h.world.eye[0], 300);
    EXPECT_STREQ(h.world.weather, "R");
    EXPECT_EQ(h.night, 0);
    EXPECT_EQ(h.world.routesets[7], 335);
    EXPECT_EQ(h.timetable, 0xd4);
}

TEST_F(Scenario, TextsWithoutTerminatorEndAtTheirField) {
    // Thirty-two T's fill the title with no terminator up to 0x20, where the start time begins;
    // 930 there shows the read stopped at the field's end.
    std::string file = NewHeader(std::string(32, 'T'));
    PutText(file, 0x34, std::string(16, 'M'));
    PutText(file, 0x4c, std::string(16, 'X'));
    Write("port/rjtt/scenario/st.sd3", file);
    const ScenarioHeader& h = Load();
    EXPECT_EQ(std::string(h.title), std::string(32, 'T'));
    EXPECT_EQ(std::string(h.music), std::string(16, 'M'));
    EXPECT_EQ(std::string(h.exitprog), std::string(16, 'X'));
    EXPECT_EQ(h.starttime, 930) << "the text does not run into the next field";
}

TEST_F(Scenario, ALargeFileIsReadUpToTheCap) {
    std::string file = NewHeader("big");
    // 20000 bytes, well past the cap, all padding 0x7f, so the last byte read and the zeros after
    // it tell where the read stopped.
    file.resize(20000, '\x7f');
    Write("port/rjtt/scenario/st.sd3", file);
    const ScenarioHeader& h = Load();
    EXPECT_EQ(h.size, kScenarioReadMax);
    const ScenarioImage* image = GetScenarioImage();
    EXPECT_EQ(image->bytes[kScenarioReadMax - 1], 0x7f);
    // Between the cap and the buffer's size every byte must stay zero.
    for (int i = kScenarioReadMax; i < kScenarioBufferSize; ++i)
        ASSERT_EQ(image->bytes[i], 0) << "past the cap at " << i;
}

TEST_F(Scenario, AShortFileLeavesZerosAfterItsEnd) {
    std::string file = NewHeader("short");
    // 0x22 ends two bytes into the four-byte start time at 0x20; the header and image after that
    // are expected to read as zeros.
    file.resize(0x22);  // ends inside the start time
    Write("port/rjtt/scenario/st.sd3", file);
    const ScenarioHeader& h = Load();
    EXPECT_STREQ(h.title, "short");
    EXPECT_EQ(h.starttime, 0);
    EXPECT_EQ(h.world.eye[0], 0);
    EXPECT_EQ(h.size, 0x22);
    EXPECT_EQ(GetScenarioImage()->bytes[0xec], 0);
}

TEST_F(Scenario, NoFileGivesAnEmptyStage) {
    const int boxes = WynPlat_MessageBoxCount();
    const ScenarioHeader& h = Load();
    EXPECT_EQ(WynPlat_MessageBoxCount(), boxes) << "a missing scenario is no error";
    EXPECT_EQ(h.format, SCENARIO_NONE);
    EXPECT_EQ(h.timetable, 0xec);
    const ScenarioImage* image = GetScenarioImage();
    ASSERT_NE(image, nullptr);
    // All four bytes at 0xec are 0xff: the empty stage still gets a timetable, holding just the
    // end record.
    EXPECT_EQ(image->bytes[0xec] & image->bytes[0xed] & image->bytes[0xee] & image->bytes[0xef],
              0xff)
        << "the timetable is the end record";
    for (int i = 0; i < 0xec; ++i) ASSERT_EQ(image->bytes[i], 0) << i;
    // The empty stage still counts as a loaded scenario resource, and FreeScenario clears both the
    // flag and the image.
    EXPECT_TRUE(HasResourceFlag(RESOURCE_SCENARIO));
    FreeScenario();
    EXPECT_FALSE(HasResourceFlag(RESOURCE_SCENARIO));
    EXPECT_EQ(GetScenarioImage(), nullptr);
}

// The start time and the stage length feed the clock, which knows the hours of one day: a start
// time is taken as a time of day (its minutes past 59 carried into the next hour, as the game
// carries stored times), a length within 1-24 hours (0 keeps its meaning, 10 hours). Nothing
// of the file holds the stage up.
TEST(ScenarioHeader, StartTimeAndLengthAreTakenWithinADay) {
    struct Case {
        int32_t start, hours;
        int32_t takenstart, takenhours;
    };
    // Traced: 975 is 9:75, carried to 10:15 (1015); 2399 is 23:99, 24:39, wrapped to 0:39 (39);
    // 3130 is 31:30 (730); INT32_MAX is 21474836 hours and 47 minutes, where 21474836 mod 24 is
    // 20, so 2047; lengths above 24 become 24, below 0 become 1.
    const Case cases[] = {
        {930, 2, 930, 2},           {0, 0, 0, 0},     {2359, 24, 2359, 24},
        {975, 1, 1015, 1},          {2399, 1, 39, 1}, {2400, 25, 0, 24},
        {3130, 100000000, 730, 24}, {-1, -5, 0, 1},   {INT32_MAX, INT32_MIN, 2047, 1},
    };
    for (const Case& c : cases) {
        std::string file = NewHeader("rjtt limits");
        PutI32(file, 0x20, c.start);
        PutI32(file, 0x24, c.hours);
        // The same bytes are parsed as both forms, so the start time at 0x20 and the length at
        // 0x24 must be taken the same way in each.
        for (const int format : {int{SCENARIO_NEW}, int{SCENARIO_OLD}}) {
            ScenarioHeader h;
            ASSERT_EQ(ParseScenarioHeader(reinterpret_cast<const uint8_t*>(file.data()),
                                          file.size(), format, &h),
                      1);
            EXPECT_EQ(h.starttime, c.takenstart) << c.start << " " << c.hours << " form " << format;
            EXPECT_EQ(h.hours, c.takenhours) << c.start << " " << c.hours << " form " << format;
        }
    }
}
