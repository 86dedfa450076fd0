/*
 * Gathers what is needed to open a recording source and limit its search: registry and record.ini
 * settings, port, connection arguments and login. The choosing functions work only on their
 * arguments, while the others read settings, call the core or delete from the banks. A login is
 * built by LoginTexts::Of or Typed, copied into the core by GiveLogin, and can then be cleared
 * with Wipe.
 */
#include "playback/PlaybackSource.h"

#include <cstring>

#include "program_base/RecordIni.h"
#include "hybridcore.h"
#include "searchcore/IBankDB.h"
#include "searchcore/IRegistry.h"
#include "win32/kernel.h"

namespace playback {

// If the key does not open, byDays and fromDate keep the caller's values; if AutoDeletion is
// missing, only byDays does.
void ReadSearchLimit(SearchLimitSettings& limit) {
  limit.on = false;
  limit.days = 1;
  limit.deleteOld = false;
  IRegistry registry(0, true);
  if (!registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) return;
  DWORD value = 0;
  if (!registry.Query("AutoDeletion", &value)) {
    limit.fromDate = 0;
    registry.Close();
    return;
  }
  limit.on = value != 0;
  DWORD period = 1;
  // A missing AutoDeletionPeriod counts as a limit in days; only a stored 0 selects the fixed
  // date.
  if (!registry.Query("AutoDeletionPeriod", &period) || period != 0) {
    limit.byDays = true;
    DWORD days = 1;
    registry.Query("Period", &days);
    limit.days = static_cast<int>(days);
  } else {
    limit.byDays = false;
    DWORD from = 0;
    if (registry.Query("SearchfromDate", &from)) {
      limit.fromDate = static_cast<int>(from);
    } else {
      // A date limit without a date cannot be applied, so it is switched off.
      limit.on = false;
      limit.days = 1;
    }
  }
  DWORD remove = 0;
  if (registry.Query("AutoDeleteData", &remove)) limit.deleteOld = remove != 0;
  registry.Close();
}

void DeleteRecordingsBefore(LONG cutoff) {
  // A cutoff of 0 or less deletes nothing.
  if (cutoff <= 0) return;
  IBankDB bank(1, false);
  if (bank.OpenWrite("C") != 0) {
    for (IBankManager* manager : {bank.GetTBankMgr(), bank.GetNetworkBankMgr(), bank.GetABankMgr(),
                                  bank.GetAudioBankMgr(), bank.GetTextBankMgr()}) {
      if (manager != nullptr) manager->DeleteBefore(cutoff);
    }
    bank.Close();
  }
}

bool RequestRecordingDates(ISearchCore& core, int kind, LONG arg) {
  for (int attempt = 0; attempt < kDateRequestTries; ++attempt) {
    // Waits only between tries and blocks the calling thread: three failed tries take 200 ms of
    // sleep.
    if (attempt > 0) ::Sleep(100);
    if (core.ReqRecDates(kind, arg)) return true;
  }
  return false;
}

// Zero or negative means not set: (0, 8000, 9000) gives 8000.
int ChoosePort(long sitePort, long iniPort, int fallback) {
  if (sitePort > 0) return static_cast<int>(sitePort);
  if (iniPort > 0) return static_cast<int>(iniPort);
  return fallback;
}

long RecordIniSearchPort() {
  return static_cast<long>(static_cast<int>(GetRecordIniInt("Port", "Search", 0, "C:\\record.ini", "\\record.ini")));
}

// The order matters: lan overrides everything, then host kinds 11 and 10 override hostOS, and
// shellRuns counts only when hostOS is 1.
NetworkArgs ConnectionArgs(bool lan, bool ddns, int siteHostKind, int hostOS, bool shellRuns) {
  if (lan) return {true, 0, ddns ? 2 : 0};
  if (siteHostKind == 11) return {false, 1, 0};
  if (siteHostKind == 10) return {false, 0, 0};
  if (hostOS == 1) return {false, shellRuns ? 2 : 1, 0};
  return {false, hostOS, 0};
}

LoginSource ChooseLogin(bool refreshing, bool siteHasUserId, bool sitePasswordFlag, bool siteHasPassword,
                        bool autoConnect) {
  if (refreshing) return LoginSource::Stored;
  if (siteHasUserId && (sitePasswordFlag || siteHasPassword) && autoConnect) return LoginSource::Site;
  return LoginSource::Ask;
}

void CopyCut(char* out, std::size_t size, const char* text) {
  if (size == 0) return;
  // Clearing the whole buffer guarantees the terminator: with size 4, "abcdef" becomes "abc", and
  // null gives an empty text.
  std::memset(out, 0, size);
  if (text) std::strncpy(out, text, size - 1);
}

LoginTexts LoginTexts::Of(const char* userId, const char* password, const char* digest) {
  LoginTexts t;
  CopyCut(t.userId, sizeof t.userId, userId);
  CopyCut(t.password, sizeof t.password, password);
  CopyCut(t.digest, sizeof t.digest, digest);
  return t;
}

LoginTexts LoginTexts::Typed(const char* userId, const char* password) {
  LoginTexts t = Of(userId, password, nullptr);
  // Hashes the copy, so a password too long for the field is hashed as cut.
  hc_SocketManager_encryptbySha256(t.digest, t.password);
  return t;
}

void LoginTexts::Wipe() {
  // Volatile keeps the compiler from dropping these writes as dead stores.
  volatile char* bytes[] = {userId, password, digest};
  const std::size_t sizes[] = {sizeof userId, sizeof password, sizeof digest};
  for (int i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < sizes[i]; ++k) bytes[i][k] = 0;
}

void GiveLogin(ISearchCore& core, const LoginTexts& login) {
  // Sizes are those of the core's fields, so the LoginTexts arrays must be at least as long.
  std::memcpy(core.m_szUserId, login.userId, sizeof core.m_szUserId);
  std::memcpy(core.m_szPassword, login.password, sizeof core.m_szPassword);
  std::memcpy(core.m_szPasswordDigest, login.digest, sizeof core.m_szPasswordDigest);
}

std::string DefaultRecorderAddress() {
  // Stays the answer when the key cannot be opened.
  char address[255] = "192.168.0.200";
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
    registry.Query("DefaultRecorderAddress", address, sizeof address);
    registry.Close();
  }
  return address;
}

}  // namespace playback
