// Files, folders, drives and devices.
//
// Paths are Windows paths as the program writes them: drive letters,
// backslashes (forward slashes are accepted too), names compared without
// case. The drive map (win32/paths.h) turns a letter into a host folder; every
// component of a path is looked up without case against what exists there,
// and a file that is created takes the case the program wrote. Texts are
// UTF-8.
//
// Choices made where the platform leaves room:
// - A path whose ".." would climb above its drive's root is refused with
//   ERROR_ACCESS_DENIED (Windows would quietly stop at the root; here that
//   could reach outside the drive's folder).
// - A full path of MAX_PATH (260) characters or more fails with
//   ERROR_FILENAME_EXCED_RANGE; one name of more than 255 characters with
//   ERROR_INVALID_NAME, as do names holding < > " | ? * : or control
//   characters. Lengths count UTF-16 units, as Windows does.
// - Share modes are enforced between every handle of this process and, best
//   effort, between processes (open-file-description locks on the file).
// - A drive mapped to an image file has no file system here: paths on it fail
//   with ERROR_NOT_READY; "\\.\X:" opens the image itself. A mapped folder that
//   does not exist is a drive without media (ERROR_NOT_READY).
// - Attributes: folders are FILE_ATTRIBUTE_DIRECTORY alone, files
//   FILE_ATTRIBUTE_NORMAL or FILE_ATTRIBUTE_READONLY (no write permission
//   bit). SetFileAttributes honours only the read-only bit. As on Windows a
//   read-only file can be neither opened for writing, replaced nor deleted.
// - Creation times come from the file system's birth time where it keeps
//   one (else the last-write time); SetFileTime ignores a creation time.
// - "\\.\PHYSICALDRIVEn" opens what the machine map names for it (a block
//   device or an image file), OPEN_EXISTING only.
// - "COM1".."COM9" and "\\.\COMn" (1..32) open the serial device the machine
//   map names; a port is held by one handle at a time (ERROR_ACCESS_DENIED).
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

// ---- access, sharing, creation, flags and attributes ----------------------

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;
constexpr DWORD FILE_READ_DATA = 0x0001u;
constexpr DWORD FILE_WRITE_DATA = 0x0002u;
constexpr DWORD FILE_APPEND_DATA = 0x0004u;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080u;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100u;
constexpr DWORD DELETE = 0x00010000u;

constexpr DWORD FILE_SHARE_READ = 0x1u;
constexpr DWORD FILE_SHARE_WRITE = 0x2u;
constexpr DWORD FILE_SHARE_DELETE = 0x4u;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01u;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02u;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10u;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20u;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100u;

// Write-through: a WriteFile returns once the data is on the device.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
// Needed to open a folder with CreateFile (for its times).
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1u;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2u;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8u;

// ---- records ---------------------------------------------------------------

// Positional transfers: a ReadFile/WriteFile given one on a file transfers at
// Offset/OffsetHigh (and leaves the file pointer after the transfer).
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];  // no short names here: always empty
};
using WIN32_FIND_DATA = WIN32_FIND_DATAA;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAA*;
using PWIN32_FIND_DATA = WIN32_FIND_DATAA*;

// ---- device control --------------------------------------------------------

constexpr DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000u;
constexpr DWORD IOCTL_STORAGE_GET_DEVICE_NUMBER = 0x002D1080u;

enum MEDIA_TYPE : int { RemovableMedia = 11, FixedMedia = 12 };

// Cylinders x TracksPerCylinder x SectorsPerTrack x BytesPerSector is the
// exact size of the drive or image.
struct DISK_GEOMETRY {
  LARGE_INTEGER Cylinders;
  MEDIA_TYPE MediaType;
  DWORD TracksPerCylinder;
  DWORD SectorsPerTrack;
  DWORD BytesPerSector;
};
using PDISK_GEOMETRY = DISK_GEOMETRY*;
static_assert(sizeof(DISK_GEOMETRY) == 24);

using DEVICE_TYPE = DWORD;
constexpr DEVICE_TYPE FILE_DEVICE_CD_ROM = 0x02;
constexpr DEVICE_TYPE FILE_DEVICE_DISK = 0x07;

// Volumes "\\.\X:" of fixed and removable drives answer FILE_DEVICE_DISK with
// the drive's device number (win32/paths.h, DriveInfo::deviceNumber) and
// partition 1; CD-ROM drives FILE_DEVICE_CD_ROM, their number among CD-ROM
// drives and partition 0xFFFFFFFF; "\\.\PHYSICALDRIVEn" FILE_DEVICE_DISK, n
// and partition 0. Remote drives do not answer (ERROR_INVALID_FUNCTION).
struct STORAGE_DEVICE_NUMBER {
  DEVICE_TYPE DeviceType;
  DWORD DeviceNumber;
  DWORD PartitionNumber;
};
using PSTORAGE_DEVICE_NUMBER = STORAGE_DEVICE_NUMBER*;
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12);

// ---- drive types -----------------------------------------------------------

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// GetVolumeInformation file-system flags.
constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x1u;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x2u;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x4u;
constexpr DWORD FILE_READ_ONLY_VOLUME = 0x00080000u;

// ---- files -----------------------------------------------------------------

// Dispositions and their results: CREATE_NEW fails with ERROR_FILE_EXISTS
// when the file exists; CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing
// file with GetLastError() == ERROR_ALREADY_EXISTS (0 when they created it);
// OPEN_EXISTING and TRUNCATE_EXISTING fail with ERROR_FILE_NOT_FOUND
// (ERROR_PATH_NOT_FOUND when the folder is missing). A conflict with the
// share mode of an open handle (or a new share mode that excludes an open
// handle's access) fails with ERROR_SHARING_VIOLATION. A folder fails with
// ERROR_ACCESS_DENIED unless FILE_FLAG_BACKUP_SEMANTICS is given. The
// security attributes and the template are ignored. Close with CloseHandle.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
inline HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                         DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  return CreateFileA(fileName, desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes,
                     templateFile);
}

// Reads up to `toRead` bytes; TRUE with fewer (0 at the end) at the end of
// the file. ERROR_ACCESS_DENIED without read access, ERROR_CRC for a medium
// error. `read` may be null.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// Writes all bytes or fails: ERROR_DISK_FULL when the device is full (the
// bytes that fitted are counted in `written`), ERROR_ACCESS_DENIED without
// write access. `written` may be null.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);

// With `distanceHigh` the distance is the 64-bit value high:low and the new
// position's high half is stored back; INVALID_SET_FILE_POINTER is then a
// valid low half, told apart by GetLastError() == NO_ERROR. Without it the
// distance is a signed 32-bit value and a result beyond 32 bits fails with
// ERROR_INVALID_PARAMETER. Before the start: ERROR_NEGATIVE_SEEK. Positions
// beyond the end are allowed (the file grows on the next write).
DWORD SetFilePointer(HANDLE file, LONG distanceLow, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod);
// Cuts or extends the file at the file pointer (extension reads as zeros).
BOOL SetEndOfFile(HANDLE file);
// Low half of the size; the high half through `sizeHigh` (may be null).
// INVALID_FILE_SIZE with an error on failure (GetLastError() == NO_ERROR
// when it is a valid low half).
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// Pushes written data to the device; needs write access.
BOOL FlushFileBuffers(HANDLE file);
// Any pointer may be null. SetFileTime needs write access; a null time, or
// one of 0xFFFFFFFF:0xFFFFFFFF, leaves that time as it is.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// IOCTL_DISK_GET_DRIVE_GEOMETRY on a physical drive or an image volume, and
// IOCTL_STORAGE_GET_DEVICE_NUMBER on volumes and physical drives. Other
// codes, or other handles: ERROR_INVALID_FUNCTION; a too-small output:
// ERROR_INSUFFICIENT_BUFFER.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                     DWORD outSize, LPDWORD bytesReturned, LPOVERLAPPED overlapped);

// ---- listing ---------------------------------------------------------------

// Wildcards in the last component: * (any run), ? (one character, or none
// before a dot or the end); "*.*" also matches names without a dot, a
// pattern ending in "." matches names without one. Names compare without
// case. Folders other than a drive's root list "." and ".." first; the rest
// come in name order. No match: ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND
// when the folder is missing); the end of the list: ERROR_NO_MORE_FILES.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
inline HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATAA findData) { return FindFirstFileA(fileName, findData); }
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
inline BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAA findData) { return FindNextFileA(find, findData); }
BOOL FindClose(HANDLE find);

// ---- names and folders -----------------------------------------------------

DWORD GetFileAttributesA(LPCSTR fileName);
inline DWORD GetFileAttributes(LPCSTR fileName) { return GetFileAttributesA(fileName); }
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes);
inline BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes) { return SetFileAttributesA(fileName, attributes); }

// A folder, or a read-only file: ERROR_ACCESS_DENIED. Open without
// FILE_SHARE_DELETE: ERROR_SHARING_VIOLATION.
BOOL DeleteFileA(LPCSTR fileName);
inline BOOL DeleteFile(LPCSTR fileName) { return DeleteFileA(fileName); }
// Renames a file or folder; the target must not exist (ERROR_ALREADY_EXISTS)
// and must be on the same file system (ERROR_NOT_SAME_DEVICE). A rename that
// changes only the case of the name is allowed.
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName);
inline BOOL MoveFile(LPCSTR existingName, LPCSTR newName) { return MoveFileA(existingName, newName); }
// MOVEFILE_REPLACE_EXISTING replaces a file (not a folder), MOVEFILE_COPY_ALLOWED
// copies and deletes a file across file systems, MOVEFILE_WRITE_THROUGH
// returns once the move is on the device.
BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags);
inline BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  return MoveFileExA(existingName, newName, flags);
}
// Copies content, read-only attribute and last-write time. With
// failIfExists an existing target fails with ERROR_FILE_EXISTS.
BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists);
inline BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
  return CopyFileA(existingName, newName, failIfExists);
}
// One level: ERROR_PATH_NOT_FOUND when the parent is missing,
// ERROR_ALREADY_EXISTS when the name exists.
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
inline BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES security) {
  return CreateDirectoryA(pathName, security);
}
// ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file; a drive's root:
// ERROR_ACCESS_DENIED.
BOOL RemoveDirectoryA(LPCSTR pathName);
inline BOOL RemoveDirectory(LPCSTR pathName) { return RemoveDirectoryA(pathName); }

// The process-wide current folder (a Windows path; the root keeps its
// backslash). It starts as the folder the process was started in. Returns the length
// without the NUL, or the size needed with the NUL when the buffer is too
// small (nothing written then); 0 with an error on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
inline DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer) { return GetCurrentDirectoryA(bufferLength, buffer); }
BOOL SetCurrentDirectoryA(LPCSTR pathName);
inline BOOL SetCurrentDirectory(LPCSTR pathName) { return SetCurrentDirectoryA(pathName); }
// The full Windows path of `fileName` (relative names against the current
// folder, "." and ".." folded); nothing needs to exist. Buffer rule as
// GetCurrentDirectory. `filePart` (may be null) points at the last name in
// the buffer, or is null when the path ends in a backslash.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
inline DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  return GetFullPathNameA(fileName, bufferLength, buffer, filePart);
}
// "C:\Temp\" (the folder is made when missing). Buffer rule as
// GetCurrentDirectory.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
inline DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) { return GetTempPathA(bufferLength, buffer); }

// ---- drives ----------------------------------------------------------------

// Bit n set for each mapped drive (A = bit 0).
DWORD GetLogicalDrives();
// "A:\" NUL "C:\" NUL ... NUL; returns the length without the final NUL, or
// the size needed (with it) when the buffer is too small.
DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer);
inline DWORD GetLogicalDriveStrings(DWORD bufferLength, LPSTR buffer) {
  return GetLogicalDriveStringsA(bufferLength, buffer);
}
// "X:", "X:\" (or null: the current folder's drive). DRIVE_NO_ROOT_DIR for
// an unmapped letter or a path that is not a drive's root.
UINT GetDriveTypeA(LPCSTR rootPathName);
inline UINT GetDriveType(LPCSTR rootPathName) { return GetDriveTypeA(rootPathName); }
// Any path on the drive (null: the current folder). The free and total sizes
// of the drive's file system, or those the machine map gives the drive. Any
// out pointer may be null.
BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);
inline BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                               PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  return GetDiskFreeSpaceExA(directoryName, freeBytesAvailableToCaller, totalNumberOfBytes, totalNumberOfFreeBytes);
}
// 512-byte sectors in clusters of at least 4 KiB; counts that do not fit 32
// bits are capped at 0xFFFFFFFF.
BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters);
inline BOOL GetDiskFreeSpace(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                             LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
  return GetDiskFreeSpaceA(rootPathName, sectorsPerCluster, bytesPerSector, numberOfFreeClusters,
                           totalNumberOfClusters);
}
// Label from the machine map (empty by default), a serial number that stays
// the same for the same mapping, file system "CDFS" for CD-ROM drives and
// "NTFS" for the others. A buffer too small: ERROR_INSUFFICIENT_BUFFER. Any
// out pointer may be null.
BOOL GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                           LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                           LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize);
inline BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                                 LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                                 LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize) {
  return GetVolumeInformationA(rootPathName, volumeNameBuffer, volumeNameSize, volumeSerialNumber,
                               maximumComponentLength, fileSystemFlags, fileSystemNameBuffer, fileSystemNameSize);
}

namespace vistrel::win32 {

// One part of a read into several buffers.
struct ReadPart {
  void* buffer;
  DWORD length;
};
// As ReadFile, from the file pointer into the parts in turn, in as few
// transfers of the host as it takes (one where it can): the parts fill one
// after another; TRUE with fewer bytes in all (counted in `read`) at the end
// of the file. A serial port reads as ReadFile would, part by part.
BOOL readFileParts(HANDLE file, const ReadPart* parts, DWORD count, LPDWORD read);

}  // namespace vistrel::win32
