// Every dialog template of the resource library builds, with each control
// the program finds by id present in the class (and the styles) its code
// expects.
#include <cctype>
#include <cstring>
#include <string>
#include <map>
#include <vector>

#include "res_support.h"
#include "win32/commctrl.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace res_dialogs_test {

namespace {

using vistrel::res::test::ResLibraries;

// What a control must be: its class and, where the code relies on one, a
// style the template has to give it. A tab control under its dialog's
// pages clips its siblings, or it paints its face over the page shown.
enum Need { Any, DropList, Report, UpDown, Password, ClipsSiblings };
// A need of Any checks the class alone.
struct Control {
  int id;
  const char* cls;
  Need need = Any;
};

const char* const B = "Button";
const char* const S = "Static";
const char* const E = "Edit";
const char* const C = "ComboBox";
const char* const CX = "ComboBoxEx32";  // the drive combos with their icons
const char* const LV = "SysListView32";
const char* const DT = "SysDateTimePick32";
const char* const PB = "msctls_progress32";

// Both ends are included: range(2211, 2213, S) gives three controls.
std::vector<Control> range(int first, int last, const char* cls, Need need = Any) {
  std::vector<Control> out;
  for (int id = first; id <= last; ++id) out.push_back({id, cls, need});
  return out;
}

// Lets one template mix single controls with runs of consecutive ids.
std::vector<Control> join(std::initializer_list<std::vector<Control>> parts) {
  std::vector<Control> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Controls by template. Child pages (settings pages, query pages, the file
// dialog's child) are made inside a host dialog.
const std::map<int, std::vector<Control>>& templates() {
  // Keyed by template id. An empty list is still an entry: the template has to exist, parse and
  // build, and it counts as used in the last test. A control the program starts to look up by id
  // should be added to its row here.
  static const std::map<int, std::vector<Control>> t = {
      {1127, {{5100, "SysTabControl32", ClipsSiblings}, {IDOK, B}, {IDCANCEL, B}}},
      {1104, join({{{2500, S}, {2501, CX, DropList}, {2502, S}, {2503, CX, DropList}, {2504, B}, {2505, B}, {2508, B},
                    {2509, B}, {2510, B}, {2511, B}, {2512, B}, {2513, B}, {2514, B}, {2515, S},
                    {2516, E}, {2517, B}, {2518, B}, {2519, B}, {2520, B}, {2521, B}, {4556, B}, {7075, B},
                    {10046, B}}})},
      {1105, {{2600, S}, {2601, C}, {2602, B}, {2603, B}, {2604, S}, {2605, C}, {2606, B}, {2607, B}, {2611, B},
              {4955, B}, {4956, B}, {4959, S}, {4960, E}, {4962, B}}},
      {1106, {}},
      {6100, {{6101, B}, {6102, B}, {6104, S}}},
      {1109, {}},
      {1100, {}},
      {1102, {}},
      {1107, {{3900, S}, {3901, C, DropList}, {3902, DT, UpDown}, {IDOK, B}, {IDCANCEL, B}}},
      {1108, {{3800, S}, {IDCANCEL, B}}},
      {1121, {}},
      {1122, {}},
      {1101, {}},
      {1110, join({{{4702, DT}, {4105, DT, UpDown}, {4703, DT}, {4108, DT, UpDown}, {0x1004, S}, {0x1005, S},
                    {0x1006, B}, {0x1007, S}, {0x100A, S}, {0x100D, B}, {0x100E, B}, {0x100F, S}, {0x1010, S},
                    {0x1011, LV, Report}, {0x1012, B}, {0x1013, "SysTabControl32", ClipsSiblings}, {0x8D4, B}, {0x8D6, B},
                    {0x8D7, B}, {0x8DA, B}, {IDCANCEL, B}},
                   range(0x8CA, 0x8CE, B)})},
      {1111, join({{{4306, S}, {4307, B}, {4308, B}, {4309, S}, {4310, "msctls_trackbar32"}}, range(4311, 4312, S),
                   {{4313, "msctls_trackbar32"}, {4314, S}}})},
      {1118, join({range(0x1324, 0x1328, B), {{0x1369, B}, {0x136B, B}}})},
      {1123, join({range(2211, 2213, S), range(2214, 2218, E), range(2219, 2223, C, DropList), range(2224, 2228, E),
                   range(2229, 2232, C, DropList), {{2236, B}, {2237, B}, {7063, S}}, range(7065, 7072, E),
                   {{7073, B}, {7074, B}}})},
      {1124, {}},
      {1125, {{2210, E}, {IDCANCEL, B}}},
      {7000, {{7010, LV, Report}, {7012, E}, {7013, B}, {7014, B}, {7016, B}, {7018, B}, {7020, B}, {IDCANCEL, B}}},
      {7050, {{7012, E}, {7013, B}, {IDOK, B}, {IDCANCEL, B}}},
      {8000, {{8100, LV, Report}, {8101, LV, Report}, {8102, B}, {8103, B}, {IDOK, B}, {IDCANCEL, B}}},
      {8002, {{0x1FAB, B}, {0x1FAD, DT, UpDown}, {0x1FAE, S}, {0x1FB0, S}, {0x1FB2, S}, {0x1FB4, E}, {0x1FB5, S},
              {0x1FB7, E}, {IDOK, B}, {IDCANCEL, B}}},
      {8004, {{8120, LV, Report}, {8121, B}, {8123, B}, {IDOK, B}}},
      {1112, {{4500, B}, {4501, B}, {4502, B}, {10000, B}, {4553, B}, {IDOK, B}, {IDCANCEL, B}}},
      {1120, join({{{4607, B}, {4964, B}, {4606, "msctls_progress32"}, {4608, S}, {4702, DT}, {4105, DT, UpDown},
                    {4703, DT}, {4108, DT, UpDown}, {10080, B}, {2512, B}, {3753, B}, {1001, B}, {5203, B},
                    {5204, B}, {IDCANCEL, B}, {4100, S}, {4601, S}},
                   range(10048, 10079, B)})},
      {5207, {{5203, S}, {5208, S}, {5210, E, Password}, {5211, E, Password}, {IDOK, B}, {IDCANCEL, B}}},
      {1129, {{4555, LV, Report}}},
      {1113, {{4100, S}, {4600, C, DropList}, {2512, B}, {4601, S}, {4609, S}, {4105, DT}, {4108, DT},
              {4611, C, DropList}, {1001, B}, {4607, B}, {IDCANCEL, B}, {4605, S}, {4606, "msctls_progress32"},
              {4964, B}}},
      {1126, {{10024, C, DropList}, {10025, E}, {10026, B}, {10043, S}, {10044, S}, {10045, S}, {IDOK, B},
              {IDCANCEL, B}}},
      {1130, {{4600, C, DropList}, {4105, DT}, {4108, DT}, {4607, B}, {IDCANCEL, B}}},
      {1103, {{0x8FC, S}, {0x8FD, C}, {0x8FE, E, Password}, {0x8FF, S}, {0x900, S}, {0x901, S}, {0x902, S},
              {0x903, B}, {0x904, B}, {IDOK, B}, {IDCANCEL, B}}},
      {1114, {{0x125C, LV, Report}, {0x125D, B}, {0x1263, S}, {0x1007, S}, {0x100A, S}, {0x1008, B}, {0x125E, DT},
              {0x1009, DT}, {0x100B, B}, {0x125F, DT}, {0x100C, DT}, {0x1268, B}, {0x1266, S}, {0x1261, B},
              {0x1262, S}, {0x1265, S}, {0x1267, S}, {0x1264, S}, {0x1260, CX}, {0xED8, S}, {0x11FE, PB}, {IDCANCEL, B}}},
      {1115, {{0x126A, S}, {0x1269, "ListBox"}, {IDOK, B}, {IDCANCEL, B}}},
      {1116, {{0x1194, S}, {0x126B, B}, {0x126C, B}, {0x1260, CX}, {IDOK, B}, {IDCANCEL, B}}},
      {1119, {{0x12C0, LV, Report}, {0x126A, S}, {5000, B}, {5001, B}, {5002, B}, {5003, B}, {0x1261, B},
              {0x1260, CX}, {0xED8, S}, {0x11FE, PB}}},
      {1117, {{4800, LV, Report}, {4801, B}, {4802, B}, {3800, S}, {IDOK, B}, {4957, S}, {4963, E}}},
      {8200, {{8204, S}, {8201, B}, {8202, B}, {8203, C, DropList}, {IDOK, B}}},
  };
  return t;
}

// Returning FALSE leaves each message to the default dialog handling, so the dialogs appear as the
// template alone makes them, with none of the program's code run.
INT_PTR CALLBACK quietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

bool hasNeed(HWND control, Need need) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
  switch (need) {
    // The low two bits are one number, not two flags: simple is 1, drop-down 2 and drop-down list
    // 3. A plain bit test would accept the first two as well, so the whole value is compared.
    case DropList: return (style & 3u) == CBS_DROPDOWNLIST;
    // The view is also a number within a mask. Report is 1 and list is 3, so testing the bit alone
    // would take a list view for a report.
    case Report: return (style & LVS_TYPEMASK) == LVS_REPORT;
    // This style and the two below are single bits, so testing the bit is enough.
    case UpDown: return (style & DTS_UPDOWN) != 0;
    case Password: return (style & ES_PASSWORD) != 0;
    case ClipsSiblings: return (style & WS_CLIPSIBLINGS) != 0;
    default: return true;
  }
}

TEST_F(ResLibraries, EveryTemplateBuildsWithTheControlsTheCodeFindsById) {
  // The tab dialog 1127 serves as parent for the page templates and stays open until every
  // template has been built.
  HWND host = CreateDialogParamA(res, MAKEINTRESOURCEA(1127), nullptr, quietProc, 0);
  ASSERT_NE(host, nullptr) << GetLastError();
  for (const auto& [id, controls] : templates()) {
    HRSRC r = FindResourceA(res, MAKEINTRESOURCEA(id), RT_DIALOG);
    ASSERT_NE(r, nullptr) << id;
    // The resource is template text with no promised terminator, so the string takes its length
    // from SizeofResource.
    std::string text(static_cast<const char*>(LockResource(LoadResource(res, r))), SizeofResource(res, r));
    std::vector<vistrel::win32::DialogTemplate> parsed;
    std::string error;
    // Parsed separately from the creation below because font face, point size and style are read
    // from the template itself, and the style decides which parent to pass.
    ASSERT_TRUE(vistrel::win32::parseDialogTemplates(text, parsed, error)) << id << ": " << error;
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].face, "MS Sans Serif") << id;
    EXPECT_EQ(parsed[0].pointSize, 8) << id;
    bool child = (parsed[0].style & WS_CHILD) != 0;
    // A template with WS_CHILD cannot be created without a parent, while the others are made as
    // top-level windows.
    HWND dlg = CreateDialogParamA(res, MAKEINTRESOURCEA(id), child ? host : nullptr, quietProc, 0);
    ASSERT_NE(dlg, nullptr) << "dialog " << id << ": error " << GetLastError();
    for (const auto& c : controls) {
      HWND item = GetDlgItem(dlg, c.id);
      // Stops the test here, since the class and style checks below need a window. Those two only
      // record a failure, so one run can list several wrong controls.
      ASSERT_NE(item, nullptr) << "dialog " << id << " lacks control " << c.id;
      char cls[64] = {};
      GetClassNameA(item, cls, sizeof cls);
      // Window class names ignore case, and so does this comparison.
      EXPECT_STRCASEEQ(cls, c.cls) << "dialog " << id << " control " << c.id;
      EXPECT_TRUE(hasNeed(item, c.need)) << "dialog " << id << " control " << c.id << " lacks its style";
    }
    // Closed before the next template so that pages do not pile up inside the host.
    DestroyWindow(dlg);
  }
  DestroyWindow(host);
}

// A push button's own text fits inside it in the dialog's font: a longer
// one is cut at both ends ("utomatic Query..").
TEST_F(ResLibraries, PushButtonTextsFitTheirButtons) {
  HWND host = CreateDialogParamA(res, MAKEINTRESOURCEA(1127), nullptr, quietProc, 0);
  ASSERT_NE(host, nullptr);
  for (const auto& entry : templates()) {
    const int id = entry.first;
    // A page is made only as a child.
    HWND dlg = CreateDialogParamA(res, MAKEINTRESOURCEA(id), nullptr, quietProc, 0);
    // Creation without a parent fails for a child page, and that failure is the sign to try again
    // inside the host. A template that fails both ways stops the test.
    if (!dlg) dlg = CreateDialogParamA(res, MAKEINTRESOURCEA(id), host, quietProc, 0);
    ASSERT_NE(dlg, nullptr) << id;
    // Walks the dialog's direct children, so buttons are covered whether or not the table above
    // names them.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[32] = {}, text[256] = {};
      GetClassNameA(c, cls, sizeof cls);
      // The button kind is a number in the low bits of the style. Check boxes, radio buttons and
      // group boxes share the "Button" class but do not centre their text on a face, so they are
      // left out below.
      const LONG type = GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
      std::string name(cls);
      // Lower-cased because the class name may come back in any case.
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (name != "button" || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)) continue;
      GetWindowTextA(c, text, sizeof text);
      // A button without text in its template has nothing to measure.
      if (!*text) continue;
      RECT r{};
      GetClientRect(c, &r);
      HDC dc = GetDC(c);
      // A new device context starts with the system font, so the button's own font is selected to
      // measure what will be drawn. The old font goes back before the context is released.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(c, WM_GETFONT, 0, 0)));
      SIZE size{};
      GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
      SelectObject(dc, old);
      ReleaseDC(c, dc);
      // A client rectangle starts at 0, so its right edge is the width. Four pixels are held back
      // for the edges: a button 75 wide may carry text up to 71.
      EXPECT_LE(size.cx, r.right - 4) << "dialog " << id << " button " << GetDlgCtrlID(c) << " \"" << text << "\"";
    }
    DestroyWindow(dlg);
  }
  DestroyWindow(host);
}

// Looks the other way from the first test, which goes from the table to the library. Here each
// dialog entry in the library, type 5, must have a row in the table, so a template left behind
// after its dialog is dropped shows up.
TEST_F(ResLibraries, EveryTemplateOfTheLibraryIsOneTheProgramUses) {
  for (const auto& e : entries(res)) {
    if (e.type != 5) continue;
    EXPECT_TRUE(templates().count(static_cast<int>(e.id))) << "dialog " << e.id << " is not used";
  }
}

}  // namespace

}  // namespace res_dialogs_test
