// The DirectSound streaming buffer: 16-bit PCM played through one looping
// buffer of 64 chunks, fed one block at a time by the audio output thread.
//
// One global object (g_directSound) lives for the whole run. The main window
// opens it at start-up, closes and re-opens it when the recorded audio
// changes rate, and closes it at exit; the audio thread writes to it through
// CPlaySoundDS. The destructor releases nothing: the owner closes it.
//
// A lock serialises every operation, so a Close/Open on the UI thread never
// overlaps a write on the audio thread; a write that comes while the object
// is closed is refused with E_FAIL.
#pragma once

#include <mutex>

#include "dsound.h"

// One queued block of the audio output: its bytes and how many of them to
// write. A write length of 0 means one chunk; WriteBlock then stores the
// chunk size there.
struct AudioSlot {
  BYTE* pData = nullptr;
  DWORD dwLength = 0;       // bytes stored (kept with the write length)
  DWORD dwWriteLength = 0;  // bytes to write
  bool bQueued = false;
};

class CDirectSound {
 public:
  static constexpr DWORD kChunksPerBuffer = 64;

  // Nothing opened; PCM mono 16-bit at 8000 samples per second, chunk 16000.
  // Constant-initialised, so it exists before any other global is built.
  constexpr CDirectSound() = default;
  // Releases nothing: the owner closes the object before the end. Trivial,
  // so the one object is never torn down while anything may still use it.
  ~CDirectSound() = default;
  CDirectSound(const CDirectSound&) = delete;
  CDirectSound& operator=(const CDirectSound&) = delete;

  // Creates the device (priority level on the main window), the primary
  // buffer and the streaming buffer. 0 at once when a device exists; the
  // error of the first three steps; 0 once the primary buffer exists, even
  // when the streaming buffer could not be made.
  HRESULT Open();
  // Sets the format on the primary buffer and makes the streaming buffer of
  // 64 chunks.
  HRESULT CreateBuffers();
  // Releases the primary buffer, the streaming buffer and the device; keeps
  // the playing flag. Returns 0.
  HRESULT Close();

  // Puts the write position at the play cursor (rounded down to a chunk),
  // silences the whole buffer and sets the playing flag. Playback begins
  // with the first write. Without a streaming buffer it shows "Sound decive
  // has problem." (once per Open) and returns 0.
  HRESULT Start();
  // Clears the playing flag and stops the streaming buffer. Returns 0.
  HRESULT Stop();
  // Writes the block at the write position, silences the chunk after it and
  // starts looping playback 200 ms after the first write. A lost buffer is
  // restored and the block dropped (0). E_FAIL without a buffer or when the
  // block would wrap past the end of the buffer.
  HRESULT WriteBlock(AudioSlot* block);
  // Whole chunks written ahead of the play cursor (0 unless playing);
  // silences chunks already played except the last two.
  DWORD GetQueuedChunks();
  // Silences the chunk at `position` and moves it one chunk on.
  HRESULT WriteSilence(DWORD& position);
  // 1 when there is no buffer or it is not lost; the status error; else
  // restores it and returns 0.
  HRESULT RestoreBuffer(LPDIRECTSOUNDBUFFER buffer);

  // Both take effect at the next Open.
  void SetSampleRate(DWORD rate);
  DWORD SetChunkSize(DWORD bytes);

  // The device, null while closed (the sound-device probe asks for it).
  LPDIRECTSOUND GetDevice();
  // A streaming buffer exists: writes can be taken.
  bool HasBuffer();
  // The sizes, positions and flag, read together.
  struct State {
    DWORD chunk, bufferSize, writePos, silencePos;
    bool playing;
    WAVEFORMATEX format;
  };
  State GetState();
  LPDIRECTSOUNDBUFFER GetStreamBuffer();

 private:
  HRESULT CreateBuffersLocked();
  using Hold = std::unique_lock<std::mutex>;
  // These may let the lock go while they wait for a lost buffer to come
  // back; a lost status makes their callers return at once.
  HRESULT WriteSilenceLocked(Hold& hold, DWORD& position);
  HRESULT RestoreBufferLocked(Hold& hold, LPDIRECTSOUNDBUFFER buffer);
  // The streaming buffer's status; a lost buffer is restored on the way.
  HRESULT StatusLocked(Hold& hold, DWORD& status);
  HRESULT FillLocked(DWORD position, DWORD bytes, const BYTE* data, BYTE fill, DWORD* locked);

  DWORD m_dwRequestedChunk = 16000;
  LPDIRECTSOUND m_pDS = nullptr;
  LPDIRECTSOUNDBUFFER m_pPrimary = nullptr;
  LPDIRECTSOUNDBUFFER m_pBuffer = nullptr;
  DWORD m_dwBufferSize = 0;
  DWORD m_dwWritePos = 0;
  DWORD m_dwSilencePos = 0;
  DWORD m_dwChunk = 0;
  WAVEFORMATEX m_format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  int m_nPlaying = 0;

  // Taken by every operation; released while the first write waits before
  // playback, while a lost buffer is waited for and while the problem box
  // is shown.
  std::mutex m_lock;
  // Changes with every streaming buffer made, so a write that waited
  // unlocked knows whether its buffer is still the one in use.
  unsigned m_nGeneration = 0;
  // The missing-buffer box was shown since the last Open.
  bool m_bProblemShown = false;
};

// The one DirectSound object of the program.
extern CDirectSound g_directSound;
