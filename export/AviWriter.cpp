#include "export/AviWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "program_base/AppVersion.h"
#include "export/AviMerge.h"
#include "export/VideoExportBurner.h"
#include "WholeFile.h"

namespace {

constexpr DWORD kVfw110 = 0x010A;

bool haveVfw110() { return HIWORD(VideoForWindowsVersion()) >= kVfw110; }

// Bytes of a file opened for reading with read sharing; 0 when it cannot be opened.
ULONGLONG fileBytes(const std::string& name) {
  HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size{};
  const BOOL ok = ::GetFileSizeEx(h, &size);
  ::CloseHandle(h);
  return ok ? static_cast<ULONGLONG>(size.QuadPart) : 0;
}

// A file, not a folder, of that name.
bool isFile(const std::string& name) {
  const DWORD a = ::GetFileAttributesA(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool equalsNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

CAVIFile::CAVIFile() {
  m_bLibraryInit = haveVfw110();
  if (m_bLibraryInit) AVIFileInit();
  m_pFrame.assign(sizeof(BITMAPINFOHEADER) + 320 * 240 * 3, 0);
  BITMAPINFOHEADER& h = Header();
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = 320;
  h.biHeight = 240;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = 230400;
  m_pAudio = new CAudioSideWriter;
}

CAVIFile::~CAVIFile() {
  if (m_bOpen) Close(false);
  DiscardParts();
  delete m_pAudio;
  m_pAudio = nullptr;
  if (m_bLibraryInit) AVIFileExit();
}

std::string CAVIFile::PartName(const std::string& outputName) {
  const std::size_t n = outputName.size();
  if (n >= 4) {
    std::string tail = outputName.substr(n - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tail == ".avi") return outputName.substr(0, n - 4) + "_.avi";
  }
  return outputName + "_.avi";
}

void CAVIFile::SetSizeLimitFromBurner(bool burn, char drive) {
  m_nSizeLimit = kDefaultSizeLimit;
  if (!burn || !g_appVersion.m_bBurnerAvailable) return;
  const std::string path = burner::ReadPath();
  HWND w = burner::FindOrStart(path);
  if (!w) return;
  ::Sleep(burner::g_settleMs);
  const LRESULT reply =
      ::SendMessageA(w, burner::kMsgSize, static_cast<WPARAM>(static_cast<LONG_PTR>(static_cast<signed char>(drive))), 0);
  const long long kb = static_cast<long long>(reply);
  if (kb > 3 && kb * 1024 < kDefaultSizeLimit) m_nSizeLimit = static_cast<LONG>(kb * 1024 - 2097152);
  ::SendMessageA(w, WM_CLOSE, 0, 0);
}

bool CAVIFile::OpenPart(const char* fileName, UINT rate, bool withAudio, LONG width, LONG height, LONG endTime,
                        FOURCC handler) {
  m_bOpen = 1;
  m_nBytesWritten = 0;
  m_strFileName = fileName ? fileName : "";
  m_nWidth = width;
  m_nHeight = height;
  m_bWithAudio = withAudio;
  m_nFrameIndex = 0;
  m_bUsable = true;
  m_bMerging = false;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    m_bUsable = false;
    return false;
  }
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  m_pFrame.assign(sizeof(BITMAPINFOHEADER) + pixels, 0);
  m_row.assign(static_cast<std::size_t>(width) * 3, 0);
  BITMAPINFOHEADER& h = Header();
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(pixels);

  // The file is written beside its name until whole; what a killed export
  // left beside it goes first. With sound the video goes into its part, and
  // only the merge of the part with the sound takes the output's name.
  RemovePartLeftovers(m_strFileName);
  wholefile::RemoveLeftovers(m_strFileName.c_str());
  const std::string video = withAudio ? PartName(m_strFileName) : m_strFileName;
  if (AVIFileOpenA(&m_pFile, video.c_str(), OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
    m_pFile = nullptr;
    m_bUsable = false;
    return false;
  }
  m_streamInfo = AVISTREAMINFO{};
  m_streamInfo.fccType = streamtypeVIDEO;
  m_streamInfo.fccHandler = 0;
  m_streamInfo.dwScale = 1;
  m_streamInfo.dwRate = rate;
  m_streamInfo.dwSuggestedBufferSize = h.biSizeImage;
  m_streamInfo.rcFrame = RECT{0, 0, width, height};
  if (AVIFileCreateStreamA(m_pFile, &m_pStream, &m_streamInfo) != AVIERR_OK) {
    m_pStream = nullptr;
    m_bUsable = false;
    return false;
  }
  m_compressOptions = AVICOMPRESSOPTIONS{};
  m_compressOptions.fccHandler = handler;
  m_compressOptions.dwKeyFrameEvery = kKeyFrameEvery;
  m_compressOptions.dwQuality = kQuality;
  m_compressOptions.dwBytesPerSecond = kBytesPerSecond;
  m_compressOptions.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE;
  if (AVIMakeCompressedStream(&m_pCompressed, m_pStream, &m_compressOptions, nullptr) != AVIERR_OK) {
    m_pCompressed = nullptr;
    m_bUsable = false;
    return false;
  }
  if (AVIStreamSetFormat(m_pCompressed, 0, m_pFrame.data(), static_cast<LONG>(h.biSize + 4 * h.biClrUsed)) !=
      AVIERR_OK) {
    m_bUsable = false;
    return false;
  }
  if (withAudio) m_pAudio->Open(m_strFileName.c_str(), endTime);
  return true;
}

bool CAVIFile::AddFrame(CBitmap* bitmap, LONG width, LONG time, LONG height) {
  if (!m_bUsable || !bitmap) return false;
  BITMAPINFOHEADER& h = Header();
  if ((m_nWidth >= 0 && m_nWidth != h.biWidth) || (m_nHeight >= 0 && m_nHeight != h.biHeight)) return false;
  if (width != h.biWidth || height != h.biHeight) return false;
  m_bFrameLoaded = 1;
  BYTE* px = Pixels();
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  bitmap->GetBitmapBits(static_cast<DWORD>(row * static_cast<std::size_t>(height)), px);
  for (LONG i = 0; i < height / 2; ++i) {
    BYTE* a = px + row * static_cast<std::size_t>(i);
    BYTE* b = px + row * static_cast<std::size_t>(height - 1 - i);
    std::memcpy(m_row.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, m_row.data(), row);
  }
  m_nWidth = h.biWidth;
  m_nHeight = h.biHeight;
  if (m_bWithAudio) m_nBytesWritten += static_cast<DWORD>(m_pAudio->OnVideoTime(time));
  return WriteFrame();
}

bool CAVIFile::WriteFrame() {
  if (!m_bUsable || !m_bFrameLoaded) return false;
  LONG bytes = 0;
  const BITMAPINFOHEADER& h = Header();
  if (AVIStreamWrite(m_pCompressed, m_nFrameIndex, 1, Pixels(), static_cast<LONG>(h.biSizeImage), AVIIF_KEYFRAME,
                     nullptr, &bytes) != AVIERR_OK) {
    m_bUsable = false;
    return false;
  }
  m_nBytesWritten += static_cast<DWORD>(bytes);
  if (static_cast<long long>(m_nBytesWritten) > static_cast<long long>(m_nSizeLimit)) {
    m_bUsable = false;
    return false;
  }
  ++m_nFrameIndex;
  return true;
}

bool CAVIFile::Close(bool noMerge) {
  if (!m_bOpen) {
    m_bFrameLoaded = 0;
    return true;
  }
  m_bOpen = 0;
  if (m_pStream) AVIStreamRelease(m_pStream);
  if (m_pCompressed) AVIStreamRelease(m_pCompressed);
  if (m_pFile) AVIFileRelease(m_pFile);
  m_pStream = m_pCompressed = nullptr;
  m_pFile = nullptr;
  if (!m_bWithAudio) {
    m_bFrameLoaded = 0;
    return true;
  }
  m_pAudio->Finish();
  const std::string part = PartName(m_strFileName);
  ULARGE_INTEGER avail{}, total{}, freeAll{};
  const std::string root = m_strFileName.substr(0, 3);
  const bool room = ::GetDiskFreeSpaceExA(root.c_str(), &avail, &total, &freeAll) &&
                    ((fileBytes(part) + fileBytes(m_pAudio->GetWavName())) >> 20) + 5 <= (avail.QuadPart >> 20);
  bool whole = !m_pAudio->m_pWav->Failed();
  if (!room || !whole) {
    whole = false;
  } else if (noMerge) {
    // An abandoned export: the output keeps what it held.
  } else if (m_pAudio->m_nBlockCount == 0) {
    // No sound came: the video part is the whole export.
    whole = wholefile::Commit(part.c_str(), m_strFileName.c_str());
  } else {
    m_bMerging = true;
    whole = MergeParts(m_strFileName.c_str()) || (m_pAudio->m_pMerge && m_pAudio->m_pMerge->IsCancelled());
    m_bMerging = false;
  }
  // The parts go at once, also after a failure: their room is the user's.
  DiscardParts();
  if (!room) return false;
  m_bFrameLoaded = 0;
  return whole;
}

bool CAVIFile::MergeParts(const char* outputName) {
  const std::string output = outputName ? outputName : "";
  const std::string part = PartName(output);
  if (!isFile(part)) return false;
  delete m_pAudio->m_pMerge;
  m_pAudio->m_pMerge = new CAviMerge;
  // The merge writes beside the output and gives it its name only when
  // whole: the earlier file of that name stays until then.
  CAviMerge& merge = *m_pAudio->m_pMerge;
  bool whole = false;
  if (merge.AddVideoFile(part.c_str()) && merge.AddAudioFile(m_pAudio->GetWavName()) && merge.m_nStreams == 2)
    whole = merge.Save(output.c_str());  // posts -1 itself when it fails
  else
    PostSaveVideoProgress(-1);
  PostSaveVideoProgress(200);
  return whole;
}

void CAVIFile::DiscardParts() {
  if (m_strFileName.empty() || !m_bWithAudio) return;
  // The merge holds both parts open; it lets go of them first.
  if (m_pAudio && m_pAudio->m_pMerge) m_pAudio->m_pMerge->ReleaseAll();
  RemovePartPair(PartName(m_strFileName), CAudioSideWriter::SideFileName(m_strFileName));
}

void CAVIFile::RemovePartPair(const std::string& part, const std::string& wav) {
  // The part first takes a temporary name, so that a run cut off between
  // the two deletions leaves a pair that the next export still knows.
  const std::string parked = wholefile::TempName(part.c_str());
  if (isFile(part) && !::MoveFileExA(part.c_str(), parked.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
  if (isFile(wav) && !::DeleteFileA(wav.c_str())) return;
  ::DeleteFileA(parked.c_str());
}

void CAVIFile::RemovePartLeftovers(const std::string& outputName) {
  // A killed export with sound leaves its sound "name.wav" beside its video
  // part "name_.avi" (or the part's temporary file): the two together are
  // known as an export's parts; either name alone is left as it is. Parts
  // that a running export holds open are refused and stay.
  const std::size_t cut = outputName.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : outputName.substr(0, cut + 1);
  std::vector<std::string> parts;
  WIN32_FIND_DATAA found{};
  HANDLE find = ::FindFirstFileA((folder + "*_.avi*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) parts.emplace_back(found.cFileName);
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
  for (const std::string& name : parts) {
    std::string part = name;
    if (wholefile::IsTempName(part.c_str())) part.resize(part.size() - (sizeof wholefile::kTempEnding - 1));
    constexpr std::size_t kEnd = 5;  // "_.avi"
    if (part.size() <= kEnd || !equalsNoCase(part.substr(part.size() - kEnd), "_.avi")) continue;
    const std::string output = folder + part.substr(0, part.size() - kEnd) + part.substr(part.size() - 4);
    const std::string wav = CAudioSideWriter::SideFileName(output);
    if (!isFile(wav)) continue;
    if (!::DeleteFileA(wav.c_str())) continue;
    ::DeleteFileA((folder + name).c_str());
    if (name != part) ::DeleteFileA((folder + part).c_str());
  }
}
