// The recording serial back end.
#include "testing/comm_recorder.h"

#include <cstdio>

namespace ptz::testing {

// Stands in for the serial port and the clock, in memory, and logs what reaches it. A call carries
// a handle, PortOf turns it into a port name, and that name keys the queued input and the last
// line settings. Calls that touch the line append an Event, which Frames and Writes later turn
// into text a test can compare. One non-recursive mutex guards all of this, so code holding it
// must not call a method that locks. The constructor keeps the two back ends it displaces for the
// destructor to put back.
CommRecorder::CommRecorder() {
  previousIo_ = DrCommIo::Install(this);
  previousClock_ = DrClock::Install(this);
}

// Nested recorders have to be destroyed in reverse order of creation; otherwise one that is
// already gone is installed again.
CommRecorder::~CommRecorder() {
  DrCommIo::Install(previousIo_);
  DrClock::Install(previousClock_);
}

// Adds up the pauses between two writes and hangs the sum on the earlier one: a write of FF 01,
// pauses of 10 and 12, then another write give "FF 01 +22". Other events in between, such as an
// RTS change, neither show nor reset the sum.
std::vector<std::string> CommRecorder::Frames() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> frames;
  DWORD pause = 0;
  bool any = false;
  auto flush = [&] {
    // Before the first write there is no frame to carry the sum, so earlier pauses are dropped.
    if (any) frames.back() += " +" + std::to_string(pause);
    pause = 0;
  };
  for (const Event& e : events_) {
    if (e.kind == Event::pause) pause += e.value;
    if (e.kind != Event::write) continue;
    flush();
    std::string text;
    // Room for a space, two digits and the terminator. The bytes are read as unsigned char because
    // a sign-extended FF would print as eight digits.
    char hex[4];
    for (unsigned char c : e.bytes) {
      std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", c);
      text += hex;
    }
    frames.push_back(text);
    any = true;
  }
  // The last write has no successor to trigger this; it gets a suffix even when nothing was slept,
  // as "+0".
  flush();
  return frames;
}

std::vector<std::string> CommRecorder::Writes() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> writes;
  for (const Event& e : events_)
    if (e.kind == Event::write) writes.push_back(e.bytes);
  return writes;
}

std::vector<CommRecorder::Event> CommRecorder::Events() {
  std::lock_guard<std::mutex> g(lock_);
  return events_;
}

void CommRecorder::ClearLog() {
  std::lock_guard<std::mutex> g(lock_);
  events_.clear();
}

void CommRecorder::Feed(const std::string& port, const std::string& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  input_[port] += bytes;
}

void CommRecorder::SetResponder(std::function<std::string(const std::string&, const std::string&)> responder) {
  std::lock_guard<std::mutex> g(lock_);
  responder_ = std::move(responder);
}

void CommRecorder::Refuse(const std::string& port) {
  std::lock_guard<std::mutex> g(lock_);
  refused_[port] = true;
}

DCB CommRecorder::LastState(const std::string& port) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = state_.find(port);
  return it == state_.end() ? DCB{} : it->second;
}

DWORD CommRecorder::NowMs() {
  std::lock_guard<std::mutex> g(lock_);
  return now_;
}

DWORD CommRecorder::Now() { return NowMs(); }

// Returns at once, so a wait of several seconds costs a test no real time.
void CommRecorder::Sleep(DWORD ms) {
  std::lock_guard<std::mutex> g(lock_);
  now_ += ms;
  Event e{Event::pause, "", "", ms};
  events_.push_back(e);
}

// The caller must hold lock_; locking again here would deadlock. An unknown or closed handle gives
// an empty name.
std::string CommRecorder::PortOf(HANDLE h) {
  auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
  return it == handles_.end() ? std::string() : it->second;
}

HANDLE CommRecorder::OpenPort(const char* name, bool) {
  std::lock_guard<std::mutex> g(lock_);
  if (refused_.count(name)) return INVALID_HANDLE_VALUE;
  for (const auto& [h, port] : handles_)
    if (port == name) return INVALID_HANDLE_VALUE;  // held by one handle at a time
  // Numbers are not reused, so a handle kept after ClosePort finds no port even when the same name
  // is opened again.
  const std::uintptr_t h = nextHandle_++;
  handles_[h] = name;
  events_.push_back(Event{Event::open, name});
  return reinterpret_cast<HANDLE>(h);
}

BOOL CommRecorder::ClosePort(HANDLE h) {
  std::lock_guard<std::mutex> g(lock_);
  const std::string port = PortOf(h);
  if (port.empty()) return FALSE;
  handles_.erase(reinterpret_cast<std::uintptr_t>(h));
  events_.push_back(Event{Event::close, port});
  return TRUE;
}

BOOL CommRecorder::Setup(HANDLE, DWORD, DWORD) { return TRUE; }

BOOL CommRecorder::Purge(HANDLE h, DWORD flags) {
  std::lock_guard<std::mutex> g(lock_);
  const std::string port = PortOf(h);
  // Only the receive flags drop queued input; a purge with transmit flags alone is just logged.
  if (flags & (PURGE_RXABORT | PURGE_RXCLEAR)) input_[port].clear();
  events_.push_back(Event{Event::purge, port, "", flags});
  return TRUE;
}

BOOL CommRecorder::ClearError(HANDLE h, DWORD* errors, COMSTAT* status) {
  std::lock_guard<std::mutex> g(lock_);
  if (errors) *errors = 0;
  if (status) {
    *status = COMSTAT{};
    status->cbInQue = static_cast<DWORD>(input_[PortOf(h)].size());
  }
  return TRUE;
}

// Settings belong to the port name, not the handle, so they outlive a close and reopen. Until the
// first SetState a port reads as 9600 baud with 8 data bits.
BOOL CommRecorder::GetState(HANDLE h, DCB* dcb) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = state_.find(PortOf(h));
  if (it != state_.end()) {
    *dcb = it->second;
  } else {
    *dcb = DCB{};
    dcb->DCBlength = sizeof(DCB);
    dcb->BaudRate = 9600;
    dcb->ByteSize = 8;
  }
  return TRUE;
}

BOOL CommRecorder::SetState(HANDLE h, DCB* dcb) {
  std::lock_guard<std::mutex> g(lock_);
  const std::string port = PortOf(h);
  state_[port] = *dcb;
  Event e{Event::state, port, "", dcb->BaudRate};
  e.dcb = *dcb;
  events_.push_back(e);
  return TRUE;
}

BOOL CommRecorder::SetTimeouts(HANDLE h, COMMTIMEOUTS* t) {
  std::lock_guard<std::mutex> g(lock_);
  Event e{Event::timeouts, PortOf(h), "", t->ReadTotalTimeoutMultiplier};
  e.t = *t;
  events_.push_back(e);
  return TRUE;
}

BOOL CommRecorder::SetMask(HANDLE, DWORD) { return TRUE; }

BOOL CommRecorder::Escape(HANDLE h, DWORD function) {
  std::lock_guard<std::mutex> g(lock_);
  const std::string port = PortOf(h);
  switch (function) {
    case SETRTS: events_.push_back(Event{Event::rts, port, "", 1}); break;
    case CLRRTS: events_.push_back(Event{Event::rts, port, "", 0}); break;
    case SETDTR: events_.push_back(Event{Event::dtr, port, "", 1}); break;
    case CLRDTR: events_.push_back(Event{Event::dtr, port, "", 0}); break;
    default: break;
  }
  return TRUE;
}

// Does not wait for input: with 3 bytes queued, a request for 5 succeeds with *done at 3, and an
// empty queue succeeds with 0 and logs nothing.
BOOL CommRecorder::ReadPort(HANDLE h, void* buffer, DWORD n, DWORD* done, OVERLAPPED*) {
  std::lock_guard<std::mutex> g(lock_);
  const std::string port = PortOf(h);
  std::string& in = input_[port];
  const size_t count = std::min<size_t>(n, in.size());
  std::copy(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(count), static_cast<char*>(buffer));
  in.erase(0, count);
  if (done) *done = static_cast<DWORD>(count);
  if (count) events_.push_back(Event{Event::read, port, std::string(static_cast<char*>(buffer), count)});
  return TRUE;
}

// Copies the responder under the lock but calls it after release, since it may use the recorder
// itself and Feed locks again.
BOOL CommRecorder::WritePort(HANDLE h, const void* data, DWORD n, DWORD* done, OVERLAPPED*) {
  std::function<std::string(const std::string&, const std::string&)> responder;
  std::string port;
  const std::string bytes(static_cast<const char*>(data), n);
  {
    std::lock_guard<std::mutex> g(lock_);
    port = PortOf(h);
    events_.push_back(Event{Event::write, port, bytes});
    responder = responder_;
  }
  if (done) *done = n;
  if (responder) {
    const std::string reply = responder(port, bytes);
    if (!reply.empty()) Feed(port, reply);
  }
  return TRUE;
}

// Reads and writes finish inside their own call, so nothing is left pending to wait for.
BOOL CommRecorder::OverlappedResult(HANDLE, OVERLAPPED*, DWORD* done, BOOL) {
  if (done) *done = 0;
  return TRUE;
}

}  // namespace ptz::testing
