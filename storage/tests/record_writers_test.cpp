// The record writers on a storage in a plain file: what they put in the bank
// files and the bank descriptors, the fingerprint chain, and the clip slots.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orno/bank_pool.h"
#include "orno/disk.h"
#include "orno/exception.h"
#include "orno/record_writers.h"
#include "orno/share_one_file.h"
#include "orno/storage.h"
#include "storage_fixture.h"
#include "test_storage.h"

namespace record_writers_test {

using namespace storage_test;
using Orno::Bank;
using Orno::ClipRecord;
using Orno::FrameRecord;
using Orno::Partition;
using Orno::PFileHandle;
using Orno::RecordKey;

namespace {

// The test storage with a clip bank's files: four slots of 64 KB.
class ClipTestStorage : public TestStorage {
 public:
  // The clip files lie behind the files of the base storage: 16384 bytes of index, then 262144
  // bytes of data. The sum has to match the offsets given out by determineFileSize(), because
  // SetUp() makes the plain file exactly this long.
  static constexpr std::uint64_t physicalSize = TestStorage::physicalSize + 16384 + 262144;

  // Answers for the two clip files and leaves other names to the base. clip.idx starts where the
  // base area ends and clip.dat 16384 bytes later, so the ranges do not overlap.
  bool determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) override {
    if (std::strcmp(name, "clip.idx") == 0) {
      size = 16384;
      offset = TestStorage::physicalSize;
      return true;
    }
    if (std::strcmp(name, "clip.dat") == 0) {
      size = 262144;
      offset = TestStorage::physicalSize + 16384;
      return true;
    }
    return TestStorage::determineFileSize(size, offset, name);
  }
  // The bank number is not used for clips: there is one clip.idx and one clip.dat, so two clip
  // banks would share the same bytes. The tests here use one clip bank at a time.
  bool openIndexFile(std::uint8_t type, PFileHandle& handle, std::uint16_t bank, std::uint32_t mode) override {
    if (type == Orno::recordClip) return handle.open(disk, "clip.idx", mode);
    return TestStorage::openIndexFile(type, handle, bank, mode);
  }
  bool openDataFile(std::uint8_t type, PFileHandle& handle, std::uint16_t bank, std::uint32_t mode) override {
    if (type == Orno::recordClip) return handle.open(disk, "clip.dat", mode);
    return TestStorage::openDataFile(type, handle, bank, mode);
  }
  // With 262144 bytes in clip.dat this gives 262144 / 65536 = 4 slots, the capacity the clip tests
  // count on.
  std::uint32_t clipSlotSize() override { return 65536; }
  // Counts a call before passing it on, so a sync that fails is counted as well. Tests compare the
  // counter with an earlier reading, not with an absolute value.
  bool syncInfo(Bank* bank) override {
    ++syncs;
    return TestStorage::syncInfo(bank);
  }
  int syncs = 0;
};

// The date and time stay at 10:00:00 for any argument; the last word alone tells the keys apart.
// at(5) carries 5000 there and so comes after at(4) with 4000.
RecordKey at(int second) { return RecordKey(0, Orno::packDateTime(2024, 5, 1, 10, 0, 0), 1000u * second); }

// Builds one formatted storage on a zero-filled file and a partition tied to it. Tests take a bank
// with takeBank() and hand both to the writer they try out.
class StorageRecordWriters : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    // The pool has to exist before allocPartition() is called on it below. TearDown() deletes it
    // and sets the global back to null.
    Orno::g_bankPool = new Orno::BankPool;
    const std::string path = "C:\\Recorder\\writers.bin";
    // The file gets its full length before the disk opens it, so the offsets of the clip files
    // already lie inside it.
    writeHostFile(hostPath(path), std::vector<std::uint8_t>(ClipTestStorage::physicalSize, 0));
    disk = std::make_unique<Orno::FjordDisk>(new Orno::PFileManagerShareOneFile);
    ASSERT_TRUE(disk->setName(path.c_str()));
    ASSERT_TRUE(disk->open(true));
    storage = std::make_unique<ClipTestStorage>();
    storage->online = true;
    ASSERT_TRUE(storage->attach(disk.get()));
    ASSERT_TRUE(storage->format(8));
    partition = Orno::g_bankPool->allocPartition();
    partition->setStorage(storage.get());
  }
  void TearDown() override {
    // The storage was attached to a raw pointer to the disk, so it is detached and destroyed while
    // the disk still exists. The pool goes last because partition comes from it.
    storage->detach();
    storage.reset();
    disk.reset();
    delete Orno::g_bankPool;
    Orno::g_bankPool = nullptr;
    PoolTest::TearDown();
  }
  // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. If the
  // allocation fails, the test is marked failed but goes on with whatever the pointer then holds.
  Bank* takeBank() {
    Bank* bank = nullptr;
    EXPECT_TRUE(storage->allocBanks(&bank, 1, 0, 0));
    return bank;
  }
  // The record points into the caller's vector and copies nothing, so the payload must outlive the
  // record. That is why the tests keep their patterns in named variables and do not pass
  // temporaries.
  static FrameRecord frame(std::uint8_t kind, std::uint8_t camera, int second, const std::vector<std::uint8_t>& payload) {
    FrameRecord r;
    r.kind = kind;
    r.camera = camera;
    r.textCamera = kind == FrameRecord::kindText ? camera : FrameRecord::none;
    r.key = at(second);
    r.payload = payload.data();
    r.payloadSize = static_cast<std::uint32_t>(payload.size());
    r.flags = 1 | FrameRecord::flagFingerprint;
    return r;
  }
  // bank is the number of the frame bank the clip refers to, not the clip bank written to.
  // ClipWriter picks the slot by it.
  static ClipRecord clip(int begin, int end, std::uint8_t camera, std::uint16_t bank) {
    ClipRecord r;
    r.range.set(at(begin), at(end));
    r.camera = camera;
    r.recordType = Orno::recordTimeLapse;
    r.bankNumber = bank;
    return r;
  }
  std::vector<std::uint8_t> fileBytes(const char* name, std::uint32_t offset, std::uint32_t length) {
    PFileHandle h;
    std::vector<std::uint8_t> bytes(length);
    EXPECT_TRUE(h.open(disk.get(), name, PFileHandle::modeRead));
    // A freshly opened handle stands at the start of the file, so offset 0 needs no seek.
    EXPECT_TRUE(offset == 0 || h.seek(PFileHandle::fromStart, offset));
    EXPECT_TRUE(h.read(bytes.data(), length));
    return bytes;
  }

  std::unique_ptr<Orno::FjordDisk> disk;
  std::unique_ptr<ClipTestStorage> storage;
  Partition* partition = nullptr;
};

// Checks the bank descriptor after the first record and again after three, reads both files back
// through separate handles, and then hangs on again to see where a continued bank goes on.
TEST_F(StorageRecordWriters, FramesFillTheBankAndCarryTheFingerprintChain) {
  Bank* bank = takeBank();
  Orno::FrameWriterForTimeLapse writer;
  writer.startTimeLapse();
  ASSERT_TRUE(writer.hangOnAt(partition, bank));
  const auto p1 = pattern(2000, 1), p2 = pattern(100, 2), p3 = pattern(40, 3);
  FrameRecord first = frame(FrameRecord::kindVideo, 2, 1, p1);
  // Read after allocation and hang-on, so syncs made by those steps do not enter the comparison.
  const int syncsBefore = storage->syncs;
  ASSERT_TRUE(writer.write(first, 0));
  EXPECT_EQ(bank->recordType, Orno::recordTimeLapse);
  EXPECT_TRUE(bank->firstKey.equals(at(1)));
  EXPECT_TRUE(bank->lastKey.equals(at(1)));
  // An index entry takes 32 bytes, so the three records written below bring this to 96. dataUsed
  // grows by the stored size, which covers the record's header along with its payload.
  EXPECT_EQ(bank->indexUsed, 32u);
  EXPECT_EQ(bank->dataUsed, first.storedSize());
  EXPECT_EQ(bank->cameraMask, 1u << 2);
  // The first record of a bank stores the descriptor at once. The two that follow do not, which is
  // why the same count is expected again after them.
  EXPECT_EQ(storage->syncs, syncsBefore + 1);
  EXPECT_TRUE(partition->bankList(Orno::recordTimeLapse).contains(bank));
  EXPECT_TRUE(partition->key.equals(at(1)));
  EXPECT_TRUE(storage->holdsPartition(partition));
  // The fingerprint field is 32 bytes: the first 16 repeat the link before, the last 16 are the
  // record's own link. The first record has no predecessor and takes the fixed chain start.
  EXPECT_EQ(std::memcmp(first.fingerprint, Orno::g_fingerprintChainStart, 16), 0);

  FrameRecord second = frame(FrameRecord::kindAudio, 5, 2, p2);
  FrameRecord text = frame(FrameRecord::kindText, 9, 3, p3);
  ASSERT_TRUE(writer.write(second, 0));
  ASSERT_TRUE(writer.write(text, 0));
  EXPECT_EQ(bank->cameraMask, (1u << 2) | (1u << 5));  // a later text record sets no bit
  EXPECT_EQ(storage->syncs, syncsBefore + 1);
  EXPECT_EQ(std::memcmp(second.fingerprint, first.fingerprint + 16, 16), 0);
  EXPECT_EQ(std::memcmp(text.fingerprint, second.fingerprint + 16, 16), 0);
  EXPECT_EQ(bank->indexUsed, 96u);
  EXPECT_EQ(bank->dataUsed, first.storedSize() + second.storedSize() + text.storedSize());
  ASSERT_TRUE(writer.sync(true));

  // What is on the files reads back as written, index entries pointing at
  // the records.
  writer.hangOff();
  PFileHandle index, data;
  ASSERT_TRUE(index.open(disk.get(), "frame.idx", PFileHandle::modeRead));
  ASSERT_TRUE(data.open(disk.get(), "frame.dat", PFileHandle::modeRead));
  std::vector<std::uint8_t> buffer(4096);
  // write() filled in the position and fingerprint of these records, so they serve as the expected
  // values. Index entries are read one after the other, while the data is found through the
  // position in each entry.
  for (const FrameRecord* want : {&first, &second, &text}) {
    Orno::FrameHeader entry;
    ASSERT_TRUE(entry.readFrom(index));
    EXPECT_TRUE(entry.equals(*want));
    FrameRecord got;
    // The first record lies at position 0, where a fresh handle already stands, so the result of
    // seek() does not matter for it.
    ASSERT_TRUE(data.seek(PFileHandle::fromStart, entry.dataPosition) || entry.dataPosition == 0);
    ASSERT_TRUE(got.readFrom(data, buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    EXPECT_EQ(std::memcmp(got.payload, want->payload, want->payloadSize), 0);
    EXPECT_EQ(std::memcmp(got.fingerprint, want->fingerprint, 32), 0);
  }

  // A new hang-on continues the bank and starts a new chain.
  ASSERT_TRUE(writer.hangOnAt(partition, bank));
  FrameRecord again = frame(FrameRecord::kindVideo, 0, 4, p2);
  ASSERT_TRUE(writer.write(again, 0));
  // Positions go on from the end of the three earlier records although the chain starts over, so a
  // reader can meet a chain start in the middle of a bank.
  EXPECT_EQ(again.dataPosition, first.storedSize() + second.storedSize() + text.storedSize());
  EXPECT_EQ(std::memcmp(again.fingerprint, Orno::g_fingerprintChainStart, 16), 0);
  EXPECT_EQ(bank->indexUsed, 128u);
  writer.hangOff();
}

// The counterpart to the bank above, where a text record came later and set no bit: here it comes
// first and marks camera 7.
TEST_F(StorageRecordWriters, FirstTextRecordMarksItsCameraAndHasRoomIsStrict) {
  Bank* bank = takeBank();
  Orno::FrameWriterForTimeLapse writer;
  writer.startTimeLapse();
  ASSERT_TRUE(writer.hangOnAt(partition, bank));
  const auto payload = pattern(10, 4);
  FrameRecord text = frame(FrameRecord::kindText, 7, 1, payload);
  ASSERT_TRUE(writer.write(text, 0));
  EXPECT_EQ(bank->cameraMask, 1u << 7);
  // hasRoom() goes by the position of the index handle, which is moved here by hand. At 65503 a
  // 32-byte entry would end at 65535 and fits; at 65504 it would end exactly at 65536 and is
  // refused.
  ASSERT_TRUE(writer.indexHandle().seek(PFileHandle::fromStart, 65536 - 33));
  EXPECT_TRUE(writer.hasRoom(text));
  ASSERT_TRUE(writer.indexHandle().seek(PFileHandle::fromStart, 65536 - 32));
  EXPECT_FALSE(writer.hasRoom(text));
  writer.hangOff();
  writer.stop();
  EXPECT_EQ(writer.recordType(), Orno::recordFree);
}

TEST_F(StorageRecordWriters, TextInRecordsGoToTheirBank) {
  Bank* bank = takeBank();
  Orno::TextInWriter writer;
  ASSERT_TRUE(writer.hangOnAt(partition, bank));
  Orno::TextInRecord line;
  line.channel = 1;
  line.key = at(5);
  line.text = "TOTAL 12.50";
  line.textLength = 11;
  ASSERT_TRUE(writer.write(line));
  EXPECT_EQ(bank->recordType, Orno::recordTextIn);
  EXPECT_EQ(bank->indexUsed, 32u);
  // 32 bytes of header and 11 characters of text, without a terminating zero. The text therefore
  // starts at offset 32, where it is read back below.
  EXPECT_EQ(bank->dataUsed, 43u);
  EXPECT_TRUE(partition->bankList(Orno::recordTextIn).contains(bank));
  ASSERT_TRUE(writer.sync(true));
  writer.hangOff();
  const auto bytes = fileBytes("textIn.dat", 32, 11);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "TOTAL 12.50");
}

// Follows one clip bank through its life: records kept or dropped in a slot, new slots for new
// frame banks, refusal when all four are taken, and a second writer that picks up the stored
// state.
TEST_F(StorageRecordWriters, ClipSlotsOpenDropAndRunOut) {
  Bank* bank = takeBank();
  Orno::ClipWriter writer;
  ASSERT_TRUE(writer.hangOnAt(partition, bank));
  EXPECT_EQ(writer.capacity(), 4);

  ASSERT_TRUE(writer.write(clip(1, 5, 0, 10)));
  EXPECT_EQ(bank->recordType, Orno::recordClip);
  EXPECT_EQ(writer.slotCount(), 1);
  EXPECT_EQ(bank->indexUsed, 64u);
  // Data is taken by whole slots: one clip record of 128 bytes already counts as 65536 bytes used.
  EXPECT_EQ(bank->dataUsed, 65536u);
  EXPECT_TRUE(partition->key.equals(at(5)));  // an empty partition starts at the clip's end
  // A dropped clip still returns true, so the result does not tell whether a record was stored.
  // The write position does: it stays at 128 after both drops.
  EXPECT_TRUE(writer.write(clip(0, 4, 1, 10)));   // older end: dropped
  EXPECT_TRUE(writer.write(clip(2, 5, 0, 10)));   // same end, same camera: dropped
  EXPECT_EQ(writer.slot(0).writePosition, 128u);
  EXPECT_TRUE(writer.write(clip(0, 5, 1, 10)));   // same end, other camera: written
  EXPECT_EQ(writer.slot(0).writePosition, 256u);
  // The clip just written begins at 0, before the first one at 1, so the range of the slot and the
  // first key of the bank reach back to it.
  EXPECT_TRUE(writer.slot(0).range.begin.equals(at(0)));
  EXPECT_TRUE(bank->firstKey.equals(at(0)));

  // Another frame bank opens the next slot, its entry at 64 x count.
  ASSERT_TRUE(writer.write(clip(6, 8, 2, 11)));
  EXPECT_EQ(writer.slotCount(), 2);
  EXPECT_EQ(bank->dataUsed, 2u * 65536u);
  ASSERT_TRUE(writer.write(clip(9, 9, 2, 12)));
  ASSERT_TRUE(writer.write(clip(10, 10, 2, 13)));
  ASSERT_EQ(writer.slotCount(), 4);
  // Brings the files up to date before they are copied. Without it the sync after the refused clip
  // could change them for reasons unrelated to the refusal.
  ASSERT_TRUE(writer.sync(true));

  // All slots taken: a fifth frame bank is refused and nothing is written.
  const auto idxBefore = fileBytes("clip.idx", 0, 16384);
  const auto datBefore = fileBytes("clip.dat", 0, 65536);
  EXPECT_EQ(writer.findSlot(clip(11, 11, 3, 14)), -1);
  EXPECT_FALSE(writer.write(clip(11, 11, 3, 14)));
  EXPECT_EQ(writer.slotCount(), 4);
  EXPECT_EQ(bank->dataUsed, 4u * 65536u);
  EXPECT_TRUE(bank->lastKey.equals(at(10)));
  // A change the refused clip had left in memory would reach the files with this sync, so equal
  // bytes afterwards show that it left none.
  ASSERT_TRUE(writer.sync(true));
  EXPECT_EQ(fileBytes("clip.idx", 0, 16384), idxBefore);
  EXPECT_EQ(fileBytes("clip.dat", 0, 65536), datBefore);
  writer.hangOff();

  // Hung on again, the writer finds the slots it wrote.
  const auto entry = fileBytes("clip.idx", 64, 64);
  EXPECT_EQ(entry[0], 1);
  EXPECT_EQ(entry[2], 1);
  EXPECT_EQ(entry[3], Orno::recordTimeLapse);
  EXPECT_EQ(entry[4], 11);
  Orno::ClipWriter again;
  ASSERT_TRUE(again.hangOnAt(partition, bank));
  EXPECT_EQ(again.slotCount(), 4);
  EXPECT_EQ(again.slot(0).writePosition, 256u);
  EXPECT_EQ(again.slot(0).lastCamera, 1);
  EXPECT_EQ(again.slot(1).bankNumber, 11);
  // All four slots are taken, but frame bank 10 already owns slot 0, so its clip still finds a
  // place: 256 + 128 = 384.
  EXPECT_TRUE(again.write(clip(12, 12, 0, 10)));
  EXPECT_EQ(again.slot(0).writePosition, 384u);
  again.hangOff();

  // A bank whose clip index does not describe whole slots is refused.
  bank->indexUsed = 100;
  Orno::ClipWriter refused;
  EXPECT_FALSE(refused.hangOnAt(partition, bank));
  EXPECT_FALSE(refused.isHungOn());
}

TEST_F(StorageRecordWriters, AFullSlotRefusesTheBankOnHangOn) {
  Bank* bank = takeBank();
  {
    Orno::ClipWriter writer;
    ASSERT_TRUE(writer.hangOnAt(partition, bank));
    ASSERT_TRUE(writer.write(clip(1, 1, 0, 10)));
    writer.hangOff();
  }
  // Rewrite slot 0's write position to the end of its area.
  PFileHandle index;
  ASSERT_TRUE(index.open(disk.get(), "clip.idx", PFileHandle::modeRead | PFileHandle::modeWrite));
  // Offset 34 falls in the entry of slot 0, which starts at 0. The value 65536 equals the slot
  // size and leaves no room for another clip.
  ASSERT_TRUE(index.seek(PFileHandle::fromStart, 34));
  ASSERT_TRUE(Orno::writeU32(index, 65536, false));
  ASSERT_TRUE(index.close());
  Orno::ClipWriter writer;
  // The bank is refused although three of its four slots have not been opened yet.
  EXPECT_FALSE(writer.hangOnAt(partition, bank));
  EXPECT_FALSE(writer.isHungOn());
}

TEST_F(StorageRecordWriters, FailedFrameWriteMarksTheBankAndKeepsItsLastRecord) {
  // A record that does not fit in frame.dat fails its data write.
  for (bool online : {false, true}) {
    SCOPED_TRACE(online);
    storage->online = online;
    Bank* bank = takeBank();
    Orno::FrameWriterForTimeLapse writer;
    writer.startTimeLapse();
    ASSERT_TRUE(writer.hangOnAt(partition, bank));
    const auto payload = pattern(64, 5);
    FrameRecord ok = frame(FrameRecord::kindVideo, 1, 1, payload);
    ASSERT_TRUE(writer.write(ok, 0));
    const std::uint32_t indexUsed = bank->indexUsed, dataUsed = bank->dataUsed;
    // Ten bytes are left, less than the 64 of the payload alone. The index handle stays where it
    // was and has room, so the failure comes from the data file.
    ASSERT_TRUE(writer.dataHandle().seek(PFileHandle::fromStart, 262144 - 10));
    const int syncs = storage->syncs;
    FrameRecord late = frame(FrameRecord::kindVideo, 1, 2, payload);
    EXPECT_FALSE(writer.write(late, 0));
    EXPECT_EQ(bank->flags & Orno::bankErrorBits, Orno::bankDataError);
    // The counters and the last key move on only with a complete record; a failed one leaves them
    // at the values of the record at second 1.
    EXPECT_EQ(bank->indexUsed, indexUsed);
    EXPECT_EQ(bank->dataUsed, dataUsed);
    EXPECT_TRUE(bank->lastKey.equals(at(1)));
    // Online the bank record is stored at once.
    EXPECT_EQ(storage->syncs, online ? syncs + 1 : syncs);
    // The next record follows the last complete one, in both files.
    EXPECT_EQ(writer.indexHandle().position(), indexUsed);
    EXPECT_EQ(writer.dataHandle().position(), dataUsed);
    FrameRecord next = frame(FrameRecord::kindVideo, 1, 3, payload);
    // The bank keeps its error mark, yet the writer goes on. The new record takes the place of the
    // failed one, at the old dataUsed and in the second index entry.
    ASSERT_TRUE(writer.write(next, 0));
    EXPECT_EQ(next.dataPosition, dataUsed);
    EXPECT_EQ(bank->indexUsed, indexUsed + 32);
    writer.hangOff();
  }
}

}  // namespace

}  // namespace record_writers_test
