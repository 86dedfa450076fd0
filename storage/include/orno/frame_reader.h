// Readers of frame banks (record types 5, 6 and 7 + camera): an entry cursor
// over frame.idx, the stored record read from frame.dat on demand, and a
// search by key. Every step checks what it reads: a damaged entry or record
// marks the bank's error bits, keeps the previous record and reports
// failure instead of handing out garbage.
//
// A per-camera bank may use its frame.idx as a ring; its live entries are
// then the stretches of a segment table in the bank's info file (at 128 +
// 8 i: start and end, the offsets of the first and last entry of stretch i),
// read in time order by FrameReaderForPreEvent.
#pragma once

#include <cstdint>
#include <memory>

#include "orno/bank_reader.h"
#include "orno/records.h"

namespace Orno {

class FrameReader : public BankReader {
 public:
  static constexpr std::uint32_t entrySize = FrameHeader::storedSize;

  FrameReader() = default;

  using BankReader::hangOn;
  // The index file only; the data file opens with the first readData. A
  // bank that is not a frame bank throws Orno::Exception.
  bool openFiles(Bank* bank) override;
  void closeFiles() override;
  // hangOn, then to the first (fromStart) or the last entry.
  virtual bool hangOn(Bank* bank, bool fromStart);

  // Each move returns the current record, or null when there is no such
  // entry or it could not be loaded (the cursor then stays).
  virtual FrameRecord* current() { return &current_; }
  virtual FrameRecord* moveToFirst();
  virtual FrameRecord* moveToLast();
  virtual FrameRecord* moveToNext();
  virtual FrameRecord* moveToPrev();
  // The entry with exactly this key (the first of equal keys forward, the
  // last backward), else null with the cursor on the first entry after the
  // key (forward) or the last before it (backward), or on the bank's last or
  // first entry when there is none.
  virtual FrameRecord* findSpot(const RecordKey& key, bool forward);
  // Loads the entry at the cursor.
  virtual FrameRecord* reload();
  // Reads the stored record of the current entry: its picture fields, title
  // and fingerprint field, and with a buffer its payload (a payload above
  // `capacity` is refused without touching the bank). A record that cannot
  // be read, differs from its entry or (see checkFingerprints) whose
  // fingerprint does not match its payload marks the bank's data error and
  // fails.
  virtual bool readData(std::uint8_t* buffer, std::uint32_t capacity);
  // When set (the default), readData checks the fingerprint of every
  // fingerprinted record it reads with a buffer.
  bool checkFingerprints = true;
  // With the read cache (readCache), readData reads frame.dat through a
  // read-ahead window of the reader's own: 16 KB after a jump, doubling up to
  // aheadLimit while the reader goes forward, so that a run of records costs
  // one system read per window. A payload part of directLimit bytes
  // or more that the window does not hold goes straight into the caller's
  // buffer, in one system read with the 4 KB window after it. The window is dropped when anything writes frame.dat through
  // this process's file layer after it was read.
  static constexpr std::uint32_t aheadFirst = 16384;
  static constexpr std::uint32_t aheadAfterDirect = 4096;
  static constexpr std::uint32_t aheadLimit = 524288;
  static constexpr std::uint32_t directLimit = 131072;
  virtual void savePosition() { savedPosition_ = position_; }
  virtual FrameRecord* restorePosition();

  // Byte offset in frame.idx of the entry under the cursor.
  std::uint32_t position() const { return position_; }

 protected:
  // Entry numbers of the live entries for the binary search; false when
  // there is none.
  virtual bool entryBounds(std::uint32_t& lo, std::uint32_t& hi);
  // Puts the cursor on entry number n of entryBounds.
  virtual void placeEntry(std::uint32_t n) { position_ = n * entrySize; }
  // The text thrown when findSpot meets a bank without any entry.
  virtual const char* emptySearchText() const { return "Orno::FrameReader::findSpot"; }

  std::uint32_t position_ = 0;
  FrameRecord current_;
  FrameRecord backup_;
  std::uint32_t savedPosition_ = 0;

 private:
  // The stored record at `at` of frame.dat through the window, the payload
  // into the buffer; fails as FrameRecord::readFrom does.
  bool readStored(std::uint32_t at, FrameRecord& stored, std::uint8_t* buffer, std::uint32_t capacity);
  // Copies n bytes of frame.dat at `at`: from the window, refilled as
  // needed, or straight from the file for a long part. Bytes past the end of
  // frame.dat fail with error 3 before anything is copied.
  bool fetch(std::uint64_t at, std::uint32_t n, std::uint8_t* to);
  // Reads the window that holds byte `at`.
  bool refill(std::uint32_t at);
  // Reads n bytes at `at` straight into `to`, and in the same transfer the
  // window of aheadAfterDirect bytes after them.
  bool fetchDirect(std::uint64_t at, std::uint32_t n, std::uint8_t* to);
  // A window buffer of at least `length` bytes (the window is dropped).
  void reserveAhead(std::uint32_t length);
  void dropAhead() { aheadLength_ = 0; }

  std::unique_ptr<std::uint8_t[]> ahead_;
  std::uint32_t aheadCapacity_ = 0;
  std::uint32_t aheadAt_ = 0;      // offset in frame.dat of the window's first byte
  std::uint32_t aheadLength_ = 0;  // 0: no window
  std::uint32_t aheadWrites_ = 0;  // the file's write count when it was read
  // Where the last read of frame.dat through the window ended: a read that
  // starts there needs no seek of the file.
  static constexpr std::uint64_t noReadEnd = ~std::uint64_t{0};
  std::uint64_t readEnd_ = noReadEnd;
};

// One stretch of live entries of a per-camera ring bank.
struct PreEventSegment {
  static constexpr std::uint32_t storedSize = 8;
  static constexpr std::uint32_t tableOffset = 128;
  static constexpr int tableSize = 255;

  std::uint32_t start = 0;  // offset of its first entry in frame.idx
  std::uint32_t end = 0;    // offset of its last entry
  std::uint32_t entries() const { return (end - start) / FrameReader::entrySize + 1; }
};

// Reads the first `count` segments of the bank's table. False when the info
// file does not open, cannot be read, or holds a segment that is not a
// stretch of whole entries inside frame.idx (`indexSize` bytes; 0: not
// checked).
bool readPreEventSegments(Bank* bank, PreEventSegment* segments, int count, std::uint32_t indexSize = 0);
// Writes segment i of the bank's table. While another handle writes the
// info file it waits 100 ms and tries again, up to `busyTries` times; then
// it gives up with `*lastError` 5 (busy). False when the file does not open
// or the seek or a write fails; `*lastError` names the cause.
bool writePreEventSegment(Bank* bank, int i, const PreEventSegment& segment, int busyTries = 50,
                          std::uint32_t* lastError = nullptr);

class FrameReaderForPreEvent : public FrameReader {
 public:
  FrameReaderForPreEvent() = default;

  using FrameReader::hangOn;
  // Also loads the segment table; false when it cannot be read (the reader
  // stays hung on).
  bool hangOn(Bank* bank) override;
  void hangOff() override;
  // Loads the table again when the bank's index grew or shrank; throws
  // Orno::Exception when that fails.
  void checkBank() override;
  FrameRecord* moveToFirst() override;
  FrameRecord* moveToLast() override;
  FrameRecord* moveToNext() override;
  FrameRecord* moveToPrev() override;
  void savePosition() override { savedPosition_ = logical_; }
  FrameRecord* restorePosition() override;

  // Number of the entry under the cursor, counted over the segments from 0.
  std::uint32_t logicalNumber() const { return logical_; }
  std::uint32_t total() const { return total_; }
  std::uint32_t segmentCount() const { return segmentCount_; }
  const PreEventSegment& segment(int i) const { return segments_[i]; }
  // Offset in frame.idx of logical entry n; the bank's indexUsed when n is
  // past the last entry.
  std::uint32_t positionOf(std::uint32_t n) const;
  // The segment that holds logical entry n; -1 when none does.
  int segmentOf(std::uint32_t n) const;

 protected:
  bool entryBounds(std::uint32_t& lo, std::uint32_t& hi) override;
  void placeEntry(std::uint32_t n) override;
  const char* emptySearchText() const override { return "BankReader::checkBank()"; }

 private:
  bool loadSegments();
  // Cursor to logical entry n; null (and the old cursor) when it does not
  // load.
  FrameRecord* moveToLogical(std::uint32_t n);

  PreEventSegment segments_[PreEventSegment::tableSize];
  std::uint32_t logical_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t segmentCount_ = 0;
  std::uint32_t indexUsedSeen_ = 0;
};

}  // namespace Orno
