// The load/save dialog of the saved text-in queries ("QueryInfo.dat"):
// opened to pick a saved query (load mode), or to store the query on screen
// under a name and to rename and delete saved ones (save mode). Changes live
// in the dialog's copy of the file until it closes; in save mode every way
// of closing it writes the whole file back.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <memory>

#include "query/TextInQuery.h"
#include "query/TextInQueryFiles.h"

class CTextInQueryIODlg : public CDialog {
 public:
  enum { IDD = 0x1B58 };
  static constexpr int kIdList = 7010, kIdName = 7012, kIdKeyboard = 7013, kIdSave = 7014, kIdDelete = 7016,
                       kIdRename = 7018, kIdOpen = 7020;

  CTextInQueryIODlg();
  ~CTextInQueryIODlg() override;

  // Load mode: the chosen record is copied to `target` when a row is opened.
  void SetLoadTarget(TextInQueryRecord* target);
  // Save mode: `record` is what the save command stores under the typed name.
  void SetRecordToSave(const TextInQueryRecord& record);

  std::unique_ptr<textin::QueryBook> m_pBuffer;  // the file while the dialog is open
  CListCtrl m_list;
  CString m_strName;
  bool m_bLoadMode = false;
  int m_nCount = 0;
  TextInQueryRecord* m_pTarget = nullptr;
  TextInQueryRecord m_record{};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter: in load mode opens the selected row (none: the dialog just
  // ends); in save mode closes and writes like the close button.
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSave();
  afx_msg void OnDelete();
  afx_msg void OnRename();
  afx_msg void OnOpen();
  afx_msg void OnKeyboard();
  afx_msg void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  int Selected() const;  // the first selected row below the count, or -1
  void FillList();
  void Message(UINT id);
  // Save mode: writes the whole file; tells the user when it cannot.
  void WriteBack();
};
