// Serial communications: line settings through termios2 (exact and custom
// baud rates, mark and space parity), RTS and DTR by hand, per-handle
// time-outs applied as poll deadlines, purge and queue counts.
//
// termios2 comes from the kernel's own headers, which cannot be mixed with
// the C library's <termios.h>; this file therefore uses the ioctl requests
// alone.
#include <asm/termbits.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "files_object.h"
#include "paths_internal.h"
#include "win32/comm.h"
#include "win32/kernel.h"

namespace vistrel::win32 {
using detail::errorFromErrno;
namespace {

// Runs serial ports behind file handles on top of Linux ioctl requests and poll. The opener,
// registered during static initialization, wraps a non-blocking descriptor in a SerialObject,
// whose read and write wait in poll against deadlines on a monotonic millisecond clock, so changes
// to the system time do not disturb them. The exported functions look the object up from its
// handle and then act on the device or on the stored settings. Time-outs, modem lines and the last
// DCB are shared between calls under the object's mutex, which is not held during a transfer.
std::uint64_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// Waits until `fd` is readable (or writable) or `deadline` (ms of nowMs)
// passes; `forever` ignores the deadline. False on time-out or error.
bool waitReady(int fd, bool writing, bool forever, std::uint64_t deadline) {
  // The remaining time is worked out anew on each pass, so a signal that interrupts poll does not
  // lengthen the wait.
  for (;;) {
    int timeout = -1;
    if (!forever) {
      const std::uint64_t now = nowMs();
      // A deadline already past still polls once with no wait; callers pass 0 to ask whether the
      // port is ready right now.
      if (now >= deadline) timeout = 0;
      else timeout = static_cast<int>(std::min<std::uint64_t>(deadline - now, 1u << 30));
    }
    pollfd p{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    const int r = ::poll(&p, 1, timeout);
    // Also true when poll reports an error or a hang-up; the read or write that follows then finds
    // out what happened.
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

// A serial port handle: the opened device, its time-outs and the modem lines
// as this layer set them.
class SerialObject : public FileObject {
 public:
  SerialObject(int fd, DWORD access, DWORD flags) : FileObject(Kind::serial, fd, access, flags) {}

  BOOL read(void* buffer, DWORD toRead, DWORD* done, OVERLAPPED* overlapped) override;
  BOOL write(const void* buffer, DWORD toWrite, DWORD* done, OVERLAPPED* overlapped) override;

  std::mutex lock;  // guards the fields below
  // Until this is set, read() uses its own mode: wait for one byte, then take what is there. It
  // also tells that mode apart from time-outs set to all zeros.
  bool timeoutsSet = false;
  COMMTIMEOUTS timeouts{};
  DWORD lines = 0;  // bit 0 RTS, bit 1 DTR
  DCB lastState{};  // the flow-control members as the caller set them
  bool stateSet = false;

 private:
  // Called once a transfer is over, so an overlapped request is already finished when read() or
  // write() returns. The count is stored before the event is set, so a thread woken by the event
  // finds it in place.
  static void complete(OVERLAPPED* overlapped, DWORD count) {
    if (!overlapped) return;
    overlapped->Internal = 0;
    overlapped->InternalHigh = count;
    if (overlapped->hEvent) SetEvent(overlapped->hEvent);
  }
};

// Gathers bytes until `toRead` is reached or a time-out ends the wait. A time-out is not an error:
// the result is TRUE with a short count, possibly 0.
BOOL SerialObject::read(void* buffer, DWORD toRead, DWORD* done, OVERLAPPED* overlapped) {
  if (!transferAllowed(false)) return FALSE;
  COMMTIMEOUTS t;
  bool set;
  {
    // Works on a copy, so the mutex is free during the wait and a SetCommTimeouts call meanwhile
    // affects only later transfers.
    std::lock_guard<std::mutex> g(lock);
    t = timeouts;
    set = timeoutsSet;
  }
  if (!set) {
    // No time-outs yet: block for the first byte, then give what has come.
    t = COMMTIMEOUTS{};
  }
  auto* p = static_cast<char*>(buffer);
  DWORD total = 0;
  // This combination means not waiting at all: take the bytes already received and return.
  const bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                         t.ReadTotalTimeoutConstant == 0;
  // Widened to 64 bits before multiplying, as the product can exceed a DWORD. A multiplier of 2,
  // 10 bytes and a constant of 50 allow 70 ms for the whole read.
  const std::uint64_t totalMs =
      static_cast<std::uint64_t>(t.ReadTotalTimeoutMultiplier) * toRead + t.ReadTotalTimeoutConstant;
  // A total of 0 means no overall limit, not an instant time-out.
  const bool noTotal = totalMs == 0;
  const bool useInterval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;
  const std::uint64_t deadline = nowMs() + totalMs;
  while (total < toRead) {
    bool ready;
    // The first byte is waited for in the last branch, without limit, since the zeroed time-outs
    // make `noTotal` true. After it, only bytes already there are taken.
    if (!set && total > 0) {
      ready = waitReady(fd(), false, false, 0);
    } else if (immediate) {
      ready = waitReady(fd(), false, false, 0);
    } else if (total > 0 && useInterval) {
      // The gap timer starts afresh after each chunk and never before the first byte. With a 20 ms
      // interval and 5 ms left in total, the wait ends after 5 ms.
      const std::uint64_t intervalEnd = nowMs() + t.ReadIntervalTimeout;
      ready = waitReady(fd(), false, false, noTotal ? intervalEnd : std::min(intervalEnd, deadline));
    } else {
      ready = waitReady(fd(), false, noTotal, deadline);
    }
    if (!ready) break;
    const ssize_t n = ::read(fd(), p + total, toRead - total);
    if (n < 0) {
      // The descriptor does not block, so bytes can be gone by the time of the read; going round
      // again waits under the same deadline.
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == EIO) break;  // the other end of a pseudo-terminal is closed: nothing came
      if (done) *done = total;
      SetLastError(errorFromErrno(errno));
      return FALSE;
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  complete(overlapped, total);
  return TRUE;
}

// Same scheme as read() without a gap timer: one deadline covers the whole buffer, and a
// multiplier and constant of 0 wait without limit.
BOOL SerialObject::write(const void* buffer, DWORD toWrite, DWORD* done, OVERLAPPED* overlapped) {
  if (!transferAllowed(true)) return FALSE;
  COMMTIMEOUTS t;
  {
    std::lock_guard<std::mutex> g(lock);
    t = timeouts;
  }
  const std::uint64_t totalMs =
      static_cast<std::uint64_t>(t.WriteTotalTimeoutMultiplier) * toWrite + t.WriteTotalTimeoutConstant;
  const bool forever = totalMs == 0;
  const std::uint64_t deadline = nowMs() + totalMs;
  const auto* p = static_cast<const char*>(buffer);
  DWORD total = 0;
  while (total < toWrite) {
    if (!waitReady(fd(), true, forever, deadline)) {
      // Time-out: the bytes that went out are reported, as a short write.
      break;
    }
    // May take only part of the data when the output queue is nearly full; the loop carries on
    // from `total`.
    const ssize_t n = ::write(fd(), p + total, toWrite - total);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      if (done) *done = total;
      SetLastError(errorFromErrno(errno));
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  complete(overlapped, total);
  return TRUE;
}

std::shared_ptr<FileObject> openSerialPort(int port, const std::string& device, DWORD access, DWORD flags) {
  // O_NOCTTY stops the port from becoming the process's controlling terminal, and O_NONBLOCK also
  // keeps the open itself from waiting for a carrier. The device is opened for both directions
  // whatever `access` says.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A missing node and a node with no working hardware behind it look the same to the caller:
    // the port does not exist.
    SetLastError(err == ENOENT || err == ENXIO || err == ENODEV || err == EIO ? ERROR_FILE_NOT_FOUND
                                                                                : errorFromErrno(err));
    return nullptr;
  }
  // Transfers wait with poll; the descriptor itself never blocks.
  auto object = std::make_shared<SerialObject>(fd, access, flags);
  object->setHostPath(device);
  // Raw bytes: no echo, no line editing, no translation, no flow control.
  termios2 tio{};
  // A device that does not answer this request keeps its settings, and the port still opens.
  if (::ioctl(fd, TCGETS2, &tio) == 0) {
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                          IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // CREAD turns the receiver on; CLOCAL makes the driver ignore the carrier line, so a
    // three-wire cable works.
    tio.c_cflag |= CREAD | CLOCAL;
    // One byte is enough to satisfy a read and the driver runs no timer of its own; time-outs are
    // left to SerialObject::read().
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::ioctl(fd, TCSETS2, &tio);
  }
  return object;
}

// Installs the serial port opener when this area is linked in.
const bool g_openerInstalled = [] {
  // Runs during static initialization; the bool exists only to give the lambda a place to be
  // called.
  setSerialOpener(&openSerialPort);
  return true;
}();

// Fails for handles of other kinds too, with the last error set, so callers just return FALSE. The
// shared pointer keeps the object alive for the rest of the call even if another thread closes the
// handle.
std::shared_ptr<SerialObject> serial(HANDLE h) {
  auto s = findHandleAs<SerialObject>(h);
  if (!s) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

// Pairs of plain rate and kernel speed code, needed only for reading settings back; SetCommState
// passes the number itself.
constexpr DWORD kStandardRates[][2] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// With BOTHER the rate is the plain number in c_ospeed. Otherwise the code is looked up, B9600
// giving 9600, and a code outside the table falls back to c_ospeed.
DWORD rateFromSpeed(const termios2& tio) {
  const tcflag_t code = tio.c_cflag & CBAUD;
  if (code == BOTHER) return tio.c_ospeed;
  for (const auto& r : kStandardRates)
    if (r[1] == code) return r[0];
  return tio.c_ospeed;
}

// `bit` follows the numbering of `lines`. The request changes just the named line, and `lines` is
// updated only after the device has accepted it.
bool modemLine(SerialObject& s, int bit, bool on) {
  int flag = bit == 0 ? TIOCM_RTS : TIOCM_DTR;
  if (::ioctl(s.fd(), on ? TIOCMBIS : TIOCMBIC, &flag) != 0) {
    SetLastError(errno == ENOTTY || errno == EINVAL ? ERROR_NOT_SUPPORTED : errorFromErrno(errno));
    return false;
  }
  std::lock_guard<std::mutex> g(s.lock);
  if (on) s.lines |= 1u << bit;
  else s.lines &= ~(1u << bit);
  return true;
}

}  // namespace

// Reports the lines as last set through this layer, not as read from the device. Unlike serial(),
// it does not itself set the last error when the lookup fails, and `lines` is then untouched.
bool commLineState(HANDLE file, DWORD& lines) {
  auto s = findHandleAs<SerialObject>(file);
  if (!s) return false;
  std::lock_guard<std::mutex> g(s->lock);
  lines = s->lines;
  return true;
}

}  // namespace vistrel::win32

namespace w = vistrel::win32;

BOOL GetCommState(HANDLE file, LPDCB dcb) {
  auto s = w::serial(file);
  if (!s) return FALSE;
  if (!dcb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  termios2 tio{};
  if (::ioctl(s->fd(), TCGETS2, &tio) != 0) {
    SetLastError(w::errorFromErrno(errno));
    return FALSE;
  }
  DCB d{};
  {
    std::lock_guard<std::mutex> g(s->lock);
    // Start from the caller's last DCB so that members with no counterpart in termios2 come back
    // as given; what the device can report is then written over it.
    if (s->stateSet) d = s->lastState;
  }
  d.DCBlength = sizeof(DCB);
  d.BaudRate = w::rateFromSpeed(tio);
  d.fBinary = 1;
  switch (tio.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
  }
  // CMSPAR makes the parity bit constant, and PARODD then picks its value: set for mark, clear for
  // space.
  if (!(tio.c_cflag & PARENB)) d.Parity = NOPARITY;
  else if (tio.c_cflag & CMSPAR) d.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  else d.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  d.fParity = (tio.c_cflag & PARENB) ? 1 : d.fParity;
  // One and a half stop bits read back as two, because the device has a single flag for more than
  // one.
  d.StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  *dcb = d;
  return TRUE;
}

// Changes the device's current settings rather than building new ones, so the raw mode set at
// opening survives. Arguments are checked before the device is touched, and the DCB is remembered
// only after the device has taken the settings.
BOOL SetCommState(HANDLE file, LPDCB dcb) {
  auto s = w::serial(file);
  if (!s) return FALSE;
  // The ByteSize limits also keep the index into `sizes` below within its four entries.
  if (!dcb || dcb->BaudRate == 0 || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
      dcb->StopBits > TWOSTOPBITS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  termios2 tio{};
  if (::ioctl(s->fd(), TCGETS2, &tio) != 0) {
    SetLastError(w::errorFromErrno(errno));
    return FALSE;
  }
  // The new values are OR-ed in, so the old bits of each field must be cleared first.
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CREAD | CLOCAL;
  // With the input speed bits at zero, input runs at the output rate.
  tio.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);
  // BOTHER makes the driver read the rate as a number, so one with no code of its own, such as
  // 250000, can be asked for.
  tio.c_cflag |= BOTHER;
  tio.c_ispeed = dcb->BaudRate;
  tio.c_ospeed = dcb->BaudRate;
  static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= sizes[dcb->ByteSize - 5];
  switch (dcb->Parity) {
    case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio.c_cflag |= PARENB; break;
    case MARKPARITY: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // One and a half stop bits exist only for 5-bit characters; the device
  // gets two.
  if (dcb->StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
  // Software flow control as asked; hardware flow control never (RTS is
  // driven by hand).
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  // IXON lets the other side pause our output; IXOFF has the driver pause the other side when our
  // input fills up.
  if (dcb->fOutX) tio.c_iflag |= IXON;
  if (dcb->fInX) tio.c_iflag |= IXOFF;
  // Takes effect at once, without waiting for queued output to drain.
  if (::ioctl(s->fd(), TCSETS2, &tio) != 0) {
    SetLastError(w::errorFromErrno(errno));
    return FALSE;
  }
  {
    // The lock must end with this block: modemLine() below takes the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> g(s->lock);
    s->lastState = *dcb;
    s->stateSet = true;
  }
  // The DTR line follows fDtrControl; a device without modem lines is left
  // as it is.
  if (dcb->fDtrControl == DTR_CONTROL_ENABLE) w::modemLine(*s, 1, true);
  else if (dcb->fDtrControl == DTR_CONTROL_DISABLE) w::modemLine(*s, 1, false);
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
  auto s = w::serial(file);
  if (!s) return FALSE;
  if (!timeouts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(s->lock);
  *timeouts = s->timeouts;
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
  auto s = w::serial(file);
  if (!s) return FALSE;
  if (!timeouts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(s->lock);
  s->timeouts = *timeouts;
  // From now on even all-zero time-outs mean waiting for the full count, no longer returning after
  // the first bytes.
  s->timeoutsSet = true;
  return TRUE;
}

// The queue sizes are accepted and ignored; only the handle is checked.
BOOL SetupComm(HANDLE file, DWORD, DWORD) { return w::serial(file) ? TRUE : FALSE; }

BOOL SetCommMask(HANDLE file, DWORD) { return w::serial(file) ? TRUE : FALSE; }

BOOL PurgeComm(HANDLE file, DWORD flags) {
  auto s = w::serial(file);
  if (!s) return FALSE;
  const bool rx = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
  const bool tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
  if (!rx && !tx) return TRUE;
  // Abort and clear flags both come down to discarding the kernel's queue for that direction.
  const int what = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
  if (::ioctl(s->fd(), TCFLSH, what) != 0) {
    SetLastError(w::errorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT status) {
  auto s = w::serial(file);
  if (!s) return FALSE;
  if (errors) *errors = 0;
  if (status) {
    COMSTAT st{};
    int in = 0, out = 0;
    // A count the device cannot give stays 0, and the call still succeeds.
    if (::ioctl(s->fd(), FIONREAD, &in) == 0 && in > 0) st.cbInQue = static_cast<DWORD>(in);
    if (::ioctl(s->fd(), TIOCOUTQ, &out) == 0 && out > 0) st.cbOutQue = static_cast<DWORD>(out);
    *status = st;
  }
  return TRUE;
}

BOOL EscapeCommFunction(HANDLE file, DWORD function) {
  auto s = w::serial(file);
  if (!s) return FALSE;
  switch (function) {
    case SETRTS: return w::modemLine(*s, 0, true) ? TRUE : FALSE;
    case CLRRTS: return w::modemLine(*s, 0, false) ? TRUE : FALSE;
    case SETDTR: return w::modemLine(*s, 1, true) ? TRUE : FALSE;
    case CLRDTR: return w::modemLine(*s, 1, false) ? TRUE : FALSE;
    case SETBREAK:
      // Leaving the switch leads to the shared ERROR_NOT_SUPPORTED ending.
      if (::ioctl(s->fd(), TIOCSBRK) != 0) break;
      return TRUE;
    case CLRBREAK:
      if (::ioctl(s->fd(), TIOCCBRK) != 0) break;
      return TRUE;
    case SETXOFF:
    case SETXON:
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

// The wait flag is unused: the serial transfers here finish before they return, so complete() has
// already stored the count in InternalHigh.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL) {
  if (!overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!w::findHandle(file)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  return TRUE;
}
