/*
 * Loads the settings from a profile file into the public fields and saves them back, with a few
 * values taken from the registry. Load passes a field's current value as the fallback for most
 * keys, so the constructor's defaults stand where the file is silent. Save hands the same keys to
 * one writer for each section and commits them at the end. The constructor reads g_appVersion, so
 * the default OSDMode follows what that record holds at construction.
 */
#include "program_base/SearchSetup.h"

#include <windows.h>

#include "program_base/AppVersion.h"
#include "program_base/DataFiles.h"
#include "program_base/ProfileSection.h"
#include "program_base/devices.h"
#include "searchcore/IRegistry.h"

namespace {

constexpr const char* kOrnoKey = "Software\\ORNO";

// One drive letter, either case.
bool IsDriveLetter(const CString& text) {
    // The length test comes first, so text[0] is read only from a text of one character: "D" goes
    // on to the letter test, while "", "D:" and "D:\" are refused here.
    if (text.GetLength() != 1) return false;
    const char c = text[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Typed reads from one profile file. Nothing is cached here, so each read goes back to the file,
// and the default applies when the key is missing.
class CProfile {
public:
    explicit CProfile(const CString& path) : m_path(path) {}

    int Int(const char* section, const char* key, int def) const {
        return static_cast<int>(GetPrivateProfileIntA(section, key, def, m_path.GetString()));
    }
    bool Bool(const char* section, const char* key, bool def) const {
        // A stored number other than 0 counts as true: 2 reads as true, and the next Save writes
        // it back as 1.
        return Int(section, key, def ? 1 : 0) != 0;
    }
    CString Text(const char* section, const char* key, const CString& def) const {
        // Room for 50 characters and the terminator; the profile call cuts a longer value to fit.
        char buffer[CSearchSetup::kMaxText + 1] = {};
        GetPrivateProfileStringA(section, key, def.GetString(), buffer, sizeof buffer, m_path.GetString());
        return buffer;
    }

private:
    CString m_path;
};

// The keys of one section, written together.
class CSectionWriter {
public:
    CSectionWriter(const char* section, const CString& path) : m_section(section, path.GetString(), true) {}

    void Write(const char* key, const CString& value) { m_section.Set(key, value.GetString()); }
    void Write(const char* key, int value) {
        CString text;
        text.Format("%d", value);
        Write(key, text);
    }
    // Write only collects keys; nothing reaches the file until this call.
    bool Commit() const { return m_section.Write(); }

private:
    CProfileSection m_section;
};

// Takes the file's text into `field` only when it is one drive letter.
bool TakeDrive(const CProfile& file, const char* key, CString& field) {
    // The field itself is the fallback, so a missing key returns the field's own text. LocalDrive
    // at "C" then gives true and stays "C", while an empty BackupDrive gives false, which sends
    // Load to the registry.
    CString text = file.Text("General", key, field);
    if (!IsDriveLetter(text)) return false;
    field = text;
    return true;
}

}  // namespace

CSearchSetup::CSearchSetup() {
    m_strPath = DataFilePath("Vistrel.ssc");
    // Changes the default only: an OSDMode key in the file still replaces the 41 when Load runs.
    if (g_appVersion.m_bVideoAnalytics) OSDMode = 41;
    // With the maker's capture card in the machine, not every frame is
    // decoded by default.
    PlayAllFrame = !IsCaptureCardPresent();
}

CSearchSetup::~CSearchSetup() = default;

void CSearchSetup::Load() {
    const CProfile file(m_strPath);

    ScreenMode = file.Int("UI", "ScreenMode", ScreenMode);
    ddrawMode = file.Int("UI", "ddrawMode", ddrawMode);
    UseSystemMemory = file.Int("UI", "UseSystemMemory", UseSystemMemory);

    AutoLoad = file.Int("General", "AutoLoad", AutoLoad);
    AudioPlay = file.Int("General", "AudioPlay", AudioPlay);
    TextInOverlay = file.Bool("General", "TextInOverlay", TextInOverlay);
    ShowField = file.Bool("General", "ShowField", ShowField);
    PlayAllFrame = file.Bool("General", "PlayAllFrame", PlayAllFrame);
    // The fallback here is true and not the field, so a missing key turns the option on, although
    // an object that was never loaded holds false.
    TextInButton = file.Bool("General", "TextInButton", true);
    PrintImageOnly = file.Int("General", "PrintImageOnly", PrintImageOnly);
    MoveChannel = file.Int("General", "MoveChannel", MoveChannel);
    OSDMode = file.Int("General", "OSDMode", OSDMode);

    TakeDrive(file, "LocalDrive", LocalDrive);
    if (!TakeDrive(file, "BackupDrive", BackupDrive)) {
        IRegistry registry(0, true);
        if (registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) {
            // The buffer starts with the file's text, which stays when the
            // value cannot be read.
            char buffer[2] = {};
            CString fromFile = file.Text("General", "BackupDrive", BackupDrive);
            if (registry.Query("Backup Drive", buffer, sizeof buffer))
                BackupDrive = buffer;
            else
                BackupDrive = fromFile;
            registry.Close();
        }
    }
    TakeDrive(file, "RestoreDrive", RestoreDrive);

    {
        IRegistry registry(0, true);
        if (registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) {
            char buffer[MAX_PATH] = {};
            // A value that cannot be read empties the path; a key that cannot be opened leaves the
            // path as it was.
            BurnerPath = registry.Query("BurnerPath", buffer, sizeof buffer) ? CString(buffer) : CString();
            registry.Close();
        }
    }

    CString key;
    // The keys run from UserID0 to UserID15. The fallback is an empty text, so a missing key
    // clears its entry even on a second Load; the next two loops follow the same rule.
    for (int i = 0; i < 16; ++i) {
        key.Format("UserID%d", i);
        UserID[i] = file.Text("Network", key.GetString(), "");
    }
    for (int i = 0; i < 16; ++i) {
        key.Format("PhoneNumber%d", i);
        PhoneNumber[i] = file.Text("Network", key.GetString(), "");
    }
    for (int i = 0; i < 16; ++i) {
        key.Format("IPAddress%d", i);
        IPAddress[i] = file.Text("Network", key.GetString(), "");
    }
    UseLAN = file.Int("Network", "UseLAN", UseLAN);
    // Must come after the read, because a top-level window titled "Corvel" overrides the file: a
    // stored 0 becomes 1, and the next Save stores that 1.
    if (FindWindowA(nullptr, "Corvel")) UseLAN = 1;
    HostOS = file.Int("Network", "HostOS", 0);
    CenterIPAddress = file.Text("Network", "CenterIPAddress", "");
}

bool CSearchSetup::Save() {
    // Each section goes into the file in one write, with the keys of it
    // that this program does not know: a write the drive cannot take leaves
    // the section as it was.
    CSectionWriter ui("UI", m_strPath), general("General", m_strPath), network("Network", m_strPath);
    bool saved = true;

    ui.Write("ScreenMode", ScreenMode);
    ui.Write("ddrawMode", ddrawMode);
    ui.Write("UseSystemMemory", UseSystemMemory);

    general.Write("AutoLoad", AutoLoad);
    general.Write("AudioPlay", AudioPlay);
    general.Write("TextInOverlay", TextInOverlay ? 1 : 0);
    general.Write("ShowField", ShowField ? 1 : 0);
    general.Write("PlayAllFrame", PlayAllFrame ? 1 : 0);
    general.Write("TextInButton", TextInButton ? 1 : 0);
    general.Write("PrintImageOnly", PrintImageOnly);
    general.Write("MoveChannel", MoveChannel);
    general.Write("OSDMode", OSDMode);
    general.Write("LocalDrive", LocalDrive);
    general.Write("BackupDrive", BackupDrive);
    general.Write("RestoreDrive", RestoreDrive);

    {
        IRegistry registry(0, true);
        if (registry.Open(HKEY_LOCAL_MACHINE, kOrnoKey, true)) {
            saved = registry.Set("BurnerPath", BurnerPath.GetString()) && saved;
            registry.Close();
        }
    }

    CString key;
    for (int i = 0; i < 16; ++i) {
        key.Format("UserID%d", i);
        network.Write(key.GetString(), UserID[i]);
    }
    for (int i = 0; i < 16; ++i) {
        key.Format("PhoneNumber%d", i);
        network.Write(key.GetString(), PhoneNumber[i]);
    }
    for (int i = 0; i < 16; ++i) {
        key.Format("IPAddress%d", i);
        network.Write(key.GetString(), IPAddress[i]);
    }
    network.Write("UseLAN", UseLAN);
    network.Write("HostOS", HostOS);
    network.Write("CenterIPAddress", CenterIPAddress);
    // Commit stands to the left of && so that each section is written even when an earlier step
    // failed. With the operands swapped, a failed UI section would keep General and Network out of
    // the file.
    saved = ui.Commit() && saved;
    saved = general.Commit() && saved;
    return network.Commit() && saved;
}
