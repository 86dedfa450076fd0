// The one-file manager, the file system object and the library's globals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "orno/globals.h"
#include "storage_fixture.h"
#include "win32/kernel.h"

namespace share_one_file_test {

using namespace storage_test;
using Orno::PFileHandle;

namespace {

// Checks how handles, a disk with a table of windows and the one-file manager share a single host
// file, and then two of the library's globals. Opening the disk takes one handler from the pool.
// Opening a handle turns a name into a window, and the manager either joins the logical file
// already open under that name or takes a fresh one from the pool. Closing runs the same way back,
// so the pools' free counts show whether anything was kept.
class StorageOneFileManager : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    writeHostFile(hostPath("C:\\clip.exe"), std::vector<std::uint8_t>(1 << 20, 0));
    ASSERT_TRUE(disk->setName("C:\\clip.exe"));
    disk->addWindow("one", 4096, 0);
    disk->addWindow("two", 4096, 8192);
  }
  void TearDown() override {
    // The disk's destructor closes an open disk, which gives its handler back, so it has to run
    // while g_filePool and the manager still exist.
    disk.reset();
    PoolTest::TearDown();
  }
  Orno::PFileManagerShareOneFile* manager = new Orno::PFileManagerShareOneFile;
  // The disk owns nothing here; the manager is deleted after it.
  std::unique_ptr<WindowDisk> disk = std::make_unique<WindowDisk>(manager);
  std::unique_ptr<Orno::PFileManagerShareOneFile> owner{manager};
};

TEST_F(StorageOneFileManager, OpenersShareOneLogicalFile) {
  ASSERT_TRUE(disk->open(true));
  EXPECT_EQ(manager->kind(), 2);
  EXPECT_EQ(manager->physicalSize(), 1u << 20);
  EXPECT_EQ(Orno::g_filePool->freeHandlers(), Orno::FilePool::handlerCapacity - 1);

  PFileHandle r1, r2;
  ASSERT_TRUE(r1.open(disk.get(), "one", PFileHandle::modeRead));
  ASSERT_TRUE(r2.open(disk.get(), "one", PFileHandle::modeRead));
  EXPECT_EQ(r1.file(), r2.file());
  EXPECT_EQ(r1.file()->openCount(), 2);
  EXPECT_EQ(manager->openFiles().count, 1u);
  Orno::PFile* file = r1.file();
  EXPECT_TRUE(r1.close());
  EXPECT_EQ(file->openCount(), 1);
  EXPECT_STREQ(file->name(), "one");
  EXPECT_TRUE(r2.close());
  EXPECT_EQ(manager->openFiles().count, 0u);
  // The pooled object outlives its last user, so the kept pointer can show that the file was reset
  // on its way back to the pool.
  EXPECT_STREQ(file->name(), "");
  EXPECT_EQ(file->size(), 0u);
  EXPECT_EQ(Orno::g_filePool->freePFiles(), Orno::FilePool::pfileCapacity);
}

TEST_F(StorageOneFileManager, OneWriterPerLogicalFile) {
  ASSERT_TRUE(disk->open(true));
  PFileHandle w1, w2, r;
  ASSERT_TRUE(w1.open(disk.get(), "one", PFileHandle::modeWrite));
  // Asking for reading as well does not help: any request that includes writing is refused while
  // w1 writes, and the refused handle is not counted as an opener.
  EXPECT_FALSE(w2.open(disk.get(), "one", PFileHandle::modeRead | PFileHandle::modeWrite));
  EXPECT_EQ(w2.lastError(), PFileHandle::errorBusy);
  EXPECT_EQ(w1.file()->openCount(), 1);
  EXPECT_EQ(w1.file()->writer(), &w1);
  ASSERT_TRUE(r.open(disk.get(), "one", PFileHandle::modeRead));
  ASSERT_TRUE(w2.open(disk.get(), "two", PFileHandle::modeWrite));  // another file has its own writer
  ASSERT_TRUE(w2.close());
  ASSERT_TRUE(w1.close());
  // The reader r has kept the logical file open since w1 left, so w2 joins that same object and
  // takes over the free writer's place.
  ASSERT_TRUE(w2.open(disk.get(), "one", PFileHandle::modeWrite));
  EXPECT_EQ(r.file(), w2.file());
}

TEST_F(StorageOneFileManager, FirstWindowStandsWhileTheFileIsOpen) {
  ASSERT_TRUE(disk->open(true));
  PFileHandle first, second;
  ASSERT_TRUE(first.open(disk.get(), "one", PFileHandle::modeRead));
  disk->addWindow("one", 100, 50000);
  // The name is found among the open files, so the size 4096 and offset 0 of the first open stay
  // in force and the new 100 at 50000 is not used.
  ASSERT_TRUE(second.open(disk.get(), "one", PFileHandle::modeRead));
  EXPECT_EQ(second.size(), 4096u);
  EXPECT_EQ(second.file()->baseOffset(), 0u);
  // A name that does not fit a logical file's name is refused, not cut.
  PFileHandle longName;
  EXPECT_FALSE(longName.open(disk.get(), std::string(128, 'o').c_str(), PFileHandle::modeRead));
  EXPECT_EQ(longName.lastError(), PFileHandle::errorRange);
}

TEST_F(StorageOneFileManager, EmptyFileDoesNotOpenAndCloseResetsTheManager) {
  writeHostFile(hostPath("C:\\empty.exe"), {});
  ASSERT_TRUE(disk->setName("C:\\empty.exe"));
  // A failed open must leave nothing behind: the disk is neither open nor writable, and the pool
  // has its full number of handlers again.
  EXPECT_FALSE(disk->open(true));
  EXPECT_FALSE(disk->opened());
  EXPECT_FALSE(disk->writable());
  EXPECT_EQ(manager->handler(), nullptr);
  EXPECT_EQ(Orno::g_filePool->freeHandlers(), Orno::FilePool::handlerCapacity);

  ASSERT_TRUE(disk->setName("C:\\clip.exe"));
  ASSERT_TRUE(disk->open(true));
  disk->close();
  EXPECT_EQ(manager->disk(), nullptr);
  EXPECT_EQ(manager->handler(), nullptr);
  EXPECT_EQ(manager->physicalSize(), 0u);
  EXPECT_EQ(Orno::g_filePool->freeHandlers(), Orno::FilePool::handlerCapacity);
  ASSERT_TRUE(disk->open(false));
  EXPECT_FALSE(disk->writable());
  PFileHandle h;
  // Asking for write access succeeds here although the disk is read-only; the refusal comes only
  // with the transfer itself.
  ASSERT_TRUE(h.open(disk.get(), "two", PFileHandle::modeRead | PFileHandle::modeWrite));
  std::uint8_t byte = 1;
  // The disk was opened for reading only: the write cannot reach the file.
  EXPECT_FALSE(h.write(&byte, 1, false));
  EXPECT_EQ(h.lastError(), PFileHandle::errorIo);
}

TEST_F(StorageOneFileManager, HandlerPoolThatRunsDryRefusesTheDiskOpen) {
  std::vector<std::unique_ptr<Orno::PFileManagerShareOneFile>> managers;
  // Declared after the managers, so the disks are destroyed first and can still close through
  // them.
  std::vector<std::unique_ptr<WindowDisk>> disks;
  for (std::uint32_t i = 0; i < Orno::FilePool::handlerCapacity; ++i) {
    managers.push_back(std::make_unique<Orno::PFileManagerShareOneFile>());
    disks.push_back(std::make_unique<WindowDisk>(managers.back().get()));
    ASSERT_TRUE(disks.back()->setName("C:\\clip.exe"));
    ASSERT_TRUE(disks.back()->open(false)) << i;
  }
  EXPECT_FALSE(disk->open(false));
  // Destroying the last disk closes it and frees exactly one handler, which is enough for the
  // fixture's disk to open.
  disks.pop_back();
  EXPECT_TRUE(disk->open(false));
  disk->close();
}

TEST(StorageGlobals, ClipSizePresetIsCopiedNotShared) {
  const Orno::ClipCopyFileSizes* preset = Orno::clipCopySizePreset();
  EXPECT_EQ(preset, &Orno::g_clipSizePreset);
  // The total is 3 * 1048576 + 16384, so everything besides the clip index adds up to 3 MiB.
  EXPECT_EQ(preset->total(), 3162112u);
  EXPECT_EQ(preset->size(Orno::ClipCopyFileSizes::clipIndex), 16384u);
  EXPECT_EQ(preset->limit(), 0u);
  Orno::ClipCopyFileSizes copy;
  copy.assign(*preset);
  // One byte over 5 MiB is rounded up to the next whole MiB, which gives 6 * 1048576.
  copy.setExecutableSize(5 * 1048576 + 1);
  copy.setSize(Orno::ClipCopyFileSizes::clipData, 1048576);
  EXPECT_EQ(copy.size(Orno::ClipCopyFileSizes::executable), 6u * 1048576);
  EXPECT_EQ(preset->total(), 3162112u);
}

TEST(StorageGlobals, DigestsRunOneAtATime) {
  std::uint8_t digest[16];
  EXPECT_EQ(Orno::computeMd5("abc", 3, digest), digest);
  const std::uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(std::memcmp(digest, abc, 16), 0);
  // With no buffer given, the result is returned in storage that the library supplies.
  std::uint8_t* shared = Orno::computeMd5("abc", 3, nullptr);
  EXPECT_EQ(std::memcmp(shared, abc, 16), 0);

  // While another thread holds the lock, a digest waits for it.
  std::atomic<bool> done{false};
  // A Win32 mutex lets its owner in again, so the digest that has to wait must run on a second
  // thread.
  WaitForSingleObject(Orno::g_digestLock, INFINITE);
  std::thread t([&] {
    std::uint8_t d[16];
    Orno::computeMd5("abc", 3, d);
    done = true;
  });
  // The pause gives the thread time to reach the lock. A slow start cannot fail the check, because
  // done stays false until the lock is released.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  ReleaseMutex(Orno::g_digestLock);
  t.join();
  EXPECT_TRUE(done);
}

}  // namespace

}  // namespace share_one_file_test
