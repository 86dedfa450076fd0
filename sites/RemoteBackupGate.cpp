/*
 * Fills a combo with site records of the current connection kind, then with the settings' own
 * texts, and on OK turns the picked position back into a site. The combo holds only text, so OnOK
 * walks both sources again with the filters OnInitDialog used. A change of filter or order in one
 * walk needs the same change in the other. The table goes in OnDestroy, while m_choice stays for
 * ExportSelection.
 */
#include "RemoteBackupGate.h"

#include <array>

#include "program_base/SearchSetup.h"
#include "searchcore/CORNO_Crypt.h"
#include "site_file.h"

namespace {

void SetTextFromString(CWnd* w, UINT id) {
  CString text;
  if (w && text.LoadString(id)) w->SetWindowText(text);
}

}  // namespace

RemoteBackupSite& StoredRemoteBackupSite() {
  static RemoteBackupSite stored;
  return stored;
}

BEGIN_MESSAGE_MAP(CRemoteBackupGate, CDialog)
ON_BN_CLICKED(8201, OnFirstChoice)
ON_BN_CLICKED(8202, OnSecondChoice)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CRemoteBackupGate::CRemoteBackupGate() : CDialog(IDD, nullptr), m_pTable(std::make_unique<SiteTableImage>()) {}

CRemoteBackupGate::~CRemoteBackupGate() = default;

void CRemoteBackupGate::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdSites, m_combo);
  DDX_Radio(pDX, kIdFirst, m_nChoice);
  DDX_CBIndex(pDX, kIdSites, m_nSite);
}

void CRemoteBackupGate::LoadSites() {
  // OnDestroy drops the table, so a second showing of the same object needs a new one.
  if (!m_pTable) m_pTable = std::make_unique<SiteTableImage>();
  // What a damaged older form held before the damage stays listed, and the
  // user is told the file is damaged.
  if (LoadSiteTable(*m_pTable) == SiteTableSource::LegacyDamaged) {
    CWinApp* app = AfxGetApp();
    ::MessageBoxA(GetSafeHwnd(), kDamagedSiteFileText, app ? app->m_pszAppName : nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
}

// Kind 0 is listed with UseLAN on, every other kind with it off. m_pSetup must be set before the
// call.
bool CRemoteBackupGate::ListedRecord(int index) const {
  const bool lan = m_pSetup->UseLAN != 0;
  return (sitetable::regSiteRecord(*m_pTable, index).nKind == 0) == lan;
}

// Compares with records of both kinds, so a text equal to a record that ListedRecord hides is left
// out too.
bool CRemoteBackupGate::IsRecordAddress(const CString& text, int n) const {
  for (int i = 0; i < n; ++i)
    if (text == sitetable::regSiteRecord(*m_pTable, i).szAddress.c_str()) return true;
  return false;
}

BOOL CRemoteBackupGate::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_combo; the combo calls below depend on it.
  CDialog::OnInitDialog();
  SetWindowText("");
  SetTextFromString(GetDlgItem(kIdPrompt), kIdsPrompt);
  SetTextFromString(GetDlgItem(kIdFirst), kIdsFirst);
  SetTextFromString(GetDlgItem(kIdSecond), kIdsSecond);
  SetTextFromString(GetDlgItem(IDOK), kIdsOk);
  m_combo.ResetContent();
  m_combo.EnableWindow(FALSE);
  LoadSites();
  CWnd* second = GetDlgItem(kIdSecond);
  // Without a setup the connection kind is unknown: nothing is listed, and OnOK then yields an
  // empty choice.
  if (!m_pSetup) {
    if (second) second->EnableWindow(FALSE);
    return TRUE;
  }
  const bool lan = m_pSetup->UseLAN != 0;
  const int n = sitetable::siteCount(*m_pTable);
  int added = 0;
  for (int i = 0; i < n; ++i) {
    if (!ListedRecord(i)) continue;
    const sitetable::RegSiteRecord r = sitetable::regSiteRecord(*m_pTable, i);
    CString text;
    text.Format("%s(%s)", r.szName.c_str(), r.szAddress.c_str());
    m_combo.AddString(text);
    ++added;
  }
  const CString* texts = lan ? m_pSetup->IPAddress : m_pSetup->PhoneNumber;
  for (int k = 0; k < 16; ++k) {
    if (texts[k].IsEmpty() || IsRecordAddress(texts[k], n)) continue;
    m_combo.AddString(texts[k]);
    ++added;
  }
  if (added > 0) {
    m_nSite = 0;
    UpdateData(FALSE);
  } else {
    // Nothing remote to offer: the media on this computer is the only
    // choice left, and stays checked, so that confirming opens it rather
    // than a remote login to no address.
    if (second) second->EnableWindow(FALSE);
    m_nChoice = 0;
    CheckDlgButton(kIdFirst, BST_CHECKED);
    CheckDlgButton(kIdSecond, BST_UNCHECKED);
  }
  return TRUE;
}

void CRemoteBackupGate::OnFirstChoice() {
  m_combo.EnableWindow(FALSE);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(TRUE);
}

void CRemoteBackupGate::OnSecondChoice() {
  m_combo.EnableWindow(TRUE);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(TRUE);
}

void CRemoteBackupGate::OnOK() {
  UpdateData(TRUE);
  m_choice = RemoteBackupSite{};
  m_bSiteAutoConnect = false;
  if (m_pSetup && m_nSite >= 0 && m_pTable) {
    const bool lan = m_pSetup->UseLAN != 0;
    const int n = sitetable::siteCount(*m_pTable);
    // Counts only entries that were put in the combo. With UseLAN on, record kinds 0, 1, 0 and
    // m_nSite 1, record 0 takes position 0, record 1 is passed over uncounted and record 2 matches
    // at position 1. With m_nSite 2 the count runs on into the settings' texts, and the first one
    // listed matches.
    int position = 0;
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
      if (!ListedRecord(i)) continue;
      if (position++ != m_nSite) continue;
      found = true;
      const sitetable::RegSiteRecord r = sitetable::regSiteRecord(*m_pTable, i);
      m_choice.address = r.szAddress.c_str();
      m_choice.port = sitetable::regSitePort(*m_pTable, i);
      m_choice.userId = r.szUserId.c_str();
      // Deciphering works in place, hence the copy. The eleventh byte ends a password that fills
      // all ten, and the copy is wiped once the CString has its text.
      std::array<char, 11> password = r.abPassword;
      password[10] = 0;
      CORNO_Crypt::DecryptInvertable(password.data());
      m_choice.password = password.data();
      password.fill(0);
      m_choice.passwordHash = sitetable::regSitePasswordHash(*m_pTable, i).c_str();
      m_choice.loginWithoutPrompt = r.bLoginWithoutPrompt;
      m_choice.isDdns = lan && r.bDdns != 0 ? 1 : 0;
      m_choice.hostKind = r.byHostKind;
      m_bSiteAutoConnect = sitetable::autoConnect(*m_pTable);
    }
    const CString* texts = lan ? m_pSetup->IPAddress : m_pSetup->PhoneNumber;
    for (int k = 0; k < 16 && !found; ++k) {
      if (texts[k].IsEmpty() || IsRecordAddress(texts[k], n)) continue;
      if (position++ != m_nSite) continue;
      found = true;
      m_choice.address = texts[k];
    }
  }
  CDialog::OnOK();
}

void CRemoteBackupGate::OnDestroy() {
  m_pTable.reset();
  CDialog::OnDestroy();
}

void CRemoteBackupGate::ExportSelection() const { StoredRemoteBackupSite() = m_choice; }
