// GRU1604A receiver driver.
#include "drivers/honeywell_gru1604a.h"

#include "os/dr_comm.h"

DrPTZ_Honeywell::DrPTZ_Honeywell() : m_message{} {}

DrPTZ_Honeywell::~DrPTZ_Honeywell() = default;

void DrPTZ_Honeywell::SetParity(int parityIndex) {
  DrComm* port = DrCommMan::Instance()->Port(m_info.port);
  if (!port) return;
  // The current settings are fetched first so that only the parity changes and the rest of the
  // line setup is kept.
  DrCommSettings settings = port->Settings();
  settings.parity = parityIndex;
  port->ApplySettings(settings);
  Pause(10);
}

// Message() already holds the port when it calls this, so the Begin/End pairs nest.
void DrPTZ_Honeywell::SendByte(int index) {
  Begin();
  Send(reinterpret_cast<char*>(&m_message[index]), 1);
  End();
}

// Parity belongs to the port, not to a byte, so each byte needs its own switch before it and must
// be sent alone.
void DrPTZ_Honeywell::Message(unsigned char command) {
  Begin();
  SetParity(kMarkParity);
  m_message[0] = static_cast<unsigned char>(ID());
  SendByte(0);
  SetParity(kSpaceParity);
  m_message[1] = command;
  SendByte(1);
  End();
}

// A diagonal takes two full messages: north-east sends 02, then 00.
void DrPTZ_Honeywell::StartMove(ptz::Heading h) {
  if (h.North()) Message(0x02);
  if (h.South()) Message(0x03);
  if (h.East()) Message(0x00);
  if (h.West()) Message(0x01);
}

PTZ_HEADING_MOVES(DrPTZ_Honeywell, StartMove)

// One stop code per direction.
void DrPTZ_Honeywell::Stop() {
  // Covers the four directions only; zoom and focus end with code 10. Each message waits 10 ms
  // after both parity changes, so a stop spends about 80 ms in pauses.
  for (unsigned char code = 0x04; code <= 0x07; ++code) Message(code);
}

void DrPTZ_Honeywell::ZoomIn(bool pulse) {
  Message(0x0A);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Honeywell::ZoomOut(bool pulse) {
  Message(0x0B);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Honeywell::FocusFar(bool pulse) {
  Message(0x0D);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Honeywell::FocusNear(bool pulse) {
  Message(0x0C);
  DrPTZ::FocusNear(pulse);
}
