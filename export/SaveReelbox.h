// The clip writer: everything that goes into a self-playing clip file. A
// clip file is the player program "Reelbox.exe" followed by a small storage
// in the recorder's own format (clip header, password digest, frames, audio,
// text-in). The clip copy drives the writer through two passes over one
// time range: a measuring pass that only adds up the sizes of what it would
// store, then, once the output file has been created at its full measured
// size on a worker thread, a writing pass into that file.
//
// One object serves the whole run of the program (the Save command keeps it
// in a function-local static); Reset returns it to idle between clip copies
// and parts. Everything runs on the main window's thread except the
// pre-allocation and burner threads, which hand back only by posted
// messages.
//
// Messages posted to the main window (m_hMainWnd):
//   WM_USER+118 (0, 0)  the output file has its full size;
//   WM_USER+19  (0, 0)  the pre-allocation was cancelled or failed;
//   WM_USER+19  (0, 2)  the burner program has ended: the main window
//                        decides (ContinueAfterBurn) whether the next part
//                        starts or the copy ends;
//   WM_USER+9490 (5, 0) the burner program could not be started.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <vector>

#include "ClipBuilder.h"
#include "export/ClipCopyDlg.h"
#include "program_base/BurnerMessages.h"
#include "program_base/MainWindowMessages.h"
#include "searchcore/ISearchCore.h"
#include "orno/bank_pool.h"
#include "orno/clip_copy_storage.h"
#include "orno/clip_sizes.h"
#include "orno/recording_writer.h"
#include "orno/records.h"
#include "orno/storage_set.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/Transaction.h"

// True for the frame kinds that open a group of pictures in the clip
// storage's sense: 1, 7, 8 and 13.
bool IsKeyFrameKind(int kind);

class CSaveReelbox {
 public:
  static constexpr UINT kMsgNextPart = WM_CLIP_COPY_START;
  static constexpr UINT kMsgStop = WM_CLIP_COPY_BURN;
  static constexpr UINT kMsgFileReady = searchcore::kMsgClipFileReady;
  static constexpr UINT kMsgBurnerStatus = burner::kMsgStatus;
  // lParam of kMsgStop when the burner program has ended.
  static constexpr LPARAM kStopBurnerEnded = 2;
  static constexpr int kBurnerStatusNotStarted = 5;

  static constexpr std::uint32_t kBlock = 65536;
  static constexpr std::uint32_t kTextHeader = clipbuild::FrameConverter::kTextHeader;
  static constexpr std::uint32_t kTextPayload = clipbuild::FrameConverter::kTextPayload;
  static constexpr std::uint32_t kTextFrameMin = clipbuild::FrameConverter::kTextFrameMin;
  static constexpr std::uint32_t kTextFrameMax = clipbuild::FrameConverter::kTextFrameMax;
  static constexpr std::uint32_t kUntaggedAudio = clipbuild::FrameConverter::kUntaggedAudio;
  static constexpr std::uint32_t kAudioWords = clipbuild::FrameConverter::kAudioWords;
  static constexpr std::uint32_t kEventText = 1024;
  static constexpr std::uint64_t kSystemDriveReserve = 0x86400000ull;  // 2148 MiB stay free on C:

  CSaveReelbox();
  virtual ~CSaveReelbox();
  CSaveReelbox(const CSaveReelbox&) = delete;
  CSaveReelbox& operator=(const CSaveReelbox&) = delete;

  // The Save command hands over its clip copy dialog before it runs and
  // takes it back (null) when the dialog has ended; the main window to post
  // to is taken at the same time.
  void SetDialog(CSaveReelboxDlg* dialog, HWND mainWnd);

  // ---- clip file ------------------------------------------------------------
  void SetPassword(bool enabled, const char* text);
  bool Begin();
  std::uint64_t FinishMeasuring();
  bool StartPreallocate();
  bool WriteClipHeader();
  void CopyPlayerProgram();
  void Finish();
  void Abort();
  void Reset();
  void DetachAndClose();
  CString GetFileName() const { return m_strFileName; }
  CString GetDiscFileName() const { return m_strDiscFileName; }
  static DWORD* CurrentPackedTime(DWORD* out);

  // ---- items ----------------------------------------------------------------
  // The core's frame record and the payload it holds for it.
  bool ConvertFrame(const IInxData& frame, const ISearchCore::ClipPayload& payload, Orno::FrameRecord& record);
  bool WriteFrame(IInxData& frame, const ISearchCore::ClipPayload& payload, bool once);
  bool WriteTransaction(Transaction& source, int camera);
  void WriteEventData();
  void AddTransactionCamera(int camera);
  void SetCameraTitle(BYTE camera, const char* title);
  std::uint64_t GetFreeSpace() const;
  // MB a part stays below its size limit: room for the disc's own data when
  // burning, else one.
  static int PartReserveMB(bool burn) { return burn ? 100 : 1; }
  std::int32_t GetUsableSpace() const;
  bool IsKeyFrameSeen(int camera) const { return camera >= 0 && camera < 32 && m_bKeyFrameSeen[camera]; }
  void SetKeyFrameSeen(int camera) {
    if (camera >= 0 && camera < 32) m_bKeyFrameSeen[camera] = true;
  }
  bool TakeAudioRequest() { return Take(m_bAudioRequestPending); }
  bool TakeTextInRequest() { return Take(m_bTextInRequestPending); }
  bool HasMoreParts() const { return m_bMoreParts; }
  void StartBurner();

  // ---- burner ---------------------------------------------------------------
  // The burner's statuses: only status 2 with value 0 is a finished disc
  // (m_bBurnDone), cleared when a burn starts (status 0).
  void NoteBurnerStatus(int status, int value);
  // After kStopBurnerEnded: a further part follows and the disc was written.
  bool ContinueAfterBurn() const { return m_bMoreParts && m_bBurnDone; }

  static DWORD WINAPI PreallocateThread(LPVOID writer);
  static DWORD WINAPI BurnerLaunchThread(LPVOID writer);

  // Waits (bounded) for a running pre-allocation thread to end; true when
  // none runs any more.
  bool WaitForPreallocation(DWORD milliseconds);
  // Waits (bounded) for the burner's launch thread to end: it ends after its
  // last notice is posted to the main window. True when none runs.
  bool WaitForBurnerLaunch(DWORD milliseconds);

  Orno::RecordingWriter m_writer;
  CSaveReelboxDlg* m_pDialog = nullptr;
  Orno::ClipCopyFileSizes m_clipSizes;
  Orno::ClipCopyFileSizes m_writtenSizes;
  Orno::FjordDisk* m_pDisk = nullptr;
  Orno::StorageSet m_storageSet;
  CString m_strPlayerPath;
  Orno::ClipCopyStorage m_storage;
  Orno::ClipHeader* m_pHeader = nullptr;
  DWORD m_dwCameraMask = 0;
  DWORD m_dwTextInCameraMask = 0;
  Transaction m_transaction;
  int m_nTextInChannel = 0;
  Orno::RecordKeyRange m_range;
  std::int32_t m_tBegin = 0;
  std::int32_t m_tEnd = 0;
  CString m_strFileName;
  CString m_strDiscFileName;
  bool m_bStartPlayback = true;
  bool m_bWriting = false;
  bool m_bMeasuring = false;
  std::uint32_t m_nVideoFrames = 0;
  std::uint32_t m_nOtherFrames = 0;
  std::uint32_t m_nPlayerSize = 0;
  // Largest total of one part in bytes (0: only the drive's space limits
  // it); set by the clip copy before Begin.
  std::uint64_t m_partLimit = 0;
  bool m_bKeyFrameSeen[32] = {};
  bool m_bAudioRequestPending = true;
  bool m_bTextInRequestPending = true;
  bool m_bAudioSeen = false;
  bool m_bAudioRetried = false;
  bool m_bBurn = false;
  volatile bool m_bBurnDone = false;
  bool m_bMoreParts = false;
  volatile bool m_bBurnerRunning = false;

  // The main window the threads post to.
  HWND m_hMainWnd = nullptr;

 private:
  static bool Take(bool& flag) {
    const bool was = flag;
    flag = false;
    return was;
  }
  void Post(UINT message, WPARAM wParam, LPARAM lParam) const;
  bool FlushTransaction(bool ownTimes);
  void ResetPassState();
  void StartBurnerThread();
  void DeleteOutputFile();
  DWORD RunPreallocation();
  DWORD RunBurner();

  // The items' conversion, with the pass's picture counters.
  clipbuild::FrameConverter m_converter;
  HANDLE m_hPreallocThread = nullptr;
  DWORD m_dwPreallocThreadId = 0;
  HANDLE m_hBurnerThread = nullptr;
  // The output file was created by the pre-allocation: an abort removes it.
  volatile bool m_bFileCreated = false;
  bool m_bPlayerCopied = false;  // the closing record is on the clip
};
