// The run of the video export: pictures and audio written through the AVI
// writer, progress, stop, finish, clean-up and the disc hand-off.
#include <atltime.h>

#include <cstring>
#include <string>

#include "program_base/AppVersion.h"
#include "export/AviMerge.h"
#include "export/SaveVideoDlg.h"
#include "export/VideoExportBurner.h"
#include "searchcore/ISearchCore.h"
#include <afxresstring.h>

namespace {

constexpr int kIdStart = 4607;
constexpr int kIdStatus = 4605;
constexpr int kIdProgress = 4606;
constexpr UINT_PTR kCountdownTimer = 0;

}  // namespace

void CSaveVideoDlg::SetStatus(const CString& text) {
  if (m_hWnd) SetDlgItemText(kIdStatus, text);
}

namespace {
void setRange(CWnd* dlg, int max) {
  if (CWnd* bar = dlg->m_hWnd ? dlg->GetDlgItem(4606) : nullptr) ::SendMessageA(bar->m_hWnd, PBM_SETRANGE32, 0, max);
}
void setPos(CWnd* dlg, int pos) {
  if (CWnd* bar = dlg->m_hWnd ? dlg->GetDlgItem(4606) : nullptr) ::SendMessageA(bar->m_hWnd, PBM_SETPOS, pos, 0);
}
}  // namespace

bool CSaveVideoDlg::GetFreeSpace(int& freeMiB) const {
  const CString root = m_options.m_strPath.Left(3);
  ULARGE_INTEGER avail{}, total{}, freeAll{};
  if (!::GetDiskFreeSpaceExA(root, &avail, &total, &freeAll)) return false;
  freeMiB = static_cast<int>(avail.QuadPart >> 20);
  return avail.QuadPart > 0;
}

void CSaveVideoDlg::ShowSpaceFailure() {
  ::MessageBoxA(m_hWnd, ResourceString(0x122D) + "\n" + ResourceString(0x1230), Caption(), MB_OK);
}

bool CSaveVideoDlg::GuardFreeSpace() {
  int freeMiB = 0;
  if (GetFreeSpace(freeMiB) && freeMiB >= RequiredFreeMiB(m_options.m_strPath, IsOptionChecked())) return true;
  Cleanup();
  ShowSpaceFailure();
  m_bQuietStop = true;
  return false;
}

void CSaveVideoDlg::ShowWriting() {
  CString status;
  const CTime when(static_cast<__time64_t>(m_nCurSecond));
  status.Format("%s [%s:%03d] ...", ResourceString(0x1232).GetString(), when.Format("%#X").GetString(), m_nLastMs);
  SetStatus(status);
  const int pos = (m_nCurSecond - m_options.m_nStart) * m_options.m_nFps + m_nFramesInSecond;
  if (pos > m_nProgressPos) {
    m_nProgressPos = pos;
    setPos(this, pos);
  }
}

bool CSaveVideoDlg::PrepareOutput() {
  if (!ChooseOutput()) return false;
  if (!m_pAvi) m_pAvi = new CAVIFile;
  const bool disc = IsOptionChecked();
  m_pAvi->SetSizeLimitFromBurner(disc, disc && !m_strDiscTarget.IsEmpty() ? m_strDiscTarget[0] : ' ');
  if (disc && g_appVersion.m_bTezPlayback) {
    const long long neededKb =
        static_cast<long long>(m_options.m_nEnd - m_options.m_nStart) * (m_options.m_bAudio ? 607 : 575);
    if (neededKb > m_pAvi->GetSizeLimitKB()) {
      ::MessageBoxA(m_hWnd, "미디어 용량이 부족합니다.", "TEZPlayback", MB_OK | MB_ICONEXCLAMATION);
      m_options.m_strPath.Empty();
      m_bQuietStop = true;
      delete m_pAvi;
      m_pAvi = nullptr;
      return false;
    }
  }
  Orno::savevideo::_codec_Info codec;
  const FOURCC handler = m_codecs.GetSelected(codec) ? codec.icInfo.fccHandler : 0;
  if (!m_pAvi->OpenPart(m_options.m_strPath, static_cast<UINT>(m_options.m_nFps), m_options.m_bAudio,
                        m_options.m_nWidth, m_options.m_nHeight, m_options.m_nEnd, handler)) {
    // Nothing usable was written: the run ends as a failure, not a finish.
    m_pAvi->Close(true);
    delete m_pAvi;
    m_pAvi = nullptr;
    ::DeleteFileA(m_options.m_strPath);
    ::MessageBoxA(m_hWnd, ResourceString(0x7D6), Caption(), MB_OK | MB_ICONERROR);
    m_options.m_strPath.Empty();
    m_bQuietStop = true;
    return false;
  }
  if (m_hWnd)
    if (CWnd* b = GetDlgItem(kIdStart)) b->EnableWindow(TRUE);
  return true;
}

bool CSaveVideoDlg::OnVideoFrame(CBitmap* picture, int width, int height, LONG time, int ms) {
  if (m_bStopped) return false;
  if (m_options.m_nWidth < 0) {
    m_options.m_nWidth = width;
    m_options.m_nHeight = height;
    if (!PrepareOutput()) {
      StopExport();
      return false;
    }
    m_nProgressMax = (m_options.m_nEnd - m_options.m_nStart + 1) * m_options.m_nFps;
    m_nProgressPos = 0;
    setRange(this, m_nProgressMax);
    setPos(this, 0);
    m_nFramesInSecond = 0;
    m_nCurSecond = time;
    m_nLastMs = ms;
  }
  if (!m_pAvi) return false;
  if (time <= m_nCurSecond + kMaxFillSeconds) {
    while (m_nCurSecond < time || (m_nCurSecond == time && m_nLastMs < ms))
      if (!WriteFrames(time, ms)) return false;
  } else {
    m_nFramesInSecond = 0;
  }
  ++m_nFramesInSecond;
  ShowWriting();
  if (!GuardFreeSpace()) {
    StopExport();
    return false;
  }
  if (!m_pAvi->AddFrame(picture, m_options.m_nWidth, time, m_options.m_nHeight)) {
    m_bQuietStop = true;
    StopExport();
    return false;
  }
  m_nCurSecond = time;
  m_nLastMs = ms;
  return true;
}

bool CSaveVideoDlg::WriteFrames(LONG time, int ms) {
  if (!m_pAvi) return false;
  const int due = m_nCurSecond < time ? m_options.m_nFps : m_options.m_nFps * ms / 1000;
  while (m_nFramesInSecond < due) {
    ++m_nFramesInSecond;
    ShowWriting();
    if (!GuardFreeSpace()) {
      StopExport();
      return false;
    }
    if (!m_pAvi->WriteFrame()) {
      m_bQuietStop = true;
      StopExport();
      return false;
    }
  }
  if (m_nCurSecond < time) {
    ++m_nCurSecond;
    m_nFramesInSecond = 0;
    m_nLastMs = 0;
  } else {
    m_nLastMs = ms;
  }
  return true;
}

void CSaveVideoDlg::OnAudioFrame(const BYTE* block, bool present) {
  if (!m_pAvi) return;
  bool wide = false;
  if (g_pSearchCore && g_pSearchCore->m_pCurReader) {
    const auto& frame = *g_pSearchCore->m_pCurReader;
    const BYTE* header = frame.data;
    if (header && frame.size >= 12 && header[0] == 0x15 && header[1] == 0x1D && header[2] == 0xFF &&
        header[3] == 0xFF && std::memcmp(header + 8, "PEMB", 4) == 0)
      wide = true;
    if ((frame.kind & 0x0F) == 13) wide = true;
  }
  const int bits = g_pSearchCore ? g_pSearchCore->getAudioBitsPerSample() : 16;
  m_pAvi->m_pAudio->SetBlockSize(wide ? 32000 : 16000);
  m_pAvi->m_pAudio->ChangeFormat(bits, wide ? 16000 : 8000);
  if (!m_options.m_bAudio) return;
  if (!GuardFreeSpace()) return;
  m_pAvi->m_pAudio->AddBlock(block, present);
}

bool CSaveVideoDlg::GetAudioSyncFlag() const { return m_pAvi && m_options.m_bAudio && m_pAvi->m_pAudio->m_bSynced; }

bool CSaveVideoDlg::TakeSplitFlag() { return m_pAvi && m_options.m_bAudio && m_pAvi->m_pAudio->TakeNewPartFlag(); }

void CSaveVideoDlg::StopExport() {
  m_options.m_nWidth = -1;
  m_nFramesInSecond = 0;
  if (m_pAvi) {
    if (m_pAvi->m_pAudio->m_nBlockCount > 0) {
      if (m_hWnd) PostMessage(kMsgDeferredClose);
      return;
    }
    if (m_pAvi->Close(false)) {
      FinishExport();
    } else {
      Cleanup();
      ShowSpaceFailure();
      m_bQuietStop = true;
    }
    return;
  }
  if (!m_bQuietStop) ::MessageBoxA(m_hWnd, ResourceString(0x271E), Caption(), MB_OK | MB_ICONEXCLAMATION);
  EnableControls(true);
  PostToMain(kMsgExportEnded);
}

LRESULT CSaveVideoDlg::OnDeferredClose(WPARAM, LPARAM) {
  setRange(this, 100);
  if (!m_pAvi) return 1;
  if (!m_pAvi->Close(false)) {
    Cleanup();
    ShowSpaceFailure();
    m_bQuietStop = true;
    return 0;
  }
  return 1;
}

void CSaveVideoDlg::SetProgress(int value) {
  if (value >= 0) {
    setPos(this, value);
    return;
  }
  if (!m_pAvi || m_pAvi->m_bMerging) return;
  m_pAvi->Close(true);
  delete m_pAvi;
  m_pAvi = nullptr;
}

void CSaveVideoDlg::FinishExport() {
  m_options.m_nWidth = -1;
  m_nFramesInSecond = 0;
  if (m_pAvi) {
    if (m_pAvi->m_bMerging) return;  // the close in progress finishes first
    delete m_pAvi;
    m_pAvi = nullptr;
    setPos(this, m_nProgressMax);
    HANDLE h = ::CreateFileA(m_options.m_strPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const DWORD size = ::GetFileSize(h, nullptr);
      ::CloseHandle(h);
      if (size > 0) {
        if (!IsOptionChecked())
          ::MessageBoxA(m_hWnd, ResourceString(0x1233) + "\n\n" + m_options.m_strPath, Caption(), MB_OK | MB_ICONEXCLAMATION);
      } else {
        ::MessageBoxA(m_hWnd, ResourceString(0x1234), Caption(), MB_OK | MB_ICONERROR);
        ::DeleteFileA(m_options.m_strPath);
        m_options.m_strPath.Empty();
      }
    }
    setPos(this, 0);
    SetStatus("");
  } else {
    setPos(this, 0);
    SetStatus("");
    if (!m_bStopped) {
      ::MessageBoxA(m_hWnd, ResourceString(0x7D6), Caption(), MB_OK | MB_ICONERROR);
      if (!m_options.m_strPath.IsEmpty()) ::DeleteFileA(m_options.m_strPath);
      m_options.m_strPath.Empty();
    }
  }
  if (IsOptionChecked() && !m_options.m_strPath.IsEmpty()) {
    m_bBurnDone = false;
    if (m_hBurner) ::CloseHandle(m_hBurner);
    m_bBurnerRunning = true;
    m_strHandedFile = m_options.m_strPath;
    m_hBurner = ::CreateThread(nullptr, 0, BurnerThreadProc, this, 0, nullptr);
  } else {
    EnableControls(true);
  }
  PostToMain(kMsgExportEnded);
}

void CSaveVideoDlg::Cleanup() {
  m_bStopped = true;
  if (m_bBurnerRunning) {
    const CString title = ResourceString(0x2735);
    if (HWND w = ::FindWindowA(nullptr, title)) ::PostMessageA(w, burner::kMsgStop, 0, 0);
    if (HWND w = burner::FindByTitle()) ::PostMessageA(w, burner::kMsgStop, 0, 0);
    ::DeleteFileA(m_options.m_strPath);
  } else {
    m_options.m_nWidth = -1;
    m_nFramesInSecond = 0;
    // An export with sound writes only its parts, which its writer removes:
    // what stands under the output's name is an earlier export, kept.
    const bool partsOnly = m_pAvi && m_pAvi->m_bWithAudio;
    if (m_pAvi) {
      if (m_pAvi->m_pAudio->m_pMerge) m_pAvi->m_pAudio->m_pMerge->Cancel();
      if (!m_pAvi->m_bMerging) {
        m_pAvi->Close(true);
        delete m_pAvi;
        m_pAvi = nullptr;
      }
    }
    if (!partsOnly && !m_options.m_strPath.IsEmpty() &&
        ::GetFileAttributesA(m_options.m_strPath) != INVALID_FILE_ATTRIBUTES)
      ::DeleteFileA(m_options.m_strPath);
    m_options.m_strPath.Empty();
    setPos(this, 0);
    SetStatus("");
    EnableControls(true);
    PostToMain(kMsgExportEnded);
  }
  // The source went away meanwhile: nothing is left to export from.
  if (!PicturesLoaded() && m_hWnd) EndDialog(IDOK);
}

DWORD WINAPI CSaveVideoDlg::BurnerThreadProc(LPVOID param) {
  auto* dlg = static_cast<CSaveVideoDlg*>(param);
  dlg->m_bBurnerRunning = true;
  CWnd* mainWnd = AfxGetMainWnd();
  const HWND main = mainWnd ? mainWnd->GetSafeHwnd() : nullptr;
  const std::string path = burner::ReadPath();
  if (!burner::IsConfigured(path)) {
    ::MessageBoxA(nullptr, ResourceString(0x272D), nullptr, MB_OK);
    // The dialog waits for a final status to give its controls back.
    if (main) ::PostMessageA(main, burner::kMsgStatus, burner::kStatusFailed, 0);
    dlg->m_bBurnerRunning = false;
    return 0;
  }
  const std::string line = burner::CommandLine(path, std::string(dlg->m_options.m_strPath.GetString()),
                                               std::string(dlg->m_strDiscTarget.GetString()));
  if (burner::FindByTitle()) ::MessageBoxA(nullptr, ResourceString(0x2724), nullptr, MB_OK);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string mutableLine = line;
  if (!::CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ::MessageBoxA(nullptr, ResourceString(0x272D), nullptr, MB_OK);
    if (main) ::PostMessageA(main, burner::kMsgStatus, burner::kStatusFailed, 0);
    dlg->m_bBurnerRunning = false;
    return 0;
  }
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  if (!dlg->m_bBurnDone && main) ::PostMessageA(main, burner::kMsgStatus, burner::kStatusFailed, 0);
  dlg->m_bBurnerRunning = false;
  return 0;
}

void CSaveVideoDlg::OnBurnerStatus(int code, int value) {
  CString text;
  switch (code) {
    case burner::kStatusStart:
      text = ResourceString(0x272F);
      setRange(this, 100);
      setPos(this, 0);
      break;
    case burner::kStatusProgress:
      text.Format("%s %d%%", ResourceString(0x2730).GetString(), value);
      setPos(this, value);
      break;
    case burner::kStatusCompleted:
      text = ResourceString(0x2731);
      if (m_hWnd) KillTimer(kCountdownTimer);
      EnableControls(true);
      setPos(this, 0);
      break;
    case burner::kStatusCountdown:
      text.Format(ResourceString(0x2733), value);
      m_nCountdown = value;
      if (m_hWnd) {
        if (CWnd* b = GetDlgItem(kIdStart)) b->EnableWindow(FALSE);
        SetTimer(kCountdownTimer, 1000, nullptr);
      }
      break;
    case burner::kStatusNotice:
      text.Format(ResourceString(0x2734), value);
      break;
    case burner::kStatusFailed:
      text = ResourceString(0x2732);
      if (m_hWnd) KillTimer(kCountdownTimer);
      EnableControls(true);
      setPos(this, 0);
      SetStatus(text);
      ::MessageBoxA(m_hWnd, text, nullptr, MB_OK);
      return;
    default:
      break;
  }
  SetStatus(text);
}

void CSaveVideoDlg::RelayBurnerStatus(int code, int value) {
  if (code == burner::kStatusFailed && m_bBurnDone) return;
  OnBurnerStatus(code, value);
  if (code == burner::kStatusCompleted) m_bBurnDone = true;
  if (code == burner::kStatusCompleted || code == burner::kStatusFailed) {
    if (!m_strHandedFile.IsEmpty()) ::DeleteFileA(m_strHandedFile);
    m_strHandedFile.Empty();
  }
}

void CSaveVideoDlg::OnTimer(UINT_PTR id) {
  if (id != kCountdownTimer) {
    CDialog::OnTimer(id);
    return;
  }
  if (m_nCountdown == 0) {
    KillTimer(kCountdownTimer);
    return;
  }
  CString text;
  text.Format(ResourceString(0x2733), m_nCountdown);
  SetStatus(text);
  --m_nCountdown;
}
