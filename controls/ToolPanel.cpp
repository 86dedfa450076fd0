/*
 * Builds the ten tool buttons at positions from the layout table, passes each click to the parent
 * as a command with the same id, and enables the buttons on request. The enabling calls combine
 * the caller's wish with two standing conditions: the text-in feature for POS and TEXT, the save
 * permission for SAVE. Of these requests only the save permission is stored, so the last call that
 * touches a button decides its state.
 */
#include "controls/ToolPanel.h"

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"

BEGIN_MESSAGE_MAP(CToolPanel, CSkinPanel)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_ENABLE()
ON_COMMAND_RANGE(22, 33, OnToolButton)
END_MESSAGE_MAP()

namespace {

// A call made before the buttons exist does nothing and is not repeated when they are created.
void Enable(CORNO_Button& button, bool enable) {
  if (button.m_hWnd) button.EnableWindow(enable ? TRUE : FALSE);
}

// `entry` is the index of x and y follows it, so entry 257 reads elements 257 and 258; this is why
// the entries below go in steps of two.
POINT At(int entry) { return POINT{g_layoutMetrics[entry], g_layoutMetrics[entry + 1]}; }

}  // namespace

CToolPanel::~CToolPanel() { DestroyWindow(); }

int CToolPanel::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CSkinPanel::OnCreate(lpCreateStruct) == -1) return -1;
  m_background.LoadBitmap("ToolPanel");
  struct Spec {
    CORNO_Button* button;
    const char* base;
    int kind;
    int entry;
    UINT id;
    UINT tip;
  } const buttons[] = {
      {&m_btnBlur, "BLUR", 0, 257, 22, 0x1775},      {&m_btnSharp, "SHARP", 0, 259, 23, 0x177a},
      {&m_btnEqualize, "EQUALIZE", 0, 253, 26, 0x17a1}, {&m_btnStretch, "STRETCH", 0, 255, 27, 0x17a2},
      {&m_btnUndo, "UNDO", 0, 261, 24, 0x177b},      {&m_btnRevert, "REVERT", 0, 263, 25, 0x1778},
      {&m_btnSave, "SAVE", 0, 265, 30, 0x17db},      {&m_btnPrint, "PRINT", 0, 267, 31, 0x1777},
      {&m_btnPos, "POS", 0, 269, 32, 0x17a0},        {&m_btnText, "TEXT", 1, 271, 33, 0x179f},
  };
  for (const Spec& b : buttons) {
    const POINT at = At(b.entry);
    b.button->Create(b.base, b.kind, &at, this, b.id, b.tip);
  }
  if (!g_appVersion.m_bTextIn) {
    Enable(m_btnPos, false);
    Enable(m_btnText, false);
  }
  // SAVE starts disabled even if the permission was set earlier; EnableOutput(true) or enabling
  // the panel turns it on.
  Enable(m_btnSave, false);
  return 0;
}

BOOL CToolPanel::OnEraseBkgnd(CDC* pDC) { return PaintBackground(pDC, m_background); }

// Enabling the panel also enables the image tools and PRINT, whatever state they had before, so a
// caller that wants some of them off must disable them again afterwards.
void CToolPanel::OnEnable(BOOL enable) {
  Default();
  const bool on = enable != FALSE;
  for (CORNO_Button* b : {&m_btnBlur, &m_btnSharp, &m_btnEqualize, &m_btnStretch, &m_btnUndo, &m_btnRevert, &m_btnPrint})
    Enable(*b, on);
  Enable(m_btnSave, on && m_bSaveAllowed);
  Enable(m_btnPos, on && g_appVersion.m_bTextIn);
  Enable(m_btnText, on && g_appVersion.m_bTextIn);
}

void CToolPanel::OnToolButton(UINT id) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void CToolPanel::EnableImageTools(bool enable) {
  for (CORNO_Button* b : {&m_btnBlur, &m_btnSharp, &m_btnEqualize, &m_btnStretch, &m_btnUndo, &m_btnRevert})
    Enable(*b, enable);
}

void CToolPanel::EnableOutput(bool enable) {
  Enable(m_btnPrint, enable);
  Enable(m_btnSave, enable && m_bSaveAllowed);
}

void CToolPanel::EnableText(bool enable) { Enable(m_btnText, enable && g_appVersion.m_bTextIn); }

void CToolPanel::EnablePos(bool enable) { Enable(m_btnPos, enable && g_appVersion.m_bTextIn); }

void CToolPanel::SetSaveAllowed(bool allowed) {
  m_bSaveAllowed = allowed;
  if (!allowed) Enable(m_btnSave, false);
}
