// The main window object: its message table and the small handlers of the
// window itself, on a window made from the program's resource library.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "program_base/Globals.h"
#include "mainwnd/VistrelDlg.h"
#include "resource_home.h"
#include "test_home.h"
#include "win32/paths.h"

namespace main_window_test {

namespace {

// Members are destroyed in reverse order, so the library goes before the home directory it was set
// up after.
struct ResourceHome {
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary library;
};

// The table as the window sees it, without the base's entries.
struct MapProbe : CVistrelDlg {
  // MFC declares GetThisMessageMap protected, so a derived type is needed to reach it. MapProbe
  // has no map of its own, and the call returns the dialog's table.
  static const AFX_MSGMAP* Table() { return GetThisMessageMap(); }
};

}  // namespace

// MFC uses the first matching entry, so a duplicate's handler would never run. Adding or removing
// a handler also means changing the count here.
TEST(MainWindowTable, EveryMessageOnceAndAll129) {
  const AFX_MSGMAP* map = MapProbe::Table();
  std::set<std::pair<UINT, UINT>> keys;
  int n = 0;
  // The entry with a null handler ends the table. The control id is part of the key only for
  // WM_COMMAND, where many entries share one message number.
  for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e, ++n)
    EXPECT_TRUE(keys.insert({e->nMessage, e->nMessage == WM_COMMAND ? e->nID : 0}).second)
        << "message " << e->nMessage << " id " << e->nID << " twice";
  EXPECT_EQ(n, 129);
  // A sample across the kinds of entries.
  for (auto key : {std::pair<UINT, UINT>{WM_COMMAND, 10}, {WM_COMMAND, 5202}, {WM_COMMAND, ID_HELP},
                   {WM_USER + 117, 0}, {WM_USER + 1685, 0}, {WM_USER + 3017, 0}, {WM_USER + 2020, 0},
                   {WM_DISPLAYCHANGE, 0}, {WM_USER + 124, 0}})
    EXPECT_TRUE(keys.count(key)) << key.first << "/" << key.second;
}

TEST(MainWindow, CloseRefusedOtherSystemCommandsPass) {
  // Declared before the dialog so that it outlives it; Create needs the dialog template from the
  // library.
  ResourceHome res;
  CVistrelDlg dlg;
  ASSERT_TRUE(dlg.Create(CVistrelDlg::IDD, nullptr));
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(GetWindowLongA(dlg.m_hWnd, GWL_STYLE) & WS_CAPTION, 0) << "the skin is the whole window";

  dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(dlg.m_hWnd));
  // Bit 29 says that Alt is held, which makes this Alt+F4. Default handling would turn it into a
  // close command.
  dlg.SendMessage(WM_SYSKEYDOWN, VK_F4, 1 << 29);
  EXPECT_TRUE(IsWindow(dlg.m_hWnd));

  dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(dlg.m_hWnd));
  dlg.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(dlg.m_hWnd));
  dlg.DestroyWindow();
}

// TRUE stops a message from being dispatched, so Return and Escape cannot trigger the dialog's
// default OK and Cancel. Key-ups and mouse moves pass through.
TEST(MainWindow, KeyDownsNeverReachTheDialog) {
  CVistrelDlg dlg;
  struct Case {
    UINT message;
    WPARAM key;
    BOOL swallowed;
  } cases[] = {{WM_KEYDOWN, VK_RETURN, TRUE}, {WM_KEYDOWN, VK_ESCAPE, TRUE}, {WM_KEYDOWN, 'A', TRUE},
               {WM_KEYUP, VK_RETURN, FALSE}, {WM_MOUSEMOVE, 0, FALSE}};
  for (const Case& c : cases) {
    MSG msg{};
    msg.message = c.message;
    msg.wParam = c.key;
    EXPECT_EQ(dlg.PreTranslateMessage(&msg), c.swallowed) << c.message << "/" << c.key;
  }
}

TEST(MainWindow, FirstValues) {
  CVistrelDlg dlg;
  EXPECT_EQ(dlg.m_playback, nullptr) << "the playback session waits for the core";
  // The dialog has no playback state yet, so the defaults are read from a separate one.
  const playback::PlaybackState first;
  EXPECT_EQ(first.m_nGotoCamera, -1);
  EXPECT_EQ(dlg.m_chRemovedDrive, ' ');
  EXPECT_EQ(dlg.m_pWorkingDlg, nullptr);
  EXPECT_EQ(dlg.m_pAudioOut, nullptr);
  EXPECT_FALSE(first.m_gotoTime.GetStatus() == COleDateTime::valid);
  EXPECT_EQ(dlg.m_hWnd, nullptr) << "construction makes no window";
  EXPECT_EQ(dlg.GetSkinBackground(), &dlg.m_bmpBackground);
}

}  // namespace main_window_test
