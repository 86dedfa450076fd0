// The audio output thread: carries decoded PCM blocks from the search core
// to the DirectSound streaming buffer.
//
// The search core writes each block into the staging buffer and posts the
// audio message; the UI thread's handler copies it into one of four slots
// with PushBlock. The object's own thread takes the slots in arrival order
// and writes them through a CPlaySoundDS player, which refuses a block while
// more than six chunks wait in the buffer; a refused block drops every
// waiting block and restarts the output.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "afxmt.h"
#include "afxtempl.h"
#include "display/DirectSound.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/IThread.h"
#include "searchcore/SyncFunctions.h"

class CPlaySoundDS;

class IAudioOut : public IThread {
 public:
  static constexpr int kSlots = 4;
  static constexpr int kMaxBlockBytes = 32000;
  // Empty turns of the play loop (50 ms each) before the output stops.
  static constexpr int kIdleTurns = 200;
  static constexpr DWORD kTurnMs = 50;

  IAudioOut();
  ~IAudioOut() override;

  int ThreadProc(void* arg) override;

  // UI thread: queues the block in the staging buffer (block-size bytes);
  // when all four slots wait, the oldest is dropped. Returns true.
  bool PushBlock();
  // Sets the stop flag, then drops every waiting block.
  void Stop();
  // Waits, up to `ms`, for the play loop to end its writing after a Stop
  // (m_bWriting cleared); false if it still writes then.
  bool WaitUntilNotWriting(DWORD ms);
  // Clears the stop flag and wakes the thread into its play loop.
  void Resume();
  // Ends the thread: Stop, the running flag cleared, a wake-up.
  void Quit();
  // Bytes of one block (16000 or 32000); sizes outside 1..32000 are refused
  // and the block size is kept. False when refused.
  bool SetBlockSize(int bytes);
  int GetBlockSize() const { return m_nBlockSize; }

  // Frees every slot, empties the queue and asks the player for its queue
  // depth, which silences the chunks already played.
  void Reset();
  // Adds a pending resume and signals the thread.
  void Signal();
  // The lowest free slot; with none free, the oldest waiting block's.
  int GetFreeSlot();

  // Slot indices waiting, oldest first (for the tests and the handler).
  int QueuedCount();
  int QueuedAt(int position);
  const AudioSlot& Slot(int index) const { return m_slots[index]; }

  // The search core writes the next block here (kMaxBlockBytes bytes).
  BYTE* m_pStagingBuffer = nullptr;
  // Output stopped: set by Stop, cleared by Resume.
  std::atomic<bool> m_bStopped{false};
  // Set after every block written, cleared when a play loop ends; the audio
  // message handler waits for it to clear after Stop.
  std::atomic<bool> m_bWriting{false};
  // The search core's current reader, given by the play panel when play
  // starts; its restart byte is set whenever the output starts afresh.
  std::atomic<ISearchCore::ReaderFrame*> m_pReader{nullptr};

 private:
  void PlayLoop();
  // One turn of the play loop; false ends the loop.
  bool Turn(bool& started, int& idle);

  int m_nBlockSize = kMaxBlockBytes;
  // Signalled when a play loop ends and m_bWriting is cleared.
  std::mutex m_writingMutex;
  std::condition_variable m_writingEnded;
  searchcore::Condition m_resumeCond;
  CMutex m_resumeMutex;
  CMutex m_queueMutex;
  AudioSlot m_slots[kSlots];
  CList<int, int> m_queue;
  int m_nPendingResume = 0;
  CPlaySoundDS* m_pPlayer = nullptr;
};
