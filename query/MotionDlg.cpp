#include "query/MotionDlg.h"
#include "query/QueryMessages.h"
#include "query/QueryStrings.h"

#include <cstring>

#include "program_base/AppVersion.h"

namespace {
constexpr int kModeHeading = 4306, kRadioSuccessive = 4307, kRadioReference = 4308;
constexpr int kSensitivityLabel = 4309, kSensitivitySlider = 4310, kSensitivityText = 4311;
constexpr int kMinimumLabel = 4312, kMinimumSlider = 4313, kMinimumText = 4314;

CString Number(int value) {
  CString s;
  s.Format("%d", value);
  return s;
}
}  // namespace

BOOL CMotionToolBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  const BOOL created = CToolBarCtrl::Create(dwStyle, rect, pParentWnd, nID);
  if (!created) return created;
  AddBitmap(6, 1002);
  for (int i = 0; i < 6; ++i) {
    TBBUTTON& b = m_buttons[i];
    b.iBitmap = i;
    b.idCommand = static_cast<int>(kFirstCommand) + i;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = static_cast<BYTE>(TBSTYLE_CHECKGROUP);
    b.dwData = 0;
    b.iString = 0;
  }
  TBBUTTON separator = {};
  separator.fsState = TBSTATE_ENABLED;
  separator.fsStyle = static_cast<BYTE>(TBSTYLE_SEP);
  AddButtons(2, &m_buttons[0]);
  AddButtons(1, &separator);
  AddButtons(4, &m_buttons[2]);
  return created;
}

BEGIN_MESSAGE_MAP(CMotionDlg, CDialog)
ON_COMMAND_RANGE(4300, 4301, OnDrawMode)
ON_COMMAND_RANGE(4302, 4305, OnTool)
ON_BN_CLICKED(4307, OnSuccessive)
ON_BN_CLICKED(4308, OnReferenceMode)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CMotionDlg::CMotionDlg() : CDialog(IDD, nullptr) {
  std::memset(m_sensor.m_abArea, 0, sizeof m_sensor.m_abArea);
}

int32_t CMotionDlg::GetAreaCellCount() const {
  int32_t count = 0;
  for (const auto& row : m_sensor.m_abArea)
    for (uint8_t cell : row) count += cell != 0;
  return count;
}

void CMotionDlg::ApplySettings() {
  if (m_nCompareMode == kSuccessive) {
    m_sensor.ResetReference();
    m_sensor.m_nMinCells = m_nMinCells;
  } else {
    // Reference mode: most of the area must change; the slider does not count.
    m_sensor.m_nMinCells = static_cast<int32_t>(GetAreaCellCount() * 0.8);
  }
  m_sensor.m_nSensitivity = m_nSensitivity;
}

void CMotionDlg::SetReference() {
  if (m_pReferenceImage) m_sensor.SetReference(*m_pReferenceImage);
}

int32_t CMotionDlg::Detect(const BYTE* plane, int width, int height) {
  m_sensor.Detect(plane, width, height, m_nCompareMode == kSuccessive);
  return m_sensor.IsDetected() ? m_nCompareMode : -1;
}

void CMotionDlg::OnDrawMode(UINT id) { m_bDrawMode = id == 4300 ? 1 : 0; }

void CMotionDlg::OnTool(UINT id) { m_nTool = static_cast<int32_t>(id) - 4302; }

void CMotionDlg::EnableMinimumSize(bool enable) {
  for (int id : {kMinimumLabel, kMinimumText, kMinimumSlider})
    if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable);
}

void CMotionDlg::NotifyParent() {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_QUERY_PAGE_CHANGED, 0, 0);
}

void CMotionDlg::OnSuccessive() {
  m_nCompareMode = kSuccessive;
  EnableMinimumSize(true);
  NotifyParent();
}

void CMotionDlg::OnReferenceMode() {
  m_nCompareMode = kReference;
  EnableMinimumSize(false);
  NotifyParent();
}

void CMotionDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  auto* sensitivity = static_cast<CSliderCtrl*>(GetDlgItem(kSensitivitySlider));
  auto* minimum = static_cast<CSliderCtrl*>(GetDlgItem(kMinimumSlider));
  const HWND from = pScrollBar ? pScrollBar->GetSafeHwnd() : nullptr;
  if (sensitivity && from == sensitivity->GetSafeHwnd()) {
    m_nSensitivity = sensitivity->GetPos();
    SetDlgItemText(kSensitivityText, Number(m_nSensitivity + 1));
  } else if (minimum) {
    m_nMinCells = minimum->GetPos();
    SetDlgItemText(kMinimumText, Number(m_nMinCells));
  }
  NotifyParent();
  CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

BOOL CMotionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kModeHeading, QueryString(0x10ff));
  SetDlgItemText(kRadioSuccessive, QueryString(0x1100));
  SetDlgItemText(kRadioReference, QueryString(0x1101));
  SetDlgItemText(kSensitivityLabel, QueryString(0x1102));
  SetDlgItemText(kMinimumLabel, QueryString(0x1103));

  if (!m_toolBar.GetSafeHwnd())
    m_toolBar.Create(WS_CHILD | WS_VISIBLE | CCS_TOP, CRect(0, 0, 0, 0), this, kIdToolBar);
  m_toolBar.AutoSize();
  m_toolBar.CheckButton(m_bDrawMode ? 4300 : 4301, TRUE);
  const int tool = m_nTool == kPen ? 4302 : m_nTool == kLine ? 4303 : m_nTool == kRectangle ? 4304 : 4305;
  m_toolBar.CheckButton(tool, TRUE);

  const bool successive = m_nCompareMode == kSuccessive;
  CheckRadioButton(kRadioSuccessive, kRadioReference, successive ? kRadioSuccessive : kRadioReference);
  EnableMinimumSize(successive);

  if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSensitivitySlider))) {
    slider->SetRange(0, 4);
    slider->SetTicFreq(1);
    slider->SetPageSize(1);
    slider->SetPos(m_nSensitivity);
  }
  SetDlgItemText(kSensitivityText, Number(m_nSensitivity + 1));
  if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kMinimumSlider))) {
    slider->SetRange(1, 100);
    slider->SetTicFreq(10);
    slider->SetPageSize(1);
    slider->SetPos(m_nMinCells);
  }
  SetDlgItemText(kMinimumText, Number(m_nMinCells));

  if (!g_appVersion.m_bMotionOptions) {
    for (int id : {kModeHeading, kRadioSuccessive, kRadioReference})
      if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_HIDE);
    for (int id : {kSensitivityLabel, kSensitivityText, kSensitivitySlider, kMinimumLabel, kMinimumText,
                   kMinimumSlider}) {
      CWnd* item = GetDlgItem(id);
      if (!item) continue;
      CRect r;
      item->GetWindowRect(&r);
      ScreenToClient(&r);
      r.OffsetRect(0, -100);
      item->MoveWindow(&r, TRUE);
    }
  }
  return TRUE;
}
