// Plays one second of a 440 Hz tone (then silence) through a looping
// DirectSound buffer at the given rate, 16-bit mono, and reports what the
// sound device pulled. The caller chooses the desktop back end and the SDL
// audio driver through the environment.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "desktop/desktop.h"
#include "dsound.h"

int main(int argc, char** argv) {
  const DWORD rate = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 8000;
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = rate * 2;
  LPDIRECTSOUND ds = nullptr;
  LPDIRECTSOUNDBUFFER primary = nullptr, stream = nullptr;
  if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK) return 2;
  ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
  if (ds->CreateSoundBuffer(&d, &primary, nullptr) != DS_OK || primary->SetFormat(&f) != DS_OK) return 3;
  d = {sizeof(DSBUFFERDESC), DSBCAPS_GLOBALFOCUS, 4 * f.nAvgBytesPerSec, 0, &f, GUID_NULL};
  if (ds->CreateSoundBuffer(&d, &stream, nullptr) != DS_OK) return 4;
  void *p1, *p2;
  DWORD n1, n2;
  if (stream->Lock(0, f.nAvgBytesPerSec, &p1, &n1, &p2, &n2, 0) != DS_OK) return 5;
  auto* s = static_cast<std::uint8_t*>(p1);
  for (DWORD i = 0; i < rate; ++i) {
    auto v = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
    s[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    s[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  stream->Unlock(p1, n1, p2, n2);
  if (stream->Play(0, 0, DSBPLAY_LOOPING) != DS_OK) return 6;
  // Until a little more than the tone has played (at most ten seconds).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  DWORD play = 0, write = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    stream->GetCurrentPosition(&play, &write);
    if (play >= f.nAvgBytesPerSec * 5 / 4) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stream->Stop();
  stream->Release();  // the last buffer: the device closes
  primary->Release();
  ds->Release();
  auto& desk = vistrel::desktop::desktop();
  std::printf("backend %s\n", desk.backend() == vistrel::desktop::Desktop::Backend::Sdl ? "sdl" : "headless");
  std::printf("cursor %u\n", play);
  std::printf("pulled %llu\n", static_cast<unsigned long long>(desk.sound().bytesPlayed()));
  std::fflush(stdout);
  desk.shutdown();
  return 0;
}
