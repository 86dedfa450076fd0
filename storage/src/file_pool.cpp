/*
 * Holds storage resources that are allocated once and then lent out: file objects, handlers, cache
 * blocks and two large staging areas. Files, handlers and blocks each have a lock of their own, so
 * taking one kind does not wait for another. The staging areas are not waited for: a caller that
 * gets null goes on without one, as PFile::writeJoined does.
 */
#include "orno/file_pool.h"

#include <cstdint>
#include <mutex>
#include <new>

namespace Orno {

FilePool* g_filePool = nullptr;

void CreateStorageSync() {
  // If the pool object cannot be allocated the pointer stays null, which PFile::openCache treats
  // as no block being available.
  if (!g_filePool) g_filePool = new (std::nothrow) FilePool;
}

FilePool::FilePool()
    : pfiles_(pfileCapacity),
      blocks_(new CacheBlock[blockCount]),
      blockMemory_(new std::uint8_t[static_cast<std::size_t>(blockCount) * cacheBlockSize + bufferAlignment]),
      gatherArea_(new std::uint8_t[gatherAreaSize]),
      handlers_(handlerCapacity),
      joinArea_(new std::uint8_t[joinAreaSize]) {
  // PFile turns block numbers into file offsets with this value, so it must equal the spacing of
  // the buffers below.
  g_blockSize = cacheBlockSize;
  // The first buffer starts at the first multiple of 512 strictly above the
  // start of the block memory.
  const auto start = reinterpret_cast<std::uintptr_t>(blockMemory_.get());
  // A start of 1000 gives 1024, and a start of 1024 gives 1536; the second case uses up all the
  // extra bytes allocated.
  const std::uintptr_t aligned = (start / bufferAlignment + 1) * bufferAlignment;
  std::uint8_t* first = blockMemory_.get() + (aligned - start);
  for (std::uint32_t i = 0; i < blockCount; ++i) {
    blocks_[i].attachBuffer(first + static_cast<std::size_t>(i) * cacheBlockSize);
    freeBlocks_.pushBack(&blocks_[i]);
  }
}

FilePool::~FilePool() { freeBlocks_.clear(); }

PFile* FilePool::takePFile() {
  std::lock_guard<Mutex> guard(pfileLock_);
  return pfiles_.take();
}

void FilePool::givePFile(PFile* file) {
  std::lock_guard<Mutex> guard(pfileLock_);
  pfiles_.give(file);
}

FileHandler* FilePool::takeHandler() {
  std::lock_guard<Mutex> guard(handlerLock_);
  return handlers_.take();
}

void FilePool::giveHandler(FileHandler* handler) {
  std::lock_guard<Mutex> guard(handlerLock_);
  handlers_.give(handler);
}

CacheBlock* FilePool::takeBlock() {
  std::lock_guard<Mutex> guard(blockLock_);
  return freeBlocks_.popFront();
}

void FilePool::giveBlock(CacheBlock* block) {
  std::lock_guard<Mutex> guard(blockLock_);
  // The contents are lost here, so a dirty block has to be written back first, as
  // PFile::closeCache does.
  block->makeEmpty();
  freeBlocks_.pushBack(block);
}

std::uint8_t* FilePool::takeJoinArea() { return joinLock_.try_lock() ? joinArea_.get() : nullptr; }

void FilePool::giveJoinArea() { joinLock_.unlock(); }

// The area belongs to a handler, not to a thread. A second take by the same owner also gets null.
std::uint8_t* FilePool::takeGatherArea(const FileHandler* owner) {
  const FileHandler* none = nullptr;
  return gatherOwner_.compare_exchange_strong(none, owner) ? gatherArea_.get() : nullptr;
}

void FilePool::giveGatherArea(const FileHandler* owner) {
  const FileHandler* held = owner;
  gatherOwner_.compare_exchange_strong(held, nullptr);
}

std::uint32_t FilePool::freePFiles() {
  std::lock_guard<Mutex> guard(pfileLock_);
  return pfiles_.freeCount();
}

std::uint32_t FilePool::freeHandlers() {
  std::lock_guard<Mutex> guard(handlerLock_);
  return handlers_.freeCount();
}

std::uint32_t FilePool::freeBlocks() {
  std::lock_guard<Mutex> guard(blockLock_);
  return freeBlocks_.count;
}

}  // namespace Orno
