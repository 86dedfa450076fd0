// The query dialog: a camera, a time range and one of three query pages
// (motion, event kind, text-in). A search runs through the main window,
// which walks the recording picture by picture (or transaction by
// transaction) and hands every arrival back here to be tested; hits are
// listed, and a selected hit plays in the main window and shows its picture
// in the view or its transaction in the dialog's floating text-in window.
#pragma once

#include <afxcmn.h>
#include <afxmt.h>
#include <afxtempl.h>
#include <afxwin.h>

#include <cstdint>
#include <ctime>

#include "idatetime.h"
#include "query/MotionDlg.h"
#include "query/QueryImageView.h"
#include "query/QueryMessages.h"
#include "query/QueryTextInORNO.h"
#include "query/SensorDlg.h"
#include "query/TextInFloatingDlg.h"
#include "searchcore/ISearchCore.h"

class CWorkingDlg;


class CQueryDlg : public CDialog {
 public:
  enum { IDD = 0x456 };
  enum Page : int32_t { kMotionPage = 0, kEventPage = 1, kTextInPage = 2 };
  static constexpr int32_t kTextInKind = 0x100;
  static constexpr int kMaxRows = 1000;

  // One result row.
  struct QueryData {
    int32_t camera;
    int32_t time;
    int32_t kind;
    uint32_t frame;  // low word: frame value; high word: sequence among equal text-in hits
    int32_t extra;
  };

  CQueryDlg();
  ~CQueryDlg() override;

  // Called by the main window.
  void SetTimes(time_t start, time_t time);
  void SetQueryImage(int camera, const BYTE* rgb, int width, int height, time_t time, int extra);
  void EndImageQuery();
  bool AddImageQueryHit(time_t time, const BYTE* picture, int width, int height, const searchcore::OSDData* osd);
  bool AddResult(int camera, time_t time, uint32_t frame);
  void ShowTransaction(const searchcore::OSDData* osd, bool show);
  bool MatchTextInQuery(const searchcore::OSDData* osd);
  bool IsInRange(time_t t) const;
  void ClearImageQueryFlag();
  void SetExtraOption(bool allowed) { m_bSaveImageAllowed = allowed; }
  int32_t GetSelectedCamera() const;
  int32_t GetSelectedTime() const;
  int32_t GetSelectedKind() const;
  int32_t GetSelectedFrame() const;
  int32_t GetSelectedExtra() const;
  // Empties the list (also when the source changes).
  void ClearResults() { OnClearResults(); }

  // The frame code a selected row asks the main window for (text-in rows of
  // the reference day carry 1000 more).
  static uint32_t FrameCode(const QueryData& row);
  // The earliest searchable time of the search limit; false for a fixed
  // date that is no calendar date (no run then).
  bool EarliestAllowed(time_t now, time_t& earliest) const;
  const CList<QueryData, const QueryData&>& Results() const { return m_results; }
  int32_t SelectedRow() const { return m_nSelected; }

  CQueryImageView m_view;
  int32_t m_nCamera = 0;
  IDateTime m_startTime;
  IDateTime m_endTime;
  IDateTime m_position;
  IDateTime m_referenceDay;
  int32_t m_nPage = kMotionPage;
  CMotionDlg m_motionPage;
  CSensorDlg m_eventPage;
  CQueryTextInORNO m_textInPage;
  CTextInFloatingDlg m_textInWnd;
  UINT m_nStartMessage = WM_QUERY_START;
  bool m_bChanged = false;
  bool m_bEnded = false;
  bool m_bRunning = false;
  bool m_bFindAll = false;
  bool m_bImageRequest = false;
  bool m_bShowTransaction = false;
  bool m_bShowPicture = false;
  bool m_bReferenceTaken = false;
  bool m_bLimitSearch = false;
  bool m_bLimitRelative = false;
  int32_t m_nLimitDays = 1;
  int32_t m_nLimitDate = 0;
  bool m_bCaptionStale = false;
  CFont m_font;
  bool m_bSaveImageAllowed = true;
  CCriticalSection m_lock;
  bool m_bStopRequested = false;
  CList<QueryData, const QueryData&> m_results{10};
  int32_t m_nSelected = -1;
  int32_t m_nHitKind = -1;
  CWorkingDlg* m_pProgress = nullptr;
  CTabCtrl m_tab;
  CListCtrl m_list;
  int m_nRangePreset = 0;
  int m_bClearBeforeAll = 1;

  // Whether the main window has shown a picture of the current source; the
  // main window points it at its own flag. Null: none shown.
  const bool* m_pImageShown = nullptr;

  // The names the playback handlers use for the run flags.
  bool& m_bImageQuery = m_bImageRequest;
  bool& m_bQueryRunning = m_bRunning;
  bool& m_bStopped = m_bStopRequested;
  bool& m_bSkipTextInOnce = m_bShowPicture;
  bool& m_bShowTransactionOnce = m_bShowTransaction;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  afx_msg void OnStartQuery();
  afx_msg void OnStartQueryAll();
  afx_msg void OnClearResults();
  afx_msg void OnSaveImage();
  afx_msg void OnRangePreset(UINT id);
  afx_msg void OnSaveTextInQuery();
  afx_msg void OnLoadTextInQuery();
  afx_msg void OnStartTimeChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndTimeChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnResultSelected(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnPageChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnQueryEnd(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnQueryStop(WPARAM, LPARAM);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void StartRun(bool findAll);
  void UpdateCaption(int camera, const IDateTime& time);
  void ShowProgress(bool show, const CString& text);
  void EnableQueryControls(bool enable);
  void CommitPage();
  void AddResultRow(const QueryData& row, int index);
  void ApplyRangePreset();
  void ApplyCameraRule();
  void UpdateCountLabel();
  void EmptyList();
  // The text of the progress line while the picture or transaction at
  // `time` is tested, kept from the last call: a search tests several
  // pictures of one second, and each asks for the same text.
  const CString& CachedTestText(time_t time);
  // The 32-bit time of `value`, converted once for each value it holds: a
  // search asks whether every picture it tests lies in its period.
  struct PeriodBound {
    DATE value = -1;
    bool known = false;
    __time32_t time = -1;
  };
  static __time32_t BoundTime(const IDateTime& value, PeriodBound& bound);
  mutable PeriodBound m_startBound, m_endBound;
  struct TestTextCache {
    bool known = false;
    bool findAll = false;
    int camera = -1;
    time_t time = 0;
    CString prefix;  // the kind of run and the camera, before the time
    CString text;
  } m_testText;
  bool ImageShown() const { return m_pImageShown && *m_pImageShown; }
  bool ReadPicker(int dateId, int timeId, IDateTime& into);
  void SetPickers(int dateId, int timeId, const IDateTime& value);
};
