#include "orno/disk.h"

#include <cstring>

#include "orno/file_handle.h"
#include "text.h"

namespace Orno {

// ---- PFileManager ----------------------------------------------------------

PFileManager::~PFileManager() {
  PFileManager::close();
  openFiles_.clear();
}

bool PFileManager::open(IDisk* disk) {
  disk_ = disk;
  return true;
}

void PFileManager::close() {
  disk_ = nullptr;
  physicalSize_ = 0;
}

PFile* PFileManager::findFile(const char* name) {
  for (PFile* file = openFiles_.first; file; file = file->next)
    if (std::strncmp(file->name(), name, PFile::nameSize - 1) == 0) return file;
  return nullptr;
}

void PFileManager::addFile(PFile* file) { openFiles_.pushBack(file); }

// ---- IDisk -----------------------------------------------------------------

IDisk::IDisk(PFileManager* manager) : manager_(manager) {}

IDisk::~IDisk() = default;

bool IDisk::open(bool writable) {
  if (opened_) close();
  writable_ = writable;
  if (!manager_ || !manager_->open(this)) {
    writable_ = false;
    return false;
  }
  opened_ = true;
  return true;
}

void IDisk::close() {
  if (manager_) manager_->close();
  writable_ = false;
  opened_ = false;
}

PFile* IDisk::openFile(const char* name, PFileHandle* handle) {
  if (!manager_ || !opened_) return nullptr;
  std::uint32_t size = 0;
  std::uint64_t offset = 0;
  determineFile(size, offset, name);
  return manager_->openFile(name, size, offset, handle);
}

void IDisk::closeFile(PFile* file, PFileHandle* handle) {
  if (manager_) manager_->closeFile(file, handle);
}

bool IDisk::setName(const char* path) {
  std::memset(name_, 0, sizeof name_);
  if (!path || detail::boundedLength(path, nameSize) >= nameSize) return false;
  std::memcpy(name_, path, std::strlen(path));
  return true;
}

}  // namespace Orno
