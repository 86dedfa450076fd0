// Operations on names: attributes, deleting, moving, copying, making and
// removing folders.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files_object.h"
#include "paths_internal.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace vistrel::win32 {
namespace detail {

DWORD attributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return readOnlyFile(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

bool hostTimes(int fd, const char* path, FILETIME& creation, FILETIME& lastAccess, FILETIME& lastWrite) {
  struct statx sx {};
  const int flags = (path && *path) ? 0 : AT_EMPTY_PATH;
  if (::statx(fd, path ? path : "", flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  auto ts = [](const struct statx_timestamp& t) {
    struct timespec s {};
    s.tv_sec = static_cast<time_t>(t.tv_sec);
    s.tv_nsec = static_cast<long>(t.tv_nsec);
    return s;
  };
  creation = toFileTime(ts((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
  lastAccess = toFileTime(ts(sx.stx_atime));
  lastWrite = toFileTime(ts(sx.stx_mtime));
  return true;
}

}  // namespace detail

namespace {

namespace d = detail;

bool failWith(DWORD error) {
  SetLastError(error);
  return false;
}

// Pushes a folder's entries to the device (after a write-through move).
void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Copies the bytes of one open object to another; false with SetLastError.
bool copyBytes(FileObject& from, FileObject& to) {
  std::vector<char> buffer(1 << 20);
  while (true) {
    DWORD got = 0;
    if (!from.read(buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD put = 0;
    if (!to.write(buffer.data(), got, &put, nullptr)) return false;
  }
}

// Copies a file with its read-only attribute and last-write time. With
// failIfExists an existing target is refused. A failed copy leaves no
// partial target behind.
bool copyFile(const char* existingName, const char* newName, bool failIfExists) {
  auto from = openFileObject(existingName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  if (!from) return false;
  auto to = openFileObject(newName, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0);
  if (!to) return false;
  const std::string target = to->hostPath();
  bool ok = copyBytes(*from, *to);
  struct stat st {};
  if (ok && ::fstat(from->fd(), &st) == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(to->fd(), times);
    if (d::readOnlyFile(st)) {
      struct stat tst {};
      if (::fstat(to->fd(), &tst) == 0) ::fchmod(to->fd(), tst.st_mode & ~0222 & 07777);
    }
  }
  if (!ok) {
    DWORD error = GetLastError();
    to.reset();
    ::unlink(target.c_str());
    SetLastError(error);
    return false;
  }
  return true;
}

bool moveFile(const char* existingName, const char* newName, DWORD flags) {
  if (!existingName || !newName) return failWith(ERROR_INVALID_PARAMETER);
  d::Resolved from, to;
  if (!d::resolvePath(existingName, from)) return false;
  if (!d::resolvePath(newName, to)) return false;
  if (from.isRoot || to.isRoot) return failWith(ERROR_ACCESS_DENIED);
  if (!from.exists) return failWith(d::missingError(from));
  const bool isDir = S_ISDIR(from.st.st_mode);
  if (!isDir && !deleteAllowed(from.host)) return false;

  const bool sameEntry = to.exists && to.st.st_dev == from.st.st_dev && to.st.st_ino == from.st.st_ino &&
                         to.hostParent == from.hostParent;
  std::string target = to.host;
  if (sameEntry) {
    // The same name in another case: take the case written.
    target = to.hostParent + (to.hostParent.back() == '/' ? "" : "/") + to.win.parts.back();
    if (target == from.host) return true;
    if (::rename(from.host.c_str(), target.c_str()) != 0) return failWith(d::errorFromErrno(errno));
    if (flags & MOVEFILE_WRITE_THROUGH) syncFolder(to.hostParent);
    return true;
  }
  if (to.exists) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return failWith(ERROR_ALREADY_EXISTS);
    if (isDir || S_ISDIR(to.st.st_mode) || d::readOnlyFile(to.st)) return failWith(ERROR_ACCESS_DENIED);
    if (!deleteAllowed(to.host)) return false;
  } else if (!to.parentExists) {
    return failWith(ERROR_PATH_NOT_FOUND);
  }

  const bool otherDrive = from.win.drive != to.win.drive;
  if (otherDrive && (isDir || !(flags & MOVEFILE_COPY_ALLOWED))) return failWith(ERROR_NOT_SAME_DEVICE);
  int rc = to.exists ? ::rename(from.host.c_str(), target.c_str())
                     : ::renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && !to.exists && errno == EINVAL)  // a file system without no-replace renames
    rc = ::rename(from.host.c_str(), target.c_str());
  if (rc != 0) {
    if (errno == EEXIST) return failWith(ERROR_ALREADY_EXISTS);
    if (errno != EXDEV) return failWith(d::errorFromErrno(errno));
    if (isDir || !(flags & MOVEFILE_COPY_ALLOWED)) return failWith(ERROR_NOT_SAME_DEVICE);
    if (!copyFile(existingName, newName, !(flags & MOVEFILE_REPLACE_EXISTING))) return false;
    if (::unlink(from.host.c_str()) != 0) return failWith(d::errorFromErrno(errno));
  }
  // A file that takes a program's name runs as one, as a file created
  // under that name does.
  if (!isDir && d::newFileMode(target) == d::kNewProgramMode && !(from.st.st_mode & S_IXUSR))
    ::chmod(target.c_str(), (from.st.st_mode & 07777) | S_IXUSR);
  if (flags & MOVEFILE_WRITE_THROUGH) {
    if (!isDir) {
      int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
      }
    }
    syncFolder(to.hostParent);
    syncFolder(from.hostParent);
  }
  return true;
}

}  // namespace
}  // namespace vistrel::win32

namespace w = vistrel::win32;
namespace d = vistrel::win32::detail;

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  d::Resolved r;
  if (!d::resolvePath(fileName, r)) return INVALID_FILE_ATTRIBUTES;
  if (!r.exists) {
    SetLastError(d::missingError(r));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (r.win.trailingSeparator && !S_ISDIR(r.st.st_mode)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  return d::attributesOf(r.st);
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
  if (!fileName) return w::failWith(ERROR_INVALID_PARAMETER);
  d::Resolved r;
  if (!d::resolvePath(fileName, r)) return FALSE;
  if (!r.exists) return w::failWith(d::missingError(r));
  if (S_ISDIR(r.st.st_mode)) return TRUE;  // folders keep their permissions
  mode_t mode = r.st.st_mode & 07777;
  mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222)
                                                         : (d::readOnlyFile(r.st) ? (mode | S_IWUSR) : mode);
  if (wanted != mode && ::chmod(r.host.c_str(), wanted) != 0) return w::failWith(d::errorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (!fileName) return w::failWith(ERROR_INVALID_PARAMETER);
  d::Resolved r;
  if (!d::resolvePath(fileName, r)) return FALSE;
  if (r.isRoot) return w::failWith(ERROR_ACCESS_DENIED);
  if (!r.exists) {
    struct stat st {};
    // A dangling link is still a name that can be deleted.
    if (!r.parentExists || ::lstat(r.host.c_str(), &st) != 0) return w::failWith(d::missingError(r));
    return ::unlink(r.host.c_str()) == 0 ? TRUE : w::failWith(d::errorFromErrno(errno));
  }
  if (S_ISDIR(r.st.st_mode) || d::readOnlyFile(r.st)) return w::failWith(ERROR_ACCESS_DENIED);
  if (!w::deleteAllowed(r.host)) return FALSE;
  if (::unlink(r.host.c_str()) != 0) return w::failWith(d::errorFromErrno(errno));
  return TRUE;
}

BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
  return w::moveFile(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  return w::moveFile(existingName, newName, flags);
}

BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
  if (!existingName || !newName) return w::failWith(ERROR_INVALID_PARAMETER);
  return w::copyFile(existingName, newName, failIfExists != FALSE);
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security) {
  if (!pathName) return w::failWith(ERROR_INVALID_PARAMETER);
  d::Resolved r;
  if (!d::resolvePath(pathName, r)) return FALSE;
  if (r.isRoot || r.exists) return w::failWith(ERROR_ALREADY_EXISTS);
  if (!r.parentExists) return w::failWith(ERROR_PATH_NOT_FOUND);
  // Room must be left for a 8.3 name inside the folder.
  if (d::utf16Length(r.win.text()) > MAX_PATH - 12) return w::failWith(ERROR_FILENAME_EXCED_RANGE);
  if (::mkdir(r.host.c_str(), d::kNewFolderMode) != 0)
    return w::failWith(errno == EEXIST ? ERROR_ALREADY_EXISTS : d::errorFromErrno(errno));
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
  if (!pathName) return w::failWith(ERROR_INVALID_PARAMETER);
  d::Resolved r;
  if (!d::resolvePath(pathName, r)) return FALSE;
  if (r.isRoot) return w::failWith(ERROR_ACCESS_DENIED);
  if (!r.exists) return w::failWith(d::missingError(r));
  if (!S_ISDIR(r.st.st_mode)) return w::failWith(ERROR_DIRECTORY);
  if (::rmdir(r.host.c_str()) != 0)
    return w::failWith(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : d::errorFromErrno(errno));
  return TRUE;
}
