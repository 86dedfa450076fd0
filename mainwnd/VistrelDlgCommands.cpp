// View, image-filter, text and panel commands: the skin buttons of the video
// view turned into requests to the display manager, the panel switches, the
// play-mode changes the play panels report and the text-in window.
#include "mainwnd/VistrelDlg.h"

#include "program_base/AppVersion.h"
#include "program_base/RecordIni.h"
#include "playback/TextInStep.h"
#include "mainwnd/VistrelDlgRules.h"
#include "searchcore/ISearchCore.h"

namespace {
// Filter kinds of the display manager.
constexpr int kInterpolate = 1, kBlur = 2, kSharp = 3, kEqualize = 4, kStretch = 5;

}  // namespace

// Zoom and brightness buttons repeat while held and send once more on
// release with their count back at 0: only the held sends act.
void CVistrelDlg::OnZoomIn() {
    if (m_btnZoomIn.m_nRepeatCount > 0) m_display.ZoomStep(true);
}
void CVistrelDlg::OnZoomOut() {
    if (m_btnZoomOut.m_nRepeatCount > 0) m_display.ZoomStep(false);
}
void CVistrelDlg::OnBright() {
    if (m_btnBright.m_nRepeatCount > 0) m_display.BrightnessStep(true);
}
void CVistrelDlg::OnDark() {
    if (m_btnDark.m_nRepeatCount > 0) m_display.BrightnessStep(false);
}
// Sets the level outright instead of stepping it, so it needs no repeat count.
void CVistrelDlg::OnDefaultBright() { m_display.SetBrightness(0); }

void CVistrelDlg::OnInterpolate() { m_display.ApplyFilter(kInterpolate); }
void CVistrelDlg::OnBlur() { m_display.ApplyFilter(kBlur); }
void CVistrelDlg::OnSharp() { m_display.ApplyFilter(kSharp); }
void CVistrelDlg::OnEqualize() { m_display.ApplyFilter(kEqualize); }
void CVistrelDlg::OnStretch() { m_display.ApplyFilter(kStretch); }
void CVistrelDlg::OnUndo() { m_display.Undo(); }
void CVistrelDlg::OnRevert() { m_display.RestoreOriginal(true); }

void CVistrelDlg::OnOsd() {
    if (!g_appVersion.m_bOem2001) return;
    // The next mask is worked out from the one the display holds now, so no copy is kept here and
    // repeated presses step onwards from the display's state.
    m_display.SetOsdOptions(NextOsdMask(m_display.OsdOptions()));
    if (m_display.OverlayInUse()) m_display.MultiView().InvalidateTiles();
}

void CVistrelDlg::OnPanoramic() {
    CMultiView& view = m_display.MultiView();
    // The button has already changed its own state by the time the command arrives, so refusing
    // the switch means putting it back up here and below.
    if (view.m_nScreenMode == 0) {
        m_btnPanoramic.SetState(CORNO_Button::kUp);
        return;
    }
    int camera = m_display.CurrentCamera();
    // Without a current camera the switch is accepted only with a custom map; the camera selected
    // in the time table then stands in for it.
    if (camera == -1) {
        if (!view.m_bCustomMap) {
            m_btnPanoramic.SetState(CORNO_Button::kUp);
            return;
        }
        camera = m_timeTable.GetSelectedCamera();
    }
    m_bPanoramic = m_btnPanoramic.GetCheck() != 0;
    m_display.SetSequenceMode(m_bPanoramic);
    EnableViewButtons(true);
    // The display is asked again here and below because the local camera may by now hold the time
    // table's selection, which no longer tells whether a single camera is current.
    if (m_display.CurrentCamera() == -1) m_display.ShowCameraPage(camera);
    m_timeTable.SetCurSel(camera);
    UpdateVisibleCameras();
    if (m_display.CurrentCamera() == -1) m_timeTable.PlayFromCursor(11);
}

// Exactly one of the play, tool and panoramic panels is shown, and its mode
// button is the one that stays down.
static void ShowPanel(CVistrelDlg& dlg, int shown) {
    // The two arrays run in parallel, and the callers' numbers index both: 0 play, 1 tool, 2
    // panoramic. Changing the order means changing the callers.
    CORNO_Button* buttons[3] = {&dlg.m_btnPlayMode, &dlg.m_btnToolMode, &dlg.m_btnPanoramicMode};
    CWnd* panels[3] = {&dlg.m_playPanel, &dlg.m_toolPanel, &dlg.m_panoramicPanel};
    for (int i = 0; i < 3; ++i) {
        if (i != shown) buttons[i]->SetState(CORNO_Button::kUp);
        // A panel whose window was not created is passed over.
        if (panels[i]->m_hWnd) panels[i]->ShowWindow(i == shown ? SW_SHOW : SW_HIDE);
    }
}

void CVistrelDlg::OnPlayMode() {
    // The panel takes over the core's present mode before it comes into view; while it is
    // disabled, or without a core, it is shown in the state it last had.
    if (m_playPanel.m_hWnd && m_playPanel.IsWindowEnabled() && g_pSearchCore)
        m_playPanel.SetPlayState(g_pSearchCore->GetPlaybackMode(), false);
    ShowPanel(*this, 0);
}
void CVistrelDlg::OnToolMode() { ShowPanel(*this, 1); }
void CVistrelDlg::OnPanoramicMode() {
    if (m_panoramicPanel.m_hWnd && m_panoramicPanel.IsWindowEnabled() && g_pSearchCore)
        m_panoramicPanel.SetPlayState(g_pSearchCore->GetPlaybackMode(), false);
    ShowPanel(*this, 2);
}

void CVistrelDlg::OnSelector() {
    // Button down means bookmarks, up means the calendar. The outgoing window is hidden before the
    // other is shown, so the two are not visible together.
    const bool bookmarks = m_btnSelector.GetCheck() != 0;
    if (bookmarks) {
        if (m_calendar.m_hWnd) m_calendar.ShowWindow(SW_HIDE);
        if (m_bookmark.m_hWnd) m_bookmark.ShowWindow(SW_SHOW);
    } else {
        if (m_bookmark.m_hWnd) m_bookmark.ShowWindow(SW_HIDE);
        if (m_calendar.m_hWnd) m_calendar.ShowWindow(SW_SHOW);
        m_btnSelector.SetState(CORNO_Button::kUp);
    }
}

LRESULT CVistrelDlg::OnSelectorButton(WPARAM wParam, LPARAM) {
    // The button is set first because OnSelector reads the choice from it; a wParam of 0 asks for
    // the bookmarks, any other value for the calendar.
    m_btnSelector.SetState(wParam == 0 ? CORNO_Button::kDown : CORNO_Button::kUp);
    OnSelector();
    return 1;
}

LRESULT CVistrelDlg::OnViewCommand(WPARAM wParam, LPARAM) {
    // The camera to place into the custom tile map; a second request while
    // one waits cancels it, as does a camera outside the program's tables.
    CMultiView& view = m_display.MultiView();
    // The value is checked at full width before it is narrowed to int. In a 64-bit build
    // 0x100000005 would otherwise shrink to 5 and pass as a camera.
    const auto camera = static_cast<long long>(static_cast<INT_PTR>(wParam));
    // With -1 waiting, a request for slot 5 stores 5; a following request for 7 stores -1, not 7,
    // and a third is needed to place 7.
    view.m_nPlaceCamera = (view.m_nPlaceCamera >= 0 || !IsCameraSlot(camera)) ? -1 : static_cast<int>(camera);
    return 1;
}

LRESULT CVistrelDlg::OnShowFloatingPlayPanel(WPARAM, LPARAM) {
    if (m_floatingPlayPanel.m_hWnd && !m_floatingPlayPanel.IsWindowVisible()) m_floatingPlayPanel.ShowWindow(SW_SHOW);
    return 0;
}

void CVistrelDlg::OnText() {
    const bool on = TextSwitchOn();
    const bool overlay = m_searchSetup.TextInOverlay;
    CTextInFloatingDlg& window = m_textInDlg;
    if (on) {
        // An empty window would only stand over the source buttons.
        if (!overlay && window.m_hWnd && !window.IsWindowVisible() && !window.IsEmpty()) window.ShowWindow(SW_SHOW);
    } else {
        if (!overlay && window.m_hWnd && window.IsWindowVisible()) window.ShowWindow(SW_HIDE);
    }
    // The tile view is told of the switch whichever way the text is shown; only the floating
    // window depends on the overlay setting.
    m_display.MultiView().SetTextInOverlay(on);
    NotifyHostTextWindow(on);
}

LRESULT CVistrelDlg::OnTextOverlay(WPARAM, LPARAM) {
    if (!g_appVersion.m_bTextIn) return 0;
    if (g_appVersion.m_bTextInButton && !g_appVersion.m_b32ChannelEdition) m_btnText.SetState(CORNO_Button::kUp);
    // This notice can only switch the overlay off; wParam is not looked at.
    m_display.MultiView().SetTextInOverlay(false);
    return 0;
}

LRESULT CVistrelDlg::OnTextInDisplay(WPARAM wParam, LPARAM) {
    if (!m_playback->m_bImageShown) {
        if (m_textInDlg.m_hWnd && m_textInDlg.IsWindowVisible()) m_textInDlg.ShowWindow(SW_HIDE);
        return 0;
    }
    if (!g_appVersion.m_bTextIn) return 0;
    // Done before the tests below, so the tiles are refreshed even when the floating window is not
    // in use.
    if (wParam == 1) m_display.MultiView().UpdateTextIn();
    // The floating window is filled only in screen mode 0, with the overlay setting off and the
    // text switch on.
    if (m_display.MultiView().m_nScreenMode != 0 || m_searchSetup.TextInOverlay || !TextSwitchOn()) return 0;
    const searchcore::OSDData* record =
        g_pSearchCore ? g_pSearchCore->GetOSDData(static_cast<int>(g_pSearchCore->m_nCurrentCamera), false) : nullptr;
    // Without a record the old text is removed, so it does not stay beside a picture it does not
    // belong to.
    if (!record) {
        m_textInDlg.ClearText();
        return 0;
    }
    // The window is emptied and filled again on every request, also when it
    // shows that transaction already.
    m_textIn.ShowReadyAgain(record->cameraIndex(), record->time);
    return 0;
}

void CVistrelDlg::ShowTextIn() {
    if (m_textInDlg.m_hWnd && !m_textInDlg.IsWindowVisible()) m_textInDlg.ShowWindow(SW_SHOW);
}

void CVistrelDlg::ClearTextIn() { m_textInDlg.ClearText(); }

void CVistrelDlg::AddTextInLine(const char* line) { m_textInDlg.AddLine(line); }

// Brings the controls in line with a new play mode. Modes 2, 6 and 8 enable them, all others
// disable them; modes 0, 1, 3 and 4 also affect the time table's camera choice.
LRESULT CVistrelDlg::OnPlayModeChanged(WPARAM wParam, LPARAM) {
    const int mode = static_cast<int>(static_cast<INT_PTR>(wParam));
    UpdateVisibleCameras();
    const bool winding = mode == 0 || mode == 1 || mode == 3 || mode == 4;
    if (m_searchSetup.MoveChannel && winding) m_timeTable.ClearSoloCamera();
    if (!g_appVersion.m_bRgbMode && !m_bFullScreen && m_display.OverlayInUse() && g_pSearchCore) {
        // The core's mode at this moment decides, not the one the message carried.
        const int now = g_pSearchCore->GetPlaybackMode();
        if (now == 4 || now == 0) m_display.RefreshSingleView();
    }
    bool setup = true;
    // Only when one of these windows exists does the registry have a say over the setup button. A
    // missing key, a missing value or one that is not a DWORD leaves it allowed; only a stored
    // DWORD of 0 forbids it.
    if (::FindWindowA(nullptr, "Wardel") || ::FindWindowA(nullptr, "TEZManager") ||
        ::FindWindowA(nullptr, "TEZMonitor")) {
        DWORD value = 1, size = sizeof value, type = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            // A failed or wrongly typed read may have written into value, so it is put back to 1.
            if (RegQueryValueExA(key, "SetupVistrel", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                    ERROR_SUCCESS ||
                type != REG_DWORD)
                value = 1;
            RegCloseKey(key);
        }
        setup = value != 0;
    }
    const bool enable = mode == 2 || mode == 6 || mode == 8;
    // In mode 2 with no image shown only the calendar, the source buttons and setup are dealt
    // with; the early return leaves the view, filter and export buttons as they were.
    if (mode == 2 && !m_playback->m_bImageShown) {
        if (m_calendar.m_hWnd) m_calendar.EnableWindow(TRUE);
        EnableSourceButtons(true);
        if (m_btnSetup.m_hWnd) m_btnSetup.EnableWindow(setup);
        return 1;
    }
    if (winding) m_timeTable.RememberCardCamera();
    if (!g_appVersion.m_b32ChannelEdition && !g_appVersion.m_bPellu32Edition && mode == 2 &&
        m_display.MultiView().m_nScreenMode == 0)
        m_display.RedrawCurrent();
    EnableViewButtons(enable);
    if (m_bookmark.m_hWnd && g_appVersion.m_bBookmarks) m_bookmark.EnableWindow(enable);
    if (m_calendar.m_hWnd) m_calendar.EnableWindow(enable);
    // Setup needs both conditions: mode 6 with setup false enables the other controls but leaves
    // this button disabled.
    if (m_btnSetup.m_hWnd) m_btnSetup.EnableWindow(enable && setup);
    EnableSourceButtons(enable);
    EnableFilterButtons(enable);
    EnableExportButtons(enable);
    if (m_btnGoto.m_hWnd) m_btnGoto.EnableWindow(enable);
    return 1;
}

void CVistrelDlg::ReloadSource() {
    ISearchCore* core = g_pSearchCore;
    if (core) {
        core->SetLoadDrive(m_searchSetup.LocalDrive.GetString(), m_searchSetup.BackupDrive.GetString());
        int port = g_appVersion.m_bSearchPort10019 ? 10019 : 9763;
        core->m_bPortKind = g_appVersion.m_bSearchPort10019 ? 1 : 0;
        // A positive number from the ini file replaces the built-in port: without the port flag, 0
        // keeps 9763 while 8000 gives 8000. The port kind set above follows the flag alone.
        const int configured =
            static_cast<int>(GetRecordIniInt("Port", "Search", 0, "C:\\record.ini", "\\record.ini"));
        if (configured > 0) port = configured;
        if (m_searchSetup.UseLAN)
            core->SetNetwork(true, m_searchSetup.IPAddress[0].GetString(), port, 0, 0);
        else
            core->SetNetwork(false, m_searchSetup.PhoneNumber[0].GetString(), port, m_searchSetup.HostOS, 0);
    }
    m_display.SetOsdOptions(m_searchSetup.OSDMode);

    CMultiView& view = m_display.MultiView();
    // Read before SetCustomCameraMap, as the comparison below needs the old setting.
    const bool wasCustom = view.m_bCustomMap;
    const bool custom = m_searchSetup.MoveChannel != 0;
    m_display.SetCustomCameraMap(custom);
    m_timeTable.ClearSoloCamera();
    // The layout is rebuilt only when the custom map was switched on or off. Panoramic mode is
    // ended along with it, on the button, in the flag and in the display, so that the three agree.
    if (wasCustom != custom) {
        if (m_hWnd) OnPaint();
        SetScreenLayout(view.m_nScreenMode, SelectedCamera(), false);
        if (!custom) UpdateAudio();
        CORNO_Button& panoramic =
            g_appVersion.m_b32ChannelEdition ? m_panoramicPanel.m_btnPanoramic : m_btnPanoramic;
        panoramic.SetState(CORNO_Button::kUp);
        m_bPanoramic = false;
        m_display.SetSequenceMode(false);
        if (core && core->isTamsaCard()) m_display.ShowCameraPage(SelectedCamera());
    }
    if (g_appVersion.m_bTextIn) {
        view.m_bTextInOverlaySetting = m_searchSetup.TextInOverlay;
        if (m_searchSetup.TextInOverlay && m_textInDlg.m_hWnd) m_textInDlg.ShowWindow(SW_HIDE);
    }
    view.m_bShowField = m_searchSetup.ShowField;
    view.SetPlayAllFrame(m_searchSetup.PlayAllFrame);  // the core is told too
    m_bAudioEnabled = m_searchSetup.AudioPlay != 0;
    UpdateAudio();
}
