// Playback side of the core: sources, dates, the day, play modes, cameras and
// the per-camera records. Until the playback engine exists every request that
// would be answered by a posted message is answered with kMsgError.
#include <algorithm>
#include <cstring>

#include "searchcore/ISearchCore.h"

using namespace searchcore;

namespace {

void copyDrive(char (&target)[8], const char* drive) {
  std::memset(target, 0, sizeof target);
  if (drive) std::strncpy(target, drive, sizeof target - 1);
}

void copyTitle(char* text, const char* title) {
  if (!text) return;
  std::strncpy(text, title ? title : "", kTitleBytes - 1);
  text[kTitleBytes - 1] = '\0';
}

bool isCamera(int camera) { return camera >= 0 && camera < kMaxCameras; }

}  // namespace

void ISearchCore::BeginSearch(BYTE** frameTable, BYTE* audioStaging, int decoderThreads) {
  m_pFrameTable = frameTable;
  m_pAudioStaging = audioStaging;
  m_nDecoderThreads = decoderThreads < 1 ? 1 : decoderThreads;
  m_bStarted = true;
}

void ISearchCore::EndSearch() {
  m_bStarted = false;
  m_nPlaybackMode = kModeStop;
}

void ISearchCore::setAvailableCamera(const BYTE permitted[kMaxCameras]) {
  if (permitted) std::memcpy(m_permitted, permitted, sizeof m_permitted);
}

void ISearchCore::SetLoadDrive(const char* localDrive, const char* backupDrive) {
  copyDrive(m_localDrive, localDrive);
  copyDrive(m_backupDrive, backupDrive);
}

bool ISearchCore::ReqRecDates(int kind, LONG arg) {
  if (kind == kDatesNetwork || kind == kDatesRemoteBackup) return ReqRemoteRecDates(kind, arg);
  if (!m_bStarted) return false;
  PostNotServed(kErrStoreMissing);
  return true;
}

bool ISearchCore::ReqRecTimeInfo(LONG time) {
  if (!m_bStarted) return false;
  PostNotServed(kErrNoData);
  return true;
}

bool ISearchCore::ReqRecTimeInfo(int kind, const char* job) {
  if (!m_bStarted) return false;
  PostNotServed(kErrNoData);
  return true;
}

void ISearchCore::ClearDateList() { m_recDates.RemoveAll(); }

void ISearchCore::GetLocalRecDates(CList<LONG, LONG>& dates) {
  dates.RemoveAll();
  if (m_nSourceType != m_nLocalType) return;
  for (POSITION p = m_recDates.GetHeadPosition(); p;) dates.AddTail(m_recDates.GetNext(p));
}

void ISearchCore::ResetAgent(bool) {}

void ISearchCore::CancelLoading(bool) {}

void ISearchCore::SetPlaybackMode(int mode, LONG time, int arg, bool flag, bool final) {
  if (mode == kModeStop || !m_bStarted) {
    m_nPlaybackMode = kModeStop;
    return;
  }
  m_nPlaybackMode = kModeStop;
  PostNotServed(kErrNoData);
}

int ISearchCore::GetPlaybackMode() { return m_nPlaybackMode; }

bool ISearchCore::IsPlaying() { return false; }

bool ISearchCore::IsBusy() { return false; }

bool ISearchCore::canGoto() { return true; }

void ISearchCore::setSkip(int skip) { m_nSkip = std::clamp(skip, 0, 10); }

void ISearchCore::setPlayAllFrame(bool all) { m_bPlayAllFrame = all; }

void ISearchCore::setDecode(bool decode) { m_bDecode = decode; }

void ISearchCore::SetAudioOn(bool on) { m_bAudioOn = on; }

void ISearchCore::VisibleOnCam(int camera) {
  if (isCamera(camera)) m_visible[camera] = 1;
}

void ISearchCore::VisibleOffCam(int camera) {
  if (isCamera(camera)) m_visible[camera] = 0;
}

const BYTE* ISearchCore::GetVisibleCam() { return m_visible; }

int ISearchCore::FindLastRecCam(int* position) {
  if (position) *position = 0;
  return -1;
}

LONG ISearchCore::GetLastRecTime() { return 0; }

ISearchCore::OSDData* ISearchCore::GetOSDData(int camera, bool) {
  if (!isCamera(camera) || !m_osdFilled[camera]) return nullptr;
  return &m_osd[camera];
}

void ISearchCore::GetCamLocation(int camera, char text[kTitleBytes]) { copyTitle(text, ""); }

void ISearchCore::GetSensorLocation(int sensor, char text[kTitleBytes]) { copyTitle(text, ""); }

void ISearchCore::GetTitle(char text[kTitleBytes]) { copyTitle(text, ""); }

void ISearchCore::GetRecordingPeriod(LONG* start, LONG* end, int camera) {
  if (start) *start = 0;
  if (end) *end = 0;
}

bool ISearchCore::isTamsaCard() { return false; }

bool ISearchCore::isTamsaData() { return false; }

int ISearchCore::getAudioSamplesPerSec() { return isTamsaCard() ? 16000 : 8000; }

int ISearchCore::getAudioBitsPerSample() { return 16; }
