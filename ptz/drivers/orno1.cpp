// The maker's receiver driver.
#include "drivers/orno1.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "drcore/dr_thread.h"
#include "os/dr_comm.h"

namespace {

// Port baud indices the receiver can run at; a rate's position is the
// value of the "BR" command.
constexpr int kRates[8] = {2, 3, 4, 5, 7, 8, 10, 11};

// Status of a link whose receiver has to be re-synchronised.
constexpr int kNeedsResync = -99;

int RatePosition(int baudIndex) {
  for (int k = 0; k < 8; ++k)
    if (kRates[k] == baudIndex) return k;
  return -1;
}

// The characters of a good reply line that carry fields: the check digits
// are already cut off, and a closing "*" is the end mark, not data.
size_t FieldLength(const char* reply) {
  const size_t len = std::strlen(reply);
  return len > 0 && reply[len - 1] == '*' ? len - 1 : len;
}

// A reply field of two characters at pos, present only when the line
// reaches that far; shorter replies do not leave stale bytes in its place.
bool HasField(const char* reply, size_t pos) { return pos + 2 <= FieldLength(reply); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

DrPTZ_ORNO1::DrPTZ_ORNO1() : m_frame{}, m_nMajor(1), m_nMinor(3), m_output(0x80) {}

DrPTZ_ORNO1::~DrPTZ_ORNO1() = default;

std::uint8_t DrPTZ_ORNO1::TextSum(const char* text) {
  unsigned sum = 0;
  for (; *text; ++text) sum += static_cast<unsigned char>(*text);
  return static_cast<std::uint8_t>(sum);
}

int DrPTZ_ORNO1::ParseHexByte(const char* text) {
  const int hi = HexDigit(text[0]);
  if (hi < 0) return -1;
  const int lo = HexDigit(text[1]);
  if (lo < 0) return -1;
  return hi * 16 + lo;
}

// ---- frames and replies -----------------------------------------------------

void DrPTZ_ORNO1::BeginFrame(const char* code) {
  Begin();
  std::snprintf(m_frame, sizeof m_frame, "@%02X:RX:%s:", static_cast<unsigned>(ID()), code);
}

void DrPTZ_ORNO1::AppendField(const char* format, ...) {
  const size_t len = std::strlen(m_frame);
  if (len >= sizeof m_frame - 1) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(m_frame + len, sizeof m_frame - len, format, args);
  va_end(args);
}

bool DrPTZ_ORNO1::Transact() {
  // Room for the longest frame text with its check value and CR LF.
  char line[sizeof m_frame + 4];
  std::snprintf(line, sizeof line, "%s%02X\r\n", m_frame, static_cast<unsigned>(TextSum(m_frame)));
  Clear();
  Send(line, static_cast<int>(std::strlen(line)));
  const bool ok = ReadReply();
  if (ok) m_nStatus = 0;
  End();
  return ok;
}

bool DrPTZ_ORNO1::ReadReply() {
  int len = -1;  // no line open
  for (;;) {
    char c = 0;
    if (!Receive(&c, 1)) return false;
    if (c == '<') {
      len = 0;
      m_frame[len++] = c;
      continue;
    }
    if (len < 0) continue;  // bytes before a line starts
    if (c != '\n') {
      // A line longer than the buffer cannot be one of ours.
      if (len >= static_cast<int>(sizeof m_frame) - 1) return false;
      m_frame[len++] = c;
      continue;
    }
    m_frame[len] = '\0';
    if (len < 11) return false;
    if (ParseHexByte(m_frame + 1) != ID()) {
      len = -1;  // another receiver's reply on the same wire
      continue;
    }
    if (std::strncmp(m_frame + 3, ":RX:", 4) != 0) return false;
    if (m_frame[len - 1] == '*') return true;
    const int check = ParseHexByte(m_frame + len - 2);
    if (check < 0) return false;
    m_frame[len - 2] = '\0';
    return TextSum(m_frame) == check;
  }
}

bool DrPTZ_ORNO1::Answer(const char* code) const {
  return HasField(m_frame, 7) && m_frame[7] == code[0] && m_frame[8] == code[1];
}

void DrPTZ_ORNO1::Command(const char* code, const char* data) {
  BeginFrame(code);
  if (data) AppendField("%s", data);
  Transact();
}

// ---- operations -------------------------------------------------------------

void DrPTZ_ORNO1::GotoPreset(int n) {
  BeginFrame("MP");
  AppendField("%02X:", static_cast<unsigned>(n));
  Transact();
}

void DrPTZ_ORNO1::ZoomIn(bool pulse) { Command(pulse ? "ZM" : "ZF", pulse ? "82:00:00:" : "01:"); }
void DrPTZ_ORNO1::ZoomOut(bool pulse) { Command(pulse ? "ZM" : "ZF", pulse ? "02:00:00:" : "02:"); }
void DrPTZ_ORNO1::FocusFar(bool pulse) { Command(pulse ? "ZM" : "ZF", pulse ? "00:83:00:" : "04:"); }
void DrPTZ_ORNO1::FocusNear(bool pulse) { Command(pulse ? "ZM" : "ZF", pulse ? "00:03:00:" : "08:"); }
void DrPTZ_ORNO1::IrisOpen(bool pulse) { Command(pulse ? "ZM" : "ZF", pulse ? "00:00:84:" : "10:"); }
void DrPTZ_ORNO1::IrisClose(bool pulse) { Command(pulse ? "ZM" : "ZF", pulse ? "00:00:04:" : "20:"); }
void DrPTZ_ORNO1::LensStop() { Command("ZF", "00:"); }

void DrPTZ_ORNO1::MoveToN(bool pulse) { Command(pulse ? "PM" : "PT", pulse ? "00:88:" : "04:"); }
void DrPTZ_ORNO1::MoveToNE(bool pulse) { Command(pulse ? "PM" : "PT", pulse ? "88:88:" : "05:"); }
void DrPTZ_ORNO1::MoveToE(bool pulse) { Command(pulse ? "PM" : "PT", pulse ? "88:00:" : "01:"); }
void DrPTZ_ORNO1::MoveToSE(bool pulse) { Command(pulse ? "PM" : "PT", pulse ? "88:08:" : "09:"); }
void DrPTZ_ORNO1::MoveToS(bool pulse) { Command(pulse ? "PM" : "PT", pulse ? "00:08:" : "08:"); }
void DrPTZ_ORNO1::MoveToSW(bool pulse) { Command(pulse ? "PM" : "PT", pulse ? "08:08:" : "0A:"); }
void DrPTZ_ORNO1::MoveToW(bool pulse) { Command(pulse ? "PM" : "PT", pulse ? "08:00:" : "02:"); }
void DrPTZ_ORNO1::MoveToNW(bool pulse) { Command(pulse ? "PM" : "PT", pulse ? "08:88:" : "06:"); }
void DrPTZ_ORNO1::Stop() { Command("PT", "00:"); }
void DrPTZ_ORNO1::MoveToOrigin() { Command("PD", "80:80:"); }
void DrPTZ_ORNO1::StartAutoPan() { Command("AP", nullptr); }
void DrPTZ_ORNO1::StopAll() { Command("ST", nullptr); }
void DrPTZ_ORNO1::StartSensorAssociation() { Command("MS", nullptr); }

void DrPTZ_ORNO1::StartPresetSequence(int n) {
  BeginFrame("MQ");
  AppendField("%02X:", static_cast<unsigned>(n));
  Transact();
}

void DrPTZ_ORNO1::SendOutputs() {
  BeginFrame("AO");
  AppendField("%02X:", static_cast<unsigned>(m_output));
  Transact();
}

void DrPTZ_ORNO1::SetOutput(unsigned bit, bool on) {
  if (on) m_output = static_cast<std::uint8_t>(m_output | bit);
  else m_output = static_cast<std::uint8_t>(m_output & ~bit);
  SendOutputs();
}

// ---- maintenance -------------------------------------------------------------

bool DrPTZ_ORNO1::ReadSensor() {
  BeginFrame("SI");
  if (!Transact()) return false;
  return Answer("SI") && HasField(m_frame, 10) && !(m_frame[10] == 'F' && m_frame[11] == 'F');
}

void DrPTZ_ORNO1::CheckVersion() {
  BeginFrame("CK");
  const bool answered = Transact();
  m_nMajor = 1;
  if (!answered) {
    m_nMinor = 3;
    return;
  }
  BeginFrame("RS");
  // A reply without both version fields tells no version: as no reply.
  const bool versioned = Transact() && HasField(m_frame, 10) && HasField(m_frame, 13) &&
                         ParseHexByte(m_frame + 10) >= 0 && ParseHexByte(m_frame + 13) >= 0;
  if (versioned) {
    m_nMajor = ParseHexByte(m_frame + 10);
    m_nMinor = ParseHexByte(m_frame + 13);
  } else {
    m_nMajor = 1;
    m_nMinor = 4;
  }
}

void DrPTZ_ORNO1::CheckRX() {
  if (!(m_nMajor > 1 || m_nMinor > 3)) return;
  BeginFrame("CK");
  if (Transact() && Answer("NO")) m_nStatus = kNeedsResync;
}

bool DrPTZ_ORNO1::SensorProbe() {
  BeginFrame("SI");
  if (Transact()) return true;
  BeginFrame("SI");
  return Transact();
}

// A recovery that finds no answering rate (or is stopped) leaves the link
// marked bad, so the channel does not report it healthy and tries again
// after its next commands; a good reply at the port's rate clears it.
void DrPTZ_ORNO1::Reset(bool* running) {
  m_nStatus = 0;
  DrComm* port = DrCommMan::Instance()->Port(m_info.port);
  if (!port) {
    m_nStatus = kNeedsResync;
    return;
  }
  const int configured = port->Settings().baud;
  const int previous = port->PreviousBaud();
  auto stillRunning = [running] { return !running || DrReadFlag(running); };
  Begin();
  int found = -1;
  bool giveUp = false;
  bool probed = false;
  if (previous >= 0 && previous != configured) {
    port->SetBaudOverride(previous);
    if (SensorProbe()) {
      probed = true;
      if (RatePosition(previous) >= 0) found = previous;
      else giveUp = true;
    }
  }
  if (!probed) {
    for (int k = 0; k < 8 && found < 0; ++k) {
      if (!stillRunning()) break;
      if (kRates[k] == configured) continue;
      port->SetBaudOverride(kRates[k]);
      if (SensorProbe()) found = kRates[k];
    }
  }
  if (giveUp || found < 0 || !stillRunning()) {
    port->ClearBaudOverride();
    m_nStatus = kNeedsResync;
    End();
    return;
  }
  m_nStatus = 0;
  CheckVersion();
  if (m_nMajor == 1 && m_nMinor < 6) {
    // Older receivers are told to move to the port's rate.
    const int j = RatePosition(configured);
    if (j >= 0) {
      for (int i = 0; i < 2; ++i) {
        Pause(10);
        BeginFrame("BR");
        AppendField("%d:", j);
        Transact();
      }
    }
    port->ClearBaudOverride();
  } else {
    // Newer receivers keep their rate: the port follows.
    port->ClearBaudOverride();
    DrCommSettings settings = port->Settings();
    settings.baud = found;
    port->ApplySettings(settings);
  }
  End();
}
