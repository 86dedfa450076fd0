// The remote clip copy: the open remote recorder builds the clip file, and
// the clip copy's run only names the output, answers the recorder's questions
// through the search core and writes the pieces it receives where they
// belong. The core answers each request in the answer area m_pClipBuffer
// (layouts in searchcore/net/clip_area.h) and then posts +119 to +123; at
// most one request is outstanding, so the handlers read the area freely.
//
// The recorder's answers are outside input: a data block whose count or
// lengths reach past the area, a piece past the size the recorder
// announced, or a size status the copy does not know ends the copy with
// the failure text 0x271E, and the part written so far is deleted.
#include <afxresstring.h>

#include <algorithm>
#include <cstring>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "date_time.h"
#include "export/ClipCopyDlg.h"
#include "export/ClipCopyRun.h"
#include "export/SaveReelbox.h"
#include "export/ClipCopyFiles.h"
#include "WholeFile.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/net/clip_area.h"

namespace net = searchcore::net;

namespace {

constexpr UINT kTextChoose = 0x468;
constexpr UINT kTextDone = 0x2716;
constexpr UINT kTextNoRoom = 0x2719;
constexpr UINT kTextFailed = 0x271E;
constexpr UINT kTextNotCdrom = 0x272E;
constexpr UINT kTextSplit = 0x7E0;
constexpr UINT kTextSplitCaption = 0x7E1;
constexpr UINT kTextDiscEmpty = 0x7E2;
constexpr UINT kTextDiscFull = 0x7E3;
constexpr UINT kTextDiscOther = 0x7E4;
constexpr UINT kTextAskingBurner = 0x7E5;

std::uint32_t Pack(std::int32_t time) {
  PackedTime p;
  p.FromTime(time);
  return p.value;
}

std::int32_t Unpack(std::uint32_t packed) { return PackedTime(packed).ToTime(); }

const char* AppName() { return g_appVersion.m_bTezPlayback ? "TEZPlayback" : "Vistrel"; }

void DeleteBounded(const CString& path) { clipfiles::DeleteExisting(path); }

// The recorder's name from its system record ("C:\KTBank\sysinfo", the
// text at offset 12, at most 32 characters), blanks trimmed and the
// characters no file name may hold replaced by "_"; empty without the file.
CString RecorderNameForFile() {
  char name[33] = {};
  CFile f;
  if (f.Open("C:\\KTBank\\sysinfo", CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
    try {
      if (f.Seek(12, CFile::begin) == 12) f.Read(name, 32);
    } catch (CException* e) {
      e->Delete();
      name[0] = 0;
    }
    f.Abort();
  }
  CString s(name);
  s.Trim(" ");
  for (int i = 0; i < s.GetLength(); ++i)
    if (std::strchr("\\/:*?\"<>|", s[i])) s.SetAt(i, '_');
  return s;
}

CString OrnoText(const char* value, int limit) { return clipfiles::RegistryText(value, static_cast<DWORD>(limit)); }

bool IsRemoteSource() { return g_pSearchCore && g_pSearchCore->m_nSourceType == g_pSearchCore->m_nRemoteType; }

}  // namespace

// ---- entry and end --------------------------------------------------------------------------

bool CClipCopyRun::StartRemoteClipCopy() {
  if (!IsRemoteSource() || m_host.RemoteClipViaCore()) return false;
  RequestRemoteClipScope();
  return true;
}

bool CClipCopyRun::StopRemoteClipCopy(LPARAM lParam) {
  // A copy through the core (the recorder refused) stops as a local one.
  if (!IsRemoteSource() || m_host.RemoteClipViaCore() || lParam == 1) return false;
  m_bRemoteClipStop = true;
  m_host.SetRemoteClipActive(false);
  if (Dialog()) Dialog()->EnableStartButton(false);
  return true;
}

void CClipCopyRun::ReleaseRemoteClipCopy() {
  if (!IsRemoteSource()) return;
  delete[] m_pClipBuffer;
  m_pClipBuffer = nullptr;
  if (m_bRemoteClipFileOpen) {
    m_remoteClipFile.Abort();
    m_bRemoteClipFileOpen = false;
    if (Writer()) DeleteBounded(wholefile::TempName(Writer()->GetFileName()).c_str());
  }
}

std::uint32_t CClipCopyRun::RemoteClipCameraMask() const {
  std::uint32_t mask = 0;
  for (int i = 0; i < 32; ++i)
    if (Dialog() && Dialog()->m_bCameraSelected[i]) mask |= 1u << i;
  return mask;
}

void CClipCopyRun::RequestRemoteClipScope() {
  if (!Dialog()) return;
  delete[] m_pClipBuffer;
  m_pClipBuffer = new BYTE[net::kClipAreaBytes]();
  m_host.SetRemoteClipActive(true);
  LONG begin = 0, end = 0;
  Dialog()->GetTimeRange(begin, end);
  m_clipBegin = begin;
  m_clipEnd = end;
  const std::uint32_t mask = RemoteClipCameraMask();
  if (m_bClipNextPart) {
    g_pSearchCore->ReqClipCopyScopeList(m_pClipBuffer, m_nextPartBegin, Pack(m_clipEnd), mask);
  } else {
    m_nClipPart = 0;
    g_pSearchCore->ReqClipCopyScopeList(m_pClipBuffer, Pack(m_clipBegin), Pack(m_clipEnd), mask);
  }
}

// After Stop every answer of the recorder is met with a cancel, whose end
// notice then ends the copy.
bool CClipCopyRun::RemoteClipStopped() {
  if (!m_bRemoteClipStop) return false;
  g_pSearchCore->ReqClipCopyCancel(m_pClipBuffer);
  return true;
}

// The copy ends for a reason the recorder's answer gave: the text on the
// clip dialog, then back to idle (a part written so far is deleted).
LRESULT CClipCopyRun::FailRemoteClipCopy(UINT textId) {
  if (Dialog()) Dialog()->MessageBox(ResourceString(textId), AppName(), MB_OK);
  CancelClipCopy();
  return 0;
}

// ---- +119: the scope ------------------------------------------------------------------------

LRESULT CClipCopyRun::RemoteScope() {
  ISearchCore& core = *g_pSearchCore;
  if (RemoteClipStopped()) return 1;
  if (!m_pClipBuffer || !Dialog() || !Writer()) return 0;
  CSaveReelbox& writer = *Writer();
  std::uint32_t begin = 0, end = 0;
  net::ReadClipScopeArea(m_pClipBuffer, &begin, &end);
  m_clipBegin = Unpack(begin);
  m_clipEnd = Unpack(end);
  const bool disc = Dialog()->IsOptionChecked();

  if (m_bClipNextPart) {
    if (++m_nClipPart == 1) {
      const CString first = disc ? writer.GetDiscFileName() : writer.GetFileName();
      m_strClipBaseName = first.Left(std::max(0, first.GetLength() - 4));
    }
    CString part;
    part.Format("%s_%d.exe", static_cast<LPCTSTR>(m_strClipBaseName), m_nClipPart);
    if (disc) {
      DeleteBounded(writer.GetFileName());  // the temporary file every part reuses
      writer.m_strDiscFileName = part;
    } else {
      DeleteBounded(part);
      writer.m_strFileName = part;
    }
  } else if (disc) {
    CString folder = "C:\\Temp";
    if (::FindWindowA(nullptr, "Corvel")) folder = OrnoText("InstallPath", 255) + "\\Temp";
    if (::GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES) ::CreateDirectoryA(folder, nullptr);
    CString temp;
    temp.Format("%s\\clip%03d.exe", static_cast<LPCTSTR>(folder), m_nClipPart);
    CString full;
    if (!ChooseClipDisc(temp, full)) return 0;
    DeleteBounded(temp);
    if (::GetDriveTypeA(full.Left(2) + "\\") != DRIVE_CDROM) return FailRemoteClipCopy(kTextNotCdrom);
    writer.m_strDiscFileName = full;
  } else {
    writer.m_bBurn = false;
    const CString proposed = RecorderNameForFile() + "-" + CTime::GetCurrentTime().Format("%Y%m%d");
    CString path;
    const int chosen = m_chooseClipFile ? m_chooseClipFile(proposed, path)
                                        : ChooseSaveFile("exe", "ClipCopy Self Player Files (*.exe)|*.exe||", path,
                                                         ResourceString(kTextChoose), proposed);
    if (chosen != 1) {
      CancelClipCopy();
      return 0;
    }
    DeleteBounded(path);
    writer.m_strFileName = path;
  }

  const std::uint64_t free = writer.GetFreeSpace();
  Dialog()->ResetProgress();
  Dialog()->SetProgressTotal(1000);
  Dialog()->SetStatusText("Calculating file size..");
  core.ReqClipCopyMeasureSize(m_pClipBuffer, begin, end,
                              static_cast<std::uint32_t>(std::min<std::uint64_t>(free, 0xFFFFFFFFu)),
                              Dialog()->IsTextInChecked() ? 1 : 0);
  return 1;
}

// ---- +120, +121: the size -----------------------------------------------------------------------

LRESULT CClipCopyRun::RemoteSizeRequest() {
  if (!RemoteClipStopped() && m_pClipBuffer) g_pSearchCore->ReqClipCopySize(m_pClipBuffer);
  return 1;
}

// Asks the burner program whether the disc holds `size` bytes; false when
// the user gave up (the copy is then cancelled).
bool CClipCopyRun::RemoteClipDiscCheck(std::uint32_t size) {
  const CString burnerPath = OrnoText("BurnerPath", 260);
  HWND burner = ::FindWindowA(nullptr, "Kilnex");
  const bool wasThere = burner != nullptr;
  if (!wasThere) ::WinExec(burnerPath, SW_SHOWMINIMIZED);
  Dialog()->SetStatusText(ResourceString(kTextAskingBurner) + "...");
  for (int look = 0; !burner && look < 50; ++look) {
    ::Sleep(10);
    burner = ::FindWindowA(nullptr, "Kilnex");
  }
  if (!burner) return true;  // no burner to ask: the copy goes on
  const CString target = Writer()->GetDiscFileName();
  const WPARAM drive = target.IsEmpty() ? 0 : static_cast<BYTE>(target[0]);
  for (;;) {
    ::Sleep(m_burnerQuestionDelayMs);
    const LRESULT answer = ::SendMessageA(burner, 0x2914, drive, static_cast<LPARAM>(size >> 10));
    int choice = 0;
    if (answer == 0) {
      choice = Dialog()->MessageBox(ResourceString(kTextDiscEmpty), "Size result", MB_OKCANCEL);
      ::PostMessageA(burner, WM_CLOSE, 0, 0);
      if (choice == IDCANCEL) return false;
      return true;
    }
    if (answer == 2 || answer == 3) {
      choice = Dialog()->MessageBox(ResourceString(answer == 2 ? kTextDiscFull : kTextDiscOther), "Size result", MB_RETRYCANCEL);
      if (choice == IDRETRY) continue;
      ::PostMessageA(burner, WM_CLOSE, 0, 0);
      return false;
    }
    ::PostMessageA(burner, WM_CLOSE, 0, 0);
    return true;
  }
}

LRESULT CClipCopyRun::RemoteSize() {
  ISearchCore& core = *g_pSearchCore;
  if (RemoteClipStopped()) return 1;
  if (!m_pClipBuffer || !Dialog() || !Writer()) return 0;
  std::uint8_t status = 0;
  std::uint32_t size = 0, nextBegin = 0;
  net::ReadClipSizeArea(m_pClipBuffer, &status, &size, &nextBegin);
  CString text;
  text.Format("Measuring Size : %u MB", size >> 20);
  Dialog()->SetStatusText(text);

  if ((status == net::kClipSplit || status == net::kClipReady) && Dialog()->IsOptionChecked() &&
      g_appVersion.m_bBurnerAvailable && !RemoteClipDiscCheck(size)) {
    CancelClipCopy();
    return 0;
  }
  switch (status) {
    case net::kClipMeasuring:
      core.ReqClipCopySize(m_pClipBuffer);
      return 1;
    case net::kClipNoRoom:
      return FailRemoteClipCopy(kTextNoRoom);
    case net::kClipNothing:
      return FailRemoteClipCopy(kTextFailed);
    case net::kClipSplit:
      if (!m_bClipNextPart &&
          m_host.MainWindowMessageBox(ResourceString(kTextSplit), ResourceString(kTextSplitCaption), MB_YESNO) == IDYES) {
        m_bClipNextPart = true;
        m_nClipPart = 0;
      }
      if (m_bClipNextPart) m_nextPartBegin = nextBegin;
      return StartRemoteClipData(size);
    case net::kClipReady:
      if (m_bClipNextPart) {
        LONG begin = 0, end = 0;
        Dialog()->GetTimeRange(begin, end);
        m_clipEnd = end;
        m_nextPartBegin = Pack(m_clipEnd);  // this part is the last
      }
      return StartRemoteClipData(size);
    default:
      // A status the copy does not know would leave it waiting for ever.
      return FailRemoteClipCopy(kTextFailed);
  }
}

// Creates the part's file at the announced size and asks for its first block.
LRESULT CClipCopyRun::StartRemoteClipData(std::uint32_t size) {
  ISearchCore& core = *g_pSearchCore;
  if (Dialog()->IsPasswordChecked()) core.ReqClipCopyPassword(m_pClipBuffer, 1, Dialog()->m_passwordDlg.m_strPassword);
  // The part is received beside its final name and takes it when whole.
  const std::string name = wholefile::TempName(Writer()->GetFileName());
  wholefile::RemoveLeftovers(name.c_str());
  if (!m_remoteClipFile.Open(name.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeBinary))
    return FailRemoteClipCopy(kTextFailed);
  m_bRemoteClipFileOpen = true;
  try {
    m_remoteClipFile.SetLength(size);
  } catch (CException* e) {
    e->Delete();
    return FailRemoteClipCopy(kTextFailed);
  }
  m_nRemoteClipSize = size;
  Dialog()->ResetProgress();
  Dialog()->SetProgressTotal(100);
  core.ReqClipCopyData(m_pClipBuffer, 1);
  return 1;
}

// ---- +122: a data block ---------------------------------------------------------------------

LRESULT CClipCopyRun::RemoteData() {
  ISearchCore& core = *g_pSearchCore;
  if (RemoteClipStopped()) return 1;  // the file stays open; the end deletes it
  if (!m_pClipBuffer || !Dialog() || !Writer() || !m_bRemoteClipFileOpen) return 0;
  net::ClipBlock block;
  if (!net::ReadClipBlock(m_pClipBuffer, net::kClipAreaBytes, false, &block)) return FailRemoteClipCopy(kTextFailed);
  for (const net::ClipPiece& p : block.pieces)
    if (std::uint64_t{p.offset} + p.length > m_nRemoteClipSize) return FailRemoteClipCopy(kTextFailed);

  CString label = "Append Data";
  if (m_nClipPart > 0) label.Format("Append Data(%d)", m_nClipPart + 1);
  Dialog()->SetProgress(label, static_cast<int>(std::min<std::uint32_t>(block.progress, 0x7FFFFFFF)));
  try {
    for (const net::ClipPiece& p : block.pieces) {
      m_remoteClipFile.Seek(p.offset, CFile::begin);
      m_remoteClipFile.Write(p.data, p.length);
    }
  } catch (CException* e) {
    e->Delete();
    return FailRemoteClipCopy(kTextFailed);
  }
  if (!block.last) {
    core.ReqClipCopyData(m_pClipBuffer, 0);
    return 1;
  }

  try {
    m_remoteClipFile.Flush();
    m_remoteClipFile.Close();
  } catch (CException* e) {
    e->Delete();
    return FailRemoteClipCopy(kTextFailed);
  }
  m_bRemoteClipFileOpen = false;
  const CString finalName = Writer()->GetFileName();
  if (!wholefile::Commit(wholefile::TempName(finalName).c_str(), finalName)) return FailRemoteClipCopy(kTextFailed);
  Dialog()->ResetProgress();
  if (m_bClipNextPart) {
    LONG begin = 0, end = 0;
    Dialog()->GetTimeRange(begin, end);
    m_clipEnd = end;
    if (m_clipEnd > Unpack(m_nextPartBegin)) {
      if (Writer()->m_bBurn)
        Writer()->StartBurner();
      else
        core.ReqClipCopyScopeList(m_pClipBuffer, m_nextPartBegin, Pack(m_clipEnd), RemoteClipCameraMask());
      return 1;
    }
    m_bClipNextPart = false;
  }
  if (Writer()->m_bBurn) {
    Writer()->StartBurner();
    return 1;
  }
  const CString done = ResourceString(kTextDone);
  CSaveReelboxDlg* dialog = Dialog();
  const bool toDisc = dialog->IsOptionChecked();
  CancelClipCopy();
  if (!toDisc && ::IsWindow(dialog->m_hWnd)) dialog->MessageBox(done, AppName(), MB_OK);
  return 1;
}

// ---- +123 -------------------------------------------------------------------------------

LRESULT CClipCopyRun::RemoteDone() {
  if (Dialog()) Dialog()->EnableStartButton(true);
  Stop(1);
  return 1;
}
