// End to end on a pseudo-terminal: a channel of the operation entry drives
// an Ikegami PCS-38 on COM1 (the pty's slave) through the real serial
// layer; this test is the camera at the master side, answering the device
// query that the channel's initialisation reads.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "ptz_support.h"

namespace ikegami_pty_test {

namespace {

using Clock = std::chrono::steady_clock;

struct Received {
  std::string frame;
  Clock::time_point at;
};

// The camera: cuts what arrives into 15-byte frames and answers "$V0000"
// with a 16-byte version text.
class PtyCamera {
 public:
  explicit PtyCamera(int master) : master_(master), thread_([this] { Run(); }) {}
  ~PtyCamera() {
    stop_ = true;
    thread_.join();
  }
  std::vector<Received> Frames() {
    std::lock_guard<std::mutex> g(lock_);
    return frames_;
  }

 private:
  void Run() {
    std::string pending;
    while (!stop_) {
      pollfd fd = {master_, POLLIN, 0};
      if (poll(&fd, 1, 10) <= 0 || !(fd.revents & POLLIN)) continue;
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      pending.append(buf, static_cast<size_t>(n));
      while (pending.size() >= 15) {
        const std::string frame = pending.substr(0, 15);
        pending.erase(0, 15);
        {
          std::lock_guard<std::mutex> g(lock_);
          frames_.push_back({frame, Clock::now()});
        }
        if (frame.substr(7, 2) == "$V") {
          const std::string reply = "PCS-38 V1.00 OK\r";
          EXPECT_EQ(::write(master_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
        }
      }
    }
  }

  int master_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Received> frames_;
  std::thread thread_;
};

// The six command bytes of a frame, as text where they are ASCII.
std::string Command(const std::string& frame) { return frame.substr(7, 6); }

// COM1 on a fresh pty with a serial manager of its own; everything is put
// back however the test ends.
struct PtyLine {
  PtyLine() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    setenv("VISTREL_COM1", ptsname(master), 1);
    DrPTZ::SetCommMan(&manager);
  }
  ~PtyLine() {
    RunPTZOperation(1144, 0, 0, 0, 0, 0, nullptr);
    RunPTZOperation(1002, 0, 0, 0, 0, 0, nullptr);
    DrPTZ::SetCommMan(nullptr);
    unsetenv("VISTREL_COM1");
    if (master >= 0) close(master);
  }
  vistrel::test::TempHome home;
  int master = -1;
  DrCommMan manager;  // the real serial layer
};

TEST(PtzIkegamiPty, InitialisedAndDrivenOnAPseudoTerminal) {
  PtyLine pty;
  ASSERT_GE(pty.master, 0);
  PtyCamera camera(pty.master);
  RunPTZOperation(1000, 1, 0, 0, 0, 0, nullptr);
  PTZ_INFO128 info = ptz_test::Record(87, 0, 1);
  ASSERT_EQ(RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr), 1);
  RunPTZOperation(1070, 0, 1, 0, 0, 0, nullptr);  // a north step
  RunPTZOperation(1086, 0, 0, 0, 0, 0, nullptr);
  ptz_test::Drain();
  // The last frame leaves the ring before it is on the wire.
  for (int i = 0; i < 200 && camera.Frames().size() < 9; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  const std::vector<Received> frames = camera.Frames();
  std::vector<std::string> commands;
  for (const Received& r : frames) {
    EXPECT_EQ(r.frame.substr(0, 7), std::string("\x01I1P\x00" "0\x02", 7));
    commands.push_back(Command(r.frame));
  }
  const std::vector<std::string> expected = {
      "$V0000", "R00000", "\x80\xC0\xC0\x80\x87\x87", "A00000", "\x53\x99\x99\x30\x80\x30",
      "A01000", "\x80\xC0\xC0\x81\x87\x87",  // the step north
      "\x80\xC0\xC0\x80\x80\x80",            // its stop after the move pulse
      "\x80\xC0\xC0\x80\x80\x80"};           // the host's stop
  EXPECT_EQ(commands, expected);
  // The whole reply was read: no read time-out (1000 ms) before the next
  // frame.
  ASSERT_GE(frames.size(), 2u);
  EXPECT_LT(frames[1].at - frames[0].at, std::chrono::milliseconds(800));
}

}  // namespace

}  // namespace ikegami_pty_test
