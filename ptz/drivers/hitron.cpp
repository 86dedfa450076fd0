// Hitron receiver drivers.
#include "drivers/hitron.h"

#include "drivers/frame_sum.h"

// The frame steps both classes share.
namespace {
// Byte 7: the two's complement of the sum of bytes 2 to 6.
void HitronCheck(unsigned char* frame) { frame[7] = static_cast<unsigned char>(-ptz::ByteSum(frame + 2, 5)); }

// Byte 1: 80 plus the eighth bits of bytes 2 to 7 (byte 2's in bit 0).
void HitronHighBits(unsigned char* frame) {
  // Must run after the check is filled and before the bytes are cut to seven bits, because it also
  // saves the top bit of the check. With C0 01 02 00 00 in bytes 2 to 6, the check is 3D and only
  // C0 has its top bit set, so byte 1 becomes 81.
  unsigned char high = 0x80;
  for (int i = 2; i <= 7; ++i) high |= static_cast<unsigned char>(((frame[i] >> 7) & 1) << (i - 2));
  frame[1] = high;
}

// Runs last, once byte 1 holds the bits removed here. Bytes 2 to 7 then stay at 7F or below and
// byte 1 cannot pass BF, so FF occurs only as the first byte of a frame.
void HitronSevenBits(unsigned char* frame) {
  for (int i = 2; i <= 7; ++i) frame[i] &= 0x7F;
}
}  // namespace

// ---- DrPTZ_Hitron ------------------------------------------------------------

DrPTZ_Hitron::DrPTZ_Hitron() : m_nRepeatTime(200), m_frame{} {
  m_nMovePulse = 200;
  m_nZoomPulse = 400;
  m_nFocusPulse = 40;
  m_nIrisPulse = 40;
}

DrPTZ_Hitron::~DrPTZ_Hitron() = default;

// Opens the Begin that SendFrame closes with End, so a caller must go on to SendFrame. Bytes 4 to
// 6 are left for the caller, and bytes 7 and 1 for the two fill steps.
void DrPTZ_Hitron::BeginFrame() {
  Begin();
  m_frame[0] = 0xFF;
  m_frame[2] = 0xC0;
  // Addresses from 128 on do not fit the seven-bit address byte; the byte
  // of the previous frame stays.
  const int id = ID();
  if (id < 128) m_frame[3] = static_cast<unsigned char>(id);
}

// Fills both data bytes of a motion frame. The speeds are fixed: A in the upper half for tilt, A
// in the lower half for pan. Up, right and in have no bit of their own; they are an active axis
// without its reverse bit. Up-left gives AA 20, down-right AA 40, zoom in 00 08 and zoom out 00
// 18.
void DrPTZ_Hitron::SetPanTiltZoom(int pan, int tilt, int zoom) {
  unsigned char speeds = 0;
  if (tilt != kStill) speeds |= 0xA0;
  if (pan != kStill) speeds |= 0x0A;
  unsigned char bits = 0;
  if (tilt == kDown) bits |= 0x40;
  if (pan == kLeft) bits |= 0x20;
  if (zoom == kOut) bits |= 0x10;
  if (zoom != kStill) bits |= 0x08;
  m_frame[5] = speeds;
  m_frame[6] = bits;
}

void DrPTZ_Hitron::FillCheck() { HitronCheck(m_frame); }
void DrPTZ_Hitron::FillHighBits() { HitronHighBits(m_frame); }

void DrPTZ_Hitron::SendFrame() {
  HitronSevenBits(m_frame);
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_Hitron::Frame(unsigned char command, unsigned char data1, unsigned char data2) {
  BeginFrame();
  m_frame[4] = command;
  m_frame[5] = data1;
  m_frame[6] = data2;
  // The check is taken over the full eight-bit values, then the top bits are collected, and
  // SendFrame masks them off. Another order would give a different check or lose bits.
  FillCheck();
  FillHighBits();
  SendFrame();
}

// Differs from Frame only in deriving the data bytes from the three axes; with all of them still,
// it sends 02 00 00.
void DrPTZ_Hitron::MoveFrame(int pan, int tilt, int zoom) {
  BeginFrame();
  m_frame[4] = 0x02;
  SetPanTiltZoom(pan, tilt, zoom);
  FillCheck();
  FillHighBits();
  SendFrame();
}

// Storing takes four frames in a fixed order, and only the second carries the number. A number of
// 128 or more still goes out whole: 200 is sent as 48 with bit 3 set in byte 1.
void DrPTZ_Hitron::SetPreset(int n) {
  const auto number = static_cast<unsigned char>(n);
  Frame(0x1A, 0x00, 0x00);
  Pause(10);
  Frame(0x03, number, 0x00);
  Pause(10);
  Frame(0x1B, 0x00, 0x00);
  Pause(200);
  Frame(0x2D, 0x00, 0x00);
}

void DrPTZ_Hitron::GotoPreset(int n) {
  Frame(0x04, static_cast<unsigned char>(n), 0x00);
  // The recall gets 200 ms before the stop frame follows it.
  Pause(200);
  StopFrame();
}

void DrPTZ_Hitron::ZoomIn(bool pulse) {
  MoveFrame(kStill, kStill, kIn);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Hitron::ZoomOut(bool pulse) {
  MoveFrame(kStill, kStill, kOut);
  DrPTZ::ZoomOut(pulse);
}

// The receiver may miss a single stop; it is sent three times.
void DrPTZ_Hitron::ZoomStop() {
  for (int i = 0; i < 3; ++i) {
    StopFrame();
    Pause(10);
  }
}

void DrPTZ_Hitron::FocusFar(bool pulse) {
  Frame(0x2A, 0x00, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Hitron::FocusNear(bool pulse) {
  Frame(0x29, 0x00, 0x00);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Hitron::IrisOpen(bool pulse) {
  // The iris frame goes out twice for one base pulse call; IrisClose does the same.
  Frame(0x28, 0x00, 0x00);
  Frame(0x28, 0x00, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Hitron::IrisClose(bool pulse) {
  Frame(0x27, 0x00, 0x00);
  Frame(0x27, 0x00, 0x00);
  DrPTZ::IrisClose(pulse);
}

#define HITRON_MOVE(dir, pan, tilt)              \
  void DrPTZ_Hitron::MoveTo##dir(bool pulse) {   \
    MoveFrame(pan, tilt, kStill);                \
    DrPTZ::MoveTo##dir(pulse);                   \
  }
// A diagonal needs just one frame, as pan and tilt have separate halves and bits: NE sends 02 AA
// 00.
HITRON_MOVE(N, kStill, kUp)
HITRON_MOVE(NE, kRight, kUp)
HITRON_MOVE(E, kRight, kStill)
HITRON_MOVE(SE, kRight, kDown)
HITRON_MOVE(S, kStill, kDown)
HITRON_MOVE(SW, kLeft, kDown)
HITRON_MOVE(W, kLeft, kStill)
HITRON_MOVE(NW, kLeft, kUp)
#undef HITRON_MOVE

// ---- DrPTZ_Honeywell_HRX1000 ------------------------------------------------------

DrPTZ_Honeywell_HRX1000::DrPTZ_Honeywell_HRX1000() : m_nRepeatTime(100) { m_nSpeed = 10; }

DrPTZ_Honeywell_HRX1000::~DrPTZ_Honeywell_HRX1000() = default;

void DrPTZ_Honeywell_HRX1000::NegatedSum(unsigned char* frame) { HitronCheck(frame); }

void DrPTZ_Honeywell_HRX1000::SendHitronFrame(unsigned char command, unsigned char data1, unsigned char data2) {
  // The receivers count cameras from one: camera 1 is address byte 00.
  unsigned char frame[8] = {0xFF, 0x00, 0xC0, static_cast<unsigned char>(ID() - 1), command, data1, data2, 0x00};
  // Check, top bits, then masking, as in the other class. The frame is a local array here, so
  // nothing carries over from one frame to the next.
  NegatedSum(frame);
  HitronHighBits(frame);
  HitronSevenBits(frame);
  Begin();
  Send(reinterpret_cast<char*>(frame), sizeof frame);
  End();
}

// Matches the whole mask, so a combination of keys yields 00. Stop is the motion command 02, which
// SendKeyFrame's second branch sends with zero data.
unsigned char DrPTZ_Honeywell_HRX1000::KeyCommand(int keys) {
  switch (keys) {
    case kStop: return 0x02;
    case kFocusFar: return 0x2A;
    case kFocusNear: return 0x29;
    case kScanStart: return 0x09;
    case kScanStop: return 0x10;
    default: return 0x00;
  }
}

// Tilt speed goes in the upper half and pan speed in the lower; an idle axis gets 0. At speed 10,
// up-right gives AA and up alone A0. The speed must stay within 0 to 15, or the pan value would
// spill into the tilt half.
unsigned char DrPTZ_Honeywell_HRX1000::SpeedData(int keys) {
  const int s = static_cast<unsigned char>(Speed());
  const int tilt = (keys & (kUp | kDown)) ? s : 0;
  const int pan = (keys & (kRight | kLeft)) ? s : 0;
  return static_cast<unsigned char>((tilt << 4) + pan);
}

unsigned char DrPTZ_Honeywell_HRX1000::DirectionData(int keys) {
  const int s = static_cast<unsigned char>(Speed());
  const int zoomOut = (keys & kZoomOut) ? 1 : 0;
  const int panLeft = (keys & kLeft) ? 1 : 0;
  const int tiltDown = (keys & kDown) ? 1 : 0;
  const bool panTilt = (keys & (kUp | kDown | kRight | kLeft)) != 0;
  // Zoom speed is sent only when no pan or tilt key is down. At speed 10, zoom out gives 1A and
  // zoom in 0A, while down-left gives 60.
  const int z = (!panTilt && (keys & (kZoomIn | kZoomOut))) ? s : 0;
  return static_cast<unsigned char>(((zoomOut | panLeft << 1 | tiltDown << 2) << 4) + z);
}

void DrPTZ_Honeywell_HRX1000::SendKeyFrame(int keys) {
  // Pan, tilt and zoom share command 02 and differ in their data; other keys are told apart by the
  // command byte.
  if (IsMotionKey(keys))
    SendHitronFrame(0x02, SpeedData(keys), DirectionData(keys));
  else
    SendHitronFrame(KeyCommand(keys), 0x00, 0x00);
}

#define HRX_MOVE(dir, keys)                                 \
  void DrPTZ_Honeywell_HRX1000::MoveTo##dir(bool pulse) {   \
    SendKeyFrame(keys);                                     \
    DrPTZ::MoveTo##dir(pulse);                              \
  }
// The keys of a diagonal are joined into one mask, so a single frame moves both axes.
HRX_MOVE(N, kUp)
HRX_MOVE(NE, kUp | kRight)
HRX_MOVE(E, kRight)
HRX_MOVE(SE, kDown | kRight)
HRX_MOVE(S, kDown)
HRX_MOVE(SW, kDown | kLeft)
HRX_MOVE(W, kLeft)
HRX_MOVE(NW, kUp | kLeft)
#undef HRX_MOVE

void DrPTZ_Honeywell_HRX1000::ZoomIn(bool pulse) {
  SendKeyFrame(kZoomIn);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Honeywell_HRX1000::ZoomOut(bool pulse) {
  SendKeyFrame(kZoomOut);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Honeywell_HRX1000::ZoomStop() { SendKeyFrame(kZoomStop); }

void DrPTZ_Honeywell_HRX1000::FocusFar(bool pulse) {
  SendKeyFrame(kFocusFar);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Honeywell_HRX1000::FocusNear(bool pulse) {
  SendKeyFrame(kFocusNear);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Honeywell_HRX1000::Stop() { SendKeyFrame(kStop); }

// The receiver has one scan: the number is not sent.
void DrPTZ_Honeywell_HRX1000::StartScan(int) { SendKeyFrame(kScanStart); }

void DrPTZ_Honeywell_HRX1000::StopScan() {
  // MenuEsc runs before the scan stop key on every call, whether or not a scan was started.
  MenuEsc();
  SendKeyFrame(kScanStop);
}
