// A small concrete storage for the tests: a storage info file with the
// header at 0 and the record of bank n at 64 + 64 n, and shared index and
// data files for frames and text-in, all windows of one physical file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orno/bank_pool.h"
#include "orno/clip_identity.h"
#include "orno/file_handle.h"
#include "orno/storage.h"

namespace storage_test {

class TestStorage : public Orno::Storage {
 public:
  struct Window {
    const char* name;
    std::uint32_t size;
    std::uint64_t offset;
  };
  // Every window is a multiple of 16 KB at a multiple of 16 KB, as cached
  // raw-drive files must be.
  static constexpr Window windows[] = {
      {"storageInfo.dat", 65536, 0},   {"frame.idx", 65536, 65536},     {"frame.dat", 262144, 131072},
      {"textIn.idx", 16384, 393216},   {"textIn.dat", 49152, 409600},
  };
  static constexpr std::uint64_t physicalSize = 458752;

  static std::uint32_t recordOffset(std::uint16_t number) { return 64 + 64u * number; }

  bool determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) override {
    for (const Window& w : windows)
      if (std::strcmp(w.name, name) == 0) {
        size = w.size;
        offset = w.offset;
        return true;
      }
    return false;
  }

  bool syncInfo(Orno::Bank* bank) override {
    if (!infoManager.isHungOn()) return true;
    return infoManager.writeBankRecord(recordOffset(bank->number), *bank) && infoManager.flush();
  }
  void detach() override {
    infoManager.hangOff();
    Storage::detach();
  }

  bool openInfoFile(std::uint8_t, Orno::PFileHandle&, std::uint16_t, std::uint32_t) override { return false; }
  bool openIndexFile(std::uint8_t type, Orno::PFileHandle& handle, std::uint16_t, std::uint32_t mode) override {
    if (Orno::isFrameType(type)) return handle.open(disk, "frame.idx", mode);
    if (type == Orno::recordTextIn) return handle.open(disk, "textIn.idx", mode);
    return false;
  }
  bool openDataFile(std::uint8_t type, Orno::PFileHandle& handle, std::uint16_t, std::uint32_t mode) override {
    if (Orno::isFrameType(type)) return handle.open(disk, "frame.dat", mode);
    if (type == Orno::recordTextIn) return handle.open(disk, "textIn.dat", mode);
    if (type == Orno::recordStorageInfo) return handle.open(disk, "storageInfo.dat", mode);
    return false;
  }
  std::uint32_t infoAreaSize() override { return 0; }
  std::uint32_t indexFileSize() override { return 65536; }
  std::uint32_t dataFileSize() override { return 262144; }
  std::uint32_t clipSlotSize() override { return 262144; }

  // Banks from the pool without any file: for the storage's list rules.
  void formatInMemory(std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
      banks[i] = Orno::g_bankPool->allocBank();
      banks[i]->init(this, i);
    }
    banks[0]->recordType = Orno::recordStorageInfo;
    infoBank = banks[0];
    header.bankCount = count;
  }

  // Formats `count` banks on the attached disk and writes the storage info.
  bool format(std::uint16_t count) {
    formatInMemory(count);
    std::memcpy(header.magic, Orno::StorageHeader::storageMagic, Orno::StorageHeader::magicSize);
    header.kind = 3;
    header.infoWord = 0x01020304;
    if (!infoManager.hangOn(infoBank)) return false;
    for (std::uint16_t i = 0; i < count; ++i)
      if (!infoManager.writeBankRecord(recordOffset(i), *banks[i])) return false;
    if (!infoManager.writeHeader(0, header) || !infoManager.flush()) return false;
    return buildPartitions();
  }

  // Reads the storage back; throws what loadHeader and loadBank throw.
  bool load() {
    Orno::PFileHandle handle;
    if (!handle.open(disk, "storageInfo.dat", Orno::PFileHandle::modeRead)) return false;
    loadHeader(handle);
    for (std::uint16_t i = 0; i < header.bankCount; ++i) {
      if (!handle.seek(Orno::PFileHandle::fromStart, recordOffset(i)))
        throw Orno::FileIoError("TestStorage::load", "seek", "storageInfo.dat", nullptr,
                                static_cast<std::int32_t>(handle.lastError()), recordOffset(i));
      loadBank(i, handle);
    }
    return buildPartitions();
  }

  Orno::ClipCopyStorageInfoManager infoManager;
};

}  // namespace storage_test
