// The local source's shared steps that need no window: the search time limit
// from the registry, the deletion of recordings older than its cutoff, and
// the request of the recorded days with its retries.
#pragma once

#include "searchcore/ISearchCore.h"
#include "win32/types.h"

namespace playback {

struct SearchLimitSettings {
  bool on = false;       // "AutoDeletion" != 0
  bool byDays = true;    // "AutoDeletionPeriod" != 0 or missing
  int days = 1;          // "Period"
  int fromDate = 0;      // "SearchfromDate", yyyymmdd
  bool deleteOld = false;  // "AutoDeleteData" != 0
};
// Reads the limit from HKLM "Software\ORNO" into `limit`, keeping the
// defaults for what cannot be read. `fromDate` and `byDays` keep their
// values where no value replaces them.
void ReadSearchLimit(SearchLimitSettings& limit);

// Deletes the recordings of drive C's store older than `cutoff` (32-bit
// seconds); nothing when the store does not open or the cutoff is 0.
void DeleteRecordingsBefore(LONG cutoff);

// Asks the core for the recorded days, up to 7 times 100 ms apart; false
// when every try was refused.
bool RequestRecordingDates(ISearchCore& core, int kind, LONG arg);
constexpr int kDateRequestTries = 7;

}  // namespace playback
