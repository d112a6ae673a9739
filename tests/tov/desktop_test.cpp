// The sound library on a desktop: tovplay runs in a real window on a virtual X display with
// SDL's audio routed to its disk driver, and the file it writes holds the mix.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/runtime_folder.h"

namespace fs = std::filesystem;

namespace {

bool Have(const char* program) {
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

TEST(Desktop, PlaysAMixThroughTheAudioDevice) {
    const char* display = std::getenv("DISPLAY");
    const bool hasDisplay = display && *display;
    if (!hasDisplay && !Have("xvfb-run")) GTEST_SKIP() << "no display and no xvfb-run";
    const char* run = std::getenv("WYN_RUNTIME_DIR");
    const fs::path dir = fs::path(run ? run : "/tmp") / "desktop";
    ASSERT_TRUE(MakeRuntimeFolder(dir));
    const fs::path raw = dir / "tovplay.raw";
    fs::remove(raw);
    std::string cmd = "env -u WYN_HEADLESS WYN_RUNTIME_DIR='" + dir.string() +
                      "' SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() + "' ";
    if (!hasDisplay) cmd += "xvfb-run -a -s '-screen 0 1024x768x24' ";
    cmd += "./tovplay 3";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    std::ifstream f(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // 22050 Hz stereo 16-bit: 88200 bytes a second. The program plays for three seconds
    // of its clock; the device runs from the start to the end of the library.
    const double seconds = double(bytes.size()) / 88200.0;
    EXPECT_GE(seconds, 2.0);
    EXPECT_LE(seconds, 10.0);
    int peak = 0;
    size_t loud = 0;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const int l = int16_t(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
        peak = std::max(peak, std::abs(l));
        loud += std::abs(l) > 1000;
    }
    EXPECT_GT(peak, 8000);
    EXPECT_GT(loud, size_t(22050));  // more than a second of clearly audible frames
}

// movieplay in a real window plays a movie of eight frames at ten a second to its end, each
// frame a ground of its own colour with a white band, stretched into the rectangle
// (40,30)-(280,210) of a black window; a screenshot is taken of every picture the window
// presents. The movie keeps the audio device's time, which runs on the machine's clock here: a
// loaded machine may skip frames, so any frame of the movie will do, not a particular one.
struct Picture {
    std::vector<uint8_t> px;
    uint32_t width = 0, height = 0;
    uint32_t At(int x, int y) const {
        const uint8_t* p = px.data() + (size_t(y) * width + size_t(x)) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool ReadPng(const fs::path& file, Picture& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    out.px.resize(PNG_IMAGE_SIZE(img));
    out.width = img.width;
    out.height = img.height;
    return png_image_finish_read(&img, nullptr, out.px.data(), 0, nullptr) != 0;
}

TEST(Desktop, PlaysAMovieIntoAWindow) {
    const char* display = std::getenv("DISPLAY");
    const bool hasDisplay = display && *display;
    if (!hasDisplay && !Have("xvfb-run")) GTEST_SKIP() << "no display and no xvfb-run";
    const char* run = std::getenv("WYN_RUNTIME_DIR");
    const fs::path dir = fs::path(run ? run : "/tmp") / "desktop-movie";
    fs::remove_all(dir);
    ASSERT_TRUE(MakeRuntimeFolder(dir));
    std::string cmd = "env -u WYN_HEADLESS WYN_RUNTIME_DIR='" + dir.string() +
                      "' SDL_AUDIODRIVER=dummy WYN_SCREENSHOT='" + (dir / "movie.png").string() +
                      "' WYN_SCREENSHOT_EVERY=1 ";
    if (!hasDisplay) cmd += "xvfb-run -a -s '-screen 0 1024x768x24' ";
    cmd += "./movieplay 'sound\\movie24.avi'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    // The frames' grounds in order; frame 0's band covers the left edge, later ones move right.
    const uint32_t kGrounds[] = {0xC03020, 0x20A040, 0x2040C0, 0xC0C020, 0x20C0C0, 0xC020C0};
    int shots = 0, movieFrames = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("movie-", 0) != 0) continue;
        ++shots;
        Picture pic;
        ASSERT_TRUE(ReadPng(entry.path(), pic)) << entry.path();
        ASSERT_EQ(pic.width, 320u);
        ASSERT_EQ(pic.height, 240u);
        EXPECT_EQ(pic.At(10, 10), 0x000000u) << "the window outside the rectangle: " << name;
        bool ground = false, band = false;
        for (uint32_t g : kGrounds) ground = ground || pic.At(279, 120) == g;
        for (int x = 0; x < 280; ++x) band = band || pic.At(x, 120) == 0xFFFFFFu;
        movieFrames += ground && band;
    }
    EXPECT_GT(shots, 0) << "the window presented no picture";
    EXPECT_GT(movieFrames, 0) << "no picture showed a frame of the movie in its rectangle";
}

// An audio device that cannot be opened (ALSA asked for a device that is not there) leaves one
// line on stderr, none of the driver's own, and the program plays on silently.
TEST(Desktop, WithoutAnAudioDeviceOneLineSaysSo) {
    const char* run = std::getenv("WYN_RUNTIME_DIR");
    const fs::path dir = fs::path(run ? run : "/tmp") / "desktop-nodevice";
    ASSERT_TRUE(MakeRuntimeFolder(dir));
    const fs::path err = dir / "stderr.txt";
    std::string cmd = "env -u WYN_HEADLESS -u DISPLAY -u WAYLAND_DISPLAY WYN_RUNTIME_DIR='" +
                      dir.string() +
                      "' WYN_BACKEND=sdl WYN_CLOCK=virtual SDL_AUDIODRIVER=alsa "
                      "AUDIODEV=wyn-no-such-device ./tovplay 1 2>'" +
                      err.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(err);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
    const std::string line = "wyn: no audio device";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "said once:\n" << text;
}

}  // namespace
