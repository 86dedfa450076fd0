// Path parsing, the case-insensitive lookup of Windows paths on the host and
// the machine map, shared by the file, folder and drive functions (internal
// to platform/win32).
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/types.h"

namespace vistrel::win32::detail {

// ---- caches of the machine ------------------------------------------------

// A value worked out once and forgotten at every resetMachine(). Lives for
// the whole process (make it with new).
template <class T>
class MachineCache {
 public:
  MachineCache() {
    onMachineReset([this] {
      std::lock_guard<std::mutex> g(lock_);
      value_.reset();
    });
  }
  // The value, made by `make()` (outside the lock) when there is none.
  template <class Make>
  T get(Make make) {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (value_) return *value_;
    }
    T made = make();
    std::lock_guard<std::mutex> g(lock_);
    if (!value_) value_ = std::move(made);
    return *value_;
  }
  void set(T value) {
    std::lock_guard<std::mutex> g(lock_);
    value_ = std::move(value);
  }

 private:
  std::mutex lock_;
  std::optional<T> value_;
};

// ---- machine map -----------------------------------------------------------

struct DriveEntry {
  UINT type = 0;
  std::string target;  // absolute host path
  std::optional<ULONGLONG> freeBytes, totalBytes;
  std::optional<ULONGLONG> writeCap;
  std::optional<ULONGLONG> goneAt;
  std::string label;
  std::optional<DWORD> serial;
};

// A disk of the [devices] section: its removal policy (1 none, 2 orderly,
// 3 surprise) and description.
struct DiskEntry {
  DWORD removalPolicy = 1;
  std::string description;
};

struct MachineMap {
  std::optional<DriveEntry> drives[26];
  std::map<int, std::string> serial;    // COM number -> device
  std::map<int, std::string> physical;  // physical drive number -> device or image
  std::map<int, std::string> media, display;  // devices of those classes: number -> description
  std::map<int, DiskEntry> disks;             // device number -> disk
};

// The current map (read on first use, again after resetMachine()).
std::shared_ptr<const MachineMap> machineMap();
// DriveInfo of a mapped letter, with the target's present state.
bool describeDrive(const MachineMap& map, char letter, DriveInfo& info);

// ---- names -----------------------------------------------------------------

// Case folding of a UTF-8 name as Windows compares names (ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters; anything else as it is).
std::string foldName(std::string_view name);
inline bool sameName(std::string_view a, std::string_view b) { return a == b || foldName(a) == foldName(b); }
// Length in UTF-16 units.
std::size_t utf16Length(std::string_view text);

// Windows wildcard match (already folded pattern and name).
bool wildcardMatch(std::string_view pattern, std::string_view name);

// ---- Windows paths ---------------------------------------------------------

// A full Windows path: drive letter (upper case) and components.
struct WinPath {
  char drive = 'C';
  std::vector<std::string> parts;
  bool trailingSeparator = false;  // the text ended in a separator
  std::string text() const;        // "X:\a\b" ("X:\" for the root)
};

struct ParseOptions {
  // The last component may hold * and ? (a search pattern).
  bool wildcards = false;
  // The last component keeps trailing dots and spaces (otherwise dropped, as
  // Windows does: "name." is "name").
  bool keepTrailingDots = false;
};

// Turns a path into a full Windows path against the current folder; false
// with `error` set for device or network names, ".." above the root, bad
// characters and over-long names.
bool parsePath(std::string_view path, WinPath& out, DWORD& error, ParseOptions options = {});

// Devices named by a path.
struct DeviceName {
  enum Kind { none, physicalDrive, volume, serialPort } kind = none;
  int number = 0;    // drive or port number
  char letter = 0;   // volume letter
};
DeviceName parseDeviceName(std::string_view path);

// ---- host lookup -----------------------------------------------------------

struct Resolved {
  WinPath win;
  DriveInfo drive;
  std::string host;        // host path of the whole path
  std::string hostParent;  // host path of the folder holding the last component
  std::string leaf;        // host name of the last component (as found, or as written)
  bool isRoot = false;     // the path is the drive's root
  bool parentExists = false;  // the holding folder exists and is a folder
  bool exists = false;     // the whole path exists
  struct stat st {};       // of the whole path when it exists (links followed)
};

// Parses and looks up a path; false with SetLastError on failure (see
// toHostPath). A missing file is not a failure: see exists/parentExists.
bool resolvePath(std::string_view path, Resolved& out, ParseOptions options = {});
// ERROR_PATH_NOT_FOUND or ERROR_FILE_NOT_FOUND for a resolved path that does
// not exist.
inline DWORD missingError(const Resolved& r) { return r.parentExists ? 2u /*FILE*/ : 3u /*PATH*/; }

// The drive of a root-ish argument of the drive functions: "X", "X:", "X:\"
// (or null: the current folder's drive). false when the text is not that.
bool rootLetter(const char* rootPath, char& letter);
char currentDrive();

// Files and folders the program creates are its owner's alone (they may hold
// site passwords and recordings); the umask may only take more away.
constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kNewFolderMode = 0700;
// A new file named "*.exe" (any case) is a program: its owner may run it.
constexpr mode_t kNewProgramMode = 0700;
mode_t newFileMode(const std::string& hostPath);

// Last-error code for an errno value.
DWORD errorFromErrno(int err);

// Attributes of a host file: FILE_ATTRIBUTE_DIRECTORY alone for folders;
// FILE_ATTRIBUTE_READONLY for files without any write permission bit, else
// FILE_ATTRIBUTE_NORMAL.
DWORD attributesOf(const struct stat& st);
inline bool readOnlyFile(const struct stat& st) { return !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0; }

// Creation (birth time where the file system keeps one, else last write),
// last access and last write times of `path` (relative to the descriptor
// `fd`, or of `fd` itself with an empty path); false with errno set.
bool hostTimes(int fd, const char* path, FILETIME& creation, FILETIME& lastAccess, FILETIME& lastWrite);

// Host file times <-> FILETIME (100 ns since 1601).
FILETIME toFileTime(const struct timespec& ts);
struct timespec fromFileTime(const FILETIME& ft);

}  // namespace vistrel::win32::detail
