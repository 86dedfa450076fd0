// Named mutexes within one process and across processes (a peer program
// started beside the test).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pipe_peer.h"
#include "test_home.h"
#include "win32/kernel.h"

namespace sync_named_test {

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The peer program, running in parallel with the test, with its standard
// input and output on pipes.
class Peer : public vistrel::test::PipePeer {
 public:
  // The first argument picks what the peer does: "check", "hold" (with "own" to take ownership
  // too) or "try" with a time-out in milliseconds.
  explicit Peer(std::vector<std::string> args) : PipePeer("sync_mutex_peer", std::move(args)) {}
};

// Runs a peer to its end and gives its exit code: 0 when the name was new to it, 10 when the mutex
// already existed.
int peerCheck() { return Peer({"check"}).exitCode(); }

}  // namespace

TEST(Win32SyncNamedMutex, SameNameInOneProcessIsOneMutex) {
  vistrel::test::TempHome home;
  // A leftover error value, so the ERROR_SUCCESS below must have been set by CreateMutexA itself.
  SetLastError(1234);
  HANDLE a = CreateMutexA(nullptr, TRUE, "only one");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateMutexA(nullptr, FALSE, "only one");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE c = OpenMutexA(SYNCHRONIZE, FALSE, "only one");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(a, b);

  // Owned through `a` by this thread, so recursively through the others.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(c, 20), WAIT_TIMEOUT); }).join();
  // The thread owns two levels, one from creation and one from the wait on b. The releases through
  // c and a use them up, so the third, through b, fails.
  EXPECT_TRUE(ReleaseMutex(c));
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_FALSE(ReleaseMutex(b));
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(c, 1000), WAIT_OBJECT_0);
    ReleaseMutex(c);
  }).join();

  HANDLE other = CreateMutexA(nullptr, FALSE, "Only One");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "names are case-sensitive";
  CloseHandle(other);

  CloseHandle(a);
  CloseHandle(b);
  EXPECT_NE(OpenMutexA(SYNCHRONIZE, FALSE, "only one"), nullptr) << "c still holds it";
  CloseHandle(c);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "never made"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32SyncNamedMutex, NameGoesWithItsLastHandle) {
  vistrel::test::TempHome home;
  HANDLE a = CreateMutexA(nullptr, FALSE, "only one");
  HANDLE b = OpenMutexA(SYNCHRONIZE, FALSE, "only one");
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "only one"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE again = CreateMutexA(nullptr, FALSE, "only one");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(again);
}

TEST(Win32SyncNamedMutex, AnyNameStaysInsideThePrivateFolder) {
  vistrel::test::TempHome home;
  // These names climb out of a folder, hold separators or a line break, exceed the length limit,
  // or stay just below it with nothing but slashes.
  const std::string names[] = {"../../escape", "Global\\x/y", "a\nb", std::string(300, 'n'),
                               std::string(250, '/')};
  std::vector<HANDLE> handles;
  for (const auto& name : names) {
    HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
    // MAX_PATH is 260, so the 300 letters are refused while the 250 slashes pass.
    if (name.size() > MAX_PATH) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
      continue;
    }
    ASSERT_NE(h, nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    handles.push_back(h);
  }
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path().filename(), "mutex") << entry.path();
    }
  }
  // The walk above sees only what lies below the home, so a file that landed in its parent needs a
  // check of its own.
  EXPECT_FALSE(fs::exists(fs::path(home.path()).parent_path() / "escape.name"));
  // The first handle to this name is still open in handles, so the same 250 slashes must find the
  // existing mutex.
  HANDLE again = CreateMutexA(nullptr, FALSE, std::string(250, '/').c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "long names keep their identity";
  CloseHandle(again);
  for (HANDLE h : handles) CloseHandle(h);
}

TEST(Win32SyncNamedMutex, SecondProcessSeesItWhileThisOneHoldsIt) {
  vistrel::test::TempHome home;
  EXPECT_EQ(peerCheck(), 0) << "nobody holds it yet";
  HANDLE h = CreateMutexA(nullptr, FALSE, "only one");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(peerCheck(), 10) << "the peer must get ERROR_ALREADY_EXISTS";
  // The first peer has opened and dropped the mutex by now; its exit must not take away the name
  // this process still holds.
  EXPECT_EQ(peerCheck(), 10);
  CloseHandle(h);
  EXPECT_EQ(peerCheck(), 0) << "gone with the last handle";
}

TEST(Win32SyncNamedMutex, NameDiesWithAKilledHolder) {
  vistrel::test::TempHome home;
  Peer holder({"hold"});
  // Waiting for this line makes sure the peer has created the mutex before the test goes on. The 0
  // is the error code it saw, so the name was new.
  EXPECT_EQ(holder.readLine(), "ready 0");
  HANDLE h = CreateMutexA(nullptr, FALSE, "only one");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Closed before the kill, so the peer is the last holder and its death alone decides whether the
  // name remains.
  CloseHandle(h);
  holder.kill();
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "only one"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  h = CreateMutexA(nullptr, FALSE, "only one");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a killed process leaves no name behind";
  CloseHandle(h);
}

TEST(Win32SyncNamedMutex, OwnershipCrossesProcessesAndDeathAbandonsIt) {
  vistrel::test::TempHome home;
  Peer owner({"hold", "own"});
  EXPECT_EQ(owner.readLine(), "ready 0");
  HANDLE h = CreateMutexA(nullptr, FALSE, "only one");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 50), WAIT_TIMEOUT) << "owned by the peer";

  // The kill comes 50 ms later, so that the wait below is normally already blocked when the owner
  // dies.
  std::thread killer([&] {
    std::this_thread::sleep_for(50ms);
    owner.kill();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_ABANDONED) << "the owner died owning it";
  // The wait may last 5 s, so ending within 2 s shows that the death itself woke it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  killer.join();

  // Now this process owns it: another process cannot take it until released.
  EXPECT_EQ(Peer({"try", "50"}).exitCode(), 3);
  // WAIT_ABANDONED still handed over ownership, so one release is due. The peer's 3 above meant
  // its try timed out; the 0 below means it got the mutex normally.
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_EQ(Peer({"try", "1000"}).exitCode(), 0) << "a clean release is not abandoned";
  CloseHandle(h);
}

}  // namespace sync_named_test
