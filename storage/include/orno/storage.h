// A storage: the recorder storage format laid out on one FjordDisk. It keeps
// a table of banks, the banks nobody uses in a free list and the banks that
// failed in a damaged list, its partitions in time order, a storage header
// and a storage info record. Concrete storages place the logical files and
// the bank records.
#pragma once

#include <cstdint>

#include "orno/bank.h"
#include "orno/bank_pool.h"
#include "orno/records.h"

namespace Orno {

class PFileHandle;
class StorageSet;

// The storage header (64 bytes stored): 0 magic (28), 28 kind, 29 info
// word, 33 bank count (u16), 35 and 36 zero bytes, 37 27 bytes the writer
// passes over.
struct StorageHeader {
  static constexpr std::uint32_t storedSize = 64;
  static constexpr std::uint32_t writtenSize = 37;
  static constexpr std::uint32_t magicSize = 28;
  static constexpr char storageMagic[] = "This is Fjord Storage Magic";  // with its NUL: 28 bytes

  void clear() { *this = StorageHeader(); }
  // Writes the 37 bytes and moves 27 forward (append hint false).
  bool writeTo(PFileHandle& handle) const;
  // Reads the 64 bytes.
  bool readFrom(PFileHandle& handle);
  bool hasMagic() const;

  std::uint8_t magic[magicSize] = {};
  std::uint8_t kind = 0;
  std::uint16_t bankCount = 0;
  std::uint32_t infoWord = 0;
  std::uint8_t zero1 = 0;
  std::uint8_t zero2 = 0;
};

class Storage : public FjordDiskFileSizeDeterminer {
 public:
  static constexpr std::uint32_t bankTableSize = BankPool::bankCount;

  // Detached: no disk, storage number -1, header and info cleared, no banks,
  // no partitions, no set.
  Storage();
  // Does not detach: the owner detaches first.
  ~Storage() override;
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Binds the storage to an opened disk, which from then on asks this
  // storage where its logical files lie.
  virtual bool attach(FjordDisk* disk);
  // Gives every partition and bank back to the pool and clears the header
  // and info; neither leaves a storage set nor resets the disk.
  virtual void detach();
  // Stores the bank's record where the storage keeps bank records.
  virtual bool syncInfo(Bank* bank) = 0;
  // Trims (storage_trim.cpp): everything removed, everything before the key
  // removed, everything after it removed. Whole partitions go back to the
  // pool, whole banks to the free or damaged list; the bank of each record
  // type that straddles the key is cut inside. With `sync` every changed
  // bank record is stored. Exceptions of the readers pass through.
  virtual bool removeAllPartitions(bool sync);
  virtual bool trimBefore(const RecordKey& key, bool sync);
  virtual bool trimAfter(const RecordKey& key, bool sync);
  // Takes `count` banks from the head of the free list into out[], in list
  // order; false, taking none, when fewer are free.
  virtual bool allocBanks(Bank** out, std::uint32_t count, std::uint32_t a, std::uint32_t b);
  // Open the named file of a bank on the handle; false when the storage has
  // no such file for the record type.
  virtual bool openInfoFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t bankNumber,
                            std::uint32_t mode) = 0;
  virtual bool openIndexFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t bankNumber,
                             std::uint32_t mode) = 0;
  virtual bool openDataFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t bankNumber,
                            std::uint32_t mode) = 0;
  virtual std::uint32_t infoAreaSize() = 0;
  virtual std::uint32_t indexFileSize() = 0;
  virtual std::uint32_t dataFileSize() = 0;
  virtual std::uint32_t clipSlotSize() = 0;

  // Groups the loaded or formatted banks into partitions by partition key;
  // free, damaged and keyless banks go to the free and damaged lists. False
  // when the pool has no partition left.
  bool buildPartitions();
  Partition* findPartition(const RecordKey& key);
  // Places the partition by the begin of its key range; equal begins keep
  // insertion order, a partition without banks goes last.
  void insertPartition(Partition* partition);
  // No bank but the info bank in use.
  bool isEmpty() const;
  // To the damaged list when it has error bits, else to the free list.
  void freeBank(Bank* bank);

  // Storage sets (see storage_set.h).
  void joinSet(StorageSet* set);
  void leaveSet();
  void addPartition(Partition* partition);
  void removePartition(Partition* partition);
  bool holdsPartition(const Partition* partition) const;

  // Reading a storage back. loadHeader takes the stored header at the
  // handle's position; loadBank the stored record of bank `number` at the
  // handle's position, into a descriptor from the pool. Both check what they
  // read: a failed read throws FileIoError; a header without the storage
  // magic or with a bank count of 0 or above the table, a record type or
  // error bit that does not exist, or counts and positions that point
  // outside the bank's files throw Exception. Nothing is written.
  void loadHeader(PFileHandle& handle);
  void loadBank(std::uint16_t number, PFileHandle& handle);

  FjordDisk* disk = nullptr;
  bool attached = false;
  std::int32_t storageNumber = -1;
  // Set by the owner while the disk is open for writing.
  bool online = false;
  StorageInfo info;
  Bank* infoBank = nullptr;
  StorageHeader header;
  Bank* banks[bankTableSize] = {};
  StorageSet* storageSet = nullptr;
  Partition* partitionHead = nullptr;
  Partition* partitionTail = nullptr;
  BankList freeBanks;
  BankList damagedBanks;
  Storage* setPrev = nullptr;  // links of a storage set's storage list
  Storage* setNext = nullptr;

 private:
  void checkCounts(const Bank& bank);
};

}  // namespace Orno
