/*
 * Takes a source from the user's choice to the request of its recorded days, working between the
 * search core and the main window. Opening the local source drops old text-in data, loads the
 * camera permissions, settles the user, lets the window prepare and checks the drive letter before
 * the core is asked for days. Permissions, user, login and search limit stay in the object, so
 * they outlast one opening.
 */
#include "playback/SourceOpening.h"

#include <algorithm>
#include <cctype>

#include "afxwin.h"
#include "playback/TextInStep.h"
#include "program_base/AppVersion.h"
#include "program_base/RecorderMessages.h"
#include "search_limit.h"
#include "searchcore/IRegistry.h"
#include "win32/crt.h"
#include "win32/user.h"

namespace playback {

void SourceOpening::LoadPermittedCameras(ISearchCore& core) {
  const int count = std::clamp(g_appVersion.m_nCameraCount, 0, searchcore::kMaxCameras);
  // All kMaxCameras slots are written, so no permission from an earlier opening survives beyond
  // the edition's count.
  for (int camera = 0; camera < searchcore::kMaxCameras; ++camera) m_permittedCameras[camera] = camera < count ? 1 : 0;
  if (!g_appVersion.m_bOem2001) {
    IRegistry registry(0, true);
    DWORD mask = 0;
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false) && registry.Query("UserCamera", &mask)) {
      // Bit n stands for camera n: a mask of 5 permits cameras 0 and 2. When the key or value
      // cannot be read, the edition's cameras stay permitted.
      for (int camera = 0; camera < count; ++camera) m_permittedCameras[camera] = (mask >> camera) & 1;
    }
    registry.Close();
  }
  core.setAvailableCamera(m_permittedCameras);
  m_window.ShowPermittedCameras(m_permittedCameras, count);
}

void SourceOpening::ReadCurrentUser() {
  if (!g_appVersion.m_b32ChannelEdition && !g_appVersion.m_bPellu32Edition) return;
  if (::FindWindowA(nullptr, "Corvel") == nullptr) return;
  char buffer[256] = {};
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
    registry.Query("CurrentUser", buffer, 255);
    registry.Close();
  }
  // If the key does not open, the zeroed buffer is copied and the user becomes empty.
  CopyCut(m_szUserId, sizeof m_szUserId, buffer);
}

void SourceOpening::KeepLogin(ISearchCore& core, const LoginTexts& login) {
  CopyCut(m_szUserId, sizeof m_szUserId, login.userId);
  CopyCut(m_szPassword, sizeof m_szPassword, login.password);
  CopyCut(m_szPasswordSha256, sizeof m_szPasswordSha256, login.digest);
  GiveLogin(core, login);
}

bool SourceOpening::RequestDates(ISearchCore& core, int kind, LONG arg) {
  if (RequestRecordingDates(core, kind, arg)) return true;
  m_window.ResetMode();
  return false;
}

LONG SourceOpening::ReadSearchCutoff(__time64_t now) {
  ReadSearchLimit(m_limit);
  if (!m_limit.on) return 0;
  const LONG cutoff = SearchLimitCutoff(m_limit.byDays, m_limit.days, m_limit.fromDate, now);
  if (m_limit.deleteOld) DeleteRecordingsBefore(cutoff);
  return cutoff;
}

void SourceOpening::OpenLocal(ISearchCore& core, const CString& localDrive, bool scheduledQueryDue) {
  TextInStep::ResetForSource(core, scheduledQueryDue);
  LoadPermittedCameras(core);
  // ReadCurrentUser may return without touching the user, which would leave the last login's name
  // in place.
  m_szUserId[0] = '\0';
  ReadCurrentUser();
  m_window.PrepareSourceChange(kSourceLocal);
  // The length test comes first so that an empty string is never indexed; the cast keeps a
  // negative char out of isalpha.
  if (localDrive.GetLength() != 1 || !std::isalpha(static_cast<unsigned char>(localDrive[0]))) {
    CString text;
    text.LoadString(0x7d1);
    AfxMessageBox(text, MB_ICONHAND);
    m_window.ResetMode();
    return;
  }
  if (g_appVersion.m_bOem1001or1002) {
    RequestDates(core, searchcore::kDatesLocal, 0);
    return;
  }
  if (HWND guard = m_window.FindCompanionWindow()) ::PostMessageA(guard, WM_RECORDER_LOCAL_SEARCH, 0, 0);
  const LONG cutoff = g_appVersion.m_bSearchTimeLimit ? ReadSearchCutoff(_time64(nullptr)) : 0;
  RequestDates(core, searchcore::kDatesLocal, cutoff);
}

}  // namespace playback
