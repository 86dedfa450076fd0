// The store writer: a full index starts the next bank, and the banks travel
// through backup bank files and a restore unchanged.
#include <algorithm>

#include "store_fixture.h"

namespace storetest {
namespace {

// Fills a store through the writer and checks what comes back from every way of opening it. The
// first test writes ten frames more than one bank's index holds, exports the banks to backup
// files, restores those to a third drive, then runs the same checks on the recorder's folder, the
// restored folder and the backup files themselves. The second writes marked pictures into known
// minutes and checks the day map built from them. Both must call Finish before they open the
// store, and both need the Machine to live throughout, as it maps the drive letters they use.
TEST(StoreWriter, FullIndexStartsTheNextBankAndEveryFormReadsAlike) {
  Machine machine;
  constexpr std::uint32_t kFrames = st::kMaxIndexEntries + 10;
  constexpr std::int32_t kStart = 1796634000;
  {
    st::StoreWriter w;
    st::StoreTitles titles;
    titles.site = "Rollover";
    ASSERT_TRUE(w.Create("D:\\KTBANK", titles, 1));
    const std::uint8_t block[2] = {1, 2};
    // Ten frames share a second, with ticks 0, 25 up to 225, so time and ticks together rise with
    // every append. Frame 23, for example, lands at kStart + 2, ticks 75.
    for (std::uint32_t i = 0; i < kFrames; ++i)
      ASSERT_TRUE(w.Append(Fields(0, kFrameKindAudio), kStart + static_cast<std::int32_t>(i / 10),
                           static_cast<std::uint8_t>((i % 10) * 25), block, sizeof block));
    // Going back in time and oversized payloads are refused.
    EXPECT_FALSE(w.Append(Fields(0, kFrameKindAudio), kStart, 0, block, sizeof block));
    // One byte over the limit. The time lies far ahead so that the payload's size, not the order
    // of times, is what gets refused.
    std::vector<std::uint8_t> big(kFrameMaxPayloadSize + 1);
    EXPECT_FALSE(w.Append(Fields(0, kFrameKindAudio), kStart + 999999, 0, big.data(), big.size()));
    EXPECT_EQ(w.bankCount(), 2u);
    ASSERT_TRUE(w.Finish());
  }
  std::vector<std::string> files;
  ASSERT_TRUE(st::WriteBackupBankFiles("D:\\KTBANK", 'E', "Rollover", &files));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(st::FindBackupBankFiles('E'), files);
  ASSERT_TRUE(st::RestoreBankFiles(files, "F:\\KUBANK"));

  std::shared_ptr<const st::BankStore> media;
  ASSERT_EQ(st::BankStore::OpenBankFiles(files, &media), st::StoreError::kOk);
  for (auto store : {OpenOk("D:\\KTBANK"), OpenOk("F:\\KUBANK"), media}) {
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->bankCount(), 2u);
    ASSERT_EQ(store->frames().size(), kFrames);
    // Entries count from zero, so this index is the first one that no longer fits bank 0.
    const IInxData& first = store->frames()[st::kMaxIndexEntries];
    EXPECT_EQ(first.Bank(), 1u);
    EXPECT_EQ(first.DataOffset(), st::kFirstFrameOffset);
    EXPECT_EQ(first.time, kStart + static_cast<std::int32_t>(st::kMaxIndexEntries / 10));
    st::FrameReader reader(store);
    st::Frame f;
    ASSERT_EQ(reader.Read(store->frames().back(), &f), st::StoreError::kOk);
    EXPECT_EQ(f.size, 2u);
    EXPECT_EQ(store->titles().site, "Rollover");
  }
}

TEST(DayMap, MinuteTakesItsMostTellingPicture) {
  Machine machine;
  constexpr std::int32_t kDay = 1796601600;  // a UTC midnight
  st::StoreWriter w;
  ASSERT_TRUE(w.Create("D:\\KTBANK", st::StoreTitles{}, 1));
  // Minute m holds pictures with the marks of marks[m], in this order.
  const std::vector<std::vector<std::uint8_t>> marks = {
      {0}, {0, kFrameMarkTextIn}, {kFrameMarkMotion, kFrameMarkTextIn, 0}, {kFrameMarkMotion, kFrameMarkSensor, 0}};
  const auto picture = Picture(352, 288, 1);
  for (std::size_t m = 0; m < marks.size(); ++m)
    for (std::size_t k = 0; k < marks[m].size(); ++k)
      ASSERT_TRUE(w.Append(Fields(0, static_cast<std::uint8_t>(kFrameKindKey | marks[m][k])),
                           kDay + static_cast<std::int32_t>(60 * m + k), 0, picture.data(), picture.size()));
  const std::uint8_t audio[2] = {};
  ASSERT_TRUE(w.Append(Fields(0, kFrameKindAudio), kDay + 600, 0, audio, 2));
  ASSERT_TRUE(w.Finish());
  auto store = OpenOk("D:\\KTBANK");
  // Filled with 9 so that a byte FillDayMap leaves unwritten shows up in the count of zeros below.
  std::vector<std::int8_t> map(st::kDayMapBytes, 9);
  store->FillDayMap(kDay, map.data());
  EXPECT_EQ(std::vector<std::int8_t>(map.begin(), map.begin() + 5),
            (std::vector<std::int8_t>{st::kRecordTypeNormal, st::kRecordTypeTextIn, st::kRecordTypeMotion,
                                      st::kRecordTypeSensor, 0}));
  // 600 seconds after midnight is minute 10.
  EXPECT_EQ(map[st::kDayMapAudioRow * st::kDayMapRowBytes + 10], st::kRecordTypeAudio);
  // Five bytes are set: four picture minutes and one audio minute.
  EXPECT_EQ(std::count(map.begin(), map.end(), 0), static_cast<long>(st::kDayMapBytes - 5));
}

}  // namespace
}  // namespace storetest
