// Clip copy, still-image export, video export and backup.
#include "export/SaveReelbox.h"
#include "mainwnd/VistrelDlg.h"


// ---- the Save command -------------------------------------------------------------

#include <cstring>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "display/image_ops.h"
#include "export/ExportLog.h"
#include "export/SaveTypeDlg.h"
#include "export/StillExport.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

namespace {

// The time of the current camera's picture record; `none` without one.
LONG CurrentPictureTime(LONG none) {
  // There is no test for a missing core here, so callers must have one. The result is the
  // picture's own time, which can differ from the time table's cursor.
  ISearchCore::OSDData* record = g_pSearchCore->GetOSDData(g_pSearchCore->m_nCurrentCamera);
  return record ? record->time : none;
}

}  // namespace

INT_PTR CVistrelDlg::RunExportDialog(CDialog& dialog) {
  // A function set here answers in place of the modal dialog; the save-kind, video and clip
  // dialogs all go through this one point.
  if (m_runExportDialog) return m_runExportDialog(dialog);
  return RunModal(&dialog);
}

void CVistrelDlg::OnSave() {
  if (!g_appVersion.m_bSaveKindDialog) {
    SaveStillImage();
    return;
  }
  int kind = -1;
  {
    CSaveTypeDlg dialog(this);
    dialog.m_bBurnerEnabled = !m_searchSetup.BurnerPath.IsEmpty();
    // The burner choice needs a configured path and, in addition, either XP in the Windows version
    // text or the availability flag; a path alone is not enough.
    if (GetWindowsVersionText().Find("XP") < 0 && !g_appVersion.m_bBurnerAvailable) dialog.m_bBurnerEnabled = false;
    if (RunExportDialog(dialog) == IDCANCEL) return;
    // The choice is copied out because the dialog is destroyed at the end of this block, before
    // the chosen export opens a dialog of its own.
    kind = dialog.m_nKind;
  }
  switch (kind) {
    case CSaveTypeDlg::kKindStill: SaveStillImage(); break;
    case CSaveTypeDlg::kKindVideo: RunVideoExport(); break;
    case CSaveTypeDlg::kKindClip: RunClipCopy(); break;
    case CSaveTypeDlg::kKindBurner: StartBurnerProgram(); break;
    default: break;
  }
}

void CVistrelDlg::RunVideoExport() {
  // Taken before the query begins, since the search may move the current picture; EndQuery and the
  // jump below both use it. Without a record the cursor time serves.
  m_returnTime = CurrentPictureTime(static_cast<LONG>(m_timeTable.m_cursorTime.GetTime()));
  m_bSavingVideo = true;
  m_display.MultiView().SetTextInOverlay(false);
  g_pSearchCore->m_bTextInQuery = 0;
  g_pSearchCore->BeginSaveVideo();
  g_pSearchCore->BeginQuery();
  const int camera = m_timeTable.GetSelectedCamera();
  m_saveVideoDlg.m_options.m_nCamera = camera;
  // The answer is not examined: a cancelled export needs the same restoring steps as a finished
  // one.
  RunExportDialog(m_saveVideoDlg);
  g_pSearchCore->EndQuery(m_returnTime);
  if (g_appVersion.m_bTextIn) {
    g_pSearchCore->m_bTextInQuery = 1;
    m_display.MultiView().SetTextInOverlay(true);
  } else {
    g_pSearchCore->m_bTextInQuery = 0;
  }
  if (m_playback->m_bPictureShown) {
    m_playback->m_nGotoCamera = camera;
    m_playback->m_gotoTime = IDateTime(static_cast<__time32_t>(m_returnTime));
    // Posting only queues the jump, so this function goes on to EndSaveVideo without waiting for
    // it.
    PostMessage(WM_GOTO_POSITION, 4, static_cast<LPARAM>(m_returnTime));
  }
  m_bSavingVideo = false;
  g_pSearchCore->EndSaveVideo();
}

void CVistrelDlg::RunClipCopy() {
  m_clipRun.BeginSave();
  const LONG t = CurrentPictureTime(-1);
  const COleDateTime begin(static_cast<time_t>(t));
  m_returnTime = t;
  CSaveReelboxDlg dialog(this);
  // This points to a dialog on the stack, so it must be cleared before the function ends. The
  // writer is static and its pointer may stay.
  m_pClipDlg = &dialog;
  // The one clip writer of the program's run, made on the first clip copy.
  static CSaveReelbox writer;
  m_pClipWriter = &writer;
  // The writer posts its threads' ends and errors to this window.
  writer.SetDialog(&dialog, GetSafeHwnd());
  const int camera = g_pSearchCore->m_nCurrentCamera;
  dialog.m_nCamera = camera;
  // Both ends get the same time, so the dialog opens with an empty range at the current picture.
  dialog.SetTimeRange(begin, begin);
  RunExportDialog(dialog);
  // The dialog is gone: nothing may reach it through the writer any more.
  writer.SetDialog(nullptr, nullptr);
  m_clipRun.EndSave();
  g_pSearchCore->EndClipCopy();
  UpdateVisibleCameras();
  UpdateAudio();
  if (m_progressBar.m_hWnd) m_progressBar.ShowWindow(SW_HIDE);
  if (m_playback->m_bPictureShown) {
    m_playback->m_nGotoCamera = camera;
    m_playback->m_gotoTime = IDateTime(static_cast<__time32_t>(m_returnTime));
    PostMessage(WM_GOTO_POSITION, 4, static_cast<LPARAM>(m_returnTime));
  }
  m_pClipDlg = nullptr;
}

void CVistrelDlg::StartBurnerProgram() {
  DWORD thread = 0;
  // A burner program already running is brought forward instead of being started a second time.
  if (HWND burner = FindBurnerWindow(thread)) {
    ActivateWindow(burner);
    return;
  }
  thread = LaunchProcess(m_searchSetup.BurnerPath);
  SaveBurnerId(thread);
  // The ten-second watch starts only when the launch gave an id; the id is saved above even when
  // it is 0.
  if (thread != 0) SetTimer(kTimerBurnerWatch, 10000, nullptr);
}

// ---- still pictures ---------------------------------------------------------------

namespace {

// Frame and saved sizes of the field pictures, stretched to full height.
struct FieldPicture {
  int code, width, height, savedHeight;
};
// A field holds every other line, so the saved height is twice the field's: code 16 is read as 704
// by 288 and saved as 704 by 576.
constexpr FieldPicture kFieldPictures[] = {{3, 640, 240, 480}, {12, 704, 240, 480}, {16, 704, 288, 576}};

const FieldPicture* FieldPictureOf(int code) {
  for (const auto& f : kFieldPictures)
    if (f.code == code) return &f;
  return nullptr;
}

}  // namespace

void CVistrelDlg::SaveStillImage() {
  // The old picture goes first, so a return further down cannot leave it in place as if it were
  // the new one.
  m_bmpStill.DeleteObject();
  ISearchCore::OSDData* record = g_pSearchCore->GetOSDData(g_pSearchCore->m_nCurrentCamera);
  if (!record) return;
  int w = 0, h = 0;
  g_pSearchCore->getCurWidthHeight(w, h, record->resolution & 0x7F);
  // Both limits must be met, and screen mode 0 as well: 704 by 480 qualifies, 640 by 480 does not.
  const bool fullSize = w >= 704 && h >= 480 && m_display.MultiView().m_nScreenMode == 0;
  if (!m_display.MultiView().CaptureBitmap(m_bmpStill, fullSize)) return;
  if (!BuildStampedBitmap()) return;
  SaveStillSteps(true);
}

LRESULT CVistrelDlg::OnSaveQueryImage(WPARAM, LPARAM) {
  // Saving a picture needs the same authority as the Save command.
  if (!CSaveTypeDlg::SaveAuthorized()) {
    MessageBox("No authority to save!", nullptr, MB_OK);
    return 0;
  }
  ISearchCore::OSDData* record = g_pSearchCore->GetOSDData(g_pSearchCore->m_nCurrentCamera);
  if (!record) return 0;
  const int code = record->resolution & 0x7F;
  int w = 640, h = 480;
  g_pSearchCore->getCurWidthHeight(w, h, code);
  const FieldPicture* field = FieldPictureOf(code);
  // For a field picture the table's size replaces what the core reported.
  if (field) {
    w = field->width;
    h = field->height;
  }
  const BYTE* rgb = m_display.GetCurrentImageRGB(w, h);
  if (!rgb || w <= 0 || h <= 0) return 0;
  stills::Pixels picture;
  picture.width = w;
  picture.height = field ? field->savedHeight : h;
  // Three bytes a pixel, with no padding between rows: 704 by 576 takes 1,216,512 bytes.
  picture.rows.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  if (field) {
    const IppiSize from{w, h}, to{picture.width, picture.height};
    ImageResizeBGR(picture.rows.data(), to, IppiRect{0, 0, to.width, to.height}, rgb, from,
                   IppiRect{0, 0, from.width, from.height}, 4);
  } else {
    // The length comes from the target, so the source must hold width times height times 3 bytes,
    // packed in the same way.
    std::memcpy(picture.rows.data(), rgb, picture.rows.size());
  }
  m_bmpStill.DeleteObject();
  HBITMAP section = stills::MakeSection(picture);
  if (!section) return 0;
  // Attach hands the bitmap to m_bmpStill, which frees it at the next DeleteObject. The member
  // must be empty by then, hence the deletion above.
  m_bmpStill.Attach(section);
  if (!BuildStampedBitmap()) return 0;
  // A cancelled file choice and a failed save both give 0. This path passes false, so it makes no
  // entry in the export log.
  return SaveStillSteps(false) ? 1 : 0;
}

bool CVistrelDlg::BuildStampedBitmap() {
  ISearchCore::OSDData* record = g_pSearchCore->GetOSDData(g_pSearchCore->m_nCurrentCamera);
  if (!record) return false;
  return stills::Stamp(m_bmpStill, record->time);
}

bool CVistrelDlg::SaveStillSteps(bool logged) {
  CString path;
  int chosen = 0;
  if (m_chooseStillFile) {
    chosen = m_chooseStillFile(path);
  } else {
    CString title;
    title.LoadString(4551);
    chosen = ChooseSaveFile(stills::kDefaultExtension, stills::kFilter, path, title, nullptr);
  }
  // Any answer but 1 ends the save without a message.
  if (chosen != 1) return false;
  if (logged) WriteExportLog(exportlog::kKindStill, 0, 0, nullptr);

  // From here on the user has named a file: every failure is shown.
  stills::SaveResult result = stills::SaveResult::kNotEncoded;
  HBITMAP bitmap = static_cast<HBITMAP>(m_bmpStill.GetSafeHandle());
  // The file name picks the format. Only the BMP branch embeds the watermark; the other encodes
  // the pixels as read from the bitmap.
  if (stills::IsBmpPath(path)) {
    EmbedWatermark();
    result = stills::SaveBmp(path, bitmap);
  } else {
    stills::Pixels pixels;
    // When the pixels cannot be read, result keeps its starting value kNotEncoded, and the message
    // below still appears.
    if (stills::ReadPixels(bitmap, pixels)) result = stills::SaveJpeg(path, pixels);
  }
  if (result == stills::SaveResult::kSaved) return true;
  MessageBox(stills::kCannotSave, nullptr, MB_OK | MB_ICONERROR);
  return false;
}

// ---- the export log ---------------------------------------------------------------

void CVistrelDlg::WriteExportLog(BYTE kind, LONG begin, LONG end, const BYTE* cameras) {
  // Entries are made only under layout 13 and while the named window exists; otherwise the call
  // does nothing.
  if (g_layoutId != 13 || !::FindWindowA(nullptr, "Corvel")) return;
  exportlog::Record record;
  record.time = static_cast<uint32_t>(CTime::GetCurrentTime().GetTime());
  record.begin = static_cast<uint32_t>(begin);
  record.end = static_cast<uint32_t>(end);
  record.kind = static_cast<int8_t>(kind);
  record.cameras = exportlog::CameraBits(cameras);
  if (g_pSearchCore->m_nSourceType != g_pSearchCore->m_nRemoteType) {
    // Zeroed at the start, so the name stays empty for a remote source or when the registry key
    // cannot be opened.
    char user[255] = {};
    IRegistry registry(0, true);
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) {
      registry.Query("CurrentUser", user, sizeof user);
      registry.Close();
    }
    // strncpy fills the rest of the field with zeros after a short name; a name as long as the
    // field is stored without a terminator.
    std::strncpy(record.user, user, sizeof record.user);
  }
  // A failed entry only brings up a warning; nothing is returned, so the caller carries on.
  if (!exportlog::Append(exportlog::kPath, record)) {
    const CString text = CString("The export could not be entered in the export log ") + exportlog::kPath +
                         ": the drive may be full or the log in use. The export itself is saved.";
    MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
}
