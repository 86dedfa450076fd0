/*
 * Hands out bank and partition descriptors from two arrays that are allocated once, and also holds
 * the disk's teardown and file lookup. Free descriptors wait in two lists, each under its own
 * mutex, so bank and partition traffic do not block each other.
 */
#include "orno/bank_pool.h"

#include <mutex>
#include <new>

namespace Orno {

BankPool* g_bankPool = nullptr;

void CreateBufferPool() {
  // A later call keeps the existing pool. If the pool object cannot be allocated the pointer stays
  // null, which callers have to test.
  if (!g_bankPool) g_bankPool = new (std::nothrow) BankPool;
}

// ---- FjordDisk -------------------------------------------------------------

FjordDisk::FjordDisk(PFileManager* manager) : IDisk(manager) {}

FjordDisk::~FjordDisk() {
  // Closing comes before the manager is deleted, because the manager does not close its handler
  // itself.
  if (opened_) close();
  sizeDeterminer_ = nullptr;
  delete manager_;
  manager_ = nullptr;
}

bool FjordDisk::determineFile(std::uint32_t& size, std::uint64_t& offset, const char* name) {
  return sizeDeterminer_ && sizeDeterminer_->determineFileSize(size, offset, name);
}

// ---- BankPool --------------------------------------------------------------

BankPool::BankPool() : banks_(new Bank[bankCount]), partitions_(new Partition[partitionCount]) {
  // Pushing to the front means the highest index is handed out first.
  for (std::uint32_t i = 0; i < bankCount; ++i) freeBankList_.pushFront(&banks_[i]);
  for (std::uint32_t i = 0; i < partitionCount; ++i) freePartitionList_.pushFront(&partitions_[i]);
}

BankPool::~BankPool() {
  freeBankList_.clear();
  freePartitionList_.clear();
}

Bank* BankPool::allocBank() {
  std::lock_guard<Mutex> guard(bankMutex_);
  return freeBankList_.popFront();
}

void BankPool::releaseBank(Bank* bank) {
  std::lock_guard<Mutex> guard(bankMutex_);
  // clear() nulls the list links, so it must run before the push; the other order would cut the
  // free list behind this bank.
  bank->clear();
  freeBankList_.pushFront(bank);
}

Partition* BankPool::allocPartition() {
  std::lock_guard<Mutex> guard(partitionMutex_);
  return freePartitionList_.popFront();
}

void BankPool::releasePartition(Partition* partition) {
  std::lock_guard<Mutex> guard(partitionMutex_);
  partition->clear();
  freePartitionList_.pushFront(partition);
}

std::uint32_t BankPool::freeBanks() {
  std::lock_guard<Mutex> guard(bankMutex_);
  // The count may be out of date as soon as the lock is released.
  return freeBankList_.count;
}

std::uint32_t BankPool::freePartitions() {
  std::lock_guard<Mutex> guard(partitionMutex_);
  return freePartitionList_.count;
}

}  // namespace Orno
