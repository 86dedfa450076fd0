/*
 * Opens a store of recorded frames held in banks and answers lookups by position, time, camera and
 * day. Opening scans each bank's index once and keeps summaries per page of frames and per minute,
 * while the frames stay on disk unless banks overlap in time. Finish then puts the pages in time
 * order and numbers the frames, so it has to run after the last bank is scanned and before the
 * first lookup. A lookup finds its page by binary search and takes the frames from the thread's
 * last page, the shared cache or the index file, in that order. After opening, a store's lookups
 * change just the cache, which has its own lock.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <mutex>

#include "searchcore/store/bank_store.h"
#include "searchcore/store/store_layout.h"
#include "store_internal.h"
#include "win32/files.h"

namespace searchcore::store {

const char* StoreErrorText(StoreError error) {
  switch (error) {
    case StoreError::kOk: return "no error";
    case StoreError::kNoStore: return "the bank store folder is missing";
    case StoreError::kNoDiskInfo: return "the bank table (diskinfo) is missing";
    case StoreError::kBadDiskInfo: return "the bank table (diskinfo) is damaged";
    case StoreError::kNoBankFiles: return "no readable bank file";
    case StoreError::kBankUnreadable: return "a bank cannot be read";
    case StoreError::kEntryPastData: return "an index entry points past the data file";
    case StoreError::kEntryCopyDiffers: return "a frame does not match its index entry";
    case StoreError::kPayloadTooLarge: return "a frame runs past the data area";
    case StoreError::kTimeOutOfOrder: return "a frame time goes back";
    case StoreError::kBadPictureSize: return "a picture size is invalid";
    case StoreError::kBadTextIn: return "a text-in block is damaged";
    case StoreError::kOddAudio: return "an audio block has an odd length";
    case StoreError::kBadFrameKind: return "a frame kind is unknown";
    case StoreError::kReadFailed: return "a frame cannot be read";
  }
  // The switch has no default case, so a value cast from outside the listed codes ends up here
  // instead of returning nothing.
  return "unknown error";
}

std::size_t BankStore::bankCount() const { return banks_.size(); }

// A code beyond the counter table gives 0 instead of reading past its end.
std::uint32_t BankStore::skippedEntries(StoreError code) const {
  const auto i = static_cast<std::size_t>(code);
  return i < skippedByCode_.size() ? skippedByCode_[i] : 0;
}

namespace {

// Takes the last part of a path in upper case, so "d:\kubank\" gives "KUBANK". Trailing separators
// go first, because otherwise the part after the last one would be empty.
std::string LastName(const std::string& folder) {
  std::string f = folder;
  while (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  const std::size_t cut = f.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? f : f.substr(cut + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Reads the titles block at the head of a data area.
bool ReadTitles(const StoreFile& file, std::uint64_t base, StoreTitles* titles) {
  std::uint8_t block[kTitlesBlockSize];
  if (!file.ReadAt(base, block, sizeof block) || GetLe32(block) != kTitlesMagic) return false;
  titles->site = FieldText(block + kTitlesSiteOffset, kTitleField);
  for (int c = 0; c < kMaxCameras; ++c)
    titles->cameras[c] = FieldText(block + kTitlesCamerasOffset + c * kTitleField, kTitleField);
  for (int s = 0; s < kMaxSensors; ++s)
    titles->sensors[s] = FieldText(block + kTitlesSensorsOffset + s * kTitleField, kTitleField);
  return true;
}

}  // namespace

// `out` is cleared first and set just on success, so a caller that ignores the error holds null
// and not an earlier store. The folder's name alone decides the kind: anything but KUBANK counts
// as a recorder disk.
StoreError BankStore::Open(const std::string& folder, std::shared_ptr<const BankStore>* out) {
  out->reset();
  std::shared_ptr<BankStore> store(new BankStore());
  store->kind_ = LastName(folder) == "KUBANK" ? StoreKind::kRestoredBackup : StoreKind::kRecorderDisk;
  const StoreError e = store->OpenFolder(folder);
  if (e != StoreError::kOk) return e;
  *out = std::move(store);
  return StoreError::kOk;
}

StoreError BankStore::OpenDrive(char drive, StoreKind kind, std::shared_ptr<const BankStore>* out) {
  std::string folder;
  folder += drive;
  folder += kind == StoreKind::kRestoredBackup ? ":\\KUBANK" : ":\\KTBANK";
  return Open(folder, out);
}

// A restored store on the drive wins over loose bank files. If its folder is there but fails to
// open, that error is returned and the bank files are not tried.
StoreError BankStore::OpenBackupDrive(char drive, std::shared_ptr<const BankStore>* out) {
  out->reset();
  const std::string restored = std::string(1, drive) + ":\\KUBANK";
  if (IsFolder(restored)) return Open(restored, out);
  const std::vector<std::string> files = FindBackupBankFiles(drive);
  if (files.empty()) return StoreError::kNoStore;
  return OpenBankFiles(files, out);
}

namespace {
// Names in one folder matching `pattern`, with their attributes.
std::vector<std::pair<std::string, DWORD>> List(const std::string& pattern) {
  std::vector<std::pair<std::string, DWORD>> names;
  WIN32_FIND_DATAA data{};
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(data.cFileName, data.dwFileAttributes);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return names;
}
}  // namespace

// Recognises bank files by the lengths of their names and returns their paths ordered by start
// time. Files with the same start time keep the order in which the folders listed them.
std::vector<std::string> FindBackupBankFiles(char drive) {
  std::vector<std::pair<std::int64_t, std::string>> found;
  const std::string root = std::string(1, drive) + ":\\";
  for (const auto& [folder, attributes] : List(root + "*")) {
    const std::string host = root + folder;
    // Three characters of root, 16 of site and 10 zeros make 29. The attributes are compared for
    // equality, so a folder that carries a further attribute bit is passed over.
    if (attributes != FILE_ATTRIBUTE_DIRECTORY || host.size() != 29) continue;
    for (const auto& [name, fileAttributes] : List(host + "\\*.idt")) {
      if (fileAttributes & FILE_ATTRIBUTE_DIRECTORY || name.size() < 56 || name.size() > 58) continue;
      // The start time follows 10 zeros and 16 site characters, hence column 26. Kind, sequence
      // and extension take 12 characters, so 58 leaves 20 digits for two ten-digit times and 56
      // leaves 18 for two nine-digit ones. At 57 the start has nine digits and the later end has
      // ten.
      const std::string start = name.substr(26, name.size() == 58 ? 10 : 9);
      if (start.find_first_not_of("0123456789") != std::string::npos) continue;
      found.emplace_back(std::stoll(start), host + "\\" + name);
    }
  }
  // The times are compared as numbers, because as text a nine-digit start such as 999999999 would
  // sort after the later 1000000000.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

// Takes the paths in the order given, and that order becomes the bank order: it decides ties
// between frames of the same time and which bank's titles are used.
StoreError BankStore::OpenBankFiles(const std::vector<std::string>& paths, std::shared_ptr<const BankStore>* out) {
  out->reset();
  std::shared_ptr<BankStore> store(new BankStore());
  store->kind_ = StoreKind::kBankFiles;
  const StoreError e = store->OpenFiles(paths);
  if (e != StoreError::kOk) return e;
  *out = std::move(store);
  return StoreError::kOk;
}

// ---------------------------------------------------------------------------
// Pages, minutes and the page cache.

namespace {

constexpr std::uint32_t kPageFrames = 4096;   // readable entries a page
constexpr std::size_t kCachedPages = 32;      // pages kept after their use
constexpr std::uint32_t kScanEntries = 8192;  // entries read at a time while opening
// Stands in a page's bank field for frames that are held in memory and have no single bank to be
// read from again.
constexpr std::uint32_t kResident = 0xFFFFFFFFu;

// Order key of a frame: time, then milliseconds.
std::int64_t OrderKey(std::int32_t time, std::uint8_t ticks) {
  return static_cast<std::int64_t>(time) * 256 + ticks;
}

// Plain division rounds toward zero and would put -1 and 1 in the same minute. Here -1 gives -(60
// / 60) = -1, -60 gives -(119 / 60) = -1 and -61 gives -2.
std::int64_t FloorMinute(std::int64_t time) { return time >= 0 ? time / 60 : -((59 - time) / 60); }

// Starts at 1 because a thread's empty last page has owner 0, which must not match a real store.
std::atomic<std::uint64_t> gNextStoreId{1};

}  // namespace

// A run of up to kPageFrames consecutive frames, the unit in which frames are loaded and cached.
// What stays in memory for a bank page is this summary; its frames are read again from the index
// range when needed.
struct BankStore::Page {
  std::size_t begin = 0;  // index of its first frame in the store's list
  std::uint32_t count = 0;
  std::uint32_t bank = kResident;          // bank position, or kResident
  // This range also covers entries that were rejected, so it can be longer than `count`, and
  // reading it again has to repeat the same checks.
  std::uint32_t rawBegin = 0, rawEnd = 0;  // bank: its entries [rawBegin, rawEnd) of the index
  std::int64_t firstKey = 0, lastKey = 0;
  std::uint32_t textIn = 0;  // text-in frames in the page
  std::shared_ptr<const std::vector<IInxData>> resident;  // frames held in memory
  // The last key picture of each camera before the page (store index).
  std::array<std::uint32_t, kMaxCameras> keyBefore{};
  // While opening: the last key picture of each camera in the page (offset).
  std::array<std::uint32_t, kMaxCameras> lastKeyIn{};
};

struct BankStore::Minute {
  std::int64_t minute = 0;               // seconds since 1970 / 60, rounded down
  std::int32_t first = 0, last = 0;      // its earliest and latest frame time
  // One bit per camera in each word, with rank 1 in rank[0]. A camera can have bits in several
  // words when its pictures in that minute carry different marks.
  std::array<std::uint32_t, 4> rank{};   // cameras with a picture of rank 1-4
  bool audio = false;
};

// What the bank scans collect before Finish sorts it into the store's own tables. It is dropped
// once opening ends.
struct BankStore::Opening {
  std::vector<Page> pages;  // in bank order
  std::vector<Minute> minutes;
};

// Keeps the most recently used pages for all threads. Frames are handed out as shared pointers, so
// a page pushed out of the cache stays valid for whoever still holds it.
class BankStore::PageCache {
 public:
  std::shared_ptr<const std::vector<IInxData>> Find(std::size_t page) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& e : entries_)
      if (e.page == page) {
        e.used = ++clock_;
        return e.frames;
      }
    return nullptr;
  }
  void Keep(std::size_t page, std::shared_ptr<const std::vector<IInxData>> frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Two threads can miss the same page and both load it. The first copy stays, so a page does
    // not take up two places.
    for (const auto& e : entries_)
      if (e.page == page) return;
    if (entries_.size() < kCachedPages) {
      entries_.push_back({page, std::move(frames), ++clock_});
      return;
    }
    // The smallest clock value marks the page that has gone unused the longest, and its place is
    // reused.
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.used < b.used; });
    *oldest = {page, std::move(frames), ++clock_};
  }

 private:
  struct Entry {
    std::size_t page;
    std::shared_ptr<const std::vector<IInxData>> frames;
    std::uint64_t used;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

// Each store gets a number of its own, which tells stores apart even if a later one is built at
// the address of one already destroyed.
BankStore::BankStore() : id_(gNextStoreId.fetch_add(1)), cache_(std::make_unique<PageCache>()) {}

// Defined where Page, Minute and PageCache are whole, which destroying their
// members needs.
BankStore::~BankStore() = default;

// What a bank's record says of its index; zero fields say nothing.
struct BankStore::Limits {
  std::int32_t firstTime = 0, lastTime = 0;
  std::uint32_t cameraMask = 0;
  std::uint64_t dataUsed = 0;
  int cameraCount = 0;
};

namespace {
// A count outside 1 to kMaxCameras becomes 0, which turns off the camera number check in
// EntryContradictsBank instead of condemning a bank on a bad system record.
int CameraCountOf(const std::uint8_t* sys) {
  const std::uint32_t n = GetLe32(sys + kSysCameraCountOffset);
  return n >= 1 && n <= static_cast<std::uint32_t>(kMaxCameras) ? static_cast<int>(n) : 0;
}

using BankLimits = BankStore::Limits;

BankLimits LimitsOf(const std::uint8_t* recA, int cameraCount) {
  BankLimits l;
  l.firstTime = static_cast<std::int32_t>(GetLe32(recA + kRecAFirstTime));
  l.lastTime = static_cast<std::int32_t>(GetLe32(recA + kRecALastTime));
  l.cameraMask = GetLe32(recA + kRecACameraMask);
  l.dataUsed = GetLe32(recA + kRecADataUsed);
  l.cameraCount = cameraCount;
  return l;
}

std::string BankNumberText(std::uint32_t slot) {
  char text[16];
  std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(slot));
  return text;
}

// An entry lies outside what the bank's record and the store say: the
// bank's index contradicts the bank.
bool EntryContradictsBank(const IInxEntry& e, const BankLimits& limits) {
  // The time test needs both times, in order. A record with one of them zero or with the two
  // reversed cannot contradict an entry.
  const bool timed = limits.firstTime != 0 && limits.lastTime != 0 && limits.firstTime <= limits.lastTime;
  if (timed && (e.time < limits.firstTime || e.time > limits.lastTime)) return true;
  const int camera = e.GetCamID();
  if (limits.cameraCount > 0 && camera >= limits.cameraCount) return true;
  if (limits.cameraMask != 0 && camera < 32 && !(limits.cameraMask >> camera & 1u)) return true;
  // Widened to 64 bits so that an offset near 4 GB cannot wrap round and pass. This looks at the
  // frame's header alone; whether the payload fits is tested in CheckEntry.
  return limits.dataUsed != 0 && static_cast<std::uint64_t>(e.dataOffset) + IInxEntry::kSize > limits.dataUsed;
}

// Whether an entry of a bank whose data area holds `dataSize` bytes can be
// read; `previous` is the order of the bank's last readable entry before it.
StoreError CheckEntry(const IInxEntry& e, std::uint64_t dataSize, std::int64_t* previous) {
  const std::uint8_t kind = e.Kind();
  if (!IsKnownFrameKind(kind) || e.ticks > 249) return StoreError::kBadFrameKind;
  if (IsPictureKind(kind) && e.SizeCode() >= 18 && e.SizeCode() != kSizeCodeFromHead) return StoreError::kBadPictureSize;
  if (static_cast<std::uint64_t>(e.dataOffset) + IInxEntry::kSize > dataSize) return StoreError::kEntryPastData;
  if (static_cast<std::uint64_t>(e.dataOffset) + IInxEntry::kSize + e.PayloadSize() > dataSize)
    return StoreError::kPayloadTooLarge;
  // Ticks are at most 249 by now, so the key rises strictly: time 100 with 249 ticks gives 25249,
  // and time 101 with 0 ticks gives 25250. Equal keys pass. `previous` moves on for accepted
  // entries alone, so a rejected entry with a far later time does not shut out those that follow.
  const std::int64_t at = static_cast<std::int64_t>(e.time) * 250 + e.ticks;
  if (at < *previous) return StoreError::kTimeOutOfOrder;
  *previous = at;
  return StoreError::kOk;
}

// Checks a record handed in whole (a network recorder's index).
StoreError CheckRecord(const IInxData& r) {
  const std::uint8_t k = r.Kind();
  if (!IsKnownFrameKind(k) || r.ticks > 249) return StoreError::kBadFrameKind;
  if (IsPictureKind(k) && r.SizeCode() >= 18 && r.SizeCode() != kSizeCodeFromHead) return StoreError::kBadPictureSize;
  return StoreError::kOk;
}

// What a bank's scan found.
struct BankScan {
  bool readFailed = false;
  bool contradicts = false;
  bool pastData = false;  // entries name frames beyond the data file
  // Indexed by the StoreError value, so each error code that CheckEntry can return has to stay
  // below 20.
  std::array<std::uint32_t, 20> skipped{};
};

}  // namespace

// The key order and last key pictures of a page whose
// frames are held in memory.
static void DescribeResident(BankStore::Page* page) {
  // Expects a fresh page, since the text-in count is added to and not set. A later key picture of
  // the same camera overwrites the earlier one, which leaves the last offset in `lastKeyIn`.
  const auto& frames = *page->resident;
  page->count = static_cast<std::uint32_t>(frames.size());
  page->lastKeyIn.fill(0xFFFFFFFFu);
  if (frames.empty()) return;
  page->firstKey = OrderKey(frames.front().time, frames.front().ticks);
  page->lastKey = OrderKey(frames.back().time, frames.back().ticks);
  for (std::uint32_t i = 0; i < page->count; ++i) {
    if (IsKeyPictureKind(frames[i].Kind())) page->lastKeyIn[frames[i].GetCamID()] = i;
    page->textIn += frames[i].Kind() == kFrameKindText;
  }
}

// Cuts frames in time order into pages held in memory.
static void AppendResidentPages(std::vector<BankStore::Page>* pages, const std::vector<IInxData>& frames) {
  // 10,000 frames become pages of 4,096, 4,096 and 1,808. An empty list makes no page, so PageOf
  // never meets a page without frames from here.
  for (std::size_t at = 0; at < frames.size(); at += kPageFrames) {
    BankStore::Page page;
    page.resident = std::make_shared<std::vector<IInxData>>(
        frames.begin() + static_cast<std::ptrdiff_t>(at),
        frames.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(frames.size(), at + kPageFrames)));
    DescribeResident(&page);
    pages->push_back(std::move(page));
  }
}

// Adds one frame to the minute table being built (frames of one bank come
// in time order, so a minute is mostly the last one).
static void AddToMinutes(std::vector<BankStore::Minute>* minutes, const IInxData& f);

std::shared_ptr<const BankStore> BankStore::FromRecords(StoreKind kind, StoreTitles titles,
                                                        std::vector<IInxData> records) {
  std::shared_ptr<BankStore> store(new BankStore());
  store->kind_ = kind;
  store->titles_ = std::move(titles);
  std::vector<IInxData> kept;
  kept.reserve(records.size());
  for (const IInxData& r : records) {
    const StoreError bad = CheckRecord(r);
    if (bad != StoreError::kOk) {
      ++store->skippedEntries_;
      ++store->skippedByCode_[static_cast<int>(bad)];
      continue;
    }
    kept.push_back(r);
  }
  // The input is released before the pages copy the frames again, which keeps a third copy out of
  // memory.
  records.clear();
  records.shrink_to_fit();
  // The sort is stable, so records with the same time and ticks keep the order in which they were
  // handed in.
  std::stable_sort(kept.begin(), kept.end(), [](const IInxData& a, const IInxData& b) {
    return a.time != b.time ? a.time < b.time : a.ticks < b.ticks;
  });
  Opening opening;
  AppendResidentPages(&opening.pages, kept);
  store->Finish(&opening);
  return store;
}

// Reads bank `bank`'s entries [begin, end) and hands each with its number
// to `each`; false when the index cannot be read.
template <typename Each>
static bool ForEachEntry(const BankStore::Bank& bank, std::uint32_t begin, std::uint32_t end, Each&& each) {
  // Works through the range in blocks of at most kScanEntries. A read that fails part way returns
  // false after `each` has already seen the earlier blocks, so a caller that needs all or nothing
  // has to collect into locals, as ScanBank does.
  std::vector<std::uint8_t> raw;
  for (std::uint32_t at = begin; at < end;) {
    const std::uint32_t n = std::min(end - at, kScanEntries);
    raw.resize(static_cast<std::size_t>(n) * IInxEntry::kSize);
    if (!bank.indexFile().ReadAt(bank.entriesAt + static_cast<std::uint64_t>(at) * IInxEntry::kSize, raw.data(), raw.size()))
      return false;
    for (std::uint32_t i = 0; i < n; ++i) each(at + i, IInxEntry::Decode(raw.data() + static_cast<std::size_t>(i) * IInxEntry::kSize));
    at += n;
  }
  return true;
}

StoreError BankStore::OpenFolder(const std::string& folder) {
  if (!IsFolder(folder)) return StoreError::kNoStore;
  StoreFile diskInfo;
  if (!diskInfo.OpenRead(StoreFilePath(folder, "diskinfo"))) return StoreError::kNoDiskInfo;
  const std::uint64_t size = diskInfo.Size();
  // 100 bytes of header and 100 bytes per slot; the header counts the banks
  // whose records were taken, never more than the slots.
  if (size < kDiskInfoHeaderSize || (size - kDiskInfoHeaderSize) % kDiskInfoPerBank != 0 || size > (64u << 20))
    return StoreError::kBadDiskInfo;
  std::vector<std::uint8_t> table(size);
  if (!diskInfo.ReadAt(0, table.data(), table.size())) return StoreError::kNoDiskInfo;
  const std::uint64_t slots = (size - kDiskInfoHeaderSize) / kDiskInfoPerBank;
  const std::uint32_t count = GetLe32(&table[kDiskInfoCountOffset]);
  // The count in the header is just tested for sense. Which slots hold a bank is decided below by
  // each slot's own entry count.
  if (GetLe32(&table[0]) != kStoreMagic || count > slots) return StoreError::kBadDiskInfo;

  StoreFile sysInfo;
  std::uint8_t sys[kSysInfoSize];
  int cameraCount = 0;
  // The system record is optional here. Without it the recorder name stays empty and a camera
  // count of 0 leaves that check off.
  if (sysInfo.OpenRead(StoreFilePath(folder, "sysinfo")) && sysInfo.ReadAt(0, sys, sizeof sys)) {
    titles_.recorderName = FieldText(sys + kSysNameOffset, kSysNameSize);
    cameraCount = CameraCountOf(sys);
  }

  Opening opening;
  for (std::uint64_t slot = 0; slot < slots; ++slot) {
    // All A records stand together ahead of the B records, so the step is 48 bytes and not 100:
    // slot 2 starts at 100 + 2 x 48 = 196.
    const std::uint8_t* recA = &table[kDiskInfoHeaderSize + slot * kBankRecordASize];
    std::uint32_t entries = GetLe32(recA + kRecACount);
    if (entries == 0) continue;  // a slot whose bank was never copied
    auto bank = std::make_unique<Bank>();
    if (entries > kMaxIndexEntries ||
        !bank->index.OpenReadReplaceable(BankFilePath(folder, static_cast<std::uint32_t>(slot), "iix")) ||
        !bank->data.OpenRead(BankFilePath(folder, static_cast<std::uint32_t>(slot), "idt"))) {
      ++skippedBanks_;
      continue;
    }
    // A short index file (an interrupted copy) keeps the entries it holds.
    const std::uint64_t indexSize = bank->index.Size();
    // An index of 244 bytes holds (244 - 84) / 16 = 10 entries. If the record claims 12, the
    // missing 2 are counted as unreadable and the scan covers 10.
    const std::uint64_t present = indexSize > kIndexHeadSize ? (indexSize - kIndexHeadSize) / IInxEntry::kSize : 0;
    if (present < entries) {
      skippedEntries_ += static_cast<std::uint32_t>(entries - present);
      skippedByCode_[static_cast<int>(StoreError::kBankUnreadable)] += static_cast<std::uint32_t>(entries - present);
      entries = static_cast<std::uint32_t>(present);
    }
    bank->entriesAt = kIndexHeadSize;
    bank->dataSize = std::min<std::uint64_t>(bank->data.Size(), kDataFileSize);
    // The bank goes in before the scan because ScanBank works on the last element and takes its
    // position as the bank number of the pages. ScanBank removes it again if the bank is rejected.
    banks_.push_back(std::move(bank));
    ScanBank(&opening, LimitsOf(recA, cameraCount), entries, BankNumberText(static_cast<std::uint32_t>(slot)));
  }
  // A folder whose banks were all skipped still opens, as an empty store, and skippedBanks_ tells
  // how many were left out. OpenFiles reports kNoBankFiles in that case.
  Finish(&opening);
  return StoreError::kOk;
}

StoreError BankStore::OpenFiles(const std::vector<std::string>& paths) {
  Opening opening;
  for (const std::string& path : paths) {
    auto bank = std::make_unique<Bank>();
    // Long enough for the system record and BankRecordA, which lie back to back at the start of
    // the file.
    std::uint8_t head[kBankFileRecordBOffset];
    if (!bank->data.OpenRead(path) || !bank->data.ReadAt(0, head, sizeof head) || GetLe32(head) != kStoreMagic ||
        bank->data.Size() < kBankFileDataOffset) {
      ++skippedBanks_;
      continue;
    }
    // The first file with a name in its system record supplies the recorder name; later files do
    // not replace it.
    if (titles_.recorderName.empty()) titles_.recorderName = FieldText(head + kSysNameOffset, kSysNameSize);
    const std::uint32_t entries = GetLe32(head + kBankFileRecordAOffset + kRecACount);
    if (entries > kMaxIndexEntries) {
      ++skippedBanks_;
      continue;
    }
    bank->entriesAt = kBankFileIndexOffset + kIndexHeadSize;
    bank->dataBase = kBankFileDataOffset;
    // The size test above guarantees at least kBankFileDataOffset bytes, so this subtraction
    // cannot go below zero. A file cut short in its data area keeps the frames that still fit.
    bank->dataSize = std::min<std::uint64_t>(bank->data.Size() - kBankFileDataOffset, kDataFileSize);
    banks_.push_back(std::move(bank));
    const std::size_t cut = path.find_last_of("\\/:");
    ScanBank(&opening, LimitsOf(head + kBankFileRecordAOffset, CameraCountOf(head)), entries,
             cut == std::string::npos ? path : path.substr(cut + 1));
  }
  if (banks_.empty()) return StoreError::kNoBankFiles;
  Finish(&opening);
  return StoreError::kOk;
}

static void AddToMinutes(std::vector<BankStore::Minute>* minutes, const IInxData& f) {
  // Compares with the last minute alone, so frames that are not in time order can give the same
  // minute twice. Finish joins such repeats, which also arise when two banks share a minute.
  const std::int64_t m = FloorMinute(f.time);
  if (minutes->empty() || minutes->back().minute != m) {
    BankStore::Minute fresh;
    fresh.minute = m;
    fresh.first = fresh.last = f.time;
    minutes->push_back(fresh);
  }
  BankStore::Minute& at = minutes->back();
  at.first = std::min(at.first, f.time);
  at.last = std::max(at.last, f.time);
  const std::uint8_t kind = f.Kind();
  if (kind == kFrameKindAudio) {
    at.audio = true;
  } else if (IsPictureKind(kind)) {
    // Rank 1-4: plain, text-in, motion, sensor alarm.
    int rank = 1;
    // A picture gets one rank, that of its highest mark: with both the sensor and the motion mark
    // it counts as rank 4 and sets no bit for rank 3.
    if (f.Marks() & kFrameMarkSensor)
      rank = 4;
    else if (f.Marks() & kFrameMarkMotion)
      rank = 3;
    else if (f.Marks() & kFrameMarkTextIn)
      rank = 2;
    at.rank[rank - 1] |= 1u << f.GetCamID();
  }
}

// Widens a camera's recording period to a picture's time.
template <typename Periods, typename Has>
static void WidenPeriod(Periods& periods, Has& hasPictures, const IInxData& f) {
  const int cam = f.GetCamID();
  // The first picture sets both ends. Without this, the value the period started with would take
  // part in the minimum and maximum below.
  if (!hasPictures[cam]) periods[cam] = {f.time, f.time};
  periods[cam].first = std::min(periods[cam].first, f.time);
  periods[cam].second = std::max(periods[cam].second, f.time);
  hasPictures[cam] = true;
}

// Names and periods are added in pairs, and DamagedBanksBetween relies on the same index in both
// lists. An unknown period becomes the full 32-bit range, so the bank turns up in every query
// whose range is in order.
void BankStore::NoteDamagedBank(const std::string& name, const Limits& limits) {
  damagedBanks_.push_back(name);
  // The bank's own record says what time it covers; without both times
  // (or with times out of order) it may have held any.
  const bool known = limits.firstTime != 0 && limits.lastTime != 0 && limits.firstTime <= limits.lastTime;
  damagedPeriods_.push_back(known ? std::make_pair(limits.firstTime, limits.lastTime)
                                  : std::make_pair(std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max()));
}

// Both ends count: a bank covering 100 to 200 is listed for a query from 200 to 300.
std::vector<std::string> BankStore::DamagedBanksBetween(std::int32_t from, std::int32_t to) const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < damagedBanks_.size(); ++i)
    if (damagedPeriods_[i].first <= to && damagedPeriods_[i].second >= from) out.push_back(damagedBanks_[i]);
  return out;
}

// Checks every entry of the bank added last and gathers the results in locals. They reach the
// store at the end, so a rejected bank leaves no pages, minutes, periods or entry counts behind.
bool BankStore::ScanBank(Opening* opening, const Limits& limits, std::uint32_t count, const std::string& name) {
  const auto position = static_cast<std::uint32_t>(banks_.size() - 1);
  const Bank& bank = *banks_.back();
  BankScan scan;
  std::vector<Page> pages;
  std::vector<Minute> minutes;
  // Copies, because the scan widens them picture by picture and a bank may still be rejected at
  // its last entry.
  auto periods = periods_;
  auto hasPictures = hasPictures_;
  std::int64_t previous = std::numeric_limits<std::int64_t>::min();
  const bool read = ForEachEntry(bank, 0, count, [&](std::uint32_t n, const IInxEntry& e) {
    // Tested before CheckEntry, so an entry that would be skipped anyway can still condemn the
    // bank. The scan runs on to the end even so, and the decision falls after it.
    if (EntryContradictsBank(e, limits)) scan.contradicts = true;
    const StoreError bad = CheckEntry(e, bank.dataSize, &previous);
    if (bad != StoreError::kOk) {
      ++scan.skipped[static_cast<int>(bad)];
      if (bad == StoreError::kEntryPastData || bad == StoreError::kPayloadTooLarge) scan.pastData = true;
      return;
    }
    if (pages.empty() || pages.back().count == kPageFrames) {
      // A page is closed when the next readable entry turns up. If entries 0 to 4095 are good,
      // 4096 is bad and 4097 is good, the first page covers [0, 4097) and the second starts at
      // 4097, so each page begins with a readable entry.
      if (!pages.empty()) pages.back().rawEnd = n;
      Page fresh;
      fresh.bank = position;
      fresh.rawBegin = n;
      fresh.firstKey = OrderKey(e.time, e.ticks);
      fresh.lastKeyIn.fill(kNoKey);
      pages.push_back(fresh);
    }
    Page& page = pages.back();
    page.lastKey = OrderKey(e.time, e.ticks);
    page.textIn += e.Kind() == kFrameKindText;
    const IInxData f = e.ToRecord(position);
    if (IsPictureKind(f.Kind())) {
      // `count` is still the offset of this frame within the page, so this has to come before the
      // increment below.
      if (IsKeyPictureKind(f.Kind())) page.lastKeyIn[f.GetCamID()] = page.count;
      WidenPeriod(periods, hasPictures, f);
    }
    ++page.count;
    AddToMinutes(&minutes, f);
  });
  // A bank whose index could not be read is counted as skipped. One that contradicts its record is
  // also named as damaged, with the period that the record gives.
  if (!read || scan.contradicts) {
    ++skippedBanks_;
    if (read) NoteDamagedBank(name, limits);
    banks_.pop_back();
    return false;
  }
  // The last page has no successor to close it, so it runs to the end of the index and takes in
  // any rejected entries there.
  if (!pages.empty()) pages.back().rawEnd = count;
  // A bank whose entries name frames past the end of its data file was cut
  // short: the user is told which, and what the file still holds reads.
  if (scan.pastData) NoteDamagedBank(name, limits);
  for (std::size_t code = 0; code < scan.skipped.size(); ++code) {
    skippedEntries_ += scan.skipped[code];
    skippedByCode_[code] += scan.skipped[code];
  }
  periods_ = periods;
  hasPictures_ = hasPictures;
  opening->pages.insert(opening->pages.end(), pages.begin(), pages.end());
  opening->minutes.insert(opening->minutes.end(), minutes.begin(), minutes.end());
  return true;
}

// Repeats the scan's checks over the page's raw range to arrive at the same frames in the same
// order. The result has exactly `page.count` elements, since the lookups compute offsets from that
// number.
std::shared_ptr<const std::vector<IInxData>> BankStore::LoadBankPage(const Page& page) const {
  auto frames = std::make_shared<std::vector<IInxData>>();
  frames->reserve(page.count);
  const Bank& bank = *banks_[page.bank];
  // Starting afresh gives the same verdicts as the full scan, because the page's first raw entry
  // was accepted and sets the order for the rest just as it did then.
  std::int64_t previous = std::numeric_limits<std::int64_t>::min();
  ForEachEntry(bank, page.rawBegin, page.rawEnd, [&](std::uint32_t, const IInxEntry& e) {
    if (frames->size() < page.count && CheckEntry(e, bank.dataSize, &previous) == StoreError::kOk)
      frames->push_back(e.ToRecord(page.bank));
  });
  // An index changed since opening: the frames it no longer gives read as
  // nothing (FrameReader refuses them).
  frames->resize(page.count);
  return frames;
}

// Turns the scan results into the final tables. The order of steps matters: pages are sorted or
// merged first, because frame numbers and the key pictures carried from page to page depend on
// their final order.
void BankStore::Finish(Opening* opening) {
  std::vector<Page>& from = opening->pages;
  // The runs of pages of one bank (frames handed in whole are one run), in
  // the order of their first frame.
  struct Run {
    std::size_t begin, end;
    std::int64_t first, last;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < from.size();) {
    // Pages held in memory all carry kResident and so form one run, while each bank's pages were
    // added together by ScanBank.
    std::size_t j = i + 1;
    while (j < from.size() && from[j].bank == from[i].bank) ++j;
    runs.push_back({i, j, from[i].firstKey, from[j - 1].lastKey});
    i = j;
  }
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
  // Runs whose times overlap are merged in memory: their frames in bank
  // order, then sorted by time as one list. A run that starts at the very
  // time (and milliseconds) the runs before it end needs no merging when
  // its bank comes after every bank holding frames of that time: taken
  // whole after them it keeps the order of time, then bank. A recorder
  // starts its next bank inside the second the last one ended with (its
  // cameras' pictures of one second split over the two), and merging
  // those would hold nearly every frame of a long recording in memory.
  for (std::size_t i = 0; i < runs.size();) {
    std::size_t j = i + 1;
    std::int64_t last = runs[i].last;
    std::size_t lastRun = runs[i].begin;  // the latest bank holding frames of time `last`
    // Take A at 100 to 200, B at 150 to 250 and C at 250 to 300, in bank order and with equal
    // ticks. B starts before 200 and joins A, which moves `last` to 250 and `lastRun` to B. C
    // starts exactly at 250 but comes after B, so it stays out of the group and keeps its pages on
    // disk.
    while (j < runs.size() && (runs[j].first < last || (runs[j].first == last && runs[j].begin < lastRun))) {
      if (runs[j].last > last) {
        last = runs[j].last;
        lastRun = runs[j].begin;
      } else if (runs[j].last == last) {
        lastRun = std::max(lastRun, runs[j].begin);
      }
      ++j;
    }
    if (j == i + 1) {
      pages_.insert(pages_.end(), from.begin() + static_cast<std::ptrdiff_t>(runs[i].begin),
                    from.begin() + static_cast<std::ptrdiff_t>(runs[i].end));
    } else {
      std::vector<Run> group(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
      // The runs were ordered by time. Going back to bank order before the stable sort is what
      // makes frames of the same time come out in bank order.
      std::sort(group.begin(), group.end(), [](const Run& a, const Run& b) { return a.begin < b.begin; });
      std::vector<IInxData> merged;
      for (const Run& r : group)
        for (std::size_t p = r.begin; p < r.end; ++p) {
          const auto frames = from[p].resident ? from[p].resident : LoadBankPage(from[p]);
          merged.insert(merged.end(), frames->begin(), frames->end());
        }
      std::stable_sort(merged.begin(), merged.end(), [](const IInxData& a, const IInxData& b) {
        return a.time != b.time ? a.time < b.time : a.ticks < b.ticks;
      });
      AppendResidentPages(&pages_, merged);
    }
    i = j;
  }
  // Where each page starts in the list, and the key picture each camera's
  // group continues from at its start.
  std::array<std::uint32_t, kMaxCameras> lastKey;
  lastKey.fill(kNoKey);
  frameCount_ = 0;
  for (Page& p : pages_) {
    p.begin = frameCount_;
    // Copied before this page's own key pictures are added, so it describes the state just ahead
    // of the page. With `begin` 4096 and a last key picture at offset 10, the pages after it see
    // 4106 for that camera.
    p.keyBefore = lastKey;
    for (int cam = 0; cam < kMaxCameras; ++cam)
      if (p.lastKeyIn[cam] != kNoKey) lastKey[cam] = static_cast<std::uint32_t>(p.begin + p.lastKeyIn[cam]);
    frameCount_ += p.count;
  }
  // Frames handed in whole: the camera periods from the frames.
  for (const Page& p : pages_) {
    // Merged pages are in memory too, but ScanBank has already counted their frames. The test for
    // no banks keeps them from being counted again.
    if (!p.resident || p.bank != kResident || !banks_.empty()) continue;
    for (const IInxData& f : *p.resident) {
      AddToMinutes(&opening->minutes, f);
      if (IsPictureKind(f.Kind())) WidenPeriod(periods_, hasPictures_, f);
    }
  }
  // The minutes of every bank as one table in time order.
  std::vector<Minute>& minutes = opening->minutes;
  std::stable_sort(minutes.begin(), minutes.end(), [](const Minute& a, const Minute& b) { return a.minute < b.minute; });
  for (const Minute& m : minutes) {
    // After the sort, equal minutes stand side by side, so comparing with the last one kept is
    // enough to join what several banks hold of the same minute.
    if (minutes_.empty() || minutes_.back().minute != m.minute) {
      minutes_.push_back(m);
      continue;
    }
    Minute& at = minutes_.back();
    at.first = std::min(at.first, m.first);
    at.last = std::max(at.last, m.last);
    for (std::size_t r = 0; r < at.rank.size(); ++r) at.rank[r] |= m.rank[r];
    at.audio = at.audio || m.audio;
  }
  minutes_.shrink_to_fit();
  pages_.shrink_to_fit();
  // Titles: the newest bank that carries a titles block.
  for (std::size_t b = banks_.size(); b-- > 0;) {
    // Starts from the present titles, so the recorder name, which ReadTitles does not set,
    // survives the replacement. If no bank has a titles block, the titles stay as they were.
    StoreTitles t = titles_;
    if (ReadTitles(banks_[b]->data, banks_[b]->dataBase, &t)) {
      titles_ = std::move(t);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Lookups.

namespace {
// The page a thread used last: frames taken one after another cost no lock.
struct LastPage {
  std::uint64_t owner = 0;
  std::size_t begin = 0, end = 0;
  std::shared_ptr<const std::vector<IInxData>> frames;
};
thread_local LastPage tLastPage;
}  // namespace

// Finds the first page that starts after `index` and steps back one. The index has to be below
// frameCount_: an empty store has no page to step back to.
std::size_t BankStore::PageOf(std::size_t index) const {
  const auto it = std::partition_point(pages_.begin(), pages_.end(), [index](const Page& p) { return p.begin <= index; });
  return static_cast<std::size_t>(it - pages_.begin()) - 1;
}

std::size_t BankStore::residentFrames() const {
  std::size_t n = 0;
  for (const Page& p : pages_)
    if (p.resident) n += p.count;
  return n;
}

std::shared_ptr<const std::vector<IInxData>> BankStore::PageFrames(std::size_t page) const {
  const Page& p = pages_[page];
  if (p.resident) return p.resident;
  if (auto cached = cache_->Find(page)) return cached;
  // Loaded without holding the cache lock, so reading from disk does not block other threads. Two
  // threads may load the same page at once, which costs time but gives equal frames.
  auto frames = LoadBankPage(p);
  cache_->Keep(page, frames);
  return frames;
}

IInxData BankStore::FrameAt(std::size_t index) const {
  LastPage& last = tLastPage;
  // The range test needs no check against frameCount_, since a remembered page ends within the
  // store. Past the end of the list a default record is returned and the remembered page stays.
  if (last.owner != id_ || index < last.begin || index >= last.end) {
    if (index >= frameCount_) return IInxData{};
    const std::size_t page = PageOf(index);
    last.frames = PageFrames(page);
    last.owner = id_;
    last.begin = pages_[page].begin;
    last.end = last.begin + last.frames->size();
  }
  return (*last.frames)[index - last.begin];
}

std::size_t FrameList::size() const { return store_->frameCount_; }

IInxData FrameList::operator[](std::size_t index) const { return store_->FrameAt(index); }

// Brings every frame into memory at once, which gives up what paging saves on a long recording.
std::vector<IInxData> FrameList::ToVector() const {
  std::vector<IInxData> all;
  all.reserve(size());
  for (const IInxData& f : *this) all.push_back(f);
  return all;
}

// Gives the first frame at or after the time, or frameCount_ when there is none. The first search
// uses the pages' last keys, so just one page has to be loaded, and the frame sought is sure to be
// in it.
std::size_t BankStore::Seek(std::int32_t time, std::uint8_t ticks) const {
  const std::int64_t key = OrderKey(time, ticks);
  const auto it = std::partition_point(pages_.begin(), pages_.end(), [key](const Page& p) { return p.lastKey < key; });
  if (it == pages_.end()) return frameCount_;
  const auto frames = PageFrames(static_cast<std::size_t>(it - pages_.begin()));
  const auto in = std::partition_point(frames->begin(), frames->end(),
                                       [key](const IInxData& f) { return OrderKey(f.time, f.ticks) < key; });
  return it->begin + static_cast<std::size_t>(in - frames->begin());
}

// Takes 64-bit times because the end of a day may lie outside the 32-bit range. Cutting such a
// value down would wrap it to a wrong time, so it becomes the end or the start of the list
// instead.
std::size_t BankStore::SeekFrom(std::int64_t time) const {
  if (time > std::numeric_limits<std::int32_t>::max()) return frameCount_;
  if (time < std::numeric_limits<std::int32_t>::min()) return 0;
  return Seek(static_cast<std::int32_t>(time));
}

// `from` itself can be the answer, and a negative camera accepts any frame. The search goes frame
// by frame, so a camera with no later frames costs a walk through the rest of the store.
std::size_t BankStore::NextOfCamera(std::size_t from, int camera) const {
  for (std::size_t i = from; i < frameCount_; ++i)
    if (camera < 0 || FrameAt(i).GetCamID() == camera) return i;
  return kNoFrame;
}

// `before` is excluded, so passing the last result again steps further back. A value beyond the
// end is cut to frameCount_.
std::size_t BankStore::PrevOfCamera(std::size_t before, int camera) const {
  for (std::size_t i = std::min(before, frameCount_); i-- > 0;)
    if (camera < 0 || FrameAt(i).GetCamID() == camera) return i;
  return kNoFrame;
}

std::size_t BankStore::KeyPictureFor(std::size_t index) const {
  if (index >= frameCount_) return kNoFrame;
  const IInxData f = FrameAt(index);
  if (!IsPictureKind(f.Kind())) return kNoFrame;
  const int cam = f.GetCamID();
  const std::size_t page = PageOf(index);
  const auto frames = PageFrames(page);
  const std::size_t begin = pages_[page].begin;
  // Begins at `index` itself, so a key picture is its own answer. The walk stops at the start of
  // the page, where `keyBefore` already knows the camera's last key picture, however far back it
  // lies.
  for (std::size_t i = index + 1; i-- > begin;) {
    const IInxData& g = (*frames)[i - begin];
    if (IsKeyPictureKind(g.Kind()) && g.GetCamID() == cam) return i;
  }
  const std::uint32_t key = pages_[page].keyBefore[cam];
  return key == kNoKey ? kNoFrame : key;
}

std::vector<std::size_t> BankStore::TextInFrames() const {
  std::vector<std::size_t> found;
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    // The count from the scan spares loading pages that hold no text-in frames.
    if (pages_[p].textIn == 0) continue;
    const auto frames = PageFrames(p);
    for (std::size_t i = 0; i < frames->size(); ++i)
      if ((*frames)[i].Kind() == kFrameKindText) found.push_back(pages_[p].begin + i);
  }
  return found;
}

std::vector<std::int32_t> BankStore::RecordedDays(std::int32_t cutoff) const {
  std::vector<std::int32_t> days;
  bool any = false;
  std::int64_t seen = 0;
  for (const Minute& m : minutes_) {
    // Both ends of the minute are looked at because a local midnight need not fall on a whole
    // minute of this table, in which case one minute belongs to two days. Times rise through the
    // table, so comparing with the last day seen removes repeats.
    for (const std::int32_t t : {m.first, m.last}) {
      const std::int64_t day = LocalDayStart(t);
      if (any && day == seen) continue;
      any = true;
      seen = day;
      // With a cutoff, a day stays in the list as long as it ends after that time, even if it
      // began before it.
      const std::int64_t next = NextLocalDayStart(day);
      // A midnight before 1902 is not a 32-bit time: such a day is left out.
      if ((cutoff == 0 || next > cutoff) && day >= std::numeric_limits<std::int32_t>::min())
        days.push_back(static_cast<std::int32_t>(day));
    }
  }
  return days;
}

// Fills one row per camera and one for audio, with one column per minute of the day. A minute with
// pictures of several ranks shows the type of the highest.
void BankStore::FillDayMap(std::int32_t dayStart, std::int8_t* map) const {
  std::fill(map, map + kDayMapBytes, 0);
  const std::int64_t dayEnd = NextLocalDayStart(dayStart);
  std::vector<std::uint8_t> rankOf(kMaxCameras * kDayMapRowBytes, 0);
  // Type of a picture of rank 1-4: plain, text-in, motion, sensor alarm.
  static constexpr std::int8_t kTypeOfRank[5] = {0, kRecordTypeNormal, kRecordTypeTextIn, kRecordTypeMotion,
                                                 kRecordTypeSensor};
  auto mark = [&](std::size_t minute, int camera, int rank) {
    const std::size_t at = static_cast<std::size_t>(camera) * kDayMapRowBytes + minute;
    if (rank > rankOf[at]) {
      rankOf[at] = static_cast<std::uint8_t>(rank);
      map[at] = kTypeOfRank[rank];
    }
  };
  if (FloorMinute(dayStart) * 60 == dayStart) {
    // The day starts on a minute: the minute table holds the map.
    const std::int64_t first = FloorMinute(dayStart);
    auto m = std::partition_point(minutes_.begin(), minutes_.end(), [first](const Minute& x) { return x.minute < first; });
    for (; m != minutes_.end() && m->minute * 60 < dayEnd; ++m) {
      // A day with more minutes than the row has columns, as when clocks go back, puts the surplus
      // in the last column and not in the next camera's row.
      const std::size_t minute = std::min<std::size_t>(static_cast<std::size_t>(m->minute - first), kDayMapRowBytes - 1);
      if (m->audio) map[kDayMapAudioRow * kDayMapRowBytes + minute] = kRecordTypeAudio;
      // `cams & (cams - 1)` clears the lowest set bit, so a mask of 1010 in binary visits cameras
      // 1 and 3 and then stops.
      for (int rank = 4; rank >= 1; --rank)
        for (std::uint32_t cams = m->rank[rank - 1]; cams != 0; cams &= cams - 1) mark(minute, __builtin_ctz(cams), rank);
    }
    return;
  }
  // Here the minute table's minutes straddle the columns of the map, so the day's frames are read
  // one by one and placed by their distance from the start of the day.
  for (std::size_t i = Seek(dayStart); i < frameCount_; ++i) {
    const IInxData f = FrameAt(i);
    if (f.time >= dayEnd) break;
    const std::size_t minute = std::min<std::size_t>((f.time - dayStart) / 60, kDayMapRowBytes - 1);
    std::vector<Minute> one;
    // A table of one frame applies the same ranking as the scan did, so both ways of filling the
    // map agree on a picture's type.
    AddToMinutes(&one, f);
    if (one[0].audio) map[kDayMapAudioRow * kDayMapRowBytes + minute] = kRecordTypeAudio;
    for (int rank = 4; rank >= 1; --rank)
      if (one[0].rank[rank - 1]) mark(minute, f.GetCamID(), rank);
  }
}

bool BankStore::RecordingPeriod(int camera, std::int32_t* first, std::int32_t* last) const {
  *first = *last = 0;
  // Both outputs are already zero at this point, so a camera without pictures or out of range
  // leaves no stale times behind.
  if (camera < 0 || camera >= kMaxCameras || !hasPictures_[camera]) return false;
  *first = periods_[camera].first;
  *last = periods_[camera].second;
  return true;
}

// Answers from the minute table without loading frames, so it is exact to the minute and not to
// the second. For a start of 130, a camera whose one picture is at 125 is still included if
// another frame of that minute comes at 130 or later.
std::uint32_t BankStore::CamerasBetween(std::int32_t from, std::int32_t to) const {
  const std::int64_t first = FloorMinute(from);
  std::uint32_t cameras = 0;
  auto m = std::partition_point(minutes_.begin(), minutes_.end(), [first](const Minute& x) { return x.minute < first; });
  for (; m != minutes_.end() && m->first <= to; ++m)
    if (m->last >= from)
      for (const std::uint32_t rank : m->rank) cameras |= rank;
  return cameras;
}

int BankStore::LastRecordedCamera(std::int32_t dayStart, std::int32_t* time) const {
  // The end of the day goes through SeekFrom because it can lie beyond the 32-bit range. Walking
  // back from there, the first picture met is the latest of the day, and audio and text-in frames
  // are passed over.
  const std::size_t end = SeekFrom(NextLocalDayStart(dayStart));
  for (std::size_t i = end; i-- > 0;) {
    const IInxData f = FrameAt(i);
    if (f.time < dayStart) break;
    if (!IsPictureKind(f.Kind())) continue;
    if (time) *time = f.time;
    return f.GetCamID();
  }
  if (time) *time = 0;
  return -1;
}

}  // namespace searchcore::store
