/*
 * Frees old banks of a store by rewriting its "diskinfo" table and then deleting the files of the
 * emptied slots. The whole table is read into memory, checked and edited there, and reaches the
 * disk only through ReplaceStoreFile, so a failure up to that point leaves the store as it was.
 */
#include "bank_trim.h"

#include <vector>

#include "searchcore/store/store_layout.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace searchcore {

using namespace store;

namespace {

bool readWhole(const std::string& path, std::vector<std::uint8_t>& out) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(f, &high);
  // A nonzero high half means 4 GB or more; the 64 MB limit keeps a wrong file from forcing a huge
  // allocation.
  bool ok = high == 0 && size != INVALID_FILE_SIZE && size <= (64u << 20);
  if (ok) {
    out.resize(size);
    DWORD got = 0;
    ok = ReadFile(f, out.data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(f);
  return ok;
}

}  // namespace

bool DeleteBanksBefore(const std::string& storeFolder, std::int32_t time) {
  const std::string diskInfo = StoreFilePath(storeFolder, "diskinfo");
  std::vector<std::uint8_t> table;
  if (!readWhole(diskInfo, table)) return false;
  // The same checks the reader makes: a table it would refuse is left alone.
  if (table.size() < kDiskInfoHeaderSize || (table.size() - kDiskInfoHeaderSize) % kDiskInfoPerBank != 0 ||
      GetLe32(table.data()) != kStoreMagic)
    return false;
  const std::size_t slots = (table.size() - kDiskInfoHeaderSize) / kDiskInfoPerBank;
  std::uint32_t count = GetLe32(&table[kDiskInfoCountOffset]);
  std::vector<std::uint32_t> gone;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    std::uint8_t* recA = &table[kDiskInfoHeaderSize + slot * kBankRecordASize];
    if (GetLe32(recA + kRecACount) == 0) continue;
    const auto last = static_cast<std::int32_t>(GetLe32(recA + kRecALastTime));
    // The bank's last frame decides: with time = 100, a bank ending at 99 goes and one ending at
    // 100 stays.
    if (last >= time) continue;
    // The record is zeroed, not removed, so later slots keep their numbers, which name their
    // files.
    for (std::size_t i = 0; i < kBankRecordASize; ++i) recA[i] = 0;
    gone.push_back(static_cast<std::uint32_t>(slot));
    // The guard keeps a header count that is too low from wrapping below zero.
    if (count > 0) --count;
  }
  if (gone.empty()) return true;
  PutLe32(&table[kDiskInfoCountOffset], count);
  // The new table replaces the old in one step; only then do the files go,
  // so an interruption leaves unused files, never a record without files.
  if (!ReplaceStoreFile(diskInfo, table)) return false;
  for (std::uint32_t slot : gone) {
    DeleteFileA(BankFilePath(storeFolder, slot, "iix").c_str());
    DeleteFileA(BankFilePath(storeFolder, slot, "idt").c_str());
  }
  return true;
}

bool ReplaceStoreFile(const std::string& path, const std::vector<std::uint8_t>& data) {
  const std::string temp = path + ".new";
  HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
  // The data must reach the disk before the rename, or a power cut could leave the new name on
  // incomplete contents. The flush and the close run even after a failed write, so the handle is
  // always released.
  ok = FlushFileBuffers(f) && ok;
  ok = CloseHandle(f) && ok;
  if (!ok || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace searchcore
