// Bank descriptors and records, partitions, the bank pool and the disk of
// the storage format.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "orno/bank.h"
#include "orno/bank_pool.h"
#include "orno/exception.h"
#include "orno/stream.h"
#include "storage_fixture.h"

namespace bank_test {

using Orno::Bank;
using Orno::Partition;
using Orno::RecordKey;

namespace {

// Keys from this helper differ only in the minute, so at(3) sorts before at(5) and a test can name
// a bank by its minutes alone.
RecordKey at(int minute) { return RecordKey(0, Orno::packDateTime(2024, 5, 1, 10, minute, 0), 0); }

// Only the type and the two keys are set. The partitions in these tests link the banks by pointer,
// so a bank made here must stay in place while it is in a list.
Bank makeBank(std::uint8_t type, int firstMinute, int lastMinute) {
  Bank b;
  b.recordType = type;
  b.firstKey = at(firstMinute);
  b.lastKey = at(lastMinute);
  return b;
}

// Follows the next links from the head and ignores the stored count, which is why the tests check
// count separately.
std::vector<Bank*> listOf(const Orno::BankList& list) {
  std::vector<Bank*> banks;
  for (Bank* b = list.head; b; b = b->next) banks.push_back(b);
  return banks;
}

TEST(StorageBank, RecordOfAFreshBankAndItsErrorBits) {
  Bank bank;
  bank.init(nullptr, 7);
  std::uint8_t bytes[64];
  // A byte that serialize skipped would keep 0xCC and fail the comparison, so the zero bytes of
  // the record have to be written too.
  std::memset(bytes, 0xCC, sizeof bytes);
  Orno::MemoryStream stream(bytes, 64);
  ASSERT_TRUE(bank.serialize(stream));
  EXPECT_EQ(stream.position(), 64u);
  std::uint8_t expected[64] = {};
  // The keys fill bytes 2 to 13, 14 to 25 and 34 to 45. All other bytes are expected to be zero,
  // so the bank number 7 given to init is not part of the record.
  for (int keyAt : {2, 14, 34}) {
    const std::uint8_t invalid[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7D, 0x9F, 0x41, 0x03, 0, 0, 0, 0};
    std::memcpy(expected + keyAt, invalid, 12);
  }
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 64), std::vector<std::uint8_t>(expected, expected + 64));

  bank.flags = Orno::bankIndexError;
  // markError adds its bit to those already set, and marking the same error again changes nothing:
  // the flags are 0x06 both times.
  bank.markError(Orno::bankDataError);
  EXPECT_EQ(bank.flags, 0x06);
  bank.markError(Orno::bankIndexError);
  EXPECT_EQ(bank.flags, 0x06);

  // A reset bank keeps its keys, flags and number.
  bank.recordType = 12;
  bank.firstKey = at(3);
  bank.indexUsed = 99;
  bank.reset();
  EXPECT_EQ(bank.recordType, 0);
  EXPECT_EQ(bank.indexUsed, 0u);
  EXPECT_TRUE(bank.firstKey.equals(at(3)));
  EXPECT_EQ(bank.flags, 0x06);
  EXPECT_EQ(bank.number, 7);
  // clear goes further than reset and also zeroes the flags and the number, but the first key
  // survives even this.
  bank.clear();
  EXPECT_EQ(bank.flags, 0);
  EXPECT_EQ(bank.number, 0);
  EXPECT_TRUE(bank.firstKey.equals(at(3)));
}

TEST(StoragePartition, BanksStayInOrderOfTheirFirstKeys) {
  Partition p;
  p.setKey(at(0));
  Bank b10 = makeBank(4, 10, 11), b30 = makeBank(4, 30, 31), b20 = makeBank(4, 20, 21), b20b = makeBank(4, 20, 22);
  p.addBank(&b10);
  p.addBank(&b30);
  // b20 arrives after b30 and must be linked in the middle. b20b has the same first key and lands
  // behind b20, so equal keys keep the order in which they were added.
  p.addBank(&b20);
  p.addBank(&b20b);
  EXPECT_EQ(listOf(p.bankList(4)), (std::vector<Bank*>{&b10, &b20, &b20b, &b30}));
  // addBank copies the key of the partition into the bank.
  EXPECT_TRUE(b20.partitionKey.equals(at(0)));
  EXPECT_EQ(p.bankList(4).count, 4u);

  // removeBank of a bank that another partition holds changes neither.
  Partition other;
  Bank elsewhere = makeBank(4, 15, 16);
  other.addBank(&elsewhere);
  // The bank has type 4, like the four banks of p, so the type alone cannot tell removeBank
  // whether it holds the bank. Taking it out on the type alone would drop the count to 3.
  p.removeBank(&elsewhere);
  EXPECT_EQ(p.bankList(4).count, 4u);
  EXPECT_EQ(other.bankList(4).head, &elsewhere);
  p.removeBank(&b20);
  EXPECT_EQ(listOf(p.bankList(4)), (std::vector<Bank*>{&b10, &b20b, &b30}));

  // clear leaves the banks and their links alone.
  p.clear();
  EXPECT_TRUE(p.isEmpty());
  EXPECT_EQ(b10.next, &b20b);
  // Types 1 and 40 lie just outside the range that has lists; banks of types 2 and 39 are accepted
  // in the next test.
  EXPECT_THROW(p.bankList(1), Orno::Exception);
  EXPECT_THROW(p.bankList(40), Orno::Exception);
}

TEST(StoragePartition, FirstLastAndKeyRange) {
  Partition p;
  EXPECT_EQ(p.firstBank(), nullptr);
  Orno::RecordKeyRange range = p.keyRange();
  EXPECT_FALSE(range.begin.isValid());
  EXPECT_FALSE(range.end.isValid());

  Bank events = makeBank(2, 5, 9), frames = makeBank(5, 5, 40), text = makeBank(4, 6, 50), index = makeBank(39, 7, 50);
  // The frames bank goes in before the events bank with the same first key, so the tie below
  // cannot be settled by the order of adding.
  for (Bank* b : {&frames, &events, &index, &text}) p.addBank(b);
  EXPECT_EQ(p.firstBank(), &events);  // equal first keys: the lower type
  EXPECT_EQ(p.lastBank(), &text);     // equal last keys: the lower type
  EXPECT_TRUE(p.keyRange().begin.equals(at(5)));
  EXPECT_TRUE(p.keyRange().end.equals(at(50)));

  // A clip bank behind the head of its list that moved its first key back
  // begins the range.
  Bank clip1 = makeBank(3, 8, 9), clip2 = makeBank(3, 9, 9);
  p.addBank(&clip1);
  p.addBank(&clip2);
  // The key changes in place, without a new addBank, so the list keeps its old order with clip1 at
  // the head.
  clip2.firstKey = at(1);
  // firstBank still answers with the events bank at minute 5 although the range now begins at
  // minute 1, so the two need not agree.
  EXPECT_EQ(p.firstBank(), &events);
  EXPECT_TRUE(p.keyRange().begin.equals(at(1)));
}

TEST(StorageBankPool, HandsOutLastFirstAndRunsDry) {
  auto pool = std::make_unique<Orno::BankPool>();
  Bank* first = pool->allocBank();
  EXPECT_EQ(first, &pool->bankAt(Orno::BankPool::bankCount - 1));
  first->recordType = 9;
  first->flags = 2;
  // The pointer only has to be non-null to show that the owner is cleared; it is never followed
  // here.
  first->owner = reinterpret_cast<Orno::Storage*>(first);
  pool->releaseBank(first);
  Bank* again = pool->allocBank();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->recordType, 0);
  EXPECT_EQ(again->flags, 0);
  EXPECT_EQ(again->owner, nullptr);
  // Starts at 1 because one bank is already out, which leaves bankCount - 1 to take before the
  // pool answers null.
  for (std::uint32_t i = 1; i < Orno::BankPool::bankCount; ++i) ASSERT_NE(pool->allocBank(), nullptr);
  EXPECT_EQ(pool->allocBank(), nullptr);

  Partition* p = pool->allocPartition();
  EXPECT_EQ(p, &pool->partitionAt(Orno::BankPool::partitionCount - 1));
  for (std::uint32_t i = 1; i < Orno::BankPool::partitionCount; ++i) ASSERT_NE(pool->allocPartition(), nullptr);
  EXPECT_EQ(pool->allocPartition(), nullptr);
  pool->releasePartition(p);
  EXPECT_EQ(pool->allocPartition(), p);
}

// Counts its own deletion.
class CountingManager : public Orno::PFileManager {
 public:
  // The count lives in the test because it is read after the manager is gone.
  explicit CountingManager(int& deleted) : deleted_(deleted) {}
  ~CountingManager() override { ++deleted_; }
  bool open(Orno::IDisk* disk) override {
    ++opens;
    return PFileManager::open(disk);
  }
  void close() override {
    ++closes;
    PFileManager::close();
  }
  Orno::PFile* openFile(const char*, std::uint32_t, std::uint64_t, Orno::PFileHandle*) override { return nullptr; }
  void closeFile(Orno::PFile*, Orno::PFileHandle*) override {}
  int opens = 0;
  int closes = 0;

 private:
  int& deleted_;
};

class FixedPlacer : public Orno::FjordDiskFileSizeDeterminer {
 public:
  bool determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) override {
    if (std::string(name) != "executable") return false;
    size = 1048576;
    offset = 0;
    return true;
  }
};

TEST(StorageFjordDisk, PlacesFilesThroughItsStorageAndOwnsItsManager) {
  int deleted = 0;
  // The disk takes ownership of this raw pointer, so the test must not delete it.
  auto* manager = new CountingManager(deleted);
  auto disk = std::make_unique<Orno::FjordDisk>(manager);
  std::uint32_t size = 7;
  std::uint64_t offset = 9;
  EXPECT_FALSE(disk->determineFile(size, offset, "executable"));  // no storage yet
  // The placer is a local that the disk only points to. Being declared later, it would be
  // destroyed before the disk if disk.reset() did not end the disk first.
  FixedPlacer placer;
  disk->setSizeDeterminer(&placer);
  EXPECT_TRUE(disk->determineFile(size, offset, "executable"));
  EXPECT_EQ(size, 1048576u);
  EXPECT_EQ(offset, 0u);
  size = 7;
  EXPECT_FALSE(disk->determineFile(size, offset, "Executable"));
  EXPECT_EQ(size, 7u);

  ASSERT_TRUE(disk->open(true));
  EXPECT_TRUE(disk->opened());
  EXPECT_TRUE(disk->writable());
  disk.reset();
  // Exactly one deletion: 0 would mean the manager leaked, 2 that it was deleted twice.
  EXPECT_EQ(deleted, 1);
}

}  // namespace

}  // namespace bank_test
