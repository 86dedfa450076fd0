// System metrics and display settings, registered messages, rectangles and
// message boxes.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "user_core.h"

using namespace vistrel::win32::user;

// ---- metrics -------------------------------------------------------------------------

int GetSystemMetrics(int index) {
  auto& d = vistrel::desktop::desktop();
  // One height serves captions, menus and the full-screen client area: a desktop 600 high reports
  // 600 - 19 = 581 for SM_CYFULLSCREEN.
  const int caption = 19;
  if (index == SM_CXSCREEN || index == SM_CXVIRTUALSCREEN || index == SM_CXMAXIMIZED) return d.width();
  if (index == SM_CYSCREEN || index == SM_CYVIRTUALSCREEN || index == SM_CYMAXIMIZED) return d.height();
  if (index == SM_CXFULLSCREEN) return d.width();
  if (index == SM_CYFULLSCREEN) return d.height() - caption;
  if (index == SM_XVIRTUALSCREEN || index == SM_YVIRTUALSCREEN) return 0;
  if (index == SM_CXVSCROLL || index == SM_CYHSCROLL) return 16;
  if (index == SM_CYCAPTION || index == SM_CYMENU) return caption;
  if (index == SM_CXBORDER || index == SM_CYBORDER) return 1;
  if (index == SM_CXFIXEDFRAME || index == SM_CYFIXEDFRAME) return 3;
  if (index == SM_CXSIZEFRAME || index == SM_CYSIZEFRAME) return 4;
  // DrawIconEx and LoadImageA take their default sizes from here, so a change also alters the size
  // of icons loaded and drawn by default.
  if (index == SM_CXICON || index == SM_CYICON || index == SM_CXCURSOR || index == SM_CYCURSOR) return 32;
  if (index == SM_CXSMICON || index == SM_CYSMICON) return 16;
  if (index == SM_CYSMCAPTION) return 15;
  if (index == SM_CXDOUBLECLK || index == SM_CYDOUBLECLK || index == SM_CXDRAG || index == SM_CYDRAG) return 4;
  if (index == SM_CXEDGE || index == SM_CYEDGE) return 2;
  if (index == SM_CXMIN) return 112;
  if (index == SM_CYMIN) return 27;
  if (index == SM_MOUSEPRESENT || index == SM_MOUSEWHEELPRESENT || index == SM_CMONITORS) return 1;
  if (index == SM_CMOUSEBUTTONS) return 3;
  // An index not listed above reads as 0, without setting an error.
  return 0;
}

// The device name is ignored. Modes 0, current and registry give the same answer, and mode 1
// fails, which ends a caller's loop over the modes.
BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNumber, DEVMODEA* mode) {
  if (!mode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One mode: the desktop's.
  if (modeNumber != ENUM_CURRENT_SETTINGS && modeNumber != ENUM_REGISTRY_SETTINGS && modeNumber != 0) return FALSE;
  auto& d = vistrel::desktop::desktop();
  std::memset(mode, 0, sizeof *mode);
  // Only the seven letters are copied; the memset before it supplies the closing zero.
  std::memcpy(mode->dmDeviceName, "DISPLAY", 7);
  mode->dmSize = sizeof(DEVMODEA);
  mode->dmSpecVersion = 0x0401;
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmBitsPerPel = static_cast<DWORD>(d.bitsPerPixel());
  mode->dmPelsWidth = static_cast<DWORD>(d.width());
  mode->dmPelsHeight = static_cast<DWORD>(d.height());
  mode->dmDisplayFrequency = 60;
  mode->dmLogPixels = 96;
  return TRUE;
}

// Answers only the work area, which is the whole desktop. Any other action, or a null pointer,
// fails with an invalid parameter error.
BOOL SystemParametersInfoA(UINT action, UINT, PVOID data, UINT) {
  if (action == SPI_GETWORKAREA && data) {
    auto& d = vistrel::desktop::desktop();
    *static_cast<RECT*>(data) = {0, 0, d.width(), d.height()};
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// ---- registered messages ---------------------------------------------------------------

UINT RegisterWindowMessageA(LPCSTR name) {
  // 0 is the failure value, and it lies outside the range of numbers handed out below.
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The number comes from the name itself, so every process of the desktop
  // gives the same name the same number.
  std::string lower(name);
  // Names are compared without case, for ASCII letters only, so "MyMsg" and "MYMSG" get one
  // number.
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::uint32_t h = 2166136261u;
  // FNV-1a over the lowercased bytes, wrapping in 32 bits. A change here would give names other
  // numbers than processes running the old code give them.
  for (unsigned char c : lower) h = (h ^ c) * 16777619u;
  static std::mutex m;
  static std::map<UINT, std::string> taken;
  std::lock_guard<std::mutex> g(m);
  // Registered messages lie in 0xC000 to 0xFFFF, which is 0x4000 numbers: a remainder of 5 gives
  // 0xC005.
  UINT id = 0xC000 + (h % 0x4000);
  for (int i = 0; i < 0x4000; ++i) {
    auto it = taken.find(id);
    if (it == taken.end()) {
      taken.emplace(id, lower);
      return id;
    }
    // The same name was registered earlier in this process, so it gets its number back. If a
    // different name holds the number, the search moves on to the next one.
    if (it->second == lower) return id;
    // Steps past the top back to 0xC000, so 0x4000 steps visit each number once; only a full table
    // reaches the error below.
    id = id == 0xFFFF ? 0xC000 : id + 1;
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}

// ---- rectangles ---------------------------------------------------------------------------

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = {left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Moves each side outwards, so the width grows by 2 * dx. Negative values shrink the rectangle and
// can turn it inside out, which IsRectEmpty then counts as empty.
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
// Right and bottom are exclusive, so equal edges already mean empty. A null pointer counts as
// empty too.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local so that dst may be the same rectangle as a or b. Rectangles that only touch,
  // such as 0..10 and 10..20, give left = right = 10 and so no overlap.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle adds nothing. Without this case, joining {0,0,0,0} with {50,50,60,60} would
  // stretch the result to the origin.
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) {
      *dst = {0, 0, 0, 0};
      return FALSE;
    }
    *dst = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *dst = *a;
    return TRUE;
  }
  *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
  return TRUE;
}
// a minus b when the result is still a rectangle (b covers a whole side of
// a); otherwise a itself. FALSE when nothing is left.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  RECT i;
  // The overlap goes to a local, since dst may be a or b, which are still read below.
  if (IntersectRect(&i, a, b)) {
    // The overlap spans a's full width, so a strip can come off the top or bottom: {0,0,10,10}
    // minus {0,0,10,4} leaves {0,4,10,10}. A strip through the middle would leave two pieces, so a
    // stays whole. If b covers all of a, top moves down to bottom and the result is empty.
    if (i.left == a->left && i.right == a->right) {
      if (i.top == a->top) r.top = i.bottom;
      else if (i.bottom == a->bottom) r.bottom = i.top;
    } else if (i.top == a->top && i.bottom == a->bottom) {
      if (i.left == a->left) r.left = i.right;
      else if (i.right == a->right) r.right = i.left;
    }
  }
  if (IsRectEmpty(&r)) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL PtInRect(const RECT* r, POINT p) {
  // Left and top edges are inside, right and bottom are outside, so a point on the border of two
  // adjoining rectangles belongs to just one.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

// ---- message boxes -------------------------------------------------------------------------

namespace {

// State shared by message boxes on all threads. Hold m for each access to the other fields.
struct BoxRegistry {
  std::mutex m;
  vistrel::win32::MessageBoxScript script;
  std::vector<vistrel::win32::MessageBoxRecord> records;
  int beeps = 0;
};
BoxRegistry& boxes() {
  // Allocated once and not deleted, so code running while the process shuts down can still use it.
  static auto* r = new BoxRegistry;
  return *r;
}

struct Button {
  int id;
  const char* label;
};

// The order is the order on screen from left to right and the one MB_DEFBUTTON counts in. The list
// is never empty, which defaultOf relies on; an unknown type gets a single OK.
std::vector<Button> buttonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

int defaultOf(UINT type, const std::vector<Button>& b) {
  // MB_DEFBUTTON2 is 0x100, so the shift gives index 1. An index past the end falls to the last
  // button: MB_DEFBUTTON4 on a Yes/No box gives min(3, 1) = 1, which is No.
  size_t i = (type & MB_DEFMASK) >> 8;
  return b[std::min(i, b.size() - 1)].id;
}

// The answer of Escape and of the close box: Cancel where there is one, OK
// on a box that has only OK, else none (0).
int cancelOf(const std::vector<Button>& b) {
  for (auto& x : b)
    if (x.id == IDCANCEL) return IDCANCEL;
  return b.size() == 1 ? b[0].id : 0;
}

// State of one open box. It lives on showBox's stack, and the window reaches it through its user
// data; rects[i] belongs to buttons[i], and result counts only once done is set.
struct Box {
  std::string text;
  std::vector<Button> buttons;
  std::vector<RECT> rects;
  RECT textRect{};
  int def = IDOK;
  int cancel = 0;
  int result = 0;
  bool done = false;
};

constexpr int kMargin = 12, kButtonW = 75, kButtonH = 23, kGap = 6;

LRESULT boxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  // Messages sent while the window is being created or destroyed arrive when no Box is attached,
  // and go to the default handling.
  if (!box) return DefWindowProcA(h, m, w, l);
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (!dc) return 0;
      RECT cr;
      GetClientRect(h, &cr);
      FillRect(dc, &cr, GetSysColorBrush(COLOR_3DFACE));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      RECT tr = box->textRect;
      // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
      DrawTextA(dc, box->text.c_str(), -1, &tr, DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
      for (size_t i = 0; i < box->buttons.size(); ++i) {
        RECT r = box->rects[i];
        FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
        // The default button gets a second frame one pixel inside the first.
        if (box->buttons[i].id == box->def) {
          RECT inner = r;
          InflateRect(&inner, -1, -1);
          FrameRect(dc, &inner, GetSysColorBrush(COLOR_3DDKSHADOW));
        }
        DrawTextA(dc, box->buttons[i].label, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
      if (old) SelectObject(dc, old);
      EndPaint(h, &ps);
      return 0;
    }
    // The choice is made on release, wherever the press began. Click and button rectangles are
    // both in client coordinates.
    case WM_LBUTTONUP: {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      for (size_t i = 0; i < box->rects.size(); ++i) {
        if (PtInRect(&box->rects[i], p)) {
          box->result = box->buttons[i].id;
          box->done = true;
        }
      }
      return 0;
    }
    case WM_KEYDOWN:
      // The keyboard focus does not move between buttons, so Enter and Space both choose the
      // default.
      if (w == VK_RETURN || w == VK_SPACE) {
        box->result = box->def;
        box->done = true;
      } else if (w == VK_ESCAPE && box->cancel) {
        box->result = box->cancel;
        box->done = true;
      }
      return 0;
    case WM_CLOSE:
      // A box with no cancel answer, such as Yes/No, ignores the close request. The default
      // handling is skipped because it would destroy the window, which showBox does itself after
      // the wait.
      if (box->cancel) {
        box->result = box->cancel;
        box->done = true;
      }
      return 0;
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

const char* boxClass() {
  static std::once_flag once;
  // The class is registered once per process, even when several threads open their first box
  // together.
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = boxProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "VistrelMessageBox";
    RegisterClassA(&wc);
  });
  return "VistrelMessageBox";
}

// Shows the box and waits on the calling thread for the user's answer.
int showBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  Box box;
  box.text = text;
  box.buttons = buttonsOf(type);
  box.def = defaultOf(type, box.buttons);
  box.cancel = cancelOf(box.buttons);
  // Measure the text with the dialog font.
  int textW = 0, textH = 0;
  {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = dc ? SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)) : nullptr;
    std::istringstream lines(text);
    std::string line;
    // Used as the line height until a line has been measured, and throughout when there is no DC.
    int lineH = 13;
    while (std::getline(lines, line)) {
      SIZE s{0, 0};
      if (dc && !line.empty()) GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &s);
      // An empty line has no extent, so a space is measured to get its height.
      if (dc && line.empty()) GetTextExtentPoint32A(dc, " ", 1, &s);
      if (s.cy > 0) lineH = s.cy;
      textW = std::max<int>(textW, s.cx);
      textH += lineH;
    }
    // Empty text yields no lines at all, yet still gets the room of one.
    if (textH == 0) textH = lineH;
    if (old) SelectObject(dc, old);
    if (dc) ReleaseDC(nullptr, dc);
  }
  int n = static_cast<int>(box.buttons.size());
  // Three buttons take 3 * 75 + 2 * 6 = 237 pixels, and with both margins the client area is at
  // least 261 wide.
  int buttonsW = n * kButtonW + (n - 1) * kGap;
  int clientW = std::max(textW, buttonsW) + 2 * kMargin;
  clientW = std::max(clientW, 120);
  int clientH = kMargin + textH + kMargin + kButtonH + kMargin;
  box.textRect = {kMargin, kMargin, clientW - kMargin, kMargin + textH};
  // With one OK button and a 13-pixel line the client area is 120 x 72, and the button starts at
  // ((120 - 75) / 2, 72 - 12 - 23) = (22, 37).
  int bx = (clientW - buttonsW) / 2, by = clientH - kMargin - kButtonH;
  for (int i = 0; i < n; ++i) box.rects.push_back({bx + i * (kButtonW + kGap), by, bx + i * (kButtonW + kGap) + kButtonW, by + kButtonH});
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT wr{0, 0, clientW, clientH};
  // Grows the client size to the outer window size. Left and top become negative, hence the
  // differences on the next line.
  AdjustWindowRectEx(&wr, style, FALSE, 0);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The box is centred on its owner. With no owner, or one that is foreign or no longer a window,
  // it is centred on the screen.
  if (owner && IsWindow(owner) && !isForeignHandle(owner)) GetWindowRect(owner, &around);
  int x = around.left + ((around.right - around.left) - w) / 2;
  int y = around.top + ((around.bottom - around.top) - h) / 2;
  DWORD ex = (type & (MB_SYSTEMMODAL | MB_TOPMOST)) ? WS_EX_TOPMOST : 0;
  HWND ownerHere = owner && IsWindow(owner) && !isForeignHandle(owner) ? owner : nullptr;
  HWND wnd = CreateWindowExA(ex | WS_EX_DLGMODALFRAME, boxClass(), caption.c_str(), style, x, y, w, h, ownerHere,
                             nullptr, nullptr, nullptr);
  // With no window nobody can be asked, so the default button is the answer.
  if (!wnd) return box.def;
  // Attached before the window is shown, so that the first paint already finds the text and
  // buttons.
  SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
  ShowWindow(wnd, SW_SHOW);
  SetFocus(wnd);
  vistrel::win32::runModalLoop(ownerHere, &box.done);
  // Box is about to go out of scope, so the window must lose its pointer before the messages of
  // its destruction arrive.
  SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
  DestroyWindow(wnd);
  // Checked again because the owner may have been destroyed while the box was open.
  if (ownerHere && IsWindow(ownerHere)) SetActiveWindow(ownerHere);
  // If the loop ended without a choice, the default button stands in for it.
  return box.done ? box.result : box.def;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // A null caption becomes "Error" and null text becomes empty. The answer stays 0 until one is
  // known.
  vistrel::win32::MessageBoxRecord rec{owner, caption ? caption : "Error", text ? text : "", type,
                                       GetCurrentThreadId(), 0};
  auto buttons = buttonsOf(type);
  int def = defaultOf(type, buttons);
  vistrel::win32::MessageBoxScript script;
  {
    auto& b = boxes();
    std::lock_guard<std::mutex> g(b.m);
    // Copied so that the script runs without the lock; it may then open a box or read the records
    // without a deadlock.
    script = b.script;
  }
  int answer;
  if (script) {
    answer = script(rec);
    // 0 from the script means that the real box is to be shown. This comes before the headless
    // test, so it holds on a headless desktop too.
    if (answer == 0) {
      answer = showBox(owner, rec.text, rec.caption, type);
    } else if (std::none_of(buttons.begin(), buttons.end(), [answer](const Button& x) { return x.id == answer; })) {
      // The script named a button this box does not have, so the caller gets the default and never
      // an impossible id.
      answer = def;
    }
  } else if (vistrel::desktop::desktop().backend() == vistrel::desktop::Desktop::Backend::Headless) {
    // Nobody can answer on the headless desktop: the default button.
    OutputDebugStringA(("MessageBox (answered with its default button): " + rec.caption + ": " + rec.text + "\n").c_str());
    answer = def;
  } else {
    answer = showBox(owner, rec.text, rec.caption, type);
  }
  rec.answer = answer;
  {
    auto& b = boxes();
    std::lock_guard<std::mutex> g(b.m);
    // Added only after the answer, so a box opened while another waits is recorded before it.
    b.records.push_back(rec);
  }
  return answer;
}

// Makes no sound; it only counts the call for messageBeeps.
BOOL MessageBeep(UINT) {
  auto& b = boxes();
  std::lock_guard<std::mutex> g(b.m);
  b.beeps++;
  return TRUE;
}

// Applies to boxes opened from now on, since a call already under way works with its own copy. An
// empty script restores the normal handling.
void vistrel::win32::setMessageBoxScript(MessageBoxScript script) {
  auto& b = boxes();
  std::lock_guard<std::mutex> g(b.m);
  b.script = std::move(script);
}

std::vector<vistrel::win32::MessageBoxRecord> vistrel::win32::messageBoxes() {
  auto& b = boxes();
  std::lock_guard<std::mutex> g(b.m);
  // Returns a copy made under the lock, so the caller can walk it while other threads add records.
  return b.records;
}

// Resets the records and the beep count but leaves the script in place.
void vistrel::win32::clearMessageBoxes() {
  auto& b = boxes();
  std::lock_guard<std::mutex> g(b.m);
  b.records.clear();
  b.beeps = 0;
}

int vistrel::win32::messageBeeps() {
  auto& b = boxes();
  std::lock_guard<std::mutex> g(b.m);
  return b.beeps;
}
