// The frames of a store read page by page from the index files give what
// the whole index sorted at once gives: the same frames in the same order,
// the same seeks, key pictures and text-in frames, across page and bank limits,
// also when two banks' times overlap; the day map, the calendar and the
// last picture of a day come out as the frames say. Banks that follow each
// other, the next starting in the second the last one ended with, stay on
// their index files.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "searchcore/store/store_layout.h"
#include "store_fixture.h"

namespace storetest {
namespace paging {

namespace fs = std::filesystem;
constexpr std::int32_t kStart = 1796634000;
constexpr int kSeconds = 1000;  // 10 entries a second: three pages

// The first `count` entries of a bank of the test's stores, as its index
// file holds them, as records of bank `bank`.
std::vector<IInxData> IndexOf(const std::string& file, std::uint32_t bank, std::size_t count = kSeconds * 10u) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(st::kIndexHeadSize));
  std::vector<IInxData> out;
  std::uint8_t raw[16];
  while (out.size() < count && in.read(reinterpret_cast<char*>(raw), 16)) out.push_back(IInxEntry::Decode(raw).ToRecord(bank));
  return out;
}

bool SameFrame(const IInxData& a, const IInxData& b) {
  return a.time == b.time && a.ticks == b.ticks && a.payload == b.payload && a.flags == b.flags &&
         a.cameraByte == b.cameraByte && a.kindByte == b.kindByte;
}

// The store's frames, seeks and key pictures against `all` in order.
void ExpectReadsAs(const st::BankStore& store, const std::vector<IInxData>& all) {
  const auto& frames = store.frames();
  ASSERT_EQ(frames.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_TRUE(SameFrame(frames[i], all[i])) << "frame " << i;
  // Read backwards too: every page comes back from the cache or the file.
  for (std::size_t i = all.size(); i-- > 0;) ASSERT_TRUE(SameFrame(frames[i], all[i])) << "frame " << i;
  for (std::int32_t t = kStart - 1; t <= kStart + kSeconds + 120; t += 7) {
    const auto at = std::lower_bound(all.begin(), all.end(), t, [](const IInxData& f, std::int32_t v) { return f.time < v; });
    EXPECT_EQ(store.Seek(t), static_cast<std::size_t>(at - all.begin())) << t;
  }
  std::vector<std::size_t> texts;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].Kind() == kFrameKindText) texts.push_back(i);
  EXPECT_EQ(store.TextInFrames(), texts);
  std::array<std::size_t, st::kMaxCameras> lastKey;
  lastKey.fill(st::kNoFrame);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!IsPictureKind(all[i].Kind())) {
      ASSERT_EQ(store.KeyPictureFor(i), st::kNoFrame) << i;
      continue;
    }
    if (IsKeyPictureKind(all[i].Kind())) lastKey[all[i].GetCamID()] = i;
    ASSERT_EQ(store.KeyPictureFor(i), lastKey[all[i].GetCamID()]) << i;
  }
}

class Paging : public ::testing::Test {
 protected:
  std::string Host(const std::string& folder, const char* name) const {
    return machine_.Host('D') + "/" + folder + "/" + name;
  }
  // Makes the one bank of the store in D:\LATER the second bank of D:\KTBANK.
  void AddLaterAsSecondBank() {
    fs::copy_file(Host("LATER", "00000.iix"), Host("KTBANK", "00001.iix"));
    fs::copy_file(Host("LATER", "00000.idt"), Host("KTBANK", "00001.idt"));
    std::vector<std::uint8_t> table(200), other(200);
    std::ifstream(Host("KTBANK", "diskinfo"), std::ios::binary).read(reinterpret_cast<char*>(table.data()), 200);
    std::ifstream(Host("LATER", "diskinfo"), std::ios::binary).read(reinterpret_cast<char*>(other.data()), 200);
    std::vector<std::uint8_t> both(table.begin(), table.begin() + 100);
    both[8] = 2;
    both.insert(both.end(), table.begin() + 100, table.begin() + 148);
    both.insert(both.end(), other.begin() + 100, other.begin() + 148);
    both.insert(both.end(), table.begin() + 148, table.end());
    both.insert(both.end(), other.begin() + 148, other.end());
    std::ofstream(Host("KTBANK", "diskinfo"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(both.data()), static_cast<std::streamsize>(both.size()));
  }
  Machine machine_;
};

// A store of cameras 0 and 1 at one picture a second each, both at the
// second's start, over [from, to); the second `from` holds only camera
// `firstCamera`'s picture when it is 0 or 1, the second to - 1 only camera
// `lastCamera`'s.
bool OnePerSecondStore(const std::string& folder, std::int32_t from, std::int32_t to, int firstCamera, int lastCamera) {
  st::StoreWriter w;
  st::StoreTitles titles;
  if (!w.Create(folder, titles, 2)) return false;
  for (std::int32_t t = from; t < to; ++t)
    for (int cam = 0; cam < 2; ++cam) {
      if ((t == from && firstCamera >= 0 && cam != firstCamera) || (t == to - 1 && lastCamera >= 0 && cam != lastCamera))
        continue;
      const auto p = Picture(352, 288, static_cast<std::uint8_t>(t));
      if (!w.Append(Fields(cam, t % 4 == 0 ? kFrameKindKey : kFrameKindDependent), t, 0, p.data(), p.size()))
        return false;
    }
  return w.Finish();
}

TEST_F(Paging, PagesReadAsTheWholeIndexSorted) {
  ASSERT_TRUE(SmallStore("D:\\KTBANK", kStart, kSeconds));
  const auto one = OpenOk("D:\\KTBANK");
  ASSERT_NE(one, nullptr);
  const std::vector<IInxData> first = IndexOf(Host("KTBANK", "00000.iix"), 0);
  ExpectReadsAs(*one, first);
  if (HasFatalFailure()) return;

  // A second bank whose times overlap the first's: the two are merged as
  // one list sorted by time, the first bank's frame first at equal times.
  ASSERT_TRUE(SmallStore("D:\\LATER", kStart + 100, kSeconds));
  AddLaterAsSecondBank();
  const auto two = OpenOk("D:\\KTBANK");
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(two->bankCount(), 2u);
  std::vector<IInxData> merged = first;
  const std::vector<IInxData> second = IndexOf(Host("KTBANK", "00001.iix"), 1);
  merged.insert(merged.end(), second.begin(), second.end());
  std::stable_sort(merged.begin(), merged.end(), [](const IInxData& a, const IInxData& b) {
    return a.time != b.time ? a.time < b.time : a.ticks < b.ticks;
  });
  ExpectReadsAs(*two, merged);
  EXPECT_EQ(two->residentFrames(), merged.size());

  // The calendar, the day map and a day's last picture from the frames.
  const std::vector<std::int32_t> days = two->RecordedDays();
  ASSERT_EQ(days.size(), 1u);
  const std::int32_t day = days[0];
  std::vector<std::int8_t> map(st::kDayMapBytes), want(st::kDayMapBytes, 0);
  two->FillDayMap(day, map.data());
  for (const IInxData& f : merged) {
    const std::size_t minute = static_cast<std::size_t>(f.time - day) / 60;
    if (f.Kind() == kFrameKindAudio) want[st::kDayMapAudioRow * st::kDayMapRowBytes + minute] = st::kRecordTypeAudio;
    if (IsPictureKind(f.Kind())) want[f.GetCamID() * st::kDayMapRowBytes + minute] = st::kRecordTypeNormal;
  }
  EXPECT_EQ(map, want);
  // The cameras of a period from the minutes.
  EXPECT_EQ(two->CamerasBetween(kStart, kStart + kSeconds + 100), 0b11u);
  EXPECT_EQ(two->CamerasBetween(kStart - 200, kStart - 61), 0u);
  EXPECT_EQ(two->CamerasBetween(kStart + kSeconds + 160, kStart + kSeconds + 400), 0u);
  std::int32_t last = 0;
  EXPECT_EQ(two->LastRecordedCamera(day, &last), merged.back().GetCamID());
  EXPECT_EQ(last, merged.back().time);
}

// A bank that starts in the second the bank before it ended with, the
// cameras' pictures of that second split over the two, is read from its
// index file like the bank before it: taken after it, its frames keep the
// order of time, then bank. In the other bank order (the later bank first
// on the disk) the two are merged, that bank's frame first at the time both
// hold.
TEST_F(Paging, BanksSplitInsideASecondStayOnTheirIndexFiles) {
  constexpr std::int32_t kSplit = kStart + 3000;  // 6,000 frames a bank: two pages
  for (const bool laterFirst : {false, true}) {
    SCOPED_TRACE(laterFirst ? "the later bank first" : "the banks in time order");
    fs::remove_all(Host("KTBANK", ""));
    fs::remove_all(Host("LATER", ""));
    const std::int32_t from[2] = {kStart, kSplit}, to[2] = {kSplit + 1, kSplit + 3000};
    const int first = laterFirst ? 1 : 0;
    ASSERT_TRUE(OnePerSecondStore("D:\\KTBANK", from[first], to[first], first == 1 ? 1 : -1, first == 0 ? 0 : -1));
    ASSERT_TRUE(OnePerSecondStore("D:\\LATER", from[1 - first], to[1 - first], first == 0 ? 1 : -1, first == 1 ? 0 : -1));
    AddLaterAsSecondBank();
    const auto store = OpenOk("D:\\KTBANK");
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->bankCount(), 2u);
    const std::size_t counts[2] = {first == 0 ? 6001u : 5999u, first == 0 ? 5999u : 6001u};
    std::vector<IInxData> all = IndexOf(Host("KTBANK", "00000.iix"), 0, counts[0]);
    const std::vector<IInxData> second = IndexOf(Host("KTBANK", "00001.iix"), 1, counts[1]);
    all.insert(all.end(), second.begin(), second.end());
    std::stable_sort(all.begin(), all.end(), [](const IInxData& a, const IInxData& b) {
      return a.time != b.time ? a.time < b.time : a.ticks < b.ticks;
    });
    ASSERT_EQ(all.size(), 12000u);
    const auto at = std::find_if(all.begin(), all.end(), [](const IInxData& f) { return f.time == kSplit; });
    ASSERT_EQ(at[0].GetCamID(), laterFirst ? 1 : 0);
    ASSERT_EQ(at[1].GetCamID(), laterFirst ? 0 : 1);
    ExpectReadsAs(*store, all);
    EXPECT_EQ(store->residentFrames(), laterFirst ? all.size() : 0u);
  }
}

}  // namespace paging
}  // namespace storetest
