// The thin player through which the audio output thread writes: every
// operation works on the one DirectSound object, g_directSound.
#pragma once

#include "display/DirectSound.h"

class CPlaySoundDS {
 public:
  // More chunks than this waiting in the buffer and a write is refused.
  static constexpr DWORD kMaxQueuedChunks = 6;

  CPlaySoundDS() = default;
  virtual ~CPlaySoundDS() = default;

  // Always true, whatever the buffer answered.
  bool Start();
  bool Stop();
  // False without writing while more than six chunks wait; else whether the
  // buffer took the block.
  bool Write(AudioSlot* block);
  // The queue depth in chunks; silences the chunks already played.
  DWORD Flush();
  // The DirectSound object has a streaming buffer to write to.
  bool IsReady();
};
