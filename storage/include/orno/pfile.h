// Logical files: named windows (base offset, size) of one physical storage,
// with up to two 16 KB cache blocks (one for reading, one for writing) shared
// by the open-file handles that use a cache.
//
// Every transfer is bounded by its logical file: a read or write that would
// pass the file's end fails, and a cache block never covers bytes past the
// file's end, so no transfer reaches the next logical file of the disk.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "orno/mutex.h"

namespace Orno {

class FileHandler;
class PFileHandle;

// Block size of every cache computation; set to 16384 when the file pool is
// built.
extern std::uint32_t g_blockSize;

// One cache block of g_blockSize bytes. Block b of a logical file holds the
// physical bytes from base + b x g_blockSize, for g_blockSize bytes, cut at the
// end of the physical storage and at the end of the logical file. Every
// operation runs with the owning file's I/O lock held.
class CacheBlock {
 public:
  CacheBlock() = default;
  ~CacheBlock();
  CacheBlock(const CacheBlock&) = delete;
  CacheBlock& operator=(const CacheBlock&) = delete;

  // A non-null buffer is used without ownership; null allocates one.
  void attachBuffer(std::uint8_t* buffer);
  void releaseBuffer();

  // Bytes of block `index` of a logical file of `fileSize` bytes at `base`;
  // 0 when the block lies outside the physical storage or the file.
  static std::uint32_t lengthOf(const FileHandler* handler, std::uint64_t base, std::uint32_t fileSize,
                                std::int32_t index);
  // Clears dirty and reads the block; a failed read leaves the block empty.
  bool load(FileHandler* handler, std::uint64_t base, std::uint32_t fileSize);
  // Writes a dirty block (clearing dirty first, whatever the outcome). A
  // failed write empties the block, so that its bytes, which did not reach
  // the storage, are read again from the storage and not from the cache.
  // `gather` lets the handler keep the bytes for a joined write with the
  // blocks that follow (FileHandler::gatherWrite).
  bool writeBack(FileHandler* handler, std::uint64_t base, std::uint32_t fileSize, bool gather = false);
  void copyOut(void* destination, std::uint32_t offset, std::uint32_t n) const;
  void copyIn(std::uint32_t offset, const void* source, std::uint32_t n);
  void makeEmpty() {
    index = -1;
    dirty = false;
  }

  std::int32_t index = -1;  // -1: empty
  bool dirty = false;
  std::uint8_t* data = nullptr;
  bool ownsData = false;
  CacheBlock* next = nullptr;  // link of the pool's free block list
};

// Cuts one transfer (position, length) into blocks.
struct BlockRange {
  std::uint32_t firstBlock = 0;
  std::uint32_t firstOffset = 0;
  std::uint32_t lastBlock = 0;
  std::uint32_t lastOffset = 0;  // inclusive
  std::uint32_t blockSize = 0;
  std::uint32_t current = 0;
  bool empty = true;

  void init(std::uint32_t position, std::uint32_t length, std::uint32_t size);
  // The next block number, or 0xFFFFFFFF after the last one.
  std::uint32_t next();
  std::uint32_t offsetIn(std::uint32_t block) const;
  // Bytes of the current block that the transfer covers.
  std::uint32_t lengthIn() const;
};

class PFile {
 public:
  static constexpr std::size_t nameSize = 128;  // 127 characters and a NUL

  // Flags of read: bypass the read cache. Of write: sequential hint (the
  // caller writes forward, so a block entered at its first byte need not be
  // read first).
  static constexpr std::uint32_t bypassCache = 1;
  static constexpr std::uint32_t sequential = 1;

  PFile() = default;
  virtual ~PFile();
  PFile(const PFile&) = delete;
  PFile& operator=(const PFile&) = delete;

  // Called by the manager on a file just taken from the pool.
  void assign(const char* name, std::uint32_t size, std::uint64_t baseOffset, FileHandler* handler);
  void reset();

  // A handle with the write bit becomes the writer, unless one is set
  // (false, nothing changes). Every accepted handle counts as an opener.
  bool addUser(PFileHandle* handle);
  void removeUser(PFileHandle* handle);

  // Attaches the cache blocks that the handle's cache bits ask for; false,
  // with nothing changed, when the pool has no block left.
  bool openCache(PFileHandle* handle);
  // Detaches them; the last write-cache user writes the write block back and
  // the result is that write-back's.
  bool closeCache(PFileHandle* handle);
  bool flush();

  // Transfers at `position` of the logical file; false when the transfer
  // would pass the file's end or a physical transfer fails.
  bool read(std::uint32_t position, std::uint32_t length, void* buffer, std::uint32_t flags);
  bool write(std::uint32_t position, std::uint32_t length, const void* buffer, std::uint32_t flags);
  // A read past the read cache block of `length` bytes at `position` into
  // `buffer` and of the `moreLength` bytes after them into `more`: one
  // transfer of the handler, or two reads when the pending write block holds
  // some of the bytes.
  bool readWithMore(std::uint32_t position, std::uint32_t length, void* buffer, std::uint32_t moreLength, void* more);

  const char* name() const { return name_; }
  std::uint32_t size() const { return size_; }
  std::uint64_t baseOffset() const { return baseOffset_; }
  FileHandler* handler() const { return handler_; }
  std::int32_t openCount();
  PFileHandle* writer();
  // Moves on with every write through the file, so that a reader holding a
  // copy of the file's bytes can tell that they may be stale.
  std::uint32_t writeCount() const { return writeCount_.load(std::memory_order_acquire); }
  const CacheBlock* readBlock() const { return readBlock_; }
  const CacheBlock* writeBlock() const { return writeBlock_; }

  // Link of the pool's free list or of the manager's list of open files.
  PFile* next = nullptr;

 private:
  bool inFile(std::uint32_t position, std::uint32_t length) const;
  bool loadBlock(CacheBlock* block);
  bool writeBackBlock(CacheBlock* block, bool gather = false);
  // Writes the dirty write block together with the n bytes that follow its
  // block in the storage (at `at`) in one physical write: 1 done, 0 failed
  // (the write block is then empty), -1 not possible (nothing written).
  int writeJoined(std::uint64_t at, const std::uint8_t* bytes, std::uint32_t n);
  std::uint32_t blockLength(std::int32_t index) const;

  FileHandler* handler_ = nullptr;
  char name_[nameSize] = {};
  std::uint32_t size_ = 0;
  std::uint64_t baseOffset_ = 0;
  Mutex writerLock_;
  PFileHandle* writer_ = nullptr;
  Mutex countLock_;
  std::int32_t openCount_ = 0;
  Mutex ioLock_;
  CacheBlock* readBlock_ = nullptr;
  std::int32_t readBlockUsers_ = 0;
  CacheBlock* writeBlock_ = nullptr;
  std::int32_t writeBlockUsers_ = 0;
  std::atomic<std::uint32_t> writeCount_{0};
};

}  // namespace Orno
