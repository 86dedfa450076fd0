// DrPTZ: the camera object's shared state, the serial bracket and transfers,
// the default operations and the numeric command dispatch.
#include "drptz.h"

#include <cstring>

#include "drcore/dr_thread.h"
#include "operations.h"
#include "os/dr_clock.h"
#include "os/dr_comm.h"

namespace {

// Holds what camera drivers share: the port record, the speed, the pulse times and the last
// command. A numeric command goes through ExecuteCommand to an operation, whose driver override
// builds a frame and passes it to Send between Begin and End. The driver then calls the base form
// of the operation, which for a pulse waits and calls the stop. The speed forms wrap the plain
// ones by swapping the stored speed for the length of the call. The port is looked up from the
// record at each use, so a record without a port makes transfers fail and leaves the bracket just
// counting.
DrComm* PortOf(const PTZ_INFO128& info) { return DrCommMan::Instance()->Port(info.port); }

// The protocol numbers to which ElmoRule applies its rule for downward moves.
bool IsElmo(int protocol) { return protocol == 30 || protocol == 57 || protocol == 67 || protocol == 72; }

}  // namespace

// The pulse times are milliseconds and may be replaced in a driver's constructor. The last command
// starts as a stop, so a first move is not taken for a repeat.
DrPTZ::DrPTZ()
    : m_bCtrlOn(false), m_nMovePulse(100), m_nZoomPulse(100), m_nFocusPulse(100), m_nIrisPulse(100), m_nBegin(0),
      m_nStatus(0), m_bCancel(false), m_nSpeed(7), m_nZoomSpeed(0), m_bMoveZoom(false), m_info{}, m_nLastBaud(0),
      m_nSeqIndex(-1), m_bSeqStarted(false), m_nDwell(0), m_nLastCmd(ptz::CMD_STOP) {
  // The record names no port until SetInfo.
  m_info.port = -1;
}

// Copies the bracket depth and the cancel flag along with the settings. Copy outside a bracket: a
// copy with a depth above zero would count its own Begin as nested and not take the lock.
DrPTZ::DrPTZ(const DrPTZ& other) = default;
DrPTZ& DrPTZ::operator=(const DrPTZ& other) = default;

DrPTZ::~DrPTZ() { Cancel(true); }

// ---- plain fields --------------------------------------------------------------

int DrPTZ::ID() { return m_info.address; }
void DrPTZ::SetID(int id) { m_info.address = id; }
int DrPTZ::Speed() { return m_nSpeed; }
// Stored unchecked; a driver maps or limits the value when it builds a frame.
void DrPTZ::SetSpeed(int speed) { m_nSpeed = speed; }
int DrPTZ::ZoomSpeed() { return m_nZoomSpeed; }
void DrPTZ::SetZoomSpeed(int speed) { m_nZoomSpeed = speed; }
PTZ_INFO128& DrPTZ::Info() { return m_info; }
// Replaces the whole record, port, address and protocol together. Call it outside a bracket,
// because End looks the port up again and would unlock the new port instead of the one Begin
// locked.
void DrPTZ::SetInfo(PTZ_INFO128& info) { std::memcpy(&m_info, &info, sizeof m_info); }
void DrPTZ::SetCtrlOn(bool on) { m_bCtrlOn = on; }
bool DrPTZ::IsCtrlOn() const { return m_bCtrlOn; }
void DrPTZ::SetLastCmd(int cmd) { m_nLastCmd = cmd; }
// The flag stays up until Cancel(false). While it is up, a transfer of one or more bytes returns
// false without touching the line.
void DrPTZ::Cancel(bool cancel) { DrWriteFlag(&m_bCancel, cancel); }
bool DrPTZ::Cancelled() const { return DrReadFlag(&m_bCancel); }
void DrPTZ::Pause(unsigned ms) { DrClock::Current().Sleep(ms); }

// The pointer must really be a DrCommMan, since the cast from void* checks nothing. The manager is
// set for the class as a whole, not for one object.
void DrPTZ::SetCommMan(void* manager) { DrCommMan::SetCurrent(static_cast<DrCommMan*>(manager)); }

// ---- the serial bracket and transfers ----------------------------------------------

void DrPTZ::Begin() {
  // Only the outermost Begin takes the port's lock; nested ones just raise the depth. A driver can
  // therefore wrap several framed sends in one bracket and keep other objects off the line until
  // the last End.
  if (m_nBegin == 0) {
    if (DrComm* port = PortOf(m_info)) port->Lock().Lock();
  }
  ++m_nBegin;
}

void DrPTZ::End() {
  // An End without a Begin is ignored, so the depth cannot fall below zero.
  if (m_nBegin <= 0) return;
  if (--m_nBegin == 0) {
    // Keeps the line quiet between this object's last frame and another
    // object's first.
    Pause(10);
    // Unlocked after the pause, so the quiet time still belongs to this object. Nested Ends do not
    // reach this point and add no delay.
    if (DrComm* port = PortOf(m_info)) port->Lock().Unlock();
  }
}

namespace {
// What every send and receive sets first; calls `changed` when the port's
// baud index moved since the previous transfer.
template <class F>
void Prepare(DrComm& port, int& lastBaud, F changed) {
  port.SetTransmitMode(1);
  const int baud = port.Settings().baud;
  // A stored index of 0 means that no transfer was made yet, so the first one reports no change.
  // Going from index 3 to 5 calls once, and later transfers at 5 do not call again.
  if (lastBaud != 0 && lastBaud != baud) changed();
  lastBaud = baud;
}
}  // namespace

bool DrPTZ::Send(char* data, int n) {
  DrComm* port = PortOf(m_info);
  // Without a port nothing is sent, and the cause is not told apart from a timeout.
  if (!port) return false;
  port->SetReadTimeout(1000);
  Prepare(*port, m_nLastBaud, [this] { OnBaudRateChanged(); });
  // A write may take only part of the data, so the loop goes on with the rest: if 4 of 7 bytes
  // went out, the next write gets 3. The cancel flag is tested between writes, not during one.
  while (n > 0 && !Cancelled()) {
    const unsigned done = port->Write(data, static_cast<unsigned>(n));
    // Zero bytes written ends the send as failed instead of trying forever.
    if (done == 0) return false;
    data += done;
    n -= static_cast<int>(done);
  }
  // True only when the last byte went out; a cancel that comes after it no longer matters. A
  // length of 0 succeeds at once.
  return n == 0;
}

bool DrPTZ::SendForHalfDuplex(char* data, int n) {
  DrComm* port = PortOf(m_info);
  if (!port) return false;
  // The overlapped calls have their own timeout setup, which ReceiveForHalfDuplex relies on for
  // the answer.
  port->SetTimeoutsOverlapped(1000);
  Prepare(*port, m_nLastBaud, [this] { OnBaudRateChanged(); });
  while (n > 0 && !Cancelled()) {
    const unsigned done = port->WriteOverlapped(data, static_cast<unsigned>(n));
    if (done == 0) return false;
    data += done;
    n -= static_cast<int>(done);
  }
  return n == 0;
}

bool DrPTZ::ReceiveWithin(char* buffer, int n, int ms) {
  DrComm* port = PortOf(m_info);
  if (!port) return false;
  // The timeout is set once and not counted down in the loop, so an answer arriving in pieces can
  // take longer than ms in total.
  port->SetReadTimeout(ms);
  Prepare(*port, m_nLastBaud, [this] { OnBaudRateChanged(); });
  while (n > 0 && !Cancelled()) {
    const unsigned done = port->Read(buffer, static_cast<unsigned>(n));
    // On failure the bytes read so far stay in the buffer, and the caller is not told how many
    // there are.
    if (done == 0) return false;
    buffer += done;
    n -= static_cast<int>(done);
  }
  return n == 0;
}

bool DrPTZ::Receive(char* buffer, int n) { return ReceiveWithin(buffer, n, 1000); }

bool DrPTZ::TimeReceive(char* buffer, int n, int ms) { return ReceiveWithin(buffer, n, ms); }

// Sets no timeout and does not look at the baud index, so it works with what the port was given
// before. Call it after SendForHalfDuplex, which does both.
bool DrPTZ::ReceiveForHalfDuplex(unsigned char* buffer, int n) {
  DrComm* port = PortOf(m_info);
  if (!port) return false;
  while (n > 0 && !Cancelled()) {
    const unsigned done = port->ReadOverlapped(reinterpret_cast<char*>(buffer), static_cast<unsigned>(n));
    if (done == 0) return false;
    buffer += done;
    n -= static_cast<int>(done);
  }
  return n == 0;
}

void DrPTZ::Clear() {
  if (DrComm* port = PortOf(m_info)) port->Recover();
}

// ---- capability answers and empty defaults -------------------------------------------

void DrPTZ::Initialize() {}
// The base answers describe a plain camera. A driver that implements an optional operation
// overrides its Has function too, as the base keeps the two independent.
bool DrPTZ::NeedToInitialize() { return false; }
int DrPTZ::NumPreset() { return 16; }
// With 0 here and in NumSensor, the ApplyAll loops do nothing until a driver gives a count.
int DrPTZ::NumPresetSequence() { return 0; }
int DrPTZ::NumSensor() { return 0; }
bool DrPTZ::HasAutoPan() { return false; }
bool DrPTZ::HasMultiScan() { return false; }
bool DrPTZ::IsSpeedAdjustable() { return false; }
bool DrPTZ::HasMoveToOrigin() { return false; }
bool DrPTZ::HasEscKey() { return false; }
bool DrPTZ::HasCtrlKey() { return false; }
bool DrPTZ::HasCameraOnOff() { return false; }
bool DrPTZ::HasPumpOnOff() { return false; }
bool DrPTZ::HasWiperOnOff() { return false; }
bool DrPTZ::HasLightOnOff() { return false; }
bool DrPTZ::HasAuxOnOff() { return false; }
bool DrPTZ::HasScanOnOff() { return false; }
bool DrPTZ::HasPatternOnOff() { return false; }
bool DrPTZ::HasTourOnOff() { return false; }
bool DrPTZ::HasMenuOnOff() { return false; }
bool DrPTZ::HasMenuEnter() { return false; }
bool DrPTZ::NeedMenuCommandWhenMenuOn() { return false; }
bool DrPTZ::HasSensorAssociation() { return false; }
bool DrPTZ::HasPresetDelete() { return false; }
bool DrPTZ::IsFixedNumPresetSequence() { return false; }
bool DrPTZ::IsPresetDwellIndependant() { return true; }
bool DrPTZ::CanSensorHasNoPreset() { return true; }
unsigned long DrPTZ::MaxDwell() { return 60000; }
unsigned long DrPTZ::CommandRepeatTime() { return 0; }
void DrPTZ::setRepeatTime() {}
void DrPTZ::DelPreset(int) {}
void DrPTZ::OnNumberKey(int) {}
void DrPTZ::MenuUp() {}
void DrPTZ::MenuRight() {}
void DrPTZ::MenuDown() {}
void DrPTZ::MenuLeft() {}
void DrPTZ::MenuEnter() {}
void DrPTZ::MenuOn() {}
void DrPTZ::MenuOff() {}
void DrPTZ::MenuEsc() {}
void DrPTZ::SpecialMenuEnter() {}
void DrPTZ::MenuReturn() {}
void DrPTZ::CameraAllReset() {}
void DrPTZ::MoveToOrigin() {}
// The numbered form drops its number and calls the plain one, so a driver that overrides only the
// plain form serves both; the scan forms work the same way.
void DrPTZ::StartAutoPan(int) { StartAutoPan(); }
void DrPTZ::StartAutoPan() {}
void DrPTZ::StopAutoPan(int) { StopAutoPan(); }
void DrPTZ::StopAutoPan() {}
void DrPTZ::StartSensorAssociation() {}
void DrPTZ::StopSensorAssociation() {}
void DrPTZ::StartScan(int) { StartScan(); }
void DrPTZ::StartScan() {}
void DrPTZ::StopScan(int) { StopScan(); }
void DrPTZ::StopScan() {}
void DrPTZ::StartTour(int) {}
void DrPTZ::StopTour(int) {}
void DrPTZ::StartPattern(int) {}
void DrPTZ::StopPattern(int) {}
void DrPTZ::TourMenu() {}
void DrPTZ::PresetMenu() {}
void DrPTZ::PatternMenu() {}
void DrPTZ::ScanMenu() {}
void DrPTZ::TurnOnCamera() {}
void DrPTZ::TurnOnLight() {}
void DrPTZ::TurnOnPump() {}
void DrPTZ::TurnOnWiper() {}
void DrPTZ::TurnOnAux() {}
void DrPTZ::TurnOffCamera() {}
void DrPTZ::TurnOffLight() {}
void DrPTZ::TurnOffPump() {}
void DrPTZ::TurnOffWiper() {}
void DrPTZ::TurnOffAux() {}
void DrPTZ::TurnOnAlarmOut(int) {}
void DrPTZ::TurnOffAlarmOut(int) {}
void DrPTZ::SelfTestMode() {}
void DrPTZ::TurnOnAux2() {}
void DrPTZ::TurnOffAux2() {}
void DrPTZ::ResetAlarm() {}
int DrPTZ::GetPtzId() { return -1; }
void DrPTZ::SetPtzId(int, int) {}
void DrPTZ::setPtzTitle(char*) {}
void DrPTZ::onOffOSD(bool, int) {}
void DrPTZ::ApplyPresetSequence(int) {}
void DrPTZ::ApplySensorAssociation(int) {}
bool DrPTZ::ReadSensor() { return false; }
// The status starts at 0, so a camera counts as working until something stores a negative value.
bool DrPTZ::IsOK() { return m_nStatus >= 0; }
void DrPTZ::Reset(bool*) {}
void DrPTZ::CheckRX() {}
void DrPTZ::CheckVersion() {}
void DrPTZ::OnBaudRateChanged() {}
bool DrPTZ::IsLilin() { return false; }
bool DrPTZ::IsPresetStatus() { return false; }
int DrPTZ::GetPresetNumber() { return -1; }
int DrPTZ::getNextPresetNumber() { return 0; }

// ---- preset-sequence skeleton ----------------------------------------------------------

void DrPTZ::StartPresetSequence(int) {
  // Only resets the state; moving to the presets is left to the driver. Index -1 means that no
  // step was reached yet.
  m_bSeqStarted = true;
  m_nSeqIndex = -1;
}
void DrPTZ::StopPresetSequence() { m_bSeqStarted = false; }
bool DrPTZ::isPresetSequenceStarted() { return m_bSeqStarted; }
// Before the first step this is true whatever the dwell, so the sequence starts without waiting.
// After that the dwell has to run out: 3000 with waits of 500 takes six calls of
// presetSquenceWait.
bool DrPTZ::presetHasReachedDwellTime() { return m_nSeqIndex == -1 || m_nDwell <= 0; }
void DrPTZ::presetSquenceWait(int ms) {
  // The time asked for is subtracted, not the time measured. A negative ms would turn into a huge
  // unsigned wait.
  Pause(static_cast<unsigned>(ms));
  m_nDwell -= ms;
}

void DrPTZ::ApplyAllPresetSequence() {
  for (int i = 0; i < NumPresetSequence(); ++i) ApplyPresetSequence(i);
}
void DrPTZ::ApplyAllSensorAssociation() {
  for (int i = 0; i < NumSensor(); ++i) ApplySensorAssociation(i);
}

// ---- pulse forms -------------------------------------------------------------------------

void DrPTZ::ZoomIn(bool pulse) {
  // The base form sends nothing, so a driver calls it after its own start frame. Without a pulse
  // the zoom keeps running until a stop is sent; with one, the call blocks for the pulse time and
  // ZoomStop reaches the driver's override.
  if (!pulse) return;
  Pause(m_nZoomPulse);
  ZoomStop();
}
void DrPTZ::ZoomOut(bool pulse) {
  if (!pulse) return;
  Pause(m_nZoomPulse);
  ZoomStop();
}
void DrPTZ::FocusFar(bool pulse) {
  if (!pulse) return;
  // Focus has its own pulse time, so a driver can make it shorter than zoom, as fine focusing
  // needs small steps.
  Pause(m_nFocusPulse);
  FocusStop();
}
void DrPTZ::FocusNear(bool pulse) {
  if (!pulse) return;
  Pause(m_nFocusPulse);
  FocusStop();
}
void DrPTZ::IrisOpen(bool pulse) {
  if (!pulse) return;
  Pause(m_nIrisPulse);
  // A driver whose IrisStop is empty only gets the wait here.
  IrisStop();
}
void DrPTZ::IrisClose(bool pulse) {
  if (!pulse) return;
  Pause(m_nIrisPulse);
  IrisStop();
}

#define DRPTZ_MOVE_PULSE(name)   \
  void DrPTZ::name(bool pulse) { \
    if (!pulse) return;          \
    Pause(m_nMovePulse);         \
    Stop();                      \
  }
// The eight moves share one pulse time and end with the general Stop, which drivers override.
DRPTZ_MOVE_PULSE(MoveToN)
DRPTZ_MOVE_PULSE(MoveToNE)
DRPTZ_MOVE_PULSE(MoveToE)
DRPTZ_MOVE_PULSE(MoveToSE)
DRPTZ_MOVE_PULSE(MoveToS)
DRPTZ_MOVE_PULSE(MoveToSW)
DRPTZ_MOVE_PULSE(MoveToW)
DRPTZ_MOVE_PULSE(MoveToNW)
#undef DRPTZ_MOVE_PULSE

// ---- speed forms ---------------------------------------------------------------------------

void DrPTZ::SpeedStep(int speed, bool pulse, void (DrPTZ::*plain)(bool)) {
  // Speed -1 means that the caller gave none, and the current speed is used.
  if (speed == -1) {
    (this->*plain)(pulse);
    return;
  }
  // Drivers read Speed while they build a frame, so the wanted speed has to be in m_nSpeed during
  // the call. A pulse's wait and stop also run before the old value returns. The member pointer
  // calls virtually and so reaches the driver's override.
  const int saved = m_nSpeed;
  m_nSpeed = speed;
  (this->*plain)(pulse);
  m_nSpeed = saved;
}

// The ELMO camera family moves down at speed 10 and does not repeat a
// downward move that is already running. False: do nothing.
bool DrPTZ::ElmoRule(int code, int& speed) {
  if (speed == -1 || !IsElmo(m_info.protocol)) return true;
  // ExecuteCommand stores the last command after running it, so this still sees the one before.
  // Down after down is dropped, while down-right after down passes, as does down after a stop.
  if (m_nLastCmd == code) return false;
  speed = 10;
  return true;
}

void DrPTZ::SpeedyZoomIn(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::ZoomIn); }
void DrPTZ::SpeedyZoomOut(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::ZoomOut); }
void DrPTZ::SpeedyFocusFar(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::FocusFar); }
void DrPTZ::SpeedyFocusNear(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::FocusNear); }
void DrPTZ::SpeedyIrisOpen(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::IrisOpen); }
void DrPTZ::SpeedyIrisClose(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::IrisClose); }
void DrPTZ::SpeedyMoveToN(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::MoveToN); }
void DrPTZ::SpeedyMoveToNE(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::MoveToNE); }
void DrPTZ::SpeedyMoveToE(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::MoveToE); }
void DrPTZ::SpeedyMoveToSE(int speed, bool pulse) {
  // ElmoRule takes the speed by reference, so SpeedStep may get 10 instead of the caller's value.
  if (ElmoRule(ptz::CMD_SPEEDY_MOVE_SE, speed)) SpeedStep(speed, pulse, &DrPTZ::MoveToSE);
}
void DrPTZ::SpeedyMoveToS(int speed, bool pulse) {
  if (ElmoRule(ptz::CMD_SPEEDY_MOVE_S, speed)) SpeedStep(speed, pulse, &DrPTZ::MoveToS);
}
void DrPTZ::SpeedyMoveToSW(int speed, bool pulse) {
  if (ElmoRule(ptz::CMD_SPEEDY_MOVE_SW, speed)) SpeedStep(speed, pulse, &DrPTZ::MoveToSW);
}
void DrPTZ::SpeedyMoveToW(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::MoveToW); }
void DrPTZ::SpeedyMoveToNW(int speed, bool pulse) { SpeedStep(speed, pulse, &DrPTZ::MoveToNW); }

// ---- move-with-zoom forms ---------------------------------------------------------------------

#define DRPTZ_MOVE_ZOOM(dir)                                                  \
  void DrPTZ::MoveTo##dir##Zoom(bool pulse, bool, int) {                      \
    if (!m_bMoveZoom) {                                                       \
      MoveTo##dir(pulse);                                                     \
      return;                                                                 \
    }                                                                         \
    if (!pulse) return;                                                       \
    Pause(m_nMovePulse);                                                      \
    Stop();                                                                   \
  }                                                                           \
  void DrPTZ::SpeedyMoveTo##dir##Zoom(int speed, bool pulse, bool zoomIn, int zoom) { \
    if (!m_bMoveZoom) {                                                       \
      SpeedyMoveTo##dir(speed, pulse);                                        \
      return;                                                                 \
    }                                                                         \
    if (speed == -1) {                                                        \
      MoveTo##dir##Zoom(pulse, zoomIn, zoom);                                 \
      return;                                                                 \
    }                                                                         \
    const int saved = m_nSpeed;                                               \
    m_nSpeed = speed;                                                         \
    MoveTo##dir##Zoom(pulse, zoomIn, zoom);                                   \
    m_nSpeed = saved;                                                         \
  }
// With m_bMoveZoom false the zoom arguments are dropped and the ordinary move runs, including the
// ELMO rule in the speed form. With it true the base only does the pulse's wait and stop, so the
// driver must have sent the combined move itself. The speed form then swaps m_nSpeed around the
// call as SpeedStep does, without the ELMO rule.
DRPTZ_MOVE_ZOOM(N)
DRPTZ_MOVE_ZOOM(NE)
DRPTZ_MOVE_ZOOM(E)
DRPTZ_MOVE_ZOOM(SE)
DRPTZ_MOVE_ZOOM(S)
DRPTZ_MOVE_ZOOM(SW)
DRPTZ_MOVE_ZOOM(W)
DRPTZ_MOVE_ZOOM(NW)
#undef DRPTZ_MOVE_ZOOM

// ---- numeric command dispatch --------------------------------------------------------------

void DrPTZ::ExecuteCommand(PTZ_COMMAND& command) {
  // The record carries two parameters; -1 fills the other two places, the same value the speed
  // forms read as not given.
  ExecuteCommand(command.command, command.param1, command.param2, -1, -1);
}

void DrPTZ::ExecuteCommand(int cmd, int p1) { ExecuteCommand(cmd, p1, -1, -1, -1); }

void DrPTZ::ExecuteCommand(int cmd, int p1, int p2, int p3, int p4) {
  // The maker's receiver keeps a speed move running by itself: the same
  // speed command again is not sent.
  if (m_info.protocol == 0 && cmd >= ptz::CMD_SPEEDY_ZOOM_IN && cmd <= ptz::CMD_SPEEDY_MOVE_NW && cmd == m_nLastCmd)
    return;
  switch (cmd) {
    // The codes the base class runs otherwise than a channel, or not at all.
    case ptz::CMD_START_AUTO_PAN: StartAutoPan(); break;
    case ptz::CMD_STOP_AUTO_PAN: StopAutoPan(); break;
    // Any nonzero value turns it on, -1 included.
    case ptz::CMD_SET_CTRL_ON: m_bCtrlOn = p1 != 0; break;
    case ptz::CMD_DEL_PRESET: break;
    default:
      // A code without a row is ignored, but it is still stored as the last command below.
      if (const ptz::CommandRow* row = ptz::FindCommand(ptz::Runner::base, cmd)) row->run(*this, {p1, p2, p3, p4});
      break;
  }
  // Stored after the run because ElmoRule compares with the previous command. Any different code
  // in between, such as a stop, therefore lets the same move through again. Operations called
  // directly do not change it.
  m_nLastCmd = cmd;
}
