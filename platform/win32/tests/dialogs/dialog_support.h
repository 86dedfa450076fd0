// Fixtures of the dialog tests: dialog templates registered as the
// program's resources, a probe control class whose WM_GETDLGCODE answer is
// chosen by its text, a recording dialog procedure and a scripted run of a
// modal dialog.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "test_home.h"
#include "window_test_support.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/resource.h"
#include "win32/user.h"

namespace vistrel::test {

struct DlgSeen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<DlgSeen>& dlgLog() {
  static std::vector<DlgSeen> log;
  return log;
}
inline std::vector<UINT> dlgMessagesOf(HWND h, std::vector<UINT> wanted) {
  std::vector<UINT> out;
  for (auto& s : dlgLog())
    if (s.hwnd == h && std::find(wanted.begin(), wanted.end(), s.msg) != wanted.end()) out.push_back(s.msg);
  return out;
}
inline int dlgCount(HWND h, UINT msg) {
  int n = 0;
  for (auto& s : dlgLog()) n += s.hwnd == h && s.msg == msg;
  return n;
}

// "DlgProbe" controls: the text names the WM_GETDLGCODE answer ("push",
// "default", "radio", "check", "edit", "all", "tab", anything else: 0).
// BM_SETCHECK / BM_GETCHECK keep a check state; BM_CLICK checks and
// notifies the parent.
constexpr const char* kProbeClass = "DlgProbe";

inline LRESULT probeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_NCHITTEST && m != WM_SETCURSOR && m != WM_MOUSEMOVE) dlgLog().push_back({h, m, w, l});
  switch (m) {
    case WM_GETDLGCODE: {
      char t[32] = {};
      GetWindowTextA(h, t, sizeof t);
      std::string s = t;
      if (s == "push") return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (s == "default") return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (s == "radio") return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (s == "check") return DLGC_BUTTON;
      if (s == "edit") return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (s == "all") return DLGC_WANTALLKEYS;
      if (s == "tab") return DLGC_WANTTAB;
      return 0;
    }
    case BM_SETCHECK: SetWindowLongPtrA(h, GWLP_USERDATA, static_cast<LONG_PTR>(w)); return 0;
    case BM_GETCHECK: return GetWindowLongPtrA(h, GWLP_USERDATA);
    case BM_CLICK:
      SetWindowLongPtrA(h, GWLP_USERDATA, BST_CHECKED);
      SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
      return 0;
    default: return DefWindowProcA(h, m, w, l);
  }
}

// The dialog procedure of the tests: records, then asks `handler`.
using DlgHandler = std::function<std::optional<INT_PTR>(HWND, UINT, WPARAM, LPARAM)>;
inline DlgHandler& dlgHandler() {
  static DlgHandler h;
  return h;
}
inline INT_PTR recordingDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_NCHITTEST && m != WM_SETCURSOR && m != WM_MOUSEMOVE) dlgLog().push_back({h, m, w, l});
  if (dlgHandler())
    if (auto r = dlgHandler()(h, m, w, l)) return *r;
  return m == WM_INITDIALOG ? TRUE : FALSE;
}

// Steps run one after the other inside a modal loop: each step runs after
// the input and messages the previous one queued (it is posted behind them).
constexpr UINT kStep = WM_APP + 77;
inline std::deque<std::function<void(HWND)>>& steps() {
  static std::deque<std::function<void(HWND)>> s;
  return s;
}
inline void nextStep(HWND dialog) { PostMessageA(dialog, kStep, 0, 0); }
// Handles kStep for the dialog procedure; true when it was one.
inline bool runStep(HWND dialog, UINT m) {
  if (m != kStep) return false;
  if (steps().empty()) return true;
  auto step = std::move(steps().front());
  steps().pop_front();
  step(dialog);
  if (IsWindow(dialog)) nextStep(dialog);
  return true;
}

// Pumps the thread's queue the way a modeless dialog's owner loop does.
inline void pumpDialog(HWND dialog) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

class Win32Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgLog().clear();
    dlgHandler() = nullptr;
    steps().clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = probeProc;
    wc.lpszClassName = kProbeClass;
    RegisterClassA(&wc);
  }
  void TearDown() override {
    dlgHandler() = nullptr;
    steps().clear();
    vistrel::win32::destroyThreadWindows();
    vistrel::win32::res::registerProgramResources(nullptr, 0);
    vistrel::win32::setDefaultDialogOwner(nullptr);
    vistrel::win32::setMessageBoxScript(nullptr);
  }
  // Registers templates (id -> text) as the program's resources.
  void templates(const std::vector<std::pair<int, std::string>>& dialogs) {
    std::vector<vistrel::win32::res::Entry> entries;
    for (auto& [id, text] : dialogs)
      entries.push_back({5, static_cast<std::uint32_t>(id), "", {text.begin(), text.end()}});
    pack_ = vistrel::win32::res::writePack(entries);
    vistrel::win32::res::registerProgramResources(pack_.data(), pack_.size());
  }
  HWND modeless(int id, HWND owner = nullptr, LPARAM param = 0) {
    return CreateDialogParamA(nullptr, MAKEINTRESOURCEA(id), owner, recordingDlgProc, param);
  }
  INT_PTR modal(int id, HWND owner = nullptr, LPARAM param = 0) {
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(id), owner, recordingDlgProc, param);
  }
  TempHome home_;
  std::vector<unsigned char> pack_;
};

}  // namespace vistrel::test
