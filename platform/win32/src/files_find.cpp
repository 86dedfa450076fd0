// Folder listing with Windows wildcards: FindFirstFile, FindNextFile,
// FindClose.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kobject.h"
#include "paths_internal.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace vistrel::win32 {
namespace {

// The matches of one search, taken when the search starts.
class FindObject : public KObject {
 public:
  // Filled completely before the handle exists and not changed afterwards, so files created or
  // deleted during the search don't alter what it returns.
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the record the next FindNextFileA call hands out; equal to entries.size() once the
  // search is used up.
  std::size_t next = 0;
  // Guards next, since several threads may step the same handle.
  std::mutex lock;
};

// Builds one record from the host's metadata. False means the entry can't be reported, and the
// wildcard search then simply skips it.
bool fill(const std::string& host, const std::string& name, WIN32_FIND_DATAA& data) {
  if (name.size() >= MAX_PATH) return false;  // cannot be named in the record
  struct stat st {};
  // stat follows a symbolic link to its target; lstat is the fallback that keeps a dangling link
  // in the listing, described by the link itself.
  if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) return false;
  std::memset(&data, 0, sizeof data);
  data.dwFileAttributes = detail::attributesOf(st);
  if (!detail::hostTimes(AT_FDCWD, host.c_str(), data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime)) {
    data.ftCreationTime = detail::toFileTime(st.st_mtim);
    data.ftLastAccessTime = detail::toFileTime(st.st_atim);
    data.ftLastWriteTime = data.ftCreationTime;
  }
  // A folder keeps the zero size left by memset. A file's size is split in two: 5 GiB
  // (0x140000000) gives high 1 and low 0x40000000.
  if (!S_ISDIR(st.st_mode)) {
    const auto size = static_cast<ULONGLONG>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  }
  // The length check above leaves room for the terminating NUL copied here.
  std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
  return true;
}

std::string joinHost(const std::string& folder, const std::string& name) {
  return (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
}

}  // namespace
}  // namespace vistrel::win32

namespace w = vistrel::win32;

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  namespace d = w::detail;
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  d::ParseOptions options;
  options.wildcards = true;
  options.keepTrailingDots = true;
  d::Resolved r;
  if (!d::resolvePath(fileName, r, options)) return INVALID_HANDLE_VALUE;
  if (r.isRoot || r.win.trailingSeparator) {
    SetLastError(r.isRoot || r.exists ? ERROR_FILE_NOT_FOUND : d::missingError(r));
    return INVALID_HANDLE_VALUE;
  }
  const std::string& pattern = r.win.parts.back();
  auto search = std::make_shared<w::FindObject>();
  if (pattern.find_first_of("*?") == std::string::npos) {
    // A plain name: the entry itself, with its name as it is on disk.
    WIN32_FIND_DATAA data;
    if (!r.exists || !w::fill(r.host, r.leaf, data)) {
      SetLastError(r.exists ? ERROR_FILE_NOT_FOUND : d::missingError(r));
      return INVALID_HANDLE_VALUE;
    }
    search->entries.push_back(data);
  } else {
    if (!r.parentExists) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    const std::string folded = d::foldName(pattern);
    // With "C:\*" the pattern is the only part, so the dot entries are left out; "C:\dir\*" has
    // two parts and gets them, if the pattern matches.
    if (r.win.parts.size() > 1) {  // a drive's root has no dot entries
      for (const char* dot : {".", ".."}) {
        WIN32_FIND_DATAA data;
        if (d::wildcardMatch(folded, dot) && w::fill(w::joinHost(r.hostParent, dot), dot, data))
          search->entries.push_back(data);
      }
    }
    std::vector<std::pair<std::string, std::string>> names;  // folded, as on disk
    if (DIR* dir = ::opendir(r.hostParent.c_str())) {
      while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string key = d::foldName(name);
        // The match must come first, because emplace_back moves key and name away.
        if (d::wildcardMatch(folded, key)) names.emplace_back(std::move(key), std::move(name));
      }
      ::closedir(dir);
    } else {
      SetLastError(d::errorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order, so sorting makes the listing repeatable: by folded name, then by
    // the name on disk for equal keys. The dot entries are already in place ahead of these.
    std::sort(names.begin(), names.end());
    for (const auto& [key, name] : names) {
      WIN32_FIND_DATAA data;
      if (w::fill(w::joinHost(r.hostParent, name), name, data)) search->entries.push_back(data);
    }
    // Also reached when names matched but fill rejected each of them, for example files deleted
    // since readdir; entries[0] below needs at least one record.
    if (search->entries.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  *findData = search->entries[0];
  // Set without the lock, as no other thread can reach the object until insertHandle publishes it.
  search->next = 1;
  HANDLE h = w::insertHandle(search);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData) {
  auto search = w::findHandleAs<w::FindObject>(find);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(search->lock);
  // next stays put at the end, so further calls keep failing with ERROR_NO_MORE_FILES.
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *findData = search->entries[search->next++];
  return TRUE;
}

// The type lookup runs before removal, so a handle of another kind is refused and stays open.
BOOL FindClose(HANDLE find) {
  if (!w::findHandleAs<w::FindObject>(find) || !w::removeHandle(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
