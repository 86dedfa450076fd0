// RVT Ez camera drivers.
#include "drivers/rvt_ez.h"

#include <cstring>

#include "drivers/frame_sum.h"

namespace {
// Turns camera operations into RVT Ez byte frames and reads back the menu state and the identity
// number. Most operations go through Frame, which fills m_frame, adds the check and sends it; Ask
// sends the same buffer but also reads a reply. Storing a preset and starting an auto pan, tour or
// pattern first call MenuMode to choose between a menu key and the ordinary command. That query
// overwrites m_frame, so a command has to be built after it. The identity and title frames have
// buffers of their own.
constexpr unsigned char kStart = 0xE5;
constexpr unsigned char kCheckMask = 0xA5;
// Bit 7 of a pan byte means left, of a tilt byte down.
constexpr int kReverse = 0x80;

// Bytes 0 to 2 of every frame: the start byte and the 12-bit address.
void PutAddress(unsigned char* frame, int address) {
  frame[0] = kStart;
  // The high part of the address is added to 10 hex: address 300 gives bytes 11 2C. Above 4095 the
  // sum would run past 1F and out of the 12-bit field.
  frame[1] = static_cast<unsigned char>(0x10 + address / 256);
  frame[2] = static_cast<unsigned char>(address % 256);
}
}  // namespace

// ---- DrPTZ_RVT_Ez ------------------------------------------------------------------

DrPTZ_RVT_Ez::DrPTZ_RVT_Ez() : m_bMenu(false), m_frame{}, m_idFrame{}, m_titleFrame{} {}

DrPTZ_RVT_Ez::~DrPTZ_RVT_Ez() = default;

// Speed 0 still gives 1, so a move at the lowest speed differs from the all-zero stop frame. Speed
// 1 gives 7 and speed 15 gives 63. Values must stay below 80 hex, the direction bit, which holds
// up to speed 31.
int DrPTZ_RVT_Ez::SpeedValue() {
  const int s = Speed();
  return s == 0 ? 0x01 : s * 4 + 3;
}

int DrPTZ_RVT_Ez::ZoomValue() {
  const int s = Speed();
  if (s <= 4) return 2;
  return s <= 10 ? 5 : 7;
}

void DrPTZ_RVT_Ez::BuildFrame(int address, int command, int data1, int data2) {
  PutAddress(m_frame, address);
  m_frame[3] = static_cast<unsigned char>(command);
  m_frame[4] = static_cast<unsigned char>(data1);
  m_frame[5] = static_cast<unsigned char>(data2);
}

// The check covers the bytes before it, so it has to be made after the last change to the frame.
void DrPTZ_RVT_Ez::MakeCheck(bool identity) {
  if (identity)
    m_idFrame[8] = ptz::MaskedSum(m_idFrame, 8, kCheckMask);
  else
    m_frame[6] = ptz::MaskedSum(m_frame, 6, kCheckMask);
}

void DrPTZ_RVT_Ez::SendFrame() {
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_RVT_Ez::Frame(int command, int data1, int data2) {
  BuildFrame(ID(), command, data1, data2);
  MakeCheck(false);
  SendFrame();
}

// The flag is tested first, so no query and no read time-out is spent while it is clear. The query
// also rewrites the flag: once the camera reports its menu closed, later calls stop asking until
// MenuOn sets it again.
bool DrPTZ_RVT_Ez::MenuMode() { return m_bMenu && QueryMenuState(); }

// Expects BuildFrame to have filled m_frame; only the check is added here.
void DrPTZ_RVT_Ez::Ask(char* reply, int n) {
  // Whatever the camera had queued is read and thrown away first; this
  // always waits out one read time-out.
  Begin();
  while (Receive(reply, n)) {
  }
  End();
  MakeCheck(false);
  SendFrame();
  Begin();
  Receive(reply, n);
  End();
}

bool DrPTZ_RVT_Ez::QueryStatusBit(unsigned char bit) {
  char reply[7] = {};
  BuildFrame(ID(), 0x80, 0x00, 0x00);
  Ask(reply, sizeof reply);
  // The answer is stored as well as returned, which is how MenuMode learns that the menu was
  // closed at the camera.
  m_bMenu = (static_cast<unsigned char>(reply[4]) & bit) != 0;
  return m_bMenu;
}

bool DrPTZ_RVT_Ez::QueryMenuState() { return QueryStatusBit(0x01); }

void DrPTZ_RVT_Ez::SetPreset(int n) {
  // With the menu showing, the preset number is dropped and a single menu key goes out instead.
  if (MenuMode()) {
    Frame(0xA5, 0x00, 0x00);
    return;
  }
  // Store, then confirm.
  Frame(0x83, n + 1, 0x00);
  Frame(0x82, n + 1, 0x00);
}

// Presets are numbered from 0 here and from 1 in the frame, so preset 0 is sent as 1. The menu is
// not asked.
void DrPTZ_RVT_Ez::GotoPreset(int n) { Frame(0x81, n + 1, 0x00); }

void DrPTZ_RVT_Ez::ZoomIn(bool pulse) {
  // The zoom value fills the low three bits: at speed 5 this sends 10 | 5 = 15 hex, and ZoomOut
  // sends 1D.
  Frame(0x10 | ZoomValue(), 0x00, 0x00);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_RVT_Ez::ZoomOut(bool pulse) {
  Frame(0x18 | ZoomValue(), 0x00, 0x00);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_RVT_Ez::Stop() { Frame(0x00, 0x00, 0x00); }

void DrPTZ_RVT_Ez::FocusFar(bool pulse) {
  Frame(0x04, 0x00, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_RVT_Ez::FocusNear(bool pulse) {
  Frame(0x08, 0x00, 0x00);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_RVT_Ez::IrisOpen(bool pulse) {
  Frame(0x01, 0x00, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_RVT_Ez::IrisClose(bool pulse) {
  Frame(0x02, 0x00, 0x00);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_RVT_Ez::StartMove(ptz::Heading heading) {
  const int v = SpeedValue();
  // At speed 15 the value is 3F hex, so east sends 3F and west BF. An axis the heading does not
  // use sends 0.
  auto axis = [v](bool forward, bool back) { return forward ? v : (back ? kReverse | v : 0); };
  Frame(0x00, axis(heading.East(), heading.West()), axis(heading.North(), heading.South()));
}

PTZ_HEADING_MOVES(DrPTZ_RVT_Ez, StartMove)

void DrPTZ_RVT_Ez::MenuOn() {
  m_bMenu = true;
  Frame(0xA3, 0x00, 0x00);
}

void DrPTZ_RVT_Ez::MenuOff() {
  m_bMenu = false;
  Frame(0xA1, 0x00, 0x00);
}

void DrPTZ_RVT_Ez::MenuEnter() { Frame(0xA2, 0x00, 0x00); }
// Sends the same frame as MenuOff but leaves the menu flag set, so the next MenuMode asks the
// camera whether the menu is still open.
void DrPTZ_RVT_Ez::MenuEsc() { Frame(0xA1, 0x00, 0x00); }
void DrPTZ_RVT_Ez::MoveToOrigin() { Frame(0xA0, 0x00, 0x00); }

// The camera has one auto pan, which is also its scan.
void DrPTZ_RVT_Ez::StartAutoPan(int) {
  if (MenuMode())
    Frame(0xA7, 0x00, 0x00);
  else
    Frame(0x88, 0x01, 0x00);
}

// The qualified call is not virtual: a derived class that overrides StartAutoPan does not change
// the scan.
void DrPTZ_RVT_Ez::StartScan(int n) { DrPTZ_RVT_Ez::StartAutoPan(n); }

// Every run (auto pan, scan, tour, pattern) ends with the escape key.
void DrPTZ_RVT_Ez::StopAutoPan(int) { Frame(0xA1, 0x00, 0x00); }
void DrPTZ_RVT_Ez::StopScan(int) { Frame(0xA1, 0x00, 0x00); }
void DrPTZ_RVT_Ez::StopTour(int) { Frame(0xA1, 0x00, 0x00); }
void DrPTZ_RVT_Ez::StopPattern(int) { Frame(0xA1, 0x00, 0x00); }

// Tour and pattern numbers go out as they are (presets count from one).
void DrPTZ_RVT_Ez::StartTour(int n) {
  if (MenuMode())
    Frame(0xA6, 0x00, 0x00);
  else
    Frame(0x86, n, 0x00);
}

void DrPTZ_RVT_Ez::StartPattern(int n) {
  if (MenuMode())
    Frame(0xA8, 0x00, 0x00);
  else
    Frame(0x8A, n, 0x00);
}

void DrPTZ_RVT_Ez::ResetAlarm() { Frame(0xAE, 0x34, 0x64); }

void DrPTZ_RVT_Ez::onOffOSD(bool on, int item) { Frame(on ? 0x8C : 0x8D, item, 0x00); }

int DrPTZ_RVT_Ez::GetPtzId() {
  char reply[9] = {};
  // Asked of every camera on the line: address FFF.
  BuildFrame(0xF * 256 + 0xFF, 0xFF, 0x01, 0x09);
  Ask(reply, sizeof reply);
  // The casts keep bytes of 80 hex and up from counting as negative where char is signed. Bytes 01
  // 02 give 258.
  return static_cast<unsigned char>(reply[6]) * 256 + static_cast<unsigned char>(reply[7]);
}

void DrPTZ_RVT_Ez::SetPtzId(int id, int newId) {
  PutAddress(m_idFrame, id);
  m_idFrame[3] = 0xFF;
  m_idFrame[4] = 0x03;
  m_idFrame[5] = 0x0A;
  m_idFrame[6] = static_cast<unsigned char>(newId >> 8);
  m_idFrame[7] = static_cast<unsigned char>(newId % 256);
  MakeCheck(true);
  Begin();
  Send(reinterpret_cast<char*>(m_idFrame), sizeof m_idFrame);
  End();
  // Changed only after the send; from here on frames go to the new number. No reply is read to
  // confirm it.
  SetID(newId);
}

void DrPTZ_RVT_Ez::setPtzTitle(char* title) {
  constexpr size_t kTitle = 14;
  // The buffer outlives the call, so clearing it removes the rest of a longer earlier title and
  // pads a short one with zeros.
  std::memset(m_titleFrame, 0, sizeof m_titleFrame);
  PutAddress(m_titleFrame, ID());
  m_titleFrame[3] = 0xFF;
  m_titleFrame[4] = 0x0F;
  m_titleFrame[5] = 0x1B;
  // At most 14 bytes go to bytes 6 to 19, without a terminator; longer titles are cut. A null
  // title sends a blank one.
  if (title) std::memcpy(m_titleFrame + 6, title, strnlen(title, kTitle));
  m_titleFrame[20] = ptz::MaskedSum(m_titleFrame, 20, kCheckMask);
  Begin();
  Send(reinterpret_cast<char*>(m_titleFrame), sizeof m_titleFrame);
  End();
}

// ---- DrPTZ_RVT_Ez_Fixed --------------------------------------------------------------

DrPTZ_RVT_Ez_Fixed::DrPTZ_RVT_Ez_Fixed() = default;
DrPTZ_RVT_Ez_Fixed::~DrPTZ_RVT_Ez_Fixed() = default;

bool DrPTZ_RVT_Ez_Fixed::QueryMenuState() { return QueryStatusBit(0x80); }
