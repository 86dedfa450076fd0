// Disks and their file managers: a disk names a physical storage, its
// manager serves the disk's logical files out of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orno/intrusive_list.h"
#include "orno/pfile.h"

namespace Orno {

class IDisk;
class PFileHandle;

class PFileManager {
 public:
  PFileManager() = default;
  // Base close; empties the open files list without closing the files.
  virtual ~PFileManager();
  PFileManager(const PFileManager&) = delete;
  PFileManager& operator=(const PFileManager&) = delete;

  // Stores the disk; true.
  virtual bool open(IDisk* disk);
  // Disk null, physical size 0.
  virtual void close();
  // The logical file of that name for the handle (window [base, base + size)
  // when it is first opened); null on refusal, with the cause in the handle.
  virtual PFile* openFile(const char* name, std::uint32_t size, std::uint64_t baseOffset, PFileHandle* handle) = 0;
  // The handle lets go of the file.
  virtual void closeFile(PFile* file, PFileHandle* handle) = 0;

  // The first open file whose name equals `name` in its first 127
  // characters; null when none.
  PFile* findFile(const char* name);
  void addFile(PFile* file);

  std::int32_t kind() const { return kind_; }
  IDisk* disk() const { return disk_; }
  std::uint64_t physicalSize() const { return physicalSize_; }
  const IntrusiveList<PFile>& openFiles() const { return openFiles_; }

 protected:
  std::int32_t kind_ = 0;
  IDisk* disk_ = nullptr;
  std::uint64_t physicalSize_ = 0;
  IntrusiveList<PFile> openFiles_;
};

class IDisk {
 public:
  // The path of the physical file or raw drive: 127 characters and a NUL.
  static constexpr std::size_t nameSize = 128;

  explicit IDisk(PFileManager* manager = nullptr);
  // Does not delete the manager: a concrete disk that owns it does.
  virtual ~IDisk();
  IDisk(const IDisk&) = delete;
  IDisk& operator=(const IDisk&) = delete;

  // Opens the physical storage through the manager (for writing too when
  // `writable`). On failure writable is cleared and the result is false. A
  // disk that is open is closed first.
  virtual bool open(bool writable);
  virtual void close();
  // Size and base offset of the named logical file; false for a name the
  // disk does not know.
  virtual bool determineFile(std::uint32_t& size, std::uint64_t& offset, const char* name) = 0;

  // The window that determineFile gives (0 at 0 for an unknown name), opened
  // by the manager for the handle.
  PFile* openFile(const char* name, PFileHandle* handle);
  void closeFile(PFile* file, PFileHandle* handle);

  // Takes the path of the physical storage. A path longer than 127
  // characters is refused (false, the name left empty): a cut path would
  // name another file.
  bool setName(const char* path);
  const char* name() const { return name_; }
  bool writable() const { return writable_; }
  bool opened() const { return opened_; }
  PFileManager* manager() const { return manager_; }

 protected:
  char name_[nameSize] = {};
  std::uint8_t reserved_ = 0;
  bool writable_ = false;
  bool opened_ = false;
  PFileManager* manager_ = nullptr;
};

}  // namespace Orno
