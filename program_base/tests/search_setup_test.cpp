// The settings store: defaults, the file's rules for drives, numbers and
// texts, the registry values beside it, and a round trip that another
// reader of the file understands too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "program_base/SearchSetup.h"
#include "searchcore/IRegistry.h"
#include "file_size_limit.h"
#include "test_home.h"
#include "win32/paths.h"

namespace search_setup_test {

namespace {

// A fresh machine whose current directory is C:\start.
struct SetupHome {
    // As a member it is built before the constructor body, so the folder C:\start is created
    // inside the temporary home.
    vistrel::test::TempHome home;
    SetupHome() {
        CreateDirectoryA("C:\\start", nullptr);
        SetCurrentDirectoryA("C:\\start");
    }
    // This body runs before home is destroyed, so the current directory has already left C:\start
    // when the temporary home goes away.
    ~SetupHome() { SetCurrentDirectoryA("C:\\"); }
    // The settings file: in the machine's program data, whatever the
    // start directory.
    std::string HostFile() const { return home.path() + "/ProgramData/Vistrel/Vistrel.ssc"; }
    // Maps any Windows path, which lets a test look for a file in a place where none should
    // appear.
    static std::string HostFile(const char* windowsPath) {
        std::string host;
        vistrel::win32::toHostPath(windowsPath, host);
        return host;
    }
    // The folders come first because ofstream does not create them. Binary mode keeps the text
    // byte for byte, and the temporary stream closes at the end of its statement, so a Load right
    // after sees the whole file.
    void WriteFile(const std::string& text) const {
        std::filesystem::create_directories(home.path() + "/ProgramData/Vistrel");
        std::ofstream(HostFile(), std::ios::binary) << text;
    }
    // A null text stores a number under the name, to give the reader a value of the wrong type.
    static void SetRegistry(const char* name, const char* text) {
        IRegistry reg(0, true);
        ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
        if (text)
            reg.Set(name, text);
        else
            reg.Set(name, DWORD{7});
        reg.Close();
    }
};

}  // namespace

TEST(SearchSetup, MissingFileGivesDefaults) {
    SetupHome h;
    CSearchSetup s;
    // These two start away from their defaults, so the checks below show that Load resets members
    // even without a file.
    s.TextInButton = false;
    s.HostOS = 1;
    s.Load();
    std::string host;
    ASSERT_TRUE(vistrel::win32::toHostPath(s.m_strPath.GetString(), host));
    EXPECT_EQ(host, h.HostFile());
    EXPECT_EQ(s.ScreenMode, 0);
    EXPECT_EQ(s.ddrawMode, 4);
    EXPECT_EQ(s.AutoLoad, 1);
    EXPECT_EQ(s.AudioPlay, 1);
    EXPECT_EQ(s.OSDMode, 9);
    EXPECT_EQ(s.UseLAN, 1);
    EXPECT_EQ(s.HostOS, 0);
    EXPECT_TRUE(s.TextInButton);
    EXPECT_TRUE(s.PlayAllFrame);
    EXPECT_STREQ(s.LocalDrive.GetString(), "C");
    EXPECT_TRUE(s.BackupDrive.IsEmpty());
    EXPECT_TRUE(s.BurnerPath.IsEmpty());
    // Loading writes nothing.
    EXPECT_FALSE(std::ifstream(h.HostFile()).good());
}

TEST(SearchSetup, DriveLettersFollowTheOneLetterRule) {
    struct Case {
        const char* value;
        // The expected LocalDrive. "C" is the default and so marks a refused value, which is why
        // no case stores a plain "C".
        const char* local;
    } cases[] = {{"D", "D"}, {"d", "d"}, {"DE", "C"}, {"1", "C"}, {"", "C"}, {":", "C"}, {"D:", "C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new home for each case, so no file from the case before is left.
        SetupHome h;
        h.WriteFile(std::string("[General]\r\nLocalDrive=") + c.value + "\r\nRestoreDrive=" + c.value +
                             "\r\n");
        CSearchSetup s;
        s.Load();
        EXPECT_STREQ(s.LocalDrive.GetString(), c.local);
        // RestoreDrive follows the same rule but defaults to empty: "DE" gives "C" for LocalDrive
        // and "" here, while "d" is kept as "d" in both.
        EXPECT_STREQ(s.RestoreDrive.GetString(), std::string(c.local) == "C" ? "" : c.local);
    }
}

// The registry value counts when the file names no drive. A text in the file is taken as it
// stands: "XY" stays, although the one-letter rule would refuse it for LocalDrive.
TEST(SearchSetup, BackupDriveFallsBackToTheRegistry) {
    {
        SetupHome h;
        SetupHome::SetRegistry("Backup Drive", "E");
        CSearchSetup s;
        s.Load();
        EXPECT_STREQ(s.BackupDrive.GetString(), "E");
    }
    {
        SetupHome h;
        SetupHome::SetRegistry("Other", "x");  // the key exists, the value not
        h.WriteFile("[General]\r\nBackupDrive=XY\r\n");
        CSearchSetup s;
        s.Load();
        EXPECT_STREQ(s.BackupDrive.GetString(), "XY");
    }
    {
        SetupHome h;
        SetupHome::SetRegistry("Backup Drive", nullptr);  // a number: wrong type
        CSearchSetup s;
        s.Load();
        EXPECT_STREQ(s.BackupDrive.GetString(), "");
    }
}

// A number is read from its leading part: "12zz" gives 12, "-3" keeps its sign and "abc" gives 0.
// An empty value counts as missing, so ddrawMode becomes 4. The stray lines do not stop the
// reading, since UseLAN=0 after them still arrives.
TEST(SearchSetup, JunkFileReadsAsDefaultsAndNumbers) {
    SetupHome h;
    h.WriteFile(
        "garbage line\r\n[UI]\r\nScreenMode=abc\r\nddrawMode=\r\n[General]\r\nOSDMode=12zz\r\n"
        "AutoLoad=-3\r\n\x01\x02\xff\r\n[Network]\r\nHostOS=x\r\nUseLAN=0\r\n");
    CSearchSetup s;
    s.Load();
    EXPECT_EQ(s.ScreenMode, 0);   // not a number
    EXPECT_EQ(s.ddrawMode, 4);    // empty: the default
    EXPECT_EQ(s.OSDMode, 12);
    EXPECT_EQ(s.AutoLoad, -3);
    EXPECT_EQ(s.HostOS, 0);
    EXPECT_EQ(s.UseLAN, 0);
}

// The digit in the key is the array index. Forty characters of a phone number survive whole, while
// an address of 60 is cut to its first 50.
TEST(SearchSetup, LongTextsAreCutToWhatThePagesEdit) {
    SetupHome h;
    const std::string forty(40, '7'), sixty(60, '8');
    h.WriteFile("[Network]\r\nPhoneNumber0=" + forty + "\r\nIPAddress3=" + sixty + "\r\n");
    CSearchSetup s;
    s.Load();
    EXPECT_EQ(std::string(s.PhoneNumber[0].GetString()), forty);
    EXPECT_EQ(std::string(s.IPAddress[3].GetString()), sixty.substr(0, 50));
}

// Every member whose default is checked above gets a different value here, so a key lost by Save
// or Load comes back as its default and fails.
TEST(SearchSetup, RoundTripThroughFileAndRegistry) {
    SetupHome h;
    CSearchSetup out;
    out.ScreenMode = 3;
    out.ddrawMode = 1;
    out.UseSystemMemory = 1;
    out.AutoLoad = 0;
    out.AudioPlay = 0;
    out.PrintImageOnly = 1;
    out.MoveChannel = 1;
    out.OSDMode = 12;
    out.LocalDrive = "D";
    out.BackupDrive = "E";
    out.RestoreDrive = "F";
    out.BurnerPath = "C:\\Program Files\\Burner\\burn.exe";
    for (int i = 0; i < 16; ++i) {
        // Each slot gets its own text, so a mixed-up index shows: slot 15 holds 02-555-0015 and
        // address 10.0.0.16.
        out.PhoneNumber[i].Format("02-555-%04d", i);
        out.IPAddress[i].Format("10.0.0.%d", i + 1);
        out.UserID[i].Format("user%d", i);
    }
    // An empty entry between filled ones has to come back empty, without moving its neighbours.
    out.IPAddress[5] = "";
    out.CenterIPAddress = "center.example";
    out.UseLAN = 0;
    out.HostOS = 1;
    out.TextInOverlay = true;
    out.TextInButton = false;
    out.ShowField = true;
    out.PlayAllFrame = false;
    out.Save();

    // The file stays the machine's after a directory change.
    CreateDirectoryA("C:\\elsewhere", nullptr);
    SetCurrentDirectoryA("C:\\elsewhere");
    out.Save();
    EXPECT_FALSE(std::ifstream(SetupHome::HostFile("C:\\elsewhere\\Vistrel.ssc")).good());
    SetCurrentDirectoryA("C:\\start");

    // A new object, so its values can only come from what Save stored.
    CSearchSetup in;
    in.Load();
    EXPECT_EQ(in.ScreenMode, 3);
    EXPECT_EQ(in.ddrawMode, 1);
    EXPECT_EQ(in.UseSystemMemory, 1);
    EXPECT_EQ(in.AutoLoad, 0);
    EXPECT_EQ(in.AudioPlay, 0);
    EXPECT_EQ(in.PrintImageOnly, 1);
    EXPECT_EQ(in.MoveChannel, 1);
    EXPECT_EQ(in.OSDMode, 12);
    EXPECT_STREQ(in.LocalDrive.GetString(), "D");
    EXPECT_STREQ(in.BackupDrive.GetString(), "E");
    EXPECT_STREQ(in.RestoreDrive.GetString(), "F");
    EXPECT_STREQ(in.BurnerPath.GetString(), out.BurnerPath.GetString());
    for (int i = 0; i < 16; ++i) {
        EXPECT_STREQ(in.PhoneNumber[i].GetString(), out.PhoneNumber[i].GetString());
        EXPECT_STREQ(in.IPAddress[i].GetString(), out.IPAddress[i].GetString());
        EXPECT_STREQ(in.UserID[i].GetString(), out.UserID[i].GetString());
    }
    EXPECT_STREQ(in.CenterIPAddress.GetString(), "center.example");
    EXPECT_EQ(in.UseLAN, 0);
    EXPECT_EQ(in.HostOS, 1);
    EXPECT_TRUE(in.TextInOverlay);
    EXPECT_FALSE(in.TextInButton);
    EXPECT_TRUE(in.ShowField);
    EXPECT_FALSE(in.PlayAllFrame);

    // "Backup Drive" is never written; "BurnerPath" is.
    IRegistry reg(0, true);
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false));
    char text[8] = {};
    EXPECT_FALSE(reg.Query("Backup Drive", text, sizeof text));
    reg.Close();

    // Another ini reader understands the file.
    const std::string script = "import configparser,sys\n"
                               "c=configparser.ConfigParser(interpolation=None)\n"
                               "c.read(sys.argv[1])\n"
                               "assert c['UI']['ScreenMode']=='3'\n"
                               "assert c['General']['OSDMode']=='12'\n"
                               "assert c['General']['LocalDrive']=='D'\n"
                               "assert c['Network']['IPAddress5']==''\n"
                               "assert c['Network']['PhoneNumber15']=='02-555-0015'\n"
                               "assert c['Network']['CenterIPAddress']=='center.example'\n";
    const std::string scriptFile = h.home.path() + "/read.py";
    std::ofstream(scriptFile) << script;
    const std::string command = "python3 '" + scriptFile + "' '" + h.HostFile() + "'";
    // A failed assert makes Python exit with a status other than 0. The test needs python3 on the
    // path. configparser ignores the case of key names but not of section names.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A save the drive cannot take says so and leaves every section as it was;
// keys of the file that the settings do not know stay through a save.
TEST(SearchSetup, FailedSaveKeepsTheEarlierValues) {
    SetupHome h;
    h.WriteFile("[General]\r\nAutoLoad=0\r\nSomeoneElse=kept\r\n[Network]\r\nUserID0=alice\r\n");
    CSearchSetup first;
    first.Load();
    // This save brings the file into the form Save itself writes. The text read next is the state
    // that the failed save must leave behind.
    ASSERT_TRUE(first.Save());
    std::ifstream saved(h.HostFile(), std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(saved), {}};
    EXPECT_NE(before.find("SomeoneElse=kept"), std::string::npos);

    CSearchSetup next;
    next.Load();
    // One change in General and one in Network, so a save that got through only one section would
    // also show.
    next.AutoLoad = 1;
    next.UserID[0] = "bob";
    // Starts as true so that only the result of Save can make the check below pass.
    bool ok = true;
    {
        // The block keeps the limit to this one Save, so it is over before the file is read back.
        vistrel::test::FileSizeLimit full(64);
        ok = next.Save();
    }
    EXPECT_FALSE(ok);
    std::ifstream after(h.HostFile(), std::ios::binary);
    // Compares the whole file byte for byte, which covers the unknown key as well as the old
    // AutoLoad and UserID0.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), before);
}
}  // namespace search_setup_test
