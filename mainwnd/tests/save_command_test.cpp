// The Save command: the export kind dialog and its save authority, the four
// exports it starts, the still pictures (band, JPEG, watermarked BMP) and the
// export log record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "program_base/AppHelpers.h"
#include "program_base/Layout.h"
#include "export/ExportLog.h"
#include "export/SaveTypeDlg.h"
#include "export/SaveVideoDlg.h"
#include "export/StillExport.h"
#include "export_support.h"
#include "still_checker.h"
#include "playback_support.h"
#include "scripted_dialog.h"
#include "search_limit.h"
#include "searchcore/IRegistry.h"

namespace save_command_test {

namespace fs = std::filesystem;
using playback_test::PlaybackTest;
using Kind = CSaveTypeDlg::Kind;

namespace {

// Time of the current camera's picture record. The exports must return to it, so it turns up again
// as the EndQuery argument and as the go-to time.
constexpr LONG kPictureTime = 1700003600;

// Callers pass a DWORD explicitly, since a plain literal 0 would fit the text overload just as
// well and not compile.
void SetOrno(const char* name, DWORD value) {
  IRegistry r(0, true);
  ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
  r.Set(name, value);
  r.Close();
}
void SetOrno(const char* name, const char* text) {
  IRegistry r(0, true);
  ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
  r.Set(name, text);
  r.Close();
}
// The value may be missing already, so neither a failed open nor a failed delete is reported.
void DeleteOrno(const char* name) {
  IRegistry r(0, true);
  if (r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) r.Delete(name);
  r.Close();
}

using exporttest::host;
// What the still checker prints for its arguments.
std::string Checker(const std::string& args) { return exporttest::run("/usr/bin/python3 " + args); }

// A picture of gradients, top row first.
stills::Pixels Gradient(int w, int h) {
  // Width and height must be at least 2, because the gradients divide by w - 1 and h - 1. Pixels
  // are stored blue, green, red: blue grows from left to right, green from top to bottom, and red
  // follows x + y and starts again every 256.
  stills::Pixels p;
  p.width = w;
  p.height = h;
  p.rows.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* px = p.row(y) + x * 3;
      px[0] = static_cast<BYTE>(x * 255 / (w - 1));
      px[1] = static_cast<BYTE>(y * 255 / (h - 1));
      px[2] = static_cast<BYTE>((x + y) & 0xFF);
    }
  return p;
}

// Decodes a JPEG with djpeg into packed RGB rows.
std::vector<unsigned char> Djpeg(const std::string& file, int& width, int& height) {
  std::vector<unsigned char> out;
  FILE* pipe = ::popen(("djpeg -pnm '" + file + "' 2>/dev/null").c_str(), "r");
  // Each failure gives an empty vector: no pipe, a header that is not P6 with 255 levels, or fewer
  // bytes than the header promises.
  if (!pipe) return out;
  int maxval = 0;
  if (std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255) {
    // Exactly one whitespace byte separates the header from the pixels. A space in the scan format
    // would also swallow leading pixel bytes that look like whitespace.
    std::fgetc(pipe);
    out.resize(static_cast<size_t>(width) * height * 3);
    if (std::fread(out.data(), 1, out.size(), pipe) != out.size()) out.clear();
  }
  ::pclose(pipe);
  return out;
}

// The recorder's shell window "Corvel" while it lives.
struct PeerWindowGuard {
  // Created with the guard and destroyed with it, so a test switches the shell on and off by the
  // guard's scope. The window is never made visible.
  HWND hwnd = CreateWindowExA(0, "STATIC", "Corvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ~PeerWindowGuard() { DestroyWindow(hwnd); }
};

// Runs the Save command without modal dialogs. Two hooks of the main window stand in for them: the
// export dialogs go to `answer` and are noted in `dialogsRun`, and the file dialog takes its paths
// from `chosen`. A test sets these first, calls OnSave or SaveStillSteps, then compares the core's
// call log, the queued messages and the boxes.
class SaveCommand : public PlaybackTest {
 protected:
  std::vector<std::string> dialogsRun;
  std::function<INT_PTR(CDialog&)> answer;
  std::vector<std::string> chosen;  // paths the file dialog gives, in turn
  int fileDialogs = 0;
  // Read when the fixture is built, before a test changes the global layout; TearDown puts it back
  // for the tests that follow.
  int savedLayout = g_layoutId;

  void SetUp() override {
    PlaybackTest::SetUp();
    vistrel::win32::setMessageBoxScript([](const vistrel::win32::MessageBoxRecord&) { return IDOK; });
    // The dialog object arrives here instead of being run, so `answer` can read and set its
    // members. Without an `answer` the dialog counts as cancelled.
    dlg->m_runExportDialog = [this](CDialog& d) -> INT_PTR {
      dialogsRun.push_back(Name(d));
      return answer ? answer(d) : IDCANCEL;
    };
    // The results are those of IDOK (1) and IDCANCEL (2). Each call uses up one path, and an empty
    // list means the user cancelled; fileDialogs counts both.
    dlg->m_chooseStillFile = [this](CString& path) {
      ++fileDialogs;
      if (chosen.empty()) return 2;
      path = chosen.front().c_str();
      chosen.erase(chosen.begin());
      return 1;
    };
    g_appVersion.m_bSaveKindDialog = true;
    // Camera 2 is the current one and the one with a record, so the exports find a picture time
    // from the start.
    core->m_nCurrentCamera = 2;
    ISearchCore::OSDData record;
    record.time = kPictureTime;
    record.resolution = 2;
    core->SetOSD(2, record);
    fs::create_directories(host("C:\\out"));
  }
  void TearDown() override {
    vistrel::win32::setMessageBoxScript(nullptr);
    g_layoutId = savedLayout;
    PlaybackTest::TearDown();
  }
  static std::string Name(CDialog& d) {
    if (dynamic_cast<CSaveTypeDlg*>(&d)) return "kind";
    if (dynamic_cast<CSaveVideoDlg*>(&d)) return "video";
    if (dynamic_cast<CSaveReelboxDlg*>(&d)) return "clip";
    return "other";
  }
  // The export kind dialog answered with OK and `kind`, the next dialog by
  // `then`.
  void Choose(int kind, std::function<INT_PTR(CDialog&)> then = nullptr) {
    // `kind` and `then` are captured by value because the lambda is stored and called after Choose
    // has returned. What `then` captures by reference must live until OnSave is done.
    answer = [kind, then](CDialog& d) -> INT_PTR {
      if (auto* type = dynamic_cast<CSaveTypeDlg*>(&d)) {
        type->m_nKind = kind;
        return IDOK;
      }
      return then ? then(d) : IDCANCEL;
    };
  }
  // Puts a picture into the main window's snapshot bitmap.
  void Snapshot(const stills::Pixels& p) {
    // The old bitmap is deleted first because Attach expects an empty object. Afterwards
    // m_bmpStill owns the section.
    dlg->m_bmpStill.DeleteObject();
    HBITMAP section = stills::MakeSection(p);
    ASSERT_NE(section, nullptr);
    dlg->m_bmpStill.Attach(section);
  }
  // Returns a copy of the pixels, so a test can compare states before and after a step. EXPECT is
  // used because ASSERT cannot stand in a function that returns a value.
  stills::Pixels Still() {
    stills::Pixels p;
    EXPECT_TRUE(stills::ReadPixels(static_cast<HBITMAP>(dlg->m_bmpStill.GetSafeHandle()), p));
    return p;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : vistrel::win32::messageBoxes()) out.push_back(b.text);
    return out;
  }
};

}  // namespace

// ---- the export kind dialog ---------------------------------------------------------

TEST_F(SaveCommand, AuthorityDecidesWhetherOkCanBeChosen) {
  // Only the exact value 1 in the entry of the current source allows saving: 2 is refused, a
  // missing entry is refused, and ClipAuth 1 does not help a remote source.
  const struct {
    const char* name;
    bool remote;
    int clipAuth;        // -1: missing
    int clipAuthRemote;  // -1: missing
    bool allowed;
  } cases[] = {
      {"local, 1", false, 1, -1, true},   {"local, 2", false, 2, 1, false},
      {"local, missing", false, -1, 1, false}, {"remote, ClipAuth only", true, 1, -1, false},
      {"remote, 1", true, 0, 1, true},
  };
  for (const auto& c : cases) {
    // Entries outlive a case in the registry, so -1 has to delete what the case before stored.
    c.clipAuth < 0 ? DeleteOrno("ClipAuth") : SetOrno("ClipAuth", static_cast<DWORD>(c.clipAuth));
    c.clipAuthRemote < 0 ? DeleteOrno("ClipAuthRemote") : SetOrno("ClipAuthRemote", static_cast<DWORD>(c.clipAuthRemote));
    core->m_nSourceType = c.remote ? core->m_nRemoteType : core->m_nLocalType;
    vistrel::win32::clearMessageBoxes();
    vistrel::test::ScriptedRun<CSaveTypeDlg> type(dlg.get());
    bool okEnabled = false;
    int kind = -1;
    // The step runs while the dialog is open, the only time its controls can be asked, and must
    // end the dialog itself so that DoModal returns.
    type.steps.push_back([&](auto& d) {
      okEnabled = d.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
      d.EndDialog(IDCANCEL);
    });
    type.DoModal();
    kind = type.m_nKind;
    EXPECT_EQ(okEnabled, c.allowed) << c.name;
    const auto boxes = Boxes();
    // A refusal shows its box once; an allowed dialog opens without any.
    EXPECT_EQ(boxes.size(), c.allowed ? 0u : 1u) << c.name;
    if (!c.allowed && !boxes.empty()) {
      EXPECT_EQ(boxes[0], "No authority to save!") << c.name;
    }
    // The still is preselected even when OK is disabled.
    EXPECT_EQ(kind, Kind::kKindStill) << c.name;
  }
}

TEST_F(SaveCommand, OkWithoutTouchingTheDialogChoosesTheStill) {
  SetOrno("ClipAuth", DWORD{1});
  vistrel::test::ScriptedRun<CSaveTypeDlg> type(dlg.get());
  // A real click on the button takes the dialog's own OK path. It needs the authority set above,
  // since OK is disabled without it.
  type.steps.push_back([](auto& d) { vistrel::test::clickCentre(d.GetDlgItem(IDOK)->m_hWnd); });
  EXPECT_EQ(type.DoModal(), IDOK);
  EXPECT_EQ(type.m_nKind, Kind::kKindStill);
}

TEST_F(SaveCommand, BurnerChoiceAndKoreanOrder) {
  SetOrno("ClipAuth", DWORD{1});
  const int savedLanguage = g_languageId;
  // The burner choice shows when `fourth` is set and `oem1009` is not; `enabled` only greys it.
  // Language 0 swaps the video and clip choices, and the last case joins this swap with the hidden
  // burner.
  const struct {
    const char* name;
    bool fourth, oem1009, enabled;
    int language;
    bool shown;
  } cases[] = {
      {"shown, enabled", true, false, true, 1, true},
      {"shown, disabled", true, false, false, 1, true},
      {"OEM 1009 hides it", true, true, true, 1, false},
      {"edition without it", false, false, true, 0, false},
  };
  // Where the template puts its controls when nothing moves them.
  g_appVersion.m_bSaveKindFourth = true;
  // Fourth choice on, OEM flag off and a language other than 0: with these nothing is hidden or
  // swapped, so the positions measured next serve as the reference for all cases.
  g_appVersion.m_bOem1009or1023 = false;
  g_languageId = 1;
  CRect video, clip, ok, frame;
  {
    CSaveTypeDlg plain(dlg.get());
    ASSERT_TRUE(plain.Create(CSaveTypeDlg::IDD, dlg.get()));
    plain.GetDlgItem(CSaveTypeDlg::kIdVideo)->GetWindowRect(&video);
    plain.GetDlgItem(CSaveTypeDlg::kIdClip)->GetWindowRect(&clip);
    plain.GetDlgItem(IDOK)->GetWindowRect(&ok);
    plain.GetWindowRect(&frame);
    // Window rectangles are in screen coordinates, and the dialogs need not open at the same
    // place. Subtracting the frame's corner makes them comparable.
    for (CRect* r : {&video, &clip, &ok}) {
      r->left -= frame.left, r->right -= frame.left, r->top -= frame.top, r->bottom -= frame.top;
    }
    plain.DestroyWindow();
  }
  for (const auto& c : cases) {
    g_appVersion.m_bSaveKindFourth = c.fourth;
    g_appVersion.m_bOem1009or1023 = c.oem1009;
    g_languageId = c.language;
    vistrel::test::ScriptedRun<CSaveTypeDlg> type(dlg.get());
    // Set before DoModal, as the Save command also hands the flag over before the dialog runs.
    type.m_bBurnerEnabled = c.enabled;
    bool shown = false, enabled = false;
    CRect videoNow, clipNow, okNow, frameNow;
    type.steps.push_back([&](auto& d) {
      CWnd* burner = d.GetDlgItem(CSaveTypeDlg::kIdBurner);
      shown = burner->IsWindowVisible() != FALSE;
      enabled = burner->IsWindowEnabled() != FALSE;
      d.GetWindowRect(&frameNow);
      d.GetDlgItem(CSaveTypeDlg::kIdVideo)->GetWindowRect(&videoNow);
      d.GetDlgItem(CSaveTypeDlg::kIdClip)->GetWindowRect(&clipNow);
      d.GetDlgItem(IDOK)->GetWindowRect(&okNow);
      d.EndDialog(IDCANCEL);
    });
    type.DoModal();
    for (CRect* r : {&videoNow, &clipNow, &okNow}) {
      r->left -= frameNow.left, r->right -= frameNow.left, r->top -= frameNow.top, r->bottom -= frameNow.top;
    }
    EXPECT_EQ(shown, c.shown) << c.name;
    if (c.shown) {
      EXPECT_EQ(enabled, c.enabled) << c.name;
    }
    // Hiding the choice takes out 30 pixels: the dialog gets 30 shorter and OK moves up by 30.
    EXPECT_EQ(frameNow.Height(), frame.Height() - (c.shown ? 0 : 30)) << c.name;
    EXPECT_EQ(okNow.top, ok.top - (c.shown ? 0 : 30)) << c.name;
    // Korean: the clip copy stands where the video export stands elsewhere.
    const CRect& expectVideo = c.language == 0 ? clip : video;
    const CRect& expectClip = c.language == 0 ? video : clip;
    // The 30 pixels are removed below the video and clip choices, so their tops are compared
    // without a correction.
    EXPECT_EQ(videoNow.top, expectVideo.top) << c.name;
    EXPECT_EQ(clipNow.top, expectClip.top) << c.name;
  }
  g_languageId = savedLanguage;
}

// ---- the Save command ---------------------------------------------------------------

TEST_F(SaveCommand, EditionWithoutTheKindDialogGoesStraightToTheStill) {
  g_appVersion.m_bSaveKindDialog = false;
  // The authority is refused on purpose: this edition reaches the still export, and asks the core
  // for the picture size, all the same.
  SetOrno("ClipAuth", DWORD{0});
  dlg->OnSave();
  EXPECT_TRUE(dialogsRun.empty());
  // The still export asked the core for the picture it would capture.
  EXPECT_FALSE(core->callsTo("getCurWidthHeight").empty());
}

TEST_F(SaveCommand, CancelDoesNothingAndTheBurnerFlagFollowsPathAndEdition) {
  // On XP a burner path alone enables the choice; on other systems the edition flag is needed as
  // well.
  const bool xp = GetWindowsVersionText().Find("XP") >= 0;
  const struct {
    const char* path;
    bool available;
  } cases[] = {{"", true}, {"C:\\Tools\\Kilnex.exe", false}, {"C:\\Tools\\Kilnex.exe", true}};
  for (const auto& c : cases) {
    dlg->m_searchSetup.BurnerPath = c.path;
    g_appVersion.m_bBurnerAvailable = c.available;
    bool flag = false;
    answer = [&](CDialog& d) -> INT_PTR {
      flag = static_cast<CSaveTypeDlg&>(d).m_bBurnerEnabled;
      return IDCANCEL;
    };
    // The log length is taken just before OnSave and compared after it, so a cancelled dialog may
    // not cause a single core call.
    const size_t calls = core->calls().size();
    dialogsRun.clear();
    dlg->OnSave();
    EXPECT_EQ(dialogsRun, std::vector<std::string>{"kind"});
    // An empty path gives false even with the edition flag set, and a path without the flag gives
    // true on XP only.
    EXPECT_EQ(flag, *c.path != 0 && (xp || c.available)) << c.path << " " << c.available;
    EXPECT_EQ(core->calls().size(), calls) << "cancel leaves the core alone";
  }
  EXPECT_EQ(fileDialogs, 0);
}

TEST_F(SaveCommand, VideoExportRunsInTheCoresSaveModeAndReturnsToThePicture) {
  g_appVersion.m_bTextIn = true;
  const struct {
    bool record, pictureShown;
  } cases[] = {{true, true}, {false, true}, {true, false}};
  dlg->m_timeTable.m_recList.m_cursorTime = IDateTime(static_cast<__time32_t>(1700000000));
  for (const auto& c : cases) {
    ISearchCore::OSDData record;
    record.time = kPictureTime;
    // An earlier case may have cleared the record, so it is set again for each case and then
    // removed where the case wants none.
    core->SetOSD(2, record);
    if (!c.record) core->ClearOSD(2);
    dlg->m_playback->m_bPictureShown = c.pictureShown;
    dlg->m_timeTable.SetCurSel(5);
    // The start values are the opposite of what is expected, so the checks below fail if the
    // dialog's answer is never called.
    bool savingDuring = false;
    BYTE textInDuring = 1;
    int cameraOption = -2;
    Choose(Kind::kKindVideo, [&](CDialog& d) -> INT_PTR {
      savingDuring = dlg->m_bSavingVideo;
      textInDuring = core->m_bTextInQuery;
      cameraOption = static_cast<CSaveVideoDlg&>(d).m_options.m_nCamera;
      return IDCANCEL;
    });
    // Drops what was posted earlier, so the later Take holds the messages of this export alone.
    Take();
    const size_t from = core->calls().size();
    dlg->OnSave();
    // Without a picture record the export falls back to the time table's cursor time.
    const LONG expected = c.record ? kPictureTime : dlg->m_timeTable.m_cursorTime.GetTime();
    EXPECT_TRUE(savingDuring);
    // The text-in query flag is off only while the dialog runs; it has to be 1 again afterwards.
    EXPECT_EQ(textInDuring, 0);
    EXPECT_EQ(cameraOption, dlg->m_timeTable.GetSelectedCamera());
    EXPECT_FALSE(dlg->m_bSavingVideo);
    EXPECT_EQ(core->m_bTextInQuery, 1);
    std::vector<std::string> order;
    // Only these four calls are collected, so others may come between them. The query must lie
    // inside the save mode, or the core would leave that mode with a query still open.
    for (size_t i = from; i < core->calls().size(); ++i) {
      const auto& m = core->calls()[i].method;
      if (m == "BeginSaveVideo" || m == "BeginQuery" || m == "EndQuery" || m == "EndSaveVideo") order.push_back(m);
      if (m == "EndQuery") {
        EXPECT_EQ(core->calls()[i].ints.at(0), expected);
      }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"BeginSaveVideo", "BeginQuery", "EndQuery", "EndSaveVideo"}));
    int gotos = 0;
    for (const auto& p : Take())
      if (p.message == WM_USER + 3 && p.wParam == 4) {
        ++gotos;
        EXPECT_EQ(static_cast<LONG>(p.lParam), expected);
      }
    // The return go-to is posted only when a picture was shown before the export; the third case
    // has none and must stay where it is.
    EXPECT_EQ(gotos, c.pictureShown ? 1 : 0) << c.record << c.pictureShown;
  }
}

// The picture notice itself tells the exports that a picture of the open
// source is on its way back: the video export and the clip copy go back to it
// once one arrived, and not after the source changed.
TEST_F(SaveCommand, TheExportsGoBackToAPictureTheNoticeShowed) {
  core->m_loadedDay = kPictureTime;
  const struct {
    const char* name;
    bool notice, sourceChange;
    int kind;
  } cases[] = {
      {"video export after a picture", true, false, Kind::kKindVideo},
      {"clip copy after a picture", true, false, Kind::kKindClip},
      {"video export after the source changed", true, true, Kind::kKindVideo},
      {"clip copy before any picture", false, false, Kind::kKindClip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the notice of the case before; otherwise the last case would still count as having a
    // picture.
    dlg->ResetMode();
    if (c.notice) dlg->SendMessage(WM_USER + 104, 0, 2);
    if (c.sourceChange) dlg->PrepareSourceChange(11);
    // A source change cancels an earlier notice, so the two together count as no picture.
    const bool shown = c.notice && !c.sourceChange;
    EXPECT_EQ(dlg->PictureShown(), shown) << "what the clip copy dialog asks";
    // Cancelling the export's own dialog is enough: the way back to the picture is the same
    // whether or not anything was written.
    Choose(c.kind, [](CDialog&) -> INT_PTR { return IDCANCEL; });
    Take();
    dlg->OnSave();
    int gotos = 0;
    for (const auto& p : Take())
      if (p.message == WM_USER + 3 && p.wParam == 4) ++gotos;
    EXPECT_EQ(gotos, shown ? 1 : 0);
  }
}

TEST_F(SaveCommand, ClipCopyRestoresTheCamerasAndEndsTheCoresClipMode) {
  dlg->m_playback->m_bPictureShown = true;
  // Every third camera was visible before: 0, 3, up to 30, which makes 11 on and 21 off.
  for (int i = 0; i < 32; ++i) dlg->m_clipRun.m_bClipSavedVisible[i] = i % 3 == 0;
  // A part number and a next-part flag left from a split copy; the command has to reset both.
  dlg->m_clipRun.m_nClipPart = 4;
  dlg->m_clipRun.m_bClipNextPart = true;
  CSaveReelboxDlg* during = nullptr;
  int camera = -1;
  Choose(Kind::kKindClip, [&](CDialog& d) -> INT_PTR {
    // The pointer is set only while the dialog runs, so it is read here and must be null after
    // OnSave.
    during = dlg->m_pClipDlg;
    camera = static_cast<CSaveReelboxDlg&>(d).m_nCamera;
    EXPECT_EQ(dlg->m_pClipWriter->m_pDialog, &d);
    EXPECT_EQ(dlg->m_pClipWriter->m_hMainWnd, dlg->GetSafeHwnd()) << "the writer's posts would be lost";
    return IDCANCEL;
  });
  Take();
  const size_t from = core->calls().size();
  dlg->OnSave();
  EXPECT_NE(during, nullptr);
  EXPECT_EQ(camera, 2);
  EXPECT_EQ(dlg->m_pClipDlg, nullptr);
  // The writer outlives the dialog, so its pointer to the dialog has to be cleared.
  ASSERT_NE(dlg->m_pClipWriter, nullptr);
  EXPECT_EQ(dlg->m_pClipWriter->m_pDialog, nullptr);
  EXPECT_EQ(dlg->m_clipRun.m_nClipPart, 0);
  EXPECT_FALSE(dlg->m_clipRun.m_bClipNextPart);
  EXPECT_EQ(dlg->m_returnTime, kPictureTime);
  std::vector<int> on, off;
  bool ended = false;
  for (size_t i = from; i < core->calls().size(); ++i) {
    const auto& call = core->calls()[i];
    if (call.method == "VisibleOnCam") on.push_back(static_cast<int>(call.ints.at(0)));
    // Switching off after the clip mode has ended is not part of the restore and is left out.
    if (call.method == "VisibleOffCam" && !ended) off.push_back(static_cast<int>(call.ints.at(0)));
    if (call.method == "EndClipCopy") {
      ended = true;
      // Checked at the moment the end is met: 11 on and 21 off give 32, so each camera was handled
      // before the clip mode was left.
      EXPECT_EQ(on.size() + off.size(), 32u) << "cameras restored before the clip mode ends";
    }
  }
  EXPECT_TRUE(ended);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(std::count(on.begin(), on.end(), i) > 0, i % 3 == 0) << i;
  int gotos = 0;
  // Each comparison adds 0 or 1, so the sum counts the go-to requests of kind 4 to exactly the
  // picture's time.
  for (const auto& p : Take()) gotos += p.message == WM_USER + 3 && p.wParam == 4 && p.lParam == kPictureTime;
  EXPECT_EQ(gotos, 1);
  EXPECT_EQ(dlg->m_playback->m_nGotoCamera, 2);
}

TEST_F(SaveCommand, BurnerIsBroughtForwardOrStartedOnce) {
  // A window of a thread stored as the burner's: brought forward, not started.
  HWND own = CreateWindowExA(0, "STATIC", "Kilnex", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  // The test's own thread plays the burner: its id is stored and it owns a window, so the search
  // finds one.
  SaveBurnerId(GetCurrentThreadId());
  // This program cannot start, and a failed start stores 0. The unchanged id below therefore shows
  // that no start was tried.
  dlg->m_searchSetup.BurnerPath = "C:\\missing\\Kilnex.exe";
  Choose(Kind::kKindBurner);
  dlg->OnSave();
  DWORD id = 0;
  EXPECT_NE(FindBurnerWindow(id), nullptr);
  EXPECT_EQ(id, GetCurrentThreadId());
  // KillTimer returns FALSE when there is no such timer, so this proves that the watch was not
  // set.
  EXPECT_FALSE(dlg->KillTimer(CVistrelDlg::kTimerBurnerWatch));
  DestroyWindow(own);
  // No window of the stored thread: started; a program that cannot start
  // stores 0 and sets no timer.
  SaveBurnerId(0x7FFFFFF0u);
  // The stored id now belongs to no window, so the command tries to start the program, fails and
  // leaves 0 behind.
  dlg->OnSave();
  FindBurnerWindow(id);
  EXPECT_EQ(id, 0u);
  EXPECT_FALSE(dlg->KillTimer(CVistrelDlg::kTimerBurnerWatch));
}

// ---- still pictures -----------------------------------------------------------------

TEST_F(SaveCommand, StampedPictureHasTheBandAboveThePicture) {
  // The band adds 20 rows on top: 480 become 500, and picture row y moves to y + 20.
  const auto picture = Gradient(704, 480);
  Snapshot(picture);
  ASSERT_TRUE(dlg->BuildStampedBitmap());
  const auto stamped = Still();
  ASSERT_EQ(stamped.width, 704);
  ASSERT_EQ(stamped.height, 500);
  // The rows hold blue, green, red, so the bytes are taken in reverse for RGB.
  auto at = [&](int x, int y) {
    const BYTE* p = stamped.row(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
  };
  for (int x : {0, 351, 703}) {
    EXPECT_EQ(at(x, 0), RGB(0, 0, 0)) << x;
    EXPECT_EQ(at(x, 20), RGB(0, 0, 0)) << x << ": the lower line covers the picture's top row";
  }
  // The band's middle is white; the title at the left and the time at the
  // right put dark pixels into it.
  int darkLeft = 0, darkRight = 0;
  // Rows 1 to 19 lie between the band's two black lines at 0 and 20. Column 352 is free of text,
  // while the title and the time must each leave at least one black pixel.
  for (int y = 1; y < 20; ++y) {
    EXPECT_EQ(at(352, y), RGB(255, 255, 255)) << y;
    for (int x = 20; x < 120; ++x) darkLeft += at(x, y) == RGB(0, 0, 0);
    for (int x = 560; x < 702; ++x) darkRight += at(x, y) == RGB(0, 0, 0);
  }
  EXPECT_GT(darkLeft, 0);
  EXPECT_GT(darkRight, 0);
  // Starts at row 1 because row 0 of the picture lies under the lower line.
  for (int y = 1; y < 480; ++y) ASSERT_EQ(0, std::memcmp(stamped.row(y + 20), picture.row(y), 704 * 3)) << y;
  // Without a picture record nothing is stamped.
  core->ClearOSD(2);
  // A refused stamp leaves the bitmap alone: the height stays 500 and does not grow by a second
  // band.
  EXPECT_FALSE(dlg->BuildStampedBitmap());
  EXPECT_EQ(Still().height, 500);
}

TEST_F(SaveCommand, StillIsAJpegOfQuality90OrAWatermarkedBmpByItsName) {
  const std::string folder = home_.path();
  // The files are judged by a separate script and by djpeg, not by the program's own reader.
  const std::string checker = stilltest::writeChecker(folder);
  const auto picture = Gradient(704, 480);
  Snapshot(picture);
  ASSERT_TRUE(dlg->BuildStampedBitmap());
  const auto stamped = Still();

  chosen = {"C:\\out\\shot.jpg"};
  ASSERT_TRUE(dlg->SaveStillSteps(false));
  // Saving a JPEG must not change the snapshot in memory.
  EXPECT_EQ(Still().rows, stamped.rows) << "a JPEG carries no mark";
  int w = 0, h = 0;
  const auto rgb = Djpeg(host("C:\\out\\shot.jpg"), w, h);
  ASSERT_EQ(w, 704);
  ASSERT_EQ(h, 500);
  EXPECT_EQ(Checker(checker + " jpeg " + host("C:\\out\\shot.jpg")), "704 500 1");
  // Averages the difference over 440 rows, 672 columns and 3 channels, away from the picture's
  // edges. JPEG is lossy, so fewer than 3 levels are allowed. The channel index is turned round
  // because djpeg writes red first and the picture blue first.
  long error = 0;
  for (int y = 40; y < 480; ++y)
    for (int x = 16; x < 688; ++x)
      for (int ch = 0; ch < 3; ++ch)
        error += std::abs(int(rgb[(static_cast<size_t>(y + 20) * w + x) * 3 + ch]) -
                          int(picture.row(y)[x * 3 + 2 - ch]));
  EXPECT_LT(error / (440.0 * 672 * 3), 3.0);
  EXPECT_GT(rgb[(static_cast<size_t>(10) * w + 352) * 3], 240) << "band white";

  // Names ending in bmp in any letter case give a watermarked BMP.
  chosen = {"C:\\out\\shot.BmP", "C:\\out\\other.png"};
  // Uses the first of the two names; the next save takes other.png, whose unlisted ending falls
  // back to JPEG.
  ASSERT_TRUE(dlg->SaveStillSteps(false));
  EXPECT_EQ(Checker(checker + " check " + host("C:\\out\\shot.BmP")), "704 500 0");
  ASSERT_TRUE(dlg->SaveStillSteps(false));
  // Seven characters cover "704 500", so only the size is compared here.
  EXPECT_EQ(Checker(checker + " jpeg " + host("C:\\out\\other.png")).substr(0, 7), "704 500");

  // One pixel changed off the places: only its row's and column's codes.
  auto changed = picture;
  // Flips one bit of the green value at column 400, row 300, which changes that value by 16.
  changed.row(300)[400 * 3 + 1] ^= 0x10;
  Snapshot(changed);
  ASSERT_TRUE(dlg->BuildStampedBitmap());
  chosen = {"C:\\out\\changed.bmp"};
  ASSERT_TRUE(dlg->SaveStillSteps(false));
  // The picture row moves down by the band's 20, and BMP rows count from the bottom: 500 - 1 - 320
  // = 179.
  const int markRow = 500 - 1 - (300 + 20);
  EXPECT_EQ(Checker(checker + " diff " + host("C:\\out\\shot.BmP") + " " + host("C:\\out\\changed.bmp")),
            "rows " + std::to_string(markRow) + " cols 400");
}

TEST_F(SaveCommand, FailuresAfterNamingTheFileAreShownAndTheLogRecordStays) {
  // Layout 13, the shell's window and the log folder together are what the export log needs; with
  // one of them absent there would be no records to count.
  g_layoutId = 13;
  PeerWindowGuard corvel;
  fs::create_directories(host("C:\\PEM-Series"));
  Snapshot(Gradient(320, 240));
  ASSERT_TRUE(dlg->BuildStampedBitmap());
  // The folder does not exist, so writing fails only after the name was chosen, once for each of
  // the two formats.
  for (const char* path : {"C:\\nowhere\\x.jpg", "C:\\nowhere\\x.bmp"}) {
    vistrel::win32::clearMessageBoxes();
    chosen = {path};
    EXPECT_FALSE(dlg->SaveStillSteps(true)) << path;
    const auto boxes = vistrel::win32::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << path;
    EXPECT_EQ(boxes[0].text, "Cannot Save File");
    EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
  }
  // One record for each failed save: the record is made once a file is named and is not taken
  // back.
  EXPECT_EQ(exportlog::Read(exportlog::kPath).size(), 2u);
  // Cancelled: no record, no box.
  vistrel::win32::clearMessageBoxes();
  // Both paths are used up, so the file dialog now reports a cancel.
  EXPECT_FALSE(dlg->SaveStillSteps(true));
  EXPECT_TRUE(vistrel::win32::messageBoxes().empty());
  EXPECT_EQ(exportlog::Read(exportlog::kPath).size(), 2u);
}

TEST_F(SaveCommand, QueryImageNeedsTheSaveAuthority) {
  // A missing entry counts as no authority, and the refusal comes before the file dialog is
  // opened.
  DeleteOrno("ClipAuth");
  vistrel::win32::clearMessageBoxes();
  EXPECT_EQ(dlg->OnSaveQueryImage(0, 0), 0);
  EXPECT_EQ(fileDialogs, 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"No authority to save!"});
}

// ---- the export log record ----------------------------------------------------------

TEST_F(SaveCommand, ExportLogIsWrittenOnlyInItsEditionWhileTheShellRuns) {
  fs::create_directories(host("C:\\PEM-Series"));
  // Twenty characters, longer than the record's user field of 16, so the stored name ends after
  // "a_user_name_of_2".
  SetOrno("CurrentUser", "a_user_name_of_20_ch");
  // Cameras 1, 2 and 5 are set, which gives the bits 2 + 4 + 32 = 0x26 in the record.
  const BYTE cameras[32] = {0, 1, 1, 0, 0, 1};
  const struct {
    int layout;
    bool shell;
    bool remote;
    size_t records;  // after the call
    const char* user;
  } cases[] = {
      {0, true, false, 0, nullptr},
      {13, false, false, 0, nullptr},
      {13, true, false, 1, "a_user_name_of_2"},
      {13, true, true, 2, ""},
  };
  for (const auto& c : cases) {
    g_layoutId = c.layout;
    core->m_nSourceType = c.remote ? core->m_nRemoteType : core->m_nLocalType;
    {
      std::unique_ptr<PeerWindowGuard> shell;
      // The shell's window lives only in this block, so it is gone before the next case starts.
      if (c.shell) shell = std::make_unique<PeerWindowGuard>();
      dlg->WriteExportLog(exportlog::kKindClip, 100, 200, cameras);
    }
    const auto records = exportlog::Read(exportlog::kPath);
    // Records pile up in one file over the cases, so the counts are running totals: 0, 0, 1, 2.
    ASSERT_EQ(records.size(), c.records) << c.layout << c.shell;
    if (!c.user) continue;
    const auto& r = records.back();
    EXPECT_EQ(r.kind, exportlog::kKindClip);
    EXPECT_EQ(r.begin, 100u);
    EXPECT_EQ(r.end, 200u);
    EXPECT_EQ(r.cameras, 0x26u);
    // A name that fills all 16 bytes has no closing zero, hence the bounded length. For a remote
    // source the name stays empty.
    EXPECT_EQ(std::string(r.user, strnlen(r.user, 16)), c.user);
  }
}

namespace {

// The video export's start: refused while the main window holds no
// pictures (with the bank message in the edition that has it), and with
// the search time limit on, the range raised to the limit before the
// camera's playback is asked for.
TEST_F(SaveCommand, VideoExportStartNeedsPicturesAndKeepsToTheSearchLimit) {
  // An application object is made only if the process has none, and it is then destroyed with this
  // test.
  std::unique_ptr<CWinApp> app;
  if (!AfxGetApp()) app = std::make_unique<CWinApp>("Vistrel");
  CWnd* const savedMain = AfxGetApp()->m_pMainWnd;
  // The video dialog is built without a parent here, so the application's main window is set to
  // the one under test.
  AfxGetApp()->m_pMainWnd = dlg.get();
  const std::int32_t limit = static_cast<std::int32_t>(SearchLimitDateCutoff(20240101));
  // The limit must lie after the picture, or raising the start to it could not be told from
  // leaving it alone.
  ASSERT_GT(limit, kPictureTime);
  const struct {
    bool pictures, tez, searchLimit;
    const char* box;  // the message shown, or null
    LONG start;       // the start asked of the main window, or 0: none
  } cases[] = {{false, true, false, "뱅크를 다시 읽어야합니다.", 0},
               {false, false, false, nullptr, 0},
               {true, false, false, nullptr, kPictureTime},
               {true, false, true, nullptr, limit}};
  for (const auto& c : cases) {
    g_appVersion.m_bTezPlayback = c.tez;
    g_appVersion.m_bSearchTimeLimit = c.searchLimit;
    dlg->m_source.m_limit.on = c.searchLimit;
    dlg->m_source.m_limit.byDays = false;
    dlg->m_source.m_limit.fromDate = 20240101;
    dlg->m_playback->m_bHasImage = c.pictures;
    Take();
    vistrel::win32::clearMessageBoxes();
    vistrel::test::ScriptedRun<CSaveVideoDlg> video;
    bool started = false;
    video.steps.push_back([&](auto& d) {
      // Presses the start button as a user would. Control 4600 being disabled afterwards is the
      // sign that the run began.
      d.SendMessage(WM_COMMAND, MAKEWPARAM(4607, BN_CLICKED), 0);
      started = !d.GetDlgItem(4600)->IsWindowEnabled();
      d.EndDialog(IDCANCEL);
    });
    video.DoModal();
    std::vector<std::string> boxes;
    for (const auto& b : vistrel::win32::messageBoxes()) boxes.push_back(b.text);
    EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{}) << c.pictures;
    EXPECT_EQ(started, c.start != 0) << c.pictures;
    if (c.start) {
      // The range starts as the single moment of the picture. The limit lies later, so both ends
      // are raised to it and the end never falls before the start.
      EXPECT_EQ(video.m_options.m_nStart, c.start) << c.searchLimit;
      EXPECT_EQ(video.m_options.m_nEnd, c.start) << c.searchLimit;
    }
  }
  // A clean-up (the stop button, a core error) after the source went away
  // closes the dialog; with pictures it stays for the next run.
  for (const bool pictures : {true, false}) {
    dlg->m_playback->m_bHasImage = pictures;
    vistrel::test::ScriptedRun<CSaveVideoDlg> video;
    // Without pictures this clean-up closes the dialog with IDOK and the second step is not
    // needed. With pictures it stays open until that step ends it with IDCANCEL.
    video.steps.push_back([](auto& d) { d.Cleanup(); });
    video.steps.push_back([](auto& d) { d.EndDialog(IDCANCEL); });
    EXPECT_EQ(video.DoModal(), pictures ? IDCANCEL : IDOK) << pictures;
  }
  // The application may outlive the test's window, so it must not keep a pointer to it.
  AfxGetApp()->m_pMainWnd = savedMain;
}

}  // namespace

}  // namespace save_command_test
