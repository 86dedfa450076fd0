// Logical files, their cache blocks and the file pool, driven through
// open-file handles over a handler that fails on demand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage_fixture.h"

namespace logical_file_test {

using namespace storage_test;
using Orno::PFileHandle;

namespace {

// The tests count transfers and block indexes in units of this size, so it has to equal the pool's
// own block size; FreshPoolHandsOutInItsOrder checks that Orno::g_blockSize is 16384.
constexpr std::uint32_t kBlock = 16384;
constexpr std::uint32_t kRead = PFileHandle::modeRead;
constexpr std::uint32_t kWrite = PFileHandle::modeWrite;
// A handle opened without this flag or the next one transfers directly. With them it goes through
// the read block or the write block of the logical file, which handles on the same name share.
constexpr std::uint32_t kReadCache = PFileHandle::modeReadCache;
constexpr std::uint32_t kWriteCache = PFileHandle::modeWriteCache;

// One physical file of 8 blocks, pre-filled with a pattern; logical file "a"
// spans blocks 1 to 3, "b" block 4 and "c" (100 bytes, not block aligned)
// starts in block 6.
class StorageLogicalFile : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    original = pattern(8 * kBlock, 9);
    writeHostFile(hostPath(path), original);
    ASSERT_TRUE(disk.setName(path.c_str()));
    // The arguments are name, size and offset on the disk. "a" therefore covers bytes 16384 to
    // 65535, and "b" starts at 65536, right behind it, which lets a test see an overrun of "a".
    disk.addWindow("a", 3 * kBlock, kBlock);
    disk.addWindow("b", kBlock, 4 * kBlock);
    disk.addWindow("c", 100, 6 * kBlock + 10);
    ASSERT_TRUE(disk.open(true));
  }
  // The disk is closed first, while everything the base class set up is still in place.
  void TearDown() override {
    disk.close();
    PoolTest::TearDown();
  }
  // Reads the host file afresh, past the handles and their cache blocks, so it shows only what has
  // reached the storage. The offset counts from the start of the disk, not of a logical file:
  // block 1 of "a" is at 2 * kBlock. The range must lie inside the file, as nothing checks it.
  std::vector<std::uint8_t> onDisk(std::uint64_t offset, std::size_t n) {
    auto all = readHostFile(hostPath(path));
    return std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(offset),
                                     all.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
  // The same range as it was before the test wrote anything; the copy in memory is never changed.
  std::vector<std::uint8_t> originalAt(std::uint64_t offset, std::size_t n) {
    return std::vector<std::uint8_t>(original.begin() + static_cast<std::ptrdiff_t>(offset),
                                     original.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
  // The handler's counters keep running from the start of the fixture, so tests compare the
  // difference from a value taken earlier.
  int reads() const { return manager.handler.reads; }
  int writes() const { return manager.handler.writes; }

  const std::string path = "C:\\disk.bin";
  std::vector<std::uint8_t> original;
  FaultyManager manager;
  // Declared after manager because it holds its address: members are destroyed in reverse order,
  // so the disk goes first.
  WindowDisk disk{&manager};
};

TEST(StorageBlockRange, CutsTransfersIntoBlocks) {
  struct Case {
    std::uint32_t position, length;
    std::vector<std::array<std::uint32_t, 3>> blocks;  // block, offset, length
  };
  // The last case has 32818 bytes from position 100: block 0 has room for 16384 - 100 = 16284,
  // block 1 takes 16384, and 32818 - 16284 - 16384 = 150 are left for block 2. A length of 0 gives
  // no block at all.
  const Case cases[] = {
      {0, 0, {}},
      {16384, 16384, {{1, 0, 16384}}},
      {16383, 2, {{0, 16383, 1}, {1, 0, 1}}},
      {100, 2 * 16384 + 50, {{0, 100, 16284}, {1, 0, 16384}, {2, 0, 150}}},
  };
  for (const auto& c : cases) {
    Orno::BlockRange range;
    range.init(c.position, c.length, 16384);
    std::vector<std::array<std::uint32_t, 3>> got;
    // next() returns 0xFFFFFFFF once the range is used up. lengthIn() takes no block number and
    // refers to the block that next() returned last, so it must be asked before the next step.
    for (std::uint32_t b = range.next(); b != 0xFFFFFFFFu; b = range.next())
      got.push_back({b, range.offsetIn(b), range.lengthIn()});
    EXPECT_EQ(got, c.blocks) << c.position << "+" << c.length;
  }
}

TEST_F(StorageLogicalFile, TransfersAreBoundedByTheLogicalFile) {
  PFileHandle a;
  ASSERT_TRUE(a.open(&disk, "a", kRead | kWrite));
  EXPECT_EQ(a.size(), 3 * kBlock);
  auto bytes = pattern(20, 1);
  // fromEnd counts back from the last byte, not from the size: 49152 - 1 - 9 = 49142, which leaves
  // 10 bytes.
  ASSERT_TRUE(a.seek(PFileHandle::fromEnd, 9));  // 10 bytes before the end
  const std::uint32_t at = a.position();
  // A transfer that does not fit is refused as a whole. It is not cut to the 10 bytes that would
  // fit, and the position stays where it was.
  EXPECT_FALSE(a.write(bytes.data(), 20, true));
  EXPECT_EQ(a.lastError(), PFileHandle::errorRange);
  EXPECT_EQ(a.position(), at);
  EXPECT_FALSE(a.read(bytes.data(), 20));
  EXPECT_EQ(a.lastError(), PFileHandle::errorRange);
  // Nothing reached "b", which follows "a" on the disk.
  EXPECT_EQ(onDisk(4 * kBlock, kBlock), originalAt(4 * kBlock, kBlock));
  // A write that ends exactly at the end is allowed. It leaves the position at the size, a place
  // seek() would refuse, and the empty read below still succeeds there.
  EXPECT_TRUE(a.write(bytes.data(), 10, true));
  EXPECT_EQ(onDisk(4 * kBlock - 10, 10), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10));
  // A transfer of 0 bytes succeeds.
  EXPECT_TRUE(a.read(bytes.data(), 0));
}

TEST_F(StorageLogicalFile, SeekNeverReachesTheEnd) {
  PFileHandle h;
  ASSERT_TRUE(h.open(&disk, "c", kRead));
  // "c" has 100 bytes, so positions 0 to 99 are valid. From the end, offset 99 gives 100 - 1 - 99
  // = 0 and offset 100 is one too many; forward from 10, 89 gives 99 and 90 fails. A whence of 4
  // is refused even with offset 0.
  struct Case {
    std::uint32_t start, whence, offset;
    bool ok;
    std::uint32_t position;
  } cases[] = {
      {0, PFileHandle::fromStart, 99, true, 99},   {0, PFileHandle::fromStart, 100, false, 0},
      {5, PFileHandle::fromEnd, 0, true, 99},      {5, PFileHandle::fromEnd, 99, true, 0},
      {5, PFileHandle::fromEnd, 100, false, 5},    {10, PFileHandle::forward, 89, true, 99},
      {10, PFileHandle::forward, 90, false, 10},   {10, PFileHandle::backward, 10, true, 0},
      {10, PFileHandle::backward, 11, false, 10},  {10, 4, 0, false, 10},
  };
  for (const auto& c : cases) {
    // Every case starts from a known position, so a refused seek can be seen to leave it
    // unchanged.
    ASSERT_TRUE(h.seek(PFileHandle::fromStart, c.start));
    EXPECT_EQ(h.seek(c.whence, c.offset), c.ok) << c.whence << " " << c.offset;
    // After a success the error must read errorNone, even though the case before may have ended
    // with errorRange.
    EXPECT_EQ(h.lastError(), c.ok ? PFileHandle::errorNone : PFileHandle::errorRange);
    EXPECT_EQ(h.position(), c.position);
  }
  // A name the disk does not know is a window of 0 bytes.
  PFileHandle unknown;
  ASSERT_TRUE(unknown.open(&disk, "nothing", kRead));
  EXPECT_EQ(unknown.size(), 0u);
  // With 0 bytes there is no valid position, so even a seek to 0 fails, although the open
  // succeeded.
  EXPECT_FALSE(unknown.seek(PFileHandle::fromStart, 0));
  EXPECT_TRUE(h.close());
  // Closing a handle that is already closed counts as a success.
  EXPECT_TRUE(h.close());
}

TEST_F(StorageLogicalFile, ReadAcrossBlocksLoadsThroughTheReadBlock) {
  PFileHandle h;
  ASSERT_TRUE(h.open(&disk, "a", kRead | kReadCache));
  EXPECT_FALSE(h.directReads());
  ASSERT_TRUE(h.seek(PFileHandle::fromStart, 100));
  std::vector<std::uint8_t> back(2 * kBlock + 50);
  const int before = reads();
  ASSERT_TRUE(h.read(back.data(), static_cast<std::uint32_t>(back.size())));
  EXPECT_EQ(back, originalAt(kBlock + 100, back.size()));
  // Bytes 100 to 32917 touch blocks 0, 1 and 2, and each costs one transfer. The read block is
  // left with block 2, the last one loaded; its index counts from the start of "a", not of the
  // disk.
  EXPECT_EQ(reads() - before, 3);
  ASSERT_NE(h.file()->readBlock(), nullptr);
  EXPECT_EQ(h.file()->readBlock()->index, 2);
  // The same bytes again come from the block.
  ASSERT_TRUE(h.seek(PFileHandle::fromStart, 2 * kBlock));
  ASSERT_TRUE(h.read(back.data(), 100));
  EXPECT_EQ(reads() - before, 3);
}

TEST_F(StorageLogicalFile, WholeBlocksOfALongReadComeInOneTransfer) {
  PFileHandle cached;
  ASSERT_TRUE(cached.open(&disk, "a", kRead | kReadCache));
  std::vector<std::uint8_t> back(3 * kBlock);
  int before = reads();
  ASSERT_TRUE(cached.read(back.data(), 3 * kBlock));
  EXPECT_EQ(back, originalAt(kBlock, 3 * kBlock));
  // Blocks 0 and 1 straight into the buffer, the last one through the block.
  EXPECT_EQ(reads() - before, 2);
  EXPECT_EQ(cached.file()->readBlock()->index, 2);
  ASSERT_TRUE(cached.close());

  // Bytes that the write block holds still come from it.
  PFileHandle writer, direct;
  ASSERT_TRUE(writer.open(&disk, "a", kWrite | kWriteCache));
  ASSERT_TRUE(direct.open(&disk, "a", kRead));
  auto bytes = pattern(10, 14);
  ASSERT_TRUE(writer.seek(PFileHandle::fromStart, kBlock + 5));
  ASSERT_TRUE(writer.write(bytes.data(), 10, false));
  // Counted only from here, because the small write above had to load block 1 into the write block
  // first.
  before = reads();
  ASSERT_TRUE(direct.read(back.data(), 3 * kBlock));
  // Block 1 comes from the write block and splits the read, so blocks 0 and 2 need a transfer
  // each.
  EXPECT_EQ(reads() - before, 2);
  auto expected = originalAt(kBlock, 3 * kBlock);
  std::copy(bytes.begin(), bytes.end(), expected.begin() + kBlock + 5);
  EXPECT_EQ(back, expected);
  // And into two parts, the write block's bytes in the second.
  std::vector<std::uint8_t> head(kBlock), tail(2 * kBlock);
  // The long read left the position at the end of "a", so the handle has to go back before reading
  // the same range again.
  ASSERT_TRUE(direct.seek(PFileHandle::fromStart, 0));
  ASSERT_TRUE(direct.readUncachedWithMore(head.data(), kBlock, tail.data(), 2 * kBlock));
  head.insert(head.end(), tail.begin(), tail.end());
  EXPECT_EQ(head, expected);
}

// A read into two buffers: one transfer for both parts, past the read block;
// bounded by the logical file; a failed or short transfer fails it.
TEST_F(StorageLogicalFile, ReadWithMoreFillsBothPartsInOneTransfer) {
  PFileHandle cached;
  ASSERT_TRUE(cached.open(&disk, "a", kRead | kReadCache));
  std::vector<std::uint8_t> first(kBlock + 300), more(5000);
  ASSERT_TRUE(cached.seek(PFileHandle::fromStart, 70));
  int before = reads();
  // The second buffer continues where the first ends: 70 + 16384 + 300 = 16754 in "a", which is 2
  // * kBlock + 370 on the disk.
  ASSERT_TRUE(cached.readUncachedWithMore(first.data(), kBlock + 300, more.data(), 5000));
  EXPECT_EQ(reads() - before, 1);
  EXPECT_EQ(first, originalAt(kBlock + 70, kBlock + 300));
  EXPECT_EQ(more, originalAt(2 * kBlock + 370, 5000));
  EXPECT_EQ(cached.position(), 70 + kBlock + 300 + 5000);
  // An index of -1 means the block holds nothing: the handle has a read block, but this read did
  // not fill it.
  EXPECT_EQ(cached.file()->readBlock()->index, -1);
  // Past the end of "a" nothing is read.
  ASSERT_TRUE(cached.seek(PFileHandle::fromStart, 3 * kBlock - 6000));
  before = reads();
  // 6000 bytes remain and 1000 + 5001 is one too many. The sum of both parts is checked before any
  // transfer, so the first part is not read either.
  EXPECT_FALSE(cached.readUncachedWithMore(first.data(), 1000, more.data(), 5001));
  EXPECT_EQ(cached.lastError(), PFileHandle::errorRange);
  EXPECT_EQ(reads(), before);
  // A transfer that comes back short fails.
  ASSERT_TRUE(cached.seek(PFileHandle::fromStart, 0));
  manager.handler.shortBy = 10;
  // An argument of 0 lets no further read succeed; together with shortBy the transfer comes back
  // 10 bytes short.
  manager.handler.failReadsAfter(0);
  EXPECT_FALSE(cached.readUncachedWithMore(first.data(), 100, more.data(), 100));
  EXPECT_EQ(cached.lastError(), PFileHandle::errorIo);
  manager.handler.heal();
}

TEST_F(StorageLogicalFile, WriteBlockHoldsTheNewestBytesUntilWrittenBack) {
  PFileHandle writer, direct, cached;
  ASSERT_TRUE(writer.open(&disk, "a", kWrite | kWriteCache));
  ASSERT_TRUE(direct.open(&disk, "a", kRead));
  ASSERT_TRUE(cached.open(&disk, "a", kRead | kReadCache));
  const int writesBefore = writes();
  auto first = pattern(300, 2);
  ASSERT_TRUE(writer.write(first.data(), 200, true));
  ASSERT_TRUE(writer.write(first.data() + 200, 100, true));
  EXPECT_EQ(writes(), writesBefore);  // still in the write block
  std::vector<std::uint8_t> back(300);
  // The direct handle has no cache of its own, yet it must see the unwritten bytes, so a direct
  // read also looks into the write block of the shared logical file.
  ASSERT_TRUE(direct.read(back.data(), 300));
  EXPECT_EQ(back, first);
  ASSERT_TRUE(cached.read(back.data(), 300));
  EXPECT_EQ(back, first);
  EXPECT_EQ(onDisk(kBlock, 300), originalAt(kBlock, 300));
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(writes(), writesBefore + 1);
  EXPECT_EQ(onDisk(kBlock, 300), first);
  // Another block through the write block writes nothing while it is clean.
  ASSERT_TRUE(writer.seek(PFileHandle::fromStart, kBlock));
  ASSERT_TRUE(writer.write(first.data(), 10, false));
  EXPECT_EQ(writes(), writesBefore + 1);
  // Closing the last write-cache user writes the block back.
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(writes(), writesBefore + 2);
  EXPECT_EQ(onDisk(2 * kBlock, 10), std::vector<std::uint8_t>(first.begin(), first.begin() + 10));
}

TEST_F(StorageLogicalFile, BlockIsReadFirstUnlessTheWriteCoversItOrAppendsAtItsStart) {
  // Old content matters only if some of it survives. A write of the whole block replaces all of
  // it, and an append at offset 0 has nothing valid before or after it. An append at offset 50
  // must keep the first 50 bytes, so the block is loaded.
  struct Case {
    std::uint32_t offset, length;
    bool append, loads;
  } cases[] = {
      {0, kBlock, false, false},
      {0, 100, false, true},
      {0, 100, true, false},
      {50, 100, true, true},
  };
  for (const auto& c : cases) {
    // A fresh handle per case, closed at the end, gives the block back. Otherwise the later cases
    // would find block 1 still cached and show no load.
    PFileHandle h;
    ASSERT_TRUE(h.open(&disk, "a", kWrite | kWriteCache));
    ASSERT_TRUE(h.seek(PFileHandle::fromStart, kBlock + c.offset));
    auto bytes = pattern(c.length, 3);
    const int before = reads();
    ASSERT_TRUE(h.write(bytes.data(), c.length, c.append));
    EXPECT_EQ(reads() - before, c.loads ? 1 : 0) << c.offset << "+" << c.length << " append " << c.append;
    ASSERT_TRUE(h.close());
  }
}

TEST_F(StorageLogicalFile, AppendedBlockCarriesNoStaleBytes) {
  PFileHandle h;
  ASSERT_TRUE(h.open(&disk, "a", kWrite | kWriteCache));
  auto full = pattern(kBlock, 4);
  ASSERT_TRUE(h.write(full.data(), kBlock, true));
  auto part = pattern(100, 5);
  ASSERT_TRUE(h.write(part.data(), 100, true));  // block 1 at its first byte, not read
  ASSERT_TRUE(h.close());
  EXPECT_EQ(onDisk(2 * kBlock, 100), part);
  // The write block was full of block 0's bytes when it was reused for block 1. The rest of the
  // block must be zeroed, or those bytes would be written out behind the 100 new ones.
  EXPECT_EQ(onDisk(2 * kBlock + 100, kBlock - 100), std::vector<std::uint8_t>(kBlock - 100, 0));
}

TEST_F(StorageLogicalFile, WriteIntoTheReadBlockExchangesTheBlocks) {
  PFileHandle writer, reader;
  ASSERT_TRUE(writer.open(&disk, "a", kWrite | kWriteCache));
  ASSERT_TRUE(reader.open(&disk, "a", kRead | kReadCache));
  auto bytes = pattern(100, 6);
  ASSERT_TRUE(writer.write(bytes.data(), 100, false));  // write block: block 0
  std::vector<std::uint8_t> back(100);
  ASSERT_TRUE(reader.seek(PFileHandle::fromStart, kBlock));
  ASSERT_TRUE(reader.read(back.data(), 100));  // read block: block 1
  const int readsBefore = reads();
  const int writesBefore = writes();
  ASSERT_TRUE(writer.seek(PFileHandle::fromStart, kBlock + 10));
  // Block 1 is already in the read block, so the two blocks change roles instead of loading it
  // again. The dirty block 0 is written back, which is the one write counted, and stays cached as
  // the read block.
  ASSERT_TRUE(writer.write(bytes.data(), 100, false));
  EXPECT_EQ(reads(), readsBefore);
  EXPECT_EQ(writes(), writesBefore + 1);
  EXPECT_EQ(writer.file()->writeBlock()->index, 1);
  EXPECT_EQ(writer.file()->readBlock()->index, 0);
  EXPECT_EQ(onDisk(kBlock, 100), bytes);
  ASSERT_TRUE(reader.seek(PFileHandle::fromStart, kBlock + 10));
  // The new bytes are not on the disk yet; the reader gets them from the write block.
  ASSERT_TRUE(reader.read(back.data(), 100));
  EXPECT_EQ(back, bytes);
}

TEST_F(StorageLogicalFile, FailedDirectWriteIsReportedAndKeepsEarlierBytes) {
  // The write fails once outright and once by coming back 7 bytes short; both must be reported as
  // errorIo.
  for (std::uint32_t shortBy : {0u, 7u}) {
    PFileHandle h;
    ASSERT_TRUE(h.open(&disk, "b", kRead | kWrite));
    auto first = pattern(500, 7);
    ASSERT_TRUE(h.write(first.data(), 500, true));
    manager.handler.shortBy = shortBy;
    manager.handler.failWritesAfter(0);
    auto second = pattern(500, 8);
    EXPECT_FALSE(h.write(second.data(), 500, true));
    EXPECT_EQ(h.lastError(), PFileHandle::errorIo);
    // The position does not move on failure, so the repeated write below lands at 500 again, over
    // whatever the failed one left there.
    EXPECT_EQ(h.position(), 500u);
    manager.handler.heal();
    EXPECT_EQ(onDisk(4 * kBlock, 500), first);
    // The handle stays usable: the failed record can be written again.
    ASSERT_TRUE(h.write(second.data(), 500, true));
    EXPECT_EQ(onDisk(4 * kBlock + 500, 500), second);
  }
}

TEST_F(StorageLogicalFile, FailedFlushIsReportedAndTheCacheShowsTheStorage) {
  PFileHandle writer;
  ASSERT_TRUE(writer.open(&disk, "a", kRead | kWrite | kReadCache | kWriteCache));
  auto committed = pattern(400, 10);
  ASSERT_TRUE(writer.write(committed.data(), 400, true));
  ASSERT_TRUE(writer.flush());
  auto lost = pattern(400, 11);
  ASSERT_TRUE(writer.seek(PFileHandle::fromStart, 0));
  ASSERT_TRUE(writer.write(lost.data(), 400, false));
  manager.handler.failWritesAfter(0);
  // A failed flush gives up the block's content. The read below has to load block 0 from the
  // storage again, and close() finds nothing dirty to write.
  EXPECT_FALSE(writer.flush());
  EXPECT_EQ(writer.lastError(), PFileHandle::errorIo);
  manager.handler.heal();
  EXPECT_EQ(onDisk(kBlock, 400), committed);
  // What did not reach the storage is not served from the cache either.
  std::vector<std::uint8_t> back(400);
  ASSERT_TRUE(writer.seek(PFileHandle::fromStart, 0));
  ASSERT_TRUE(writer.read(back.data(), 400));
  EXPECT_EQ(back, committed);
  // Nor is it tried again later.
  const int writesBefore = writes();
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(writes(), writesBefore);
  EXPECT_EQ(onDisk(kBlock, 400), committed);
}

TEST_F(StorageLogicalFile, FailedWriteBackOnCloseStillReleasesTheBlock) {
  PFileHandle writer;
  ASSERT_TRUE(writer.open(&disk, "b", kWrite | kWriteCache));
  // The block is taken when the handle is opened, before anything is written.
  EXPECT_EQ(Orno::g_filePool->freeBlocks(), Orno::FilePool::blockCount - 1);
  auto bytes = pattern(64, 12);
  ASSERT_TRUE(writer.write(bytes.data(), 64, true));
  manager.handler.failWritesAfter(0);
  // close() reports the failed write-back but completes all the same: the handle is closed, the
  // block and the logical file are back in the pool, and lastError() can still be asked.
  EXPECT_FALSE(writer.close());
  EXPECT_EQ(writer.lastError(), PFileHandle::errorIo);
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(Orno::g_filePool->freeBlocks(), Orno::FilePool::blockCount);
  EXPECT_EQ(Orno::g_filePool->freePFiles(), Orno::FilePool::pfileCapacity);
}

TEST_F(StorageLogicalFile, FailedLoadIsReportedAndRetriedOnTheNextRead) {
  PFileHandle h;
  ASSERT_TRUE(h.open(&disk, "a", kRead | kReadCache));
  std::vector<std::uint8_t> back(100);
  manager.handler.failReadsAfter(0);
  EXPECT_FALSE(h.read(back.data(), 100));
  EXPECT_EQ(h.lastError(), PFileHandle::errorIo);
  // The failed load must leave neither a moved position nor a block marked as holding block 0, or
  // the next read would return bytes that never arrived.
  EXPECT_EQ(h.position(), 0u);
  manager.handler.heal();
  ASSERT_TRUE(h.read(back.data(), 100));
  EXPECT_EQ(back, originalAt(kBlock, 100));
}

TEST_F(StorageLogicalFile, CachedTransfersOfAFileThatEndsInsideABlockStayInIt) {
  PFileHandle h;
  ASSERT_TRUE(h.open(&disk, "c", kRead | kWrite | kReadCache | kWriteCache));
  auto bytes = pattern(100, 13);
  // The cache block has room for 16384 bytes but "c" only has 100, so the write-back on close must
  // stop there or it would run over the bytes behind "c".
  ASSERT_TRUE(h.write(bytes.data(), 100, false));
  ASSERT_TRUE(h.close());
  EXPECT_EQ(onDisk(6 * kBlock + 10, 100), bytes);
  // The bytes of the block past the end of "c" were neither read back stale
  // nor overwritten.
  EXPECT_EQ(onDisk(6 * kBlock + 110, kBlock), originalAt(6 * kBlock + 110, kBlock));
}

// "f<i>", built by appending (g++ 12 warns falsely about "f" + std::string).
std::string windowName(std::uint32_t i) {
  std::string name = "f";
  name += std::to_string(i);
  return name;
}

TEST_F(StorageLogicalFile, PoolsThatRunDryRefuseTheOpen) {
  // One window more than the pool has logical files, so the open that is refused below fails for
  // want of a pool entry and not because of its name.
  for (std::uint32_t i = 0; i <= Orno::FilePool::pfileCapacity; ++i)
    disk.addWindow(windowName(i), 100, 0);
  std::vector<std::unique_ptr<PFileHandle>> handles;
  // Each handle needs a different name, since handles on one name would share a single logical
  // file and not drain the pool.
  for (std::uint32_t i = 0; i < Orno::FilePool::pfileCapacity; ++i) {
    handles.push_back(std::make_unique<PFileHandle>());
    ASSERT_TRUE(handles.back()->open(&disk, windowName(i).c_str(), kRead));
  }
  PFileHandle extra;
  EXPECT_FALSE(extra.open(&disk, windowName(Orno::FilePool::pfileCapacity).c_str(), kRead));
  EXPECT_EQ(extra.lastError(), PFileHandle::errorPoolEmpty);
  // Destroying the handles closes them, which gives their logical files back.
  handles.clear();
  EXPECT_EQ(Orno::g_filePool->freePFiles(), Orno::FilePool::pfileCapacity);

  // Two blocks per file: the 241st file finds no block, and its failed open
  // leaves no user behind.
  for (std::uint32_t i = 0; i < Orno::FilePool::blockCount / 2; ++i) {
    handles.push_back(std::make_unique<PFileHandle>());
    ASSERT_TRUE(handles.back()->open(&disk, windowName(i).c_str(),
                                     kRead | kWrite | kReadCache | kWriteCache));
  }
  EXPECT_EQ(Orno::g_filePool->freeBlocks(), 0u);
  EXPECT_FALSE(extra.open(&disk, "f300", kRead | kReadCache));
  EXPECT_EQ(extra.lastError(), PFileHandle::errorPoolEmpty);
  EXPECT_EQ(Orno::g_filePool->freePFiles(), Orno::FilePool::pfileCapacity - Orno::FilePool::blockCount / 2);
  // The last file returns its two blocks, so the handle that was refused can now be opened.
  handles.pop_back();
  EXPECT_TRUE(extra.open(&disk, "f300", kRead | kReadCache));
}

class StoragePool : public PoolTest {};

// Logical files and handlers are handed out from the highest index down, and the one given back
// last is taken first. Blocks go from index 0 up, and one given back goes to the end of the queue.
TEST_F(StoragePool, FreshPoolHandsOutInItsOrder) {
  Orno::FilePool& pool = *Orno::g_filePool;
  EXPECT_EQ(Orno::g_blockSize, 16384u);
  Orno::PFile* file = pool.takePFile();
  EXPECT_EQ(file, &pool.pfileAt(Orno::FilePool::pfileCapacity - 1));
  pool.givePFile(file);
  EXPECT_EQ(pool.takePFile(), file);
  EXPECT_EQ(pool.takeHandler(), &pool.handlerAt(Orno::FilePool::handlerCapacity - 1));

  // Stops one short because the body also looks at block i + 1. The blocks lie end to end in
  // memory, each at a multiple of 512 bytes.
  for (std::uint32_t i = 0; i + 1 < Orno::FilePool::blockCount; ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pool.blockAt(i).data) % 512, 0u);
    EXPECT_EQ(pool.blockAt(i + 1).data - pool.blockAt(i).data, 16384);
  }
  Orno::CacheBlock* b0 = pool.takeBlock();
  EXPECT_EQ(b0, &pool.blockAt(0));
  EXPECT_EQ(pool.takeBlock(), &pool.blockAt(1));
  // Marked as used by hand to show that giveBlock() resets both fields. A block that kept them
  // could pass its old bytes off as block 5 of its next file, or write them there.
  b0->index = 5;
  b0->dirty = true;
  pool.giveBlock(b0);
  EXPECT_EQ(b0->index, -1);
  EXPECT_FALSE(b0->dirty);
  for (std::uint32_t i = 2; i < Orno::FilePool::blockCount; ++i) EXPECT_EQ(pool.takeBlock(), &pool.blockAt(i));
  // The returned block comes up again only after all the others; with that one taken too, the pool
  // answers with null.
  EXPECT_EQ(pool.takeBlock(), b0);
  EXPECT_EQ(pool.takeBlock(), nullptr);
}

}  // namespace

}  // namespace logical_file_test
