/*
 * Writes an exported video's sound as a mono PCM wave file beside the AVI, paced by the picture
 * times. Sound blocks queue in fixed slots as they arrive; each new picture time then decides
 * whether the queue, one block of silence or nothing goes to the file. The two sides meet through
 * the last sound and picture times and the m_bSynced flag. A part is opened, fed from both sides
 * and finished, which flushes the queue before the wave sizes are settled.
 */
#include "export/AudioSideWriter.h"

#include <algorithm>
#include <cstring>

#include "export/AviMerge.h"
#include "searchcore/ISearchCore.h"

// ---- CWavWriter ----------------------------------------------------------------

void CWavWriter::SetFormat(UINT samplesPerSecond, WORD bitsPerSample) {
  // Must run before Open, which copies these values into the header. 16 bits at 8000 Hz give a
  // block align of 2 and 16000 bytes per second.
  m_format.wFormatTag = WAVE_FORMAT_PCM;
  m_format.nChannels = 1;
  m_format.nSamplesPerSec = samplesPerSecond;
  m_format.nBlockAlign = static_cast<WORD>(bitsPerSample / 8);
  m_format.nAvgBytesPerSec = m_format.nBlockAlign * samplesPerSecond;
  m_format.wBitsPerSample = bitsPerSample;
  m_format.cbSize = 0;
}

void CWavWriter::Open(const char* name) {
  m_hmmio = mmioOpen(name, nullptr, MMIO_ALLOCBUF | MMIO_CREATE | MMIO_EXCLUSIVE | MMIO_WRITE);
  m_bFailed = !m_hmmio;
  if (!m_hmmio) return;
  m_riffChunk = MMCKINFO{};
  m_riffChunk.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  mmioCreateChunk(m_hmmio, &m_riffChunk, MMIO_CREATERIFF);
  m_chunk = MMCKINFO{};
  m_chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  m_chunk.cksize = 18 + m_format.cbSize;
  mmioCreateChunk(m_hmmio, &m_chunk, 0);
  // The 18 bytes of the format record, little-endian as stored.
  BYTE fmt[18];
  // Storing byte by byte keeps the header independent of structure padding: 8000 (0x1F40) becomes
  // 40 1F 00 00.
  const auto put16 = [&](int at, WORD v) {
    fmt[at] = static_cast<BYTE>(v);
    fmt[at + 1] = static_cast<BYTE>(v >> 8);
  };
  const auto put32 = [&](int at, DWORD v) {
    put16(at, static_cast<WORD>(v));
    put16(at + 2, static_cast<WORD>(v >> 16));
  };
  put16(0, m_format.wFormatTag);
  put16(2, m_format.nChannels);
  put32(4, m_format.nSamplesPerSec);
  put32(8, m_format.nAvgBytesPerSec);
  put16(12, m_format.nBlockAlign);
  put16(14, m_format.wBitsPerSample);
  put16(16, m_format.cbSize);
  mmioWrite(m_hmmio, reinterpret_cast<const char*>(fmt), sizeof fmt);
  mmioAscend(m_hmmio, &m_chunk, 0);
  m_chunk = MMCKINFO{};
  m_chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  // Stays open so that samples can be appended; Close ends it.
  mmioCreateChunk(m_hmmio, &m_chunk, 0);
}

void CWavWriter::Write(const void* data, LONG length) {
  if (!m_hmmio || !data || length <= 0) return;
  if (mmioWrite(m_hmmio, static_cast<const char*>(data), length) != length) m_bFailed = true;
}

// Ascending writes the final chunk sizes, so the inner data chunk must end before the RIFF chunk
// around it. Writes are buffered, so a full drive may only show here. m_bFailed survives until the
// next Open, and a second Close does nothing.
void CWavWriter::Close() {
  if (!m_hmmio) return;
  // A sound file the drive could not take whole is no part to merge.
  if (mmioAscend(m_hmmio, &m_chunk, 0) != MMSYSERR_NOERROR) m_bFailed = true;
  if (mmioAscend(m_hmmio, &m_riffChunk, 0) != MMSYSERR_NOERROR) m_bFailed = true;
  if (mmioClose(m_hmmio, 0) != MMSYSERR_NOERROR) m_bFailed = true;
  m_hmmio = nullptr;
}

// ---- CAudioSideWriter --------------------------------------------------------------

CAudioSideWriter::CAudioSideWriter()
    : m_pWav(new CWavWriter),
      m_pSilence(kSlotBytes, 0),
      m_blocks(static_cast<std::size_t>(kSlotBytes) * kSlots, 0) {
  int rate = 8000;
  int bits = 16;
  if (g_pSearchCore) {
    rate = g_pSearchCore->getAudioSamplesPerSec();
    bits = g_pSearchCore->getAudioBitsPerSample();
  }
  m_pWav->SetFormat(static_cast<UINT>(rate), static_cast<WORD>(bits));
}

CAudioSideWriter::~CAudioSideWriter() {
  delete m_pWav;
  delete m_pMerge;
}

// Only a dot after the last slash counts as an extension: "a.b/clip" becomes "a.b/clip.wav", and
// "clip.avi" becomes "clip.wav".
std::string CAudioSideWriter::SideFileName(const std::string& aviName) {
  const std::size_t slash = aviName.find_last_of("\\/");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = aviName.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return aviName + ".wav";
  return aviName.substr(0, dot + 1) + "wav";
}

bool CAudioSideWriter::Open(const char* aviName, int endTime) {
  m_bActive = 1;
  m_nEndTime = endTime;
  m_szWavName = SideFileName(aviName ? aviName : "");
  m_bNewPart = true;
  m_nLastAudioTime = 0;
  m_bStopped = false;
  m_bFormatSet = false;
  m_nBlockCount = 0;
  m_nWaiting = 0;
  m_bLateSeen = false;
  m_pWav->Close();
  m_pWav->Open(m_szWavName.c_str());
  return true;
}

// The clamp keeps block copies inside their slot and silence inside its buffer.
void CAudioSideWriter::SetBlockSize(int bytes) { m_nBlockSize = std::clamp(bytes, 0, kSlotBytes); }

// Takes effect once per Open. The header already holds the old format, so the file is created anew
// and samples written so far are lost.
void CAudioSideWriter::ChangeFormat(int bitsPerSample, int samplesPerSecond) {
  if (m_bFormatSet) return;
  m_pWav->Close();
  m_pWav->SetFormat(static_cast<UINT>(samplesPerSecond), static_cast<WORD>(bitsPerSample));
  if (!m_szWavName.empty()) m_pWav->Open(m_szWavName.c_str());
  m_bFormatSet = true;
}

void CAudioSideWriter::AddBlock(const BYTE* data, bool present) {
  if (!present) return;
  m_bSynced = false;
  IInxData record;
  record.Clear();
  if (g_pSearchCore && g_pSearchCore->m_pCurIndex) record = *g_pSearchCore->m_pCurIndex;
  const int t = record.time;
  m_nLastAudioTime = t;
  // Stopping silences OnVideoTime, but blocks already queued are still written by Finish.
  if (t > m_nEndTime || t == 0) {
    m_bStopped = true;
    return;
  }
  if (t < m_nLastVideoTime) {
    m_bSynced = true;
    if (m_bLateSeen) return;
    // The first block later than kLateSeconds is counted but dropped, and from then on every block
    // behind the picture is dropped. Smaller delays before that are still queued.
    if (t + kLateSeconds < m_nLastVideoTime) {
      m_bLateSeen = true;
      ++m_nBlockCount;
      return;
    }
  }
  ++m_nBlockCount;
  // When the slots are full the newest block is lost, though its time and count are kept.
  if (m_nWaiting >= kSlots || !data) return;
  std::memcpy(m_blocks.data() + static_cast<std::size_t>(m_nWaiting) * kSlotBytes, data,
              static_cast<std::size_t>(m_nBlockSize));
  ++m_nWaiting;
}

int CAudioSideWriter::WriteWaiting() {
  int written = 0;
  for (int i = 0; i < m_nWaiting; ++i) {
    WriteBlock(m_nBlockSize, m_blocks.data() + static_cast<std::size_t>(i) * kSlotBytes);
    written += m_nBlockSize;
    m_bSynced = true;
  }
  m_nWaiting = 0;
  return written;
}

// Returns the bytes of sound added for this picture time. With sound waiting at 105, pictures at
// 103 and 104 each add one silent block, and 105 releases the queue. A repeated time adds nothing,
// nor does any time before TakeNewPartFlag has cleared the new-part flag.
int CAudioSideWriter::OnVideoTime(int t) {
  if (m_bStopped) return 0;
  if (m_bNewPart) m_bSynced = true;
  if (m_nLastAudioTime == 0 || t == m_nLastVideoTime || m_bSynced) {
    m_nLastVideoTime = t;
    return 0;
  }
  if (m_nLastAudioTime > t) {
    WriteBlock(0, nullptr);
    m_nLastVideoTime = t;
    return m_nBlockSize;
  }
  const int written = WriteWaiting();
  m_nLastVideoTime = t;
  return written;
}

// Length 0 asks for one block of silence.
void CAudioSideWriter::WriteBlock(int length, const BYTE* data) {
  if (length == 0)
    m_pWav->Write(m_pSilence.data(), m_nBlockSize);
  else
    m_pWav->Write(data, length);
}

void CAudioSideWriter::Finish() {
  if (!m_bActive) return;
  WriteWaiting();
  m_pWav->Close();
}

bool CAudioSideWriter::TakeNewPartFlag() {
  const bool r = m_bNewPart;
  m_bNewPart = false;
  return r;
}
