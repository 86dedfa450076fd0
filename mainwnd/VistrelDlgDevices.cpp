// Outside programs and devices: the maker's network client found through the
// App Paths keys, and the POS command that depends on it.
#include "mainwnd/VistrelDlg.h"

#include "program_base/AppVersion.h"
#include "searchcore/IRegistry.h"

#include <vector>

namespace {
// The default value of an App Paths key reads as text into `room` bytes.
bool AppPathRegistered(const char* program, int room) {
    CString key = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    key += program;
    IRegistry registry(0, true);
    bool found = false;
    if (registry.Open(HKEY_LOCAL_MACHINE, key.GetString(), false)) {
        std::vector<char> text(static_cast<size_t>(room), '\0');
        found = registry.Query("", text.data(), room);
    }
    registry.Close();
    return found;
}
}  // namespace

int CVistrelDlg::FindNetworkClient() {
    m_nNetworkClientKind = 0;
    if (AppPathRegistered("MXQ.exe", 140)) m_nNetworkClientKind = 1;
    if (AppPathRegistered("MXQNetCli.exe", 150)) m_nNetworkClientKind = 2;
    return m_nNetworkClientKind;
}

void CVistrelDlg::OnPos() {
    if (g_appVersion.m_bOem1013) {
        NotifyHostOpenClient();
        return;
    }
    if (!g_appVersion.m_bTextIn) return;
    if (m_nNetworkClientKind > 0) {
        AfxMessageBox("WPK related OCX is not installed properly.", MB_OK);
        return;
    }
    if (!m_reportDlg.m_hWnd) return;
    // Placed before it is shown: shown first, the report would stand at the
    // screen's corner until centred, where a look at the screen or a click
    // could meet it.
    m_reportDlg.CenterWindow();
    m_reportDlg.SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}
