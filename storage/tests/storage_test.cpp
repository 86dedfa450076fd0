// Storages and storage sets: their list rules, and a storage written,
// closed, reopened and read back on a plain file and on a raw drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orno/bank_pool.h"
#include "orno/exception.h"
#include "orno/records.h"
#include "orno/storage.h"
#include "orno/storage_set.h"
#include "storage_fixture.h"
#include "test_storage.h"
#include "win32/machine.h"

namespace storage_test {

using namespace storage_test;
using Orno::Bank;
using Orno::Partition;
using Orno::PFileHandle;
using Orno::RecordKey;

namespace {

// Drives storages and storage sets through their list rules in memory, then through a write,
// close, reopen and read on host files, and last through damaged files. Banks come from a global
// pool; buildPartitions sorts a storage's banks into free, damaged and per-key partition lists,
// and a set joins the partitions of several storages in time order. The tests give banks their
// recordings by hand, with times as minutes counted from 10:00, and compare whole lists.
RecordKey at(int minute, std::uint32_t fine = 0) {
  return RecordKey(0, Orno::packDateTime(2024, 5, 1, 10 + minute / 60, minute % 60, 0), fine);
}
// The keys share one midnight time and differ only in the last number, 1001 for n = 1 and 1002 for
// n = 2. They cannot equal a record time from at(), which starts at 10:00.
RecordKey partitionKey(int n) { return RecordKey(0, Orno::packDateTime(2024, 5, 1, 0, 0, 0), 1000u + n); }

class StorageFixture : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    Orno::g_bankPool = new Orno::BankPool;
  }
  void TearDown() override {
    // The storages go first because their banks and partitions belong to the bank pool, which is
    // deleted next.
    storages.clear();
    delete Orno::g_bankPool;
    Orno::g_bankPool = nullptr;
    PoolTest::TearDown();
  }
  // A storage of `banks` banks from the pool; with `grouped` its banks are
  // grouped as after a load (all free).
  TestStorage& newStorage(std::uint16_t banks, bool grouped = false) {
    // The vector holds pointers, so a reference returned earlier stays valid when a later call
    // makes the vector grow.
    storages.push_back(std::make_unique<TestStorage>());
    if (banks) storages.back()->formatInMemory(banks);
    if (grouped) {
      EXPECT_TRUE(storages.back()->buildPartitions());
    }
    return *storages.back();
  }
  // Gives bank `n` a recording of one record type in partition `key`.
  static Bank* record(TestStorage& s, std::uint16_t n, std::uint8_t type, const RecordKey& key, int first, int last,
                      std::uint8_t flags = 0) {
    Bank* b = s.banks[n];
    // In a grouped storage the bank is already on the free list and must leave it before it joins
    // a partition. Before buildPartitions it is on no list, hence the test.
    if (s.freeBanks.contains(b)) s.freeBanks.unlink(b);
    b->recordType = type;
    b->partitionKey = key;
    b->firstKey = at(first);
    b->lastKey = at(last);
    b->flags = flags;
    return b;
  }
  // A new partition of the storage holding the given banks.
  static Partition* partitionOf(TestStorage& s, const RecordKey& key, std::initializer_list<Bank*> banks) {
    Partition* p = Orno::g_bankPool->allocPartition();
    p->setStorage(&s);
    p->setKey(key);
    // The banks go in before the partition is registered, so that it already has a time range when
    // the storage picks its place in the order.
    for (Bank* b : banks) p->addBank(b);
    p->registerWithStorage();
    return p;
  }
  static std::vector<Partition*> partitions(const Orno::Storage& s) {
    std::vector<Partition*> list;
    for (Partition* p = s.partitionHead; p; p = p->next) list.push_back(p);
    return list;
  }
  static std::vector<Partition*> partitions(const Orno::StorageSet& set) {
    std::vector<Partition*> list;
    // The set links partitions through poolNext while a storage uses next, so one partition can
    // stand in both lists at once.
    for (Partition* p = set.partitions().head; p; p = p->poolNext) list.push_back(p);
    return list;
  }
  static std::vector<Orno::Storage*> storagesOf(const Orno::StorageSet& set) {
    std::vector<Orno::Storage*> list;
    for (Orno::Storage* s = set.storages().head; s; s = s->setNext) list.push_back(s);
    return list;
  }

  std::vector<std::unique_ptr<TestStorage>> storages;
};

using StorageRules = StorageFixture;

TEST_F(StorageRules, FreeAndDamagedBanksAndTheirAllocation) {
  TestStorage& s = newStorage(5);
  record(s, 4, 9, partitionKey(1), 0, 1, Orno::bankDataError);
  ASSERT_TRUE(s.buildPartitions());
  // A damaged bank does not count as content. Of the five banks, number 0 holds the storage's own
  // information and number 4 is damaged, which leaves three free.
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(s.freeBanks.count, 3u);
  EXPECT_EQ(s.damagedBanks.head, s.banks[4]);
  EXPECT_EQ(s.banks[4]->recordType, 9);  // a damaged bank keeps its type
  EXPECT_EQ(s.partitionHead, nullptr);

  Bank* out[5] = {};
  // Allocation is all or nothing: asking for four with three free takes none and leaves the output
  // array untouched.
  EXPECT_FALSE(s.allocBanks(out, 4, 0, 0));
  EXPECT_EQ(s.freeBanks.count, 3u);
  EXPECT_EQ(out[0], nullptr);
  // The flags are cleared first because freeBank chooses the list by them; with an error flag
  // still set, the bank would return to the damaged list. It also has to be off that list before
  // it joins another.
  s.banks[4]->flags = 0;
  s.damagedBanks.unlink(s.banks[4]);
  s.banks[4]->reset();
  s.freeBank(s.banks[4]);
  ASSERT_TRUE(s.allocBanks(out, 4, 0, 0));
  // Banks are handed out from the head of the free list, and bank 4 comes last because it was
  // freed last.
  EXPECT_EQ((std::vector<Bank*>(out, out + 4)), (std::vector<Bank*>{s.banks[1], s.banks[2], s.banks[3], s.banks[4]}));
  EXPECT_EQ(s.freeBanks.count, 0u);
  // Allocated banks make the storage non-empty even though no partition holds them yet.
  EXPECT_FALSE(s.isEmpty());
  out[2]->flags = Orno::bankIndexError;
  s.freeBank(out[2]);
  EXPECT_EQ(s.damagedBanks.tail, out[2]);
  EXPECT_EQ(s.freeBanks.count, 0u);
}

TEST_F(StorageRules, BuildPartitionsGroupsBanksInTimeOrder) {
  TestStorage& s = newStorage(8);
  Bank* late = record(s, 1, 7, partitionKey(1), 30, 35);
  Bank* other = record(s, 2, 8, partitionKey(2), 20, 25);
  Bank* early = record(s, 3, 4, partitionKey(1), 10, 12);  // moves partition 1 before partition 2
  Bank* keyless = record(s, 4, 9, RecordKey(), 5, 6);
  Bank* damaged = record(s, 5, 9, partitionKey(1), 1, 2, Orno::bankIndexError);
  Bank* same = record(s, 6, 7, partitionKey(1), 31, 40);
  // After banks 1 and 2, partition 2 (begin 20) stands before partition 1 (begin 30). Bank 3
  // lowers the begin of partition 1 to 10, so its place has to be worked out again. Bank 5 would
  // lower it to 1, but damaged banks are set aside and do not count.
  ASSERT_TRUE(s.buildPartitions());
  auto list = partitions(s);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0]->key.equals(partitionKey(1)));
  EXPECT_TRUE(list[1]->key.equals(partitionKey(2)));
  EXPECT_EQ(list[0]->storage, &s);
  // Each record type has its own list within a partition, so banks 1 and 6 of type 7 stand
  // together and bank 3 of type 4 stands apart.
  EXPECT_EQ(list[0]->bankList(7).count, 2u);
  EXPECT_EQ(list[0]->bankList(7).head, late);
  EXPECT_EQ(list[0]->bankList(7).tail, same);
  EXPECT_EQ(list[0]->bankList(4).head, early);
  EXPECT_EQ(list[1]->bankList(8).head, other);
  EXPECT_EQ(s.partitionTail, list[1]);
  EXPECT_EQ(keyless->recordType, 0);  // reset and freed
  EXPECT_TRUE(s.freeBanks.contains(keyless));
  EXPECT_TRUE(s.damagedBanks.contains(damaged));
  EXPECT_EQ(s.findPartition(partitionKey(2)), list[1]);
  EXPECT_EQ(s.findPartition(partitionKey(3)), nullptr);
}

TEST_F(StorageRules, PartitionPoolThatRunsDryIsReported) {
  TestStorage& s = newStorage(4);
  record(s, 1, 7, partitionKey(1), 1, 2);
  record(s, 2, 8, partitionKey(2), 3, 4);
  std::vector<Partition*> taken;
  while (Orno::g_bankPool->freePartitions() > 1) taken.push_back(Orno::g_bankPool->allocPartition());
  // Two keys need two partitions and the pool has one left. The build reports failure but keeps
  // the partition it could make.
  EXPECT_FALSE(s.buildPartitions());
  EXPECT_EQ(partitions(s).size(), 1u);
  EXPECT_EQ(s.banks[2]->prev, nullptr);  // left ungrouped
  for (Partition* p : taken) Orno::g_bankPool->releasePartition(p);
}

TEST_F(StorageRules, PartitionsWithEqualBeginsKeepTheirOrderAndEmptyOnesGoLast) {
  TestStorage& s = newStorage(4);
  Partition* first = partitionOf(s, partitionKey(1), {record(s, 1, 7, partitionKey(1), 10, 11)});
  Partition* empty = Orno::g_bankPool->allocPartition();
  empty->setStorage(&s);
  // Inserted by hand without banks, this partition has no begin to sort by. The one inserted next
  // still has to go in front of it.
  s.insertPartition(empty);
  Partition* second = partitionOf(s, partitionKey(2), {record(s, 2, 8, partitionKey(2), 10, 12)});
  Partition* earlier = partitionOf(s, partitionKey(3), {record(s, 3, 9, partitionKey(3), 2, 3)});
  // first and second both begin at minute 10, so the order of insertion decides between them;
  // their different ends, 11 and 12, play no part.
  EXPECT_EQ(partitions(s), (std::vector<Partition*>{earlier, first, second, empty}));
  // Removing a partition the storage does not list changes nothing.
  Partition stranger;
  s.removePartition(&stranger);
  EXPECT_EQ(partitions(s).size(), 4u);
  s.removePartition(first);
  EXPECT_EQ(partitions(s), (std::vector<Partition*>{earlier, second, empty}));
}

TEST_F(StorageRules, DetachGivesEverythingBack) {
  TestStorage& s = newStorage(6);
  record(s, 1, 7, partitionKey(1), 1, 2);
  record(s, 2, 8, partitionKey(2), 3, 4);
  ASSERT_TRUE(s.buildPartitions());
  // The storage's six banks include bank 0, so detaching has to return that one as well as the
  // recorded and the free ones.
  EXPECT_EQ(Orno::g_bankPool->freeBanks(), Orno::BankPool::bankCount - 6);
  EXPECT_EQ(Orno::g_bankPool->freePartitions(), Orno::BankPool::partitionCount - 2);
  s.detach();
  EXPECT_EQ(Orno::g_bankPool->freeBanks(), Orno::BankPool::bankCount);
  EXPECT_EQ(Orno::g_bankPool->freePartitions(), Orno::BankPool::partitionCount);
  EXPECT_EQ(s.header.bankCount, 0);
  EXPECT_EQ(s.partitionHead, nullptr);
  EXPECT_EQ(s.infoBank, nullptr);
  EXPECT_EQ(s.freeBanks.count + s.damagedBanks.count, 0u);
  for (Bank* b : s.banks) ASSERT_EQ(b, nullptr);
}

using StorageSetRules = StorageFixture;

TEST_F(StorageSetRules, StoragesFollowTheirNewestRecordings) {
  Orno::StorageSet set;
  set.open();
  EXPECT_EQ(set.storageForWriting(), nullptr);
  TestStorage& a = newStorage(4, true);
  TestStorage& b = newStorage(4, true);
  TestStorage& empty = newStorage(4, true);
  Partition* a1 = partitionOf(a, partitionKey(1), {record(a, 1, 7, partitionKey(1), 10, 15)});
  Partition* a2 = partitionOf(a, partitionKey(2), {record(a, 2, 7, partitionKey(2), 40, 45)});
  Partition* b1 = partitionOf(b, partitionKey(3), {record(b, 1, 8, partitionKey(3), 20, 25)});

  set.addStorage(&a);
  set.addStorage(&b);
  // The end of a storage's newest recording decides: b ends at 25 and a at 45, so a comes last
  // although its first recording is older than b's.
  EXPECT_EQ(storagesOf(set), (std::vector<Orno::Storage*>{&b, &a}));
  // The set's partition list runs by begin across the storages: 10 from a, 20 from b, then 40 from
  // a again.
  EXPECT_EQ(partitions(set), (std::vector<Partition*>{a1, b1, a2}));
  EXPECT_EQ(set.storageForWriting(), &a);
  set.addStorage(&empty);
  EXPECT_EQ(storagesOf(set), (std::vector<Orno::Storage*>{&empty, &b, &a}));
  // A storage can be in a set only once, and a second add throws instead of being ignored.
  EXPECT_THROW(set.addStorage(&empty), Orno::Exception);

  // The same storages added in the other order end in the same order.
  Orno::StorageSet other;
  // A storage points to one set at a time, so all three leave this set before they join another.
  set.removeStorage(&a);
  set.removeStorage(&b);
  set.removeStorage(&empty);
  EXPECT_EQ(set.partitions().count, 0u);
  EXPECT_EQ(a.storageSet, nullptr);
  other.open();
  other.addStorage(&b);
  other.addStorage(&a);
  EXPECT_EQ(storagesOf(other), (std::vector<Orno::Storage*>{&b, &a}));

  // A storage whose recording grows moves last.
  Partition* b2 = partitionOf(b, partitionKey(4), {record(b, 2, 8, partitionKey(4), 50, 55)});
  EXPECT_EQ(storagesOf(other), (std::vector<Orno::Storage*>{&a, &b}));
  EXPECT_EQ(other.partitions().tail, b2);
  EXPECT_EQ(other.storageForWriting(), &b);
  // The storages live until TearDown but the sets are local, so each storage is taken out before
  // its set goes.
  other.removeStorage(&a);
  other.removeStorage(&b);

  // With only an empty storage last, writing continues in the first one.
  Orno::StorageSet third;
  third.open();
  TestStorage& alsoEmpty = newStorage(4, true);
  third.addStorage(&empty);
  third.addStorage(&alsoEmpty);
  EXPECT_EQ(third.storageForWriting(), &empty);
  third.removeStorage(&empty);
  third.removeStorage(&alsoEmpty);
}

TEST_F(StorageSetRules, PartitionsWithOneKeyAreMergedAndHandedBack) {
  Orno::StorageSet set;
  set.open();
  TestStorage& a = newStorage(4, true);
  TestStorage& b = newStorage(4, true);
  Bank* aBank = record(a, 1, 7, partitionKey(1), 10, 20);
  Bank* bBank = record(b, 1, 8, partitionKey(1), 12, 30);
  partitionOf(a, partitionKey(1), {aBank});
  partitionOf(b, partitionKey(1), {bBank});
  // Counted when both storages have their partitions. The merge returns those two and takes one
  // for the set, which makes one more free than now.
  const std::uint32_t freeBefore = Orno::g_bankPool->freePartitions();

  set.addStorage(&a);
  set.addStorage(&b);
  EXPECT_TRUE(set.merged());
  ASSERT_EQ(set.partitions().count, 1u);
  Partition* merged = set.partitions().head;
  // A merged partition holds banks of two storages, so it belongs to neither, and both storages'
  // own lists become empty.
  EXPECT_EQ(merged->storage, nullptr);
  EXPECT_EQ(merged->bankList(7).head, aBank);
  EXPECT_EQ(merged->bankList(8).head, bBank);
  EXPECT_EQ(a.partitionHead, nullptr);
  EXPECT_EQ(b.partitionHead, nullptr);
  // Both storages' partitions went back; one set-owned partition came out.
  EXPECT_EQ(Orno::g_bankPool->freePartitions(), freeBefore + 1);

  // Taking b out removes its bank from the merged partition. What remains belongs to a alone, so
  // the same object becomes a's partition again instead of a new one being made.
  set.removeStorage(&b);
  EXPECT_FALSE(set.merged());
  ASSERT_EQ(set.partitions().count, 1u);
  EXPECT_EQ(merged->bankList(8).count, 0u);
  EXPECT_EQ(merged->storage, &a);
  EXPECT_EQ(a.partitionHead, merged);
  set.removeStorage(&a);
  set.close();
}

// A storage written through the file layer, closed, reopened and read back,
// on a plain file and on a sparse image mapped as a raw drive.
class StorageOnDisk : public StorageFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool raw() const { return GetParam(); }
  void SetUp() override {
    StorageFixture::SetUp();
    if (raw()) {
      // resize_file needs an existing file, so an empty image is created first and then stretched
      // to 4 MiB.
      host = home.path() + "/recorder.img";
      { std::ofstream(host, std::ios::binary); }
      std::filesystem::resize_file(host, 4 << 20);  // sparse
      // The variable names the image behind drive 2. It is set before the machine is reset, so
      // that the fresh machine finds it.
      setenv("VISTREL_PHYSICALDRIVE2", host.c_str(), 1);
      vistrel::win32::resetMachine();
      path = "\\\\.\\PHYSICALDRIVE2";
    } else {
      path = "C:\\Recorder\\storage.bin";
      host = hostPath(path);
      writeHostFile(host, std::vector<std::uint8_t>(TestStorage::physicalSize, 0));
    }
    disk = std::make_unique<Orno::FjordDisk>(new Orno::PFileManagerShareOneFile);
    ASSERT_TRUE(disk->setName(path.c_str()));
  }
  void TearDown() override {
    // The disk closes while the drive mapping and the pools still exist. The variable is then
    // removed and the machine reset, so that later tests do not see the drive.
    disk.reset();
    if (raw()) {
      unsetenv("VISTREL_PHYSICALDRIVE2");
      vistrel::win32::resetMachine();
    }
    StorageFixture::TearDown();
  }

  // Writes frames of camera 0 into a bank of partition 1 and text-in lines
  // into another, and marks a third bank damaged.
  void writeRecording(TestStorage& s) {
    Bank* banks[3];
    ASSERT_TRUE(s.allocBanks(banks, 3, 0, 0));
    Partition* p = Orno::g_bankPool->allocPartition();
    p->setStorage(&s);
    p->setKey(partitionKey(1));

    Bank* frames = banks[0];
    frames->recordType = Orno::recordCameraFrames;
    PFileHandle index, data;
    ASSERT_TRUE(frames->openIndexFile(frames->recordType, index, PFileHandle::modeWrite));
    ASSERT_TRUE(frames->openDataFile(frames->recordType, data, PFileHandle::modeWrite));
    EXPECT_EQ(data.directReads(), true);
    // The write cache is expected on the raw drive only, while direct reads are expected on both
    // kinds of path.
    EXPECT_EQ((data.mode() & PFileHandle::modeWriteCache) != 0, raw());
    for (int i = 0; i < 5; ++i) {
      const auto payload = pattern(1000 + 100 * i, 50 + i);
      Orno::FrameRecord r;
      r.kind = Orno::FrameHeader::kindVideo;
      r.camera = 0;
      r.key = at(i, static_cast<std::uint32_t>(i));
      // Taken before the frame is written, so the index entry points to the start of the frame in
      // the data file; the reader seeks to it later.
      r.dataPosition = data.position();
      r.payloadSize = static_cast<std::uint32_t>(payload.size());
      r.flags = 1 | Orno::FrameHeader::flagFingerprint;
      r.frameNumber = static_cast<std::uint32_t>(i);
      r.width = 352;
      r.height = 288;
      r.setTitle("Camera 1");
      // The record only points at the payload, which lives for one round of the loop, so both
      // writes happen within that round.
      r.payload = payload.data();
      ASSERT_TRUE(r.writeTo(data));
      // The cast picks the header's own writeTo, so the index gets just the fixed part, 32 bytes
      // per frame, and not the title or payload.
      ASSERT_TRUE(static_cast<const Orno::FrameHeader&>(r).writeTo(index));
      if (i == 0) frames->firstKey = r.key;
      frames->lastKey = r.key;
    }
    // The positions after the last write are the byte counts in use. They are read while the
    // handles are still open.
    frames->indexUsed = index.position();
    frames->dataUsed = data.position();
    frames->cameraMask = 1;
    ASSERT_TRUE(index.close());
    ASSERT_TRUE(data.close());
    p->addBank(frames);

    Bank* text = banks[1];
    text->recordType = Orno::recordTextIn;
    PFileHandle textData;
    ASSERT_TRUE(text->openDataFile(text->recordType, textData, PFileHandle::modeWrite));
    Orno::TextInRecord line;
    line.channel = 1;
    line.linePosition = Orno::TextInHeader::lineOnly;
    line.key = at(2);
    // The length counts the characters without the closing zero: "TOTAL 12.50" has 11.
    line.textLength = 11;
    line.text = "TOTAL 12.50";
    ASSERT_TRUE(line.writeTo(textData));
    text->firstKey = text->lastKey = line.key;
    text->dataUsed = textData.position();
    ASSERT_TRUE(textData.close());
    p->addBank(text);
    p->registerWithStorage();

    banks[2]->recordType = Orno::recordCameraFrames + 1;
    banks[2]->markError(Orno::bankDataError);
    // This stores the banks' records on the disk, where a later load finds them. It comes after
    // the banks have joined the partition, because their partition key is not set by hand here and
    // the load groups them by it.
    for (Bank* b : banks) ASSERT_TRUE(s.syncInfo(b));
  }

  std::string path;
  std::string host;
  std::unique_ptr<Orno::FjordDisk> disk;
};

TEST_P(StorageOnDisk, CreatedClosedReopenedAndReadBack) {
  {
    // Made without banks, because format lays them out once the storage is attached to the disk.
    TestStorage& s = newStorage(0);
    ASSERT_TRUE(disk->open(true));
    s.online = true;
    ASSERT_TRUE(s.attach(disk.get()));
    EXPECT_EQ(disk->sizeDeterminer(), &s);
    ASSERT_TRUE(s.format(8));
    writeRecording(s);
    Orno::StorageSet set;
    set.open();
    set.addStorage(&s);
    EXPECT_EQ(set.storageForWriting(), &s);
    EXPECT_EQ(set.partitions().count, 1u);
    // The storage leaves the set first, then gives up its banks, and only then does the disk close
    // under it.
    set.removeStorage(&s);
    set.close();
    s.detach();
    disk->close();
  }
  EXPECT_EQ(Orno::g_bankPool->freeBanks(), Orno::BankPool::bankCount);
  EXPECT_EQ(Orno::g_filePool->freePFiles(), Orno::FilePool::pfileCapacity);
  // Taken after the close, when the recording is complete on the host, to compare with the file
  // once reading is over.
  const auto written = readHostFile(host);

  // Read back, on a disk opened for reading only.
  ASSERT_TRUE(disk->open(false));
  TestStorage& back = *storages.emplace_back(std::make_unique<TestStorage>());
  ASSERT_TRUE(back.attach(disk.get()));
  ASSERT_TRUE(back.load());
  EXPECT_EQ(back.header.bankCount, 8);
  EXPECT_EQ(back.header.kind, 3);
  EXPECT_EQ(back.header.infoWord, 0x01020304u);
  ASSERT_NE(back.infoBank, nullptr);
  EXPECT_EQ(back.infoBank->number, 0);
  // Eight banks less the info bank, the two recorded ones and the damaged one leave four free.
  EXPECT_EQ(back.freeBanks.count, 4u);
  EXPECT_EQ(back.damagedBanks.count, 1u);
  EXPECT_FALSE(back.isEmpty());
  ASSERT_NE(back.partitionHead, nullptr);
  Partition* p = back.partitionHead;
  EXPECT_EQ(p->next, nullptr);
  EXPECT_TRUE(p->key.equals(partitionKey(1)));
  Bank* frames = p->bankList(Orno::recordCameraFrames).head;
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->number, 1);
  EXPECT_TRUE(frames->firstKey.equals(at(0, 0)));
  EXPECT_TRUE(frames->lastKey.equals(at(4, 4)));
  EXPECT_EQ(frames->cameraMask, 1u);
  // Five index entries of 32 bytes make 160.
  EXPECT_EQ(frames->indexUsed, 5 * 32u);
  EXPECT_TRUE(p->keyRange().begin.equals(at(0, 0)));

  // Every frame comes back through its index entry.
  PFileHandle index, data;
  ASSERT_TRUE(frames->openIndexFile(frames->recordType, index, PFileHandle::modeRead));
  ASSERT_TRUE(frames->openDataFile(frames->recordType, data, PFileHandle::modeRead));
  // For reading, direct reads are expected on the plain file only, unlike for writing, where both
  // kinds have them.
  EXPECT_EQ(data.directReads(), !raw());
  // The largest payload is 1400 bytes, for i = 4, so one buffer serves every frame.
  std::vector<std::uint8_t> buffer(4096);
  for (int i = 0; i < 5; ++i) {
    Orno::FrameHeader entry;
    ASSERT_TRUE(entry.readFrom(index));
    ASSERT_TRUE(data.seek(PFileHandle::fromStart, entry.dataPosition));
    Orno::FrameRecord r;
    ASSERT_TRUE(r.readFrom(data, buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    EXPECT_TRUE(r.equals(entry));
    EXPECT_TRUE(r.isValid());
    EXPECT_STREQ(r.title, "Camera 1");
    // The pattern depends only on length and seed, so the expected payload is made again here
    // instead of being kept from the writing.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + r.payloadSize), pattern(1000 + 100 * i, 50 + i));
  }
  Bank* text = p->bankList(Orno::recordTextIn).head;
  ASSERT_NE(text, nullptr);
  PFileHandle textData;
  ASSERT_TRUE(text->openDataFile(text->recordType, textData, PFileHandle::modeRead));
  Orno::TextInRecord line;
  char chars[32];
  ASSERT_TRUE(line.readFrom(textData, chars, sizeof chars));
  EXPECT_EQ(std::string(line.text, line.textLength), "TOTAL 12.50");
  index.close();
  data.close();
  textData.close();

  // The reopened storage joins a set like any other.
  Orno::StorageSet set;
  set.open();
  set.addStorage(&back);
  EXPECT_EQ(set.storageForWriting(), &back);
  EXPECT_EQ(set.partitions().head, p);
  set.removeStorage(&back);
  back.detach();
  disk->close();
  // Reading wrote nothing.
  EXPECT_EQ(readHostFile(host), written);
}

// Runs each test of the fixture twice, with false for the plain file and true for the raw drive,
// and names the runs accordingly.
INSTANTIATE_TEST_SUITE_P(Storage, StorageOnDisk, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "RawDrive" : "PlainFile"; });

// A storage file damaged in one way or another: the load throws a clear
// error, nothing is written, and every bank goes back to the pool.
class StorageBadInput : public StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    host = hostPath(path);
    writeHostFile(host, std::vector<std::uint8_t>(TestStorage::physicalSize, 0));
    disk = std::make_unique<Orno::FjordDisk>(new Orno::PFileManagerShareOneFile);
    ASSERT_TRUE(disk->setName(path.c_str()));
    ASSERT_TRUE(disk->open(true));
    TestStorage s;
    ASSERT_TRUE(s.attach(disk.get()));
    ASSERT_TRUE(s.format(6));
    Bank* b[2];
    ASSERT_TRUE(s.allocBanks(b, 2, 0, 0));
    b[0]->recordType = Orno::recordTimeLapse;
    // The key is set directly because no partition object is made here; the stored record alone
    // has to let a later load build one.
    b[0]->partitionKey = partitionKey(1);
    b[0]->firstKey = b[0]->lastKey = at(1);
    b[0]->indexUsed = 64;
    b[0]->dataUsed = 1000;
    // Only the first bank is stored with its new contents, so the good file holds one recording,
    // in bank 1.
    ASSERT_TRUE(s.syncInfo(b[0]));
    // The banks go back to the pool before the local storage ends, and the good copy is read only
    // after the disk has closed.
    s.detach();
    disk->close();
    good = readHostFile(host);
  }
  void TearDown() override {
    disk.reset();
    StorageFixture::TearDown();
  }
  // Patches bytes of the stored file.
  void patch(std::size_t at, std::vector<std::uint8_t> bytes) {
    // Every patch starts from the good file, so one case's damage does not carry over into the
    // next. The offset and bytes must fit within that file, as the copy does not check.
    auto file = good;
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    writeHostFile(host, file);
  }
  // Stored numbers have their low byte first: 65537 becomes 01 00 01 00.
  static std::vector<std::uint8_t> le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
  }

  const std::string path = "C:\\Recorder\\storage.bin";
  std::string host;
  std::vector<std::uint8_t> good;
  std::unique_ptr<Orno::FjordDisk> disk;
};

TEST_F(StorageBadInput, DamagedStorageFilesAreRefusedWithoutWriting) {
  const std::uint32_t bank1 = TestStorage::recordOffset(1);
  struct Case {
    const char* name;
    std::function<void()> damage;
    bool fileError;  // FileIoError rather than a plain Exception
  };
  // The bank count is at offset 33. 0 and 0xFFFF are refused as numbers, whereas 0x0410, or 1040,
  // is an allowed count whose records run past the end of the file, so it ends in a read error.
  // Bank 1's fields are patched relative to its record: 65 at offset 50 is one more than the 64
  // index bytes in use.
  const Case cases[] = {
      {"zero-filled", [&] { writeHostFile(host, std::vector<std::uint8_t>(good.size(), 0)); }, false},
      {"truncated inside the header", [&] { writeHostFile(host, std::vector<std::uint8_t>(good.begin(), good.begin() + 30)); }, true},
      {"truncated inside the bank records", [&] { writeHostFile(host, std::vector<std::uint8_t>(good.begin(), good.begin() + 150)); }, true},
      {"empty file", [&] { writeHostFile(host, {}); }, true},
      {"wrong magic", [&] { patch(3, {'X'}); }, false},
      {"no banks", [&] { patch(33, {0, 0}); }, false},
      {"more banks than a storage holds", [&] { patch(33, {0xFF, 0xFF}); }, false},
      {"more banks than records in the file", [&] { patch(33, {0x10, 0x04}); }, true},
      {"record type that does not exist", [&] { patch(bank1, {77}); }, false},
      {"error bit that does not exist", [&] { patch(bank1 + 1, {0x80}); }, false},
      {"index count past its file", [&] { patch(bank1 + 26, le32(65537)); }, false},
      {"data count past its file", [&] { patch(bank1 + 30, le32(0x7FFFFFFF)); }, false},
      {"start past the index in use", [&] { patch(bank1 + 50, le32(65)); }, false},
      {"count of a file the type does not have", [&] { patch(bank1, {Orno::recordEventLog}); }, false},
      {"two info banks", [&] { patch(bank1, {Orno::recordStorageInfo}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    // Taken after the damage, so the comparison at the end shows whether the load changed the
    // file.
    const auto before = readHostFile(host);
    ASSERT_TRUE(disk->open(false));
    TestStorage s;
    ASSERT_TRUE(s.attach(disk.get()));
    bool threw = false;
    // FileIoError is caught first, being the more specific kind; the other handler would otherwise
    // take it and the two kinds could not be told apart.
    try {
      s.load();
    } catch (const Orno::FileIoError& e) {
      threw = true;
      EXPECT_TRUE(c.fileError) << e.text1() << ": " << e.text(1);
    } catch (const Orno::Exception& e) {
      threw = true;
      EXPECT_FALSE(c.fileError) << e.text1() << ": " << e.text(1);
    }
    // A load that merely returned false would not be enough; the damage has to be reported by an
    // exception.
    EXPECT_TRUE(threw);
    // A load may stop halfway with banks already taken, and detach has to return those too, which
    // the pool counts below confirm.
    s.detach();
    disk->close();
    EXPECT_EQ(Orno::g_bankPool->freeBanks(), Orno::BankPool::bankCount);
    EXPECT_EQ(Orno::g_filePool->freePFiles(), Orno::FilePool::pfileCapacity);
    EXPECT_EQ(readHostFile(host), before);
  }
  // The undamaged file still loads.
  writeHostFile(host, good);
  ASSERT_TRUE(disk->open(false));
  TestStorage s;
  ASSERT_TRUE(s.attach(disk.get()));
  EXPECT_TRUE(s.load());
  // The one stored recording gives one partition, which shows that the refused cases failed
  // because of their patches.
  EXPECT_EQ(partitions(s).size(), 1u);
  s.detach();
  disk->close();
}

TEST_F(StorageBadInput, MissingStorageFileIsNotCreatedByAReader) {
  // SetUp left the disk closed with its name still set, so only the host file is missing when the
  // open is tried.
  std::filesystem::remove(host);
  EXPECT_FALSE(disk->open(false));
  EXPECT_FALSE(std::filesystem::exists(host));
}

}  // namespace

}  // namespace storage_test
