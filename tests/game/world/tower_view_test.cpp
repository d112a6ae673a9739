// wyntower shows the sample airport: on a stage whose panoramic view is the tower eye, the
// title walks through the airport loader's steps in order, the program ends on the close box
// alone, and the 3D view shows grey runways by day and lit runways on dark ground at night;
// headless, and in a real window on a display of its own. Each stage of the sample course
// opens on the airport: its panoramic view is mostly runways, taxiways and grass, not sky, and
// no surface of it is lit white; the night stage shows its light patterns, lit windows and
// lamps, on dark buildings.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../common/png_read.h"
#include "../../common/program_output.h"
#include "../../common/run_folder.h"

namespace fs = std::filesystem;

namespace {

using programrun::ReadText;

// The share of the 3D view (docked at (0, 200), 800 x 200) whose pixels `is` holds.
template <class Test>
double ShareOf(const Png& shot, Test is) {
    int n = 0;
    for (int y = 200; y < 400; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t p = shot.At(x, y);
            if (is(int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff))) ++n;
        }
    return n / (800.0 * 200.0);
}

// Pure white: a surface lit past full in every colour.
double WhiteShare(const Png& shot) {
    return ShareOf(shot, [](int r, int g, int b) { return r >= 250 && g >= 250 && b >= 250; });
}

// A stage seen from the tower eye, toward the west runway; `night` makes it a night stage with
// its light patterns lit.
std::string Stage(bool night) {
    std::string s =
        "title rjtt tower\nstart 1200\nhours 1\ntarget 0\nextarget -1\nstresslimit 10\n"
        "eye 121 119 90\naim 10 250 0\ndistance 0\nlight2dir -1 -2 1\n"
        "distances 30000 20000 15000\nroutes 1 1 1 1 1 1 1 1\n";
    s += night ? "weather N\nlight 12 12 18\nback 6 8 20\nlight2 20 20 30\ndaytime 2\n"
               : "light 70 70 70\nback 130 170 220\nlight2 150 150 140\n";
    return s + "timetable\nend\n";
}

class TowerView : public RunFolderTest {
  protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        if (HasFatalFailure()) return;
        // The program folder: krn2.ini copied, the drivers and the data linked, the test's
        // stages made into port/rjtt/scenario beside the sample airport's files.
        fs::create_directories(folder + "/port/rjtt/scenario");
        fs::copy_file(binDir + "/krn2.ini", folder + "/krn2.ini");
        for (const auto& e : fs::directory_iterator(binDir))
            if (e.path().extension() == ".dll")
                fs::create_symlink(e.path(), folder + "/" + e.path().filename().string());
        for (const auto& e : fs::directory_iterator(binDir + "/port/rjtt"))
            if (e.path().filename() != "scenario")
                fs::create_symlink(e.path(), folder + "/port/rjtt/" + e.path().filename().string());
        fs::create_symlink(binDir + "/port/rjttN", folder + "/port/rjttN");
        // Ground support, the weather's textures and the HUD's pictures, sounds and music,
        // which every stage loads.
        for (const char* data : {"etc", "gs", "se", "music"})
            if (fs::exists(binDir + "/" + data))
                fs::create_symlink(binDir + "/" + data, folder + "/" + data);
        fs::create_directories(run + "/stages/rjtt");
        std::ofstream(run + "/stages/rjtt/tower.stage") << Stage(false);
        std::ofstream(run + "/stages/rjtt/towern.stage") << Stage(true);
        const std::string make = "'" + binDir + "/stagemake' '" + folder + "' '" + run +
                                 "/stages/rjtt/tower.stage' '" + run + "/stages/rjtt/towern.stage'";
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::ofstream(run + "/close.replay") << "1500 close\n";
    }
    // Runs `wyntower rjtt <stage>` to the close box (after `wrap`, a command that runs the
    // rest); its exit code, the screenshot in *shot. The runtime folder is the run's own: the
    // game of the other case, running beside it, would count as the one already running.
    int Run(const std::string& wrap, const std::string& env, const std::string& stage, Png* shot) {
        const std::string png = run + "/" + stage + ".png";
        const std::string cmd =
            "cd '" + folder + "' && " + wrap + " env -u WYN_HEADLESS WYN_PROGRAM_DIR='" + folder +
            "' WYN_RUNTIME_DIR='" + run +
            "/rt' WYN_CLOCK=virtual WYN_GAME_FRAME_MS=33 "
            "WYN_LOG_WINDOWS=1 WYN_MSGBOX_ANSWERS=6 WYN_REPLAY='" +
            run + "/close.replay' WYN_MSGBOX_LOG='" + run + "/" + stage +
            ".boxes' WYN_SCREENSHOT='" + png + "' " + env + " timeout 120 '" + binDir +
            "/wyntower' rjtt " + stage + " 2>'" + run + "/" + stage + ".err'";
        const int status = std::system(cmd.c_str());
        err = ReadText(run + "/" + stage + ".err");
        boxes = ReadText(run + "/" + stage + ".boxes");
        EXPECT_TRUE(ReadPng(png, shot)) << png << "\n" << err;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Check(bool night, const Png& shot) {
        ASSERT_EQ(shot.w, 800);
        ASSERT_EQ(shot.h, 600);
        // The 3D view: docked at (0, 200), 800 x 200.
        int grey = 0, bright = 0;
        long luminance = 0;
        for (int y = 200; y < 400; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint32_t p = shot.At(x, y);
                const int r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
                luminance += (r + g + b) / 3;
                if (std::abs(r - g) < 14 && std::abs(g - b) < 20 && r >= 40 && r <= 160) ++grey;
                if (r > 170 && g > 170 && b > 150) ++bright;
            }
        const long mean = luminance / (800 * 200);
        EXPECT_LT(WhiteShare(shot), 0.03) << "no surface lit white";
        if (!night) {
            EXPECT_GT(grey, 800) << "runway and taxiway asphalt";
            EXPECT_GT(mean, 60);
        } else {
            EXPECT_LT(mean, 50) << "dark ground";
            EXPECT_GT(bright, 20) << "lit runway lights";
            // The tower cab's own lamps (pale blue) stand outside the eye's view from within it.
            auto cabLamp = [](int r, int g, int b) {
                return b >= 230 && g >= 200 && r >= 170 && r <= 230;
            };
            EXPECT_LT(ShareOf(shot, cabLamp), 0.002) << "nothing lit right before the tower eye";
        }
    }
    void CheckLog() {
        // The title steps, in order, in the log of window titles.
        size_t at = 0;
        for (const char8_t* step :
             {u8"初期化１", u8"空港読み込み開始", u8"空港読み込み", u8"空港設置", u8"レーダー設定",
              u8"風景設定", u8"空港灯設定", u8"表示レベル設定", u8"ボーディング設定", u8"看板設定",
              u8"SID設定", u8"交信データ読み込み", u8"夜間設定", u8"光源設定", u8"ゲーム開始"}) {
            const std::string want = "<" + std::string(reinterpret_cast<const char*>(step)) + ">";
            const size_t found = err.find(want, at);
            ASSERT_NE(found, std::string::npos) << want << " after " << at << "\n" << err;
            at = found + want.size();
        }
        // The close box is the only one.
        const std::string close = reinterpret_cast<const char*>(u8"終了しますか？");
        EXPECT_NE(boxes.find(close), std::string::npos) << boxes;
        EXPECT_EQ(boxes.find(close), boxes.rfind(close)) << boxes;
        EXPECT_EQ(boxes.find(reinterpret_cast<const char*>(u8"ファイル")), std::string::npos)
            << boxes;
    }
    std::string err, boxes;
};

TEST_F(TowerView, HeadlessDayAndNight) {
    for (bool night : {false, true}) {
        Png shot;
        ASSERT_EQ(Run("", "WYN_HEADLESS=1", night ? "towern" : "tower", &shot), 0) << err;
        CheckLog();
        Check(night, shot);
    }
}

// A night view with its light patterns lit: mostly dark, and lamplight (warm and bright) in
// many separate spots along a row, the terminal's panes between dark mullions and the lamps,
// not one flat band.
void CheckNight(const Png& shot) {
    auto lamplit = [](int r, int g, int b) { return r >= 200 && g >= 150 && r - b >= 60; };
    const double dark = ShareOf(shot, [](int r, int g, int b) { return (r + g + b) / 3 < 100; });
    EXPECT_GT(dark, 0.65) << "a night view";
    EXPECT_GT(ShareOf(shot, lamplit), 0.015) << "the lit windows and lamps";
    int spots = 0;
    for (int y = 200; y < 400; ++y) {
        int row = 0;
        bool was = false;
        for (int x = 0; x < 800; ++x) {
            const uint32_t p = shot.At(x, y);
            const bool is = lamplit(int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff));
            if (is && !was) ++row;
            was = is;
        }
        spots = std::max(spots, row);
    }
    EXPECT_GE(spots, 15) << "separate lit panes and lamps along one row";
}

TEST_F(TowerView, EachCourseStageOpensOnTheAirport) {
    // The course's stages also load aircraft models, flight data and scripts: the rest of the
    // build's program folder, linked, but what the game writes back (config.ini, the stage
    // records), which is the run's own: a write through a link would land in the build's.
    if (fs::exists(binDir + "/config.ini"))
        fs::copy_file(binDir + "/config.ini", folder + "/config.ini");
    fs::create_directories(folder + "/stage");
    for (const std::string& dir : {std::string(), std::string("/port")})
        for (const auto& e : fs::directory_iterator(binDir + dir)) {
            const std::string to = folder + dir + "/" + e.path().filename().string();
            if (!fs::exists(fs::symlink_status(to))) fs::create_symlink(e.path(), to);
        }
    struct Case {
        const char* stage;
        int back[3];  // the stage's background colour: where nothing is drawn
        bool day;     // fair daylight: grey asphalt and green grass
        bool night;   // night, its light patterns all lit
    };
    const Case cases[] = {
        {"stage01", {130, 170, 220}, true, false},  {"stage02", {130, 170, 220}, true, false},
        {"stage03", {10, 14, 35}, false, true},     {"stage04", {70, 74, 84}, false, false},
        {"stage05", {200, 150, 110}, false, false}, {"stage06", {130, 170, 220}, true, false},
        {"stage07", {140, 170, 210}, true, false},  {"stage08", {135, 175, 225}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        const std::string made = binDir + "/port/rjtt/scenario/" + c.stage + ".sd3";
        ASSERT_TRUE(fs::exists(made)) << made;
        fs::create_symlink(made, folder + "/port/rjtt/scenario/" + c.stage + ".sd3");
        Png shot;
        ASSERT_EQ(Run("", "WYN_HEADLESS=1", c.stage, &shot), 0) << err;
        ASSERT_EQ(shot.w, 800);
        ASSERT_EQ(shot.h, 600);
        const double empty = ShareOf(shot, [&](int r, int g, int b) {
            return std::abs(r - c.back[0]) < 8 && std::abs(g - c.back[1]) < 8 &&
                   std::abs(b - c.back[2]) < 8;
        });
        const double asphalt = ShareOf(shot, [](int r, int g, int b) {
            return std::abs(r - g) < 14 && std::abs(g - b) < 20 && r >= 40 && r <= 160;
        });
        const double grass = ShareOf(shot, [](int r, int g, int b) { return g > r + 12 && g > b; });
        const double sky = ShareOf(shot, [](int r, int g, int b) { return b > r + 30 && b > g; });
        EXPECT_LT(empty, 0.5) << "the airport, not the empty background, fills the view";
        EXPECT_LT(WhiteShare(shot), 0.03) << "no surface lit white";
        if (c.night) CheckNight(shot);
        if (!c.day) continue;
        EXPECT_GT(asphalt, 0.10) << "runways, taxiways and apron";
        EXPECT_GT(grass, 0.15) << "the airfield";
        EXPECT_LT(sky, 0.30) << "the view looks down onto the airport";
    }
}

TEST_F(TowerView, InARealWindow) {
    // A display of its own, so that the window is no other test's to find.
    if (std::system("command -v xvfb-run >/dev/null") != 0) GTEST_SKIP() << "no xvfb-run";
    for (bool night : {false, true}) {
        Png shot;
        ASSERT_EQ(Run("xvfb-run -a -s '-screen 0 1024x768x24'", "WYN_BACKEND=sdl",
                      night ? "towern" : "tower", &shot),
                  0)
            << err;
        CheckLog();
        Check(night, shot);
    }
}

}  // namespace
