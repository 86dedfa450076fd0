#include "orno/file_handler.h"

#include <cstring>
#include <mutex>

#include "orno/disk.h"
#include "orno/file_pool.h"
#include "text.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace Orno {

namespace {

constexpr char rawDrivePrefix[] = "\\\\.\\PHYSICALDRIVE";

// Positions the file at `offset` from its start; true only when the system
// reports exactly that position.
bool seekTo(HANDLE file, std::uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  return low == static_cast<DWORD>(offset & 0xFFFFFFFFu) && static_cast<DWORD>(high) == static_cast<DWORD>(offset >> 32);
}

}  // namespace

FileHandler::FileHandler() = default;

FileHandler::~FileHandler() { close(); }

// Each system call is made once, then again after a pause while the attempts
// do not exceed the retry count (0 here, so one attempt). A medium error
// (ERROR_CRC) of a transfer ends the loop at once.
template <class Call>
bool FileHandler::attempt(Call&& call, bool crcEnds) {
  for (std::int32_t tries = 0;;) {
    if (call()) return true;
    if (crcEnds && GetLastError() == ERROR_CRC) return false;
    Sleep(static_cast<DWORD>(retryPause_));
    if (++tries > retryCount_) return false;
  }
}

bool FileHandler::open(IDisk* disk, const char* fileName, std::uint64_t requestedSize) {
  disk_ = disk;
  size_ = requestedSize;
  char path[pathSize];
  path[0] = '\0';
  const char* diskName = disk ? disk->name() : "";
  std::size_t diskLength = detail::boundedLength(diskName, IDisk::nameSize);
  std::size_t length = diskLength;
  if (fileName) length += 1 + detail::boundedLength(fileName, pathSize);
  if (diskLength >= IDisk::nameSize || length >= pathSize) {
    // Cutting the path would open or create some other file.
    close();
    return false;
  }
  std::memcpy(path, diskName, diskLength);
  if (fileName) {
    path[diskLength] = '/';
    std::memcpy(path + diskLength + 1, fileName, length - diskLength - 1);
  }
  path[length] = '\0';
  rawDrive_ = std::strstr(path, rawDrivePrefix) != nullptr;
  if (!openFile(path, disk && disk->writable())) {
    close();
    return false;
  }
  return true;
}

bool FileHandler::openFile(const char* path, bool writable) {
  const DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0u);
  // A reader never creates a file: only a writable open of an ordinary file
  // may make a missing one.
  const DWORD disposition = (!rawDrive_ && writable) ? OPEN_ALWAYS : OPEN_EXISTING;
  const DWORD flags = rawDrive_ ? 0u : (FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH);
  attempt(
      [&] {
        file_ = CreateFile(path, access, FILE_SHARE_READ, nullptr, disposition, flags, nullptr);
        return file_ != INVALID_HANDLE_VALUE;
      },
      false);
  if (file_ == INVALID_HANDLE_VALUE) return false;

  const std::uint64_t found = getFileSize(file_, rawDrive_);
  if (!writable || found != 0) {
    size_ = found;
    return true;
  }
  if (size_ == 0) return false;
  if (!attempt([&] { return seekTo(file_, size_); }, false)) return false;
  pointer_ = size_;
  pointerKnown_ = true;
  return attempt([&] { return SetEndOfFile(file_) != FALSE; }, false);
}

void FileHandler::close() {
  writeGathered();
  pointerKnown_ = false;
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  disk_ = nullptr;
  size_ = 0;
  retryCount_ = 0;
  retryPause_ = 0;
}

// The file pointer is where the last transfer left it, so a transfer that
// continues there needs no seek.
bool FileHandler::position(std::uint64_t offset) {
  if (pointerKnown_ && pointer_ == offset) return true;
  pointerKnown_ = attempt([&] { return seekTo(file_, offset); }, false);
  pointer_ = offset;
  return pointerKnown_;
}

std::uint32_t FileHandler::read(void* buffer, std::uint64_t offset, std::uint32_t length) {
  if (!writeGathered()) return 0;
  std::lock_guard<Mutex> guard(lock_);
  if (!position(offset)) return 0;
  DWORD count = 0;
  pointerKnown_ = attempt([&] { return ReadFile(file_, buffer, length, &count, nullptr) != FALSE; }, true);
  pointer_ = offset + count;
  return pointerKnown_ ? count : 0;
}

std::uint32_t CoreFileHandler::readWithMore(void* buffer, std::uint64_t offset, std::uint32_t length, void* more,
                                            std::uint32_t moreLength) {
  const std::uint32_t first = read(buffer, offset, length);
  if (first != length || moreLength == 0) return first;
  const std::uint32_t second = read(more, offset + length, moreLength);
  return second == 0 ? 0 : first + second;
}

std::uint32_t FileHandler::readWithMore(void* buffer, std::uint64_t offset, std::uint32_t length, void* more,
                                        std::uint32_t moreLength) {
  if (!writeGathered()) return 0;
  std::lock_guard<Mutex> guard(lock_);
  if (!position(offset)) return 0;
  const vistrel::win32::ReadPart parts[2] = {{buffer, length}, {more, moreLength}};
  DWORD count = 0;
  pointerKnown_ = attempt([&] { return vistrel::win32::readFileParts(file_, parts, 2, &count) != FALSE; }, true);
  pointer_ = offset + count;
  return pointerKnown_ ? count : 0;
}

std::uint32_t FileHandler::write(const void* buffer, std::uint64_t offset, std::uint32_t length) {
  if (!writeGathered()) return 0;
  std::lock_guard<Mutex> guard(lock_);
  if (!position(offset)) return 0;
  DWORD count = 0;
  pointerKnown_ = attempt([&] { return WriteFile(file_, buffer, length, &count, nullptr) != FALSE; }, true);
  pointer_ = offset + count;
  return pointerKnown_ ? count : 0;
}

std::uint32_t FileHandler::gatherWrite(const void* buffer, std::uint64_t offset, std::uint32_t length) {
  {
    std::lock_guard<Mutex> guard(lock_);
    if (gathered_ && offset == gatheredAt_ + gatheredLength_ &&
        std::uint64_t{gatheredLength_} + length <= FilePool::gatherAreaSize) {
      std::memcpy(gathered_ + gatheredLength_, buffer, length);
      gatheredLength_ += length;
      return length;
    }
  }
  // Bytes that do not continue the gathered ones: those go out first.
  if (!writeGathered()) return 0;
  if (!rawDrive_ && isOpen() && g_filePool && length <= FilePool::gatherAreaSize) {
    std::lock_guard<Mutex> guard(lock_);
    if (!gathered_) gathered_ = g_filePool->takeGatherArea(this);
    if (gathered_) {
      std::memcpy(gathered_, buffer, length);
      gatheredAt_ = offset;
      gatheredLength_ = length;
      return length;
    }
  }
  return write(buffer, offset, length);
}

bool FileHandler::writeGathered() {
  std::uint8_t* area;
  std::uint64_t at;
  std::uint32_t length;
  {
    std::lock_guard<Mutex> guard(lock_);
    if (!gathered_) return true;
    area = gathered_;
    at = gatheredAt_;
    length = gatheredLength_;
    gathered_ = nullptr;
    gatheredLength_ = 0;
  }
  // Through the overridable write, as any other write of the handler.
  const bool ok = length == 0 || write(area, at, length) == length;
  if (g_filePool) g_filePool->giveGatherArea(this);
  return ok;
}

std::uint64_t getFileSize(HANDLE file, bool rawDrive) {
  if (rawDrive) {
    DISK_GEOMETRY geometry{};
    DWORD returned = 0;
    if (!DeviceIoControl(file, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, &returned,
                         nullptr))
      return 0;
    return static_cast<std::uint64_t>(geometry.Cylinders.QuadPart) * geometry.TracksPerCylinder *
           geometry.SectorsPerTrack * geometry.BytesPerSector;
  }
  DWORD high = 0;
  SetLastError(NO_ERROR);
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace Orno
