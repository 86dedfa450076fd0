// A clip file as the clip copy makes it: zero-filled to its parts' total
// rounded up to 64 KB, a one-file disk over it (plain, or over a physical
// file handler that fails on demand), and the storage info record the clip
// copy writes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orno/bank_pool.h"
#include "orno/clip_copy_storage.h"
#include "orno/clip_sizes.h"
#include "orno/records.h"
#include "orno/share_one_file.h"
#include "storage_fixture.h"

namespace storage_test {

inline constexpr std::uint64_t MB = 1048576;
inline constexpr std::uint64_t KB = 1024;

// Little-endian words out of stored bytes.
inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
inline std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The sizes the clip copy gives a small clip: a 1 MB player program, the two
// info parts of 1 MB, and the counted parts as the measuring pass left them.
inline Orno::ClipCopyFileSizes smallClipSizes(std::uint64_t frameIndex = 16 * KB, std::uint64_t frameData = 64 * KB) {
  Orno::ClipCopyFileSizes sizes(MB);
  sizes.setSize(Orno::ClipCopyFileSizes::clipData, 16 * KB);
  sizes.setSize(Orno::ClipCopyFileSizes::frameIndex, frameIndex);
  sizes.setSize(Orno::ClipCopyFileSizes::frameData, frameData);
  sizes.setSize(Orno::ClipCopyFileSizes::textInIndex, 16 * KB);
  sizes.setSize(Orno::ClipCopyFileSizes::textInData, 16 * KB);
  return sizes;
}

// The storage info record of a clip: its magic, format 0xFE, version 110,
// kind 3. The cleared word is set here to show that it is stored as 0.
inline Orno::StorageInfo clipStorageInfo() {
  Orno::StorageInfo info;
  std::memcpy(info.magic, Orno::StorageInfo::clipMagic, Orno::StorageInfo::magicSize);
  info.formatCode = 0xFE;
  info.version = 110;
  info.kind = 3;
  info.infoWord = 0;
  info.clearedWord = 0xDEADBEEF;
  return info;
}

// A read-only view of a finished clip file, its parts placed by the sizes.
struct ClipReader {
  ClipReader(const std::string& path, const Orno::ClipCopyFileSizes& sizes) {
    placer.sizes.assign(sizes);
    disk.setSizeDeterminer(&placer);
    ok = disk.setName(path.c_str()) && disk.open(false);
  }
  ~ClipReader() {
    if (disk.opened()) disk.close();
    disk.setSizeDeterminer(nullptr);
  }
  bool open(Orno::PFileHandle& handle, const char* name, std::uint32_t at = 0) {
    return handle.open(&disk, name, Orno::PFileHandle::modeRead) &&
           (at == 0 || handle.seek(Orno::PFileHandle::fromStart, at));
  }
  // The stored record of bank n in storageInfo.dat.
  Orno::Bank bankRecord(std::uint16_t n) {
    Orno::Bank bank;
    Orno::PFileHandle handle;
    EXPECT_TRUE(open(handle, "storageInfo.dat", Orno::ClipCopyStorage::bankRecordOffset(n)));
    EXPECT_TRUE(bank.readRecord(handle));
    return bank;
  }

  Orno::FjordDisk disk{new Orno::PFileManagerShareOneFile};
  Orno::ClipCopyStorage placer;
  bool ok = false;
};

class ClipFileTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    Orno::g_bankPool = new Orno::BankPool;
  }
  void TearDown() override {
    storage.detach();
    disk.reset();
    delete Orno::g_bankPool;
    Orno::g_bankPool = nullptr;
    PoolTest::TearDown();
  }

  // Zero-fills the clip file for these sizes and opens a writable disk on
  // it; with `faulty` the disk's physical file fails on demand (`faults`).
  void makeClip(const Orno::ClipCopyFileSizes& sizes, bool faulty = false) {
    const std::uint64_t total = Orno::ClipCopyFileSizes::roundUp(sizes.total(), 65536);
    writeHostFile(hostPath(path), std::vector<std::uint8_t>(total, 0));
    Orno::PFileManager* manager = nullptr;
    if (faulty) {
      faults = new FaultyManager;
      manager = faults;
    } else {
      faults = nullptr;
      manager = new Orno::PFileManagerShareOneFile;
    }
    disk = std::make_unique<Orno::FjordDisk>(manager);
    ASSERT_TRUE(disk->setName(path.c_str()));
    ASSERT_TRUE(disk->open(true));
    storage.online = true;
  }
  // Fills the clip header and password as the clip copy does before create.
  void fillClipHeader() {
    storage.clipHeader.clear();
    storage.clipHeader.range.set(Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1, 10, 0, 0), 0),
                                 Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1, 11, 0, 0), 0));
    storage.clipHeader.creationKey = Orno::RecordKey(0, Orno::packDateTime(2024, 6, 2, 8, 30, 0), 0);
    storage.clipHeader.setUserId("operator");
    storage.clipHeader.cameraMask = 0x5;
    storage.clipHeader.setCameraTitle(0, "Front door");
    storage.clipHeader.setCameraTitle(2, "Till");
    storage.password.set = 1;
    Orno::digestText(storage.password, "secret");
  }
  bool create(const Orno::ClipCopyFileSizes& sizes) { return storage.create(disk.get(), sizes, clipStorageInfo()); }
  // The bytes of one of the clip's parts as the host file holds them.
  std::vector<std::uint8_t> part(const Orno::ClipCopyFileSizes& sizes, Orno::ClipCopyFileSizes::Part p) {
    const auto bytes = readHostFile(hostPath(path));
    const auto at = static_cast<std::ptrdiff_t>(sizes.offsetOf(p));
    return std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + static_cast<std::ptrdiff_t>(sizes.size(p)));
  }
  void closeClip() {
    storage.detach();
    if (disk && disk->opened()) disk->close();
  }

  const std::string path = "C:\\Clips\\clip.exe";
  std::unique_ptr<Orno::FjordDisk> disk;
  FaultyManager* faults = nullptr;  // owned by the disk
  Orno::ClipCopyStorage storage;
};

}  // namespace storage_test
