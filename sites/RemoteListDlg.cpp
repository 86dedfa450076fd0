/*
 * Keeps the list control, the row pointers in m_rowIndex and the program-wide g_siteList in step.
 * RefreshList empties and refills g_siteList, points m_rowIndex at its elements, sorts the
 * pointers and inserts the rows in that order, so a row number means the same entry in the control
 * and in GetSite. Anything that empties g_siteList must clear m_rowIndex first, or the pointers
 * dangle. Connecting and disconnecting are requests sent to the parent by row, and m_bConnected
 * changes only in SetConnected and OnInitDialog.
 */
#include "RemoteListDlg.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "program_base/SearchSetup.h"
#include "program_base/Layout.h"
#include "program_base/RecordIni.h"
#include "searchcore/CORNO_Crypt.h"
#include "searchcore/ISearchCore.h"
#include "site_file.h"
#include <afxresstring.h>

namespace {

// The site's deciphered password: the stored text up to its first NUL,
// never more than the field's 10 bytes.
CString DecipheredPassword(const sitetable::RegSiteRecord& record) {
  // A copy, because deciphering overwrites its input; the last byte set to 0 bounds a password
  // that fills the field. The deciphered copy is wiped before returning.
  std::array<char, 11> text = record.abPassword;
  text[10] = 0;
  CORNO_Crypt::DecryptInvertable(text.data());
  CString out(text.data());
  std::fill(text.begin(), text.end(), 0);
  return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRemoteListDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, 4800, OnItemChanged)
ON_NOTIFY(LVN_COLUMNCLICK, 4800, OnColumnClick)
ON_NOTIFY(NM_DBLCLK, 4800, OnDblClk)
ON_BN_CLICKED(4801, OnConnect)
ON_BN_CLICKED(4802, OnDisconnect)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CRemoteListDlg::CRemoteListDlg() : CDialog(IDD, nullptr) {
  // Languages with longer button texts get a slightly smaller face.
  if (g_languageId == 4 || g_languageId == 5)
    m_buttonFont.CreatePointFont(88, "Arial");
  else if (g_languageId == 6)
    m_buttonFont.CreatePointFont(87, "Arial");
}

CRemoteListDlg::~CRemoteListDlg() = default;

bool CRemoteListDlg::RemoteSourceOpen() {
  // The null test on the network reader matters: without it, two null pointers would compare equal
  // and count as an open remote source.
  return g_pSearchCore && g_pSearchCore->m_pNetworkReader &&
         g_pSearchCore->m_pCurReader == g_pSearchCore->m_pNetworkReader;
}

int CRemoteListDlg::CompareSitesByName(const __site* a, const __site* b) {
  // The address settles equal names, so the order does not depend on std::sort, which may swap
  // equal elements. Capitals come before small letters, as in "Zoo" before "bank", and an empty
  // name comes before both.
  const int byName = std::strcmp(a->name.GetString(), b->name.GetString());
  return byName ? byName : std::strcmp(a->address.GetString(), b->address.GetString());
}

int CRemoteListDlg::CompareSitesByAddress(const __site* a, const __site* b) {
  const int byAddress = std::strcmp(a->address.GetString(), b->address.GetString());
  return byAddress ? byAddress : std::strcmp(a->name.GetString(), b->name.GetString());
}

void CRemoteListDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdList, m_listCtrl);
}

void CRemoteListDlg::SetStringText(int control, UINT id) {
  // Control 0 stands for the dialog itself, which is how the title is set.
  if (CWnd* w = control ? GetDlgItem(control) : this) w->SetWindowText(ResourceString(id));
}

void CRemoteListDlg::EnableItem(int control, bool enable) {
  if (CWnd* w = GetDlgItem(control)) w->EnableWindow(enable);
}

BOOL CRemoteListDlg::OnInitDialog() {
  // Attaches m_listCtrl through DoDataExchange, so it has to come before the column calls.
  CDialog::OnInitDialog();
  // The font exists only for languages 4, 5 and 6. The first two use it on Connect and Disconnect,
  // the last on the close button. The controls do not own it, so it stays a member that outlives
  // them.
  if (m_buttonFont.GetSafeHandle()) {
    if (g_languageId == 4 || g_languageId == 5) {
      for (int id : {kIdConnect, kIdDisconnect})
        if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_buttonFont);
    } else if (CWnd* w = GetDlgItem(IDOK)) {
      w->SetFont(&m_buttonFont);
    }
  }
  SetStringText(0, kIdsTitle);
  SetStringText(kIdStatus, kIdsIdle);
  SetStringText(kIdConnect, kIdsConnect);
  SetStringText(kIdDisconnect, kIdsDisconnect);
  SetStringText(IDOK, kIdsClose);
  m_listCtrl.SetExtendedStyle(m_listCtrl.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_listCtrl.InsertColumn(0, ResourceString(kIdsName), LVCFMT_LEFT, 50);
  m_listCtrl.InsertColumn(1, ResourceString(kIdsAddress), LVCFMT_LEFT, 110);
  // A new window starts with no rows and no connection, whatever an earlier window left in these
  // members.
  m_nSelRow = -1;
  m_bConnected = false;
  m_bSiteAutoConnect = false;
  m_rowIndex.clear();
  if (CWnd* label = GetDlgItem(kIdHiddenLabel)) label->ShowWindow(SW_HIDE);
  return TRUE;
}

// Also works without a window: the site list and row pointers are rebuilt and only the control
// calls are skipped.
void CRemoteListDlg::RefreshList(const CSearchSetup& setup) {
  const bool open = GetSafeHwnd() != nullptr;
  if (open) SetStringText(0, kIdsTitle);
  // Copied as text before the list is emptied, since the row pointer dies with its element.
  CString previous;
  if (m_nSelRow >= 0 && m_nSelRow < static_cast<int>(m_rowIndex.size())) previous = m_rowIndex[m_nSelRow]->address;
  m_rowIndex.clear();
  g_siteList.RemoveAll();
  if (open) m_listCtrl.DeleteAllItems();
  // Must be set before loading, because FillSiteList and AddSetupSites choose their entries by it.
  m_bLanMode = setup.UseLAN != 0;
  LoadSites();
  AddSetupSites(setup);
  BuildRowIndex();
  std::sort(m_rowIndex.begin(), m_rowIndex.end(),
            [](const __site* a, const __site* b) { return CompareSitesByName(a, b) < 0; });
  if (open) {
    InsertRows(previous, true);
    // Runs after the rows are in, since the title of a connected list takes the address from the
    // selected row.
    SetConnected(m_bConnected);
  }
}

void CRemoteListDlg::LoadSites() {
  auto image = std::make_unique<SiteTableImage>();
  const SiteTableSource source = LoadSiteTable(*image);
  // A damaged older form contributes nothing, not what it held before the damage.
  if (source == SiteTableSource::Xml || source == SiteTableSource::XmlWithoutGroup ||
      source == SiteTableSource::Legacy)
    FillSiteList(*image);
  else
    // No site table: the auto-connect flag of an earlier file no longer holds.
    m_bSiteAutoConnect = false;
  const bool damaged = source == SiteTableSource::LegacyDamaged;
  if (damaged && !m_bToldDamagedFile) {
    CWinApp* app = AfxGetApp();
    ::MessageBoxA(GetSafeHwnd() ? GetSafeHwnd() : nullptr, kDamagedSiteFileText, app ? app->m_pszAppName : nullptr,
                  MB_OK | MB_ICONEXCLAMATION);
  }
  // Set on each load, so repeated refreshes of the same damaged file show one message, and a sound
  // load in between allows another.
  m_bToldDamagedFile = damaged;
}

void CRemoteListDlg::FillSiteList(const SiteTableImage& image) {
  const bool autoConnect = sitetable::autoConnect(image);
  const int n = sitetable::siteCount(image);
  for (int i = 0; i < n; ++i) {
    const sitetable::RegSiteRecord r = sitetable::regSiteRecord(image, i);
    // Kind 0 records belong to LAN mode and all others to modem mode; the rest are dropped here
    // and so get no row.
    if ((r.nKind == 0) != m_bLanMode) continue;
    __site s;
    s.name = r.szName.c_str();
    s.address = r.szAddress.c_str();
    s.userId = r.szUserId.c_str();
    // Without the auto-connect flag the entries carry neither password nor hash. An empty password
    // field is not deciphered.
    if (autoConnect) {
      if (r.abPassword[0]) s.password = DecipheredPassword(r);
      s.passwordHash = sitetable::regSitePasswordHash(image, i).c_str();
    }
    s.isDdns = m_bLanMode && r.bDdns != 0;
    s.hostKind = r.byHostKind;
    s.port = m_bLanMode ? sitetable::regSitePort(image, i) : 0;
    s.loginWithoutPrompt = r.bLoginWithoutPrompt;
    g_siteList.AddTail(s);
  }
  m_bSiteAutoConnect = autoConnect;
}

void CRemoteListDlg::AddSetupSites(const CSearchSetup& setup) {
  const CString* texts = m_bLanMode ? setup.IPAddress : setup.PhoneNumber;
  for (int i = 0; i < 16; ++i) {
    // Empty slots are skipped. These entries have an address but no name, so they sort to the top
    // by name. Addresses already in the site file are added again as rows of their own.
    if (texts[i].IsEmpty()) continue;
    __site s;
    s.address = texts[i];
    g_siteList.AddTail(s);
  }
}

void CRemoteListDlg::BuildRowIndex() {
  m_rowIndex.clear();
  // Takes the addresses of the list's own elements, in list order; they hold until g_siteList is
  // emptied.
  for (POSITION pos = g_siteList.GetHeadPosition(); pos;) m_rowIndex.push_back(&g_siteList.GetNext(pos));
}

void CRemoteListDlg::InsertRows(const CString& selectAddress, bool reselect) {
  m_nSelRow = -1;
  for (int r = 0; r < static_cast<int>(m_rowIndex.size()); ++r) {
    m_listCtrl.InsertItem(r, m_rowIndex[r]->name);
    m_listCtrl.SetItemText(r, 1, m_rowIndex[r]->address);
    // The loop goes on after a match, so of several rows with the same address the last is
    // selected.
    if (reselect && m_rowIndex[r]->address == selectAddress) m_nSelRow = r;
  }
  if (m_nSelRow >= 0) m_listCtrl.SetItemState(m_nSelRow, LVIS_SELECTED, LVIS_SELECTED);
}

void CRemoteListDlg::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  const int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
  // Starts again from list order, so a column other than 0 or 1 shows the entries unsorted. The
  // selection is dropped, because row numbers change their meaning.
  BuildRowIndex();
  if (column == 0)
    std::sort(m_rowIndex.begin(), m_rowIndex.end(),
              [](const __site* a, const __site* b) { return CompareSitesByName(a, b) < 0; });
  else if (column == 1)
    std::sort(m_rowIndex.begin(), m_rowIndex.end(),
              [](const __site* a, const __site* b) { return CompareSitesByAddress(a, b) < 0; });
  m_listCtrl.DeleteAllItems();
  InsertRows(CString(), false);
  *pResult = 0;
}

void CRemoteListDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  // Moving from row 2 to row 5 brings one notice that row 2 lost its selection, giving -1, and one
  // that row 5 gained it, giving 5.
  const int row = (nm->uNewState & LVIS_SELECTED) ? nm->iItem : -1;
  EnableItem(kIdConnect, !m_bConnected && row >= 0);
  m_nSelRow = row;
  *pResult = 0;
}

BOOL CRemoteListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kIdSearch && HIWORD(wParam) == EN_CHANGE) OnSearchChanged();
  return CDialog::OnCommand(wParam, lParam);
}

void CRemoteListDlg::ClearSelection() {
  if (m_nSelRow >= 0) m_listCtrl.SetItemState(m_nSelRow, 0, LVIS_SELECTED);
  m_listCtrl.EnsureVisible(0, FALSE);
  if (CWnd* connect = GetDlgItem(kIdConnect)) {
    connect->EnableWindow(FALSE);
    connect->SetFocus();
  }
  m_nSelRow = -1;
}

// A row that is already selected sends no change notice, so m_nSelRow and the button are set here
// as well.
void CRemoteListDlg::SelectRow(int row) {
  m_listCtrl.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  m_listCtrl.EnsureVisible(row, FALSE);
  m_nSelRow = row;
  EnableItem(kIdConnect, !m_bConnected);
}

void CRemoteListDlg::OnSearchChanged() {
  // Holds 253 characters and the terminator; longer input is cut and searched by its beginning.
  char text[254] = {};
  GetDlgItemText(kIdSearch, text, sizeof text);
  if (!text[0]) {
    ClearSelection();
    return;
  }
  const std::size_t length = std::strlen(text);
  const int rows = m_listCtrl.GetItemCount();
  // All names are tried before any address: a name in row 7 that begins with the text wins over an
  // address in row 0. Case counts, and without a match the earlier selection stays.
  for (int column : {0, 1})
    for (int r = 0; r < rows; ++r)
      if (std::strncmp(m_listCtrl.GetItemText(r, column).GetString(), text, length) == 0) {
        SelectRow(r);
        return;
      }
}

int CRemoteListDlg::SelectSite(const char* name, const char* address) {
  if (!address || !address[0]) {
    ClearSelection();
    return -1;
  }
  const std::size_t length = std::strlen(address);
  const int rows = m_listCtrl.GetItemCount();
  // A null name matches rows without a name, such as those from the settings. Without a match the
  // earlier selection stays and its row is returned.
  for (int r = 0; r < rows; ++r)
    if (m_listCtrl.GetItemText(r, 0) == (name ? name : "") &&
        std::strncmp(m_listCtrl.GetItemText(r, 1).GetString(), address, length) == 0) {
      SelectRow(r);
      break;
    }
  return m_nSelRow;
}

void CRemoteListDlg::OnConnect() {
  // Asks the control for the selection instead of relying on m_nSelRow. SendMessage waits for the
  // parent, so the row is still valid when the parent calls GetSite with it.
  POSITION pos = m_listCtrl.GetFirstSelectedItemPosition();
  if (!pos) return;
  m_nSelRow = m_listCtrl.GetNextSelectedItem(pos);
  if (CWnd* parent = GetParent()) parent->SendMessage(kMsgConnect, m_bLanMode ? 1 : 0, m_nSelRow);
}

void CRemoteListDlg::OnDblClk(NMHDR*, LRESULT* pResult) {
  if (m_nSelRow >= 0)
    if (CWnd* parent = GetParent()) parent->SendMessage(kMsgConnect, m_bLanMode ? 1 : 0, m_nSelRow);
  *pResult = 0;
}

void CRemoteListDlg::OnDisconnect() {
  // With nothing to disconnect the controls are only brought back to the current state.
  if (!RemoteSourceOpen() || !m_bConnected || m_nSelRow < 0) {
    EnableControls(true);
    return;
  }
  CString question = ResourceString(kIdsQuestion) + "\n\n";
  const CString name = m_listCtrl.GetItemText(m_nSelRow, 0);
  if (!name.IsEmpty()) question += name + " - ";
  question += m_listCtrl.GetItemText(m_nSelRow, 1);
  CWinApp* app = AfxGetApp();
  if (MessageBox(question, app ? app->m_pszAppName : nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  EnableControls(false);
  SetStringText(kIdStatus, kIdsDisconnecting);
  if (CWnd* parent = GetParent()) parent->SendMessage(kMsgDisconnect, 1, 0);
  // In modem mode the controls stay off for the configured time, 3 giving 3000 ms, and OnTimer
  // turns them on again. In LAN mode no timer runs, and that is left to the main window.
  if (!m_bLanMode) {
    const UINT seconds = GetRecordIniInt("NetDlg", "Sleep", 1, "C:\\www.ini", "\\www.ini");
    SetTimer(kDisconnectTimer, seconds * 1000, nullptr);
  }
}

void CRemoteListDlg::OnTimer(UINT_PTR nIDEvent) {
  // Windows timers repeat, so this one is stopped at its first tick.
  KillTimer(kDisconnectTimer);
  EnableControls(true);
  SetStringText(kIdStatus, kIdsIdle);
  CDialog::OnTimer(nIDEvent);
}

void CRemoteListDlg::OnDestroy() {
  // g_siteList belongs to the program and lives on; with the pointers gone, GetSite returns empty
  // entries.
  m_rowIndex.clear();
  CDialog::OnDestroy();
}

void CRemoteListDlg::OnOK() {
  // Posted, not sent, so the main window handles it after this handler has returned. The 0 tells
  // closing from the confirmed disconnect, which sends 1.
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(kMsgDisconnect, 0, 0);
  CDialog::OnOK();
}

void CRemoteListDlg::OnCancel() {
  // Escape and the title bar's close button arrive here, so they need the same notice as OnOK.
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(kMsgDisconnect, 0, 0);
  CDialog::OnCancel();
}

void CRemoteListDlg::EnableControls(bool enable) {
  if (!GetSafeHwnd()) return;
  // While connected, the list and Connect stay off even when enable is true, which keeps the
  // selected row on the connected site. Disconnect needs all four conditions: enable, a
  // connection, a row and an open network source.
  if (m_bConnected) {
    EnableItem(kIdList, false);
    EnableItem(kIdConnect, false);
  } else {
    EnableItem(kIdList, enable);
    EnableItem(kIdConnect, enable && m_nSelRow >= 0);
  }
  EnableItem(kIdDisconnect, enable && m_bConnected && m_nSelRow >= 0 && RemoteSourceOpen());
  if (m_nSelRow >= 0) m_listCtrl.SetItemState(m_nSelRow, LVIS_SELECTED, LVIS_SELECTED);
}

CString CRemoteListDlg::TitleText() const { return ResourceString(kIdsTitle); }

void CRemoteListDlg::SetConnected(bool connected) {
  m_bConnected = connected;
  if (!GetSafeHwnd()) return;
  // A connection without a selected row has no address to show and gets the plain title and idle
  // status.
  if (connected && m_nSelRow >= 0) {
    SetWindowText(TitleText() + " - " + m_listCtrl.GetItemText(m_nSelRow, 1));
  } else {
    SetWindowText(TitleText());
    SetStringText(kIdStatus, kIdsIdle);
  }
  EnableItem(kIdList, !connected);
}

__site CRemoteListDlg::GetSite(int row) const {
  // Covers -1 and rows left over from a longer list. The caller gets a copy, which a later refresh
  // does not touch.
  if (row < 0 || row >= static_cast<int>(m_rowIndex.size())) return __site{};
  return *m_rowIndex[row];
}
