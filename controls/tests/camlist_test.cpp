/*
 * Checks a CCamList against a fake search core: how many rows an edition gives, what each row
 * says, how it is drawn and when clicks are dropped. The edition flags and g_pSearchCore are
 * globals that the list consults, so the fixture saves the flags and sets the pointer before a
 * list is created, and undoes both afterwards. Drawing is tested by calling DrawItem on a memory
 * bitmap and counting pixels of exact colours. Clicks instead go through injected input and are
 * judged by the selection and the commands the host received.
 */
#include "program_base/AppVersion.h"
#include "controls/CamList.h"
#include "program_base/Layout.h"
#include "searchcore/FakeSearchCore.h"

#include "controls_support.h"

namespace camlist_test {

using namespace controls_test;
using vistrel::desktop::InputEvent;

namespace {

constexpr COLORREF kItemUp = RGB(20, 30, 120);
constexpr COLORREF kItemDown = RGB(120, 30, 20);

class CamListTest : public ControlsTest {
 protected:
  void SetUp() override {
    Resources({NamedBitmap("CamItem_U", SolidBitmap(200, 40, kItemUp)),
               NamedBitmap("CamItem_D", SolidBitmap(200, 40, kItemDown)), StringEntry(9004, "Audio")});
    SelectLayout(0);
    saved_ = g_appVersion;
    ASSERT_TRUE(host.Make(0, 0, 400, 600));
    core = std::make_unique<searchcore::FakeSearchCore>(host.m_hWnd);
    g_pSearchCore = core.get();
  }
  void TearDown() override {
    // The list window is destroyed while the core pointer is still set, and the pointer is cleared
    // before the core itself is freed.
    if (list.m_hWnd) list.DestroyWindow();
    g_pSearchCore = nullptr;
    g_appVersion = saved_;
    ControlsTest::TearDown();
  }
  void Make(int cameras, bool audio) {
    // Both values go in before Create, because the rows are built from them.
    g_appVersion.m_nCameraCount = cameras;
    g_appVersion.m_bAudio = audio;
    ASSERT_TRUE(list.Create(CRect(10, 10, 10 + g_layoutMetrics[29], 590), &host, 83));
    Pump();
  }
  int RowHeight() const { return g_layoutMetrics[83]; }
  void Click(int row, bool dbl = false) {
    // The middle of the row, counted from the top of the client area, so this holds for a list
    // that has not been scrolled. Inject takes screen points, hence the conversion below.
    POINT p{5, row * RowHeight() + RowHeight() / 2};
    ClientToScreen(list.m_hWnd, &p);
    Inject(InputEvent::MouseMove, p.x, p.y);
    Inject(InputEvent::ButtonDown, p.x, p.y);
    Inject(InputEvent::ButtonUp, p.x, p.y);
    if (dbl) {
      Inject(InputEvent::ButtonDown, p.x, p.y);
      Inject(InputEvent::ButtonUp, p.x, p.y);
    }
    Pump();
    // Without this the next click would follow within the double-click time.
    FakeTime().advance(2000);  // no double click with the next one
  }
  // The 83 compared here is the control id that Make passes to Create; the 83 in RowHeight is a
  // place in the layout table.
  int SelChanges() const {
    int n = 0;
    for (const auto& g : host.Commands())
      if (LOWORD(g.wParam) == 83 && HIWORD(g.wParam) == LBN_SELCHANGE) ++n;
    return n;
  }
  // Draws one row into a memory bitmap as the list would and returns it.
  struct Drawn {
    // Pixels are stored row by row from the top, which is why at() computes y * w + x.
    std::vector<COLORREF> px;
    int w, h;
    COLORREF at(int x, int y) const { return px[y * w + x]; }
    int count(COLORREF c) const { return static_cast<int>(std::count(px.begin(), px.end(), c)); }
  };
  Drawn Draw(int row, bool selected) {
    // Uses the same width and row height as the real list, so text positions match those on
    // screen.
    Drawn d{{}, g_layoutMetrics[29], RowHeight()};
    CClientDC screen(&list);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bmp;
    // The bitmap is made to match the screen DC, not dc: a new memory DC holds a one-bit bitmap,
    // and a copy of that would lose the colours.
    bmp.CreateCompatibleBitmap(&screen, d.w, d.h);
    CBitmap* old = dc.SelectObject(&bmp);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.itemID = static_cast<UINT>(row);
    // Item data equals the row number, as in the list itself, so the row can be drawn without
    // reading it from the window.
    dis.itemData = static_cast<ULONG_PTR>(row);
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.hDC = dc.GetSafeHdc();
    dis.rcItem = {0, 0, d.w, d.h};
    list.DrawItem(&dis);
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x) d.px.push_back(dc.GetPixel(x, y));
    // The old bitmap goes back in before bmp and dc are destroyed, since a bitmap cannot be
    // deleted while a DC has it selected.
    dc.SelectObject(old);
    return d;
  }

  HostWnd host;
  CCamList list;
  std::unique_ptr<searchcore::FakeSearchCore> core;
  CAppVersion saved_;
};

}  // namespace

// The audio option adds one row to the cameras, so 16 becomes 17 and 4 becomes 5. The OEM 2001
// flag fixes the count at 4, whether there are 16 cameras or 2 and with or without audio.
TEST_F(CamListTest, RowsFollowTheEdition) {
  struct Case {
    int cameras;
    bool audio, oem2001;
    int rows;
  } cases[] = {{16, true, false, 17}, {16, false, false, 16}, {4, true, false, 5}, {16, true, true, 4}, {2, false, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    if (list.m_hWnd) list.DestroyWindow();
    g_appVersion.m_bOem2001 = c.oem2001;
    Make(c.cameras, c.audio);
    ASSERT_EQ(list.GetCount(), c.rows);
    // Each row carries its own index as item data, which Draw relies on as well.
    for (int i = 0; i < c.rows; ++i) EXPECT_EQ(static_cast<int>(list.GetItemData(i)), i);
  }
}

TEST_F(CamListTest, RowTexts) {
  Make(16, true);
  list.SetCameraName(0, "Door");
  EXPECT_EQ(list.RowText(0), "1 :");  // no recordings: title hidden
  list.m_recorded[0] = true;
  EXPECT_EQ(list.RowText(0), "1 : Door");
  EXPECT_EQ(list.RowText(1), "2 :");
  // With 16 cameras, row 16 follows the last camera and takes its text from string 9004.
  EXPECT_EQ(list.RowText(16), "Audio");
  // The flags are changed after the list was created, and RowText follows them at once. Row 5
  // shows camera 6, as rows count from 0 and cameras from 1.
  g_appVersion.m_bOem1001or1002 = true;
  EXPECT_EQ(list.RowText(5), "  카메라  6");
  g_appVersion.m_bOem1001or1002 = false;
  g_appVersion.m_bOem2001 = true;
  EXPECT_EQ(list.RowText(0), "1 : Door");
  // This edition has rows 0 to 3, so row 4 has no text.
  EXPECT_EQ(list.RowText(4), "");
}

TEST_F(CamListTest, ColoursOutlineAndShadow) {
  Make(16, true);
  list.SetCameraName(0, "Door");
  // Unrecorded: dark face, a white shadow only (no pixel left of the text).
  Drawn off = Draw(0, false);
  EXPECT_GT(off.count(RGB(10, 10, 10)), 0);
  EXPECT_GT(off.count(RGB(255, 255, 255)), 0);
  // Searches column by column from the left and returns the pixel just before the first one in the
  // face colour. Starting at 1 keeps x - 1 in range, and 0xFFFFFFFF, which RGB cannot produce,
  // means that the face was not found.
  auto leftOfFace = [](const Drawn& d, COLORREF face) {
    for (int x = 1; x < d.w; ++x)
      for (int y = 0; y < d.h; ++y)
        if (d.at(x, y) == face) return d.at(x - 1, y);
    return COLORREF(0xFFFFFFFF);
  };
  // Background directly left of the face shows that the shadow falls on another side.
  EXPECT_EQ(leftOfFace(off, RGB(10, 10, 10)), kItemUp);
  // Recorded: outline on every side, so left of the leftmost face pixel too.
  list.m_recorded[0] = true;
  Drawn on = Draw(0, false);
  EXPECT_GT(on.count(RGB(128, 255, 128)), 0);
  EXPECT_EQ(leftOfFace(on, RGB(128, 255, 128)), RGB(128, 128, 128));
  // Selected on the "down" bitmap; solo only when selected.
  Drawn sel = Draw(0, true);
  EXPECT_EQ(sel.at(0, 0), kItemDown);
  EXPECT_GT(sel.count(RGB(96, 255, 96)), 0);
  list.SetSoloCamera(0);
  // The solo colour replaces the selected green, and the same row drawn unselected keeps its
  // normal face.
  EXPECT_GT(Draw(0, true).count(RGB(255, 96, 96)), 0);
  EXPECT_EQ(Draw(0, false).count(RGB(255, 96, 96)), 0);
  // The audio row follows its own flag and starts 25 pixels further right.
  list.m_recorded[16] = true;
  Drawn audio = Draw(16, false);
  // Starting at the full width means nothing found yet, and the outer loop stops at the first
  // column that holds a face pixel.
  int first = audio.w;
  for (int x = 0; x < audio.w && first == audio.w; ++x)
    for (int y = 0; y < audio.h; ++y)
      if (audio.at(x, y) == RGB(128, 255, 128)) { first = x; break; }
  EXPECT_GE(first, g_layoutMetrics[31] + 25);
  // Q7 colours: face only, no outline.
  g_appVersion.m_bQ7Data = true;
  // Row 0 is still recorded and was drawn with a grey outline above, so the absence of grey comes
  // from the Q7 flag.
  Drawn q7 = Draw(0, false);
  EXPECT_GT(q7.count(RGB(255, 255, 255)), 0);
  EXPECT_EQ(q7.count(RGB(128, 128, 128)), 0);
}

TEST_F(CamListTest, SameTitleDoesNotRepaint) {
  Make(4, false);
  list.SetCameraName(1, "Gate");
  // Lets the repaint for the first title finish, so that the update region is empty before the
  // same title is set again.
  Pump();
  RECT r{};
  // FALSE asks for the region without erasing the background, so the question itself does not
  // disturb the state.
  EXPECT_FALSE(GetUpdateRect(list.m_hWnd, &r, FALSE));
  list.SetCameraName(1, "Gate");
  EXPECT_FALSE(GetUpdateRect(list.m_hWnd, &r, FALSE));
  list.SetCameraName(1, "Yard");
  EXPECT_TRUE(GetUpdateRect(list.m_hWnd, &r, FALSE));
  // The new title is stored as well as painted.
  EXPECT_EQ(list.m_titles[1], "Yard");
  list.SetCameraName(40, "x");  // out of range: ignored
}

// A playing core blocks clicks unless the 32-channel or the Pellu flag is set, so just the second
// case leaves the list without a selection.
TEST_F(CamListTest, ClicksDroppedWhileTheCorePlays) {
  struct Case {
    bool b32, pellu, playing, dbl;
    bool selects;
  } cases[] = {
      {false, false, false, false, true}, {false, false, true, false, false}, {true, false, true, false, true},
      {false, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b32 << c.pellu << c.playing);
    // A new list starts with no selection, so -1 after the click means that the click never got
    // through.
    if (list.m_hWnd) list.DestroyWindow();
    host.got.clear();
    g_appVersion.m_b32ChannelEdition = c.b32;
    g_appVersion.m_bPellu32Edition = c.pellu;
    core->SetPlaying(c.playing);
    Make(4, false);
    Click(2);
    EXPECT_EQ(list.GetCurSel(), c.selects ? 2 : -1);
    EXPECT_EQ(SelChanges(), c.selects ? 1 : 0);
  }
}

TEST_F(CamListTest, DoubleClickDroppedWhileTheCorePlaysInEveryEdition) {
  g_appVersion.m_b32ChannelEdition = true;
  Make(4, false);
  // Selects row 1 before playback starts, so that the later press on row 3 is a real change of
  // selection.
  Click(1);
  core->SetPlaying(true);
  // Drops the messages of that first click, leaving those of the double click to be counted.
  host.got.clear();
  // The second press of a double click reaches the list as a double click.
  POINT p{5, 3 * RowHeight() + RowHeight() / 2};
  ClientToScreen(list.m_hWnd, &p);
  Inject(InputEvent::MouseMove, p.x, p.y);
  Inject(InputEvent::ButtonDown, p.x, p.y);
  Inject(InputEvent::ButtonUp, p.x, p.y);
  Inject(InputEvent::ButtonDown, p.x, p.y);
  Inject(InputEvent::ButtonUp, p.x, p.y);
  Pump();
  EXPECT_EQ(list.GetCurSel(), 3);  // the first press goes through in this edition
  EXPECT_EQ(SelChanges(), 1);      // the double click adds nothing
  int dblclk = 0;
  for (const auto& g : host.Commands()) dblclk += HIWORD(g.wParam) == LBN_DBLCLK;
  EXPECT_EQ(dblclk, 0);
  // Not playing, the same double click is the list's own.
  core->SetPlaying(false);
  // Separates the coming presses from the earlier ones, so the first of them starts a new double
  // click. The cursor is still on row 3 and needs no move.
  FakeTime().advance(2000);
  host.got.clear();
  Inject(InputEvent::ButtonDown, p.x, p.y);
  Inject(InputEvent::ButtonUp, p.x, p.y);
  Inject(InputEvent::ButtonDown, p.x, p.y);
  Inject(InputEvent::ButtonUp, p.x, p.y);
  Pump();
  // Adds to the total from the first half, which was 0, so 1 is the double click made after
  // playback stopped.
  for (const auto& g : host.Commands()) dblclk += HIWORD(g.wParam) == LBN_DBLCLK;
  EXPECT_EQ(dblclk, 1);
}

}  // namespace camlist_test
