// Bank store reader: the recordings of a recorder disk ("X:\KTBANK"), of a
// restored backup store ("X:\KUBANK") and of the bank files on a recorder's
// backup media, read through the platform's files (Windows paths, drive
// letters through the drive map).
//
// A store folder holds "sysinfo" (the recorder's system record), "diskinfo"
// (the bank table) and per bank NNNNN.iix (index) and NNNNN.idt (data); a
// bank file on backup media holds the same records and areas at fixed
// offsets. Layouts: store_layout.h; frame format: searchcore/IInxData.h.
//
// Opening reads the bank table and checks every bank's index entries once;
// the readable entries form one list in time order across cameras (time,
// then milliseconds, then bank and entry order). What stays in memory does
// not grow with every recorded picture: per page of a bank's index (4096
// readable entries) where it lies and its first and last time, and per
// minute what the calendar and the day map show. A page's entries are read
// from the index file when a search or playback reaches them and kept in a
// small cache of recently used pages; banks whose times overlap another
// bank's are merged in memory. Payloads are read on demand with a
// FrameReader, one per thread. The store object is immutable after opening
// and may be shared between threads.
//
// Bad input never crashes the reader. A store that cannot be read at all
// gives a StoreError from Open; a damaged bank or entry is skipped and
// counted at opening; a damaged frame is refused by FrameReader::Read with
// its StoreError and counted, and the frames after it still read.
//
// A bank whose index contradicts the bank's own record (an entry's time
// outside the bank's first and last time, a camera beyond the store's
// camera count or outside the bank's camera mask, a frame starting past the
// data the bank used) has a damaged index: none of its entries can be
// trusted, so the whole bank is left out, counted and named in
// damagedBanks(); the other banks read as usual. A bank whose data file
// ends before the data its record says it used was cut short: it is named
// in damagedBanks() too, and the entries whose frames the file still holds
// read as usual.
//
// Error codes (the values are stable; the core passes them on as the code
// of its error notice):
//   0  kOk
//   1  kNoStore            the store folder (KTBANK / KUBANK) is missing
//   2  kNoDiskInfo         "diskinfo" is missing or cannot be read
//   3  kBadDiskInfo        "diskinfo" is truncated, zeroed (no magic) or its
//                          bank count disagrees with its size
//   4  kNoBankFiles        none of the given backup-media bank files opens
//                          as a bank file (missing, short, no magic)
//   5  kBankUnreadable     a bank's index or data file is missing (the bank
//                          is skipped and counted) or its index file is
//                          short (the entries it lacks are counted)
//  10  kEntryPastData      an index entry names a frame beyond the data file
//  11  kEntryCopyDiffers   the copy at the head of the frame differs from
//                          the index entry
//  12  kPayloadTooLarge    a payload size runs past the data area
//  13  kTimeOutOfOrder     an entry's time goes back within its bank
//  14  kBadPictureSize     a picture head with an odd or zero size, a size
//                          beyond 1920 x 1200, or one that disagrees with the
//                          size code
//  15  kBadTextIn          a text-in block whose events run past the block
//  16  kOddAudio           an audio block of odd length
//  17  kBadFrameKind       an unknown frame kind, camera or milliseconds byte
//  18  kReadFailed         a read of the data file failed
// Entries of codes 10, 12, 13 and 17, and pictures whose size code is
// outside the table (14), are found and skipped at opening; codes 11, 14,
// 15, 16 and 18 otherwise when the frame is read.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "searchcore/IInxData.h"

namespace searchcore::store {

enum class StoreError : int {
  kOk = 0,
  kNoStore = 1,
  kNoDiskInfo = 2,
  kBadDiskInfo = 3,
  kNoBankFiles = 4,
  kBankUnreadable = 5,
  kEntryPastData = 10,
  kEntryCopyDiffers = 11,
  kPayloadTooLarge = 12,
  kTimeOutOfOrder = 13,
  kBadPictureSize = 14,
  kBadTextIn = 15,
  kOddAudio = 16,
  kBadFrameKind = 17,
  kReadFailed = 18,
};

// A short English text for a code ("diskinfo is damaged", ...).
const char* StoreErrorText(StoreError error);

enum class StoreKind {
  kRecorderDisk,    // "X:\KTBANK"
  kRestoredBackup,  // "X:\KUBANK"
  kBankFiles,       // bank files of backup media
};

constexpr int kMaxCameras = 32;
constexpr int kMaxSensors = 16;
constexpr int kTitleChars = 39;  // a title is at most 39 characters

// Titles recorded with the store (from the newest bank that carries them).
struct StoreTitles {
  std::string recorderName;  // "sysinfo" name field
  std::string site;
  std::array<std::string, kMaxCameras> cameras;
  std::array<std::string, kMaxSensors> sensors;
};

// Day map layout the reader fills: 1440 bytes (one per minute) a row, row
// k = camera k (0-31), the audio row at row 32; 48 rows in all.
constexpr std::size_t kDayMapRowBytes = 1440;
constexpr std::size_t kDayMapRows = 48;
constexpr std::size_t kDayMapBytes = kDayMapRowBytes * kDayMapRows;  // 69,120
constexpr std::size_t kDayMapAudioRow = 32;
// Record types of a camera minute (0 = nothing recorded; the time table
// draws type 1 blue, 2 red, 3 green, 4 orange). A minute takes the type of
// its most telling picture: sensor alarm before motion before text-in
// before plain recording.
constexpr std::int8_t kRecordTypeNormal = 1;
constexpr std::int8_t kRecordTypeSensor = 2;
constexpr std::int8_t kRecordTypeMotion = 3;
constexpr std::int8_t kRecordTypeTextIn = 4;
// An audio row minute holding audio.
constexpr std::int8_t kRecordTypeAudio = 1;

constexpr std::size_t kNoFrame = static_cast<std::size_t>(-1);

class BankStore;

// The readable frames of a store in time order, read page by page from the
// banks' index files (see BankStore). Frames are given by value; indexing
// and iterating are safe from any thread.
class FrameList {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = IInxData;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = IInxData;
    iterator() = default;
    iterator(const FrameList* list, std::size_t at) : list_(list), at_(at) {}
    IInxData operator*() const { return (*list_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const FrameList* list_ = nullptr;
    std::size_t at_ = 0;
  };

  explicit FrameList(const BankStore* store) : store_(store) {}
  FrameList(const FrameList&) = delete;
  FrameList& operator=(const FrameList&) = delete;

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  IInxData operator[](std::size_t index) const;
  IInxData front() const { return (*this)[0]; }
  IInxData back() const { return (*this)[size() - 1]; }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }
  std::vector<IInxData> ToVector() const;

 private:
  const BankStore* store_;
};

class BankStore {
 public:
  struct Bank;    // one opened bank (store_internal.h)
  struct Limits;  // what a bank's record says of its index
  struct Page;    // where a page of frames lies, its times (bank_store.cpp)
  struct Minute;  // what one minute holds, for the calendar and day map

  // Opens the store folder `folder` ("D:\KTBANK", "E:\KUBANK"; the folder's
  // last name decides the kind: KUBANK is a restored backup, anything else a
  // recorder disk).
  static StoreError Open(const std::string& folder, std::shared_ptr<const BankStore>* out);
  // Opens "<drive>:\KTBANK" or "<drive>:\KUBANK".
  static StoreError OpenDrive(char drive, StoreKind kind, std::shared_ptr<const BankStore>* out);
  // Opens what a backup drive holds: the restored store "<drive>:\KUBANK"
  // when it is there, otherwise the bank files of backup media found on
  // the drive (FindBackupBankFiles); kNoStore when there is neither.
  static StoreError OpenBackupDrive(char drive, std::shared_ptr<const BankStore>* out);
  // Opens the bank files of backup media (full paths; each file is one
  // bank, taken in the given order).
  static StoreError OpenBankFiles(const std::vector<std::string>& paths, std::shared_ptr<const BankStore>* out);
  // A store of frames read elsewhere (a network recorder's index): no banks,
  // so FrameReader reads nothing of it; the records' payload handles are the
  // caller's. Records are checked as a bank's entries are (kind, ticks, size
  // code) and put in time order; the bad ones are skipped and counted.
  static std::shared_ptr<const BankStore> FromRecords(StoreKind kind, StoreTitles titles, std::vector<IInxData> records);

  ~BankStore();
  BankStore(const BankStore&) = delete;
  BankStore& operator=(const BankStore&) = delete;

  StoreKind kind() const { return kind_; }
  const StoreTitles& titles() const { return titles_; }
  std::size_t bankCount() const;

  // Every readable frame, in time order across cameras.
  const FrameList& frames() const { return frameList_; }
  // First frame at or after (time, ticks); frames().size() when none.
  std::size_t Seek(std::int32_t time, std::uint8_t ticks = 0) const;
  // First frame of `camera` at index `from` or later / last one before
  // index `before`; kNoFrame when none. A negative camera matches any.
  std::size_t NextOfCamera(std::size_t from, int camera) const;
  std::size_t PrevOfCamera(std::size_t before, int camera) const;
  // The key picture that starts the group of pictures holding picture
  // `index` (the picture itself when it is a key); kNoFrame when `index` is
  // no picture or its group has no key picture.
  std::size_t KeyPictureFor(std::size_t index) const;

  // The indexes of the text-in frames, in time order (read from the pages
  // that hold one).
  std::vector<std::size_t> TextInFrames() const;

  // Local midnights (seconds since 1970) of the days holding recordings,
  // ascending; days ending before `cutoff` are left out (0: none).
  std::vector<std::int32_t> RecordedDays(std::int32_t cutoff = 0) const;
  // Day map of the local day starting at `dayStart` into `map`
  // (kDayMapBytes bytes; zeroed first).
  void FillDayMap(std::int32_t dayStart, std::int8_t* map) const;
  // Time of the first and last picture of a camera; false (both 0) when the
  // camera recorded nothing.
  bool RecordingPeriod(int camera, std::int32_t* first, std::int32_t* last) const;
  // The cameras (a bit each) with a picture in a minute that meets the
  // times [from, to] (seconds since 1970): every camera with a picture in
  // that period is among them. From the minute table; no index is read.
  std::uint32_t CamerasBetween(std::int32_t from, std::int32_t to) const;
  // The camera of the last picture of the local day starting at `dayStart`
  // and that picture's time; -1 when the day has no picture.
  int LastRecordedCamera(std::int32_t dayStart, std::int32_t* time) const;

  // Frames held in memory rather than read from the index files as they
  // are reached: those of banks merged because their times overlap, and
  // every frame of a store made from records.
  std::size_t residentFrames() const;

  // Damage found at opening.
  std::uint32_t skippedBanks() const { return skippedBanks_; }
  // The banks left out for a damaged index, in bank order: a store
  // folder's bank as its file number ("00003"), a bank file by its name.
  const std::vector<std::string>& damagedBanks() const { return damagedBanks_; }
  // Those of them whose record's period meets [from, to] (seconds since
  // 1970), with those whose record gives no period.
  std::vector<std::string> DamagedBanksBetween(std::int32_t from, std::int32_t to) const;
  std::uint32_t skippedEntries() const { return skippedEntries_; }
  // Count per code of the entries skipped at opening.
  std::uint32_t skippedEntries(StoreError code) const;
  // Frames refused by FrameReader::Read, over every reader of this store.
  std::uint64_t damagedFrames() const { return damagedFrames_.load(std::memory_order_relaxed); }

 private:
  friend class FrameReader;
  friend class FrameList;
  struct Opening;
  class PageCache;
  BankStore();
  StoreError OpenFolder(const std::string& folder);
  StoreError OpenFiles(const std::vector<std::string>& paths);
  // Checks the entries of the bank just added (banks_.back()) and takes
  // what the store keeps of them; a bank that cannot be read or whose index
  // contradicts it is taken out again (false).
  bool ScanBank(Opening* opening, const Limits& limits, std::uint32_t count, const std::string& name);
  void NoteDamagedBank(const std::string& name, const Limits& limits);
  std::shared_ptr<const std::vector<IInxData>> LoadBankPage(const Page& page) const;
  void Finish(Opening* opening);
  std::size_t SeekFrom(std::int64_t time) const;
  std::size_t PageOf(std::size_t index) const;
  // The entries of page `page` (a bank page is read through the cache).
  std::shared_ptr<const std::vector<IInxData>> PageFrames(std::size_t page) const;
  IInxData FrameAt(std::size_t index) const;

  StoreKind kind_ = StoreKind::kRecorderDisk;
  StoreTitles titles_;
  std::vector<std::unique_ptr<Bank>> banks_;
  std::vector<Page> pages_;
  std::vector<Minute> minutes_;
  std::size_t frameCount_ = 0;
  std::uint64_t id_ = 0;  // tells this store's pages from another's
  std::unique_ptr<PageCache> cache_;
  FrameList frameList_{this};
  static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;
  std::array<std::pair<std::int32_t, std::int32_t>, kMaxCameras> periods_{};
  std::array<bool, kMaxCameras> hasPictures_{};
  std::uint32_t skippedBanks_ = 0;
  std::vector<std::string> damagedBanks_;
  std::vector<std::pair<std::int32_t, std::int32_t>> damagedPeriods_;  // of damagedBanks_
  std::uint32_t skippedEntries_ = 0;
  std::array<std::uint32_t, 20> skippedByCode_{};
  mutable std::atomic<std::uint64_t> damagedFrames_{0};
};

// A frame read and checked.
struct Frame {
  IInxData record;
  // Pictures: the picture head's size; 0 for other kinds.
  int width = 0;
  int height = 0;
  // Pictures: the H.264 access unit (after the picture head); audio: the
  // G.726 codes; text-in: the whole transaction block. Valid until the next
  // Read on the same reader.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Reads payloads of one store; one reader per thread. Reads ahead in
// windows so that frames taken in time order cost one file read per window.
class FrameReader {
 public:
  explicit FrameReader(std::shared_ptr<const BankStore> store);
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // Reads frame `record` (one of the store's frames) and checks it; on an
  // error `out` is left empty and the store's damage count grows.
  StoreError Read(const IInxData& record, Frame* out);
  const BankStore& store() const { return *store_; }

 private:
  struct Window;
  const std::uint8_t* Fetch(std::uint32_t bank, std::uint64_t offset, std::size_t size, StoreError* error);

  std::shared_ptr<const BankStore> store_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::uint64_t useCounter_ = 0;
};

// The bank files of backup media on `drive`: in every host folder at the
// drive root (a folder, no other attribute, whose full path is 29
// characters), the "*.idt" files whose names are 56 to 58 characters;
// ordered by the start time their names carry (equal times keep the order
// of the file search).
std::vector<std::string> FindBackupBankFiles(char drive);

// Checks a text-in block (transaction header and events); true when every
// event lies inside the block.
bool TextInBlockValid(const std::uint8_t* block, std::size_t size);

}  // namespace searchcore::store
