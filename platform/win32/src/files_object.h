// The kernel object behind a file, folder, volume, physical drive or serial
// port handle (internal to platform/win32).
//
// File objects are not waitable. CloseHandle (in the kernel area) removes the
// handle; the last close gives up the object's share-mode claim at once, and
// the host descriptor is closed with the object itself (a transfer still
// running on another thread keeps it alive until it returns).
//
// The serial layer builds on this: CreateFile hands "COMn" names to the
// installed serial opener, which returns its own FileObject subclass (with
// comm state and time-outs) over the opened device; the object's read(),
// write() and flush() are what ReadFile, WriteFile and FlushFileBuffers call.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <optional>
#include <functional>
#include <memory>
#include <string>

#include "kobject.h"
#include "win32/files.h"

namespace vistrel::win32 {

class FileObject : public KObject {
 public:
  enum class Kind { file, directory, volume, physical, serial };

  // Takes ownership of `fd` (-1: none, for a handle opened without access).
  // `access` is the desired access as CreateFile got it.
  FileObject(Kind kind, int fd, DWORD access, DWORD flags);
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  void onLastClose() override;

  Kind kind() const { return kind_; }
  int fd() const { return fd_; }
  DWORD access() const { return access_; }
  DWORD flags() const { return flags_; }
  bool canRead() const;
  bool canWrite() const;
  // The host path the object was opened on (for volumes: the drive's target).
  const std::string& hostPath() const { return hostPath_; }
  void setHostPath(std::string path) { hostPath_ = std::move(path); }
  // Writes stop at this file size with `error`: ERROR_DISK_FULL for the
  // drive's cap, ERROR_NOT_READY where its media goes away.
  void setWriteCap(std::optional<ULONGLONG> cap, DWORD error = ERROR_DISK_FULL) {
    writeCap_ = cap;
    capError_ = error;
  }

  // The transfers behind ReadFile/WriteFile; SetLastError on failure. The
  // defaults transfer on the descriptor (at the OVERLAPPED offset when one is
  // given, for seekable objects).
  virtual BOOL read(void* buffer, DWORD toRead, DWORD* done, OVERLAPPED* overlapped);
  virtual BOOL write(const void* buffer, DWORD toWrite, DWORD* done, OVERLAPPED* overlapped);
  // readFileParts: one vectored transfer at the file pointer for files,
  // volumes and drives (more when the host gives fewer bytes than asked
  // before the end); read() part by part for a serial port.
  BOOL readParts(const ReadPart* parts, DWORD count, DWORD* done);
  virtual BOOL flush();
  // DeviceIoControl; the default knows the disk and storage requests of
  // volumes and physical drives.
  virtual BOOL control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);

  // Size in bytes (block devices included); false with SetLastError.
  bool size(ULONGLONG& bytes) const;

  // What a volume or physical drive reports about itself.
  struct DeviceIdentity {
    DEVICE_TYPE type = 0;
    DWORD number = 0;
    DWORD partition = 0;
    bool known = false;      // answers IOCTL_STORAGE_GET_DEVICE_NUMBER
    bool geometry = false;   // answers IOCTL_DISK_GET_DRIVE_GEOMETRY
    bool removable = false;
  };
  DeviceIdentity device;

  // Share-mode bookkeeping (files.cpp); called once the descriptor is open.
  // False with ERROR_SHARING_VIOLATION when an open handle conflicts.
  bool claimShare(DWORD shareMode);
  void releaseClaims();
  // A serial port is held by one handle at a time (ERROR_ACCESS_DENIED).
  bool claimExclusive();

 protected:
  // False with SetLastError when the object cannot read (or write).
  bool transferAllowed(bool writing) const;

 private:
  const Kind kind_;
  const int fd_;
  const DWORD access_;
  const DWORD flags_;
  std::string hostPath_;
  std::optional<ULONGLONG> writeCap_;
  DWORD capError_ = ERROR_DISK_FULL;
  std::atomic<bool> released_{false};
  std::uint64_t claimId_ = 0;  // 0: no share claim
};

// Opens a serial device for CreateFile; returns null with SetLastError on
// failure. `port` is the COM number, `device` the host device of the machine
// map.
using SerialOpener =
    std::function<std::shared_ptr<FileObject>(int port, const std::string& device, DWORD access, DWORD flags)>;
// Installs the opener CreateFile uses for "COMn" names (null: the default,
// openPlainSerial).
void setSerialOpener(SerialOpener opener);
// The default: the device opened read/write as a plain byte stream (no
// controlling terminal, blocking transfers).
std::shared_ptr<FileObject> openPlainSerial(int port, const std::string& device, DWORD access, DWORD flags);

// Whether a file (by its host path) may be deleted or renamed now: false
// with ERROR_SHARING_VIOLATION when a handle open on it lacks
// FILE_SHARE_DELETE (in this process or, best effort, another one).
bool deleteAllowed(const std::string& hostPath);

// Opens a file the way CreateFile does, without a handle (CopyFile uses it).
std::shared_ptr<FileObject> openFileObject(const char* fileName, DWORD access, DWORD shareMode, DWORD disposition,
                                           DWORD flagsAndAttributes);

}  // namespace vistrel::win32
