// The frame reader's read-ahead window over frame.dat: records that straddle
// the window's end or go straight into the caller's buffer read as stored,
// whichever way the reader moves; a bank written after the window was read
// shows its new records; damage is refused as by a reader without the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bank_file_storage.h"
#include "orno/frame_reader.h"

namespace frame_read_ahead_test {

using namespace storage_test;
using Orno::Bank;
using Orno::FrameReader;
using Orno::FrameRecord;
using Orno::RecordKey;

namespace {

RecordKey sec(int s) { return keyAt(11, s / 60, s % 60); }
std::vector<RecordKey> keys(int from, int count) { return secondKeys(11, from, from + count - 1); }

constexpr std::uint32_t dataSize = 2u << 20;
constexpr std::uint8_t untouched = 0xCD;

class FrameReadAhead : public BankStorageTest {
 protected:
  void SetUp() override {
    BankStorageTest::SetUp();
    makeStorage(4, 16384, dataSize);
    partition = newPartition();
  }

  // Reads the record under the cursor into a buffer larger than any payload
  // and checks it against what was written; the bytes after the payload
  // stay as they were.
  void expectStored(FrameReader& reader, std::uint32_t entry) {
    SCOPED_TRACE(testing::Message() << "entry " << entry);
    ASSERT_EQ(reader.current()->frameNumber, entry);
    std::fill(buffer.begin(), buffer.end(), untouched);
    ASSERT_TRUE(reader.readData(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    const std::vector<std::uint8_t>& payload = payloads[entry];
    ASSERT_EQ(reader.current()->payloadSize, payload.size());
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), buffer.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + payload.size(), buffer.end(), [](std::uint8_t b) { return b == untouched; }));
    EXPECT_EQ(reader.current()->width, 704);
    EXPECT_STREQ(reader.current()->title, "Gate");
  }

  Orno::Partition* partition = nullptr;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(300000);
};

// Sizes chosen so that records end just before, at and just after the 16 KB
// blocks and the doubling windows, and so that some payloads are long enough
// to go straight into the caller's buffer, one of them exactly at the limit.
const std::vector<std::uint32_t> mixedSizes = {
    100,   16250, 16251, 11,    140000, 300,  16300, 200000, 17,    9000, 70000,
    FrameReader::directLimit, FrameReader::directLimit - 1, 1, 40000, 4096, 4096, 65536, 3,  250000,
};

TEST_F(FrameReadAhead, RecordsReadAsStoredForwardBackwardAndByKeyWithOrWithoutTheCache) {
  Bank* bank = frameBank(partition, Orno::recordTimeLapse, keys(0, static_cast<int>(mixedSizes.size())), mixedSizes);
  const auto last = static_cast<std::uint32_t>(mixedSizes.size() - 1);
  for (bool cached : {true, false}) {
    SCOPED_TRACE(cached ? "read cache" : "no read cache");
    FrameReader reader;
    reader.readCache = cached;
    ASSERT_TRUE(reader.hangOn(bank, true));
    for (std::uint32_t e = 0;; ++e) {
      expectStored(reader, e);
      if (!reader.moveToNext()) {
        EXPECT_EQ(e, last);
        break;
      }
    }
    for (std::uint32_t e = last;; --e) {
      expectStored(reader, e);
      if (!reader.moveToPrev()) {
        EXPECT_EQ(e, 0u);
        break;
      }
    }
    for (std::uint32_t e : {7u, 2u, 19u, 0u, 12u, 11u, 5u, 18u, 1u}) {
      ASSERT_NE(reader.findSpot(sec(static_cast<int>(e)), true), nullptr);
      expectStored(reader, e);
    }
    EXPECT_EQ(bank->flags, 0);
    reader.hangOff();
  }
}

TEST_F(FrameReadAhead, RecordsWrittenAfterTheWindowWasReadAreReadAsWritten) {
  Bank* bank = frameBank(partition, Orno::recordTimeLapse, keys(0, 3), 1000);
  FrameReader reader;
  ASSERT_TRUE(reader.hangOn(bank, true));
  // The window now holds the block past the bank's end, zeros still.
  expectStored(reader, 0);
  writeFrames(partition, bank, Orno::recordTimeLapse, keys(3, 3), {1000, 20000, 500});
  for (std::uint32_t e = 1; e < 6; ++e) {
    ASSERT_NE(reader.moveToNext(), nullptr);
    expectStored(reader, e);
  }
  EXPECT_EQ(bank->flags, 0);
  reader.hangOff();
}

// Damage on the files of a stored storage: a record whose payload runs past
// the end of frame.dat, and wrong payload bytes in a record read through the
// window and in one read straight into the buffer. Both ways of reading
// refuse the same records, mark the bank and still read the others.
TEST_F(FrameReadAhead, CutAndWronglyFingerprintedRecordsAreRefusedWithOrWithoutTheCache) {
  const std::vector<std::uint32_t> sizes = {1000, 200000, 1000, 3000, 1000};
  Bank* bank = frameBank(partition, Orno::recordTimeLapse, keys(0, 5), sizes);
  const std::uint16_t number = bank->number;
  std::vector<std::uint32_t> at;
  for (std::uint32_t p = 0, e = 0; e < sizes.size(); p += sizes[e] + 99, ++e) at.push_back(p);
  closeStorage();
  const std::uint64_t data = BankFileStorage(16384, dataSize).fileOffset(number, 'd');
  const std::uint64_t index = BankFileStorage(16384, dataSize).fileOffset(number, 'x');
  patchHost(data + at[1] + 67, {static_cast<std::uint8_t>(payloads[1][0] ^ 0x01)});
  patchHost(data + at[3] + 67, {static_cast<std::uint8_t>(payloads[3][0] ^ 0x80)});
  // The last record claims a payload that passes the end of frame.dat, in
  // its entry and in its stored header alike.
  const std::uint32_t claimed = dataSize - at[4];
  const std::vector<std::uint8_t> cut = {static_cast<std::uint8_t>(claimed), static_cast<std::uint8_t>(claimed >> 8),
                                         static_cast<std::uint8_t>(claimed >> 16), static_cast<std::uint8_t>(claimed >> 24)};
  patchHost(index + 32 * 4 + 19, cut);
  patchHost(data + at[4] + 19, cut);
  const std::vector<bool> reads = {true, false, true, false, false};

  for (bool cached : {true, false}) {
    SCOPED_TRACE(cached ? "read cache" : "no read cache");
    reopen(true);
    Bank* damaged = storage->partitionHead->bankList(Orno::recordTimeLapse).head;
    ASSERT_NE(damaged, nullptr);
    FrameReader reader;
    reader.readCache = cached;
    std::vector<std::uint8_t> big(dataSize);
    ASSERT_TRUE(reader.hangOn(damaged, true));
    for (std::uint32_t e = 0; e < reads.size(); ++e) {
      if (e > 0) {
        ASSERT_NE(reader.moveToNext(), nullptr);
      }
      EXPECT_EQ(reader.readData(big.data(), dataSize), reads[e]) << "entry " << e;
      EXPECT_EQ(reader.current()->dataDamaged, reads[e] ? 0 : 1);
      if (reads[e]) {
        EXPECT_TRUE(std::equal(payloads[e].begin(), payloads[e].end(), big.begin()));
      }
    }
    EXPECT_EQ(damaged->flags, Orno::bankDataError);
    reader.hangOff();
    damaged->flags = 0;
    storage->syncInfo(damaged);
  }
}

}  // namespace

}  // namespace frame_read_ahead_test
