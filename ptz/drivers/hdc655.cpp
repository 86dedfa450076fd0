// HDC655 and HICM481 zoom camera drivers.
#include "drivers/hdc655.h"

#include "drivers/c5_frame.h"

// Sends C5 frames for keys, settings and presets from one six-byte buffer. Frame fills the buffer
// and SendBuffer sends whatever it holds, so the last frame can be repeated without rebuilding it.
// The derived class writes its preset frames into the same buffer and bypasses the C5 layout.
DrPTZ_HDC655::DrPTZ_HDC655() : m_frame{} {}

DrPTZ_HDC655::~DrPTZ_HDC655() = default;

void DrPTZ_HDC655::SendBuffer() {
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_HDC655::Frame(unsigned char kind, unsigned char code, unsigned char value) {
  ptz::FillC5Frame(m_frame, kind, code, value, ID());
  SendBuffer();
}

// The camera's set-up: about 400 ms of setting frames.
void DrPTZ_HDC655::Initialize() {
  static constexpr unsigned char kSetup[4][2] = {{0x60, 0x04}, {0x67, 0x00}, {0x73, 0x01}, {0x6E, 0x01}};
  for (const auto& s : kSetup) {
    Setting(s[0], s[1]);
    Pause(100);
  }
}

// The zoom key carries the speed: keys 01 and 03 below speed 10, 02 and 04
// from 10 to 19.
void DrPTZ_HDC655::ZoomIn(bool pulse) {
  // Speed 9 gives key 01 and speed 10 gives 02. The speed has to stay below 20, since 20 / 10 + 1
  // is 03, a zoom-out key.
  Key(static_cast<unsigned char>(Speed() / 10 + 1));
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_HDC655::ZoomOut(bool pulse) {
  Key(static_cast<unsigned char>(Speed() / 10 + 3));
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_HDC655::FocusFar(bool pulse) {
  Key(0x08);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_HDC655::FocusNear(bool pulse) {
  Key(0x09);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_HDC655::IrisOpen(bool pulse) {
  // This goes through a virtual call, so a derived class can change what precedes the iris keys
  // without replacing them.
  SendSetting67BeforeIris();
  Key(0x42);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_HDC655::IrisClose(bool pulse) {
  SendSetting67BeforeIris();
  Key(0x43);
  DrPTZ::IrisClose(pulse);
}

// The stop key goes out twice after a short wait.
void DrPTZ_HDC655::Stop() {
  Pause(100);
  Key(0x0C);
  // Repeats the frame Key has just left in the buffer; anything that writes to the buffer between
  // the two calls would change the second frame.
  SendBuffer();
}

void DrPTZ_HDC655::MoveToN(bool pulse) {
  // The arrow key is sent through the virtual menu operation, so overriding MenuUp changes this
  // move too.
  MenuUp();
  DrPTZ::MoveToN(pulse);
}

void DrPTZ_HDC655::MoveToE(bool pulse) {
  MenuRight();
  DrPTZ::MoveToE(pulse);
}

void DrPTZ_HDC655::MoveToS(bool pulse) {
  MenuDown();
  DrPTZ::MoveToS(pulse);
}

void DrPTZ_HDC655::MoveToW(bool pulse) {
  MenuLeft();
  DrPTZ::MoveToW(pulse);
}

// ---- HICM481 --------------------------------------------------------------------

DrPTZ_HICM481::~DrPTZ_HICM481() = default;

void DrPTZ_HICM481::PresetFrame(unsigned char action) {
  const int address = ID();
  // The address appears twice, as its upper part added to 50 and then whole: address 20 gives 51
  // 14.
  m_frame[0] = static_cast<unsigned char>(0x50 + address / 16);
  m_frame[1] = static_cast<unsigned char>(address);
  m_frame[2] = 0x00;
  m_frame[3] = 0x08;
  m_frame[4] = action;
  m_frame[5] = 0xFF;
  SendBuffer();
}
