// Windows paths: parsing against the current folder, the case-insensitive
// lookup on the host, the host -> Windows mapping, and the current-folder,
// full-path and temporary-folder functions.
#include "win32/utf8.h"
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "paths_internal.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/machine.h"

namespace vistrel::win32 {
namespace detail {
namespace {

// ---- UTF-8 -----------------------------------------------------------------

void encode(std::uint32_t cp, std::string& out) { appendUtf8(out, static_cast<char32_t>(cp)); }

// Upper case as Windows compares names, for the scripts our texts use.
std::uint32_t upperCase(std::uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  // Latin-1 small letters lie 32 above their capitals. 0xF7 is the division sign in the middle of
  // that range and has no case.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  // The capital of this letter lies outside Latin-1, so the offset of 32 does not hold.
  if (c == 0xFF) return 0x178;
  // Here capitals and small letters alternate. In most of the block the capital is even (0x101
  // becomes 0x100), but in the `oddUpper` runs it is odd (0x13A becomes 0x139).
  if (c >= 0x100 && c <= 0x17F) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // These code points have no partner next to them, so the pairing rule below would turn them
    // into unrelated letters.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178 || c == 0x17F) return c;
    if (oddUpper) return (c & 1) ? c : c - 1;
    return (c & 1) ? c - 1 : c;
  }
  // 0x3C2, the final sigma, is left alone because the code point 32 below it is not a letter.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

// Separators are not tested because parsePath has already split the text at them. A colon is
// refused here, so a drive prefix must be removed first.
bool invalidNameChar(unsigned char c, bool wildcards) {
  if (c < 0x20) return true;
  switch (c) {
    case '<': case '>': case '"': case '|': case ':':
      return true;
    case '*': case '?':
      return !wildcards;
    default:
      return false;
  }
}

// ---- the current folder ----------------------------------------------------

MachineCache<WinPath>& currentFolder() {
  // Allocated once and never deleted, so the current folder can still be read by code that runs
  // while the process exits.
  static auto* c = new MachineCache<WinPath>;
  return *c;
}

// The folder the process was started in, as a Windows path: the folder its
// starter gave as a Windows path (VISTREL_CURRENT_DIRECTORY, set by
// CreateProcess), else the host working folder mapped through the drives,
// else C:\.
WinPath initialFolder() {
  WinPath root;
  root.drive = 'C';
  // toWindowsPath may set the last error; the saved value is put back so that merely asking for
  // the current folder does not disturb the caller's.
  DWORD saved = GetLastError();
  std::string win;
  bool ok = false;
  if (const char* given = std::getenv("VISTREL_CURRENT_DIRECTORY"); given && *given) {
    win = given;
    ok = true;
  } else {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    ok = !ec && toWindowsPath(folder, win);
  }
  SetLastError(saved);
  // The text is a full path, so parsing it does not ask for the current folder.
  WinPath parsed;
  DWORD error = 0;
  ParseOptions asItIs;
  // A host folder may really end in a dot or a space; trimming it would name a different folder.
  asItIs.keepTrailingDots = true;
  if (!ok || !parsePath(win, parsed, error, asItIs)) return root;
  return parsed;
}

WinPath currentFolderPath() { return currentFolder().get(initialFolder); }

// The flag is cleared so that a folder set as "C:\Temp\" is stored just like "C:\Temp".
void setCurrentFolderPath(WinPath path) {
  path.trailingSeparator = false;
  currentFolder().set(std::move(path));
}

// ---- host lookup -----------------------------------------------------------

std::string join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The host name of `name` inside `folder`: the exact name when it exists,
// else the first entry (in byte order) that matches without case.
bool findEntry(const std::string& folder, const std::string& name, std::string& found) {
  // lstat does not follow links, so a dangling link still counts as an existing entry.
  struct stat st {};
  if (::lstat(join(folder, name).c_str(), &st) == 0) {
    found = name;
    return true;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  const std::string key = foldName(name);
  bool any = false;
  while (dirent* e = ::readdir(dir)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (foldName(entry) != key) continue;
    // readdir gives no fixed order, so the smallest name is kept to make the choice repeatable.
    // `any` is needed because `found` may hold the caller's text at the start; without a match it
    // stays unchanged.
    if (!any || entry < found) found = std::string(entry);
    any = true;
  }
  ::closedir(dir);
  return any;
}

// The result may be empty, as for "..."; parsePath then skips the part.
std::string trimDotsAndSpaces(std::string s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

// Gives the key under which names are compared without case: two names are the same when their
// folded forms are equal byte for byte. It is meant for comparison, since the original spelling is
// lost.
std::string foldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    // Bytes that are not well-formed UTF-8 stay as they are: an over-long
    // form never turns into the character it would spell.
    std::size_t at = i;
    char32_t cp;
    if (!decodeUtf8(name, i, cp)) {
      out.append(name.substr(at, i - at));
      continue;
    }
    encode(upperCase(cp), out);
  }
  return out;
}

// Counts what the text would take in UTF-16: 2 units for a character from 0x10000 up, 1 for
// others, and 1 for each byte that does not decode. Path limits are measured in these units, not
// in bytes.
std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0, i = 0;
  while (i < text.size()) {
    std::size_t at = i;
    char32_t cp;
    bool valid = decodeUtf8(text, i, cp);
    n += valid ? (cp >= 0x10000 ? 2 : 1) : i - at;
  }
  return n;
}

// Compares bytes as they are, so a match without case needs both arguments folded beforehand.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  // "x.*" also matches "x"; a pattern ending in "." matches names without a
  // dot (unless the pattern itself holds one).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      wildcardMatch(pattern.substr(0, pattern.size() - 2), name))
    return true;
  if (!pattern.empty() && pattern.back() == '.') {
    std::string_view stripped = pattern.substr(0, pattern.size() - 1);
    // The entries "." and ".." consist of dots alone, so the rule about names without a dot must
    // not reject them.
    const bool dotEntry = name == "." || name == "..";
    // With "*." the stripped pattern is "*": "readme" passes on to it, while "readme.txt" is
    // refused here.
    if (stripped.find('.') == std::string_view::npos && !dotEntry && name.find('.') != std::string_view::npos)
      return false;
    return wildcardMatch(stripped, name);
  }
  const std::size_t P = pattern.size(), N = name.size();
  // memo[p * (N + 1) + n]: 0 unknown, 1 no, 2 yes.
  std::vector<unsigned char> memo((P + 1) * (N + 1), 0);
  // Each pair of pattern and name positions is worked out once, so patterns with many stars do not
  // take exponential time. The reference `m` stays valid through the recursion because `memo` is
  // never resized.
  auto match = [&](auto&& self, std::size_t p, std::size_t n) -> bool {
    unsigned char& m = memo[p * (N + 1) + n];
    if (m) return m == 2;
    bool r;
    if (p == P) {
      r = n == N;
    } else if (pattern[p] == '*') {
      // A star either matches nothing more, or takes one byte and stays in place.
      r = self(self, p + 1, n) || (n < N && self(self, p, n + 1));
    } else if (pattern[p] == '?') {
      if (n == N || name[n] == '.') {
        std::size_t q = p;
        while (q < P && pattern[q] == '?') ++q;
        r = self(self, q, n);
      } else {
        // One character: a whole UTF-8 sequence.
        std::size_t next = n + 1;
        while (next < N && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
        r = self(self, p + 1, next);
      }
    } else {
      r = n < N && pattern[p] == name[n] && self(self, p + 1, n + 1);
    }
    m = r ? 2 : 1;
    return r;
  };
  return match(match, 0, 0);
}

// No separator follows the last part, but a root still ends in one: no parts give "C:\", two parts
// give "C:\a\b".
std::string WinPath::text() const {
  std::string s;
  s += drive;
  s += ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) s += '\\';
    s += parts[i];
  }
  return s;
}

// Recognises a device by its spelling alone, without checking that it exists. Folding first makes
// "com3" and "COM3" equal and gives the volume letter in upper case.
DeviceName parseDeviceName(std::string_view path) {
  DeviceName d;
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  std::string up = foldName(p);
  // At most three digits are taken, which keeps `n` far from overflow; an empty or partly numeric
  // text is refused.
  auto number = [](std::string_view digits, int& n) {
    if (digits.empty() || digits.size() > 3) return false;
    n = 0;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      n = n * 10 + (c - '0');
    }
    return true;
  };
  // This is a view into `up`, which must therefore outlive it.
  std::string_view rest = up;
  bool devicePrefix = rest.substr(0, 4) == "\\\\.\\";
  if (devicePrefix) {
    rest.remove_prefix(4);
    int n = 0;
    // The port numbers above 9 are reached only with the prefix: "\\.\COM12" is port 12, while
    // plain "COM12" falls through below.
    if (rest.substr(0, 13) == "PHYSICALDRIVE" && number(rest.substr(13), n)) {
      d.kind = DeviceName::physicalDrive;
      d.number = n;
    } else if (rest.size() == 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
      d.kind = DeviceName::volume;
      d.letter = rest[0];
    } else if (rest.substr(0, 3) == "COM" && number(rest.substr(3), n) && n >= 1 && n <= 32) {
      d.kind = DeviceName::serialPort;
      d.number = n;
    }
    return d;
  }
  // Plain "COM1".."COM9", optionally with a colon.
  if (!rest.empty() && rest.back() == ':') rest.remove_suffix(1);
  if (rest.size() == 4 && rest.substr(0, 3) == "COM" && rest[3] >= '1' && rest[3] <= '9') {
    d.kind = DeviceName::serialPort;
    d.number = rest[3] - '0';
  }
  return d;
}

// Works on the text alone, apart from the current folder that relative forms need; the disk is not
// consulted. `out` is written only on success, and on failure the code goes to `error`, not to the
// last error.
bool parsePath(std::string_view path, WinPath& out, DWORD& error, ParseOptions options) {
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  // This must come before the test for two leading backslashes, which would refuse the long form
  // of a drive path.
  if (p.size() >= 7 && p.compare(0, 4, "\\\\?\\") == 0 && std::isalpha(static_cast<unsigned char>(p[4])) &&
      p[5] == ':' && p[6] == '\\')
    p.erase(0, 4);
  // Past this point `p` is not empty, which the reads of rest[0] in the branch without a drive
  // rely on.
  if (p.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    error = ERROR_BAD_PATHNAME;  // devices and network shares are not folders
    return false;
  }
  WinPath result;
  std::string_view rest = p;
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    result.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    rest.remove_prefix(2);
    if (rest.empty() || rest[0] != '\\') {
      // "X:name": relative to the current folder when it is on that drive.
      WinPath cwd = currentFolderPath();
      // On another drive the parts stay empty: with C:\work current, "D:a" becomes D:\a, while
      // "C:a" becomes C:\work\a.
      if (cwd.drive == result.drive) result.parts = cwd.parts;
    }
  } else {
    WinPath cwd = currentFolderPath();
    result.drive = cwd.drive;
    // A leading separator means the root of the current drive, so only its letter is taken over.
    if (rest[0] != '\\') result.parts = cwd.parts;
  }
  result.trailingSeparator = !rest.empty() && rest.back() == '\\';

  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t sep = rest.find('\\', start);
    std::string_view part = rest.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    // Empty parts are dropped, so doubled separators count as one.
    if (!part.empty()) parts.emplace_back(part);
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == ".") continue;
    // Parents are removed as text, without looking at links: "a\..\b" is simply "b". The parts are
    // checked in order, so an invalid name before ".." still fails the path.
    if (part == "..") {
      if (result.parts.empty()) {
        error = ERROR_ACCESS_DENIED;  // would leave the drive
        return false;
      }
      result.parts.pop_back();
      continue;
    }
    // Only the last part is trimmed, and not when a separator follows it: "notes. ." becomes
    // "notes".
    if (last && !result.trailingSeparator && !options.keepTrailingDots) {
      part = trimDotsAndSpaces(part);
      if (part.empty()) continue;
    }
    // Wildcards are allowed in the last part only, so a pattern can never stand for a folder along
    // the way.
    const bool wildcards = options.wildcards && last;
    for (char c : part) {
      if (invalidNameChar(static_cast<unsigned char>(c), wildcards)) {
        error = ERROR_INVALID_NAME;
        return false;
      }
    }
    // A name must be well-formed UTF-8: an over-long form could otherwise
    // spell a separator or a dot that the name folding would see.
    if (!validUtf8(part) || utf16Length(part) > 255) {
      error = ERROR_INVALID_NAME;
      return false;
    }
    result.parts.push_back(std::move(part));
  }
  // The limit includes the terminating NUL, so a text of exactly MAX_PATH units is already too
  // long.
  if (utf16Length(result.text()) >= MAX_PATH) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  out = std::move(result);
  return true;
}

// Walks from the drive's host folder down through the parts, matching each without case. A missing
// file or folder is not a failure: the result is true with `exists` false, and `host` is the path
// it would have, so callers can create it.
bool resolvePath(std::string_view path, Resolved& out, ParseOptions options) {
  Resolved r;
  DWORD error = 0;
  if (!parsePath(path, r.win, error, options)) {
    SetLastError(error);
    return false;
  }
  auto map = machineMap();
  if (!describeDrive(*map, r.win.drive, r.drive)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!r.drive.ready || r.drive.image) {
    SetLastError(ERROR_NOT_READY);
    return false;
  }
  std::string cur = r.drive.target;
  bool curExists = true, curIsDir = true;
  // A root has no parts, so the loop does not run and the values set here are the final ones.
  r.isRoot = r.win.parts.empty();
  r.hostParent = cur;
  r.parentExists = true;
  for (std::size_t i = 0; i < r.win.parts.size(); ++i) {
    const std::string& part = r.win.parts[i];
    const bool last = i + 1 == r.win.parts.size();
    // Taken before the last step, so this describes the containing folder. It is false when an
    // earlier part is missing or is a plain file.
    if (last) {
      r.hostParent = cur;
      r.parentExists = curExists && curIsDir;
    }
    std::string name = part;
    if (curExists && curIsDir && findEntry(cur, part, name)) {
      cur = join(cur, name);
      struct stat st {};
      // stat follows links, unlike the lookup, so a link to a folder can be walked through.
      if (::stat(cur.c_str(), &st) == 0) {
        curIsDir = S_ISDIR(st.st_mode);
      } else {
        curExists = false;  // a dangling link
      }
    } else {
      // From the first missing part on, names are appended as the caller wrote them and no more
      // lookups are made.
      cur = join(cur, part);
      curExists = false;
    }
    // This is the spelling on the host when the entry was found, else the caller's own.
    if (last) r.leaf = name;
  }
  r.host = cur;
  r.exists = curExists && ::stat(cur.c_str(), &r.st) == 0;
  out = std::move(r);
  return true;
}

// Accepts "c", "C:" and "C:\" and gives 'C' for each; a longer path such as "C:\Temp" is refused.
// Null stands for the current drive. The last error is left to the caller.
bool rootLetter(const char* rootPath, char& letter) {
  if (!rootPath) {
    letter = currentDrive();
    return true;
  }
  std::string_view p = rootPath;
  if (p.empty() || !std::isalpha(static_cast<unsigned char>(p[0]))) return false;
  if (p.size() == 1 || (p.size() == 2 && p[1] == ':') ||
      (p.size() == 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/'))) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    return true;
  }
  return false;
}

char currentDrive() { return currentFolderPath().drive; }

// Only translates; the caller still has to set the last error. Several host errors share one code,
// so the mapping cannot be reversed.
DWORD errorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case EBUSY: case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EIO: return ERROR_CRC;
    case ENXIO: case ENODEV: case ENOMEDIUM: return ERROR_NOT_READY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ESPIPE: return ERROR_SEEK;
    case EPIPE: return ERROR_BROKEN_PIPE;
    default: return ERROR_GEN_FAILURE;
  }
}

namespace {
constexpr std::int64_t kEpochDifference = 116444736000000000LL;  // 1601 -> 1970 in 100 ns
}

// A second is 10,000,000 ticks, and anything below 100 ns is cut off: 1 s and 500 ns give
// 10,000,005 ticks past 1970.
FILETIME toFileTime(const struct timespec& ts) {
  std::int64_t ticks = static_cast<std::int64_t>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100 + kEpochDifference;
  // Times before 1601 have no file time, and a negative count would turn into a huge one when
  // split into unsigned halves.
  if (ticks < 0) ticks = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  return ft;
}

struct timespec fromFileTime(const FILETIME& ft) {
  std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  ticks -= kEpochDifference;
  struct timespec ts {};
  // Seconds are rounded down, also before 1970, so that tv_nsec is never negative. One tick before
  // 1970 gives -1 s and 999,999,900 ns.
  ts.tv_sec = static_cast<time_t>(ticks >= 0 ? ticks / 10000000LL : -((-ticks + 9999999LL) / 10000000LL));
  ts.tv_nsec = static_cast<long>((ticks - static_cast<std::int64_t>(ts.tv_sec) * 10000000LL) * 100);
  return ts;
}

// Picks the program mode for names ending in ".exe" in any case, and the ordinary file mode for
// the rest.
mode_t newFileMode(const std::string& hostPath) {
  static const char kProgram[] = ".exe";
  const std::size_t n = sizeof kProgram - 1;
  // Without this test the index below would wrap around for names shorter than four characters.
  if (hostPath.size() < n) return kNewFileMode;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(hostPath[hostPath.size() - n + i])) != kProgram[i]) return kNewFileMode;
  return kNewProgramMode;
}

}  // namespace detail

// ---- published mapping ------------------------------------------------------

bool toHostPath(const std::string& windowsPath, std::string& hostPath) {
  // Success does not mean that the file exists, so callers must check that themselves. On failure
  // resolvePath has set the last error and `hostPath` is unchanged.
  detail::Resolved r;
  if (!detail::resolvePath(windowsPath, r)) return false;
  hostPath = r.host;
  return true;
}

// Completes the path as text only; neither the drive nor the file has to exist. A trailing
// separator is lost, except at a root.
bool fullWindowsPath(const std::string& path, std::string& fullPath) {
  detail::WinPath w;
  DWORD error = 0;
  if (!detail::parsePath(path, w, error)) {
    SetLastError(error);
    return false;
  }
  fullPath = w.text();
  return true;
}

bool toWindowsPath(const std::string& hostPath, std::string& windowsPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = hostPath;
  if (p.is_relative()) p = fs::current_path(ec) / p;
  // The weak form also accepts a path whose last parts do not exist yet. Links are resolved here
  // and in the drive targets below, so that both are compared in the same form.
  fs::path canon = fs::weakly_canonical(p, ec);
  std::string host = (ec ? p.lexically_normal() : canon).string();
  while (host.size() > 1 && host.back() == '/') host.pop_back();

  auto map = detail::machineMap();
  int best = -1;
  std::size_t bestLength = 0;
  std::string bestRest;
  for (int i = 0; i < 26; ++i) {
    if (!map->drives[i]) continue;
    std::error_code tec;
    fs::path t = fs::weakly_canonical(map->drives[i]->target, tec);
    std::string target = (tec ? fs::path(map->drives[i]->target).lexically_normal() : t).string();
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) continue;  // an image
    std::string rest;
    // The host root needs its own case: it already ends in the slash that the general test expects
    // after the target.
    if (target == "/") {
      rest = host.substr(1);
    } else if (host == target) {
      rest.clear();
    } else if (host.size() > target.size() && host.compare(0, target.size(), target) == 0 &&
               host[target.size()] == '/') {
      rest = host.substr(target.size() + 1);
    } else {
      continue;
    }
    // The deepest target wins. With C: on /srv/c and D: on /srv/c/data, /srv/c/data/x becomes
    // D:\x. For equal targets the earlier letter stays.
    if (best < 0 || target.size() > bestLength) {
      best = i;
      bestLength = target.size();
      bestRest = rest;
    }
  }
  if (best < 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string win;
  win += static_cast<char>('A' + best);
  win += ":\\";
  for (char c : bestRest) win += c == '/' ? '\\' : c;
  windowsPath = win;
  return true;
}

}  // namespace vistrel::win32

// ---- current folder, full paths, temporary folder ---------------------------

namespace {

// Two meanings in one result: the length without the NUL when the text was copied, or the size
// needed with it when it was not. "C:\Temp\" has 8 characters, so a buffer of 8 gives 9 and is
// left untouched, while one of 9 gives 8.
DWORD copyOut(const std::string& text, DWORD bufferLength, LPSTR buffer) {
  if (!buffer || bufferLength < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  return copyOut(vistrel::win32::detail::currentFolderPath().text(), bufferLength, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
  namespace d = vistrel::win32::detail;
  if (!pathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  d::Resolved r;
  // resolvePath has already set the last error.
  if (!d::resolvePath(pathName, r)) return FALSE;
  if (!r.exists) {
    SetLastError(d::missingError(r));
    return FALSE;
  }
  if (!S_ISDIR(r.st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // The folder is kept as the caller spelled it, not in the host's spelling.
  d::setCurrentFolderPath(r.win);
  return TRUE;
}

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  namespace d = vistrel::win32::detail;
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string text;
  std::string_view name = fileName;
  if (name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/') &&
      d::parseDeviceName(name).kind != d::DeviceName::none) {
    text = fileName;  // devices stay as written
  } else {
    d::WinPath w;
    DWORD error = 0;
    d::ParseOptions options;
    // Callers may pass a search pattern such as "*.txt" to be completed.
    options.wildcards = true;
    if (!d::parsePath(name, w, error, options)) {
      SetLastError(error);
      return 0;
    }
    text = w.text();
    // The text of a root already ends in a separator, so a second one must not be added.
    if (w.trailingSeparator && !w.parts.empty()) text += '\\';
  }
  DWORD n = copyOut(text, bufferLength, buffer);
  // Equality means the text was copied, since a short buffer gives size() + 1. Otherwise
  // `filePart` is left unset. For "C:\a\b.txt" it points at buffer + 5; after a final separator it
  // is null.
  if (n == text.size() && filePart) {
    std::size_t sep = text.find_last_of('\\');
    *filePart = (sep == std::string::npos) ? buffer : (sep + 1 == text.size() ? nullptr : buffer + sep + 1);
  }
  return n;
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  namespace d = vistrel::win32::detail;
  d::Resolved r;
  DWORD saved = GetLastError();
  // The folder is created on demand, and only when the drive's root is there. The result of mkdir
  // is not looked at: the same path is returned either way.
  if (d::resolvePath("C:\\Temp", r) && !r.exists && r.parentExists) ::mkdir(r.host.c_str(), d::kNewFolderMode);
  // The probing above may set the last error, which the caller should not see.
  SetLastError(saved);
  return copyOut("C:\\Temp\\", bufferLength, buffer);
}
