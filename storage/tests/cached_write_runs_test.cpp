// Large writes through a write-cached logical file: the whole blocks inside
// the transfer go to the storage in one run, and what the cache blocks hold
// stays the newest bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage_fixture.h"

using namespace storage_test;
using Orno::PFileHandle;

namespace {

constexpr std::uint32_t kBlock = 16384;

class StorageCachedWriteRuns : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    original = pattern(10 * kBlock, 4);
    writeHostFile(hostPath(path), original);
    ASSERT_TRUE(disk.setName(path.c_str()));
    disk.addWindow("f", 8 * kBlock, kBlock);  // blocks 1 to 8 of the physical file
    ASSERT_TRUE(disk.open(true));
  }
  void TearDown() override {
    disk.close();
    PoolTest::TearDown();
  }
  std::vector<std::uint8_t> onDisk() {
    auto all = readHostFile(hostPath(path));
    return std::vector<std::uint8_t>(all.begin() + kBlock, all.begin() + 9 * kBlock);
  }

  const std::string path = "C:\\runs.bin";
  std::vector<std::uint8_t> original;
  FaultyManager manager;
  WindowDisk disk{&manager};
};

TEST_F(StorageCachedWriteRuns, WholeBlocksGoInOneRunAndCacheBlocksStayCurrent) {
  std::vector<std::uint8_t> expected(original.begin() + kBlock, original.begin() + 9 * kBlock);
  PFileHandle reader, writer;
  ASSERT_TRUE(reader.open(&disk, "f", PFileHandle::modeRead | PFileHandle::modeReadCache));
  ASSERT_TRUE(writer.open(&disk, "f", PFileHandle::modeWrite | PFileHandle::modeWriteCache));
  // The read block holds block 4, the write block a piece of block 0.
  std::vector<std::uint8_t> got(100);
  ASSERT_TRUE(reader.seek(PFileHandle::fromStart, 4 * kBlock + 10));
  ASSERT_TRUE(reader.read(got.data(), 100));
  const auto head = pattern(200, 1);
  ASSERT_TRUE(writer.write(head.data(), 200, true));
  std::memcpy(expected.data(), head.data(), 200);

  // From inside block 0 to inside block 7 (not appending, so the rest of
  // block 7 keeps its bytes): blocks 1-3 and 5-6 are whole and held by no
  // cache block.
  const auto body = pattern(7 * kBlock, 2);
  const int writesBefore = manager.handler.writes;
  ASSERT_TRUE(writer.write(body.data(), 7 * kBlock, false));
  std::memcpy(expected.data() + 200, body.data(), body.size());
  // Block 0 goes out with the run 1-3 in one write; block 4 becomes the
  // write block and goes out with the run 5-6; block 7 waits in the write
  // block.
  EXPECT_EQ(manager.handler.writes - writesBefore, 2);

  // Readers see the new bytes, from the storage and from the cache blocks.
  ASSERT_TRUE(reader.seek(PFileHandle::fromStart, 0));
  std::vector<std::uint8_t> all(8 * kBlock);
  ASSERT_TRUE(reader.read(all.data(), 8 * kBlock));
  EXPECT_EQ(all, expected);
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(onDisk(), expected);
}

TEST_F(StorageCachedWriteRuns, AFailedRunFailsTheWrite) {
  PFileHandle writer;
  ASSERT_TRUE(writer.open(&disk, "f", PFileHandle::modeWrite | PFileHandle::modeWriteCache));
  const auto body = pattern(4 * kBlock, 3);
  manager.handler.failWritesAfter(0);
  EXPECT_FALSE(writer.write(body.data(), 4 * kBlock, true));
  EXPECT_EQ(writer.lastError(), PFileHandle::errorIo);
  EXPECT_EQ(writer.position(), 0u);
  manager.handler.heal();
}

// A joined write that fails, wholly or torn part-way, fails the write and
// leaves no cached bytes that the storage does not hold: readers see what
// reached the storage.
TEST_F(StorageCachedWriteRuns, AFailedJoinedWriteLeavesTheCacheAsTheStorage) {
  for (std::uint32_t shortBy : {0u, kBlock + 100}) {
    SCOPED_TRACE(shortBy);
    PFileHandle reader, writer;
    ASSERT_TRUE(reader.open(&disk, "f", PFileHandle::modeRead | PFileHandle::modeReadCache));
    ASSERT_TRUE(writer.open(&disk, "f", PFileHandle::modeWrite | PFileHandle::modeWriteCache));
    const auto head = pattern(300, 5 + shortBy);
    ASSERT_TRUE(writer.write(head.data(), 300, true));
    const auto body = pattern(3 * kBlock, 6 + shortBy);
    const int writesBefore = manager.handler.writes;
    manager.handler.shortBy = shortBy;
    manager.handler.failWritesAfter(0);
    EXPECT_FALSE(writer.write(body.data(), 3 * kBlock, true));
    EXPECT_EQ(writer.lastError(), PFileHandle::errorIo);
    EXPECT_EQ(writer.position(), 300u);
    manager.handler.heal();
    manager.handler.shortBy = 0;
    EXPECT_EQ(manager.handler.writes - writesBefore, 1);  // block 0 and the run 1-2 together
    std::vector<std::uint8_t> all(8 * kBlock);
    ASSERT_TRUE(reader.read(all.data(), 8 * kBlock));
    EXPECT_EQ(all, onDisk());
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(onDisk(), all);
  }
}

}  // namespace
