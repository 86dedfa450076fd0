// The remote site list: a modeless child of the main window listing the
// remote recorders of the companion program's "Hubra.cfg" and the settings'
// own addresses (or phone numbers), with sorting by column and an
// incremental search. It never connects by itself: it sends WM_USER+14
// (wParam 1 LAN, 0 modem; lParam the row) to ask its parent for a
// connection, WM_USER+15 (1) after a confirmed disconnect, and posts
// WM_USER+15 (0) to the application's main window when it is closed. The
// main window reports back through SetConnected and EnableControls.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <vector>

#include "program_base/MainWindowMessages.h"
#include "program_base/site_list.h"
#include "site_table.h"

class CSearchSetup;

class CRemoteListDlg : public CDialog {
 public:
  enum { IDD = 1117 };
  enum : int {
    kIdList = 4800,
    kIdConnect = 4801,
    kIdDisconnect = 4802,
    kIdStatus = 3800,
    kIdHiddenLabel = 4957,
    kIdSearch = 4963,
  };
  enum : UINT {
    kIdsTitle = 2352,
    kIdsName = 4850,
    kIdsAddress = 4851,
    kIdsConnect = 4852,
    kIdsDisconnect = 4853,
    kIdsIdle = 4854,
    kIdsDisconnecting = 4855,
    kIdsQuestion = 4856,
    kIdsClose = 9002,
  };
  static constexpr UINT kMsgConnect = WM_CONNECT_SITE;
  static constexpr UINT kMsgDisconnect = WM_DISCONNECT_SITE;
  static constexpr UINT_PTR kDisconnectTimer = 100;

  CRemoteListDlg();
  ~CRemoteListDlg() override;

  // Rebuilds the program's site list from the site file and the settings
  // and shows it, selecting again the row with the address selected before.
  void RefreshList(const CSearchSetup& setup);
  void SetConnected(bool connected);
  void EnableControls(bool enable);
  // A copy of the entry shown at `row`; an empty entry for no such row.
  __site GetSite(int row) const;
  // Selects the first row named `name` whose address begins with `address`;
  // the selected row afterwards, -1 for none.
  int SelectSite(const char* name, const char* address);
  bool GetAutoConnect() const { return m_bSiteAutoConnect; }

  // Whether the search core's open source is the network one.
  static bool RemoteSourceOpen();
  // Sites ordered by name, then address; by address, then name. Byte-wise.
  static int CompareSitesByName(const __site* a, const __site* b);
  static int CompareSitesByAddress(const __site* a, const __site* b);

  bool m_bLanMode = false;
  int m_nSelRow = -1;
  bool m_bConnected = false;
  bool m_bSiteAutoConnect = false;
  // The user was told that the site file is damaged; told again only after a
  // load that found it sound or missing.
  bool m_bToldDamagedFile = false;
  std::vector<__site*> m_rowIndex;
  CFont m_buttonFont;
  CListCtrl m_listCtrl;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnConnect();
  void OnDisconnect();
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadSites();
  void FillSiteList(const SiteTableImage& image);
  void AddSetupSites(const CSearchSetup& setup);
  void BuildRowIndex();
  void InsertRows(const CString& selectAddress, bool reselect);
  void OnSearchChanged();
  // Selects and shows `row` as the search does.
  void SelectRow(int row);
  void ClearSelection();
  void SetStringText(int control, UINT id);
  void EnableItem(int control, bool enable);
  CString TitleText() const;
};
