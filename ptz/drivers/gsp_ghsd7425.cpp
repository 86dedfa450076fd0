// GSP GHSD-7425 dome driver.
#include "drivers/gsp_ghsd7425.h"

#include "drivers/a5_frame.h"
#include "drivers/heading_bits.h"

// Drives a dome through single key frames, starting at speed 15. Moves, lens keys and stops become
// a bit mask that Move turns into one 10 frame, while numbers go through SendNumber as two nibble
// bytes. Both paths end in SendCommand, which builds the frame on the stack and brackets the send
// with Begin and End.
DrPTZ_GSP_GHSD7425N::DrPTZ_GSP_GHSD7425N() { SetSpeed(15); }

void DrPTZ_GSP_GHSD7425N::SendCommand(unsigned char command, unsigned char data1, unsigned char data2) {
  unsigned char frame[ptz::kA5FrameSize];
  ptz::FillA5Frame(frame, ID(), command, data1, data2);
  Begin();
  Send(reinterpret_cast<char*>(frame), sizeof frame);
  End();
}

void DrPTZ_GSP_GHSD7425N::SendNumber(unsigned char command, int v) {
  SendCommand(command, ptz::HighNibbleByte(v), ptz::LowNibbleByte(v));
}

void DrPTZ_GSP_GHSD7425N::Move(int mask) {
  constexpr int directions = ptz::kA5Up | ptz::kA5Down | ptz::kA5Right | ptz::kA5Left;
  if (mask == kStop) {
    SendCommand(0x10, 0x0D, 0x88);
    return;
  }
  // Directions are tested before the lens keys, so a mask holding both would send only the move.
  // Code 0D serves moves and stop alike; the last byte tells them apart, 88 being the stop.
  if (mask & directions) {
    SendCommand(0x10, 0x0D, ptz::PanTiltSpeedByte(mask, Speed()));
    return;
  }
  unsigned char lens;
  // The whole mask is compared, so lens keys cannot be combined: two bits together would fall to
  // the default and send the stop.
  switch (mask) {
    case kZoomIn: lens = 0x0E; break;
    case kZoomOut: lens = 0x0C; break;
    case kFocusFar: lens = 0x04; break;
    case kFocusNear: lens = 0x03; break;
    case kIrisOpen: lens = 0x06; break;
    case kIrisClose: lens = 0x05; break;
    default: lens = 0x0D; break;  // the zoom stop: the stop key
  }
  SendCommand(0x10, lens, 0x88);
}

void DrPTZ_GSP_GHSD7425N::StartMove(ptz::Heading h) {
  Move(ptz::HeadingBits(h, {ptz::kA5Up, ptz::kA5Down, ptz::kA5Right, ptz::kA5Left}));
}

PTZ_HEADING_MOVES(DrPTZ_GSP_GHSD7425N, StartMove)

void DrPTZ_GSP_GHSD7425N::ZoomIn(bool pulse) {
  // The key goes out before the base call handles the pulse; the other lens operations keep this
  // order.
  Move(kZoomIn);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_GSP_GHSD7425N::ZoomOut(bool pulse) {
  Move(kZoomOut);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_GSP_GHSD7425N::FocusFar(bool pulse) {
  Move(kFocusFar);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_GSP_GHSD7425N::FocusNear(bool pulse) {
  Move(kFocusNear);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_GSP_GHSD7425N::IrisOpen(bool pulse) {
  Move(kIrisOpen);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_GSP_GHSD7425N::IrisClose(bool pulse) {
  Move(kIrisClose);
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_GSP_GHSD7425N::StopPattern(int) {
  // This is the same frame MenuOff sends; the second equals Move(kStop).
  SendCommand(0x1F, 0x80, 0x80);
  SendCommand(0x10, 0x0D, 0x88);
}

void DrPTZ_GSP_GHSD7425N::MenuOn() {
  SendCommand(0x19, 0x80, 0x80);
  Pause(200);
  SendCommand(0x19, 0x80, 0x80);
}
