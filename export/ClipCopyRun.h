// The clip copy's run: every step of a clip copy between the clip copy
// dialog's Start and the end of its last part, for the local copy the
// search core streams and for the copy a remote recorder builds.
//
// The local copy (ClipCopyRun.cpp): the start of a copy and of each
// following part (output naming, cameras, password, search limit, the size
// request), the size answer, the two passes through the search core
// (measuring, then writing into the pre-allocated file), the stop, and the
// routines that end a copy. The search core answers every request with
// exactly one posted notice, so one request is outstanding at a time. The
// order of the three streams comes from the shared clip builder
// (clipbuild::Merge).
//
// The remote copy (RemoteClipCopy.cpp): the open remote recorder builds the
// clip file, and the run only names the output, answers the recorder's
// questions through the search core and writes the pieces it receives where
// they belong.
//
// The main window receives the notices and hands each to the step here
// (holding its image lock around the three item steps); what the run needs
// of the window it asks through IClipCopyHost.
#pragma once

#include <afxfile.h>
#include <afxwin.h>

#include <cstdint>
#include <functional>

#include "export/ExportHost.h"
#include "export/SaveReelbox.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/Transaction.h"

class CClipCopyRun {
 public:
  explicit CClipCopyRun(IClipCopyHost& host) : m_host(host) {}
  CClipCopyRun(const CClipCopyRun&) = delete;
  CClipCopyRun& operator=(const CClipCopyRun&) = delete;

  // ---- the steps, one for each notice ----------------------------------------------

  // WM_USER+18: a copy or its next part starts (1: the remote recorder's
  // copy took it).
  LRESULT Start();
  // WM_USER+27 (wParam 1): a size-only run.
  LRESULT Measure(WPARAM wParam);
  // WM_USER+111: the core's bank-space answer.
  LRESULT Space(WPARAM wParam);
  // WM_USER+19: the burner program ended (lParam 2), else a stop.
  LRESULT Burn(WPARAM wParam, LPARAM lParam);
  // The stop (lParam 1: stop the local copy even for a remote source).
  LRESULT Stop(LPARAM lParam);
  // WM_USER+109, +110, +113: one video frame, audio block or text-in
  // transaction of a pass.
  LRESULT Video(WPARAM wParam);
  LRESULT Audio(WPARAM wParam);
  LRESULT TextIn(WPARAM wParam, LPARAM lParam);
  // WM_USER+115: the measuring pass has ended.
  LRESULT Measured();
  // WM_USER+118: the output file has its full size.
  LRESULT FileReady();
  // WM_USER+119 to +123: the steps of a remote recorder's copy.
  LRESULT RemoteScope();
  LRESULT RemoteSizeRequest();
  LRESULT RemoteSize();
  LRESULT RemoteData();
  LRESULT RemoteDone();

  // ---- ending ----------------------------------------------------------------------

  // Ends a copy after a failure or at its end: the remote copy's buffer and
  // file, the run's state, the writer and the dialog.
  void CancelClipCopy();
  // Closes the dialog and shows the clip copy failure with `reason`.
  void ShowClipCopyError(const char* reason);
  void ResetClipCopyItems(bool keepWriter);

  // ---- the Save command's clip branch ----------------------------------------------

  // Before its dialog runs: no audio block has been seen with a camera.
  void BeginSave() { m_bClipAudioTagged = false; }
  // After its dialog has closed: the cameras visible before the copy, and
  // no part pending.
  void EndSave();

  // ---- the passes' steps -----------------------------------------------------------

  int TakeClipTextIn(int camera);
  void WriteClipCopyItem(int time);
  void OnClipWriteRefused();

  // ---- state -----------------------------------------------------------------------

  bool m_bClipWithAudio = false;
  bool m_bClipAudioTagged = false;
  bool m_bClipDiscCut = false;
  bool m_bClipNextPart = false;
  bool m_bClipSavedVisible[32] = {};
  bool m_bClipMeasuring = false;
  bool m_bClipSizeOnly = false;
  bool m_bClipWithTextIn = false;
  bool m_bClipFramePending = false, m_bClipAudioPending = false, m_bClipTextInPending = false;
  bool m_bClipTextInRetried = false;
  bool m_bClipAudioEnded = false, m_bClipTextInEnded = false;
  int32_t m_clipBegin = 0;
  int32_t m_clipEnd = 0;
  int m_nClipPart = 0;
  IInxData* m_pClipFrame = nullptr;
  IInxData* m_pClipAudio = nullptr;
  Transaction m_clipTransaction;
  int32_t m_nClipTextInTaken = 0;
  int32_t m_nClipTextInCamera = 0;
  int32_t m_clipItemTime = 0;
  int32_t m_nClipItemMs = -1;
  uint64_t m_clipFreeSpace = 0;
  int64_t m_clipDiscFreeKB = 0;
  uint32_t m_nClipMeasuredFrames = 0;
  // The recorder's system record; a setting so that tests can point it
  // elsewhere.
  CString m_strClipSysInfoPath = "C:\\KTBank\\sysinfo";
  // Part size limit in MB (a part file stays below 2 GB); tests lower it.
  int m_nClipPartLimitMB = 2043;
  // Text-in repeat memory of the clip copy, reset when a pass starts.
  int32_t m_clipTextInLastId = 0, m_clipTextInLastSeq = -1, m_clipTextInLastCamera = -1;

  // The remote copy: Stop was pressed; the core's answer area, the part's
  // file, the size the recorder announced for it, where the next part
  // begins (packed time) and the first part's name without its ".exe".
  bool m_bRemoteClipStop = false;
  CFile m_remoteClipFile;
  bool m_bRemoteClipFileOpen = false;
  BYTE* m_pClipBuffer = nullptr;
  std::uint32_t m_nRemoteClipSize = 0;
  std::uint32_t m_nextPartBegin = 0;
  CString m_strClipBaseName;
  // Tests answer the output file choice of the local and the remote copy
  // (1 chosen, with the path, from the proposed name) and shorten the
  // burner's settling time.
  std::function<int(const CString& proposed, CString& path)> m_chooseClipFile;
  DWORD m_burnerQuestionDelayMs = 2500;

 private:
  CSaveReelboxDlg* Dialog() const { return m_host.ClipDialog(); }
  CSaveReelbox* Writer() const { return m_host.ClipWriter(); }

  // Local copy steps.
  void StartClipCopyFirstPart();
  void StartClipCopyNextPart();
  bool NameClipOutput(CString& name);
  // A part that goes to a disc is made in `temp` (the writer's file); the
  // disc drive dialog gives where it goes on the disc. False when the dialog
  // was cancelled: the copy has ended.
  bool ChooseClipDisc(const CString& temp, CString& destination);
  CString DefaultClipName() const;
  bool ApplyClipSearchLimit(bool firstPart);
  void SelectClipCameras(BYTE logFlags[32]);
  void TakeClipPassword();
  bool AskBurnerDiscSpace(uint64_t estimate);
  void RequestClipBankSpace();
  void FinishClipPart();
  void ClipMessage(UINT id);
  void ClipMessage(const CString& text);
  bool ClipPerCameraAudio() const;

  // The remote copy's parts of the start, stop and cancel: true when the
  // start or stop was the remote copy's.
  bool StartRemoteClipCopy();
  bool StopRemoteClipCopy(LPARAM lParam);
  void ReleaseRemoteClipCopy();
  void RequestRemoteClipScope();
  std::uint32_t RemoteClipCameraMask() const;
  bool RemoteClipStopped();
  LRESULT FailRemoteClipCopy(UINT textId);
  bool RemoteClipDiscCheck(std::uint32_t size);
  LRESULT StartRemoteClipData(std::uint32_t size);

  IClipCopyHost& m_host;
};
