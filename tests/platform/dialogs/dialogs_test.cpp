// Resources by module and name, and modal dialog boxes from templates: driven headless by a
// script (the procedure's messages in order, EndDialog's value returned, the final state
// logged), bad templates and unknown controls refused without a crash or a hang, and the
// dialog drawn on a desktop with its Japanese labels (when a display is there).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <commctrl.h>
#include <commdlg.h>
#include <windows.h>
#include <wynplat.h>

#include "../../common/png_read.h"
#include "../../common/program_output.h"
#include "dialog_resources.h"

// Declared with C linkage and used only by the Big5 box test: Declare must return nonzero before
// that box runs, and Draw is the drawing callback that DrawnGlyphs uses for the Big5 reference
// glyphs.
extern "C" int BIG5LIB_Declare();
extern "C" int BIG5LIB_Draw(HDC dc, RECT* r);

namespace {

using programrun::ReadText;

using namespace dlgtest;

// Pairs a resource name with a dialog template text. Each entry is registered as an RT_DIALOG
// resource, and the malformed-template test expects every one of them to be refused.
struct BadTemplate {
    const char* name;
    const char* text;
};
// Each text breaks one rule, and each must fail with ERROR_INVALID_DATA before the procedure is
// called: empty text, no DIALOG, DIALOG after a control, two DIALOGs, a non-number, a number too
// large, an unterminated quote, an unknown control kind, an unknown flag, too few fields, an id of
// 70000, and an unknown statement.
const BadTemplate kBad[] = {
    {"BAD_EMPTY", ""},
    {"BAD_NODIALOG", "CAPTION \"x\"\n"},
    {"BAD_LATEDIALOG", "CONTROL BUTTON 1 \"OK\" 0 0 10 10\nDIALOG 0 0 10 10\n"},
    {"BAD_TWODIALOGS", "DIALOG 0 0 10 10\nDIALOG 0 0 10 10\n"},
    {"BAD_NUMBER", "DIALOG 0 0 1x 10\n"},
    {"BAD_HUGE", "DIALOG 0 0 99999999999999999999 10\n"},
    {"BAD_QUOTE", "DIALOG 0 0 10 10\nCAPTION \"unterminated\n"},
    {"BAD_KIND", "DIALOG 0 0 10 10\nCONTROL SLIDER 1 \"\" 0 0 10 10\n"},
    {"BAD_FLAG", "DIALOG 0 0 10 10\nCONTROL BUTTON 1 \"OK\" 0 0 10 10 BLINKING\n"},
    {"BAD_SHORT", "DIALOG 0 0 10 10\nCONTROL BUTTON 1 \"OK\" 0 0\n"},
    {"BAD_ID", "DIALOG 0 0 10 10\nCONTROL BUTTON 70000 \"OK\" 0 0 10 10\n"},
    {"BAD_STATEMENT", "DIALOG 0 0 10 10\nMENU 1\n"},
};

// The same settings template is reachable by the name SETTINGS and by the number 77. The dialog
// entries take sizeof minus one, so a trailing terminator byte is not part of the template, while
// the bitmap takes its full size. "dsktopicon" has no data yet must still load. "brokenbitmap"
// starts like a bitmap but is five bytes long and must not load.
std::vector<WynResource> MakeTable() {
    std::vector<WynResource> t = {
        {RT_DIALOG, "SETTINGS", kSettings, sizeof kSettings - 1},
        {RT_DIALOG, MAKEINTRESOURCEA(77), kSettings, sizeof kSettings - 1},
        {RT_GROUP_ICON, "dsktopicon", nullptr, 0},
        {RT_GROUP_CURSOR, "handcursor", "hand", 4},
        {RT_BITMAP, "redpixel", kRedPixel, sizeof kRedPixel},
        {RT_BITMAP, "brokenbitmap", "BMnot", 5},
    };
    // strlen leaves out the terminator, so BAD_EMPTY is registered with size 0 and not with one
    // zero byte.
    for (const BadTemplate& b : kBad) t.push_back({RT_DIALOG, b.name, b.text, std::strlen(b.text)});
    return t;
}
// The function-local static is built once, on the first call. Both calls in the registration below
// therefore return the same vector, and its data() stays valid for as long as the program runs.
const std::vector<WynResource>& Table() {
    static const std::vector<WynResource> t = MakeTable();
    return t;
}
// This runs during static initialization, before any test. &kBad is an address inside this
// executable, so the table is tied to the module that holds that address. The resources test
// checks that this module is GetModuleHandleA(nullptr), and every test asserts the call returned
// 1.
const int kRegistered =
    WynPlat_AddResources(&kBad, Table().data(), static_cast<int>(Table().size()));

TEST(Resources, FoundByModuleAndNameMissingOnesFail) {
    ASSERT_EQ(kRegistered, 1);
    // The executable's own handle; the table above was registered under it.
    HINSTANCE self = GetModuleHandleA(nullptr);
    EXPECT_EQ(WynPlat_ModuleOfAddress(&kBad), self);
    EXPECT_NE(LoadIconA(self, "dsktopicon"), nullptr);
    EXPECT_EQ(LoadIconA(self, "DSKTOPICON"), LoadIconA(self, "dsktopicon")) << "names without case";
    // A cursor resource whose data is "hand" must give the very handle of the stock IDC_HAND
    // cursor.
    EXPECT_EQ(LoadCursorA(self, "handcursor"), LoadCursorA(nullptr, IDC_HAND));
    EXPECT_NE(LoadImageA(self, "dsktopicon", IMAGE_ICON, 0, 0, 0), nullptr);
    // With LR_CREATEDIBSECTION the 1x1 bitmap comes back as a section, and GetObjectA reports its
    // width and height.
    HBITMAP red =
        static_cast<HBITMAP>(LoadImageA(self, "redpixel", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(red, nullptr);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(red, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    DeleteObject(red);

    struct Missing {
        const char* what;
        HANDLE got;
        DWORD error;
    };
    // Cleared first so the error read after the icon lookup comes from that lookup. Each error is
    // read right after its call because the next call may overwrite it.
    SetLastError(0);
    HANDLE icon = LoadIconA(self, "TinyIcon");
    DWORD iconError = GetLastError();
    HANDLE cursor = LoadCursorA(self, "nocursor");
    DWORD cursorError = GetLastError();
    HANDLE bitmap = LoadImageA(self, "nobitmap", IMAGE_BITMAP, 0, 0, 0);
    DWORD bitmapError = GetLastError();
    // The broken bitmap and the foreign module are checked only for a null handle, not for an
    // error code.
    HANDLE broken = LoadImageA(self, "brokenbitmap", IMAGE_BITMAP, 0, 0, 0);
    // 0x1234 is no module that registered resources, so even a name that exists under self must
    // not be found.
    HANDLE otherModule = LoadIconA(reinterpret_cast<HINSTANCE>(0x1234), "dsktopicon");
    const Missing cases[] = {
        {"icon", icon, iconError},
        {"cursor", cursor, cursorError},
        {"bitmap", bitmap, bitmapError},
    };
    for (const Missing& c : cases) {
        EXPECT_EQ(c.got, nullptr) << c.what;
        EXPECT_EQ(c.error, static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND)) << c.what;
    }
    EXPECT_EQ(broken, nullptr) << "a resource that is not a picture";
    EXPECT_EQ(otherModule, nullptr) << "resources belong to their module";
    // A missing template fails before any procedure is needed, so a null procedure is fine here.
    // The result is -1 with the resource error.
    EXPECT_EQ(DialogBoxParamA(self, "NOSUCHDIALOG", nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Standard shapes still come without a module.
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

// ---- the scripted dialog ----

struct Seen {
    UINT message;
    int id;    // control id (WM_COMMAND) or trackbar id (WM_HSCROLL)
    int code;  // notification or scroll code
    // For WM_INITDIALOG this is the lParam given to DialogBoxParamA. For WM_COMMAND it is 1 when
    // lParam is the control's own window, else 0. For WM_HSCROLL it is the trackbar position.
    int value;
};
// These globals are needed because SettingsProc is a plain function that cannot capture state. The
// Dialogs fixture clears g_seen and g_final before each test.
std::vector<Seen> g_seen;
HWND g_owner = nullptr;
// Sampled during WM_INITDIALOG, while the dialog is running. It stays TRUE when there is no owner.
BOOL g_ownerEnabledInside = TRUE;
// A snapshot of the controls, taken at the kSet click and before EndDialog, because the controls
// are gone once DialogBoxParamA returns.
struct Final {
    UINT normal, expert, multi;
    LRESULT detail, volume;
} g_final{};

INT_PTR CALLBACK SettingsProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_INITDIALOG: {
            // lParam is truncated to int; the scripted test passes 1234.
            g_seen.push_back({m, 0, 0, static_cast<int>(l)});
            g_ownerEnabledInside = g_owner ? IsWindowEnabled(g_owner) : TRUE;
            // Four rows, with row 2 selected at the start. The script later moves the selection to
            // row 3, whose text the log must show.
            const char* rows[] = {"最低", "低", "普通※", "高"};
            for (const char* r : rows)
                SendDlgItemMessageA(h, kDetail, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
            SendDlgItemMessageA(h, kDetail, CB_SETCURSEL, 2, 0);
            // The trackbar range is 0..100 with a tick every 10 and a start position of 80, so a
            // later 55 cannot be left over from the start.
            SendDlgItemMessageA(h, kVolume, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
            SendDlgItemMessageA(h, kVolume, TBM_SETTICFREQ, 10, 0);
            SendDlgItemMessageA(h, kVolume, TBM_SETPOS, TRUE, 80);
            // Checks kNormal and unchecks the other buttons in the id range kNormal..kExpert.
            CheckRadioButton(h, kNormal, kExpert, kNormal);
            CheckDlgButton(h, kMulti, BST_UNCHECKED);
            return TRUE;
        }
        case WM_COMMAND:
            // The comparison gives a bool stored as 1 or 0, so every expected WM_COMMAND value of
            // 1 means lParam was the control's window.
            g_seen.push_back(
                {m, LOWORD(w), HIWORD(w), l == reinterpret_cast<LPARAM>(GetDlgItem(h, LOWORD(w)))});
            // Reads the state first, then ends the dialog; 42 is what DialogBoxParamA returns to
            // the caller.
            if (LOWORD(w) == kSet) {
                g_final = {IsDlgButtonChecked(h, kNormal), IsDlgButtonChecked(h, kExpert),
                           IsDlgButtonChecked(h, kMulti),
                           SendDlgItemMessageA(h, kDetail, CB_GETCURSEL, 0, 0),
                           SendDlgItemMessageA(h, kVolume, TBM_GETPOS, 0, 0)};
                EndDialog(h, 42);
            } else if (LOWORD(w) == kCancel || LOWORD(w) == IDCANCEL) {
                EndDialog(h, 0);
            }
            // TRUE for every command, including ids that are not handled.
            return TRUE;
        // lParam is the trackbar's window and LOWORD(wParam) is the scroll code. The label is
        // rewritten on every message. For position 55, "%d%%" gives "55%", which the log shows as
        // 501 text "55%".
        case WM_HSCROLL: {
            HWND bar = reinterpret_cast<HWND>(l);
            g_seen.push_back({m, GetDlgCtrlID(bar), LOWORD(w),
                              static_cast<int>(SendMessageA(bar, TBM_GETPOS, 0, 0))});
            char label[64];
            std::snprintf(label, sizeof label, "%d%%",
                          static_cast<int>(SendMessageA(bar, TBM_GETPOS, 0, 0)));
            SetDlgItemTextA(h, kLabel, label);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Before each test, SetUp resets the globals, points the dialog log at "<WYN_RUNTIME_DIR>/<test
// name>.log" and removes any old copy, so the log only holds this test's output. It also registers
// the bar classes that the trackbar needs. A failed ASSERT in SetUp stops the test.
class Dialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(kRegistered, 1);
        g_seen.clear();
        g_final = {};
        const char* dir = std::getenv("WYN_RUNTIME_DIR");
        ASSERT_NE(dir, nullptr);
        std::string mk = std::string("mkdir -p '") + dir + "'";
        ASSERT_EQ(std::system(mk.c_str()), 0);
        log = std::string(dir) + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        std::remove(log.c_str());
        WynPlat_SetDialogLog(log.c_str());
        // cbSize must be the real size: the test of bad calls shows that a size of 3 is refused.
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
    }
    std::string log;
};

TEST_F(Dialogs, AScriptDrivesTheDialogAndEndDialogsValueIsReturned) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DialogOwner";
    // The return value is ignored; only this test registers the class.
    RegisterClassA(&wc);
    g_owner = CreateWindowExA(0, "DialogOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_owner, nullptr);
    // Semicolons and newlines both separate actions. 102 is kExpert, 211 kMulti, 401 kDetail, 511
    // kVolume and 900 kSet. "track" sends two messages, THUMBTRACK and ENDTRACK. "check 211 1"
    // finds the box already checked, so it sends nothing.
    WynPlat_SetDialogScript(
        "click 102; check 211; select 401 3\ntrack 511 55; check 211 1; click 900");
    INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), "SETTINGS", g_owner, SettingsProc, 1234);
    EXPECT_EQ(r, 42);
    EXPECT_FALSE(g_ownerEnabledInside) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(IsWindowEnabled(g_owner)) << "and enabled again after";

    // One entry for WM_INITDIALOG, then one per action in script order. The six actions give six
    // entries: track gives two and the second check gives none.
    const Seen expected[] = {
        {WM_INITDIALOG, 0, 0, 1234},
        {WM_COMMAND, kExpert, BN_CLICKED, 1},
        {WM_COMMAND, kMulti, BN_CLICKED, 1},
        {WM_COMMAND, kDetail, CBN_SELCHANGE, 1},
        {WM_HSCROLL, kVolume, TB_THUMBTRACK, 55},
        {WM_HSCROLL, kVolume, TB_ENDTRACK, 55},
        {WM_COMMAND, kSet, BN_CLICKED, 1},
    };
    ASSERT_EQ(g_seen.size(), std::size(expected))
        << "\"check 211 1\" on a checked box sends nothing";
    for (size_t i = 0; i < g_seen.size(); ++i) {
        EXPECT_EQ(g_seen[i].message, expected[i].message) << "message " << i;
        EXPECT_EQ(g_seen[i].id, expected[i].id) << "message " << i;
        EXPECT_EQ(g_seen[i].code, expected[i].code) << "message " << i;
        EXPECT_EQ(g_seen[i].value, expected[i].value) << "message " << i;
    }
    // Clicking kExpert must have cleared kNormal, which was checked at init.
    EXPECT_EQ(g_final.normal, static_cast<UINT>(BST_UNCHECKED))
        << "radio buttons of a group exclude each other";
    EXPECT_EQ(g_final.expert, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(g_final.multi, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(g_final.detail, 3);
    EXPECT_EQ(g_final.volume, 55);

    // Each expected line is searched for anywhere in the log, so only its presence is checked, not
    // the order of the lines.
    std::string state = ReadText(log);
    // The log is UTF-8 whatever the texts' code page.
    const char8_t* lines[] = {u8"dialog \"SETTINGS\" ended 42",
                              u8"102 radio checked \"エキスパート\"",
                              u8"101 radio unchecked",
                              u8"211 check checked",
                              u8"401 combo sel 3 \"高\"",
                              u8"511 trackbar pos 55",
                              u8"501 text \"55%\""};
    for (const char8_t* l : lines) {
        // char8_t and char share a representation, so the u8 literal can be searched for as plain
        // bytes in the std::string.
        const char* line = reinterpret_cast<const char*>(l);
        EXPECT_NE(state.find(line), std::string::npos) << line << "\n" << state;
    }
    // Reset to null so that later tests record g_ownerEnabledInside as TRUE.
    DestroyWindow(g_owner);
    g_owner = nullptr;
}

TEST_F(Dialogs, WithoutActionsAHeadlessDialogIsCancelled) {
    WynPlat_SetDialogScript(nullptr);
    // A null instance still finds the module's resource, by number here. With no script,
    // SettingsProc gets IDCANCEL and ends with 0, so exactly two messages are seen.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(77), nullptr, SettingsProc, 0), 0)
        << "by number, cancelled";
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].id, IDCANCEL);
    // A procedure that ignores the cancel cannot hold the program either.
    auto deaf = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
    EXPECT_EQ(DialogBoxParamA(nullptr, "SETTINGS", nullptr, deaf, 0), IDCANCEL);
    // "end" closes the first dialog's turn; the rest go to the next dialog.
    WynPlat_SetDialogScript("end; click 901");
    g_seen.clear();
    EXPECT_EQ(DialogBoxParamA(nullptr, "settings", nullptr, SettingsProc, 0), 0);
    EXPECT_EQ(g_seen.back().id, IDCANCEL);
    g_seen.clear();
    EXPECT_EQ(DialogBoxParamA(nullptr, "settings", nullptr, SettingsProc, 0), 0);
    EXPECT_EQ(g_seen.back().id, kCancel);
}

TEST_F(Dialogs, MalformedTemplatesAreRefused) {
    bool called = false;
    // A lambda must capture nothing to convert to a dialog procedure pointer, so it reaches the
    // local flag through a static pointer.
    static bool* calledPtr;
    calledPtr = &called;
    auto proc = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        *calledPtr = true;
        return FALSE;
    };
    for (const BadTemplate& b : kBad) {
        called = false;
        SetLastError(0);
        // Every bad template must return -1 with ERROR_INVALID_DATA and must never call the
        // procedure, not even for WM_INITDIALOG.
        EXPECT_EQ(DialogBoxParamA(nullptr, b.name, nullptr, proc, 0), -1) << b.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << b.name;
        EXPECT_FALSE(called) << b.name;
    }
    // Too many controls.
    std::string many = "DIALOG 0 0 100 100\n";
    // 300 one-line LTEXT controls, each with a distinct id. Only the -1 result is checked, not the
    // error code.
    for (int i = 0; i < 300; ++i) many += "CONTROL LTEXT " + std::to_string(i) + " \"x\" 0 0 5 5\n";
    // keep, extra and table are static so the template text and the entry outlive this test; the
    // registration may refer to them later. The entry is registered under the same module as the
    // main table.
    static std::string keep;
    keep = many;
    static const WynResource extra[] = {{RT_DIALOG, "BAD_MANY", nullptr, 0}};
    WynResource r = extra[0];
    r.data = keep.data();
    r.size = keep.size();
    static WynResource table[1];
    table[0] = r;
    ASSERT_EQ(WynPlat_AddResources(&kBad, table, 1), 1);
    EXPECT_EQ(DialogBoxParamA(nullptr, "BAD_MANY", nullptr, proc, 0), -1);
}

TEST_F(Dialogs, UnknownControlsAndBadCallsGiveZero) {
    // Every check runs inside WM_INITDIALOG while the controls exist, and id 999 belongs to no
    // control. The probe returns FALSE for the cancel command, so the headless dialog ends with
    // IDCANCEL.
    auto probe = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
        if (m != WM_INITDIALOG) return FALSE;
        EXPECT_EQ(GetDlgItem(h, 999), nullptr);
        EXPECT_EQ(SendDlgItemMessageA(h, 999, BM_GETCHECK, 0, 0), 0);
        EXPECT_FALSE(CheckDlgButton(h, 999, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(h, 999), 0u);
        EXPECT_FALSE(SetDlgItemTextA(h, 999, "x"));
        char buf[8] = "zz";
        // The buffer starts as "zz" so the check can see that the call emptied it.
        EXPECT_EQ(GetDlgItemTextA(h, 999, buf, sizeof buf), 0u);
        EXPECT_EQ(buf[0], 0);
        // No control has an id from 990 to 999, yet the call still reports success.
        EXPECT_TRUE(CheckRadioButton(h, 990, 999, 995));
        // The combo box has four rows (0..3), so index 9 is out of range. A null text for
        // CB_ADDSTRING is refused too.
        EXPECT_EQ(SendDlgItemMessageA(h, kDetail, CB_SETCURSEL, 9, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessageA(h, kDetail, CB_GETLBTEXT, 9, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessageA(h, kDetail, CB_GETLBTEXTLEN, static_cast<WPARAM>(-1), 0),
                  CB_ERR);
        EXPECT_EQ(SendDlgItemMessageA(h, kDetail, CB_ADDSTRING, 0, 0), CB_ERR) << "no text";
        EXPECT_EQ(SendDlgItemMessageA(h, kNormal, CB_GETCOUNT, 0, 0), CB_ERR)
            << "a button is no combo box";
        // With range 0..10, position 500 is clamped to 10. FALSE only skips the redraw.
        SendDlgItemMessageA(h, kVolume, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
        SendDlgItemMessageA(h, kVolume, TBM_SETPOS, TRUE, 500);
        EXPECT_EQ(SendDlgItemMessageA(h, kVolume, TBM_GETPOS, 0, 0), 10)
            << "positions are kept in range";
        // FALSE is the previous disabled state, meaning the button was enabled before; the next
        // line sees that it is now disabled.
        EXPECT_FALSE(EnableWindow(GetDlgItem(h, kSet), FALSE));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, kSet)));
        return TRUE;
    };
    WynPlat_SetDialogScript(nullptr);
    EXPECT_EQ(DialogBoxParamA(nullptr, "SETTINGS", nullptr, probe, 0), IDCANCEL);
    // Script actions on controls that do not exist, or on a disabled button, are skipped.
    auto disabledSet = [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG) EnableWindow(GetDlgItem(h, kSet), FALSE);
        if (m == WM_COMMAND && LOWORD(w) == kSet) ADD_FAILURE() << "a disabled button was clicked";
        if (m == WM_COMMAND && LOWORD(w) == kCancel) EndDialog(h, 5);
        return m == WM_INITDIALOG;
    };
    WynPlat_SetDialogScript(
        "click 999; select 998 1; track 997 5; frobnicate 900; click 900; click 901");
    EXPECT_EQ(DialogBoxParamA(nullptr, "SETTINGS", nullptr, disabledSet, 0), 5);
    EXPECT_FALSE(EndDialog(reinterpret_cast<HWND>(0x1234), 1));
    EXPECT_EQ(GetDlgItem(nullptr, 1), nullptr);
    EXPECT_FALSE(EnableWindow(reinterpret_cast<HWND>(0x1234), TRUE));
    // The button face is 192,192,192; the desktop tests expect this same 0xC0C0C0 at a corner of
    // their shots.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    INITCOMMONCONTROLSEX wrong{3, ICC_BAR_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&wrong));
}

// ---- file dialogs ----

class FileDialogs : public ::testing::Test {
  protected:
    // Creates "<WYN_RUNTIME_DIR>/files" holding pic.bmp and uses its system-path form as the
    // initial folder. The filter is a list of name/pattern pairs ending in a double zero, and
    // index 1 picks the first pair, Pictures.
    void SetUp() override {
        std::string dir = std::string(std::getenv("WYN_RUNTIME_DIR")) + "/files";
        std::string mk = "mkdir -p '" + dir + "'";
        ASSERT_EQ(std::system(mk.c_str()), 0);
        std::ofstream(dir + "/pic.bmp") << "x";
        char buf[1024];
        ASSERT_TRUE(WynPlat_ToSystemPath(dir.c_str(), buf, sizeof buf));
        folder = buf;
        ofn = OPENFILENAMEA{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = "Pictures\0*.bmp\0All\0*.*\0\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrInitialDir = folder.c_str();
        // Empty buffers, so no file name from the previous call is offered as a start.
        file[0] = title[0] = 0;
    }
    std::string folder;
    // A member, so each test's calls fill and read the same record.
    OPENFILENAMEA ofn{};
    char file[256];
    char title[64];
};

TEST_F(FileDialogs, ScriptedAnswersFillTheRecord) {
    // One answer is used per call, in order. A relative answer is joined to the initial folder.
    WynPlat_SetFileDialogAnswers("pic.bmp; missing.bmp; cancel; newname");
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(file), folder + "\\pic.bmp");
    EXPECT_STREQ(title, "pic.bmp");
    // The offset points past the separator, and nFileExtension points past the dot. With a
    // 10-character folder, nFileOffset is 11 and nFileExtension is 15.
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "bmp");
    // OFN_FILEMUSTEXIST turns down missing.bmp; the zero extended error means this is a plain
    // no-result, not an error.
    EXPECT_FALSE(GetOpenFileNameA(&ofn)) << "a file that must exist and does not";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_FALSE(GetSaveFileNameA(&ofn)) << "cancel";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "bmp";
    // "newname" has no extension, so lpstrDefExt adds ".bmp"; the file does not exist, so the
    // overwrite prompt does not apply.
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(file), folder + "\\newname.bmp") << "the default extension is added";
    EXPECT_FALSE(GetOpenFileNameA(&ofn)) << "no answer left: cancelled headless";
}

TEST_F(FileDialogs, BadRecordsAndSmallBuffers) {
    WynPlat_SetFileDialogAnswers("C:\\a\\rather\\long\\name\\for\\a\\small\\buffer.bmp; pic.bmp");
    // An 8-byte buffer cannot hold the long answer. On FNERR_BUFFERTOOSMALL its first two bytes
    // hold the needed size as a little-endian 16-bit number, which must be more than 8.
    char small[8] = {};
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    EXPECT_GT(static_cast<unsigned char>(small[0]) | (static_cast<unsigned char>(small[1]) << 8),
              8);
    // 12 is no valid structure size, so the call fails with CDERR_STRUCTSIZE.
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_FALSE(GetOpenFileNameA(nullptr));
    // Clears any answers left over, so later tests start without them.
    WynPlat_SetFileDialogAnswers(nullptr);
}

// ---- on a desktop ----

TEST(DialogDesktop, DrawnWithItsControlsAndJapaneseLabels) {
    // This test and the other desktop tests need an X display and skip without one.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display (the test script provides a virtual one)";
    std::string dir = std::getenv("WYN_RUNTIME_DIR");
    std::string png = dir + "/dialog-desktop.png";
    std::remove(png.c_str());
    // The demo runs in a child shell. WYN_HEADLESS is unset and the SDL backend chosen, leak
    // checks are off, and timeout ends a hung run after 60 seconds.
    std::string cmd = "mkdir -p '" + dir +
                      "' && env -u WYN_HEADLESS WYN_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0 "
                      "timeout 60 ./plat_dialogdemo '" +
                      png + "'";
    int status = std::system(cmd.c_str());
    // WIFEXITED is false when a signal killed the child; the demo must exit with status 7.
    ASSERT_TRUE(WIFEXITED(status)) << cmd;
    ASSERT_EQ(WEXITSTATUS(status), 7) << cmd;
    Png shot;
    ASSERT_TRUE(ReadPng(png, &shot)) << png;
    const int w = shot.w, h = shot.h;
    const std::vector<uint32_t>& px = shot.px;
    // The client area is the template's 200 x 120 dialog units at the font's base units.
    EXPECT_GT(w, 200);
    EXPECT_GT(h, 120);
    // Counts pure black pixels (value 0) in [x0,x1)×[y0,y1), with the bounds clipped to the image.
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
                n += px[static_cast<size_t>(y) * w + x] == 0;
        return n;
    };
    // Two pixels in from the bottom-left corner, where only the dialog's face should show.
    EXPECT_EQ(px[static_cast<size_t>(h - 2) * w + 2], 0xC0C0C0u) << "the dialog's face";
    // Text in black where the labels stand: the group's title, the radio labels, the buttons.
    int ux = w * 4 / 200, uy = h * 8 / 120;  // pixels of 4 and 8 dialog units, roughly
    EXPECT_GT(dark(ux * 2, 0, w / 2, uy * 2), 10) << "group box title";
    EXPECT_GT(dark(ux * 4, uy * 3 / 2, w / 2, uy * 5), 20) << "radio labels";
    EXPECT_GT(dark(w * 60 / 200, h * 96 / 120, w, h), 20) << "buttons";
}

// A scripted answer closes a box on a desktop too: the box is shown (and photographed), then
// closed with that answer, or with the safe one when the answer is none of its buttons.
TEST(DialogDesktop, ScriptedAnswersCloseMessageBoxesAfterShowingThem) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display (the test script provides a virtual one)";
    struct Case {
        const char* answers;
        int exit;
        const char* logged;
    };
    const Case cases[] = {
        {"7", IDNO, "-> 7 (desktop, scripted)"},
        {"4", IDCANCEL, "-> 2 (desktop, scripted answer not a button; default)"},
    };
    std::string dir = std::getenv("WYN_RUNTIME_DIR");
    for (const Case& c : cases) {
        // Both files are removed before each case, so a shot or log left by the previous case
        // cannot pass this one.
        std::string png = dir + "/box-desktop.png", log = dir + "/box-desktop.log";
        std::remove(png.c_str());
        std::remove(log.c_str());
        std::string cmd = "mkdir -p '" + dir +
                          "' && env -u WYN_HEADLESS WYN_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0 "
                          "WYN_MSGBOX_ANSWERS=" +
                          c.answers + " WYN_MSGBOX_LOG='" + log + "' WYN_SCREENSHOT='" + png +
                          "' timeout 60 ./plat_dialogdemo box";
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << cmd;
        // Answer "7" closes the box with 7. Answer "4" is none of its buttons, so the box closes
        // with its default, IDCANCEL (2), and the log says so.
        EXPECT_EQ(WEXITSTATUS(status), c.exit) << cmd;
        std::ifstream in(log);
        std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(logged.find(std::string("Box test: Save the stage first?\nIt has not been "
                                          "saved. ") +
                              c.logged),
                  std::string::npos)
            << logged;
        Png shot;
        ASSERT_TRUE(ReadPng(png, &shot)) << "the box was on the screen: " << png;
        const int w = shot.w, h = shot.h;
        const std::vector<uint32_t>& px = shot.px;
        int dark = 0;
        // Counts pure black pixels across the whole shot; text and button borders must give more
        // than 100.
        for (uint32_t p : px) dark += p == 0;
        EXPECT_EQ(px[static_cast<size_t>(h - 2) * w + 2], 0xC0C0C0u) << "the box's face";
        EXPECT_GT(dark, 100) << "its text and buttons";
    }
}

TEST(DialogDesktop, TheFileChooserListsTheFolderThroughItsFilter) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display (the test script provides a virtual one)";
    std::string dir = std::string(std::getenv("WYN_RUNTIME_DIR")) + "/chooser";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    // "a-notes.txt" sorts first but the picture filter leaves it out.
    std::ofstream(dir + "/a-notes.txt") << "x";
    std::ofstream(dir + "/pic.bmp") << "x";
    char sys[1024];
    ASSERT_TRUE(WynPlat_ToSystemPath(dir.c_str(), sys, sizeof sys));
    std::string cmd =
        "env -u WYN_HEADLESS WYN_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0 timeout 60 "
        "./plat_dialogdemo open '" +
        std::string(sys) + "'";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << cmd;
    EXPECT_EQ(WEXITSTATUS(status), 8) << cmd;
}

// The pixels a text sets, cut to their bounding box: drawn by the layer's text in black on
// white, in the message box's font (9 points of the system font in the text's character set).
struct Glyphs {
    // The bounding box in pixels. on holds w*h flags row by row, true where a pixel is black.
    int w = 0, h = 0;
    std::vector<char> on;
};

// Draws into a 400x40 white bitmap and cuts out the black pixels. A negative biHeight makes the
// DIB top-down, so row y is at px[y*w]. A height of -12 is a 12-pixel character height, which is 9
// points at 96 dpi.
template <typename Draw>
Glyphs DrawnGlyphs(int charset, Draw draw) {
    const int w = 400, h = 40;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, charset, 0, 0, 0, 0, "MS UI Gothic");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT r{4, 4, w, h};
    draw(dc, &r);
    // Drawing must be flushed before the bits are read directly.
    GdiFlush();
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    // Finds the bounding box of the pixels whose low 24 bits are 0, ignoring the top byte. If the
    // text sets pixels in x 4..60 and y 5..16, the box is 57 x 12 and on gets 684 entries.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[y * w + x] & 0xFFFFFF) == 0)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x),
                y1 = std::max(y1, y);
    Glyphs g;
    // If nothing was drawn, x1 stays -1 and the glyphs stay empty, which the Big5 test asserts
    // against.
    if (x1 >= 0) {
        g.w = x1 - x0 + 1, g.h = y1 - y0 + 1;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) g.on.push_back((px[y * w + x] & 0xFFFFFF) == 0);
    }
    // The old objects are selected back before the font and bitmap are deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteObject(font);
    DeleteObject(bmp);
    DeleteDC(dc);
    return g;
}

// Whether the glyphs stand somewhere in the shot exactly: black where they set a pixel, not
// black where they do not.
bool ShowsGlyphs(const Png& shot, const Glyphs& g) {
    // Tries every offset where the box fits and compares each pixel both ways. A black pixel where
    // the glyph is blank fails the match, and so does a blank pixel where it is set.
    if (g.on.empty()) return false;
    for (int oy = 0; oy + g.h <= shot.h; ++oy)
        for (int ox = 0; ox + g.w <= shot.w; ++ox) {
            bool same = true;
            for (int y = 0; y < g.h && same; ++y)
                for (int x = 0; x < g.w && same; ++x)
                    same = g.on[y * g.w + x] == (shot.At(ox + x, oy + y) == 0);
            if (same) return true;
        }
    return false;
}

// A Japanese box and a Big5 box of a module that keeps its texts in Big5 read on a desktop as
// the layer's text draws them, whatever fonts the X server has.
TEST(DialogDesktop, JapaneseAndBig5BoxesShowTheTextLayersGlyphs) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display (the test script provides a virtual one)";
    // Must succeed before the bbox case, whose glyphs come from BIG5LIB_Draw.
    ASSERT_TRUE(BIG5LIB_Declare());
    struct Case {
        const char* mode;
        const char* answer;
        int exit;
        Glyphs glyphs;
    };
    // The reference glyphs are drawn in this process, while each case's array element is built.
    // Answer "6" closes the jbox with IDYES and "1" closes the bbox with IDOK.
    const Case cases[] = {
        {"jbox", "6", IDYES,
         DrawnGlyphs(
             SHIFTJIS_CHARSET,
             [](HDC dc, RECT* r) { DrawTextA(dc, kBoxText, -1, r, DT_SINGLELINE | DT_LEFT); })},
        // "中" of the module's "中文".
        {"bbox", "1", IDOK,
         DrawnGlyphs(CHINESEBIG5_CHARSET, [](HDC dc, RECT* r) { BIG5LIB_Draw(dc, r); })},
    };
    const std::string dir = std::getenv("WYN_RUNTIME_DIR");
    for (const Case& c : cases) {
        ASSERT_FALSE(c.glyphs.on.empty()) << c.mode;
        const std::string png = dir + "/" + c.mode + ".png";
        std::remove(png.c_str());
        const std::string cmd = "mkdir -p '" + dir +
                                "' && env -u WYN_HEADLESS WYN_BACKEND=sdl "
                                "ASAN_OPTIONS=detect_leaks=0 WYN_MSGBOX_ANSWERS=" +
                                c.answer + " WYN_SCREENSHOT='" + png +
                                "' timeout 60 ./plat_dialogdemo " + c.mode;
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << cmd;
        EXPECT_EQ(WEXITSTATUS(status), c.exit) << cmd;
        Png shot;
        ASSERT_TRUE(ReadPng(png, &shot)) << png;
        EXPECT_TRUE(ShowsGlyphs(shot, c.glyphs))
            << c.mode << ": the text's glyphs are not in " << png;
    }
}

// The user answers a box on a desktop with the keyboard: Enter takes the default button (the
// first unless the type names another of its buttons), the arrows move between the buttons,
// Escape gives the safe answer, a button's first letter picks it.
TEST(DialogDesktop, TheKeyboardAnswersMessageBoxes) {
    // Each case writes a replay file of timed keys and runs the box of that type; the exit status
    // is the button chosen.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display (the test script provides a virtual one)";
    struct Case {
        UINT type;
        const char* keys;
        int answer;
    };
    const Case cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, "RETURN", IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "RETURN", IDNO},
        {MB_YESNOCANCEL | MB_ICONHAND, "RIGHT RIGHT RETURN", IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "LEFT RETURN", IDNO},
        {MB_YESNO | MB_DEFBUTTON3, "RETURN", IDYES},  // no third button: the first
        {MB_YESNO | MB_ICONEXCLAMATION, "ESCAPE", IDNO},
        {MB_OK, "ESCAPE", IDOK},
        {MB_ABORTRETRYIGNORE, "I", IDIGNORE},
        {MB_OKCANCEL | MB_ICONASTERISK, "C", IDCANCEL},
    };
    const std::string dir = std::getenv("WYN_RUNTIME_DIR");
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    for (const Case& c : cases) {
        const std::string replay = dir + "/box-keys.replay";
        {
            std::ofstream out(replay);
            std::istringstream keys(c.keys);
            int ms = 300;
            // The first key comes at 300 ms and each later key 100 ms after the one before. "RIGHT
            // RIGHT RETURN" gives keys at 300, 400 and 500 ms.
            for (std::string k; keys >> k; ms += 100) out << ms << " key " << k << "\n";
        }
        // WYN_MSGBOX_ANSWERS is unset so that a scripted answer cannot close the box before the
        // keys arrive. The type is appended to "box" as a decimal number.
        const std::string cmd =
            "env -u WYN_HEADLESS -u WYN_MSGBOX_ANSWERS WYN_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0 "
            "WYN_REPLAY='" +
            replay + "' timeout 60 ./plat_dialogdemo box" + std::to_string(c.type);
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << cmd;
        EXPECT_EQ(WEXITSTATUS(status), c.answer) << "type " << c.type << ", keys " << c.keys;
    }
}

}  // namespace
