// The bank and frame readers on a storage whose banks have files of their
// own: cursor moves, the search by key, reading stored records, the checks
// that follow a bank trimmed under the reader, and ring banks read through
// their segment tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bank_file_storage.h"
#include "orno/bank_reader.h"
#include "orno/exception.h"
#include "orno/frame_reader.h"

namespace frame_reader_test {

using namespace storage_test;
using Orno::Bank;
using Orno::FrameReader;
using Orno::FrameReaderForPreEvent;
using Orno::FrameRecord;
using Orno::RecordKey;

namespace {

// Checks the frame readers against banks whose contents the tests wrote themselves. A reader is
// hung on a bank, which loads the first or last index entry; moves and key searches then load
// other entries, and readData fetches the record behind the current one. Positions are byte
// offsets into an index of 32-byte entries, so entry 3 is at 96, and keys come from seconds:
// sec(75) is keyAt(10, 1, 15). Damage is made by closing the storage, patching its host files and
// opening it again. Ring banks add a segment table that maps logical numbers to positions.
RecordKey sec(int s) { return keyAt(10, s / 60, s % 60); }

class StorageFrameReader : public BankStorageTest {
 protected:
  // The order matters: the base fixture comes first, then the storage, then the partition taken
  // from it.
  void SetUp() override {
    BankStorageTest::SetUp();
    makeStorage(8);
    partition = newPartition();
  }
  // The test that reopens the storage does not use this pointer afterwards but starts again from
  // storage->partitionHead.
  Orno::Partition* partition = nullptr;
};

TEST_F(StorageFrameReader, FindSpotLandsOnTheFirstOrLastOfEqualKeysOrBesideTheKey) {
  Bank* bank = frameBank(partition, Orno::recordTimeLapse, {sec(10), sec(20), sec(20), sec(20), sec(30)});
  // The entries hold seconds 10, 20, 20, 20, 30. Key 20 gives entry 1 forward and entry 3
  // backward. Key 25 is missing, so the search returns null but still leaves the cursor beside it:
  // on entry 4 forward, on entry 3 backward. Keys outside the range stop at the nearest end in
  // both directions.
  struct Case {
    int key;
    bool forward;
    bool found;
    int entry;  // where the cursor ends
  } cases[] = {
      {20, true, true, 1},   {20, false, true, 3},  {25, true, false, 4}, {25, false, false, 3},
      {5, true, false, 0},   {5, false, false, 0},  {35, false, false, 4}, {35, true, false, 4},
      {10, true, true, 0},   {30, false, true, 4},
  };
  // The ordered index is searched by halves; one that may be out of order
  // (index error bit) is walked. Both land on the same entries.
  for (bool walked : {false, true}) {
    if (walked) bank->markError(Orno::bankIndexError);
    FrameReader reader;
    ASSERT_TRUE(reader.hangOn(bank, true));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "walked " << walked << " key " << c.key << " forward " << c.forward);
      FrameRecord* r = reader.findSpot(sec(c.key), c.forward);
      EXPECT_EQ(r != nullptr, c.found);
      EXPECT_EQ(reader.position(), 32u * c.entry);
      // The frame number shows that the entry itself was loaded and not just the position moved.
      EXPECT_EQ(reader.current()->frameNumber, static_cast<std::uint32_t>(c.entry));
    }
    reader.hangOff();
  }
}

TEST_F(StorageFrameReader, MovesStopAtTheLiveEntriesAndFollowATrimmedStart) {
  Bank* bank = frameBank(partition, Orno::recordTimeLapse, {sec(1), sec(2), sec(3), sec(4)});
  FrameReader reader;
  // Hanging on with false starts at the last entry, 3 * 32 = 96.
  ASSERT_TRUE(reader.hangOn(bank, false));
  EXPECT_EQ(reader.position(), 96u);
  // A move that fails returns null and leaves the cursor where it was.
  EXPECT_EQ(reader.moveToNext(), nullptr);
  EXPECT_EQ(reader.position(), 96u);
  ASSERT_NE(reader.moveToFirst(), nullptr);
  EXPECT_EQ(reader.moveToPrev(), nullptr);
  EXPECT_EQ(reader.position(), 0u);
  reader.savePosition();
  ASSERT_NE(reader.moveToNext(), nullptr);
  ASSERT_NE(reader.restorePosition(), nullptr);
  EXPECT_EQ(reader.position(), 0u);

  // Untouched: nothing changes. Trimmed at its start but still overlapping:
  // the reader takes the new start and goes on from there.
  reader.checkBank();
  EXPECT_EQ(reader.indexStart(), 0u);
  // Trims the bank by hand under the hanging reader. 64 skips two entries of 32 bytes, so sec(3)
  // is now the first live one, and the first key has to change along with the start.
  bank->startPosition = 64;
  bank->firstKey = sec(3);
  reader.checkBank();
  EXPECT_EQ(reader.indexStart(), 64u);
  EXPECT_TRUE(reader.firstKey().equals(sec(3)));
  ASSERT_NE(reader.moveToFirst(), nullptr);
  EXPECT_TRUE(reader.current()->key.equals(sec(3)));
  // Entries 0 and 1 are still in the index file but lie before the new start, so the reader no
  // longer reaches them.
  EXPECT_EQ(reader.moveToPrev(), nullptr);
  EXPECT_EQ(bank->flags, 0);
  reader.hangOff();
}

TEST_F(StorageFrameReader, BanksThatAreNotWhatTheReaderExpectsThrow) {
  Bank* frames = frameBank(partition, Orno::recordTimeLapse, {sec(1), sec(2)});
  Bank* never = takeBank();
  Bank* text = takeBank();
  text->recordType = Orno::recordTextIn;
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* text;
  } cases[] = {
      {"never written", [&] { FrameReader r; r.hangOn(never, true); }, "Orno::FrameReader::openFiles"},
      {"not a frame bank", [&] { FrameReader r; r.hangOn(text, true); }, "Orno::FrameReader::openFiles"},
      {"given to other records",
       [&] {
         FrameReader r;
         // A failed ASSERT leaves only this lambda, so the loop below would then report a missing
         // exception as well.
         ASSERT_TRUE(r.hangOn(frames, true));
         // The bank changes hands while the reader hangs on it; the next move checks the bank and
         // throws.
         frames->recordType = Orno::recordCameraFrames;
         r.moveToNext();
       },
       "BankReader::checkBank()"},
      {"trimmed past what the reader knew",
       [&] {
         FrameReader r;
         ASSERT_TRUE(r.hangOn(frames, true));
         // Only sec(2) stays live, and it is also the last key the bank had when the reader hung
         // on. In the trim that was accepted above, the new first key sec(3) still lay before the
         // last key sec(4).
         frames->firstKey = frames->lastKey;
         frames->startPosition = 32;
         r.moveToFirst();
       },
       "BankReader::checkBank()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one bank, so the three fields they change are put back after each; otherwise
    // a later case would throw for an earlier one's reason.
    const Bank saved = *frames;
    try {
      c.run();
      ADD_FAILURE() << "no exception";
    } catch (const Orno::Exception& e) {
      // The text names the place that threw, which tells a refused open from a failed check on a
      // bank already in use.
      EXPECT_STREQ(e.text1(), c.text);
    }
    frames->recordType = saved.recordType;
    frames->firstKey = saved.firstKey;
    frames->startPosition = saved.startPosition;
  }
}

TEST_F(StorageFrameReader, ReadDataChecksTheRecordAndABufferTooSmallIsNoDamage) {
  Bank* bank = frameBank(partition, Orno::recordTimeLapse, {sec(1), sec(2)}, 1500);
  FrameReader reader;
  ASSERT_TRUE(reader.hangOn(bank, true));
  // Taken before the refused read, to show that it writes nothing to the storage.
  const auto storedBefore = hostBytes();
  const int syncsBefore = storage->syncs;

  // One byte short of the 1500-byte payload, the closest size that must be refused.
  std::vector<std::uint8_t> small(1499), big(4000);
  EXPECT_FALSE(reader.readData(small.data(), static_cast<std::uint32_t>(small.size())));
  EXPECT_EQ(bank->flags, 0);
  EXPECT_EQ(storage->syncs, syncsBefore);
  EXPECT_EQ(reader.current()->dataDamaged, 0);
  EXPECT_TRUE(hostBytes() == storedBefore);

  ASSERT_TRUE(reader.readData(big.data(), static_cast<std::uint32_t>(big.size())));
  const FrameRecord* r = reader.current();
  // The record points into the caller's buffer, so the payload lasts only as long as that buffer
  // does.
  EXPECT_EQ(r->payload, big.data());
  EXPECT_EQ(std::memcmp(big.data(), payloads[0].data(), 1500), 0);
  EXPECT_EQ(r->width, 704);
  EXPECT_STREQ(r->title, "Gate");
  EXPECT_EQ(std::memcmp(r->fingerprint, Orno::g_fingerprintChainStart, 16), 0);

  // Without a buffer the payload is passed over.
  ASSERT_NE(reader.moveToNext(), nullptr);
  ASSERT_TRUE(reader.readData(nullptr, 0));
  EXPECT_EQ(reader.current()->payload, nullptr);
  EXPECT_EQ(std::memcmp(reader.current()->fingerprint, r->fingerprint + 16, 0), 0);
  EXPECT_EQ(bank->flags, 0);
  reader.hangOff();
}

// Damage of every kind, one bank each, on the files of a stored storage:
// the reader reports it, marks the bank on the storage, and the other banks
// and records still read.
TEST_F(StorageFrameReader, DamagedBanksAreReportedAndMarkedAndTheRestStillReads) {
  struct Damage {
    const char* what;
    int entry;                // the damaged entry
    std::uint8_t bits;        // marked on the bank
    bool entryLoads;          // the index entry itself still loads
  } damages[] = {
      {"torn last record", 2, Orno::bankDataError, true},
      {"wrong fingerprint", 1, Orno::bankDataError, true},
      {"index pointing past the data", 0, Orno::bankDataError, true},
      {"unreadable index entry", 1, Orno::bankIndexError, false},
  };
  std::vector<Bank*> banks;
  // Five banks for four kinds of damage; the last one stays healthy as the control.
  for (int b = 0; b < 5; ++b)
    banks.push_back(frameBank(partition, Orno::recordTimeLapse, {sec(10 * b + 1), sec(10 * b + 2), sec(10 * b + 3)}, 600));
  // Closing the storage ends the use of these Bank pointers, so the banks are recognised by number
  // after the reopen.
  std::vector<std::uint16_t> numbers;
  for (Bank* b : banks) numbers.push_back(b->number);
  // The three records have equal payloads, so a third of the used data is one stored record, and
  // entry e begins at stored * e.
  const std::uint32_t stored = static_cast<std::uint32_t>(banks[0]->dataUsed / 3);
  closeStorage();

  for (int d = 0; d < 4; ++d) {
    const std::uint64_t data = storage_test::BankFileStorage(16384, 262144).fileOffset(numbers[d], 'd');
    const std::uint64_t index = storage_test::BankFileStorage(16384, 262144).fileOffset(numbers[d], 'x');
    const int e = damages[d].entry;
    switch (d) {
      // Keeps the first 20 bytes of the last record and zeroes the rest, as if the write had
      // stopped partway.
      case 0: patchHost(data + stored * e + 20, std::vector<std::uint8_t>(stored - 20, 0)); break;
      // The payload begins 67 bytes into the record, so this changes payload byte 5 and leaves the
      // header as it was.
      case 1: patchHost(data + stored * e + 67 + 5, {0x5A}); break;
      // The little-endian bytes make 0x7FFFFFF0, far beyond the 262144 bytes of the data file. The
      // entry still loads; only reading the record shows the damage.
      case 2: patchHost(index + 32 * e + 14, {0xF0, 0xFF, 0xFF, 0x7F}); break;
      case 3: patchHost(index + 32 * e, std::vector<std::uint8_t>(32, 0xEE)); break;
    }
  }
  reopen(true);

  std::vector<std::uint8_t> buffer(1000);
  int good = 0;
  for (Bank* bank = storage->partitionHead->bankList(Orno::recordTimeLapse).head; bank; bank = bank->next) {
    // The bank's place in the saved numbers tells which damage it got; 4 is the healthy one.
    const int d = static_cast<int>(std::find(numbers.begin(), numbers.end(), bank->number) - numbers.begin());
    SCOPED_TRACE(d < 4 ? damages[d].what : "healthy");
    FrameReader reader;
    ASSERT_TRUE(reader.hangOn(bank, true));
    for (int e = 0; e < 3; ++e) {
      const bool damaged = d < 4 && e == damages[d].entry;
      // Hanging on has already loaded entry 0, so only the later entries need a move.
      if (e > 0) {
        FrameRecord* r = reader.moveToNext();
        if (damaged && !damages[d].entryLoads) {
          // The failed load returns null and flags the index, while the current record keeps the
          // contents of the entry before it. The walk cannot pass such an entry, so it ends here.
          EXPECT_EQ(r, nullptr);
          EXPECT_EQ(reader.current()->indexDamaged, 1);
          EXPECT_EQ(reader.current()->frameNumber, static_cast<std::uint32_t>(e - 1));  // the previous record
          break;
        }
        ASSERT_NE(r, nullptr);
      }
      const bool read = reader.readData(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
      EXPECT_EQ(read, !damaged) << "entry " << e;
      if (read) {
        ++good;
        EXPECT_EQ(reader.current()->dataDamaged, 0);
      } else {
        EXPECT_EQ(reader.current()->dataDamaged, 1);
      }
    }
    // Compared as a whole, so a mark of the wrong kind or a second one would fail too.
    EXPECT_EQ(bank->flags, d < 4 ? damages[d].bits : 0);
    reader.hangOff();
  }
  EXPECT_EQ(good, 3 * 5 - 4 - 1);  // the entry after the unreadable one is out of reach of the walk

  // The marks are on the storage: the damaged banks are set aside when it is
  // loaded again, the healthy one still plays.
  reopen(false);
  EXPECT_EQ(storage->damagedBanks.count, 4u);
  ASSERT_NE(storage->partitionHead, nullptr);
  const Bank* healthy = storage->partitionHead->bankList(Orno::recordTimeLapse).head;
  ASSERT_NE(healthy, nullptr);
  EXPECT_EQ(healthy->number, numbers[4]);
  EXPECT_EQ(storage->partitionHead->bankList(Orno::recordTimeLapse).count, 1u);
}

// A per-camera ring bank whose live entries are the segments [3200, 6368]
// and then [0, 1568]: 100 + 50 entries, read in time order.
TEST_F(StorageFrameReader, RingBankIsReadInTheOrderOfItsSegments) {
  std::vector<RecordKey> keys;
  // Entries 100 to 199 get seconds 0 to 99 and entries 0 to 99 get seconds 100 to 199, like a ring
  // that has wrapped round.
  for (int e = 0; e < 200; ++e) keys.push_back(sec(e >= 100 ? e - 100 : e + 100));
  Bank* bank = frameBank(partition, Orno::recordCameraFrames + 2, keys);
  // Segment ends are inclusive: 3200 to 6368 is entries 100 to 199, and 0 to 1568 is entries 0 to
  // 49. Read in this order they hold seconds 0 to 149, so a logical number equals its key's
  // seconds. Entries 50 to 99 belong to no segment.
  setSegments(bank, {{3200, 6368}, {0, 1568}});

  FrameReaderForPreEvent reader;
  ASSERT_TRUE(reader.hangOn(bank, true));
  EXPECT_EQ(reader.total(), 150u);
  EXPECT_EQ(reader.positionOf(0), 3200u);
  EXPECT_EQ(reader.positionOf(100), 0u);
  // One past the last logical number gives the end of the used index, not a place in a segment.
  EXPECT_EQ(reader.positionOf(150), bank->indexUsed);
  EXPECT_EQ(reader.position(), 3200u);
  // Starts at 1 because hanging on has already loaded the first entry.
  int walked = 1;
  RecordKey previous = reader.current()->key;
  // The step after the hundredth entry goes from 6368 back to 0, where the key must still rise.
  while (FrameRecord* r = reader.moveToNext()) {
    EXPECT_TRUE(previous.less(r->key));
    previous = r->key;
    ++walked;
  }
  EXPECT_EQ(walked, 150);
  EXPECT_EQ(reader.position(), 1568u);

  struct Case {
    int key;
    bool forward;
    bool found;
    std::uint32_t logical;
  } cases[] = {{120, true, true, 120}, {0, true, true, 0}, {149, false, true, 149}, {160, true, false, 149},
               {160, false, false, 149}};
  // Second 160 is stored in entry 60, but no segment covers that entry. The search therefore
  // misses it and stops at the last live one, logical 149, in both directions.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(reader.findSpot(sec(c.key), c.forward) != nullptr, c.found);
    EXPECT_EQ(reader.logicalNumber(), c.logical);
    EXPECT_EQ(reader.position(), reader.positionOf(c.logical));
  }

  // A table that cannot be read: the reader does not take the bank.
  reader.hangOff();
  // The start lies behind the end, which makes the table invalid. Hanging on then returns false
  // and does not throw.
  setSegments(bank, {{64, 32}});
  FrameReaderForPreEvent broken;
  EXPECT_FALSE(broken.hangOn(bank, true));
  broken.hangOff();
  setSegments(bank, {});
  FrameReaderForPreEvent empty;
  // An empty table is valid: the reader takes the bank but has no entry to land on, so moves and
  // searches return null.
  ASSERT_TRUE(empty.hangOn(bank, true));
  EXPECT_EQ(empty.moveToLast(), nullptr);
  EXPECT_EQ(empty.findSpot(sec(3), true), nullptr);
  EXPECT_EQ(bank->flags, 0);
}

TEST_F(StorageFrameReader, SegmentWriteWaitsForAnotherWriterOnlySoLong) {
  Bank* bank = frameBank(partition, Orno::recordCameraFrames, {sec(1), sec(2)});
  Orno::PFileHandle holder;
  // Holds the info file open for writing, so the segment write below finds it busy.
  ASSERT_TRUE(bank->openInfoFile(bank->recordType, holder, Orno::PFileHandle::modeWrite));
  std::uint32_t error = 0;
  // The holder is closed by this same thread, so a write that waited without limit would never
  // return. It gives up and reports the busy error.
  EXPECT_FALSE(Orno::writePreEventSegment(bank, 0, {0, 32}, 2, &error));
  EXPECT_EQ(error, Orno::PFileHandle::errorBusy);
  holder.close();
  EXPECT_TRUE(Orno::writePreEventSegment(bank, 0, {0, 32}, 2, &error));
  Orno::PreEventSegment back;
  // Reads the table back from the storage to show that the second write arrived. The end, 32, is
  // the position of the second entry, so the segment covers both records.
  ASSERT_TRUE(Orno::readPreEventSegments(bank, &back, 1));
  EXPECT_EQ(back.start, 0u);
  EXPECT_EQ(back.end, 32u);
}

}  // namespace

}  // namespace frame_reader_test
