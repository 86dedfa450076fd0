// Canon VC-C4 and VC-C50i drivers.
#include "drivers/canon_vc.h"

// speed_sent is the Speed the camera is taken to have already. With -1, as the VC-C4 passes, the
// first straight pan or tilt normally sends its speed; the VC-C50i passes 7 and sends that value
// itself in Initialize.
DrPTZ_CanonVC::DrPTZ_CanonVC(bool c50i, int speed_sent, signed char iris_top)
    : m_c50i(c50i),
      m_irisLevel(16),
      m_moving(false),
      m_panSpeedSent(speed_sent),
      m_tiltSpeedSent(speed_sent),
      m_irisTop(iris_top) {}

DrPTZ_CanonVC::~DrPTZ_CanonVC() = default;

// The buffer limits count to 3: five header bytes, three hex digits and the closing EF make 9.
// Digits travel as characters, and the mask here lets callers pass unmasked shifts. With count 0
// the nibbles pointer is not read, so it may be null.
void DrPTZ_CanonVC::SendFrame(int device, int command, const int* nibbles, int count) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  unsigned char frame[9];
  frame[0] = 0xFF;
  frame[1] = 0x30;
  frame[2] = static_cast<unsigned char>(device + 0x30);
  frame[3] = static_cast<unsigned char>(command >> 8);
  frame[4] = static_cast<unsigned char>(command & 0xFF);
  for (int i = 0; i < count; ++i) frame[5 + i] = static_cast<unsigned char>(kHex[nibbles[i] & 0xF]);
  frame[5 + count] = 0xEF;
  Begin();
  Send(reinterpret_cast<char*>(frame), count + 6);
  End();
}

void DrPTZ_CanonVC::SendDigit(int command, int digit) {
  // For an ID above 9 the frame is dropped without a sign to the caller.
  if (ID() <= 9) SendFrame(ID(), command, &digit, 1);
}

void DrPTZ_CanonVC::SendValue(int command, int v) {
  Announce();
  // Twelve bits go out, highest digit first: 0x1F4 becomes the characters 1, F, 4.
  const int nibbles[] = {v >> 8, v >> 4, v};
  SendFrame(ID(), command, nibbles, 3);
}

void DrPTZ_CanonVC::SendIrisLevel(int level) {
  Announce();
  // A leading 9 marks the value as a level; level 16 becomes 9, 1, 0.
  const int nibbles[] = {9, level >> 4, level};
  SendFrame(ID(), kIris, nibbles, 3);
}

void DrPTZ_CanonVC::Move(int command, int digit) {
  // Only one motion runs at a time. The flag is cleared by Stop, ZoomStop or FocusStop, and until
  // then further starts send nothing.
  if (m_moving) return;
  m_moving = true;
  Announce();
  SendDigit(kBracket, 0);
  if (command == kPanTilt) {
    // A speed frame is sent only when Speed has changed since the last one for that axis. Going
    // from 7 to 9 and then east sends one pan speed; a second move east at 9 sends none, while the
    // first move north still sends the tilt speed.
    if ((digit == 1 || digit == 2) && m_panSpeedSent != Speed()) {
      m_panSpeedSent = Speed();
      SendValue(kPanSpeed, PanSpeedValue(Speed()));
    } else if ((digit == 3 || digit == 4) && m_tiltSpeedSent != Speed()) {
      m_tiltSpeedSent = Speed();
      SendValue(kTiltSpeed, TiltSpeedValue(Speed()));
    }
  }
  SendDigit(command, digit);
  // The VC-C4 closes the group at once. On the VC-C50i it stays open here and is closed by a later
  // frame, such as the one from a stop.
  if (!m_c50i) SendDigit(kBracket, 1);
}

// Returns false when a motion is already running, and the callers then skip the base body along
// with its pulse. The two axes are started by separate frames, pan first.
bool DrPTZ_CanonVC::MoveDiagonal(int pan, int tilt) {
  if (m_moving) return false;
  m_moving = true;
  Announce();
  if (!m_c50i) SendDigit(kBracket, 0);
  SendDigit(kPanTilt, pan);
  SendDigit(kPanTilt, tilt);
  if (!m_c50i) SendDigit(kBracket, 1);
  return true;
}

// Pan/tilt digits: 1 east, 2 west, 3 north, 4 south.
void DrPTZ_CanonVC::MoveToE(bool pulse) {
  Move(kPanTilt, 1);
  DrPTZ::MoveToE(pulse);
}

void DrPTZ_CanonVC::MoveToW(bool pulse) {
  Move(kPanTilt, 2);
  DrPTZ::MoveToW(pulse);
}

void DrPTZ_CanonVC::MoveToN(bool pulse) {
  Move(kPanTilt, 3);
  DrPTZ::MoveToN(pulse);
}

void DrPTZ_CanonVC::MoveToS(bool pulse) {
  Move(kPanTilt, 4);
  DrPTZ::MoveToS(pulse);
}

void DrPTZ_CanonVC::MoveToNE(bool pulse) {
  if (MoveDiagonal(1, 3)) DrPTZ::MoveToNE(pulse);
}

void DrPTZ_CanonVC::MoveToNW(bool pulse) {
  if (MoveDiagonal(2, 3)) DrPTZ::MoveToNW(pulse);
}

void DrPTZ_CanonVC::MoveToSE(bool pulse) {
  if (MoveDiagonal(1, 4)) DrPTZ::MoveToSE(pulse);
}

void DrPTZ_CanonVC::MoveToSW(bool pulse) {
  if (MoveDiagonal(2, 4)) DrPTZ::MoveToSW(pulse);
}

// Halts pan, tilt, focus and iris, and forgets the iris steps.
void DrPTZ_CanonVC::Stop() {
  Announce();
  SendDigit(kBracket, 0);
  SendDigit(kPanTilt, 0);
  SendDigit(kFocus, 0);
  SendDigit(kIris, 2);
  SendDigit(kBracket, 1);
  // Releases the gate in Move and MoveDiagonal, so the next start is accepted.
  m_moving = false;
  m_irisLevel = 16;
}

// Zoom digits: 0 stop, 1 out (wide), 2 in (tele).
void DrPTZ_CanonVC::ZoomIn(bool pulse) {
  Move(kZoom, 2);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_CanonVC::ZoomOut(bool pulse) {
  Move(kZoom, 1);
  DrPTZ::ZoomOut(pulse);
}

// Ends the zoom only, but clears the same flag that pan, tilt and focus use.
void DrPTZ_CanonVC::ZoomStop() {
  Announce();
  SendDigit(kBracket, 0);
  SendDigit(kZoom, 0);
  SendDigit(kBracket, 1);
  m_moving = false;
}

// Focus digits: 1 stop, 2 near, 3 far.
void DrPTZ_CanonVC::FocusFar(bool pulse) {
  Move(kFocus, 3);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_CanonVC::FocusNear(bool pulse) {
  Move(kFocus, 2);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_CanonVC::FocusStop() {
  Announce();
  SendDigit(kBracket, 0);
  SendDigit(kFocus, 1);
  SendDigit(kBracket, 1);
  m_moving = false;
}

// One iris step per call, between level 2 and the model's top.
void DrPTZ_CanonVC::IrisStep(int step) {
  Announce();
  SendDigit(kBracket, 0);
  SendDigit(kIris, 3);
  // The new level is stored before it is sent. The checks in IrisOpen and IrisClose keep it in
  // range, so it is not clamped here.
  m_irisLevel = static_cast<signed char>(m_irisLevel + step);
  SendIrisLevel(m_irisLevel);
  SendDigit(kBracket, 1);
}

void DrPTZ_CanonVC::IrisOpen(bool) {
  // The level starts at 16 and returns there on Stop. The VC-C4 has its top at 16, so opening does
  // nothing until the iris has been closed a step; the VC-C50i, with 17, can open one step.
  if (m_irisLevel < m_irisTop) IrisStep(+1);
}

void DrPTZ_CanonVC::IrisClose(bool) {
  if (m_irisLevel > 2) IrisStep(-1);
}

// The camera stores presets 1 to 9.
void DrPTZ_CanonVC::SetPreset(int n) {
  if (!PresetInRange(n)) return;
  Announce();
  SendDigit(kBracket, 0);
  // Callers count from 0, so preset 0 is stored as digit 1.
  SendDigit(kStore, n + 1);
  SendDigit(kBracket, 1);
}

// ---- VC-C4 ---------------------------------------------------------------------------------

DrPTZ_CanonVC_C4::DrPTZ_CanonVC_C4() : DrPTZ_CanonVC(false, -1, 16), m_nRepeatTime(200) { m_nSpeed = 7; }

DrPTZ_CanonVC_C4::~DrPTZ_CanonVC_C4() = default;

void DrPTZ_CanonVC_C4::Initialize() {
  SendDigitDevice0(kDevice0, 0);
  SendDigitDevice0(kDevice0, 1);
  // Gives the camera 1.4 seconds after the device 0 frames before it is addressed by its own ID.
  Pause(1400);
  SendDigit(kBracket, 1);
}

void DrPTZ_CanonVC_C4::GotoPreset(int n) {
  if (!PresetInRange(n)) return;
  SendDigit(kBracket, 0);
  SendDigit(kRecall, n + 1);
  SendDigit(kBracket, 1);
}

// ---- VC-C50i -------------------------------------------------------------------------------

DrPTZ_CanonVC_C50i::DrPTZ_CanonVC_C50i() : DrPTZ_CanonVC(true, 7, 17) {
  m_nSpeed = 7;
  m_nMovePulse = 70;
}

DrPTZ_CanonVC_C50i::~DrPTZ_CanonVC_C50i() = default;

void DrPTZ_CanonVC_C50i::Initialize() {
  SendDigitDevice0(kDevice0, 0);
  SendDigitDevice0(kDevice0, 1);
  Pause(1400);
  // Makes the camera match the speeds the constructor recorded as sent; otherwise a first move at
  // Speed 7 would skip its speed frame and run at whatever the camera had.
  SendValue(kPanSpeed, PanSpeedValue(m_panSpeedSent));
  SendValue(kTiltSpeed, TiltSpeedValue(m_tiltSpeedSent));
  SendDigit(kBracket, 1);
}

void DrPTZ_CanonVC_C50i::IrisStop() {
  Announce();
  SendDigit(kBracket, 1);
}

// The group of a zoom start stays open until the pulse has run.
void DrPTZ_CanonVC_C50i::ZoomIn(bool pulse) {
  DrPTZ_CanonVC::ZoomIn(pulse);
  SendDigit(kBracket, 1);
}

void DrPTZ_CanonVC_C50i::ZoomOut(bool pulse) {
  DrPTZ_CanonVC::ZoomOut(pulse);
  SendDigit(kBracket, 1);
}

void DrPTZ_CanonVC_C50i::GotoPreset(int n) {
  if (!PresetInRange(n)) return;
  // Kept so that the speeds set to 15 for the travel can be put back afterwards.
  const int speed = Speed();
  SendValue(kPanSpeed, PanSpeedValue(15));
  SendValue(kTiltSpeed, TiltSpeedValue(15));
  Announce();
  SendDigit(kBracket, 0);
  SendDigit(kRecall, n + 1);
  // The call blocks for five seconds so the camera can travel at full speed; the slower values
  // would otherwise reach it on the way.
  Pause(5000);
  SendValue(kPanSpeed, PanSpeedValue(speed));
  SendValue(kTiltSpeed, TiltSpeedValue(speed));
  SendDigit(kBracket, 1);
}

// Wraps a single digit command in its own opening and closing bracket frames.
void DrPTZ_CanonVC_C50i::Group(int command, int digit) {
  Announce();
  SendDigit(kBracket, 0);
  SendDigit(command, digit);
  SendDigit(kBracket, 1);
}

void DrPTZ_CanonVC_C50i::MoveToOrigin() {
  Announce();
  SendDigit(kBracket, 0);
  SendFrame(ID(), 0x57, nullptr, 0);
  // The group stays open for three seconds after the command, and the caller waits that long.
  Pause(3000);
  SendDigit(kBracket, 1);
}
