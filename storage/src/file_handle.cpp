#include "orno/file_handle.h"

#include "le_fields.h"
#include "orno/disk.h"
#include "orno/file_handler.h"
#include "orno/pfile.h"
#include "text.h"

namespace Orno {

PFileHandle::~PFileHandle() { close(); }

bool PFileHandle::open(IDisk* disk, const char* name, std::uint32_t mode) {
  if (file_) close();
  lastError_ = errorNone;
  position_ = 0;
  mode_ = mode;
  disk_ = disk;
  if (!disk || !name || detail::boundedLength(name, PFile::nameSize) >= PFile::nameSize) {
    lastError_ = errorRange;
    return false;
  }
  PFile* file = disk->openFile(name, this);
  if (!file) {
    if (lastError_ == errorNone) lastError_ = errorIo;  // the disk is not open
    return false;
  }
  if (file->handler() && file->handler()->isRawDrive()) {
    if (mode_ & modeRead) mode_ |= modeReadCache;
    if (mode_ & modeWrite) mode_ |= modeWriteCache;
  }
  directReads_ = (mode_ & modeReadCache) ? 0 : 1;
  if ((mode_ & (modeReadCache | modeWriteCache)) && !file->openCache(this)) {
    disk->closeFile(file, this);
    lastError_ = errorPoolEmpty;
    return false;
  }
  file_ = file;
  return true;
}

bool PFileHandle::close() {
  lastError_ = errorNone;
  if (!file_) return true;
  bool result = true;
  if ((mode_ & (modeReadCache | modeWriteCache)) && !file_->closeCache(this)) {
    lastError_ = errorIo;
    result = false;
  }
  if (disk_) disk_->closeFile(file_, this);
  file_ = nullptr;
  return result;
}

// The checks and bookkeeping that reads and writes share.
template <class Transfer>
bool PFileHandle::transfer(std::uint32_t length, Transfer&& move) {
  lastError_ = errorNone;
  if (!file_) {
    lastError_ = errorIo;
    return false;
  }
  if (static_cast<std::uint64_t>(position_) + length > file_->size()) {
    lastError_ = errorRange;
    return false;
  }
  if (!move()) {
    lastError_ = errorIo;
    return false;
  }
  position_ += length;
  return true;
}

bool PFileHandle::read(void* buffer, std::uint32_t length) {
  return transfer(length, [&] { return file_->read(position_, length, buffer, directReads_ ? PFile::bypassCache : 0); });
}

bool PFileHandle::readUncached(void* buffer, std::uint32_t length) {
  return transfer(length, [&] { return file_->read(position_, length, buffer, PFile::bypassCache); });
}

bool PFileHandle::readUncachedWithMore(void* buffer, std::uint32_t length, void* more, std::uint32_t moreLength) {
  return transfer(length + moreLength, [&] { return file_->readWithMore(position_, length, buffer, moreLength, more); });
}

bool PFileHandle::write(const void* buffer, std::uint32_t length, bool append) {
  return transfer(length, [&] { return file_->write(position_, length, buffer, append ? PFile::sequential : 0); });
}

bool PFileHandle::seek(std::uint32_t whence, std::uint32_t offset) {
  lastError_ = errorNone;
  const std::uint32_t fileSize = size();
  std::uint64_t target = 0;
  bool ok = false;
  switch (whence) {
    case fromStart:
      target = offset;
      ok = offset < fileSize;
      break;
    case fromEnd:
      ok = offset < fileSize;
      if (ok) target = fileSize - 1 - offset;
      break;
    case forward:
      target = static_cast<std::uint64_t>(position_) + offset;
      ok = target < fileSize;
      break;
    case backward:
      ok = offset <= position_;
      if (ok) target = position_ - offset;
      break;
    default:
      break;
  }
  if (!ok) {
    lastError_ = errorRange;
    return false;
  }
  position_ = static_cast<std::uint32_t>(target);
  return true;
}

bool PFileHandle::flush() {
  lastError_ = errorNone;
  if (!file_ || !file_->flush()) {
    lastError_ = errorIo;
    return false;
  }
  return true;
}

std::uint32_t PFileHandle::size() const { return file_ ? file_->size() : 0; }

// ---- typed fields ----------------------------------------------------------

bool readU8(PFileHandle& handle, std::uint8_t& value) { return handle.read(&value, 1); }

bool readU16(PFileHandle& handle, std::uint16_t& value) {
  std::uint8_t b[2];
  if (!handle.read(b, sizeof b)) return false;
  value = le_get16(b);
  return true;
}

bool readU32(PFileHandle& handle, std::uint32_t& value) {
  std::uint8_t b[4];
  if (!handle.read(b, sizeof b)) return false;
  value = le_get32(b);
  return true;
}

bool writeU8(PFileHandle& handle, std::uint8_t value, bool append) { return handle.write(&value, 1, append); }

bool writeU16(PFileHandle& handle, std::uint16_t value, bool append) {
  std::uint8_t b[2];
  le_put16(b, value);
  return handle.write(b, sizeof b, append);
}

bool writeU32(PFileHandle& handle, std::uint32_t value, bool append) {
  std::uint8_t b[4];
  le_put32(b, value);
  return handle.write(b, sizeof b, append);
}

}  // namespace Orno
