// Section deletion on the recorder disk store ("<local drive>:\KTBANK"):
// every bank whose span meets the range loses the chosen cameras' frames of
// [from, to]. The bank gets a new index without those entries, written
// beside the old one and renamed over it, and the frames' payloads in its
// data file are overwritten with zeros; "diskinfo" then takes the bank's new
// count, span and camera mask (an emptied bank leaves the table and its
// files go, as when old banks are freed). A bank that another program (the
// recorder) holds open for writing is left as it is, and the result is then
// not 1.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "bank_trim.h"
#include "searchcore/IInxData.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/store/store_layout.h"
#include "win32/files.h"
#include "win32/kernel.h"

using namespace searchcore;
using namespace searchcore::store;

namespace {

constexpr LONG kMaxSectionSeconds = 3600;

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  void close() {
    if (ok()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// Opens for reading and writing while letting others only read: fails when
// another program has the file open for writing.
HANDLE openExclusiveWrite(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool readAt(HANDLE f, std::uint64_t at, void* out, DWORD n) {
  LARGE_INTEGER pos{};
  pos.QuadPart = static_cast<LONGLONG>(at);
  DWORD got = 0;
  return SetFilePointerEx(f, pos, nullptr, FILE_BEGIN) && ReadFile(f, out, n, &got, nullptr) && got == n;
}

bool writeAt(HANDLE f, std::uint64_t at, const void* data, DWORD n) {
  LARGE_INTEGER pos{};
  pos.QuadPart = static_cast<LONGLONG>(at);
  DWORD put = 0;
  return SetFilePointerEx(f, pos, nullptr, FILE_BEGIN) && WriteFile(f, data, n, &put, nullptr) && put == n;
}

bool fileSize(HANDLE f, std::uint64_t& size) {
  LARGE_INTEGER s{};
  if (!GetFileSizeEx(f, &s) || s.QuadPart < 0) return false;
  size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

enum class BankResult { kUnchanged, kChanged, kHeld, kFailed };

struct BankSummary {
  std::uint32_t count = 0;
  std::int32_t first = 0, last = 0;
  std::uint32_t cameraMask = 0;
  int firstCamera = 0;
};

// Deletes the chosen cameras' entries of [from, to] from one bank; `summary`
// describes what the bank keeps.
BankResult deleteFromBank(const std::string& folder, std::uint32_t slot, const BYTE* cameras, LONG from, LONG to,
                          BankSummary& summary) {
  const std::string indexPath = BankFilePath(folder, slot, "iix");
  const std::string dataPath = BankFilePath(folder, slot, "idt");
  Handle index(openExclusiveWrite(indexPath));
  if (!index.ok()) return GetLastError() == ERROR_SHARING_VIOLATION ? BankResult::kHeld : BankResult::kFailed;
  Handle data(openExclusiveWrite(dataPath));
  if (!data.ok()) return GetLastError() == ERROR_SHARING_VIOLATION ? BankResult::kHeld : BankResult::kFailed;

  std::uint64_t indexBytes = 0, dataBytes = 0;
  if (!fileSize(index.get(), indexBytes) || indexBytes != kIndexFileSize || !fileSize(data.get(), dataBytes))
    return BankResult::kFailed;
  std::vector<std::uint8_t> old(kIndexFileSize);
  if (!readAt(index.get(), 0, old.data(), static_cast<DWORD>(old.size()))) return BankResult::kFailed;
  if (GetLe32(old.data()) != kIndexMagic) return BankResult::kFailed;
  const std::uint32_t count = GetLe32(old.data() + 4);
  if (count > kMaxIndexEntries) return BankResult::kFailed;

  std::vector<std::uint8_t> fresh(kIndexFileSize, 0);
  std::uint32_t kept = 0;
  std::vector<IInxEntry> gone;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* raw = old.data() + kIndexHeadSize + static_cast<std::size_t>(i) * IInxEntry::kSize;
    const IInxEntry e = IInxEntry::Decode(raw);
    const int camera = e.GetCamID();
    if (camera >= 0 && camera < kMaxCameras && cameras[camera] && e.time >= from && e.time <= to) {
      gone.push_back(e);
      continue;
    }
    std::memcpy(fresh.data() + kIndexHeadSize + static_cast<std::size_t>(kept) * IInxEntry::kSize, raw,
                IInxEntry::kSize);
    if (kept == 0) {
      summary.first = e.time;
      summary.firstCamera = camera;
    }
    summary.last = e.time;
    if (camera >= 0 && camera < 32) summary.cameraMask |= 1u << camera;
    ++kept;
  }
  summary.count = kept;
  if (gone.empty()) return BankResult::kUnchanged;

  // Payloads first: an interruption then leaves entries whose frames read as
  // damaged and are skipped, never the old pictures.
  for (const IInxEntry& e : gone) {
    const std::uint64_t size = e.PayloadSize();
    if (size == 0 || e.dataOffset < kFirstFrameOffset || e.dataOffset + size > dataBytes) continue;
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(size), 0);
    if (!writeAt(data.get(), e.dataOffset, zeros.data(), static_cast<DWORD>(size))) return BankResult::kFailed;
  }
  data.close();
  std::memcpy(fresh.data(), old.data(), kIndexHeadSize);
  PutLe32(fresh.data() + 4, kept);
  PutLe32(fresh.data() + 8, static_cast<std::uint32_t>(kept ? summary.first : 0));
  PutLe32(fresh.data() + 12, static_cast<std::uint32_t>(kept ? summary.last : 0));
  index.close();
  return ReplaceStoreFile(indexPath, fresh) ? BankResult::kChanged : BankResult::kFailed;
}

bool readWhole(const std::string& path, std::vector<std::uint8_t>& out) {
  Handle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr));
  std::uint64_t size = 0;
  if (!f.ok() || !fileSize(f.get(), size) || size > (1u << 20)) return false;
  out.resize(static_cast<std::size_t>(size));
  return size == 0 || readAt(f.get(), 0, out.data(), static_cast<DWORD>(size));
}

}  // namespace

int ISearchCore::deleteSection(const BYTE cameraFlags[kMaxCameras], LONG from, LONG to) {
  if (!cameraFlags || from > to || static_cast<long long>(to) - from > kMaxSectionSeconds) return 0;
  bool anyCamera = false;
  for (int c = 0; c < kMaxCameras; ++c) anyCamera |= cameraFlags[c] != 0;
  if (!anyCamera) return 0;
  const char letter = m_localDrive[0];
  if (!std::isalpha(static_cast<unsigned char>(letter))) return 0;
  const std::string folder = std::string(1, letter) + ":\\KTBANK";
  const std::string diskInfo = StoreFilePath(folder, "diskinfo");

  std::vector<std::uint8_t> table;
  if (!readWhole(diskInfo, table)) return 0;
  if (table.size() < kDiskInfoHeaderSize || (table.size() - kDiskInfoHeaderSize) % kDiskInfoPerBank != 0 ||
      GetLe32(table.data()) != kStoreMagic)
    return 0;
  const std::size_t slots = (table.size() - kDiskInfoHeaderSize) / kDiskInfoPerBank;
  std::uint32_t inUse = GetLe32(&table[kDiskInfoCountOffset]);
  bool allDone = true, tableChanged = false;
  std::vector<std::uint32_t> emptied;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    std::uint8_t* recA = &table[kDiskInfoHeaderSize + slot * kBankRecordASize];
    if (GetLe32(recA + kRecACount) == 0) continue;
    const auto first = static_cast<LONG>(GetLe32(recA + kRecAFirstTime));
    const auto last = static_cast<LONG>(GetLe32(recA + kRecALastTime));
    if (last < from || first > to) continue;
    BankSummary summary;
    switch (deleteFromBank(folder, static_cast<std::uint32_t>(slot), cameraFlags, from, to, summary)) {
      case BankResult::kUnchanged:
        continue;
      case BankResult::kHeld:
      case BankResult::kFailed:
        allDone = false;
        continue;
      case BankResult::kChanged:
        break;
    }
    tableChanged = true;
    if (summary.count == 0) {
      std::memset(recA, 0, kBankRecordASize);
      emptied.push_back(static_cast<std::uint32_t>(slot));
      if (inUse > 0) --inUse;
      continue;
    }
    PutLe32(recA + kRecAFirstTime, static_cast<std::uint32_t>(summary.first));
    PutLe32(recA + kRecALastTime, static_cast<std::uint32_t>(summary.last));
    PutLe32(recA + kRecACount, summary.count);
    PutLe32(recA + kRecACamera, static_cast<std::uint32_t>(summary.firstCamera));
    PutLe32(recA + kRecACameraMask, summary.cameraMask);
  }
  if (tableChanged) {
    PutLe32(&table[kDiskInfoCountOffset], inUse);
    if (!ReplaceStoreFile(diskInfo, table)) return 0;
    for (std::uint32_t slot : emptied) {
      DeleteFileA(BankFilePath(folder, slot, "iix").c_str());
      DeleteFileA(BankFilePath(folder, slot, "idt").c_str());
    }
  }
  return allDone ? 1 : 0;
}
