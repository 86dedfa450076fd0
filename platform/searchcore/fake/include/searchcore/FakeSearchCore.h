// FakeSearchCore: a scriptable ISearchCore for the program's unit tests.
//
// - Every call is recorded with its arguments (numbers in `ints`, texts in
//   `texts`, in argument order), in call order.
// - An answer can be scripted per method, or per method and first argument
//   ("SetPlaybackMode:12" before "SetPlaybackMode"): a list of steps, each
//   applying scripted data (OSDData, a text-in transaction, the date list,
//   the day map, the loaded day, the current camera) and then posting its
//   message to the main window through PostMessage, in order, when the call
//   is made. Data of several steps of one answer that write the same record
//   are all applied at the call: the last wins. A test that needs each
//   message to see its own data delivers steps one by one with Deliver.
// - Any call can be made to fail: methods with a result report failure
//   (false, null, a negative camera, 0 from deleteSection) and post nothing;
//   methods without a result post kMsgError with the failure's code instead of
//   their scripted answer (code 0: post nothing).
// - Results of the state queries (IsBusy, IsPlaying, canGoto, the playback
//   mode, titles, periods) are set directly.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "searchcore/ISearchCore.h"

namespace searchcore {

struct FakeCall {
  std::string method;
  std::vector<long long> ints;
  std::vector<std::string> texts;
};

class FakeSearchCore : public ISearchCore {
 public:
  // One step of a scripted answer: data applied, then message posted (a
  // message of 0 posts nothing).
  struct Step {
    std::function<void(FakeSearchCore&)> apply;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };

  explicit FakeSearchCore(HWND hMain);
  ~FakeSearchCore() override = default;

  // ---- Calls ----------------------------------------------------------------
  const std::vector<FakeCall>& calls() const { return m_calls; }
  std::vector<FakeCall> callsTo(const std::string& method) const;
  int countOf(const std::string& method) const;
  // The method names in call order (handy for order checks).
  std::vector<std::string> callNames() const;
  void clearCalls() { m_calls.clear(); }

  // ---- Scripting ----------------------------------------------------------------
  // `key` is a method name, or "Method:firstArgument".
  void Script(const std::string& key, std::vector<Step> answer);
  void ClearScripts() { m_scripts.clear(); }
  // Applies one step now (its data, then its message).
  void Deliver(const Step& step);
  // Fails every later call of `method` (see above) until Unfail.
  void Fail(const std::string& method, LONG errorCode = kErrNotAvailable);
  void Unfail(const std::string& method) { m_failures.erase(method); }

  // Step makers.
  static Step Message(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  static Step Dates(std::vector<LONG> days);  // fills m_recDates, posts kMsgDatesReady
  // Fills the day map (kDayMapBytes bytes, shorter is zero-filled) and the
  // loaded day, posts kMsgDayReady.
  static Step Day(LONG loadedDay, std::vector<signed char> dayMap);
  // Replaces the camera's whole record (script TextIn after it to give the
  // record a transaction), makes it the current camera, posts
  // kMsgImageReady (wParam as given: 0, 3 or 4; lParam the camera).
  static Step Image(int camera, const OSDData& record, WPARAM wParam = 0);
  // The camera's record gets a text-in block made of the header and events
  // (each event's time = the header's time); posts nothing.
  static Step TextIn(int camera, const TransactionHeader& header, std::vector<std::string> events);
  static Step Error(LONG code, WPARAM number = 0);
  // Copies an audio block into the staging buffer given at BeginSearch (at
  // most kAudioStagingBytes) and posts `message` (kMsgAudioBlock or
  // kMsgExportAudio) with the given parameters.
  static Step Audio(std::vector<BYTE> block, UINT message = kMsgAudioBlock, WPARAM wParam = 0, LPARAM lParam = 0);
  // Copies an answer into the area of the latest ReqClipCopy* call (at most
  // kRemoteAreaBytes) and posts `message`.
  static Step Area(std::vector<BYTE> answer, UINT message);

  // ---- Data and state ------------------------------------------------------------
  void SetOSD(int camera, const OSDData& record);
  void ClearOSD(int camera);
  void SetRecDates(const std::vector<LONG>& days);
  // Marks minutes [from, to) of row `row` with `value`.
  void MarkDayMap(std::size_t row, int fromMinute, int toMinute, signed char value);
  void SetCamTitle(int camera, const std::string& title);
  void SetSensorTitle(int sensor, const std::string& title);
  void SetSiteTitle(const std::string& title) { m_siteTitle = title; }
  void SetRecordingPeriod(int camera, LONG start, LONG end);
  void SetLastRecording(int camera, int position, LONG time);
  // IsBusy answers true for the next `calls` calls, then false.
  void SetBusyFor(int calls) { m_busyCalls = calls; }
  void SetPlaying(bool playing) { m_playing = playing; }
  void SetCanGoto(bool can) { m_canGoto = can; }
  void SetMode(int mode) { m_nPlaybackMode = mode; }
  void SetTamsa(bool card, bool data) {
    m_tamsaCard = card;
    m_tamsaData = data;
  }
  void SetSource(LONG sourceType) { m_nSourceType = sourceType; }
  void SetGuardUsesModem(bool uses) { m_guardModem = uses; }
  bool started() const { return m_bStarted; }
  BYTE** frameTable() const { return m_pFrameTable; }
  BYTE* audioStaging() const { return m_pAudioStaging; }
  int decoderThreads() const { return m_nDecoderThreads; }
  bool audioOn() const { return m_bAudioOn; }
  bool decodeOn() const { return m_bDecode; }
  bool playAllFrame() const { return m_bPlayAllFrame; }
  bool queryImage() const { return m_bQueryImage; }
  const BYTE* permittedCameras() const { return m_permitted; }

  // ---- ISearchCore ----------------------------------------------------------------
  void setVideoType(int signalFormat) override;
  int getVideoType() override;
  void BeginSearch(BYTE** frameTable, BYTE* audioStaging, int decoderThreads) override;
  void EndSearch() override;
  void setAvailableCamera(const BYTE permitted[kMaxCameras]) override;
  void SetLoadDrive(const char* localDrive, const char* backupDrive) override;
  void SetNetwork(bool lan, const char* addressOrPhone, int port, int hostKind, int flags) override;
  bool IsGuardUseModem() override;
  bool ReqRecDates(int kind, LONG arg) override;
  bool ReqRecTimeInfo(LONG time) override;
  bool ReqRecTimeInfo(int kind, const char* job) override;
  void ClearDateList() override;
  void GetLocalRecDates(CList<LONG, LONG>& dates) override;
  void ResetAgent(bool flag) override;
  void CancelLoading(bool flag) override;
  void SetPlaybackMode(int mode, LONG time, int arg, bool flag, bool final = false) override;
  int GetPlaybackMode() override;
  bool IsPlaying() override;
  bool IsBusy() override;
  bool canGoto() override;
  void setSkip(int skip) override;
  void setPlayAllFrame(bool all) override;
  void setDecode(bool decode) override;
  void SetAudioOn(bool on) override;
  void VisibleOnCam(int camera) override;
  void VisibleOffCam(int camera) override;
  const BYTE* GetVisibleCam() override;
  int FindLastRecCam(int* position) override;
  LONG GetLastRecTime() override;
  OSDData* GetOSDData(int camera, bool flag = false) override;
  bool getCurWidthHeight(int& width, int& height, int code) override;
  void GetCamLocation(int camera, char text[kTitleBytes]) override;
  void GetSensorLocation(int sensor, char text[kTitleBytes]) override;
  void GetTitle(char text[kTitleBytes]) override;
  void GetRecordingPeriod(LONG* start, LONG* end, int camera) override;
  bool isTamsaCard() override;
  bool isTamsaData() override;
  int getAudioSamplesPerSec() override;
  int getAudioBitsPerSample() override;
  void BeginQuery() override;
  void EndQuery(LONG time) override;
  void BeginQueryImage() override;
  void EndQueryImage() override;
  void BeginSaveVideo() override;
  void EndSaveVideo() override;
  void BeginClipCopy() override;
  void EndClipCopy() override;
  bool ReqBankSpace(LONG begin, LONG end) override;
  void GetBankSpaceResult(std::uint32_t* frames, std::uint64_t* videoBytes, std::uint32_t* audioBlocks,
                          std::uint64_t* unused1, std::int32_t* firstTime, std::int32_t* unused2) override;
  int deleteSection(const BYTE cameraFlags[kMaxCameras], LONG from, LONG to) override;
  void ReqClipCopyScopeList(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd,
                            std::uint32_t cameraMask) override;
  void ReqClipCopyMeasureSize(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd,
                              std::uint32_t freeBytes, BYTE textIn) override;
  void ReqClipCopySize(BYTE* area) override;
  void ReqClipCopyPassword(BYTE* area, BYTE one, const char* password) override;
  void ReqClipCopyData(BYTE* area, BYTE first) override;
  void ReqClipCopyCancel(BYTE* area) override;

  // Results of GetBankSpaceResult, in its order.
  struct BankSpace {
    std::uint32_t frames = 0;
    std::uint64_t videoBytes = 0;
    std::uint32_t audioBlocks = 0;
    std::uint64_t unused1 = 0;
    std::int32_t firstTime = 0;
    std::int32_t unused2 = 0;
  } m_bankSpace;
  int m_deleteSectionResult = 1;

 private:
  // Records the call; true when it is to fail.
  bool Record(const char* method, std::vector<long long> ints, std::vector<std::string> texts = {});
  // Posts the failure of a method without a result, or runs its answer.
  void Answer(const char* method, bool failed, long long firstArg);
  void AnswerWith(const std::string& key);
  const char* Title(const std::map<int, std::string>& titles, int index) const;

  std::vector<FakeCall> m_calls;
  std::map<std::string, std::vector<Step>> m_scripts;
  std::map<std::string, LONG> m_failures;
  std::map<int, std::string> m_camTitles;
  std::map<int, std::string> m_sensorTitles;
  std::string m_siteTitle;
  std::map<int, std::pair<LONG, LONG>> m_periods;
  std::vector<std::unique_ptr<std::vector<BYTE>>> m_textInBlocks;  // kept for the run: records point into them
  int m_lastCamera = -1;
  int m_lastPosition = 0;
  LONG m_lastTime = 0;
  int m_busyCalls = 0;
  bool m_playing = false;
  bool m_canGoto = true;
  bool m_tamsaCard = false;
  bool m_tamsaData = false;
  bool m_guardModem = false;
  BYTE* m_pArea = nullptr;  // area of the latest remote clip copy request
};

}  // namespace searchcore
