// The process-wide pools of logical files, physical file handlers and cache
// blocks, built once so that opening and transferring never allocate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "orno/file_handler.h"
#include "orno/intrusive_list.h"
#include "orno/mutex.h"
#include "orno/pfile.h"

namespace Orno {

class FilePool {
 public:
  static constexpr std::uint32_t pfileCapacity = 345;
  static constexpr std::uint32_t blockCount = 480;
  static constexpr std::uint32_t handlerCapacity = 345;
  static constexpr std::uint32_t cacheBlockSize = 16384;
  // Raw-drive transfers need buffers aligned to the sector size.
  static constexpr std::uint32_t bufferAlignment = 512;
  // Size of the staging area of joined writes (see takeJoinArea).
  static constexpr std::uint32_t joinAreaSize = 32 * cacheBlockSize;

  // Sets g_blockSize to 16384 and builds every element.
  FilePool();
  // Runs at exit, when no file is open; takes no lock.
  ~FilePool();
  FilePool(const FilePool&) = delete;
  FilePool& operator=(const FilePool&) = delete;

  // Null when the pool is empty.
  PFile* takePFile();
  void givePFile(PFile* file);
  FileHandler* takeHandler();
  void giveHandler(FileHandler* handler);
  // Blocks circulate first in, first out; a given block is marked empty.
  CacheBlock* takeBlock();
  void giveBlock(CacheBlock* block);

  // The staging area (joinAreaSize bytes) in which a logical file joins
  // its dirty write block and the whole blocks that follow it into one
  // physical write; null at once when another thread has it, and the
  // caller then writes them one after the other. Taken under a logical
  // file's I/O lock and given back before that lock is released.
  std::uint8_t* takeJoinArea();
  void giveJoinArea();

  // Size of the gathering area of write-back blocks (see
  // FileHandler::gatherWrite).
  static constexpr std::uint32_t gatherAreaSize = 256 * cacheBlockSize;
  // The gathering area for `owner`, null when another handler holds it;
  // any thread may give it back.
  std::uint8_t* takeGatherArea(const FileHandler* owner);
  void giveGatherArea(const FileHandler* owner);

  std::uint32_t freePFiles();
  std::uint32_t freeHandlers();
  std::uint32_t freeBlocks();
  PFile& pfileAt(std::uint32_t i) { return pfiles_.at(i); }
  FileHandler& handlerAt(std::uint32_t i) { return handlers_.at(i); }
  CacheBlock& blockAt(std::uint32_t i) { return blocks_[i]; }

 private:
  Mutex pfileLock_;
  ObjectPool<PFile> pfiles_;
  Mutex blockLock_;
  std::unique_ptr<CacheBlock[]> blocks_;
  IntrusiveList<CacheBlock> freeBlocks_;
  std::unique_ptr<std::uint8_t[]> blockMemory_;
  // Before the handlers, so that it outlives them.
  std::atomic<const FileHandler*> gatherOwner_{nullptr};
  std::unique_ptr<std::uint8_t[]> gatherArea_;
  Mutex handlerLock_;
  ObjectPool<FileHandler> handlers_;
  Mutex joinLock_;
  std::unique_ptr<std::uint8_t[]> joinArea_;
};

// The one file pool; created by the main window at start-up, deleted at exit.
extern FilePool* g_filePool;

// Creates g_filePool when it does not exist yet (it stays null when the
// memory cannot be had).
void CreateStorageSync();

}  // namespace Orno
