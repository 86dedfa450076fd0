// The host program protocol: a controlling program in another process
// registers its window, asks for go-tos and cameras and commands the window;
// the main window keeps it told what it plays and shows. Everything to the
// host is posted and nothing waits for it.
#include "mainwnd/VistrelDlg.h"

#include "ITime.h"
#include "program_base/AppVersion.h"
#include "searchcore/ISearchCore.h"
#include "mainwnd/VistrelDlgRules.h"
#include "win32/winsock.h"

namespace {
constexpr int kRequestExplicitTime = 4;

// The open source is a remote recorder.
bool RemoteSource() { return g_pSearchCore && g_pSearchCore->m_nSourceType == g_pSearchCore->m_nRemoteType; }

int CoreCamera() { return g_pSearchCore ? static_cast<int>(g_pSearchCore->m_nCurrentCamera) : -1; }
}  // namespace

LRESULT CVistrelDlg::OnHostRegister(WPARAM wParam, LPARAM lParam) {
    m_hHostWnd = reinterpret_cast<HWND>(wParam);
    m_bHostTextWindow = lParam != 0;
    ::PostMessageA(m_hHostWnd, WM_HOST_REGISTERED, 0, 0);
    if (RemoteSource() && m_bHostRemote) NotifyHostRecorderAddress(true);
    // The text window follows the host's view of it.
    bool up, down;
    if (g_appVersion.m_b32ChannelEdition) {
        const bool toolDown = m_toolPanel.m_btnText.GetCheck() != 0, mainDown = m_btnText.GetCheck() != 0;
        up = !toolDown || !mainDown;
        down = toolDown || mainDown;
    } else {
        down = m_btnText.GetCheck() != 0;
        up = !down;
    }
    if ((lParam != 0 && up) || (lParam == 0 && down)) OnText();
    NotifyHostDateFormat();
    return 1;
}

LRESULT CVistrelDlg::OnHostGotoTime(WPARAM wParam, LPARAM lParam) {
    // The camera indexes the program's camera tables: one outside them is
    // not gone to.
    const long long camera = static_cast<long long>(wParam) - 1;
    if (!IsCameraSlot(camera)) return 1;
    m_playback->m_nGotoCamera = static_cast<int>(camera);
    m_playback->m_gotoTime = IDateTime(static_cast<__time32_t>(lParam));
    PostMessage(WM_GOTO_POSITION, kRequestExplicitTime, static_cast<LPARAM>(static_cast<LONG>(lParam)));
    return 1;
}

LRESULT CVistrelDlg::OnHostSelectCamera(WPARAM wParam, LPARAM) {
    const long long camera = static_cast<long long>(wParam) - 1;
    bool done = false;
    if (IsCameraSlot(camera) && !(g_pSearchCore && g_pSearchCore->IsPlaying()) &&
        camera != m_display.CurrentCamera()) {
        SelectCamera(static_cast<int>(camera));
        UpdateAudio();
        m_timeTable.PlayFromCursor(10);
        done = true;
    }
    if (m_hHostWnd) ::PostMessageA(m_hHostWnd, WM_HOST_CAMERA, wParam, done ? 1 : 0);
    return 1;
}

LRESULT CVistrelDlg::OnIgnoreMessage(WPARAM, LPARAM) { return 1; }
LRESULT CVistrelDlg::OnIgnoreMessage23(WPARAM, LPARAM) { return 0; }

void CVistrelDlg::NotifyHostPlayState(int state, unsigned value) {
    if (!m_hHostWnd) return;
    m_nHostPlayState = state;
    ::PostMessageA(m_hHostWnd, WM_HOST_PLAY_STATE, static_cast<WPARAM>(CoreCamera()), static_cast<LPARAM>(value));
}

void CVistrelDlg::NotifyHostImage(int camera, int time, bool withTime) {
    if (!m_hHostWnd) return;
    // A picture time is told once, but every time while a go-to or a
    // camera request plays.
    if (static_cast<uint32_t>(time) == m_nHostImageTime && m_nHostPlayState != 10 && m_nHostPlayState != 12) return;
    ::PostMessageA(m_hHostWnd, WM_HOST_IMAGE, static_cast<WPARAM>(camera + 1), withTime ? time : 0);
    if (withTime) m_nHostImageTime = static_cast<uint32_t>(time);
}

void CVistrelDlg::NotifyHostRecorderAddress(bool remote) {
    if (m_hHostWnd && (RemoteSource() || m_bHostRemote))
        ::PostMessageA(m_hHostWnd, WM_HOST_ADDRESS, static_cast<WPARAM>(inet_addr(m_szRemoteAddress.GetString())),
                       remote ? 1 : 0);
    m_bHostRemote = remote;
}

void CVistrelDlg::NotifyHostTextWindow(bool shown) {
    if (m_hHostWnd) ::PostMessageA(m_hHostWnd, WM_HOST_TEXT_WINDOW, shown ? 1 : 0, 0);
}

void CVistrelDlg::NotifyHostOpenClient() {
    if (m_hHostWnd) ::PostMessageA(m_hHostWnd, WM_HOST_OPEN_CLIENT, 1, 0);
}

void CVistrelDlg::NotifyHostDateFormat() { NotifyHostDateFormat(ITime::GetTimeFormat(), ITime::GetDateFormat()); }

void CVistrelDlg::NotifyHostDateFormat(int timeFormat, int dateFormat) {
    if (m_hHostWnd) ::PostMessageA(m_hHostWnd, WM_HOST_DATE_FORMAT, static_cast<WPARAM>(GetHostFormatCode(timeFormat, dateFormat)), 0);
}
