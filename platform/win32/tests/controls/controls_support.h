// Fixture of the standard-control tests: a top-level parent that records
// what its controls tell it (WM_COMMAND, scroll requests, owner-draw records
// copied at the call), input through the desktop and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "test_home.h"
#include "window_test_support.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace vistrel::test::controls {

struct Note {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DRAWITEMSTRUCT draw{};  // WM_DRAWITEM: a copy of the record
};

inline std::vector<Note>& notes() {
  static std::vector<Note> n;
  return n;
}
// The height the parent answers WM_MEASUREITEM with (0: leave it).
inline UINT& measuredHeight() {
  static UINT h = 0;
  return h;
}
// Answers a message of the parent instead of the default when set.
inline std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>& parentAnswer() {
  static std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> f;
  return f;
}

inline LRESULT parentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (parentAnswer())
    if (auto r = parentAnswer()(m, w, l)) {
      notes().push_back(Note{m, w, l});
      return *r;
    }
  switch (m) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DELETEITEM:
      notes().push_back(Note{m, w, l});
      return 0;
    case WM_DRAWITEM: {
      Note n{m, w, l};
      n.draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      notes().push_back(n);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      notes().push_back(Note{m, w, l});
      if (measuredHeight()) reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = measuredHeight();
      return TRUE;
    }
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// The notification codes of WM_COMMAND from control `id`, in order.
inline std::vector<WORD> commands(int id) {
  std::vector<WORD> out;
  for (auto& n : notes())
    if (n.msg == WM_COMMAND && LOWORD(n.wParam) == id) out.push_back(HIWORD(n.wParam));
  return out;
}
inline std::vector<Note> notesOf(UINT msg) {
  std::vector<Note> out;
  for (auto& n : notes())
    if (n.msg == msg) out.push_back(n);
  return out;
}

inline int pump() {
  MSG msg;
  int n = 0;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++n;
  }
  return n;
}

class Controls : public ::testing::Test {
 protected:
  static constexpr int kLeft = 60, kTop = 50;
  using Kind = desktop::InputEvent::Kind;

  void SetUp() override {
    notes().clear();
    measuredHeight() = 0;
    parentAnswer() = nullptr;
    parent_ = createTestParent("VistrelControlsParent", parentProc, CS_DBLCLKS, kLeft, kTop, 420, 320);
    pump();
  }
  void TearDown() override {
    parentAnswer() = nullptr;
    win32::destroyThreadWindows();
  }

  HWND make(const char* cls, DWORD style, int x, int y, int w, int h, int id = 100, const char* text = "") {
    HWND c = createChild(parent_, cls, style, x, y, w, h, id, text);
    pump();
    return c;
  }
  POINT screen(HWND c, int x, int y) { return screenPoint(c, x, y); }
  void mouse(Kind kind, HWND c, int x, int y, unsigned modifiers = 0) {
    POINT p = screen(c, x, y);
    test::mouse(kind, p.x, p.y, 0, modifiers);
    pump();
  }
  void click(HWND c, int x, int y, unsigned modifiers = 0) {
    mouse(Kind::MouseMove, c, x, y, modifiers);
    mouse(Kind::ButtonDown, c, x, y, modifiers);
    mouse(Kind::ButtonUp, c, x, y, modifiers);
  }
  void key(unsigned vk, unsigned modifiers = 0) {
    test::key(vk, modifiers);
    pump();
  }
  // Text as a user types it: ASCII through key presses (the layer makes
  // their characters), anything else as the desktop's character events.
  void type(const std::u32string& text) {
    for (char32_t ch : text) {
      desktop::InputEvent e;
      unsigned vk = 0, mods = 0;
      if (ch >= 'a' && ch <= 'z') vk = static_cast<unsigned>(ch - 'a' + 'A');
      else if (ch >= 'A' && ch <= 'Z') vk = static_cast<unsigned>(ch), mods = desktop::InputEvent::kShift;
      else if (ch >= '0' && ch <= '9') vk = static_cast<unsigned>(ch);
      else if (ch == ' ') vk = VK_SPACE;
      else if (ch == '\b') vk = VK_BACK;
      else if (ch == '-') vk = VK_OEM_MINUS;
      if (vk) {
        test::key(vk, mods);
      } else {
        e.kind = Kind::Char;
        e.ch = ch;
        desktop::desktop().inject(e);
      }
      pump();
    }
  }
  // Paints everything and returns the composed screen (saved as a PNG).
  void shot(const std::string& name, desktop::Surface& s) {
    RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump();
    desktop::desktop().compose(s);
    if (std::string path = test::shotPath("controls_" + name); !path.empty()) desktop::desktop().saveScreenPng(path);
  }
  std::uint32_t pixel(const desktop::Surface& s, HWND c, int x, int y) { return clientPixel(s, c, x, y); }
  // The screen colour of a system colour (COLORREF is R,G,B from the low byte).
  static std::uint32_t sys(int index) {
    COLORREF c = GetSysColor(index);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  // How many pixels of a control's client rectangle have colour `rgb`.
  int countColour(const desktop::Surface& s, HWND c, std::uint32_t rgb) {
    RECT r{};
    GetClientRect(c, &r);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x)
        if (pixel(s, c, x, y) == rgb) ++n;
    return n;
  }
  std::string text(HWND c) { return windowText(c); }

  TempHome home_;
  HWND parent_ = nullptr;
};

}  // namespace vistrel::test::controls
