// Helpers shared by the common controls: per-window state, notifications to
// the parent and small drawing helpers over the shared control look.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "control_look.h"
#include "ctl_state.h"
#include "win32/commctrl.h"
#include "win32/user.h"

namespace vistrel::win32::cc {

using ctl::StateMap;

// Fills the header (sender, its id, code) and sends WM_NOTIFY to the parent;
// returns the parent's answer (0 without a parent).
inline LRESULT notify(HWND control, UINT code, NMHDR* header) {
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}
inline LRESULT notifySimple(HWND control, UINT code) {
  NMHDR header{};
  return notify(control, code, &header);
}

using ctl::styleOf;
inline RECT clientRect(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r;
}
inline bool inRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Copies `text` into a caller's buffer of `size` bytes (NUL-terminated,
// cut to fit); returns the bytes copied without the NUL.
inline int copyOut(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = static_cast<int>(text.size());
  if (n > size - 1) n = size - 1;
  text.copy(buffer, static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}
inline std::string textIn(LPCSTR text) {
  if (!text || text == LPSTR_TEXTCALLBACKA) return {};
  return text;
}

// A double-buffered paint: the control draws into `dc` (a memory DC as big
// as the client area) and the result is copied to the window at the end.
class PaintBuffer {
 public:
  explicit PaintBuffer(HWND window) : window_(window) {
    target_ = BeginPaint(window, &paint_);
    rect_ = clientRect(window);
    int w = rect_.right > 0 ? rect_.right : 1, h = rect_.bottom > 0 ? rect_.bottom : 1;
    dc = CreateCompatibleDC(target_);
    bitmap_ = CreateCompatibleBitmap(target_, w, h);
    old_ = SelectObject(dc, bitmap_);
  }
  ~PaintBuffer() {
    BitBlt(target_, 0, 0, rect_.right, rect_.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
    EndPaint(window_, &paint_);
  }
  PaintBuffer(const PaintBuffer&) = delete;
  PaintBuffer& operator=(const PaintBuffer&) = delete;
  HDC dc;
  const RECT& rect() const { return rect_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC target_;
  RECT rect_{};
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

inline void invalidate(HWND h) { InvalidateRect(h, nullptr, FALSE); }

}  // namespace vistrel::win32::cc
