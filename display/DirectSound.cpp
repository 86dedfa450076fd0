// The DirectSound streaming buffer.
#include "display/DirectSound.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "afxwin.h"
#include "windows.h"

constinit CDirectSound g_directSound;
static_assert(std::is_trivially_destructible_v<CDirectSound>, "the DirectSound object has nothing to destroy at exit");

namespace {

// Released and cleared.
template <class T>
void ReleaseOf(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

DSBUFFERDESC Description(DWORD flags, DWORD bytes, LPWAVEFORMATEX format) {
  DSBUFFERDESC d{};
  d.dwSize = sizeof(DSBUFFERDESC);
  d.dwFlags = flags;
  d.dwBufferBytes = bytes;
  d.lpwfxFormat = format;
  d.guid3DAlgorithm = GUID_NULL;
  return d;
}

}  // namespace

HRESULT CDirectSound::Open() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_pDS) return 0;
  m_bProblemShown = false;
  HRESULT hr = DirectSoundCreate(nullptr, &m_pDS, nullptr);
  if (FAILED(hr)) {
    m_pDS = nullptr;
    return hr;
  }
  CWnd* main = AfxGetMainWnd();
  hr = m_pDS->SetCooperativeLevel(main ? main->GetSafeHwnd() : nullptr, DSSCL_PRIORITY);
  if (FAILED(hr)) return hr;
  DSBUFFERDESC primary = Description(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
  hr = m_pDS->CreateSoundBuffer(&primary, &m_pPrimary, nullptr);
  if (FAILED(hr)) {
    m_pPrimary = nullptr;
    return hr;
  }
  CreateBuffersLocked();
  return 0;
}

HRESULT CDirectSound::CreateBuffers() {
  std::lock_guard<std::mutex> hold(m_lock);
  return CreateBuffersLocked();
}

HRESULT CDirectSound::CreateBuffersLocked() {
  if (!m_pDS || !m_pPrimary) return E_FAIL;
  HRESULT hr = m_pPrimary->SetFormat(&m_format);
  if (FAILED(hr)) return hr;
  DWORD chunk = std::max(m_dwRequestedChunk, m_format.nAvgBytesPerSec / 8);
  chunk -= chunk % m_format.nBlockAlign;
  m_dwChunk = chunk;
  m_dwBufferSize = kChunksPerBuffer * chunk;
  ReleaseOf(m_pBuffer);
  ++m_nGeneration;
  // Positions of an earlier buffer (another rate, another size) mean nothing
  // in the new one: writing starts at its beginning, where it plays from.
  m_dwWritePos = 0;
  m_dwSilencePos = 0;
  DSBUFFERDESC stream = Description(DSBCAPS_GLOBALFOCUS, m_dwBufferSize, &m_format);
  hr = m_pDS->CreateSoundBuffer(&stream, &m_pBuffer, nullptr);
  if (FAILED(hr)) m_pBuffer = nullptr;
  return hr;
}

HRESULT CDirectSound::Close() {
  std::lock_guard<std::mutex> hold(m_lock);
  ReleaseOf(m_pPrimary);
  ReleaseOf(m_pBuffer);
  ReleaseOf(m_pDS);
  ++m_nGeneration;
  return 0;
}

HRESULT CDirectSound::Start() {
  Hold hold(m_lock);
  if (!m_pBuffer) {
    // Once per Open: the audio loop restarts the output again and again and
    // would raise a box each time.
    const bool show = !m_bProblemShown;
    m_bProblemShown = true;
    hold.unlock();
    if (show) AfxMessageBox("Sound decive has problem.");
    return 0;
  }
  DWORD play = 0, writeCursor = 0;
  HRESULT hr = m_pBuffer->GetCurrentPosition(&play, &writeCursor);
  if (FAILED(hr)) return hr;
  const DWORD at = play - play % m_dwChunk;
  m_dwWritePos = at;
  m_dwSilencePos = at;
  m_pBuffer->SetCurrentPosition(at);
  WAVEFORMATEX format{};
  BYTE silence = 0;
  if (SUCCEEDED(m_pBuffer->GetFormat(&format, sizeof format, nullptr)) && format.wBitsPerSample == 8) silence = 0x80;
  void* whole = nullptr;
  DWORD bytes = 0;
  hr = m_pBuffer->Lock(0, m_dwBufferSize, &whole, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
  if (FAILED(hr)) return hr;
  std::memset(whole, silence, bytes);
  m_pBuffer->Unlock(whole, bytes, nullptr, 0);
  m_nPlaying = 1;
  return 0;
}

HRESULT CDirectSound::Stop() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_nPlaying = 0;
  if (m_pBuffer) m_pBuffer->Stop();
  return 0;
}

HRESULT CDirectSound::FillLocked(DWORD position, DWORD bytes, const BYTE* data, BYTE fill, DWORD* locked) {
  void *first = nullptr, *second = nullptr;
  DWORD firstBytes = 0, secondBytes = 0;
  HRESULT hr = m_pBuffer->Lock(position, bytes, &first, &firstBytes, &second, &secondBytes, 0);
  if (FAILED(hr)) return hr;
  if (firstBytes < bytes) {
    // The span would wrap past the end of the buffer: nothing is written.
    m_pBuffer->Unlock(first, firstBytes, second, secondBytes);
    return E_FAIL;
  }
  if (data)
    std::memcpy(first, data, firstBytes);
  else
    std::memset(first, fill, firstBytes);
  m_pBuffer->Unlock(first, firstBytes, second, secondBytes);
  *locked = firstBytes;
  return 0;
}

HRESULT CDirectSound::WriteBlock(AudioSlot* block) {
  Hold hold(m_lock);
  if (!m_pBuffer || !block || !block->pData) return E_FAIL;
  DWORD status = 0;
  HRESULT hr = StatusLocked(hold, status);
  if (FAILED(hr)) return hr;
  if (status & DSBSTATUS_BUFFERLOST) return 0;
  if (block->dwWriteLength == 0) block->dwWriteLength = m_dwChunk;
  const DWORD length = block->dwWriteLength;
  DWORD written = 0;
  hr = FillLocked(m_dwWritePos, length, block->pData, 0, &written);
  if (FAILED(hr)) return hr;
  m_dwWritePos = (m_dwWritePos + written) % m_dwBufferSize;
  // The chunk after the newest audio is always silent.
  hr = FillLocked(m_dwWritePos, length, nullptr, 0, &written);
  if (FAILED(hr)) return hr;
  if (!(status & DSBSTATUS_PLAYING)) {
    // Pre-roll before playback starts; a Close may run meanwhile.
    const unsigned generation = m_nGeneration;
    hold.unlock();
    Sleep(200);
    hold.lock();
    if (m_pBuffer && generation == m_nGeneration) m_pBuffer->Play(0, 0, DSBPLAY_LOOPING);
  }
  return 0;
}

DWORD CDirectSound::GetQueuedChunks() {
  Hold hold(m_lock);
  if (!m_nPlaying || !m_pBuffer || m_dwChunk == 0) return 0;
  DWORD play = 0, writeCursor = 0;
  if (FAILED(m_pBuffer->GetCurrentPosition(&play, &writeCursor))) return 0;
  const DWORD n = m_dwBufferSize, c = m_dwChunk;
  const DWORD w = m_dwWritePos, s = m_dwSilencePos;
  const DWORD queued = (w >= play ? w - play : n - play + w) / c;
  const DWORD behind = (play >= s ? play - s : n - s + play) / c;
  // Everything already played but the last two chunks becomes silence, so a
  // buffer that runs dry loops over silence rather than old audio.
  for (DWORD i = 2; i < behind; ++i)
    if (WriteSilenceLocked(hold, m_dwSilencePos) != 0) break;
  return queued;
}

HRESULT CDirectSound::WriteSilence(DWORD& position) {
  Hold hold(m_lock);
  return WriteSilenceLocked(hold, position);
}

HRESULT CDirectSound::WriteSilenceLocked(Hold& hold, DWORD& position) {
  if (!m_pBuffer) return E_FAIL;
  DWORD status = 0;
  HRESULT hr = StatusLocked(hold, status);
  if (FAILED(hr)) return hr;
  if (status & DSBSTATUS_BUFFERLOST) return 0;
  DWORD written = 0;
  hr = FillLocked(position, m_dwChunk, nullptr, 0, &written);
  if (FAILED(hr)) return hr;
  position = (position + m_dwChunk) % m_dwBufferSize;
  return 0;
}

HRESULT CDirectSound::StatusLocked(Hold& hold, DWORD& status) {
  HRESULT hr = m_pBuffer->GetStatus(&status);
  if (SUCCEEDED(hr) && (status & DSBSTATUS_BUFFERLOST)) RestoreBufferLocked(hold, m_pBuffer);
  return hr;
}

HRESULT CDirectSound::RestoreBuffer(LPDIRECTSOUNDBUFFER buffer) {
  Hold hold(m_lock);
  return RestoreBufferLocked(hold, buffer);
}

HRESULT CDirectSound::RestoreBufferLocked(Hold& hold, LPDIRECTSOUNDBUFFER buffer) {
  if (!buffer) return 1;
  DWORD status = 0;
  HRESULT hr = buffer->GetStatus(&status);
  if (FAILED(hr)) return hr;
  if (!(status & DSBSTATUS_BUFFERLOST)) return 1;
  for (;;) {
    if (buffer->Restore() == DSERR_BUFFERLOST) {
      // The UI thread may stop or close the output meanwhile; a buffer
      // released by a Close needs no restoring.
      const unsigned generation = m_nGeneration;
      hold.unlock();
      Sleep(10);
      hold.lock();
      if (generation != m_nGeneration) return 0;
    }
    if (SUCCEEDED(buffer->Restore())) return 0;
  }
}

void CDirectSound::SetSampleRate(DWORD rate) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_format.nSamplesPerSec = rate;
  m_format.nAvgBytesPerSec = m_format.nBlockAlign * rate;
}

DWORD CDirectSound::SetChunkSize(DWORD bytes) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_dwRequestedChunk = bytes;
  return bytes;
}

LPDIRECTSOUND CDirectSound::GetDevice() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_pDS;
}

bool CDirectSound::HasBuffer() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_pBuffer != nullptr;
}

CDirectSound::State CDirectSound::GetState() {
  std::lock_guard<std::mutex> hold(m_lock);
  return {m_dwChunk, m_dwBufferSize, m_dwWritePos, m_dwSilencePos, m_nPlaying != 0, m_format};
}

LPDIRECTSOUNDBUFFER CDirectSound::GetStreamBuffer() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_pBuffer;
}
