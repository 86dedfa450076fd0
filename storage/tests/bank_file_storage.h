// A recorder-like storage for the reader and trimming tests: every bank has
// files of its own ("b<n>.inf", "b<n>.idx", "b<n>.dat"), all windows of one
// physical file after storageInfo.dat, and a fixture that formats, reopens
// and writes such a storage.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orno/bank_pool.h"
#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/frame_reader.h"
#include "orno/rec_time.h"
#include "orno/record_writers.h"
#include "orno/share_one_file.h"
#include "orno/storage.h"
#include "storage_fixture.h"
#include "test_storage.h"

namespace storage_test {

class BankFileStorage : public TestStorage {
 public:
  static constexpr std::uint32_t infoSize = 16384;
  static constexpr std::uint64_t firstBankOffset = 65536;

  BankFileStorage(std::uint32_t indexSize, std::uint32_t dataSize) : indexSize_(indexSize), dataSize_(dataSize) {}

  std::uint64_t bankSpan() const { return std::uint64_t{infoSize} + indexSize_ + dataSize_; }
  std::uint64_t physicalSize(std::uint16_t banks) const { return firstBankOffset + bankSpan() * banks; }
  // Physical offset of a bank file ('i' info, 'x' index, 'd' data).
  std::uint64_t fileOffset(std::uint16_t bank, char which) const {
    const std::uint64_t base = firstBankOffset + bankSpan() * bank;
    return which == 'i' ? base : which == 'x' ? base + infoSize : base + infoSize + indexSize_;
  }
  static std::string fileName(std::uint16_t bank, const char* suffix) {
    char name[32];
    std::snprintf(name, sizeof name, "b%u.%s", static_cast<unsigned>(bank), suffix);
    return name;
  }

  bool determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) override {
    unsigned bank = 0;
    char suffix[4] = {};
    if (std::sscanf(name, "b%u.%3s", &bank, suffix) == 2) {
      const char which = std::strcmp(suffix, "inf") == 0 ? 'i' : std::strcmp(suffix, "idx") == 0 ? 'x' : 'd';
      size = which == 'i' ? infoSize : which == 'x' ? indexSize_ : dataSize_;
      offset = fileOffset(static_cast<std::uint16_t>(bank), which);
      return true;
    }
    return TestStorage::determineFileSize(size, offset, name);
  }
  bool openInfoFile(std::uint8_t type, Orno::PFileHandle& handle, std::uint16_t bank, std::uint32_t mode) override {
    if (!Orno::isCameraFrameType(type)) return false;
    return handle.open(disk, fileName(bank, "inf").c_str(), mode);
  }
  bool openIndexFile(std::uint8_t type, Orno::PFileHandle& handle, std::uint16_t bank, std::uint32_t mode) override {
    if (type == Orno::recordEventLog || type == Orno::recordStorageInfo) return false;
    return handle.open(disk, fileName(bank, "idx").c_str(), mode);
  }
  bool openDataFile(std::uint8_t type, Orno::PFileHandle& handle, std::uint16_t bank, std::uint32_t mode) override {
    if (type == Orno::recordStorageInfo) return TestStorage::openDataFile(type, handle, bank, mode);
    return handle.open(disk, fileName(bank, "dat").c_str(), mode);
  }
  std::uint32_t infoAreaSize() override { return infoSize; }
  std::uint32_t indexFileSize() override { return indexSize_; }
  std::uint32_t dataFileSize() override { return dataSize_; }
  std::uint32_t clipSlotSize() override { return dataSize_ / 4; }
  bool syncInfo(Orno::Bank* bank) override {
    ++syncs;
    return TestStorage::syncInfo(bank);
  }

  int syncs = 0;

 private:
  std::uint32_t indexSize_;
  std::uint32_t dataSize_;
};

// 2024-05-01 at the given time; the fine time counts the milliseconds of the
// month as the recorder does.
inline Orno::RecordKey keyAt(int hour, int minute, int second, int ms = 0) {
  return Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1, hour, minute, second),
                         86400000u + static_cast<std::uint32_t>(((hour * 60 + minute) * 60 + second) * 1000 + ms));
}
// One key a second, the seconds [from, to] counted from the hour's start.
inline std::vector<Orno::RecordKey> secondKeys(int hour, int from, int to) {
  std::vector<Orno::RecordKey> keys;
  for (int s = from; s <= to; ++s) keys.push_back(keyAt(hour, s / 60, s % 60));
  return keys;
}
inline Orno::RecordKey hourKey(int hour) {
  return Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1, hour, 0, 0), 0);
}

// The frame writer of one camera's own frame bank (type 7 + camera).
class CameraFrameWriter : public Orno::FrameWriterForTimeLapse {
 public:
  explicit CameraFrameWriter(int camera) { recordType_ = static_cast<std::uint8_t>(Orno::recordCameraFrames + camera); }
};

// A fresh storage of `banks` banks in a file of its own, reopened from its
// files on demand.
class BankStorageTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    Orno::g_bankPool = new Orno::BankPool;
  }
  void TearDown() override {
    closeStorage();
    delete Orno::g_bankPool;
    Orno::g_bankPool = nullptr;
    PoolTest::TearDown();
  }

  void makeStorage(std::uint16_t banks, std::uint32_t indexSize = 16384, std::uint32_t dataSize = 262144) {
    indexSize_ = indexSize;
    dataSize_ = dataSize;
    storage = std::make_unique<BankFileStorage>(indexSize, dataSize);
    writeHostFile(hostPath(path), std::vector<std::uint8_t>(storage->physicalSize(banks), 0));
    openDisk(true);
    ASSERT_TRUE(storage->format(banks));
  }
  void openDisk(bool writable) {
    disk = std::make_unique<Orno::FjordDisk>(new Orno::PFileManagerShareOneFile);
    ASSERT_TRUE(disk->setName(path.c_str()));
    ASSERT_TRUE(disk->open(writable));
    storage->online = writable;
    ASSERT_TRUE(storage->attach(disk.get()));
  }
  void closeStorage() {
    if (storage) storage->detach();
    storage.reset();
    disk.reset();
  }
  // Detaches and loads the storage again from its files.
  void reopen(bool writable = true) {
    closeStorage();
    storage = std::make_unique<BankFileStorage>(indexSize_, dataSize_);
    openDisk(writable);
    ASSERT_TRUE(storage->load());
    // Bank records are stored through the info manager while writable.
    if (writable) {
      ASSERT_TRUE(storage->infoManager.hangOn(storage->infoBank));
    }
  }
  Orno::Bank* takeBank() {
    Orno::Bank* bank = nullptr;
    EXPECT_TRUE(storage->allocBanks(&bank, 1, 0, 0));
    return bank;
  }
  Orno::Partition* newPartition() {
    Orno::Partition* p = Orno::g_bankPool->allocPartition();
    p->setStorage(storage.get());
    return p;
  }
  std::vector<std::uint8_t> hostBytes() { return readHostFile(hostPath(path)); }
  void patchHost(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    auto all = hostBytes();
    std::memcpy(all.data() + offset, bytes.data(), bytes.size());
    writeHostFile(hostPath(path), all);
  }

  static Orno::FrameRecord frame(std::uint8_t kind, std::uint8_t camera, const Orno::RecordKey& key,
                                 const std::vector<std::uint8_t>& payload, std::uint8_t recordingClass = 1) {
    Orno::FrameRecord r;
    r.kind = kind;
    r.camera = camera;
    r.textCamera = kind == Orno::FrameHeader::kindText ? static_cast<std::uint8_t>(camera + 4) : Orno::FrameHeader::none;
    r.key = key;
    r.payload = payload.data();
    r.payloadSize = static_cast<std::uint32_t>(payload.size());
    r.flags = recordingClass | Orno::FrameHeader::flagFingerprint;
    if (kind != Orno::FrameHeader::kindText) {
      r.width = 704;
      r.height = 576;
      r.setTitle("Gate");
    }
    return r;
  }

  // A frame bank of the type filled with frames at the keys (video of
  // camera 1, payload patterns by index), in one writer session; a
  // per-camera bank gets one segment over all its entries.
  Orno::Bank* frameBank(Orno::Partition* partition, std::uint8_t type, const std::vector<Orno::RecordKey>& keys,
                        std::uint32_t payloadSize = 100) {
    return frameBank(partition, type, keys, std::vector<std::uint32_t>(keys.size(), payloadSize));
  }
  // The same with a payload size per frame.
  Orno::Bank* frameBank(Orno::Partition* partition, std::uint8_t type, const std::vector<Orno::RecordKey>& keys,
                        const std::vector<std::uint32_t>& sizes) {
    Orno::Bank* bank = takeBank();
    writeFrames(partition, bank, type, keys, sizes);
    if (type != Orno::recordTimeLapse && !Orno::isCameraFrameType(type)) {
      // A bank of another frame type: written as time-lapse, then retyped.
      partition->removeBank(bank);
      bank->recordType = type;
      partition->addBank(bank);
      storage->syncInfo(bank);
    }
    if (Orno::isCameraFrameType(type)) setSegments(bank, {{0, bank->indexUsed - 32}});
    return bank;
  }
  // Frames at the keys with the payload sizes, after what the bank holds, in
  // one writer session; frame numbers go on from the bank's entries.
  void writeFrames(Orno::Partition* partition, Orno::Bank* bank, std::uint8_t type,
                   const std::vector<Orno::RecordKey>& keys, const std::vector<std::uint32_t>& sizes) {
    std::unique_ptr<Orno::FrameWriter> writer;
    if (Orno::isCameraFrameType(type)) {
      writer = std::make_unique<CameraFrameWriter>(type - Orno::recordCameraFrames);
    } else {
      writer = std::make_unique<Orno::FrameWriterForTimeLapse>();
      writer->startTimeLapse();
    }
    EXPECT_TRUE(writer->hangOnAt(partition, bank));
    const std::uint32_t first = bank->indexUsed / Orno::FrameHeader::storedSize;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      payloads.push_back(pattern(sizes[i], static_cast<std::uint32_t>(payloads.size())));
      Orno::FrameRecord r = frame(Orno::FrameHeader::kindVideo, 1, keys[i], payloads.back());
      r.frameNumber = first + static_cast<std::uint32_t>(i);
      EXPECT_TRUE(writer->write(r, 0));
    }
    EXPECT_TRUE(writer->sync(true));
    writer->hangOff();
  }
  // A record-time index bank holding the hours in order, the blocks back to
  // back in the data file; the bank ends at `lastKey`.
  Orno::Bank* recTimeBank(Orno::Partition* partition, std::vector<Orno::RecHour::Index> hours,
                          const Orno::RecordKey& lastKey) {
    Orno::Bank* bank = takeBank();
    Orno::PFileHandle index, data;
    EXPECT_TRUE(bank->openIndexFile(Orno::recordRecTime, index, Orno::PFileHandle::modeWrite));
    EXPECT_TRUE(bank->openDataFile(Orno::recordRecTime, data, Orno::PFileHandle::modeWrite));
    for (std::size_t i = 0; i < hours.size(); ++i) {
      Orno::RecHour::Index& hour = hours[i];
      hour.position = static_cast<std::uint32_t>(i * Orno::RecHour::Index::storedSize);
      EXPECT_TRUE(index.seek(Orno::PFileHandle::fromStart, static_cast<std::uint32_t>(i * Orno::RecTime::storedSize)));
      EXPECT_TRUE(hour.Orno::RecTime::writeTo(index));
      EXPECT_TRUE(data.seek(Orno::PFileHandle::fromStart, hour.position));
      EXPECT_TRUE(hour.writeTo(data));
    }
    bank->recordType = Orno::recordRecTime;
    bank->firstKey = hours.front().key;
    bank->lastKey = lastKey;
    bank->indexUsed = static_cast<std::uint32_t>(hours.size() * Orno::RecTime::storedSize);
    bank->dataUsed = static_cast<std::uint32_t>(hours.size() * Orno::RecHour::Index::storedSize);
    if (partition->isEmpty()) {
      partition->setKey(bank->firstKey);
      partition->addBank(bank);
      partition->registerWithStorage();
    } else {
      partition->addBank(bank);
    }
    storage->syncInfo(bank);
    return bank;
  }
  // An hour whose camera has the presence bits in the minutes [from, to).
  static Orno::RecHour::Index hourOf(int hour, int camera, std::uint8_t bits, int from, int to) {
    Orno::RecHour::Index h;
    h.level = Orno::RecTime::levelHour;
    h.key = hourKey(hour);
    for (int m = from; m < to; ++m) h.minutes[m][camera] |= bits;
    if (from < to) h.cameras[camera] |= bits;
    return h;
  }

  void setSegments(Orno::Bank* bank, const std::vector<Orno::PreEventSegment>& segments) {
    for (std::size_t i = 0; i < segments.size(); ++i)
      ASSERT_TRUE(Orno::writePreEventSegment(bank, static_cast<int>(i), segments[i]));
    bank->segmentCount = static_cast<std::uint8_t>(segments.size());
    storage->syncInfo(bank);
  }

  const std::string path = "C:\\Recorder\\banks.bin";
  std::unique_ptr<Orno::FjordDisk> disk;
  std::unique_ptr<BankFileStorage> storage;
  std::vector<std::vector<std::uint8_t>> payloads;

 private:
  std::uint32_t indexSize_ = 0;
  std::uint32_t dataSize_ = 0;
};

}  // namespace storage_test
