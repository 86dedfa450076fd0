// Samsung dome and MRX-1000 drivers.
#include "drivers/samsung_dome.h"

#include "drivers/samsung_frame.h"

namespace {
// Maps each camera operation to a command letter and sends the frame that SamsungFrame builds for
// it. Both classes work alike: an operation calls SendFrame with a value and a letter, SendFrame
// describes its device in a SamsungDialect, and the finished frame is sent and followed by this
// pause. Moves and lens keys then call the base class method with the pulse flag, after the frame
// has gone out. A letter that SamsungFrame refuses causes neither a send nor a pause.
constexpr unsigned kFramePause = 150;

// The dome's speed byte: Speed x 3.5 + 12, truncated.
unsigned char DomeSpeedByte(int speed) { return static_cast<unsigned char>(static_cast<int>(speed * 3.5 + 12)); }
}  // namespace

// ---- DrPTZ_SamsungDom --------------------------------------------------------

DrPTZ_SamsungDom::DrPTZ_SamsungDom() : m_frame{} {
  // These members belong to the base class, so they are assigned in the body and not in the
  // initializer list.
  m_nZoomPulse = 40;
  m_nFocusPulse = 40;
  m_nIrisPulse = 40;
  m_nMovePulse = 100;
}

// The value matters only to preset and pattern letters; for the others the table and the dialect
// supply the bytes, and callers pass 0.
void DrPTZ_SamsungDom::SendFrame(int value, char letter) {
  // Read again for each frame, so a speed change takes effect with the next command. Speed 5 gives
  // 29.5, sent as 29 (1D hex).
  const unsigned char s = DomeSpeedByte(Speed());
  // Moves and focus and iris keys carry the speed; zoom and stops carry 00.
  const ptz::SamsungDialect dialect{{s, s}, {0, 0}, {s, s}, {0, 0}, 1, ""};
  // On false the buffer still holds the previous frame, so returning here keeps an old command
  // from being sent again.
  if (!ptz::SamsungFrame(m_frame, ID(), letter, value, dialect)) return;
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
  Pause(kFramePause);
}

// Diagonals have letters of their own, so one frame moves both axes. The frame goes out before the
// base class handles the pulse.
#define SAMSUNG_DOM_MOVE(dir, letter)              \
  void DrPTZ_SamsungDom::MoveTo##dir(bool pulse) { \
    SendFrame(0, letter);                          \
    DrPTZ::MoveTo##dir(pulse);                     \
  }
SAMSUNG_DOM_MOVE(N, 'U')
SAMSUNG_DOM_MOVE(NE, 'W')
SAMSUNG_DOM_MOVE(E, 'R')
SAMSUNG_DOM_MOVE(SE, 'X')
SAMSUNG_DOM_MOVE(S, 'D')
SAMSUNG_DOM_MOVE(SW, 'Y')
SAMSUNG_DOM_MOVE(W, 'L')
SAMSUNG_DOM_MOVE(NW, 'Z')
#undef SAMSUNG_DOM_MOVE

void DrPTZ_SamsungDom::Stop() { SendFrame(0, 'u'); }

void DrPTZ_SamsungDom::ZoomIn(bool pulse) {
  // This makes a pulsed zoom-in two frames with a pause after each. EnterKey is virtual, so a
  // derived class can change what is pressed.
  if (pulse) EnterKey();
  SendFrame(0, 'I');
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_SamsungDom::ZoomOut(bool pulse) {
  SendFrame(0, 'O');
  DrPTZ::ZoomOut(pulse);
}

// With zero stop bytes in the dialect, i, f and p build the same frame as the u of Stop: any of
// them sends 01 00 00 00 00 in bytes 3 to 7.
void DrPTZ_SamsungDom::ZoomStop() { SendFrame(0, 'i'); }

void DrPTZ_SamsungDom::FocusFar(bool pulse) {
  SendFrame(0, 'F');
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_SamsungDom::FocusNear(bool pulse) {
  SendFrame(0, 'N');
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_SamsungDom::FocusStop() { SendFrame(0, 'f'); }

void DrPTZ_SamsungDom::IrisOpen(bool pulse) {
  SendFrame(0, 'P');
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_SamsungDom::IrisClose(bool pulse) {
  SendFrame(0, 'C');
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_SamsungDom::IrisStop() { SendFrame(0, 'p'); }
// Presets count from 0 here and from 1 on the wire: preset 0 is sent as 1. The byte holds up to
// 255, so 254 is the last number that does not wrap.
void DrPTZ_SamsungDom::SetPreset(int n) { SendFrame(n + 1, 'Q'); }
void DrPTZ_SamsungDom::GotoPreset(int n) { SendFrame(n + 1, 'E'); }
void DrPTZ_SamsungDom::DelPreset(int n) { SendFrame(n + 1, 'q'); }
// A number outside 0 to 9 becomes letter 0, which SamsungFrame refuses, so nothing is sent.
void DrPTZ_SamsungDom::OnNumberKey(int n) { SendFrame(0, ptz::SamsungDigit(n)); }
// The menu arrows are number keys laid out as on a keypad: 2 up, 4 left, 6 right, 8 down.
void DrPTZ_SamsungDom::MenuUp() { OnNumberKey(2); }
void DrPTZ_SamsungDom::MenuRight() { OnNumberKey(6); }
void DrPTZ_SamsungDom::MenuDown() { OnNumberKey(8); }
void DrPTZ_SamsungDom::MenuLeft() { OnNumberKey(4); }
// K and the e of EnterKey have the same bytes in the letter table, so both keys send the same
// frame.
void DrPTZ_SamsungDom::MenuEnter() { SendFrame(0, 'K'); }
void DrPTZ_SamsungDom::MenuOn() { SendFrame(0, 'M'); }
void DrPTZ_SamsungDom::MenuOff() { SendFrame(0, 'm'); }
void DrPTZ_SamsungDom::StartAutoPan() { SendFrame(0, 'A'); }
void DrPTZ_SamsungDom::StopAutoPan() { SendFrame(0, 'a'); }
void DrPTZ_SamsungDom::StartScan() { SendFrame(0, ptz::kSamsungScanOn); }
void DrPTZ_SamsungDom::StopScan() { SendFrame(0, ptz::kSamsungScanOff); }
// The number is passed unchanged because the dialect adds the 1: pattern 0 goes out as 1. Adding
// it here as well would shift the patterns by two.
void DrPTZ_SamsungDom::StartPattern(int n) { SendFrame(n, ptz::kSamsungPatternOn); }
void DrPTZ_SamsungDom::StopPattern(int n) { SendFrame(n, ptz::kSamsungPatternOff); }
void DrPTZ_SamsungDom::TurnOnPump() { SendFrame(0, 'B'); }
void DrPTZ_SamsungDom::TurnOffPump() { SendFrame(0, 'b'); }
void DrPTZ_SamsungDom::TurnOnWiper() { SendFrame(0, 'J'); }
void DrPTZ_SamsungDom::TurnOffWiper() { SendFrame(0, 'j'); }
void DrPTZ_SamsungDom::TurnOnLight() { SendFrame(0, 'T'); }
void DrPTZ_SamsungDom::TurnOffLight() { SendFrame(0, 't'); }
void DrPTZ_SamsungDom::TurnOnAux() { SendFrame(0, 'G'); }
void DrPTZ_SamsungDom::TurnOffAux() { SendFrame(0, 'g'); }
// The flag pointer is neither read nor written, so a null one does no harm here.
void DrPTZ_SamsungDom::Reset(bool*) { SendFrame(0, ptz::kSamsungReset); }
void DrPTZ_SamsungDom::EnterKey() { SendFrame(0, 'e'); }

// ---- DrPTZ_SamsungMRX1000 ----------------------------------------------------

DrPTZ_SamsungMRX1000::DrPTZ_SamsungMRX1000() : m_frame{} {
  m_nZoomPulse = 40;
  m_nFocusPulse = 40;
  m_nIrisPulse = 40;
  m_nMovePulse = 100;
}

void DrPTZ_SamsungMRX1000::SendFrame(int value, char letter) {
  // No speed: the move and lens letters carry FF FF with a value (the
  // moves pass 32) and 20 20 without (the lens keys pass 0). Patterns are
  // numbered as given.
  const unsigned char b = value != 0 ? 0xFF : 0x20;
  // The last string lists letters this device refuses although the shared table has them. A new
  // operation using one of them would send nothing until it is taken off the list.
  const ptz::SamsungDialect dialect{{b, b}, {b, b}, {b, b}, {0, 0}, 0, "TtGgKMme"};
  if (!ptz::SamsungFrame(m_frame, ID(), letter, value, dialect)) return;
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
  Pause(kFramePause);
}

// The 32 is not sent. Being nonzero, it makes SendFrame choose FF FF for bytes 6 and 7; a 0 would
// give 20 20.
#define SAMSUNG_MRX_MOVE(dir, letter)                  \
  void DrPTZ_SamsungMRX1000::MoveTo##dir(bool pulse) { \
    SendFrame(32, letter);                             \
    DrPTZ::MoveTo##dir(pulse);                         \
  }
SAMSUNG_MRX_MOVE(N, 'U')
SAMSUNG_MRX_MOVE(NE, 'W')
SAMSUNG_MRX_MOVE(E, 'R')
SAMSUNG_MRX_MOVE(SE, 'X')
SAMSUNG_MRX_MOVE(S, 'D')
SAMSUNG_MRX_MOVE(SW, 'Y')
SAMSUNG_MRX_MOVE(W, 'L')
SAMSUNG_MRX_MOVE(NW, 'Z')
#undef SAMSUNG_MRX_MOVE

void DrPTZ_SamsungMRX1000::Stop() { SendFrame(0, 'u'); }

// Sends one frame, pulsed or not: there is no enter key before it, and e is among the refused
// letters.
void DrPTZ_SamsungMRX1000::ZoomIn(bool pulse) {
  SendFrame(0, 'I');
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_SamsungMRX1000::ZoomOut(bool pulse) {
  SendFrame(0, 'O');
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_SamsungMRX1000::ZoomStop() { SendFrame(0, 'i'); }

void DrPTZ_SamsungMRX1000::FocusFar(bool pulse) {
  SendFrame(0, 'F');
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_SamsungMRX1000::FocusNear(bool pulse) {
  SendFrame(0, 'N');
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_SamsungMRX1000::FocusStop() { SendFrame(0, 'f'); }

void DrPTZ_SamsungMRX1000::IrisOpen(bool pulse) {
  SendFrame(0, 'P');
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_SamsungMRX1000::IrisClose(bool pulse) {
  SendFrame(0, 'C');
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_SamsungMRX1000::IrisStop() { SendFrame(0, 'p'); }
// Numbered as on the dome, from 1 on the wire; the dialect's pattern offset does not touch
// presets.
void DrPTZ_SamsungMRX1000::SetPreset(int n) { SendFrame(n + 1, 'Q'); }
void DrPTZ_SamsungMRX1000::GotoPreset(int n) { SendFrame(n + 1, 'E'); }
void DrPTZ_SamsungMRX1000::DelPreset(int n) { SendFrame(n + 1, 'q'); }
void DrPTZ_SamsungMRX1000::OnNumberKey(int n) { SendFrame(0, ptz::SamsungDigit(n)); }
void DrPTZ_SamsungMRX1000::StartAutoPan() { SendFrame(0, 'A'); }
void DrPTZ_SamsungMRX1000::StopAutoPan() { SendFrame(0, 'a'); }
void DrPTZ_SamsungMRX1000::StartScan() { SendFrame(0, ptz::kSamsungScanOn); }
void DrPTZ_SamsungMRX1000::StopScan() { SendFrame(0, ptz::kSamsungScanOff); }
// With an offset of 0, pattern 1 goes out as 1, where the dome would send 2.
void DrPTZ_SamsungMRX1000::StartPattern(int n) { SendFrame(n, ptz::kSamsungPatternOn); }
void DrPTZ_SamsungMRX1000::StopPattern(int n) { SendFrame(n, ptz::kSamsungPatternOff); }
// The same letter switches the pump on the dome, so letters cannot be carried over between the two
// classes by meaning.
void DrPTZ_SamsungMRX1000::TurnOnCamera() { SendFrame(0, 'B'); }
void DrPTZ_SamsungMRX1000::TurnOffCamera() { SendFrame(0, 'b'); }
// The light is J here, the dome's wiper letter, because T is refused for this device.
void DrPTZ_SamsungMRX1000::TurnOnLight() { SendFrame(0, 'J'); }
void DrPTZ_SamsungMRX1000::TurnOffLight() { SendFrame(0, 'j'); }
void DrPTZ_SamsungMRX1000::Reset(bool*) { SendFrame(0, ptz::kSamsungReset); }
