// Serial ports: opening, line settings, time-outs, RS-485 direction control.
#include "dr_comm.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "dr_clock.h"
#include "dr_comm_io.h"
#include "windows.h"

// ---- the platform back end -------------------------------------------------

namespace {

class PlatformIo : public DrCommIo {
 public:
  HANDLE OpenPort(const char* name, bool overlapped) override {
    // Share mode 0 opens the port exclusively, so a second open of the same port fails until this
    // handle is closed.
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       (overlapped ? FILE_FLAG_OVERLAPPED : FILE_FLAG_NO_BUFFERING) | FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  BOOL ClosePort(HANDLE h) override { return CloseHandle(h); }
  BOOL Setup(HANDLE h, DWORD in, DWORD out) override { return SetupComm(h, in, out); }
  BOOL Purge(HANDLE h, DWORD flags) override { return PurgeComm(h, flags); }
  BOOL ClearError(HANDLE h, DWORD* errors, COMSTAT* status) override { return ClearCommError(h, errors, status); }
  BOOL GetState(HANDLE h, DCB* dcb) override { return GetCommState(h, dcb); }
  BOOL SetState(HANDLE h, DCB* dcb) override { return SetCommState(h, dcb); }
  BOOL SetTimeouts(HANDLE h, COMMTIMEOUTS* t) override { return SetCommTimeouts(h, t); }
  BOOL SetMask(HANDLE h, DWORD mask) override { return SetCommMask(h, mask); }
  BOOL Escape(HANDLE h, DWORD function) override { return EscapeCommFunction(h, function); }
  BOOL ReadPort(HANDLE h, void* buffer, DWORD n, DWORD* done, OVERLAPPED* ov) override {
    return ReadFile(h, buffer, n, done, ov);
  }
  BOOL WritePort(HANDLE h, const void* data, DWORD n, DWORD* done, OVERLAPPED* ov) override {
    return WriteFile(h, data, n, done, ov);
  }
  BOOL OverlappedResult(HANDLE h, OVERLAPPED* ov, DWORD* done, BOOL wait) override {
    return GetOverlappedResult(h, ov, done, wait);
  }
};

PlatformIo g_platformIo;
// Null selects g_platformIo, so Install(nullptr) brings the Windows calls back.
std::atomic<DrCommIo*> g_io{nullptr};

}  // namespace

DrCommIo& DrCommIo::Current() {
  DrCommIo* io = g_io.load();
  return io ? *io : g_platformIo;
}

DrCommIo* DrCommIo::Install(DrCommIo* io) { return g_io.exchange(io); }

// ---- tables ------------------------------------------------------------------

const DWORD DrComm::kBaudTable[kBaudRows] = {300,   600,   1200,  2400,   4800,   9600,   14400,
                                             19200, 38400, 56000, 57600, 115200, 128000, 256000};
const BYTE DrComm::kParityTable[5] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
const BYTE DrComm::kDataBitsTable[2] = {7, 8};
const BYTE DrComm::kStopBitsTable[2] = {ONESTOPBIT, TWOSTOPBITS};

// The four checked fields are row numbers used directly as array subscripts, so this check must
// pass before settings are stored. transmitMode is not a subscript and is not checked.
bool DrCommSettings::Valid() const {
  return baud >= 0 && baud < DrComm::kBaudRows && parity >= 0 && parity < 5 && dataBits >= 0 && dataBits < 2 &&
         stopBits >= 0 && stopBits < 2;
}

// ---- DrComm ------------------------------------------------------------------

DrComm::DrComm()
    : m_nPort(0), m_nBaudOverride(-1), m_nPrevBaud(-1), m_nTimeout(-1), m_ovRead{}, m_ovWrite{},
      m_bOverlapped(false), m_hPort(INVALID_HANDLE_VALUE) {}

DrComm::~DrComm() {
  if (m_bOverlapped) CloseOverlapped();
  else Close();
}

bool DrComm::IsOpen() const { return m_hPort != INVALID_HANDLE_VALUE && m_hPort != nullptr; }

void DrComm::PortName(int index, char* name, size_t size) {
  if (size == 0) return;
  name[0] = '\0';
  if (index < 0) return;
  // Index 8 gives COM9 and index 9 gives \\.\COM10: Windows opens ports from 10 up only through
  // the device prefix.
  const int n = index + 1;
  if (n < 10) std::snprintf(name, size, "COM%d", n);
  else std::snprintf(name, size, "\\\\.\\COM%02d", n);
}

// An open port is closed and reopened under the new number in the mode it had. If the reopening
// fails the port stays closed, and the next read or write tries again.
void DrComm::SetPort(int index) {
  if (index == m_nPort) return;
  m_nPort = index;
  if (!IsOpen()) return;
  if (m_bOverlapped) {
    CloseOverlapped();
    OpenOverlapped();
  } else {
    Close();
    Open();
  }
}

bool DrComm::Open() {
  m_bOverlapped = false;
  if (IsOpen()) return true;
  if (m_nPort < 0) return false;
  char name[32];
  PortName(m_nPort, name, sizeof name);
  DrCommIo& io = DrCommIo::Current();
  HANDLE h = io.OpenPort(name, false);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  // The handle has to be stored before the two calls at the end, because they reach the device
  // only when IsOpen is true.
  m_hPort = h;
  io.ClearError(h, nullptr, nullptr);
  io.Setup(h, kQueueSize, kQueueSize);
  io.Purge(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  ApplySettings(m_settings);
  SetReadTimeout(m_nTimeout);
  return true;
}

bool DrComm::OpenOverlapped() {
  m_bOverlapped = true;
  if (IsOpen()) return true;
  if (m_nPort < 0) return false;
  m_ovRead = OVERLAPPED{};
  m_ovWrite = OVERLAPPED{};
  // Both events are manual-reset and start unsignalled, one for each direction, so a read and a
  // write can be told apart while pending.
  m_ovRead.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_ovWrite.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // One event may exist without the other; ReleaseEvents closes just the one that was made.
  if (!m_ovRead.hEvent || !m_ovWrite.hEvent) {
    ReleaseEvents();
    return false;
  }
  char name[32];
  PortName(m_nPort, name, sizeof name);
  DrCommIo& io = DrCommIo::Current();
  HANDLE h = io.OpenPort(name, true);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    ReleaseEvents();
    return false;
  }
  m_hPort = h;
  io.ClearError(h, nullptr, nullptr);
  io.SetMask(h, EV_RXCHAR);
  io.Setup(h, kQueueSize, kQueueSize);
  io.Purge(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  ApplySettingsOverlapped(m_settings);
  SetTimeoutsOverlapped(m_nTimeout);
  return true;
}

void DrComm::ReleaseEvents() {
  if (m_ovRead.hEvent) CloseHandle(m_ovRead.hEvent);
  if (m_ovWrite.hEvent) CloseHandle(m_ovWrite.hEvent);
  // Clearing the handles makes a repeated call harmless, as when a port is closed twice.
  m_ovRead.hEvent = nullptr;
  m_ovWrite.hEvent = nullptr;
}

void DrComm::Close() { CloseWith(true); }

void DrComm::CloseOverlapped() { CloseWith(false); }

// Pending transfers are aborted by the purge before the handle goes. The events are released even
// when the port is not open, and a second close does nothing.
void DrComm::CloseWith(bool dropDtr) {
  if (IsOpen()) {
    DrCommIo& io = DrCommIo::Current();
    io.SetMask(m_hPort, 0);
    if (dropDtr) io.Escape(m_hPort, CLRDTR);
    io.Purge(m_hPort, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    io.ClosePort(m_hPort);
    m_hPort = INVALID_HANDLE_VALUE;
  }
  ReleaseEvents();
}

// An override wins over the port's own baud row: with settings row 5 (9600) and override 7, the
// line runs at 19200.
DWORD DrComm::BaudInUse() const {
  const int row = m_nBaudOverride >= 0 ? m_nBaudOverride : m_settings.baud;
  return kBaudTable[row];
}

void DrComm::ProgramLine(bool overlapped) {
  DrCommIo& io = DrCommIo::Current();
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // The current state is read first so that the fields not assigned below keep the driver's
  // values.
  io.GetState(m_hPort, &dcb);
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.BaudRate = BaudInUse();
  dcb.Parity = kParityTable[m_settings.parity];
  dcb.ByteSize = kDataBitsTable[m_settings.dataBits];
  dcb.StopBits = kStopBitsTable[m_settings.stopBits];
  if (!overlapped) {
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  }
  io.SetState(m_hPort, &dcb);
  if (!overlapped) io.Escape(m_hPort, CLRRTS);
}

// Invalid settings leave everything as it was. On a closed port the values are only stored, and
// Open programs them later. The previous baud row is recorded only while no override is in force.
void DrComm::ApplySettings(const DrCommSettings& settings) {
  if (!settings.Valid()) return;
  if (m_nBaudOverride < 0) m_nPrevBaud = m_settings.baud;
  m_settings = settings;
  if (IsOpen()) ProgramLine(false);
}

void DrComm::ApplySettingsOverlapped(const DrCommSettings& settings) {
  if (!settings.Valid()) return;
  if (m_nBaudOverride < 0) m_nPrevBaud = m_settings.baud;
  m_settings = settings;
  if (IsOpen()) ProgramLine(true);
}

void DrComm::SetBaudOverride(int baudIndex) {
  if (baudIndex < 0 || baudIndex >= kBaudRows) return;
  // This must be set before ApplySettings, which tests it to decide whether to record the previous
  // baud and reads it through BaudInUse.
  m_nBaudOverride = baudIndex;
  // The override is in force, so the previous baud index stays as it is.
  DrCommSettings own = m_settings;
  ApplySettings(own);
}

void DrComm::ClearBaudOverride() {
  // Dropping the override first lets ApplySettings program the port's own baud row again.
  m_nBaudOverride = -1;
  DrCommSettings own = m_settings;
  ApplySettings(own);
}

// The multipliers count per byte: with a time-out of 20, a read of 8 bytes may take 160 ms. A
// negative time-out becomes 0, which turns time-outs off, so a read then waits until all requested
// bytes have arrived.
void DrComm::ProgramTimeouts() {
  COMMTIMEOUTS t{};
  const DWORD ms = m_nTimeout < 0 ? 0u : static_cast<DWORD>(m_nTimeout);
  t.ReadIntervalTimeout = 0;
  t.ReadTotalTimeoutMultiplier = ms;
  t.ReadTotalTimeoutConstant = 0;
  t.WriteTotalTimeoutMultiplier = ms;
  t.WriteTotalTimeoutConstant = 0;
  DrCommIo::Current().SetTimeouts(m_hPort, &t);
}

void DrComm::SetReadTimeout(int ms) {
  m_nTimeout = ms;
  if (IsOpen()) ProgramTimeouts();
}

void DrComm::SetTimeoutsOverlapped(int ms) {
  m_nTimeout = ms;
  if (!IsOpen()) return;
  COMMTIMEOUTS t{};
  // MAXDWORD with both read totals at zero makes a read return at once with whatever is already
  // queued.
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  // Milliseconds per byte in whole numbers: 2 at 9600 and 64 at 300. Above 19200 the quotient is
  // 0, which means no write time-out.
  t.WriteTotalTimeoutMultiplier = 19200u / kBaudTable[m_settings.baud];
  t.WriteTotalTimeoutConstant = 0;
  DrCommIo::Current().SetTimeouts(m_hPort, &t);
}

unsigned DrComm::Write(const char* data, unsigned n) {
  // A handle opened for overlapped use can't serve a plain write, so it is closed here and Open
  // makes a new one.
  if (m_bOverlapped) CloseOverlapped();
  if (!Open()) return 0;
  DrCommIo& io = DrCommIo::Current();
  DrClock& clock = DrClock::Current();
  io.Escape(m_hPort, SETRTS);
  const DWORD t0 = clock.Now();
  DWORD written = 0;
  if (!io.WritePort(m_hPort, data, n, &written, nullptr)) {
    // Recover also lowers RTS, so a failed write doesn't leave the line in the sending direction.
    Recover();
    return 0;
  }
  if (m_settings.transmitMode == 1) {
    // Unsigned subtraction gives the right elapsed time even when the clock wraps between the two
    // readings.
    const DWORD elapsed = clock.Now() - t0;
    // Ten bits per byte plus 5 ms of margin: 7 bytes at 9600 give 7000 / 960 = 7, plus 5, so 12
    // ms. If the write itself took 2 ms, RTS is held for another 10.
    const DWORD frame = (n * 1000u) / (BaudInUse() / 10u) + 5u;
    if (frame > elapsed) clock.Sleep(frame - elapsed);
  }
  io.Escape(m_hPort, CLRRTS);
  return written;
}

// Turns the result of a started transfer into a byte count: done if it finished at once, the final
// count after waiting if it is pending, and 0 if it failed to start.
unsigned DrComm::FinishOverlapped(OVERLAPPED& record, BOOL ok, DWORD done) {
  DrCommIo& io = DrCommIo::Current();
  if (ok) return done;
  if (GetLastError() != ERROR_IO_PENDING) {
    io.ClearError(m_hPort, nullptr, nullptr);
    return 0;
  }
  for (;;) {
    DWORD count = 0;
    // Waiting here keeps the caller's buffer and the shared record valid until the driver has
    // finished with them.
    if (io.OverlappedResult(m_hPort, &record, &count, TRUE)) return count;
    if (GetLastError() == ERROR_IO_INCOMPLETE) continue;
    io.ClearError(m_hPort, nullptr, nullptr);
    return count;
  }
}

unsigned DrComm::WriteOverlapped(const char* data, unsigned n) {
  // The mirror of Write: a plain handle is closed so that OpenOverlapped reopens the port in its
  // own mode.
  if (!m_bOverlapped) Close();
  if (!OpenOverlapped()) return 0;
  DWORD done = 0;
  const BOOL ok = DrCommIo::Current().WritePort(m_hPort, data, n, &done, &m_ovWrite);
  return FinishOverlapped(m_ovWrite, ok, done);
}

unsigned DrComm::Read(char* buffer, unsigned n) {
  if (!Open()) return 0;
  DWORD done = 0;
  if (!DrCommIo::Current().ReadPort(m_hPort, buffer, n, &done, nullptr)) {
    Recover();
    return 0;
  }
  return done;
}

unsigned DrComm::ReadOverlapped(char* buffer, unsigned n) {
  if (!OpenOverlapped()) return 0;
  DrCommIo& io = DrCommIo::Current();
  COMSTAT status{};
  DWORD errors = 0;
  io.ClearError(m_hPort, &errors, &status);
  // With nothing queued no read is started, so polling an idle port returns 0 straight away.
  if (status.cbInQue == 0) return 0;
  DWORD done = 0;
  const BOOL ok = io.ReadPort(m_hPort, buffer, n, &done, &m_ovRead);
  return FinishOverlapped(m_ovRead, ok, done);
}

// After a line error the driver refuses further transfers until the error is cleared. Queued bytes
// in both directions are then discarded, but the port stays open.
void DrComm::Recover() {
  if (!IsOpen()) return;
  DrCommIo& io = DrCommIo::Current();
  DWORD errors = 0;
  COMSTAT status{};
  io.ClearError(m_hPort, &errors, &status);
  io.Purge(m_hPort, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  io.Escape(m_hPort, CLRRTS);
}

// ---- DrCommMan ---------------------------------------------------------------

namespace {
std::atomic<DrCommMan*> g_current{nullptr};
}

DrCommMan::DrCommMan() : m_pPorts(new DrComm[kPorts]), m_nPorts(kPorts) {
  // Each port gets its own index, so Port(0) is COM1 and Port(31) is COM32. No device is opened
  // here, since a new DrComm is closed.
  for (int i = 0; i < kPorts; ++i) m_pPorts[i].SetPort(i);
}

DrCommMan::~DrCommMan() { delete[] m_pPorts; }

DrCommMan* DrCommMan::Instance() {
  DrCommMan* m = g_current.load();
  if (m) return m;
  // The library's own manager: made once, never destroyed (its ports stay
  // open until the process ends).
  static DrCommMan* own = [] {
    DrCommMan* made = new DrCommMan;
    DrCommMan* none = nullptr;
    // The exchange succeeds only while no manager is set, so one handed in by SetCurrent during
    // construction is kept, and the load below returns it.
    g_current.compare_exchange_strong(none, made);
    return made;
  }();
  m = g_current.load();
  return m ? m : own;
}

// Ownership stays with the caller. After a null, Instance falls back to the library's own manager,
// which is not built a second time.
void DrCommMan::SetCurrent(DrCommMan* manager) { g_current.store(manager); }

DrComm* DrCommMan::Port(int index) {
  if (!m_pPorts || index < 0 || index >= m_nPorts) return nullptr;
  return &m_pPorts[index];
}
