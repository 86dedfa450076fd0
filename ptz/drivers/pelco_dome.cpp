// Pelco Spectra (Pelco-P) drivers.
#include "drivers/pelco_dome.h"

// Builds eight-byte Pelco-P frames and sends them. A command gives its four data bytes to Frame,
// which calls BeginFrame for the header, fills in the data and calls EndFrame to close and send.
// Begin and End are split between those two helpers, so they must be used as a pair. Moves and
// lens operations pass the pulse flag to the base class afterwards.
DrPTZ_PelcoSpectra::DrPTZ_PelcoSpectra() : m_frame{} {}
DrPTZ_PelcoSpectra::~DrPTZ_PelcoSpectra() = default;
DrPTZ_PelcoSpectra_Panasonic_OEM::~DrPTZ_PelcoSpectra_Panasonic_OEM() = default;
DrPTZ_Pellu20xx::~DrPTZ_Pellu20xx() = default;

unsigned char DrPTZ_PelcoSpectra::MakeCheck() const {
  unsigned char x = 0;
  // Covers the start and end bytes too. A stop for address 1 gives A0 xor AF, which is 0F.
  for (int i = 0; i <= 6; ++i) x ^= m_frame[i];
  return x;
}

unsigned char DrPTZ_PelcoSpectra::SpeedByte() {
  // Speed 15 gives 60; from 64 on the product wraps within the byte.
  return static_cast<unsigned char>(static_cast<unsigned char>(Speed()) * 4u);
}

void DrPTZ_PelcoSpectra::BeginFrame() {
  Begin();
  m_frame[0] = 0xA0;
  // Address 1 travels as 00.
  m_frame[1] = static_cast<unsigned char>(ID() - 1);
}

void DrPTZ_PelcoSpectra::EndFrame() {
  // Begin has already run, so End must still be called although no frame is sent.
  if (ID() < 1) {
    End();
    return;
  }
  // The end byte has to be stored before the check, which includes it.
  m_frame[6] = 0xAF;
  m_frame[7] = MakeCheck();
  Send(reinterpret_cast<char*>(m_frame), 8);
  End();
}

void DrPTZ_PelcoSpectra::Frame(int d1, int d2, int d3, int d4) {
  BeginFrame();
  m_frame[2] = static_cast<unsigned char>(d1);
  m_frame[3] = static_cast<unsigned char>(d2);
  m_frame[4] = static_cast<unsigned char>(d3);
  m_frame[5] = static_cast<unsigned char>(d4);
  EndFrame();
}

void DrPTZ_PelcoSpectra::Stop() { Frame(0, 0, 0, 0); }

#define SPECTRA_MOVE(dir, bits)                        \
  void DrPTZ_PelcoSpectra::MoveTo##dir(bool pulse) {   \
    const unsigned char s = SpeedByte();               \
    Frame(0x00, bits, s, s);                           \
    DrPTZ::MoveTo##dir(pulse);                         \
  }
// Both speed bytes get the same value, and the diagonals join two straight bits, as in 08 with 02
// for 0A.
SPECTRA_MOVE(N, 0x08)
SPECTRA_MOVE(NE, 0x0A)
SPECTRA_MOVE(E, 0x02)
SPECTRA_MOVE(SE, 0x12)
SPECTRA_MOVE(S, 0x10)
SPECTRA_MOVE(SW, 0x14)
SPECTRA_MOVE(W, 0x04)
SPECTRA_MOVE(NW, 0x0C)
#undef SPECTRA_MOVE

void DrPTZ_PelcoSpectra::ZoomIn(bool pulse) {
  Frame(0x00, 0x20, 0x00, 0x00);
  DrPTZ::ZoomIn(pulse);
}
void DrPTZ_PelcoSpectra::ZoomOut(bool pulse) {
  Frame(0x00, 0x40, 0x00, 0x00);
  DrPTZ::ZoomOut(pulse);
}
void DrPTZ_PelcoSpectra::FocusFar(bool pulse) {
  // Focus and iris bits sit in the first data byte, zoom and direction bits in the second.
  Frame(0x01, 0x00, 0x00, 0x00);
  DrPTZ::FocusFar(pulse);
}
void DrPTZ_PelcoSpectra::FocusNear(bool pulse) {
  Frame(0x02, 0x00, 0x00, 0x00);
  DrPTZ::FocusNear(pulse);
}
void DrPTZ_PelcoSpectra::IrisOpen(bool pulse) {
  Frame(0x04, 0x00, 0x00, 0x00);
  DrPTZ::IrisOpen(pulse);
}
void DrPTZ_PelcoSpectra::IrisClose(bool pulse) {
  Frame(0x08, 0x00, 0x00, 0x00);
  DrPTZ::IrisClose(pulse);
}

// Preset 0 is sent as 1.
void DrPTZ_PelcoSpectra::SetPreset(int n) { Frame(0x00, 0x03, 0x00, n + 1); }
void DrPTZ_PelcoSpectra::GotoPreset(int n) { Frame(0x00, 0x07, 0x00, n + 1); }

void DrPTZ_PelcoSpectra::StartAutoPan() {
  const unsigned char s = SpeedByte();
  Frame(0x20, 0x00, s, s);
}

void DrPTZ_PelcoSpectra::TurnOnAux() { Frame(0x00, 0x09, 0x00, 0x01); }
void DrPTZ_PelcoSpectra::TurnOffAux() { Frame(0x00, 0x0B, 0x00, 0x01); }

void DrPTZ_PelcoSpectra::MenuOn() {
  Frame(0x00, 0x03, 0x00, 0x5F);  // set preset 95 opens the dome's menu
  Stop();
}

void DrPTZ_PelcoSpectra::MenuOff() {
  // The iris close frame is sent directly, so the base class sees no pulse; the Stop below
  // releases the key instead.
  Frame(0x08, 0x00, 0x00, 0x00);
  Stop();
}
