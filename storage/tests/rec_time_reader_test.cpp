// The record-time index readers: walking the hours with the presence that
// the frame banks' starts rule out pruned away, the minute tables, and the
// trimmer that cuts the index at a key.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bank_file_storage.h"
#include "orno/exception.h"
#include "orno/rec_time_reader.h"

namespace rec_time_reader_test {

using namespace storage_test;
using Orno::Bank;
using Orno::RecHour::Index;
using Orno::RecordKey;
using Orno::RecTimeReader;

namespace {

class StorageRecTimeReader : public BankStorageTest {
 protected:
  void SetUp() override {
    BankStorageTest::SetUp();
    makeStorage(16);
    partition = newPartition();
  }
  // Which minutes of the hour hold the bits for the camera.
  static std::vector<int> minutesWith(const Index& hour, int camera, std::uint8_t bits) {
    std::vector<int> minutes;
    for (int m = 0; m < Index::minuteCount; ++m)
      if (hour.minutes[m][camera] & bits) minutes.push_back(m);
    return minutes;
  }
  static std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int m = from; m < to; ++m) v.push_back(m);
    return v;
  }
  Orno::Partition* partition = nullptr;
};

TEST_F(StorageRecTimeReader, HoursBeforeTheirFrameBanksBeginArePrunedAway) {
  const std::uint8_t ownBank = 4, timeLapse = 1;
  const int cameraBank = Orno::recordCameraFrames + 3;
  struct Case {
    const char* what;
    RecordKey cameraStart;     // where camera 3's own bank begins
    RecordKey timeLapseStart;  // where the time-lapse bank begins
    int firstHour;             // the first hour the walk shows
    std::vector<int> minutes;  // camera 3's minutes in it after readHour
  } cases[] = {
      {"camera bank begins in a later hour", keyAt(11, 10, 0), hourKey(10), 11, {}},
      {"camera bank begins at minute 20", keyAt(10, 20, 0), hourKey(10), 10, range(20, 40)},
      {"camera bank begins before the hour", keyAt(9, 59, 0), hourKey(10), 10, range(5, 40)},
      // Hours after the bank's known end are left as they are.
      {"no data of either kind", RecordKey(), RecordKey(), 11, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Index ten = hourOf(10, 3, ownBank, 5, 40);
    Index eleven = hourOf(11, 0, timeLapse, 0, 60);
    Bank* bank = recTimeBank(partition, {ten, eleven}, keyAt(10, 50, 0));
    RecTimeReader reader;
    reader.setStartKey(static_cast<std::uint8_t>(cameraBank), c.cameraStart);
    reader.setStartKey(Orno::recordTimeLapse, c.timeLapseStart);
    ASSERT_TRUE(reader.hangOn(bank, true));
    Index* hour = reader.current();
    EXPECT_TRUE(hour->key.equals(hourKey(c.firstHour)));
    if (c.firstHour == 10) {
      ASSERT_NE(reader.readHour(), nullptr);
      EXPECT_EQ(minutesWith(*hour, 3, ownBank), c.minutes);
      EXPECT_EQ((hour->cameras[3] & ownBank) != 0, !c.minutes.empty());
      ASSERT_NE(reader.moveToNext(), nullptr);
    }
    EXPECT_EQ(reader.moveToNext(), nullptr);
    EXPECT_TRUE(reader.current()->key.equals(hourKey(11)));
    EXPECT_EQ(bank->flags, 0);
    reader.hangOff();
  }
}

TEST_F(StorageRecTimeReader, TrimmerKeepsTheMinutesBeforeTheKeyAndCutsLaterHours) {
  struct Case {
    RecordKey key;
    int keptMinutes;
    std::uint32_t indexUsed;
  } cases[] = {
      {keyAt(10, 25, 0), 25, 48},
      {keyAt(10, 25, 30), 26, 48},  // minute 25 still holds records before the key
      {keyAt(11, 0, 0), 0, 96},
      {keyAt(12, 59, 0), 59, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keptMinutes);
    Bank* bank = recTimeBank(partition, {hourOf(10, 0, 1, 0, 60), hourOf(11, 0, 1, 0, 60), hourOf(12, 0, 1, 0, 60)},
                             keyAt(12, 59, 59));
    Orno::RecTimeTrimmer trimmer;
    ASSERT_TRUE(trimmer.hangOn(bank, true));
    trimmer.trim(c.key);
    trimmer.hangOff();
    EXPECT_EQ(bank->indexUsed, c.indexUsed);
    EXPECT_TRUE(bank->lastKey.equals(c.key));

    // What a reader finds on the files afterwards.
    RecTimeReader reader;
    ASSERT_TRUE(reader.hangOn(bank, false));
    ASSERT_NE(reader.readHour(), nullptr);
    EXPECT_EQ(minutesWith(*reader.current(), 0, 1), range(0, c.keptMinutes));
    EXPECT_EQ(reader.current()->cameras[0] != 0, c.keptMinutes > 0);
    reader.hangOff();
    EXPECT_EQ(bank->flags, 0);
  }

  // A key after the bank's last key changes nothing.
  Bank* bank = recTimeBank(partition, {hourOf(10, 0, 1, 0, 60)}, keyAt(10, 30, 0));
  const auto before = hostBytes();
  const Bank saved = *bank;
  Orno::RecTimeTrimmer trimmer;
  ASSERT_TRUE(trimmer.hangOn(bank, true));
  trimmer.trim(keyAt(10, 40, 0));
  trimmer.hangOff();
  EXPECT_EQ(bank->indexUsed, saved.indexUsed);
  EXPECT_TRUE(bank->lastKey.equals(saved.lastKey));
  EXPECT_TRUE(hostBytes() == before);
}

TEST_F(StorageRecTimeReader, DamagedEntriesAndBlocksAreMarkedAndOtherBanksRefused) {
  Bank* bank = recTimeBank(partition, {hourOf(10, 0, 1, 0, 60), hourOf(11, 0, 1, 0, 60)}, keyAt(11, 59, 0));
  // The second hour's block belongs to another hour.
  Index stray = hourOf(13, 0, 1, 0, 60);
  stray.position = Index::storedSize;
  Orno::PFileHandle data;
  ASSERT_TRUE(bank->openDataFile(Orno::recordRecTime, data, Orno::PFileHandle::modeWrite));
  ASSERT_TRUE(data.seek(Orno::PFileHandle::fromStart, stray.position));
  ASSERT_TRUE(stray.writeTo(data));
  data.close();

  RecTimeReader reader;
  ASSERT_TRUE(reader.hangOn(bank, true));
  ASSERT_NE(reader.readHour(), nullptr);
  ASSERT_NE(reader.moveToNext(), nullptr);
  EXPECT_EQ(reader.readHour(), nullptr);
  EXPECT_EQ(bank->flags, Orno::bankDataError);
  reader.hangOff();

  Bank* frames = frameBank(partition, Orno::recordTimeLapse, {keyAt(10, 0, 1)});
  Bank* never = takeBank();
  for (Bank* wrong : {frames, never}) {
    RecTimeReader r;
    try {
      r.hangOn(wrong, true);
      ADD_FAILURE() << "no exception";
    } catch (const Orno::Exception& e) {
      EXPECT_STREQ(e.text1(), wrong == frames ? "RecTimeReader::hangOn()" : "BankReader::checkBank()");
    }
  }
}

}  // namespace

}  // namespace rec_time_reader_test
