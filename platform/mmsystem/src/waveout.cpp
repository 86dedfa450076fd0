// Wave-out: the program only probes whether a sound device exists, so an open
// device is a token that plays nothing.
#include <atomic>
#include <mutex>
#include <set>

#include "mmsystem.h"

namespace {

// Atomic because the probes read it without taking g_mutex, which guards only the set of open
// handles. Busy still counts as a present device; only waveOutOpen tells it apart.
std::atomic<vistrel::mmsystem::testing::WaveOutState> g_state{vistrel::mmsystem::testing::WaveOutState::FromDesktop};
std::mutex g_mutex;
std::set<HWAVEOUT>& openHandles() {
  static std::set<HWAVEOUT> handles;
  return handles;
}

// The desktop always has a sound device (the headless one is a fake).
bool devicePresent() { return g_state.load() != vistrel::mmsystem::testing::WaveOutState::Absent; }

bool formatPlayable(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels < 1 || f.nChannels > 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 192000) return false;
  // The derived fields must agree with the basic ones: 16-bit stereo at 44100 Hz needs block align
  // 2 * 16 / 8 = 4 and 44100 * 4 = 176400 bytes per second. cbSize is not looked at.
  if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return false;
  return f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

}  // namespace

namespace vistrel::mmsystem::testing {
void setWaveOutState(WaveOutState state) { g_state = state; }
}  // namespace vistrel::mmsystem::testing

UINT waveOutGetNumDevs() { return devicePresent() ? 1 : 0; }

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  if (!devicePresent()) return MMSYSERR_NODRIVER;
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (format == nullptr) return MMSYSERR_INVALPARAM;
  if ((flags & CALLBACK_TYPEMASK) != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
  if (!formatPlayable(*format)) return WAVERR_BADFORMAT;
  // A query ends before the checks of out and of the busy state, so it succeeds for a playable
  // format even while the device is marked busy.
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (out == nullptr) return MMSYSERR_INVALPARAM;
  if (g_state.load() == vistrel::mmsystem::testing::WaveOutState::Busy) return MMSYSERR_ALLOCATED;
  auto* token = new HWAVEOUT__{};
  std::lock_guard<std::mutex> lock(g_mutex);
  openHandles().insert(token);
  *out = token;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT wave) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Only a token found in the set is deleted, so null or a second close gives
  // MMSYSERR_INVALHANDLE. The device state is not consulted, so a handle can be closed after the
  // device is set absent.
  if (openHandles().erase(wave) == 0) return MMSYSERR_INVALHANDLE;
  delete wave;
  return MMSYSERR_NOERROR;
}
