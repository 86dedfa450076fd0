// Edit controls: single-line and multi-line text with caret and selection,
// limits, read-only, password and number-only input, line breaks "\r\n",
// word wrap and vertical scrolling of multi-line edits. Text is UTF-8; every
// position falls on a character boundary.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "control_look.h"
#include "control_procs.h"
#include "ctl_scroll.h"
#include "ctl_state.h"
#include "win32/dialog.h"
#include "win32/utf8.h"

namespace vistrel::win32::ctl {

namespace {

constexpr size_t kSingleLimit = 30000;
constexpr size_t kMultiLimit = 65535;
constexpr size_t kLargestLimit = 0x7FFFFFFE;

struct Line {
  size_t start = 0, end = 0;  // [start, end) without the break
  size_t next = 0;            // start of the next line
};

struct Edit {
  std::string text;
  size_t anchor = 0, caret = 0;  // the selection runs between them
  size_t limit = kSingleLimit;
  HFONT font = nullptr;
  char password = 0;
  bool focus = false;
  bool tracking = false;
  bool modified = false;
  int firstLine = 0;  // multi-line: top visible line
  int scrollX = 0;    // single line: pixels scrolled left
  int leftMargin = 1, rightMargin = 1;
  std::vector<Line> lines;
  bool layoutDirty = true;
  int layoutWidth = -1;  // the format width the lines were made for
};

StateMap<Edit>& edits() {
  static StateMap<Edit> m;
  return m;
}

bool isMulti(HWND h) { return (styleOf(h) & ES_MULTILINE) != 0; }
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t prevChar(const std::string& s, size_t pos) {
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && isContinuation(s[pos])) --pos;
  // "\r\n" moves as one.
  if (pos > 0 && s[pos] == '\n' && s[pos - 1] == '\r') --pos;
  return pos;
}
size_t nextChar(const std::string& s, size_t pos) {
  if (pos >= s.size()) return s.size();
  if (s[pos] == '\r' && pos + 1 < s.size() && s[pos + 1] == '\n') return pos + 2;
  ++pos;
  while (pos < s.size() && isContinuation(s[pos])) ++pos;
  return pos;
}
size_t toBoundary(const std::string& s, size_t pos) {
  pos = std::min(pos, s.size());
  while (pos > 0 && pos < s.size() && isContinuation(s[pos])) --pos;
  if (pos > 0 && pos < s.size() && s[pos] == '\n' && s[pos - 1] == '\r') --pos;
  return pos;
}
// Cuts `s` to at most `bytes` bytes on a character boundary.
void cutTo(std::string& s, size_t bytes) {
  if (s.size() <= bytes) return;
  size_t n = bytes;
  while (n > 0 && isContinuation(s[n])) --n;
  if (n > 0 && s[n] == '\n' && s[n - 1] == '\r') --n;
  s.resize(n);
}
size_t charCount(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if (!isContinuation(c)) ++n;
  return n;
}

// Widths of text in one font, measured on a DC kept for the whole job.
class Measure {
 public:
  explicit Measure(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_) old_ = SelectObject(dc_, look::fontOr(font));
  }
  ~Measure() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  int width(std::string_view s) {
    if (s.empty() || !dc_) return 0;
    SIZE size{};
    GetTextExtentPoint32A(dc_, s.data(), static_cast<int>(s.size()), &size);
    return size.cx;
  }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// What is shown for the text: the text, or one password character for each
// character of it.
std::string shown(const Edit& e, size_t from, size_t to) {
  if (!e.password) return e.text.substr(from, to - from);
  return std::string(charCount(std::string_view(e.text).substr(from, to - from)), e.password);
}

RECT formatRect(HWND h, const Edit& e) {
  RECT r = contentRect(h);
  r.left += e.leftMargin;
  r.right -= e.rightMargin;
  if (r.right < r.left) r.right = r.left;
  return r;
}

bool wraps(HWND h) {
  DWORD s = styleOf(h);
  return (s & ES_MULTILINE) && !(s & ES_AUTOHSCROLL) && !(s & WS_HSCROLL);
}

void layout(HWND h, Edit& e) {
  // A scroll bar shown or hidden changes the width without a WM_SIZE.
  RECT now = formatRect(h, e);
  if (now.right - now.left != e.layoutWidth) e.layoutDirty = true;
  if (!e.layoutDirty) return;
  e.layoutDirty = false;
  e.layoutWidth = now.right - now.left;
  e.lines.clear();
  const std::string& t = e.text;
  if (!isMulti(h)) {
    e.lines.push_back({0, t.size(), t.size()});
    return;
  }
  bool wrap = wraps(h);
  RECT fr = formatRect(h, e);
  int width = fr.right - fr.left;
  Measure measure(e.font);
  size_t pos = 0;
  for (;;) {
    size_t br = t.find('\n', pos);
    size_t end = br == std::string::npos ? t.size() : br;
    size_t hardEnd = end > pos && t[end - 1] == '\r' ? end - 1 : end;
    size_t next = br == std::string::npos ? t.size() : br + 1;
    // Soft breaks inside the hard line: at the last blank that fits, else
    // at the last character that fits.
    size_t start = pos;
    while (wrap && width > 0 && start < hardEnd &&
           measure.width(std::string_view(t).substr(start, hardEnd - start)) > width) {
      size_t fit = start, lastBlank = std::string::npos;
      for (size_t p = nextChar(t, start); p <= hardEnd; p = nextChar(t, p)) {
        if (measure.width(std::string_view(t).substr(start, p - start)) > width) break;
        fit = p;
        if (t[p - 1] == ' ') lastBlank = p;
        if (p == hardEnd) break;
      }
      if (fit == start) fit = nextChar(t, start);
      size_t cut = lastBlank != std::string::npos && lastBlank > start ? lastBlank : fit;
      e.lines.push_back({start, cut, cut});
      start = cut;
    }
    e.lines.push_back({start, hardEnd, next});
    if (br == std::string::npos) break;
    pos = next;
  }
}

int lineOf(HWND h, Edit& e, size_t pos) {
  layout(h, e);
  // The last line that starts at or before `pos` (a position where a soft
  // break falls belongs to the line after it).
  size_t i = 0;
  while (i + 1 < e.lines.size() && e.lines[i + 1].start <= pos) ++i;
  return static_cast<int>(i);
}

int visibleLines(HWND h, const Edit& e) {
  RECT r = formatRect(h, e);
  return std::max(1, static_cast<int>((r.bottom - r.top) / look::lineHeight(e.font)));
}

void updateBar(HWND h, Edit& e) {
  if (!isMulti(h)) return;
  layout(h, e);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(e.lines.size()) - 1,
                static_cast<UINT>(visibleLines(h, e)), e.firstLine, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void setFirstLine(HWND h, Edit& e, int line) {
  layout(h, e);
  int last = std::max(0, static_cast<int>(e.lines.size()) - visibleLines(h, e));
  line = std::clamp(line, 0, last);
  if (line == e.firstLine) return;
  e.firstLine = line;
  updateBar(h, e);
  InvalidateRect(h, nullptr, TRUE);
}

int lineTop(HWND h, const Edit& e) {
  RECT fr = formatRect(h, e);
  if (isMulti(h)) return fr.top;
  int lh = look::lineHeight(e.font);
  return fr.top + std::max(0, static_cast<int>(fr.bottom - fr.top - lh) / 2);
}

// The x of the line's first character in client coordinates (alignment of
// single lines that fit).
int lineLeft(HWND h, Edit& e, const Line& line, Measure& m) {
  RECT fr = formatRect(h, e);
  DWORD s = styleOf(h);
  int x = fr.left - (isMulti(h) ? 0 : e.scrollX);
  if (s & (ES_CENTER | ES_RIGHT)) {
    int w = m.width(shown(e, line.start, line.end));
    int free = fr.right - fr.left - w;
    if (free > 0) x = fr.left + ((s & ES_RIGHT) ? free : free / 2);
  }
  return x;
}

POINT posOf(HWND h, Edit& e, size_t pos) {
  layout(h, e);
  Measure m(e.font);
  int li = lineOf(h, e, pos);
  const Line& line = e.lines[static_cast<size_t>(li)];
  size_t at = std::min(pos, line.end);
  int x = lineLeft(h, e, line, m) + m.width(shown(e, line.start, at));
  int y = lineTop(h, e) + (li - e.firstLine) * look::lineHeight(e.font);
  return {x, y};
}

size_t posAt(HWND h, Edit& e, POINT p) {
  layout(h, e);
  Measure m(e.font);
  int li = 0;
  if (isMulti(h)) {
    int lh = look::lineHeight(e.font);
    li = e.firstLine + (p.y - lineTop(h, e)) / lh - (p.y < lineTop(h, e) ? 1 : 0);
    li = std::clamp(li, 0, static_cast<int>(e.lines.size()) - 1);
  }
  const Line& line = e.lines[static_cast<size_t>(li)];
  int x0 = lineLeft(h, e, line, m);
  size_t best = line.start;
  int previous = x0;
  for (size_t q = line.start; q < line.end;) {
    size_t n = nextChar(e.text, q);
    int x = x0 + m.width(shown(e, line.start, n));
    if (p.x < (previous + x) / 2) return q;
    best = n;
    previous = x;
    q = n;
  }
  return best;
}

void scrollToCaret(HWND h, Edit& e) {
  if (isMulti(h)) {
    int li = lineOf(h, e, e.caret);
    if (li < e.firstLine) setFirstLine(h, e, li);
    else if (li >= e.firstLine + visibleLines(h, e)) setFirstLine(h, e, li - visibleLines(h, e) + 1);
    return;
  }
  RECT fr = formatRect(h, e);
  Measure m(e.font);
  int x = m.width(shown(e, 0, e.caret));
  int width = fr.right - fr.left;
  int old = e.scrollX;
  if (x - e.scrollX > width - 1) e.scrollX = x - width + width / 4 + 1;
  if (x < e.scrollX) e.scrollX = std::max(0, x - width / 4);
  if (e.scrollX != old) InvalidateRect(h, nullptr, TRUE);
}

void notify(HWND h, WORD code) { look::notifyParent(h, code); }

// The window keeps a copy of the text, so that other threads and the
// platform read it without asking us.
void storeText(HWND h, Edit& e) { DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str())); }

void changed(HWND h, Edit& e, bool byUser) {
  e.layoutDirty = true;
  e.modified = e.modified || byUser;
  storeText(h, e);
  if (isMulti(h)) {
    layout(h, e);
    setFirstLine(h, e, e.firstLine);
    updateBar(h, e);
  }
  scrollToCaret(h, e);
  InvalidateRect(h, nullptr, TRUE);
  notify(h, EN_UPDATE);
  notify(h, EN_CHANGE);
}

// Replaces the selection with `insert`, cut to the limit. False (and
// EN_MAXTEXT) when not all of it fits.
bool replaceSelection(HWND h, Edit& e, std::string insert, bool byUser) {
  size_t from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  size_t room = e.limit > e.text.size() - (to - from) ? e.limit - (e.text.size() - (to - from)) : 0;
  bool all = insert.size() <= room;
  if (!all) cutTo(insert, room);
  if (insert.empty() && from == to) {
    if (!all) notify(h, EN_MAXTEXT);
    return all;
  }
  e.text.replace(from, to - from, insert);
  e.anchor = e.caret = from + insert.size();
  changed(h, e, byUser);
  if (!all) notify(h, EN_MAXTEXT);
  return all;
}

void setSelection(HWND h, Edit& e, size_t anchor, size_t caret) {
  anchor = toBoundary(e.text, anchor);
  caret = toBoundary(e.text, caret);
  if (anchor == e.anchor && caret == e.caret) return;
  e.anchor = anchor;
  e.caret = caret;
  scrollToCaret(h, e);
  InvalidateRect(h, nullptr, FALSE);
}

bool readOnly(HWND h) { return (styleOf(h) & ES_READONLY) != 0; }

void onChar(HWND h, Edit& e, WPARAM ch) {
  DWORD style = styleOf(h);
  if (ch == 1) {  // Ctrl+A
    setSelection(h, e, 0, e.text.size());
    return;
  }
  if (readOnly(h)) {
    if (ch >= 0x20 || ch == 8 || ch == 13) MessageBeep(MB_OK);
    return;
  }
  if (ch == 8) {
    if (e.anchor == e.caret) {
      if (e.caret == 0) return;
      e.anchor = prevChar(e.text, e.caret);
    }
    replaceSelection(h, e, "", true);
    return;
  }
  if (ch == 13) {
    if (isMulti(h)) replaceSelection(h, e, "\r\n", true);
    return;
  }
  if (ch == 9) {
    if (isMulti(h)) replaceSelection(h, e, "\t", true);
    return;
  }
  if (ch < 0x20 || ch == 0x7F) return;
  if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) {
    MessageBeep(MB_OK);
    return;
  }
  char32_t cp = static_cast<char32_t>(ch);
  if (cp < 0x80) {
    if (style & ES_UPPERCASE) cp = static_cast<char32_t>(std::toupper(static_cast<int>(cp)));
    else if (style & ES_LOWERCASE) cp = static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
  }
  std::string s;
  vistrel::win32::appendUtf8(s, cp);
  replaceSelection(h, e, s, true);
}

void onKey(HWND h, Edit& e, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  size_t caret = e.caret;
  auto moveTo = [&](size_t to) { setSelection(h, e, shift ? e.anchor : to, to); };
  layout(h, e);
  int li = lineOf(h, e, caret);
  const Line& line = e.lines[static_cast<size_t>(li)];
  auto vertical = [&](int delta) {
    if (!isMulti(h)) return;
    int target = std::clamp(li + delta, 0, static_cast<int>(e.lines.size()) - 1);
    POINT p = posOf(h, e, caret);
    p.y = lineTop(h, e) + (target - e.firstLine) * look::lineHeight(e.font);
    if (target < e.firstLine || target >= e.firstLine + visibleLines(h, e)) {
      setFirstLine(h, e, target < e.firstLine ? target : target - visibleLines(h, e) + 1);
      p.y = lineTop(h, e) + (target - e.firstLine) * look::lineHeight(e.font);
    }
    moveTo(posAt(h, e, p));
  };
  switch (vk) {
    case VK_LEFT:
      if (!shift && e.anchor != e.caret) moveTo(std::min(e.anchor, e.caret));
      else moveTo(prevChar(e.text, caret));
      break;
    case VK_RIGHT:
      if (!shift && e.anchor != e.caret) moveTo(std::max(e.anchor, e.caret));
      else moveTo(nextChar(e.text, caret));
      break;
    case VK_HOME: moveTo(ctrl ? 0 : line.start); break;
    case VK_END: moveTo(ctrl ? e.text.size() : line.end); break;
    case VK_UP: vertical(-1); break;
    case VK_DOWN: vertical(1); break;
    case VK_PRIOR: vertical(-visibleLines(h, e)); break;
    case VK_NEXT: vertical(visibleLines(h, e)); break;
    case VK_DELETE:
      if (readOnly(h)) return;
      if (e.anchor == e.caret) {
        if (e.caret >= e.text.size()) return;
        e.anchor = nextChar(e.text, e.caret);
      }
      replaceSelection(h, e, "", true);
      break;
    default: break;
  }
}

void paint(HWND h, Edit& e, HDC dc) {
  layout(h, e);
  bool enabled = IsWindowEnabled(h);
  bool ro = readOnly(h);
  UINT colourMsg = (ro || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HBRUSH brush = look::controlColours(h, dc, colourMsg, (ro || !enabled) ? COLOR_3DFACE : COLOR_WINDOW);
  RECT content = contentRect(h);
  FillRect(dc, &content, brush);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
  SelectObject(dc, look::fontOr(e.font));
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  COLORREF normal = GetTextColor(dc);
  Measure m(e.font);
  int lh = look::lineHeight(e.font);
  int y = lineTop(h, e);
  size_t selFrom = std::min(e.anchor, e.caret), selTo = std::max(e.anchor, e.caret);
  bool showSel = selFrom != selTo && (e.focus || (styleOf(h) & ES_NOHIDESEL));
  int last = std::min(static_cast<int>(e.lines.size()), e.firstLine + visibleLines(h, e) + 1);
  for (int i = isMulti(h) ? e.firstLine : 0; i < last; ++i, y += lh) {
    const Line& line = e.lines[static_cast<size_t>(i)];
    int x = lineLeft(h, e, line, m);
    // Three runs: before, inside and after the selection.
    size_t cuts[4] = {line.start, std::clamp(selFrom, line.start, line.end), std::clamp(selTo, line.start, line.end),
                      line.end};
    if (!showSel) cuts[1] = cuts[2] = line.end;
    for (int run = 0; run < 3; ++run) {
      if (cuts[run + 1] <= cuts[run]) continue;
      std::string s = shown(e, cuts[run], cuts[run + 1]);
      int w = m.width(s);
      if (run == 1) {
        RECT hl{x, y, x + w, y + lh};
        look::fillColour(dc, hl, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(dc, normal);
      }
      TextOutA(dc, x, y, s.c_str(), static_cast<int>(s.size()));
      x += w;
    }
  }
  if (e.focus) {
    POINT p = posOf(h, e, e.caret);
    RECT caret{p.x, p.y, p.x + 1, p.y + lh};
    look::fillColour(dc, caret, COLOR_WINDOWTEXT);
  }
  RestoreDC(dc, saved);
  paintWindowBars(h, dc);
}

LRESULT dlgCode(HWND h, LPARAM l) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!isMulti(h)) return code;
  code |= DLGC_WANTALLKEYS;
  // Tab, Esc and (without ES_WANTRETURN) Enter stay the dialog's.
  if (auto* msg = reinterpret_cast<const MSG*>(l); msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
    WPARAM k = msg->wParam;
    if (k == VK_TAB || k == VK_ESCAPE || (k == VK_RETURN && !(styleOf(h) & ES_WANTRETURN))) code &= ~DLGC_WANTALLKEYS;
  }
  return code;
}

size_t wordStart(const std::string& s, size_t pos) {
  while (pos > 0 && s[pos - 1] != ' ' && s[pos - 1] != '\n' && s[pos - 1] != '\t') --pos;
  return pos;
}
size_t wordEnd(const std::string& s, size_t pos) {
  while (pos < s.size() && s[pos] != ' ' && s[pos] != '\r' && s[pos] != '\n' && s[pos] != '\t') ++pos;
  return pos;
}

}  // namespace

LRESULT editProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCDESTROY) {
    edits().drop(h);
    forgetWindowBars(h);
    return DefWindowProcA(h, m, w, l);
  }
  auto ep = edits().get(h);
  Edit& e = *ep;
  switch (m) {
    case WM_CREATE: {
      DWORD style = styleOf(h);
      e.limit = (style & ES_MULTILINE) ? kMultiLimit : kSingleLimit;
      if (style & ES_PASSWORD) e.password = '*';
      e.text = look::windowText(h);
      if (!(style & ES_MULTILINE)) {
        // A single line keeps no line breaks.
        e.text.erase(std::remove_if(e.text.begin(), e.text.end(), [](char c) { return c == '\r' || c == '\n'; }),
                     e.text.end());
        storeText(h, e);
      }
      cutTo(e.text, e.limit);
      e.layoutDirty = true;
      updateBar(h, e);
      return 0;
    }
    case WM_GETDLGCODE: return dlgCode(h, l);
    case WM_SETTEXT: {
      std::string t = l ? reinterpret_cast<const char*>(l) : "";
      if (!isMulti(h))
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }), t.end());
      e.text = std::move(t);
      e.anchor = e.caret = 0;
      e.scrollX = 0;
      e.firstLine = 0;
      e.modified = false;
      changed(h, e, false);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!l || w == 0) return 0;
      std::string t = e.text;
      cutTo(t, w - 1);
      std::copy(t.begin(), t.end(), reinterpret_cast<char*>(l));
      reinterpret_cast<char*>(l)[t.size()] = 0;
      return static_cast<LRESULT>(t.size());
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case EM_GETSEL: {
      DWORD from = static_cast<DWORD>(std::min(e.anchor, e.caret)), to = static_cast<DWORD>(std::max(e.anchor, e.caret));
      if (w) *reinterpret_cast<DWORD*>(w) = from;
      if (l) *reinterpret_cast<DWORD*>(l) = to;
      return MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL: {
      auto start = static_cast<INT_PTR>(w), end = static_cast<INT_PTR>(l);
      size_t size = e.text.size();
      if (start < 0) {
        setSelection(h, e, e.caret, e.caret);
        return 0;
      }
      size_t a = static_cast<size_t>(start), c = end < 0 ? size : static_cast<size_t>(end);
      setSelection(h, e, std::min(a, size), std::min(c, size));
      return 0;
    }
    case EM_REPLACESEL: replaceSelection(h, e, l ? reinterpret_cast<const char*>(l) : "", true); return 0;
    case EM_LIMITTEXT: e.limit = w ? static_cast<size_t>(w) : kLargestLimit; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    case EM_SETPASSWORDCHAR: {
      e.password = static_cast<char>(w & 0x7F);
      DWORD style = styleOf(h);
      DWORD next = e.password ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
      if (next != style) SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(next));
      e.scrollX = 0;
      scrollToCaret(h, e);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(e.password);
    case EM_SETREADONLY: {
      DWORD style = styleOf(h);
      SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(w ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETMODIFY: return e.modified;
    case EM_SETMODIFY: e.modified = w != 0; return 0;
    case EM_CANUNDO: return FALSE;
    case EM_UNDO: return FALSE;
    case EM_EMPTYUNDOBUFFER: return 0;
    case EM_GETLINECOUNT: layout(h, e); return static_cast<LRESULT>(e.lines.size());
    case EM_GETFIRSTVISIBLELINE: return isMulti(h) ? e.firstLine : 0;
    case EM_LINESCROLL:
      if (!isMulti(h)) return FALSE;
      setFirstLine(h, e, e.firstLine + static_cast<int>(l));
      return TRUE;
    case EM_SCROLL: {
      if (!isMulti(h)) return FALSE;
      int before = e.firstLine, page = visibleLines(h, e);
      switch (w) {
        case SB_LINEUP: setFirstLine(h, e, e.firstLine - 1); break;
        case SB_LINEDOWN: setFirstLine(h, e, e.firstLine + 1); break;
        case SB_PAGEUP: setFirstLine(h, e, e.firstLine - page); break;
        case SB_PAGEDOWN: setFirstLine(h, e, e.firstLine + page); break;
        default: return FALSE;
      }
      return MAKELRESULT(e.firstLine - before, 1);
    }
    case EM_SCROLLCARET: scrollToCaret(h, e); return TRUE;
    case EM_LINEINDEX: {
      layout(h, e);
      auto li = static_cast<INT_PTR>(w);
      if (li < 0) li = lineOf(h, e, e.caret);
      if (li >= static_cast<INT_PTR>(e.lines.size())) return -1;
      return static_cast<LRESULT>(e.lines[static_cast<size_t>(li)].start);
    }
    case EM_LINEFROMCHAR: {
      auto pos = static_cast<INT_PTR>(w);
      return lineOf(h, e, pos < 0 ? e.caret : std::min(static_cast<size_t>(pos), e.text.size()));
    }
    case EM_LINELENGTH: {
      auto pos = static_cast<INT_PTR>(w);
      layout(h, e);
      const Line& line = e.lines[static_cast<size_t>(lineOf(h, e, pos < 0 ? e.caret : std::min(static_cast<size_t>(pos), e.text.size())))];
      return static_cast<LRESULT>(line.end - line.start);
    }
    case EM_GETLINE: {
      layout(h, e);
      if (!l || w >= e.lines.size()) return 0;
      const Line& line = e.lines[w];
      size_t room = *reinterpret_cast<const WORD*>(l);
      std::string t = e.text.substr(line.start, line.end - line.start);
      cutTo(t, room);
      std::copy(t.begin(), t.end(), reinterpret_cast<char*>(l));
      return static_cast<LRESULT>(t.size());
    }
    case EM_SETMARGINS:
      if (w & EC_LEFTMARGIN) e.leftMargin = LOWORD(l) == EC_USEFONTINFO ? 1 : LOWORD(l);
      if (w & EC_RIGHTMARGIN) e.rightMargin = HIWORD(l) == EC_USEFONTINFO ? 1 : HIWORD(l);
      e.layoutDirty = true;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETMARGINS: return MAKELONG(e.leftMargin, e.rightMargin);
    case EM_GETRECT:
      if (l) *reinterpret_cast<RECT*>(l) = formatRect(h, e);
      return 0;
    case EM_POSFROMCHAR: {
      POINT p = posOf(h, e, std::min(static_cast<size_t>(w), e.text.size()));
      return MAKELONG(p.x, p.y);
    }
    case EM_CHARFROMPOS: {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      size_t pos = posAt(h, e, p);
      return MAKELONG(std::min<size_t>(pos, 0xFFFF), lineOf(h, e, pos));
    }
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(w);
      e.layoutDirty = true;
      updateBar(h, e);
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_SIZE:
      e.layoutDirty = true;
      updateBar(h, e);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: look::paintWindow(h, [&](HDC dc) { paint(h, e, dc); }); return 0;
    case WM_SETFOCUS:
      e.focus = true;
      InvalidateRect(h, nullptr, FALSE);
      notify(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focus = false;
      InvalidateRect(h, nullptr, FALSE);
      notify(h, EN_KILLFOCUS);
      return 0;
    case WM_CHAR: onChar(h, e, w); return 0;
    case WM_KEYDOWN: onKey(h, e, w); return 0;
    case WM_VSCROLL:
      switch (LOWORD(w)) {
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: setFirstLine(h, e, static_cast<SHORT>(HIWORD(w))); break;
        case SB_TOP: setFirstLine(h, e, 0); break;
        case SB_BOTTOM: setFirstLine(h, e, 1 << 30); break;
        case SB_ENDSCROLL: break;
        default: SendMessageA(h, EM_SCROLL, LOWORD(w), 0); break;
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (isMulti(h)) setFirstLine(h, e, e.firstLine - GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3);
      return 0;
    case WM_LBUTTONDOWN: {
      if (windowBarMouse(h, m, w, l)) return 0;
      if (GetFocus() != h) SetFocus(h);
      size_t pos = posAt(h, e, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      setSelection(h, e, (w & MK_SHIFT) ? e.anchor : pos, pos);
      e.tracking = true;
      SetCapture(h);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      if (windowBarMouse(h, m, w, l)) return 0;
      size_t pos = posAt(h, e, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (!e.password) setSelection(h, e, wordStart(e.text, pos), wordEnd(e.text, pos));
      return 0;
    }
    case WM_MOUSEMOVE:
      if (windowBarMouse(h, m, w, l)) return 0;
      if (e.tracking) {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        if (isMulti(h)) {
          RECT fr = formatRect(h, e);
          if (p.y < fr.top) setFirstLine(h, e, e.firstLine - 1);
          else if (p.y >= fr.bottom) setFirstLine(h, e, e.firstLine + 1);
        }
        setSelection(h, e, e.anchor, posAt(h, e, p));
      }
      return 0;
    case WM_LBUTTONUP:
      if (windowBarMouse(h, m, w, l)) return 0;
      if (e.tracking) {
        e.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      windowBarMouse(h, m, w, l);
      e.tracking = false;
      return 0;
    default: return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace vistrel::win32::ctl
