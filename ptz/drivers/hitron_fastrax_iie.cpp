// Fastrax-IIE and Novus N-Control drivers.
#include "drivers/hitron_fastrax_iie.h"

#include "drivers/frame_sum.h"

namespace {
// The speed fills bits 0 to 6, so bit 7 is free for direction: left in the pan byte, up in the
// tilt byte. Right and down leave it clear.
constexpr unsigned char kLeftOrUp = 0x80;  // direction bit of the pan and tilt bytes
constexpr unsigned char kCtrlKey = 0x20;
constexpr unsigned char kZoomWide = 0x18;  // zoom, bit 3: out
constexpr unsigned char kZoomTele = 0x10;

// Guards the casts to one byte: numbers outside the range are dropped without a frame rather than
// wrapped onto another preset or tour.
bool InByte(int n) { return n >= 0 && n <= 255; }
}  // namespace

// With m_bMoveZoom set, the base move-and-zoom methods leave the sending to this class.
DrPTZ_Hitron_Fastrax_IIE::DrPTZ_Hitron_Fastrax_IIE() : m_nRepeatTime(100) {
  m_nSpeed = 15;
  m_bMoveZoom = true;
}

DrPTZ_Hitron_Fastrax_IIE::~DrPTZ_Hitron_Fastrax_IIE() = default;

// Speed 15 gives 63, hex 3F. The speed must not exceed 31, which gives 127; 32 would reach bit 7
// and change the direction.
int DrPTZ_Hitron_Fastrax_IIE::AxisSpeed() { return Speed() * 4 + 3; }
// Speed 15 gives 7, the largest value that fits the three bits below the in/out bit; a speed of 16
// would spill into that bit.
int DrPTZ_Hitron_Fastrax_IIE::ZoomSpeedBits() { return Speed() / 2; }

// The address is split over two bytes, its high part added to 50: camera 300 goes out as 51 2C.
// Length must be 5 or 7, since the check takes the last byte and everything before it has to be
// filled.
void DrPTZ_Hitron_Fastrax_IIE::SendControlFrame(unsigned char code, int length, unsigned char data1,
                                                unsigned char data2, int zoomSpeed) {
  unsigned char frame[7];
  const int address = ID();
  frame[0] = 0xFA;
  frame[1] = static_cast<unsigned char>(0x50 + address / 256);
  frame[2] = static_cast<unsigned char>(address % 256);
  unsigned char control = code;
  // Codes without bit 7, such as presets and menu commands, go out unchanged and leave the zoom
  // speed field alone.
  if (code & 0x80) {
    const int z = static_cast<signed char>(zoomSpeed);
    // Halving scales the speed to the control byte, 7 becoming 3; 1 is kept as 1 because halving
    // would make it 0. Negative values count as 0.
    const int bits = z >= 2 ? z / 2 : (z == 1 ? 1 : 0);
    control = static_cast<unsigned char>(code | (IsCtrlOn() ? kCtrlKey : 0) | bits);
    // Control() passes a zoom speed of 0, so a stop, focus or iris frame also resets this field to
    // 0.
    m_nZoomSpeed = bits;
  }
  frame[3] = control;
  if (length == 7) {
    frame[4] = data1;
    frame[5] = data2;
  }
  frame[length - 1] = ptz::ByteSum(frame, length - 1);
  Begin();
  Send(reinterpret_cast<char*>(frame), length);
  End();
}

// Both axes run at the same speed and an idle axis is 0. North-east at speed 15 gives pan 3F and
// tilt BF, the latter being 3F with the up bit.
void DrPTZ_Hitron_Fastrax_IIE::StartMoveZoom(ptz::Heading h, unsigned char code, int zoomSpeed) {
  const auto p = static_cast<unsigned char>(AxisSpeed());
  const unsigned char pan = h.East() ? p : h.West() ? static_cast<unsigned char>(p | kLeftOrUp) : 0;
  const unsigned char tilt = h.North() ? static_cast<unsigned char>(p | kLeftOrUp) : h.South() ? p : 0;
  SendControlFrame(code, 7, pan, tilt, zoomSpeed);
}

// A zoom of -1 (or one whose low byte is 0) leaves the frame a plain move.
void DrPTZ_Hitron_Fastrax_IIE::MoveZoom(ptz::Heading h, bool zoomIn, int zoom) {
  // Zooming in at 6 while moving gives code 90, to which SendControlFrame() adds 3, making 93.
  if (zoom == -1 || (zoom & 0xFF) == 0) StartMove(h);
  else StartMoveZoom(h, static_cast<unsigned char>(0x80 | (zoomIn ? kZoomTele : kZoomWide)), zoom);
}

PTZ_HEADING_MOVES(DrPTZ_Hitron_Fastrax_IIE, StartMove)

// The base form then only does the pulse stop (the move-and-zoom flag is set).
#define FASTRAX_IIE_MOVE_ZOOM(dir, heading)                                             \
  void DrPTZ_Hitron_Fastrax_IIE::MoveTo##dir##Zoom(bool pulse, bool zoomIn, int zoom) { \
    MoveZoom(heading, zoomIn, zoom);                                                    \
    DrPTZ::MoveTo##dir##Zoom(pulse, zoomIn, -1);                                        \
  }
PTZ_FOR_EACH_HEADING(FASTRAX_IIE_MOVE_ZOOM)
#undef FASTRAX_IIE_MOVE_ZOOM

void DrPTZ_Hitron_Fastrax_IIE::ZoomIn(bool pulse) {
  // The speed bits are already in the code, 97 at speed 15, so Control() can pass a zoom speed of
  // 0. Pan and tilt are 0: the frame holds no movement.
  Control(static_cast<unsigned char>(0x90 | ZoomSpeedBits()), 0, 0);
  DrPTZ::ZoomIn(pulse);
}

void DrPTZ_Hitron_Fastrax_IIE::ZoomOut(bool pulse) {
  Control(static_cast<unsigned char>(0x98 | ZoomSpeedBits()), 0, 0);
  DrPTZ::ZoomOut(pulse);
}

void DrPTZ_Hitron_Fastrax_IIE::FocusFar(bool pulse) {
  // With the zoom bit, 10, clear, the low four bits select the lens instead: 81 and 82 for iris,
  // 84 and 88 for focus.
  Control(0x84, 0, 0);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_Hitron_Fastrax_IIE::FocusNear(bool pulse) {
  Control(0x88, 0, 0);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_Hitron_Fastrax_IIE::IrisOpen(bool pulse) {
  Control(0x81, 0, 0);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_Hitron_Fastrax_IIE::IrisClose(bool pulse) {
  Control(0x82, 0, 0);
  DrPTZ::IrisClose(pulse);
}

// One frame states pan, tilt, zoom and lens together, so ZoomStop(), FocusStop() and IrisStop(),
// which all come here, halt a move as well.
void DrPTZ_Hitron_Fastrax_IIE::Stop() { Control(0x80, 0, 0); }

// Preset numbers travel from one; 255 passes the range test and its 256
// does not fit the byte, which carries 00.
void DrPTZ_Hitron_Fastrax_IIE::SetPreset(int n) {
  if (InByte(n)) Control(0x15, static_cast<unsigned char>(n + 1), 0);
}

void DrPTZ_Hitron_Fastrax_IIE::GotoPreset(int n) {
  if (InByte(n)) Control(0x11, static_cast<unsigned char>(n + 1), 0);
}

// The same frame as StartScan(1).
void DrPTZ_Hitron_Fastrax_IIE::StartAutoPan() { Control(0x14, 0x01, 0); }

void DrPTZ_Hitron_Fastrax_IIE::StartScan(int n) {
  // Scan, pattern and tour numbers are sent unshifted, unlike presets, and 0 is let through.
  if (InByte(n)) Control(0x14, static_cast<unsigned char>(n), 0);
}

void DrPTZ_Hitron_Fastrax_IIE::StartPattern(int n) {
  if (InByte(n)) Control(0x13, static_cast<unsigned char>(n), 0);
}

void DrPTZ_Hitron_Fastrax_IIE::StartTour(int n) {
  if (InByte(n)) Control(0x12, static_cast<unsigned char>(n), 0);
}

void DrPTZ_Hitron_Fastrax_IIE::MenuOn() { Short(0x24); }
void DrPTZ_Hitron_Fastrax_IIE::MenuOff() { Short(0x27); }
// The methods that stop scans, tours, patterns and auto-pan call this virtual method, so an
// override in a derived class changes how they end too.
void DrPTZ_Hitron_Fastrax_IIE::MenuEsc() { Short(0x27); }
void DrPTZ_Hitron_Fastrax_IIE::MenuEnter() { Short(0x2C); }
void DrPTZ_Hitron_Fastrax_IIE::MoveToOrigin() { Short(0x26); }
void DrPTZ_Hitron_Fastrax_IIE::SelfTestMode() { Short(0x25); }

// ---- Novus N-Control -------------------------------------------------------------

DrPTZ_NovusControl::~DrPTZ_NovusControl() = default;

// Only the low byte of the address fits here, whereas the FA frames used for moves and zoom carry
// both bytes. The check is written last, over the nine bytes before it.
void DrPTZ_NovusControl::SendNovusFrame(unsigned char command, unsigned char p1, unsigned char p2, unsigned char p3,
                                        unsigned char p4) {
  unsigned char frame[10] = {0x4E, 0x00, static_cast<unsigned char>(ID()), 0x00, command, p1, p2, p3, p4, 0x00};
  frame[9] = ptz::ByteSum(frame, 9);
  Begin();
  Send(reinterpret_cast<char*>(frame), sizeof frame);
  End();
}

void DrPTZ_NovusControl::FocusFar(bool pulse) {
  Novus(0x12, 0x00);
  DrPTZ::FocusFar(pulse);
}

void DrPTZ_NovusControl::FocusNear(bool pulse) {
  Novus(0x13, 0x00);
  DrPTZ::FocusNear(pulse);
}

void DrPTZ_NovusControl::IrisOpen(bool pulse) {
  Novus(0x10, 0x00);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_NovusControl::IrisClose(bool pulse) {
  Novus(0x11, 0x00);
  DrPTZ::IrisClose(pulse);
}

// The dome keeps presets 1 to 240.
void DrPTZ_NovusControl::GotoPreset(int n) {
  // The range test comes before the shift, so 239 becomes 240 and anything beyond sends nothing.
  if (n >= 0 && n <= 239) Novus(0x30, static_cast<unsigned char>(n + 1));
}

void DrPTZ_NovusControl::SetPreset(int n) {
  if (n >= 0 && n <= 239) Novus(0x31, static_cast<unsigned char>(n + 1));
}

void DrPTZ_NovusControl::StartTour(int n) {
  // Tours and patterns already count from one, so the number is sent as is and 0 is refused.
  if (n >= 1 && n <= 8) Novus(0x33, static_cast<unsigned char>(n));
}

void DrPTZ_NovusControl::StartPattern(int n) {
  if (n >= 1 && n <= 8) Novus(0x36, static_cast<unsigned char>(n));
}

void DrPTZ_NovusControl::StartScan(int n) {
  // StartAutoPan() sends the frame of scan 9 from this same range.
  if (n >= 1 && n <= 17) Novus(0x3B, static_cast<unsigned char>(n));
}
