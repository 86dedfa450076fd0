#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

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
  return "unknown error";
}

BankStore::BankStore() = default;
BankStore::~BankStore() = default;

std::size_t BankStore::bankCount() const { return banks_.size(); }

std::uint32_t BankStore::skippedEntries(StoreError code) const {
  const auto i = static_cast<std::size_t>(code);
  return i < skippedByCode_.size() ? skippedByCode_[i] : 0;
}

namespace {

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

std::vector<std::string> FindBackupBankFiles(char drive) {
  std::vector<std::pair<std::int64_t, std::string>> found;
  const std::string root = std::string(1, drive) + ":\\";
  for (const auto& [folder, attributes] : List(root + "*")) {
    const std::string host = root + folder;
    if (attributes != FILE_ATTRIBUTE_DIRECTORY || host.size() != 29) continue;
    for (const auto& [name, fileAttributes] : List(host + "\\*.idt")) {
      if (fileAttributes & FILE_ATTRIBUTE_DIRECTORY || name.size() < 56 || name.size() > 58) continue;
      const std::string start = name.substr(26, name.size() == 58 ? 10 : 9);
      if (start.find_first_not_of("0123456789") != std::string::npos) continue;
      found.emplace_back(std::stoll(start), host + "\\" + name);
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

StoreError BankStore::OpenBankFiles(const std::vector<std::string>& paths, std::shared_ptr<const BankStore>* out) {
  out->reset();
  std::shared_ptr<BankStore> store(new BankStore());
  store->kind_ = StoreKind::kBankFiles;
  const StoreError e = store->OpenFiles(paths);
  if (e != StoreError::kOk) return e;
  *out = std::move(store);
  return StoreError::kOk;
}

std::shared_ptr<const BankStore> BankStore::FromRecords(StoreKind kind, StoreTitles titles,
                                                        std::vector<IInxData> records) {
  std::shared_ptr<BankStore> store(new BankStore());
  store->kind_ = kind;
  store->titles_ = std::move(titles);
  store->frames_.reserve(records.size());
  for (const IInxData& r : records) {
    const std::uint8_t k = r.Kind();
    StoreError bad = StoreError::kOk;
    if (!IsKnownFrameKind(k) || r.ticks > 249)
      bad = StoreError::kBadFrameKind;
    else if (IsPictureKind(k) && r.SizeCode() >= 18 && r.SizeCode() != kSizeCodeFromHead)
      bad = StoreError::kBadPictureSize;
    if (bad != StoreError::kOk) {
      ++store->skippedEntries_;
      ++store->skippedByCode_[static_cast<int>(bad)];
      continue;
    }
    store->frames_.push_back(r);
  }
  store->Finish();
  return store;
}

namespace {

// What a bank's record says of its index; zero fields say nothing.
struct BankLimits {
  std::int32_t firstTime = 0, lastTime = 0;
  std::uint32_t cameraMask = 0;
  std::uint64_t dataUsed = 0;
  int cameraCount = 0;
};

int CameraCountOf(const std::uint8_t* sys) {
  const std::uint32_t n = GetLe32(sys + kSysCameraCountOffset);
  return n >= 1 && n <= static_cast<std::uint32_t>(kMaxCameras) ? static_cast<int>(n) : 0;
}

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

// A bank's index contradicts the bank when an entry lies outside what the
// bank's record and the store say.
bool IndexContradictsBank(const std::uint8_t* raw, std::uint32_t count, const BankLimits& limits) {
  const bool timed = limits.firstTime != 0 && limits.lastTime != 0 && limits.firstTime <= limits.lastTime;
  for (std::uint32_t i = 0; i < count; ++i) {
    const IInxEntry e = IInxEntry::Decode(raw + static_cast<std::size_t>(i) * IInxEntry::kSize);
    if (timed && (e.time < limits.firstTime || e.time > limits.lastTime)) return true;
    const int camera = e.GetCamID();
    if (limits.cameraCount > 0 && camera >= limits.cameraCount) return true;
    if (limits.cameraMask != 0 && camera < 32 && !(limits.cameraMask >> camera & 1u)) return true;
    if (limits.dataUsed != 0 && static_cast<std::uint64_t>(e.dataOffset) + IInxEntry::kSize > limits.dataUsed) return true;
  }
  return false;
}

}  // namespace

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
  if (GetLe32(&table[0]) != kStoreMagic || count > slots) return StoreError::kBadDiskInfo;

  StoreFile sysInfo;
  std::uint8_t sys[kSysInfoSize];
  int cameraCount = 0;
  if (sysInfo.OpenRead(StoreFilePath(folder, "sysinfo")) && sysInfo.ReadAt(0, sys, sizeof sys)) {
    titles_.recorderName = FieldText(sys + kSysNameOffset, kSysNameSize);
    cameraCount = CameraCountOf(sys);
  }

  for (std::uint64_t slot = 0; slot < slots; ++slot) {
    const std::uint8_t* recA = &table[kDiskInfoHeaderSize + slot * kBankRecordASize];
    std::uint32_t entries = GetLe32(recA + kRecACount);
    if (entries == 0) continue;  // a slot whose bank was never copied
    auto bank = std::make_unique<Bank>();
    StoreFile index;
    if (entries > kMaxIndexEntries || !index.OpenRead(BankFilePath(folder, static_cast<std::uint32_t>(slot), "iix")) ||
        !bank->data.OpenRead(BankFilePath(folder, static_cast<std::uint32_t>(slot), "idt"))) {
      ++skippedBanks_;
      continue;
    }
    // A short index file (an interrupted copy) keeps the entries it holds.
    const std::uint64_t indexSize = index.Size();
    const std::uint64_t present = indexSize > kIndexHeadSize ? (indexSize - kIndexHeadSize) / IInxEntry::kSize : 0;
    if (present < entries) {
      skippedEntries_ += static_cast<std::uint32_t>(entries - present);
      skippedByCode_[static_cast<int>(StoreError::kBankUnreadable)] += static_cast<std::uint32_t>(entries - present);
      entries = static_cast<std::uint32_t>(present);
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(entries) * IInxEntry::kSize);
    if (!index.ReadAt(kIndexHeadSize, raw.data(), raw.size())) {
      ++skippedBanks_;
      continue;
    }
    bank->dataSize = std::min<std::uint64_t>(bank->data.Size(), kDataFileSize);
    if (IndexContradictsBank(raw.data(), entries, LimitsOf(recA, cameraCount))) {
      ++skippedBanks_;
      damagedBanks_.push_back(BankNumberText(static_cast<std::uint32_t>(slot)));
      continue;
    }
    const auto position = static_cast<std::uint32_t>(banks_.size());
    banks_.push_back(std::move(bank));
    AddBankEntries(position, raw.data(), entries);
  }
  Finish();
  return StoreError::kOk;
}

StoreError BankStore::OpenFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    auto bank = std::make_unique<Bank>();
    std::uint8_t head[kBankFileRecordBOffset];
    if (!bank->data.OpenRead(path) || !bank->data.ReadAt(0, head, sizeof head) || GetLe32(head) != kStoreMagic ||
        bank->data.Size() < kBankFileDataOffset) {
      ++skippedBanks_;
      continue;
    }
    if (titles_.recorderName.empty()) titles_.recorderName = FieldText(head + kSysNameOffset, kSysNameSize);
    std::uint32_t entries = GetLe32(head + kBankFileRecordAOffset + kRecACount);
    if (entries > kMaxIndexEntries) {
      ++skippedBanks_;
      continue;
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(entries) * IInxEntry::kSize);
    if (!bank->data.ReadAt(kBankFileIndexOffset + kIndexHeadSize, raw.data(), raw.size())) {
      ++skippedBanks_;
      continue;
    }
    bank->dataBase = kBankFileDataOffset;
    bank->dataSize = std::min<std::uint64_t>(bank->data.Size() - kBankFileDataOffset, kDataFileSize);
    if (IndexContradictsBank(raw.data(), entries, LimitsOf(head + kBankFileRecordAOffset, CameraCountOf(head)))) {
      ++skippedBanks_;
      const std::size_t cut = path.find_last_of("\\/:");
      damagedBanks_.push_back(cut == std::string::npos ? path : path.substr(cut + 1));
      continue;
    }
    const auto position = static_cast<std::uint32_t>(banks_.size());
    banks_.push_back(std::move(bank));
    AddBankEntries(position, raw.data(), entries);
  }
  if (banks_.empty()) return StoreError::kNoBankFiles;
  Finish();
  return StoreError::kOk;
}

void BankStore::AddBankEntries(std::uint32_t bank, const std::uint8_t* raw, std::uint32_t count) {
  const std::uint64_t dataSize = banks_[bank]->dataSize;
  std::int64_t previous = std::numeric_limits<std::int64_t>::min();
  auto skip = [this](StoreError code) {
    ++skippedEntries_;
    ++skippedByCode_[static_cast<int>(code)];
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const IInxEntry e = IInxEntry::Decode(raw + static_cast<std::size_t>(i) * IInxEntry::kSize);
    const std::uint8_t kind = e.Kind();
    if (!IsKnownFrameKind(kind) || e.ticks > 249) {
      skip(StoreError::kBadFrameKind);
      continue;
    }
    if (IsPictureKind(kind) && e.SizeCode() >= 18 && e.SizeCode() != kSizeCodeFromHead) {
      skip(StoreError::kBadPictureSize);
      continue;
    }
    if (static_cast<std::uint64_t>(e.dataOffset) + IInxEntry::kSize > dataSize) {
      skip(StoreError::kEntryPastData);
      continue;
    }
    if (static_cast<std::uint64_t>(e.dataOffset) + IInxEntry::kSize + e.PayloadSize() > dataSize) {
      skip(StoreError::kPayloadTooLarge);
      continue;
    }
    const std::int64_t at = static_cast<std::int64_t>(e.time) * 250 + e.ticks;
    if (at < previous) {
      skip(StoreError::kTimeOutOfOrder);
      continue;
    }
    previous = at;
    frames_.push_back(e.ToRecord(bank));
  }
}

void BankStore::Finish() {
  std::stable_sort(frames_.begin(), frames_.end(), [](const IInxData& a, const IInxData& b) {
    return a.time != b.time ? a.time < b.time : a.ticks < b.ticks;
  });
  keyOf_.assign(frames_.size(), kNoKey);
  std::array<std::uint32_t, kMaxCameras> lastKey;
  lastKey.fill(kNoKey);
  periods_.fill({0, 0});
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const IInxData& f = frames_[i];
    if (!IsPictureKind(f.Kind())) continue;
    const int cam = f.GetCamID();
    if (IsKeyPictureKind(f.Kind())) lastKey[cam] = static_cast<std::uint32_t>(i);
    keyOf_[i] = lastKey[cam];
    if (periods_[cam].first == 0 && periods_[cam].second == 0) periods_[cam].first = f.time;
    periods_[cam].second = f.time;
    hasPictures_[cam] = true;
  }
  // Titles: the newest bank that carries a titles block.
  for (std::size_t b = banks_.size(); b-- > 0;) {
    StoreTitles t = titles_;
    if (ReadTitles(banks_[b]->data, banks_[b]->dataBase, &t)) {
      titles_ = std::move(t);
      break;
    }
  }
}

std::size_t BankStore::Seek(std::int32_t time, std::uint8_t ticks) const {
  const auto it = std::lower_bound(frames_.begin(), frames_.end(), std::pair<std::int32_t, std::uint8_t>(time, ticks),
                                   [](const IInxData& f, const std::pair<std::int32_t, std::uint8_t>& key) {
                                     return f.time != key.first ? f.time < key.first : f.ticks < key.second;
                                   });
  return static_cast<std::size_t>(it - frames_.begin());
}

std::size_t BankStore::SeekFrom(std::int64_t time) const {
  if (time > std::numeric_limits<std::int32_t>::max()) return frames_.size();
  if (time < std::numeric_limits<std::int32_t>::min()) return 0;
  return Seek(static_cast<std::int32_t>(time));
}

std::size_t BankStore::NextOfCamera(std::size_t from, int camera) const {
  for (std::size_t i = from; i < frames_.size(); ++i)
    if (camera < 0 || frames_[i].GetCamID() == camera) return i;
  return kNoFrame;
}

std::size_t BankStore::PrevOfCamera(std::size_t before, int camera) const {
  for (std::size_t i = std::min(before, frames_.size()); i-- > 0;)
    if (camera < 0 || frames_[i].GetCamID() == camera) return i;
  return kNoFrame;
}

std::size_t BankStore::KeyPictureFor(std::size_t index) const {
  if (index >= frames_.size() || keyOf_[index] == kNoKey) return kNoFrame;
  return keyOf_[index];
}

std::vector<std::int32_t> BankStore::RecordedDays(std::int32_t cutoff) const {
  std::vector<std::int32_t> days;
  std::size_t i = 0;
  while (i < frames_.size()) {
    const std::int64_t day = LocalDayStart(frames_[i].time);
    const std::int64_t next = NextLocalDayStart(day);
    // A midnight before 1902 is not a 32-bit time: such a day is left out.
    if ((cutoff == 0 || next > cutoff) && day >= std::numeric_limits<std::int32_t>::min()) days.push_back(static_cast<std::int32_t>(day));
    i = std::max(i + 1, SeekFrom(next));
  }
  return days;
}

void BankStore::FillDayMap(std::int32_t dayStart, std::int8_t* map) const {
  std::fill(map, map + kDayMapBytes, 0);
  const std::int64_t dayEnd = NextLocalDayStart(dayStart);
  std::vector<std::uint8_t> rankOf(kMaxCameras * kDayMapRowBytes, 0);
  for (std::size_t i = Seek(dayStart); i < frames_.size() && frames_[i].time < dayEnd; ++i) {
    const IInxData& f = frames_[i];
    const std::size_t minute = std::min<std::size_t>((f.time - dayStart) / 60, kDayMapRowBytes - 1);
    const std::uint8_t kind = f.Kind();
    if (kind == kFrameKindAudio) {
      map[kDayMapAudioRow * kDayMapRowBytes + minute] = kRecordTypeAudio;
    } else if (IsPictureKind(kind)) {
      // Rank 1-4: plain, text-in, motion, sensor alarm.
      int rank = 1;
      std::int8_t type = kRecordTypeNormal;
      if (f.Marks() & kFrameMarkSensor)
        rank = 4, type = kRecordTypeSensor;
      else if (f.Marks() & kFrameMarkMotion)
        rank = 3, type = kRecordTypeMotion;
      else if (f.Marks() & kFrameMarkTextIn)
        rank = 2, type = kRecordTypeTextIn;
      const std::size_t at = static_cast<std::size_t>(f.GetCamID()) * kDayMapRowBytes + minute;
      if (rank > rankOf[at]) {
        rankOf[at] = static_cast<std::uint8_t>(rank);
        map[at] = type;
      }
    }
  }
}

bool BankStore::RecordingPeriod(int camera, std::int32_t* first, std::int32_t* last) const {
  *first = *last = 0;
  if (camera < 0 || camera >= kMaxCameras || !hasPictures_[camera]) return false;
  *first = periods_[camera].first;
  *last = periods_[camera].second;
  return true;
}

int BankStore::LastRecordedCamera(std::int32_t dayStart, std::int32_t* time) const {
  const std::size_t end = SeekFrom(NextLocalDayStart(dayStart));
  for (std::size_t i = end; i-- > 0 && frames_[i].time >= dayStart;) {
    if (!IsPictureKind(frames_[i].Kind())) continue;
    if (time) *time = frames_[i].time;
    return frames_[i].GetCamID();
  }
  if (time) *time = 0;
  return -1;
}

}  // namespace searchcore::store
