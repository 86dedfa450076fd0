// The chooser shown before backup data is opened: the local backup media
// (first choice) or a remote recorder picked from a drop-down list of the
// companion program's sites of the program's connection kind, followed by
// the settings' own addresses (or phone numbers). On OK the chosen entry is
// resolved into a RemoteBackupSite; ExportSelection hands it to the remote
// backup source, which keeps it for later remote backups.
#pragma once

#include <afxwin.h>

#include <memory>

#include "site_table.h"

class CSearchSetup;

struct RemoteBackupSite {
  CString address;       // empty when nothing was chosen
  LONG port = 0;         // 0: the remote backup source's default
  CString userId;
  CString password;      // deciphered; kept only in memory
  CString passwordHash;  // the companion program's SHA-256 text of the password
  BYTE loginWithoutPrompt = 0;
  BYTE isDdns = 0;
  BYTE hostKind = 0;
};

// The remote backup source's record of the last chosen site: made on first
// use, released at program exit.
RemoteBackupSite& StoredRemoteBackupSite();

class CRemoteBackupGate : public CDialog {
 public:
  enum { IDD = 8200 };
  enum : int { kIdFirst = 8201, kIdSecond = 8202, kIdSites = 8203, kIdPrompt = 8204 };
  enum : UINT { kIdsPrompt = 8205, kIdsFirst = 8206, kIdsSecond = 8207, kIdsOk = 6012 };

  CRemoteBackupGate();
  ~CRemoteBackupGate() override;

  void SetSearchSetup(CSearchSetup* setup) { m_pSetup = setup; }
  bool IsFirstChoice() const { return m_nChoice == 0; }
  bool GetAutoConnect() const { return m_bSiteAutoConnect; }
  void ExportSelection() const;
  const RemoteBackupSite& Choice() const { return m_choice; }

  CComboBox m_combo;
  int m_nChoice = 0;
  int m_nSite = -1;
  std::unique_ptr<SiteTableImage> m_pTable;
  CSearchSetup* m_pSetup = nullptr;
  RemoteBackupSite m_choice;
  bool m_bSiteAutoConnect = false;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnFirstChoice();
  void OnSecondChoice();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadSites();
  bool ListedRecord(int index) const;
  // Whether the settings text equals the address of any of the first n records.
  bool IsRecordAddress(const CString& text, int n) const;
};
