// Panasonic WV camera drivers.
#include "drivers/panasonic_wv.h"

#include "drivers/panasonic_text.h"

namespace {
constexpr int kPulseMs = 10;

// The entries are positional, in the member order of PanasonicWvCodes. All but the first are plain
// strings, so after a reordering of the struct the compiler would accept these tables and the
// cameras would get the wrong keys.
constexpr ptz::PanasonicWvCodes kWv = {
    false, "9023000", "9027000", "9028000", "9034007", "9034003", "9034008",
    "90300A8", "90300A9", "90300A7", "90300C7", "9030046"};
constexpr ptz::PanasonicWvCodes kCw970 = {
    true, "9023000", "9027000", "9028000", "9034007", "9034003", "9034008",
    "0021002", "0021003", "0021004", "2021437", "2021431"};
// Zoom stop and focus stop share one code here, unlike in the other two tables. The iris codes are
// those of kCw970.
constexpr ptz::PanasonicWvCodes kOem = {
    true, "2021228", "202122C", "2021224", "202122A", "202122E", "2021224",
    "0021002", "0021003", "0021004", "2021490", "2021491"};

// Menu keys.
constexpr char kMenuOn[] = "0021940";
// Also sent by MenuEsc and, in menu mode, by DrPTZ_PanasonicWV::IrisClose, both of which leave the
// menu flag set.
constexpr char kMenuOff[] = "0021941";
constexpr char kMenuEnter[] = "002194A";
constexpr char kMenuStop[] = "002194F";
}  // namespace

namespace ptz {

// Keeps a reference to the table, not a copy, so the table must outlive the camera. The constants
// above last for the whole program.
PanasonicWvCamera::PanasonicWvCamera(const PanasonicWvCodes& codes) : m_codes(codes), m_bMenu(false) {
  m_nMovePulse = kPulseMs;
  m_nZoomPulse = kPulseMs;
  m_nFocusPulse = kPulseMs;
  m_nIrisPulse = kPulseMs;
}

PanasonicWvCamera::~PanasonicWvCamera() = default;

// Every command of these classes leaves through here. The RON packet gets a Begin and End of its
// own and goes first, because it addresses the camera for the command that follows. Both packets
// read ID() afresh.
void PanasonicWvCamera::Code(const std::string& text) {
  if (m_codes.ron) {
    std::string ron = PanasonicRonPacket(ID());
    Begin();
    Send(ron.data(), static_cast<int>(ron.size()));
    End();
  }
  std::string packet = PanasonicCommandPacket(ID(), text);
  Begin();
  Send(packet.data(), static_cast<int>(packet.size()));
  End();
}

void PanasonicWvCamera::ZoomIn(bool pulse) {
  // The code goes out before the base class gets the pulse flag. The other lens methods and the
  // moves keep this order, while the stop methods send their code and call no base method.
  Code(m_codes.zoomIn);
  DrPTZ::ZoomIn(pulse);
}

void PanasonicWvCamera::ZoomOut(bool pulse) {
  Code(m_codes.zoomOut);
  DrPTZ::ZoomOut(pulse);
}

void PanasonicWvCamera::ZoomStop() { Code(m_codes.zoomStop); }

void PanasonicWvCamera::FocusFar(bool pulse) {
  Code(m_codes.focusFar);
  DrPTZ::FocusFar(pulse);
}

void PanasonicWvCamera::FocusNear(bool pulse) {
  Code(m_codes.focusNear);
  DrPTZ::FocusNear(pulse);
}

void PanasonicWvCamera::FocusStop() { Code(m_codes.focusStop); }

void PanasonicWvCamera::IrisOpen(bool pulse) {
  Code(m_codes.irisOpen);
  DrPTZ::IrisOpen(pulse);
}

void PanasonicWvCamera::IrisClose(bool pulse) {
  Code(m_codes.irisClose);
  DrPTZ::IrisClose(pulse);
}

void PanasonicWvCamera::IrisStop() { Code(m_codes.irisStop); }

// Direction character of the pan/tilt code, menu arrow or null.
#define WV_MOVE(dir, direction, arrow)                                 \
  void PanasonicWvCamera::MoveTo##dir(bool pulse) {                    \
    const char* menuKey = arrow;                                       \
    if (m_bMenu && !menuKey) return;                                   \
    Code(m_bMenu ? menuKey : PanasonicMoveCode(direction, Speed()));   \
    DrPTZ::MoveTo##dir(pulse);                                         \
  }
// The characters run from 'A' for north clockwise to 'F' for southwest, then '8' and '9'. North at
// speed 10 sends "9028AAA", but with the menu flag set "0021942", which carries no speed. A
// diagonal in menu mode must return before Code, since a std::string cannot be built from its null
// arrow; it then skips the base class call as well.
WV_MOVE(N, 'A', "0021942")
WV_MOVE(NE, 'B', nullptr)
WV_MOVE(E, 'C', "0021943")
WV_MOVE(SE, 'D', nullptr)
WV_MOVE(S, 'E', "0021944")
WV_MOVE(SW, 'F', nullptr)
WV_MOVE(W, '8', "0021945")
WV_MOVE(NW, '9', nullptr)
#undef WV_MOVE

void PanasonicWvCamera::Stop() { Code(m_bMenu ? kMenuStop : "9028100"); }

// Storing preset 5 sends value 105, hexadecimal 69, as "9030069".
void PanasonicWvCamera::SetPreset(int n) { Code(PanasonicPresetCode(n + 100)); }
// The number is sent as it is, without a range check: preset 5 becomes "9030005".
void PanasonicWvCamera::GotoPreset(int n) { Code(PanasonicPresetCode(n)); }
void PanasonicWvCamera::StartAutoPan() { Code("9030040"); }
void PanasonicWvCamera::StopAutoPan() { Code("9030041"); }
// The camera has one tour: the number is not sent.
void PanasonicWvCamera::StartTour(int) { Code(m_codes.startTour); }
void PanasonicWvCamera::StopTour(int) { Code(m_codes.stopTour); }

// The flag records what was sent, not what the camera shows. It changes what the moves and Stop
// send, and in two of the derived classes the iris keys too, until MenuOff clears it.
void PanasonicWvCamera::MenuOn() {
  Code(kMenuOn);
  m_bMenu = true;
}

// Sends the key even when the flag is already clear.
void PanasonicWvCamera::MenuOff() {
  Code(kMenuOff);
  m_bMenu = false;
}

void PanasonicWvCamera::MenuEnter() { Code(kMenuEnter); }
// After this the straight moves still send arrows; only MenuOff brings the pan/tilt codes back.
void PanasonicWvCamera::MenuEsc() { Code(kMenuOff); }

}  // namespace ptz

// ---- DrPTZ_PanasonicWV ---------------------------------------------------------------

DrPTZ_PanasonicWV::DrPTZ_PanasonicWV() : PanasonicWvCamera(kWv), m_nRepeatTime(300) {}
DrPTZ_PanasonicWV::~DrPTZ_PanasonicWV() = default;

// The menu branch calls DrPTZ::IrisOpen directly, because PanasonicWvCamera::IrisOpen would send
// the iris code after the enter key.
void DrPTZ_PanasonicWV::IrisOpen(bool pulse) {
  if (!m_bMenu) return PanasonicWvCamera::IrisOpen(pulse);
  Code(kMenuEnter);
  DrPTZ::IrisOpen(pulse);
}

void DrPTZ_PanasonicWV::IrisClose(bool pulse) {
  if (!m_bMenu) return PanasonicWvCamera::IrisClose(pulse);
  Code(kMenuOff);
  DrPTZ::IrisClose(pulse);
}

// ---- DrPTZ_PanasonicWV_CW970 -----------------------------------------------------------

DrPTZ_PanasonicWV_CW970::DrPTZ_PanasonicWV_CW970() : PanasonicWvCamera(kCw970), m_nRepeatTime(600) {}
DrPTZ_PanasonicWV_CW970::~DrPTZ_PanasonicWV_CW970() = default;

// In menu mode the pulse flag is dropped: no base class IrisOpen runs, only the enter key is sent.
void DrPTZ_PanasonicWV_CW970::IrisOpen(bool pulse) {
  if (m_bMenu)
    MenuEnter();
  else
    PanasonicWvCamera::IrisOpen(pulse);
}

// MenuOff clears the flag, so a second IrisClose sends the real iris code.
void DrPTZ_PanasonicWV_CW970::IrisClose(bool pulse) {
  if (m_bMenu)
    MenuOff();
  else
    PanasonicWvCamera::IrisClose(pulse);
}

// Unlike the inherited version, this clears the flag, and it sends nothing when the flag is
// already clear.
void DrPTZ_PanasonicWV_CW970::MenuEsc() {
  if (m_bMenu) MenuOff();
}

// ---- DrPTZ_PanasonicWV_Panasonic_OEM ------------------------------------------------------

DrPTZ_PanasonicWV_Panasonic_OEM::DrPTZ_PanasonicWV_Panasonic_OEM() : PanasonicWvCamera(kOem) {}
DrPTZ_PanasonicWV_Panasonic_OEM::~DrPTZ_PanasonicWV_Panasonic_OEM() = default;

// The pattern number is not sent. These two codes are the ones kCw970 uses for its tour; the tour
// codes of this camera are different.
void DrPTZ_PanasonicWV_Panasonic_OEM::StartPattern(int) { Code("2021437"); }
void DrPTZ_PanasonicWV_Panasonic_OEM::StopPattern(int) { Code("2021431"); }
void DrPTZ_PanasonicWV_Panasonic_OEM::SpecialMenuEnter() { Code("002194C"); }
// Sends its key without touching the menu flag, as SpecialMenuEnter does.
void DrPTZ_PanasonicWV_Panasonic_OEM::MenuReturn() { Code("002194B"); }
void DrPTZ_PanasonicWV_Panasonic_OEM::CameraAllReset() { Code("002194D"); }
void DrPTZ_PanasonicWV_Panasonic_OEM::MoveToOrigin() { Code("2021410"); }
void DrPTZ_PanasonicWV_Panasonic_OEM::TurnOnAux() { Code("2021160"); }
void DrPTZ_PanasonicWV_Panasonic_OEM::TurnOffAux() { Code("2021161"); }
void DrPTZ_PanasonicWV_Panasonic_OEM::TurnOnAux2() { Code("2021162"); }
void DrPTZ_PanasonicWV_Panasonic_OEM::TurnOffAux2() { Code("2021163"); }
