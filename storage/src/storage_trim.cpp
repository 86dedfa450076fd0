// Cutting a storage, a partition or a bank at a key.
#include "orno/bank.h"
#include "orno/bank_pool.h"
#include "orno/frame_reader.h"
#include "orno/rec_time_reader.h"
#include "orno/storage.h"

namespace Orno {

namespace {

// The storage that keeps a bank of the partition: the partition's, or for
// a set-owned partition the bank's owner.
Storage* keeperOf(const Partition& partition, const Bank* bank) {
  return partition.storage ? partition.storage : bank->owner;
}

void freeFromPartition(Partition& partition, BankList& list, Bank* bank, bool sync) {
  list.unlink(bank);
  bank->reset();
  if (Storage* storage = keeperOf(partition, bank)) {
    storage->freeBank(bank);
    if (sync) storage->syncInfo(bank);
  }
}

// After a cut: a bank left without records is freed, another is stored.
void settleCut(Partition& partition, BankList& list, Bank* bank, bool sync) {
  if (bank->recordType == recordFree) {
    freeFromPartition(partition, list, bank, sync);
    return;
  }
  if (!sync) return;
  if (Storage* storage = keeperOf(partition, bank)) storage->syncInfo(bank);
}

// The frame at or after the key, found by a reader that is hung on; null
// when every frame lies before the key.
const FrameRecord* firstAtOrAfter(FrameReader& reader, const RecordKey& key) {
  const FrameRecord* found = reader.findSpot(key, true);
  const FrameRecord* at = found ? found : reader.current();
  return at->key.isValid() && at->key.greaterOrEqual(key) ? at : nullptr;
}

}  // namespace

// ---- banks -----------------------------------------------------------------

void Bank::trimBefore(const RecordKey& key) {
  if (!isFrameType(recordType)) return;
  if (!isCameraFrameType(recordType)) {
    FrameReader reader;
    if (!reader.hangOn(this)) return;  // files that do not open: the bank stays as it is
    if (const FrameRecord* at = firstAtOrAfter(reader, key)) {
      startPosition = reader.position();
      firstKey = at->key;
    } else {
      reset();
    }
    reader.hangOff();
    return;
  }
  FrameReaderForPreEvent reader;
  // Without its segment table a ring bank cannot be cut: it stays as it is.
  if (!reader.hangOn(this)) return;
  if (const FrameRecord* at = firstAtOrAfter(reader, key)) {
    startPosition = reader.position();
    firstKey = at->key;
    const int i = reader.segmentOf(reader.logicalNumber());
    if (i >= 0) {
      const int count = static_cast<int>(reader.segmentCount());
      PreEventSegment first = reader.segment(i);
      first.start = reader.position();
      for (int j = i; j < count; ++j) writePreEventSegment(this, j - i, j == i ? first : reader.segment(j));
      segmentCount = static_cast<std::uint8_t>(count - i);
    } else {
      segmentCount = 0;
    }
  } else {
    reset();
  }
  reader.hangOff();
}

void Bank::trimAfter(const RecordKey& key) {
  if (recordType == recordRecTime) {
    if (key.less(firstKey)) {
      reset();
    } else if (key.less(lastKey)) {
      RecTimeTrimmer trimmer;
      if (trimmer.hangOn(this, true)) {
        trimmer.trim(key);
        trimmer.hangOff();
      }
    }
    return;
  }
  if (isCameraFrameType(recordType)) {
    // A ring bank ends with the last segment: the segment holding the last
    // frame before the key ends there and later segments are dropped.
    FrameReaderForPreEvent reader;
    if (!reader.hangOn(this)) return;
    if (firstAtOrAfter(reader, key)) {
      const std::uint32_t n = reader.logicalNumber();
      if (n == 0) {
        reset();
      } else if (const FrameRecord* last = reader.moveToPrev()) {
        const int i = reader.segmentOf(n - 1);
        PreEventSegment segment = reader.segment(i);
        segment.end = reader.position();
        writePreEventSegment(this, i, segment);
        segmentCount = static_cast<std::uint8_t>(i + 1);
        lastKey = last->key;
      }
    }
    reader.hangOff();
    return;
  }
  // Frame banks; any other record type is refused by the reader.
  FrameReader reader;
  if (!reader.hangOn(this)) return;
  if (const FrameRecord* at = firstAtOrAfter(reader, key)) {
    const std::uint32_t cut = reader.position();
    const RecordKey cutKey = at->key;
    // The bank's last key becomes that of the last frame it keeps.
    const FrameRecord* last = cut > startPosition ? reader.moveToPrev() : nullptr;
    lastKey = last ? last->key : cutKey;
    indexUsed = cut;
  } else {
    reset();
  }
  reader.hangOff();
}

// ---- partitions ------------------------------------------------------------

void Partition::removeAll(bool sync) {
  for (int type = recordEventLog; type <= lastRecordType; ++type) {
    BankList& list = bankList(static_cast<std::uint8_t>(type));
    while (list.head) freeFromPartition(*this, list, list.head, sync);
  }
}

void Partition::trimBefore(const RecordKey& key, bool sync) {
  for (int type = recordEventLog; type <= lastRecordType; ++type) {
    BankList& list = bankList(static_cast<std::uint8_t>(type));
    while (Bank* bank = list.head) {
      if (bank->firstKey.greaterOrEqual(key)) break;
      if (bank->lastKey.less(key)) {
        freeFromPartition(*this, list, bank, sync);
        continue;
      }
      if (isFrameType(bank->recordType)) {
        bank->trimBefore(key);
        settleCut(*this, list, bank, sync);
      }
      break;
    }
  }
}

void Partition::trimAfter(const RecordKey& key, bool sync) {
  for (int type = recordEventLog; type <= lastRecordType; ++type) {
    BankList& list = bankList(static_cast<std::uint8_t>(type));
    while (Bank* bank = list.tail) {
      if (bank->lastKey.lessOrEqual(key)) break;
      if (bank->firstKey.greater(key)) {
        freeFromPartition(*this, list, bank, sync);
        continue;
      }
      bank->trimAfter(key);
      settleCut(*this, list, bank, sync);
      break;
    }
  }
}

// ---- storages --------------------------------------------------------------

namespace {

// Unlinks the partition from the storage (and from the storage's set, whose
// list shares the pool's links), frees its banks and gives it back to the
// pool.
void dropPartition(Storage& storage, Partition* partition, bool sync) {
  storage.removePartition(partition);
  partition->removeAll(sync);
  if (g_bankPool) g_bankPool->releasePartition(partition);
}

}  // namespace

bool Storage::removeAllPartitions(bool sync) {
  while (Partition* partition = partitionHead) dropPartition(*this, partition, sync);
  partitionTail = nullptr;
  return true;
}

bool Storage::trimBefore(const RecordKey& key, bool sync) {
  while (Partition* partition = partitionHead) {
    const RecordKeyRange range = partition->keyRange();
    if (key.lessOrEqual(range.begin)) break;
    if (range.end.less(key)) {
      dropPartition(*this, partition, sync);
      continue;
    }
    partition->trimBefore(key, sync);
    if (partition->isEmpty()) dropPartition(*this, partition, sync);
    break;
  }
  if (!partitionHead) partitionTail = nullptr;
  return true;
}

bool Storage::trimAfter(const RecordKey& key, bool sync) {
  while (Partition* partition = partitionTail) {
    const RecordKeyRange range = partition->keyRange();
    if (key.greaterOrEqual(range.end)) break;
    if (range.begin.greater(key)) {
      dropPartition(*this, partition, sync);
      continue;
    }
    partition->trimAfter(key, sync);
    if (partition->isEmpty()) dropPartition(*this, partition, sync);
    break;
  }
  if (!partitionTail) partitionHead = nullptr;
  return true;
}

}  // namespace Orno
