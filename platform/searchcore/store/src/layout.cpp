/*
 * Builds the file and folder names of a store and its backup, and finds local day boundaries.
 * Store files are named by number in one folder; backup names join padded fields, with the site
 * cut to one word. A day start comes from the C library's local time, and the next one from
 * stepping past the day and rounding down again.
 */
#include <cstdio>
#include <ctime>

#include "searchcore/Resolution.h"
#include "searchcore/store/store_layout.h"
#include "store_internal.h"

namespace searchcore::store {

std::string StoreFilePath(const std::string& folder, const char* name) { return folder + "\\" + name; }

std::string BankFilePath(const std::string& folder, std::uint32_t number, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%05u.%s", number, extension);
  return StoreFilePath(folder, name);
}

namespace {
// Text before the first blank, at most 16 characters: "North Gate" gives "North". Without a blank,
// find returns npos and substr takes the whole text.
std::string SiteWord(const std::string& site) {
  std::string word = site.substr(0, site.find(' '));
  if (word.size() > 16) word.resize(16);
  return word;
}
}  // namespace

std::string BackupHostFolder(char drive, const std::string& site) {
  char path[64];
  std::snprintf(path, sizeof path, "%c:\\%-16s%5s%5s", drive, SiteWord(site).c_str(), "00000", "00000");
  return path;
}

std::string BackupBankFileName(const std::string& site, std::int32_t start, std::int32_t end, int kind, int sequence) {
  char name[96];
  std::snprintf(name, sizeof name, "%5s%5s%-16s%d%d%02d%06d.idt", "00000", "00000", SiteWord(site).c_str(), start, end,
                kind % 100, sequence % 1000000);
  return name;
}

bool SizeOfCode(int code, int* width, int* height) {
  if (code < 0 || code >= kResolutionCodes) return false;
  return ResolutionSize(code, *width, *height);
}

std::int64_t LocalDayStart(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // -1 has mktime work out whether daylight saving holds at midnight, which may differ from its
  // state at t.
  tm.tm_isdst = -1;
  const std::time_t start = std::mktime(&tm);
  // A day start the C library cannot give: whole UTC days instead.
  if (start == static_cast<std::time_t>(-1) || start > tt) return t - (((t % 86400) + 86400) % 86400);
  return start;
}

std::int64_t NextLocalDayStart(std::int64_t dayStart) {
  // 26 hours later is always inside the next day, whatever the clock change.
  return LocalDayStart(dayStart + 26 * 3600);
}

}  // namespace searchcore::store
