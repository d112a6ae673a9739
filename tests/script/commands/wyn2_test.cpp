// The game's command library: the stand-by commands against the real stand-by program, and the
// settings dialog driven headless by a dialog script, its final state read from the dialog log
// and its writes from config.ini and krn2.ini.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../common/program_output.h"
#include "vsk_host_support.h"

using namespace vsktest;

namespace {

using programrun::ReadText;

// Wyn2Host is a ScriptHost whose constructor hands Link the WYN2.DLL built into VSK_TEST_BIN_DIR
// under the name WYN2.DLL, so scripts run by it can call WYN2: commands.
class Wyn2Host : public ScriptHost {
  public:
    Wyn2Host() { Link(fs::path(VSK_TEST_BIN_DIR) / "WYN2.DLL", "WYN2.DLL"); }
    ~Wyn2Host() {
        // SendMessageA waits until the window has handled WM_CLOSE, so a stand-by window left by
        // one case is gone before the next case asserts that no STANDBY window exists.
        if (HWND s = FindWindowA("STANDBY", nullptr)) SendMessageA(s, WM_CLOSE, 0, 0);
    }
};

// The text of the dialog's language: the Japanese template, or (not Japanese) the Chinese one.
std::string ByLanguage(const char8_t* japanese, const char8_t* chinese) {
    // WYN2_TEST_JAPANESE is fixed at compile time, so each build compares against one language's
    // text only; the chosen literal goes through U8 to compare with the std::string read from the
    // dialog log.
    return U8(WYN2_TEST_JAPANESE ? japanese : chinese);
}

// Each language's build names its dialog cases apart (their environments differ).
#if WYN2_TEST_JAPANESE
#define Wyn2Config Wyn2ConfigJa
#else
// Renaming the fixture gives the two builds different test names, Wyn2ConfigJa.X and
// Wyn2ConfigZh.X, for the same case X.
#define Wyn2Config Wyn2ConfigZh
#endif

// ---- stand-by commands (the same in every language: in the Japanese build only) ----
#if WYN2_TEST_JAPANESE

int Number(const std::string& text) { return std::atoi(text.c_str()); }

// With no STANDBY window, StandbySend answers 0; the script takes SystemTime(0) before it into $9
// and puts the elapsed count in $2, and the bounds 3000 to 3999 pin a wait of about three seconds
// before it gives up.
TEST(Wyn2Standby, SendWithoutAWindowGivesZeroAfterThreeSeconds) {
    Wyn2Host h;
    h.Write("MAIN.SNA",
            "$9 = SystemTime(0); $1 = WYN2:StandbySend(); $2 = SystemTime(0) - $9;"
            " $3 = WYN2:StandbyEnd();");
    Boxes boxes;
    h.Run("MAIN");
    EXPECT_EQ(h.UserText(1), "0");
    EXPECT_GE(Number(h.UserText(2)), 3000) << "waited on the process clock";
    EXPECT_LT(Number(h.UserText(2)), 4000);
    EXPECT_EQ(h.UserText(3), "1") << "ending without a window still answers 1";
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(Wyn2Standby, ArgumentsTheCommandsDoNotTakeStopTheTask) {
    Wyn2Host h;
    for (const char* call :
         {"WYN2:StandbySend(1)", "WYN2:StandbyEnd(\"x\")", "WYN2:StandbyStart(\"wyntower\")"}) {
        // $1 is set to 1 before the bad call and to 2 after it, so $1 still reading 1 shows the
        // task stopped at the call and never ran the next statement.
        h.Write("MAIN.SNA", std::string("$1 = 1; ") + call + "; $1 = 2;");
        Boxes boxes;
        h.Run("MAIN");
        EXPECT_EQ(h.UserText(1), "1") << call;
        EXPECT_EQ(boxes.Count(), 1u) << call;
    }
    // The first call is run once more to check the error box's exact text, which names the
    // command.
    h.Write("MAIN.SNA", "$1 = 1; WYN2:StandbySend(1); $1 = 2;");
    Boxes boxes;
    h.Run("MAIN");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 U8(u8"関数(WYN2:StandbySend)において引数の数が多すぎます。")});
}

// The ASSERT first makes sure no STANDBY window is left from an earlier case, so the window found
// later belongs to this run; StandbyStart and StandbyEnd each answer 1 and exactly one box shows,
// with START as both its caption and its text.
TEST(Wyn2Standby, StartShowsTheStandbyWindowAndTheStartBox) {
    Wyn2Host h;
    ASSERT_EQ(FindWindowA("STANDBY", nullptr), nullptr);
    h.Write("MAIN.SNA",
            "$1 = WYN2:StandbyStart(\"wyntower\", \"rjtt stage01\");"
            " $3 = WYN2:StandbyEnd();");
    Boxes boxes;
    h.Run("MAIN");
    EXPECT_EQ(h.UserText(1), "1");
    EXPECT_EQ(h.UserText(3), "1");
    ASSERT_EQ(boxes.All().size(), 1u);
    EXPECT_EQ(boxes.All()[0].caption, "START");
    EXPECT_EQ(boxes.All()[0].text, "START");
    // The window closes on WM_CLOSE; nothing was launched.
    for (int i = 0; i < 5000 && FindWindowA("STANDBY", nullptr); ++i) Sleep(1);
    EXPECT_EQ(FindWindowA("STANDBY", nullptr), nullptr);
}

TEST(Wyn2Standby, ALineTheStandbyWindowCannotTakeStartsNothing) {
    Wyn2Host h;
    // A command line of 260 'a' characters is too long for the stand-by window: StandbyStart
    // answers 0 and no STANDBY window appears.
    h.Write("MAIN.SNA", "$1 = WYN2:StandbyStart(\"wyntower\", \"" + std::string(260, 'a') + "\");");
    Boxes boxes;
    h.Run("MAIN");
    EXPECT_EQ(h.UserText(1), "0");
    EXPECT_EQ(FindWindowA("STANDBY", nullptr), nullptr);
    EXPECT_EQ(boxes.Count(), 1u) << "the client says the line is too long";
}

#endif

// ---- the settings dialog ----

// The log line of a control without its leading blanks, and its state: the line without the
// quoted text ("" when the control is missing).
std::string Line(const std::string& log, int id) {
    // The head has two leading blanks and one trailing blank, so id 40 does not match a line
    // starting "  401 " and an id cannot match digits inside a quoted text.
    std::string head = "  " + std::to_string(id) + " ";
    size_t at = log.find(head);
    if (at == std::string::npos) return "";
    size_t end = log.find('\n', at);
    // Skips the two leading blanks; when the line is the log's last and has no newline, end is
    // npos, end - at - 2 wraps to a huge count, and substr takes the rest of the log.
    return log.substr(at + 2, end - at - 2);
}
std::string State(const std::string& log, int id) {
    std::string line = Line(log, id);
    // Cuts at the first blank-quote pair, so "401 combo sel 2 \"X\"" gives "401 combo sel 2"; when
    // there is no quote, find gives npos and the whole line is kept.
    return line.substr(0, line.find(" \""));
}
std::string Text(const std::string& log, int id) {
    std::string line = Line(log, id);
    size_t quote = line.find(" \"");
    return quote == std::string::npos ? "" : line.substr(quote + 2, line.size() - quote - 3);
}

// A run of WYN2:Config over CONFIG.INI and KRN2.INI in the host's folder, with a dialog script.
struct ConfigRun {
    std::string log;     // the dialog log
    std::string result;  // $1
    // The texts of the message boxes shown during the run, in the order they appeared.
    std::vector<std::string> boxes;
};

// Each test gets its own host h, and files written in its folder persist from one Run to the next
// inside the test, which the multi-Run cases depend on.
class Wyn2Config : public ::testing::Test {
  protected:
    // A null configIni leaves CONFIG.INI as it stands, or absent; engineIni defaults to a KRN2.INI
    // holding SMALL=0; engineFile is the second path, taken relative to #11.
    ConfigRun Run(const std::string& dialogScript, const char* configIni = nullptr,
                  const char* engineIni = "[TEXTURE]\r\nSMALL=0\r\n",
                  const char* engineFile = "KRN2.INI") {
        // Binary mode keeps each \r\n exactly as given, which the byte-for-byte ReadText
        // comparisons of the files depend on.
        if (configIni) std::ofstream(h.dir() / "CONFIG.INI", std::ios::binary) << configIni;
        if (engineIni) std::ofstream(h.dir() / "KRN2.INI", std::ios::binary) << engineIni;
        fs::path log = h.dir() / "dialog.log";
        // Removing the old log keeps a Run from reading an earlier Run's log should this run write
        // none.
        fs::remove(log);
        WynPlat_SetDialogLog(log.c_str());
        WynPlat_SetDialogScript(dialogScript.c_str());
        // The script joins #11, a backslash and each file name, and the checks read the same names
        // from h.dir().
        h.Write("MAIN.SNA", std::string("$1 = WYN2:Config(#11 + \"\\CONFIG.INI\", #11 + \"\\") +
                                engineFile + "\");");
        Boxes boxes;
        h.Run("MAIN");
        // The log and script settings are reset after the run so they do not carry into the next
        // Run or test.
        WynPlat_SetDialogLog(nullptr);
        WynPlat_SetDialogScript("");
        return {ReadText(log), h.UserText(1), boxes.Texts()};
    }
    // GetPrivateProfileStringA gives "(none)" when the section or key is missing, and a value
    // longer than 63 characters is cut to fit the 64-byte buffer; the host path is first passed
    // through WynPlat_ToSystemPath into sys.
    std::string Ini(const char* file, const char* section, const char* key) const {
        char text[64] = {};
        char sys[MAX_PATH] = {};
        WynPlat_ToSystemPath((h.dir() / file).c_str(), sys, sizeof sys);
        GetPrivateProfileStringA(section, key, "(none)", text, sizeof text, sys);
        return text;
    }
    std::string Config(const char* section, const char* key) const {
        return Ini("CONFIG.INI", section, key);
    }
    // Built before each test and destroyed after it, so its destructor also closes any stand-by
    // window the test left.
    Wyn2Host h;
};

// What an empty config.ini shows: the defaults.
const std::pair<int, const char*> kDefaultControls[] = {
    {101, "101 radio checked"},
    {102, "102 radio unchecked"},
    {201, "201 radio unchecked"},
    {202, "202 radio checked"},
    {203, "203 radio unchecked"},
    {211, "211 check checked"},
    {301, "301 radio checked"},
    {302, "302 radio unchecked"},
    {401, "401 combo sel 2"},
    {431, "431 check checked"},
    {432, "432 check checked"},
    {433, "433 check unchecked"},
    {434, "434 check unchecked disabled"},
    {435, "435 check checked"},
    {436, "436 check unchecked disabled"},
    {437, "437 check checked"},
    {402, "402 combo sel 0"},
    {511, "511 trackbar pos 80"},
    {512, "512 trackbar pos 40"},
    {513, "513 trackbar pos 60"},
};

// The ASSERT needs the dialog's end line in the log, since without it every control check would
// fail against a partial or absent log; a failing ASSERT returns from this helper only, and the
// caller's test goes on.
void ExpectDefaults(const std::string& log, const std::string& what) {
    ASSERT_NE(log.find("dialog \"WYN2CONFIG\" ended"), std::string::npos) << what << "\n" << log;
    // State drops the quoted text, so these compare only the id, the control's kind and flags such
    // as "disabled".
    for (auto& [id, want] : kDefaultControls) EXPECT_EQ(State(log, id), want) << what;
}

// The keys Set writes, with what the defaults give.
struct KeyValue {
    const char* section;
    const char* key;
    const char* value;
};
// Set writes volume 80, 40 and 60 from the trackbars' default positions, and resolution 3 with
// ex_resolution 0 from combo 401 at item 2.
const KeyValue kDefaultWrites[] = {
    {"GAME", "level", "0"},          {"ATC", "language", "1"},
    {"ATC", "multi", "2"},           {"GAME", "radar", "0"},
    {"DISPLAY", "resolution", "3"},  {"DISPLAY", "ex_resolution", "0"},
    {"DISPLAY", "through", "1"},     {"DISPLAY", "cloud", "1"},
    {"DISPLAY", "separate", "0"},    {"DISPLAY", "maxmize", "0"},
    {"DISPLAY", "radarL", "0"},      {"DISPLAY", "cameramove", "1"},
    {"DISPLAY", "eventwindow", "1"}, {"DISPLAY", "smalltexture", "0"},
    {"VOLUME", "atc", "80"},         {"VOLUME", "bgm", "40"},
    {"VOLUME", "env", "60"},
};

TEST_F(Wyn2Config, AnEmptyFileShowsTheDefaultsAndCancelWritesNothing) {
    // An empty dialog script and an empty CONFIG.INI: the run answers 0 and the file is still
    // empty afterwards.
    ConfigRun r = Run("", "");
    ExpectDefaults(r.log, "empty config.ini");
    EXPECT_EQ(r.result, "0") << "cancelled";
    EXPECT_EQ(ReadText(h.dir() / "CONFIG.INI"), "");
    // The labels name each volume with its position, in the library's own words.
    EXPECT_EQ(Text(r.log, 501), U8(u8"無線電（80%）"));
    EXPECT_EQ(Text(r.log, 502), U8(u8"BGM（40%）"));
    EXPECT_EQ(Text(r.log, 503), U8(u8"環境音效（60%）"));
    // Line keeps both the state and the quoted text, checking the item a combo shows along with
    // its selection.
    EXPECT_EQ(Line(r.log, 401), U8(u8"401 combo sel 2 \"普通※\""));
    EXPECT_EQ(Line(r.log, 402), U8(u8"402 combo sel 0 \"標準結構※\""));
    // Only these ids differ between the builds; the volume labels and the combo items are checked
    // with one text in both.
    EXPECT_EQ(Text(r.log, 202), ByLanguage(u8"日本語表示※", u8"中文"));
    EXPECT_EQ(Text(r.log, 100), ByLanguage(u8"ゲームレベル", u8"困難度"));
    EXPECT_EQ(Text(r.log, 900), ByLanguage(u8"設 定", u8"設定"));
}

TEST_F(Wyn2Config, SetWritesEveryKeyAndTheEnginesTextureSize) {
    // Combo 402 moves to item 2 and 900 is clicked; KRN2.INI holds only a DRIVER section, so the
    // TEXTURE section and its SMALL key have to be added.
    ConfigRun r = Run("select 402 2; click 900", nullptr, "[DRIVER]\r\nDRV=x\r\n");
    EXPECT_EQ(r.result, "1");
    for (const KeyValue& k : kDefaultWrites) {
        // Only smalltexture departs from the defaults table, because of "select 402 2".
        std::string want = std::string(k.key) == "smalltexture" ? "2" : k.value;
        EXPECT_EQ(Config(k.section, k.key), want) << k.section << " " << k.key;
    }
    EXPECT_EQ(Config("GAME", "dsound"), "(none)") << "the game's own key is never written";
    EXPECT_EQ(Ini("KRN2.INI", "TEXTURE", "SMALL"), "2");
    EXPECT_EQ(Ini("KRN2.INI", "DRIVER", "DRV"), "x") << "the engine's other keys stay";
}

TEST_F(Wyn2Config, TheHighestDetailIsResolutionThreeWithExResolution) {
    // The file's pair resolution=1, ex_resolution=1 comes up as combo item 3, which Set writes as
    // resolution 3 with ex_resolution 1.
    ConfigRun r = Run("click 900", "[DISPLAY]\r\nresolution=1\r\nex_resolution=1\r\n");
    EXPECT_EQ(State(r.log, 401), "401 combo sel 3");
    EXPECT_EQ(Config("DISPLAY", "resolution"), "3");
    EXPECT_EQ(Config("DISPLAY", "ex_resolution"), "1");
    // configIni is null here, so this Run starts from the file the first one wrote; item 0 writes
    // resolution 1 with ex_resolution 0.
    r = Run("select 401 0; click 900");
    EXPECT_EQ(Config("DISPLAY", "resolution"), "1");
    EXPECT_EQ(Config("DISPLAY", "ex_resolution"), "0");
}

TEST_F(Wyn2Config, SeparateWindowsEnableTheMaximiseAndRadarSplitBoxes) {
    // With separate=0, checking 433 takes the "disabled" flag off 434 and 436; clicking 901 ends
    // the dialog.
    ConfigRun r = Run("check 433 1; click 901", "[DISPLAY]\r\nseparate=0\r\n");
    EXPECT_EQ(State(r.log, 433), "433 check checked");
    EXPECT_EQ(State(r.log, 434), "434 check unchecked");
    EXPECT_EQ(State(r.log, 436), "436 check unchecked");
    // Checking the radar split shows its advice; unchecking shows nothing.
    r = Run("check 436 1; check 436 0; check 436 1; check 433 0; click 900",
            "[DISPLAY]\r\nseparate=1\r\n");
    EXPECT_EQ(r.boxes,
              (std::vector<std::string>(2, U8(u8"分割雷達，建議在解析度1280x1024以上使用。"))));
    EXPECT_EQ(State(r.log, 434), "434 check unchecked disabled");
    EXPECT_EQ(State(r.log, 436), "436 check checked disabled");
    EXPECT_EQ(Config("DISPLAY", "separate"), "0");
    EXPECT_EQ(Config("DISPLAY", "radarL"), "1");
}

TEST_F(Wyn2Config, DefaultsThenCancelLeavesTheFilesAsTheyWere) {
    const char* config =
        "; the player's settings\r\n[GAME]\r\nlevel=1\r\ndsound=1\r\n[VOLUME]\r\natc=5\r\n"
        "[DISPLAYEX]\r\nw2xm=12\r\n";
    // 902 puts the default state into every control, and 901 ends the dialog without a write.
    ConfigRun r = Run("click 902; click 901", config, "[TEXTURE]\r\nSMALL=1\r\n");
    EXPECT_EQ(r.result, "0");
    ExpectDefaults(r.log, "after Defaults");
    // Byte-for-byte: the comment line, the dsound key and the DISPLAYEX section all survive
    // because nothing was written.
    EXPECT_EQ(ReadText(h.dir() / "CONFIG.INI"), config);
    EXPECT_EQ(ReadText(h.dir() / "KRN2.INI"), "[TEXTURE]\r\nSMALL=1\r\n");
}

TEST_F(Wyn2Config, AMovedTrackbarsLabelFollowsIt) {
    // Position 0 is in range and is written as 0, unlike the bgm=-5 of the out-of-range case,
    // which comes up as the default.
    ConfigRun r = Run("track 512 55; track 513 0; click 900");
    EXPECT_EQ(Text(r.log, 502), U8(u8"BGM（55%）"));
    EXPECT_EQ(Text(r.log, 503), U8(u8"環境音效（0%）"));
    EXPECT_EQ(Config("VOLUME", "bgm"), "55");
    EXPECT_EQ(Config("VOLUME", "env"), "0");
}

TEST_F(Wyn2Config, ValuesOutOfRangeComeUpAsDefaultsAndAreWrittenSo) {
    // Each value lies outside its range (level 5, radar -1, language 3, multi 0, resolution 9, atc
    // 150, bgm -5), so each comes up as its default and is written as the default; smalltexture=3
    // leads to SMALL 0 in KRN2.INI.
    ConfigRun r = Run("click 900",
                      "[GAME]\r\nlevel=5\r\nradar=-1\r\n[ATC]\r\nlanguage=3\r\nmulti=0\r\n"
                      "[DISPLAY]\r\nresolution=9\r\nex_resolution=-2\r\nthrough=2\r\n"
                      "smalltexture=3\r\nseparate=-1\r\n[VOLUME]\r\natc=150\r\nbgm=-5\r\n");
    ExpectDefaults(r.log, "out of range");
    for (const KeyValue& k : kDefaultWrites)
        EXPECT_EQ(Config(k.section, k.key), k.value) << k.section << " " << k.key;
    EXPECT_EQ(Ini("KRN2.INI", "TEXTURE", "SMALL"), "0");
}

TEST_F(Wyn2Config, AFailedWriteAnswersZero) {
    // The engine file's path lies under a folder that does not exist, and engineIni is null so no
    // KRN2.INI is created first; the dialog still ends with 1, yet Config answers 0.
    ConfigRun r = Run("click 900", nullptr, nullptr, "NOFOLDER\\KRN2.INI");
    EXPECT_NE(r.log.find("ended 1"), std::string::npos) << r.log;
    EXPECT_EQ(r.result, "0") << "the engine's file could not be written";
    EXPECT_EQ(Config("VOLUME", "atc"), "80") << "config.ini was written";

    // The game's file cannot be written (a folder stands in its place, which holds for any
    // user): the answer is 0 too, and the engine's key is still written.
    fs::remove(h.dir() / "CONFIG.INI");
    // A directory named CONFIG.INI takes the file's place, so the game's file cannot be written.
    fs::create_directories(h.dir() / "CONFIG.INI");
    // The default engineIni has just rewritten SMALL=0, so reading SMALL as 1 shows this Set's
    // engine write went through although the CONFIG.INI write failed.
    r = Run("select 402 1; click 900");
    EXPECT_NE(r.log.find("ended 1"), std::string::npos) << r.log;
    EXPECT_EQ(r.result, "0") << "config.ini could not be written";
    EXPECT_EQ(Ini("KRN2.INI", "TEXTURE", "SMALL"), "1");
}

// Set's keys go to config.ini in one write: a write that fails leaves the settings as they
// were, never a detail or a window layout half old and half new.
TEST_F(Wyn2Config, ASetWhoseWriteFailsLeavesTheSettingsAsTheyWere) {
    const char* config =
        "[GAME]\r\nlevel=1\r\n[DISPLAY]\r\nresolution=1\r\nex_resolution=0\r\nseparate=1\r\n"
        "maxmize=1\r\n";
    WynPlat_SetIniWriteFault(1, 0);  // the disk full at the next write
    ConfigRun r = Run("select 401 3; check 433 0; click 900", config);
    // The fault is turned off straight after the run so it cannot reach the second Run.
    WynPlat_SetIniWriteFault(0, 0);
    EXPECT_NE(r.log.find("ended 1"), std::string::npos) << r.log;
    EXPECT_EQ(r.result, "0");
    // The file is unchanged byte for byte: none of level, resolution, ex_resolution or separate
    // was written on its own.
    EXPECT_EQ(ReadText(h.dir() / "CONFIG.INI"), config);
    // Written whole, the same Set changes every key of the choice.
    r = Run("select 401 3; check 433 0; click 900", config);
    EXPECT_EQ(r.result, "1");
    EXPECT_EQ(Config("DISPLAY", "resolution"), "3");
    EXPECT_EQ(Config("DISPLAY", "ex_resolution"), "1");
    EXPECT_EQ(Config("DISPLAY", "separate"), "0");
    EXPECT_EQ(Config("GAME", "level"), "1");
}

}  // namespace
