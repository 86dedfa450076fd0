// Damaged stores: each damage gives its error code at opening, or skips the
// damaged entry or frame (counted) while every other frame still reads.
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "store_fixture.h"

namespace storetest {
namespace {

namespace fs = std::filesystem;
constexpr std::int32_t kStart = 1796634000;
constexpr int kSeconds = 3;
// SmallStore writes ten entries for each second, so three seconds give the 30 entries that the
// counts below are checked against.
constexpr std::size_t kEntries = kSeconds * 10;

// The files behind drive D are changed directly on the host, then the store is opened through its
// drive path as usual. SetUp gives each test a fresh one-bank store, so entries 0 to 29 are good
// until a test damages them.
class BadInput : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_TRUE(SmallStore("D:\\KTBANK", kStart, kSeconds)); }
  std::string Host(const char* name) const { return machine_.Host('D') + "/KTBANK/" + name; }

  // Reads n bytes at offset `at`. The vector starts zeroed and the read is not checked, so bytes
  // past the end of the file come back as 0.
  std::vector<std::uint8_t> Bytes(const char* name, std::size_t at, std::size_t n) const {
    std::ifstream f(Host(name), std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    std::vector<std::uint8_t> b(n);
    f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(n));
    return b;
  }
  // Opening for both input and output keeps the rest of the file as it is, where output alone
  // would empty it. This mode does not create a file, so `name` must exist already; a write past
  // its end makes it longer.
  void Patch(const char* name, std::size_t at, const std::vector<std::uint8_t>& bytes) const {
    std::fstream f(Host(name), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Index entries are 16 bytes each and follow the index head without gaps: entry 4 starts 64
  // bytes after the head.
  IInxEntry Entry(std::size_t i) const {
    return IInxEntry::Decode(Bytes("00000.iix", st::kIndexHeadSize + 16 * i, 16).data());
  }
  // Rewrites entry i in the index only, or in the index and its frame copy.
  void SetEntry(std::size_t i, const IInxEntry& e, bool alsoCopy) const {
    const IInxEntry::Bytes b = e.Encoded();
    // The place of the frame's copy is taken from the old entry before the index is patched. A
    // changed entry may carry another dataOffset, and reading it afterwards would send the copy to
    // the wrong place in the data file.
    const std::uint32_t copyAt = Entry(i).dataOffset;
    Patch("00000.iix", st::kIndexHeadSize + 16 * i, {b.begin(), b.end()});
    if (alsoCopy) Patch("00000.idt", copyAt, {b.begin(), b.end()});
  }
  // A frame in the data file starts with the 16-byte copy of its index entry; the payload follows
  // it.
  std::size_t PayloadAt(std::size_t i) const { return Entry(i).dataOffset + 16; }


 protected:
  Machine machine_;
};

TEST_F(BadInput, StoreThatCannotBeOpenedGivesItsCode) {
  struct Case {
    const char* name;
    std::function<void(BadInput&)> damage;
    st::StoreError code;
  };
  // A one-bank diskinfo is 200 bytes: a 100-byte header, then a 48-byte and a 52-byte part for the
  // bank. A cut at 150 leaves two bytes of the last part, and a cut at 60 ends inside the header.
  // The bank count is the little-endian number at offset 8, so 5 claims four banks more than there
  // are slots.
  const std::vector<Case> cases = {
      {"no store folder", [](BadInput& t) { fs::remove_all(t.Host("")); }, st::StoreError::kNoStore},
      {"no diskinfo", [](BadInput& t) { fs::remove(t.Host("diskinfo")); }, st::StoreError::kNoDiskInfo},
      {"diskinfo cut inside a bank slot", [](BadInput& t) { fs::resize_file(t.Host("diskinfo"), 150); },
       st::StoreError::kBadDiskInfo},
      {"diskinfo cut inside its header", [](BadInput& t) { fs::resize_file(t.Host("diskinfo"), 60); },
       st::StoreError::kBadDiskInfo},
      {"zeroed diskinfo", [](BadInput& t) { t.Patch("diskinfo", 0, std::vector<std::uint8_t>(200, 0)); },
       st::StoreError::kBadDiskInfo},
      {"bank count beyond the slots", [](BadInput& t) { t.Patch("diskinfo", 8, {5, 0, 0, 0}); },
       st::StoreError::kBadDiskInfo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is made anew for each case, because a damage such as the removed folder would
    // otherwise carry over into the next one.
    ASSERT_TRUE(SmallStore("D:\\KTBANK", kStart, kSeconds));
    c.damage(*this);
    std::shared_ptr<const st::BankStore> store;
    EXPECT_EQ(st::BankStore::Open("D:\\KTBANK", &store), c.code);
    // A failed opening must leave the caller's pointer empty, and the code it returns must have a
    // text of its own.
    EXPECT_EQ(store, nullptr);
    EXPECT_STRNE(st::StoreErrorText(c.code), "unknown error");
  }
  std::shared_ptr<const st::BankStore> store;
  EXPECT_EQ(st::BankStore::OpenBankFiles({"E:\\missing.idt"}, &store), st::StoreError::kNoBankFiles);
}

TEST_F(BadInput, DamagedIndexEntryIsSkippedAndCounted) {
  struct Case {
    const char* name;
    std::size_t entry;
    std::function<void(IInxEntry&)> damage;
    st::StoreError code;
  };
  // Entry 15 belongs to the second kStart + 1, so kStart puts it behind entry 14. That time still
  // lies inside the bank's record, which makes it the fault of one entry; a time outside the
  // record costs the whole bank, as the next test shows.
  const std::vector<Case> cases = {
      {"time going back", 15, [](IInxEntry& e) { e.time = kStart; }, st::StoreError::kTimeOutOfOrder},
      {"unknown kind", 5, [](IInxEntry& e) { e.kindByte = 0x05; }, st::StoreError::kBadFrameKind},
      {"milliseconds byte beyond 249", 5, [](IInxEntry& e) { e.ticks = 250; }, st::StoreError::kBadFrameKind},
      {"size code without a size", 4, [](IInxEntry& e) { e.sizeCode = 50; }, st::StoreError::kBadPictureSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SmallStore("D:\\KTBANK", kStart, kSeconds));
    IInxEntry e = Entry(c.entry);
    c.damage(e);
    // The index alone is changed. These entries are refused while the store opens, before a frame
    // is read, so the differing copy in the data file plays no part.
    SetEntry(c.entry, e, false);
    auto store = OpenOk("D:\\KTBANK");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->frames().size(), kEntries - 1);
    EXPECT_EQ(store->skippedEntries(), 1u);
    // The skip is counted in the total and also under its reason, so the total alone would not
    // show that the right check caught it.
    EXPECT_EQ(store->skippedEntries(c.code), 1u);
    st::FrameReader reader(store);
    st::Frame f;
    for (const IInxData& r : store->frames()) EXPECT_EQ(reader.Read(r, &f), st::StoreError::kOk);
    // Skipped entries and damaged frames are separate counts: an entry left out at opening is not
    // counted again when the remaining frames are read.
    EXPECT_EQ(store->damagedFrames(), 0u);
  }
}

// An index that contradicts its bank's record has a damaged index: the
// whole bank is left out and named, and the other bank still reads.
TEST_F(BadInput, IndexContradictingItsBankLeavesTheBankOutAndNamesIt) {
  // The second store covers kStart + 100 to kStart + 102, well clear of the first one's kStart to
  // kStart + 2, so a frame's time tells which bank it came from.
  ASSERT_TRUE(SmallStore("D:\\LATER", kStart + 100, kSeconds));
  const std::string later = machine_.Host('D') + "/LATER/";
  // The damages below touch bank 00000's index alone, so writing back its head and 30 entries
  // undoes any of them.
  const std::vector<std::uint8_t> pristineIndex = Bytes("00000.iix", 0, st::kIndexHeadSize + 16 * kEntries);
  struct Case {
    const char* name;
    std::function<void(BadInput&)> damage;
  };
  // Makes a damage that reads entry i, changes it and writes it back to the index only. Both
  // captures are by value because the returned function is called long after this call has ended.
  auto entry = [](std::size_t i, std::function<void(IInxEntry&)> change) {
    return [i, change](BadInput& t) {
      IInxEntry e = t.Entry(i);
      change(e);
      t.SetEntry(i, e, false);
    };
  };
  // The bank's record runs from kStart to kStart + 2, so kStart + 3 is the first second past it.
  // The offset kDataFileSize - 20 leaves room for the 16-byte copy and just 4 bytes of payload.
  const std::vector<Case> cases = {
      {"time before the bank's first", entry(0, [](IInxEntry& e) { e.time = kStart - 100; })},
      {"time after the bank's last", entry(kEntries - 1, [](IInxEntry& e) { e.time = kStart + kSeconds; })},
      {"camera beyond the store's count", entry(5, [](IInxEntry& e) { e.SetCamera(14); })},
      {"frame past the data the bank used", entry(5, [](IInxEntry& e) { e.dataOffset = 0x7FFFFFF0u; })},
      {"payload past the data area", entry(5, [](IInxEntry& e) { e.dataOffset = st::kDataFileSize - 20; })},
      {"random bytes over the index", [](BadInput& t) {
         std::vector<std::uint8_t> noise(16 * kEntries);
         // A small generator with a fixed start gives the same noise on each run. The top byte is
         // taken because the low bits of such a generator repeat after short periods.
         std::uint32_t x = 12345;
         for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
         t.Patch("00000.iix", st::kIndexHeadSize, noise);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patch("00000.iix", 0, pristineIndex);
    // Bank 00001 is a good later bank.
    fs::copy_file(later + "00000.iix", Host("00001.iix"), fs::copy_options::overwrite_existing);
    fs::copy_file(later + "00000.idt", Host("00001.idt"), fs::copy_options::overwrite_existing);
    std::vector<std::uint8_t> table = Bytes("diskinfo", 0, 148);
    std::ifstream in(later + "diskinfo", std::ios::binary);
    std::vector<std::uint8_t> other(200);
    in.read(reinterpret_cast<char*>(other.data()), 200);
    table[8] = 2;
    table.insert(table.end(), other.begin() + 100, other.begin() + 148);
    const auto b0 = Bytes("diskinfo", 148, 52);
    table.insert(table.end(), b0.begin(), b0.end());
    table.insert(table.end(), other.begin() + 148, other.end());
    // Patch overwrites in place and does not shorten a file, so the old table is emptied first.
    fs::resize_file(Host("diskinfo"), 0);
    Patch("diskinfo", 0, table);

    // The damage comes last, when both banks are in place, so that the opening meets one bad bank
    // beside one good bank.
    c.damage(*this);
    auto store = OpenOk("D:\\KTBANK");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->skippedBanks(), 1u);
    EXPECT_EQ(store->damagedBanks(), std::vector<std::string>{"00000"});
    // A period is told of the bank when its record's times meet the period.
    EXPECT_EQ(store->DamagedBanksBetween(kStart - 50, kStart), std::vector<std::string>{"00000"});
    // Both ends of the period count: the period before ends on the bank's first second, and this
    // one starts on its last, kStart + 2. The two below miss the record, one by lying after it and
    // the other by ending a second too early.
    EXPECT_EQ(store->DamagedBanksBetween(kStart + kSeconds - 1, kStart + 200), std::vector<std::string>{"00000"});
    EXPECT_TRUE(store->DamagedBanksBetween(kStart + 100, kStart + 200).empty());
    EXPECT_TRUE(store->DamagedBanksBetween(kStart - 50, kStart - 1).empty());
    // Only the later bank's 30 frames are left, beginning at its own first second.
    ASSERT_EQ(store->frames().size(), kEntries);
    EXPECT_EQ(store->frames().front().time, kStart + 100);
    EXPECT_EQ(store->RecordedDays().size(), 1u);
    st::FrameReader reader(store);
    st::Frame f;
    for (const IInxData& r : store->frames()) EXPECT_EQ(reader.Read(r, &f), st::StoreError::kOk);
  }
  // The same damage in a bank file of backup media names the file.
  Patch("00000.iix", 0, pristineIndex);
  std::vector<std::string> files;
  // Each bank of the store becomes one file on drive E, hence two files.
  ASSERT_TRUE(st::WriteBackupBankFiles("D:\\KTBANK", 'E', "Small Site", &files));
  ASSERT_EQ(files.size(), 2u);
  {
    IInxEntry e;
    // The files are opened once before the damage, so a bank named afterwards can only be named
    // because of what is written here.
    std::shared_ptr<const st::BankStore> pristine;
    ASSERT_EQ(st::BankStore::OpenBankFiles(files, &pristine), st::StoreError::kOk);
    ASSERT_TRUE(pristine->damagedBanks().empty());
    // The first three characters, the drive with its colon and backslash, are replaced by the host
    // folder; the other backslashes become slashes below.
    const std::string host = machine_.Host('E') + "/" + files[0].substr(3);
    std::string path = host;
    for (char& ch : path) if (ch == '\\') ch = '/';
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(f.good()) << path;
    // A bank file holds the index inside it at kBankFileIndexOffset; entry 0 follows the index
    // head there, as it does in an .iix file.
    f.seekp(static_cast<std::streamoff>(st::kBankFileIndexOffset + st::kIndexHeadSize));
    e.time = kStart - 100;
    e.kindByte = kFrameKindAudio;
    const IInxEntry::Bytes b = e.Encoded();
    // The stream closes at the end of this block, which brings the bytes to the file before it is
    // opened again below.
    f.write(reinterpret_cast<const char*>(b.data()), 16);
  }
  std::shared_ptr<const st::BankStore> files2;
  ASSERT_EQ(st::BankStore::OpenBankFiles(files, &files2), st::StoreError::kOk);
  ASSERT_EQ(files2->damagedBanks().size(), 1u);
  // Backup media name the bank by its file name without the folders, where a recorder disk gives
  // the bank's number.
  EXPECT_EQ(files2->damagedBanks()[0], files[0].substr(files[0].find_last_of('\\') + 1));
  EXPECT_EQ(files2->frames().size(), kEntries);
}

TEST_F(BadInput, DamagedFrameIsRefusedAndLaterFramesStillRead) {
  struct Case {
    const char* name;
    std::function<void(BadInput&)> damage;
    st::StoreError code;
  };
  // Entry 4 is a picture, entry 1 a text-in block and entry 0 audio. A picture payload starts with
  // width and height as 16-bit little-endian numbers: 5F 01 is 351, an odd width, while 176 x 144
  // is a size of its own but not the one the entry's code names. In the text-in block the event
  // count is at 20 and the first event's length at 40; E8 03 makes that length 1000.
  const std::vector<Case> cases = {
      {"copy differs from the entry", [](BadInput& t) { t.Patch("00000.idt", t.Entry(4).dataOffset + 4, {1, 2}); },
       st::StoreError::kEntryCopyDiffers},
      {"odd picture width", [](BadInput& t) { t.Patch("00000.idt", t.PayloadAt(4), {0x5F, 0x01}); },
       st::StoreError::kBadPictureSize},
      {"zero picture height", [](BadInput& t) { t.Patch("00000.idt", t.PayloadAt(4) + 2, {0, 0}); },
       st::StoreError::kBadPictureSize},
      {"size disagreeing with its code", [](BadInput& t) { t.Patch("00000.idt", t.PayloadAt(4), {176, 0, 144, 0}); },
       st::StoreError::kBadPictureSize},
      {"picture beyond 1920 x 1200",
       [](BadInput& t) {
         IInxEntry e = t.Entry(4);
         e.sizeCode = kSizeCodeFromHead;
         // Index and copy are changed together, otherwise the read would stop at kEntryCopyDiffers
         // and not reach the size check.
         t.SetEntry(4, e, true);
         t.Patch("00000.idt", t.PayloadAt(4), {0xD0, 0x07, 0xB0, 0x04});  // 2000 x 1200
       },
       st::StoreError::kBadPictureSize},
      {"text-in event running past the block", [](BadInput& t) { t.Patch("00000.idt", t.PayloadAt(1) + 40, {0xE8, 3}); },
       st::StoreError::kBadTextIn},
      {"text-in event count past the block", [](BadInput& t) { t.Patch("00000.idt", t.PayloadAt(1) + 20, {9}); },
       st::StoreError::kBadTextIn},
      {"audio block of odd length",
       [](BadInput& t) {
         IInxEntry e = t.Entry(0);
         // One byte less makes the even payload size odd; as above, the copy must agree for the
         // read to get as far as the audio check.
         e.SetPayloadSize(e.PayloadSize() - 1);
         t.SetEntry(0, e, true);
       },
       st::StoreError::kOddAudio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SmallStore("D:\\KTBANK", kStart, kSeconds));
    c.damage(*this);
    auto store = OpenOk("D:\\KTBANK");
    ASSERT_NE(store, nullptr);
    // Opening does not look into the frames, so all 30 are still listed; the damage shows when the
    // frame is read.
    ASSERT_EQ(store->frames().size(), kEntries);
    st::FrameReader reader(store);
    int errors = 0, good = 0;
    for (const IInxData& r : store->frames()) {
      // A new frame for each read, so that the null check below sees what this read left and not
      // the data of an earlier frame.
      st::Frame f;
      const st::StoreError e = reader.Read(r, &f);
      if (e == st::StoreError::kOk) {
        ++good;
        continue;
      }
      ++errors;
      EXPECT_EQ(e, c.code);
      EXPECT_EQ(f.data, nullptr);
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(good, static_cast<int>(kEntries) - 1);
    EXPECT_EQ(store->damagedFrames(), 1u);
  }
}

// The largest size is itself allowed: the size code sends the reader to the payload's head, where
// 80 07 is 1920 and B0 04 is 1200. The 2000 x 1200 case above is refused.
TEST_F(BadInput, LargestPictureFromItsHeadReads) {
  IInxEntry e = Entry(4);
  e.sizeCode = kSizeCodeFromHead;
  SetEntry(4, e, true);
  Patch("00000.idt", PayloadAt(4), {0x80, 0x07, 0xB0, 0x04});  // 1920 x 1200
  auto store = OpenOk("D:\\KTBANK");
  st::FrameReader reader(store);
  st::Frame f;
  const std::size_t i = store->Seek(e.time, e.ticks);
  ASSERT_EQ(reader.Read(store->frames()[i], &f), st::StoreError::kOk);
  EXPECT_EQ(f.width, 1920);
  EXPECT_EQ(f.height, 1200);
}

TEST(StoreClock, TimesAtBothEndsOfTheClockListTheirDays) {
  Machine machine;
  // The first start puts the last frame at the highest time less one. The second stays a day above
  // the lowest time, which leaves room for the midnight before it. The third lies before 1970,
  // where -100 / 86400 rounds to day 0 and not to the day before.
  for (std::int32_t start : {std::numeric_limits<std::int32_t>::max() - 2, std::numeric_limits<std::int32_t>::min() + 86400,
                             -100}) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(SmallStore("D:\\KTBANK", start, 2));
    auto store = OpenOk("D:\\KTBANK");
    ASSERT_NE(store, nullptr);
    const auto days = store->RecordedDays();
    ASSERT_FALSE(days.empty());
    // Two seconds can touch two days when a local midnight falls between them.
    EXPECT_LE(days.size(), 2u);
    std::vector<std::int8_t> map(st::kDayMapBytes);
    store->FillDayMap(days.back(), map.data());
    std::int32_t last = 0;
    EXPECT_EQ(store->LastRecordedCamera(days.back(), &last), 1);
    EXPECT_EQ(last, start + 1);
  }
}

// Two banks: the second a copy of a later store; damage to one bank leaves
// the other readable.
TEST_F(BadInput, UnreadableBankIsSkippedAndTheOthersRead) {
  ASSERT_TRUE(SmallStore("D:\\LATER", kStart + 100, kSeconds));
  const std::string later = machine_.Host('D') + "/LATER/";
  fs::copy_file(later + "00000.iix", Host("00001.iix"));
  fs::copy_file(later + "00000.idt", Host("00001.idt"));
  const auto a0 = Bytes("diskinfo", 100, 48), b0 = Bytes("diskinfo", 148, 52);
  std::ifstream in(later + "diskinfo", std::ios::binary);
  std::vector<std::uint8_t> other(200);
  in.read(reinterpret_cast<char*>(other.data()), 200);
  // The two-bank table keeps like parts together: the 100-byte header, the 48-byte part of both
  // banks, then the 52-byte part of both, 300 bytes in all. Byte 8 holds the bank count.
  std::vector<std::uint8_t> table = Bytes("diskinfo", 0, 100);
  table[8] = 2;
  table.insert(table.end(), a0.begin(), a0.end());
  table.insert(table.end(), other.begin() + 100, other.begin() + 148);
  table.insert(table.end(), b0.begin(), b0.end());
  table.insert(table.end(), other.begin() + 148, other.end());
  Patch("diskinfo", 0, table);
  auto both = OpenOk("D:\\KTBANK");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->frames().size(), 2 * kEntries);

  // Without its data file bank 00000 is left out whole, although its index is still good.
  fs::remove(Host("00000.idt"));
  auto one = OpenOk("D:\\KTBANK");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->skippedBanks(), 1u);
  ASSERT_EQ(one->frames().size(), kEntries);
  EXPECT_EQ(one->frames().front().time, kStart + 100);

  // A cut index file keeps the entries it still holds.
  fs::resize_file(Host("00001.iix"), st::kIndexHeadSize + 16 * 7 + 5);
  // The file now holds seven entries and 5 bytes of an eighth; the piece is dropped, and a short
  // index alone does not make the bank a damaged one.
  auto cut = OpenOk("D:\\KTBANK");
  EXPECT_EQ(cut->frames().size(), 7u);
  EXPECT_TRUE(cut->damagedBanks().empty());
  // A cut data file loses the frames past its end.
  fs::copy_file(later + "00000.iix", Host("00001.iix"), fs::copy_options::overwrite_existing);
  // The offset is read from bank 00000's index, which is still there and has the same layout as
  // the later bank's. The cut falls just behind the 16-byte copy of entry 12.
  fs::resize_file(Host("00001.idt"), PayloadAt(12));
  auto shortData = OpenOk("D:\\KTBANK");
  EXPECT_EQ(shortData->frames().size(), 12u);  // entries 0-11; entry 12 lost its payload
  // Which of the two reasons is counted is left open; at least one of them must be.
  EXPECT_GT(shortData->skippedEntries(st::StoreError::kEntryPastData) +
                shortData->skippedEntries(st::StoreError::kPayloadTooLarge),
            0u);
  // The bank whose data ends before its index says is named, and the
  // frames it still holds read.
  EXPECT_EQ(shortData->damagedBanks(), std::vector<std::string>{"00001"});
  EXPECT_EQ(shortData->DamagedBanksBetween(kStart + 101, kStart + 101), std::vector<std::string>{"00001"});
  // Bank 00000 held these seconds but is not named: a bank skipped for its lost data file is
  // counted in skippedBanks, not listed as damaged.
  EXPECT_TRUE(shortData->DamagedBanksBetween(kStart, kStart + kSeconds - 1).empty());
  st::FrameReader reader(shortData);
  st::Frame f;
  for (const IInxData& r : shortData->frames()) EXPECT_EQ(reader.Read(r, &f), st::StoreError::kOk);
}

}  // namespace
}  // namespace storetest
