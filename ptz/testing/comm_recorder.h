// A recording serial back end and clock for driver tests: every write, RTS
// change, line setting and pause is logged in order; time moves only when
// the library sleeps; replies are fed to a port's input by the test (or by
// a responder called after each write). Installs itself while it lives.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "os/dr_clock.h"
#include "os/dr_comm_io.h"

namespace ptz::testing {

class CommRecorder : public DrCommIo, public DrClock {
 public:
  struct Event {
    enum Kind { open, close, write, read, pause, rts, dtr, state, timeouts, purge };
    Event(Kind k, std::string p, std::string b = {}, DWORD v = 0)
        : kind(k), port(std::move(p)), bytes(std::move(b)), value(v) {}
    Kind kind;
    std::string port;   // "COM1", "\\.\COM10"; empty for a pause
    std::string bytes;  // write, read
    DWORD value = 0;    // pause ms, rts/dtr on, state baud, timeouts read multiplier
    DCB dcb{};          // state
    COMMTIMEOUTS t{};   // timeouts
  };

  CommRecorder();
  ~CommRecorder() override;

  // The writes as hex with the pause that followed each ("FF 01 00 08 3F 3F
  // 87 +22": 22 ms passed before the next write or the end of the log).
  std::vector<std::string> Frames();
  // The bytes of every write, as they were.
  std::vector<std::string> Writes();
  std::vector<Event> Events();
  void ClearLog();
  // Bytes the next reads of a port return.
  void Feed(const std::string& port, const std::string& bytes);
  // Called after each write; what it returns is fed to that port.
  void SetResponder(std::function<std::string(const std::string& port, const std::string& written)> responder);
  // Opening this port fails from now on.
  void Refuse(const std::string& port);
  // The last line settings programmed on a port (BaudRate 0: none).
  DCB LastState(const std::string& port);
  DWORD NowMs();

  // DrClock
  DWORD Now() override;
  void Sleep(DWORD ms) override;

  // DrCommIo
  HANDLE OpenPort(const char* name, bool overlapped) override;
  BOOL ClosePort(HANDLE h) override;
  BOOL Setup(HANDLE h, DWORD in, DWORD out) override;
  BOOL Purge(HANDLE h, DWORD flags) override;
  BOOL ClearError(HANDLE h, DWORD* errors, COMSTAT* status) override;
  BOOL GetState(HANDLE h, DCB* dcb) override;
  BOOL SetState(HANDLE h, DCB* dcb) override;
  BOOL SetTimeouts(HANDLE h, COMMTIMEOUTS* timeouts) override;
  BOOL SetMask(HANDLE h, DWORD mask) override;
  BOOL Escape(HANDLE h, DWORD function) override;
  BOOL ReadPort(HANDLE h, void* buffer, DWORD n, DWORD* done, OVERLAPPED* overlapped) override;
  BOOL WritePort(HANDLE h, const void* data, DWORD n, DWORD* done, OVERLAPPED* overlapped) override;
  BOOL OverlappedResult(HANDLE h, OVERLAPPED* overlapped, DWORD* done, BOOL wait) override;

 private:
  std::string PortOf(HANDLE h);

  std::mutex lock_;
  std::vector<Event> events_;
  std::map<std::string, std::string> input_;
  std::map<std::string, DCB> state_;
  std::map<std::string, bool> refused_;
  std::map<std::uintptr_t, std::string> handles_;
  std::uintptr_t nextHandle_ = 0x1000;
  DWORD now_ = 100000;
  std::function<std::string(const std::string&, const std::string&)> responder_;
  DrCommIo* previousIo_;
  DrClock* previousClock_;
};

}  // namespace ptz::testing
