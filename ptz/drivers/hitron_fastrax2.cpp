// Fastrax II drivers.
#include "drivers/hitron_fastrax2.h"

#include "drivers/a5_frame.h"

// The key bits of a move are the A5 frame's direction bits.
static_assert(DrPTZ_HitronFastrax2::kUp == ptz::kA5Up && DrPTZ_HitronFastrax2::kDown == ptz::kA5Down &&
              DrPTZ_HitronFastrax2::kRight == ptz::kA5Right && DrPTZ_HitronFastrax2::kLeft == ptz::kA5Left);

// The repeat time starts at 100; setRepeatTime() drops it to 0 and nothing in this class raises it
// again.
DrPTZ_HitronFastrax2::DrPTZ_HitronFastrax2() : m_nRepeatTime(100) { m_nSpeed = 15; }

DrPTZ_HitronFastrax2::~DrPTZ_HitronFastrax2() = default;

// Keys, numbers and menu commands all reach the wire through here, one frame per Begin/End
// bracket.
void DrPTZ_HitronFastrax2::SendCommandFrame(unsigned char command, unsigned char data1, unsigned char data2) {
  unsigned char frame[ptz::kA5FrameSize];
  ptz::FillA5Frame(frame, ID(), command, data1, data2);
  Begin();
  Send(reinterpret_cast<char*>(frame), sizeof frame);
  End();
}

// The value is split so that 101, hex 65, travels as 86 85: high nibble first, each with bit 7
// set.
void DrPTZ_HitronFastrax2::SendNumberFrame(unsigned char command, int v) {
  SendCommandFrame(command, ptz::HighNibbleByte(v), ptz::LowNibbleByte(v));
}

unsigned char DrPTZ_HitronFastrax2::SpeedByte(int keys) { return ptz::PanTiltSpeedByte(keys, Speed()); }

// The tests run in order: stop, then any direction bit, then a single lens key. A direction
// therefore wins over a lens bit set beside it, and no lens code is sent.
void DrPTZ_HitronFastrax2::SendKey(int keys) {
  // The control key is bit 6 of data 1, clear in every key code, so OR adds it without disturbing
  // the code: 0D becomes 4D.
  const unsigned char ctrl = IsCtrlOn() ? 0x40 : 0x00;
  if (keys == kStop) {
    SendCommandFrame(0x10, 0x0D | ctrl, 0x88);
    return;
  }
  // A move shares code 0D with stop; only data 2 tells them apart, the speed byte here against 88
  // there.
  if (keys & (kUp | kDown | kRight | kLeft)) {
    SendCommandFrame(0x10, 0x0D | ctrl, SpeedByte(keys));
    return;
  }
  unsigned char code;
  // The switch compares the whole value, so two lens keys pressed together match no case and end
  // in the stop code.
  switch (keys) {
    case kZoomIn: code = 0x0E; break;
    case kZoomOut: code = 0x0C; break;
    case kFocusFar: code = 0x04; break;
    case kFocusNear: code = 0x03; break;
    case kIrisOpen: code = 0x06; break;
    case kIrisClose: code = 0x05; break;
    default: code = 0x0D; break;  // zoom stop among them: the stop key
  }
  SendCommandFrame(0x10, code | ctrl, 0x88);
}

// MenuEsc() and the recall are separate frames with their own brackets, so the 300 ms pause blocks
// the caller but falls outside both.
void DrPTZ_HitronFastrax2::Recall(int v) {
  MenuEsc();
  Pause(300);
  SendNumberFrame(0x11, v);
}

// Preset 0 is stored as 101. GotoPreset() must add the same offset, or it recalls a different
// preset from the one stored.
void DrPTZ_HitronFastrax2::SetPreset(int n) { SendNumberFrame(0x25, n + 101); }
void DrPTZ_HitronFastrax2::GotoPreset(int n) { Recall(n + 101); }

// The key frame goes out first; the base method then receives the pulse flag.
#define FASTRAX_MOVE(dir, keys)                          \
  void DrPTZ_HitronFastrax2::MoveTo##dir(bool pulse) {   \
    SendKey(keys);                                       \
    DrPTZ::MoveTo##dir(pulse);                           \
  }
FASTRAX_MOVE(N, kUp)
FASTRAX_MOVE(NE, kUp | kRight)
FASTRAX_MOVE(E, kRight)
FASTRAX_MOVE(SE, kDown | kRight)
FASTRAX_MOVE(S, kDown)
FASTRAX_MOVE(SW, kDown | kLeft)
FASTRAX_MOVE(W, kLeft)
FASTRAX_MOVE(NW, kUp | kLeft)
#undef FASTRAX_MOVE

#define FASTRAX_LENS(op, key)                          \
  void DrPTZ_HitronFastrax2::op(bool pulse) {          \
    SendKey(key);                                      \
    DrPTZ::op(pulse);                                  \
  }
FASTRAX_LENS(ZoomIn, kZoomIn)
FASTRAX_LENS(ZoomOut, kZoomOut)
FASTRAX_LENS(FocusFar, kFocusFar)
FASTRAX_LENS(FocusNear, kFocusNear)
FASTRAX_LENS(IrisOpen, kIrisOpen)
FASTRAX_LENS(IrisClose, kIrisClose)
#undef FASTRAX_LENS

void DrPTZ_HitronFastrax2::ZoomStop() { SendKey(kZoomStop); }
// ZoomStop() yields this same frame, because kZoomStop takes the default branch of SendKey().
void DrPTZ_HitronFastrax2::Stop() { SendKey(kStop); }

// Scan, tour and pattern numbers go out as given, without the offset presets get; StartAutoPan()
// is scan 1.
void DrPTZ_HitronFastrax2::StartScan(int n) { SendNumberFrame(0x17, n); }
void DrPTZ_HitronFastrax2::StartTour(int n) { SendNumberFrame(0x13, n); }
void DrPTZ_HitronFastrax2::StartPattern(int n) { SendNumberFrame(0x15, n); }

// Scans, tours, patterns and auto-pan all end the same way.
void DrPTZ_HitronFastrax2::StopScan() {
  // Two frames: the menu escape, then the stop key.
  MenuEsc();
  SendKey(kStop);
}
void DrPTZ_HitronFastrax2::StopAutoPan() { StopScan(); }
void DrPTZ_HitronFastrax2::StopTour(int) { StopScan(); }
void DrPTZ_HitronFastrax2::StopPattern(int) { StopScan(); }

// The pair 80 80 is how SendNumberFrame() would write zero: two empty nibbles with bit 7 set.
void DrPTZ_HitronFastrax2::MenuOn() { SendCommandFrame(0x19, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::MenuOff() { SendCommandFrame(0x1F, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::MenuEsc() { SendCommandFrame(0x1F, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::MoveToOrigin() { SendCommandFrame(0x1D, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::TourMenu() { SendCommandFrame(0x12, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::PatternMenu() { SendCommandFrame(0x14, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::ScanMenu() { SendCommandFrame(0x16, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::PresetMenu() { SendCommandFrame(0x18, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::SelfTestMode() { SendCommandFrame(0x1C, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::TurnOnCamera() { SendCommandFrame(0x2C, 0x80, 0x80); }
void DrPTZ_HitronFastrax2::TurnOffCamera() { SendCommandFrame(0x2D, 0x80, 0x81); }

// ---- the derived classes -------------------------------------------------------

DrPTZ_HitronFastrax2E::~DrPTZ_HitronFastrax2E() = default;

// The dome learns a preset in two steps, two seconds apart.
void DrPTZ_HitronFastrax2E::SetPreset(int n) {
  // Both steps must carry the same number, n + 1, which is also what GotoPreset() recalls. The
  // call blocks for the two seconds between them.
  SendNumberFrame(0x26, n + 1);
  Pause(2000);
  SendNumberFrame(0x27, n + 1);
}

DrPTZ_HSDN251::~DrPTZ_HSDN251() = default;
DrPTZ_CDC2500Costar::~DrPTZ_CDC2500Costar() = default;
