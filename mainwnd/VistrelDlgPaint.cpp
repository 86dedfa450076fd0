// Painting of the window and the video picture with recovery from lost
// surfaces and desktop changes, the window's place on the screen, dragging,
// drive removal, giving way to the recorder's own programs and the ways out
// of the program.
#include "mainwnd/VistrelDlg.h"
#include "program_base/ProfileSection.h"

#include <afxresstring.h>

#include <cctype>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "program_base/RecordIni.h"
#include "mainwnd/VistrelDlgRules.h"
#include "program_base/AppHelpers.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

namespace {
// Restores and presents the DirectDraw picture, keeps the window in its place on the screen, and
// steps aside or quits on request. OnPaint redraws restored surfaces and turns to RecoverDisplay
// when that throws. OnPower and OnYieldToRecorder can leave m_nRequestKind at 1, which a later
// OnPaint without a picture hands to OpenRequestedSource to open the source again. A drag runs
// from button down through move to button up on m_bDragging and m_ptDragStart, and OnMove reads
// the same flag to move the picture along.
constexpr int kCmdLocal = 11, kCmdBackup = 13;

// Matches the whole window title of a top-level window, whatever its class, and gives null when
// there is none.
HWND FindProgram(const char* title) { return ::FindWindowA(nullptr, title); }

// Releases the DirectDraw layer's lock on every way out of a scope.
class LayerLock {
public:
    // The pointer must not be null here: the null test in Release serves the state after an
    // unlock, not a missing lock.
    explicit LayerLock(CCriticalSection* lock) : lock_(lock) { lock_->Lock(); }
    ~LayerLock() { Release(); }
    // May be called early. Clearing the pointer keeps the destructor from unlocking a second time.
    void Release() {
        if (lock_) lock_->Unlock();
        lock_ = nullptr;
    }
    // A copy would unlock the same section twice.
    LayerLock(const LayerLock&) = delete;
    LayerLock& operator=(const LayerLock&) = delete;

private:
    CCriticalSection* lock_;
};
}  // namespace

namespace {
// A true result also proves that the core exists, so callers pass g_pSearchCore on without testing
// it again.
bool Playing() { return g_pSearchCore && g_pSearchCore->IsPlaying(); }

}  // namespace

bool HasCdDrive() {
    const DWORD drives = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A, so bit 3 leads to the root "D:".
        if (!(drives & (1u << i))) continue;
        char root[3] = {static_cast<char>('A' + i), ':', '\0'};
        if (::GetDriveTypeA(root) == DRIVE_CDROM) return true;
    }
    return false;
}

// ---- placement ---------------------------------------------------------------------

void CVistrelDlg::OnDisplayChange(UINT bitsPerPixel, int width, int height) {
    if (g_appVersion.m_bOem2001) {
        MoveWindow(0, 0, 744, 501);
        CenterWindow();
    } else if (g_appVersion.m_bOem1009or1023) {
        // This edition's corner comes from record.ini, read again at each display change, with 0
        // as the default for a missing entry.
        const int x = static_cast<int>(GetRecordIniInt("UI", "SEARCH_X", 0, "C:\\record.ini", "\\record.ini"));
        const int y = static_cast<int>(GetRecordIniInt("UI", "SEARCH_Y", 0, "C:\\record.ini", "\\record.ini"));
        SetWindowPos(&wndTop, x, y, 1024, 768, 0);
    } else if (::GetSystemMetrics(SM_CXVIRTUALSCREEN) == 2048 && ::GetSystemMetrics(SM_CYVIRTUALSCREEN) == 768) {
        // Two 1024 x 768 screens side by side make a virtual screen of 2048 x 768. With the
        // primary screen on the left, x = 1024 is the left edge of the second one.
        SetWindowPos(&wndTop, 1024, 0, 1024, 768, 0);
    } else {
        // SWP_NOMOVE makes the two zeros meaningless. The size is set first because CenterWindow
        // works from it.
        SetWindowPos(&wndTop, 0, 0, 1024, 768, SWP_NOMOVE);
        CenterWindow();
    }
    // The base handling passes the change on to the child windows.
    Default();
    (void)bitsPerPixel;
    (void)width;
    (void)height;
}

// ---- painting ----------------------------------------------------------------------

void CVistrelDlg::OnPaint() {
    IDDraw& layer = m_display.Layer();
    // Step 1: surfaces lost to a mode change are restored and redrawn. The
    // layer's lock is released on every way out, a throw included.
    bool recover = false;
    // A throw is turned into a flag, so RecoverDisplay starts after the LayerLock of this block
    // has been unwound.
    try {
        if (layer.RestoreSurfaces()) {
            LayerLock lock(layer.GetLock());
            UpdateVisibleCameras();
            m_display.RedrawAll();
        }
    } catch (...) {
        recover = true;
    }
    // False means that the quit message is already posted, so nothing more is painted.
    if (recover && !RecoverDisplay()) return;

    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect rect;
        GetClientRect(&rect);
        // The added 1 rounds an odd remainder up: a client width of 37 with a 32 pixel icon gives
        // (5 + 1) / 2 = 3.
        const int x = (rect.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (rect.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        // Before the window has been activated, it gives way to a running recorder program instead
        // of painting. When no such program is found, painting goes on as usual.
        if (!m_bActivated && m_bProtectHidden && !g_appVersion.m_bOem2001 && !m_bUserChanged) {
            HWND program = nullptr;
            if (g_appVersion.m_bTezPlayback) {
                program = FindProgram("TEZMonitor");
                if (!program) program = FindProgram("TEZManager");
            } else {
                program = FindProgram("Wardel");
            }
            if (program) {
                CPaintDC dc(this);  // validates the window
                ShowWindow(SW_SHOWMINNOACTIVE);
                ::SetForegroundWindow(program);
                ClearDateList();
                // Keeps the wish to load for the next normal paint, which passes it to
                // OpenRequestedSource.
                if (m_searchSetup.AutoLoad) m_playback->m_nRequestKind = 1;
                return;
            }
        }
        if (m_bFullScreen) {
            // Constructing the CPaintDC validates the window. Without it Windows would keep
            // sending WM_PAINT.
            CPaintDC dc(this);
            layer.Present();
            return;
        }
        CPaintDC dc(this);
        // The cover never takes the activation: the keys stay with the window.
        if (g_appVersion.m_bRemoconCover && m_remoconCover.m_hWnd) m_remoconCover.ShowWindow(SW_SHOWNA);
        if (g_appVersion.m_bOem2001 && m_timeTableDlg.m_hWnd) m_timeTableDlg.ShowWindow(SW_SHOW);
        layer.Present();
        layer.Blit(layer.m_pSub);
        // Paints come often, but OpenRequestedSource clears the request it takes, so one request
        // opens one source.
        if (!m_playback->m_bHasImage) OpenRequestedSource();
    }
    // Reached by the minimized and the normal path; full screen and giving way have returned
    // before this.
    layer.PresentYV12(true);
}

void CVistrelDlg::OpenRequestedSource() {
    if (m_playback->m_nRequestKind == 1) {
        // Cleared before the command is posted, so a paint that comes before the command runs does
        // not post it again.
        m_playback->m_nRequestKind = 0;
        int command = 0;
        if (g_appVersion.m_bOem1001or1002) {
            command = g_appVersion.m_bOem1002 ? kCmdBackup : kCmdLocal;
        } else {
            DWORD connected = 0;
            // The registry is asked only after a user change. If the key or value cannot be read,
            // connected stays 0 and the local source is opened; any other value leaves the command
            // at 0 and nothing is posted.
            if (m_bUserChanged) {
                IRegistry registry(0, true);
                if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) registry.Query("connected", &connected);
                registry.Close();
            }
            if (connected == 0) command = kCmdLocal;
        }
        if (command) {
            CWnd* button = command == kCmdBackup ? static_cast<CWnd*>(&m_btnBackup) : &m_btnLocal;
            // Has the form of a button click: the command in the low word, notification code 0 in
            // the high word and the button's handle in lParam.
            PostMessage(WM_COMMAND, MAKEWPARAM(command, 0), reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
        }
    } else if (m_playback->m_nRequestKind == 9) {
        m_playback->m_nRequestKind = 0;
        PostMessage(WM_NETWORK_LOGIN, 0, 0);
    }
}

bool CVistrelDlg::RecoverDisplay() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(&placement);
    // A minimized window recovers nothing yet but reports success, so OnPaint goes on to draw the
    // icon.
    if (placement.showCmd == SW_SHOWMINIMIZED) return true;
    IDDraw& layer = m_display.Layer();
    LayerLock lock(layer.GetLock());
    // OnDisplayChange does not use its arguments, so zeros are enough to put the window back in
    // its place.
    OnDisplayChange(0, 0, 0);
    if (!layer.Recreate()) {
        if (g_appVersion.m_bTezPlayback)
            AfxMessageBox("바탕화면 설정이 변경되어 TEZPlayback을 재시작해야 합니다.", MB_OK);
        else
            AfxMessageBox(ResourceString(2022), MB_OK);
        ::PostQuitMessage(-1);
        return false;
    }
    UpdateVisibleCameras();
    m_display.RedrawAll();
    CRect desk;
    ::GetClientRect(::GetDesktopWindow(), &desk);
    // The window needs 1024 x 768. On a desktop of 800 x 600 the surfaces are cleared, the user is
    // told and the program ends.
    if (desk.Width() >= 1024 && desk.Height() >= 768) return true;
    layer.ClearSurfaces();
    // Released before the box, so that other threads do not wait for the lock until the user
    // answers. The destructor then finds nothing left to unlock.
    lock.Release();
    AfxMessageBox(ResourceString(2009), MB_ICONSTOP);
    ::PostQuitMessage(-1);
    return false;
}

// ---- leaving ----------------------------------------------------------------------

void CVistrelDlg::SaveSettings(bool withTextState) {
    // The screen mode has to be taken from the display before Save writes the settings. With
    // withTextState false, the stored text button state stays as it was.
    m_searchSetup.TakeScreenMode(m_display);
    if (withTextState && g_appVersion.m_bTextIn) {
        if (g_appVersion.m_b32ChannelEdition)
            m_searchSetup.TextInButton = m_toolPanel.m_btnText.GetCheck() != 0;
        else if (g_appVersion.m_bTextInButton)
            m_searchSetup.TextInButton = m_btnText.GetCheck() != 0;
    }
    // A failed write is reported, but callers get no result and carry on with leaving.
    if (!m_searchSetup.Save()) ReportProfileWriteFailure(m_hWnd, "The settings");
}

void CVistrelDlg::EndRemoteList() {
    if (!m_remoteListDlg.m_hWnd) return;
    m_bRemoteListWasShown = false;
    m_remoteListDlg.EndDialog(2);
}

void CVistrelDlg::OnPower() {
    // Tested here as well because the handler can be reached without a click on the button. A
    // button that was not created does not block.
    if (m_btnPower.m_hWnd && !m_btnPower.IsWindowEnabled()) return;
    if (g_pSearchCore && (g_pSearchCore->m_bQueryMode || g_pSearchCore->m_bClipCopy)) return;
    m_bActivated = false;
    // Keeps the playback mode for the case that the user answers No; -1 means that nothing was
    // playing.
    int previous = -1;
    if (Playing()) {
        previous = g_pSearchCore->GetPlaybackMode();
        SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, false);
        ::Sleep(100);
    }
    if (g_pSearchCore) g_pSearchCore->CancelLoading(true);

    bool tellGuard = false;
    HWND program = nullptr;
    // With layout 13 and no Corvel window, no program is searched for: the user is asked at once,
    // and a Yes is passed on to the guard.
    if (g_layoutId == 13 && !FindProgram("Corvel")) {
        tellGuard = true;
    } else if (!g_appVersion.m_bOem2001) {
        // The order decides: the first title found gets the foreground.
        for (const char* title : {"Wardel", "KVB", "TEZManager", "TEZMonitor"})
            if ((program = FindProgram(title))) break;
    }
    // With another program running, the power button does not quit. The window resets itself, if a
    // picture is open, and is minimized.
    if (program) {
        if (m_playback->m_bHasImage) {
            m_playback->m_bHasImage = false;
            SaveSettings(true);
            ClearDateList();
            ResetMode();
            if (m_searchSetup.AutoLoad) m_playback->m_nRequestKind = 1;
            SetPlaybackMode(g_pSearchCore, kPlaybackModeReset, 0, 0, false);
            if (m_display.OverlayInUse()) m_display.CaptureOverlay();
            EndRemoteList();
        } else if (m_searchSetup.AutoLoad) {
            m_playback->m_nRequestKind = 1;
        }
        ShowWindow(SW_SHOWMINNOACTIVE);
        ::SetForegroundWindow(program);
        return;
    }
    if (AfxMessageBox(ResourceString(2053), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        SaveSettings(true);
        // The guard is told only after a Yes, and it is looked up at this moment because it may
        // not be running.
        if (tellGuard)
            if (HWND guard = FindProgram("Wardel")) ::PostMessageA(guard, WM_RECORDER_GUARD_EXIT, 400, 515);
        ::PostQuitMessage(0);
    } else if (previous >= 0) {
        // The answer was No, so playback stopped above is started again in its earlier mode.
        SetPlaybackMode(g_pSearchCore, previous, 0, 0, false);
    }
}

// Resets like OnPower but asks nothing, and it also leaves full screen. The text button state is
// not saved on this way.
LRESULT CVistrelDlg::OnYieldToRecorder(WPARAM, LPARAM) {
    if (g_appVersion.m_bOem2001) return 0;
    if (m_bFullScreen) m_display.MultiView().SetFullScreen(false);
    if (Playing()) SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, false);
    EndRemoteList();
    ShowWindow(SW_SHOWMINNOACTIVE);
    SaveSettings(false);
    ClearDateList();
    ResetMode();
    if (m_searchSetup.AutoLoad) m_playback->m_nRequestKind = 1;
    SetPlaybackMode(g_pSearchCore, kPlaybackModeReset, 0, 0, false);
    return 0;
}

// Serves the m_bOem2001 edition alone: wParam 2 shows or minimizes the window by lParam, and 5
// stops, saves and quits without a question. The result is 0 in each case, so a sender cannot tell
// an ignored command from a done one.
LRESULT CVistrelDlg::OnHostCommand(WPARAM wParam, LPARAM lParam) {
    if (!g_appVersion.m_bOem2001) return 0;
    if (wParam == 2) {
        if (lParam == 1) {
            ShowWindow(SW_RESTORE);
            ::SetForegroundWindow(m_hWnd);
        } else {
            ShowWindow(SW_SHOWMINNOACTIVE);
        }
    } else if (wParam == 5) {
        if (Playing()) SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, false);
        SaveSettings(false);
        ::PostQuitMessage(0);
    }
    return 0;
}

// ---- drives -----------------------------------------------------------------------

LRESULT CVistrelDlg::OnDriveRemoved(WPARAM, LPARAM lParam) {
    // Only a letter names a drive; anything else is remembered as no drive.
    const char reported[2] = {static_cast<char>(lParam & 0xFF), '\0'};
    // Remembered even if the drive is not in use, since IsRemovedDrive compares later letters with
    // it.
    m_chRemovedDrive = DriveOfSetting(reported);
    char inUse = ' ';
    if (m_nSourceCmd == kCmdLocal) inUse = DriveOfSetting(m_searchSetup.LocalDrive.GetString());
    if (m_nSourceCmd == kCmdBackup) inUse = DriveOfSetting(m_searchSetup.BackupDrive.GetString());
    // The blank needs its own test: with no drive in use and no valid letter reported, both sides
    // would be blank and count as a match.
    if (inUse == ' ' || inUse != m_chRemovedDrive) return 0;
    CString text;
    text.Format(ResourceString(10019).GetString(), m_chRemovedDrive);
    if (Playing()) {
        // Stopped before the box opens, because the box waits for the user and playback would go
        // on reading the drive meanwhile.
        SetPlaybackMode(g_pSearchCore, searchcore::kModeStop, 0, 0, false);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        ResetMode();
    } else if (g_pSearchCore && g_pSearchCore->IsBusy()) {
        // While the core is busy the mode is not reset here; request 7 is left behind instead,
        // which OpenRequestedSource does not take.
        m_playback->m_nRequestKind = 7;
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    } else {
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        ResetMode();
    }
    return 0;
}

LRESULT CVistrelDlg::OnDriveRemovalReset(WPARAM, LPARAM) {
    m_chRemovedDrive = ' ';
    return 0;
}

bool CVistrelDlg::IsRemovedDrive(char letter) {
    if (letter == ' ') return false;
    // The letter is raised to upper case, so 'd' matches a stored 'D'. The cast to unsigned char
    // is needed because toupper is undefined for negative values.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) == m_chRemovedDrive;
}

LRESULT CVistrelDlg::OnResetOverlay(WPARAM, LPARAM) {
    if (m_display.OverlayInUse()) m_display.CaptureOverlay();
    return 0;
}

// ---- dragging ---------------------------------------------------------------------

bool CVistrelDlg::DragAllowed() const {
    if (g_appVersion.m_bOem2001) return true;
    // An overlay in use or a running Corvel window forbids dragging in this edition; the remaining
    // editions cannot be dragged at all.
    return g_appVersion.m_bOem1009or1023 && !m_display.OverlayInUse() && !FindProgram("Corvel");
}

void CVistrelDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    if (DragAllowed()) {
        // The capture keeps the mouse messages coming when the cursor leaves the window during the
        // drag.
        SetCapture();
        ClientToScreen(&point);
        CRect rect;
        GetWindowRect(&rect);
        // Stores the cursor's distance from the window's corner. Cursor at 500,300 and corner at
        // 400,250 give 100,50; when the cursor reaches 520,310, OnMouseMove puts the corner at
        // 420,260.
        m_ptDragStart = {point.x - rect.left, point.y - rect.top};
        m_bDragging = true;
    }
    CDialog::OnLButtonDown(nFlags, point);
}

void CVistrelDlg::OnMouseMove(UINT nFlags, CPoint point) {
    // The flags must equal MK_LBUTTON exactly, so the window stands still while Shift, Ctrl or
    // another button is also down.
    if (nFlags == MK_LBUTTON && m_bDragging) {
        CPoint cursor = point;
        ClientToScreen(&cursor);
        const CPoint to(cursor.x - m_ptDragStart.x, cursor.y - m_ptDragStart.y);
        if (g_appVersion.m_bOem2001) {
            SetWindowPos(&wndTop, to.x, to.y, 0, 0, SWP_NOSIZE);
            // The time table hangs directly below the window, whose height OnDisplayChange sets to
            // 501. Change both numbers together.
            if (m_timeTableDlg.m_hWnd) m_timeTableDlg.SetWindowPos(nullptr, to.x, to.y + 501, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        } else if (g_appVersion.m_bOem1009or1023 && !m_display.OverlayInUse()) {
            // SetWindowPos sends WM_MOVE before it returns, so OnMove sets the new picture
            // rectangles while this lock is held.
            LayerLock lock(m_display.Layer().GetLock());
            SetWindowPos(nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CVistrelDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    // Leaves out the Corvel test of DragAllowed, so a drag still ends properly if that program
    // started in the meantime.
    if (g_appVersion.m_bOem2001 || (g_appVersion.m_bOem1009or1023 && !m_display.OverlayInUse())) {
        m_bDragging = false;
        ReleaseCapture();
    }
    CDialog::OnLButtonUp(nFlags, point);
}

void CVistrelDlg::OnMove(int x, int y) {
    CDialog::OnMove(x, y);
    if (g_appVersion.m_bRemoconCover && m_remoconCover.m_hWnd && m_bDragging)
        m_remoconCover.SendMessage(WM_DISPLAYCHANGE, 0, 0);
    if (g_appVersion.m_bOem1009or1023 && m_bDragging) {
        // The layout gives client coordinates. They are turned into screen coordinates on each
        // move, because the layer's rectangles do not follow the window by themselves.
        CRect main(g_layoutMetrics[135], g_layoutMetrics[136], g_layoutMetrics[137], g_layoutMetrics[138]);
        CRect sub(g_layoutMetrics[139], g_layoutMetrics[140], g_layoutMetrics[141], g_layoutMetrics[142]);
        ClientToScreen(&main);
        ClientToScreen(&sub);
        m_display.Layer().SetRects(main, sub);
        // Paints the invalid parts at once, so that Present comes after them and not before.
        UpdateWindow();
        m_display.Layer().Present();
    }
}
