// The audio output's player over the one DirectSound object.
#include "display/PlaySoundDS.h"

bool CPlaySoundDS::Start() {
  g_directSound.Start();
  return true;
}

bool CPlaySoundDS::Stop() {
  g_directSound.Stop();
  return true;
}

bool CPlaySoundDS::Write(AudioSlot* block) {
  // Six waiting chunks still let a block through; seven refuse it.
  if (g_directSound.GetQueuedChunks() > kMaxQueuedChunks) return false;
  // WriteBlock reports success as 0, which becomes true here.
  return g_directSound.WriteBlock(block) == 0;
}

DWORD CPlaySoundDS::Flush() { return g_directSound.GetQueuedChunks(); }

bool CPlaySoundDS::IsReady() { return g_directSound.HasBuffer(); }
