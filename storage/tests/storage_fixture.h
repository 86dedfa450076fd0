// Shared fixtures of the storage tests: a fresh machine and fresh pools per
// test, host paths of Windows names, simple disks, and a physical file
// handler that fails on demand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orno/disk.h"
#include "orno/file_handle.h"
#include "orno/file_handler.h"
#include "orno/file_pool.h"
#include "orno/share_one_file.h"
#include "test_home.h"
#include "win32/paths.h"

namespace storage_test {

// Host path of a Windows path on the test machine.
inline std::string hostPath(const std::string& windowsPath) {
  std::string host;
  if (!vistrel::win32::toHostPath(windowsPath, host)) ADD_FAILURE() << "no host path for " << windowsPath;
  return host;
}

inline void writeHostFile(const std::string& host, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readHostFile(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A deterministic byte pattern.
inline std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

// A disk whose logical files are the windows of a table.
class WindowDisk : public Orno::IDisk {
 public:
  explicit WindowDisk(Orno::PFileManager* manager) : IDisk(manager) {}
  ~WindowDisk() override {
    if (opened()) close();
  }
  // For driving a handler directly, without a manager.
  void setWritable(bool writable) { writable_ = writable; }
  void addWindow(const std::string& name, std::uint32_t size, std::uint64_t offset) {
    windows_[name] = {size, offset};
  }
  bool determineFile(std::uint32_t& size, std::uint64_t& offset, const char* name) override {
    auto it = windows_.find(name);
    if (it == windows_.end()) return false;
    size = it->second.first;
    offset = it->second.second;
    return true;
  }

 private:
  std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> windows_;
};

// A physical file handler that counts its transfers and fails on demand:
// after `failAfter` further successful transfers of the armed kind, every one
// returns `shortBy` bytes less than asked (all of them when shortBy is 0).
class FaultyHandler : public Orno::FileHandler {
 public:
  std::uint32_t read(void* buffer, std::uint64_t offset, std::uint32_t length) override {
    ++reads;
    if (shouldFail(failReads, readsBeforeFailure)) return failedCount(length);
    return FileHandler::read(buffer, offset, length);
  }
  // One transfer of both parts, counted and failed as a read.
  std::uint32_t readWithMore(void* buffer, std::uint64_t offset, std::uint32_t length, void* more,
                             std::uint32_t moreLength) override {
    ++reads;
    if (shouldFail(failReads, readsBeforeFailure)) return failedCount(length + moreLength);
    return FileHandler::readWithMore(buffer, offset, length, more, moreLength);
  }
  std::uint32_t write(const void* buffer, std::uint64_t offset, std::uint32_t length) override {
    ++writes;
    if (shouldFail(failWrites, writesBeforeFailure)) {
      // A short write puts the bytes that fitted on the storage.
      std::uint32_t n = failedCount(length);
      if (n) FileHandler::write(buffer, offset, n);
      return n;
    }
    return FileHandler::write(buffer, offset, length);
  }
  void failWritesAfter(int n) {
    writesBeforeFailure = n;
    failWrites = true;
  }
  void failReadsAfter(int n) {
    readsBeforeFailure = n;
    failReads = true;
  }
  void heal() { failReads = failWrites = false; }

  std::atomic<int> reads{0};
  std::atomic<int> writes{0};
  std::uint32_t shortBy = 0;

 private:
  static bool shouldFail(bool armed, int& before) {
    if (!armed) return false;
    if (before > 0) {
      --before;
      return false;
    }
    return true;
  }
  std::uint32_t failedCount(std::uint32_t length) const {
    return shortBy == 0 || shortBy >= length ? 0 : length - shortBy;
  }
  bool failReads = false;
  bool failWrites = false;
  int readsBeforeFailure = 0;
  int writesBeforeFailure = 0;
};

// The one-file manager's behaviour over a FaultyHandler of its own, so that
// handles, logical files and cache blocks can be driven into failures.
class FaultyManager : public Orno::PFileManager {
 public:
  bool open(Orno::IDisk* disk) override {
    PFileManager::open(disk);
    if (!handler.open(disk, nullptr, requestedSize)) {
      close();
      return false;
    }
    physicalSize_ = handler.size();
    return true;
  }
  void close() override {
    handler.close();
    PFileManager::close();
  }
  Orno::PFile* openFile(const char* name, std::uint32_t size, std::uint64_t base, Orno::PFileHandle* handle) override {
    if (Orno::PFile* open = findFile(name)) {
      if (!open->addUser(handle)) {
        handle->setLastError(Orno::PFileHandle::errorBusy);
        return nullptr;
      }
      return open;
    }
    Orno::PFile* file = Orno::g_filePool->takePFile();
    if (!file) {
      handle->setLastError(Orno::PFileHandle::errorPoolEmpty);
      return nullptr;
    }
    file->assign(name, size, base, &handler);
    addFile(file);
    file->addUser(handle);
    return file;
  }
  void closeFile(Orno::PFile* file, Orno::PFileHandle* handle) override {
    file->removeUser(handle);
    if (file->openCount() > 0) return;
    openFiles_.remove(file);
    file->reset();
    Orno::g_filePool->givePFile(file);
  }

  FaultyHandler handler;
  std::uint64_t requestedSize = 0;
};

// A fresh machine home and a fresh file pool for every test.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { Orno::g_filePool = new Orno::FilePool; }
  void TearDown() override {
    delete Orno::g_filePool;
    Orno::g_filePool = nullptr;
  }

  vistrel::test::TempHome home;
};

}  // namespace storage_test
