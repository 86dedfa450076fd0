#include "orno/pfile.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "orno/file_handle.h"
#include "orno/file_handler.h"
#include "orno/file_pool.h"
#include "text.h"

namespace Orno {

std::uint32_t g_blockSize = FilePool::cacheBlockSize;

namespace {

// Pieces of one transfer that go straight between the caller's buffer and
// the storage, gathered into runs of neighbouring bytes, each run one
// transfer (`move` (bytes, offset, length) returns the count moved).
template <class Byte, class Move>
class DirectRun {
 public:
  explicit DirectRun(Move move) : move_(move) {}
  // Adds n bytes at storage offset `at`; false when the run it ends failed.
  bool add(std::uint64_t at, Byte* bytes, std::uint32_t n) {
    if (length_ && at_ + length_ == at && length_ <= 0xFFFFFFFFu - n) {
      length_ += n;
      return true;
    }
    if (!flush()) return false;
    at_ = at;
    bytes_ = bytes;
    length_ = n;
    return true;
  }
  bool flush() {
    if (length_ == 0) return true;
    const bool ok = move_(bytes_, at_, length_) == length_;
    length_ = 0;
    return ok;
  }
  std::uint64_t at() const { return at_; }
  Byte* bytes() const { return bytes_; }
  std::uint32_t length() const { return length_; }
  void drop() { length_ = 0; }

 private:
  Move move_;
  std::uint64_t at_ = 0;
  Byte* bytes_ = nullptr;
  std::uint32_t length_ = 0;
};

template <class Byte, class Move>
DirectRun<Byte, Move> directRun(Move move) {
  return DirectRun<Byte, Move>(move);
}

}  // namespace

// ---- CacheBlock ------------------------------------------------------------

CacheBlock::~CacheBlock() { releaseBuffer(); }

void CacheBlock::attachBuffer(std::uint8_t* buffer) {
  releaseBuffer();
  if (buffer) {
    data = buffer;
    ownsData = false;
  } else {
    data = new std::uint8_t[g_blockSize];
    ownsData = true;
  }
}

void CacheBlock::releaseBuffer() {
  if (ownsData) delete[] data;
  data = nullptr;
  ownsData = false;
}

std::uint32_t CacheBlock::lengthOf(const FileHandler* handler, std::uint64_t base, std::uint32_t fileSize,
                                   std::int32_t index) {
  if (!handler || index < 0) return 0;
  const std::uint64_t inFile = static_cast<std::uint64_t>(index) * g_blockSize;
  if (inFile >= fileSize) return 0;
  const std::uint64_t start = base + inFile;
  if (start >= handler->size()) return 0;
  std::uint64_t length = g_blockSize;
  length = std::min(length, handler->size() - start);
  length = std::min(length, fileSize - inFile);
  return static_cast<std::uint32_t>(length);
}

bool CacheBlock::load(FileHandler* handler, std::uint64_t base, std::uint32_t fileSize) {
  dirty = false;
  const std::uint32_t length = lengthOf(handler, base, fileSize, index);
  if (length == 0 || handler->read(data, base + static_cast<std::uint64_t>(index) * g_blockSize, length) != length) {
    makeEmpty();
    return false;
  }
  return true;
}

bool CacheBlock::writeBack(FileHandler* handler, std::uint64_t base, std::uint32_t fileSize, bool gather) {
  if (!dirty) return true;
  dirty = false;
  const std::uint32_t length = lengthOf(handler, base, fileSize, index);
  const std::uint64_t at = base + static_cast<std::uint64_t>(index) * g_blockSize;
  if (length == 0 || (gather ? handler->gatherWrite(data, at, length) : handler->write(data, at, length)) != length) {
    makeEmpty();
    return false;
  }
  return true;
}

void CacheBlock::copyOut(void* destination, std::uint32_t offset, std::uint32_t n) const {
  std::memcpy(destination, data + offset, n);
}

void CacheBlock::copyIn(std::uint32_t offset, const void* source, std::uint32_t n) {
  std::memcpy(data + offset, source, n);
  dirty = true;
}

// ---- BlockRange ------------------------------------------------------------

void BlockRange::init(std::uint32_t position, std::uint32_t length, std::uint32_t size) {
  blockSize = size;
  empty = length == 0 || size == 0;
  if (empty) {
    firstBlock = firstOffset = lastBlock = lastOffset = current = 0;
    return;
  }
  const std::uint32_t end = position + length - 1;
  firstBlock = position / size;
  firstOffset = position % size;
  lastBlock = end / size;
  lastOffset = end % size;
  current = firstBlock - 1;
}

std::uint32_t BlockRange::next() {
  if (empty || current == lastBlock) return 0xFFFFFFFFu;
  return ++current;
}

std::uint32_t BlockRange::offsetIn(std::uint32_t block) const { return block == firstBlock ? firstOffset : 0; }

std::uint32_t BlockRange::lengthIn() const {
  const std::uint32_t offset = offsetIn(current);
  return current == lastBlock ? lastOffset - offset + 1 : blockSize - offset;
}

// ---- PFile -----------------------------------------------------------------

PFile::~PFile() = default;

void PFile::assign(const char* name, std::uint32_t size, std::uint64_t baseOffset, FileHandler* handler) {
  detail::copyCut(name_, nameSize, name);
  size_ = size;
  baseOffset_ = baseOffset;
  handler_ = handler;
}

void PFile::reset() {
  handler_ = nullptr;
  size_ = 0;
  baseOffset_ = 0;
  std::memset(name_, 0, sizeof name_);
}

bool PFile::addUser(PFileHandle* handle) {
  if (handle->mode() & PFileHandle::modeWrite) {
    std::lock_guard<Mutex> guard(writerLock_);
    if (writer_) return false;
    writer_ = handle;
  }
  std::lock_guard<Mutex> guard(countLock_);
  ++openCount_;
  return true;
}

void PFile::removeUser(PFileHandle* handle) {
  {
    std::lock_guard<Mutex> guard(countLock_);
    if (openCount_ > 0) --openCount_;
  }
  std::lock_guard<Mutex> guard(writerLock_);
  if (writer_ == handle) writer_ = nullptr;
}

std::int32_t PFile::openCount() {
  std::lock_guard<Mutex> guard(countLock_);
  return openCount_;
}

PFileHandle* PFile::writer() {
  std::lock_guard<Mutex> guard(writerLock_);
  return writer_;
}

bool PFile::openCache(PFileHandle* handle) {
  std::lock_guard<Mutex> guard(ioLock_);
  const std::uint32_t mode = handle->mode();
  const bool wantRead = (mode & PFileHandle::modeReadCache) != 0;
  const bool wantWrite = (mode & PFileHandle::modeWriteCache) != 0;
  CacheBlock* read = nullptr;
  CacheBlock* write = nullptr;
  if (wantRead && !readBlock_) {
    read = g_filePool ? g_filePool->takeBlock() : nullptr;
    if (!read) return false;
  }
  if (wantWrite && !writeBlock_) {
    write = g_filePool ? g_filePool->takeBlock() : nullptr;
    if (!write) {
      if (read) g_filePool->giveBlock(read);
      return false;
    }
  }
  if (read) {
    read->makeEmpty();
    readBlock_ = read;
  }
  if (write) {
    write->makeEmpty();
    writeBlock_ = write;
  }
  if (wantRead) ++readBlockUsers_;
  if (wantWrite) ++writeBlockUsers_;
  return true;
}

bool PFile::closeCache(PFileHandle* handle) {
  std::lock_guard<Mutex> guard(ioLock_);
  const std::uint32_t mode = handle->mode();
  bool result = true;
  if ((mode & PFileHandle::modeReadCache) && readBlockUsers_ > 0 && --readBlockUsers_ == 0 && readBlock_) {
    if (g_filePool) g_filePool->giveBlock(readBlock_);
    readBlock_ = nullptr;
  }
  if ((mode & PFileHandle::modeWriteCache) && writeBlockUsers_ > 0 && --writeBlockUsers_ == 0 && writeBlock_) {
    result = writeBackBlock(writeBlock_);
    if (handler_ && !handler_->writeGathered()) result = false;
    if (g_filePool) g_filePool->giveBlock(writeBlock_);
    writeBlock_ = nullptr;
  }
  return result;
}

bool PFile::flush() {
  std::lock_guard<Mutex> guard(ioLock_);
  const bool ok = writeBlock_ ? writeBackBlock(writeBlock_) : true;
  // Bytes gathered for a joined write reach the storage too.
  return (!handler_ || handler_->writeGathered()) && ok;
}

bool PFile::inFile(std::uint32_t position, std::uint32_t length) const {
  return static_cast<std::uint64_t>(position) + length <= size_;
}

std::uint32_t PFile::blockLength(std::int32_t index) const {
  return CacheBlock::lengthOf(handler_, baseOffset_, size_, index);
}

bool PFile::loadBlock(CacheBlock* block) { return block->load(handler_, baseOffset_, size_); }

bool PFile::writeBackBlock(CacheBlock* block, bool gather) {
  return block->writeBack(handler_, baseOffset_, size_, gather);
}

int PFile::writeJoined(std::uint64_t at, const std::uint8_t* bytes, std::uint32_t n) {
  CacheBlock* block = writeBlock_;
  if (!block || !block->dirty || block->index < 0 || !g_filePool) return -1;
  const std::uint64_t start = baseOffset_ + static_cast<std::uint64_t>(block->index) * g_blockSize;
  // Only a whole block directly in front of the bytes, and only as much as
  // the staging area holds.
  if (blockLength(block->index) != g_blockSize || start + g_blockSize != at ||
      std::uint64_t{g_blockSize} + n > FilePool::joinAreaSize)
    return -1;
  std::uint8_t* area = g_filePool->takeJoinArea();
  if (!area) return -1;
  std::memcpy(area, block->data, g_blockSize);
  std::memcpy(area + g_blockSize, bytes, n);
  // As in a write-back: dirty is cleared whatever the outcome, and a block
  // whose bytes may not have reached the storage is emptied, so that they
  // are read again from the storage and not from the cache.
  block->dirty = false;
  const bool ok = handler_->write(area, start, g_blockSize + n) == g_blockSize + n;
  g_filePool->giveJoinArea();
  if (!ok) block->makeEmpty();
  return ok ? 1 : 0;
}

bool PFile::read(std::uint32_t position, std::uint32_t length, void* buffer, std::uint32_t flags) {
  std::lock_guard<Mutex> guard(ioLock_);
  if (!handler_ || !inFile(position, length)) return false;
  if (!readBlock_ && !writeBlock_) return handler_->read(buffer, baseOffset_ + position, length) == length;

  const bool useReadBlock = !(flags & bypassCache) && readBlock_;
  auto* destination = static_cast<std::uint8_t*>(buffer);
  // Bytes that come straight from the storage are gathered into runs of
  // neighbouring blocks, each run one transfer.
  auto run = directRun<std::uint8_t>(
      [this](std::uint8_t* to, std::uint64_t at, std::uint32_t n) { return handler_->read(to, at, n); });
  BlockRange range;
  range.init(position, length, g_blockSize);
  for (std::uint32_t b = range.next(); b != 0xFFFFFFFFu; b = range.next()) {
    const std::uint32_t o = range.offsetIn(b);
    const std::uint32_t n = range.lengthIn();
    const auto index = static_cast<std::int32_t>(b);
    const std::uint64_t at = baseOffset_ + static_cast<std::uint64_t>(b) * g_blockSize + o;
    bool direct = false;
    if (writeBlock_ && writeBlock_->index == index) {
      if (!run.flush()) return false;
      writeBlock_->copyOut(destination, o, n);
    } else if (useReadBlock && readBlock_->index == index) {
      if (!run.flush()) return false;
      readBlock_->copyOut(destination, o, n);
    } else if (useReadBlock) {
      // A whole block inside the transfer is read straight into the caller's
      // buffer; a partial one, and the last one, through the read block, which
      // then holds what a reader going forward asks for next.
      const std::uint32_t blockBytes = blockLength(index);
      if (o == 0 && n == blockBytes && b != range.lastBlock) {
        direct = true;
      } else {
        if (!run.flush()) return false;
        if (o + n > blockBytes) return false;
        readBlock_->index = index;
        if (!loadBlock(readBlock_)) return false;
        readBlock_->copyOut(destination, o, n);
      }
    } else {
      direct = true;
    }
    if (direct && !run.add(at, destination, n)) return false;
    destination += n;
  }
  return run.flush();
}

bool PFile::readWithMore(std::uint32_t position, std::uint32_t length, void* buffer, std::uint32_t moreLength,
                         void* more) {
  {
    std::lock_guard<Mutex> guard(ioLock_);
    if (!handler_ || !inFile(position, length) || !inFile(position + length, moreLength)) return false;
    const std::uint64_t end = std::uint64_t{position} + length + moreLength;
    const bool pending = writeBlock_ && writeBlock_->index >= 0 &&
                         static_cast<std::uint64_t>(writeBlock_->index) * g_blockSize < end &&
                         (static_cast<std::uint64_t>(writeBlock_->index) + 1) * g_blockSize > position;
    if (!pending)
      return handler_->readWithMore(buffer, baseOffset_ + position, length, more, moreLength) == length + moreLength;
  }
  return read(position, length, buffer, bypassCache) && read(position + length, moreLength, more, bypassCache);
}

bool PFile::write(std::uint32_t position, std::uint32_t length, const void* buffer, std::uint32_t flags) {
  std::lock_guard<Mutex> guard(ioLock_);
  if (!handler_ || !inFile(position, length)) return false;
  writeCount_.fetch_add(1, std::memory_order_acq_rel);
  if (!readBlock_ && !writeBlock_) return handler_->write(buffer, baseOffset_ + position, length) == length;

  const auto* source = static_cast<const std::uint8_t*>(buffer);
  // Whole blocks inside the transfer that no cache block holds go straight
  // to the storage, gathered into runs of neighbouring blocks, each run one
  // transfer; the last block of the transfer goes through the write block,
  // where the writer going forward adds to it next.
  auto run = directRun<const std::uint8_t>(
      [this](const std::uint8_t* from, std::uint64_t at, std::uint32_t n) { return handler_->write(from, at, n); });
  // A run that starts right after the block the write block holds dirty
  // goes out together with that block, in one physical write instead of two.
  // Every write of an ordinary file reaches the device before it returns, so
  // this halves the waits of a writer whose records span several blocks.
  // Nothing is written later than before: the block's bytes leave with the
  // run instead of after it, and the order of the writes of different
  // logical files (data before index) is unchanged.
  auto flushRun = [&]() {
    if (run.length() == 0) return true;
    const int joined = writeJoined(run.at(), run.bytes(), run.length());
    if (joined < 0) return run.flush();
    run.drop();
    return joined == 1;
  };
  BlockRange range;
  range.init(position, length, g_blockSize);
  for (std::uint32_t b = range.next(); b != 0xFFFFFFFFu; b = range.next()) {
    const std::uint32_t o = range.offsetIn(b);
    const std::uint32_t n = range.lengthIn();
    const auto index = static_cast<std::int32_t>(b);
    const bool held = (writeBlock_ && writeBlock_->index == index) || (readBlock_ && readBlock_->index == index);
    if (!held && o == 0 && b != range.lastBlock && n == blockLength(index)) {
      if (!run.add(baseOffset_ + static_cast<std::uint64_t>(b) * g_blockSize, source, n)) return false;
      source += n;
      continue;
    }
    if (!flushRun()) return false;
    if (writeBlock_ && writeBlock_->index == index) {
      writeBlock_->copyIn(o, source, n);
    } else if (readBlock_ && readBlock_->index == index && writeBlock_) {
      // The block just written back becomes the read block; the one that
      // holds b takes the new bytes.
      if (!writeBackBlock(writeBlock_)) return false;
      std::swap(readBlock_, writeBlock_);
      writeBlock_->copyIn(o, source, n);
    } else if (readBlock_ && readBlock_->index == index) {
      readBlock_->copyIn(o, source, n);
      if (!writeBackBlock(readBlock_)) return false;
    } else if (!writeBlock_) {
      const std::uint64_t at = baseOffset_ + static_cast<std::uint64_t>(b) * g_blockSize + o;
      if (handler_->write(source, at, n) != n) return false;
    } else {
      // A writer going forward leaves the block behind for good: its bytes
      // may wait to go out with the blocks that follow it.
      if (!writeBackBlock(writeBlock_, (flags & sequential) != 0)) return false;
      if (readBlock_ && readBlock_->index == -1) std::swap(readBlock_, writeBlock_);
      const std::uint32_t blockBytes = blockLength(index);
      if (o + n > blockBytes) return false;
      writeBlock_->index = index;
      writeBlock_->dirty = false;
      if (o == 0 && ((flags & sequential) || n == blockBytes)) {
        // Not read first; bytes the caller has not written yet are zero, not
        // left over from the block's previous use.
        if (n < blockBytes) std::memset(writeBlock_->data + n, 0, blockBytes - n);
      } else if (!loadBlock(writeBlock_)) {
        return false;
      }
      writeBlock_->copyIn(o, source, n);
    }
    source += n;
  }
  return flushRun();
}

}  // namespace Orno
