// Kilnex as the program meets it: its window answers the size and free-space
// questions from its settings, and a write started with a file and a disc
// destination reports its statuses to the "Vistrel" window and leaves the
// file on the disc (an ISO 9660 image or a folder).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_home.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/process.h"
#include "win32/profile.h"
#include "win32/user.h"

namespace kilnex_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Must equal the message number Kilnex posts, which its main.cpp defines separately.
constexpr UINT kMsgStatus = WM_USER + 9490;

// Lets the plain window procedure reach the running test's statuses_. It is null outside a test,
// and statuses arriving then are dropped.
std::vector<std::pair<WPARAM, LPARAM>>* g_statuses = nullptr;

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgStatus && g_statuses) g_statuses->emplace_back(wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Returns only what the command prints on standard output. Its exit status is discarded, so
// callers judge success by the text or by the files left behind.
std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Plays the main program's part: it sets up a machine with an image disc E, a folder disc F and a
// fixed drive G, and owns the window titled "Vistrel" that Kilnex looks up. Statuses are posted,
// so they reach statuses_ only while this thread pumps messages.
class KilnexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<vistrel::test::TempHome>();
    const fs::path h = home_->path();
    fs::create_directories(h / "disc_folder");
    fs::create_directories(h / "fixed");
    fs::create_directories(h / "drive_c");
    // Opening the stream is enough to create the file. Its zero length makes Kilnex count no space
    // as used.
    std::ofstream(h / "disc.img").flush();  // a blank disc
    std::ofstream(h / "machine.ini") << "[drives]\nE = disc.img, cdrom\nF = disc_folder, cdrom\nG = fixed, fixed\n";
    // TempHome did its reset before machine.ini existed, so another is needed for the drive map to
    // take effect.
    vistrel::win32::resetMachine();
    clip_ = std::string(300000, '\0');
    // The second term adds one every 512 bytes: byte 0 is 0 and byte 512 is 1, while i * 131 alone
    // would repeat every 256 bytes. Neighbouring blocks that were swapped or repeated in a copy
    // therefore show up.
    for (std::size_t i = 0; i < clip_.size(); ++i) clip_[i] = static_cast<char>(i * 131 + (i >> 9));
    std::ofstream(h / "drive_c" / "clip000.exe", std::ios::binary) << clip_;

    WNDCLASSA wc{};
    wc.lpfnWndProc = mainProc;
    wc.lpszClassName = "KilnexTestMain";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "KilnexTestMain", "Vistrel", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(main_, nullptr);
    // Set once the window exists, so recording starts with a complete fixture.
    g_statuses = &statuses_;
  }
  void TearDown() override {
    // Cleared first, because destroying the window still calls mainProc.
    g_statuses = nullptr;
    if (main_) DestroyWindow(main_);
  }

  // Call this before start: Kilnex reads its size answers once, when it starts.
  void setting(const char* section, const char* key, const std::string& value) {
    WritePrivateProfileStringA(section, key, value.c_str(), "C:\\Kilnex.ini");
  }

  // Starts Kilnex with the arguments; the process handle.
  HANDLE start(const std::string& arguments) {
    std::string line = std::string(VISTREL_BIN_DIR) + "/Kilnex" + (arguments.empty() ? "" : " " + arguments);
    // CreateProcessA may write to its command line, so it gets a mutable, null-terminated copy.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    // Only the process handle is handed on; waitEnd closes it once the process has ended.
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }

  void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }

  // Pumps this thread's messages until the process ends (bounded).
  bool waitEnd(HANDLE process, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // A zero timeout only polls, which leaves this thread free to pump statuses between checks.
    while (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
      pump();
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    // Kilnex posts its last status just before it exits, so a short pause and one more pump
    // collect it.
    std::this_thread::sleep_for(20ms);
    pump();
    CloseHandle(process);
    return true;
  }

  // Looks about every 5 ms, up to 1000 times, and returns null if no window appears. A null class
  // or title matches any.
  HWND waitWindow(const char* className, const char* title) {
    for (int i = 0; i < 1000; ++i) {
      if (HWND w = FindWindowA(className, title)) return w;
      pump();
      std::this_thread::sleep_for(5ms);
    }
    return nullptr;
  }

  std::vector<WPARAM> codes() const {
    std::vector<WPARAM> c;
    for (const auto& s : statuses_) c.push_back(s.first);
    return c;
  }

  std::string image() const { return home_->path() + "/disc.img"; }

  std::unique_ptr<vistrel::test::TempHome> home_;
  std::string clip_;
  HWND main_ = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> statuses_;
};

// The answers 4,4,0 asked four times give 4, 4, 0, 0, since the last one repeats. A size of 0 asks
// for free space instead and uses up no answer.
TEST_F(KilnexTest, AnswersSizeQuestionsInTurnAndFreeSpaceUntilClosed) {
  setting("Size", "Answers", "4,4,0");
  setting("Size", "FreeKB", "-5");
  HANDLE process = start("");
  ASSERT_NE(process, nullptr);
  HWND byClass = waitWindow("Kilnex", nullptr);
  ASSERT_NE(byClass, nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "Kilnex"), byClass);
  std::vector<LRESULT> answers;
  for (int i = 0; i < 4; ++i) answers.push_back(SendMessageA(byClass, 0x2914, 'E', 52000));
  EXPECT_EQ(answers, (std::vector<LRESULT>{4, 4, 0, 0}));
  EXPECT_EQ(static_cast<int>(SendMessageA(byClass, 0x2914, 'E', 0)), -5);
  SendMessageA(byClass, WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitEnd(process));
  EXPECT_TRUE(statuses_.empty()) << "the size dialogue reports no status";
}

// The empty image leaves 4700000000 / 1024 = 4589843 KB, rounded down. No settings are written, so
// the size answer is the default.
TEST_F(KilnexTest, FreeSpaceOfABlankImageIsAWholeDisc) {
  HANDLE process = start("");
  HWND w = waitWindow("Kilnex", nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessageA(w, 0x2914, 'E', 0), 4700000000LL / 1024);
  EXPECT_EQ(SendMessageA(w, 0x2914, 'E', 10), 1) << "default answer: go on";
  SendMessageA(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitEnd(process));
}

TEST_F(KilnexTest, WritesPartsIntoOneIsoImageSessionBySession) {
  ASSERT_TRUE(waitEnd(start("\"C:\\clip000.exe\" \"E:\\T.exe\" 1")));
  // Started, 0 percent, 100 percent, then the result. Without a countdown there is no status 3.
  EXPECT_EQ(codes(), (std::vector<WPARAM>{0, 1, 1, 2}));
  EXPECT_EQ(statuses_.back().second, 0);
  // The second part: another file in a later session of the same disc.
  std::ofstream(home_->path() + "/drive_c/clip000.exe", std::ios::binary | std::ios::trunc) << clip_.substr(0, 70000);
  statuses_.clear();
  ASSERT_TRUE(waitEnd(start("\"C:\\clip000.exe\" \"E:\\T_1.exe\" 0")));
  EXPECT_EQ(codes(), (std::vector<WPARAM>{0, 1, 1, 2}));

  const std::string listing = run("xorriso -indev stdio:" + image() + " -ls / 2>/dev/null");
  EXPECT_NE(listing.find("'T.exe'"), std::string::npos) << listing;
  EXPECT_NE(listing.find("'T_1.exe'"), std::string::npos) << listing;
  // A second reader checks the plain ISO 9660 names, which are upper case and carry a version
  // number.
  const std::string iso = run("isoinfo -l -i " + image() + " 2>/dev/null");
  EXPECT_NE(iso.find("T.EXE;1"), std::string::npos) << iso;
  EXPECT_NE(iso.find("T_1.EXE;1"), std::string::npos) << iso;
  const std::string out = home_->path() + "/out";
  fs::create_directories(out);
  run("xorriso -osirrox on -indev stdio:" + image() + " -extract /T.exe " + out + "/T.exe -extract /T_1.exe " + out +
      "/T_1.exe >/dev/null 2>&1");
  // Compared inside EXPECT_TRUE so that a failure prints the size read and not 300000 bytes. T.exe
  // must still hold the first content, although the source file has since been replaced.
  EXPECT_TRUE(readAll(out + "/T.exe") == clip_) << readAll(out + "/T.exe").size();
  EXPECT_TRUE(readAll(out + "/T_1.exe") == clip_.substr(0, 70000)) << readAll(out + "/T_1.exe").size();
}

// The clips folder does not exist yet, so Kilnex has to create it. Result 7 arrives as the value
// of status 2.
TEST_F(KilnexTest, AFolderDiscGetsTheFileAndTheConfiguredResult) {
  setting("Burn", "Result", "7");
  ASSERT_TRUE(waitEnd(start("\"C:\\clip000.exe\" \"F:\\clips\\T.exe\" 0")));
  ASSERT_FALSE(statuses_.empty());
  EXPECT_EQ(statuses_.back(), (std::pair<WPARAM, LPARAM>{2, 7}));
  EXPECT_TRUE(readAll(home_->path() + "/disc_folder/clips/T.exe") == clip_)
      << readAll(home_->path() + "/disc_folder/clips/T.exe").size();
}

// G is mapped but is no CD-ROM drive, Q is not mapped, and F is a usable disc with Fail set. Each
// is turned down before the first percent report, which leaves only statuses 0 and 5.
TEST_F(KilnexTest, FailuresEndWithStatusFiveAndWriteNothing) {
  struct Case {
    const char* name;
    const char* destination;
    bool fail;
  } cases[] = {
      {"fixed drive", "G:\\T.exe", false},
      {"unmapped drive", "Q:\\T.exe", false},
      {"configured failure", "F:\\T.exe", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setting("Burn", "Fail", c.fail ? "1" : "0");
    statuses_.clear();
    ASSERT_TRUE(waitEnd(start(std::string("\"C:\\clip000.exe\" \"") + c.destination + "\" 0")));
    EXPECT_EQ(codes(), (std::vector<WPARAM>{0, 5}));
  }
  EXPECT_FALSE(fs::exists(home_->path() + "/fixed/T.exe"));
  EXPECT_FALSE(fs::exists(home_->path() + "/disc_folder/T.exe"));
}

TEST_F(KilnexTest, StopDuringTheCountdownEndsTheWriteWithStatusFive) {
  setting("Burn", "Countdown", "30");
  HANDLE process = start("\"C:\\clip000.exe\" \"F:\\T.exe\" 0");
  ASSERT_NE(process, nullptr);
  // Waits up to about 10 seconds for the first countdown report. The next follows a second later,
  // so polling every 5 ms normally catches the list at exactly 0, 3.
  for (int i = 0; i < 2000 && codes() != std::vector<WPARAM>{0, 3}; ++i) {
    pump();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(codes(), (std::vector<WPARAM>{0, 3}));
  EXPECT_EQ(statuses_[1].second, 30);
  PostMessageA(FindWindowA(nullptr, "Kilnex"), 0x2913, 0, 0);
  // Five seconds is well short of the 30-second countdown, so this passes only if the stop cuts
  // the countdown short.
  ASSERT_TRUE(waitEnd(process, 5s));
  EXPECT_EQ(codes(), (std::vector<WPARAM>{0, 3, 5}));
  EXPECT_FALSE(fs::exists(home_->path() + "/disc_folder/T.exe"));
}

}  // namespace

}  // namespace kilnex_test
