/*
 * Lets several handles share one open PFile per name, with all files of the disk going through one
 * handler. The handler and the files are borrowed from g_filePool: open() and close() take and
 * return the handler, and the last closeFile() returns the file. lock_ covers the search and the
 * user count together.
 */
#include "orno/share_one_file.h"

#include <cstring>
#include <mutex>

#include "orno/file_handle.h"
#include "orno/file_pool.h"

namespace Orno {

IFileSystem* g_fileSystem = nullptr;

PFileManagerShareOneFile::PFileManagerShareOneFile() { kind_ = 2; }

PFileManagerShareOneFile::~PFileManagerShareOneFile() = default;

bool PFileManagerShareOneFile::open(IDisk* disk) {
  PFileManager::open(disk);
  handler_ = g_filePool ? g_filePool->takeHandler() : nullptr;
  if (!handler_ || !handler_->open(disk, nullptr, requestedPhysicalSize_)) {
    // Also returns a handler that was taken but failed to open.
    close();
    return false;
  }
  physicalSize_ = handler_->size();
  return true;
}

void PFileManagerShareOneFile::close() {
  if (handler_) {
    handler_->close();
    if (g_filePool) g_filePool->giveHandler(handler_);
    handler_ = nullptr;
  }
  physicalSize_ = 0;
  PFileManager::close();
}

PFile* PFileManagerShareOneFile::openFile(const char* name, std::uint32_t size, std::uint64_t baseOffset,
                                          PFileHandle* handle) {
  std::lock_guard<Mutex> guard(lock_);
  if (PFile* open = findFile(name)) {
    // A second user joins the file as it is; the size and offset passed in are not applied.
    if (!open->addUser(handle)) {
      handle->setLastError(PFileHandle::errorBusy);
      return nullptr;
    }
    return open;
  }
  PFile* file = g_filePool ? g_filePool->takePFile() : nullptr;
  if (!file) {
    handle->setLastError(PFileHandle::errorPoolEmpty);
    return nullptr;
  }
  file->assign(name, size, baseOffset, handler_);
  addFile(file);
  file->addUser(handle);
  return file;
}

void PFileManagerShareOneFile::closeFile(PFile* file, PFileHandle* handle) {
  std::lock_guard<Mutex> guard(lock_);
  // A file that is no longer listed is ignored, so it cannot reach the pool twice.
  if (!openFiles_.contains(file)) return;
  file->removeUser(handle);
  if (file->openCount() > 0) return;
  openFiles_.remove(file);
  file->reset();
  if (g_filePool) g_filePool->givePFile(file);
}

IFileSystem::IFileSystem() { std::memset(words_, 0, sizeof words_); }

IFileSystem::~IFileSystem() = default;

}  // namespace Orno
