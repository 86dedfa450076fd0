// Drives: the letters of the machine map, their types, free space and volume
// information.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>

#include "paths_internal.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace w = vistrel::win32;
namespace d = vistrel::win32::detail;

namespace {

struct Space {
  ULONGLONG freeToCaller = 0, total = 0, totalFree = 0;
};

// The free space of the drive holding `path` (null: the current folder).
bool driveSpace(LPCSTR path, Space& space) {
  w::DriveInfo info;
  std::string folder;
  char letter = 0;
  if (d::rootLetter(path, letter)) {
    if (!w::driveInfo(letter, info)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    folder = info.target;
  } else {
    d::Resolved r;
    if (!d::resolvePath(path, r)) return false;
    if (!r.exists) {
      SetLastError(d::missingError(r));
      return false;
    }
    info = r.drive;
    folder = S_ISDIR(r.st.st_mode) ? r.host : r.hostParent;
  }
  if (!info.ready) {
    SetLastError(ERROR_NOT_READY);
    return false;
  }
  if (info.image) {
    struct stat st {};
    ::stat(info.target.c_str(), &st);
    space.total = static_cast<ULONGLONG>(st.st_size);
  } else {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) {
      SetLastError(d::errorFromErrno(errno));
      return false;
    }
    space.freeToCaller = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
    space.totalFree = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
    space.total = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
  }
  if (info.totalBytes) {
    space.total = *info.totalBytes;
    space.freeToCaller = std::min(space.freeToCaller, space.total);
    space.totalFree = std::min(space.totalFree, space.total);
  }
  if (info.freeBytes) {
    space.freeToCaller = space.totalFree = *info.freeBytes;
    if (!info.totalBytes) space.total = std::max(space.total, *info.freeBytes);
  }
  return true;
}

bool copyText(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer) return true;
  if (size < text.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  for (const auto& drive : w::drives()) mask |= 1u << (drive.letter - 'A');
  SetLastError(ERROR_SUCCESS);
  return mask;
}

DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer) {
  std::string text;
  for (const auto& drive : w::drives()) {
    text += drive.letter;
    text += ":\\";
    text += '\0';
  }
  // text holds every string with its NUL; one more NUL ends the list.
  if (!buffer || bufferLength < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return static_cast<DWORD>(text.size());
}

UINT GetDriveTypeA(LPCSTR rootPathName) {
  char letter = 0;
  w::DriveInfo info;
  if (!d::rootLetter(rootPathName, letter) || !w::driveInfo(letter, info)) return DRIVE_NO_ROOT_DIR;
  return info.type;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  Space s;
  if (!driveSpace(directoryName, s)) return FALSE;
  if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = s.freeToCaller;
  if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = s.total;
  if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = s.totalFree;
  return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
  Space s;
  if (!driveSpace(rootPathName, s)) return FALSE;
  constexpr ULONGLONG kSector = 512;
  ULONGLONG perCluster = 8;
  while (perCluster < 128 && s.total / (perCluster * kSector) > 0xFFFFFFFFull) perCluster *= 2;
  const ULONGLONG cluster = perCluster * kSector;
  auto cap = [](ULONGLONG v) { return static_cast<DWORD>(std::min<ULONGLONG>(v, 0xFFFFFFFFull)); };
  if (sectorsPerCluster) *sectorsPerCluster = static_cast<DWORD>(perCluster);
  if (bytesPerSector) *bytesPerSector = static_cast<DWORD>(kSector);
  if (numberOfFreeClusters) *numberOfFreeClusters = cap(s.freeToCaller / cluster);
  if (totalNumberOfClusters) *totalNumberOfClusters = cap(s.total / cluster);
  return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                           LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                           LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize) {
  char letter = 0;
  if (!d::rootLetter(rootPathName, letter)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  w::DriveInfo info;
  if (!w::driveInfo(letter, info)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!info.ready) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  }
  const bool cd = info.type == DRIVE_CDROM;
  if (!copyText(info.label, volumeNameBuffer, volumeNameSize)) return FALSE;
  if (!copyText(cd ? "CDFS" : "NTFS", fileSystemNameBuffer, fileSystemNameSize)) return FALSE;
  if (volumeSerialNumber) *volumeSerialNumber = info.serial;
  if (maximumComponentLength) *maximumComponentLength = 255;
  if (fileSystemFlags)
    *fileSystemFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK | (cd ? FILE_READ_ONLY_VOLUME : 0);
  return TRUE;
}
