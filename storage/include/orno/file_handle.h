// The open-file handle through which all of the library's file access
// passes, and the typed field reads and writes on it.
//
// A handle borrows a logical file from its disk's manager between open and
// close. Failures are false results with the cause in lastError(): 3 out of
// range, 4 no logical file or cache block left in the pool, 5 busy (another
// handle writes the file), 6 input/output failure. A failed operation leaves
// the position where it was.
#pragma once

#include <cstdint>

namespace Orno {

class IDisk;
class PFile;

class PFileHandle {
 public:
  // Mode bits.
  static constexpr std::uint32_t modeRead = 1;
  static constexpr std::uint32_t modeWrite = 2;
  static constexpr std::uint32_t modeReadCache = 4;
  static constexpr std::uint32_t modeWriteCache = 8;
  // Last errors.
  static constexpr std::uint32_t errorNone = 0;
  static constexpr std::uint32_t errorRange = 3;
  static constexpr std::uint32_t errorPoolEmpty = 4;
  static constexpr std::uint32_t errorBusy = 5;
  static constexpr std::uint32_t errorIo = 6;
  // Seek origins.
  static constexpr std::uint32_t fromStart = 0;
  static constexpr std::uint32_t fromEnd = 1;
  static constexpr std::uint32_t forward = 2;
  static constexpr std::uint32_t backward = 3;

  PFileHandle() = default;
  ~PFileHandle();
  PFileHandle(const PFileHandle&) = delete;
  PFileHandle& operator=(const PFileHandle&) = delete;

  // Opens the named logical file of the disk. On a raw drive the cache bits
  // are added to the read and write bits. A handle that is open is closed
  // first. A name longer than 127 characters is refused (error 3).
  bool open(IDisk* disk, const char* name, std::uint32_t mode);
  // Detaches the cache blocks (writing a pending write block back; failure:
  // error 6 and false) and lets go of the file. True at once when closed.
  bool close();
  // Transfers at the position, which advances on success. A transfer that
  // would pass the end of the logical file fails with error 3.
  bool read(void* buffer, std::uint32_t length);
  // As read, but never through the read cache block (a pending write block
  // is still read from): for a caller that keeps read-ahead of its own.
  bool readUncached(void* buffer, std::uint32_t length);
  // As readUncached, `length` bytes into `buffer` and the `moreLength`
  // after them into `more`, in one transfer of the system where it can.
  bool readUncachedWithMore(void* buffer, std::uint32_t length, void* more, std::uint32_t moreLength);
  // `append`: the bytes extend what was written so far.
  bool write(const void* buffer, std::uint32_t length, bool append);
  // Never reaches the end: a position equal to the size is refused.
  bool seek(std::uint32_t whence, std::uint32_t offset);
  bool flush();

  // Size of the open logical file; 0 when closed.
  std::uint32_t size() const;
  bool isOpen() const { return file_ != nullptr; }
  std::uint32_t position() const { return position_; }
  std::uint32_t mode() const { return mode_; }
  IDisk* disk() const { return disk_; }
  PFile* file() const { return file_; }
  bool directReads() const { return directReads_ != 0; }
  std::uint32_t lastError() const { return lastError_; }
  void setLastError(std::uint32_t error) { lastError_ = error; }

 private:
  template <class Transfer>
  bool transfer(std::uint32_t length, Transfer&& move);

  std::uint32_t position_ = 0;
  std::uint32_t mode_ = 0;
  IDisk* disk_ = nullptr;
  PFile* file_ = nullptr;
  std::uint32_t directReads_ = 0;
  std::uint32_t lastError_ = 0;
};

// Little-endian fields at the handle's position.
bool readU8(PFileHandle& handle, std::uint8_t& value);
bool readU16(PFileHandle& handle, std::uint16_t& value);
bool readU32(PFileHandle& handle, std::uint32_t& value);
bool writeU8(PFileHandle& handle, std::uint8_t value, bool append);
bool writeU16(PFileHandle& handle, std::uint16_t value, bool append);
bool writeU32(PFileHandle& handle, std::uint32_t value, bool append);

}  // namespace Orno
