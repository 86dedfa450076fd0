/*
 * Wraps a Win32 file handle for positional reads and writes. The open methods close the current
 * handle first and share one helper that turns a failed open into null, so a null handle_ means
 * closed throughout. Reads and writes go through one transfer loop that carries its own 64-bit
 * offset and reports the bytes moved. The free functions at the end test, make and delete paths.
 */
#include "store_file.h"

#include <algorithm>
#include <utility>

#include "win32/files.h"
#include "win32/kernel.h"

namespace searchcore::store {

StoreFile::~StoreFile() { Close(); }

// Leaves the source null, so only one of the two objects closes the handle.
StoreFile::StoreFile(StoreFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

StoreFile& StoreFile::operator=(StoreFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

namespace {
// The default sharing lets others read and write the file but not delete or rename it while this
// handle is open.
void* OpenHandle(const std::string& path, DWORD access, DWORD disposition,
                 DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
  HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}
}  // namespace

bool StoreFile::OpenRead(const std::string& path) {
  Close();
  handle_ = OpenHandle(path, GENERIC_READ, OPEN_EXISTING);
  return handle_ != nullptr;
}

bool StoreFile::OpenReadReplaceable(const std::string& path) {
  Close();
  handle_ = OpenHandle(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  return handle_ != nullptr;
}

bool StoreFile::Create(const std::string& path) {
  Close();
  handle_ = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  return handle_ != nullptr;
}

bool StoreFile::OpenWrite(const std::string& path) {
  Close();
  handle_ = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  return handle_ != nullptr;
}

void StoreFile::Close() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

std::uint64_t StoreFile::Size() const {
  if (!handle_) return 0;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

namespace {
// Moves up to `size` bytes at `offset` in chunks; the number moved.
template <typename Step>
std::size_t Transfer(std::uint64_t offset, std::size_t size, Step step) {
  std::size_t total = 0;
  while (total < size) {
    OVERLAPPED at{};
    const std::uint64_t pos = offset + total;
    // The offset is split into 32-bit halves: 0x140000000 gives Offset 0x40000000 and OffsetHigh
    // 1.
    at.Offset = static_cast<DWORD>(pos);
    at.OffsetHigh = static_cast<DWORD>(pos >> 32);
    // A call's byte count is a 32-bit DWORD, so larger transfers go in steps of at most 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - total, 1u << 30));
    DWORD moved = 0;
    // A step that succeeds but moves nothing would otherwise repeat forever. The caller gets the
    // bytes moved so far, which is how a short transfer shows.
    if (!step(total, chunk, &moved, &at) || moved == 0) break;
    total += moved;
  }
  return total;
}
}  // namespace

std::size_t StoreFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (!handle_) return 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  return Transfer(offset, size, [&](std::size_t done, DWORD chunk, DWORD* moved, OVERLAPPED* at) {
    return ReadFile(static_cast<HANDLE>(handle_), p + done, chunk, moved, at);
  });
}

bool StoreFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  return ReadSome(offset, buffer, size) == size;
}

bool StoreFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) {
  if (!handle_) return false;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  return Transfer(offset, size, [&](std::size_t done, DWORD chunk, DWORD* moved, OVERLAPPED* at) {
           return WriteFile(static_cast<HANDLE>(handle_), p + done, chunk, moved, at);
         }) == size;
}

bool StoreFile::SetSize(std::uint64_t size) {
  if (!handle_) return false;
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts or extends at the file pointer, so the pointer is moved first.
  return SetFilePointerEx(static_cast<HANDLE>(handle_), to, nullptr, FILE_BEGIN) &&
         SetEndOfFile(static_cast<HANDLE>(handle_));
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// An existing folder counts as success. CreateDirectoryA makes only the last part of the path, so
// the parent must exist.
bool MakeFolder(const std::string& path) { return IsFolder(path) || CreateDirectoryA(path.c_str(), nullptr); }

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()); }

}  // namespace searchcore::store
