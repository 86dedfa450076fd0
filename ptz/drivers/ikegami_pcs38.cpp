// Ikegami PCS-38 driver.
#include "drivers/ikegami_pcs38.h"

#include <cstdio>

// Sends camera commands as 15-byte frames built in the single buffer m_frame. BuildHeader lays
// down the constant bytes; SendFrame then overwrites bytes 7 to 12, computes the check and sends,
// while SendText feeds it six characters. Because the address sits in the constant part, a changed
// ID reaches the wire only after BuildHeader runs again. Lens and move methods differ mainly in
// which of the six bytes they vary.
DrPTZ_Ikegami_PCS_38::DrPTZ_Ikegami_PCS_38() : m_frame{} {
  m_nSpeed = 7;
  // Operations before the first Initialize address camera 0.
  BuildHeader();
}

DrPTZ_Ikegami_PCS_38::~DrPTZ_Ikegami_PCS_38() = default;

void DrPTZ_Ikegami_PCS_38::BuildHeader() {
  m_frame[0] = 0x01;
  m_frame[1] = 'I';
  // Camera 5 gives 0x35, the character '5'; from 10 upwards the byte passes '9', so 10 gives 0x3A.
  m_frame[2] = static_cast<unsigned char>(0x30 + ID());
  m_frame[3] = 'P';
  m_frame[4] = 0x00;
  m_frame[5] = '0';
  m_frame[6] = 0x02;
  m_frame[13] = 0x03;
}

unsigned char DrPTZ_Ikegami_PCS_38::XorCheck(const unsigned char* bytes, int n) {
  unsigned char x = 0;
  // Starts at 1, leaving the SOH out. With n = 14 the sum ends at the ETX and excludes the check
  // byte itself.
  for (int i = 1; i < n; ++i) x ^= bytes[i];
  return x;
}

void DrPTZ_Ikegami_PCS_38::SendFrame(unsigned char b7, unsigned char b8, unsigned char b9, unsigned char b10,
                                     unsigned char b11, unsigned char b12) {
  const unsigned char command[6] = {b7, b8, b9, b10, b11, b12};
  for (int i = 0; i < 6; ++i) m_frame[7 + i] = command[i];
  // Must follow the copy loop, since the check covers the six command bytes.
  m_frame[14] = XorCheck(m_frame, 14);
  Begin();
  Send(reinterpret_cast<char*>(m_frame), kFrameSize);
  End();
}

void DrPTZ_Ikegami_PCS_38::SendText(const char* command) {
  // Six characters are read without a length test, so a shorter string must not be passed.
  const auto* c = reinterpret_cast<const unsigned char*>(command);
  SendFrame(c[0], c[1], c[2], c[3], c[4], c[5]);
}

void DrPTZ_Ikegami_PCS_38::SendCommandA(bool on) { SendText(on ? "A01000" : "A02000"); }

int DrPTZ_Ikegami_PCS_38::SpeedNibble() { return Speed() == 0 ? 1 : (Speed() & 0x0F); }

// The reply is read while the port is still held, so that no other camera's
// frame goes out while this one answers.
void DrPTZ_Ikegami_PCS_38::QueryDevice(char reply[16]) {
  // SendFrame opens its own bracket inside this one, so Begin and End have to nest.
  Begin();
  SendText("$V0000");
  for (int i = 0; i < 16; ++i)
    if (!Receive(&reply[i], 1)) break;
  End();
}

void DrPTZ_Ikegami_PCS_38::Initialize() {
  // Comes first because the query and the frames after it carry the address written here.
  BuildHeader();
  char reply[16] = {};
  QueryDevice(reply);  // what arrives is not used
  SendText("R00000");
  SendFrame(0x80, 0xC0, 0xC0, 0x80, 0x87, 0x87);
  SendText("A00000");
  SendFrame(0x53, 0x99, 0x99, 0x30, 0x80, 0x30);
}

// Direction bits 01 north, 02 south, 04 east, 08 west.
void DrPTZ_Ikegami_PCS_38::StartMove(ptz::Heading h) {
  unsigned char d = 0x80;
  if (h.North()) d |= 0x01;
  if (h.South()) d |= 0x02;
  if (h.East()) d |= 0x04;
  if (h.West()) d |= 0x08;
  // Speed 7 gives 0x87 and speed 0 gives 0x81, so the slowest move still differs from the 0x80
  // that Stop sends.
  const auto s = static_cast<unsigned char>(0x80 + SpeedNibble());
  SendCommandA(true);
  SendFrame(0x80, 0xC0, 0xC0, d, s, s);
}

PTZ_HEADING_MOVES(DrPTZ_Ikegami_PCS_38, StartMove)

void DrPTZ_Ikegami_PCS_38::Stop() { SendFrame(0x80, 0xC0, 0xC0, 0x80, 0x80, 0x80); }

void DrPTZ_Ikegami_PCS_38::ZoomIn(bool pulse) {
  SendCommandA(true);
  // Only the third byte differs from the Stop frame: 0xC0 plus 0x10 for in, 0x20 for out, and
  // likewise 0x04 or 0x08 for focus.
  SendFrame(0x80, 0xC0, 0xD0, 0x80, 0x80, 0x80);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Ikegami_PCS_38::ZoomOut(bool pulse) {
  SendCommandA(true);
  SendFrame(0x80, 0xC0, 0xE0, 0x80, 0x80, 0x80);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Ikegami_PCS_38::ZoomStop() {
  // Sends the "off" counterpart of the command ZoomIn and ZoomOut sent first; plain Stop does not.
  SendCommandA(false);
  SendFrame(0x80, 0xC0, 0xC0, 0x80, 0x80, 0x80);
}

void DrPTZ_Ikegami_PCS_38::FocusFar(bool pulse) {
  SendFrame(0x80, 0xC0, 0xC4, 0x80, 0x80, 0x80);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Ikegami_PCS_38::FocusNear(bool pulse) {
  SendFrame(0x80, 0xC0, 0xC8, 0x80, 0x80, 0x80);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Ikegami_PCS_38::IrisOpen(bool pulse) {
  SendFrame(0x80, 0xC0, 0x81, 0x80, 0x80, 0x80);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Ikegami_PCS_38::IrisClose(bool pulse) {
  SendFrame(0x80, 0xC0, 0x82, 0x80, 0x80, 0x80);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_Ikegami_PCS_38::IrisStop() { SendFrame(0x80, 0xC0, 0x80, 0x80, 0x80, 0x80); }

void DrPTZ_Ikegami_PCS_38::PresetFrame(char letter, int n) {
  char digits[16];
  // Preset 0 becomes "01" and 98 becomes "99". Callers check the range first, as only two digits
  // are copied.
  std::snprintf(digits, sizeof digits, "%02d", n + 1);
  SendFrame(static_cast<unsigned char>(letter), static_cast<unsigned char>(digits[0]),
            static_cast<unsigned char>(digits[1]), '0', '0', '0');
}

void DrPTZ_Ikegami_PCS_38::SetPreset(int n) {
  if (PresetInRange(n)) PresetFrame('W', n);
}

void DrPTZ_Ikegami_PCS_38::GotoPreset(int n) {
  if (!PresetInRange(n)) return;
  SendCommandA(false);
  PresetFrame('P', n);
}

void DrPTZ_Ikegami_PCS_38::DelPreset(int n) {
  if (PresetInRange(n)) PresetFrame('D', n);
}

void DrPTZ_Ikegami_PCS_38::MoveToOrigin() {
  SendText("A00000");
  SendText("H00000");
}
