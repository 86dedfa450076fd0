// The WAV side file of an AVI export with audio: recorded audio blocks kept
// in step with the video frame times, silence while the audio leads, late
// audio dropped.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <string>
#include <vector>

class CAviMerge;

// A PCM WAV file written through the buffered mmio layer.
class CWavWriter {
 public:
  CWavWriter() = default;
  ~CWavWriter() { Close(); }
  CWavWriter(const CWavWriter&) = delete;
  CWavWriter& operator=(const CWavWriter&) = delete;

  void SetFormat(UINT samplesPerSecond, WORD bitsPerSample);
  void Open(const char* name);
  void Write(const void* data, LONG length);
  void Close();
  bool IsOpen() const { return m_hmmio != nullptr; }
  // A write, the file's opening or its closing failed since it was opened.
  bool Failed() const { return m_bFailed; }

  WAVEFORMATEX m_format{};
  HMMIO m_hmmio = nullptr;
  MMCKINFO m_riffChunk{};
  MMCKINFO m_chunk{};
  bool m_bFailed = false;
};

class CAudioSideWriter {
 public:
  static constexpr int kSlotBytes = 32000;
  static constexpr int kSlots = 5;
  // A block this many seconds older than the last frame is the first late one.
  static constexpr int kLateSeconds = 4;

  CAudioSideWriter();
  ~CAudioSideWriter();
  CAudioSideWriter(const CAudioSideWriter&) = delete;
  CAudioSideWriter& operator=(const CAudioSideWriter&) = delete;

  bool Open(const char* aviName, int endTime);
  void SetBlockSize(int bytes);
  void ChangeFormat(int bitsPerSample, int samplesPerSecond);
  // One audio message of the search core: `data` holds the block size's
  // bytes; the block's time is the core's current record's.
  void AddBlock(const BYTE* data, bool present);
  // Audio written for a frame of time `t`, in bytes.
  int OnVideoTime(int t);
  void WriteBlock(int length, const BYTE* data);
  void Finish();
  bool TakeNewPartFlag();
  // The side file's name: the AVI name with its file name's extension
  // replaced by "wav".
  static std::string SideFileName(const std::string& aviName);
  const char* GetWavName() const { return m_szWavName.c_str(); }

  CAviMerge* m_pMerge = nullptr;
  CWavWriter* m_pWav = nullptr;
  std::vector<BYTE> m_pSilence;
  // Sized from the path, however long it is.
  std::string m_szWavName;
  int m_nLastVideoTime = 0;
  int m_bActive = 0;
  int m_nBlockCount = 0;
  bool m_bStopped = false;
  bool m_bSynced = false;
  bool m_bNewPart = true;
  bool m_bFormatSet = false;
  int m_nEndTime = 0;
  int m_nLastAudioTime = 0;
  std::vector<BYTE> m_blocks;  // kSlots slots of kSlotBytes
  // Waiting blocks, 0 to kSlots: every slot is written, a block that finds
  // all of them taken is dropped.
  int m_nWaiting = 0;
  bool m_bLateSeen = false;
  int m_nBlockSize = kSlotBytes;

 private:
  int WriteWaiting();
};
