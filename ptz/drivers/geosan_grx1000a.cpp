// GEOSAN GRX-1000A driver.
#include "drivers/geosan_grx1000a.h"

#include "drivers/frame_sum.h"

// Sends one command byte for a straight move, a zoom or a focus direction, then hands the pulse
// flag to the base class. SendCommand builds the standard frame in m_frame, with SetCommand
// placing the address and command, and picks the form to send by address. Other addresses than 0
// to 5 send nothing, though the base call still runs.
DrPTZ_GRX_1000A::DrPTZ_GRX_1000A() : m_frame{} {}

void DrPTZ_GRX_1000A::SetCommand(std::uint8_t command) {
  m_frame[2] = static_cast<std::uint8_t>(ID());
  m_frame[3] = command;
}

// The long form for addresses 2 and 3 carries 10 and address + 20 in place
// of the address, and keeps the check of the standard frame.
void DrPTZ_GRX_1000A::SendCommand(std::uint8_t command) {
  const int address = ID();
  if (address < 0 || address > 5) return;
  Begin();
  m_frame[0] = 0x02;
  m_frame[1] = 0xA1;
  SetCommand(command);
  m_frame[4] = 0x03;
  // Taken before the long form is built, which reuses it: address 2 with command 21 gives 83, sent
  // as 02 A1 10 22 21 03 83.
  m_frame[5] = ptz::ByteXor(m_frame, 5);
  if (address == 2 || address == 3) {
    std::uint8_t frame[7] = {0x02, 0xA1, 0x10, static_cast<std::uint8_t>(m_frame[2] + 0x20), m_frame[3], 0x03,
                             m_frame[5]};
    Send(reinterpret_cast<char*>(frame), sizeof frame);
  } else {
    Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  }
  End();
}

void DrPTZ_GRX_1000A::MoveToN(bool pulse) {
  SendCommand(0x21);
  DrPTZ::MoveToN(pulse);
}

void DrPTZ_GRX_1000A::MoveToS(bool pulse) {
  SendCommand(0x22);
  DrPTZ::MoveToS(pulse);
}

void DrPTZ_GRX_1000A::MoveToW(bool pulse) {
  SendCommand(0x23);
  DrPTZ::MoveToW(pulse);
}

void DrPTZ_GRX_1000A::MoveToE(bool pulse) {
  SendCommand(0x24);
  DrPTZ::MoveToE(pulse);
}

void DrPTZ_GRX_1000A::ZoomIn(bool pulse) {
  SendCommand(0x25);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_GRX_1000A::ZoomOut(bool pulse) {
  SendCommand(0x26);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_GRX_1000A::FocusNear(bool pulse) {
  SendCommand(0x27);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_GRX_1000A::FocusFar(bool pulse) {
  SendCommand(0x28);
  DrPTZ::FocusFar(pulse);
}
