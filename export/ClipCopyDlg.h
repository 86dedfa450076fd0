// The clip copy dialog: the user chooses a time range, the cameras, audio,
// text-in, a password and whether the clip goes to disc, then starts, stops
// or only measures the copy. It copies nothing itself: it posts requests to
// its parent, the main window (WM_USER+18 start, WM_USER+19 stop,
// WM_USER+27 with wParam 1 size only), whose clip copy reads the choices
// back and drives the progress bar, status line and controls. The burner's
// statuses reach it through the main window (OnBurnerStatus).
#pragma once

#include <afxcmn.h>
#include <afxdisp.h>
#include <afxwin.h>

#include "export/ClipCopyPasswordDlg.h"
#include "export/ExportHost.h"
#include "program_base/MainWindowMessages.h"

class CSaveReelboxDlg : public CDialog {
 public:
  enum { IDD = 1120 };
  enum : int {
    kIdBurn = 1001,
    kIdAudio = 2512,
    kIdTextIn = 3753,
    kIdBeginTime = 4105,
    kIdEndTime = 4108,
    kIdCameraLabel = 4100,
    kIdLengthLabel = 4601,
    kIdProgress = 4606,
    kIdStartStop = 4607,
    kIdStatus = 4608,
    kIdBeginDate = 4702,
    kIdEndDate = 4703,
    kIdMeasure = 4964,
    kIdPassword = 5203,
    kIdSetPassword = 5204,
    kIdFirstCamera = 10048,
    kIdLastCamera = 10079,
    kIdAllCameras = 10080,
  };
  static constexpr UINT kMsgStart = WM_CLIP_COPY_START;
  static constexpr UINT kMsgStop = WM_CLIP_COPY_BURN;
  static constexpr UINT kMsgStartStopRequest = WM_USER + 20;
  static constexpr UINT kMsgMeasure = WM_CLIP_COPY_MEASURE;
  static constexpr int kProgressSteps = 20;

  explicit CSaveReelboxDlg(CWnd* parent = nullptr);
  ~CSaveReelboxDlg() override;

  // Set by the Save command before the dialog runs.
  void SetTimeRange(const COleDateTime& begin, const COleDateTime& end);
  int m_nCamera = 0;

  // Read by the clip copy.
  void GetTimeRange(LONG& begin, LONG& end) const;
  bool IsAudioChecked() const { return m_bAudio; }
  bool IsTextInChecked() const { return m_bTextIn; }
  bool IsPasswordChecked() const;
  void ClearPasswordOption();
  bool IsOptionChecked() const;

  // Driven by the clip copy while it runs (also from the clip writer's
  // pre-allocation thread: the calls reach the controls by sent messages).
  void SetProgressTotal(int total) { m_nProgressTotal = total; }
  void StepProgress(LPCTSTR label);
  void SetProgress(LPCTSTR label, int done);
  void ResetProgress();
  void SetStatusText(LPCTSTR text);
  void EnableControls(bool enable);
  void EnableStartButton(bool enable);
  void ResetAfterCopy();
  void OnBurnerStatus(int code, int value);

  // The main window whose clip copy state the burner statuses consult
  // (its next-part and disc-cut flags, the clip's end, whether a picture is
  // shown); taken from the parent, null when the parent is another window.
  IExportHost* m_pMainDlg = nullptr;

  CProgressCtrl m_progress;
  COleDateTime m_dtBegin, m_dtEnd, m_dtBeginTime, m_dtEndTime;
  CButton m_btnBurn;
  CClipCopyPasswordDlg m_passwordDlg;
  int m_nProgressDone = 0;
  int m_nProgressTotal = 0;
  int m_nPlayerSize = 0;
  int m_nCountdown = 0;
  bool m_bAudio = false;
  bool m_bTextIn = false;
  bool m_bBurnerAvailable = false;
  bool m_bPassword = false;
  bool m_bBurnerStatusShown = false;
  // A copy runs. A plain flag: the clip writer's threads read and set it.
  volatile bool m_bRunning = false;
  bool m_bCameraSelected[32] = {};
  int m_nSelectedCameras[32] = {};
  int m_nSelectedCount = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnStartStop();
  void OnMeasure();
  void OnCameraCheck(UINT id);
  void OnAudioCheck();
  void OnTextInCheck();
  void OnPasswordCheck();
  void OnSetPassword();
  void OnBeginDateChange(NMHDR* header, LRESULT* result);
  void OnEndDateChange(NMHDR* header, LRESULT* result);
  void OnBeginTimeChange(NMHDR* header, LRESULT* result);
  void OnEndTimeChange(NMHDR* header, LRESULT* result);
  LRESULT OnStartStopRequest(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  // The request check of Start/Stop and Size: camera flags (and with
  // `lists` the selected list), a visible camera, a valid range.
  bool CheckRequest(bool lists);
  bool CameraBoxVisible(int camera) const;
  void PostToParent(UINT message, WPARAM wParam);
  void SetStartCaption(UINT id);
};
