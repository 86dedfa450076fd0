// The machine map and the mapping between Windows paths and host paths, for
// the rest of the layer (registry, profiles, modules, the class library, ...).
//
// The machine map is VISTREL_HOME/machine.ini:
//
//   [drives]
//   ; letter = host folder or image file [, type] [, free=<bytes>] [, size=<bytes>]
//   ;          [, label=<text>] [, serial=<hex>]
//   ; type: fixed (default), removable, cdrom, remote, ramdisk
//   E = /srv/recorder1, fixed
//   F = backup.img, removable, free=1000000, label=BACKUP
//   G = /srv/stick, removable, writecap=5000000
//   H = /srv/card, removable, goneat=200000
//   [serial]
//   COM1 = /dev/ttyUSB0
//   [physical]
//   PHYSICALDRIVE1 = /srv/disk1.img
//
// writecap=<bytes>: no file on the drive grows past that size; a write that
// would take it further writes what fits below the cap and fails with
// ERROR_DISK_FULL, as on a disk that has filled up. Files created with the
// extension ".exe" (any case) are made executable by their owner.
// goneat=<bytes>: the media goes away under the open files: a write that
// would take a file past that size writes what fits below it and fails with
// ERROR_NOT_READY.
// Relative host paths are taken from VISTREL_HOME. Without an entry, C: is
// VISTREL_HOME/drive_c (made when missing) and Z: is "/", both fixed; COMn is
// /dev/ttyS<n-1>; no physical drive exists. The environment variables
// VISTREL_DRIVE_<letter>, VISTREL_COM<n> and VISTREL_PHYSICALDRIVE<n> replace
// one entry each (same value syntax); an empty value, in the file or the
// environment, removes the entry. A type word that is not known gives
// DRIVE_UNKNOWN. The map is read once and again after resetMachine().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

namespace vistrel::win32 {

struct DriveInfo {
  char letter = 0;           // 'A'..'Z'
  UINT type = 0;             // DRIVE_FIXED, DRIVE_REMOVABLE, DRIVE_CDROM, DRIVE_REMOTE, DRIVE_RAMDISK, DRIVE_UNKNOWN
  std::string target;        // host folder or image file (absolute)
  bool image = false;        // target is an image file or block device: no file system
  bool ready = false;        // target exists
  std::optional<ULONGLONG> freeBytes;   // free space fixed by the map
  std::optional<ULONGLONG> totalBytes;  // size fixed by the map
  std::optional<ULONGLONG> writeCap;    // largest size a file of the drive may reach
  std::optional<ULONGLONG> goneAt;      // file size at which the media goes away
  std::string label;         // volume label (empty by default)
  DWORD serial = 0;          // volume serial number (stable for a mapping)
  // Position of the drive among the fixed and removable drives in letter
  // order (the device number its volume reports, and the index of its disk in
  // the disk-drive device list); among CD-ROM drives for a CD-ROM; -1 else.
  int deviceNumber = -1;
};

// A Windows path as the program writes it -> the host path. Relative paths
// resolve against the current folder; each existing component is found
// without case, missing ones keep the case written. Nothing needs to exist
// beyond the drive itself. False with SetLastError on failure:
// ERROR_PATH_NOT_FOUND (no such drive), ERROR_NOT_READY (drive without media
// or an image drive), ERROR_ACCESS_DENIED (".." above the root),
// ERROR_FILENAME_EXCED_RANGE / ERROR_INVALID_NAME (too long, bad characters),
// ERROR_BAD_PATHNAME (device or network names).
bool toHostPath(const std::string& windowsPath, std::string& hostPath);
// A host path -> the Windows path of the drive whose folder holds it (the
// deepest such folder; Z: maps "/" by default). False with
// ERROR_PATH_NOT_FOUND when no drive holds it.
bool toWindowsPath(const std::string& hostPath, std::string& windowsPath);
// The full Windows path ("X:\a\b") of a path as GetFullPathName gives it;
// false with SetLastError as toHostPath.
bool fullWindowsPath(const std::string& path, std::string& fullPath);

// The drive of a letter (either case); false when it is not mapped.
bool driveInfo(char letter, DriveInfo& info);
// Every mapped drive in letter order.
std::vector<DriveInfo> drives();

// Host device of serial port COM<port> (1..32); false when it has none.
bool serialDevice(int port, std::string& device);
// Host block device or image of "\\.\PHYSICALDRIVE<n>"; false when none.
bool physicalDrive(int n, std::string& device);

}  // namespace vistrel::win32
