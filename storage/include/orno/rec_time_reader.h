// Readers of the record-time index bank (record type 39): one 48-byte entry
// per hour in the index file (start key of the hour, a presence byte per
// camera, offset of the hour's block) and per hour a block in the data file
// (a copy of the entry, then 60 minute rows of 32 presence bytes).
//
// Presence bits: 1 the time-lapse frame bank (type 5), 2 and 8 the frame
// bank of type 6, 4 the camera's own frame bank (7 + camera). While walking,
// the reader prunes each hour: bits for data before the point where that
// kind of frame bank now begins are cleared, and hours left without any
// presence are skipped.
#pragma once

#include <cstdint>

#include "orno/bank_reader.h"
#include "orno/rec_time.h"

namespace Orno {

struct Partition;

class RecTimeReader : public BankReader {
 public:
  static constexpr std::uint32_t entrySize = RecTime::storedSize;
  static constexpr int startKeyCount = 2 + cameraCount;  // types 5, 6 and 7 + camera

  // Every kind of frame bank counts as holding data since before any hour.
  RecTimeReader();

  using BankReader::hangOn;
  // The index file and the data file, for reading.
  bool openFiles(Bank* bank) override;
  void closeFiles() override;
  // hangOn, then to the first (fromStart) or the last hour. A bank that is
  // not a record-time index throws Orno::Exception.
  virtual bool hangOn(Bank* bank, bool fromStart);

  RecHour::Index* moveToFirst();
  RecHour::Index* moveToLast();
  RecHour::Index* moveToNext();
  RecHour::Index* moveToPrev();
  RecHour::Index* current() { return &current_; }
  // Loads the entry at the cursor; an unreadable or invalid one marks the
  // bank's index error and keeps the previous hour (null).
  RecHour::Index* reload();
  // Loads the current hour's minute table and prunes it; a block that cannot
  // be read or does not belong to the entry marks the bank's data error
  // (null).
  RecHour::Index* readHour();

  // Where the data of frame record type 5 .. 38 now begins; an invalid key
  // says that kind holds no data.
  void setStartKey(std::uint8_t recordType, const RecordKey& key);
  const RecordKey& startKey(std::uint8_t recordType) const { return startKeys_[recordType - recordTypeBase]; }
  // Takes the start keys from the heads of the partition's frame bank lists.
  void setStartKeys(const Partition& partition);
  // Hours after this key are left as they are (the bank's last key while
  // hung on).
  const RecordKey& knownEnd() const { return *lastKey_; }

  // Byte offset in the index file of the entry under the cursor.
  std::uint32_t position() const { return position_; }

 protected:
  static constexpr std::uint8_t recordTypeBase = 5;

  // Clears the presence the start keys rule out (in the minute rows too
  // when `withMinutes`); true when some presence is left.
  bool pruneHour(bool withMinutes);

  RecHour::Index current_;
  RecHour::Index backup_;
  std::uint32_t position_ = 0;
  RecordKey startKeys_[startKeyCount];
  const RecordKey* lastKey_ = &noEnd_;

 private:
  RecordKey noEnd_;
};

// Cuts a record-time index at a key: the key's hour keeps its minutes
// before the key, later hours are cut off, and the bank ends at the key.
class RecTimeTrimmer : public RecTimeReader {
 public:
  RecTimeTrimmer() = default;

  using RecTimeReader::hangOn;
  // Both files for reading and writing, with both caches.
  bool openFiles(Bank* bank) override;
  // Every start key := the bank's first key; then RecTimeReader::hangOn.
  bool hangOn(Bank* bank, bool fromStart) override;
  // The storage stores the bank record afterwards. Failed writes do not stop
  // the cut.
  void trim(const RecordKey& key);

 private:
  RecordKey startKey_;
};

}  // namespace Orno
