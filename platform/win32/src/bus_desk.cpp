// The desktop entry: its formats, the listening side in a program with
// windows, and the client that tools use to reach it.
#include "bus_desk.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "bus.h"
#include "le_fields.h"
#include "desktop/desktop.h"
#include "win32/desk.h"
#include "win32/kernel.h"
#include "win32/machine.h"

namespace vistrel::win32::bus::desk {

// ---- formats ---------------------------------------------------------------------

namespace wire {
namespace {


// Request header.
constexpr std::size_t kQMagic = 0;
// Offsets are chained, so a field's place is the previous field's place plus its width: 0, 4, 6,
// 8, 12, 16 and 20 here. Inserting a field shifts the rest, and the assert then fails until the
// header size in bus_desk.h follows.
constexpr std::size_t kQVersion = kQMagic + 4;
constexpr std::size_t kQCommand = kQVersion + 2;
constexpr std::size_t kQX = kQCommand + 2;
constexpr std::size_t kQY = kQX + 4;
constexpr std::size_t kQOption = kQY + 4;
constexpr std::size_t kQTextLen = kQOption + 4;
static_assert(kQTextLen + 4 == kRequestHeaderSize, "request header layout");
// Reply header.
constexpr std::size_t kRMagic = 0;
constexpr std::size_t kRVersion = kRMagic + 4;
constexpr std::size_t kRStatus = kRVersion + 2;
constexpr std::size_t kRMessageLen = kRStatus + 2;
constexpr std::size_t kRPayloadLen = kRMessageLen + 4;
static_assert(kRPayloadLen + 8 == kReplyHeaderSize, "reply header layout");
// Payloads.
constexpr std::size_t kScreenHeader = 8;
// Counts the handle, four coordinates, the flags and the two string lengths. encodeWindows and
// decodeWindows use literal offsets into this block, so a new field means changing both of them as
// well.
constexpr std::size_t kWindowFixed = 8 + 4 * 4 + 4 + 4 + 4;
static_assert(kWindowFixed == 36, "window entry layout");
constexpr std::size_t kSoundHeader = 4 + 2 + 2;
static_assert(kSoundHeader == 8, "sound header layout");
constexpr std::uint32_t kVisible = 1;

}  // namespace

std::vector<std::uint8_t> encodeRequest(const Request& r) {
  // Caps the text by bytes, which could split a UTF-8 character. Client::request refuses longer
  // text before it gets here, so its requests are sent whole.
  const std::size_t textLen = std::min(r.text.size(), kMaxText);
  std::vector<std::uint8_t> out(kRequestHeaderSize + textLen, 0);
  std::uint8_t* p = out.data();
  le_put<std::uint32_t>(p + kQMagic, kRequestMagic);
  le_put<std::uint16_t>(p + kQVersion, kVersion);
  le_put<std::uint16_t>(p + kQCommand, static_cast<std::uint16_t>(r.command));
  // Signed coordinates travel as their 32-bit pattern: -1 is sent as 0xFFFFFFFF, and the decoder's
  // cast to int32 brings -1 back.
  le_put<std::uint32_t>(p + kQX, static_cast<std::uint32_t>(r.x));
  le_put<std::uint32_t>(p + kQY, static_cast<std::uint32_t>(r.y));
  le_put<std::uint32_t>(p + kQOption, r.option);
  le_put<std::uint32_t>(p + kQTextLen, static_cast<std::uint32_t>(textLen));
  if (textLen) std::memcpy(p + kRequestHeaderSize, r.text.data(), textLen);
  return out;
}

// The caller must supply kRequestHeaderSize readable bytes. `out` stays untouched unless all
// checks pass, while `textLength` is already set when the length check fails.
bool decodeRequestHeader(const std::uint8_t* p, Request& out, std::uint32_t& textLength, std::string& why) {
  if (le_get<std::uint32_t>(p + kQMagic) != kRequestMagic) {
    why = "not a desktop request";
    return false;
  }
  if (le_get<std::uint16_t>(p + kQVersion) != kVersion) {
    why = "unknown request version";
    return false;
  }
  const std::uint16_t command = le_get<std::uint16_t>(p + kQCommand);
  // The test relies on the command values running without gaps from Shot to Drag. A command added
  // after Drag is rejected here until the upper bound moves with it.
  if (command < static_cast<std::uint16_t>(Command::Shot) || command > static_cast<std::uint16_t>(Command::Drag)) {
    why = "unknown command " + std::to_string(command);
    return false;
  }
  textLength = le_get<std::uint32_t>(p + kQTextLen);
  if (textLength > kMaxText) {
    why = "request text too long";
    return false;
  }
  out.command = static_cast<Command>(command);
  out.x = static_cast<std::int32_t>(le_get<std::uint32_t>(p + kQX));
  out.y = static_cast<std::int32_t>(le_get<std::uint32_t>(p + kQY));
  out.option = le_get<std::uint32_t>(p + kQOption);
  // The text is not part of the fixed header. serveConnection sizes the string to textLength and
  // reads the bytes into it afterwards.
  out.text.clear();
  return true;
}

std::vector<std::uint8_t> encodeReplyHeader(const Reply& r) {
  std::vector<std::uint8_t> out(kReplyHeaderSize, 0);
  std::uint8_t* p = out.data();
  le_put<std::uint32_t>(p + kRMagic, kReplyMagic);
  le_put<std::uint16_t>(p + kRVersion, kVersion);
  le_put<std::uint16_t>(p + kRStatus, static_cast<std::uint16_t>(r.status));
  // sendReply cuts the message with the same limit. If the two differed, the reader would take
  // message bytes for payload or the other way round.
  le_put<std::uint32_t>(p + kRMessageLen, static_cast<std::uint32_t>(std::min(r.message.size(), kMaxMessage)));
  le_put<std::uint64_t>(p + kRPayloadLen, static_cast<std::uint64_t>(r.payload.size()));
  return out;
}

bool decodeReplyHeader(const std::uint8_t* p, Status& status, std::uint32_t& messageLength,
                       std::uint64_t& payloadLength, std::string& why) {
  // A version mismatch is reported like a wrong magic, so raising kVersion makes older and newer
  // programs reject each other's replies.
  if (le_get<std::uint32_t>(p + kRMagic) != kReplyMagic || le_get<std::uint16_t>(p + kRVersion) != kVersion) {
    why = "not a desktop reply";
    return false;
  }
  const std::uint16_t s = le_get<std::uint16_t>(p + kRStatus);
  if (s > static_cast<std::uint16_t>(Status::Refused)) {
    why = "unknown reply status";
    return false;
  }
  messageLength = le_get<std::uint32_t>(p + kRMessageLen);
  payloadLength = le_get<std::uint64_t>(p + kRPayloadLen);
  // Client::request allocates buffers of these lengths before reading, so this check bounds what a
  // reply header can make it allocate.
  if (messageLength > kMaxMessage || payloadLength > kMaxPayload) {
    why = "reply too long";
    return false;
  }
  status = static_cast<Status>(s);
  return true;
}

std::vector<std::uint8_t> encodeScreen(int width, int height, const std::uint8_t* bgrx) {
  // The factors are widened before multiplying, so the product is not computed in int. A 1920 by
  // 1080 screen gives 8294400 bytes, plus 8 for the header. The rows must be packed without
  // padding, and neither size may be negative.
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  std::vector<std::uint8_t> out(kScreenHeader + bytes);
  le_put<std::uint32_t>(out.data(), static_cast<std::uint32_t>(width));
  le_put<std::uint32_t>(out.data() + 4, static_cast<std::uint32_t>(height));
  if (bytes) std::memcpy(out.data() + kScreenHeader, bgrx, bytes);
  return out;
}

bool decodeScreen(const std::vector<std::uint8_t>& payload, int& width, int& height, const std::uint8_t*& bgrx) {
  if (payload.size() < kScreenHeader) return false;
  const std::uint32_t w = le_get<std::uint32_t>(payload.data()), h = le_get<std::uint32_t>(payload.data() + 4);
  if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
  // The size must match exactly, neither short nor with bytes left over. The limit of 16384 a
  // side, checked first, keeps the product at 1073741824 or less.
  if (payload.size() != kScreenHeader + std::size_t{w} * h * 4) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  // Points into `payload` rather than at a copy, so the pixels stay valid only while that vector
  // lives and is not resized.
  bgrx = payload.data() + kScreenHeader;
  return true;
}

std::vector<std::uint8_t> encodeWindows(const std::vector<WindowEntry>& windows) {
  std::vector<std::uint8_t> out(4, 0);
  le_put<std::uint32_t>(out.data(), static_cast<std::uint32_t>(windows.size()));
  for (const auto& w : windows) {
    const std::size_t titleLen = std::min(w.title.size(), kMaxText), classLen = std::min(w.className.size(), kMaxText);
    // The position is kept as an index and the pointer taken after the resize, because growing the
    // vector may move its storage.
    const std::size_t at = out.size();
    out.resize(at + kWindowFixed + titleLen + classLen);
    std::uint8_t* p = out.data() + at;
    le_put<std::uint64_t>(p, w.hwnd);
    le_put<std::uint32_t>(p + 8, static_cast<std::uint32_t>(w.left));
    le_put<std::uint32_t>(p + 12, static_cast<std::uint32_t>(w.top));
    le_put<std::uint32_t>(p + 16, static_cast<std::uint32_t>(w.right));
    le_put<std::uint32_t>(p + 20, static_cast<std::uint32_t>(w.bottom));
    le_put<std::uint32_t>(p + 24, w.visible ? kVisible : 0);
    le_put<std::uint32_t>(p + 28, static_cast<std::uint32_t>(titleLen));
    le_put<std::uint32_t>(p + 32, static_cast<std::uint32_t>(classLen));
    p += kWindowFixed;
    if (titleLen) std::memcpy(p, w.title.data(), titleLen);
    if (classLen) std::memcpy(p + titleLen, w.className.data(), classLen);
  }
  return out;
}

bool decodeWindows(const std::vector<std::uint8_t>& payload, std::vector<WindowEntry>& windows) {
  windows.clear();
  if (payload.size() < 4) return false;
  const std::uint32_t count = le_get<std::uint32_t>(payload.data());
  // Bounds the count by what the payload could hold before reserve trusts it. With 76 bytes, (76 -
  // 4) / 36 allows at most 2 entries, even if both strings are empty.
  if (count > (payload.size() - 4) / kWindowFixed) return false;
  std::size_t at = 4;
  std::vector<WindowEntry> out;
  out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // `at` never passes payload.size() because the lengths are checked before it advances, so this
    // unsigned subtraction cannot wrap.
    if (payload.size() - at < kWindowFixed) return false;
    const std::uint8_t* p = payload.data() + at;
    WindowEntry w;
    w.hwnd = le_get<std::uint64_t>(p);
    w.left = static_cast<std::int32_t>(le_get<std::uint32_t>(p + 8));
    w.top = static_cast<std::int32_t>(le_get<std::uint32_t>(p + 12));
    w.right = static_cast<std::int32_t>(le_get<std::uint32_t>(p + 16));
    w.bottom = static_cast<std::int32_t>(le_get<std::uint32_t>(p + 20));
    w.visible = (le_get<std::uint32_t>(p + 24) & kVisible) != 0;
    const std::uint32_t titleLen = le_get<std::uint32_t>(p + 28), classLen = le_get<std::uint32_t>(p + 32);
    at += kWindowFixed;
    // The sum is formed in size_t, and both lengths have to fit in what remains after the fixed
    // part before either string is copied.
    if (titleLen > kMaxText || classLen > kMaxText || payload.size() - at < std::size_t{titleLen} + classLen)
      return false;
    w.title.assign(reinterpret_cast<const char*>(payload.data() + at), titleLen);
    at += titleLen;
    w.className.assign(reinterpret_cast<const char*>(payload.data() + at), classLen);
    at += classLen;
    out.push_back(std::move(w));
  }
  // Leftover bytes mean that the count and the contents disagree. The caller's list, cleared at
  // the start, is filled only once the whole payload has parsed.
  if (at != payload.size()) return false;
  windows = std::move(out);
  return true;
}

std::vector<std::uint8_t> encodeSound(int sampleRate, int channels, int bits, const std::vector<std::uint8_t>& pcm) {
  std::vector<std::uint8_t> out(kSoundHeader + pcm.size());
  le_put<std::uint32_t>(out.data(), static_cast<std::uint32_t>(sampleRate));
  le_put<std::uint16_t>(out.data() + 4, static_cast<std::uint16_t>(channels));
  le_put<std::uint16_t>(out.data() + 6, static_cast<std::uint16_t>(bits));
  if (!pcm.empty()) std::memcpy(out.data() + kSoundHeader, pcm.data(), pcm.size());
  return out;
}

bool decodeSound(const std::vector<std::uint8_t>& payload, int& sampleRate, int& channels, int& bits,
                 std::vector<std::uint8_t>& pcm) {
  if (payload.size() < kSoundHeader) return false;
  // The format values are passed on unchecked; writeWav rejects those it cannot store. A payload
  // of just the header gives an empty `pcm` and still succeeds.
  sampleRate = static_cast<int>(le_get<std::uint32_t>(payload.data()));
  channels = le_get<std::uint16_t>(payload.data() + 4);
  bits = le_get<std::uint16_t>(payload.data() + 6);
  pcm.assign(payload.begin() + kSoundHeader, payload.end());
  return true;
}

}  // namespace wire

// ---- plain socket I/O ------------------------------------------------------------------

namespace {

void log(const std::string& text) { OutputDebugStringA(("desktop entry: " + text + "\n").c_str()); }

// The limit applies to each blocking send or receive, not to a whole transfer. Once it runs out
// the call fails and writeAll or readAll returns false. For example, 1500 ms becomes 1 s and
// 500000 microseconds.
void setTimeouts(int fd, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE could
    // end the whole program. A partial send continues from where it stopped.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the peer closed before `size` bytes came, which counts as failure. A request
    // for zero bytes succeeds without touching the socket, so empty messages and payloads need no
    // special case.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// How long one request may take each way.
constexpr int kServerTimeoutMs = 5000;
// The client's wait also covers the handler's run and any requests queued ahead of it, since the
// entry serves one connection at a time.
constexpr int kClientTimeoutMs = 30000;

// ---- the listening side ---------------------------------------------------------

struct Entry {
  std::mutex m;  // everything below
  bool running = false;
  std::string dir;
  std::string path;
  int listenFd = -1;
  int wakeFd = -1;
  std::thread thread;
  Handler handler;
  bool hooksRegistered = false;
  // Atomic because atExit sets it without being sure of the lock, and serveConnection reads it
  // after letting the lock go.
  std::atomic<bool> exiting{false};
};

Entry& entry() {
  static auto* e = new Entry;  // lives until exit: the thread may outlive statics
  return *e;
}

void sendReply(int fd, const Reply& reply) {
  // The header announces the lengths, then message and payload follow in that order. A failed
  // write drops the rest, because the peer could no longer line up what came after it.
  const auto header = wire::encodeReplyHeader(reply);
  const std::size_t messageLen = std::min(reply.message.size(), wire::kMaxMessage);
  if (writeAll(fd, header.data(), header.size()) &&
      writeAll(fd, reinterpret_cast<const std::uint8_t*>(reply.message.data()), messageLen))
    writeAll(fd, reply.payload.data(), reply.payload.size());
}

void serveConnection(int fd) {
  Entry& e = entry();
  setTimeouts(fd, kServerTimeoutMs);
  std::uint32_t uid = 0;
  int pid = 0;
  // The peer is checked before any of its bytes are read, so a refused user gets an answer without
  // its request being parsed.
  if (!peerOf(fd, uid, pid) || !peerUserAllowed(uid)) {
    log("refused a request from pid " + std::to_string(pid) + " running as uid " + std::to_string(uid));
    sendReply(fd, Reply{Status::Refused, "refused: this program's desktop answers only its own user", {}});
    return;
  }
  std::uint8_t header[wire::kRequestHeaderSize];
  // A peer that hangs up or stalls within the header or the text gets no reply; the connection is
  // just closed. A complete but malformed header is answered with BadRequest.
  if (!readAll(fd, header, sizeof header)) return;
  Request request;
  std::uint32_t textLength = 0;
  std::string why;
  if (!wire::decodeRequestHeader(header, request, textLength, why)) {
    log("bad request from pid " + std::to_string(pid) + ": " + why);
    sendReply(fd, Reply{Status::BadRequest, why, {}});
    return;
  }
  request.text.resize(textLength);
  if (textLength && !readAll(fd, reinterpret_cast<std::uint8_t*>(request.text.data()), textLength)) return;
  // The handler is copied under the lock and called without it. It may therefore call serve or
  // stop, which take the same non-recursive mutex, and serve may replace the stored handler during
  // a request.
  Handler handler;
  {
    std::lock_guard<std::mutex> g(e.m);
    handler = e.handler;
  }
  if (!handler || e.exiting) {
    sendReply(fd, Reply{Status::Failed, "the program is ending", {}});
    return;
  }
  Reply reply;
  // An exception leaving a thread's function would terminate the program, so standard exceptions
  // are turned into a Failed reply.
  try {
    reply = handler(request);
  } catch (const std::exception& ex) {
    reply = Reply{Status::Failed, std::string("the request failed: ") + ex.what(), {}};
  }
  sendReply(fd, reply);
}

void entryLoop(int listenFd, int wakeFd) {
  for (;;) {
    // The wake descriptor is tested before the listening one, so a stop wins over connections that
    // are still waiting.
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      // The thread leaves only when woken: stopLocked writes to the wake
      // descriptor, which must still be open (and not reused) by then.
      if (errno != EINTR) {
        log(std::string("waiting failed: ") + std::strerror(errno));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    if (fds[0].revents) {
      // Take the wake-up before the descriptors are closed: the read pairs
      // with stopLocked's write, so the close comes after that write in
      // every thread's view (the thread sanitizer's included).
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
      break;
    }
    if (!(fds[1].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // With no descriptors left the connection stays pending and poll returns at once, so the
      // pause keeps the loop from spinning at full speed.
      if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Served inline, so a slow request holds up both later connections and a stop, whose join
    // waits until this call returns.
    serveConnection(fd);
    ::close(fd);
  }
  ::close(listenFd);
  ::close(wakeFd);
}

void atExit() {
  Entry& e = entry();
  e.exiting = true;
  // try_lock rather than lock, so that exit cannot hang on a thread holding the mutex. The entry's
  // thread is neither woken nor joined here; from now on requests that have not reached the
  // handler get "the program is ending".
  const bool locked = e.m.try_lock();
  if (e.running) ::unlink(e.path.c_str());
  if (locked) e.m.unlock();
}

// With e.m held.
void stopLocked(Entry& e, std::thread& joinMe) {
  // When nothing runs, `joinMe` stays empty and the later join does nothing. Otherwise the thread
  // is handed out for joining after e.m is released: serveConnection takes that mutex, so joining
  // with it held could deadlock.
  if (!e.running) return;
  e.running = false;
  // An eventfd takes writes of eight bytes, hence the 64-bit value. The count persists, so the
  // wake-up is seen even if the thread is busy with a request at this moment.
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(e.wakeFd, &one, sizeof one);
  ::unlink(e.path.c_str());
  e.listenFd = e.wakeFd = -1;  // the thread closes them as it leaves
  e.dir.clear();
  e.path.clear();
  joinMe = std::move(e.thread);
}

void join(std::thread& t) {
  if (!t.joinable()) return;
  // True when a handler calls serve or stop on the entry's own thread, which cannot join itself.
  // Detached, it finishes its reply, finds the wake-up at the next poll, closes its descriptors
  // and ends.
  if (t.get_id() == std::this_thread::get_id())
    t.detach();
  else
    t.join();
}

// With e.m held: listens in `dir`.
bool startLocked(Entry& e, const std::string& dir) {
  const std::string path = socketPath(dir, static_cast<int>(::getpid()));
  const int fd = listenPrivate(path, 16);
  // On failure `e` is left as it was, not running, so a later serve tries again. The steps below
  // undo whatever was already opened.
  if (fd < 0) return false;
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  try {
    // Once the thread exists it owns both descriptors and closes them as it leaves; until then the
    // error path must. They are passed by value, so an old thread still finishing never touches
    // the descriptors of a new one.
    e.thread = std::thread(entryLoop, fd, wakeFd);
  } catch (const std::system_error&) {
    ::close(fd);
    ::close(wakeFd);
    ::unlink(path.c_str());
    return false;
  }
  e.running = true;
  e.dir = dir;
  e.path = path;
  e.listenFd = fd;
  e.wakeFd = wakeFd;
  return true;
}

// Signal 0 delivers nothing and only tests for the process. Any error other than ESRCH, such as
// EPERM, means that the process exists.
bool processGone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

// The listening side and Client::attach both build the path here, so they agree. Process 42 with
// folder "/tmp/bus" gives "/tmp/bus/42.desk".
std::string socketPath(const std::string& busFolder, int pid) {
  return busFolder + "/" + std::to_string(pid) + ".desk";
}

void serve(Handler handler) {
  Entry& e = entry();
  const std::string dir = folder();
  std::thread old;
  {
    std::lock_guard<std::mutex> g(e.m);
    // The newest handler takes over even when the entry already listens and the call returns early
    // below.
    e.handler = std::move(handler);
    // The hooks are registered once per process, however often the entry stops and starts again.
    if (!e.hooksRegistered) {
      e.hooksRegistered = true;
      onMachineReset([] { stop(); });
      std::atexit(atExit);
    }
    if (e.running && e.dir == dir) return;
    // Stopping comes first because it removes the old socket and moves the old thread out of `e`;
    // assigning a new thread over a joinable one would terminate the program. With an empty folder
    // the entry stays stopped.
    stopLocked(e, old);
    if (!dir.empty()) startLocked(e, dir);
  }
  // Outside the lock, so the old thread can still take e.m to finish its current request.
  join(old);
}

void stop() {
  Entry& e = entry();
  std::thread old;
  {
    std::lock_guard<std::mutex> g(e.m);
    stopLocked(e, old);
  }
  join(old);
}

}  // namespace vistrel::win32::bus::desk

// ---- the client -------------------------------------------------------------------------

namespace vistrel::win32::desk {

namespace busdesk = vistrel::win32::bus::desk;
using busdesk::kClientTimeoutMs;
using bus::peerOf;
using bus::unixAddress;
using busdesk::processGone;
using busdesk::readAll;
using busdesk::setTimeouts;
using busdesk::writeAll;

struct Client::Answer {
  busdesk::Status status = busdesk::Status::Ok;
  std::string message;
  std::vector<std::uint8_t> payload;
};

// Returns false so that callers can record the text and leave in one statement.
bool Client::fail(const std::string& text) {
  error_ = text;
  return false;
}

// Forgets the earlier target first, so after a failed attach requests report that no program is
// attached. Success stores only the process id and path; no connection is opened yet.
bool Client::attach(const Target& target) {
  error_.clear();
  pid_ = 0;
  socket_.clear();
  const std::string dir = bus::folder();
  if (dir.empty()) return fail("cannot use the desktop bus folder under " + homeDir());
  int pid = target.pid;
  if (pid < 0) return fail("a process id is a positive number");
  // Zero means that the program is to be found by window title. A given process id takes
  // precedence, and the title is then ignored.
  if (pid == 0) {
    if (target.title.empty()) return fail("no program named: give a process id or a window title");
    std::vector<int> pids;
    for (const auto& r : bus::list()) {
      if (!r.topLevel || strcasecmp(r.title.c_str(), target.title.c_str()) != 0) continue;
      // Several matching windows of one process count once. Matches in processes 12, 12 and 30
      // leave 12 and 30, which is ambiguous and makes attach fail naming both.
      if (std::find(pids.begin(), pids.end(), r.pid) == pids.end()) pids.push_back(r.pid);
    }
    if (pids.empty()) return fail("no window titled \"" + target.title + "\" on the desktop of " + homeDir());
    if (pids.size() > 1) {
      std::string list;
      for (int p : pids) list += (list.empty() ? "" : ", ") + std::to_string(p);
      return fail("windows titled \"" + target.title + "\" belong to processes " + list + "; name one by its id");
    }
    pid = pids[0];
  }
  const std::string path = busdesk::socketPath(dir, pid);
  struct stat st {};
  // lstat does not follow links, so a symbolic link under this name is not accepted as the socket.
  // The file may outlive a killed process; request notices that when it connects.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
    if (processGone(pid)) return fail("there is no process " + std::to_string(pid));
    return fail("process " + std::to_string(pid) + " has no desktop on the desktop bus of " + homeDir() +
                " (it has no windows there)");
  }
  pid_ = pid;
  socket_ = path;
  return true;
}

// Opens a new connection for each call, sends one request and reads one reply. False covers both
// transport trouble and a status other than Ok, with the reason in error_; on success note_ holds
// the program's message.
bool Client::request(int command, int x, int y, unsigned option, const std::string& text, Answer& answer) {
  error_.clear();
  note_.clear();
  if (socket_.empty()) return fail("no program attached");
  const std::string who = "process " + std::to_string(pid_);
  sockaddr_un addr{};
  if (!unixAddress(socket_, addr)) return fail("the desktop bus folder's path is too long");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("cannot make a socket: ") + std::strerror(errno));
  // Closes the socket on all the return paths below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  setTimeouts(fd, kClientTimeoutMs);
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    if (processGone(pid_)) return fail(who + " has ended");
    return fail(who + "'s desktop does not answer (" + std::strerror(errno) + ")");
  }
  std::uint32_t uid = 0;
  int peerPid = 0;
  // The client checks the other end too, before sending, so typed text does not go to a program of
  // another user.
  if (!peerOf(fd, uid, peerPid) || !bus::peerUserAllowed(uid))
    return fail(who + " runs as another user: refused");

  busdesk::Request q;
  q.command = static_cast<busdesk::Command>(command);
  q.x = x;
  q.y = y;
  q.option = option;
  q.text = text;
  // Without this check encodeRequest would silently cut the text at the limit.
  if (text.size() > busdesk::wire::kMaxText) return fail("the text is too long");
  const auto bytes = busdesk::wire::encodeRequest(q);
  // A refusing program may hang up before reading: its reply is still read.
  [[maybe_unused]] const bool sent = writeAll(fd, bytes.data(), bytes.size());
  std::uint8_t header[busdesk::wire::kReplyHeaderSize];
  if (!readAll(fd, header, sizeof header)) return fail(who + " did not answer the request");
  std::uint32_t messageLength = 0;
  std::uint64_t payloadLength = 0;
  std::string why;
  if (!busdesk::wire::decodeReplyHeader(header, answer.status, messageLength, payloadLength, why))
    return fail(who + " gave a reply that cannot be read: " + why);
  // Both lengths have passed decodeReplyHeader's limits, so the payload buffer is at most
  // 1073741832 bytes.
  answer.message.resize(messageLength);
  answer.payload.resize(static_cast<std::size_t>(payloadLength));
  if (!readAll(fd, reinterpret_cast<std::uint8_t*>(answer.message.data()), messageLength) ||
      !readAll(fd, answer.payload.data(), answer.payload.size()))
    return fail(who + " stopped answering in the middle of its reply");
  if (answer.status != busdesk::Status::Ok)
    return fail(answer.message.empty() ? who + " could not do that" : answer.message);
  note_ = answer.message;
  return true;
}

namespace {
// An error of 0 means no known reason, and the text then ends after the path instead of adding a
// meaningless one.
std::string writeError(const std::string& path, int error) {
  return "cannot write " + path + (error ? std::string(": ") + std::strerror(error) : std::string());
}
}  // namespace

bool Client::shot(const std::string& pngPath) {
  Answer a;
  if (!request(static_cast<int>(busdesk::Command::Shot), 0, 0, 0, {}, a)) return false;
  int width = 0, height = 0;
  const std::uint8_t* bgrx = nullptr;
  if (!busdesk::wire::decodeScreen(a.payload, width, height, bgrx)) return fail("the screenshot cannot be read");
  vistrel::desktop::PixelView view;
  // The view borrows the pixels from a.payload, which has to live until savePng returns. The rows
  // are packed, so a width of 800 gives a pitch of 3200 bytes.
  view.bits = const_cast<std::uint8_t*>(bgrx);
  view.width = width;
  view.height = height;
  view.pitch = width * 4;
  view.bpp = 32;
  // Cleared so that a failure which sets no errno is not blamed on an older, unrelated error.
  errno = 0;
  if (!vistrel::desktop::Desktop::savePng(view, pngPath)) return fail(writeError(pngPath, errno));
  return true;
}

bool Client::windows(std::vector<WindowInfo>& out) {
  // Emptied before the request, so a failed call does not leave the previous list behind.
  out.clear();
  Answer a;
  if (!request(static_cast<int>(busdesk::Command::Windows), 0, 0, 0, {}, a)) return false;
  std::vector<busdesk::wire::WindowEntry> entries;
  if (!busdesk::wire::decodeWindows(a.payload, entries)) return fail("the window list cannot be read");
  for (auto& e : entries)
    out.push_back(WindowInfo{e.hwnd, std::move(e.title), std::move(e.className), e.left, e.top, e.right, e.bottom,
                             e.visible});
  return true;
}

bool Client::click(int x, int y, Click how) {
  // Whatever is neither Right nor Double goes out as a left click; the choice travels in the
  // request's option field.
  const busdesk::Button button = how == Click::Right    ? busdesk::Button::Right
                                 : how == Click::Double ? busdesk::Button::Double
                                                        : busdesk::Button::Left;
  Answer a;
  return request(static_cast<int>(busdesk::Command::Click), x, y, static_cast<unsigned>(button), {}, a);
}

bool Client::key(const std::string& name) {
  Answer a;
  return request(static_cast<int>(busdesk::Command::Key), 0, 0, 0, name, a);
}

bool Client::text(const std::string& utf8) {
  Answer a;
  return request(static_cast<int>(busdesk::Command::Text), 0, 0, 0, utf8, a);
}

bool Client::soundMark() {
  Answer a;
  return request(static_cast<int>(busdesk::Command::SoundMark), 0, 0, 0, {}, a);
}

bool Client::sound(const std::string& wavPath) {
  Answer a;
  if (!request(static_cast<int>(busdesk::Command::Sound), 0, 0, 0, {}, a)) return false;
  const std::string note = note_;
  int rate = 0, channels = 0, bits = 0;
  std::vector<std::uint8_t> pcm;
  if (!busdesk::wire::decodeSound(a.payload, rate, channels, bits, pcm)) return fail("the sound cannot be read");
  std::string error;
  if (!writeWav(wavPath, rate, channels, bits, pcm, error)) return fail(error);
  note_ = note;
  return true;
}

bool Client::controls(std::uint64_t window, std::string& out) {
  out.clear();
  Answer a;
  char handle[24];
  // Hex digits without a prefix, so 0x1A2B is sent as "1a2b". Sixteen digits and the terminator
  // fit in the buffer.
  std::snprintf(handle, sizeof handle, "%llx", static_cast<unsigned long long>(window));
  if (!request(static_cast<int>(busdesk::Command::Controls), 0, 0, 0, handle, a)) return false;
  out.assign(a.payload.begin(), a.payload.end());
  return true;
}

bool Client::drag(int x1, int y1, int x2, int y2) {
  Answer a;
  // The request has room for one point, so the end point goes as text. Dragging from 10,20 to
  // 300,-5 sends x 10, y 20 and the text "300 -5".
  return request(static_cast<int>(busdesk::Command::Drag), x1, y1, 0, std::to_string(x2) + " " + std::to_string(y2), a);
}

// Keeps text with line breaks on one line. Backslashes are escaped as well, so a typed backslash
// followed by n stays distinct from a real newline. Other characters, tabs included, pass
// unchanged.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool writeWav(const std::string& path, int sampleRate, int channels, int bits, const std::vector<std::uint8_t>& pcm,
              std::string& error) {
  // These limits also protect the arithmetic below: the frame size cannot be zero, and the byte
  // rate is at most 1000000 * 16, which fits its 32-bit field.
  if ((bits != 8 && bits != 16) || channels < 1 || channels > 8 || sampleRate < 1 || sampleRate > 1000000) {
    error = "the sound's format cannot be written as WAV";
    return false;
  }
  const std::size_t frame = static_cast<std::size_t>(channels) * (bits / 8);
  // An incomplete last frame is dropped. With 16-bit stereo a frame is 4 bytes, so 1003 bytes of
  // sound become 1000.
  const std::size_t dataSize = pcm.size() / frame * frame;  // whole sample frames
  if (dataSize > 0xFFFFFFFFu - 36) {
    error = "the sound is too long for a WAV file";
    return false;
  }
  // The canonical 44-byte header: RIFF chunk, "fmt " chunk of 16 bytes, data.
  constexpr std::size_t kHeader = 44;
  std::vector<std::uint8_t> file(kHeader + dataSize);
  std::uint8_t* p = file.data();
  std::memcpy(p + 0, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data. The length
  // check above keeps this sum within 32 bits.
  le_put<std::uint32_t>(p + 4, static_cast<std::uint32_t>(36 + dataSize));
  std::memcpy(p + 8, "WAVE", 4);
  std::memcpy(p + 12, "fmt ", 4);
  le_put<std::uint32_t>(p + 16, 16);
  le_put<std::uint16_t>(p + 20, 1);  // PCM
  le_put<std::uint16_t>(p + 22, static_cast<std::uint16_t>(channels));
  le_put<std::uint32_t>(p + 24, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second: 44100 frames of 4 bytes give 176400.
  le_put<std::uint32_t>(p + 28, static_cast<std::uint32_t>(sampleRate * frame));
  le_put<std::uint16_t>(p + 32, static_cast<std::uint16_t>(frame));
  le_put<std::uint16_t>(p + 34, static_cast<std::uint16_t>(bits));
  std::memcpy(p + 36, "data", 4);
  le_put<std::uint32_t>(p + 40, static_cast<std::uint32_t>(dataSize));
  if (dataSize) std::memcpy(p + kHeader, pcm.data(), dataSize);

  // Written beside the target and renamed, so a reader never sees half a file.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  // The temporary file lies in the target's folder, as rename cannot move between file systems,
  // and its name carries the process id to keep writers in different processes apart.
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    error = writeError(path, errno);
    return false;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // Saved at once because fclose, and remove further down, may overwrite errno.
  int saved = errno;
  // Buffered data may reach the disk only here, so a full disk can first show up as a failed
  // close.
  const bool closed = std::fclose(out) == 0;
  if (!closed) saved = errno;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    // With both earlier steps successful, the failure came from rename and errno is its own. The
    // message names the requested path, not the temporary one.
    if (written && closed) saved = errno;
    std::remove(temp.c_str());
    error = writeError(path, saved);
    return false;
  }
  return true;
}

}  // namespace vistrel::win32::desk
