// The local clip copy of the clip copy's run: the start of a copy and of
// each following part (output naming, cameras, password, search limit, the
// size request), the size answer, the two passes through the search core
// (measuring, then writing into the pre-allocated file), the stop, and the
// routines that end a copy.
//
// The search core answers every request with exactly one posted notice, so
// one request is outstanding at a time; the main window holds its image
// lock around the three item steps like around the image notice. The order
// of the three streams comes from the shared clip builder (clipbuild::Merge).
#include <afxresstring.h>

#include <cstdio>
#include <cstring>

#include "ClipBuilder.h"
#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "export/ClipCopyRun.h"
#include "export/ExportLog.h"
#include "export/OutputTargetDlg.h"
#include "export/VideoExportBurner.h"
#include "export/ClipCopyFiles.h"
#include "search_limit.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

namespace {
// Bytes in one MB of 1024 * 1024, the unit of the space and size rules below; the same factor is
// written as a shift by 20 elsewhere.
constexpr std::uint64_t kMB = 1048576;

bool SourceIsRemote() { return g_pSearchCore->m_nSourceType == g_pSearchCore->m_nRemoteType; }

using clipfiles::DeleteExisting;
using clipfiles::RegistryText;

// An item's ticks are units of 4 ms within its second, so 25 ticks give 100 ms. Pictures and audio
// both use this to be ordered inside one second.
std::int32_t ItemMs(const IInxData& item) { return 4 * static_cast<std::int32_t>(item.ticks); }

}  // namespace

// ---- start ------------------------------------------------------------------------

LRESULT CClipCopyRun::Start() {
  // The result is 0 whether the local copy got going or not; the start routines show their own
  // message and cancel when they fail.
  if (!Writer() || !Dialog()) return 0;
  // The remote recorder's own copy answers the start itself (1: taken).
  if (StartRemoteClipCopy()) return 1;
  // The flag is set when the user agrees to several parts or when a burned disc is to be followed
  // by another. StartClipCopyFirstPart clears it, StartClipCopyNextPart leaves it set for the cut
  // of its own part.
  if (m_bClipNextPart)
    StartClipCopyNextPart();
  else
    StartClipCopyFirstPart();
  return 0;
}

// Runs again for each following part, so the writer gets the dialog's current password setting
// every time a part begins.
void CClipCopyRun::TakeClipPassword() {
  CSaveReelboxDlg& dlg = *Dialog();
  if (dlg.IsPasswordChecked()) {
    const CString& password = dlg.m_passwordDlg.m_strPassword;
    if (!password.IsEmpty()) {
      Writer()->SetPassword(true, password);
    } else {
      // A ticked option without a password is unticked again, and the clip is written without one,
      // so that the dialog shows what really happens.
      dlg.ClearPasswordOption();
      Writer()->SetPassword(false, nullptr);
    }
  } else {
    Writer()->SetPassword(false, nullptr);
  }
}

// Leaves just the cameras ticked in the dialog visible in the search core. logFlags may be null;
// otherwise all 32 entries are filled.
void CClipCopyRun::SelectClipCameras(BYTE logFlags[32]) {
  const BYTE* visible = g_pSearchCore->GetVisibleCam();
  // The flags have to be noted before the loop below changes them, because EndSave applies these
  // noted values again. When the core returns no flags, each camera is noted as hidden.
  for (int i = 0; i < 32; ++i) m_bClipSavedVisible[i] = visible && visible[i] != 0;
  g_pSearchCore->BeginClipCopy();
  for (int i = 0; i < 32; ++i) {
    if (Dialog()->m_bCameraSelected[i]) {
      g_pSearchCore->VisibleOnCam(i);
      // Every part's header names its cameras and their titles; only the
      // first part's export-log entry takes the flags.
      char title[searchcore::kTitleBytes] = {};
      g_pSearchCore->GetCamLocation(i, title);
      // Forces an end to the text, so a title that fills the whole buffer can't make the writer
      // read beyond it.
      title[sizeof title - 1] = 0;
      Writer()->SetCameraTitle(static_cast<BYTE>(i), title);
      if (logFlags) logFlags[i] = 1;
    } else {
      g_pSearchCore->VisibleOffCam(i);
      if (logFlags) logFlags[i] = 0;
    }
  }
}

// Proposes the recorder's name, a dash and today's date: a recorder called "Gate/2" gives
// "Gate_2-" and then year, month and day. If the file can't be read, the proposal consists of the
// dash and the date.
CString CClipCopyRun::DefaultClipName() const {
  CString text;
  HANDLE file = ::CreateFileA(m_strClipSysInfoPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    char record[2164] = {};
    DWORD got = 0;
    if (::ReadFile(file, record, sizeof record, &got, nullptr) && got > 12) {
      // The recorder's name: 32 bytes at offset 12, as far as the file goes.
      char name[33] = {};
      // A file of 30 bytes supplies 18 bytes of name. The buffer has 33 bytes, so even a full
      // 32-byte name stays terminated.
      const DWORD n = std::min<DWORD>(32, got - 12);
      std::memcpy(name, record + 12, n);
      text = name;
      text.Trim();
      // These characters are not allowed in a Windows file name, so each becomes an underscore
      // before the save dialog gets the proposal.
      for (int i = 0; i < text.GetLength(); ++i)
        if (std::strchr("\\/:*?\"<>|", text[i])) text.SetAt(i, '_');
    }
    ::CloseHandle(file);
  }
  return text + "-" + COleDateTime::GetCurrentTime().Format("%Y%m%d");
}

// Finds the file the first part is written to. Whenever this returns false the copy has already
// been cancelled, so the caller just returns. For a disc, `name` is a temporary file and the name
// on the disc goes to the writer separately.
bool CClipCopyRun::NameClipOutput(CString& name) {
  CSaveReelboxDlg& dlg = *Dialog();
  CSaveReelbox& writer = *Writer();
  if (dlg.IsOptionChecked()) {
    // This routine runs for part 0, so the temporary file is clip000.exe. Later parts for a disc
    // reuse that file and change the disc name alone.
    name.Format("c:\\Temp\\clip%03d.exe", m_nClipPart);
    if (::FindWindowA(nullptr, "Corvel")) {
      const CString install = RegistryText("InstallPath", 255);
      const CString folder = install + "\\Temp";
      if (::GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES) ::CreateDirectoryA(folder, nullptr);
      if (!install.IsEmpty()) ::SetCurrentDirectoryA(install);
      name.Format("%s\\clip%03d.exe", static_cast<LPCSTR>(folder), m_nClipPart);
    } else if (::GetFileAttributesA("C:\\Temp") == INVALID_FILE_ATTRIBUTES) {
      ::CreateDirectoryA("C:\\Temp", nullptr);
    }
    CString destination;
    if (!ChooseClipDisc(name, destination)) return false;
    if (!DeleteExisting(name)) {
      ClipMessage(10004);
      CancelClipCopy();
      return false;
    }
    // GetDriveType wants a root with its backslash, so "E:\clip.exe" is tested as "E:\". The
    // length check keeps a text without a drive from reaching it, and a drive that is not optical
    // ends the copy.
    if (destination.GetLength() < 2 || ::GetDriveTypeA(destination.Left(2) + "\\") != DRIVE_CDROM) {
      ClipMessage(10030);
      CancelClipCopy();
      return false;
    }
    writer.m_strDiscFileName = destination;
    return true;
  }
  // Has to be cleared because ChooseClipDisc sets it for a disc and the same writer may still
  // carry that value; Video reads it to decide how a copy ends.
  writer.m_bBurn = false;
  const CString proposed = DefaultClipName();
  int chosen = 0;
  // A caller-supplied chooser takes the place of the save dialog. Both answer 1 for a chosen file,
  // and any other answer cancels the copy.
  if (m_chooseClipFile) {
    chosen = m_chooseClipFile(proposed, name);
  } else {
    chosen = ChooseSaveFile("exe", "ClipCopy Self Player Files (*.exe)|*.exe||", name, ResourceString(1128), proposed);
  }
  if (chosen != 1) {
    CancelClipCopy();
    return false;
  }
  // The clip storage names its file with at most 127 characters: a longer
  // path would be written somewhere else.
  if (name.GetLength() > 127 || !DeleteExisting(name)) {
    ClipMessage(10004);
    CancelClipCopy();
    return false;
  }
  return true;
}

bool CClipCopyRun::ChooseClipDisc(const CString& temp, CString& destination) {
  CSaveReelbox& writer = *Writer();
  // The writer is switched to burning and given the temporary name before the target dialog runs,
  // and both settings remain when the user backs out.
  writer.m_bBurn = true;
  writer.m_strFileName = temp;
  CSelectCDRecorderDlg target;
  target.m_nKind = 0;
  if (m_host.RunExportDialog(target) != IDOK) {
    m_bClipNextPart = false;
    CancelClipCopy();
    return false;
  }
  destination = target.GetFullPath();
  return true;
}

// Moves the range so that nothing older than the permitted time l is copied. The result is false
// just for a first part lying wholly before l, and then the copy is already cancelled; without an
// active limit the range stays as it is.
bool CClipCopyRun::ApplyClipSearchLimit(bool firstPart) {
  const IExportHost::SearchLimitSetting limit = m_host.SearchLimit();
  if (!g_appVersion.m_bSearchTimeLimit || !limit.on) return true;
  const __time64_t now = static_cast<__time64_t>(CTime::GetCurrentTime().GetTime());
  std::int32_t l = 0;
  if (!SearchLimitEarliest(limit.byPeriod, limit.periodDays, limit.fromDate, now, l)) return true;
  if (firstPart) {
    // With l = 1000, a range of 400 to 1500 becomes 1000 to 1500, while 400 to 900 is refused with
    // a message.
    if (m_clipBegin < l) {
      if (m_clipEnd < l) {
        ClipMessage(10014);
        CancelClipCopy();
        return false;
      }
      m_clipBegin = l;
    }
    if (m_clipEnd < l) m_clipEnd = l;
  } else {
    // A following part is never refused: 400 to 900 with l = 1000 shrinks to 1000 to 1000, and the
    // size answer then decides whether there is anything to copy.
    if (m_clipBegin < l) m_clipBegin = l;
    if (m_clipEnd < l) m_clipEnd = l;
  }
  return true;
}

// Asks the core for the range's size under the 60-second watchdog; a
// refused request ends the copy at once (nothing would ever answer).
void CClipCopyRun::RequestClipBankSpace() {
  // Space disarms the watch when the answer arrives. A refused request brings no answer, so the
  // watch must be disarmed right here or it would run on after the copy has ended.
  m_host.ArmClipCopyWatch();
  if (g_pSearchCore->ReqBankSpace(m_clipBegin, m_clipEnd)) return;
  m_host.EndClipCopyWatch();
  ShowClipCopyError("internal bank error");
  CancelClipCopy();
}

void CClipCopyRun::StartClipCopyFirstPart() {
  CSaveReelboxDlg& dlg = *Dialog();
  CSaveReelbox& writer = *Writer();
  m_nClipPart = 0;
  ISearchCore::OSDData* record = g_pSearchCore->GetOSDData(g_pSearchCore->m_nCurrentCamera, false);
  // The viewing position is read before playback is stopped, so that the host can return to the
  // picture on display. Without a current picture the cursor's time stands in.
  const std::int32_t returnTime = record ? record->time : m_host.CursorTime();
  m_host.SetReturnTime(returnTime);
  SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, true);
  if (!SourceIsRemote()) g_pSearchCore->EndQuery(returnTime);
  m_bClipWithAudio = dlg.IsAudioChecked();
  m_bClipWithTextIn = dlg.IsTextInChecked();
  TakeClipPassword();
  BYTE flags[32] = {};
  SelectClipCameras(flags);
  CString name;
  // The cameras are already switched at this point, but no size request is outstanding, so leaving
  // here needs no watchdog cleanup.
  if (!NameClipOutput(name)) return;
  writer.m_strFileName = name;
  m_clipFreeSpace = writer.GetFreeSpace();
  LONG begin = 0, end = 0;
  dlg.GetTimeRange(begin, end);
  m_clipBegin = begin;
  m_clipEnd = end;
  if (!ApplyClipSearchLimit(true)) return;
  writer.m_tBegin = m_clipBegin;
  writer.m_tEnd = m_clipEnd;
  m_bClipSizeOnly = false;
  m_bClipNextPart = false;
  // Logged after the search limit, so the entry holds the range that is really requested and not
  // the one in the dialog. Following parts write no entry of their own.
  m_host.WriteExportLog(exportlog::kKindClip, m_clipBegin, m_clipEnd, flags);
  RequestClipBankSpace();
}

void CClipCopyRun::StartClipCopyNextPart() {
  CSaveReelboxDlg& dlg = *Dialog();
  CSaveReelbox& writer = *Writer();
  // The writer must be kept: its file names and m_tEnd from the finished part are needed below,
  // and a full reset would abort it.
  ResetClipCopyItems(true);
  ++m_nClipPart;
  TakeClipPassword();
  SelectClipCameras(nullptr);
  const bool burn = dlg.IsOptionChecked();
  // The base is taken once, before any suffix exists. "D:\a.exe" gives the base "D:\a", the second
  // part becomes "D:\a_1.exe" and the third "D:\a_2.exe"; taking the base again later would stack
  // the suffixes.
  if (m_nClipPart == 1) {
    const CString first = burn ? writer.GetDiscFileName() : writer.GetFileName();
    m_strClipBaseName = first.Left(std::max(0, first.GetLength() - 4));
  }
  CString name;
  name.Format("%s_%d.exe", static_cast<LPCSTR>(m_strClipBaseName), m_nClipPart);
  if (burn) {
    // The temporary file of the previous disc makes room here; GetFileName stays the same and the
    // numbered name is used on the disc.
    DeleteExisting(writer.GetFileName());
    writer.m_strDiscFileName = name;
  } else {
    if (name.GetLength() > 127 || !DeleteExisting(name)) {
      ClipMessage(10004);
      CancelClipCopy();
      return;
    }
    writer.m_strFileName = name;
  }
  m_clipFreeSpace = writer.GetFreeSpace();
  LONG begin = 0, end = 0;
  dlg.GetTimeRange(begin, end);
  // The new part begins at the second where the finished one was cut. This must be read before
  // m_tEnd is overwritten below, while the overall end comes afresh from the dialog because the
  // writer's own end was shortened.
  m_clipBegin = writer.m_tEnd;
  m_clipEnd = end;
  // The result can be ignored, since a following part always gets true.
  ApplyClipSearchLimit(false);
  writer.m_tBegin = m_clipBegin;
  writer.m_tEnd = m_clipEnd;
  m_bClipSizeOnly = false;
  RequestClipBankSpace();
}

// Answers the dialog's question for the size alone. It sets up the same cameras, streams and
// search limit as a real copy, so the shown size belongs to the range a copy would take; Space
// shows it and ends the run.
LRESULT CClipCopyRun::Measure(WPARAM wParam) {
  if (wParam != 1 || !Dialog() || !Writer()) return 0;
  CSaveReelboxDlg& dlg = *Dialog();
  ISearchCore::OSDData* record = g_pSearchCore->GetOSDData(g_pSearchCore->m_nCurrentCamera, false);
  m_host.SetReturnTime(record ? record->time : m_host.CursorTime());
  SelectClipCameras(nullptr);
  m_bClipWithAudio = dlg.IsAudioChecked();
  m_bClipWithTextIn = dlg.IsTextInChecked();
  Writer()->m_strFileName = "c:\\Temp\\Temp.exe";
  LONG begin = 0, end = 0;
  dlg.GetTimeRange(begin, end);
  m_clipBegin = begin;
  m_clipEnd = end;
  if (!ApplyClipSearchLimit(true)) return 0;
  // Space tests this flag to stop after the estimate instead of starting the measuring pass. Both
  // start routines clear it before their own request.
  m_bClipSizeOnly = true;
  RequestClipBankSpace();
  return 0;
}

// ---- the size answer ------------------------------------------------------------------

namespace {

// The size estimate of a clip in bytes.
std::uint64_t ClipEstimate(std::uint32_t frames, std::uint64_t videoBytes, std::uint64_t audioBlocks, bool textIn,
                           std::int64_t playerSize) {
  // Counts 99 bytes per picture and 64 per audio block, but at least 1 MB. The 64-bit factor keeps
  // a large picture count from overflowing: 10000 pictures without audio give 990000 bytes, so 1
  // MB is used.
  const std::uint64_t pictures = std::max<std::uint64_t>(64 * audioBlocks + 99ull * frames, kMB);
  // With those 10000 pictures, 50 MB of video, no audio or text-in and a player of 1 MB, the sum
  // is 1 + 50 + 1 + 3 = 55 MB, because the player counts for at least 3 MB.
  return pictures + 3006 * audioBlocks + videoBytes + kMB + (textIn ? 4 * kMB : 0) +
         static_cast<std::uint64_t>(std::max<std::int64_t>(playerSize, 3 * static_cast<std::int64_t>(kMB)));
}

}  // namespace

// Takes the core's size answer. It either shows the estimate and ends, or prepares the writer and
// starts the measuring pass, in which the range is played once to find the exact size.
LRESULT CClipCopyRun::Space(WPARAM wParam) {
  ::OutputDebugStringA("clip copy: bank space answered\n");
  m_host.EndClipCopyWatch();
  if (!Dialog() || !Writer()) return 0;
  CSaveReelboxDlg& dlg = *Dialog();
  CSaveReelbox& writer = *Writer();
  if (wParam == 0) {
    ShowClipCopyError("no space");
    return 0;
  }
  ::Sleep(500);
  std::uint32_t frames = 0, audio = 0;
  std::uint64_t videoBytes = 0, unused1 = 0;
  std::int32_t firstTime = 0, unused2 = 0;
  g_pSearchCore->GetBankSpaceResult(&frames, &videoBytes, &audio, &unused1, &firstTime, &unused2);
  if (frames == 0) {
    ClipMessage(10014);
    CancelClipCopy();
    return 0;
  }
  const int player = dlg.m_nPlayerSize;
  const bool burn = dlg.IsOptionChecked();
  // The rough estimate serves the size question and the burner's disc check. An ordinary file copy
  // goes without it and relies on the measuring pass.
  if (m_bClipSizeOnly || burn) {
    std::uint64_t blocks = 0;
    if (m_bClipWithAudio) {
      blocks = audio;
      // A single common audio stream is counted once for each selected camera, so 500 blocks and 3
      // cameras make 1500. Audio that already comes per camera is counted as reported.
      // m_bClipAudioTagged can be set here from an earlier part, as it is cleared by
      // CancelClipCopy and not between parts.
      if (!g_pSearchCore->m_bManyChannelAudio && !m_bClipAudioTagged) {
        int selected = 0;
        for (int i = 0; i < g_appVersion.m_nCameraCount && i < 32; ++i) selected += dlg.m_bCameraSelected[i] ? 1 : 0;
        blocks *= static_cast<std::uint64_t>(selected);
      }
    }
    const std::uint64_t estimate = ClipEstimate(frames, videoBytes, blocks, m_bClipWithTextIn, player);
    if (m_bClipSizeOnly) {
      CString text;
      text.Format("Total Size = %d MB", static_cast<int>(static_cast<std::uint32_t>(estimate >> 20)));
      dlg.SetStatusText(text);
      if (dlg.m_hWnd) dlg.MessageBox(text, "Size result", MB_OK | MB_ICONINFORMATION);
      CancelClipCopy();
      return 0;
    }
    // A false result means the user declined and the copy is already cancelled.
    if (burn && g_appVersion.m_bBurnerAvailable && !AskBurnerDiscSpace(estimate)) return 0;
  }
  writer.m_nPlayerSize = static_cast<std::uint32_t>(std::max(player, 0));
  // A part limit of 2000 MB with a reserve of 50 MB lets the writer fill 1950 MB. At least 1 MB is
  // kept, and the widening to 64 bits before the shift avoids an overflow from 4096 MB on.
  writer.m_partLimit = static_cast<std::uint64_t>(std::max(m_nClipPartLimitMB - CSaveReelbox::PartReserveMB(burn), 1)) << 20;
  if (!writer.Begin()) {
    ClipMessage(10009);
    CancelClipCopy();
    return 0;
  }
  // From here Video, Audio, TextIn and WriteClipCopyItem run the same path as in the writing pass;
  // this flag marks the pass as measuring until Measured clears it.
  m_bClipMeasuring = true;
  // The repeat check for transactions starts from nothing in both passes. Left over values could
  // make one pass skip a transaction the other takes, and the sizes would differ.
  m_clipTextInLastId = 0;
  m_clipTextInLastSeq = -1;
  m_clipTextInLastCamera = -1;
  dlg.ResetProgress();
  dlg.SetProgressTotal(static_cast<int>(frames));
  dlg.SetStatusText("Calculating file size..");
  writer.m_tBegin = firstTime;
  SetPlaybackMode(g_pSearchCore, searchcore::kModePlayFrom, firstTime, 0, true);
  return 0;
}

// Asks the burner program whether the estimated size fits the disc and notes the free space for
// the measuring pass. False means the user gave up and the copy is cancelled.
bool CClipCopyRun::AskBurnerDiscSpace(std::uint64_t estimate) {
  CSaveReelboxDlg& dlg = *Dialog();
  const CString path = RegistryText("BurnerPath", 260);
  HWND burner = ::FindWindowA("Kilnex", nullptr);
  const bool wasThere = burner != nullptr;
  if (!burner && !path.IsEmpty()) ::WinExec(path, SW_MINIMIZE);
  dlg.SetStatusText(ResourceString(2021) + "...");
  // A program just started gets up to 50 tries of 10 ms, about half a second, to show its window.
  for (int i = 0; !burner && !wasThere && i < 50; ++i) {
    ::Sleep(10);
    burner = ::FindWindowA("Kilnex", nullptr);
  }
  // Without a burner window the copy goes on with no disc question, and Video skips its disc cut
  // as long as m_clipDiscFreeKB is 0.
  if (!burner) return true;
  // The first character of the disc name serves as the drive letter, or 0 without a name. The cast
  // through BYTE keeps it from being sign-extended.
  const WPARAM drive = static_cast<WPARAM>(static_cast<BYTE>(
      Writer()->GetDiscFileName().IsEmpty() ? 0 : Writer()->GetDiscFileName()[0]));
  // The size is sent in KB, so 700 MB goes out as 716800.
  const LPARAM kb = static_cast<LPARAM>(static_cast<std::uint32_t>(estimate / 1024));
  int busy = 0;
  // Answer 0 lets the user go on or cancel, 2 and 3 let the user retry as often as wanted, and 4
  // is asked again until its fifth occurrence ends the loop. Other answers accept the disc at
  // once.
  for (;;) {
    ::Sleep(burner::g_settleMs);
    // For a following part the user has already agreed to several discs, so just the free space is
    // asked for.
    if (m_bClipNextPart) break;
    const LRESULT r = ::SendMessageA(burner, burner::kMsgSize, drive, kb);
    if (r == 0) {
      if (dlg.MessageBox(ResourceString(2018), "Size result", MB_OKCANCEL) == IDCANCEL) {
        ::SendMessageA(burner, WM_CLOSE, 0, 0);
        CancelClipCopy();
        return false;
      }
      break;
    }
    if (r == 2 || r == 3) {
      if (dlg.MessageBox(ResourceString(r == 2 ? 2019 : 2020), "Size result", MB_RETRYCANCEL) == IDCANCEL) {
        ::SendMessageA(burner, WM_CLOSE, 0, 0);
        CancelClipCopy();
        return false;
      }
      continue;
    }
    if (r == 4 && ++busy < 5) continue;
    break;
  }
  // Size 0 asks for the free space. The 32-bit answer is sign-extended, so a negative one stays
  // negative and Video can treat the disc as full.
  m_clipDiscFreeKB = static_cast<std::int64_t>(static_cast<std::int32_t>(::SendMessageA(burner, burner::kMsgSize, drive, 0)));
  ::SendMessageA(burner, WM_CLOSE, 0, 0);
  return true;
}

// ---- stop -----------------------------------------------------------------------------

LRESULT CClipCopyRun::Burn(WPARAM wParam, LPARAM lParam) {
  if (lParam == CSaveReelbox::kStopBurnerEnded) {
    // The burner program has ended: the next part follows only after a
    // finished disc.
    if (Writer() && Writer()->ContinueAfterBurn()) {
      // Start picks the following part by this flag, so it has to be set before the call.
      m_bClipNextPart = true;
      return Start();
    }
    // The part was finished before it went to the burner: the copy ends
    // without aborting the writer, so the dialog stays open on the burner's
    // last status and a clip that failed to burn is kept.
    if (StopRemoteClipCopy(1)) return 0;
    // Clearing the part state by hand replaces CancelClipCopy here. Without it the next start
    // would carry on with the old part number.
    m_bClipNextPart = false;
    m_nClipPart = 0;
    m_bClipMeasuring = false;
    ResetClipCopyItems(true);
    if (Dialog() && Dialog()->m_hWnd) {
      Dialog()->m_bRunning = false;
      Dialog()->EnableControls(true);
      Dialog()->SetDlgItemText(CSaveReelboxDlg::kIdStartStop, ResourceString(4652));
    }
    return 0;
  }
  return Stop(lParam);
}

LRESULT CClipCopyRun::Stop(LPARAM lParam) {
  if (StopRemoteClipCopy(lParam)) return 1;
  // Read before CancelClipCopy, because the cancel goes through to the writer's Abort.
  const bool burnerRunning = Writer() && Writer()->m_bBurnerRunning;
  m_bClipNextPart = false;
  m_nClipPart = 0;
  CancelClipCopy();
  if (burnerRunning) {
    // Posted and not sent, so stopping doesn't wait for the other window to handle the message.
    if (HWND w = ::FindWindowA(nullptr, ResourceString(10037))) ::PostMessageA(w, burner::kMsgStop, 0, 0);
    if (HWND w = ::FindWindowA("Kilnex", nullptr)) ::PostMessageA(w, burner::kMsgStop, 0, 0);
  }
  if (Dialog()) Dialog()->ResetAfterCopy();
  return 0;
}

// ---- text-in intake -------------------------------------------------------------------

int CClipCopyRun::TakeClipTextIn(int camera) {
  // Returns 1 when a new transaction was loaded, 2 when the last one merely gained another camera,
  // and 0 when there is nothing new.
  ISearchCore::OSDData* record = g_pSearchCore->GetOSDData(camera, false);
  if (!record || (record->textInFlags & 0xFFFFF) == 0 || !record->textIn.valid()) return 0;
  const TransactionHeader header = record->textIn.header();
  // After time 500 and key 8, a record with time 500 and key 7 counts as a repeat. From the same
  // camera it is ignored; from another camera it is the same transaction, so the camera is added
  // and no second copy gets written.
  if (header.time == m_clipTextInLastId && header.key < m_clipTextInLastSeq) {
    if (camera == m_clipTextInLastCamera) return 0;
    m_clipTextInLastCamera = camera;
    if (Writer()) Writer()->AddTransactionCamera(camera);
    return 2;
  }
  record->textIn.LoadInto(m_clipTransaction);
  m_clipTextInLastId = header.time;
  m_clipTextInLastSeq = header.key;
  m_clipTextInLastCamera = camera;
  // Marks the loaded transaction as not yet written. TextInUnusable rejects it once this is 0
  // again, and the new arrival also restores the one retry TextIn allows.
  m_nClipTextInTaken = 1;
  m_nClipTextInCamera = camera;
  m_bClipTextInRetried = false;
  return 1;
}

// ---- the passes -----------------------------------------------------------------------

bool CClipCopyRun::ClipPerCameraAudio() const { return g_pSearchCore->m_bManyChannelAudio || m_bClipAudioTagged; }

void CClipCopyRun::ClipMessage(UINT id) { ClipMessage(ResourceString(id)); }

void CClipCopyRun::ClipMessage(const CString& text) {
  if (Dialog() && Dialog()->m_hWnd)
    Dialog()->MessageBox(text, nullptr, MB_OK);
  else
    AfxMessageBox(text, MB_OK);
}

// Closes the file of the current part, with the event data and the player added before Finish.
void CClipCopyRun::FinishClipPart() {
  CSaveReelbox& writer = *Writer();
  writer.WriteEventData();
  writer.CopyPlayerProgram();
  writer.Finish();
  Dialog()->ResetProgress();
  // With a disc the copy isn't over yet: the next step comes through Burn when the burner program
  // has ended.
  if (Dialog()->IsOptionChecked()) return;
  // The next part is started by a posted message, so it begins after the current notice has
  // returned and not nested inside it.
  if (m_bClipNextPart)
    m_host.PostToMainWindow(WM_CLIP_COPY_START);
  else
    CancelClipCopy();
}

// Handles the picture notices of both passes: 1 brings a picture, 2 is the end of the pictures,
// and any other value ends the copy with an error.
LRESULT CClipCopyRun::Video(WPARAM wParam) {
  if (wParam == 1) {
    if (!Dialog() || !Writer()) {
      ResetClipCopyItems(false);
      return 0;
    }
    CSaveReelboxDlg& dlg = *Dialog();
    CSaveReelbox& writer = *Writer();
    if (!dlg.m_bRunning) {
      CancelClipCopy();
      dlg.ResetProgress();
      return 0;
    }
    IInxData* frame = g_pSearchCore->m_pClipVideo;
    if (!frame) {
      ClipMessage(CString("Unknown Error in saving ClipCopy"));
      CancelClipCopy();
      return 0;
    }
    const int camera = frame->GetCamID();
    // Pictures of a camera are skipped until its first key picture, as later ones can't be shown
    // without it. The next picture must still be requested, or the pass would stop here.
    if (!writer.IsKeyFrameSeen(camera)) {
      if (IsKeyPictureKind(frame->Kind())) {
        writer.SetKeyFrameSeen(camera);
      } else {
        m_clipItemTime = frame->time;
        m_nClipItemMs = ItemMs(*frame);
        SetPlaybackMode(g_pSearchCore, searchcore::kModeNext, 0, 0, true);
        return 0;
      }
    }
    if (frame->time > writer.m_tEnd) {
      if (m_bClipMeasuring) {
        // The range was measured to its end without reaching the part limit, so no further part
        // follows this one.
        m_bClipNextPart = false;
        m_host.PostToMainWindow(WM_CLIP_COPY_MEASURED);
        return 0;
      }
      writer.WriteEventData();
      writer.CopyPlayerProgram();
      writer.Finish();
      dlg.ResetProgress();
      const bool more = m_bClipNextPart;
      if (!writer.m_bBurn) CancelClipCopy();
      if (!dlg.IsOptionChecked() && !more) ClipMessage(10006);
      return 0;
    }
    const std::uint64_t total = writer.m_writer.sizes.total();
    if (m_bClipMeasuring) {
      CString status = m_nClipPart == 0 ? CString("Measuring Size") : CString();
      if (m_nClipPart != 0) status.Format("Measuring Size(%u)", static_cast<unsigned>(m_nClipPart + 1));
      CString size;
      size.Format(" : %u MB", static_cast<unsigned>(total >> 20));
      dlg.SetStatusText(status + size);
      dlg.StepProgress(nullptr);
      // This runs in the measuring pass so that the range is shortened before the file is made. It
      // applies to a disc whose free space was reported.
      if (dlg.IsOptionChecked() && m_clipDiscFreeKB != 0) {
        // Signed: a disc answer of 102400 KB or less (or negative) is a
        // full disc.
        const std::int64_t room = m_clipDiscFreeKB - 102400;
        if (room <= 0) {
          ClipMessage(10009);
          CancelClipCopy();
          return 0;
        }
        // With 800000 KB free the room is 697600 KB. Once the measured size exceeds that, a
        // picture at second 5000 sets the end to 4999, and the writing pass stops before it.
        if (static_cast<std::int64_t>(total >> 10) > room) {
          m_bClipDiscCut = true;
          m_clipEnd = frame->time - 1;
          writer.m_tEnd = frame->time - 1;
          CString line;
          line.Format("clip copy: cut for the disc at %d ~ %d\n", writer.m_tBegin, writer.m_tEnd);
          ::OutputDebugStringA(line);
          m_bClipNextPart = false;
          m_host.PostToMainWindow(WM_CLIP_COPY_MEASURED);
          return 0;
        }
      }
    } else {
      CString label("Append Data");
      if (m_nClipPart != 0) label.Format("Append Data(%d)", m_nClipPart + 1);
      dlg.StepProgress(label);
    }
    // The frame is not copied: this points at the core's own item, which stays pending until
    // WriteClipCopyItem has written it.
    m_pClipFrame = frame;
    m_bClipFramePending = true;
    m_clipItemTime = frame->time;
    m_nClipItemMs = ItemMs(*frame);
    WriteClipCopyItem(frame->time);
    return 0;
  }
  if (wParam == 2) {
    if (!Dialog() || !Writer()) {
      ResetClipCopyItems(false);
      return 0;
    }
    CSaveReelboxDlg& dlg = *Dialog();
    CSaveReelbox& writer = *Writer();
    // An end notice that arrives while this flag is set is answered with one more request;
    // clearing the flag first makes the next such notice count as the real end.
    if (writer.m_bStartPlayback) {
      writer.m_bStartPlayback = false;
      SetPlaybackMode(g_pSearchCore, searchcore::kModeNext, 0, 0, true);
      return 0;
    }
    // The recording ended before the range did, which finishes measuring in the same way as a
    // picture beyond the end.
    if (m_bClipMeasuring) {
      m_bClipNextPart = false;
      m_host.PostToMainWindow(WM_CLIP_COPY_MEASURED);
      return 0;
    }
    UINT text = 4652;
    if (dlg.m_hWnd) {
      if (!writer.m_bBurn) dlg.SetDlgItemText(CSaveReelboxDlg::kIdStartStop, ResourceString(4652));
      if (!dlg.m_bRunning) {
        CancelClipCopy();
        return 0;
      }
      if (!writer.m_bBurn) {
        dlg.m_bRunning = false;
        text = 10006;
      }
      writer.WriteEventData();
      writer.CopyPlayerProgram();
      writer.Finish();
    }
    const bool more = m_bClipNextPart;
    if (!dlg.IsOptionChecked()) CancelClipCopy();
    dlg.ResetProgress();
    if (!dlg.IsOptionChecked() && !more) ClipMessage(text);
    return 0;
  }
  if (Dialog()) ClipMessage(CString("Unknown Error in saving ClipCopy"));
  CancelClipCopy();
  return 0;
}

// Takes an audio block, or with a wParam other than 1 the news that none came, and passes control
// to the merge step.
LRESULT CClipCopyRun::Audio(WPARAM wParam) {
  if (!Dialog() || !Writer()) return 0;
  CSaveReelbox& writer = *Writer();
  if (wParam == 1) {
    IInxData* block = g_pSearchCore->m_pClipAudio;
    if (!block) return 0;
    // A block with a camera number other than 0 shows that audio comes per camera, which changes
    // the time shift, the merge and the writing from this block on.
    if (block->GetCamID() != 0) m_bClipAudioTagged = true;
    if (block->time > writer.m_tEnd) {
      m_bClipAudioEnded = true;
      WriteClipCopyItem(writer.m_tBegin);
      return 0;
    }
    m_pClipAudio = block;
    // A block from before the range is not offered to the merge.
    if (block->time < writer.m_tBegin) {
      m_bClipAudioPending = false;
    } else {
      // The core's block is changed in place, once on arrival. WriteClipCopyItem may look at the
      // same block several times while other streams go first, so shifting it there would add up.
      // The range checks above still use the unshifted time.
      block->time -= clipbuild::AudioArrivalShift(ClipPerCameraAudio(), g_pSearchCore->isTamsaData());
      writer.m_bAudioSeen = true;
      m_bClipAudioPending = true;
    }
    ::Sleep(0);
    WriteClipCopyItem(writer.m_tBegin);
    return 0;
  }
  // If audio has not been seen at all, the first empty answer triggers one more request. The
  // second one, or an empty answer after earlier blocks, ends the stream so that the merge stops
  // waiting for it.
  if (writer.m_bAudioSeen || writer.m_bAudioRetried) {
    m_bClipAudioEnded = true;
    WriteClipCopyItem(writer.m_tBegin);
    return 0;
  }
  m_bClipAudioPending = false;
  writer.m_bAudioRetried = true;
  SetPlaybackMode(g_pSearchCore, searchcore::kModeExportNext, 0, 0, false);
  return 0;
}

namespace {

// The pending transaction is unusable: before the range, before the last
// item taken, or never filled.
bool TextInUnusable(const Transaction& t, std::int32_t begin, std::int32_t lastTime, std::int32_t lastMs, int taken) {
  // The first test alone concerns the range, so a transaction is judged by its second stamp here,
  // while its place among the streams comes from its first stamp in WriteClipCopyItem.
  return t.m_secondStamp.seconds < begin ||
         clipbuild::StampBeforeLast(t.m_secondStamp.seconds, t.m_secondStamp.ms, lastTime, lastMs) || taken == 0;
}

}  // namespace

LRESULT CClipCopyRun::TextIn(WPARAM wParam, LPARAM lParam) {
  if (!Dialog() || !Writer()) return 0;
  CSaveReelbox& writer = *Writer();
  const auto usability = [&] {
    if (TextInUnusable(m_clipTransaction, writer.m_tBegin, m_clipItemTime, m_nClipItemMs, m_nClipTextInTaken))
      m_bClipTextInPending = false;
  };
  // With text-in switched off the stream is declared ended, so the merge goes on with pictures and
  // audio.
  if (!m_bClipWithTextIn) {
    m_bClipTextInEnded = true;
    WriteClipCopyItem(writer.m_tBegin);
    return 0;
  }
  if (wParam == 1) {
    const int taken = TakeClipTextIn(static_cast<int>(lParam));
    if (taken == 1) {
      m_bClipTextInPending = true;
      // A transaction that starts after the range ends the stream, since no later one is wanted.
      if (m_clipTransaction.m_firstStamp.seconds > writer.m_tEnd) m_bClipTextInEnded = true;
      usability();
      WriteClipCopyItem(writer.m_tBegin);
    } else if (taken == 0) {
      const IInxData* video = g_pSearchCore->m_pClipVideo;
      // Nothing new was found. One further request is allowed until a transaction arrives again;
      // after that, or once the pictures have passed the end, the stream ends.
      if ((video && video->time > writer.m_tEnd) || m_bClipTextInRetried) {
        m_bClipTextInEnded = true;
        WriteClipCopyItem(writer.m_tBegin);
      } else {
        m_bClipTextInRetried = true;
        m_bClipTextInPending = false;
        SetPlaybackMode(g_pSearchCore, searchcore::kModeTextInNext, 0, 0, false);
      }
    } else {
      // The known transaction just got another camera, so there is nothing to place in order and
      // the next record is requested directly.
      m_bClipTextInPending = false;
      SetPlaybackMode(g_pSearchCore, searchcore::kModeTextInNext, 0, 0, false);
    }
    return 0;
  }
  // At the end of text-in a transaction taken but not yet written gets a last chance. The
  // usability check withdraws it when none is left, and the ended flag follows after the merge, so
  // that the merge still sees an open stream.
  if (!m_bClipTextInEnded) {
    m_bClipTextInPending = true;
    usability();
    WriteClipCopyItem(writer.m_tBegin);
    m_bClipTextInEnded = true;
  } else {
    WriteClipCopyItem(writer.m_tBegin);
  }
  return 0;
}

// One step of both passes: it describes the pending items to the merge, then either requests a
// missing item or writes the earliest one and requests its successor. Each branch makes at most
// one request, which keeps a single one outstanding. `time` is where a first audio or text-in
// request starts.
void CClipCopyRun::WriteClipCopyItem(int time) {
  // Once the copy has been stopped, no further request goes out and the pass halts here.
  if (!Dialog() || !Writer() || !Dialog()->m_bRunning) return;
  CSaveReelbox& writer = *Writer();
  const bool perCamera = ClipPerCameraAudio();
  clipbuild::MergeInput in;
  // Flag and pointer are both needed, because the item is read in the next line.
  in.videoPending = m_bClipFramePending && m_pClipFrame;
  if (in.videoPending) in.video = {m_pClipFrame->time, static_cast<std::uint32_t>(ItemMs(*m_pClipFrame))};
  in.withAudio = m_bClipWithAudio;
  in.audioEnded = m_bClipAudioEnded;
  in.audioPending = m_bClipAudioPending && m_pClipAudio;
  if (in.audioPending) in.audio = {m_pClipAudio->time, static_cast<std::uint32_t>(ItemMs(*m_pClipAudio))};
  in.perCameraAudio = perCamera;
  in.withTextIn = m_bClipWithTextIn;
  in.textInEnded = m_bClipTextInEnded;
  in.textInPending = m_bClipTextInPending;
  in.textIn = {m_clipTransaction.m_firstStamp.seconds, m_clipTransaction.m_firstStamp.ms};
  in.rangeEnd = writer.m_tEnd;
  const clipbuild::MergeStep step = clipbuild::Merge(in);
  // The fraction is removed in the block itself, so the written block carries the same time the
  // merge used.
  if (step.clearsAudioFraction && m_pClipAudio) m_pClipAudio->ticks = 0;
  if (step.action == clipbuild::MergeAction::kRequest) {
    switch (step.stream) {
      case clipbuild::Stream::kVideo: SetPlaybackMode(g_pSearchCore, searchcore::kModeNext, 0, 0, true); break;
      case clipbuild::Stream::kAudio:
        // The writer decides between the two forms: a positioned request that starts audio at
        // `time` plus an offset, or a plain step to the next block.
        if (writer.TakeAudioRequest())
          SetPlaybackMode(g_pSearchCore, searchcore::kModeExportSplit, time + clipbuild::FirstAudioOffset(perCamera, g_pSearchCore->isTamsaData()), 0, true);
        else
          SetPlaybackMode(g_pSearchCore, searchcore::kModeExportNext, 0, 0, false);
        break;
      case clipbuild::Stream::kTextIn:
        if (writer.TakeTextInRequest())
          SetPlaybackMode(g_pSearchCore, searchcore::kModeTextInFrom, time, 0, true);
        else
          SetPlaybackMode(g_pSearchCore, searchcore::kModeTextInNext, 0, 0, false);
        break;
    }
    return;
  }
  // Remembered as the last item's stamp, against which TextInUnusable compares a later
  // transaction.
  m_clipItemTime = step.key.seconds;
  if (!step.keepsMilliseconds) m_nClipItemMs = static_cast<std::int32_t>(step.key.ms);
  // An item may lie before the range once its time was shifted: a block at 1000 with a shift of 1
  // second lands on 999, and the begin follows it so that the range covers it.
  if (step.key.seconds < writer.m_tBegin) writer.m_tBegin = step.key.seconds;
  if (step.action == clipbuild::MergeAction::kPastEnd) {
    // The end is left to Video, which closes either pass when the next picture notice shows that
    // the range is done.
    SetPlaybackMode(g_pSearchCore, searchcore::kModeNext, 0, 0, true);
    return;
  }
  if (step.action == clipbuild::MergeAction::kDropAudio) {
    m_bClipAudioPending = false;
    SetPlaybackMode(g_pSearchCore, searchcore::kModeExportNext, 0, 0, false);
    return;
  }
  bool written = false;
  switch (step.stream) {
    case clipbuild::Stream::kVideo:
      // The pending flag is cleared and the next item requested just after a successful write. A
      // refused item stays pending, and OnClipWriteRefused decides how the copy goes on.
      written = writer.WriteFrame(*m_pClipFrame, g_pSearchCore->m_clipVideoPayload, false);
      if (written) {
        m_bClipFramePending = false;
        SetPlaybackMode(g_pSearchCore, searchcore::kModeNext, 0, 0, true);
      }
      break;
    case clipbuild::Stream::kAudio:
      written = writer.WriteFrame(*m_pClipAudio, g_pSearchCore->m_clipAudioPayload, perCamera);
      if (written) {
        m_bClipAudioPending = false;
        SetPlaybackMode(g_pSearchCore, searchcore::kModeExportNext, 0, 0, false);
      }
      break;
    case clipbuild::Stream::kTextIn:
      written = writer.WriteTransaction(m_clipTransaction, m_nClipTextInCamera);
      if (written) {
        // Written: the transaction no longer counts as taken, so the last
        // chance at the end of text-in does not write it a second time.
        m_nClipTextInTaken = 0;
        m_bClipTextInPending = false;
        SetPlaybackMode(g_pSearchCore, searchcore::kModeTextInNext, 0, 0, false);
      }
      break;
  }
  if (!written) OnClipWriteRefused();
}

// Finds out why the writer took no more. The order matters: a full drive comes first, then the
// part limit, then a stopped copy, then a file filled beyond its measured sizes, and what remains
// is an unknown error.
void CClipCopyRun::OnClipWriteRefused() {
  CSaveReelboxDlg& dlg = *Dialog();
  CSaveReelbox& writer = *Writer();
  // The cut is placed at the latest picture's second, even when the refused item was audio or
  // text-in.
  const std::int32_t v = m_pClipFrame ? m_pClipFrame->time : writer.m_tEnd;
  const bool burn = dlg.IsOptionChecked();
  const CString name = writer.GetFileName();
  const std::uint64_t total = writer.m_writer.sizes.total();
  // Free space kept on the drive: the system drive (either letter case)
  // keeps 2149 MB, or 100 MB while a disc is made; other drives 1 MB.
  const bool systemDrive = !name.IsEmpty() && (name[0] == 'C' || name[0] == 'c');
  // With 10000 MB free on the system drive and no disc, the limit is 10000 - 2149 - 5 = 7846 MB.
  // The signed sums matter: 50 MB free gives a negative limit, which any total reaches, where
  // unsigned values would wrap to a huge one.
  const std::int64_t keep = systemDrive ? (burn ? 100 : 2149) : 1;
  if (static_cast<std::int64_t>(total) >=
      static_cast<std::int64_t>(m_clipFreeSpace) - keep * static_cast<std::int64_t>(kMB) - 5 * static_cast<std::int64_t>(kMB)) {
    ClipMessage(10009);
    CancelClipCopy();
    return;
  }
  // The part limit is a matter of the part's size alone.
  if (static_cast<std::int64_t>(total >> 20) + CSaveReelbox::PartReserveMB(burn) + 1 >= m_nClipPartLimitMB) {
    // In the writing pass the items so far form a complete part, so it is closed instead of cut
    // again.
    if (!m_bClipMeasuring) {
      FinishClipPart();
      return;
    }
    // The first part asks the user once. With v = 5000, yes ends this part at 5000 and the next
    // one starts there; no makes a single clip that ends at 4999.
    if (m_nClipPart == 0) {
      if (m_host.MainWindowMessageBox(ResourceString(2016), ResourceString(2017), MB_YESNO) == IDYES) {
        m_bClipNextPart = true;
        writer.m_tEnd = v;
      } else {
        m_bClipNextPart = false;
        writer.m_tEnd = v - 1;
      }
    } else if (m_bClipNextPart) {
      // The user's earlier yes still holds for a later part, so it is cut without a question.
      writer.m_tEnd = v;
    } else {
      ClipMessage(10023);
      CancelClipCopy();
      return;
    }
    CString line;
    line.Format("clip copy: part %d ~ %d\n", writer.m_tBegin, v);
    ::OutputDebugStringA(line);
    // Measuring counts as finished with the shortened range, and the writing pass follows for it.
    m_host.PostToMainWindow(WM_CLIP_COPY_MEASURED);
    return;
  }
  if (!dlg.m_bRunning) return;
  using S = Orno::ClipCopyFileSizes;
  // The file was laid out with the measured sizes. When the picture index or data outgrow them in
  // the writing pass, the part is finished with what fits.
  if (!m_bClipMeasuring && (writer.m_clipSizes.size(S::frameIndex) < writer.m_writtenSizes.size(S::frameIndex) ||
                            writer.m_clipSizes.size(S::frameData) < writer.m_writtenSizes.size(S::frameData))) {
    FinishClipPart();
    return;
  }
  // A write that failed for no known cause: shown, and the unfinished file
  // goes with the cancel.
  ClipMessage(CString("Unknown error while saving"));
  CancelClipCopy();
}

LRESULT CClipCopyRun::Measured() {
  // The message is posted, so it may arrive after a cancel; the cleared flag makes it do nothing
  // then. Clearing it below also makes a second one harmless.
  if (!m_bClipMeasuring || !Dialog() || !Writer()) return 0;
  m_bClipMeasuring = false;
  CSaveReelboxDlg& dlg = *Dialog();
  CSaveReelbox& writer = *Writer();
  m_nClipMeasuredFrames = writer.m_nVideoFrames;
  // Pictures may exist in the range and still not count, for instance when no key picture came,
  // and then there is nothing to write.
  if (m_nClipMeasuredFrames == 0) {
    ClipMessage(10014);
    CancelClipCopy();
    return 0;
  }
  const std::uint64_t total = writer.FinishMeasuring();
  // Read again, as the measuring pass can take long and other programs may have used the drive
  // meanwhile.
  m_clipFreeSpace = writer.GetFreeSpace();
  CString status;
  status.Format("Total size : %u MB", static_cast<unsigned>(total >> 20));
  dlg.SetStatusText(status);
  ::Sleep(500);
  std::uint32_t a = 0, c = 0;
  std::uint64_t b = 0, d = 0;
  std::int32_t e = 0, f = 0;
  g_pSearchCore->GetBankSpaceResult(&a, &b, &c, &d, &e, &f);
  dlg.ResetProgress();
  if (total > m_clipFreeSpace) {
    ClipMessage(10009);
    CancelClipCopy();
    return 0;
  }
  status.Format("Making clip file.. Total %u MB", static_cast<unsigned>(total >> 20));
  dlg.SetStatusText(status);
  // The file grows to its full size first; FileReady continues with the header and the writing
  // pass.
  writer.StartPreallocate();
  return 0;
}

LRESULT CClipCopyRun::FileReady() {
  if (!Dialog() || !Writer()) return 0;
  CSaveReelbox& writer = *Writer();
  if (!Dialog()->m_bRunning) {
    // Stopped while the file grew: nothing of it stays.
    CancelClipCopy();
    return 0;
  }
  if (!writer.WriteClipHeader()) {
    ClipMessage(10009);
    CancelClipCopy();
    return 0;
  }
  ::Sleep(500);
  std::uint32_t a = 0, c = 0;
  std::uint64_t b = 0, d = 0;
  std::int32_t start = 0, f = 0;
  // Of these results the start time alone is used. It is the same one Space played from, so the
  // writing pass meets the same items as the measuring pass.
  g_pSearchCore->GetBankSpaceResult(&a, &b, &c, &d, &start, &f);
  // The measured number of pictures replaces the core's count, so the progress matches what is
  // written.
  Dialog()->SetProgressTotal(static_cast<int>(m_nClipMeasuredFrames));
  // The measuring pass leaves its last items and ended flags behind. Kept, they would let the
  // merge write a stale item first or leave out audio and text-in altogether.
  m_bClipFramePending = m_bClipAudioPending = m_bClipTextInPending = false;
  m_bClipAudioEnded = m_bClipTextInEnded = false;
  m_pClipFrame = nullptr;
  m_pClipAudio = nullptr;
  m_clipTextInLastId = 0;
  m_clipTextInLastSeq = -1;
  m_clipTextInLastCamera = -1;
  CString line;
  line.Format("clip copy: writing from %d\n", start);
  ::OutputDebugStringA(line);
  SetPlaybackMode(g_pSearchCore, searchcore::kModePlayFrom, start, 0, true);
  return 0;
}

// ---- ending -----------------------------------------------------------------------------

void CClipCopyRun::CancelClipCopy() {
  // The common end of a copy, reached after a finished one as well as after an error or a stop.
  // The writer's Abort, called through ResetClipCopyItems, therefore also follows a Finish.
  ReleaseRemoteClipCopy();
  m_nClipPart = 0;
  m_bClipNextPart = false;
  m_bClipMeasuring = false;
  ResetClipCopyItems(false);
  // Cleared here and not between parts, so that following parts keep what the first learned about
  // the audio.
  m_bClipAudioTagged = false;
  if (Dialog() && Dialog()->m_hWnd) {
    Dialog()->m_bRunning = false;
    Dialog()->EnableControls(true);
    Dialog()->ResetProgress();
    Dialog()->SetDlgItemText(CSaveReelboxDlg::kIdStartStop, ResourceString(4652));
  }
}

// Forgets the pending items and the ended streams. With keepWriter true the writer and the disc
// figures survive, as needed between parts and after a burned disc.
void CClipCopyRun::ResetClipCopyItems(bool keepWriter) {
  m_bClipFramePending = m_bClipAudioPending = m_bClipTextInPending = false;
  m_bClipAudioEnded = m_bClipTextInEnded = false;
  m_bClipTextInRetried = false;
  m_bRemoteClipStop = false;
  m_host.SetRemoteClipActive(false);
  m_pClipFrame = nullptr;
  m_pClipAudio = nullptr;
  m_clipItemTime = 0;
  // Together with second 0 this lies before any real stamp: even 0 s and 0 ms come later, so
  // nothing is taken for older than the last item.
  m_nClipItemMs = -1;
  if (keepWriter) return;
  m_clipDiscFreeKB = 0;
  m_bClipDiscCut = false;
  if (Writer()) Writer()->Abort();
}

void CClipCopyRun::EndSave() {
  // Gives the cameras back the visibility noted by SelectClipCameras.
  for (int i = 0; i < 32; ++i) {
    if (m_bClipSavedVisible[i])
      g_pSearchCore->VisibleOnCam(i);
    else
      g_pSearchCore->VisibleOffCam(i);
  }
  m_nClipPart = 0;
  m_bClipNextPart = false;
}

// Closes the dialog before showing the reason, unlike ClipMessage, which leaves it open. It
// doesn't reset the copy's state itself.
void CClipCopyRun::ShowClipCopyError(const char* reason) {
  if (Dialog() && Dialog()->m_hWnd) Dialog()->EndDialog(IDCANCEL);
  AfxMessageBox(ResourceString(2013) + " : " + reason, MB_OK | MB_ICONWARNING);
}
