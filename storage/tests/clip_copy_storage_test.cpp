// The storage inside a self-playing clip file: where its sub-files lie,
// which file each record type uses, what create puts into bankInfo.info and
// storageInfo.dat, and how it fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clip_file_fixture.h"
#include "orno/clip_copy_storage.h"
#include "orno/file_handle.h"
#include "orno/file_pool.h"

namespace clip_copy_storage_test {

using namespace storage_test;
using Orno::Bank;
using Orno::ClipCopyFileSizes;
using Orno::ClipCopyStorage;
using Orno::PFileHandle;

namespace {

// The literal adds a terminator to the 16 digest bytes, so the comparisons give the length 16
// themselves.
constexpr char secretDigest[] = "\x5e\xbe\x22\x94\xec\xd0\xe0\xf0\x8e\xab\x76\x90\xd2\xa6\xee\x69";  // MD5("secret")

TEST(StorageClipCopyLayout, PartsLieEndToEndInTheirOrder) {
  ClipCopyStorage storage;
  const std::uint64_t words[] = {3 * MB, MB, MB, 16 * KB, 32 * KB, 64 * KB, 2 * MB, 0, 16 * KB, 16 * KB};
  for (int i = 0; i < ClipCopyFileSizes::partCount; ++i) storage.sizes.setWord(i, words[i]);
  struct Case {
    const char* name;
    std::uint64_t offset;
    std::uint32_t size;
  };
  // Each offset is the sum of the sizes before it: clip.idx lies at 3 + 1 + 1 = 5 MB. The empty
  // eventLog.dat is still found and shares its offset with textIn.idx.
  const Case cases[] = {
      {"executable", 0, 3 * MB},
      {"bankInfo.info", 3 * MB, MB},
      {"storageInfo.dat", 4 * MB, MB},
      {"clip.idx", 5 * MB, 16 * KB},
      {"clip.dat", 5 * MB + 16 * KB, 32 * KB},
      {"frame.idx", 5 * MB + 48 * KB, 64 * KB},
      {"frame.dat", 5 * MB + 112 * KB, 2 * MB},
      {"eventLog.dat", 7 * MB + 112 * KB, 0},
      {"textIn.idx", 7 * MB + 112 * KB, 16 * KB},
      {"textIn.dat", 7 * MB + 128 * KB, 16 * KB},
  };
  for (const Case& c : cases) {
    // Start values that no case expects for its size, so a size that was not filled in is noticed.
    std::uint32_t size = 1;
    std::uint64_t offset = 1;
    ASSERT_TRUE(storage.determineFileSize(size, offset, c.name)) << c.name;
    EXPECT_EQ(offset, c.offset) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
  }
  EXPECT_EQ(storage.sizes.total(), 7 * MB + 144 * KB);
  // 144 KB is two and a quarter units of 64 KB, so it rounds up to three, 192 KB.
  EXPECT_EQ(ClipCopyFileSizes::roundUp(storage.sizes.total(), 65536), 7 * MB + 192 * KB);
  // Other names, also those differing only in case, are none of the parts.
  for (const char* name : {"Clip.idx", "FRAME.DAT", "frame", "", "textIn.dat "}) {
    // A name that is not found must leave both outputs as the caller set them.
    std::uint32_t size = 7;
    std::uint64_t offset = 9;
    EXPECT_FALSE(storage.determineFileSize(size, offset, name)) << name;
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(offset, 9u);
  }
  EXPECT_EQ(storage.infoAreaSize(), 0u);
  // The general index and data sizes are those of clip.idx and clip.dat; the larger frame files do
  // not count.
  EXPECT_EQ(storage.indexFileSize(), 16 * KB);
  EXPECT_EQ(storage.dataFileSize(), 32 * KB);
  EXPECT_EQ(storage.clipSlotSize(), 32 * KB);
}

class StorageClipCopy : public ClipFileTest {};

TEST_F(StorageClipCopy, EachRecordTypeOpensItsFiles) {
  const ClipCopyFileSizes sizes = smallClipSizes();
  makeClip(sizes);
  ASSERT_TRUE(create(sizes));
  struct Case {
    std::uint8_t type;
    const char* info;
    const char* index;
    const char* data;
  };
  // The type alone picks the file. Types 4 and 5 and types 38 and 39 stand on either side of the
  // range that shares the frame files, and a null means that the open must be refused.
  const Case cases[] = {
      {0, nullptr, nullptr, nullptr},
      {1, "bankInfo.info", nullptr, "storageInfo.dat"},
      {2, nullptr, nullptr, "eventLog.dat"},
      {3, nullptr, "clip.idx", "clip.dat"},
      {4, nullptr, "textIn.idx", "textIn.dat"},
      {5, nullptr, "frame.idx", "frame.dat"},
      {6, nullptr, "frame.idx", "frame.dat"},
      {20, nullptr, "frame.idx", "frame.dat"},  // camera 13
      {38, nullptr, "frame.idx", "frame.dat"},
      {39, nullptr, nullptr, nullptr},
      {40, nullptr, nullptr, nullptr},
  };
  using Open = bool (ClipCopyStorage::*)(std::uint8_t, PFileHandle&, std::uint16_t, std::uint32_t);
  // In the same order as expected below, since k picks from both.
  const Open opens[] = {&ClipCopyStorage::openInfoFile, &ClipCopyStorage::openIndexFile, &ClipCopyStorage::openDataFile};
  for (const Case& c : cases) {
    const char* expected[] = {c.info, c.index, c.data};
    for (int k = 0; k < 3; ++k) {
      PFileHandle handle;
      // The bank number does not matter. The member is taken from the table
      // first: g++ 12's sanitizer, for a member called straight from a
      // table, checks the bounds against a wrong index and reports it.
      const Open open = opens[k];
      const bool opened = (storage.*open)(c.type, handle, static_cast<std::uint16_t>(k + 3), PFileHandle::modeRead);
      ASSERT_EQ(opened, expected[k] != nullptr) << int(c.type) << " file " << k;
      if (opened) {
        EXPECT_STREQ(handle.file()->name(), expected[k]) << int(c.type);
      } else {
        // A refused open leaves the handle closed, so the caller has nothing to clean up.
        EXPECT_FALSE(handle.isOpen());
      }
    }
  }
}

// The clip file as the clip copy leaves it, read back byte by byte and
// through the storage records.
TEST_F(StorageClipCopy, CreateWritesTheClipAsThePlayerReadsIt) {
  const ClipCopyFileSizes sizes = smallClipSizes();
  makeClip(sizes);
  // The header has to be filled before create, which writes it into storageInfo.dat.
  fillClipHeader();
  ASSERT_TRUE(create(sizes));
  EXPECT_TRUE(storage.attached);
  EXPECT_EQ(storage.header.bankCount, 5);
  ASSERT_NE(storage.infoBank, nullptr);
  // Bank 0 holds the storage information itself, which leaves four of the five banks for
  // recordings.
  EXPECT_EQ(storage.infoBank, storage.banks[0]);
  // Banks 1 to 4 are free, in number order.
  ASSERT_EQ(storage.freeBanks.count, 4u);
  int n = 1;
  for (Bank* b = storage.freeBanks.head; b; b = b->next) EXPECT_EQ(b->number, n++);
  // The information bank does not count as content, so a new clip is empty although bank 0 has a
  // record type.
  EXPECT_TRUE(storage.isEmpty());

  // The player program is copied in blocks of 1024 bytes.
  const auto player = pattern(3000, 7);
  PFileHandle exe;
  // The executable part lies at offset 0, so the player bytes are expected at the very start of
  // the clip file.
  ASSERT_TRUE(storage.openExecutable(exe));
  for (std::size_t at = 0; at < player.size(); at += 1024)
    ASSERT_TRUE(exe.write(player.data() + at, static_cast<std::uint32_t>(std::min<std::size_t>(1024, player.size() - at)), true));
  ASSERT_TRUE(exe.flush());
  ASSERT_TRUE(exe.close());
  // The file is read back only after the clip is closed, so the checks below see its final state.
  closeClip();

  const auto all = readHostFile(hostPath(path));
  // The length is a whole number of 64 KB units, 51 of them.
  EXPECT_EQ(all.size(), 3 * MB + 192 * KB);
  EXPECT_TRUE(std::equal(player.begin(), player.end(), all.begin()));

  const auto info = part(sizes, ClipCopyFileSizes::bankInfo);
  // The 20 bytes include the terminator, so the next field starts at byte 20. The longer text of
  // storageInfo.dat takes 28 bytes in the same way.
  EXPECT_EQ(std::memcmp(info.data(), "This is Fjord Magic", 20), 0);
  EXPECT_EQ(le32(info, 20), 0xFEu);
  EXPECT_EQ(le16(info, 24), 110);
  EXPECT_EQ(info[28], 3);
  EXPECT_EQ(le32(info, 29), 0u);
  EXPECT_EQ(le32(info, 33), 0u);  // the cleared word, whatever the caller held
  std::uint8_t identity[512];
  Orno::ClipCopyStorageInfoManager::buildIdentityBlock(identity);
  EXPECT_EQ(std::memcmp(info.data() + 64, identity, 512), 0);
  EXPECT_TRUE(std::all_of(info.begin() + 576, info.end(), [](std::uint8_t b) { return b == 0; }));

  const auto si = part(sizes, ClipCopyFileSizes::storageInfo);
  EXPECT_EQ(std::memcmp(si.data(), "This is Fjord Storage Magic", 28), 0);
  EXPECT_EQ(si[28], 3);                  // kind
  EXPECT_EQ(le32(si, 29), 0u);           // info word
  EXPECT_EQ(le16(si, 33), 5);            // bank count
  EXPECT_TRUE(std::all_of(si.begin() + 35, si.begin() + 64, [](std::uint8_t b) { return b == 0; }));
  // The ten part sizes follow the 64-byte header as 32-bit words, in bytes 64 to 103.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(le32(si, 64 + 4 * i), sizes.word(i)) << i;
  // The five bank records of 64 bytes run from 104 to 423; only that of bank 0 has a type.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(si[104 + 64 * i], i == 0 ? 1 : 0) << i;  // record types
  // The password comes right after the last bank record, at 104 + 5 * 64 = 424, so its place moves
  // with the bank count. The clip header follows 32 bytes later, at 456.
  EXPECT_EQ(si[424], 1);
  EXPECT_EQ(std::memcmp(si.data() + 425, secretDigest, 16), 0);
  EXPECT_EQ(std::memcmp(si.data() + 456 + 40, "operator", 8), 0);
  EXPECT_EQ(le32(si, 456 + 56), 0x5u);
  // Titles take 32 bytes each from byte 64 of the clip header, so this is the third one.
  EXPECT_EQ(std::memcmp(si.data() + 456 + 64 + 2 * 32, "Till", 5), 0);
  EXPECT_EQ(std::memcmp(si.data() + 456 + 1088, "SITENAMEM", 10), 0);
  EXPECT_TRUE(std::all_of(si.begin() + 1570, si.end(), [](std::uint8_t b) { return b == 0; }));

  // The same records read back through a read-only disk.
  ClipReader reader(path, sizes);
  ASSERT_TRUE(reader.ok);
  PFileHandle h;
  ASSERT_TRUE(reader.open(h, "storageInfo.dat"));
  Orno::StorageHeader header;
  // The reads follow one another without a seek: the header ends at 64, the sizes at 104, and
  // there the first bank record begins. Changing the order would read the wrong bytes.
  ASSERT_TRUE(header.readFrom(h));
  EXPECT_TRUE(header.hasMagic());
  EXPECT_EQ(header.bankCount, 5);
  ClipCopyFileSizes back;
  ASSERT_TRUE(back.readFrom(h));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(back.word(i), sizes.word(i));
  Bank bank;
  ASSERT_TRUE(bank.readRecord(h));
  EXPECT_EQ(bank.recordType, Orno::recordStorageInfo);
  // Four more bank records lie between, so the password needs a seek. The clip header after it
  // needs none, because reading the password leaves the handle at 456.
  ASSERT_TRUE(h.seek(PFileHandle::fromStart, ClipCopyStorage::passwordOffset(5)));
  Orno::ClipPassword password;
  ASSERT_TRUE(password.readFrom(h));
  EXPECT_EQ(password.set, 1);
  EXPECT_EQ(std::memcmp(password.digest, secretDigest, 16), 0);
  Orno::ClipHeader clip;
  ASSERT_TRUE(clip.readFrom(h));
  EXPECT_TRUE(clip.range.begin.equals(storage.clipHeader.range.begin));
  EXPECT_TRUE(clip.creationKey.equals(storage.clipHeader.creationKey));
  EXPECT_STREQ(clip.titles[0], "Front door");
  h.close();
}

TEST_F(StorageClipCopy, SyncInfoRewritesOneBankRecordInPlace) {
  const ClipCopyFileSizes sizes = smallClipSizes();
  makeClip(sizes);
  // Detached: nothing to store, nothing written.
  EXPECT_TRUE(storage.syncInfo(nullptr));
  fillClipHeader();
  ASSERT_TRUE(create(sizes));
  // Taken after create, so any later difference comes from syncInfo.
  const auto before = part(sizes, ClipCopyFileSizes::storageInfo);
  Bank* bank = storage.banks[3];
  bank->recordType = Orno::recordClip;
  bank->indexUsed = 64;
  bank->dataUsed = 16384;
  ASSERT_TRUE(storage.syncInfo(bank));
  const auto after = part(sizes, ClipCopyFileSizes::storageInfo);
  // The record of bank 3 fills bytes 296 to 359, as 104 + 3 * 64 = 296; every byte outside it must
  // be unchanged.
  for (std::size_t i = 0; i < after.size(); ++i)
    if (i < 296 || i >= 360) {
      ASSERT_EQ(after[i], before[i]) << i;
    }
  EXPECT_EQ(after[296], Orno::recordClip);
  // Within a bank record the index count is at byte 26 and the data count at byte 30.
  EXPECT_EQ(le32(after, 296 + 26), 64u);
  EXPECT_EQ(le32(after, 296 + 30), 16384u);
  // A bank of no bank record of this storage is refused.
  Bank stranger;
  // The stranger names this storage as its owner, but only the numbers 0 to 4 have records. Number
  // 7 would fall at 104 + 7 * 64 = 552, inside the clip header.
  stranger.init(&storage, 7);
  EXPECT_FALSE(storage.syncInfo(&stranger));
}

TEST_F(StorageClipCopy, DetachGivesEverythingBackAndTheStorageServesTheNextClip) {
  const std::uint32_t freeBefore = Orno::g_bankPool->freeBanks();
  const ClipCopyFileSizes sizes = smallClipSizes();
  // Several rounds on one storage object show that no bank is lost from clip to clip: each round
  // takes five and returns five.
  for (int clip = 0; clip < 3; ++clip) {
    makeClip(sizes);
    ASSERT_TRUE(create(sizes)) << clip;
    EXPECT_EQ(Orno::g_bankPool->freeBanks(), freeBefore - 5);
    closeClip();
    EXPECT_FALSE(storage.attached);
    EXPECT_FALSE(storage.infoManager.isHungOn());
    EXPECT_EQ(storage.header.bankCount, 0);
    EXPECT_EQ(Orno::g_bankPool->freeBanks(), freeBefore);
    // The disk goes only after closeClip has detached the storage from it.
    disk.reset();
  }
}

// Every failure of create is reported, and leaves the storage detached with
// its banks back in the pool.
TEST_F(StorageClipCopy, CreateReportsEveryFailureAndUndoesItself) {
  const ClipCopyFileSizes sizes = smallClipSizes();
  const std::uint32_t freeBefore = Orno::g_bankPool->freeBanks();
  // The pool count is compared with the start of the test, so a bank lost in an earlier case would
  // show up in the later ones too.
  const auto expectUndone = [&](const std::string& what) {
    EXPECT_FALSE(storage.attached) << what;
    EXPECT_EQ(storage.infoBank, nullptr) << what;
    EXPECT_FALSE(storage.infoManager.isHungOn()) << what;
    EXPECT_EQ(Orno::g_bankPool->freeBanks(), freeBefore) << what;
  };

  // Write errors and a full disk at every physical write create makes.
  for (std::uint32_t shortBy : {0u, 1u}) {
    int failAt = 0;
    // Each round lets one more write succeed before the fault, until create gets through. The last
    // failAt is then the number of writes create needs.
    for (;; ++failAt) {
      // A fresh clip for every round, so nothing written by the failed attempt before it can
      // affect the next.
      makeClip(sizes, true);
      faults->handler.shortBy = shortBy;
      faults->handler.failWritesAfter(failAt);
      const bool created = create(sizes);
      if (created) break;
      expectUndone("write " + std::to_string(failAt) + " short by " + std::to_string(shortBy));
      closeClip();
      disk.reset();
      // Ends the test if create never succeeds, which would otherwise loop forever.
      ASSERT_LT(failAt, 20);
    }
    EXPECT_GE(failAt, 2) << "bankInfo.info and storageInfo.dat each reach the file";
    closeClip();
    disk.reset();
  }

  // A part too large for a logical file.
  makeClip(sizes);
  ClipCopyFileSizes huge = sizes;
  // One more than the largest 32-bit number, while the size of a logical file is held in 32 bits.
  huge.setSize(ClipCopyFileSizes::frameData, 0x100000000ull);
  EXPECT_FALSE(create(huge));
  expectUndone("huge part");

  // The bank pool runs dry after three banks.
  std::vector<Bank*> taken;
  while (Orno::g_bankPool->freeBanks() > 3) taken.push_back(Orno::g_bankPool->allocBank());
  EXPECT_FALSE(create(sizes));
  // expectUndone cannot be used yet, because the test itself holds most of the pool. The three
  // banks must be back first, and the full count is checked after the others are released.
  EXPECT_FALSE(storage.attached);
  EXPECT_EQ(Orno::g_bankPool->freeBanks(), 3u);
  for (Bank* b : taken) Orno::g_bankPool->releaseBank(b);
  expectUndone("bank pool");

  // The file pool has no logical file left for bankInfo.info.
  std::vector<Orno::PFile*> files;
  while (Orno::PFile* f = Orno::g_filePool->takePFile()) files.push_back(f);
  EXPECT_FALSE(create(sizes));
  expectUndone("file pool");
  // Without giving these back, no later case could open a file.
  for (Orno::PFile* f : files) Orno::g_filePool->givePFile(f);

  // Another handle writes storageInfo.dat.
  ASSERT_TRUE(storage.attach(disk.get()));
  // The disk finds a file through its attached storage and that storage's sizes, so both must be
  // in place before holder can open storageInfo.dat.
  storage.sizes.assign(sizes);
  PFileHandle holder;
  ASSERT_TRUE(holder.open(disk.get(), "storageInfo.dat", PFileHandle::modeWrite));
  // Detaches the storage so that create starts as in the other cases, while holder stays open on
  // the file.
  storage.detach();
  EXPECT_FALSE(create(sizes));
  expectUndone("storageInfo.dat busy");
  holder.close();
  // The same storage and disk work once holder is closed, so the open handle alone caused the
  // failure and the failed attempt left nothing in the way.
  EXPECT_TRUE(create(sizes));
}

}  // namespace

}  // namespace clip_copy_storage_test
