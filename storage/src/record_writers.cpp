/*
 * Appends frame, text-in, event log and clip records to banks. A record goes to the data file
 * first and its header or slot entry to the index after that; only when both succeed do the bank's
 * used ends and last key move, and those ends decide where the next record goes. The first record
 * gives a free bank its type and first key and enters it into the partition. Clips differ: their
 * data area is split into equal slots, each collecting the records of one bank number, and the
 * slot table is kept in memory and written back by sync. A writer must be hung on to a bank before
 * it writes.
 */
#include "orno/record_writers.h"

#include <cstring>

#include "le_fields.h"
#include "orno/bank.h"
#include "orno/file_handle.h"
#include "orno/storage.h"
#include "orno/stream.h"

namespace Orno {

namespace {

void putRange(std::uint8_t* out, const RecordKeyRange& range) {
  MemoryStream stream(out, RecordKeyRange::storedSize);
  range.begin.serialize(stream);
  range.end.serialize(stream);
}
bool getRange(const std::uint8_t* in, RecordKeyRange& range) {
  // The stream works on a copy, so the caller's const bytes are never handed to it.
  std::uint8_t copy[RecordKeyRange::storedSize];
  std::memcpy(copy, in, sizeof copy);
  MemoryStream stream(copy, sizeof copy);
  return range.begin.deserialize(stream) && range.end.deserialize(stream);
}

// A bank without an owner has nowhere to put its info, which counts as failure.
bool syncBank(Bank* bank) { return bank->owner && bank->owner->syncInfo(bank); }

// The first record of a bank enters it into the writer's partition; an
// empty partition starts at `partitionStart` and joins its storage.
void enterPartition(Partition* partition, Bank* bank, const RecordKey& partitionStart) {
  if (!partition) return;
  // Order matters here: the partition gets its key and its first bank before the storage learns of
  // it.
  if (partition->isEmpty()) {
    partition->setKey(partitionStart);
    partition->addBank(bank);
    partition->registerWithStorage();
  } else {
    partition->addBank(bank);
  }
}

// After a failed record the handles go back to the end of the last complete
// record, so that the next record neither follows a torn one nor gets an
// index entry after a stray one.
void rewind(const Bank* bank, PFileHandle& index, PFileHandle& data) {
  index.seek(PFileHandle::fromStart, bank->indexUsed);
  data.seek(PFileHandle::fromStart, bank->dataUsed);
}

void markCamera(Bank* bank, std::uint8_t camera) {
  // The check also keeps the shift within the mask; camera 3 sets the value 8.
  if (camera < cameraCount) bank->cameraMask |= std::uint32_t{1} << camera;
}

bool openPair(Bank* bank, std::uint8_t type, PFileHandle& index, std::uint32_t indexMode, PFileHandle& data,
              std::uint32_t dataMode) {
  if (!bank->openIndexFile(type, index, indexMode)) return false;
  if (!bank->openDataFile(type, data, dataMode)) {
    // The index is closed again so that a failed open leaves neither file open.
    index.close();
    return false;
  }
  return true;
}

}  // namespace

// ---- frames ----

bool FrameWriter::hangOnAt(Partition* partition, Bank* bank) {
  if (!BankWriter::hangOnAt(partition, bank)) return false;
  // New records follow the last complete one, wherever the files physically end.
  index_.seek(PFileHandle::fromStart, bank->indexUsed);
  data_.seek(PFileHandle::fromStart, bank->dataUsed);
  restart();
  return true;
}

bool FrameWriter::openFiles(Bank* bank) {
  return openPair(bank, recordType_, index_, writerFileMode, data_, writerFileMode);
}

void FrameWriter::closeFiles() {
  index_.close();
  data_.close();
}

void FrameWriter::fingerprint(FrameRecord& record) { next(record.payload, record.payloadSize, record.fingerprint); }

bool FrameWriterForTimeLapse::hasRoom(const FrameRecord& record) {
  // Strictly less: a record that would fill the file to its last byte is refused, so 100 bytes at
  // position 900 do not go into a file of 1000. The header and the record must both fit, as
  // write() does not ask again.
  return std::uint64_t{index_.position()} + FrameHeader::storedSize < index_.size() &&
         data_.position() + record.storedSize() < data_.size();
}

bool FrameWriterForTimeLapse::write(FrameRecord& record, int) {
  const bool fresh = bank_->recordType == recordFree;
  if (fresh) {
    index_.seek(PFileHandle::fromStart, bank_->indexUsed);
    data_.seek(PFileHandle::fromStart, bank_->dataUsed);
  }
  // The position must be taken before writing, since the header copied to the index carries it as
  // the way back to the data.
  record.dataPosition = data_.position();
  // The fingerprint is part of the record and has to be filled in before the record goes out.
  if (record.flags & FrameHeader::flagFingerprint) fingerprint(record);
  const bool online = bank_->owner && bank_->owner->online;

  if (!record.writeTo(data_)) {
    bank_->markError(bankDataError);
    if (online) {
      // The header still goes to the index file, but indexUsed does not move and rewind() steps
      // back over it, so the next record takes its place.
      static_cast<const FrameHeader&>(record).writeTo(index_);
      syncBank(bank_);
    }
    rewind(bank_, index_, data_);
    return false;
  }
  // The cast writes the header part alone; the payload stays in the data file.
  if (!static_cast<const FrameHeader&>(record).writeTo(index_)) {
    bank_->markError(bankIndexError);
    if (online) syncBank(bank_);
    rewind(bank_, index_, data_);
    return false;
  }

  // From here on the record counts. Until now a failure left the bank's keys and used ends
  // untouched, which is what rewind() relies on.
  bank_->lastKey = record.key;
  bank_->indexUsed = index_.position();
  bank_->dataUsed = data_.position();
  if (fresh) {
    bank_->recordType = recordType_;
    bank_->firstKey = record.key;
    enterPartition(partition_, bank_, record.key);
    // Marked before the sync, so that the info stored for a new bank already names its first
    // camera.
    markCamera(bank_, record.kind == FrameHeader::kindText ? record.textCamera : record.camera);
    // Only the first record syncs the bank info at once; for later ones it waits for sync(true).
    syncBank(bank_);
  }
  if (record.kind != FrameHeader::kindText) markCamera(bank_, record.camera);
  return true;
}

bool FrameWriterForTimeLapse::sync(bool updateInfo) {
  const bool online = bank_->owner && bank_->owner->online;
  bool ok = true;
  if (!data_.flush()) {
    bank_->markError(bankDataError);
    // Offline the first failure ends the sync; online the remaining steps still run and the result
    // is false.
    if (!online) return false;
    ok = false;
  }
  if (!index_.flush()) {
    bank_->markError(bankIndexError);
    if (!online) return false;
    ok = false;
  }
  // The info goes last, after the data and index it describes have been flushed.
  if (updateInfo && !syncBank(bank_)) ok = false;
  return ok;
}

// ---- text-in ----

bool TextInWriter::hangOnAt(Partition* partition, Bank* bank) {
  if (!BankWriter::hangOnAt(partition, bank)) return false;
  index_.seek(PFileHandle::fromStart, bank->indexUsed);
  data_.seek(PFileHandle::fromStart, bank->dataUsed);
  return true;
}

bool TextInWriter::openFiles(Bank* bank) {
  return openPair(bank, recordTextIn, index_, writerFileMode, data_, writerFileMode);
}

void TextInWriter::closeFiles() {
  index_.close();
  data_.close();
}

bool TextInWriter::write(TextInRecord& record) {
  record.dataPosition = data_.position();
  const bool dataOk = record.writeTo(data_);
  if (!dataOk) bank_->markError(bankDataError);
  // The index is written even when the data failed, but a failure of either sends both handles
  // back, so no half record is counted.
  const bool indexOk = static_cast<const TextInHeader&>(record).writeTo(index_);
  // When both writes fail, the bank is marked for the data error alone.
  if (dataOk && !indexOk) bank_->markError(bankIndexError);
  if (!dataOk || !indexOk) {
    syncBank(bank_);
    rewind(bank_, index_, data_);
    return false;
  }
  bank_->lastKey = record.key;
  bank_->indexUsed = index_.position();
  bank_->dataUsed = data_.position();
  // Unlike the time-lapse writer, this one does not sync the info for a first record itself; that
  // is left to sync(true).
  if (bank_->recordType == recordFree) {
    bank_->recordType = recordTextIn;
    bank_->firstKey = record.key;
    enterPartition(partition_, bank_, record.key);
  }
  return true;
}

bool TextInWriter::sync(bool updateInfo) {
  bool ok = true;
  if (!data_.flush()) {
    bank_->markError(bankDataError);
    ok = false;
  }
  if (!index_.flush()) {
    bank_->markError(bankIndexError);
    ok = false;
  }
  if (updateInfo && !syncBank(bank_)) ok = false;
  return ok;
}

// ---- event log ----

bool EventLogWriter::hangOnAt(Partition* partition, Bank* bank) {
  // The event log has a data file and no index, so a single handle is placed.
  if (!BankWriter::hangOnAt(partition, bank)) return false;
  data_.seek(PFileHandle::fromStart, bank->dataUsed);
  return true;
}

bool EventLogWriter::openFiles(Bank* bank) { return bank->openDataFile(recordEventLog, data_, writerFileMode); }

void EventLogWriter::closeFiles() { data_.close(); }

bool EventLogWriter::sync(bool updateInfo) {
  bool ok = true;
  if (!data_.flush()) {
    // Offline the failure is reported through the result alone, and the bank is not marked.
    if (!(bank_->owner && bank_->owner->online)) return false;
    bank_->markError(bankDataError);
    ok = false;
  }
  if (updateInfo && !syncBank(bank_)) ok = false;
  return ok;
}

// ---- clips ----

void ClipRecord::serialize(std::uint8_t* out) const {
  // Zeroing first gives any byte not set below a fixed value on disk.
  std::memset(out, 0, storedSize);
  putRange(out, range);
  out[24] = camera;
  out[25] = recordType;
  le_put16(out + 26, bankNumber);
}

bool ClipRecord::deserialize(const std::uint8_t* in) {
  if (!getRange(in, range)) return false;
  camera = in[24];
  recordType = in[25];
  bankNumber = le_get16(in + 26);
  return true;
}

// The range takes 24 bytes, from 6 to 29, so the three positions follow at 30, 34 and 38. The
// dirty flag belongs to memory and is not stored.
void ClipSlot::serialize(std::uint8_t* out) const {
  std::memset(out, 0, storedSize);
  le_put16(out, static_cast<std::uint16_t>(number));
  out[2] = inUse;
  out[3] = recordType;
  le_put16(out + 4, bankNumber);
  putRange(out + 6, range);
  le_put32(out + 30, start);
  le_put32(out + 34, writePosition);
  le_put32(out + 38, size);
  out[42] = lastCamera;
}

bool ClipSlot::deserialize(const std::uint8_t* in) {
  // The cast back restores the sign: -1 is stored as 65535 and read as -1 again.
  number = static_cast<std::int16_t>(le_get16(in));
  inUse = in[2];
  recordType = in[3];
  bankNumber = le_get16(in + 4);
  if (!getRange(in + 6, range)) return false;
  start = le_get32(in + 30);
  writePosition = le_get32(in + 34);
  size = le_get32(in + 38);
  lastCamera = in[42];
  return true;
}

ClipWriter::ClipWriter() {
  recordType_ = recordClip;
  // -1 means that no slot has been used for the type yet; 0 would name a real slot.
  for (int& entry : lastSlot_) entry = -1;
}

int ClipWriter::lastSlotIndex(std::uint8_t recordType) {
  return isFrameType(recordType) ? recordType - recordTimeLapse : -1;
}

bool ClipWriter::openFiles(Bank* bank) {
  // The slot index is read back and rewritten in place, so it has a file mode of its own.
  return openPair(bank, recordClip, index_, clipIndexFileMode, data_, writerFileMode);
}

void ClipWriter::closeFiles() {
  index_.close();
  data_.close();
}

bool ClipWriter::hangOnAt(Partition* partition, Bank* bank) {
  if (!BankWriter::hangOnAt(partition, bank)) return false;
  const std::uint32_t s3 = sizes_[2];
  const std::uint32_t s4 = sizes_[3];
  // Cleared before the checks, because the failure paths call hangOff(), whose sync must then find
  // nothing to write.
  dirty_ = false;
  // The slot table holds 60 slots; a storage with more slot areas than that
  // uses the first 60.
  const std::uint32_t areas = s4 ? s3 / s4 : 0;
  capacity_ = static_cast<int>(areas < slotLimit ? areas : slotLimit);
  count_ = 0;
  for (int i = 0; i < capacity_; ++i) {
    ClipSlot& s = slots_[i];
    s = ClipSlot();
    s.number = static_cast<std::int16_t>(i);
    // Slot i owns the bytes from i * s4 up to the next slot; with s4 = 4096, slot 2 starts at
    // 8192.
    s.start = s.writePosition = static_cast<std::uint32_t>(i) * s4;
    s.size = s4;
  }
  if (bank->recordType != recordFree) {
    const std::uint32_t used = bank->indexUsed / ClipSlot::storedSize;
    // Index and data must tell the same count: three slot entries need a dataUsed of exactly 3 *
    // s4. The test for s4 == 0 stands before the divisions it protects.
    if (bank->indexUsed % ClipSlot::storedSize != 0 || s4 == 0 || bank->dataUsed % s4 != 0 ||
        bank->dataUsed / s4 != used || used > static_cast<std::uint32_t>(capacity_)) {
      hangOff();
      return false;
    }
    count_ = static_cast<int>(used);
  }
  for (int i = 0; i < count_; ++i) {
    std::uint8_t entry[ClipSlot::storedSize];
    // Each entry is read into a temporary and enters the table only after it passes the checks.
    ClipSlot loaded;
    if (!index_.seek(PFileHandle::fromStart, static_cast<std::uint32_t>(i) * ClipSlot::storedSize) ||
        !index_.read(entry, sizeof entry) || !loaded.deserialize(entry)) {
      bank->markError(bankIndexError);
      syncBank(bank);
      count_ = 0;
      hangOff();
      return false;
    }
    const std::uint32_t start = static_cast<std::uint32_t>(i) * s4;
    // Number, start and size must agree with the slot's place and the storage's present sizes; a
    // table laid out for other sizes is refused.
    if (loaded.inUse == 0 || loaded.number != i || loaded.size != s4 || loaded.start != start ||
        loaded.writePosition >= start + s4 || !isFrameType(loaded.recordType)) {
      count_ = 0;
      hangOff();
      return false;
    }
    slots_[i] = loaded;
  }
  dirty_ = false;
  return true;
}

void ClipWriter::hangOff() {
  // Changed slots exist only in memory until sync, so they are written out before the bank is let
  // go.
  if (hungOn_ && bank_ && bank_->owner && bank_->owner->online) sync(true);
  BankWriter::hangOff();
}

// Returns a slot in use, count_ to ask for a new slot, or -1 when none is free. The slot last used
// for the record's type is tried first, and the table is searched only when that slot belongs to
// another bank number.
int ClipWriter::findSlot(const ClipRecord& record) const {
  const int entry = lastSlotIndex(record.recordType);
  const auto hasRoom = [](const ClipSlot& s) {
    // The sums are 64 bits wide, so a slot near the top of the 32-bit range does not wrap.
    return std::uint64_t{s.writePosition} + ClipRecord::storedSize <= std::uint64_t{s.start} + s.size;
  };
  if (entry >= 0) {
    const int last = lastSlot_[entry];
    if (last >= 0 && last < count_ && slots_[last].inUse && slots_[last].bankNumber == record.bankNumber) {
      if (hasRoom(slots_[last])) return last;
      return count_ < capacity_ ? count_ : -1;
    }
  }
  for (int i = 0; i < count_; ++i)
    if (slots_[i].bankNumber == record.bankNumber) {
      if (hasRoom(slots_[i])) return i;
      break;
    }
  return count_ < capacity_ ? count_ : -1;
}

bool ClipWriter::write(const ClipRecord& record) {
  const int index = findSlot(record);
  if (index < 0) return false;  // every slot is taken: nothing is written
  ClipSlot& slot = slots_[index];
  const bool fresh = index == count_;
  if (!fresh) {
    // A clip already covered is accepted without writing. If the slot ends at 14:10 with camera 2,
    // another record ending at 14:10 is skipped for camera 2 but written for camera 3.
    if (slot.range.end.greater(record.range.end) ||
        (slot.range.end.equals(record.range.end) && slot.lastCamera == record.camera))
      return true;
  }
  const bool online = bank_->owner && bank_->owner->online;
  std::uint8_t bytes[ClipRecord::storedSize];
  record.serialize(bytes);
  // The seek is needed each time because successive records may belong to different slots.
  if (!data_.seek(PFileHandle::fromStart, slot.writePosition) || !data_.write(bytes, sizeof bytes, true)) {
    if (online) {
      bank_->markError(bankDataError);
      syncBank(bank_);
    }
    return false;
  }
  // Kept so that a failed index write can undo the changes to a new slot.
  const ClipSlot before = slot;
  slot.writePosition += ClipRecord::storedSize;
  slot.range.end = record.range.end;
  slot.lastCamera = record.camera;
  slot.dirty = true;
  const std::uint32_t indexBefore = bank_->indexUsed;
  if (fresh) {
    slot.range.begin = record.range.begin;
    slot.bankNumber = record.bankNumber;
    slot.recordType = record.recordType;
    slot.inUse = 1;
    std::uint8_t entry[ClipSlot::storedSize];
    slot.serialize(entry);
    // A new slot enters the index file at once; later changes to it only set the dirty flag and
    // wait for sync.
    if (!index_.seek(PFileHandle::fromStart, indexBefore) || !index_.write(entry, sizeof entry, true)) {
      // The slot stays free, as clip.idx still describes it.
      slot = before;
      if (online) {
        bank_->markError(bankIndexError);
        syncBank(bank_);
      }
      return false;
    }
  }
  dirty_ = true;
  if (slot.range.begin.greater(record.range.begin)) slot.range.begin = record.range.begin;
  if (bank_->recordType == recordFree) {
    bank_->recordType = recordClip;
    bank_->firstKey = record.range.begin;
    // The partition starts at the end of the clip's range, while the bank's first key is its
    // beginning.
    enterPartition(partition_, bank_, record.range.end);
  }
  if (bank_->firstKey.greater(record.range.begin)) bank_->firstKey = record.range.begin;
  bank_->lastKey = record.range.end;
  if (fresh) {
    bank_->indexUsed = indexBefore + ClipSlot::storedSize;
    // The whole slot is counted as used, not just this record, because hangOnAt expects dataUsed
    // to be a multiple of the slot size.
    bank_->dataUsed += sizes_[3];
    // count_ still leaves out the new slot here, and its entry is already written; this sync saves
    // older changed slots and the bank's new ends.
    sync(true);
    ++count_;
  }
  const int entry = lastSlotIndex(record.recordType);
  if (entry >= 0) lastSlot_[entry] = index;
  return true;
}

bool ClipWriter::sync(bool updateInfo) {
  if (!dirty_) return true;
  const bool online = bank_->owner && bank_->owner->online;
  bool ok = true;
  for (int i = 0; i < count_; ++i) {
    ClipSlot& slot = slots_[i];
    if (!slot.dirty) continue;
    if (!index_.seek(PFileHandle::fromStart, static_cast<std::uint32_t>(i) * ClipSlot::storedSize)) {
      if (!online) return false;
      bank_->markError(bankIndexError);
      syncBank(bank_);
      ok = false;
      break;
    }
    std::uint8_t entry[ClipSlot::storedSize];
    slot.serialize(entry);
    // Written over the old entry, without append, since the slot already has its place in the
    // index.
    if (!index_.write(entry, sizeof entry, false)) {
      if (!online) return false;
      ok = false;
      break;
    }
    // Cleared slot by slot, so after a failure the next sync repeats only those not yet written.
    slot.dirty = false;
  }
  if (!data_.flush()) {
    if (!online) return false;
    bank_->markError(bankDataError);
    ok = false;
  }
  if (!index_.flush()) {
    if (!online) return false;
    bank_->markError(bankIndexError);
    ok = false;
  }
  if (updateInfo && !syncBank(bank_)) ok = false;
  // After any failure the flag stays set, so that the next call does not return early.
  if (ok) dirty_ = false;
  return ok;
}

}  // namespace Orno
