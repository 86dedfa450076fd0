// Serial ports over a pseudo-terminal: line settings (exact and custom
// rates), time-outs as deadlines, queue counts, purge and modem
// lines that a pseudo-terminal refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "test_home.h"
#include "win32/comm.h"
#include "windows.h"

namespace comm_test {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A pseudo-terminal whose slave is COM1 of the machine map.
class PtyPort {
 public:
  PtyPort() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
    setenv("VISTREL_COM1", slave.c_str(), 1);
  }
  ~PtyPort() {
    unsetenv("VISTREL_COM1");
    if (master >= 0) close(master);
  }
  std::string readAll() {
    std::string got;
    char buf[256];
    int fl = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, fl | O_NONBLOCK);
    for (;;) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    fcntl(master, F_SETFL, fl);
    return got;
  }
  int master = -1;
  std::string slave;
};

HANDLE openCom1() {
  return CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING,
                     nullptr);
}

TEST(Win32Comm, LineSettingsRoundTrip) {
  vistrel::test::TempHome home;
  PtyPort pty;
  ASSERT_FALSE(pty.slave.empty());
  HANDLE h = openCom1();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct Case {
    DWORD baud;
    BYTE parity, size, stop;
  } cases[] = {{9600, NOPARITY, 8, ONESTOPBIT},  {14400, MARKPARITY, 8, ONESTOPBIT},
               {56000, SPACEPARITY, 7, TWOSTOPBITS}, {256000, EVENPARITY, 8, ONESTOPBIT},
               {128000, ODDPARITY, 7, ONESTOPBIT}, {115200, NOPARITY, 8, TWOSTOPBITS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    dcb.BaudRate = c.baud;
    dcb.Parity = c.parity;
    dcb.ByteSize = c.size;
    dcb.StopBits = c.stop;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    ASSERT_TRUE(SetCommState(h, &dcb));
    DCB back{};
    ASSERT_TRUE(GetCommState(h, &back));
    EXPECT_EQ(back.BaudRate, c.baud);
    EXPECT_EQ(back.StopBits, c.stop);
    // A pseudo-terminal keeps 8 data bits without parity whatever it is
    // told; a serial device reports parity and size as set.
    EXPECT_EQ(back.fRtsControl, RTS_CONTROL_HANDSHAKE);  // remembered, never hardware flow control
  }
  // Bad settings change nothing.
  DCB bad{};
  ASSERT_TRUE(GetCommState(h, &bad));
  bad.ByteSize = 9;
  EXPECT_FALSE(SetCommState(h, &bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  bad.ByteSize = 8;
  bad.BaudRate = 0;
  EXPECT_FALSE(SetCommState(h, &bad));
  DCB still{};
  ASSERT_TRUE(GetCommState(h, &still));
  EXPECT_EQ(still.BaudRate, 115200u);
  CloseHandle(h);
}

TEST(Win32Comm, ReadTimeoutsAreDeadlines) {
  vistrel::test::TempHome home;
  PtyPort pty;
  HANDLE h = openCom1();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  COMMTIMEOUTS t{0, 20, 0, 20, 0};  // 20 ms per byte
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  ASSERT_EQ(::write(pty.master, "abc", 3), 3);
  char buf[16] = {};
  DWORD got = 0;
  auto start = SteadyClock::now();
  ASSERT_TRUE(ReadFile(h, buf, 5, &got, nullptr));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
  EXPECT_EQ(got, 3u);  // a short read returns what came
  EXPECT_EQ(std::string(buf, got), "abc");
  EXPECT_GE(ms, 90);  // 5 bytes x 20 ms
  EXPECT_LT(ms, 1000);

  // Overlapped-style time-outs: return at once with what is queued.
  COMMTIMEOUTS now{MAXDWORD, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(h, &now));
  start = SteadyClock::now();
  ASSERT_TRUE(ReadFile(h, buf, 5, &got, nullptr));
  EXPECT_EQ(got, 0u);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count(), 50);

  // Queue count, then purge.
  ASSERT_EQ(::write(pty.master, "xyz", 3), 3);
  COMSTAT st{};
  DWORD errors = 1;
  for (int i = 0; i < 100 && st.cbInQue < 3; ++i) {
    ASSERT_TRUE(ClearCommError(h, &errors, &st));
    if (st.cbInQue < 3) Sleep(2);
  }
  EXPECT_EQ(st.cbInQue, 3u);
  EXPECT_EQ(errors, 0u);
  ASSERT_TRUE(PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR));
  ASSERT_TRUE(ClearCommError(h, nullptr, &st));
  EXPECT_EQ(st.cbInQue, 0u);
  CloseHandle(h);
}

TEST(Win32Comm, WritesReachTheOtherEndAndModemLinesAreRefusedByAPty) {
  vistrel::test::TempHome home;
  PtyPort pty;
  HANDLE h = openCom1();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Raw bytes: nothing translated.
  const char frame[] = {'\xFF', '\x01', '\x00', '\x0A', '\x0D', '\x3F', '\x87'};
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, frame, sizeof frame, &done, nullptr));
  EXPECT_EQ(done, sizeof frame);
  Sleep(20);
  EXPECT_EQ(pty.readAll(), std::string(frame, sizeof frame));
  // A pseudo-terminal has no modem lines: refused, tolerated.
  EXPECT_FALSE(EscapeCommFunction(h, SETRTS));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(EscapeCommFunction(h, CLRDTR));
  EXPECT_TRUE(SetupComm(h, 4192, 4192));
  EXPECT_TRUE(SetCommMask(h, EV_RXCHAR));
  // The comm functions want a serial handle.
  EXPECT_FALSE(EscapeCommFunction(nullptr, SETRTS));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(h);
  // One handle at a time.
  HANDLE a = openCom1();
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_EQ(openCom1(), INVALID_HANDLE_VALUE);
  CloseHandle(a);
}

}  // namespace

}  // namespace comm_test
