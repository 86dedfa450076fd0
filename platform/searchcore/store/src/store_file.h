// One file of a store, opened through the platform's file API: positional
// reads and writes at 64-bit offsets, so one handle serves every thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace searchcore::store {

class StoreFile {
 public:
  StoreFile() = default;
  ~StoreFile();
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;
  StoreFile(StoreFile&& other) noexcept;
  StoreFile& operator=(StoreFile&& other) noexcept;

  bool OpenRead(const std::string& path);
  // Opens for reading while others may rename a new file over it or delete
  // it: the handle goes on reading the file it opened.
  bool OpenReadReplaceable(const std::string& path);
  // Creates or truncates for reading and writing.
  bool Create(const std::string& path);
  // Opens an existing file for reading and writing.
  bool OpenWrite(const std::string& path);
  void Close();
  bool isOpen() const { return handle_ != nullptr; }

  std::uint64_t Size() const;
  // Reads exactly `size` bytes at `offset`; false on a short read.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
  // Reads up to `size` bytes at `offset`; the number read (0 on error).
  std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t size) const;
  bool WriteAt(std::uint64_t offset, const void* buffer, std::size_t size);
  // Sets the file's length (a longer file grows with zeros).
  bool SetSize(std::uint64_t size);

 private:
  void* handle_ = nullptr;
};

bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);
bool MakeFolder(const std::string& path);
bool RemoveFile(const std::string& path);

}  // namespace searchcore::store
