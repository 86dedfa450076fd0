// The desktop bus: windows of every process of this user, and messages
// between processes (internal to platform/win32).
//
// Each process that has windows keeps, in the private folder homeDir()/bus
// (mode 0700), a Unix socket "<pid>.sock" on which it receives messages and a
// record file "<pid>.windows" (mode 0600, rewritten atomically) listing its
// top-level and named windows (a process with windows also listens on
// "<pid>.desk" for tools: see bus_desk.h). FindWindow and the enumerations
// read the record files of the other live processes; PostMessage and SendMessage to a
// window of another process (an HWND carries its process id) go over that
// process's socket. Only the integer values of a message travel; a pointer
// in wParam or lParam means nothing on the other side.
//
// A peer is accepted only when the kernel says it runs as our user
// (SO_PEERCRED); anything else is refused and written to the debug output.
// A peer whose socket refuses connections, or whose process is gone, is dead:
// its entries are dropped from list() and its files removed.
//
// Threads: the bus has one listener thread per process, started at the first
// publish() (or the first post/send to another process). Posted messages are
// handed to the deliver function on that thread in the order each sending
// process sent them; a sent message is handed to it on a thread of its own, so a
// handler that is itself waiting (for instance in a send back to the process
// that is waiting for it) never stops other messages from arriving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/types.h"

struct sockaddr_un;

namespace vistrel::win32 {
class KObject;
}

namespace vistrel::win32::bus {

// One window as other processes see it.
struct WindowRecord {
  std::uint64_t hwnd = 0;
  int pid = 0;
  std::uint32_t threadId = 0;
  std::string title;
  std::string className;
  bool visible = false;
  bool topLevel = true;
  bool minimized = false;
  bool operator==(const WindowRecord&) const = default;
};

// Adds or replaces (same hwnd) one of this process's windows in its record
// file. The record's pid is taken to be this process's whatever it says. A
// record that other processes already see as it is writes nothing.
void publish(const WindowRecord& record);
// Removes one of this process's windows from its record file.
void withdraw(std::uint64_t hwnd);
// The windows of the other live processes of this user: processes in the
// order of their pids, each one's windows in the order it published them. Dead peers' entries are dropped (and their
// files removed).
std::vector<WindowRecord> list();
// The process an HWND belongs to (its value is (pid << 24) | (index << 4));
// 0 for null.
int ownerPid(HWND hwnd);
// True when the HWND belongs to another process.
bool isForeign(HWND hwnd);

// Posts a message to a window of another process. False (with
// ERROR_INVALID_WINDOW_HANDLE) when that process is not on the bus or is dead,
// or (ERROR_ACCESS_DENIED) when it runs as another user.
bool post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns once every message that process `pid`, which has ended, sent to
// this process has been handed to the deliver function: what it sent before
// its end then comes before anything this process does on seeing that end.
// The connections of a process that has ended have their whole content and
// their end in our sockets already; one still open after the time a write
// to a hung peer is given (a descendant kept it) is not waited for longer.
void takeInFrom(int pid);
// Sends a message to a window of another process and waits up to
// `timeoutMs` (INFINITE: no limit) for its result. False when the peer is not
// there, died before answering (ERROR_INVALID_WINDOW_HANDLE), refused us
// (ERROR_ACCESS_DENIED) or the time ran out (ERROR_TIMEOUT). `result` may be
// null. The wait is the one installed with setSendWait, so a window thread
// waiting here can still handle messages sent to it meanwhile.
bool send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, DWORD timeoutMs);

// Receives messages from other processes. Called on a bus thread (see
// above); for a send, its return value goes back to the sender. The windows
// layer runs the message on the target window's thread. A post is handed
// over on the listener thread itself, so delivering one must not wait for
// an answer from the bus (queue it and return).
using Deliver = std::function<LRESULT(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool isSend)>;
// Returns the previous function.
Deliver setDeliver(Deliver deliver);

// Optional: tells whether one of our HWNDs is a window that still exists.
// When installed, a message for any other HWND is not delivered, and its
// sender's send() fails with ERROR_INVALID_WINDOW_HANDLE. Returns the previous one.
std::function<bool(HWND)> setWindowCheck(std::function<bool(HWND)> isWindow);

// How a thread in send() waits for the reply: `reply` is a waitable kernel
// object (see kobject.h) that becomes signalled when the answer is there (or
// the peer is gone); return true when it did within `timeoutMs`. The windows
// layer installs a wait that also handles messages sent to the waiting
// thread. Without one, send() waits with waitForObjects.
using SendWait = std::function<bool(const std::shared_ptr<KObject>& reply, DWORD timeoutMs)>;
// Returns the previous one.
SendWait setSendWait(SendWait wait);

// ---- for the rest of the layer and for tests -------------------------------

// The bus folder (created with mode 0700 when missing).
std::string folder();
// The peer-user rule: a peer is accepted only when it runs as our user.
bool peerUserAllowed(std::uint32_t peerUid);
// The user and process the kernel recorded for the other end of a Unix
// socket; false when it cannot say.
bool peerOf(int fd, std::uint32_t& uid, int& pid);
// A Unix socket address for `path`; false (written to the debug output) when
// the path is too long for one.
bool unixAddress(const std::string& path, sockaddr_un& addr);
// A non-blocking listening socket at `path`, mode 0600, bound under a
// temporary name and renamed into place once it listens. -1 when it cannot
// be made (written to the debug output).
int listenPrivate(const std::string& path, int backlog);
// Stops this process's listener, closes its connections and removes its
// files. The next publish/post/send starts again (in the current home).
// Runs by itself when the machine is reset and when the process exits.
void shutdown();

// ---- formats ----------------------------------------------------------------
// Both formats are little-endian and read and written field by field.
namespace wire {

// A message on a socket: a 32-bit length of the body, then the body:
//   magic u32 "VBUS", version u16, kind u16, id u64 (a send's id, echoed by
//   its reply), hwnd u64, msg u32, status u32 (replies), wParam u64,
//   lParam u64 (a reply's result).
// A receiver refuses a body shorter than this or of another version; bytes
// after the known fields of a longer body are skipped.
constexpr std::uint32_t kFrameMagic = 0x53554256u;  // "VBUS"
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kBodySize = 48;
constexpr std::size_t kFrameSize = 4 + kBodySize;
constexpr std::size_t kMaxBodySize = 4096;

enum class Kind : std::uint16_t { Post = 1, Send = 2, Reply = 3 };
enum class Status : std::uint32_t { Ok = 0, NoWindow = 1, NoReceiver = 2 };

struct Frame {
  Kind kind = Kind::Post;
  std::uint64_t id = 0;
  std::uint64_t hwnd = 0;
  std::uint32_t msg = 0;
  Status status = Status::Ok;
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;
};

std::vector<std::uint8_t> encodeFrame(const Frame& frame);
enum class Decoded { Ok, NeedMore, Bad };
// Decodes the frame at the start of `data`; on Ok, `consumed` is its whole
// length. Bad: a length, magic, version or kind that is not ours (`why` says
// which).
Decoded decodeFrame(const std::uint8_t* data, std::size_t size, Frame& out, std::size_t& consumed,
                    std::string* why = nullptr);

// A record file: magic u32 "VBWN", version u16, reserved u16 (0), pid u32,
// count u32; then per window: hwnd u64, threadId u32, flags u32 (1 visible,
// 2 top-level, 4 minimised), title length u32, class length u32, the title's and the
// class name's UTF-8 bytes.
constexpr std::uint32_t kRecordMagic = 0x4E574256u;  // "VBWN"
constexpr std::size_t kRecordHeaderSize = 16;
constexpr std::size_t kRecordFixedSize = 24;
constexpr std::size_t kMaxTextSize = 65536;

std::vector<std::uint8_t> encodeRecords(int pid, const std::vector<WindowRecord>& records);
// False for a damaged or foreign file. Each record gets the file's pid.
bool decodeRecords(const std::uint8_t* data, std::size_t size, int& pid, std::vector<WindowRecord>& records);

}  // namespace wire

}  // namespace vistrel::win32::bus
