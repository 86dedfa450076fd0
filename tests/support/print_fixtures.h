// Fixtures of the printing tests: a machine without CUPS whose printer list
// holds "Print to File" and the recording test printer, an answerer for the
// dialogs a print opens (print dialog, save dialog), and readers of the PDF
// files printed (poppler's tools, run as programs).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "afxwin.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/test_home.h"
#include "win32/commdlg.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/print.h"
#include "win32/user.h"

namespace print_test {

// Answers dialogs in order: each step runs once a new dialog is the active
// window. A dialog left unanswered for a few seconds is cancelled, so no
// test hangs on one.
class DialogScript {
 public:
  using Step = std::function<void(HWND)>;
  static DialogScript& instance() {
    static DialogScript s;
    return s;
  }
  void start(std::deque<Step> steps) {
    steps_ = std::move(steps);
    last_ = nullptr;
    idleTicks_ = 0;
    seen_ = 0;
    timer_ = ::SetTimer(nullptr, 0, 15, &DialogScript::tick);
  }
  void stop() {
    if (timer_) ::KillTimer(nullptr, timer_);
    timer_ = 0;
    steps_.clear();
  }
  // Dialogs the script has seen.
  int seen() const { return seen_; }

 private:
  static void tick(HWND, UINT, UINT_PTR, DWORD) {
    DialogScript& s = instance();
    HWND active = ::GetActiveWindow();
    if (!active || !::IsWindow(active)) return;
    if (active != s.last_) {
      s.last_ = active;
      s.idleTicks_ = 0;
      ++s.seen_;
      if (!s.steps_.empty()) {
        Step step = std::move(s.steps_.front());
        s.steps_.pop_front();
        step(active);
      }
      return;
    }
    if (++s.idleTicks_ > 300) ::PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
  }
  std::deque<Step> steps_;
  HWND last_ = nullptr;
  int idleTicks_ = 0;
  int seen_ = 0;
  UINT_PTR timer_ = 0;
};

// Steps for the print dialog.
inline void choosePrinter(HWND dlg, const char* name) {
  HWND box = ::GetDlgItem(dlg, cmb4);
  const LRESULT i = ::SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
  ::SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}
inline void setCopies(HWND dlg, int copies) { ::SetDlgItemInt(dlg, edt3, static_cast<UINT>(copies), FALSE); }
inline void tickPrintToFile(HWND dlg) { ::CheckDlgButton(dlg, chx1, BST_CHECKED); }
inline void press(HWND dlg, int id) { ::PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
// The save dialog: a full Windows path typed into the name box, then OK.
inline void saveAs(HWND dlg, const std::string& path) {
  ::SetDlgItemTextA(dlg, cmb13, path.c_str());
  press(dlg, IDOK);
}

// The application object of a test program that links the program's own
// keeps the printer the last print dialog chose, as the program keeps it from
// one print to the next: each test starts on the default printer again.
inline void forgetApplicationPrinter() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (HGLOBAL* block : {&app->m_hDevMode, &app->m_hDevNames}) {
    if (*block) ::GlobalFree(*block);
    *block = nullptr;
  }
}

class PrintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetApplicationPrinter();
    vistrel::win32::resetMachine();
    vistrel::win32::setCupsEnabled(false);
    vistrel::win32::installTestPrinter(true);
    ::SetDefaultPrinterA(vistrel::win32::kTestPrinter);
    vistrel::win32::clearTestPrinterJobs();
  }
  void TearDown() override {
    DialogScript::instance().stop();
    vistrel::win32::clearTestPrinterJobs();
    vistrel::win32::destroyThreadWindows();
    forgetApplicationPrinter();
    vistrel::win32::resetMachine();
  }
  static std::string host(const std::string& windowsPath) {
    std::string h;
    EXPECT_TRUE(vistrel::win32::toHostPath(windowsPath, h)) << windowsPath;
    return h;
  }
  static std::vector<vistrel::win32::PrintedJob> jobs() { return vistrel::win32::testPrinterJobs(); }

  vistrel::test::TempHome home_;
  // The application object the program prints in, whose string loader
  // gives the class library's texts (the page description among them).
  CWinApp app_;
};

using vistrel::test::fileExists;
using vistrel::test::run;

#define PRINT_NEED_TOOL(name) \
  if (!::print_test::fileExists(std::string("/usr/bin/") + name)) GTEST_SKIP() << name " is not installed"

using vistrel::test::pdfInfo;
using vistrel::test::pdfText;

// Calls of one recorded page that start with `prefix`.
inline std::vector<std::string> callsStarting(const vistrel::win32::PrintedPage& page, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : page.calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

}  // namespace print_test
