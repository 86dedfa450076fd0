/*
 * Writes a bank store, packs its banks into backup files and unpacks those again. StoreWriter is
 * used as Create, then Append for each frame in time order, then Finish; frames gather in memory
 * on their way to the open bank's data file, while index entries are kept until the bank closes.
 * Each closed bank leaves an A and a B record, which Finish writes to diskinfo. Backup joins the
 * system record, both bank records, the index and the data into one file for each bank; restore
 * splits them and rebuilds sysinfo and diskinfo.
 */
#include "searchcore/store/store_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "searchcore/store/store_layout.h"
#include "store_internal.h"

namespace searchcore::store {

namespace {

constexpr std::size_t kFlushBytes = 4u << 20;

// The 32 camera titles lie in two tables, cameras 0 to 15 in the first and 16 to 31 in the second.
// An empty recorder name falls back to the site.
std::vector<std::uint8_t> BuildSysInfo(const StoreTitles& titles, int cameraCount) {
  std::vector<std::uint8_t> s(kSysInfoSize, 0);
  PutLe32(&s[0], kStoreMagic);
  s[4] = kFormatByte1;
  s[5] = kFormatByte2;
  PutLe32(&s[8], 1);
  PutFieldText(&s[kSysNameOffset], kSysNameSize, titles.recorderName.empty() ? titles.site : titles.recorderName);
  PutLe32(&s[kSysCameraCountOffset], static_cast<std::uint32_t>(cameraCount));
  for (int c = 0; c < 16; ++c) {
    PutFieldText(&s[kSysTable1Offset + c * kSysTextSize], kSysTextSize, titles.cameras[c]);
    PutFieldText(&s[kSysTable2Offset + c * kSysTextSize], kSysTextSize, titles.cameras[16 + c]);
  }
  PutLe32(&s[kSysSensorCountOffset], kMaxSensors);
  for (int i = 0; i < 16; ++i) PutLe32(&s[kSysParamOffset + 4 * i], kSysParamWords[i]);
  return s;
}

std::vector<std::uint8_t> BuildTitles(const StoreTitles& titles) {
  std::vector<std::uint8_t> b(kTitlesBlockSize, 0);
  PutLe32(&b[0], kTitlesMagic);
  PutLe32(&b[4], 1);
  PutFieldText(&b[kTitlesSiteOffset], kTitleField, titles.site);
  for (int c = 0; c < kMaxCameras; ++c)
    PutFieldText(&b[kTitlesCamerasOffset + c * kTitleField], kTitleField, titles.cameras[c]);
  for (int s = 0; s < kMaxSensors; ++s)
    PutFieldText(&b[kTitlesSensorsOffset + s * kTitleField], kTitleField, titles.sensors[s]);
  return b;
}

// All A records come before all B records, so a reader needs the bank count to find the B part.
// Record n of each table belongs to bank n.
std::vector<std::uint8_t> BuildDiskInfo(const std::vector<std::uint8_t>& recA, const std::vector<std::uint8_t>& recB,
                                        std::uint32_t banks, std::uint8_t format1, std::uint8_t format2) {
  std::vector<std::uint8_t> d(kDiskInfoHeaderSize, 0);
  PutLe32(&d[0], kStoreMagic);
  d[4] = format1;
  d[5] = format2;
  PutLe32(&d[kDiskInfoCountOffset], banks);
  d.insert(d.end(), recA.begin(), recA.end());
  d.insert(d.end(), recB.begin(), recB.end());
  return d;
}

// Removes "sysinfo", "diskinfo" and the numbered files of an earlier store.
void EmptyStore(const std::string& folder) {
  RemoveFile(StoreFilePath(folder, "sysinfo"));
  RemoveFile(StoreFilePath(folder, "diskinfo"));
  // Stops at the first number for which neither file could be removed, so it relies on files being
  // numbered from 0 without gaps.
  for (std::uint32_t n = 0;; ++n) {
    const bool a = RemoveFile(BankFilePath(folder, n, "iix"));
    const bool b = RemoveFile(BankFilePath(folder, n, "idt"));
    if (!a && !b) break;
  }
}

bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  StoreFile f;
  return f.Create(path) && f.WriteAt(0, bytes.data(), bytes.size());
}

// Copies `size` bytes from `from` at `fromOffset` to `to` at `toOffset`.
bool CopyRange(const StoreFile& from, std::uint64_t fromOffset, StoreFile& to, std::uint64_t toOffset,
               std::uint64_t size) {
  std::vector<std::uint8_t> buffer(1u << 20);
  while (size > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
    if (!from.ReadAt(fromOffset, buffer.data(), n) || !to.WriteAt(toOffset, buffer.data(), n)) return false;
    fromOffset += n;
    toOffset += n;
    size -= n;
  }
  return true;
}

// The head plus 16 bytes for each entry, so 1000 entries add 16000 bytes. The cap keeps a wrong
// count in the record from asking for more than kMaxIndexEntries entries.
std::uint64_t IndexBytes(const std::uint8_t* recA) {
  return kIndexHeadSize + static_cast<std::uint64_t>(std::min(GetLe32(recA + kRecACount), kMaxIndexEntries)) * 16;
}
std::uint64_t DataBytes(const std::uint8_t* recA) {
  return std::min<std::uint64_t>(GetLe32(recA + kRecADataUsed), kDataFileSize);
}

}  // namespace

void MakePictureHead(int width, int height, std::uint8_t head[4]) {
  PutLe16(head, static_cast<std::uint16_t>(width));
  PutLe16(head + 2, static_cast<std::uint16_t>(height));
}

// State of the bank being written and the records of those already closed. banks counts closed
// banks only, which makes it also the number of the open one.
struct StoreWriter::Impl {
  StoreTitles titles;
  int cameraCount = 0;
  std::vector<std::uint8_t> titlesBlock;
  std::vector<std::uint8_t> recA, recB;  // tables of the closed banks
  std::uint32_t banks = 0;
  bool open = false;
  StoreFile index, data;
  std::vector<std::uint8_t> entries;
  std::vector<std::uint8_t> pending;  // frames not yet written, from pendingAt
  std::uint64_t pendingAt = 0;
  std::uint32_t dataPos = 0;
  std::int32_t firstTime = 0, lastTime = 0;
  int firstCamera = 0;
  std::uint32_t cameraMask = 0;
  // The lowest value lets the first frame pass the order check. It is not reset for a new bank, so
  // time order holds across the whole store.
  std::int64_t lastAt = std::numeric_limits<std::int64_t>::min();

  bool Flush() {
    if (pending.empty()) return true;
    const bool ok = data.WriteAt(pendingAt, pending.data(), pending.size());
    pendingAt += pending.size();
    pending.clear();
    return ok;
  }

  bool OpenBank(const std::string& folder) {
    // Both files get their full length at once, so their size does not tell how much is used; the
    // count and dataPos in the A record do.
    if (!index.Create(BankFilePath(folder, banks, "iix")) || !data.Create(BankFilePath(folder, banks, "idt")) ||
        !index.SetSize(kIndexFileSize) || !data.SetSize(kDataFileSize) ||
        !data.WriteAt(0, titlesBlock.data(), titlesBlock.size()))
      return false;
    entries.clear();
    pending.clear();
    pendingAt = dataPos = kFirstFrameOffset;
    cameraMask = 0;
    open = true;
    return true;
  }

  bool CloseBank() {
    if (!open) return true;
    // Cleared first, so a close that fails is not repeated. The bank's records are still added and
    // banks still advances, keeping the tables in step with the file numbers.
    open = false;
    const auto count = static_cast<std::uint32_t>(entries.size() / 16);
    std::uint8_t head[kIndexHeadSize] = {};
    PutLe32(head, kIndexMagic);
    PutLe32(head + 4, count);
    PutLe32(head + 8, static_cast<std::uint32_t>(firstTime));
    PutLe32(head + 12, static_cast<std::uint32_t>(lastTime));
    const bool ok = Flush() && index.WriteAt(0, head, sizeof head) &&
                    (entries.empty() || index.WriteAt(kIndexHeadSize, entries.data(), entries.size()));
    std::uint8_t a[kBankRecordASize] = {}, b[kBankRecordBSize] = {};
    PutLe32(a + kRecAFirstTime, static_cast<std::uint32_t>(firstTime));
    PutLe32(a + kRecALastTime, static_cast<std::uint32_t>(lastTime));
    PutLe32(a + kRecACount, count);
    PutLe32(a + kRecADataUsed, dataPos);
    a[kRecACamera] = static_cast<std::uint8_t>(firstCamera);
    PutLe32(a + kRecACameraMask, cameraMask);
    PutLe32(b, banks);
    recA.insert(recA.end(), a, a + sizeof a);
    recB.insert(recB.end(), b, b + sizeof b);
    ++banks;
    index.Close();
    data.Close();
    return ok;
  }
};

StoreWriter::StoreWriter() : impl_(std::make_unique<Impl>()) {}
// Writes nothing: without Finish, the pending frames, the open bank's index and diskinfo are
// missing from the store.
StoreWriter::~StoreWriter() = default;

std::uint32_t StoreWriter::bankCount() const { return impl_->banks + (impl_->open ? 1 : 0); }

bool StoreWriter::Create(const std::string& folder, const StoreTitles& titles, int cameraCount) {
  impl_ = std::make_unique<Impl>();
  folder_ = folder;
  if (!MakeFolder(folder)) return false;
  EmptyStore(folder);
  impl_->titles = titles;
  impl_->cameraCount = cameraCount;
  impl_->titlesBlock = BuildTitles(titles);
  return WriteWhole(StoreFilePath(folder, "sysinfo"), BuildSysInfo(titles, cameraCount));
}

bool StoreWriter::Append(IInxFrameFields fields, std::int32_t time, std::uint8_t ticks, const std::uint8_t* payload,
                         std::size_t size) {
  Impl& m = *impl_;
  // Time as one number, with 250 ticks to a second: second 1000, tick 249 gives 250249 and second
  // 1001, tick 0 gives 250250. Equal times are allowed, earlier ones refused.
  const std::int64_t at = static_cast<std::int64_t>(time) * 250 + ticks;
  if (size > kFrameMaxPayloadSize || at < m.lastAt || ticks > 249 || folder_.empty()) return false;
  // A frame is never split between banks: if the index is full or the entry and payload would
  // overrun the data file, the bank closes and the frame opens the next one.
  if (m.open && (m.entries.size() / 16 >= kMaxIndexEntries || m.dataPos + IInxEntry::kSize + size > kDataFileSize))
    if (!m.CloseBank()) return false;
  if (!m.open && !m.OpenBank(folder_)) return false;
  m.lastAt = at;
  IInxEntry e;
  // The copy comes first, so nothing in the caller's fields can replace the size, time, ticks and
  // offset set after it.
  static_cast<IInxFrameFields&>(e) = fields;
  e.SetPayloadSize(static_cast<std::uint32_t>(size));
  e.time = time;
  e.ticks = ticks;
  e.dataOffset = m.dataPos;
  const IInxEntry::Bytes bytes = e.Encoded();
  if (m.entries.empty()) {
    m.firstTime = time;
    m.firstCamera = e.GetCamID();
  }
  m.lastTime = time;
  // One bit for each camera seen in this bank: cameras 0 and 3 give 9. The shift needs a camera
  // number below 32.
  m.cameraMask |= 1u << e.GetCamID();
  m.entries.insert(m.entries.end(), bytes.begin(), bytes.end());
  // The encoded entry is stored twice, in the index and in front of the payload in the data file,
  // which is why dataPos grows by kSize plus the payload size.
  m.pending.insert(m.pending.end(), bytes.begin(), bytes.end());
  m.pending.insert(m.pending.end(), payload, payload + size);
  m.dataPos += static_cast<std::uint32_t>(IInxEntry::kSize + size);
  // Below kFlushBytes, true means only that the frame was buffered; a write error can surface in a
  // later Append or in Finish.
  return m.pending.size() < kFlushBytes || m.Flush();
}

bool StoreWriter::Finish() {
  Impl& m = *impl_;
  if (folder_.empty()) return false;
  bool ok = m.CloseBank();
  // WriteWhole stands before ok, so diskinfo is written even if closing the last bank failed.
  ok = WriteWhole(StoreFilePath(folder_, "diskinfo"), BuildDiskInfo(m.recA, m.recB, m.banks, kFormatByte1, kFormatByte2)) &&
       ok;
  // An empty folder_ makes later Append and Finish calls fail until Create runs again.
  folder_.clear();
  return ok;
}

bool WriteBackupBankFiles(const std::string& storeFolder, char drive, const std::string& site,
                          std::vector<std::string>* paths) {
  paths->clear();
  StoreFile diskInfo, sysInfo;
  if (!diskInfo.OpenRead(StoreFilePath(storeFolder, "diskinfo")) ||
      !sysInfo.OpenRead(StoreFilePath(storeFolder, "sysinfo")))
    return false;
  std::vector<std::uint8_t> table(diskInfo.Size());
  std::uint8_t sys[kSysInfoSize];
  if (table.size() < kDiskInfoHeaderSize || !diskInfo.ReadAt(0, table.data(), table.size()) ||
      !sysInfo.ReadAt(0, sys, sizeof sys))
    return false;
  const std::uint32_t banks = GetLe32(&table[kDiskInfoCountOffset]);
  if (table.size() < kDiskInfoHeaderSize + banks * kDiskInfoPerBank) return false;
  const std::string host = BackupHostFolder(drive, site);
  if (!MakeFolder(host)) return false;
  for (std::uint32_t i = 0; i < banks; ++i) {
    const std::uint8_t* a = &table[kDiskInfoHeaderSize + i * kBankRecordASize];
    // With 3 banks, the B record of bank 1 lies behind three A records and one B record.
    const std::uint8_t* b = &table[kDiskInfoHeaderSize + banks * kBankRecordASize + i * kBankRecordBSize];
    const std::string path =
        host + "\\" +
        BackupBankFileName(site, static_cast<std::int32_t>(GetLe32(a + kRecAFirstTime)),
                           static_cast<std::int32_t>(GetLe32(a + kRecALastTime)), kBackupKindNormal, static_cast<int>(i));
    StoreFile out, index, data;
    // The output gets its full size first, then only the used parts of index and data are copied,
    // leaving the rest as zeros. A failure returns at once; paths then lists the files finished
    // before it.
    if (!out.Create(path) || !index.OpenRead(BankFilePath(storeFolder, i, "iix")) ||
        !data.OpenRead(BankFilePath(storeFolder, i, "idt")) || !out.SetSize(kBankFileSize) ||
        !out.WriteAt(0, sys, sizeof sys) || !out.WriteAt(kBankFileRecordAOffset, a, kBankRecordASize) ||
        !out.WriteAt(kBankFileRecordBOffset, b, kBankRecordBSize) ||
        !CopyRange(index, 0, out, kBankFileIndexOffset, IndexBytes(a)) ||
        !CopyRange(data, 0, out, kBankFileDataOffset, DataBytes(a)))
      return false;
    paths->push_back(path);
  }
  return true;
}

bool RestoreBankFiles(const std::vector<std::string>& paths, const std::string& folder) {
  if (!MakeFolder(folder)) return false;
  EmptyStore(folder);
  std::vector<std::uint8_t> recA, recB;
  std::uint8_t format1 = 0, format2 = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    StoreFile in;
    std::uint8_t head[kBankFileRecordBOffset + kBankRecordBSize];
    if (!in.OpenRead(paths[i]) || !in.ReadAt(0, head, sizeof head)) return false;
    if (i == 0) {
      // The store's system record: the bank's texts and numbers, fixed
      // magic, number and parameter words, zero elsewhere.
      std::vector<std::uint8_t> s(kSysInfoSize, 0);
      PutLe32(&s[0], kStoreMagic);
      // The first bank's format bytes serve sysinfo here and diskinfo at the end; those of later
      // banks are not looked at.
      s[4] = format1 = head[4];
      s[5] = format2 = head[5];
      PutLe32(&s[8], 1);
      PutFieldText(&s[kSysNameOffset], kSysNameSize + 1, FieldText(head + kSysNameOffset, kSysNameSize));
      std::memcpy(&s[kSysCameraCountOffset], head + kSysCameraCountOffset, 4);
      for (int t = 0; t < 32; ++t) {
        const std::size_t at = kSysTable1Offset + t * kSysTextSize;
        const std::string text = FieldText(head + at, kSysTextSize);
        std::memcpy(&s[at], text.data(), text.size());
      }
      std::memcpy(&s[kSysSensorCountOffset], head + kSysSensorCountOffset, 4);
      for (int w = 0; w < 16; ++w) PutLe32(&s[kSysParamOffset + 4 * w], kSysParamWords[w]);
      if (!WriteWhole(StoreFilePath(folder, "sysinfo"), s)) return false;
    }
    const std::uint8_t* a = head + kBankFileRecordAOffset;
    recA.insert(recA.end(), a, a + kBankRecordASize);
    recB.insert(recB.end(), head + kBankFileRecordBOffset, head + kBankFileRecordBOffset + kBankRecordBSize);
    StoreFile index, data;
    // New files are numbered by position in paths, so the caller's order sets the bank order,
    // whatever the file names say.
    const auto n = static_cast<std::uint32_t>(i);
    if (!index.Create(BankFilePath(folder, n, "iix")) || !index.SetSize(kIndexFileSize) ||
        !CopyRange(in, kBankFileIndexOffset, index, 0, IndexBytes(a)) || !data.Create(BankFilePath(folder, n, "idt")) ||
        !data.SetSize(kDataFileSize) || !CopyRange(in, kBankFileDataOffset, data, 0, DataBytes(a)))
      return false;
  }
  return WriteWhole(StoreFilePath(folder, "diskinfo"),
                    BuildDiskInfo(recA, recB, static_cast<std::uint32_t>(paths.size()), format1, format2));
}

}  // namespace searchcore::store
