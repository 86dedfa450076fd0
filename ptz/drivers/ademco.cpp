// Ademco dome driver.
#include "drivers/ademco.h"

#include <initializer_list>

DrPTZ_Ademco::DrPTZ_Ademco() : m_frame{} {}

DrPTZ_Ademco::~DrPTZ_Ademco() = default;

// Expects bytes 1 and up to be filled by SendCommand and adds the address last. Address 1 gives
// 0x80 and 128 gives 0xFF, so bit 7 marks the first byte; 129 would wrap to 0.
void DrPTZ_Ademco::SendFrame(int length) {
  m_frame[0] = static_cast<unsigned char>(ID() + 127);
  Begin();
  Send(reinterpret_cast<char*>(m_frame), length);
  End();
}

void DrPTZ_Ademco::SendCommand(char command) {
  m_frame[1] = static_cast<unsigned char>(command);
  SendFrame(2);
}

void DrPTZ_Ademco::SendCommand(char command, int data) {
  m_frame[1] = static_cast<unsigned char>(command);
  m_frame[2] = static_cast<unsigned char>(data);
  SendFrame(3);
}

// Speed 3 travels as 3 * 8 + 7 = 31. The frame goes out before the base body, which runs the pulse
// of a move already started.
void DrPTZ_Ademco::MoveToN(bool pulse) {
  SendCommand('U', SpeedByte());
  DrPTZ::MoveToN(pulse);
}

void DrPTZ_Ademco::MoveToS(bool pulse) {
  SendCommand('N', SpeedByte());
  DrPTZ::MoveToS(pulse);
}

void DrPTZ_Ademco::MoveToE(bool pulse) {
  SendCommand('R', SpeedByte());
  DrPTZ::MoveToE(pulse);
}

void DrPTZ_Ademco::MoveToW(bool pulse) {
  SendCommand('L', SpeedByte());
  DrPTZ::MoveToW(pulse);
}

// The pulse steps are DrPTZ's own move bodies.
void DrPTZ_Ademco::Diagonal(bool north, bool east, bool pulse) {
  // The protocol has no diagonal command, so each axis is started by its own frame.
  SendCommand(north ? 'U' : 'N', SpeedByte());
  north ? DrPTZ::MoveToN(pulse) : DrPTZ::MoveToS(pulse);
  Pause(20);
  SendCommand(east ? 'R' : 'L', SpeedByte());
  east ? DrPTZ::MoveToE(pulse) : DrPTZ::MoveToW(pulse);
}

void DrPTZ_Ademco::MoveToNE(bool pulse) { Diagonal(true, true, pulse); }
void DrPTZ_Ademco::MoveToSE(bool pulse) { Diagonal(false, true, pulse); }
void DrPTZ_Ademco::MoveToSW(bool pulse) { Diagonal(false, false, pulse); }
void DrPTZ_Ademco::MoveToNW(bool pulse) { Diagonal(true, false, pulse); }

// Each stop letter is the lower case of its move letter. All four go out because the driver keeps
// no record of which direction is running.
void DrPTZ_Ademco::Stop() {
  for (char c : {'r', 'l', 'u', 'n'}) SendCommand(c);
}

void DrPTZ_Ademco::ZoomIn(bool pulse) {
  SendCommand(':');
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Ademco::ZoomOut(bool pulse) {
  SendCommand(';');
  DrPTZ::ZoomOut(pulse);
}

// A stop character is its start character less 0x10: ':' (3A) is ended by '*' (2A) and ';' (3B) by
// '+' (2B). Focus and iris follow the same pattern.
void DrPTZ_Ademco::ZoomStop() {
  SendCommand('*');
  SendCommand('+');
}

void DrPTZ_Ademco::FocusFar(bool pulse) {
  SendCommand('=');
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Ademco::FocusNear(bool pulse) {
  SendCommand('<');
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Ademco::FocusStop() {
  SendCommand(',');
  SendCommand('-');
}

void DrPTZ_Ademco::IrisOpen(bool pulse) {
  SendCommand('>');
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Ademco::IrisClose(bool pulse) {
  SendCommand('?');
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_Ademco::IrisStop() {
  SendCommand('.');
  SendCommand('/');
}
