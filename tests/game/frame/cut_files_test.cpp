// wyntower, headless, on damaged copies of the sample data in a program folder of each run's own:
// every file the game reads whole (the airport's record and tables, the flight data, the layer
// files of the scenery and of a model, the pictures) cut to half, emptied, or filled with
// garbage of its own length. A cut or emptied file gets the box of a missing one, naming it,
// and the game does what it does without the file: without the airport's record, a table or
// the scenery the stage ends after the box without a single frame; a cut airline or model file
// leaves its aircraft uncreated; a cut type or other-airport file leaves the file's texts out;
// a cut picture leaves its cell empty after the picture library's box, a cut texture its
// texture after the engine's. Garbage neither crashes nor hangs the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../common/run_folder.h"
#include "../program_run.h"

namespace fs = std::filesystem;
using programrun::Count;
using programrun::ReadText;

namespace {

// A stage whose set-up reads every file of the table: an aircraft parked at a spot with its
// other airport (ANA, B777, HSZ) and an arrival created at the start (JAL, B767, KRG).
const char* kStage =
    "title rjtt cuts\nstart 1000\nhours 1\ntarget 0\nextarget -1\nstresslimit 10\n"
    "music STAGE01\neye 121 119 90\naim 26 130 0\ndistance 0\nlight 70 70 70\n"
    "back 130 170 220\ndaytime 0\ncloud 0\nlight2 150 150 140\nlight2dir -1 -2 1\n"
    "distances 8000 4000 2000\nroutes 1 1 1 1 1 1 1 1\n"
    "timetable\n"
    "park id=2 spot=0 flight=202 airline=ANA type=B777 port=HSZ schedule=2 sched=1100\n"
    "create time=0 id=1 x=5580 z=-13680 feet=3000 knots=180 heading=157 flight=1501 "
    "airline=JAL type=B767 port=KRG schedule=1 sched=1050 kind=1\n"
    "end\n";

enum class Damage { kHalf, kEmpty, kGarbage };
const char* Name(Damage d) {
    return d == Damage::kHalf ? "half" : d == Damage::kEmpty ? "empty" : "garbage";
}

// What the game does without the file.
enum class Without {
    kEndsTheStage,      // set-up asks for the stage's end: no frame is played
    kNoAircraft,        // the aircraft whose file it is is not created; the stage plays on
    kPlaysOnWithoutIt,  // the stage plays on without the file's texts or picture
};

struct Case {
    const char* file;  // under the program folder, '/' between folders
    Without without;
    // A table of whole entries of this size without a count: cut at an entry's end it is a
    // smaller table and no cut, so its half is taken inside the entry there.
    size_t entry = 0;
};

class CutFiles : public RunFolderTest {
  protected:
    CutFiles() : RunFolderTest(true) {}
    // The run's folder `dir` and its program folder `dir`/bin with the stage made in it.
    std::string MakeRun(const std::string& dir) {
        const std::string folder = dir + "/bin";
        programrun::MakeProgramFolder(binDir, folder);
        programrun::PutScriptHostStandIn(folder, GAME_STANDIN_PATH);
        // Resolution 3: the scenery is rjtt_3.plm and a model is read from its ".plm".
        fs::remove(folder + "/config.ini");
        std::ofstream(folder + "/config.ini") << "[DISPLAY]\nresolution=3\nex_resolution=0\n";
        fs::create_directories(dir + "/stages/rjtt");
        std::ofstream(dir + "/stages/rjtt/cuts.stage") << kStage;
        const std::string make = "'" + binDir + "/stagemake' '" + folder + "' '" + dir +
                                 "/stages/rjtt/cuts.stage' >/dev/null";
        EXPECT_EQ(std::system(make.c_str()), 0);
        return folder;
    }

    // wyntower on the stage with `file` damaged: boxes answered Cancel (and the close box Yes
    // at 3 s, should the stage play on). `tag` names the case's folder.
    programrun::Result RunWith(const Case& c, Damage damage, const std::string& tag) {
        const std::string file = c.file;
        const std::string dir = run + "/" + tag;
        const std::string folder = MakeRun(dir);

        const std::string whole = ReadText(binDir + "/" + file);
        EXPECT_GT(whole.size(), 8u) << file;
        std::string bytes;
        if (damage == Damage::kHalf) bytes = whole.substr(0, whole.size() / 2 - c.entry / 2);
        if (damage == Damage::kGarbage) {
            std::mt19937 random(uint32_t(whole.size()));
            for (size_t i = 0; i < whole.size(); ++i) bytes += char(random() & 0xff);
        }
        UnlinkPath(folder, file);
        std::ofstream(folder + "/" + file, std::ios::binary) << bytes;
        return Play(dir, folder);
    }

    // wyntower on the stage of the run's folder `dir`, its program folder `folder`.
    programrun::Result Play(const std::string& dir, const std::string& folder) {
        std::ofstream(dir + "/close.replay") << "3000 close\n";
        const std::string rt = dir + "/rt";
        // Enough answers for every box a damaged file may bring before the close box.
        std::string answers = "6";
        for (int i = 0; i < 63; ++i) answers += ",6";
        programrun::Result r = programrun::Run(
            folder, dir + "/run", "",
            "WYN_HEADLESS=1 WYN_CLOCK=virtual WYN_GAME_FRAME_MS=33 WYN_RUNTIME_DIR='" + rt +
                "' WYN_MSGBOX_ANSWERS=" + answers + " WYN_REPLAY='" + dir + "/close.replay'",
            binDir + "/wyntower", "rjtt cuts", 100);
        // A stage that ended by itself handed over to the stand-in script host: let it go.
        setenv("WYN_RUNTIME_DIR", rt.c_str(), 1);
        programrun::EndHandOver(folder, "rjtt");
        return r;
    }

    void Check(const Case& c) {
        for (Damage damage : {Damage::kHalf, Damage::kEmpty, Damage::kGarbage}) {
            SCOPED_TRACE(std::string(c.file) + " " + Name(damage));
            // Short folder names: the programs' message sockets live below them.
            const programrun::Result r = RunWith(c, damage, std::to_string(runs_++));
            ASSERT_EQ(r.code, 0) << r.explain;
            if (damage == Damage::kGarbage) continue;  // whatever it made of it, it ended
            std::string name = c.file;
            for (char& ch : name)
                if (ch == '/') ch = '\\';
            EXPECT_GE(Count(r.boxes, name), 1) << "no box names " << name << "\n" << r.boxes;
            const int frames = Count(r.trace, "\nframe ");
            if (c.without == Without::kEndsTheStage) {
                EXPECT_EQ(programrun::Lines(r.trace, "phase "),
                          "phase 0010\nphase 1000\nphase 1ff0\nphase 0fff\n")
                    << r.explain;
                EXPECT_EQ(frames, 0) << r.explain;
            } else {
                EXPECT_GT(frames, 30) << "the stage plays on\n" << r.explain;
            }
            const bool created = r.err.find("aircraft 1 is not created") == std::string::npos;
            if (c.without == Without::kNoAircraft) {
                EXPECT_FALSE(created) << r.explain;
            } else if (c.without == Without::kPlaysOnWithoutIt) {
                EXPECT_TRUE(created) << r.explain;
            }
        }
    }
    int runs_ = 0;
};

TEST_F(CutFiles, TheAirportsRecordAndTablesEndTheStageAfterTheirBox) {
    const Case cases[] = {
        {"port/rjtt/rjtt.ad3", Without::kEndsTheStage},
        {"port/rjtt/root/rjtt.ptd", Without::kEndsTheStage, 8},
        {"port/rjtt/etc/rjtt.si2", Without::kEndsTheStage},
        {"port/rjtt/etc/rjtt.dfa", Without::kEndsTheStage, 24},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(CutFiles, FlightDataIsReadWholeOrAsMissing) {
    const Case cases[] = {
        {"airplane/JAL.dat", Without::kNoAircraft},
        {"airplane/B767/B767.dat", Without::kPlaysOnWithoutIt},
        {"etc/ap/HSZ.dat", Without::kPlaysOnWithoutIt},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(CutFiles, LayerFilesOfTheSceneryAndOfAModel) {
    const Case cases[] = {
        {"port/rjtt/rjtt_3.plm", Without::kEndsTheStage},
        {"airplane/B767/B767JAL.plm", Without::kNoAircraft},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(CutFiles, PicturesLeaveTheirCellEmpty) {
    const Case cases[] = {
        {"etc/kabekabe.umz", Without::kPlaysOnWithoutIt},
        {"airplane/B767/B767JAL.bmp", Without::kPlaysOnWithoutIt},
    };
    for (const Case& c : cases) Check(c);
}

// A damaged scenario file, read as it is (it has no size to be cut from): its numbers are taken
// only within what they are used for, so that set-up ends and the stage plays, or a box tells
// what the file lacks, at once. A stage length of 100000000 hours held set-up at the clock,
// marking its hours one by one, for ever.
TEST_F(CutFiles, ADamagedScenarioEndsInABoxOrAPlayedStage) {
    struct Case {
        const char* what;
        void (*damage)(std::string& bytes);
        bool plays;  // the stage itself plays on to the close box
    };
    const Case cases[] = {
        {"a stage of 100000000 hours",
         [](std::string& b) {
             const uint32_t hours = 100000000;
             for (int k = 0; k < 4; ++k) b[0x24 + size_t(k)] = char(hours >> (8 * k));
         },
         true},
        {"garbage of the file's length",
         [](std::string& b) {
             std::mt19937 random(uint32_t(b.size()));
             for (char& c : b) c = char(random() & 0xff);
             // But for the stage folder word, which names the stand-in script host's release.
             b.replace(0, 5, "rjtt ");
         },
         false},
        {"garbage in the header's numbers and the timetable's fields",
         [](std::string& b) {
             // The records' opcodes stay (a record 6 at 0, a record 5 at 72, the end at 172),
             // so that their fields are read.
             const auto opcode = [](size_t i) {
                 const size_t at = i - 0xec;
                 return at < 4 || (at >= 72 && at < 76) || at >= 172;
             };
             std::mt19937 random(7);
             for (size_t i = 0x20; i < b.size(); ++i)
                 if ((i < 0x34 || (i >= 0x44 && i < 0x4c) || (i >= 0xec && !opcode(i))) &&
                     random() % 4 == 0)
                     b[i] = char(random() & 0xff);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = run + "/" + std::to_string(runs_++);
        const std::string folder = MakeRun(dir);
        const std::string file = folder + "/port/rjtt/scenario/cuts.sd3";
        std::string bytes = ReadText(file);
        ASSERT_GT(bytes.size(), 0xecu);
        c.damage(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const programrun::Result r = Play(dir, folder);
        ASSERT_EQ(r.code, 0) << r.explain;
        const int frames = Count(r.trace, "\nframe ");
        EXPECT_TRUE(frames > 0 || Count(r.boxes, "[MessageBox]") > 0) << r.explain;
        if (!c.plays) continue;
        const std::string started = reinterpret_cast<const char*>(u8"title ゲーム開始");
        EXPECT_EQ(programrun::Lines(r.trace, started), started + "\n") << r.explain;
        EXPECT_GT(frames, 30) << r.explain;
        EXPECT_EQ(Count(r.boxes, reinterpret_cast<const char*>(u8"終了しますか？")), 1) << r.boxes;
    }
}

}  // namespace
