/*
 * Runs the tabbed settings dialog and its pages. LoadPages copies a CSearchSetup into page fields,
 * and opening the dialog creates the pages, whose controls are filled from those fields. On OK,
 * each of the general and network pages gathers its controls back into its fields, the network
 * addresses are checked, and the dialog closes only if they pass. The caller's settings change
 * only through StorePages, so a cancelled dialog leaves them alone as long as that is not called.
 */
#include "mainwnd/SetupDlg.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "CORNO_Keyboard.h"
#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Globals.h"
#include "program_base/Layout.h"
#include "display/DirectSound.h"
#include "display/SoundDevice.h"
#include "export/ExportLogDlg.h"
#include "export/SectionDeleteDlg.h"
#include "mainwnd/VistrelDlg.h"
#include "program_base/devices.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/IRegistry.h"

// Kept between clicks so that OnAddPrinter can bring a window that is still open to the front
// instead of starting a second one.
HWND g_hAddPrinterWindow = nullptr;

namespace {

// The shell is recognised by its exact window title. The answer decides on section deletion, the
// log export button and whether the LAN check box can be changed.
bool ShellRuns() { return FindWindowA(nullptr, "Corvel") != nullptr; }

// Sections are deleted only from the recorder's own store while its shell
// runs, and once that store has delivered a picture.
bool SectionDeletionOffered() {
    if (!g_appVersion.m_bSectionDeletion || !ShellRuns()) return false;
    // The cast gives null if the main window is missing or of another type, and deletion is then
    // not offered.
    const auto* main = dynamic_cast<CVistrelDlg*>(AfxGetMainWnd());
    return main && main->m_playback->m_bPictureShown && g_pSearchCore &&
           g_pSearchCore->m_nSourceType == g_pSearchCore->m_nLocalType;
}

void ShowControl(CWnd* page, int id, bool show) {
    // An id the page does not have is skipped, so callers need not check which controls exist.
    if (CWnd* c = page->GetDlgItem(id)) c->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void EnableControl(CWnd* page, int id, bool enable) {
    if (CWnd* c = page->GetDlgItem(id)) c->EnableWindow(enable);
}

void SetTextFromString(CWnd* page, int id, UINT stringId) {
    CString text;
    // If the string cannot be loaded, the control keeps the text of its template.
    if (text.LoadString(stringId)) page->SetDlgItemText(id, text);
}

// Shortens a group box by `pixels` at the bottom.
void ShortenGroup(CWnd* page, int id, int pixels) {
    CWnd* c = page->GetDlgItem(id);
    if (!c) return;
    CRect r;
    c->GetWindowRect(&r);
    page->ScreenToClient(&r);
    // The zero position is ignored because of SWP_NOMOVE; only the height changes. Each call takes
    // the pixels off the present height, so repeated calls add up.
    c->SetWindowPos(nullptr, 0, 0, r.Width(), r.Height() - pixels, SWP_NOMOVE | SWP_NOZORDER);
}

CString CutTo(const CString& text, int characters) {
    return text.GetLength() > characters ? text.Left(characters) : text;
}

HICON ResourceIcon(UINT id, int cx, int cy) {
    return static_cast<HICON>(LoadImageA(g_hResourceLibrary, MAKEINTRESOURCEA(id), IMAGE_ICON, cx, cy, 0));
}

}  // namespace

// ---- general page -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGeneralPage, CDialog)
ON_BN_CLICKED(2510, OnDefaults)
ON_BN_CLICKED(2511, OnAddPrinter)
ON_BN_CLICKED(2513, OnVolume)
ON_BN_CLICKED(2517, OnBrowseBurner)
ON_BN_CLICKED(7075, OnDeleteSection)
ON_BN_CLICKED(4556, OnExportLog)
END_MESSAGE_MAP()

CGeneralPage::CGeneralPage() : CDialog(IDD, nullptr) {}
CGeneralPage::~CGeneralPage() = default;

void CGeneralPage::LoadSettings(const CSearchSetup& s) {
    m_nAutoLoad = s.AutoLoad;
    m_nAudioPlay = s.AudioPlay;
    // OSDMode packs several check boxes into one number: 41 is 32 + 8 + 1, so bits 0, 3 and 5 are
    // ticked and bit 4 is not.
    m_nOsdBit0 = (s.OSDMode & 1) ? 1 : 0;
    m_nOsdBit3 = (s.OSDMode & 8) ? 1 : 0;
    m_nOsdBit4 = (s.OSDMode & 16) ? 1 : 0;
    m_nOsdBit5 = (s.OSDMode & 32) ? 1 : 0;
    m_nMoveChannel = s.MoveChannel;
    m_strLocalDrive = s.LocalDrive;
    m_strBackupDrive = s.BackupDrive;
    m_strBurnerPath = s.BurnerPath;
    m_nTextInOverlay = s.TextInOverlay ? 1 : 0;
    m_nShowField = s.ShowField ? 1 : 0;
    // The check box has the opposite sense of the setting: ticked means that not all frames are
    // played. StoreSettings turns it round again.
    m_nNotAllFrames = s.PlayAllFrame ? 0 : 1;
}

void CGeneralPage::StoreSettings(CSearchSetup& s) const {
    s.AutoLoad = m_nAutoLoad;
    s.AudioPlay = m_nAudioPlay;
    // The number is rebuilt from the four fields alone, so ticks for bits 0, 3 and 5 give 1 + 8 +
    // 32 = 41.
    s.OSDMode = (m_nOsdBit0 ? 1 : 0) + (m_nOsdBit3 ? 8 : 0) + (m_nOsdBit4 ? 16 : 0) + (m_nOsdBit5 ? 32 : 0);
    s.MoveChannel = m_nMoveChannel;
    s.LocalDrive = m_strLocalDrive;
    s.BackupDrive = m_strBackupDrive;
    // Where the edition has no restore drive of its own, restoring follows the backup drive.
    if (!g_appVersion.m_bSeparateRestoreDrive) s.RestoreDrive = m_strBackupDrive;
    s.BurnerPath = m_strBurnerPath;
    s.TextInOverlay = m_nTextInOverlay != 0;
    s.ShowField = m_nShowField != 0;
    s.PlayAllFrame = m_nNotAllFrames == 0;
}

void CGeneralPage::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The combos are only attached here. Their selection is moved by SelectDrives and Apply, and
    // the burner path in 2516 is likewise handled outside this exchange.
    DDX_Control(pDX, 2501, m_localDriveCombo);
    DDX_Control(pDX, 2503, m_backupDriveCombo);
    DDX_Check(pDX, 2509, m_nAutoLoad);
    DDX_Check(pDX, 2512, m_nAudioPlay);
    DDX_Check(pDX, 2505, m_nOsdBit0);
    DDX_Check(pDX, 2508, m_nOsdBit3);
    DDX_Check(pDX, 2514, m_nOsdBit4);
    DDX_Check(pDX, 10046, m_nMoveChannel);
    DDX_Check(pDX, 2518, m_nTextInOverlay);
    DDX_Check(pDX, 2519, m_nShowField);
    DDX_Check(pDX, 2520, m_nNotAllFrames);
    DDX_Check(pDX, 2521, m_nOsdBit5);
}

void CGeneralPage::SelectDrives() {
    struct Pair {
        CDriveComboBox* combo;
        const CString* drive;
    } pairs[] = {{&m_localDriveCombo, &m_strLocalDrive}, {&m_backupDriveCombo, &m_strBackupDrive}};
    for (const Pair& p : pairs) {
        // The selection is cleared first, so an empty setting or a drive that is no longer present
        // shows as no choice rather than as the previous one.
        p.combo->SetCurSel(-1);
        if (p.drive->IsEmpty()) continue;
        const char wanted = (*p.drive)[0];
        for (int i = 0; i < p.combo->GetCount(); ++i) {
            const CString root = p.combo->GetDriveRoot(i);
            // Only the listed root is put in upper case, so the stored letter must already be
            // upper case: a root of "d:\" matches a stored "D". Apply stores letters in that form.
            if (!root.IsEmpty() && std::toupper(static_cast<unsigned char>(root[0])) == wanted) {
                p.combo->SetCurSel(i);
                break;
            }
        }
    }
}

BOOL CGeneralPage::OnInitDialog() {
    // The base call moves the fields into the controls, so LoadSettings must have run before the
    // page is created.
    CDialog::OnInitDialog();
    if (g_languageId == 4) {
        m_font.CreatePointFont(85, "Arial");
        if (CWnd* box = GetDlgItem(2520)) box->SetFont(&m_font);
    }
    static const struct {
        int control;
        UINT text;
    } texts[] = {{2500, 2552}, {2502, 2553}, {2504, 2554}, {2505, 2555}, {2508, 2558}, {2514, 2564},
                 {2521, 2569}, {2509, 2559}, {2510, 2560}, {2511, 2561}, {2512, 2562}, {2515, 2565},
                 {2518, 2566}, {2519, 2567}, {2520, 2568}, {10046, 10047}};
    for (const auto& t : texts) SetTextFromString(this, t.control, t.text);

    if (IsCaptureCardPresent() && g_layoutId != 13) ShowControl(this, 2520, false);
    if (g_appVersion.m_bPcRecorder || !g_appVersion.m_bVideoAnalytics) ShowControl(this, 2521, false);

    // The lists must be filled before SelectDrives, which looks for the stored letters among their
    // entries.
    m_localDriveCombo.FillDrives();
    m_backupDriveCombo.FillDrives();
    SelectDrives();

    if (HICON icon = ResourceIcon(1008, 16, 16)) SendDlgItemMessage(2513, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));

    if (g_appVersion.m_bAudio) {
        // Sound is offered only when the audio player has a device to play on.
        const bool sound = IsSoundDeviceAvailable(g_directSound.GetDevice());
        EnableControl(this, 2512, sound);
        EnableControl(this, 2513, sound);
    } else {
        ShowControl(this, 2512, false);
        ShowControl(this, 2513, false);
    }

    // The check box for OSD bit 4 is hidden in every edition, but the data exchange still carries
    // its state, so a stored bit survives OK. The group box loses the 20 pixels of its row.
    ShowControl(this, 2514, false);
    ShortenGroup(this, 2504, 20);
    SetDlgItemText(2516, m_strBurnerPath);

    if (g_appVersion.m_bTezPlayback) EnableControl(this, 2501, false);
    if (g_appVersion.m_bOem1001or1002) {
        // One edition of this pair cannot change the local drive and loses the bit 3 box, which
        // shortens the group to 40 pixels less in all. The other cannot change the backup drive.
        if (g_appVersion.m_bOem1002) {
            EnableControl(this, 2501, false);
            ShowControl(this, 2508, false);
            ShortenGroup(this, 2504, 20);
        } else {
            EnableControl(this, 2503, false);
        }
    }
    if (!g_appVersion.m_bGeneralExtras)
        for (int id : {2515, 2516, 2517}) ShowControl(this, id, false);
    if (!g_appVersion.m_bTextIn) ShowControl(this, 2518, false);
    ShowControl(this, 4556, g_layoutId == 13 && ShellRuns());
    ShowControl(this, 7075, SectionDeletionOffered());
    return TRUE;
}

// Takes the controls back into the fields and must run before StoreSettings, which reads the
// fields only.
void CGeneralPage::Apply() {
    UpdateData(TRUE);
    struct Pair {
        CDriveComboBox* combo;
        CString* drive;
    } pairs[] = {{&m_localDriveCombo, &m_strLocalDrive}, {&m_backupDriveCombo, &m_strBackupDrive}};
    for (const Pair& p : pairs) {
        const int sel = p.combo->GetCurSel();
        // With nothing selected the stored drive is kept, so a drive that is absent at the moment
        // is not lost by pressing OK.
        if (sel < 0) continue;
        const CString root = p.combo->GetDriveRoot(sel);
        if (root.IsEmpty()) continue;
        // The setting becomes one upper-case letter without a colon, the form that SelectDrives
        // compares with and that OnLocal requires.
        const char letter[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))), '\0'};
        *p.drive = letter;
    }
    GetDlgItemText(2516, m_strBurnerPath);
}

void CGeneralPage::OnOK() {
    // The default handler would end only this child page. Passing the command to the parent lets
    // CSetupDlg::OnOK apply and check the pages together.
    if (CWnd* dialog = GetParent()) dialog->SendMessage(WM_COMMAND, IDOK, 0);
}

void CGeneralPage::OnCancel() {
    // Passed on for the same reason: cancelling has to close the whole dialog, not just the page.
    if (CWnd* dialog = GetParent()) dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

void CGeneralPage::OnDefaults() {
    // A newly constructed CSearchSetup supplies the values. They go to the page only; the caller's
    // settings stay as they are until StoreSettings runs.
    CSearchSetup defaults;
    LoadSettings(defaults);
    SelectDrives();
    UpdateData(FALSE);
}

void CGeneralPage::OnAddPrinter() {
    if (g_hAddPrinterWindow && IsWindow(g_hAddPrinterWindow)) {
        ActivateWindow(g_hAddPrinterWindow);
        return;
    }
    // For a platform value other than 1 or 2 the command stays null and nothing is started.
    const char* command = nullptr;
    if (g_appVersion.m_nPlatform == 1) command = "rundll32.exe sysdm.cpl,InstallDevice_Rundll printer";
    if (g_appVersion.m_nPlatform == 2) command = "rundll32.exe Shell32,SHHelpShortcuts_RunDLL AddPrinter";
    if (command) g_hAddPrinterWindow = LaunchProcessAndFindWindow(command);
}

void CGeneralPage::OnVolume() {
    if (HWND volume = FindWindowA(nullptr, "Volume Control")) {
        if (::IsIconic(volume)) ::ShowWindow(volume, SW_RESTORE);
        ::SetForegroundWindow(volume);
        return;
    }
    // WinExec reports success with a value above 31. Anything lower means the older mixer did not
    // start, and the newer program is tried.
    if (WinExec("sndvol32.exe", SW_SHOWNORMAL) <= 31) WinExec("SndVol.exe", SW_SHOWNORMAL);
}

void CGeneralPage::OnDeleteSection() { RunSectionDeletion(this); }

void CGeneralPage::OnExportLog() {
    SaveLogDlg dialog(this);
    dialog.DoModal();
}

void CGeneralPage::OnBrowseBurner() {
    // This folder remains the starting point when the registry cannot be read or the stored path
    // has no backslash.
    char folder[MAX_PATH] = "C:\\Program Files";
    const std::string path = m_strBurnerPath.GetString();
    if (path.empty()) {
        IRegistry registry(0, true);
        if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", false)) {
            char value[MAX_PATH] = {};
            if (registry.Query("ProgramFilesDir", value, sizeof value)) std::snprintf(folder, sizeof folder, "%s", value);
            registry.Close();
        }
    } else if (const auto slash = path.rfind('\\'); slash != std::string::npos) {
        // The picker opens where the present program lies: "D:\Tools\burn.exe" gives "D:\Tools".
        std::snprintf(folder, sizeof folder, "%s", path.substr(0, slash).c_str());
    }
    CORNO_FileDialog picker;
    // The picker keeps only the pointer, so the buffer has to live until DoModal has returned.
    picker.m_ofn.lpstrInitialDir = folder;
    if (picker.DoModal() != IDOK) return;
    CString chosen = picker.GetPathName();
    // The comparison is made on a lower-case copy because Windows paths ignore case; the path that
    // is stored keeps the user's spelling.
    CString lower = chosen;
    lower.MakeLower();
    // A program under the Windows folder is not accepted. The choice is dropped without a message
    // and the earlier path stays.
    if (std::string(lower.GetString()).find("c:\\windows\\") != std::string::npos) return;
    m_strBurnerPath = chosen;
    SetDlgItemText(2516, m_strBurnerPath);
}

// ---- network page -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNetworkPage, CDialog)
ON_BN_CLICKED(2607, OnUseLan)
ON_BN_CLICKED(2603, OnModem)
ON_BN_CLICKED(2602, OnPhoneKeyboard)
ON_BN_CLICKED(2606, OnAddressKeyboard)
ON_BN_CLICKED(4962, OnCenterKeyboard)
ON_CBN_SELCHANGE(2601, OnPhoneSelChange)
ON_CBN_DROPDOWN(2601, OnPhoneDropDown)
ON_CBN_SELCHANGE(2605, OnAddressSelChange)
ON_CBN_DROPDOWN(2605, OnAddressDropDown)
END_MESSAGE_MAP()

CNetworkPage::CNetworkPage() : CDialog(IDD, nullptr) {}
CNetworkPage::~CNetworkPage() = default;

void CNetworkPage::LoadSettings(const CSearchSetup& s) {
    for (int i = 0; i < 16; ++i) {
        m_strPhone[i] = s.PhoneNumber[i];
        m_strAddress[i] = s.IPAddress[i];
    }
    // The edit fields start with entry 0, the same entry that OnInitDialog selects in both lists.
    m_strPhoneEdit = s.PhoneNumber[0];
    m_strAddressEdit = s.IPAddress[0];
    m_nUseLan = s.UseLAN;
    m_nHostOS = s.HostOS;
    m_strCenter = s.CenterIPAddress;
}

void CNetworkPage::StoreSettings(CSearchSetup& s) const {
    // The arrays are stored, not the edit fields, so text just typed counts only after Apply has
    // moved it into the lists and read them back.
    for (int i = 0; i < 16; ++i) {
        s.PhoneNumber[i] = m_strPhone[i];
        s.IPAddress[i] = m_strAddress[i];
    }
    s.UseLAN = m_nUseLan;
    s.HostOS = m_nHostOS;
    s.CenterIPAddress = m_strCenter;
}

void CNetworkPage::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_CBString(pDX, 2601, m_strPhoneEdit);
    DDX_CBString(pDX, 2605, m_strAddressEdit);
    DDX_Text(pDX, 4960, m_strCenter);
    DDX_Check(pDX, 2607, m_nUseLan);
    // The radio group yields an index: 0 when 4955 is chosen, and -1 when no button of the group
    // is.
    DDX_Radio(pDX, 4955, m_nHostOS);
}

BOOL CNetworkPage::OnInitDialog() {
    CDialog::OnInitDialog();
    static const struct {
        int control;
        UINT text;
    } texts[] = {{2604, 3653}, {2600, 3651}, {2611, 3656}, {2607, 3654}, {2603, 3652}};
    for (const auto& t : texts) SetTextFromString(this, t.control, t.text);
    if (g_appVersion.m_bNetworkTexts)
        SetTextFromString(this, 4959, 4961);
    else
        for (int id : {4960, 4962, 4959}) ShowControl(this, id, false);

    if (HICON icon = ResourceIcon(1003, 35, 20))
        for (int id : {2602, 2606, 4962}) SendDlgItemMessage(id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));

    // OnUseLan reads the controls back into the fields, so it may run only after the base class
    // has filled them.
    OnUseLan();

    // Entry i must stand at list position i, because Apply reads the lists back by position. The
    // combos therefore must not sort their entries.
    for (int i = 0; i < 16; ++i) {
        SendDlgItemMessage(2601, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_strPhone[i].GetString()));
        SendDlgItemMessage(2605, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_strAddress[i].GetString()));
    }
    SendDlgItemMessage(2601, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(2605, CB_SETCURSEL, 0, 0);

    if (m_bReadOnly)
        for (int id : {2601, 2605, 2602, 2606, 4962, 2607, 2603, 4955, 4956}) EnableControl(this, id, false);
    // While the shell runs, the choice between modem and LAN cannot be changed here, even on a
    // page that is otherwise editable.
    if (ShellRuns()) EnableControl(this, 2607, false);
    return TRUE;
}

void CNetworkPage::OnOK() {
    if (CWnd* dialog = GetParent()) dialog->SendMessage(WM_COMMAND, IDOK, 0);
}

void CNetworkPage::OnCancel() {
    if (CWnd* dialog = GetParent()) dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

// Enables the inputs of the chosen connection and disables the others. With LAN ticked, the
// address list and its keyboard button are usable, while the phone list, its keyboard, the modem
// button and the host choice are not.
void CNetworkPage::OnUseLan() {
    UpdateData(TRUE);
    const bool modem = m_nUseLan == 0;
    // A read-only page keeps every input but the centre address disabled.
    const bool free = !m_bReadOnly;
    for (int id : {2603, 2601, 2602, 4955, 4956}) EnableControl(this, id, modem && free);
    for (int id : {2605, 2606}) EnableControl(this, id, !modem && free);
}

void CNetworkPage::OnModem() { WinExec("rundll32.exe shell32.dll,Control_RunDLL modem.cpl", SW_SHOWNORMAL); }

// A combo box has no message for changing an entry's text, so the entry is deleted and inserted
// again at the same position, which leaves the places of the others unchanged. Deleting the
// selected entry clears the selection, hence the last step.
void CNetworkPage::ReplaceEntry(int comboId, int position, const CString& text) {
    SendDlgItemMessage(comboId, CB_DELETESTRING, position, 0);
    SendDlgItemMessage(comboId, CB_INSERTSTRING, position, reinterpret_cast<LPARAM>(text.GetString()));
    SendDlgItemMessage(comboId, CB_SETCURSEL, position, 0);
}

// `text` is the field that the data exchange binds to the combo, so UpdateData(TRUE) refreshes it
// before the keyboard opens and UpdateData(FALSE) shows the result. On cancel neither the list nor
// the control is changed.
void CNetworkPage::EditWithKeyboard(int comboId, CString& text, int position) {
    UpdateData(TRUE);
    text = CutTo(text, kMaxText);
    CORNO_Keyboard keyboard(nullptr);
    keyboard.m_nMaxLength = kMaxText;
    keyboard.SetString(text.GetString());
    if (keyboard.DoModal() != IDOK) return;
    text = keyboard.GetString();
    ReplaceEntry(comboId, position, text);
    UpdateData(FALSE);
}

void CNetworkPage::OnPhoneKeyboard() { EditWithKeyboard(2601, m_strPhoneEdit, m_nPhoneSel); }

void CNetworkPage::OnAddressKeyboard() { EditWithKeyboard(2605, m_strAddressEdit, m_nAddressSel); }

void CNetworkPage::OnCenterKeyboard() {
    UpdateData(TRUE);
    CORNO_Keyboard keyboard(nullptr);
    keyboard.m_nMaxLength = kMaxText;
    // The centre address has no list behind it, so the field alone is updated, with no entry to
    // replace.
    keyboard.SetString(CutTo(m_strCenter, kMaxText).GetString());
    if (keyboard.DoModal() == IDOK) m_strCenter = keyboard.GetString();
    UpdateData(FALSE);
}

void CNetworkPage::OnPhoneSelChange() {
    const int sel = static_cast<int>(SendDlgItemMessage(2601, CB_GETCURSEL, 0, 0));
    // Typing in the edit field can leave the combo without a selection, reported as -1. The last
    // valid position is then kept, so the typed text still has an entry to go to.
    if (sel >= 0 && sel < 16) m_nPhoneSel = sel;
}

void CNetworkPage::OnAddressSelChange() {
    const int sel = static_cast<int>(SendDlgItemMessage(2605, CB_GETCURSEL, 0, 0));
    if (sel >= 0 && sel < 16) m_nAddressSel = sel;
}

// Writes the typed text into its entry before the list opens, since picking another entry would
// overwrite the edit field. Text typed while entry 3 is current is thus found at position 3.
void CNetworkPage::OnPhoneDropDown() {
    UpdateData(TRUE);
    m_strPhoneEdit = CutTo(m_strPhoneEdit, kMaxText);
    ReplaceEntry(2601, m_nPhoneSel, m_strPhoneEdit);
}

void CNetworkPage::OnAddressDropDown() {
    UpdateData(TRUE);
    m_strAddressEdit = CutTo(m_strAddressEdit, kMaxText);
    ReplaceEntry(2605, m_nAddressSel, m_strAddressEdit);
}

void CNetworkPage::Apply() {
    UpdateData(TRUE);
    m_strPhoneEdit = CutTo(m_strPhoneEdit, kMaxText);
    m_strAddressEdit = CutTo(m_strAddressEdit, kMaxText);
    m_strCenter = CutTo(m_strCenter, kMaxText);
    // Only the connection in use has its typed text moved into its list; the other list is read
    // back as it stands.
    if (m_nUseLan == 0)
        ReplaceEntry(2601, m_nPhoneSel, m_strPhoneEdit);
    else
        ReplaceEntry(2605, m_nAddressSel, m_strAddressEdit);
    char text[256];
    for (int i = 0; i < 16; ++i) {
        text[0] = '\0';
        // The reported length excludes the terminator, so at most 255 characters fit. A longer
        // entry is not copied and is stored as empty, and so is a position that does not exist,
        // because the buffer is emptied before each read.
        if (SendDlgItemMessage(2601, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
            SendDlgItemMessage(2601, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        m_strPhone[i] = text;
        text[0] = '\0';
        if (SendDlgItemMessage(2605, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
            SendDlgItemMessage(2605, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        m_strAddress[i] = text;
    }
}

// Returns the index of the first address that cannot be used and explains it in `why`, or -1 with
// `why` untouched. It checks the fields, so Apply must have run, and it looks at all 16 even when
// the modem is chosen.
int CNetworkPage::UnusableAddress(CString* why) const {
    for (int i = 0; i < 16; ++i) {
        const std::string address = m_strAddress[i].GetString();
        // An empty entry passes, because a test over no characters is true. "recorder-1" passes
        // too, while "my host" fails on the space.
        const bool usable = std::all_of(address.begin(), address.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '.' || c == '-';
        });
        if (usable) continue;
        // A colon selects the message about ports: "host:80" gets that one, and "my host" gets the
        // general one.
        const bool port = address.find(':') != std::string::npos;
        *why = CString("\"") + address.c_str() + "\" cannot be used as a recorder's address: " +
               (port ? "give the address alone, without a port. The program connects on port 10019, or on the "
                       "port named by Search under [Port] in C:\\record.ini."
                     : "an address is a name or numbers such as 192.168.0.10, without spaces or other signs.");
        return i;
    }
    return -1;
}

// ---- the dialog -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSetupDlg, CDialog)
ON_NOTIFY(TCN_SELCHANGE, 5100, OnSelChangeTab)
END_MESSAGE_MAP()

CSetupDlg::CSetupDlg(CWnd* parent) : CDialog(IDD, parent) {}
CSetupDlg::~CSetupDlg() = default;

// Must be called before the dialog opens, because the pages fill their controls from these fields
// as they are created. The third page takes no settings.
void CSetupDlg::LoadPages(const CSearchSetup& settings) {
    m_generalPage.LoadSettings(settings);
    m_networkPage.LoadSettings(settings);
}

void CSetupDlg::StorePages(CSearchSetup& settings) {
    // Reads only what Apply left in the pages, so it belongs after the dialog has ended with IDOK.
    m_generalPage.StoreSettings(settings);
    m_networkPage.StoreSettings(settings);
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 5100, m_tabCtrl);
}

BOOL CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CString text;
    if (text.LoadString(2550)) SetWindowText(text);
    SetTextFromString(this, IDOK, 9000);
    SetTextFromString(this, IDCANCEL, 9001);
    // Labels, pages and templates are matched by index, and ShowPage uses the same order, so a new
    // tab has to be added at the same place in each list.
    const UINT tabs[] = {2551, 3650, 3750};
    for (int i = 0; i < 3; ++i) {
        CString label;
        label.LoadString(tabs[i]);
        m_tabCtrl.InsertItem(i, label.GetString());
    }
    CRect tab;
    m_tabCtrl.GetWindowRect(&tab);
    ScreenToClient(&tab);
    CRect label;
    m_tabCtrl.GetItemRect(0, &label);
    // The pages start just inside the tab control and below its labels: a control at 10, 10 with
    // labels 20 high puts them at 15, 35.
    const int x = tab.left + 5, y = tab.top + label.Height() + 5;
    CDialog* pages[] = {&m_generalPage, &m_networkPage, &m_propertiesPage};
    const UINT templates[] = {CGeneralPage::IDD, CNetworkPage::IDD, 1106};
    for (int i = 0; i < 3; ++i) {
        // Creating a page runs its OnInitDialog at once, with the fields as they are at this
        // moment.
        pages[i]->Create(templates[i], this);
        pages[i]->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    m_tabCtrl.SetCurSel(0);
    // Setting the tab from code sends no TCN_SELCHANGE, so the page has to be shown explicitly.
    // OnOK does the same when it turns to the network page.
    ShowPage(0);
    return TRUE;
}

void CSetupDlg::ShowPage(int tab) {
    // A tab control without a selection reports -1, and the visible page then stays.
    if (tab < 0 || tab > 2) return;
    CDialog* pages[] = {&m_generalPage, &m_networkPage, &m_propertiesPage};
    for (int i = 0; i < 3; ++i)
        if (pages[i]->m_hWnd) pages[i]->ShowWindow(i == tab ? SW_SHOW : SW_HIDE);
}

void CSetupDlg::OnSelChangeTab(NMHDR*, LRESULT* pResult) {
    ShowPage(m_tabCtrl.GetCurSel());
    if (pResult) *pResult = 0;
}

void CSetupDlg::OnOK() {
    // Both pages are gathered before the check, because UnusableAddress reads the addresses that
    // Apply has just taken from the list.
    m_generalPage.Apply();
    m_networkPage.Apply();
    // An address the program could not connect to is refused here, with
    // why, rather than failing later as a lost transfer.
    CString why;
    if (m_networkPage.UnusableAddress(&why) >= 0) {
        m_tabCtrl.SetCurSel(1);
        ShowPage(1);
        MessageBox(why, "Vistrel", MB_OK | MB_ICONSTOP);
        // The dialog stays open with the network page in front, so the entry can be corrected and
        // OK pressed again.
        return;
    }
    EndDialog(IDOK);
}
