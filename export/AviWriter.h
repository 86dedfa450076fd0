// The output file of one AVI export: captured frames compressed into one
// video stream, the audio side file kept in step, and at close the two
// merged into the output AVI.
#pragma once

#include <afxwin.h>

#include <vfw.h>

#include <string>
#include <vector>

#include "export/AudioSideWriter.h"

class CAVIFile : public CObject {
 public:
  static constexpr LONG kDefaultSizeLimit = 0x7F000000;
  static constexpr DWORD kKeyFrameEvery = 30;
  static constexpr DWORD kQuality = 8000;
  static constexpr DWORD kBytesPerSecond = 588800;

  CAVIFile();
  ~CAVIFile() override;
  CAVIFile(const CAVIFile&) = delete;
  CAVIFile& operator=(const CAVIFile&) = delete;

  void SetSizeLimitFromBurner(bool burn, char drive);
  LONG GetSizeLimitKB() const { return m_nSizeLimit / 1024; }
  bool OpenPart(const char* fileName, UINT rate, bool withAudio, LONG width, LONG height, LONG endTime,
                FOURCC handler);
  bool AddFrame(CBitmap* bitmap, LONG width, LONG time, LONG height);
  bool WriteFrame();
  // False when the drive lacks room for the merge or the merge failed; the
  // output then keeps what it held and the parts are gone.
  bool Close(bool noMerge);
  // Merges the video part with the sound side file into the output; true
  // when the output is the whole merged file.
  bool MergeParts(const char* outputName);
  virtual BOOL IsUsable() const { return m_bUsable; }

  // The video part's name: the output's final ".avi" (in any letter case)
  // becomes "_.avi"; a name without it gets "_.avi" appended.
  static std::string PartName(const std::string& outputName);

  bool m_bMerging = false;
  bool m_bWithAudio = false;
  DWORD m_nBytesWritten = 0;
  LONG m_nSizeLimit = kDefaultSizeLimit;
  std::string m_strFileName;
  LONG m_nWidth = 0;
  LONG m_nHeight = 0;
  AVISTREAMINFO m_streamInfo{};
  PAVIFILE m_pFile = nullptr;
  PAVISTREAM m_pStream = nullptr;
  PAVISTREAM m_pCompressed = nullptr;
  AVICOMPRESSOPTIONS m_compressOptions{};
  LONG m_nFrameIndex = 0;
  bool m_bUsable = false;
  int m_bOpen = 0;
  // The frame header followed by the pixels, rows of width x 3 bytes bottom
  // row first; sized from the frame the output is opened with.
  std::vector<BYTE> m_pFrame;
  int m_bFrameLoaded = 0;
  CAudioSideWriter* m_pAudio = nullptr;

 private:
  // Removes the video part and the sound side file of this export.
  void DiscardParts();
  // Removes a part and its sound so that a cut-off removal leaves a pair.
  static void RemovePartPair(const std::string& part, const std::string& wav);
  // Removes the parts that killed exports with sound left in the folder of
  // `outputName`.
  static void RemovePartLeftovers(const std::string& outputName);
  BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(m_pFrame.data()); }
  BYTE* Pixels() { return m_pFrame.data() + sizeof(BITMAPINFOHEADER); }
  bool m_bLibraryInit = false;
  std::vector<BYTE> m_row;
};
