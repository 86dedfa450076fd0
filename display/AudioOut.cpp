// The audio output thread.
#include "display/AudioOut.h"

#include <chrono>
#include <cstring>

#include "display/PlaySoundDS.h"
#include "windows.h"

using searchcore::CondDestroy;
using searchcore::CondInit;
using searchcore::CondSignal;
using searchcore::CondWait;
using searchcore::MutexDestroy;
using searchcore::MutexInit;
using searchcore::MutexLock;
using searchcore::MutexUnlock;

namespace {

// Holds a CMutex through the search core's mutex functions for a scope.
class Hold {
 public:
  explicit Hold(CMutex& mutex) : m_mutex(mutex) { MutexLock(&m_mutex); }
  ~Hold() { MutexUnlock(&m_mutex); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  CMutex& m_mutex;
};

}  // namespace

IAudioOut::IAudioOut() {
  MutexInit(&m_resumeMutex);
  CondInit(&m_resumeCond);
  MutexInit(&m_queueMutex);
  m_pStagingBuffer = new BYTE[kMaxBlockBytes]();
  for (AudioSlot& slot : m_slots) slot.pData = new BYTE[kMaxBlockBytes]();
  m_pPlayer = new CPlaySoundDS;
}

IAudioOut::~IAudioOut() {
  // The owner quits and joins the thread first; one still running would
  // outlive the members below.
  if (IsRunning()) {
    Quit();
    ThreadJoin(nullptr);
  }
  MutexDestroy(&m_resumeMutex);
  CondDestroy(&m_resumeCond);
  MutexDestroy(&m_queueMutex);
  m_pPlayer->Stop();
  Sleep(1000);
  delete m_pPlayer;
  delete[] m_pStagingBuffer;
  for (AudioSlot& slot : m_slots) delete[] slot.pData;
  m_queue.RemoveAll();
}

int IAudioOut::ThreadProc(void*) {
  while (IsRunning()) {
    {
      Hold hold(m_resumeMutex);
      while (m_nPendingResume <= 0)
        if (CondWait(&m_resumeCond, &m_resumeMutex) != 0) return 0;
      m_nPendingResume = 0;
    }
    if (!IsRunning()) break;
    PlayLoop();
    Reset();
  }
  return 0;
}

void IAudioOut::PlayLoop() {
  m_pPlayer->Start();
  bool started = true;
  int idle = 0;
  if (!m_bStopped) {
    while (Turn(started, idle) && !m_bStopped) {
    }
  }
  m_pPlayer->Stop();
  {
    std::lock_guard lock(m_writingMutex);
    m_bWriting = false;
  }
  m_writingEnded.notify_all();
}

bool IAudioOut::WaitUntilNotWriting(DWORD ms) {
  std::unique_lock lock(m_writingMutex);
  return m_writingEnded.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !m_bWriting.load(); });
}

bool IAudioOut::Turn(bool& started, int& idle) {
  if (QueuedCount() == 0) {
    // Ten seconds without a block: the buffer stops; the loop goes on.
    const int previous = idle++;
    if (previous > kIdleTurns && started) {
      m_pPlayer->Stop();
      started = false;
      idle = 0;
    }
    Sleep(kTurnMs);
    return true;
  }
  int index;
  bool queued;
  {
    Hold hold(m_queueMutex);
    if (m_queue.IsEmpty()) {
      Sleep(kTurnMs);
      return false;
    }
    index = m_queue.RemoveHead();
    queued = m_slots[index].bQueued;
  }
  idle = 0;
  if (!started) {
    m_pPlayer->Start();
    started = true;
  }
  AudioSlot& slot = m_slots[index];
  if (queued && m_pPlayer->Write(&slot)) {
    m_bWriting = true;
    {
      Hold hold(m_queueMutex);
      slot.bQueued = false;
    }
    Sleep(kTurnMs);
  } else if (!m_pPlayer->IsReady()) {
    // No buffer to play into (no sound device, or closed): the blocks are
    // dropped and the loop idles until one is made, instead of restarting
    // the output, and with it the problem box, for every block.
    m_pPlayer->Stop();
    started = false;
    Reset();
    Sleep(kTurnMs);
  } else {
    m_pPlayer->Stop();
    Reset();
    Sleep(kTurnMs);
    m_pPlayer->Start();
    if (ISearchCore::ReaderFrame* reader = m_pReader.load()) std::atomic_ref<BYTE>(reader->audioRestart).store(1);
  }
  return true;
}

bool IAudioOut::PushBlock() {
  const int index = GetFreeSlot();
  AudioSlot& slot = m_slots[index];
  slot.dwLength = static_cast<DWORD>(m_nBlockSize);
  slot.dwWriteLength = static_cast<DWORD>(m_nBlockSize);
  // A free slot is in no queue, so it is filled before the lock is taken.
  std::memcpy(slot.pData, m_pStagingBuffer, static_cast<size_t>(m_nBlockSize));
  Hold hold(m_queueMutex);
  slot.bQueued = true;
  m_queue.AddTail(index);
  return true;
}

int IAudioOut::GetFreeSlot() {
  Hold hold(m_queueMutex);
  for (int i = 0; i < kSlots; ++i)
    if (!m_slots[i].bQueued) return i;
  const int oldest = m_queue.IsEmpty() ? 0 : m_queue.RemoveHead();
  m_slots[oldest].bQueued = false;
  return oldest;
}

void IAudioOut::Stop() {
  {
    Hold hold(m_queueMutex);
    m_bStopped = true;
  }
  Reset();
}

void IAudioOut::Reset() {
  {
    Hold hold(m_queueMutex);
    for (AudioSlot& slot : m_slots) slot.bQueued = false;
    m_queue.RemoveAll();
  }
  m_pPlayer->Flush();
}

void IAudioOut::Resume() {
  m_bStopped = false;
  Signal();
}

void IAudioOut::Signal() {
  {
    Hold hold(m_resumeMutex);
    ++m_nPendingResume;
  }
  CondSignal(&m_resumeCond);
}

void IAudioOut::Quit() {
  Stop();
  IThread::Quit();
  Signal();
}

bool IAudioOut::SetBlockSize(int bytes) {
  if (bytes <= 0 || bytes > kMaxBlockBytes) return false;
  m_nBlockSize = bytes;
  return true;
}

int IAudioOut::QueuedCount() {
  Hold hold(m_queueMutex);
  return static_cast<int>(m_queue.GetCount());
}

int IAudioOut::QueuedAt(int position) {
  Hold hold(m_queueMutex);
  POSITION at = m_queue.GetHeadPosition();
  for (int i = 0; at; ++i) {
    const int index = m_queue.GetNext(at);
    if (i == position) return index;
  }
  return -1;
}
