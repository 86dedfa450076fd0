// Image query start and the requests that child windows, export threads and
// the recorder's own programs send to the main window.
#include "mainwnd/VistrelDlg.h"

#include <new>
#include <vector>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "export/StillExport.h"
#include "export/Watermark.h"
#include "ipp/ippi.h"
#include "mainwnd/VistrelDlgRules.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

namespace {
constexpr int kRequestExplicitTime = 4, kRequestRetriedGoto = 10;
// OnGotoRetry counts a failed try before it compares, so failures 1 to 20 post another try and
// failure 21 gives up. With a 500 ms sleep after each repost, that is about ten seconds of
// waiting.
constexpr int kGotoTries = 20;  // retries after the first try
constexpr int kCmdLocal = 11;

bool RemoteSource() { return g_pSearchCore && g_pSearchCore->m_nSourceType == g_pSearchCore->m_nRemoteType; }
}  // namespace

// A null core gives a null record here, so one test covers both. RunQueryDialog dereferences
// g_pSearchCore without a check and relies on being reached past this point.
void CVistrelDlg::OnQuery() {
    ISearchCore::OSDData* record =
        g_pSearchCore ? g_pSearchCore->GetOSDData(static_cast<int>(g_pSearchCore->m_nCurrentCamera), false) : nullptr;
    if (!record || !m_playback->m_bImageShown) {
        CString text;
        text.LoadString(0x7E8);
        MessageBox(text, nullptr, MB_ICONEXCLAMATION);
        return;
    }
    // The dialog's modal loop would still dispatch timer messages, so the timer stops first.
    // RunQueryDialog starts the ATQ timer when the dialog has closed, if m_bUseAtq is set at that
    // time.
    if (m_playback->m_bUseAtq) KillTimer(104);
    if (m_reportDlg.m_hWnd) m_reportDlg.ShowWindow(SW_HIDE);
    NotifyHostPlayState(99, 0);
    RunQueryDialog(*record);
}

// The low word of wParam is the camera, the high word packs the hit for QueryResultPlayOf, and
// lParam is the time in seconds. A high word of 1005, for example, plays with mode 22 and argument
// 5.
LRESULT CVistrelDlg::OnPlayQueryResult(WPARAM wParam, LPARAM lParam) {
    const int camera = LOWORD(wParam);
    if (!IsCameraSlot(camera)) return 1;
    SelectCamera(camera);
    // This edition plays from the cursor with mode 14 and uses neither the time in lParam nor the
    // packed high word.
    if (g_appVersion.m_bOem1002) {
        m_timeTable.UpdateCursor(0);
        m_timeTable.PlayFromCursor(14);
        return 1;
    }
    m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(lParam)));
    const QueryResultPlay play = QueryResultPlayOf(HIWORD(wParam));
    m_timeTable.SetPlayArgument(play.argument);
    m_timeTable.PlayFromCursor(play.mode);
    return 1;
}

// Playback is stopped before the loading is cancelled, and the half-second sleep holds this thread
// before ResetMode changes the window.
LRESULT CVistrelDlg::OnCancelLoading(WPARAM, LPARAM) {
    SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, true);
    if (g_pSearchCore) g_pSearchCore->CancelLoading(true);
    ::Sleep(500);
    ResetMode();
    return 1;
}

// Here the camera is in the high word, not the low one as in OnPlayQueryResult. Camera and time
// are stored before the request is posted, because the posted message is handled after this method
// has returned.
LRESULT CVistrelDlg::OnReportGoto(WPARAM wParam, LPARAM lParam) {
    const int camera = HIWORD(wParam);
    if (!IsCameraSlot(camera)) return 0;
    m_playback->m_nGotoCamera = camera;
    m_playback->m_gotoTime = IDateTime(static_cast<__time32_t>(lParam));
    PostMessage(WM_GOTO_POSITION, kRequestExplicitTime, static_cast<LPARAM>(static_cast<LONG>(lParam)));
    return 0;
}

// Tries a go-to that needs a picture on screen and a core that accepts it. Until both hold, it
// posts the same message to itself, so other queued messages get their turn between tries, which a
// loop here would not allow.
LRESULT CVistrelDlg::OnGotoRetry(WPARAM wParam, LPARAM lParam) {
    if (IsIconic()) {
        m_playback->m_nRequestKind = 0;
        return 1;
    }
    const int camera = HIWORD(wParam);
    if (!IsCameraSlot(camera)) {
        m_playback->m_nRetryCount = 0;
        return 0;
    }
    // The retried go-to works on the local source, so that source is opened first when its button
    // is not down.
    if (m_btnLocal.GetCheck() == 0) {
        OnLocal();
        ::Sleep(100);
    }
    if (m_playback->m_bHasImage && g_pSearchCore && g_pSearchCore->canGoto()) {
        m_playback->m_nRetryCount = 0;
        // The target goes into the retry fields, apart from m_nGotoCamera and m_gotoTime, and
        // request kind 10 tells the go-to handler which pair applies.
        m_playback->m_nRetryGotoCamera = camera;
        m_playback->m_nRetryGotoTime = static_cast<int32_t>(lParam);
        PostMessage(WM_GOTO_POSITION, kRequestRetriedGoto, static_cast<LPARAM>(static_cast<LONG>(lParam)));
        return 0;
    }
    if (++m_playback->m_nRetryCount > kGotoTries) {
        m_playback->m_nRetryCount = 0;
        return 0;
    }
    PostMessage(WM_GOTO_RETRY, wParam, lParam);
    ::Sleep(500);
    return 0;
}

// The permission starts as true and stays so when the key cannot be opened. Once the key is open,
// the value must exist and equal 1, so a missing value gives false. The value name depends on the
// source, which is why source changes call this again.
LRESULT CVistrelDlg::OnClipAuth(WPARAM, LPARAM) {
    const char* name = RemoteSource() ? "ClipAuthRemote" : "ClipAuth";
    bool allowed = true;
    IRegistry registry(0, true);
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) {
        DWORD value = 0;
        allowed = registry.Query(name, &value) && value == 1;
    }
    registry.Close();
    m_toolPanel.SetSaveAllowed(allowed);
    return 1;
}

LRESULT CVistrelDlg::OnClipAuthChanged(WPARAM, LPARAM) {
    if (!g_appVersion.m_bOem2001) m_bUserChanged = true;
    OnClipAuth(0, 0);
    return 0;
}

LRESULT CVistrelDlg::OnAtqStart(WPARAM, LPARAM) {
    if (g_pSearchCore && g_pSearchCore->m_bClipCopy) return 1;
    // The query text, position and limits are copied into m_atq before WM_ATQ_RUN is posted, so
    // the run starts with the current settings.
    PrepareAtqRun();
    m_playback->m_bAtqRunning = true;
    m_reportDlg.ClearRows();
    ShowWorkingDialog(true, "ATQ is on processing...");
    if (g_pSearchCore)
        for (int camera = 0; camera < g_appVersion.m_nCameraCount && camera < kCameraSlots; ++camera)
            g_pSearchCore->VisibleOnCam(camera);
    if (m_atq.m_hWnd) m_atq.PostMessage(WM_ATQ_RUN, 0, 0);
    return 1;
}

// Ends one run and prepares the next look at the source. A minimised window just notes request
// kind 1, and that only with AutoLoad. Otherwise the flags are set before OnRefresh, because the
// source openers it calls pass m_bAtqDue on.
LRESULT CVistrelDlg::OnAtqNext(WPARAM, LPARAM) {
    ShowWorkingDialog(false, nullptr);
    m_playback->m_bAtqRunning = false;
    UpdateVisibleCameras();
    if (IsIconic()) {
        if (m_searchSetup.AutoLoad) m_playback->m_nRequestKind = 1;
    } else {
        m_playback->m_bAtqPending = true;
        m_playback->m_bAtqDue = false;
        m_playback->m_nRequestKind = 2;
        OnRefresh();
    }
    SetTimer(104, 500, nullptr);
    return 1;
}

LRESULT CVistrelDlg::OnTimeTableSync(WPARAM wParam, LPARAM lParam) {
    // The full signed width is kept for the range test. Cutting to int first could turn a large
    // 64-bit value into a valid slot, and -1 must stay negative to be refused.
    const auto camera = static_cast<long long>(static_cast<INT_PTR>(wParam));
    if (!IsCameraSlot(camera)) return 0;
    m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(lParam)));
    m_timeTable.SetCurSel(static_cast<int>(camera));
    return 0;
}

LRESULT CVistrelDlg::OnPlayCameraAtTime(WPARAM wParam, LPARAM) {
    m_timeTable.ClearSoloCamera();
    if (g_pSearchCore && g_pSearchCore->IsPlaying()) return 1;
    const auto camera = static_cast<long long>(static_cast<INT_PTR>(wParam));
    if (!IsCameraSlot(camera)) return 1;
    SelectCamera(static_cast<int>(camera));
    m_timeTable.ShowSelectedCameraOnly();
    UpdateAudio();
    m_timeTable.PlayFromCursor(10);
    return 1;
}

// Stores the dates with the request number and raises the ready flag; UpdateLocalDates later
// lowers it and sends the answer. Without a core the list stays empty, and an empty list sends
// nothing.
LRESULT CVistrelDlg::OnLocalRecDates(WPARAM wParam, LPARAM) {
    m_localRecDates.RemoveAll();
    CList<LONG, LONG> dates;
    if (g_pSearchCore) g_pSearchCore->GetLocalRecDates(dates);
    for (POSITION pos = dates.GetHeadPosition(); pos;) m_localRecDates.AddTail(dates.GetNext(pos));
    m_bLocalDatesReady = true;
    m_nLocalDatesRequest = static_cast<int>(static_cast<INT_PTR>(wParam));
    return 0;
}

void CVistrelDlg::UpdateLocalDates() {
    m_bLocalDatesReady = false;
    std::vector<LONG> dates;
    for (POSITION pos = m_localRecDates.GetHeadPosition(); pos;)
        dates.push_back(static_cast<LONG>(m_localRecDates.GetNext(pos)));
    const auto answer = LocalDatesAnswer(dates, m_nLocalDatesRequest, static_cast<LONG>(CTime::GetCurrentTime().GetTime()));
    if (answer.empty()) return;
    HWND receiver = nullptr;
    if (g_appVersion.m_bTezPlayback) {
        receiver = ::FindWindowA(nullptr, "TEZMonitor");
        if (!receiver) receiver = ::FindWindowA(nullptr, "TEZManager");
    } else {
        receiver = ::FindWindowA(nullptr, "Wardel");
    }
    if (!receiver) return;
    // Posting does not wait for the other program, and messages posted from one thread to one
    // window keep their order, so the closing pair (5, 0) arrives last.
    for (const auto& [w, l] : answer) ::PostMessageA(receiver, WM_RECORDER_LOCAL_DATES, w, l);
}

bool CVistrelDlg::EmbedWatermark() {
  // The mark works on packed rows, bottom row first, as a BMP file holds
  // them; the picture's own rows are padded to whole words.
  stills::Pixels pixels;
  HBITMAP bitmap = static_cast<HBITMAP>(m_bmpStill.GetSafeHandle());
  try {
    // The pixel buffer can be large, so a failed allocation is reported as false. The bitmap has
    // not been written at that point.
    if (!stills::ReadPixels(bitmap, pixels)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int stride = pixels.width * 3;
  const IppiSize size{pixels.width, pixels.height};
  // Mirroring in place swaps the first row with the last, the second with the last but one, and so
  // on. The same call after the embedding restores the order that WritePixels expects.
  ippiMirror_8u_C3IR(pixels.rows.data(), stride, size, ippAxsHorizontal);
  {
    CWatermark mark;
    // Only this call receives the pixels; the two after it take no arguments and work on what it
    // left in the object, so the order is fixed.
    mark.ClearMarkBits(pixels.rows.data(), pixels.width, pixels.height);
    mark.ComputeCodes();
    mark.EmbedCodes();
  }
  ippiMirror_8u_C3IR(pixels.rows.data(), stride, size, ippAxsHorizontal);
  stills::WritePixels(bitmap, pixels);
  return true;
}

bool CVistrelDlg::NeedsCameraSelection() { return m_display.MultiView().m_bCustomMap; }

