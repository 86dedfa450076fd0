/*
 * Builds the panoramic play panel from the shared play buttons, QUERY and a toggle of its own, and
 * passes each click of that toggle to the parent as a command.
 */
#include "controls/PanoramicPanel.h"

#include "program_base/Layout.h"

BEGIN_MESSAGE_MAP(CPanoramicPanel, CPlayButtons)
ON_WM_CREATE()
ON_COMMAND(kIdPanoramic, OnPanoramic)
END_MESSAGE_MAP()

CPanoramicPanel::~CPanoramicPanel() { DestroyWindow(); }

int CPanoramicPanel::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CPlayButtons::OnCreate(lpCreateStruct) == -1) return -1;
  m_background.LoadBitmap("PanoramicPanel");
  // QUERY is created in any edition; UpdateQueryButton keeps it disabled where m_bQuery is off.
  CreateButtons(true);
  const POINT at{g_layoutMetrics[283], g_layoutMetrics[284]};
  m_btnPanoramic.Create("PANORAMIC", CORNO_Button::kToggle, &at, this, kIdPanoramic, 0x1796);
  return 0;
}

void CPanoramicPanel::OnPanoramic() {
  // The toggle keeps its new state; the main window reads it.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(kIdPanoramic, 0), 0);
}
