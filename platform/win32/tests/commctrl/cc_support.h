// Fixture of the common-control tests: a top-level parent that records the
// notifications its controls send (WM_NOTIFY records are copied, since
// their memory belongs to the sender), input through the desktop and
// screenshots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "test_home.h"
#include "user_support.h"
#include "window_test_support.h"
#include "win32/commctrl.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace vistrel::test::cc {

struct Note {
  UINT msg;       // WM_NOTIFY, WM_COMMAND, WM_HSCROLL, WM_VSCROLL
  WPARAM wParam;
  LPARAM lParam;  // WM_NOTIFY: not valid after the call
  UINT code;      // WM_NOTIFY: the header's code
  std::vector<unsigned char> data;  // WM_NOTIFY: a copy of the record

  template <class T>
  T as() const {
    T t{};
    std::memcpy(&t, data.data(), std::min(sizeof(T), data.size()));
    return t;
  }
};

inline std::vector<Note>& notes() {
  static std::vector<Note> n;
  return n;
}
// How many bytes of each notification record to copy, by code.
inline size_t recordSize(UINT code) {
  if (code == LVN_ITEMCHANGED || code == LVN_ITEMCHANGING || code == LVN_COLUMNCLICK || code == LVN_DELETEITEM ||
      code == LVN_INSERTITEM)
    return sizeof(NMLISTVIEW);
  if (code == NM_CLICK || code == NM_DBLCLK || code == NM_RCLICK) return sizeof(NMHDR);  // may be longer
  if (code == LVN_KEYDOWN || code == TCN_KEYDOWN) return sizeof(NMLVKEYDOWN);
  if (code == UDN_DELTAPOS) return sizeof(NMUPDOWN);
  if (code == DTN_DATETIMECHANGE) return sizeof(NMDATETIMECHANGE);
  if (code == HDN_ITEMCLICKA) return sizeof(NMHEADERA);
  return sizeof(NMHDR);
}
// Answers WM_NOTIFY instead of 0 when set.
inline std::function<std::optional<LRESULT>(const NMHDR*)>& notifyAnswer() {
  static std::function<std::optional<LRESULT>(const NMHDR*)> f;
  return f;
}

inline LRESULT parentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(l);
      Note n{m, w, l, hdr->code, {}};
      size_t size = recordSize(hdr->code);
      if ((hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == NM_RCLICK) &&
          hdr->hwndFrom && [&] {
            char cls[64] = {};
            GetClassNameA(hdr->hwndFrom, cls, sizeof cls);
            return std::string(cls) == WC_LISTVIEWA;
          }())
        size = sizeof(NMITEMACTIVATE);
      n.data.assign(reinterpret_cast<const unsigned char*>(hdr), reinterpret_cast<const unsigned char*>(hdr) + size);
      notes().push_back(std::move(n));
      if (notifyAnswer())
        if (auto r = notifyAnswer()(hdr)) return *r;
      return 0;
    }
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      notes().push_back(Note{m, w, l, 0, {}});
      return 0;
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

inline std::vector<Note> notesOf(UINT msg, std::optional<UINT> code = std::nullopt) {
  std::vector<Note> out;
  for (auto& n : notes())
    if (n.msg == msg && (!code || n.code == *code)) out.push_back(n);
  return out;
}

using vistrel::test::pump;

// A 32-bpp top-down DIB section of w x h, each pixel `colourAt(x, y)`
// (a COLORREF).
template <class F>
HBITMAP makeDib(int w, int h, F colourAt) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = colourAt(x, y);
      px[y * w + x] = (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return b;
}

using vistrel::test::mouse;
inline void wheel(int x, int y, int delta) {
  desktop::InputEvent e;
  e.kind = desktop::InputEvent::Wheel;
  e.x = x;
  e.y = y;
  e.wheelDelta = delta;
  desktop::desktop().inject(e);
}

class CommCtrl : public ::testing::Test {
 protected:
  static constexpr int kLeft = 50, kTop = 40;

  void SetUp() override {
    notes().clear();
    notifyAnswer() = nullptr;
    parent_ = createTestParent("VistrelCcParent", parentProc, 0, kLeft, kTop, 400, 300);
  }
  void TearDown() override {
    notifyAnswer() = nullptr;
    win32::destroyThreadWindows();
  }

  HWND make(const char* cls, DWORD style, int x, int y, int w, int h, int id = 100, const char* text = "") {
    HWND c = createChild(parent_, cls, style, x, y, w, h, id, text);
    pump();
    return c;
  }

  // Screen point of a control's client point.
  POINT screen(HWND c, int x, int y) { return screenPoint(c, x, y); }
  void click(HWND c, int x, int y, unsigned modifiers = 0) {
    POINT p = screen(c, x, y);
    mouse(desktop::InputEvent::MouseMove, p.x, p.y, 0, modifiers);
    mouse(desktop::InputEvent::ButtonDown, p.x, p.y, 0, modifiers);
    mouse(desktop::InputEvent::ButtonUp, p.x, p.y, 0, modifiers);
    pump();
  }
  void key(unsigned vk, unsigned modifiers = 0) {
    test::key(vk, modifiers);
    pump();
  }
  // Paints everything and returns the composed screen.
  void shot(const std::string& name, desktop::Surface& s) {
    RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump();
    desktop::desktop().compose(s);
    if (std::string path = test::shotPath("commctrl_" + name); !path.empty()) desktop::desktop().saveScreenPng(path);
  }
  // Pixel of a control's client point on the composed screen.
  std::uint32_t pixel(const desktop::Surface& s, HWND c, int x, int y) { return clientPixel(s, c, x, y); }

  // A window's text.
  static std::string look(HWND h) { return windowText(h); }

  TempHome home_;
  HWND parent_ = nullptr;
};

}  // namespace vistrel::test::cc
