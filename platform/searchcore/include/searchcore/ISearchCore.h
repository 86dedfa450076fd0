// ISearchCore: the search core library the program drives. One object per
// run reads the recordings (local recorder disk, backup media or a restored
// KUBANK store, remote recorder), decodes video and audio, keeps the playback
// clock and reports to the main window only by posting messages to the window
// given to its constructor.
//
// Every method is called on the UI thread and answers synchronously; requests
// that say so are answered later by a posted message. The core's threads
// fill the frame table, the audio staging buffer, the public fields and the
// per-camera OSDData records before they post, so a handler reads them
// without locks while it handles the message. Every method is virtual so a
// test can stand a fake in for the core (platform/searchcore/fake).
//
// Calls the program makes before BeginSearch (CancelLoading, SetPlaybackMode,
// ResetAgent, EndSaveVideo, SetLoadDrive, SetNetwork, ClearDateList) are
// accepted and do nothing harmful. Exports the core does not serve are
// answered with the error notice (kMsgError) the program already handles.
//
// Queries (BeginQuery .. EndQuery) run through the play modes: 12 and 17
// answer with the first picture of a visible camera at or after the time,
// 8 with the next one, each as kMsgSingleImage (w 1, l camera) once frame
// table entry 0 and the camera's OSDData are filled (w 0: no picture
// left); with setDecode(false) only the OSDData is filled. With
// m_bTextInQuery, 20 and 18 answer with the next transaction of a visible
// camera as kMsgTextInItem (w 1, l camera), its block, time and frame in
// the camera's OSDData (w 0: none left). The transactions are those of the
// whole source, every day of it, as a recorder searches them, whichever day
// is loaded: 20 from any time, 18 on across midnight; the program ends the
// search where its period ends. A remote source's are those of its loaded
// day. 22 with (s << 11) + c takes the
// s-th transaction of frame value c (its millisecond) in the second:
// during a query its camera's picture, then the transaction; otherwise
// play goes on from it. BeginQueryImage makes the next picture delivered,
// in or out of query mode, a kMsgSingleImage; EndQueryImage takes that
// back.
//
// Readings taken where the program's uses of the core differ:
// - kMsgProgress (+991) carries a progress position in wParam (the main
//   window's handler moves its bar to it); an operation that ends posts it
//   with the step count announced by kMsgBusy (+990). It is not an idle
//   notice of its own.
// - kMsgClipFileReady (+118) is posted by the program's own pre-allocation
//   thread when the output file has its full size; the core never posts it.
//   kMsgTextInRedraw (+114) is posted by the core when a shown transaction
//   must be redrawn.
// - ReqRecTimeInfo(time) returns true when the request for the day holding
//   the time was accepted; kMsgDayReady (+102) follows once that day is
//   loaded (at once when it is loaded already). false: refused, nothing
//   follows.
// - The day map's audio row is the 1440 bytes at 1440 x 32 (kDayMapAudioRow),
//   whatever the program's camera count; rows of cameras the recorder does
//   not have stay zero.
// - m_nSourceType and m_nRemoteType are int32 source numbers: m_nSourceType
//   is the open source (kSourceNone, kSourceLocal, kSourceBackup or
//   kSourceRemote), m_nRemoteType and m_nLocalType hold the numbers of the
//   remote and the local source, so "m_nSourceType == m_nRemoteType" is the
//   remote-source test. They are never pointers.
// - SetLoadDrive(localDrive, backupDrive): two drive texts (a letter, with
//   or without a colon); a restored store is opened by passing its drive as
//   the backup drive.
// - deleteSection takes 32 camera flags as bytes (non-zero = camera chosen).
// - getCurWidthHeight always takes a resolution code; a code without an
//   entry leaves the caller's values (the display starts them at 640 x 480).
// - The audio staging buffer belongs to the audio output object, which hands
//   it over at BeginSearch; the core only writes blocks into it.
// - The text-in switch is one byte, m_bTextInQuery, written at start-up, by
//   the queries and by the exports.
// - The two busy flags are m_bQueryMode (query or video save) and
//   m_bClipCopy (clip copy); the "core busy" and "core state" bytes some
//   callers test are these two.
// - The per-camera transaction arrays the display keeps (current and shown)
//   are the program's; the core only fills each camera's text-in block.
// - Records carry named fields and bounded handles, never 32-bit offsets or
//   raw pointers into the 32-bit layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "afxtempl.h"
#include "searchcore/IInxData.h"
#include "searchcore/Resolution.h"
#include "searchcore/SharedLong.h"
#include "searchcore/Transaction.h"
#include "win32/types.h"
#include "win32/user.h"

namespace searchcore::net {
class RecorderLink;
enum class LinkError;
}
namespace searchcore::store {
class BankStore;
}

namespace searchcore {

// ---- Messages the core posts to the main window (WM_USER + n) ---------------
constexpr UINT kMsgError = WM_USER + 100;          // w: number for format texts, l: signed error code
constexpr UINT kMsgDatesReady = WM_USER + 101;     // m_recDates filled
constexpr UINT kMsgDayReady = WM_USER + 102;       // m_dayMap, titles filled
constexpr UINT kMsgSingleImage = WM_USER + 103;    // w 1: an image came; else end of pass
constexpr UINT kMsgImageReady = WM_USER + 104;     // w 3 step forward, 4 step back, else 0; l camera
constexpr UINT kMsgAudioBlock = WM_USER + 105;     // l > 1000: a new run (restart output)
constexpr UINT kMsgStatus = WM_USER + 106;         // w CoreStatus 0..4, before the work it names
constexpr UINT kMsgPlaybackEnd = WM_USER + 107;    // w 0 end form, else stop form; end form l 0: blank
constexpr UINT kMsgExportAudio = WM_USER + 108;    // w 1: an audio block is staged
constexpr UINT kMsgClipVideo = WM_USER + 109;      // w 1 frame, 2 end, other error
constexpr UINT kMsgClipAudio = WM_USER + 110;      // w 1 block, other end
constexpr UINT kMsgBankSpace = WM_USER + 111;      // w 0: no result
constexpr UINT kMsgTextInItem = WM_USER + 112;     // w 1: a transaction; l camera
constexpr UINT kMsgClipTextIn = WM_USER + 113;     // w 1 available, other end; l camera
constexpr UINT kMsgTextInRedraw = WM_USER + 114;   // w 1: reload the camera's transaction first
constexpr UINT kMsgClipFileReady = WM_USER + 118;  // posted by the program's pre-allocation thread
constexpr UINT kMsgRemoteScope = WM_USER + 119;
constexpr UINT kMsgRemoteAskSize = WM_USER + 120;
constexpr UINT kMsgRemoteSize = WM_USER + 121;
constexpr UINT kMsgRemoteData = WM_USER + 122;
constexpr UINT kMsgRemoteEnded = WM_USER + 123;
constexpr UINT kMsgAbort = WM_USER + 124;  // the core cut a running request off; kMsgPlaybackEnd follows
constexpr UINT kMsgBusy = WM_USER + 990;      // w step count
constexpr UINT kMsgProgress = WM_USER + 991;  // w position
constexpr UINT kMsgEventTitle = WM_USER + 1992;
constexpr UINT kMsgOverlayReset = WM_USER + 2002;
constexpr UINT kMsgLocalDatesWanted = WM_USER + 2004;

// Codes carried by kMsgError's lParam, chosen from those the main window has
// texts for (the text it shows is given); wParam carries the code too, which
// the general text shows as its number.
enum ErrorCode : LONG {
  kErrNone = 0,
  kErrStoreMissing = -10,    // no KTBANK / KUBANK store: "No recorded video can be read from this source"
  kErrSysinfoDamaged = -11,  // "sysinfo" unreadable: the same, with " (Sysinfo)"
  kErrStoreDamaged = -12,    // "diskinfo" missing, truncated or zeroed: the same, with " (Diskinfo)"
  kErrNotReady = 5,          // BeginSearch or an open source needed first: "The recorder's storage is not ready."
  kErrBankUnreadable = 15,   // no bank could be read: "The recording data is damaged."
  kErrNoData = 16,           // nothing at the requested time: "No recording was found at the chosen time."
  kErrDecoder = 17,          // the video decoder failed: "The video cannot be decoded."
  kErrRemoteNoClips = 14,    // the recorder cannot build clips: the program copies locally
  kErrNotAvailable = 26,     // not served by this source: "The search failed (error 26)."
  // The remote source's failures, each with the program's text for it:
  kErrRemoteLoginRefused = 11,  // unknown id or wrong password: "The user name or password is wrong."
  kErrRemoteAnonymous = 10,     // the recorder wants a login: "The recorder refused the login."
  kErrRemoteLost = 13,          // the connection broke: "The network connection was lost."
  kErrRemoteVersion = 21,       // no protocol version in common: "The recorder's version is not supported."
  kErrRemoteTimedOut = 22,      // no answer in time: "The connection timed out."
  kErrRemoteUnreachable = 24,   // nothing answers at the address: "The network transfer failed (code 1)."
  kErrRemoteModem = 25,         // modem connections are not served: "The modem connection failed."
  kErrRemoteRefused = 35,       // the recorder ended the session: "The recorder has closed the connection."
};

// kMsgStatus's wParam: what the core is busy with (the main window shows a
// text for each in its working window; status 0 also releases the local
// dates it holds for the recorder's programs). Posted on the UI thread
// before the answer of the work it names: 0 when ReqRecDates starts
// opening a store (after kMsgBusy, ahead of kMsgProgress and the answer), 1 when
// a play-from-a-time mode (10, 11, 12, 14, 17, 22) starts, 2 when
// ReqRecTimeInfo loads a day (ahead of kMsgDayReady). 3 and 4 are the
// remote source's.
enum CoreStatus : WPARAM {
  kStatusReadingSource = 0,  // a source opens: its recording information is read (ReqRecDates)
  kStatusSearching = 1,      // a play-from-a-time request looks for its pictures
  kStatusLoadingDay = 2,     // a day is loaded (ReqRecTimeInfo, before kMsgDayReady)
  kStatusConnecting = 3,     // the remote source connects
  kStatusWaitingRecorder = 4,  // the remote source waits for the recorder's answer
};

// kMsgAbort is posted when a running request is cut off by the core itself
// (its store can no longer be read); kMsgPlaybackEnd (0, 0) follows at
// once, which the main window turns into one error report. Requests the
// program replaces or ends itself post no abort.

// ---- Play modes (SetPlaybackMode's first argument) ----------------------------
enum PlayMode : int {
  kModeRewind = 0,
  kModeBack = 1,
  kModeStop = 2,
  kModePlay = 3,
  kModeFastForward = 4,
  kModeFirst = 5,
  kModePrevious = 6,
  kModeNext = 8,
  kModeLast = 9,
  kModePlayCursor = 10,
  kModePlayCursor59 = 11,
  kModePlayFrom = 12,
  kModeTimeLapse = 14,
  kModeExportNext = 15,
  kModeExportSplit = 16,
  kModeExplicitTime = 17,
  kModeTextInNext = 18,
  kModeTextInFrom = 19,
  kModeTextInQuery = 20,
  kModeTextInResult = 22,
};

// ReqRecDates kinds.
enum DateSource : int { kDatesLocal = 0, kDatesNetwork = 1, kDatesBackup = 2, kDatesRemoteBackup = 3 };

// Source numbers of m_nSourceType / m_nLocalType / m_nRemoteType.
enum SourceType : LONG { kSourceNone = 0, kSourceLocal = 1, kSourceBackup = 2, kSourceRemote = 3 };

constexpr int kMaxCameras = 32;
constexpr int kTitleBytes = 40;  // GetCamLocation / GetSensorLocation / GetTitle buffers

// ---- Day map ------------------------------------------------------------------
constexpr std::size_t kDayMapRowBytes = 1440;  // one signed byte per minute
constexpr std::size_t kDayMapRows = 48;
constexpr std::size_t kDayMapBytes = kDayMapRowBytes * kDayMapRows;  // 69,120
constexpr std::size_t kDayMapAudioRow = 32;
constexpr std::size_t kDayMapTimeLapseRowBytes = 3600;  // time-lapse edition: one byte per position
static_assert(kDayMapBytes == 0x10E00);

// ---- Frame table and staging buffer --------------------------------------------
// The display's four picture pointers: entries 0-2 hold kFrameEntryBytes,
// entry 3 kZoomEntryBytes; pictures are YV12 (Y, then V, then U planes).
constexpr int kFrameTableEntries = 4;
constexpr std::size_t kZoomEntryBytes = 6912000;
constexpr std::size_t kAudioStagingBytes = 32000;

// ---- On-screen data -----------------------------------------------------------
// Flag word bits.
constexpr DWORD kOsdNumberMask = 0x000FFFFF;  // event number (payload size in clip records)
constexpr DWORD kOsdMarkI = 1u << 21;
constexpr DWORD kOsdMarkV1 = 1u << 22;
constexpr DWORD kOsdMarkV2 = 1u << 23;
constexpr DWORD kOsdMarkV3 = 1u << 24;
constexpr DWORD kOsdMarkO = 1u << 29;
constexpr DWORD kOsdCameraHigh = 1u << 31;  // camera + 16
// Status byte bits.
constexpr BYTE kOsdStatusT = 0x10;
constexpr BYTE kOsdStatusS = 0x40;
constexpr BYTE kOsdStatusM = 0x80;

// A text-in block held by the core: the 40-byte transaction header as stored
// (ten little-endian words), then the event data. `bytes` is null when the
// record has no block; `size` bounds every read of it.
struct TextInBlock {
  const BYTE* bytes = nullptr;
  DWORD size = 0;

  bool valid() const { return bytes != nullptr && size >= TransactionHeader::kBytes; }
  // The header read field by field; a default header when not valid().
  TransactionHeader header() const;
  // The event data after the header and its length.
  const BYTE* events() const { return valid() ? bytes + TransactionHeader::kBytes : nullptr; }
  DWORD eventBytes() const { return valid() ? size - TransactionHeader::kBytes : 0; }
  // Loads the block into `t` (header, events bounded by the block); clears
  // `t` when not valid().
  void LoadInto(Transaction& t) const;
};

// The video-analytics marks of a record: two counted linked lists. Each node
// holds one element as 32-bit words: a line is ten words (5..8 the end
// points x1, y1, x2, y2 in a 640 x 480 space, the low byte of 9 the
// direction, 0 = both ways), a box four or more (left, top, right, bottom in
// the same space). A reader walks at most `count` nodes and stops at the
// list's end when it is shorter than its count.
struct OsdMarkNode {
  const OsdMarkNode* next = nullptr;
  const OsdMarkNode* previous = nullptr;
  const LONG* element = nullptr;
  DWORD words = 0;  // 32-bit words at element
};
struct OsdMarkList {
  const OsdMarkNode* head = nullptr;
  LONG count = 0;
};

// The record of one camera's last image. Owned by the core: a handler reads it
// during one message and keeps no pointer.
struct OSDData {
  LONG time = 0;        // frame time, seconds since 1970; <= 0: no on-screen text
  DWORD flags = 0;      // kOsd* bits
  BYTE resolution = 0;  // low 7 bits: resolution code
  BYTE camera = 0;      // high 4 bits: camera 0..15 (+16 by kOsdCameraHigh)
  BYTE status = 0;      // kOsdStatus* bits (low nibble: kind in clip records)
  BYTE subSecond = 0;   // ms / 4 (0..249)
  TextInBlock textIn;   // the camera's current transaction
  LONG timeLapsePosition = 0;
  char cameraTitle[36] = {};  // NUL-terminated
  LONG textInTime = 0;
  DWORD textInFlags = 0;      // low 20 bits != 0: block valid; bit 31: text-in camera + 16
  BYTE textInCamera = 0;      // high nibble
  BYTE textInSubSecond = 0;   // ms / 4
  LONG width = 0;             // 0 = not given; both non-zero replace the code's size
  LONG height = 0;
  BYTE crop = 0;              // != 0: a 704-wide picture of >= 480 lines is shown from line 2 to h-2
  OsdMarkList lines;          // analytics lines (owned by the core, valid while the record is)
  OsdMarkList boxes;          // analytics object boxes

  int cameraIndex() const { return (camera >> 4) + ((flags & kOsdCameraHigh) ? 16 : 0); }
  int resolutionCode() const { return resolution & 0x7F; }
  int textInCameraIndex() const { return (textInCamera >> 4) + ((textInFlags & kOsdCameraHigh) ? 16 : 0); }
  bool hasTextIn() const { return (textInFlags & kOsdNumberMask) != 0 && textIn.valid(); }
  // The picture's size: width/height when both are given, else the code's.
  bool pictureSize(int& w, int& h) const;
};

}  // namespace searchcore

class ISearchCore {
 public:
  using OSDData = searchcore::OSDData;

  explicit ISearchCore(HWND hMain);
  virtual ~ISearchCore();
  ISearchCore(const ISearchCore&) = delete;
  ISearchCore& operator=(const ISearchCore&) = delete;

  // ---- Lifecycle --------------------------------------------------------------
  virtual void setVideoType(int signalFormat);
  virtual int getVideoType();
  // frameTable: the display's kFrameTableEntries picture pointers;
  // audioStaging: the audio output's kAudioStagingBytes buffer;
  // decoderThreads: 0 counts as 1.
  virtual void BeginSearch(BYTE** frameTable, BYTE* audioStaging, int decoderThreads);
  // Returns when every thread of the core has ended.
  virtual void EndSearch();

  // ---- Sources -------------------------------------------------------------------
  virtual void setAvailableCamera(const BYTE permitted[searchcore::kMaxCameras]);
  virtual void SetLoadDrive(const char* localDrive, const char* backupDrive);
  virtual void SetNetwork(bool lan, const char* addressOrPhone, int port, int hostKind, int flags);
  virtual bool IsGuardUseModem();
  virtual bool ReqRecDates(int kind, LONG arg);
  virtual bool ReqRecTimeInfo(LONG time);
  virtual bool ReqRecTimeInfo(int kind, const char* job);
  virtual void ClearDateList();
  virtual void GetLocalRecDates(CList<LONG, LONG>& dates);
  virtual void ResetAgent(bool flag);
  virtual void CancelLoading(bool flag);

  // ---- Playback ------------------------------------------------------------------
  virtual void SetPlaybackMode(int mode, LONG time, int arg, bool flag, bool final = false);
  virtual int GetPlaybackMode();
  virtual bool IsPlaying();
  virtual bool IsBusy();
  virtual bool canGoto();
  virtual void setSkip(int skip);
  virtual void setPlayAllFrame(bool all);
  virtual void setDecode(bool decode);
  virtual void SetAudioOn(bool on);
  virtual void VisibleOnCam(int camera);
  virtual void VisibleOffCam(int camera);
  // 32 flags, entry i != 0: camera i visible (a camera setAvailableCamera
  // withheld never is). Owned by the core.
  virtual const BYTE* GetVisibleCam();
  virtual int FindLastRecCam(int* position);
  virtual LONG GetLastRecTime();
  // The banks of m_szDamagedBanks that may have held recordings of
  // [from, to] (local times as seconds since 1970), in the same form; empty
  // when none.
  virtual CString DamagedBanksBetween(LONG from, LONG to);

  // ---- Per camera ------------------------------------------------------------------
  // The camera's record of its last image, or null (camera out of range or no
  // image yet). The flag is not used.
  virtual OSDData* GetOSDData(int camera, bool flag = false);
  // Writes the picture size of a resolution code; codes without an entry leave
  // the caller's values. Returns true when the code has an entry.
  virtual bool getCurWidthHeight(int& width, int& height, int code);
  // NUL-terminated titles of at most 39 characters in 40-byte buffers.
  virtual void GetCamLocation(int camera, char text[searchcore::kTitleBytes]);
  virtual void GetSensorLocation(int sensor, char text[searchcore::kTitleBytes]);
  virtual void GetTitle(char text[searchcore::kTitleBytes]);
  // First and last recorded time of the camera; (0, 0) only when it has no
  // recordings. A camera excluded by setAvailableCamera still gets its real
  // period: the program deletes bookmarks that lie outside a camera's period
  // when it loads them, and must not lose those of cameras the current user
  // may not see.
  virtual void GetRecordingPeriod(LONG* start, LONG* end, int camera);
  virtual bool isTamsaCard();
  virtual bool isTamsaData();
  virtual int getAudioSamplesPerSec();
  virtual int getAudioBitsPerSample();

  // ---- Queries and exports ------------------------------------------------------------
  virtual void BeginQuery();
  virtual void EndQuery(LONG time);
  virtual void BeginQueryImage();
  virtual void EndQueryImage();
  virtual void BeginSaveVideo();
  virtual void EndSaveVideo();
  virtual void BeginClipCopy();
  virtual void EndClipCopy();
  virtual bool ReqBankSpace(LONG begin, LONG end);
  virtual void GetBankSpaceResult(std::uint32_t* frames, std::uint64_t* videoBytes, std::uint32_t* audioBlocks, std::uint64_t* unused1,
                                  std::int32_t* firstTime, std::int32_t* unused2);
  virtual int deleteSection(const BYTE cameraFlags[searchcore::kMaxCameras], LONG from, LONG to);

  // ---- Remote clip copy (answers in the caller's 1 MiB area) ------------------------------
  // The open remote recorder builds the clip; each request runs on a
  // worker thread of its own, one at a time, which writes the recorder's
  // answer into the area (layouts in searchcore/net/clip_area.h) and then
  // posts: ReqClipCopyScopeList +119; ReqClipCopyMeasureSize +120 while the
  // recorder measures, else +121; ReqClipCopySize +121; ReqClipCopyData
  // +122; ReqClipCopyCancel +123, whatever became of the session.
  // ReqClipCopyPassword sends only the MD5 digest of the text and is not
  // answered. A recorder that does not build clips, or no remote source,
  // gives kMsgError with kErrRemoteNoClips; a broken session the remote
  // source's codes.
  static constexpr std::size_t kRemoteAreaBytes = 1048576;
  virtual void ReqClipCopyScopeList(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd, std::uint32_t cameraMask);
  virtual void ReqClipCopyMeasureSize(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd, std::uint32_t freeBytes,
                                      BYTE textIn);
  virtual void ReqClipCopySize(BYTE* area);
  virtual void ReqClipCopyPassword(BYTE* area, BYTE one, const char* password);
  virtual void ReqClipCopyData(BYTE* area, BYTE first);
  virtual void ReqClipCopyCancel(BYTE* area);

  // ---- The frame record the audio road and the exports read -------------------------------
  // What m_pCurReader points to: the reader's current frame.
  struct ReaderFrame {
    BYTE kind = 0;               // low 4 bits: frame kind (13 = 16 kHz audio); 0x20: title from the core
    const BYTE* data = nullptr;  // the frame's payload (audio: u16 0x1D15, u16 0xFFFF, "PEMB" at 8)
    DWORD size = 0;              // bytes at data
    BYTE audioRestart = 0;       // written 1 by the program: restart the audio run
    char cameraTitle[16] = {};   // title of the frame's camera when kind has 0x20
  };

  // ---- Public fields read or written in place ---------------------------------------------
  HWND m_hMainWnd;
  LONG m_nCurrentCamera = -1;          // camera of the image delivered last; -1 none
  CList<LONG, LONG> m_recDates;        // local starts of the recorded days, ascending
  // The banks of the open source left out for a damaged index ("00003",
  // or a bank file's name), comma-separated; empty when none. Filled with
  // m_recDates before kMsgDatesReady.
  CString m_szDamagedBanks;
  signed char m_dayMap[searchcore::kDayMapBytes] = {};
  LONG m_loadedDay = 0;
  bool m_bQueryMode = false;           // query or video save running
  bool m_bClipCopy = false;            // clip copy running
  BYTE m_bTextInQuery = 0;             // w: 1 = deliver text-in transactions (+112)
  char m_textInArea[128] = {};         // w: cleared before every source opening
  BYTE m_bTextInAreaQuery = 0;         // w: the text-in area's query flag
  BYTE m_bEventNotice = 1;             // 0: event notices are ignored
  LONG m_nSourceType = searchcore::kSourceNone;
  LONG m_nLocalType = searchcore::kSourceLocal;
  LONG m_nRemoteType = searchcore::kSourceRemote;
  // w: ms between pictures, 0..2047, written by the UI while the player
  // thread reads it (every access atomic; written and read as a LONG).
  searchcore::SharedLong m_nFrameDelay = 0;
  LONG m_nSkip = 0;                    // current frame skip (changed through setSkip)
  BYTE m_bPortKind = 0;                // w: 1 with port 10019, 0 with 9763
  BYTE m_bManyChannelAudio = 0;        // w: registry "NumAudio" >= 16
  ReaderFrame* m_pCurReader = nullptr; // current reader's frame; null when no source is open
  ReaderFrame* m_pNetworkReader = nullptr;
  IInxData* m_pCurIndex = nullptr;     // record of the audio block being exported
  IInxData* m_pClipVideo = nullptr;    // pending frame of a local clip copy
  IInxData* m_pClipAudio = nullptr;    // pending audio block of a local clip copy
  LONG m_camImageTime[searchcore::kMaxCameras] = {};  // per camera: time of its current image
  char m_timeLapseText[9] = {};        // time-lapse edition clock text (8 shown); empty otherwise
  char m_szUserId[17] = {};            // w before SetNetwork
  char m_szPassword[17] = {};
  char m_szPasswordDigest[65] = {};
  BYTE m_bLoginProtocol = 0;           // w: 1 = use the three login texts

 protected:
  // Posts a message to the main window (false when the window is gone).
  bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // The answer to a request this core does not serve: kMsgError with `code`,
  // posted only between BeginSearch and EndSearch (before that, calls are
  // accepted silently).
  bool PostNotServed(LONG code = searchcore::kErrNotAvailable);
  // Removes the end notices of earlier requests still waiting in the main
  // window's queue (called on its thread, once those requests are ended).
  void DropEndsOfEarlierRequests();
  // ReqRecDates for the network kinds (1, 3): the remote source, opened with
  // the network settings and login fields as they are at this call.
  bool ReqRemoteRecDates(int kind, LONG arg);
  // Ends an open remote source's session (nothing when none is open).
  void dropRemoteSource();
  // The open remote source's link and its source number (null: none).
  std::shared_ptr<searchcore::net::RecorderLink> RemoteClipLink(std::uint8_t* source) const;
  // The remote clip copy's worker (SearchCore_remote.cpp); released by
  // EndSearch after the remote session has been closed.
  class RemoteClipWorker;
  RemoteClipWorker* m_pRemoteClip = nullptr;
  void ReleaseRemoteClip();
  // Runs `job` on the worker with the open remote source's link; false
  // (nothing run) without one.
  bool RunRemoteClip(std::function<void(searchcore::net::RecorderLink& link, std::uint8_t source)> job);
  void PostRemoteClipFailure(searchcore::net::LinkError e);

  // The playback engine's state; created and released by the playback side
  // (EndSearch releases it; the destructor calls EndSearch).
  class PlaybackEngine;
  PlaybackEngine* m_pEngine = nullptr;

  int m_nVideoType = 0;
  int m_nPlaybackMode = searchcore::kModeStop;
  int m_nDecoderThreads = 1;
  bool m_bStarted = false;  // between BeginSearch and EndSearch
  bool m_bPlayAllFrame = true;
  bool m_bDecode = true;
  bool m_bAudioOn = false;
  BYTE** m_pFrameTable = nullptr;
  BYTE* m_pAudioStaging = nullptr;
  BYTE m_permitted[searchcore::kMaxCameras];
  BYTE m_visible[searchcore::kMaxCameras];  // asked for; shown only when also permitted
  BYTE m_shown[searchcore::kMaxCameras] = {};  // GetVisibleCam's answer
  OSDData m_osd[searchcore::kMaxCameras];
  bool m_osdFilled[searchcore::kMaxCameras] = {};
  bool m_bQueryImage = false;
  char m_localDrive[8] = {};
  char m_backupDrive[8] = {};
  bool m_bNetworkLan = true;
  char m_networkAddress[256] = {};
  int m_nNetworkPort = 0;
  int m_nNetworkHostKind = 0;
  int m_nNetworkFlags = 0;

  // ---- Local clip copy (SearchCore_clip.cpp) ---------------------------------------------
  // Between BeginClipCopy and EndClipCopy the play modes serve the clip
  // copy, one notice per request, the record filled before it is posted:
  //   12 (time) first picture of a visible camera at or after the time,
  //    8 the next one: m_pClipVideo, kMsgClipVideo (1; 2 when none is left);
  //   16 (time) first audio block at or after the time, 15 the next one:
  //      m_pClipAudio, kMsgClipAudio (1; 0 when none is left);
  //   19 (time) first text-in transaction at or after the time, 18 the next
  //      one: the camera's OSDData text-in block, kMsgClipTextIn (1, camera;
  //      0 when none is left).
  // Only visible cameras are delivered. Pictures come as tagged blocks (the
  // 16-byte "PEMB" head with an 8-byte extension holding the width and the
  // height as two 32-bit words, then the H.264 access unit); every picture
  // record carries size code 99. An audio block of the store (one second of
  // G.726) comes as two tagged blocks of half a second, each 16 head bytes
  // and 2000 32-bit words of 16-bit PCM at 8000 Hz, the second at 500 ms.
  // Frames the store finds damaged, and text-in blocks whose events overrun
  // the block, are skipped. ReqBankSpace counts the same items of [begin,
  // end] over the cameras visible at the call and posts kMsgBankSpace (1);
  // it refuses (false) without an open source. A remote source is served
  // the same on the remote clip worker: ReqBankSpace reads the range's
  // index from the recorder (kMsgBankSpace 0 when the session fails) and
  // the modes take their frames from it; a session that breaks during the
  // copy ends the pictures with kMsgClipVideo (0).
 public:
  struct ClipPayload {
    const BYTE* data = nullptr;  // the payload the record's size field counts
    DWORD size = 0;
    char cameraTitle[17] = {};   // the title recorded for the frame's camera (16 characters)
  };
  ClipPayload m_clipVideoPayload;  // with m_pClipVideo
  ClipPayload m_clipAudioPayload;  // with m_pClipAudio

 protected:
  class ClipCopyState;
  ClipCopyState* m_pClipState = nullptr;
  std::uint32_t m_bankFrames = 0, m_bankAudioBlocks = 0;
  std::uint64_t m_bankVideoBytes = 0;
  std::int32_t m_bankFirstTime = 0;
  // Serves a play mode of the clip copy; false when the mode is not one.
  bool ServeClipCopyMode(int mode, LONG time);
  // Hands over the next item of `st` (null: none left) and posts its notice.
  void DeliverClipItem(ClipCopyState* st, int mode, LONG time, const BYTE* shown);
  // ReqBankSpace of a remote source: on the remote clip worker.
  bool ReqRemoteBankSpace(LONG begin, LONG end);
  // Waits for the remote clip worker's request to end.
  void WaitRemoteClip();
  void ReleaseClipCopy();
  // The open local or backup store (null: none, or a remote source).
  std::shared_ptr<const searchcore::store::BankStore> ClipCopyStore() const;

  // ---- Video save and section deletion (SearchCore_export.cpp, SearchCore_delete.cpp) ----
  // Between BeginSaveVideo and EndSaveVideo the core is in query mode, so 12
  // (time) and 8 answer with single images (kMsgSingleImage, frame table
  // entry 0 and the camera's OSDData filled first; w 0 when none is left),
  // and the audio modes serve the save: 16 (time) the first second of audio
  // at or after the time, 15 the next one, each as kMsgExportAudio (1) with
  // the block staged and m_pCurIndex holding its record time (0 when no
  // audio is left). The camera is the one of the last picture; the first
  // audio request of a save starts at that picture's time.
  bool m_bSaveVideo = false;
  bool m_bExportAudioFresh = false;
  IInxData m_exportAudioRecord;
  void ServeExportAudio(int mode, LONG time);
};

// The one core of a run, created by the main window.
extern ISearchCore* g_pSearchCore;
