// Dongyang power controller driver.
#include "drivers/dongyang_power.h"

#include <cstring>
#include <string>

#include "drivers/dongyang_text.h"

namespace {
// A status character '0' to '?' counts as its low four bits, any other
// character as 0.
int StatusDigit(unsigned char c) { return (c & 0x30) == 0x30 ? (c & 0x0F) : 0; }
}  // namespace

DrPTZ_DongyangPC::DrPTZ_DongyangPC() : m_command{}, m_reply{} {}

// The reply repeats the command's header and unit address ("at00" and the
// unit digit); a reply without them comes from another unit on the line
// and confirms nothing.
int DrPTZ_DongyangPC::ReplyStatus() const {
  if (std::memcmp(m_reply, m_command, 5) != 0) return -1;
  return StatusDigit(m_reply[6]) * 16 + StatusDigit(m_reply[7]);
}

void DrPTZ_DongyangPC::SwitchRelay(int relay, bool on) {
  const int unit = ID();
  if (unit < 1 || unit > 8 || relay < 1 || relay > 8) return;
  const char command[] = {'p', static_cast<char>('0' + relay), on ? 'n' : 'f', '\0'};
  const std::string frame = ptz::DongyangTextFrame(unit, command);
  static_assert(sizeof m_command == 10);
  std::memcpy(m_command, frame.data(), sizeof m_command);

  Begin();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Send(reinterpret_cast<char*>(m_command), kFrameSize);
    if (!TimeReceive(reinterpret_cast<char*>(m_reply), kFrameSize, 50)) continue;
    const int status = ReplyStatus();
    if (status >= 0 && ((status >> (relay - 1)) & 1) == (on ? 1 : 0)) break;
    if (attempt + 1 < kAttempts) Pause(200);
  }
  End();
}
