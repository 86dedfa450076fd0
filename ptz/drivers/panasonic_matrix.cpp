// Panasonic matrix controller driver.
#include "drivers/panasonic_matrix.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drivers/panasonic_text.h"

namespace {
// The constructor copies sizeof m_logon bytes from this array, so it must be at least that long,
// closing null included.
constexpr char kDefaultLogon[] = "68093";
// The controller's port for the operator console that logs on.
constexpr int kConsole = 16;
}  // namespace

DrPTZ_Panasonic1::DrPTZ_Panasonic1() {
  m_nMovePulse = 100;
  m_nZoomPulse = 100;
  m_nFocusPulse = 10;
  m_nIrisPulse = 10;
  std::memcpy(m_logon, kDefaultLogon, sizeof m_logon);
}

DrPTZ_Panasonic1::~DrPTZ_Panasonic1() = default;

// Takes exactly five decimal digits. On null, another length or any other character it returns
// false and leaves the current code in place.
bool DrPTZ_Panasonic1::SetLogonCode(const char* code) {
  if (!code || std::strlen(code) != 5) return false;
  for (int i = 0; i < 5; ++i)
    if (code[i] < '0' || code[i] > '9') return false;
  std::memcpy(m_logon, code, sizeof m_logon);
  return true;
}

void DrPTZ_Panasonic1::SendText(const char* format, ...) {
  // Longer text is cut to 99 characters before it is framed.
  char text[100];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string frame = ptz::PanasonicMatrixFrame(text);
  Begin();
  Send(frame.data(), static_cast<int>(frame.size()));
  End();
}

void DrPTZ_Panasonic1::BeginControl() {
  // Address 0 sends no log on at all.
  if (ID() == 0) return;
  Begin();
  SendText("W%s-%s", "01", m_logon);
  // The console is selected before the camera. For camera 5 the two texts are "H16MS" and
  // "H16CS5".
  SendText("H%dMS", kConsole);
  SendText("H%dCS%d", kConsole, ID());
  End();
}

void DrPTZ_Panasonic1::EndControl() { SendText("H%dLG", ID()); }

// Logs on again before every key, so a key does not depend on what an earlier command left
// selected.
void DrPTZ_Panasonic1::CameraKey(const char* key) {
  BeginControl();
  SendText("%d:01:%s", ID(), key);
}

void DrPTZ_Panasonic1::GotoPreset(int n) {
  if (n < 0 || n >= NumPreset()) return;
  // Open the preset menu, step to n (fours, then ones), confirm, leave.
  const int fours = n / 4, ones = n % 4;
  // Preset 6 needs one step of four and two of one, which with the opening and closing keys makes
  // 12 keys in all.
  std::vector<const char*> keys = {"1940", "194A"};
  keys.insert(keys.end(), fours, "1944");
  keys.insert(keys.end(), ones, "1943");
  for (const char* k : {"194A", "1944", "194A", "194B", "194B", "194B", "1941"}) keys.push_back(k);
  // This outer bracket holds the port for the whole walk, pauses included. The brackets inside
  // BeginControl and SendText nest in it; without it another command could land between two menu
  // steps.
  Begin();
  BeginControl();
  // Cancelled is checked before each key and again before each pause, so a cancel sends no further
  // keys, yet End still runs.
  for (size_t i = 0; i < keys.size() && !Cancelled(); ++i) {
    SendText("%d:00:%s", ID(), keys[i]);
    // The controller needs its time for each menu step.
    if (i + 1 < keys.size() && !Cancelled()) Pause(kWalkStepMs);
  }
  End();
}

// Each key and the pulse that follows it hold the port in one bracket.
#define PANASONIC_KEY(name, key)              \
  void DrPTZ_Panasonic1::name(bool pulse) {   \
    Begin();                                  \
    CameraKey(key);                           \
    DrPTZ::name(pulse);                       \
    End();                                    \
  }
PANASONIC_KEY(ZoomIn, "1228")
PANASONIC_KEY(ZoomOut, "122C")
PANASONIC_KEY(FocusFar, "122A")
PANASONIC_KEY(FocusNear, "122E")
PANASONIC_KEY(IrisOpen, "1223")
PANASONIC_KEY(IrisClose, "1227")
PANASONIC_KEY(MoveToN, "132A")
PANASONIC_KEY(MoveToNE, "132B")
PANASONIC_KEY(MoveToE, "132C")
PANASONIC_KEY(MoveToSE, "132D")
PANASONIC_KEY(MoveToS, "132E")
PANASONIC_KEY(MoveToSW, "132F")
PANASONIC_KEY(MoveToW, "1328")
PANASONIC_KEY(MoveToNW, "1329")
#undef PANASONIC_KEY

void DrPTZ_Panasonic1::ZoomStop() {
  // Keeps the log on and the stop key together on the port.
  Begin();
  CameraKey("1224");
  End();
}

// Without log on.
void DrPTZ_Panasonic1::Stop() { SendText("%d:01:1324", ID()); }
