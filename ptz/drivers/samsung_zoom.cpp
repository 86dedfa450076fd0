// Samsung zoom camera driver.
#include "drivers/samsung_zoom.h"

#include "drivers/samsung_frame.h"
#include "drivers/speed_bytes.h"

// Turns each key, preset and switch call into at most one 9-byte frame: the calling method picks a
// letter and a value, and SendFrame builds, spaces and sends the frame. The lens methods then pass
// their pulse flag to the base class, after the frame has gone out. Stops and off switches are
// frames of their own, often with the lower-case form of the starting letter. One member buffer
// serves all these calls, so a frame is sent before the next is built.
DrPTZ_SamsungZoom::DrPTZ_SamsungZoom() : m_frame{} {
  m_nZoomPulse = 40;
  m_nFocusPulse = 40;
  m_nIrisPulse = 40;
  m_nMovePulse = 100;
}

void DrPTZ_SamsungZoom::SendFrame(int value, char letter) {
  // The lens keys and their stops carry the speed.
  const unsigned char s = ptz::SpeedPlusOneTimes4(Speed());
  const ptz::SamsungDialect dialect{{s, s}, {s, s}, {s, s}, {s, s}, 1, "e"};
  // On a false result the method returns before the wait and the bracket, so nothing is sent and
  // no time is spent.
  if (!ptz::SamsungFrame(m_frame, ID(), letter, value, dialect)) return;
  // The module ignores a frame that comes less than 500 ms after the last.
  m_spacing.Wait();
  // The wait comes before Begin, so the port is not held while the 500 ms run out.
  Begin();
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_SamsungZoom::OnNumberKey(int n) { SendFrame(0, ptz::SamsungDigit(n)); }
void DrPTZ_SamsungZoom::MenuEnter() { SendFrame(0, 'K'); }
void DrPTZ_SamsungZoom::MenuOn() { SendFrame(0, 'M'); }
void DrPTZ_SamsungZoom::MenuOff() { SendFrame(0, 'm'); }

void DrPTZ_SamsungZoom::ZoomIn(bool pulse) {
  SendFrame(0, 'I');
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_SamsungZoom::ZoomOut(bool pulse) {
  SendFrame(0, 'O');
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_SamsungZoom::ZoomStop() { SendFrame(0, 'i'); }

void DrPTZ_SamsungZoom::FocusFar(bool pulse) {
  SendFrame(0, 'F');
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_SamsungZoom::FocusNear(bool pulse) {
  SendFrame(0, 'N');
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_SamsungZoom::FocusStop() { SendFrame(0, 'f'); }

void DrPTZ_SamsungZoom::IrisOpen(bool pulse) {
  SendFrame(0, 'P');
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_SamsungZoom::IrisClose(bool pulse) {
  SendFrame(0, 'C');
  DrPTZ::IrisClose(pulse);
}

void DrPTZ_SamsungZoom::IrisStop() { SendFrame(0, 'p'); }
// Callers count presets from 0 and the frame from 1, so preset 0 goes out as value 1. Store,
// recall and delete must keep the same shift to reach the same preset.
void DrPTZ_SamsungZoom::SetPreset(int n) { SendFrame(n + 1, 'Q'); }
void DrPTZ_SamsungZoom::GotoPreset(int n) { SendFrame(n + 1, 'E'); }
void DrPTZ_SamsungZoom::DelPreset(int n) { SendFrame(n + 1, 'q'); }
void DrPTZ_SamsungZoom::StartAutoPan() { SendFrame(0, 'A'); }
void DrPTZ_SamsungZoom::StopAutoPan() { SendFrame(0, 'a'); }
void DrPTZ_SamsungZoom::StartScan() { SendFrame(0, ptz::kSamsungScanOn); }
void DrPTZ_SamsungZoom::StopScan() { SendFrame(0, ptz::kSamsungScanOff); }
// The pattern number goes out as given, without the shift of the presets.
void DrPTZ_SamsungZoom::StartPattern(int n) { SendFrame(n, ptz::kSamsungPatternOn); }
void DrPTZ_SamsungZoom::StopPattern(int n) { SendFrame(n, ptz::kSamsungPatternOff); }
void DrPTZ_SamsungZoom::TurnOnPump() { SendFrame(0, 'B'); }
void DrPTZ_SamsungZoom::TurnOffPump() { SendFrame(0, 'b'); }
void DrPTZ_SamsungZoom::TurnOnWiper() { SendFrame(0, 'J'); }
void DrPTZ_SamsungZoom::TurnOffWiper() { SendFrame(0, 'j'); }
void DrPTZ_SamsungZoom::TurnOnLight() { SendFrame(0, 'T'); }
void DrPTZ_SamsungZoom::TurnOffLight() { SendFrame(0, 't'); }
void DrPTZ_SamsungZoom::TurnOnAux() { SendFrame(0, 'G'); }
void DrPTZ_SamsungZoom::TurnOffAux() { SendFrame(0, 'g'); }
void DrPTZ_SamsungZoom::Reset(bool*) { SendFrame(0, ptz::kSamsungReset); }
