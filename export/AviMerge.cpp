#include "export/AviMerge.h"

#include <afxwin.h>

#include <cstdio>
#include <cstdlib>
#include <string>

CAviMerge* g_pAviMerge = nullptr;

void PostSaveVideoProgress(int value) {
  CWnd* main = AfxGetMainWnd();
  if (main && main->GetSafeHwnd())
    ::PostMessageA(main->GetSafeHwnd(), WM_SAVE_VIDEO_PROGRESS, static_cast<WPARAM>(static_cast<LONG_PTR>(value)), 0);
}

void PumpMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

BOOL AviSaveProgress(int percent) {
  if (!g_pAviMerge || g_pAviMerge->IsCancelled()) return 1;
  PostSaveVideoProgress(percent);
  PumpMessages();
  return 0;
}

CAviMerge::CAviMerge() {
  g_pAviMerge = this;
  AVIFileInit();
}

CAviMerge::~CAviMerge() {
  ReleaseAll();
  AVIFileExit();
  if (g_pAviMerge == this) g_pAviMerge = nullptr;
}

bool CAviMerge::AddVideoFile(const char* name) { return AddFile(name); }

bool CAviMerge::AddAudioFile(const char* name) {
  AddFile(name);
  return true;
}

bool CAviMerge::AddFile(const char* name) {
  if (m_nStreams >= kMaxStreams) return false;
  PAVIFILE file = nullptr;
  const HRESULT hr = AVIFileOpenA(&file, name, OF_READ, nullptr);
  if (hr != AVIERR_OK) {
    char text[64];
    std::snprintf(text, sizeof text, "AVI Merge Error : code = %d", static_cast<int>(hr));
    ::MessageBoxA(nullptr, text, nullptr, MB_OK);
    return false;
  }
  const int before = m_nStreams;
  int total = m_nStreams;
  for (LONG i = 0;; ++i) {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(file, &stream, 0, i) != AVIERR_OK || !stream) break;
    if (total >= kMaxStreams) {
      AVIStreamRelease(stream);
      break;
    }
    m_pStreams[total++] = stream;
  }
  if (total == before) {
    AVIFileRelease(file);
    return true;
  }
  m_pFiles[before] = file;
  m_nStreams = total;
  BuildOptions();
  return true;
}

void CAviMerge::BuildOptions() {
  for (int i = 0; i < m_nStreams; ++i) {
    AVISTREAMINFOA info{};
    AVIStreamInfoA(m_pStreams[i], &info, sizeof info);
    AVICOMPRESSOPTIONS& o = m_saveOptions[i];
    std::free(o.lpFormat);
    o = AVICOMPRESSOPTIONS{};
    m_pSaveOptions[i] = &o;
    o.fccType = info.fccType;
    if (info.fccType == streamtypeVIDEO) {
      o.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_DATARATE | AVICOMPRESSF_KEYFRAMES;
      o.fccHandler = 0;
      o.dwQuality = static_cast<DWORD>(-1);
      o.dwKeyFrameEvery = static_cast<DWORD>(-1);
      o.dwBytesPerSecond = 0;
      o.dwInterleaveEvery = 1;
    } else if (info.fccType == streamtypeAUDIO) {
      o.dwFlags |= AVICOMPRESSF_VALID;
      o.dwInterleaveEvery = 1;
      LONG size = 0;
      const LONG start = AVIStreamStart(m_pStreams[i]);
      AVIStreamReadFormat(m_pStreams[i], start, nullptr, &size);
      if (size > 0) {
        o.lpFormat = std::malloc(static_cast<std::size_t>(size));
        if (o.lpFormat && AVIStreamReadFormat(m_pStreams[i], start, o.lpFormat, &size) == AVIERR_OK) {
          o.cbFormat = static_cast<DWORD>(size);
        } else {
          std::free(o.lpFormat);
          o.lpFormat = nullptr;
        }
      }
    }
  }
}

bool CAviMerge::Save(const char* outputName) {
  m_bCancel = false;
  const char* name = outputName ? outputName : "";
  const int n = ::MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(n > 0 ? n : 1), u'\0');
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
  const HRESULT hr = AVISaveVW(wide.c_str(), nullptr, AviSaveProgress, m_nStreams, m_pStreams, m_pSaveOptions);
  if (hr != AVIERR_OK) PostSaveVideoProgress(-1);
  return hr == AVIERR_OK;
}

void CAviMerge::ReleaseAll() {
  for (int i = 0; i < kMaxStreams; ++i) {
    std::free(m_saveOptions[i].lpFormat);
    m_saveOptions[i].lpFormat = nullptr;
    m_saveOptions[i].cbFormat = 0;
  }
  for (int i = 0; i < kMaxStreams; ++i) {
    if (m_pStreams[i]) AVIStreamRelease(m_pStreams[i]);
    m_pStreams[i] = nullptr;
    if (m_pFiles[i]) AVIFileRelease(m_pFiles[i]);
    m_pFiles[i] = nullptr;
  }
  m_nStreams = 0;
}
