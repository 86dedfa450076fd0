// The physical file handler over ordinary files and raw drives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "storage_fixture.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/machine.h"

namespace file_handler_test {

using namespace storage_test;
namespace fs = std::filesystem;

namespace {

// Opens Orno::FileHandler on a WindowDisk, moves bytes through it and compares the result with the
// host file behind the Windows path. The handler is given the disk, not a path or a mode, so each
// test names the disk and sets it writable or read-only before the open. One fixture works on
// ordinary files, the other on an image file that plays a physical drive. Where stored bytes
// matter, they are read back from the host side after the handler is closed.
class StorageFileHandler : public ::testing::Test {
 protected:
  // A refused disk name is reported but does not stop the helper, so the result is that of the
  // open alone. The requested size counts only when a writable open meets an empty file.
  bool openOn(const std::string& name, bool writable, const char* file = nullptr, std::uint64_t requested = 0) {
    EXPECT_TRUE(disk.setName(name.c_str()));
    disk.setWritable(writable);
    return handler.open(&disk, file, requested);
  }

  // Members are destroyed in reverse order: the handler goes first, then the disk it was opened
  // on, then the home directory.
  vistrel::test::TempHome home;
  WindowDisk disk{nullptr};
  Orno::FileHandler handler;
};

TEST_F(StorageFileHandler, PathIsDiskNameWithOptionalFileName) {
  writeHostFile(hostPath("C:\\out\\clip.exe"), pattern(100, 1));
  ASSERT_TRUE(openOn("C:\\out\\clip.exe", false));
  EXPECT_EQ(handler.size(), 100u);
  EXPECT_FALSE(handler.isRawDrive());
  handler.close();

  // With a file name the path is "<disk>/<name>".
  writeHostFile(hostPath("C:\\out\\bank") + "/a.dat", pattern(7, 2));
  // The two files differ in length, 100 and 7 bytes, so the size tells which path was really
  // opened.
  ASSERT_TRUE(openOn("C:\\out\\bank", false, "a.dat"));
  EXPECT_EQ(handler.size(), 7u);
}

TEST_F(StorageFileHandler, PathThatDoesNotFitIsRefusedNotCut) {
  fs::create_directories(hostPath("C:\\out"));
  // The disk name has 7 + 100 = 107 characters and is accepted. With the slash and the 40
  // characters of the file name the path comes to 148, and only the handler's open can notice
  // that.
  const std::string longName = "C:\\out\\" + std::string(100, 'n');
  ASSERT_TRUE(disk.setName(longName.c_str()));
  // Writable and with a size, because a read-only open creates nothing and the check for leftovers
  // would prove nothing.
  disk.setWritable(true);
  EXPECT_FALSE(handler.open(&disk, std::string(40, 'f').c_str(), 4096));
  EXPECT_FALSE(handler.isOpen());
  // Nothing was created under the cut name either.
  EXPECT_FALSE(fs::exists(hostPath("C:\\out") + "/" + std::string(100, 'n')));
  // A disk name of 128 characters is refused by the disk itself.
  EXPECT_FALSE(disk.setName(std::string(128, 'x').c_str()));
  // The refusal also drops the earlier, valid name.
  EXPECT_STREQ(disk.name(), "");
}

TEST_F(StorageFileHandler, SizeRulesOfWritableAndReadOnlyOpens) {
  const std::string name = "C:\\store.bin";
  const std::string host = hostPath(name);

  // A reader never creates a missing file.
  EXPECT_FALSE(openOn(name, false));
  EXPECT_FALSE(fs::exists(host));

  // Writable with requested size 0 on a missing file: fails, the file stays
  // empty, the handler is closed.
  EXPECT_FALSE(openOn(name, true, nullptr, 0));
  EXPECT_FALSE(handler.isOpen());
  ASSERT_TRUE(fs::exists(host));
  EXPECT_EQ(fs::file_size(host), 0u);

  // An empty file is laid out to the requested size, also above 4 GiB.
  const std::uint64_t big = 5368709120ull;
  // The file exists by now, left empty by the failed open above, and length 0 is what lets the
  // requested size take effect.
  ASSERT_TRUE(openOn(name, true, nullptr, big));
  // 5368709120 is 5 GiB; a size cut to 32 bits would come back as 1073741824.
  EXPECT_EQ(handler.size(), big);
  handler.close();
  EXPECT_EQ(fs::file_size(host), big);

  // An existing file keeps its length whatever is requested.
  writeHostFile(host, pattern(10485760, 3));
  for (std::uint64_t requested : {std::uint64_t{0}, std::uint64_t{7}, big}) {
    ASSERT_TRUE(openOn(name, true, nullptr, requested));
    EXPECT_EQ(handler.size(), 10485760u);
    handler.close();
  }
  EXPECT_EQ(fs::file_size(host), 10485760u);
  EXPECT_EQ(readHostFile(host), pattern(10485760, 3));
}

TEST_F(StorageFileHandler, TransfersAtOffsetsAndShortReadAtEnd) {
  const std::string host = hostPath("C:\\t.bin");
  writeHostFile(host, std::vector<std::uint8_t>(65536, 0));
  ASSERT_TRUE(openOn("C:\\t.bin", true));
  auto bytes = pattern(5000, 4);
  EXPECT_EQ(handler.write(bytes.data(), 12345, 5000), 5000u);
  std::vector<std::uint8_t> back(5000);
  EXPECT_EQ(handler.read(back.data(), 12345, 5000), 5000u);
  EXPECT_EQ(back, bytes);
  std::vector<std::uint8_t> block(16384);
  // The read starts at 65436, so only 100 of the 16384 bytes asked for exist. The count tells the
  // caller how much of the buffer is valid.
  EXPECT_EQ(handler.read(block.data(), 65536 - 100, 16384), 100u);
  EXPECT_EQ(handler.read(block.data(), 65536, 16384), 0u);
  // Transfers that continue where the last one ended, and ones that go back.
  std::vector<std::uint8_t> piece(2500);
  EXPECT_EQ(handler.read(piece.data(), 12345, 2500), 2500u);
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin()));
  EXPECT_EQ(handler.read(piece.data(), 12345 + 2500, 2500), 2500u);
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin() + 2500));
  // The last read ended at 17345, so this write lands at 0 only if the handler goes by the offset
  // given and not by where the file was left.
  EXPECT_EQ(handler.write(bytes.data(), 0, 10), 10u);
  EXPECT_EQ(handler.write(bytes.data() + 10, 10, 10), 10u);
  EXPECT_EQ(handler.read(piece.data(), 0, 20), 20u);
  EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + 20, bytes.begin()));
  handler.close();
  handler.close();  // a second close changes nothing
  EXPECT_FALSE(handler.isOpen());
  EXPECT_EQ(handler.size(), 0u);
  EXPECT_EQ(handler.read(block.data(), 0, 10), 0u);
  EXPECT_EQ(handler.write(block.data(), 0, 10), 0u);
  auto onDisk = readHostFile(host);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), onDisk.begin() + 12345));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 20, onDisk.begin()));
}

TEST_F(StorageFileHandler, OtherWritersAreRefusedBothWays) {
  writeHostFile(hostPath("C:\\s.bin"), pattern(4096, 5));
  ASSERT_TRUE(openOn("C:\\s.bin", true));
  // This open shares both reading and writing, so the refusal comes from what the handler's own
  // open lets others do.
  HANDLE other = CreateFile("C:\\s.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  handler.close();

  other = CreateFile("C:\\s.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // Even a read-only open is refused while another handle can write.
  EXPECT_FALSE(openOn("C:\\s.bin", false));
  EXPECT_FALSE(handler.isOpen());
  CloseHandle(other);
}

TEST_F(StorageFileHandler, ConcurrentTransfersNeverInterleave) {
  const std::uint32_t chunk = 4096;
  const int perThread = 200;
  writeHostFile(hostPath("C:\\c.bin"), std::vector<std::uint8_t>(4 * perThread * chunk, 0));
  ASSERT_TRUE(openOn("C:\\c.bin", true));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, since the loop goes on changing it while the threads
    // run. Thread t writes slots i * 4 + t, so round 2 of thread 3 goes to slot 11, offset 45056.
    // Neighbouring slots belong to different threads, and a write that used another thread's
    // offset would leave a wrong pattern.
    threads.emplace_back([&, t] {
      auto bytes = pattern(chunk, 100 + t);
      for (int i = 0; i < perThread; ++i)
        EXPECT_EQ(handler.write(bytes.data(), (static_cast<std::uint64_t>(i) * 4 + t) * chunk, chunk), chunk);
    });
  }
  for (auto& th : threads) th.join();
  std::vector<std::uint8_t> back(chunk);
  for (int i = 0; i < perThread; ++i)
    for (int t = 0; t < 4; ++t) {
      ASSERT_EQ(handler.read(back.data(), (static_cast<std::uint64_t>(i) * 4 + t) * chunk, chunk), chunk);
      ASSERT_EQ(back, pattern(chunk, 100 + t));
    }
}

class StorageRawDrive : public ::testing::Test {
 protected:
  // The image is created and sized before the environment names it, and the machine is reset last
  // so that it starts with the drive in place.
  void SetUp() override {
    image = home.path() + "/disk1.img";
    { std::ofstream(image, std::ios::binary); }
    fs::resize_file(image, imageSize);
    setenv("VISTREL_PHYSICALDRIVE1", image.c_str(), 1);
    vistrel::win32::resetMachine();
  }
  // The environment belongs to the whole process, so a mapping left behind would point later tests
  // at an image that is gone.
  void TearDown() override {
    unsetenv("VISTREL_PHYSICALDRIVE1");
    vistrel::win32::resetMachine();
  }

  static constexpr std::uint64_t imageSize = 64ull << 20;
  vistrel::test::TempHome home;
  std::string image;
  WindowDisk disk{nullptr};
  Orno::FileHandler handler;
};

TEST_F(StorageRawDrive, DrivePathIsRawAndSizedByGeometry) {
  ASSERT_TRUE(disk.setName("\\\\.\\PHYSICALDRIVE1"));
  disk.setWritable(true);
  // Requested size 0 is no obstacle here, unlike with an empty ordinary file: the size comes from
  // the drive.
  ASSERT_TRUE(handler.open(&disk, nullptr, 0));
  EXPECT_TRUE(handler.isRawDrive());
  EXPECT_EQ(handler.size(), imageSize);
  auto bytes = pattern(16384, 6);
  // These are the last 16384 bytes of the drive, from offset 67092480.
  EXPECT_EQ(handler.write(bytes.data(), imageSize - 16384, 16384), 16384u);
  handler.close();
  // The flag stays until the next open.
  EXPECT_TRUE(handler.isRawDrive());
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(imageSize - 16384));
  std::vector<std::uint8_t> tail(16384);
  in.read(reinterpret_cast<char*>(tail.data()), 16384);
  EXPECT_EQ(tail, bytes);
}

TEST_F(StorageRawDrive, DriveThatIsNotMappedDoesNotOpen) {
  ASSERT_TRUE(disk.setName("\\\\.\\PHYSICALDRIVE7"));
  disk.setWritable(true);
  EXPECT_FALSE(handler.open(&disk, nullptr, 1 << 20));
  // The flag follows from the name, so it is set even though the open failed.
  EXPECT_TRUE(handler.isRawDrive());
  EXPECT_FALSE(handler.isOpen());
}

TEST_F(StorageRawDrive, LowerCaseNameIsNotTakenForARawDrive) {
  ASSERT_TRUE(disk.setName("\\\\.\\physicaldrive1"));
  disk.setWritable(false);
  // The result is left unchecked, since only the flag matters.
  handler.open(&disk, nullptr, 0);
  EXPECT_FALSE(handler.isRawDrive());
}

}  // namespace

}  // namespace file_handler_test
