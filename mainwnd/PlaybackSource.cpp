/*
 * Reads the search time limit from the registry, deletes recordings older than a cutoff and asks
 * the core for recorded days. The functions share no state: the caller passes the settings in,
 * works out the cutoff from them and hands it on. Each registry or store object is closed again
 * before its function returns.
 */
#include "mainwnd/PlaybackSource.h"

#include "searchcore/IBankDB.h"
#include "searchcore/IRegistry.h"
#include "win32/kernel.h"

namespace playback {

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
  // A missing "AutoDeletionPeriod" counts as by days, and a missing "Period" then leaves 1 day.
  // Only a stored 0 selects the fixed start date.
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
      limit.on = false;
      limit.days = 1;
    }
  }
  DWORD remove = 0;
  if (registry.Query("AutoDeleteData", &remove)) limit.deleteOld = remove != 0;
  registry.Close();
}

void DeleteRecordingsBefore(LONG cutoff) {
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
    // The pause comes before each retry, so a first success costs no wait.
    if (attempt > 0) ::Sleep(100);
    if (core.ReqRecDates(kind, arg)) return true;
  }
  return false;
}

}  // namespace playback
