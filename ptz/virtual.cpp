// The channel controller: command ring, worker loop and command execution.
#include "virtual.h"

#include <cstring>

#include "factory.h"
#include "windows.h"

namespace {
int LoadIndex(const int& index) { return std::atomic_ref<int>(const_cast<int&>(index)).load(std::memory_order_acquire); }
void StoreIndex(int& index, int value) { std::atomic_ref<int>(index).store(value, std::memory_order_release); }
}  // namespace

DrPTZ_Virtual::DrPTZ_Virtual()
    : m_ring{}, m_current{}, m_nRead(0), m_nWrite(0), m_pPTZ(nullptr), m_bSensor(false), m_dwLastSensor(0),
      m_bSensorRequested(false), m_dwLastCheck(0), m_bRepeat(false), m_bEnabled(false),
      m_nCatalogue(ptz::kCatalogueCount) {
  ptz::FillCatalogue(m_catalogue);
}

DrPTZ_Virtual::~DrPTZ_Virtual() {
  if (IsRunning()) StopThread();
  // Also a worker told to stop earlier that is finishing its turn.
  Join();
  m_deviceLock.Lock();
  m_objectLock.Lock();
  delete m_pPTZ;
  m_pPTZ = nullptr;
  m_objectLock.Unlock();
  m_deviceLock.Unlock();
}

int DrPTZ_Virtual::ReadIndex() const { return LoadIndex(m_nRead); }
int DrPTZ_Virtual::WriteIndex() const { return LoadIndex(m_nWrite); }
bool DrPTZ_Virtual::RingEmpty() const { return ReadIndex() == WriteIndex(); }

// ---- posting ---------------------------------------------------------------------

void DrPTZ_Virtual::PostCommand(int cmd, int p1, int p2, int p3, int p4) {
  if (!Enabled()) return;
  m_queueLock.Lock();
  const int w = WriteIndex();
  if ((w + 1) % kRing == ReadIndex()) {  // full: one entry always stays free
    m_queueLock.Unlock();
    return;
  }
  m_ring[w] = PTZ_QUEUED_COMMAND{cmd, p1, p2, p3, p4};
  StoreIndex(m_nWrite, (w + 1) % kRing);
  const bool start = !IsRunning();
  m_wake.Set();
  m_queueLock.Unlock();
  // Started outside the queue lock: Start takes the device lock, which
  // Configure holds while it posts.
  if (start) Start();
}

void DrPTZ_Virtual::SpeedyZoomIn(int speed, bool pulse) {
  if (speed == -1) ZoomIn(pulse);
  else PostCommand(ptz::CMD_SPEEDY_ZOOM_IN, speed, pulse, -1, 0);
}
void DrPTZ_Virtual::SpeedyZoomOut(int speed, bool pulse) {
  if (speed == -1) ZoomOut(pulse);
  else PostCommand(ptz::CMD_SPEEDY_ZOOM_OUT, speed, pulse, -1, 0);
}
void DrPTZ_Virtual::SpeedyFocusFar(int speed, bool pulse) {
  if (speed == -1) FocusFar(pulse);
  else PostCommand(ptz::CMD_SPEEDY_FOCUS_FAR, speed, pulse, -1, 0);
}
void DrPTZ_Virtual::SpeedyFocusNear(int speed, bool pulse) {
  if (speed == -1) FocusNear(pulse);
  else PostCommand(ptz::CMD_SPEEDY_FOCUS_NEAR, speed, pulse, -1, 0);
}
void DrPTZ_Virtual::SpeedyIrisOpen(int speed, bool pulse) {
  if (speed == -1) IrisOpen(pulse);
  else PostCommand(ptz::CMD_SPEEDY_IRIS_OPEN, speed, pulse, -1, 0);
}
void DrPTZ_Virtual::SpeedyIrisClose(int speed, bool pulse) {
  if (speed == -1) IrisClose(pulse);
  else PostCommand(ptz::CMD_SPEEDY_IRIS_CLOSE, speed, pulse, -1, 0);
}
void DrPTZ_Virtual::SpeedyMove(int dir, int speed, bool pulse) {
  if (speed == -1) Move(dir, pulse);
  else PostCommand(ptz::CMD_SPEEDY_MOVE_N + dir, speed, pulse, -1, 0);
}
void DrPTZ_Virtual::SpeedyMoveZoom(int dir, int speed, bool pulse, bool zoomIn, int zoom) {
  if (speed == -1) Move(dir, pulse);
  else PostCommand(ptz::CMD_SPEEDY_MOVE_N_ZOOM + dir, speed, pulse, zoomIn, zoom);
}

// ---- configuration and state ---------------------------------------------------------

void DrPTZ_Virtual::ConfigureNone(bool enable) {
  PTZ_INFO128 info{};
  info.port = -1;
  info.protocol = 0;
  info.address = 0;
  Configure(info, enable);
}

void DrPTZ_Virtual::Configure(PTZ_INFO128& info, bool enable) {
  m_deviceLock.Lock();
  DrWriteFlag(&m_bEnabled, enable);
  if (m_pPTZ && m_pPTZ->Info().protocol != info.protocol) {
    m_objectLock.Lock();
    delete m_pPTZ;
    m_pPTZ = nullptr;
    m_objectLock.Unlock();
    StoreIndex(m_nRead, WriteIndex());  // the queued commands were for the old protocol
    m_bRepeat = false;
  }
  if (!m_pPTZ) {
    DrPTZ* made = ptz::MakeProtocol(info.protocol);
    m_objectLock.Lock();
    m_pPTZ = made;
    m_objectLock.Unlock();
    // A worker started earlier stays running: the new object sends.
  }
  bool initialise = false;
  if (m_pPTZ) {
    m_pPTZ->SetInfo(info);
    initialise = m_pPTZ->NeedToInitialize();
  }
  m_deviceLock.Unlock();
  // Posted after the device lock is released (the post may start the
  // worker, which takes the device lock after the queue lock).
  if (initialise) PostCommand(ptz::CMD_INITIALIZE, 0);
}

void DrPTZ_Virtual::SetEnabled(bool enable) { DrWriteFlag(&m_bEnabled, enable); }

void DrPTZ_Virtual::Start() {
  DrThread::Start();
  m_deviceLock.Lock();
  if (m_pPTZ) m_pPTZ->Cancel(false);
  m_deviceLock.Unlock();
}

void DrPTZ_Virtual::StopThread() {
  DrThread::StopThread();
  // The cancel goes up before the device lock is taken: a long command (a
  // preset walk) holds that lock for its whole run and ends when it sees
  // the cancel.
  m_objectLock.Lock();
  if (m_pPTZ) m_pPTZ->Cancel(true);
  m_objectLock.Unlock();
  // Then the command in progress has ended before the stop returns, so the
  // worker takes nothing more from the ring: a command posted after the stop
  // is left for the next worker, which sends it.
  m_deviceLock.Lock();
  m_deviceLock.Unlock();
  // Ends an idle wait at once, so the worker leaves its loop now.
  m_wake.Set();
}

void DrPTZ_Virtual::Shutdown() {
  m_deviceLock.Lock();
  if (m_pPTZ) m_pPTZ->setRepeatTime();
  m_deviceLock.Unlock();
  StopThread();
  Join();
  while (IsAlive()) Sleep(1);
}

bool DrPTZ_Virtual::ReadSensorValue() {
  const bool value = DrReadFlag(&m_bSensor);
  if (!DrReadFlag(&m_bSensorRequested)) {
    DrWriteFlag(&m_bSensorRequested, true);
    if (!IsRunning()) Start();
  }
  return value;
}

bool DrPTZ_Virtual::IsCtrlOn() { return m_pPTZ ? m_pPTZ->IsCtrlOn() : false; }
int DrPTZ_Virtual::Speed() { return m_pPTZ ? m_pPTZ->Speed() : 0; }

// ---- the worker ------------------------------------------------------------------

// One step of a preset sequence that the protocol object runs; false when it
// has no sequence to step. Called with the device lock held.
bool DrPTZ_Virtual::RunSequenceStep() {
  // Only a protocol that has preset sequences needs anything sent for one;
  // for the others a started sequence is a state and nothing else.
  if (!m_pPTZ->isPresetSequenceStarted() || m_pPTZ->NumPresetSequence() <= 0) return false;
  if (!m_pPTZ->presetHasReachedDwellTime()) {
    m_pPTZ->presetSquenceWait(1000);
    m_deviceLock.Unlock();
    return true;
  }
  Execute(ptz::CMD_SEQUENCE_STEP, m_pPTZ->getNextPresetNumber(), -1, -1, -1);
  m_deviceLock.Unlock();
  // A sequence whose dwell does not count down is stepped at most once a
  // second, so it never holds the line back to back.
  m_wake.Wait(1000);
  return true;
}

int DrPTZ_Virtual::Run(int) {
  bool versionAsked = false;
  bool commandsRan = false;
  m_dwLastCheck = GetTickCount();
  // A worker that follows a stopped one sends again, also when it takes its
  // first command before Start has cleared the cancel flag.
  m_deviceLock.Lock();
  if (m_pPTZ) m_pPTZ->Cancel(false);
  m_deviceLock.Unlock();
  while (IsRunning()) {
    m_deviceLock.Lock();
    // A stop may have come between the loop's check and the lock: the stop
    // has cancelled the protocol object, so a command taken now would be
    // dropped unsent. Leave it in the ring for the worker that follows.
    if (!IsRunning()) {
      m_deviceLock.Unlock();
      break;
    }
    if (!m_pPTZ) {
      m_deviceLock.Unlock();
      Sleep(200);
      continue;
    }
    if (!versionAsked) {
      m_pPTZ->CheckVersion();
      versionAsked = true;
    }
    const int r = ReadIndex();
    if (r != WriteIndex()) {
      m_current = m_ring[r];
      StoreIndex(m_nRead, (r + 1) % kRing);
      Execute(m_current.cmd, m_current.p1, m_current.p2, m_current.p3, m_current.p4);
      const unsigned long pause = m_pPTZ->CommandRepeatTime();
      m_deviceLock.Unlock();
      if (pause) Sleep(static_cast<DWORD>(pause));
      commandsRan = true;
      continue;
    }

    // Idle work. Sensor: at most every 3000 ms, only while the link is good.
    if (DrReadFlag(&m_bSensorRequested)) {
      if (m_pPTZ->IsOK()) {
        const DWORD now = GetTickCount();
        if (now - m_dwLastSensor > 3000u) {
          DrWriteFlag(&m_bSensor, m_pPTZ->ReadSensor());
          DrWriteFlag(&m_bSensorRequested, false);
          m_dwLastSensor = now;
        }
      } else {
        DrWriteFlag(&m_bSensor, false);
      }
    }

    if (RunSequenceStep()) continue;

    if (m_bRepeat) {
      const unsigned long t = m_pPTZ->CommandRepeatTime();
      m_deviceLock.Unlock();
      if (m_wake.Wait(static_cast<unsigned>(t)) == 1) {
        m_deviceLock.Lock();
        // Still the same continuous move: nothing was posted or discarded.
        if (m_pPTZ && m_bRepeat && RingEmpty())
          Execute(m_current.cmd, m_current.p1, m_current.p2, m_current.p3, m_current.p4);
        m_deviceLock.Unlock();
      }
      continue;
    }

    if (commandsRan) {
      const DWORD now = GetTickCount();
      if (now - m_dwLastCheck > 30000u) {
        m_pPTZ->CheckRX();
        m_dwLastCheck = now;
      }
      if (IsRunning() && !m_pPTZ->IsOK()) m_pPTZ->Reset(RunningFlag());
      commandsRan = false;
    }
    m_deviceLock.Unlock();
    m_wake.Wait(3000);
  }
  return 0;
}

// ---- one command ---------------------------------------------------------------

void DrPTZ_Virtual::Execute(int cmd, int p1, int p2, int p3, int p4) {
  DrPTZ* p = m_pPTZ;
  if (!p || p->Info().port == -1) return;  // a channel without a port consumes commands
  // Outside the vocabulary: no call, repeat flag unchanged.
  if (const ptz::CommandRow* row = ptz::FindCommand(ptz::Runner::channel, cmd)) {
    row->run(*p, {p1, p2, p3, p4});
    switch (row->pulse) {
      case ptz::Pulse::first: m_bRepeat = p1 == 0; break;
      case ptz::Pulse::second: m_bRepeat = p2 == 0; break;
      case ptz::Pulse::none: m_bRepeat = false; break;
    }
  }
  if (p->CommandRepeatTime() == 0) m_bRepeat = false;
  // A speed change, a sequence's start and its own steps leave it running.
  const bool keepSequence =
      cmd == ptz::CMD_SET_SPEED || cmd == ptz::CMD_START_PRESET_SEQUENCE || cmd == ptz::CMD_SEQUENCE_STEP;
  if (p->isPresetSequenceStarted() && !keepSequence) p->StopPresetSequence();
  p->SetLastCmd(cmd);
}
