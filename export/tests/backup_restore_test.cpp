#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppVersion.h"
#include "export/BackupRestore.h"
#include "bank_files.h"
#include "export_support.h"
#include "le_fields.h"
#include "win32/machine.h"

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

TEST_F(Restore, AFailedBankEndsTheRunAndTheStoreSaysHowFarItGot) {
  // An earlier, larger store.
  ::CreateDirectoryA("D:\\KUBANK", nullptr);
  for (const char* n : {"D:\\KUBANK\\00003.iix", "D:\\KUBANK\\00004.idt"})
    ::CloseHandle(::CreateFileA(n, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_EQ(run({bank("a.idt"), "C:\\media\\missing.idt", bank("c.idt")}), 2u);
  const auto disk = store("diskinfo");
  ASSERT_EQ(disk.size(), 400u);
  EXPECT_EQ(le_get32(disk.data() + 8), 1u);
  EXPECT_TRUE(std::all_of(disk.begin() + 148, disk.begin() + 244, [](BYTE b) { return b == 0; }));
  EXPECT_EQ(store("00000.idt").size(), bs::kDataBytes);
  for (const char* n : {"D:\\KUBANK\\00001.iix", "D:\\KUBANK\\00003.iix", "D:\\KUBANK\\00004.idt"})
    EXPECT_FALSE(existsWin(n)) << n;
  worker.RemoveBankBackup();
  EXPECT_FALSE(existsWin("D:\\KUBANK\\sysinfo"));
  EXPECT_FALSE(existsWin("D:\\KUBANK\\00000.iix"));
  EXPECT_TRUE(existsWin("D:\\KUBANK"));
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
// copy. What was copied before stays whole, "diskinfo" counts the banks
// whose heads were read, and the numbers of an earlier, larger store from 3
// upward are gone.
TEST_F(Restore, ARunThatFailsHalfwayKeepsWhatCameBefore) {
  const std::uint64_t mediaCut = kBankBytes / 2;  // inside the data area
  const struct {
    const char* what;
    const char* targetKeys;  // added to D:'s map entry
    std::uint64_t secondBytes;
    DWORD heads;
    int wholeBanks;
    const char* shortFile;  // the file left short, with its size
    std::uint64_t shortBytes;
  } cases[] = {
      {"media removed in bank 1", "", mediaCut, 2, 1, "00001.idt",
       (mediaCut - bs::kIndexOffset - bs::kIndexBytes) / bs::kBlockBytes * bs::kBlockBytes},
      {"a full disk", ", writecap=1048576", kBankBytes, 1, 0, "00000.iix", 1048576},
      {"the target removed", ", goneat=1048576", kBankBytes, 1, 0, "00000.iix", 1048576},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = host("C:\\") + "/diskD";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/KUBANK");
    for (const char* n : {"00003.iix", "00004.idt"}) std::ofstream(dir + "/KUBANK/" + n) << "old";
    setenv("VISTREL_DRIVE_D", (dir + ", fixed" + c.targetKeys).c_str(), 1);
    vistrel::win32::resetMachine();
    BankSpec cut;
    cut.bytes = c.secondBytes;
    const std::vector<std::string> paths{bank("a.idt"), bank("b.idt", cut), bank("c.idt")};
    EXPECT_EQ(run(paths), 2u);
    ASSERT_FALSE(owner.seen.empty());
    EXPECT_EQ(owner.seen.front(), (std::pair<UINT, WPARAM>{WM_RESTORE_BEGIN, 198}));
    const auto disk = store("diskinfo");
    ASSERT_EQ(disk.size(), 400u);
    EXPECT_EQ(le_get32(disk.data()), bs::kMagic);
    EXPECT_EQ(le_get32(disk.data() + 8), c.heads);
    // The slots of banks never begun are zero.
    for (DWORD slot = c.heads; slot < 3; ++slot) {
      EXPECT_TRUE(std::all_of(disk.begin() + 100 + 48 * slot, disk.begin() + 148 + 48 * slot, [](BYTE b) { return b == 0; }));
      EXPECT_TRUE(std::all_of(disk.begin() + 244 + 52 * slot, disk.begin() + 296 + 52 * slot, [](BYTE b) { return b == 0; }));
    }
    for (int w = 0; w < c.wholeBanks; ++w) {
      EXPECT_EQ(store(("0000" + std::to_string(w) + ".iix").c_str()).size(), bs::kIndexBytes);
      EXPECT_EQ(store(("0000" + std::to_string(w) + ".idt").c_str()).size(), bs::kDataBytes);
    }
    EXPECT_EQ(std::filesystem::file_size(host(std::string("D:\\KUBANK\\") + c.shortFile)), c.shortBytes);
    EXPECT_FALSE(existsWin("D:\\KUBANK\\00002.iix"));
    EXPECT_FALSE(existsWin("D:\\KUBANK\\00003.iix"));
    EXPECT_FALSE(existsWin("D:\\KUBANK\\00004.idt"));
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
    const auto disk = store("diskinfo");
    ASSERT_EQ(disk.size(), 200u);
    if (std::string(c.name) != "short") {
      EXPECT_EQ(le_get32(disk.data() + 8), 0u);
    }
    worker.RemoveBankBackup();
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

}  // namespace
