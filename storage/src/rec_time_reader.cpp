/*
 * Walks the hour entries of a bank's index file and fetches an hour's minute table from the data
 * file on request. Each step loads one entry into the current hour, and the forward and backward
 * steps then prune it: bits of record types whose oldest remaining record is later are dropped,
 * and hours left without bits are skipped. The start keys and the bank's last key steer this
 * pruning, so they must be set before moving. The trimmer uses the same walk, from the end
 * backwards, to cut a bank off at a given key.
 */
#include "orno/rec_time_reader.h"

#include <cstring>

#include "orno/bank.h"
#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/storage.h"

namespace Orno {

namespace {

constexpr const char* checkText = "BankReader::checkBank()";
// Trimming reads entries and blocks and writes them back in place, so both directions are needed.
constexpr std::uint32_t trimmerMode =
    PFileHandle::modeRead | PFileHandle::modeWrite | PFileHandle::modeReadCache | PFileHandle::modeWriteCache;

// The hour key is the very start of k's hour.
bool isStartOfHourOf(const RecordKey& hour, const RecordKey& k) {
  return RecordKey::sameHour(hour, k) && hour.dateTime.minute() == 0 && hour.dateTime.second() == 0 &&
         hour.fineTime == 0;
}

bool openBoth(Bank* bank, PFileHandle& index, PFileHandle& data, std::uint32_t mode) {
  if (!bank->openIndexFile(recordRecTime, index, mode)) return false;
  if (!bank->openDataFile(recordRecTime, data, mode)) {
    // Either both files are open or neither is.
    index.close();
    return false;
  }
  return true;
}

}  // namespace

// ---- RecTimeReader ---------------------------------------------------------

RecTimeReader::RecTimeReader() {
  current_.level = RecTime::levelHour;
  backup_.level = RecTime::levelHour;
  // A start key this old lies before the recorded hours, so nothing is pruned until real start
  // keys are set.
  const RecordKey always(0, packDateTime(1970, 1, 1, 0, 0, 0), 0);
  for (RecordKey& k : startKeys_) k = always;
}

bool RecTimeReader::openFiles(Bank* bank) { return openBoth(bank, index_, data_, fileMode()); }

void RecTimeReader::closeFiles() {
  index_.close();
  data_.close();
}

bool RecTimeReader::hangOn(Bank* bank, bool fromStart) {
  if (!hangOn(bank)) return false;
  if (recordType_ != recordRecTime) throw Exception("RecTimeReader::hangOn()");
  // A pointer, not a copy: when the bank's last key moves on, pruneHour sees the new value.
  lastKey_ = &bank_->lastKey;
  if (fromStart)
    moveToFirst();
  else
    moveToLast();
  return true;
}

void RecTimeReader::setStartKey(std::uint8_t recordType, const RecordKey& key) {
  // The type becomes an array index below, so other types must be stopped here.
  if (!isFrameType(recordType)) throw Exception("RecTimeReader::setStartKey", "record type", nullptr, nullptr, recordType);
  startKeys_[recordType - recordTypeBase] = key;
}

void RecTimeReader::setStartKeys(const Partition& partition) {
  for (int i = 0; i < startKeyCount; ++i) {
    const Bank* head = partition.bankList(static_cast<std::uint8_t>(recordTypeBase + i)).head;
    if (head)
      startKeys_[i] = head->firstKey;
    else
      startKeys_[i].invalidate();
  }
}

RecHour::Index* RecTimeReader::moveToFirst() {
  checkBank();
  // The sum is 64 bits wide so that it cannot wrap; a bank without one whole entry has no first
  // hour.
  if (std::uint64_t{bank_->startPosition} + entrySize > bank_->indexUsed) return nullptr;
  position_ = bank_->startPosition;
  if (!reload()) return nullptr;
  if (pruneHour(false)) return &current_;
  return moveToNext();
}

RecHour::Index* RecTimeReader::moveToLast() {
  checkBank();
  if (std::uint64_t{bank_->startPosition} + entrySize > bank_->indexUsed) return nullptr;
  position_ = bank_->indexUsed - entrySize;
  return reload();
}

RecHour::Index* RecTimeReader::moveToNext() {
  for (;;) {
    checkBank();
    // When position_ + entrySize equals indexUsed, the current entry is already the last one.
    if (std::uint64_t{position_} + entrySize >= bank_->indexUsed) return nullptr;
    position_ += entrySize;
    RecHour::Index* hour = reload();
    if (!hour) return nullptr;
    if (pruneHour(false)) return hour;
  }
}

RecHour::Index* RecTimeReader::moveToPrev() {
  for (;;) {
    checkBank();
    if (position_ <= bank_->startPosition) return nullptr;
    position_ -= entrySize;
    RecHour::Index* hour = reload();
    if (!hour) return nullptr;
    if (pruneHour(false)) return hour;
  }
}

RecHour::Index* RecTimeReader::reload() {
  checkBank();
  // The read overwrites the current hour even when the key turns out invalid, so the old hour is
  // kept for restoring.
  backup_.assign(current_);
  if (!index_.seek(PFileHandle::fromStart, position_)) throw Exception(checkText);
  // The qualified call reads just the short index entry; Index::readFrom would go on to read a
  // minute table, which the index file does not have.
  if (current_.RecTime::readFrom(index_) && current_.key.isValid()) {
    // The minute table belongs to another hour until readHour loads it.
    std::memset(current_.minutes, 0, sizeof current_.minutes);
    return &current_;
  }
  markBank(bankIndexError);
  current_.assign(backup_);
  return nullptr;
}

RecHour::Index* RecTimeReader::readHour() {
  // An hour without a block has no minute table; that is no damage.
  if (current_.position == RecTime::noPosition) return nullptr;
  RecHour::Index block;
  // The level is not stored in the block, and assign() below copies it into the current hour.
  block.level = RecTime::levelHour;
  // The block repeats its key and its own position; both must match the index entry, or the
  // position leads to some other hour's data.
  if (!data_.seek(PFileHandle::fromStart, current_.position) || !block.readFrom(data_) ||
      !block.key.equals(current_.key) || block.position != current_.position) {
    markBank(bankDataError);
    return nullptr;
  }
  current_.assign(block);
  pruneHour(true);
  return &current_;
}

// Returns whether the hour still has any bit. Without the minute table, an hour that is only
// partly gone keeps its summary bits, since nothing tells which minutes are left.
bool RecTimeReader::pruneHour(bool withMinutes) {
  if (lastKey_->less(current_.key)) return true;
  static constexpr std::uint8_t bits[] = {1, 2, 4, 8};
  for (std::uint8_t bit : bits)
    for (int camera = 0; camera < cameraCount; ++camera) {
      if (!(current_.cameras[camera] & bit)) continue;
      // Bit 1 is time lapse, bit 4 has a record type of its own for each camera, and bits 2 and 8
      // share one type.
      const int type = bit == 1 ? recordTimeLapse : bit == 4 ? recordCameraFrames + camera : recordFrameKind2;
      const RecordKey& k = startKeys_[type - recordTypeBase];
      if (k.isValid() && k.less(current_.key)) continue;
      // The oldest record lies within this hour: with a start key of 14:20, minutes 0 to 19 lose
      // the bit and the rest keep it.
      if (k.isValid() && isStartOfHourOf(current_.key, k)) {
        if (withMinutes)
          for (int minute = 0; minute < k.dateTime.minute(); ++minute)
            current_.removeMinuteBits(minute, camera, bit, true);
        continue;
      }
      current_.removeCameraBits(camera, bit, withMinutes);
    }
  for (std::uint8_t presence : current_.cameras)
    if (presence) return true;
  return false;
}

// ---- RecTimeTrimmer --------------------------------------------------------

bool RecTimeTrimmer::openFiles(Bank* bank) { return openBoth(bank, index_, data_, trimmerMode); }

bool RecTimeTrimmer::hangOn(Bank* bank, bool fromStart) {
  // These are set before the base call because that call moves to an hour at once, and moving to
  // the first one prunes with them.
  startKey_ = bank->firstKey;
  lastKey_ = &bank->lastKey;
  for (RecordKey& k : startKeys_) k = startKey_;
  return RecTimeReader::hangOn(bank, fromStart);
}

void RecTimeTrimmer::trim(const RecordKey& key) {
  if (bank_->lastKey.less(key)) return;
  // The key's own minute stays when records of it lie before the key.
  const bool intoMinute = key.dateTime.second() != 0 || key.fineTime % 60000 != 0;
  // 14:37:00 with no fine time keeps 37 minutes, 0 to 36; 14:37:20 keeps 38, so minute 37 stays
  // too.
  const int keptMinutes = key.dateTime.minute() + (intoMinute ? 1 : 0);
  for (RecHour::Index* hour = moveToLast(); hour; hour = moveToPrev()) {
    // This test comes before less(), because the hour key 14:00 is also less than a key of 14:37.
    if (RecordKey::sameHour(hour->key, key)) {
      if (readHour()) {
        current_.keepFirstMinutes(keptMinutes);
        // The entry goes back to the index and the whole block to the data file; keepFirstMinutes
        // has preserved the position that the second seek uses.
        if (index_.seek(PFileHandle::fromStart, position_)) current_.RecTime::writeTo(index_);
        if (data_.seek(PFileHandle::fromStart, current_.position)) current_.writeTo(data_);
      }
    } else if (hour->key.less(key)) {
      break;
    } else {
      // An hour after the key's: cut off with everything after it.
      bank_->indexUsed = position_;
    }
  }
  bank_->lastKey = key;
  if (bank_->owner) bank_->owner->syncInfo(bank_);
}

}  // namespace Orno
