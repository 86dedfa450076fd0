// The disk of the recorder storage format, whose logical files the attached
// storage places, and the process-wide pool of bank descriptors and
// partitions.
#pragma once

#include <cstdint>
#include <memory>

#include "orno/bank.h"
#include "orno/disk.h"
#include "orno/mutex.h"

namespace Orno {

// Places the logical files of a FjordDisk.
class FjordDiskFileSizeDeterminer {
 public:
  virtual ~FjordDiskFileSizeDeterminer() = default;
  // Size and byte offset of the named logical file in the disk's physical
  // file; false for a name it does not know.
  virtual bool determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) = 0;
};

class FjordDisk : public IDisk {
 public:
  // The disk owns the manager and deletes it.
  explicit FjordDisk(PFileManager* manager);
  // Closes an open disk, then deletes the manager.
  ~FjordDisk() override;

  // Asks the size determiner; false while no storage is attached.
  bool determineFile(std::uint32_t& size, std::uint64_t& offset, const char* name) override;

  FjordDiskFileSizeDeterminer* sizeDeterminer() const { return sizeDeterminer_; }
  void setSizeDeterminer(FjordDiskFileSizeDeterminer* determiner) { sizeDeterminer_ = determiner; }

 private:
  FjordDiskFileSizeDeterminer* sizeDeterminer_ = nullptr;
};

class BankPool {
 public:
  static constexpr std::uint32_t bankCount = 40480;
  static constexpr std::uint32_t partitionCount = 1000;

  // Builds every bank and partition; each free list starts with the last
  // object of its array.
  BankPool();
  ~BankPool();
  BankPool(const BankPool&) = delete;
  BankPool& operator=(const BankPool&) = delete;

  // Last in, first out; null when the pool is exhausted.
  Bank* allocBank();
  // Clears the bank and puts it first.
  void releaseBank(Bank* bank);
  Partition* allocPartition();
  void releasePartition(Partition* partition);

  std::uint32_t freeBanks();
  std::uint32_t freePartitions();
  Bank& bankAt(std::uint32_t i) { return banks_[i]; }
  Partition& partitionAt(std::uint32_t i) { return partitions_[i]; }

 private:
  Mutex bankMutex_;
  Mutex partitionMutex_;
  std::unique_ptr<Bank[]> banks_;
  BankList freeBankList_;
  std::unique_ptr<Partition[]> partitions_;
  PartitionList freePartitionList_;
};

// The one pool; created by the main window before any storage exists and
// deleted after every storage has detached. Null outside that time.
extern BankPool* g_bankPool;

// Creates g_bankPool when it does not exist yet (it stays null when the memory
// cannot be had).
void CreateBufferPool();

}  // namespace Orno
