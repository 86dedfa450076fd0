// Large writes through a write-cached logical file: the whole blocks inside
// the transfer go to the storage in one run, and what the cache blocks hold
// stays the newest bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "storage_fixture.h"

namespace cached_write_runs_test {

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
    disk.addWindow("g", kBlock, 9 * kBlock);  // block 9, on the same handler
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

// A writer appending small records leaves each block behind for good; on an
// ordinary file, where every write waits for the device, those blocks go out
// together in one write: before any other transfer of the handler (a read,
// another logical file's write), at a flush and at the close. The bytes on
// the storage are those of block-by-block writing.
TEST_F(StorageCachedWriteRuns, BlocksAWriterLeavesBehindGoOutTogether) {
  std::vector<std::uint8_t> expected(original.begin() + kBlock, original.begin() + 9 * kBlock);
  const auto records = pattern(7 * kBlock + 500, 7);
  std::memcpy(expected.data(), records.data(), records.size());
  std::memset(expected.data() + records.size(), 0,
              kBlock - 500);  // the rest of an appended block
  PFileHandle writer, reader, other;
  ASSERT_TRUE(writer.open(&disk, "f", PFileHandle::modeWrite | PFileHandle::modeWriteCache));
  auto firstBlocks = [&](std::uint32_t n) {
    const auto all = onDisk();
    return std::vector<std::uint8_t>(all.begin(), all.begin() + n * kBlock);
  };
  auto append = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; at += 1000) {
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(1000, to - at));
      ASSERT_TRUE(writer.write(records.data() + at, n, true));
    }
  };
  int writesBefore = manager.handler.writes;
  append(0, 3 * kBlock + 200);
  EXPECT_EQ(manager.handler.writes - writesBefore,
            0);  // blocks 0-2 gathered, 3 in the write block
  EXPECT_EQ(firstBlocks(1),
            std::vector<std::uint8_t>(original.begin() + kBlock, original.begin() + 2 * kBlock));

  // A reader of the same file sees them: its read sends them out first.
  ASSERT_TRUE(reader.open(&disk, "f", PFileHandle::modeRead));
  std::vector<std::uint8_t> got(3 * kBlock);
  ASSERT_TRUE(reader.read(got.data(), 3 * kBlock));
  EXPECT_EQ(got, std::vector<std::uint8_t>(records.begin(), records.begin() + 3 * kBlock));
  EXPECT_EQ(manager.handler.writes - writesBefore, 1);
  reader.close();

  // Another logical file's write goes after them.
  append(3 * kBlock + 200, 6 * kBlock + 100);
  writesBefore = manager.handler.writes;
  ASSERT_TRUE(other.open(&disk, "g", PFileHandle::modeWrite));
  const auto tail = pattern(10, 8);
  ASSERT_TRUE(other.write(tail.data(), 10, false));
  other.close();
  EXPECT_EQ(manager.handler.writes - writesBefore, 2);  // blocks 3-5, then g
  EXPECT_EQ(firstBlocks(6), std::vector<std::uint8_t>(records.begin(), records.begin() + 6 * kBlock));

  // A flush sends out the gathered block 6 and the write block 7.
  append(6 * kBlock + 100, records.size());
  writesBefore = manager.handler.writes;
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(manager.handler.writes - writesBefore, 2);
  EXPECT_EQ(onDisk(), expected);
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(onDisk(), expected);
  auto all = readHostFile(hostPath(path));
  EXPECT_EQ(std::vector<std::uint8_t>(all.begin() + 9 * kBlock, all.begin() + 9 * kBlock + 10), tail);
}

// The write of gathered bytes that fails fails the call that makes it: the
// flush, the close, or a read or write of the handler.
TEST_F(StorageCachedWriteRuns, AFailedGatheredWriteFailsTheCallThatMakesIt) {
  const auto records = pattern(2 * kBlock + 100, 9);
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    PFileHandle writer;
    ASSERT_TRUE(writer.open(&disk, "f", PFileHandle::modeWrite | PFileHandle::modeWriteCache));
    for (std::size_t at = 0; at < records.size(); at += 1000)
      ASSERT_TRUE(writer.write(records.data() + at,
                               static_cast<std::uint32_t>(std::min<std::size_t>(1000, records.size() - at)),
                               true));
    manager.handler.failWritesAfter(0);
    if (way == 0) {
      EXPECT_FALSE(writer.flush());
    } else if (way == 1) {
      EXPECT_FALSE(writer.close());
    } else {
      PFileHandle reader;
      ASSERT_TRUE(reader.open(&disk, "f", PFileHandle::modeRead));
      std::vector<std::uint8_t> got(100);
      EXPECT_FALSE(reader.read(got.data(), 100));
    }
    manager.handler.heal();
    writer.close();
    // Nothing is left gathered: a later flush has nothing of the failed bytes
    // to send.
    const int writesBefore = manager.handler.writes;
    PFileHandle again;
    ASSERT_TRUE(again.open(&disk, "f", PFileHandle::modeWrite | PFileHandle::modeWriteCache));
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(manager.handler.writes - writesBefore, 0);
    again.close();
  }
}

}  // namespace

}  // namespace cached_write_runs_test
