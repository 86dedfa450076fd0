/*
 * Keeps the banks of one disk and groups the used ones into partitions, listed by the begin of
 * their key range. Reading back goes in order: loadHeader() gives the bank count, loadBank() fills
 * the table, then buildPartitions() sorts the banks into partitions, free banks and damaged banks.
 * Partitions are shared with the StorageSet that the storage has joined, so changes to the list
 * are passed on to it. Banks and partitions come from g_bankPool and return there in detach().
 */
#include "orno/storage.h"

#include <cstring>

#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/stream.h"
#include "orno/storage_set.h"

namespace Orno {

static_assert(StorageHeader::writtenSize == fieldWidths(StorageHeader::magicSize, 1, 4, 2, 1, 1));
// The 27 bytes behind the written fields belong to the record but are skipped by writeTo().
static_assert(StorageHeader::storedSize == StorageHeader::writtenSize + 27);
static_assert(sizeof StorageHeader::storageMagic == StorageHeader::magicSize);

// ---- StorageHeader ---------------------------------------------------------

bool StorageHeader::writeTo(PFileHandle& handle) const {
  std::uint8_t bytes[writtenSize];
  MemoryStream stream(bytes, writtenSize);
  stream.write(magic, magicSize);
  putU8(stream, kind);
  putU32(stream, infoWord);  // stored before the bank count
  putU16(stream, bankCount);
  putU8(stream, zero1);
  putU8(stream, zero2);
  return handle.write(bytes, writtenSize, false) && handle.seek(PFileHandle::forward, storedSize - writtenSize);
}

// Reads the full record, though only its first part is decoded. The magic is not judged here;
// loadHeader() does that through hasMagic().
bool StorageHeader::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  if (!handle.read(bytes, storedSize)) return false;
  MemoryStream stream(bytes, storedSize);
  stream.read(magic, magicSize);
  getU8(stream, kind);
  getU32(stream, infoWord);
  getU16(stream, bankCount);
  getU8(stream, zero1);
  getU8(stream, zero2);
  return true;
}

bool StorageHeader::hasMagic() const { return std::memcmp(magic, storageMagic, magicSize) == 0; }

// ---- Storage ---------------------------------------------------------------

Storage::Storage() = default;

Storage::~Storage() = default;

// Links the storage and the disk without reading anything. A null disk is refused before any state
// changes.
bool Storage::attach(FjordDisk* disk_) {
  if (!disk_) return false;
  attached = true;
  disk = disk_;
  disk_->setSizeDeterminer(this);
  return true;
}

void Storage::detach() {
  // Partitions still listed in a set share their links with the pool's
  // free list: the set lets go of them first.
  if (storageSet) storageSet->removeStorage(this);
  attached = false;
  disk = nullptr;
  // Points to a bank that is also in the table, so it is only dropped here; the loop over banks
  // releases it.
  infoBank = nullptr;
  header.magic[0] = 0;
  header.kind = 0;
  header.infoWord = 0;
  header.bankCount = 0;
  header.zero1 = 0;
  info.clear();
  for (Partition* p = partitionHead; p;) {
    // Read before the release, because the pool reuses the partition's links.
    Partition* next = p->next;
    if (g_bankPool) g_bankPool->releasePartition(p);
    p = next;
  }
  partitionHead = partitionTail = nullptr;
  for (Bank*& bank : banks) {
    if (!bank) continue;
    if (g_bankPool) g_bankPool->releaseBank(bank);
    bank = nullptr;
  }
  freeBanks.clear();
  damagedBanks.clear();
}

bool Storage::allocBanks(Bank** out, std::uint32_t count, std::uint32_t, std::uint32_t) {
  // All or nothing: when too few banks are free, none is taken and out stays untouched. Freed
  // banks join at the back and are taken from the front, so the one free longest is used first.
  if (freeBanks.count < count) return false;
  for (std::uint32_t i = 0; i < count; ++i) out[i] = freeBanks.popFront();
  return true;
}

bool Storage::buildPartitions() {
  bool result = true;
  for (std::uint32_t i = 0; i < header.bankCount && result; ++i) {
    Bank* bank = banks[i];
    if (!bank) throw Exception("Storage::buildPartitions", "bank missing", nullptr, nullptr, static_cast<std::int32_t>(i));
    // The info bank goes into neither list, which isEmpty() relies on.
    if (bank->recordType == recordStorageInfo) continue;
    // freeBank() picks the list by the flags, so a bank with error bits counts as damaged even
    // when it holds records.
    if (bank->recordType == recordFree || bank->flags != 0) {
      freeBank(bank);
      continue;
    }
    // Without a valid partition key the bank cannot be assigned to any partition, so it is reset
    // and made free.
    if (!bank->partitionKey.isValid()) {
      bank->reset();
      freeBank(bank);
      continue;
    }
    if (Partition* partition = findPartition(bank->partitionKey)) {
      partition->addBank(bank);
      continue;
    }
    Partition* partition = g_bankPool ? g_bankPool->allocPartition() : nullptr;
    if (!partition) {
      // The banks not yet visited stay unsorted, but the partitions built so far are still put in
      // order below.
      result = false;
      break;
    }
    partition->setStorage(this);
    partition->setKey(bank->partitionKey);
    partition->addBank(bank);
    insertPartition(partition);
  }
  // A partition's begin can move earlier as later banks join it: place every
  // partition again by its final key range, so the list is in time order.
  Partition* p = partitionHead;
  partitionHead = partitionTail = nullptr;
  while (p) {
    // insertPartition() overwrites the links, so the old successor is fetched first.
    Partition* next = p->next;
    insertPartition(p);
    p = next;
  }
  return result;
}

Partition* Storage::findPartition(const RecordKey& key) {
  for (Partition* p = partitionHead; p; p = p->next)
    if (p->key.equals(key)) return p;
  return nullptr;
}

void Storage::insertPartition(Partition* partition) {
  const RecordKey begin = partition->keyRange().begin;
  // The search starts at the tail, so the latest partition finds its place at once. With begins
  // 10, 20 and 30, a new 20 goes behind the old 20, as only a strictly later begin is passed over.
  // A begin that changes afterwards does not move its partition.
  Partition* after = partitionTail;
  while (after && begin.less(after->keyRange().begin)) after = after->prev;
  partition->prev = after;
  partition->next = after ? after->next : partitionHead;
  if (partition->next)
    partition->next->prev = partition;
  else
    partitionTail = partition;
  if (after)
    after->next = partition;
  else
    partitionHead = partition;
}

// The 1 stands for the info bank. With 100 banks, 97 free and 2 damaged mean an empty storage.
bool Storage::isEmpty() const { return freeBanks.count + damagedBanks.count + 1 == header.bankCount; }

void Storage::freeBank(Bank* bank) {
  if (bank->flags != 0)
    damagedBanks.pushBack(bank);
  else
    freeBanks.pushBack(bank);
}

bool Storage::holdsPartition(const Partition* partition) const {
  for (const Partition* p = partitionHead; p; p = p->next)
    if (p == partition) return true;
  return false;
}

void Storage::addPartition(Partition* partition) {
  insertPartition(partition);
  if (storageSet) storageSet->storageGrew(partition);
}

void Storage::removePartition(Partition* partition) {
  // The links of an unlisted partition mean nothing here, and following them would damage the
  // list. RecordingWriter passes such a partition when a section ends without a record.
  if (!holdsPartition(partition)) return;
  if (partitionHead == partition) {
    partitionHead = partition->next;
    if (partitionHead) partitionHead->prev = nullptr;
  } else {
    // Not the head, so prev cannot be null; the same holds for next in the tail case below.
    partition->prev->next = partition->next;
  }
  if (partitionTail == partition) {
    partitionTail = partition->prev;
    if (partitionTail) partitionTail->next = nullptr;
  } else {
    partition->next->prev = partition->prev;
  }
  if (storageSet) storageSet->removePartition(partition);
}

// The set must not be null. Where it already has a partition with the same start, that one takes
// over the contents and this storage's partition goes back to the pool.
void Storage::joinSet(StorageSet* set) {
  storageSet = set;
  for (Partition* p = partitionHead; p;) {
    // Taken first, since a merged partition is released before the loop moves on.
    Partition* next = p->next;
    if (set->hasPartitionStartingAt(p)) {
      set->mergePartition(p);
      removePartition(p);
      if (g_bankPool) g_bankPool->releasePartition(p);
    } else {
      set->insertPartition(p);
    }
    p = next;
  }
}

void Storage::leaveSet() {
  // The partitions stay in this storage's own list; only the set lets go of them.
  if (storageSet)
    for (Partition* p = partitionHead; p; p = p->next) storageSet->removePartition(p);
  storageSet = nullptr;
}

// ---- reading a storage back ------------------------------------------------

namespace {

const char* fileNameOf(const PFileHandle& handle) { return handle.file() ? handle.file()->name() : ""; }

}  // namespace

void Storage::loadHeader(PFileHandle& handle) {
  StorageHeader stored;
  // Noted before the read moves the handle, so the error reports where the record starts.
  const std::uint32_t at = handle.position();
  if (!stored.readFrom(handle))
    throw FileIoError("Storage::loadHeader", "read", fileNameOf(handle), disk ? disk->name() : nullptr,
                      static_cast<std::int32_t>(handle.lastError()), static_cast<std::int32_t>(at));
  if (!stored.hasMagic()) throw Exception("Storage::loadHeader", "no storage magic");
  // Keeps later indexes inside the bank table. The header is replaced only after this check, so a
  // bad record leaves the old one.
  if (stored.bankCount == 0 || stored.bankCount > bankTableSize)
    throw Exception("Storage::loadHeader", "bank count", nullptr, nullptr, stored.bankCount);
  header = stored;
}

// Compares the counts in a bank record with its files, so that later reads do not run past their
// ends.
void Storage::checkCounts(const Bank& bank) {
  const auto number = static_cast<std::int32_t>(bank.number);
  if (bank.startPosition > bank.indexUsed)
    throw Exception("Storage::loadBank", "start past index used", nullptr, nullptr, number,
                    static_cast<std::int32_t>(bank.startPosition));
  struct File {
    bool (Storage::*open)(std::uint8_t, PFileHandle&, std::uint16_t, std::uint32_t);
    std::uint32_t used;
    const char* what;
  } files[] = {{&Storage::openIndexFile, bank.indexUsed, "index"}, {&Storage::openDataFile, bank.dataUsed, "data"}};
  for (const File& file : files) {
    PFileHandle handle;
    if (!(this->*file.open)(bank.recordType, handle, bank.number, PFileHandle::modeRead)) {
      // A failed open without an error code means that the file does not exist, which is fine only
      // for a count of 0.
      if (handle.lastError() != PFileHandle::errorNone)
        throw FileIoError("Storage::loadBank", "open", file.what, disk ? disk->name() : nullptr,
                          static_cast<std::int32_t>(handle.lastError()), 0);
      if (file.used != 0)
        throw Exception("Storage::loadBank", "count of a missing file", file.what, nullptr, number,
                        static_cast<std::int32_t>(file.used));
      continue;
    }
    // A count equal to the file size passes; one more throws.
    if (file.used > handle.size())
      throw Exception("Storage::loadBank", "count past the file", file.what, nullptr, number,
                      static_cast<std::int32_t>(file.used));
  }
}

void Storage::loadBank(std::uint16_t number, PFileHandle& handle) {
  // Needs the header loaded first, as its bank count is the bound.
  if (number >= header.bankCount)
    throw Exception("Storage::loadBank", "bank number", nullptr, nullptr, number, header.bankCount);
  if (banks[number]) throw Exception("Storage::loadBank", "bank loaded twice", nullptr, nullptr, number);
  // Checked in a local copy, so that a throw costs no bank from the pool and leaves the table
  // unchanged.
  Bank stored;
  const std::uint32_t at = handle.position();
  if (!stored.readRecord(handle))
    throw FileIoError("Storage::loadBank", "read", fileNameOf(handle), disk ? disk->name() : nullptr,
                      static_cast<std::int32_t>(handle.lastError()), static_cast<std::int32_t>(at));
  if (stored.recordType > lastRecordType)
    throw Exception("Storage::loadBank", "record type", nullptr, nullptr, number, stored.recordType);
  if (stored.flags & ~bankErrorBits)
    throw Exception("Storage::loadBank", "error bits", nullptr, nullptr, number, stored.flags);
  if (stored.recordType == recordStorageInfo && infoBank)
    throw Exception("Storage::loadBank", "second info bank", nullptr, nullptr, number);
  // Comes before checkCounts(), which opens the files by the bank's number.
  stored.init(this, number);
  checkCounts(stored);
  Bank* bank = g_bankPool ? g_bankPool->allocBank() : nullptr;
  if (!bank) throw Exception("Storage::loadBank", "bank pool exhausted", nullptr, nullptr, number);
  *bank = stored;
  // The copy overwrote these members too; the bank must start with no writer and on no list.
  bank->writer = nullptr;
  bank->prev = bank->next = nullptr;
  banks[number] = bank;
  if (bank->recordType == recordStorageInfo) infoBank = bank;
}

}  // namespace Orno
