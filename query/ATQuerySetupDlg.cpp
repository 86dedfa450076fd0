#include "query/ATQuerySetupDlg.h"

#include "program_base/DataFiles.h"

#include <afxcmn.h>

#include <ctime>

#include "program_base/Layout.h"
#include "date_time.h"
#include "query/QueryStrings.h"
#include "win32/profile.h"

namespace {
constexpr char kSection[] = "ATQ";
}  // namespace

CATQuerySetupDlg::CATQuerySetupDlg(const AtqSettingsLink& link) : CDialog(IDD, nullptr), m_link(link) {
  if (g_languageId == 5)
    m_font.CreatePointFont(85, "Arial");
  else if (g_languageId == 4)
    m_font.CreatePointFont(95, "Arial");
}

CATQuerySetupDlg::~CATQuerySetupDlg() = default;

CString CATQuerySetupDlg::SettingsPath() const {
  if (!m_link.settingsPath.IsEmpty()) return m_link.settingsPath;
  return DataFilePath("Vistrel.ssc");
}

void CATQuerySetupDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, kIdUse, m_nUseAtq);
  DDX_Text(pDX, kIdKeyword, m_keyword);
  DDX_Text(pDX, kIdPosition, m_position);
}

BOOL CATQuerySetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_font.GetSafeHandle())
    for (int id : {0x1fb2, 0x1fb5})
      if (CWnd* label = GetDlgItem(id)) label->SetFont(&m_font, TRUE);
  SetWindowText(QueryString(0x1f43));
  SetDlgItemText(0x1fae, QueryString(0x1faf));
  SetDlgItemText(kIdUse, QueryString(0x1fac));
  SetDlgItemText(0x1fb0, QueryString(0x1fb1));
  SetDlgItemText(0x1fb2, QueryString(0x1fb3));
  SetDlgItemText(0x1fb5, QueryString(0x1fb6));
  SetDlgItemText(IDOK, QueryString(0x2328));
  SetDlgItemText(IDCANCEL, QueryString(0x2329));

  const CString path = SettingsPath();
  m_activation = static_cast<int64_t>(static_cast<UINT>(GetPrivateProfileIntA(kSection, "Activation Time", 0, path)));
  m_nUseAtq = GetPrivateProfileIntA(kSection, "Use ATQ", 0, path);
  char text[256] = {};
  GetPrivateProfileStringA(kSection, "String", "total", text, sizeof text, path);
  m_keyword = text;
  GetPrivateProfileStringA(kSection, "Position", "", text, sizeof text, path);
  m_position = text;

  if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kIdTime))) {
    const time_t t = static_cast<time_t>(m_activation);
    const std::tm* lt = std::localtime(&t);
    std::tm local = lt ? *lt : std::tm{};
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    st.wSecond = static_cast<WORD>(local.tm_sec);
    picker->SetTime(&st);
  }
  UpdateData(FALSE);
  return TRUE;
}

void CATQuerySetupDlg::OnOK() {
  UpdateData(TRUE);
  SYSTEMTIME st{};
  if (auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(kIdTime))) picker->GetTime(&st);
  // The time of day on 1 January 2000, local time: the daily run compares
  // only the hour, minute and second.
  std::tm day{};
  day.tm_year = 100;
  day.tm_mon = 0;
  day.tm_mday = 1;
  day.tm_hour = st.wHour;
  day.tm_min = st.wMinute;
  day.tm_sec = st.wSecond;
  day.tm_isdst = -1;
  m_activation = static_cast<int64_t>(std::mktime(&day));

  const bool use = m_nUseAtq != 0;
  if (m_link.activation) *m_link.activation = m_activation;
  if (m_link.useAtq) *m_link.useAtq = use;
  if (m_link.keyword) *m_link.keyword = m_keyword;
  if (m_link.position) *m_link.position = m_position;

  const CString path = SettingsPath();
  CString number;
  number.Format("%d", static_cast<int>(Time64ToTime32(m_activation)));
  WritePrivateProfileStringA(kSection, "Activation Time", number, path);
  number.Format("%d", m_nUseAtq);
  WritePrivateProfileStringA(kSection, "Use ATQ", number, path);
  WritePrivateProfileStringA(kSection, "String", m_keyword, path);
  WritePrivateProfileStringA(kSection, "Position", m_position, path);
  EndDialog(IDOK);
}
