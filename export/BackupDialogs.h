// The dialogs of a restore of recorder backups: the choice between the media
// and a store already on a drive, the host choice, the restore dialog of the
// recorder media and the job list of the cartridge edition. The restore
// dialogs own a restore worker and hear from it only by its three messages.
#pragma once

#include <afxcmn.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "export/BackupRestore.h"
#include "export/DriveComboBox.h"

namespace backupdlg {

// Megabytes free for a store on `root` ("X:\"): the bytes available to the
// caller plus the files already in its store folder. False when the free
// space cannot be read.
bool StoreRoomMegabytes(const CString& root, ULONGLONG& megabytes);

}  // namespace backupdlg

// Restore from the media (0) or open a store on the chosen drive (1).
class CBackupSelectDlg : public CDialog {
 public:
  enum { IDD = 0x45C };
  explicit CBackupSelectDlg(CWnd* parent = nullptr);

  CString GetSelection() const { return m_strDrive; }

  CString m_strDrive;
  int m_nSource = 0;
  CDriveComboBox m_drives;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnRestoreChoice();
  afx_msg void OnStoreChoice();
  DECLARE_MESSAGE_MAP()
};

// Which recorder's backups to read when the media holds several.
class CBackupHostDlg : public CDialog {
 public:
  enum { IDD = 0x45B };
  CBackupHostDlg();

  CStringList* m_pHosts = nullptr;  // not owned
  CString m_strSelection;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// What both restore dialogs share: the source and target drives, the
// restore worker they own, and its three messages. A message of a run that
// was stopped, or of none, changes nothing.
class CRestoreDialogBase : public CDialog {
 public:
  CRestoreDialogBase(UINT idd, CWnd* parent);
  ~CRestoreDialogBase() override;

  // Empty after a stop, else the target drive.
  CString GetPathText() const { return m_bStopped ? CString() : m_strTarget; }

  CString m_strSource;
  CString m_strTarget;
  CBackupRestoreThread m_worker;
  int m_nTotal = 0;
  int m_nDone = 0;
  bool m_bStopped = false;
  // A run of this dialog ended without a stop (a failed bank included).
  bool m_bRestored = false;
  CDriveComboBox m_targetDrives;

 protected:
  afx_msg LRESULT OnRestoreBegin(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRestoreProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRestoreEnd(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // The end of a run that was not stopped, after the target letter is
  // taken: the dialog's message and what follows it.
  virtual void OnRunEnded(WPARAM result) = 0;
  virtual void EnableControls(bool enable, bool running) = 0;
  void UpdateProgress();
  // Hands the worker this dialog, the drive of `root` and the paths, and
  // starts it.
  void StartWorker(const CString& root, const CStringList& paths);
  // Stops a running worker and waits for its end; the progress is cleared.
  void StopWorker();
};

class CBackupRestoreDlg : public CRestoreDialogBase {
 public:
  enum { IDD = 0x45A };
  struct BankInfo {
    CString path;
    int start = 0;
    int end = 0;
  };

  CBackupRestoreDlg();

  CStringList m_hostList;
  CList<BankInfo> m_bankList;
  int m_nBanksThatFit = 0;
  CListCtrl m_bankListCtrl;

  afx_msg void OnReadSource();
  afx_msg void OnFromStart();
  afx_msg void OnToEnd();
  afx_msg void OnSelectRange();
  afx_msg void OnTargetDriveChanged();
  afx_msg void OnStart();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
  void OnRunEnded(WPARAM result) override;
  void EnableControls(bool enable, bool running) override;

 private:
  void Stop();
  void Fail(UINT textId);
  int PickerTime(int dateId, int timeId);
};

class CJobListDlg : public CRestoreDialogBase {
 public:
  enum { IDD = 0x45F };
  static constexpr int kPageRows = 100;

  explicit CJobListDlg(CWnd* parent = nullptr);

  CString GetSelectionText() const { return m_strJob; }

  CStringList m_jobs;
  CString m_strJob;
  int m_nFirstRow = 0;
  CListCtrl m_jobListCtrl;

  afx_msg void OnFirstPage();
  afx_msg void OnPrevPage();
  afx_msg void OnNextPage();
  afx_msg void OnLastPage();
  afx_msg void OnStart();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
  void OnRunEnded(WPARAM result) override;
  void EnableControls(bool enable, bool running) override;

 private:
  void ShowPage(int first);
  bool HasRoom(char letter, int banks);
};
