/*
 * Answers core calls from memory: the interface methods log through Record, which also reports
 * whether the method is set to fail. Those that can be scripted then go to Answer, which posts an
 * error or finds the script and hands its steps to Deliver. A step writes into the inherited data
 * fields first and posts its message after, all inside the call. Step makers only capture copies,
 * so nothing changes until a step is delivered, and a step can be delivered repeatedly. Audio and
 * Area steps write into caller buffers, so BeginSearch or a clip copy request has to come first.
 * No member here takes a lock.
 */
#include "searchcore/FakeSearchCore.h"

#include <algorithm>
#include <cstring>

namespace searchcore {

namespace {

// Valid numbers run from 0 to kMaxCameras - 1. The per-camera arrays are indexed directly, so a
// number from a test or caller passes this check first.
bool isCamera(int camera) { return camera >= 0 && camera < kMaxCameras; }

// Building a std::string from a null pointer is undefined, so null becomes empty text. The log
// therefore shows null and "" alike.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

void copyTitle(char* out, const char* title) {
  if (!out) return;
  // strncpy writes no terminator when the title fills the space, so the last byte is set by hand
  // below. A shorter title gets the rest of those bytes zeroed.
  std::strncpy(out, title, kTitleBytes - 1);
  out[kTitleBytes - 1] = '\0';
}

}  // namespace

FakeSearchCore::FakeSearchCore(HWND hMain) : ISearchCore(hMain) {}

// ---- calls, scripts and failures -----------------------------------------------

std::vector<FakeCall> FakeSearchCore::callsTo(const std::string& method) const {
  // Returns copies, so the result stays valid after clearCalls or further calls, unlike the
  // reference from calls().
  std::vector<FakeCall> out;
  for (const FakeCall& c : m_calls)
    if (c.method == method) out.push_back(c);
  return out;
}

int FakeSearchCore::countOf(const std::string& method) const {
  return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(),
                                        [&](const FakeCall& c) { return c.method == method; }));
}

std::vector<std::string> FakeSearchCore::callNames() const {
  std::vector<std::string> out;
  for (const FakeCall& c : m_calls) out.push_back(c.method);
  return out;
}

// Replaces any earlier answer for the key. An empty list still counts as an answer: under
// "SetPlaybackMode:12" it silences that mode instead of falling back to "SetPlaybackMode".
void FakeSearchCore::Script(const std::string& key, std::vector<Step> answer) { m_scripts[key] = std::move(answer); }

// Record looks the name up exactly as logged, so the "Method:firstArgument" form has no effect
// here. A second Fail replaces the code.
void FakeSearchCore::Fail(const std::string& method, LONG errorCode) { m_failures[method] = errorCode; }

// Data goes in before the message, so whoever handles the message finds it in place. Either half
// may be absent: calling an empty std::function would throw, and message 0 means no post.
void FakeSearchCore::Deliver(const Step& step) {
  if (step.apply) step.apply(*this);
  if (step.message != 0) Post(step.message, step.wParam, step.lParam);
}

// Logs before looking up the failure, so failed calls are counted as well.
bool FakeSearchCore::Record(const char* method, std::vector<long long> ints, std::vector<std::string> texts) {
  m_calls.push_back(FakeCall{method, std::move(ints), std::move(texts)});
  return m_failures.count(method) != 0;
}

void FakeSearchCore::AnswerWith(const std::string& key) {
  auto it = m_scripts.find(key);
  if (it == m_scripts.end()) return;
  // Replacing or clearing the entry during the loop would destroy the steps being walked. With the
  // copy, a new script takes effect from the next call.
  const std::vector<Step> steps = it->second;  // a step may script again
  for (const Step& s : steps) Deliver(s);
}

void FakeSearchCore::Answer(const char* method, bool failed, long long firstArg) {
  if (failed) {
    // With failed taken from Record, the entry exists and operator[] inserts nothing.
    const LONG code = m_failures[method];
    if (code != 0) Post(kMsgError, static_cast<WPARAM>(code), static_cast<LPARAM>(code));
    return;
  }
  // Mode 12 looks for "SetPlaybackMode:12" first and uses "SetPlaybackMode" only if that key is
  // absent, so the two never both run. Bools arrive as 0 or 1, and methods without a leading
  // number pass 0, as in "BeginQuery:0".
  const std::string withArg = std::string(method) + ":" + std::to_string(firstArg);
  if (m_scripts.count(withArg))
    AnswerWith(withArg);
  else
    AnswerWith(method);
}

// ---- step makers ---------------------------------------------------------------------

FakeSearchCore::Step FakeSearchCore::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  return Step{nullptr, message, wParam, lParam};
}

FakeSearchCore::Step FakeSearchCore::Dates(std::vector<LONG> days) {
  return Step{[days](FakeSearchCore& f) { f.SetRecDates(days); }, kMsgDatesReady, 0, 0};
}

FakeSearchCore::Step FakeSearchCore::Day(LONG loadedDay, std::vector<signed char> dayMap) {
  return Step{[loadedDay, dayMap](FakeSearchCore& f) {
                // Clearing first leaves zeros behind a short map; a map that is too long is cut to
                // the array size.
                std::memset(f.m_dayMap, 0, sizeof f.m_dayMap);
                std::memcpy(f.m_dayMap, dayMap.data(), std::min(dayMap.size(), sizeof f.m_dayMap));
                f.m_loadedDay = loadedDay;
              },
              kMsgDayReady, 0, 0};
}

FakeSearchCore::Step FakeSearchCore::Image(int camera, const OSDData& record, WPARAM wParam) {
  return Step{[camera, record](FakeSearchCore& f) {
                f.SetOSD(camera, record);
                f.m_nCurrentCamera = camera;
                // SetOSD checks the range itself, but this write indexes the array directly and
                // needs its own check. The current camera takes the number as given.
                if (isCamera(camera)) f.m_camImageTime[camera] = record.time;
              },
              kMsgImageReady, wParam, static_cast<LPARAM>(camera)};
}

// Builds one contiguous block: the transaction header, then for each event its header followed by
// its text. Events "MILK 1.20" and "TOTAL 1.20" give TransactionHeader::kBytes + 2 *
// EventDataHeader::kBytes + 19 bytes.
FakeSearchCore::Step FakeSearchCore::TextIn(int camera, const TransactionHeader& header,
                                            std::vector<std::string> events) {
  return Step{[camera, header, events](FakeSearchCore& f) {
                if (!isCamera(camera)) return;
                auto block = std::make_unique<std::vector<BYTE>>(TransactionHeader::kBytes);
                TransactionHeader h = header;
                // The count comes from the events given, whatever the caller's header says, so a
                // reader walks exactly the events in the block.
                h.eventCount = static_cast<LONG>(events.size());
                h.Write(block->data());
                for (const std::string& e : events) {
                  EventDataHeader eh;
                  eh.length = static_cast<DWORD>(e.size());
                  eh.time = h.time;
                  BYTE raw[EventDataHeader::kBytes];
                  eh.Write(raw);
                  block->insert(block->end(), raw, raw + sizeof raw);
                  // The text goes in without a terminator; the length in the event header is what
                  // bounds it.
                  block->insert(block->end(), e.begin(), e.end());
                }
                OSDData& r = f.m_osd[camera];
                // Taken only after the last insert, because growing the vector can move its bytes.
                // The record holds a bare pointer, and m_textInBlocks owns the memory.
                r.textIn.bytes = block->data();
                r.textIn.size = static_cast<DWORD>(block->size());
                r.textInTime = h.time;
                // Clears the bits under kOsdNumberMask, then sets the lowest bit; flags outside
                // the mask are kept.
                r.textInFlags = (r.textInFlags & ~kOsdNumberMask) | 1;
                // Lets GetOSDData return the record even when no Image step or SetOSD filled it
                // before.
                f.m_osdFilled[camera] = true;
                f.m_textInBlocks.push_back(std::move(block));
              },
              0, 0, 0};
}

FakeSearchCore::Step FakeSearchCore::Audio(std::vector<BYTE> block, UINT message, WPARAM wParam, LPARAM lParam) {
  return Step{[block](FakeSearchCore& f) {
                // With no staging buffer the copy is skipped but the message is still posted. The
                // buffer must hold the block, up to kAudioStagingBytes, as its real size is not
                // known here.
                if (f.m_pAudioStaging)
                  std::memcpy(f.m_pAudioStaging, block.data(), std::min(block.size(), kAudioStagingBytes));
              },
              message, wParam, lParam};
}

FakeSearchCore::Step FakeSearchCore::Area(std::vector<BYTE> answer, UINT message) {
  return Step{[answer](FakeSearchCore& f) {
                // Writes to the area of the latest request, which must still be alive and have
                // room for the answer up to kRemoteAreaBytes.
                if (f.m_pArea) std::memcpy(f.m_pArea, answer.data(), std::min(answer.size(), kRemoteAreaBytes));
              },
              message, 0, 0};
}

FakeSearchCore::Step FakeSearchCore::Error(LONG code, WPARAM number) {
  return Step{nullptr, kMsgError, number, static_cast<LPARAM>(code)};
}

// ---- data and state ----------------------------------------------------------------

void FakeSearchCore::SetOSD(int camera, const OSDData& record) {
  if (!isCamera(camera)) return;
  m_osd[camera] = record;
  m_osdFilled[camera] = true;
}

void FakeSearchCore::ClearOSD(int camera) {
  if (!isCamera(camera)) return;
  // Only the record is reset; a text-in block it pointed to stays in m_textInBlocks.
  m_osd[camera] = OSDData{};
  m_osdFilled[camera] = false;
}

void FakeSearchCore::SetRecDates(const std::vector<LONG>& days) {
  m_recDates.RemoveAll();
  for (LONG d : days) m_recDates.AddTail(d);
}

void FakeSearchCore::MarkDayMap(std::size_t row, int fromMinute, int toMinute, signed char value) {
  if (row >= kDayMapRows) return;
  // Clamping keeps the write inside its own row: minutes -5 to 10 mark 0 to 9. A range that ends
  // up empty or reversed marks nothing.
  fromMinute = std::max(fromMinute, 0);
  toMinute = std::min(toMinute, static_cast<int>(kDayMapRowBytes));
  for (int m = fromMinute; m < toMinute; ++m) m_dayMap[row * kDayMapRowBytes + static_cast<std::size_t>(m)] = value;
}

void FakeSearchCore::SetCamTitle(int camera, const std::string& title) { m_camTitles[camera] = title; }

void FakeSearchCore::SetSensorTitle(int sensor, const std::string& title) { m_sensorTitles[sensor] = title; }

void FakeSearchCore::SetRecordingPeriod(int camera, LONG start, LONG end) { m_periods[camera] = {start, end}; }

void FakeSearchCore::SetLastRecording(int camera, int position, LONG time) {
  m_lastCamera = camera;
  m_lastPosition = position;
  m_lastTime = time;
}

// The pointer belongs to the string in the map and lasts only until that title changes, so callers
// copy it at once. An unknown index gives empty text.
const char* FakeSearchCore::Title(const std::map<int, std::string>& titles, int index) const {
  auto it = titles.find(index);
  return it == titles.end() ? "" : it->second.c_str();
}

// ---- ISearchCore -----------------------------------------------------------------------

void FakeSearchCore::setVideoType(int signalFormat) {
  Record("setVideoType", {signalFormat});
  m_nVideoType = signalFormat;
}

int FakeSearchCore::getVideoType() {
  Record("getVideoType", {});
  return m_nVideoType;
}

void FakeSearchCore::BeginSearch(BYTE** frameTable, BYTE* audioStaging, int decoderThreads) {
  const bool failed = Record("BeginSearch", {decoderThreads});
  m_pFrameTable = frameTable;
  m_pAudioStaging = audioStaging;
  // The log keeps the number as given while the field is at least 1: 0 is logged as 0 and stored
  // as 1. The fields are set before Answer, so an Audio step scripted for this call already has
  // its buffer.
  m_nDecoderThreads = decoderThreads < 1 ? 1 : decoderThreads;
  m_bStarted = true;
  Answer("BeginSearch", failed, decoderThreads);
}

void FakeSearchCore::EndSearch() {
  Record("EndSearch", {});
  // The buffers from BeginSearch stay set, so they must outlive any Audio step delivered later.
  m_bStarted = false;
  m_nPlaybackMode = kModeStop;
}

void FakeSearchCore::setAvailableCamera(const BYTE permitted[kMaxCameras]) {
  std::vector<long long> flags;
  // A null array is logged as an empty list and leaves the permitted cameras unchanged.
  if (permitted) flags.assign(permitted, permitted + kMaxCameras);
  Record("setAvailableCamera", flags);
  if (permitted) std::memcpy(m_permitted, permitted, sizeof m_permitted);
}

void FakeSearchCore::SetLoadDrive(const char* localDrive, const char* backupDrive) {
  const bool failed = Record("SetLoadDrive", {}, {text(localDrive), text(backupDrive)});
  Answer("SetLoadDrive", failed, 0);
}

void FakeSearchCore::SetNetwork(bool lan, const char* addressOrPhone, int port, int hostKind, int flags) {
  const bool failed = Record("SetNetwork", {lan, port, hostKind, flags}, {text(addressOrPhone)});
  Answer("SetNetwork", failed, lan);
}

// Record stands first in the condition, so the call is logged whatever the answer is.
bool FakeSearchCore::IsGuardUseModem() { return !Record("IsGuardUseModem", {}) && m_guardModem; }

bool FakeSearchCore::ReqRecDates(int kind, LONG arg) {
  // A failure returns before Answer, so no message goes out. On success the scripted messages are
  // posted before the caller sees true.
  if (Record("ReqRecDates", {kind, arg})) return false;
  Answer("ReqRecDates", false, kind);
  return true;
}

bool FakeSearchCore::ReqRecTimeInfo(LONG time) {
  if (Record("ReqRecTimeInfo", {time})) return false;
  Answer("ReqRecTimeInfo", false, time);
  return true;
}

bool FakeSearchCore::ReqRecTimeInfo(int kind, const char* job) {
  // This overload is logged under a name of its own; Script, Fail and callsTo need
  // "ReqRecTimeInfoJob" to reach it.
  if (Record("ReqRecTimeInfoJob", {kind}, {text(job)})) return false;
  Answer("ReqRecTimeInfoJob", false, kind);
  return true;
}

void FakeSearchCore::ClearDateList() {
  Record("ClearDateList", {});
  m_recDates.RemoveAll();
}

void FakeSearchCore::GetLocalRecDates(CList<LONG, LONG>& dates) {
  const bool failed = Record("GetLocalRecDates", {});
  // Emptied before the failure check, so a failed call does not leave old dates in the caller's
  // list.
  dates.RemoveAll();
  if (failed) return;
  for (POSITION p = m_recDates.GetHeadPosition(); p;) dates.AddTail(m_recDates.GetNext(p));
}

void FakeSearchCore::ResetAgent(bool flag) { Answer("ResetAgent", Record("ResetAgent", {flag}), flag); }

void FakeSearchCore::CancelLoading(bool flag) { Answer("CancelLoading", Record("CancelLoading", {flag}), flag); }

void FakeSearchCore::SetPlaybackMode(int mode, LONG time, int arg, bool flag, bool final) {
  const bool failed = Record("SetPlaybackMode", {mode, time, arg, flag, final});
  // Set before the answer runs, so a step can still change the mode with SetMode.
  m_nPlaybackMode = mode;
  Answer("SetPlaybackMode", failed, mode);
}

int FakeSearchCore::GetPlaybackMode() {
  Record("GetPlaybackMode", {});
  return m_nPlaybackMode;
}

bool FakeSearchCore::IsPlaying() {
  Record("IsPlaying", {});
  return m_playing;
}

bool FakeSearchCore::IsBusy() {
  Record("IsBusy", {});
  if (m_busyCalls > 0) {
    --m_busyCalls;
    return true;
  }
  return false;
}

bool FakeSearchCore::canGoto() { return !Record("canGoto", {}) && m_canGoto; }

void FakeSearchCore::setSkip(int skip) {
  Record("setSkip", {skip});
  // 15 is stored as 10 and -3 as 0, while the log keeps the value asked for.
  m_nSkip = std::clamp(skip, 0, 10);
}

void FakeSearchCore::setPlayAllFrame(bool all) {
  Record("setPlayAllFrame", {all});
  m_bPlayAllFrame = all;
}

void FakeSearchCore::setDecode(bool decode) {
  Record("setDecode", {decode});
  m_bDecode = decode;
}

void FakeSearchCore::SetAudioOn(bool on) {
  Answer("SetAudioOn", Record("SetAudioOn", {on}), on);
  // Set after the answer: a step that reads audioOn during the call still sees the old value. The
  // Begin and End methods below follow the same order with their flags.
  m_bAudioOn = on;
}

void FakeSearchCore::VisibleOnCam(int camera) {
  Record("VisibleOnCam", {camera});
  if (isCamera(camera)) m_visible[camera] = 1;
}

void FakeSearchCore::VisibleOffCam(int camera) {
  Record("VisibleOffCam", {camera});
  if (isCamera(camera)) m_visible[camera] = 0;
}

const BYTE* FakeSearchCore::GetVisibleCam() {
  Record("GetVisibleCam", {});
  // This is the live array, so later VisibleOnCam and VisibleOffCam calls show through the
  // pointer.
  return m_visible;
}

int FakeSearchCore::FindLastRecCam(int* position) {
  const bool failed = Record("FindLastRecCam", {});
  // Failure gives position 0 and camera -1, the same as when no last recording was set.
  if (position) *position = failed ? 0 : m_lastPosition;
  return failed ? -1 : m_lastCamera;
}

LONG FakeSearchCore::GetLastRecTime() {
  Record("GetLastRecTime", {});
  return m_lastTime;
}

ISearchCore::OSDData* FakeSearchCore::GetOSDData(int camera, bool flag) {
  if (Record("GetOSDData", {camera, flag})) return nullptr;
  if (!isCamera(camera) || !m_osdFilled[camera]) return nullptr;
  // Points into the core's own array, so a later step or SetOSD for this camera changes what the
  // caller sees.
  return &m_osd[camera];
}

bool FakeSearchCore::getCurWidthHeight(int& width, int& height, int code) {
  if (Record("getCurWidthHeight", {code})) return false;
  // The base class works out the size; naming it explicitly keeps this override from calling
  // itself.
  return ISearchCore::getCurWidthHeight(width, height, code);
}

void FakeSearchCore::GetCamLocation(int camera, char out[kTitleBytes]) {
  Record("GetCamLocation", {camera});
  copyTitle(out, Title(m_camTitles, camera));
}

void FakeSearchCore::GetSensorLocation(int sensor, char out[kTitleBytes]) {
  Record("GetSensorLocation", {sensor});
  copyTitle(out, Title(m_sensorTitles, sensor));
}

void FakeSearchCore::GetTitle(char out[kTitleBytes]) {
  Record("GetTitle", {});
  copyTitle(out, m_siteTitle.c_str());
}

void FakeSearchCore::GetRecordingPeriod(LONG* start, LONG* end, int camera) {
  const bool failed = Record("GetRecordingPeriod", {camera});
  auto it = m_periods.find(camera);
  // A failed call and a camera without a period both give 0 for start and end.
  const bool known = !failed && it != m_periods.end();
  if (start) *start = known ? it->second.first : 0;
  if (end) *end = known ? it->second.second : 0;
}

bool FakeSearchCore::isTamsaCard() {
  Record("isTamsaCard", {});
  return m_tamsaCard;
}

bool FakeSearchCore::isTamsaData() {
  Record("isTamsaData", {});
  return m_tamsaData;
}

int FakeSearchCore::getAudioSamplesPerSec() {
  Record("getAudioSamplesPerSec", {});
  return m_tamsaCard ? 16000 : 8000;
}

int FakeSearchCore::getAudioBitsPerSample() {
  Record("getAudioBitsPerSample", {});
  return 16;
}

void FakeSearchCore::BeginQuery() {
  Answer("BeginQuery", Record("BeginQuery", {}), 0);
  m_bQueryMode = true;
}

void FakeSearchCore::EndQuery(LONG time) {
  Answer("EndQuery", Record("EndQuery", {time}), time);
  m_bQueryMode = false;
  // Ending the query also ends an image query still open within it.
  m_bQueryImage = false;
}

void FakeSearchCore::BeginQueryImage() {
  Answer("BeginQueryImage", Record("BeginQueryImage", {}), 0);
  m_bQueryImage = true;
}

void FakeSearchCore::EndQueryImage() {
  Answer("EndQueryImage", Record("EndQueryImage", {}), 0);
  m_bQueryImage = false;
}

void FakeSearchCore::BeginSaveVideo() {
  Answer("BeginSaveVideo", Record("BeginSaveVideo", {}), 0);
  // Shares m_bQueryMode with BeginQuery, so EndSaveVideo ends a query as well.
  m_bQueryMode = true;
}

void FakeSearchCore::EndSaveVideo() {
  Answer("EndSaveVideo", Record("EndSaveVideo", {}), 0);
  m_bQueryMode = false;
}

void FakeSearchCore::BeginClipCopy() {
  Answer("BeginClipCopy", Record("BeginClipCopy", {}), 0);
  m_bClipCopy = true;
}

void FakeSearchCore::EndClipCopy() {
  Answer("EndClipCopy", Record("EndClipCopy", {}), 0);
  m_bClipCopy = false;
}

bool FakeSearchCore::ReqBankSpace(LONG begin, LONG end) {
  if (Record("ReqBankSpace", {begin, end})) return false;
  Answer("ReqBankSpace", false, begin);
  return true;
}

void FakeSearchCore::GetBankSpaceResult(std::uint32_t* frames, std::uint64_t* videoBytes, std::uint32_t* audioBlocks,
                                        std::uint64_t* unused1, std::int32_t* firstTime, std::int32_t* unused2) {
  const bool failed = Record("GetBankSpaceResult", {});
  const BankSpace r = failed ? BankSpace{} : m_bankSpace;
  if (frames) *frames = r.frames;
  if (videoBytes) *videoBytes = r.videoBytes;
  if (audioBlocks) *audioBlocks = r.audioBlocks;
  if (unused1) *unused1 = r.unused1;
  if (firstTime) *firstTime = r.firstTime;
  if (unused2) *unused2 = r.unused2;
}

int FakeSearchCore::deleteSection(const BYTE cameraFlags[kMaxCameras], LONG from, LONG to) {
  // The log holds from and to at indexes 0 and 1, then the camera flags if there are any.
  std::vector<long long> args{from, to};
  if (cameraFlags) args.insert(args.end(), cameraFlags, cameraFlags + kMaxCameras);
  if (Record("deleteSection", args)) return 0;
  return m_deleteSectionResult;
}

void FakeSearchCore::ReqClipCopyScopeList(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd,
                                          std::uint32_t cameraMask) {
  // Stored before Answer, so an Area step scripted for this call writes into this request's area.
  m_pArea = area;
  Answer("ReqClipCopyScopeList", Record("ReqClipCopyScopeList", {packedBegin, packedEnd, cameraMask}), packedBegin);
}

void FakeSearchCore::ReqClipCopyMeasureSize(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd,
                                            std::uint32_t freeBytes, BYTE textIn) {
  m_pArea = area;
  Answer("ReqClipCopyMeasureSize",
         Record("ReqClipCopyMeasureSize", {packedBegin, packedEnd, freeBytes, textIn}), packedBegin);
}

void FakeSearchCore::ReqClipCopySize(BYTE* area) {
  m_pArea = area;
  Answer("ReqClipCopySize", Record("ReqClipCopySize", {}), 0);
}

// The length stands in for the text: "abcd" with one = 1 logs {1, 4}, an empty password logs 0 and
// null logs -1.
void FakeSearchCore::ReqClipCopyPassword(BYTE* area, BYTE one, const char* password) {
  m_pArea = area;
  // The password is not kept in the record: a test sees that one was given.
  Answer("ReqClipCopyPassword",
         Record("ReqClipCopyPassword", {one, password ? static_cast<long long>(std::strlen(password)) : -1}), one);
}

void FakeSearchCore::ReqClipCopyData(BYTE* area, BYTE first) {
  m_pArea = area;
  Answer("ReqClipCopyData", Record("ReqClipCopyData", {first}), first);
}

void FakeSearchCore::ReqClipCopyCancel(BYTE* area) {
  m_pArea = area;
  Answer("ReqClipCopyCancel", Record("ReqClipCopyCancel", {}), 0);
}

}  // namespace searchcore
