// ELMO PTC camera drivers.
#include "drivers/elmo_ptc.h"

#include "drivers/frame_sum.h"

namespace {
// The first data byte of an 18 (move) command: the axis and its direction.
constexpr std::uint8_t kRight = 0x00, kLeft = 0x01, kUp = 0x02, kDown = 0x03;
}  // namespace

// The derived models add no constructor of their own, so these pulse values and the closed menu
// hold for them too.
DrPTZ_ELMO_PTC200C::DrPTZ_ELMO_PTC200C() : menuMode(false) {
  m_nZoomPulse = 200;
  m_nFocusPulse = 200;
  m_nIrisPulse = 200;
}

// Virtual, so the moves, presets and menu keys written in this class go out in the PTC-250C's
// format on that model and on those derived from it.
void DrPTZ_ELMO_PTC200C::SendCommand(std::uint8_t command, std::uint8_t data1, std::uint8_t data2) {
  const std::uint8_t a = static_cast<std::uint8_t>(ID());
  auto high = [](std::uint8_t v) { return static_cast<char>(0x80 | (v >> 4)); };
  auto low = [](std::uint8_t v) { return static_cast<char>(0x80 | (v & 0x0F)); };
  // Address and data bytes travel as two bytes each, high half first: 12 hex becomes 81 82. The
  // set top bit keeps them from ever equaling the closing 0D. The command byte goes whole.
  char frame[9] = {high(a), low(a), 0x00, static_cast<char>(command), high(data1), low(data1), high(data2), low(data2),
                   0x0D};
  Begin();
  Send(frame, sizeof frame);
  End();
  Pause(100);
}

// Tests the menu itself, so callers need not. It is not virtual: the PTC-1000 reaches its own
// restore by overriding the methods that call this one.
void DrPTZ_ELMO_PTC200C::RestoreAuto() {
  if (menuMode) return;
  SendCommand(0x26, 0x00, 0x00);
  SendCommand(0x23, 0x04, 0x00);
}

void DrPTZ_ELMO_PTC200C::StartMove(ptz::Heading h, std::uint8_t s) {
  // A diagonal has both parts nonzero. It is refused in the menu before a key is sent, as it would
  // otherwise press two arrow keys.
  const bool straight = h.pan == 0 || h.tilt == 0;
  if (menuMode) {
    if (!straight) return;
    if (h.North()) MenuUp();
    if (h.South()) MenuDown();
    if (h.East()) MenuRight();
    if (h.West()) MenuLeft();
    return;
  }
  if (h.East()) SendCommand(0x18, kRight, s);
  if (h.West()) SendCommand(0x18, kLeft, s);
  if (h.North()) SendCommand(0x18, kUp, s);
  if (h.South()) SendCommand(0x18, kDown, s);
}

// The half is rounded down: speed 9 sends 4 and speed 1 sends 0.
PTZ_HEADING_MOVES(DrPTZ_ELMO_PTC200C, StartHalfSpeedMove)

void DrPTZ_ELMO_PTC200C::Stop() {
  // In the menu a stop presses enter instead, and no stop frame goes out.
  if (menuMode) {
    MenuEnter();
    return;
  }
  SendCommand(0x13, 0x00, 0x00);
  SendCommand(0x14, 0x00, 0x00);
  RestoreAuto();
}

void DrPTZ_ELMO_PTC200C::StorePreset(int n, int limit) {
  // The limits passed in, 6, 16 and 255, fit a byte, so the cast below loses nothing.
  if (menuMode || n < 0 || n > limit) return;
  SendCommand(0x1D, 0x00, static_cast<std::uint8_t>(n));
}

// Returns whether the recall was sent, so that the caller restores the automatic modes only after
// a real recall.
bool DrPTZ_ELMO_PTC200C::RecallPreset(int n, int limit) {
  if (menuMode || n < 0 || n > limit) return false;
  SendCommand(0x11, 0x03, static_cast<std::uint8_t>(n));
  return true;
}

void DrPTZ_ELMO_PTC200C::GotoPreset(int n) {
  if (RecallPreset(n, 6)) RestoreAuto();
}

void DrPTZ_ELMO_PTC200C::ZoomIn(bool pulse) {
  if (!menuMode) SendCommand(0x24, 0x01, 0x00);
  // Runs in the menu as well, so the base class gets the pulse flag even when no zoom frame was
  // sent.
  DrPTZ::ZoomIn(pulse);
}

// In the menu the zoom-out key confirms.
void DrPTZ_ELMO_PTC200C::ZoomOut(bool pulse) {
  if (menuMode)
    MenuEnter();
  else
    SendCommand(0x24, 0x00, 0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_ELMO_PTC200C::ZoomStop() {
  if (menuMode) return;
  SendCommand(0x24, 0x04, 0x00);
  RestoreAuto();
}

void DrPTZ_ELMO_PTC200C::FocusFar(bool pulse) {
  if (!menuMode) SendCommand(0x25, 0x01, 0x01);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_ELMO_PTC200C::FocusNear(bool pulse) {
  if (!menuMode) SendCommand(0x25, 0x00, 0x01);
  DrPTZ::FocusNear(pulse);
}

// No RestoreAuto here, unlike ZoomStop: returning to automatic focus would undo the focus just set
// by hand. IrisStop leaves it out for the same reason.
void DrPTZ_ELMO_PTC200C::FocusStop() {
  if (!menuMode) SendCommand(0x25, 0x04, 0x00);
}

void DrPTZ_ELMO_PTC200C::IrisOpen(bool pulse) {
  if (!menuMode) SendCommand(0x23, 0x02, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_ELMO_PTC200C::IrisClose(bool pulse) {
  if (!menuMode) SendCommand(0x23, 0x03, 0x00);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_ELMO_PTC200C::IrisStop() {
  if (!menuMode) SendCommand(0x23, 0x05, 0x00);
}

// The key is sent even when menuMode is already true, so a second call sends it again.
void DrPTZ_ELMO_PTC200C::MenuOn() {
  SendCommand(0x28, 0x04, 0x00);
  menuMode = true;
}

void DrPTZ_ELMO_PTC200C::MenuOff() {
  SendCommand(0x28, 0x04, 0x00);
  menuMode = false;
}

// SendCommand does not look at menuMode, so both keys go out whether the menu is being opened or
// closed.
void DrPTZ_ELMO_PTC200C::ConfirmedMenuKey(bool open) {
  SendCommand(0x28, 0x04, 0x00);
  SendCommand(0x28, 0xFF, 0x00);
  menuMode = open;
}

void DrPTZ_ELMO_PTC200C::SpeedZoom(std::uint8_t direction) {
  // Speed 8 sends 2, and speeds below 4 send 0. The direction frame then starts the zoom.
  SendCommand(0x24, 0x03, static_cast<std::uint8_t>(Speed() / 4));
  SendCommand(0x24, direction, 0x00);
}

// ---- PTC-250C: plain frames with an XOR check, lens speeds ----------------

void DrPTZ_ELMO_PTC250C::SendCommand(std::uint8_t command, std::uint8_t data1, std::uint8_t data2) {
  m_frame[0] = static_cast<std::uint8_t>(ID());
  m_frame[1] = 0x00;
  m_frame[2] = command;
  m_frame[3] = data1;
  m_frame[4] = data2;
  // Must follow the other five assignments, which it covers: a zoom-in for address 1 is 01 00 24
  // 01 00 with check 24.
  m_frame[5] = ptz::ByteXor(m_frame, 5);
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
  Pause(100);
}

void DrPTZ_ELMO_PTC250C::ZoomIn(bool pulse) {
  if (!menuMode) SpeedZoom(0x01);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_ELMO_PTC250C::ZoomOut(bool pulse) {
  if (menuMode)
    MenuEnter();
  else
    SpeedZoom(0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_ELMO_PTC250C::FocusFar(bool pulse) {
  // Speeds 0 to 7 send 0, and 8 to 15 send 1.
  if (!menuMode) SendCommand(0x25, 0x01, static_cast<std::uint8_t>(Speed() / 8));
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_ELMO_PTC250C::FocusNear(bool pulse) {
  if (!menuMode) SendCommand(0x25, 0x00, static_cast<std::uint8_t>(Speed() / 8));
  DrPTZ::FocusNear(pulse);
}

// ---- PTC-400C: more presets, home position ---------------------------------

void DrPTZ_ELMO_PTC400C::GotoPreset(int n) {
  if (RecallPreset(n, 16)) RestoreAuto();
}

void DrPTZ_ELMO_PTC400C::MoveToOrigin() {
  if (!menuMode) SendCommand(0x49, 0x02, 0x00);
}

// ---- PTC-1000: full-speed moves, auto pan, its own restore ----------------

PTZ_HEADING_MOVES(DrPTZ_ELMO_PTC1000, StartFullSpeedMove)

void DrPTZ_ELMO_PTC1000::RestoreAutoEx() {
  if (menuMode) return;
  SendCommand(0x26, 0x03, 0x00);
  SendCommand(0x23, 0x04, 0x00);
}

// In the menu the stop confirms first and still stops the head.
void DrPTZ_ELMO_PTC1000::Stop() {
  // With the menu open this makes three frames, since RestoreAutoEx then sends nothing; with it
  // closed there are four.
  if (menuMode) MenuEnter();
  SendCommand(0x13, 0x00, 0x00);
  SendCommand(0x14, 0x00, 0x00);
  RestoreAutoEx();
}

void DrPTZ_ELMO_PTC1000::ZoomStop() {
  if (menuMode) return;
  SendCommand(0x24, 0x04, 0x00);
  RestoreAutoEx();
}

void DrPTZ_ELMO_PTC1000::FocusFar(bool pulse) {
  if (!menuMode) SendCommand(0x25, 0x06, static_cast<std::uint8_t>(Speed() / 8));
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_ELMO_PTC1000::FocusNear(bool pulse) {
  if (!menuMode) SendCommand(0x25, 0x05, static_cast<std::uint8_t>(Speed() / 8));
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_ELMO_PTC1000::GotoPreset(int n) {
  // 255 is the largest number the data byte can hold; 256 is refused rather than wrapped to 0.
  if (RecallPreset(n, 255)) RestoreAutoEx();
}
