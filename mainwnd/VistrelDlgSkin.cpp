// The skin of the main window: background, logo, panels and the 37 skin
// buttons, all placed by the layout table for the edition.
//
// Edition record fields behind the skin's conditions: the logo editions are
// m_bLogoAnimation, m_bPellu32Edition, m_bPcRecorder and m_b32ChannelEdition;
// the bookmark panel is m_bBookmarks; the main window's TEXT button with
// text-in is m_bTextInButton, the one shown without text-in m_bTextButton.
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/ISearchCore.h"

namespace {

// Reads four entries in a row as left, top, right and bottom. LayoutRect(135) uses entries 135 to
// 138, which is why the next rectangle starts at 139.
RECT LayoutRect(int first) {
  return RECT{g_layoutMetrics[first], g_layoutMetrics[first + 1], g_layoutMetrics[first + 2],
              g_layoutMetrics[first + 3]};
}

POINT LayoutPoint(int first) { return POINT{g_layoutMetrics[first], g_layoutMetrics[first + 1]}; }

// pointEntry is the index of the x entry in the layout table, not a coordinate, and y is the entry
// after it. Neighbouring buttons therefore have indexes two apart.
void MakeButton(CORNO_Button& button, const char* skin, int kind, int pointEntry, CWnd* parent, UINT id,
                UINT tip) {
  const POINT pos = LayoutPoint(pointEntry);
  button.Create(skin, kind, &pos, parent, id, tip);
}

bool LogoEdition() {
  return g_appVersion.m_bLogoAnimation || g_appVersion.m_bPellu32Edition || g_appVersion.m_bPcRecorder ||
         g_appVersion.m_b32ChannelEdition;
}

}  // namespace

// The animation file wins when both files exist. Once it is found, the still picture is not tried,
// even if the animation window cannot be created or opened; m_bLogoAnimation then stays false.
void CVistrelDlg::CreateLogo() {
  const POINT at = ReadLogoPosition("search_logo.pos");
  CFileStatus status;
  if (CFile::GetStatus("search_logo.avi", status)) {
    SIZE size{};
    // The size is read from the file first, because the child window is created with exactly the
    // extent of the animation.
    GetLogoAviSize(size);
    const CRect rect(at.x, at.y, at.x + size.cx, at.y + size.cy);
    if (m_logoAnim.Create(WS_CHILD | WS_VISIBLE | CORNO_AnimateCtrl::kKeyed | CORNO_AnimateCtrl::kPlay, rect, this,
                          9159)) {
      m_logoAnim.m_crKey = RGB(0, 255, 0);
      if (m_logoAnim.Open()) m_bLogoAnimation = true;
    }
    return;
  }
  HBITMAP still = static_cast<HBITMAP>(LoadImageA(nullptr, "search_logo.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!still) return;
  // Attach hands the bitmap handle to the CBitmap object, which deletes it in its destructor, so
  // the handle must not be deleted separately.
  m_pLogoBitmap = new CBitmap;
  m_pLogoBitmap->Attach(still);
  BITMAP info{};
  m_pLogoBitmap->GetBitmap(&info);
  // A 200 by 50 picture placed at (10, 20) gives the rectangle (10, 20, 210, 70), which
  // OnEraseBkgnd uses for the copy.
  m_rcLogo = RECT{at.x, at.y, at.x + info.bmWidth, at.y + info.bmHeight};
  m_bLogoBitmap = true;
}

// Builds the controls in dependency order: the docked dialog before the controls it holds, the
// display before its layout is set, and the panel host before the panels. Edition flags decide
// which controls exist, so other methods must expect some of these windows to be missing.
void CVistrelDlg::CreateControls() {
  // CreateLogo only ever raises these flags, so they have to be lowered before it runs.
  m_bLogoAnimation = false;
  m_bLogoBitmap = false;
  const bool wide = g_appVersion.m_b32ChannelEdition;
  const bool docked = g_appVersion.m_bOem2001;

  if (LogoEdition()) CreateLogo();

  if (docked) {
    // This dialog becomes the parent of the time table, the calendar, REFRESH and GOTO further
    // down, so it must exist before them.
    m_timeTableDlg.Create(CTimeTableDlg::IDD, this);
    m_timeTableDlg.ShowWindow(SW_HIDE);
    POINT corner{0, 501};
    ClientToScreen(&corner);
    m_timeTableDlg.SetWindowPos(&CWnd::wndTop, corner.x, corner.y, 0, 0, SWP_NOSIZE);
  }

  SetWindowText(g_appVersion.m_bTezPlayback ? "TEZPlayback" : "Vistrel");

  // If the bitmap cannot be loaded, nothing is attached and setup continues. After Attach the
  // member owns the handle.
  if (HINSTANCE skin = AfxFindResourceHandle("Background", RT_BITMAP))
    if (HBITMAP background = LoadBitmapA(skin, "Background")) m_bmpBackground.Attach(background);

  if (!m_display.Create(this, LayoutRect(135), LayoutRect(139), m_nDDrawMode, m_searchSetup.UseSystemMemory != 0,
                        DisplayEdition::Of(g_appVersion))) {
    OutputDebugStringA("Create error!!!\n");
    // This only queues the quit message. The function carries on and creates the other controls
    // before the message loop sees it.
    PostQuitMessage(0);
  }
  m_display.WatchPictureShown(&m_playback->m_bImageShown);
  // A layout outside the five the display knows starts as the single view.
  int screenMode = m_searchSetup.ScreenMode;
  // The corrected value is written back to the settings as well. The button tables at the end of
  // this function have five entries and are indexed with screenMode, so they depend on this range.
  if (screenMode < 0 || screenMode > 4) screenMode = m_searchSetup.ScreenMode = 0;
  m_display.SetScreenMode(screenMode, -1);

  // The panels reach the main window through the host from their creation on.
  g_pPanelHost = this;
  m_searchClock.Create(0, LayoutRect(143), this, 42);
  m_playPanel.Create(LayoutRect(147), this, 60);

  CWnd* tableParent = docked ? static_cast<CWnd*>(&m_timeTableDlg) : this;
  m_timeTable.Create(LayoutRect(159), tableParent, 80);
  m_calendar.Create(LayoutRect(167), tableParent, 90);
  MakeButton(m_btnRefresh, "REFRESH", CORNO_Button::kPush, 189, tableParent, 14, docked ? 0 : 0x178a);
  MakeButton(m_btnGoto, "GOTO", CORNO_Button::kPush, 193, tableParent, 16, docked ? 0 : 0x1774);

  if (g_appVersion.m_bBookmarks) {
    m_bookmark.Create(LayoutRect(171), this, 100);
    MakeButton(m_btnSelector, "SELECTOR", CORNO_Button::kToggle, 195, this, 110, 0x178f);
  }

  MakeButton(m_btnPower, "POWER", CORNO_Button::kPush, 181, this, 10, 0x1788);
  MakeButton(m_btnLocal, "LOCAL", CORNO_Button::kLatch, 183, this, 11, 0x177d);
  MakeButton(m_btnRemote, "REMOTE", CORNO_Button::kToggle, 185, this, 12, 0x177e);
  MakeButton(m_btnBackup, "BACKUP", CORNO_Button::kLatch, 187, this, 13, 0x177c);
  MakeButton(m_btnSetup, "SETUP", CORNO_Button::kPush, 191, this, 15, 0x1790);

  // The wide edition puts tools, playback and panoramic view on separate panels. It starts with
  // PLAYMODE down and the other two panels hidden; button states and panel visibility have to
  // agree.
  if (wide) {
    m_idWindow.Create(LayoutRect(163), this, 130);
    m_toolPanel.Create(LayoutRect(151), this, 20);
    m_panoramicPanel.Create(LayoutRect(155), this, 140);
    MakeButton(m_btnToolMode, "TOOLMODE", CORNO_Button::kLatch, 177, this, 5201, 0x17c0);
    MakeButton(m_btnPlayMode, "PLAYMODE", CORNO_Button::kLatch, 175, this, 5200, 0x17c1);
    MakeButton(m_btnPanoramicMode, "PANORAMICMODE", CORNO_Button::kLatch, 179, this, 5202, 0x17c2);
    m_btnPlayMode.SetState(CORNO_Button::kDown);
    m_btnToolMode.SetState(CORNO_Button::kUp);
    m_btnPanoramicMode.SetState(CORNO_Button::kUp);
    m_toolPanel.ShowWindow(SW_HIDE);
    m_panoramicPanel.ShowWindow(SW_HIDE);
    // The five buttons stand for screen modes 0 to 4 in order, with ids 120 to 124, and the table
    // of marked buttons below follows the same order.
    MakeButton(m_btnScreenMode1x1, "SCREENMODE1x1", CORNO_Button::kLatch, 199, this, 120, 0x179a);
    MakeButton(m_btnScreenMode2x2, "SCREENMODE2x2", CORNO_Button::kLatch, 201, this, 121, 0x179b);
    MakeButton(m_btnScreenMode3x3, "SCREENMODE3x3", CORNO_Button::kLatch, 203, this, 122, 0x179c);
    MakeButton(m_btnScreenMode4x4, "SCREENMODE4x4", CORNO_Button::kLatch, 205, this, 123, 0x179d);
    MakeButton(m_btnScreenMode6x6, "SCREENMODE6x6", CORNO_Button::kLatch, 207, this, 124, 0x179e);
  } else if (g_appVersion.m_bOem1012) {
    MakeButton(m_btnScreenMode2x2, "SCREENMODE2x2", CORNO_Button::kToggle, 201, this, 121, 0x179b);
    MakeButton(m_btnScreenMode3x3, "SCREENMODE3x3", CORNO_Button::kToggle, 203, this, 122, 0x179c);
    MakeButton(m_btnScreenMode4x4, "SCREENMODE4x4", CORNO_Button::kToggle, 205, this, 123, 0x179d);
  } else {
    if (g_appVersion.m_bPellu32Edition) m_idWindow.Create(LayoutRect(163), this, 130);
    MakeButton(m_btnScreenMode, "SCREENMODE", CORNO_Button::kPush, 197, this, 45, 0x1795);
  }

  MakeButton(m_btnPanoramic, "PANORAMIC", CORNO_Button::kToggle, 209, this, 46, 0x1796);
  if (g_appVersion.m_bFullScreenButton)
    MakeButton(m_btnFullScreen, "FULLSCR", CORNO_Button::kPush, 211, this, 47, 0x1799);

  if (g_appVersion.m_bTextIn) {
    // The wide edition has its TEXT button on the tool panel, where OnSetup reads it, so no second
    // one is made on the main window.
    const bool textButton = g_appVersion.m_bTextInButton && !wide;
    if (textButton) MakeButton(m_btnText, "TEXT", CORNO_Button::kToggle, 213, this, 33, 0x179f);
    m_textInDlg.Create(CTextInFloatingDlg::IDD, this);
    if (g_layoutId == 0 || wide) {
      // The fixed corner is given in client coordinates and converted to screen coordinates before
      // it is used; the other layouts centre the dialog instead.
      POINT corner{767, 330};
      ClientToScreen(&corner);
      m_textInDlg.SetWindowPos(&CWnd::wndTop, corner.x, corner.y, 0, 0, SWP_NOSIZE);
    } else {
      m_textInDlg.CenterWindow();
    }
    m_textInDlg.ShowWindow(SW_HIDE);
    if (textButton) m_btnText.ShowWindow(SW_SHOW);
  } else if (g_appVersion.m_bTextButton) {
    MakeButton(m_btnText, "TEXT", CORNO_Button::kToggle, 213, this, 33, 0x179f);
    m_btnText.ShowWindow(SW_SHOW);
    // Without text-in the button is there to be seen, but it cannot be pressed.
    m_btnText.EnableWindow(FALSE);
  }

  MakeButton(m_btnZoomIn, "ZOOMIN", CORNO_Button::kRepeat, 215, this, 43, 0x1797);
  MakeButton(m_btnZoomOut, "ZOOMOUT", CORNO_Button::kRepeat, 217, this, 44, 0x1798);
  m_btnZoomIn.m_nRepeatInterval = 100;
  m_btnZoomOut.m_nRepeatInterval = 100;
  MakeButton(m_btnBright, "BRIGHT", CORNO_Button::kRepeat, 219, this, 49, 0x1792);
  MakeButton(m_btnDefaultBright, "DEFBRIGHT", CORNO_Button::kPush, 223, this, 50, 0x1794);
  MakeButton(m_btnDark, "DARK", CORNO_Button::kRepeat, 221, this, 51, 0x1793);
  m_btnDark.m_nRepeatInterval = 100;
  m_btnBright.m_nRepeatInterval = 100;

  // In the wide edition none of the buttons in this block has a window. Code that touches them
  // needs a check of m_hWnd first.
  if (!wide) {
    MakeButton(m_btnInterpolate, "INTERPOLATE", CORNO_Button::kPush, 229, this, 21, 0x1776);
    MakeButton(m_btnBlur, "BLUR", CORNO_Button::kPush, 231, this, 22, 0x1775);
    MakeButton(m_btnSharp, "SHARP", CORNO_Button::kPush, 233, this, 23, 0x177a);
    MakeButton(m_btnUndo, "UNDO", CORNO_Button::kPush, 235, this, 24, 0x177b);
    MakeButton(m_btnRevert, "REVERT", CORNO_Button::kPush, 237, this, 25, 0x1778);
    MakeButton(m_btnSave, "SAVE", CORNO_Button::kPush, 239, this, 30, 0x17db);
    MakeButton(m_btnPrint, "PRINT", CORNO_Button::kPush, 241, this, 31, 0x1777);
    if (g_appVersion.m_bPosButton) {
      MakeButton(m_btnPos, "POS", CORNO_Button::kPush, 243, this, 32, 0x17a0);
      if (!g_appVersion.m_bTextIn) m_btnPos.EnableWindow(FALSE);
    }
    if (g_appVersion.m_bEqualizeButton)
      MakeButton(m_btnEqualize, "EQUALIZE", CORNO_Button::kPush, 225, this, 26, 0x17a1);
    if (g_appVersion.m_bStretchButton)
      MakeButton(m_btnStretch, "STRETCH", CORNO_Button::kPush, 227, this, 27, 0x17a2);
    MakeButton(m_btnEvent, "EVENT", CORNO_Button::kToggle, 275, this, 113, 0);
    m_messageView.Create(LayoutRect(277), this, 114);
  }

  if (g_appVersion.m_bRemoconCover) m_remoconCover.Create(CRemoconCover::IDD, nullptr);

  const POINT progress = LayoutPoint(273);
  m_progressBar.Create(115, this, &progress, "PROGRESS");

  if (docked) MakeButton(m_btnOsd, "OSD", CORNO_Button::kPush, 289, this, 116, 0);

  if (g_appVersion.m_bFullScreenButton) {
    m_floatingPlayPanel.Create(CFloatingPlayPanelDlg::IDD, this);
    m_floatingPlayPanel.ShowWindow(SW_HIDE);
  }

  // The saved layout shows on its button where the edition has one per layout.
  if (g_appVersion.m_bOem1012) {
    // Modes 0 and 4 have no button in this edition, so their entries are null and nothing is
    // marked. Mode 2, for example, presses the 3x3 button.
    CORNO_Button* marked[] = {nullptr, &m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4, nullptr};
    if (marked[screenMode]) marked[screenMode]->SetState(CORNO_Button::kDown);
  } else if (wide) {
    CORNO_Button* marked[] = {&m_btnScreenMode1x1, &m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4,
                              &m_btnScreenMode6x6};
    marked[screenMode]->SetState(CORNO_Button::kDown);
  }

  // Comes last because it works on the window's controls, which have to be created by then.
  ResetMode();
}

// Paints the skin and returns TRUE, which tells Windows that the background needs no further
// erasing. In full screen nothing is painted, so the skin does not show through.
BOOL CVistrelDlg::OnEraseBkgnd(CDC* pDC) {
  if (m_bFullScreen) return TRUE;
  CRect client;
  GetClientRect(&client);
  CDC memory;
  memory.CreateCompatibleDC(pDC);
  CBitmap* previous = memory.SelectObject(&m_bmpBackground);
  pDC->BitBlt(client.left, client.top, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The logo is copied after the background so that it lies on top. Selecting it pushes the
  // background out of the memory DC, while previous still holds the DC's own first bitmap.
  if (m_bLogoBitmap && m_pLogoBitmap) {
    memory.SelectObject(m_pLogoBitmap);
    pDC->BitBlt(m_rcLogo.left, m_rcLogo.top, m_rcLogo.right - m_rcLogo.left, m_rcLogo.bottom - m_rcLogo.top, &memory,
                0, 0, SRCCOPY);
  }
  // The original bitmap goes back before the DC is deleted, so that neither skin bitmap stays
  // selected; a bitmap can be selected into just one DC at a time.
  memory.SelectObject(previous);
  memory.DeleteDC();
  return TRUE;
}

// The window keeps ownership. Callers may draw from the bitmap but must not delete it, and the
// pointer is good as long as the window exists.
CBitmap* CVistrelDlg::GetSkinBackground() { return &m_bmpBackground; }

// The list and the day map describe the same recordings, so both are emptied together. Without a
// core there is nothing to clear.
void CVistrelDlg::ClearDateList() {
  if (!g_pSearchCore) return;
  g_pSearchCore->ClearDateList();
  memset(g_pSearchCore->m_dayMap, 0, sizeof g_pSearchCore->m_dayMap);
}
