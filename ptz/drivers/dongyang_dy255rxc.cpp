// Dongyang DY-255RXC driver.
#include "drivers/dongyang_dy255rxc.h"

#include <string>

#include "drivers/dongyang_text.h"
#include "drivers/heading_bits.h"

// Sends commands as short texts that DongyangTextFrame combines with the address; the frame string
// is local and lives until End has been called.
void DrPTZ_DY_255RXC::SendText(const char* command) {
  std::string frame = ptz::DongyangTextFrame(ID(), command);
  Begin();
  Send(frame.data(), static_cast<int>(frame.size()));
  End();
}

void DrPTZ_DY_255RXC::StartMove(ptz::Heading h) {
  const int bits = ptz::HeadingBits(h, {.up = 1, .down = 2, .right = 8, .left = 4});
  // The direction bits become one character: south-west is 2 + 4, giving "m60". SendText receives
  // only a pointer, so the terminator is required.
  const char command[] = {'m', static_cast<char>('0' + bits), '0', '\0'};
  SendText(command);
}

PTZ_HEADING_MOVES(DrPTZ_DY_255RXC, StartMove)

void DrPTZ_DY_255RXC::Stop() {
  // A stop takes two separate frames, "j" and then "k".
  SendText("j");
  SendText("k");
}

void DrPTZ_DY_255RXC::ZoomIn(bool pulse) {
  SendText("r10");
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_DY_255RXC::ZoomOut(bool pulse) {
  SendText("r20");
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_DY_255RXC::FocusFar(bool pulse) {
  SendText("r40");
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_DY_255RXC::FocusNear(bool pulse) {
  SendText("r80");
  DrPTZ::FocusNear(pulse);
}
