// A storage set joins storages into one recording: the storages ordered by
// their newest recordings, and all their partitions in one time-ordered
// list. Partitions of different storages that share a partition key are
// merged into one partition that the set owns (storage null).
#pragma once

#include <cstdint>

#include "orno/bank.h"
#include "orno/intrusive_list.h"
#include "orno/storage.h"

namespace Orno {

// The storages of a set, through their set links.
using StorageList = LinkedList<Storage, &Storage::setPrev, &Storage::setNext>;

class StorageSet {
 public:
  StorageSet() = default;
  // Closes the set and forgets its members without touching them.
  ~StorageSet();
  StorageSet(const StorageSet&) = delete;
  StorageSet& operator=(const StorageSet&) = delete;

  void open();
  // No partition is handed back.
  void close();

  // Empty storages first (by storage number), then the storages with
  // recordings by the begin of their last partitions; the storage then joins
  // the set. A storage that is in a set already throws Orno::Exception.
  void addStorage(Storage* storage);
  void removeStorage(Storage* storage);
  // None for an empty set; the first storage when the last is empty; else
  // the last.
  Storage* storageForWriting() const;

  // By the begin of the key range; equal begins keep arrival order.
  void insertPartition(Partition* partition);
  void removePartition(Partition* partition);
  // A partition of the set has the same partition key.
  bool hasPartitionStartingAt(const Partition* partition) const;
  // The partition's storage gained it: list it and move the storage last.
  void storageGrew(Partition* partition);
  // Moves the banks of a joining storage's partition into the set's
  // partition with the same key, making that partition set-owned first.
  void mergePartition(Partition* partition);
  void setMerged(bool on);

  bool isOpen() const { return open_; }
  bool merged() const { return merged_; }
  const StorageList& storages() const { return storages_; }
  const PartitionList& partitions() const { return partitions_; }

 private:
  Partition* makeSetOwned(Partition* partition);
  static void moveBanks(Partition& from, Partition& to);

  bool open_ = false;
  StorageList storages_;
  bool merged_ = false;
  PartitionList partitions_;
};

}  // namespace Orno
