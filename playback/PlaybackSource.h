// The local source's shared steps that need no window: the search time limit
// from the registry, the deletion of recordings older than its cutoff, and
// the request of the recorded days with its retries.
#pragma once

#include <string>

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

// ---- Network sources ----------------------------------------------------------

// The recorder ports the login rule starts from: the login protocol's and the
// old protocol's.
constexpr int kLoginPort = 10019;
constexpr int kPlainPort = 9763;

// The port a connection uses: the site's (or the registry's) when above 0,
// else record.ini's "Port"/"Search" when above 0, else `fallback`.
int ChoosePort(long sitePort, long iniPort, int fallback);
// record.ini's "Port"/"Search", 0 when missing.
long RecordIniSearchPort();

// What SetNetwork receives besides the address and the port.
struct NetworkArgs {
  bool lan = true;
  int hostKind = 0;
  int flags = 0;
  bool operator==(const NetworkArgs&) const = default;
};
// A LAN site (DDNS names flagged 2) or a modem site by its host kind: 11 and
// 10 are fixed kinds; any other follows the settings' `HostOS`, whose value 1
// becomes 2 while the recorder shell runs.
NetworkArgs ConnectionArgs(bool lan, bool ddns, int siteHostKind, int hostOS, bool shellRuns);

// Where a login's credentials come from.
enum class LoginSource {
  Stored,  // a refresh: the ones of the last login
  Site,    // the site's own, unchanged (auto-connect with a stored password)
  Ask,     // the login dialog
};
LoginSource ChooseLogin(bool refreshing, bool siteHasUserId, bool sitePasswordFlag, bool siteHasPassword,
                        bool autoConnect);

// A login's three texts as the core's fields hold them: 16, 16 and 64
// characters at most, each followed by a zero byte.
struct LoginTexts {
  char userId[17] = {};
  char password[17] = {};
  char digest[65] = {};
  // The texts as they are given, cut to their fields.
  static LoginTexts Of(const char* userId, const char* password, const char* digest);
  // A typed login: the digest computed from the (cut) password.
  static LoginTexts Typed(const char* userId, const char* password);
  // Overwrites the three texts with zeros.
  void Wipe();
};
// Writes the texts into the core's login fields.
void GiveLogin(ISearchCore& core, const LoginTexts& login);

// The built-in default recorder address (registry "DefaultRecorderAddress",
// "192.168.0.200" when missing): a registry connection to it looks up no site.
std::string DefaultRecorderAddress();

// Copies `text` into `out` (of `size` bytes), cut to size - 1 bytes and
// followed by a zero byte.
void CopyCut(char* out, std::size_t size, const char* text);

}  // namespace playback
