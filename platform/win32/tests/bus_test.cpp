// The desktop bus: its formats, this process's files, and messages to and
// from a second process that registers a window: over the bus alone
// (tests/peers/bus_peer.cpp) and through real windows
// (tests/peers/bus_winpeer.cpp).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bus.h"
#include "debug_lines.h"
#include "kobject.h"
#include "pipe_peer.h"
#include "test_home.h"
#include "win32/kernel.h"
#include "win32/paths.h"
#include "win32/process.h"
#include "win32/user.h"

namespace bus_test {

extern char** environ;

namespace {

namespace bus = vistrel::win32::bus;
namespace wire = vistrel::win32::bus::wire;
using namespace std::chrono_literals;

HWND toHwnd(std::uint64_t v) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v)); }

// A window handle of this process that no real window uses.
std::uint64_t ourTestWindow() { return (static_cast<std::uint64_t>(::getpid()) << 24) | (0xFFFFFu << 4); }

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const bus::WindowRecord* findTitle(const std::vector<bus::WindowRecord>& windows, const std::string& title) {
  for (const auto& w : windows)
    if (w.title == title) return &w;
  return nullptr;
}

// The peer program, with its standard input and output on pipes.
class Peer : public vistrel::test::PipePeer {
 public:
  explicit Peer(std::vector<std::string> args, const std::string& name = "bus_peer")
      : PipePeer(name, std::move(args)) {
    const std::string ready = readLine();
    EXPECT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    if (ready.size() > 6) hwnd_ = std::stoull(ready.substr(6));
  }
  // One command; its answer line.
  std::string command(const std::string& text) {
    writeLine(text);
    return text == "die" || text == "exit" ? std::string() : readLine();
  }
  HWND hwnd() const { return toHwnd(hwnd_); }
  std::uint64_t hwndValue() const { return hwnd_; }

 private:
  std::uint64_t hwnd_ = 0;
};

// A fresh machine, and the bus's hooks restored after the test.
class Win32Bus : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDeliver_ = bus::setDeliver(nullptr);
    previousWait_ = bus::setSendWait(nullptr);
    previousCheck_ = bus::setWindowCheck(nullptr);
  }
  void TearDown() override {
    bus::shutdown();
    bus::setDeliver(previousDeliver_);
    bus::setSendWait(previousWait_);
    bus::setWindowCheck(previousCheck_);
  }
  std::string file(const std::string& name) const { return home_.path() + "/" + name; }
  std::string busFile(int pid, const char* ext) const {
    return home_.path() + "/bus/" + std::to_string(pid) + ext;
  }
  // Puts this process on the bus with one window of its own.
  void publishOurWindow(const std::string& title) {
    bus::WindowRecord me;
    me.hwnd = ourTestWindow();
    me.threadId = GetCurrentThreadId();
    me.title = title;
    me.className = "Win32Bus";
    me.visible = true;
    bus::publish(me);
  }

  vistrel::test::TempHome home_;

 private:
  bus::Deliver previousDeliver_;
  bus::SendWait previousWait_;
  std::function<bool(HWND)> previousCheck_;
};

// ---- formats ----------------------------------------------------------------

TEST(Win32BusWire, FrameIsLittleEndianFieldByField) {
  wire::Frame f;
  f.kind = wire::Kind::Send;
  f.id = 0x0102030405060708ull;
  f.hwnd = 0x00000ABCDE000010ull;
  f.msg = 0x2914;
  f.status = wire::Status::NoWindow;
  f.wParam = 0xFFFFFFFFFFFFFFC5ull;  // (WPARAM)(char)'E' sign-extended: all 64 bits travel
  f.lParam = static_cast<std::uint64_t>(-123456789012345ll);
  const auto bytes = wire::encodeFrame(f);
  ASSERT_EQ(bytes.size(), wire::kFrameSize);
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 16);
  EXPECT_EQ(head, (std::vector<std::uint8_t>{48, 0, 0, 0, 'V', 'B', 'U', 'S', 1, 0, 2, 0, 8, 7, 6, 5}));
  EXPECT_EQ(bytes[4 + 24], 0x14);  // msg, low byte first
  EXPECT_EQ(bytes[4 + 25], 0x29);
  EXPECT_EQ(bytes[4 + 28], 1);  // status

  wire::Frame back;
  std::size_t used = 0;
  ASSERT_EQ(wire::decodeFrame(bytes.data(), bytes.size(), back, used), wire::Decoded::Ok);
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(back.kind, f.kind);
  EXPECT_EQ(back.id, f.id);
  EXPECT_EQ(back.hwnd, f.hwnd);
  EXPECT_EQ(back.msg, f.msg);
  EXPECT_EQ(back.status, f.status);
  EXPECT_EQ(back.wParam, f.wParam);
  EXPECT_EQ(back.lParam, f.lParam);

  // Every prefix is incomplete; a longer body of the same version is read
  // and its extra bytes skipped.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_EQ(wire::decodeFrame(bytes.data(), n, back, used), wire::Decoded::NeedMore) << n;
  auto longer = bytes;
  longer[0] = 52;
  longer.insert(longer.end(), {9, 9, 9, 9});
  ASSERT_EQ(wire::decodeFrame(longer.data(), longer.size(), back, used), wire::Decoded::Ok);
  EXPECT_EQ(used, longer.size());
  EXPECT_EQ(back.lParam, f.lParam);
}

TEST(Win32BusWire, ForeignOrDamagedFramesAreRefused) {
  const auto good = wire::encodeFrame(wire::Frame{});
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"body too short", 0, 47},     {"body too long", 1, 0x20},   {"magic", 4, 'X'},
      {"version", 8, 2},             {"kind 0", 10, 0},            {"kind 4", 10, 4},
      {"status", 4 + 28, 3},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    bytes[c.at] = c.value;
    wire::Frame f;
    std::size_t used = 0;
    std::string why;
    EXPECT_EQ(wire::decodeFrame(bytes.data(), bytes.size(), f, used, &why), wire::Decoded::Bad) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  // A stream that is not ours is refused from its first bytes on.
  const std::uint8_t http[] = {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T'};
  wire::Frame f;
  std::size_t used = 0;
  EXPECT_EQ(wire::decodeFrame(http, sizeof http, f, used), wire::Decoded::Bad);
}

TEST(Win32BusWire, RecordFilesRoundTripAndDamageIsRefused) {
  std::vector<bus::WindowRecord> windows(3);
  windows[0] = {0x1234000010ull, 0, 4660, "Kilnex", "Kilnex", true, true};
  windows[1] = {0x1234000020ull, 0, 4661, "녹화 재생", "", false, true};
  windows[2] = {0x1234000030ull, 0, 4660, "", "Button", true, false};
  const auto bytes = wire::encodeRecords(0x1234, windows);
  ASSERT_EQ(bytes.size(), wire::kRecordHeaderSize + 3 * wire::kRecordFixedSize + 12 + std::string("녹화 재생").size() + 6);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16),
            (std::vector<std::uint8_t>{'V', 'B', 'W', 'N', 1, 0, 0, 0, 0x34, 0x12, 0, 0, 3, 0, 0, 0}));

  int pid = 0;
  std::vector<bus::WindowRecord> back;
  ASSERT_TRUE(wire::decodeRecords(bytes.data(), bytes.size(), pid, back));
  EXPECT_EQ(pid, 0x1234);
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].hwnd, windows[i].hwnd);
    EXPECT_EQ(back[i].pid, 0x1234);
    EXPECT_EQ(back[i].threadId, windows[i].threadId);
    EXPECT_EQ(back[i].title, windows[i].title);
    EXPECT_EQ(back[i].className, windows[i].className);
    EXPECT_EQ(back[i].visible, windows[i].visible);
    EXPECT_EQ(back[i].topLevel, windows[i].topLevel);
  }

  // Cut anywhere, one byte too many, a count the file cannot hold, a text
  // length past the end: all refused, nothing half-read.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(wire::decodeRecords(bytes.data(), n, pid, back)) << n;
  EXPECT_TRUE(back.empty());
  auto extra = bytes;
  extra.push_back(0);
  EXPECT_FALSE(wire::decodeRecords(extra.data(), extra.size(), pid, back));
  auto count = bytes;
  count[15] = 0x40;
  EXPECT_FALSE(wire::decodeRecords(count.data(), count.size(), pid, back));
  auto text = bytes;
  text[16 + 16 + 3] = 0x7F;  // first title's length
  EXPECT_FALSE(wire::decodeRecords(text.data(), text.size(), pid, back));
}

TEST(Win32BusHandles, OwnerPidComesFromTheHandle) {
  struct Case {
    std::uint64_t value;
    int pid;
  };
  const Case cases[] = {
      {0, 0},                                   // null
      {0xFFFF, 0},                              // HWND_BROADCAST
      {~0ull, 0},                               // HWND_TOPMOST
      {(1234ull << 24) | (5 << 4), 1234},       // a window of process 1234
      {(4194304ull << 24) | (1 << 4), 4194304}, // the largest pid
      {(4194305ull << 24) | (1 << 4), 0},
      {(1234ull << 24) | 3, 0},                 // not a window handle's shape
  };
  for (const auto& c : cases) EXPECT_EQ(bus::ownerPid(toHwnd(c.value)), c.pid) << std::hex << c.value;
  EXPECT_FALSE(bus::isForeign(toHwnd(ourTestWindow())));
  EXPECT_TRUE(bus::isForeign(toHwnd((1ull << 24) | 16)));
}

// ---- this process's files ------------------------------------------------------

TEST_F(Win32Bus, OwnFilesArePrivateAndFollowPublishWithdrawAndShutdown) {
  publishOurWindow("Vistrel");
  bus::WindowRecord second;
  second.hwnd = ourTestWindow() - 16;
  second.title = "RemoconCover";
  second.threadId = 77;
  bus::publish(second);
  second.title = "Information";  // the same window again: replaced in place
  bus::publish(second);

  struct stat st {};
  ASSERT_EQ(lstat(file("bus").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(busFile(getpid(), ".sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(busFile(getpid(), ".windows").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto readOwn = [&] {
    std::ifstream in(busFile(getpid(), ".windows"), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pid = 0;
    std::vector<bus::WindowRecord> records;
    EXPECT_TRUE(wire::decodeRecords(bytes.data(), bytes.size(), pid, records));
    EXPECT_EQ(pid, getpid());
    return records;
  };
  auto records = readOwn();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].title, "Vistrel");
  EXPECT_EQ(records[1].title, "Information");
  EXPECT_EQ(records[1].pid, getpid());  // whatever the caller said
  EXPECT_EQ(records[1].threadId, 77u);

  bus::withdraw(ourTestWindow());
  records = readOwn();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, "Information");
  EXPECT_TRUE(bus::list().empty());  // our own windows are not "other processes'"

  bus::shutdown();
  EXPECT_FALSE(std::filesystem::exists(busFile(getpid(), ".sock")));
  EXPECT_FALSE(std::filesystem::exists(busFile(getpid(), ".windows")));
  // The next publish starts again.
  publishOurWindow("Vistrel");
  EXPECT_TRUE(std::filesystem::exists(busFile(getpid(), ".sock")));
  EXPECT_EQ(readOwn().size(), 1u);
}

// The record file is written again only when what other processes read in
// it changes: publishing a window as it stands leaves the file alone.
TEST_F(Win32Bus, ARecordIsRewrittenOnlyWhenItChanges) {
  publishOurWindow("Vistrel");
  auto inode = [&] {
    struct stat st {};
    return lstat(busFile(getpid(), ".windows").c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto first = inode();
  ASSERT_NE(first, 0u);
  publishOurWindow("Vistrel");
  EXPECT_EQ(inode(), first);
  publishOurWindow("Vistrel - 1 Camera");
  const auto second = inode();
  EXPECT_NE(second, first);
  bus::WindowRecord me;
  me.hwnd = ourTestWindow();
  me.threadId = GetCurrentThreadId();
  me.title = "Vistrel - 1 Camera";
  me.className = "Win32Bus";
  me.visible = false;  // hidden now: others see it
  bus::publish(me);
  EXPECT_NE(inode(), second);
  // After a shutdown the next publish writes the file again.
  bus::shutdown();
  publishOurWindow("Vistrel");
  EXPECT_NE(inode(), 0u);
}

TEST_F(Win32Bus, AFolderOpenToOthersIsClosedAgain) {
  ASSERT_EQ(mkdir(file("bus").c_str(), 0777), 0);
  ASSERT_EQ(chmod(file("bus").c_str(), 0777), 0);
  publishOurWindow("Vistrel");
  struct stat st {};
  ASSERT_EQ(lstat(file("bus").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Win32Bus, MessagesToNoPeerFail) {
  // A handle of a process that is not on the bus, our own, and null.
  const HWND nobody = toHwnd((static_cast<std::uint64_t>(4194000) << 24) | 16);
  for (HWND h : {nobody, toHwnd(ourTestWindow()), HWND{}}) {
    SetLastError(0);
    EXPECT_FALSE(bus::post(h, 0x401, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    LRESULT r = 99;
    SetLastError(0);
    EXPECT_FALSE(bus::send(h, 0x401, 0, 0, &r, 1000));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(r, 0);
  }
}

// ---- two processes --------------------------------------------------------------

TEST_F(Win32Bus, PeerWindowIsFoundAndAnswersSendsAndKeepsPostOrder) {
  Peer peer({"Kilnex", "KilnexClass", file("peer.log")});
  auto windows = bus::list();
  const auto* w = findTitle(windows, "Kilnex");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->hwnd, peer.hwndValue());
  EXPECT_EQ(w->pid, peer.pid());
  EXPECT_EQ(bus::ownerPid(peer.hwnd()), peer.pid());
  EXPECT_EQ(w->threadId, static_cast<std::uint32_t>(peer.pid()));  // its main thread
  EXPECT_EQ(w->className, "KilnexClass");
  EXPECT_TRUE(w->visible);
  EXPECT_TRUE(w->topLevel);

  // The peer answers wParam * 7 + lParam; all 64 bits of both travel.
  struct Case {
    WPARAM w;
    LPARAM l;
  };
  const Case cases[] = {{'E', 1000}, {3, -5}, {static_cast<WPARAM>(static_cast<LPARAM>('E' - 256)), 0},
                        {0x123456789ull, 0x7000000000000000ll}};
  for (const auto& c : cases) {
    LRESULT r = 0;
    ASSERT_TRUE(bus::send(peer.hwnd(), 0x2914, c.w, c.l, &r, 5000)) << GetLastError();
    EXPECT_EQ(r, static_cast<LRESULT>(c.w * 7 + static_cast<WPARAM>(c.l)));
  }

  for (WPARAM i = 0; i < 200; ++i) ASSERT_TRUE(bus::post(peer.hwnd(), 0x2913, i, -static_cast<LPARAM>(i)));
  // A send after the posts arrives after them.
  LRESULT r = 0;
  ASSERT_TRUE(bus::send(peer.hwnd(), 0x10, 1, 1, &r, 5000));
  const auto lines = readLines(file("peer.log"));
  ASSERT_EQ(lines.size(), std::size(cases) + 201);
  const std::string h = std::to_string(peer.hwndValue());
  EXPECT_EQ(lines[0], "send " + h + " 10516 69 1000");
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(lines[std::size(cases) + i], "post " + h + " 10515 " + std::to_string(i) + " " + std::to_string(-i));
  EXPECT_EQ(lines.back(), "send " + h + " 16 1 1");

  // Title, visibility and withdrawal show in the list.
  EXPECT_EQ(peer.command("title Kilnex Plus"), "ok");
  windows = bus::list();
  EXPECT_EQ(findTitle(windows, "Kilnex"), nullptr);
  ASSERT_NE(findTitle(windows, "Kilnex Plus"), nullptr);
  EXPECT_EQ(peer.command("hide"), "ok");
  windows = bus::list();
  ASSERT_NE(findTitle(windows, "Kilnex Plus"), nullptr);
  EXPECT_FALSE(findTitle(windows, "Kilnex Plus")->visible);
  EXPECT_EQ(peer.command("withdraw"), "ok");
  EXPECT_TRUE(bus::list().empty());

  // A clean exit takes the peer's files with it.
  peer.command("exit");
  EXPECT_EQ(peer.exitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(busFile(peer.pid(), ".sock")));
}

TEST_F(Win32Bus, PeerPostsAndSendsToUs) {
  std::mutex m;
  std::vector<std::string> got;
  bus::setDeliver([&](HWND h, UINT msg, WPARAM w, LPARAM l, bool isSend) -> LRESULT {
    std::lock_guard<std::mutex> g(m);
    got.push_back((isSend ? "send " : "post ") + std::to_string(msg) + " " + std::to_string(w) + " " +
                  std::to_string(l));
    EXPECT_EQ(reinterpret_cast<std::uint64_t>(h), ourTestWindow());
    return isSend ? static_cast<LRESULT>(w) - l : 0;
  });
  publishOurWindow("Vistrel");
  Peer peer({"Wardel", "Wardel", file("peer.log")});
  const std::string me = std::to_string(ourTestWindow());
  // The peer finds us as we find it.
  EXPECT_EQ(peer.command("send " + me + " 3019 100 30 5000"), "result 1 70 0");
  EXPECT_EQ(peer.command("post " + me + " 2992 0 0"), "posted 1");
  // Our post that makes the peer post back to us.
  ASSERT_TRUE(bus::post(peer.hwnd(), 0x8003, ourTestWindow(), 515));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> g(m);
    return got.size() == 3;
  }));
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(got[0], "send 3019 100 30");
  EXPECT_EQ(got[1], "post 2992 0 0");
  EXPECT_EQ(got[2], "post " + std::to_string(0x8004) + " 0 515");
  // A window the check says is gone gets nothing, and its sender learns so.
  bus::setWindowCheck([](HWND) { return false; });
  EXPECT_EQ(peer.command("send " + me + " 3019 1 1 5000"), "result 0 0 1400");
}

// The thread that waits in a send handles a send made back to it meanwhile,
// as a window thread does: the deliver function hands the message to the
// waiting thread, whose wait runs it.
TEST_F(Win32Bus, SendBackToTheWaitingThreadIsHandledWhileItWaits) {
  struct Queue {
    std::mutex m;
    std::deque<std::function<void()>> tasks;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  } queue;
  ASSERT_NE(queue.event, nullptr);
  const DWORD waitingThread = GetCurrentThreadId();
  std::atomic<DWORD> ranOn{0};
  bus::setDeliver([&](HWND, UINT msg, WPARAM, LPARAM l, bool isSend) -> LRESULT {
    if (!isSend) return 0;
    auto task = std::make_shared<std::packaged_task<LRESULT()>>([&, msg, l] {
      ranOn = GetCurrentThreadId();
      return msg == 0x8002 ? l + 1 : -1;
    });
    auto result = task->get_future();
    {
      std::lock_guard<std::mutex> g(queue.m);
      queue.tasks.push_back([task] { (*task)(); });
    }
    SetEvent(queue.event);
    return result.get();
  });
  bus::setSendWait([&](const std::shared_ptr<vistrel::win32::KObject>& reply, DWORD timeoutMs) {
    std::shared_ptr<vistrel::win32::KObject> objects[2] = {reply, vistrel::win32::findHandle(queue.event)};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      const DWORD r = vistrel::win32::waitForObjects(objects, 2, false, static_cast<DWORD>(std::max<long>(0, left.count())));
      if (r == WAIT_OBJECT_0) return true;
      if (r != WAIT_OBJECT_0 + 1) return false;
      for (;;) {
        std::function<void()> task;
        {
          std::lock_guard<std::mutex> g(queue.m);
          if (queue.tasks.empty()) break;
          task = std::move(queue.tasks.front());
          queue.tasks.pop_front();
        }
        task();
      }
    }
  });
  publishOurWindow("Vistrel");
  Peer peer({"TEZMonitor", "TEZMonitor", file("peer.log")});
  // The peer answers 0x8001 by sending 0x8002 (0, 41) back to us and adding
  // one to what we answer (42).
  LRESULT r = 0;
  ASSERT_TRUE(bus::send(peer.hwnd(), 0x8001, ourTestWindow(), 41, &r, 10000)) << GetLastError();
  EXPECT_EQ(r, 43);
  EXPECT_EQ(ranOn.load(), waitingThread);
  CloseHandle(queue.event);
}

TEST_F(Win32Bus, SendEndsOnTimeOutAndWhenThePeerDies) {
  Peer peer({"Kilnex", "Kilnex", file("peer.log")});
  // The peer sleeps lParam ms before answering wParam.
  LRESULT r = 5;
  auto start = std::chrono::steady_clock::now();
  SetLastError(0);
  EXPECT_FALSE(bus::send(peer.hwnd(), 0x8005, 1, 1500, &r, 100));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(r, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
  // Its late answer is not taken for the next send's.
  ASSERT_TRUE(bus::send(peer.hwnd(), 0x8005, 2, 1600, &r, 10000));
  EXPECT_EQ(r, 2);

  std::atomic<bool> done{false};
  DWORD error = 0;
  bool ok = true;
  std::thread waiter([&] {
    ok = bus::send(peer.hwnd(), 0x8005, 3, 60000, nullptr, INFINITE);
    error = GetLastError();
    done = true;
  });
  ASSERT_TRUE(eventually([&] { return readLines(file("peer.log")).size() == 3; }));
  start = std::chrono::steady_clock::now();
  peer.kill();
  waiter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32Bus, DeadPeersAreDroppedAndTheirFilesRemoved) {
  Peer dead({"Wardel", "Wardel", file("dead.log")});
  Peer alive({"Corvel", "Corvel", file("alive.log")});
  const int deadPid = dead.pid();
  ASSERT_EQ(bus::list().size(), 2u);
  // Talked to before it died: a kept connection must not make it look alive.
  ASSERT_TRUE(bus::post(dead.hwnd(), 0x401, 0, 0));
  dead.command("die");  // leaves its files behind, as a crash would
  EXPECT_EQ(dead.exitCode(), 0);
  ASSERT_TRUE(std::filesystem::exists(busFile(deadPid, ".windows")));
  std::ofstream(busFile(deadPid, ".desk")) << "";  // as a program with a desktop leaves it

  // Records of processes that are gone or never listened: a finished child,
  // and a live process that is not on the bus (init).
  pid_t finished = fork();
  if (finished == 0) _exit(0);
  waitpid(finished, nullptr, 0);
  for (int pid : {static_cast<int>(finished), 1}) {
    bus::WindowRecord r;
    r.hwnd = (static_cast<std::uint64_t>(pid) << 24) | 16;
    r.title = "Stale";
    const auto bytes = wire::encodeRecords(pid, {r});
    std::ofstream(busFile(pid, ".windows"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  const auto windows = bus::list();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "Corvel");
  for (int pid : {deadPid, static_cast<int>(finished), 1}) {
    EXPECT_FALSE(std::filesystem::exists(busFile(pid, ".windows"))) << pid;
    EXPECT_FALSE(std::filesystem::exists(busFile(pid, ".sock"))) << pid;
  }
  EXPECT_FALSE(std::filesystem::exists(busFile(deadPid, ".desk")));
  SetLastError(0);
  EXPECT_FALSE(bus::post(dead.hwnd(), 0x401, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(bus::send(dead.hwnd(), 0x401, 0, 0, nullptr, 1000));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32Bus, WaitForInputIdleWaitsForTheFirstWindowOnTheBus) {
  std::string program;
  ASSERT_TRUE(vistrel::win32::toWindowsPath(vistrel::test::testProgram("bus_peer"), program));
  // The peer takes the log file as a host path.
  std::string commandLine = "\"" + program + "\" Kilnex Kilnex \"" + file("peer.log") + "\" linger";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << GetLastError();
  EXPECT_EQ(WaitForInputIdle(pi.hProcess, 10000), 0u);
  const auto windows = bus::list();
  EXPECT_EQ(windows.size(), 1u);  // not ASSERT: the peer must be ended below
  if (!windows.empty()) {
    EXPECT_EQ(windows[0].pid, static_cast<int>(pi.dwProcessId));
    EXPECT_EQ(windows[0].threadId, pi.dwThreadId);
  }
  TerminateProcess(pi.hProcess, 1);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// ---- the peer user ---------------------------------------------------------------

TEST_F(Win32Bus, PeersOfAnotherUserAreRefused) {
  EXPECT_TRUE(bus::peerUserAllowed(geteuid()));
  EXPECT_FALSE(bus::peerUserAllowed(geteuid() + 1));
  EXPECT_FALSE(bus::peerUserAllowed(65534u == geteuid() ? 0u : 65534u));
  if (geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";

  // Shared with the listener's thread, which may still deliver after a
  // failed assertion ends the test; the lines restore the sink whatever way
  // the test ends.
  auto delivered = std::make_shared<std::atomic<int>>(0);
  bus::setDeliver([delivered](HWND, UINT, WPARAM, LPARAM, bool) -> LRESULT { return ++*delivered; });
  vistrel::test::DebugLines debug;
  publishOurWindow("Vistrel");
  // Let another user reach the socket at all; the listener must refuse it.
  const std::string sock = busFile(getpid(), ".sock");
  ASSERT_EQ(chmod(home_.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(file("bus").c_str(), 0711), 0);
  ASSERT_EQ(chmod(sock.c_str(), 0666), 0);
  wire::Frame f;
  f.kind = wire::Kind::Post;
  f.hwnd = ourTestWindow();
  f.msg = 0x401;
  const auto bytes = wire::encodeFrame(f);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
    // The listener may have hung up already.
    [[maybe_unused]] ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char c;
    [[maybe_unused]] ssize_t e = read(fd, &c, 1);  // until the listener hangs up
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(eventually([&] { return debug.text().find("running as uid 65534") != std::string::npos; }))
      << debug.text();
  EXPECT_EQ(delivered->load(), 0);
}

// ---- through real windows ----------------------------------------------------------

LRESULT CALLBACK busTestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::atomic<DWORD> handledOn{0};
std::atomic<LPARAM> postedBack{0};

LRESULT CALLBACK busTestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 2) {
    handledOn = GetCurrentThreadId();
    return lParam + 1;
  }
  if (msg == WM_USER + 4) {
    postedBack = lParam;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The windows layer installs its own hooks on the bus; this test keeps them.
class Win32BusWindows : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return home_.path() + "/" + name; }
  vistrel::test::TempHome home_;
};

TEST_F(Win32BusWindows, WindowOfAnotherProcessIsFoundByTitleAndAnswersThroughSendMessage) {
  Peer peer({"Kilnex", "KilnexWnd", file("peer.log")}, "bus_winpeer");
  ASSERT_NE(peer.hwndValue(), 0u);
  HWND burner = FindWindowA(nullptr, "Kilnex");
  ASSERT_EQ(burner, peer.hwnd());
  EXPECT_EQ(FindWindowA("KilnexWnd", nullptr), burner);
  EXPECT_EQ(FindWindowA("KilnexWnd", "Kilnex"), burner);
  EXPECT_EQ(FindWindowA("Kilnex", nullptr), nullptr);  // the class is another

  // The burner's size question: the result comes back.
  EXPECT_EQ(SendMessageA(burner, 0x2914, static_cast<WPARAM>(static_cast<LPARAM>('E')), 700000), 'E' * 7 + 700000);

  // A send back to us while we wait in ours runs on this thread.
  WNDCLASSA wc{};
  wc.lpfnWndProc = busTestWindowProc;
  wc.lpszClassName = "BusTestWindow";
  ASSERT_TRUE(RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  HWND me = CreateWindowExA(0, "BusTestWindow", "Vistrel", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(me, nullptr);
  const WPARAM meValue = static_cast<WPARAM>(reinterpret_cast<std::uintptr_t>(me));
  handledOn = 0;
  EXPECT_EQ(SendMessageA(burner, WM_USER + 1, meValue, 40), 42);
  EXPECT_EQ(handledOn.load(), GetCurrentThreadId());

  // A post that makes the peer post back to us.
  postedBack = 0;
  ASSERT_TRUE(PostMessageA(burner, WM_USER + 3, meValue, 9490));
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (postedBack.load() == 0 && std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(postedBack.load(), 9490);

  // Closed by a sent WM_CLOSE, as the program closes the burner: the window
  // is gone from the bus with its process.
  SendMessageA(burner, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.exitCode(), 7);
  EXPECT_EQ(FindWindowA(nullptr, "Kilnex"), nullptr);
  EXPECT_FALSE(PostMessageA(burner, WM_USER, 0, 0));
  const auto lines = readLines(file("peer.log"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "send 10516 69 700000");
  EXPECT_EQ(lines[1], "send 1025 " + std::to_string(meValue) + " 40");
  EXPECT_EQ(lines[2], "post 1027 " + std::to_string(meValue) + " 9490");
  EXPECT_EQ(lines[3], "send 16 0 0");
  DestroyWindow(me);
}

}  // namespace

}  // namespace bus_test
