/*
 * Keeps a set's storages in order and their partitions in one list sorted by begin key. addStorage
 * puts empty storages ahead, so storageForWriting needs only the ends of the list. A partition
 * normally belongs to one storage; once mergePartition has put the set in the merged state, the
 * last one belongs to the set itself (null storage) and can hold banks of several storages.
 * removeStorage takes the leaving storage's banks out again and tries to end that state.
 */
#include "orno/storage_set.h"

#include "orno/bank_pool.h"
#include "orno/exception.h"
#include "orno/storage.h"

namespace Orno {

// ---- StorageSet ------------------------------------------------------------

namespace {

RecordKey lastPartitionBegin(const Storage* storage) {
  return storage->partitionTail ? storage->partitionTail->keyRange().begin : RecordKey();
}

}  // namespace

StorageSet::~StorageSet() {
  close();
  storages_.clear();
  partitions_.clear();
}

void StorageSet::open() {
  open_ = true;
  merged_ = false;
}

void StorageSet::close() {
  open_ = false;
  merged_ = false;
}

void StorageSet::addStorage(Storage* storage) {
  if (storage->storageSet) throw Exception("StorageSet::addStorage", "storage already in a set");
  // Empty storages sort by number: with empty 1 and 3 ahead of a recorded one, empty 2 walks back
  // past the recorded one and 3 and lands behind 1.
  Storage* after = storages_.tail;
  if (storage->isEmpty()) {
    while (after && !(after->isEmpty() && after->storageNumber <= storage->storageNumber)) after = after->setPrev;
  } else {
    // A storage that holds banks but no partition orders after every
    // storage with partitions (its begin is an invalid key).
    const RecordKey begin = lastPartitionBegin(storage);
    while (after && after->partitionTail && begin.less(lastPartitionBegin(after))) after = after->setPrev;
  }
  storages_.insertAfter(after, storage);
  storage->joinSet(this);
}

void StorageSet::removeStorage(Storage* storage) {
  if (storage->storageSet != this) return;
  storage->leaveSet();
  if (merged_) {
    for (Partition* p = partitions_.head; p;) {
      Partition* next = p->poolNext;
      if (!p->storage) {
        for (std::uint32_t i = 0; i < storage->header.bankCount; ++i) {
          Bank* bank = storage->banks[i];
          if (bank && bank->recordType != recordFree && bank->recordType != recordStorageInfo) p->removeBank(bank);
        }
        if (p->isEmpty()) {
          partitions_.unlink(p);
          if (g_bankPool) g_bankPool->releasePartition(p);
        }
      }
      p = next;
    }
  }
  storages_.unlink(storage);
  storage->setPrev = storage->setNext = nullptr;
  // Runs after the unlink so that the leaving storage no longer counts among those with
  // recordings.
  setMerged(false);
}

Storage* StorageSet::storageForWriting() const {
  if (!storages_.tail) return nullptr;
  // Given that order, an empty tail means no storage holds recordings, so writing starts at the
  // lowest number.
  return storages_.tail->isEmpty() ? storages_.head : storages_.tail;
}

void StorageSet::insertPartition(Partition* partition) {
  const RecordKey begin = partition->keyRange().begin;
  // Searched from the tail, so a partition with an equal begin key goes behind those already
  // listed.
  Partition* after = partitions_.tail;
  while (after && begin.less(after->keyRange().begin)) after = after->poolPrev;
  partitions_.insertAfter(after, partition);
}

void StorageSet::removePartition(Partition* partition) {
  if (partitions_.contains(partition)) partitions_.unlink(partition);
}

bool StorageSet::hasPartitionStartingAt(const Partition* partition) const {
  for (const Partition* p = partitions_.head; p; p = p->poolNext)
    if (p->key.equals(partition->key)) return true;
  return false;
}

void StorageSet::storageGrew(Partition* partition) {
  insertPartition(partition);
  Storage* storage = partition->storage;
  // The storage that grew last moves to the tail, where storageForWriting picks it next.
  if (storage && storages_.contains(storage) && storages_.tail != storage) {
    storages_.unlink(storage);
    storages_.pushBack(storage);
  }
}

void StorageSet::moveBanks(Partition& from, Partition& to) {
  for (std::uint8_t type = 2; type <= lastRecordType; ++type) {
    BankList& list = from.bankList(type);
    for (Bank* bank = list.head; bank;) {
      // Saved first because addBank puts the bank into another list; clear() then drops the old
      // list's stale ends.
      Bank* next = bank->next;
      to.addBank(bank);
      bank = next;
    }
    list.clear();
  }
}

Partition* StorageSet::makeSetOwned(Partition* partition) {
  // Allocated before anything is changed, so an exhausted pool leaves the partition as it was.
  Partition* owned = g_bankPool ? g_bankPool->allocPartition() : nullptr;
  if (!owned) throw Exception("StorageSet::makeSetOwned", "partition pool exhausted");
  owned->setKey(partition->key);
  moveBanks(*partition, *owned);
  if (partition->storage) partition->storage->removePartition(partition);
  removePartition(partition);
  g_bankPool->releasePartition(partition);
  owned->setStorage(nullptr);
  insertPartition(owned);
  return owned;
}

void StorageSet::mergePartition(Partition* partition) {
  Partition* target = partitions_.head;
  while (target && !target->key.equals(partition->key)) target = target->poolNext;
  if (!target) return;
  if (!merged_) {
    // Must come before setMerged, which converts the tail itself: if target were that tail, it
    // would be released there and this pointer left stale.
    if (target->storage) target = makeSetOwned(target);
    setMerged(true);
  }
  moveBanks(*partition, *target);
}

void StorageSet::setMerged(bool on) {
  if (on == merged_) return;
  if (on) {
    merged_ = true;
    if (partitions_.tail && partitions_.tail->storage) makeSetOwned(partitions_.tail);
    return;
  }
  std::uint32_t withRecordings = 0;
  for (const Storage* s = storages_.head; s; s = s->setNext)
    if (!s->isEmpty()) ++withRecordings;
  // While two or more storages hold recordings, the last partition may mix their banks, so the set
  // stays merged.
  if (withRecordings > 1) return;
  Partition* last = partitions_.tail;
  if (last && !last->storage && !last->isEmpty()) {
    Storage* owner = nullptr;
    for (std::uint8_t type = 2; type <= lastRecordType && !owner; ++type)
      if (Bank* bank = last->bankList(type).head) owner = bank->owner;
    if (owner) {
      last->setStorage(owner);
      owner->insertPartition(last);
    }
  }
  merged_ = false;
}

}  // namespace Orno
