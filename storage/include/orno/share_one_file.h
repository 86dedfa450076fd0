// The file manager that serves every logical file of a disk as a window of
// one physical file, and the library's process-wide file system object.
#pragma once

#include <cstdint>

#include "orno/disk.h"
#include "orno/file_handler.h"
#include "orno/mutex.h"

namespace Orno {

class PFileManagerShareOneFile : public PFileManager {
 public:
  PFileManagerShareOneFile();
  // Neither closes nor gives back the handler: the disk is closed first.
  ~PFileManagerShareOneFile() override;

  // Takes a handler from g_filePool and opens the disk's path with it (for
  // writing when the disk is writable); false, with the handler back in the
  // pool, when the pool is empty or the file does not open.
  bool open(IDisk* disk) override;
  void close() override;
  // The open file of that name, or a new window of the physical file taken
  // from the pool; null with the handle's error 5 when the handle wants to
  // write and the file has a writer, 4 when the pool has no file left.
  PFile* openFile(const char* name, std::uint32_t size, std::uint64_t baseOffset, PFileHandle* handle) override;
  // The last user's close gives the file back to the pool.
  void closeFile(PFile* file, PFileHandle* handle) override;

  FileHandler* handler() const { return handler_; }

 private:
  std::uint64_t requestedPhysicalSize_ = 0;
  Mutex lock_;
  FileHandler* handler_ = nullptr;
};

// Exists from start-up to exit; holds nothing the program reads.
class IFileSystem {
 public:
  IFileSystem();
  virtual ~IFileSystem();

 private:
  std::uint32_t words_[26];
};

extern IFileSystem* g_fileSystem;

}  // namespace Orno
