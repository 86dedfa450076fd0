// The video export dialog: one camera's time range written as an AVI file,
// to a file of the user's choice or through the disc-burning program onto a
// disc. The main window plays the camera and hands every picture and audio
// block to the dialog while it is open.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <string>

#include "export/AviWriter.h"
#include "export/CompressorList.h"
#include "program_base/MainWindowMessages.h"

struct VideoExportOptions {
  int m_nCamera = 0;
  LONG m_nStart = 0;
  LONG m_nEnd = 0;  // inclusive
  CString m_strPath;
  int m_nFps = 30;
  bool m_bAudio = false;
  int m_nWidth = -1;  // -1: the next picture is the run's first
  int m_nHeight = -1;
};

class CSaveVideoDlg : public CDialog {
 public:
  enum { IDD = 0x459 };
  static constexpr UINT kMsgDeferredClose = WM_USER + 100;
  static constexpr UINT kMsgStartRequest = WM_QUERY_START;
  static constexpr UINT kMsgExportEnded = WM_REDRAW_IMAGE;
  // Pictures more than this many seconds after the current second start a
  // new second without filling the gap.
  static constexpr int kMaxFillSeconds = 3;

  CSaveVideoDlg();
  ~CSaveVideoDlg() override;

  // ---- what the main window calls -----------------------------------------------
  bool OnVideoFrame(CBitmap* picture, int width, int height, LONG time, int ms);
  bool IsInRange(LONG time) const { return m_options.m_nStart <= time && time <= m_options.m_nEnd; }
  void StopExport();
  void OnAudioFrame(const BYTE* block, bool present);
  bool GetAudioSyncFlag() const;
  bool TakeSplitFlag();
  void SetProgress(int value);
  void FinishExport();
  void Cleanup();
  void OnBurnerStatus(int code, int value);
  // The burner's status as the main window receives it: a failure after a
  // completion is dropped; completion and failure delete the file handed
  // to the burner, and only that one.
  void RelayBurnerStatus(int code, int value);

  bool IsOptionChecked() const;
  CString GetFilePath() const { return m_options.m_strPath; }
  CString GetDiscLabel() const { return m_strDiscTarget; }
  void EnableControls(bool enable);
  bool PrepareOutput();
  bool WriteFrames(LONG time, int ms);
  bool GetFreeSpace(int& freeMiB) const;

  // The free room an output path needs, in MiB.
  static int RequiredFreeMiB(const CString& path, bool disc);
  // Whether a path ends in ".avi" without regard to case.
  static bool HasAviExtension(const CString& path);

  VideoExportOptions m_options;
  Orno::savevideo::CodecInfoManager m_codecs;
  LONG m_nCurSecond = 0;
  int m_nLastMs = 0;
  int m_nFramesInSecond = 0;
  // The run was ended by a clean-up; pictures still arriving are ignored.
  // The main window reads it under this name.
  bool m_bStopped = true;
  bool m_bBurnDone = false;
  volatile bool m_bBurnerRunning = false;
  int m_nCountdown = 0;
  CAVIFile* m_pAvi = nullptr;
  CString m_strDiscTarget;
  // The temporary AVI given to the burner; empty when none is handed over.
  CString m_strHandedFile;
  int m_bDiscAllowed = 1;
  bool m_bQuietStop = false;
  CComboBox m_cbCodec;
  CButton m_chkDisc;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnAudioOption();
  afx_msg void OnStart();
  afx_msg void OnSizeOnly() {}
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg LRESULT OnDeferredClose(WPARAM, LPARAM);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  static DWORD WINAPI BurnerThreadProc(LPVOID param);
  void FillCompressors();
  bool ChooseOutput();
  // Status line and progress before a frame write.
  void ShowWriting();
  // The free room check before every write; false after it cleaned up.
  bool GuardFreeSpace();
  void ShowSpaceFailure();
  void SetStatus(const CString& text);
  void PostToMain(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  CString Caption() const;
  // Whether the main window holds pictures of an open source; a main window
  // of another kind (a host embedding the dialog) keeps no such state and
  // counts as holding them.
  static bool PicturesLoaded();
  int m_nProgressMax = 0;
  int m_nProgressPos = 0;
  HANDLE m_hBurner = nullptr;
};
