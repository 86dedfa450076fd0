// Cutting storages, partitions and banks at a key.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bank_file_storage.h"
#include "orno/exception.h"
#include "orno/frame_reader.h"
#include "orno/record_writers.h"
#include "orno/storage_set.h"

namespace storage_trim_test {

using namespace storage_test;
using Orno::Bank;
using Orno::Partition;
using Orno::RecordKey;

namespace {

// Splits seconds into minutes and seconds so that tests can count past 59: sec(105) becomes
// keyAt(10, 1, 45).
RecordKey sec(int s) { return keyAt(10, s / 60, s % 60); }
std::vector<RecordKey> secs(int from, int to) { return secondKeys(10, from, to); }

// Fixture for the cutting tests. Each test starts with a fresh storage and fills partitions with
// banks whose keys lie one second apart, so a key such as sec(9) also tells which index entry a
// cut should land on.
class StorageTrim : public BankStorageTest {
 protected:
  void SetUp() override {
    BankStorageTest::SetUp();
    makeStorage(24);
  }
  // Fills one bank with a text-in line per second, both ends included. The sync has to come before
  // hangOff, while the writer still holds the bank.
  Bank* textInBank(Partition* partition, int from, int to) {
    Bank* bank = takeBank();
    Orno::TextInWriter writer;
    EXPECT_TRUE(writer.hangOnAt(partition, bank));
    for (int s = from; s <= to; ++s) {
      Orno::TextInRecord line;
      line.channel = 0;
      line.linePosition = Orno::TextInHeader::lineOnly;
      line.key = sec(s);
      line.text = "TOTAL 12.50";
      // Length of the text without its terminating zero: "TOTAL 12.50" has 11 characters, so a
      // changed text needs a changed length.
      line.textLength = 11;
      line.cameraMask = 1;
      EXPECT_TRUE(writer.write(line));
    }
    EXPECT_TRUE(writer.sync(true));
    writer.hangOff();
    return bank;
  }
  // Writes a single clip record that spans the whole range and refers to its frames only by the
  // number of the frame bank. The frame bank must therefore exist before this is called.
  Bank* clipBank(Partition* partition, int from, int to, std::uint16_t frameBank) {
    Bank* bank = takeBank();
    Orno::ClipWriter writer;
    EXPECT_TRUE(writer.hangOnAt(partition, bank));
    Orno::ClipRecord clip;
    clip.range.set(sec(from), sec(to));
    clip.camera = 1;
    clip.recordType = Orno::recordTimeLapse;
    clip.bankNumber = frameBank;
    EXPECT_TRUE(writer.write(clip));
    EXPECT_TRUE(writer.sync(true));
    writer.hangOff();
    return bank;
  }
  int partitionCount() const {
    int n = 0;
    for (const Partition* p = storage->partitionHead; p; p = p->next) ++n;
    return n;
  }
};

TEST_F(StorageTrim, StorageTrimsAtTheEdgesOfItsPartitions) {
  struct Case {
    const char* what;
    // The lambdas read the storage member when they are called, not when the table is built, so
    // they act on the storage that the loop has just remade.
    std::function<void()> trim;
    int partitionsLeft;
  } cases[] = {
      {"before the first begin", [&] { storage->trimBefore(sec(1), true); }, 2},
      {"after every end", [&] { storage->trimAfter(sec(200), true); }, 2},
      {"after, before every begin", [&] { storage->trimAfter(sec(0), true); }, 0},
      {"before, after every end", [&] { storage->trimBefore(sec(300), true); }, 0},
      {"before, between the partitions", [&] { storage->trimBefore(sec(50), true); }, 1},
      {"after, between the partitions", [&] { storage->trimAfter(sec(50), true); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp has already made a storage and each case changes the one it gets, so every round
    // starts again from an unused one.
    closeStorage();
    makeStorage(24);
    // Taken before any bank is in use, as the base for the count after the cut.
    const std::uint32_t freeBefore = storage->freeBanks.count;
    frameBank(newPartition(), Orno::recordTimeLapse, secs(1, 9));
    frameBank(newPartition(), Orno::recordTimeLapse, secs(101, 109));
    ASSERT_EQ(partitionCount(), 2);
    c.trim();
    EXPECT_EQ(partitionCount(), c.partitionsLeft);
    // Head and tail must be null together; a list emptied from one end only would leave a stale
    // pointer at the other.
    EXPECT_EQ(storage->partitionHead == nullptr, storage->partitionTail == nullptr);
    // Each partition holds exactly one bank, so every partition that is left costs one free bank,
    // and a partition cut away must have given its bank back.
    EXPECT_EQ(storage->freeBanks.count, freeBefore - c.partitionsLeft);
    // The stored records tell the same.
    reopen(true);
    EXPECT_EQ(partitionCount(), c.partitionsLeft);
  }
}

TEST_F(StorageTrim, BeforeAKeyFreesWholeBanksAndMovesTheStartOfFrameBanks) {
  Partition* partition = newPartition();
  Bank* early = frameBank(partition, Orno::recordTimeLapse, secs(1, 2));
  Bank* earlyDamaged = frameBank(partition, Orno::recordTimeLapse, secs(3, 4));
  earlyDamaged->markError(Orno::bankDataError);
  Bank* frames = frameBank(partition, Orno::recordTimeLapse, secs(5, 14));
  Bank* text = textInBank(partition, 1, 14);
  // A copy by value, since the bank itself is what the cut could change.
  const Bank textBefore = *text;

  storage->trimBefore(sec(9), true);
  EXPECT_TRUE(storage->freeBanks.contains(early));
  // A damaged bank leaves its partition like any other but goes to the damaged list, so it isn't
  // handed out again as a free one.
  EXPECT_TRUE(storage->damagedBanks.contains(earlyDamaged));
  EXPECT_EQ(early->recordType, Orno::recordFree);
  // The text-in bank is left as it was; the frame bank starts at the first
  // frame at or after the key.
  EXPECT_TRUE(text->firstKey.equals(textBefore.firstKey));
  EXPECT_EQ(text->startPosition, textBefore.startPosition);
  // Index entries take 32 bytes. Seconds 5 to 8 are the four entries before the key, so the bank
  // now starts at offset 128, the entry of second 9.
  EXPECT_EQ(frames->startPosition, 4u * 32);
  EXPECT_TRUE(frames->firstKey.equals(sec(9)));

  Orno::FrameReader reader;
  ASSERT_TRUE(reader.hangOn(frames, true));
  EXPECT_TRUE(reader.current()->key.equals(sec(9)));
  // The entries before the start position still have offsets in the index, but the reader must not
  // step back into them.
  EXPECT_EQ(reader.moveToPrev(), nullptr);
  reader.hangOff();
}

TEST_F(StorageTrim, AfterAKeyCutsFrameBanksAndRefusesAClipBank) {
  Partition* partition = newPartition();
  Bank* frames = frameBank(partition, Orno::recordTimeLapse, secs(5, 14));
  Bank* camera = frameBank(partition, Orno::recordCameraFrames + 1, secs(1, 9));
  // One call cuts both kinds of bank. The entry at the key goes too, whereas trimBefore keeps it,
  // so the two cuts at one key never keep the same frame.
  storage->trimAfter(sec(5), true);
  // Cut at its first key: no live entry left, still in its partition.
  EXPECT_EQ(frames->indexUsed, frames->startPosition);
  EXPECT_TRUE(frames->lastKey.equals(sec(5)));
  EXPECT_TRUE(partition->bankList(Orno::recordTimeLapse).contains(frames));
  // The ring bank ends with the last frame before the key.
  EXPECT_EQ(camera->segmentCount, 1);
  Orno::PreEventSegment segment;
  ASSERT_TRUE(Orno::readPreEventSegments(camera, &segment, 1));
  // A segment's end is the offset of its last entry, not the position behind it: seconds 1 to 4
  // sit at 0, 32, 64 and 96.
  EXPECT_EQ(segment.end, 3u * 32);
  EXPECT_TRUE(camera->lastKey.equals(sec(4)));
  Orno::FrameReaderForPreEvent reader;
  // With false the reader starts at the newest entry, which shows that the cut end is also the end
  // for reading.
  ASSERT_TRUE(reader.hangOn(camera, false));
  EXPECT_TRUE(reader.current()->key.equals(sec(4)));
  reader.hangOff();

  // Cut between two frames, the bank ends with the last frame it keeps, so
  // a second cut at the same key changes nothing.
  Bank* more = frameBank(newPartition(), Orno::recordTimeLapse, secs(100, 110));
  storage->trimAfter(sec(105) , true);
  // Unlike a segment's end, indexUsed points behind the last entry: seconds 100 to 104 are five
  // entries, so 160 bytes are used.
  ASSERT_EQ(more->indexUsed, 5u * 32);
  EXPECT_TRUE(more->lastKey.equals(sec(104)));
  storage->trimAfter(sec(105), true);
  EXPECT_EQ(more->indexUsed, 5u * 32);
  EXPECT_EQ(more->recordType, Orno::recordTimeLapse);

  Partition* clips = newPartition();
  Bank* clipFrames = frameBank(clips, Orno::recordTimeLapse, secs(200, 210));
  // The key falls inside the clip's range, so the cut can neither keep the clip bank whole nor
  // drop it whole.
  clipBank(clips, 200, 210, clipFrames->number);
  try {
    storage->trimAfter(sec(205), true);
    ADD_FAILURE() << "no exception";
  } catch (const Orno::Exception& e) {
    // The text names the function that threw, so an exception from another place fails the test.
    EXPECT_STREQ(e.text1(), "Orno::FrameReader::openFiles");
  }
}

// A ring bank with the segments [320, 640] and [0, 96] (11 and 4 entries)
// cut before the key of logical entry 13 (offset 64).
TEST_F(StorageTrim, BeforeAKeyCutsTheSegmentTableOfARingBank) {
  std::vector<RecordKey> keys;
  // Lays the keys out as a wrapped ring: slots 10 to 20 hold seconds 0 to 10, and slots 0 to 9 go
  // on with seconds 11 to 20.
  for (int e = 0; e < 21; ++e) keys.push_back(sec(e >= 10 ? e - 10 : e + 11));
  Partition* partition = newPartition();
  Bank* bank = frameBank(partition, Orno::recordCameraFrames + 4, keys);
  setSegments(bank, {{320, 640}, {0, 96}});
  // The key range has to match the segments, not the whole index: they run from slot 10 (second 0)
  // to slot 3 (second 14). Slots 4 to 9 hold later seconds but belong to no segment.
  bank->firstKey = sec(0);
  bank->lastKey = sec(14);
  partition->trimBefore(sec(13), true);
  // The first segment ends at second 10 and drops out whole. The second moves to the front of the
  // table and starts at slot 2, which is second 13 at offset 64.
  EXPECT_EQ(bank->segmentCount, 1);
  EXPECT_EQ(bank->startPosition, 64u);
  EXPECT_TRUE(bank->firstKey.equals(sec(13)));
  Orno::PreEventSegment segment;
  ASSERT_TRUE(Orno::readPreEventSegments(bank, &segment, 1));
  EXPECT_EQ(segment.start, 64u);
  EXPECT_EQ(segment.end, 96u);
}

TEST_F(StorageTrim, RemovingEverythingKeepsDamagedBanksApart) {
  Partition* first = newPartition();
  frameBank(first, Orno::recordTimeLapse, secs(1, 3));
  Bank* damaged = frameBank(first, Orno::recordTimeLapse, secs(4, 6));
  damaged->markError(Orno::bankIndexError);
  textInBank(first, 1, 6);
  frameBank(newPartition(), Orno::recordTimeLapse, secs(100, 103));
  const std::uint32_t total = storage->header.bankCount;
  EXPECT_TRUE(storage->removeAllPartitions(true));
  EXPECT_EQ(storage->partitionHead, nullptr);
  EXPECT_EQ(storage->partitionTail, nullptr);
  EXPECT_EQ(storage->damagedBanks.count, 1u);
  EXPECT_TRUE(storage->damagedBanks.contains(damaged));
  // Two banks aren't free: the one that holds the storage info and the damaged one.
  EXPECT_EQ(storage->freeBanks.count, total - 2u);
  // Damaged banks don't count as content; without any partition the storage is empty.
  EXPECT_TRUE(storage->isEmpty());
  reopen(true);
  EXPECT_TRUE(storage->isEmpty());
  // The damage mark must be in the stored record too, or the bank would come back as free after
  // reopening.
  EXPECT_EQ(storage->damagedBanks.count, 1u);
}

// The set's partition list shares its links with the pool's free list: a
// partition trimmed away leaves the set before it goes back to the pool.
TEST_F(StorageTrim, PartitionsTrimmedAwayLeaveTheStorageSet) {
  frameBank(newPartition(), Orno::recordTimeLapse, secs(1, 9));
  frameBank(newPartition(), Orno::recordTimeLapse, secs(101, 109));
  Orno::StorageSet set;
  set.open();
  set.addStorage(storage.get());
  ASSERT_EQ(set.partitions().count, 2u);
  // Both partitions are already out of the pool here, so each one trimmed away raises the count by
  // one.
  const std::uint32_t freeBefore = Orno::g_bankPool->freePartitions();
  storage->trimBefore(sec(50), true);
  EXPECT_EQ(set.partitions().count, 1u);
  EXPECT_EQ(Orno::g_bankPool->freePartitions(), freeBefore + 1);
  storage->removeAllPartitions(true);
  EXPECT_EQ(set.partitions().count, 0u);
  EXPECT_EQ(set.partitions().head, nullptr);
  EXPECT_EQ(Orno::g_bankPool->freePartitions(), freeBefore + 2);
  // The pool hands the partitions out again, one by one.
  Partition* a = Orno::g_bankPool->allocPartition();
  Partition* b = Orno::g_bankPool->allocPartition();
  // If a partition had gone back while still linked in the set, the shared links could make the
  // free list hand out the same one twice.
  EXPECT_NE(a, b);
  Orno::g_bankPool->releasePartition(a);
  Orno::g_bankPool->releasePartition(b);
  // The set is local to the test while the storage belongs to the fixture and outlives it, so the
  // two are parted before the set goes away.
  set.removeStorage(storage.get());
}

}  // namespace

}  // namespace storage_trim_test
