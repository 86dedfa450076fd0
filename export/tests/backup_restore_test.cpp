#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "export/BackupRestore.h"
#include "bank_files.h"
#include "export_support.h"
#include "kill_runs.h"
#include "le_fields.h"
#include "win32/machine.h"

namespace backup_restore_test {

using namespace exporttest;
using namespace banktest;

namespace {

// The messages of a run of `banks` banks that copied every one: BEGIN with
// 66 per bank, every megabyte's PROGRESS, END 1.
std::vector<std::pair<UINT, WPARAM>> wholeRun(int banks) {
  const WPARAM total = 66 * static_cast<WPARAM>(banks);
  std::vector<std::pair<UINT, WPARAM>> out{{WM_RESTORE_BEGIN, total}};
  for (WPARAM m = 1; m <= total; ++m) out.emplace_back(WM_RESTORE_PROGRESS, m);
  out.emplace_back(WM_RESTORE_END, 1);
  return out;
}

std::vector<BYTE> slice(const std::vector<BYTE>& v, std::size_t at, std::size_t n) {
  return std::vector<BYTE>(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(at + n));
}

class Restore : public ::testing::Test, public ExportFixture {
 protected:
  void SetUp() override {
    driveD(1ull << 40);
    CBackupRestoreThread::s_pauseMs = 0;
    owner.CreateEx(0, AfxRegisterWndClass(0), "restore", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    media = host("C:\\") + "/media";
    std::filesystem::create_directories(media);
  }
  void TearDown() override {
    CBackupRestoreThread::s_pauseMs = 50;
    owner.DestroyWindow();
    clearDriveD();
  }
  std::string bank(const std::string& name, const BankSpec& s = {}) {
    writeBank(media + "/" + name, s);
    return "C:\\media\\" + name;
  }
  // Runs a restore of the paths to D: and waits (bounded) for its end.
  WPARAM run(const std::vector<std::string>& paths) {
    CStringList list;
    for (const auto& p : paths) list.AddTail(p.c_str());
    worker.SetOwner(&owner);
    worker.SetDrive('D');
    worker.SetBankList(list);
    owner.seen.clear();
    EXPECT_TRUE(worker.Run());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           (owner.seen.empty() || owner.seen.back().first != WM_RESTORE_END)) {
      PumpMessages();
      ::Sleep(2);
    }
    worker.ThreadJoin(nullptr);
    worker.Quit();
    PumpMessages();
    return owner.seen.empty() ? 0 : owner.seen.back().second;
  }
  std::vector<BYTE> store(const char* name) { return readHost(host(std::string("D:\\KUBANK\\") + name)); }
  RestoreWindow owner;
  CBackupRestoreThread worker;
  std::string media;
};

TEST_F(Restore, OneBankBecomesAStoreTheCoreCanRead) {
  BankSpec s;
  s.name = std::string(32, 'N');  // no ending zero: fills the field, spills nowhere
  s.magic = 0x12345678;
  ASSERT_EQ(run({bank("a.idt", s)}), 1u);
  EXPECT_EQ(owner.seen, wholeRun(1));

  const auto sys = store("sysinfo");
  ASSERT_EQ(sys.size(), 2164u);
  EXPECT_EQ(le_get32(sys.data()), bs::kMagic);
  EXPECT_EQ(sys[4], 7);
  EXPECT_EQ(sys[5], 9);
  EXPECT_EQ(le_get32(sys.data() + 8), 1u);
  EXPECT_EQ(std::string(sys.begin() + 0x0C, sys.begin() + 0x2C), std::string(32, 'N'));
  EXPECT_EQ(le_get32(sys.data() + 0x2C), 0x11111111u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sys.data() + 0x30)), "first");
  EXPECT_EQ(le_get32(sys.data() + 0x430), 0x22222222u);
  EXPECT_EQ(le_get32(sys.data() + 0x434 + 8), 512000u);
  EXPECT_EQ(le_get32(sys.data() + 0x434), 0u);

  const auto disk = store("diskinfo");
  ASSERT_EQ(disk.size(), 200u);
  EXPECT_EQ(le_get32(disk.data()), bs::kMagic);
  EXPECT_EQ(le_get32(disk.data() + 8), 1u);
  EXPECT_EQ(le_get32(disk.data() + 100), 1000u);
  EXPECT_EQ(le_get32(disk.data() + 108), 3u);
  EXPECT_EQ(disk[148], 1);  // record B after every record A

  const auto bankBytes = readHost(media + "/a.idt");
  const auto iix = store("00000.iix");
  const auto idt = store("00000.idt");
  ASSERT_EQ(iix.size(), bs::kIndexBytes);
  ASSERT_EQ(idt.size(), bs::kDataBytes);
  EXPECT_TRUE(iix == slice(bankBytes, bs::kIndexOffset, bs::kIndexBytes));
  EXPECT_TRUE(idt == slice(bankBytes, bs::kIndexOffset + bs::kIndexBytes, bs::kDataBytes));
}

TEST_F(Restore, AFailedBankEndsTheRunAndLeavesTheEarlierStore) {
  // An earlier, larger store.
  ::CreateDirectoryA("D:\\KUBANK", nullptr);
  for (const char* n : {"D:\\KUBANK\\00003.iix", "D:\\KUBANK\\00004.idt"})
    ::CloseHandle(::CreateFileA(n, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_EQ(run({bank("a.idt"), "C:\\media\\missing.idt", bank("c.idt")}), 2u);
  for (const char* n : {"D:\\KUBANK\\00003.iix", "D:\\KUBANK\\00004.idt"}) EXPECT_TRUE(existsWin(n)) << n;
  for (const char* n : {"D:\\KUBANK\\diskinfo", "D:\\KUBANK\\sysinfo", "D:\\KUBANK\\00000.idt"})
    EXPECT_FALSE(existsWin(n)) << n;
  EXPECT_FALSE(existsWin(bs::StagingFolder('D'))) << "what the run wrote is freed";
}

TEST_F(Restore, EveryBankAddsItsSixtySixMegabytesInOrder) {
  BankSpec second;
  second.mark = 2;
  ASSERT_EQ(run({bank("b.idt", second), bank("a.idt")}), 1u);
  EXPECT_EQ(owner.seen, wholeRun(2));
  // Store numbers follow the order given: b first.
  const auto disk = store("diskinfo");
  ASSERT_EQ(disk.size(), 300u);
  EXPECT_EQ(disk[100 + 96], 2);      // record B of 00000 is b's
  EXPECT_EQ(disk[100 + 96 + 52], 1);
  EXPECT_EQ(store("00000.iix")[0], 2);
  EXPECT_EQ(store("00001.iix")[0], 1);
}

// A run of 3 banks that fails halfway: the media taken out while bank 1's
// data area is read, or the target disk filling up or going away under the
// copy. The earlier store stays as it was and what the run wrote is freed;
// a full disk is told apart.
TEST_F(Restore, ARunThatFailsHalfwayLeavesTheEarlierStore) {
  const std::uint64_t mediaCut = kBankBytes / 2;  // inside the data area
  const struct {
    const char* what;
    const char* targetKeys;  // added to D:'s map entry
    std::uint64_t secondBytes;
    WPARAM result;
    bool freed;  // a target that went away keeps what was written until the next run
  } cases[] = {
      {"media removed in bank 1", "", mediaCut, 2, true},
      {"a full disk", ", writecap=1048576", kBankBytes, 3, true},
      {"the target removed", ", goneat=1048576", kBankBytes, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = host("C:\\") + "/diskD";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/KUBANK");
    for (const char* n : {"diskinfo", "00003.iix", "00004.idt"}) std::ofstream(dir + "/KUBANK/" + n) << "old " << n;
    setenv("VISTREL_DRIVE_D", (dir + ", fixed" + c.targetKeys).c_str(), 1);
    vistrel::win32::resetMachine();
    BankSpec cut;
    cut.bytes = c.secondBytes;
    const std::vector<std::string> paths{bank("a.idt"), bank("b.idt", cut), bank("c.idt")};
    EXPECT_EQ(run(paths), c.result);
    ASSERT_FALSE(owner.seen.empty());
    EXPECT_EQ(owner.seen.front(), (std::pair<UINT, WPARAM>{WM_RESTORE_BEGIN, 198}));
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/KUBANK")) {
      ++files;
      const std::string name = e.path().filename().string();
      std::ifstream in(e.path());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "old " + name);
    }
    EXPECT_EQ(files, 3u);
    if (c.freed) {
      EXPECT_FALSE(std::filesystem::exists(dir + "/KUBANK.~tmp")) << "what the run wrote is freed";
    }
    setenv("VISTREL_DRIVE_D", (dir + ", fixed").c_str(), 1);
    vistrel::win32::resetMachine();
    bs::RecoverInterruptedRestore('D');
    EXPECT_FALSE(std::filesystem::exists(dir + "/KUBANK.~tmp")) << "the next run frees the rest";
  }
}

TEST_F(Restore, BadBankFilesFailWithoutWritingOutside) {
  const struct {
    const char* name;
    BankSpec spec;
  } cases[] = {
      {"short", [] {
         BankSpec s;
         s.bytes = kBankBytes - 1000;
         return s;
       }()},
      {"too many entries", [] {
         BankSpec s;
         s.entries = 131067;
         return s;
       }()},
      {"only a head", [] {
         BankSpec s;
         s.bytes = 0x900;
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run({bank("bad.idt", c.spec)}), 2u);
    EXPECT_FALSE(existsWin("D:\\KUBANK")) << "no store, as before";
    EXPECT_FALSE(existsWin(bs::StagingFolder('D')));
  }
}

TEST_F(Restore, CartridgeBanksAreRestampedFromTheRestoreTime) {
  g_appVersion.m_bOem1002 = true;
  BankSpec s;
  s.entries = 41;
  BankSpec t = s;
  t.entries = 2;
  ASSERT_EQ(run({bank("a.idt", s), bank("b.idt", t)}), 1u);
  g_appVersion.m_bOem1002 = false;
  const auto iix = store("00000.iix");
  const auto idt = store("00000.idt");
  ASSERT_EQ(iix.size(), bs::kIndexBytes);
  const struct {
    int k;
    LONG plus;
    BYTE ticks;
  } stamps[] = {{0, 0, 0}, {1, 0, 12}, {2, 0, 25}, {19, 0, 237}, {20, 1, 0}, {40, 2, 0}};
  for (const auto& e : stamps) {
    const BYTE* entry = iix.data() + 84 + 16 * e.k;
    EXPECT_EQ(static_cast<LONG>(le_get32(entry)), g_restoreTime + e.plus) << e.k;
    EXPECT_EQ(entry[15], e.ticks) << e.k;
    EXPECT_TRUE(std::memcmp(entry, idt.data() + 4096 * e.k, 16) == 0) << e.k;
  }
  const auto disk = store("diskinfo");
  ASSERT_EQ(disk.size(), 300u);
  EXPECT_EQ(static_cast<LONG>(le_get32(disk.data() + 100)), g_restoreTime);
  EXPECT_EQ(static_cast<LONG>(le_get32(disk.data() + 104)), g_restoreTime + 2);
  EXPECT_EQ(disk[100 + 0x10], 3);  // the first entry's camera
  EXPECT_EQ(static_cast<LONG>(le_get32(disk.data() + 148)), g_restoreTime);  // the second bank too
}

// ---- kills and a full disk -----------------------------------------------------------------

// A digest of every file of the store on the host folder `dir`: name, size
// and bytes (FNV-1a), so two stores compare equal only when they hold the
// same files with the same bytes.
std::string storeDigest(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  if (ec) return "no store";
  std::sort(names.begin(), names.end());
  std::string out;
  std::vector<char> buffer(1 << 20);
  for (const auto& n : names) {
    std::ifstream in(dir + "/" + n, std::ios::binary);
    std::uint64_t h = 1469598103934665603ull, size = 0;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      const auto got = static_cast<std::size_t>(in.gcount());
      size += got;
      for (std::size_t i = 0; i < got; ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    out += n + ":" + std::to_string(size) + ":" + std::to_string(h) + " ";
  }
  return out;
}

TEST_F(Restore, KillChildRestoresOneBank) {
  if (!vistrel::test::KillRuns::isChild()) GTEST_SKIP() << "the child of KilledRestoresLeaveTheEarlierStoreOrTheNewOne";
  setenv("VISTREL_DRIVE_D", std::getenv("VISTREL_KILL_DISK"), 1);
  vistrel::win32::resetMachine();
  ASSERT_EQ(run({std::getenv("VISTREL_KILL_BANK")}), 1u);
}

// Restores killed at 20 random moments, each over the store the one before
// left: after the next run's recovery the store is the earlier one, byte for
// byte, or the new one whole; never a mix, never none once there was one.
TEST_F(Restore, KilledRestoresLeaveTheEarlierStoreOrTheNewOne) {
  const std::string scratch = host("C:\\") + "/kill", disk = scratch + "/disk";
  std::filesystem::create_directories(disk + "/media");
  const std::string diskEntry = disk + ", fixed";
  setenv("VISTREL_KILL_DISK", diskEntry.c_str(), 1);
  setenv("VISTREL_DRIVE_D", diskEntry.c_str(), 1);
  vistrel::win32::resetMachine();
  BankSpec first, second;
  second.mark = 2;
  second.name = "REC02";
  writeBank(disk + "/media/1.idt", first);
  writeBank(disk + "/media/2.idt", second);
  vistrel::test::KillRuns runs("Restore.KillChildRestoresOneBank", scratch);
  const std::string store = disk + "/KUBANK";
  std::string digests[3];
  for (int b = 2; b >= 1; --b) {
    setenv("VISTREL_KILL_BANK", ("D:\\media\\" + std::to_string(b) + ".idt").c_str(), 1);
    ASSERT_EQ(runs.runWhole(), 0);
    digests[b] = storeDigest(store);
  }
  ASSERT_NE(digests[1], digests[2]);
  std::string earlier = digests[1];
  int landed = 0;
  for (int i = 0; i < 20; ++i) {
    const int b = i % 2 + 1;
    setenv("VISTREL_KILL_BANK", ("D:\\media\\" + std::to_string(b) + ".idt").c_str(), 1);
    landed += runs.runAndKill();
    bs::RecoverInterruptedRestore('D');
    const std::string now = storeDigest(store);
    EXPECT_TRUE(now == earlier || now == digests[b])
        << "kill " << i << " after " << runs.lastDelay().count() << " us: " << now;
    EXPECT_FALSE(std::filesystem::exists(disk + "/KUBANK.~tmp"));
    EXPECT_FALSE(std::filesystem::exists(disk + "/KUBANK.~old"));
    earlier = now;
  }
  EXPECT_GT(landed, 0) << "kills land while the restore runs";
  RecordProperty("kills_landed", landed);
  unsetenv("VISTREL_KILL_DISK");
  unsetenv("VISTREL_KILL_BANK");
}

// A real small file system as the target (a tmpfs of 8 MiB the test mounts;
// skipped where it cannot mount): the bank does not fit, the dialog's
// result says the disk is full, the earlier store reads as before and what
// the run wrote is freed.
TEST_F(Restore, AFullDiskSaysSoAndFreesWhatItWrote) {
  const std::string mount = host("C:\\") + "/small";
  std::filesystem::create_directories(mount);
  const std::string command = "mount -t tmpfs -o size=8m vistrel-small '" + mount + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  struct Unmount {
    std::string at;
    ~Unmount() { [[maybe_unused]] int rc = std::system(("umount '" + at + "'").c_str()); }
  } unmount{mount};
  std::filesystem::create_directories(mount + "/KUBANK");
  for (const char* n : {"sysinfo", "diskinfo", "00000.iix", "00000.idt"})
    std::ofstream(mount + "/KUBANK/" + n) << "earlier " << n;
  const std::string before = storeDigest(mount + "/KUBANK");
  const auto freeBytes = [&] { return std::filesystem::space(mount).available; };
  const auto freeBefore = freeBytes();
  setenv("VISTREL_DRIVE_D", (mount + ", fixed").c_str(), 1);
  vistrel::win32::resetMachine();
  EXPECT_EQ(run({bank("a.idt")}), 3u);
  EXPECT_EQ(storeDigest(mount + "/KUBANK"), before);
  EXPECT_FALSE(std::filesystem::exists(mount + "/KUBANK.~tmp"));
  EXPECT_EQ(freeBytes(), freeBefore) << "what the run wrote is freed";
  clearDriveD();
}

}  // namespace

}  // namespace backup_restore_test
