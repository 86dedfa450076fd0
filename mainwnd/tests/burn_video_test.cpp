// A video export that goes to disc: the user picks the disc target in the
// output target dialog, the export writes a temporary AVI, the burning
// program Kilnex (a separate process of the build) is asked for the disc's
// room and then writes the AVI into the ISO 9660 image of drive E:; its
// statuses come back through the main window to the export dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "burn_support.h"
#include "export/OutputTargetDlg.h"
#include "export/SaveVideoDlg.h"
#include "export/VideoExportBurner.h"
#include "export_support.h"
#include "playback_support.h"
#include "scripted_dialog.h"
#include <afxresstring.h>

namespace burn_video_test {

namespace fs = std::filesystem;
using burn_test::Burner;
using burn_test::Disc;
using exporttest::host;
using playback_test::PlaybackTest;

namespace {

constexpr LONG kStart = 1714557600;

// What the output target dialog does when it opens: a function of its
// window, run once from a timer of the modal loop.
std::function<void(HWND)> g_onTarget;

void CALLBACK TargetTimer(HWND, UINT, UINT_PTR id, DWORD) {
  const HWND target = ::FindWindowA(nullptr, ResourceString(10039));
  if (!target || !g_onTarget) return;
  ::KillTimer(nullptr, id);
  auto act = std::move(g_onTarget);
  g_onTarget = nullptr;
  act(target);
}

void Click(HWND dialog, int id) { ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class VideoBurn : public PlaybackTest {
 protected:
  void SetUp() override {
    // The machine first: the main window made below is then one other
    // programs find.
    burn_test::MapDrives(home_.path(), "E = disc.img, cdrom\nF = disc_folder, cdrom\n");
    PlaybackTest::SetUp();
    fs::create_directories(home_.path() + "/disc_folder");
    std::ofstream(disc.image).flush();  // a blank disc
    vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
    g_appVersion.m_bBurnerAvailable = true;
    savedSettle = burner::g_settleMs;
    burner::g_settleMs = 0;
  }
  void TearDown() override {
    g_onTarget = nullptr;
    // A burner left waiting for questions is closed.
    for (int i = 0; i < 10; ++i)
      if (HWND w = burner::FindByClass()) ::SendMessageA(w, WM_CLOSE, 0, 0);
    if (video().m_hWnd) video().DestroyWindow();
    burner::g_settleMs = savedSettle;
    vistrel::win32::setMessageBoxScript(nullptr);
    PlaybackTest::TearDown();
  }
  CSaveVideoDlg& video() { return dlg->m_saveVideoDlg; }

  // Opens the export dialog with the disc option on, for 3 recorded seconds.
  void OpenExport() {
    ASSERT_TRUE(video().Create(CSaveVideoDlg::IDD, dlg.get()));
    // The emulated Windows names itself XP, where the dialog does not offer
    // the option to the user; the run reads only the box's state.
    video().m_chkDisc.SetCheck(BST_CHECKED);
    video().m_bStopped = false;
    video().m_options.m_nStart = kStart;
    video().m_options.m_nEnd = kStart + 2;
    video().m_options.m_nWidth = -1;
  }
  // The first picture of the run opens the output target dialog, which
  // `onTarget` answers; true when the run took the picture.
  bool FirstPicture(std::function<void(HWND)> onTarget) {
    g_onTarget = std::move(onTarget);
    ::SetTimer(nullptr, 0, 20, TargetTimer);
    exporttest::Bitmap picture(64, 48, 'A');
    return video().OnVideoFrame(&picture.bmp, 64, 48, kStart, 0);
  }
  // Types `name` into the target dialog and accepts it.
  static std::function<void(HWND)> Accept(const char* name) {
    return [name](HWND target) {
      ::SetDlgItemTextA(target, CSelectCDRecorderDlg::kIdName, name);
      Click(target, IDOK);
    };
  }
  // The rest of the pictures, then the end of the range, where the main
  // window stops the run.
  void LaterPictures() {
    for (LONG t = kStart + 1; t <= kStart + 2; ++t) {
      exporttest::Bitmap picture(64, 48, static_cast<BYTE>('A' + t - kStart));
      ASSERT_TRUE(video().OnVideoFrame(&picture.bmp, 64, 48, t, 0));
    }
    EXPECT_FALSE(video().IsInRange(kStart + 3));
    video().StopExport();
  }
  // Waits for the burner and its thread to end; the export dialog's last
  // status line. The thread's end comes after the burner's end, and what the
  // burner and the thread posted is queued by then.
  std::string AwaitBurn() {
    EXPECT_TRUE(burn_test::PumpUntil(
        [&] { return !video().m_bBurnerRunning && burner::FindByClass() == nullptr; }, std::chrono::seconds(30)));
    burn_test::Drain();
    CString line;
    video().GetDlgItemText(4605, line);
    return line.GetString();
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : vistrel::win32::messageBoxes()) out.push_back(b.text);
    return out;
  }

  Disc disc{home_.path() + "/disc.img"};
  DWORD savedSettle = 0;
};

TEST_F(VideoBurn, TheExportIsBurnedOntoTheDiscAndTheTemporaryFileRemoved) {
  Burner kilnex(home_.path());
  ASSERT_TRUE(kilnex.StartWaiting());  // the one asked for the disc's room
  OpenExport();
  ASSERT_TRUE(FirstPicture(Accept("clip")));
  EXPECT_STREQ(video().m_strDiscTarget.GetString(), "E:\\clip.avi");
  // The disc's room was asked of the burner before the output opened.
  EXPECT_EQ(kilnex.Log("size"), (std::vector<std::string>{"size E 0 -> " + std::to_string(4700000000LL / 1024)}));
  const std::string temporary = video().m_options.m_strPath.GetString();
  LaterPictures();
  ASSERT_FALSE(video().m_strHandedFile.IsEmpty()) << "the finished file is handed to the burner";
  const std::string avi = burn_test::ReadBytes(host(temporary));
  ASSERT_GT(avi.size(), 0u);

  EXPECT_EQ(AwaitBurn(), std::string(ResourceString(0x2731).GetString()));
  EXPECT_EQ(kilnex.Log("start"), (std::vector<std::string>{"start \"" + temporary + "\" \"E:\\clip.avi\" "}));
  EXPECT_EQ(kilnex.Log("status").back(), "status 2 0");
  EXPECT_FALSE(fs::exists(host(temporary))) << "the temporary AVI is deleted on completion";
  EXPECT_TRUE(Boxes().empty());
  EXPECT_NE(disc.XorrisoList().find("'clip.avi'"), std::string::npos) << disc.XorrisoList();
  EXPECT_NE(disc.IsoinfoList().find("CLIP.AVI;1"), std::string::npos) << disc.IsoinfoList();
  const std::string out = home_.path() + "/out";
  fs::create_directories(out);
  EXPECT_TRUE(disc.Extract("clip.avi", out) == avi);
  // 30 frames for each of the first two seconds and the last picture.
  std::string extracted;
  vistrel::win32::toWindowsPath(out + "/clip.avi", extracted);
  EXPECT_EQ(exporttest::frames(extracted).size(), 61u);
}

TEST_F(VideoBurn, TheDiscsRoomAsTheBurnerGivesItEndsTheExportOnAFullDisc) {
  Burner kilnex(home_.path());
  kilnex.Set("Size", "FreeKB", "2048");  // only the reserve: no room
  ASSERT_TRUE(kilnex.StartWaiting());  // the one asked for the disc's room
  OpenExport();
  // The first frame crosses the limit of 0 bytes: the export ends at once
  // and what it wrote goes to disc.
  EXPECT_FALSE(FirstPicture(Accept("clip")));
  EXPECT_EQ(kilnex.Log("size").size(), 1u);
  EXPECT_EQ(AwaitBurn(), std::string(ResourceString(0x2731).GetString()));
  const std::string out = home_.path() + "/out";
  fs::create_directories(out);
  disc.Extract("clip.avi", out);
  std::string extracted;
  vistrel::win32::toWindowsPath(out + "/clip.avi", extracted);
  EXPECT_EQ(exporttest::frames(extracted).size(), 1u);
}

TEST_F(VideoBurn, ATargetThatIsNoDiscIsRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    const char* drives;
    std::function<void(HWND)> onTarget;
    const char* box;  // the message shown, or nothing
  } cases[] = {
      {"no CD-ROM drive: OK does nothing, only Cancel ends", "G = fixed, fixed\n",
       [](HWND t) {
         EXPECT_EQ(::SendDlgItemMessageA(t, CSelectCDRecorderDlg::kIdDrive, CB_GETCOUNT, 0, 0), 0);
         ::SetDlgItemTextA(t, CSelectCDRecorderDlg::kIdName, "clip");
         Click(t, IDOK);
         EXPECT_TRUE(::IsWindow(t));
         Click(t, CSelectCDRecorderDlg::kIdBrowse);
         Click(t, IDCANCEL);
       },
       nullptr},
      {"an empty image disc", "E = disc.img, cdrom\n",
       [](HWND t) {
         Click(t, CSelectCDRecorderDlg::kIdBrowse);
         Click(t, IDCANCEL);
       },
       "Empty Disk!"},
      {"an empty disc in a folder drive", "F = disc_folder, cdrom\n",
       [](HWND t) {
         Click(t, CSelectCDRecorderDlg::kIdBrowse);
         Click(t, IDCANCEL);
       },
       "Empty Disk!"},
      {"a name no file can have", "E = disc.img, cdrom\n",
       [](HWND t) {
         ::SetDlgItemTextA(t, CSelectCDRecorderDlg::kIdName, "a:b");
         Click(t, IDOK);
         EXPECT_TRUE(::IsWindow(t)) << "the dialog stays for another name";
         Click(t, IDCANCEL);
       },
       "invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Burner kilnex(home_.path());
    burn_test::MapDrives(home_.path(), c.drives);
    fs::create_directories(home_.path() + "/fixed");
    vistrel::win32::clearMessageBoxes();
    OpenExport();
    EXPECT_FALSE(FirstPicture(c.onTarget));
    EXPECT_EQ(video().m_pAvi, nullptr);
    EXPECT_TRUE(video().m_options.m_strPath.IsEmpty());
    EXPECT_FALSE(fs::exists(host("C:\\Temp\\tempavi.avi")));
    EXPECT_TRUE(kilnex.Log().empty()) << "the burner was not started";
    const auto boxes = Boxes();
    if (c.box == nullptr) {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    } else if (std::string(c.box) == "invalid") {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].rfind(ResourceString(10038).GetString(), 0), 0u) << boxes[0];
    } else {
      EXPECT_EQ(boxes, (std::vector<std::string>{c.box}));
    }
    video().DestroyWindow();
  }
}

TEST_F(VideoBurn, ADiscTakenOutBeforeTheBurnStartsEndsInOneFailureMessage) {
  Burner kilnex(home_.path());
  ASSERT_TRUE(kilnex.StartWaiting());  // the one asked for the disc's room
  OpenExport();
  ASSERT_TRUE(FirstPicture(Accept("clip")));
  fs::remove(disc.image);  // the disc is taken out
  LaterPictures();
  EXPECT_EQ(AwaitBurn(), std::string(ResourceString(0x2732).GetString()));
  EXPECT_EQ(kilnex.Log("status").back(), "status 5 0");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ResourceString(0x2732).GetString()}));
  EXPECT_FALSE(fs::exists(disc.image)) << "nothing was written where the disc was";
  EXPECT_TRUE(video().GetDlgItem(4607)->IsWindowEnabled()) << "the user may start again";
}

// The output target dialog on a PC with C: fixed and D: and F: CD-ROM drives.
TEST_F(VideoBurn, TheTargetDialogListsTheCdromDrivesAndComposesThePath) {
  burn_test::MapDrives(home_.path(), "D = d_disc, cdrom\nF = f_disc, cdrom\n");
  fs::create_directories(home_.path() + "/d_disc");
  fs::create_directories(home_.path() + "/f_disc");
  const struct {
    const char* typed;
    int kind;
    const char* selected;  // the drive selected after typing
    const char* path;      // GetFullPath, or null when refused
  } cases[] = {
      {"f:\\x", 1, "F:", "D:\\x.avi"},
      {"F", 1, "F:", "D:\\F.avi"},
      {"clip", 1, "D:", "D:\\clip.avi"},
      {"clip.AVI", 1, "D:", "D:\\clip.avi"},
      {"clip.avi", 1, "D:", "D:\\clip.avi"},
      {"clip", 0, "D:", "D:\\clip.exe"},
      {"sub\\clip", 1, "D:", "D:\\sub\\clip.avi"},
      {"a:b", 1, "D:", nullptr},
      {"..\\x", 1, "D:", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    vistrel::win32::clearMessageBoxes();
    vistrel::test::ScriptedRun<CSelectCDRecorderDlg> target;
    target.m_nKind = c.kind;
    std::vector<std::string> drives;
    std::string folder, selected;
    bool stayed = false;
    target.steps.push_back([&](auto& d) {
      for (int i = 0; i < d.m_cbDrive.GetCount(); ++i) {
        CString text;
        d.m_cbDrive.GetLBText(i, text);
        drives.emplace_back(text.GetString());
      }
      CString text;
      d.m_cbDrive.GetLBText(d.m_cbDrive.GetCurSel(), text);
      EXPECT_STREQ(text.GetString(), "D:");
      d.GetDlgItemText(CSelectCDRecorderDlg::kIdFolder, text);
      EXPECT_STREQ(text.GetString(), "D:\\");
      d.SetDlgItemText(CSelectCDRecorderDlg::kIdName, c.typed);
      d.m_cbDrive.GetLBText(d.m_cbDrive.GetCurSel(), text);
      selected = text.GetString();
      d.GetDlgItemText(CSelectCDRecorderDlg::kIdFolder, text);
      folder = text.GetString();
      Click(d.m_hWnd, IDOK);
      stayed = ::IsWindow(d.m_hWnd) && d.IsWindowVisible();
    });
    target.steps.push_back([](auto& d) { d.EndDialog(IDCANCEL); });
    const INT_PTR result = target.DoModal();
    EXPECT_EQ(drives, (std::vector<std::string>{"D:", "F:"}));
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(folder, "D:\\") << "typing keeps the folder shown";
    if (c.path) {
      EXPECT_EQ(result, IDOK);
      EXPECT_STREQ(target.GetFullPath().GetString(), c.path);
    } else {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_TRUE(stayed);
      EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u);
    }
  }
  // Choosing F: shows its root.
  vistrel::test::ScriptedRun<CSelectCDRecorderDlg> target;
  std::string folder;
  target.steps.push_back([&](auto& d) {
    d.m_cbDrive.SetCurSel(1);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectCDRecorderDlg::kIdDrive, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(d.m_cbDrive.m_hWnd));
    CString text;
    d.GetDlgItemText(CSelectCDRecorderDlg::kIdFolder, text);
    folder = text.GetString();
    d.EndDialog(IDCANCEL);
  });
  target.DoModal();
  EXPECT_EQ(folder, "F:\\");
}

}  // namespace

}  // namespace burn_video_test
