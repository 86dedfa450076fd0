// The sound device probe.
#include "display/SoundDevice.h"

#include "mmsystem.h"

bool IsSoundDeviceAvailable(LPDIRECTSOUND device) {
  if (!device) return false;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = 8000;
  // 8000 samples of 2 bytes each; PCM needs this to agree with the rate and block size.
  format.nAvgBytesPerSec = 16000;
  format.nBlockAlign = 2;
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  HWAVEOUT out = nullptr;
  const MMRESULT result = waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  if (result == MMSYSERR_NOERROR) {
    // The device was opened only as a test, so it is given back at once.
    waveOutClose(out);
    return true;
  }
  return result == MMSYSERR_ALLOCATED;
}
