// Philips dome driver.
#include "drivers/philips_dome.h"

#include "drivers/frame_sum.h"

namespace {
constexpr int kKeys = 0x02;
constexpr int kPreset = 0x07;
}  // namespace

DrPTZ_PhilipsDome::DrPTZ_PhilipsDome() : m_frame{} {}

DrPTZ_PhilipsDome::~DrPTZ_PhilipsDome() = default;

void DrPTZ_PhilipsDome::BeginFrame() {
  // Opens the send that SendFrame closes with End, so neither may be called without the other.
  Begin();
  m_frame[0] = 0x86;
  m_frame[1] = 0x00;
  m_frame[2] = static_cast<unsigned char>(ID());
}

// Sums the six bytes before the check, so it must run after the data bytes are set.
int DrPTZ_PhilipsDome::MakeCheck() { return ptz::SevenBitSum(m_frame, 6); }

void DrPTZ_PhilipsDome::SendFrame() {
  m_frame[6] = static_cast<unsigned char>(MakeCheck());
  Send(reinterpret_cast<char*>(m_frame), sizeof m_frame);
  End();
}

void DrPTZ_PhilipsDome::Frame(int command, int data1, int data2) {
  BeginFrame();
  m_frame[3] = static_cast<unsigned char>(command);
  m_frame[4] = static_cast<unsigned char>(data1);
  m_frame[5] = static_cast<unsigned char>(data2);
  SendFrame();
}

// With no key bit set, this releases movement and lens keys alike.
void DrPTZ_PhilipsDome::Stop() { Frame(kKeys, 0x00, 0x00); }

// Data 1: 10 left, 08 up, 04 wide, 02 near, 01 iris open.
// Data 2: 10 right, 08 down, 04 tele, 02 far, 01 iris close.
#define PHILIPS_KEY(name, data1, data2)         \
  void DrPTZ_PhilipsDome::name(bool pulse) {           \
    Frame(kKeys, data1, data2);                        \
    DrPTZ::name(pulse);                                \
  }
// Opposite functions use the same bit in different data bytes, as 04 does for the two zoom
// directions.
PHILIPS_KEY(ZoomIn, 0x00, 0x04)
PHILIPS_KEY(ZoomOut, 0x04, 0x00)
PHILIPS_KEY(FocusFar, 0x00, 0x02)
PHILIPS_KEY(FocusNear, 0x02, 0x00)
PHILIPS_KEY(IrisOpen, 0x01, 0x00)
PHILIPS_KEY(IrisClose, 0x00, 0x01)
#undef PHILIPS_KEY

void DrPTZ_PhilipsDome::StartMove(ptz::Heading heading) {
  // A diagonal sets two bits: northwest puts 18 in data 1, while northeast puts 08 in data 1 and
  // 10 in data 2.
  Frame(kKeys, (heading.West() ? 0x10 : 0) | (heading.North() ? 0x08 : 0),
        (heading.East() ? 0x10 : 0) | (heading.South() ? 0x08 : 0));
}

PTZ_HEADING_MOVES(DrPTZ_PhilipsDome, StartMove)

void DrPTZ_PhilipsDome::SetPreset(int n) { Frame(kPreset, 0x04, n + 1); }
// Recall differs from store only in data 1, 05 against 04. Both add one, so preset 0 is sent as 1.
void DrPTZ_PhilipsDome::GotoPreset(int n) { Frame(kPreset, 0x05, n + 1); }
