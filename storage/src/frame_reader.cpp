/*
 * Reads recorded frames from a bank, which keeps fixed-size entries in an index file and the
 * payloads in a data file. A move sets position_ and calls reload, which loads the index entry
 * into current_; readData then follows that entry's data position and accepts the stored record
 * only if it agrees with the entry. Payload reads that use the read cache pass through a
 * read-ahead window in ahead_. The pre-event reader shares the search and the loading but numbers
 * its entries across a table of index segments, which two free functions load and store.
 */
#include "orno/frame_reader.h"

#include <algorithm>
#include <cstring>

#include "le_fields.h"
#include "orno/bank.h"
#include "orno/bank_writer.h"
#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/storage.h"
#include "win32/kernel.h"

namespace Orno {

namespace {

constexpr const char* checkText = "BankReader::checkBank()";
constexpr std::uint32_t segmentWriteMode = PFileHandle::modeWrite | PFileHandle::modeWriteCache;

}  // namespace

// ---- FrameReader -----------------------------------------------------------

bool FrameReader::openFiles(Bank* bank) {
  if (!isFrameType(bank->recordType)) throw Exception("Orno::FrameReader::openFiles");
  return bank->openIndexFile(bank->recordType, index_, fileMode());
}

void FrameReader::closeFiles() {
  index_.close();
  data_.close();
  dropAhead();
  ahead_.reset();
  // reserveAhead compares against this capacity, so it must drop to zero with the freed buffer, or
  // the next read would skip the allocation.
  aheadCapacity_ = 0;
  readEnd_ = noReadEnd;
}

// True means that the bank was attached, not that an entry was loaded: the result of the first
// move is not passed on.
bool FrameReader::hangOn(Bank* bank, bool fromStart) {
  if (!hangOn(bank)) return false;
  if (!isFrameType(recordType_)) throw Exception("Orno::FrameReader::hangOn");
  if (fromStart)
    moveToFirst();
  else
    moveToLast();
  return true;
}

FrameRecord* FrameReader::moveToFirst() {
  checkBank();
  // A bank cut down to no live entry has nothing to show; what lies at its
  // index start is no longer part of it.
  if (std::uint64_t{indexStart_} + entrySize > bank_->indexUsed) return nullptr;
  const std::uint32_t old = position_;
  position_ = indexStart_;
  FrameRecord* record = reload();
  // reload has already put current_ back, so the offset goes back too; the two must name the same
  // entry.
  if (!record) position_ = old;
  return record;
}

FrameRecord* FrameReader::moveToLast() {
  checkBank();
  // Unlike moveToFirst, an index without room for one entry throws here. The null below covers an
  // index start with no live entry behind it.
  if (bank_->indexUsed < entrySize) throw Exception("Orno::FrameReader::moveToLast");
  if (std::uint64_t{indexStart_} + entrySize > bank_->indexUsed) return nullptr;
  const std::uint32_t old = position_;
  position_ = bank_->indexUsed - entrySize;
  FrameRecord* record = reload();
  if (!record) position_ = old;
  return record;
}

FrameRecord* FrameReader::moveToNext() {
  checkBank();
  // The next entry must end within indexUsed. If entries took 100 bytes and 300 were used,
  // position 100 could advance, but position 200 would need 400 and stops.
  if (std::uint64_t{position_} + 2 * entrySize > bank_->indexUsed) return nullptr;
  position_ += entrySize;
  FrameRecord* record = reload();
  if (!record) position_ -= entrySize;
  return record;
}

FrameRecord* FrameReader::moveToPrev() {
  checkBank();
  // Compared as a sum, because position_ - entrySize could wrap below zero.
  if (std::uint64_t{position_} < std::uint64_t{indexStart_} + entrySize) return nullptr;
  position_ -= entrySize;
  FrameRecord* record = reload();
  if (!record) position_ += entrySize;
  return record;
}

FrameRecord* FrameReader::restorePosition() {
  position_ = savedPosition_;
  return reload();
}

// Loads the entry at position_ into current_. On failure the previous entry is put back with
// indexDamaged set, and the bank is marked with bankIndexError, the flag that makes findSpot walk
// the entries instead of using its binary search.
FrameRecord* FrameReader::reload() {
  checkBank();
  backup_ = current_;
  if (!index_.seek(PFileHandle::fromStart, position_)) throw Exception("Orno::FrameReader::reload");
  current_.clear();
  current_.indexDamaged = 0;
  current_.dataDamaged = 0;
  if (current_.readHeader(index_) && current_.isValid()) return &current_;
  // Checked again before the index is blamed: if this throws, the bank is not marked.
  checkBank();
  markBank(bankIndexError);
  current_ = backup_;
  current_.indexDamaged = 1;
  return nullptr;
}

// Reads the record behind the current entry. Its header must equal the index entry, and with
// checking on a stored fingerprint must match the payload. A null buffer bypasses both the window
// and the fingerprint check. If the read or a comparison fails, current_ keeps the index entry
// with dataDamaged set.
bool FrameReader::readData(std::uint8_t* buffer, std::uint32_t capacity) {
  checkBank();
  // A caller's mistake is not the bank's: without a loaded entry, or with a
  // buffer too small for the payload, nothing is read and nothing marked.
  if (!current_.isValid() || (buffer && capacity < current_.payloadSize)) {
    data_.setLastError(PFileHandle::errorRange);
    return false;
  }
  if (!data_.isOpen() && !bank_->openDataFile(recordType_, data_, fileMode())) return false;
  backup_ = current_;
  current_.dataDamaged = 0;
  FrameRecord stored;
  // The window serves readers that use the read cache and read payloads; a
  // reader without the cache reads every field from the file, as asked.
  const bool throughWindow = buffer && (data_.mode() & PFileHandle::modeReadCache);
  bool ok = throughWindow ? readStored(backup_.dataPosition, stored, buffer, capacity)
                          : data_.seek(PFileHandle::fromStart, backup_.dataPosition) &&
                                stored.readFrom(data_, buffer, capacity);
  ok = ok && stored.equals(backup_);
  if (ok && checkFingerprints && buffer && (stored.flags & FrameHeader::flagFingerprint))
    ok = IFingerPrint::matches(buffer, stored.payloadSize, stored.fingerprint);
  if (ok) {
    current_ = stored;
    // The stored record comes from the data file and says nothing about the index, so this flag is
    // carried over from the entry.
    current_.indexDamaged = backup_.indexDamaged;
    current_.dataDamaged = 0;
    return true;
  }
  checkBank();
  markBank(bankDataError);
  current_ = backup_;
  current_.dataDamaged = 1;
  current_.payload = buffer;
  return false;
}

// Takes a record apart through successive fetches: header, picture fields unless the kind is text,
// payload, then the optional fingerprint. Each part's offset follows from the sizes before it, so
// the order must match the data file.
bool FrameReader::readStored(std::uint32_t at, FrameRecord& stored, std::uint8_t* buffer, std::uint32_t capacity) {
  std::uint8_t head[FrameHeader::storedSize + FrameRecord::pictureFields];
  if (!fetch(at, FrameHeader::storedSize, head)) return false;
  stored.decode(head);
  // This size was just read from the data file and has not yet been compared with the index entry,
  // so it is held against the buffer before any payload is copied.
  if (capacity < stored.payloadSize) return false;
  stored.payload = buffer;
  std::uint64_t next = std::uint64_t{at} + FrameHeader::storedSize;
  if (stored.kind != FrameHeader::kindText) {
    if (!fetch(next, FrameRecord::pictureFields, head + FrameHeader::storedSize)) return false;
    stored.decodePictureFields(head + FrameHeader::storedSize);
    next += FrameRecord::pictureFields;
  }
  if (stored.payloadSize && !fetch(next, stored.payloadSize, buffer)) return false;
  next += stored.payloadSize;
  return !(stored.flags & FrameHeader::flagFingerprint) ||
         fetch(next, FrameRecord::fingerprintSize, stored.fingerprint);
}

// Serves a request from the window and loads more when that runs out. With 100 bytes left in the
// window and 300 wanted, 100 are copied first; the other 200 then come through a refill, or
// directly if they reach directLimit.
bool FrameReader::fetch(std::uint64_t at, std::uint32_t n, std::uint8_t* to) {
  data_.setLastError(PFileHandle::errorNone);
  if (at + n > data_.size()) {
    data_.setLastError(PFileHandle::errorRange);
    return false;
  }
  // PFile::write raises this count before it moves any bytes, so a changed count means the window
  // may be stale.
  if (aheadLength_ && aheadWrites_ != data_.file()->writeCount()) dropAhead();
  while (n) {
    if (at >= aheadAt_ && at < std::uint64_t{aheadAt_} + aheadLength_) {
      const auto offset = static_cast<std::uint32_t>(at - aheadAt_);
      const std::uint32_t take = std::min(n, aheadLength_ - offset);
      std::memcpy(to, ahead_.get() + offset, take);
      at += take;
      to += take;
      n -= take;
      continue;
    }
    if (n >= directLimit) return fetchDirect(at, n, to);
    if (!refill(static_cast<std::uint32_t>(at))) return false;
  }
  return true;
}

bool FrameReader::fetchDirect(std::uint64_t at, std::uint32_t n, std::uint8_t* to) {
  // The short window that follows the part (the fingerprint and the next
  // record's head) comes in the same transfer as the part itself.
  const std::uint64_t end = at + n;
  // fetch has checked that the part ends inside the file, so the difference cannot wrap. At the
  // very end of the file it is zero and the plain read below is used.
  const auto more = static_cast<std::uint32_t>(std::min<std::uint64_t>(aheadAfterDirect, data_.size() - end));
  // The window is dropped first because reserveAhead may replace the buffer without copying its
  // old bytes.
  dropAhead();
  reserveAhead(more);
  const std::uint32_t writes = data_.file()->writeCount();
  if (!data_.seek(PFileHandle::fromStart, static_cast<std::uint32_t>(at))) return false;
  if (!(more ? data_.readUncachedWithMore(to, n, ahead_.get(), more) : data_.readUncached(to, n))) return false;
  aheadAt_ = static_cast<std::uint32_t>(end);
  aheadLength_ = more;
  aheadWrites_ = writes;
  readEnd_ = end + more;
  return true;
}

void FrameReader::reserveAhead(std::uint32_t length) {
  if (length <= aheadCapacity_) return;
  // Doubling keeps reallocations few as the window grows: with 16 KB held and 20 KB needed, 32 KB
  // is allocated if aheadLimit permits.
  const std::uint32_t capacity = std::max(length, std::min(aheadCapacity_ * 2, aheadLimit));
  ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  aheadCapacity_ = capacity;
}

bool FrameReader::refill(std::uint32_t at) {
  // Going on from the window's end: a longer window from there (after a
  // payload part read into the caller's buffer the window is the short one
  // read with it, so that little of the next payload is copied twice).
  // After a jump: the 16 KB block that holds the byte, as the read cache
  // would.
  const bool continuing = at == readEnd_;
  const bool onward = continuing && aheadLength_ && at == aheadAt_ + aheadLength_;
  // After a jump to byte 40000 the window starts at 32768, because 40000 % 16384 is 7232.
  const std::uint32_t start = continuing ? at : at - at % aheadFirst;
  const std::uint32_t wanted =
      onward ? std::min(aheadLength_ * 2, aheadLimit) : continuing ? aheadAfterDirect : aheadFirst;
  // fetch asks only for bytes inside the file, so the subtraction cannot wrap; near the end the
  // window is simply shorter.
  const std::uint32_t length = std::min(wanted, data_.size() - start);
  dropAhead();
  reserveAhead(length);
  // The count taken before the read: a write while it runs drops the window.
  const std::uint32_t writes = data_.file()->writeCount();
  if (!data_.seek(PFileHandle::fromStart, start) || !data_.readUncached(ahead_.get(), length)) return false;
  aheadAt_ = start;
  aheadLength_ = length;
  aheadWrites_ = writes;
  readEnd_ = std::uint64_t{start} + length;
  return true;
}

// Gives inclusive entry numbers, counted from the start of the index file. With ten entries used
// and indexStart_ at entry 4, the search covers 4 to 9.
bool FrameReader::entryBounds(std::uint32_t& lo, std::uint32_t& hi) {
  const std::uint32_t entries = bank_->indexUsed / entrySize;
  lo = indexStart_ / entrySize;
  if (entries == 0 || lo > entries - 1) return false;
  hi = entries - 1;
  return true;
}

// Returns the entry with this key, or null. A null result can still have moved the reader, since
// the search loads every entry it compares.
FrameRecord* FrameReader::findSpot(const RecordKey& key, bool forward) {
  checkBank();
  if (bank_->flags & bankIndexError) {
    // The index may be out of order: walk it.
    FrameRecord* record = forward ? moveToFirst() : moveToLast();
    while (record && (forward ? record->key.less(key) : record->key.greater(key)))
      record = forward ? moveToNext() : moveToPrev();
    if (!record) return nullptr;
    return record->key.equals(key) ? record : nullptr;
  }
  if (bank_->indexUsed < entrySize) throw Exception(emptySearchText());
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  if (!entryBounds(lo, hi)) return nullptr;
  bool found = false;
  while (lo <= hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    placeEntry(mid);
    FrameRecord* record = reload();
    if (!record) break;
    if (record->key.equals(key)) {
      found = true;
      break;
    }
    if (record->key.less(key)) {
      lo = mid + 1;
    } else {
      // The bounds are unsigned: at zero, mid - 1 would wrap to a huge number and the loop would
      // go on.
      if (mid == 0) break;
      hi = mid - 1;
    }
  }
  if (found) {
    // Among equal keys: the first going forward, the last going backward.
    for (;;) {
      FrameRecord* next = forward ? moveToPrev() : moveToNext();
      if (!next) break;
      // This step has left the run of equal keys and is undone. At the edge of the bank the move
      // itself returns null and the reader stays on the last match.
      if (!next->key.equals(key)) {
        if (forward)
          moveToNext();
        else
          moveToPrev();
        break;
      }
    }
    return &current_;
  }
  // The search can stop on either side of the gap. With keys 10, 20 and 30 and 15 wanted, it stops
  // on 10: going forward steps on to 20, going backward stays.
  if (forward && current_.key.less(key))
    moveToNext();
  else if (!forward && key.less(current_.key))
    moveToPrev();
  return nullptr;
}

// ---- pre-event segment table -----------------------------------------------

bool readPreEventSegments(Bank* bank, PreEventSegment* segments, int count, std::uint32_t indexSize) {
  if (count < 0 || count > PreEventSegment::tableSize) return false;
  // An empty table is valid and needs no info file.
  if (count == 0) return true;
  PFileHandle handle;
  if (!bank->openInfoFile(bank->recordType, handle, PFileHandle::modeRead)) return false;
  std::uint8_t bytes[PreEventSegment::tableSize * PreEventSegment::storedSize];
  const std::uint32_t length = static_cast<std::uint32_t>(count) * PreEventSegment::storedSize;
  if (!handle.seek(PFileHandle::fromStart, PreEventSegment::tableOffset) || !handle.read(bytes, length)) return false;
  for (int i = 0; i < count; ++i) {
    PreEventSegment& s = segments[i];
    // Each segment takes eight bytes, start then end, both little-endian; segment 2 begins at byte
    // 16.
    s.start = le_get32(bytes + 8 * i);
    s.end = le_get32(bytes + 8 * i + 4);
    // A stretch of whole entries, inside the index file.
    if (s.end < s.start || s.start % FrameReader::entrySize || s.end % FrameReader::entrySize) return false;
    // The end is the offset of the last entry itself, not one past it, so that entry must still
    // fit. An indexSize of zero skips this test.
    if (indexSize && std::uint64_t{s.end} + FrameReader::entrySize > indexSize) return false;
  }
  return true;
}

bool writePreEventSegment(Bank* bank, int i, const PreEventSegment& segment, int busyTries, std::uint32_t* lastError) {
  if (lastError) *lastError = PFileHandle::errorNone;
  if (i < 0 || i >= PreEventSegment::tableSize) {
    if (lastError) *lastError = PFileHandle::errorRange;
    return false;
  }
  PFileHandle handle;
  for (int tries = 1; !bank->openInfoFile(bank->recordType, handle, segmentWriteMode); ++tries) {
    // Another handle writes the file: wait for it, but not for ever.
    if (handle.lastError() != PFileHandle::errorBusy || tries >= busyTries) {
      if (lastError) *lastError = handle.lastError();
      return false;
    }
    // With busyTries at 5 there are at most five attempts to open and four of these waits, about
    // 400 ms in all.
    Sleep(100);
  }
  bool ok = handle.seek(PFileHandle::fromStart, PreEventSegment::tableOffset + PreEventSegment::storedSize * i) &&
            writeU32(handle, segment.start, false) && writeU32(handle, segment.end, false);
  std::uint32_t error = handle.lastError();
  // The file is open with the write cache, so bytes may still be waiting at this point; a failed
  // close counts as a failed write.
  if (!handle.close()) {
    ok = false;
    error = handle.lastError();
  }
  if (lastError && !ok) *lastError = error;
  return ok;
}

// ---- FrameReaderForPreEvent ------------------------------------------------

bool FrameReaderForPreEvent::loadSegments() {
  // checkBank compares these two copies with the bank to notice that it has changed.
  indexUsedSeen_ = bank_->indexUsed;
  segmentCount_ = bank_->segmentCount;
  total_ = 0;
  if (!readPreEventSegments(bank_, segments_, static_cast<int>(segmentCount_), index_.size())) {
    // Discards a table that may be half filled. Zero also differs from the bank's own count, so
    // the next checkBank tries to load it again.
    segmentCount_ = 0;
    return false;
  }
  for (std::uint32_t i = 0; i < segmentCount_; ++i) total_ += segments_[i].entries();
  return true;
}

bool FrameReaderForPreEvent::hangOn(Bank* bank) {
  if (!BankReader::hangOn(bank)) return false;
  return loadSegments();
}

void FrameReaderForPreEvent::hangOff() {
  BankReader::hangOff();
  segmentCount_ = 0;
  total_ = 0;
}

void FrameReaderForPreEvent::checkBank() {
  // Reloading here, before a move uses total_ or the segments, keeps logical numbers in step with
  // a bank that has grown or been cut.
  if (bank_ && (bank_->indexUsed != indexUsedSeen_ || bank_->segmentCount != segmentCount_) && !loadSegments())
    throw Exception(checkText);
  BankReader::checkBank();
}

// Logical numbers run through the segments in table order. With segments of 3 and 2 entries, n = 3
// makes c = 5 in the second one and gives one entry before its end, which is its first entry; n =
// 4 gives the end itself. A number past the total gives indexUsed.
std::uint32_t FrameReaderForPreEvent::positionOf(std::uint32_t n) const {
  std::uint32_t c = 0;
  for (std::uint32_t i = 0; i < segmentCount_; ++i) {
    c += segments_[i].entries();
    if (n + 1 <= c) return segments_[i].end - entrySize * (c - n - 1);
  }
  return bank_ ? bank_->indexUsed : 0;
}

int FrameReaderForPreEvent::segmentOf(std::uint32_t n) const {
  std::uint32_t c = 0;
  for (std::uint32_t i = 0; i < segmentCount_; ++i) {
    c += segments_[i].entries();
    if (n + 1 <= c) return static_cast<int>(i);
  }
  return -1;
}

// Both numbers change together, so a search by logical number also leaves the matching file offset
// for reload.
void FrameReaderForPreEvent::placeEntry(std::uint32_t n) {
  logical_ = n;
  position_ = positionOf(n);
}

bool FrameReaderForPreEvent::entryBounds(std::uint32_t& lo, std::uint32_t& hi) {
  // Refused before total_ - 1 can wrap.
  if (total_ == 0) return false;
  lo = 0;
  hi = total_ - 1;
  return true;
}

FrameRecord* FrameReaderForPreEvent::moveToLogical(std::uint32_t n) {
  if (n >= total_) return nullptr;
  const std::uint32_t oldLogical = logical_;
  const std::uint32_t oldPosition = position_;
  placeEntry(n);
  FrameRecord* record = reload();
  if (!record) {
    // The loaded entry is the old one again, so both numbers must return to it.
    logical_ = oldLogical;
    position_ = oldPosition;
  }
  return record;
}

FrameRecord* FrameReaderForPreEvent::moveToFirst() {
  checkBank();
  return moveToLogical(0);
}

FrameRecord* FrameReaderForPreEvent::moveToLast() {
  checkBank();
  return total_ ? moveToLogical(total_ - 1) : nullptr;
}

FrameRecord* FrameReaderForPreEvent::moveToNext() {
  checkBank();
  if (total_ == 0 || logical_ >= total_ - 1) return nullptr;
  return moveToLogical(logical_ + 1);
}

FrameRecord* FrameReaderForPreEvent::moveToPrev() {
  checkBank();
  if (logical_ == 0) return nullptr;
  return moveToLogical(logical_ - 1);
}

FrameRecord* FrameReaderForPreEvent::restorePosition() {
  checkBank();
  // The saved value is used as a logical number here, not as a byte offset as in FrameReader.
  return moveToLogical(savedPosition_);
}

}  // namespace Orno
