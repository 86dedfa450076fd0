// The class library's common dialogs over the platform's: a save dialog
// with a child template and the handlers a program overrides, and the print
// dialog with an extra check box, its defaults and the application's run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "afxdlgs.h"
#include "desktop/desktop.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/print.h"
#include "win32/resource.h"
#include "win32/system.h"

namespace commdlg_mfc_test {

namespace {

constexpr UINT kStep = WM_APP + 92;

void key(unsigned vk) {
  vistrel::desktop::InputEvent e;
  e.kind = vistrel::desktop::InputEvent::KeyDown;
  e.vk = vk;
  vistrel::desktop::desktop().inject(e);
  e.kind = vistrel::desktop::InputEvent::KeyUp;
  vistrel::desktop::desktop().inject(e);
}
void type(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z')
      key(static_cast<unsigned>(c - 'a' + 'A'));
    else if (c >= '0' && c <= '9')
      key(static_cast<unsigned>(c));
    else if (c == '.')
      key(VK_OEM_PERIOD);
    else if (c == '\\')
      key(VK_OEM_5);
  }
}

class MfcCommdlg : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = home_.path() + "/media";
    std::filesystem::create_directories(root_ + "/clips");
    std::ofstream(home_.path() + "/machine.ini") << "[drives]\nE = media, removable\n";
    vistrel::win32::resetMachine();
    vistrel::win32::setCupsEnabled(false);
    SetDefaultPrinterA(vistrel::win32::kPrintToFilePrinter);
  }
  void TearDown() override {
    vistrel::win32::res::registerProgramResources(nullptr, 0);
    vistrel::win32::destroyThreadWindows();
    vistrel::win32::resetMachine();
  }
  void childTemplate() {
    const std::string text =
        "dialog 6100\n"
        "  size 200 24\n"
        "  style WS_CHILD|DS_CONTROL|WS_CLIPSIBLINGS\n"
        "  control BUTTON 6102 \"\" 5 5 50 14\n"
        "end\n";
    std::vector<vistrel::win32::res::Entry> entries{{5, 6100, "", {text.begin(), text.end()}}};
    pack_ = vistrel::win32::res::writePack(entries);
    vistrel::win32::res::registerProgramResources(pack_.data(), pack_.size());
  }
  vistrel::test::TempHome home_;
  std::string root_;
  std::vector<unsigned char> pack_;
};

// A save dialog as the program builds one: a child template whose button is
// labelled at start and placed under Cancel when the child is sized, a
// refusal of names with a path, and the folder and selection handlers.
class SaveDialog : public CFileDialog {
 public:
  SaveDialog() : CFileDialog(FALSE, "exe", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Clips (*.exe)|*.exe||") {
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(6100);
    m_ofn.FlagsEx = OFN_EX_NOPLACESBAR;
  }
  std::vector<std::function<void(SaveDialog&)>> steps;
  std::vector<CString> folders;
  std::vector<CString> refused;
  CString buttonText;
  CRect cancelRect, buttonRect;
  int sizes = 0;

 protected:
  BOOL OnInitDialog() override {
    if (!CFileDialog::OnInitDialog()) return FALSE;
    ::SetDlgItemTextA(m_hWnd, 6102, "Delete");
    return TRUE;
  }
  void OnInitDone() override { ::PostMessageA(m_hWnd, kStep, 0, 0); }
  void OnFolderChange() override { folders.push_back(GetFolderPath()); }
  BOOL OnFileNameOK() override {
    char name[MAX_PATH] = "";
    ::GetDlgItemTextA(::GetParent(m_hWnd), 1148, name, sizeof name);
    if (std::strpbrk(name, "\\:")) {
      refused.push_back(name);
      return TRUE;
    }
    return FALSE;
  }
  afx_msg void OnSize(UINT type, int cx, int cy) {
    ++sizes;
    CWnd* parent = GetParent();
    if (!parent) return;
    RECT r{};
    ::GetWindowRect(::GetDlgItem(parent->m_hWnd, IDCANCEL), &r);
    POINT tl{r.left, r.top};
    ::ScreenToClient(m_hWnd, &tl);
    const int h = r.bottom - r.top;
    ::MoveWindow(::GetDlgItem(m_hWnd, 6102), tl.x, tl.y + h + 3, r.right - r.left, h, TRUE);
  }
  afx_msg LRESULT OnStep(WPARAM, LPARAM) {
    if (steps.empty()) return 0;
    auto step = steps.front();
    steps.erase(steps.begin());
    step(*this);
    if (m_hWnd) ::PostMessageA(m_hWnd, kStep, 0, 0);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SaveDialog, CFileDialog)
ON_WM_SIZE()
ON_MESSAGE(kStep, OnStep)
END_MESSAGE_MAP()

TEST_F(MfcCommdlg, SaveDialogWithChildTemplateAndHandlers) {
  childTemplate();
  SaveDialog dlg;
  dlg.m_ofn.lpstrInitialDir = "E:\\clips";
  dlg.m_ofn.lpstrTitle = "Save clip";
  dlg.steps.push_back([](SaveDialog& d) {
    d.buttonText = [&] {
      char t[32] = "";
      ::GetDlgItemTextA(d.m_hWnd, 6102, t, sizeof t);
      return CString(t);
    }();
    ::GetWindowRect(::GetDlgItem(::GetParent(d.m_hWnd), IDCANCEL), &d.cancelRect);
    ::GetWindowRect(::GetDlgItem(d.m_hWnd, 6102), &d.buttonRect);
    type("a\\x.exe");
    key(VK_RETURN);
  });
  dlg.steps.push_back([](SaveDialog& d) {
    ::SetDlgItemTextA(::GetParent(d.m_hWnd), 1148, "");
    type("clip");
    key(VK_RETURN);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK) << CommDlgExtendedError();
  EXPECT_STREQ(dlg.GetPathName(), "E:\\clips\\clip.exe");
  EXPECT_STREQ(dlg.GetFileName(), "clip.exe");
  EXPECT_STREQ(dlg.GetFileExt(), "exe");
  EXPECT_STREQ(dlg.GetFolderPath(), "E:\\clips");
  EXPECT_STREQ(dlg.buttonText, "Delete");
  EXPECT_GT(dlg.sizes, 0);
  EXPECT_EQ(dlg.buttonRect.top, dlg.cancelRect.bottom + 3);  // placed by OnSize
  ASSERT_EQ(dlg.refused.size(), 1u);
  EXPECT_STREQ(dlg.refused[0], "a\\x.exe");
  ASSERT_FALSE(dlg.folders.empty());
  EXPECT_STREQ(dlg.folders.front(), "E:\\clips");
}

// A main window that takes every key for itself, as a program whose
// keyboard goes through a hook does: keys typed into a file dialog it owns
// still reach the dialog's name box (the walk of the pre-translation stops
// at the modal dialog), while its own window keeps eating them.
class KeyEatingMain : public CWnd {
 public:
  int eaten = 0;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message != WM_KEYDOWN) return FALSE;
    ++eaten;
    return TRUE;
  }
};

TEST_F(MfcCommdlg, KeysTypedIntoAFileDialogPassAMainWindowThatEatsKeys) {
  childTemplate();
  CWinApp app("Vistrel ");
  KeyEatingMain main;
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Vistrel", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                            nullptr));
  app.m_pMainWnd = &main;
  SaveDialog dlg;
  dlg.m_ofn.lpstrInitialDir = "E:\\clips";
  int eatenInDialog = -1;
  dlg.steps.push_back([&](SaveDialog& d) {
    ::SetDlgItemTextA(::GetParent(d.m_hWnd), 1148, "");
    type("still");
  });
  dlg.steps.push_back([&](SaveDialog&) {
    eatenInDialog = main.eaten;
    key(VK_RETURN);
  });
  // Still open when Enter was eaten too: the test ends it.
  dlg.steps.push_back([](SaveDialog& d) { ::EndDialog(::GetParent(d.m_hWnd), IDCANCEL); });
  ASSERT_EQ(dlg.DoModal(), IDOK) << "the keys never reached the dialog";
  EXPECT_STREQ(dlg.GetPathName(), "E:\\clips\\still.exe");
  EXPECT_EQ(eatenInDialog, 0);
  // Messages of the main window itself still go to it first.
  MSG own{};
  own.hwnd = main.m_hWnd;
  own.message = WM_KEYDOWN;
  own.wParam = 'A';
  EXPECT_TRUE(app.PreTranslateMessage(&own));
  EXPECT_EQ(main.eaten, 1);
  main.DestroyWindow();
}

// A print dialog as the program builds one: the system's print-to-file box
// hidden and a check box of its own (id 1040) beside OK.
class PictureDialog : public CPrintDialog {
 public:
  PictureDialog()
      : CPrintDialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE) {
    m_pd.Flags &= ~PD_SHOWHELP;
  }
  CButton m_box;
  bool m_bPictureOnly = false;

 protected:
  BOOL OnInitDialog() override {
    if (!CPrintDialog::OnInitDialog()) return FALSE;
    CRect ok;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDOK), &ok);
    ScreenToClient(&ok);
    m_box.Create("Picture only", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(15, ok.top, ok.left - 20, ok.bottom),
                 this, 1040);
    ::PostMessageA(m_hWnd, kStep, 0, 0);
    return TRUE;
  }
  afx_msg void OnPictureOnly() { m_bPictureOnly = m_box.GetCheck() == BST_CHECKED; }
  afx_msg LRESULT OnStep(WPARAM, LPARAM) {
    ::SendDlgItemMessageA(m_hWnd, 1040, BM_CLICK, 0, 0);
    key(VK_RETURN);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PictureDialog, CPrintDialog)
ON_BN_CLICKED(1040, OnPictureOnly)
ON_MESSAGE(kStep, OnStep)
END_MESSAGE_MAP()

TEST_F(MfcCommdlg, PrintDialogWithAnExtraCheckBoxReturnsAPrinterDC) {
  PictureDialog dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK) << CommDlgExtendedError();
  EXPECT_TRUE(dlg.m_bPictureOnly);
  HDC dc = dlg.GetPrinterDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_STREQ(dlg.GetDeviceName(), vistrel::win32::kPrintToFilePrinter);
  EXPECT_EQ(dlg.GetCopies(), 1);
  ::DeleteDC(dc);
  ::GlobalFree(dlg.m_pd.hDevMode);
  ::GlobalFree(dlg.m_pd.hDevNames);
}

// A dialog that takes the printer of its settings without showing anything.
class BogusPrintDialog : public CPrintDialog {
 public:
  BogusPrintDialog() : CPrintDialog(FALSE, 0x14000C) {}
  INT_PTR DoModal() override { return CreatePrinterDC() ? IDOK : IDCANCEL; }
};

TEST_F(MfcCommdlg, DefaultsAndTheApplicationsPrintDialogRun) {
  CPrintDialog defaults(FALSE);
  ASSERT_TRUE(defaults.GetDefaults());
  EXPECT_STREQ(defaults.GetDeviceName(), vistrel::win32::kPrintToFilePrinter);
  EXPECT_STREQ(defaults.GetPortName(), vistrel::win32::kPrintToFilePort);
  ASSERT_NE(defaults.GetDevMode(), nullptr);
  if (HDC dc = defaults.GetPrinterDC()) ::DeleteDC(dc);
  ::GlobalFree(defaults.m_pd.hDevMode);
  ::GlobalFree(defaults.m_pd.hDevNames);

  CWinApp app("Vistrel ");
  BogusPrintDialog bogus;
  ASSERT_EQ(app.DoPrintDialog(&bogus), IDOK);
  EXPECT_NE(bogus.GetPrinterDC(), nullptr);
  EXPECT_EQ(app.m_hDevNames, bogus.m_pd.hDevNames);  // the application keeps the choice
  EXPECT_STREQ(bogus.GetDeviceName(), vistrel::win32::kPrintToFilePrinter);
  ::DeleteDC(bogus.m_pd.hDC);
  bogus.m_pd.hDC = nullptr;
}

TEST_F(MfcCommdlg, PrintInfoStartsAtPageOne) {
  CPrintInfo info;
  EXPECT_EQ(info.m_nCurPage, 1u);
  EXPECT_TRUE(info.m_bContinuePrinting);
  EXPECT_EQ(info.GetMinPage(), 1u);
  info.SetMaxPage(1);
  EXPECT_EQ(info.GetMaxPage(), 1u);
  ASSERT_NE(info.m_pPD, nullptr);
}

}  // namespace

}  // namespace commdlg_mfc_test
