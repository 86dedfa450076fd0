// The physical storage under a disk: an ordinary file or a whole raw drive
// ("\\.\PHYSICALDRIVEn"), read and written at 64-bit byte offsets.
//
// Handlers are pool elements (Orno::FilePool); the one-file manager takes
// one, opens it on its disk, and every logical file of that disk transfers
// through it. Failures are reported by results only: false from open, a byte
// count short of the request from read and write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orno/mutex.h"
#include "win32/types.h"

namespace Orno {

class IDisk;

class CoreFileHandler {
 public:
  virtual ~CoreFileHandler() = default;
  virtual bool open(IDisk* disk, const char* fileName, std::uint64_t requestedSize) = 0;
  virtual void close() = 0;
  virtual std::uint32_t read(void* buffer, std::uint64_t offset, std::uint32_t length) = 0;
  virtual std::uint32_t write(const void* buffer, std::uint64_t offset, std::uint32_t length) = 0;
  // `length` bytes at `offset` into `buffer` and the `moreLength` bytes
  // after them into `more`; the count of both, short of the sum at the end
  // of the storage and 0 on a failure. By default two reads, the second only
  // after a whole first.
  virtual std::uint32_t readWithMore(void* buffer, std::uint64_t offset, std::uint32_t length, void* more,
                                     std::uint32_t moreLength);
};

class FileHandler : public CoreFileHandler {
 public:
  // The path of an open: at most 127 characters and a NUL.
  static constexpr std::size_t pathSize = 128;

  FileHandler();
  ~FileHandler() override;
  FileHandler(const FileHandler&) = delete;
  FileHandler& operator=(const FileHandler&) = delete;

  // Opens the disk's path (with "/<fileName>" appended when a name is given)
  // for reading, and for writing when the disk is writable. A writable open of
  // an empty or new ordinary file lays it out to `requestedSize` (0 refuses);
  // an existing file keeps its length. A path that does not fit the 127
  // characters is refused rather than cut, so that no other file is opened or
  // created. A failed open leaves the handler closed. Only on a closed handler.
  bool open(IDisk* disk, const char* fileName, std::uint64_t requestedSize) override;
  // Closes the system handle; the raw-drive flag keeps its value.
  void close() override;
  // A locked seek (left out when the file pointer is already there) and one
  // transfer; the system's count, below `length` at the end of the storage
  // and 0 on any failure.
  std::uint32_t read(void* buffer, std::uint64_t offset, std::uint32_t length) override;
  std::uint32_t write(const void* buffer, std::uint64_t offset, std::uint32_t length) override;
  // Both parts in one transfer of the system.
  std::uint32_t readWithMore(void* buffer, std::uint64_t offset, std::uint32_t length, void* more,
                             std::uint32_t moreLength) override;

  // A write of a cache block that a writer going forward leaves behind. On
  // an ordinary file, where every write waits for the device, bytes that
  // continue the ones gathered before them are kept in the pool's gathering
  // area (one handler at a time) and go out together, in one write, at the
  // next other transfer of the handler, when the area is full, at
  // writeGathered or at close; the order of the writes is unchanged.
  // Otherwise, and when the area is taken, a plain write. The count is
  // `length` when the bytes were gathered; a failed write of bytes gathered
  // before fails the call that makes it.
  std::uint32_t gatherWrite(const void* buffer, std::uint64_t offset, std::uint32_t length);
  // Writes the gathered bytes out; true when there were none or they were
  // all written.
  bool writeGathered();

  IDisk* disk() const { return disk_; }
  // Size of the physical storage while open, 0 while closed.
  std::uint64_t size() const { return size_; }
  // The path of the last open names a raw drive.
  bool isRawDrive() const { return rawDrive_; }
  bool isOpen() const { return file_ != INVALID_HANDLE_VALUE; }

  // Link of the pool's free list.
  FileHandler* next = nullptr;

 protected:
  // The system part of open: CreateFile and the size rules.
  virtual bool openFile(const char* path, bool writable);

 private:
  // Runs one system call in the attempt loop (see file_handler.cpp).
  template <class Call>
  bool attempt(Call&& call, bool crcEnds);
  // Moves the file pointer to `offset` unless it is there already.
  bool position(std::uint64_t offset);

  IDisk* disk_ = nullptr;
  std::uint64_t size_ = 0;
  bool rawDrive_ = false;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::int32_t retryCount_ = 0;
  std::int32_t retryPause_ = 0;
  Mutex lock_;
  // The gathered bytes: the pool's area while this handler holds it.
  std::uint8_t* gathered_ = nullptr;
  std::uint64_t gatheredAt_ = 0;
  std::uint32_t gatheredLength_ = 0;
  // Where the file pointer stands after the last transfer, when known.
  std::uint64_t pointer_ = 0;
  bool pointerKnown_ = false;
};

// Size of an open file (GetFileSize) or raw drive (the drive geometry's
// product); 0 when the system cannot tell.
std::uint64_t getFileSize(HANDLE file, bool rawDrive);

}  // namespace Orno
