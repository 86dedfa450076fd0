// The bookmark panel: marks (camera, time, description) of the open source,
// shown as rows of an owner-drawn list, added, deleted, scrolled and played
// from here, and kept in the bookmarks file "Vistrel.bmk" (a private-profile
// file, one section per source) in the program's data folder of the
// machine (DataFilePath).
//
// Rows and entries: every row shows one entry; entries of cameras the user
// may not see stay in the list (and in the file) without a row. Each row's
// item data is the position of its entry in m_entries.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

#include "controls/ORNO_Button.h"
#include "program_base/MainWindowMessages.h"
#include "idatetime.h"

struct __site;

class CBookmarkList : public CListBox {
 public:
  static constexpr UINT_PTR kTipTimer = 11;
  static constexpr UINT kTipId = 100;

  CBookmarkList() = default;
  ~CBookmarkList() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);

  CBitmap m_rowBitmap;
  CFont m_rowFont;
  CBrush m_backBrush;
  CWnd m_tip;
  CPoint m_ptMouse{0, 0};
  int m_nHoverRow = -1;
  CFont m_tipFont;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void HideTip();
  void PaintBackground(CDC* dc);
};

class CBookmark : public CWnd {
 public:
  static constexpr int kMaxEntries = 100;
  static constexpr int kMaxCameras = 32;
  static constexpr UINT kIdList = 101, kIdAdd = 102, kIdDel = 103, kIdUp = 85, kIdDown = 86, kIdSelector = 110;
  static constexpr UINT kIdsNoRecording = 0x1130, kIdsExists = 0x1131, kIdsFull = 0x1132;

  struct BookmarkData {
    int m_nCamera = 0;
    LONG m_time = 0;
    CString m_strDescription;
  };

  CBookmark();
  ~CBookmark() override;

  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);

  void Load(int kind, char drive, const __site* site, const CString& name);
  void Clear();
  void AddBookmark(const IDateTime& time, int camera, const CString& description, bool ask);
  int GetSelected(LONG* time) const;
  void SelectItem(int row);
  void RefreshList();
  // Writes the list in one step; `clearFirst` drops every other key of the
  // section, `dropped` names keys to drop besides. False when the write
  // failed: the user is told and the file keeps the list it had.
  bool Save(bool clearFirst, const std::vector<std::string>& dropped = {});
  bool IsInPeriod(int camera, LONG t, int kind, const IDateTime& first, const IDateTime& last) const;
  int AddRow(int camera, LONG t);
  CString GetDescription(int row) const;
  // The section of the open source ("" for an unknown kind).
  CString SectionName() const;
  bool IsLoaded() const { return m_bLoaded; }

  CBitmap m_background;
  CBookmarkList m_list;
  CORNO_Button m_btnAdd, m_btnDel, m_btnSelector, m_btnUp, m_btnDown;
  bool m_bRowHeld = false;
  CString m_strPath;
  bool m_bSearchLimit = false;
  bool m_bLimitByDays = false;
  int m_nLimitDays = 1;
  int m_nLimitFromDate = 0;
  CString m_strSourceName;
  const __site* m_pSite = nullptr;
  int m_nSourceKind = 1;
  char m_cDrive = 0;
  bool m_bCameraVisible[kMaxCameras] = {};
  std::vector<BookmarkData> m_entries;

 protected:
  // Asks for the description; false when the operator cancels.
  virtual bool PromptDescription(CString& text);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnSelChange();
  afx_msg void OnAdd();
  afx_msg void OnDelete();
  afx_msg void OnScrollUp();
  afx_msg void OnScrollDown();
  afx_msg void OnSwitch();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  DECLARE_MESSAGE_MAP()

 private:
  void Scroll(CORNO_Button& button, UINT code);
  int EntryOfRow(int row) const;
  bool m_bLoaded = false;
};
