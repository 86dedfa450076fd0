// Window classes, windows, their properties, geometry and relations.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "bus.h"
#include "user_core.h"
#include "system_classes.h"
#include "user_internal.h"
#include "win32/process.h"

namespace vistrel::win32::user {

// The lock guards the shared window state. It is recursive, so a function holding it may call
// another that takes it again. The mutex is heap-allocated and never deleted, so it stays usable
// while static destructors run at process exit.
std::recursive_mutex& userLock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

namespace {

// A handle carries its process: the process id sits from bit 24 up and the index from bit 4.
// Process 0x1234 with index 5 gives 0x1234000050. isForeignHandle reads the process part back with
// the same shift, so the two must change together. An index must stay below 1 << 20 to keep clear
// of the process bits.
HWND makeHandle(std::uint32_t index) {
  auto pid = static_cast<std::uintptr_t>(GetCurrentProcessId());
  return reinterpret_cast<HWND>((pid << 24) | (static_cast<std::uintptr_t>(index) << 4));
}

// Class names compare without regard to case, so "Button" and "BUTTON" are the same class.
bool sameName(const std::string& a, LPCSTR b) { return strcasecmp(a.c_str(), b) == 0; }

// System classes handed over before the window state exists.
std::vector<SystemClass>& pendingClasses() {
  static auto* v = new std::vector<SystemClass>;
  return *v;
}
// Tells addSystemClasses whether the state exists without calling state(), which would build it as
// a side effect. makeState sets it as its last step.
bool& stateMade() {
  static bool made = false;
  return made;
}

// The first system class under a name wins; a later one with the same name is dropped without an
// error. Application classes are not looked at here, so one of the same name does not stop the
// system class from being added.
void addSystemClass(State& s, const SystemClass& from) {
  for (const auto& c : s.classes)
    if (c->system && sameName(c->name, from.name)) return;
  auto c = std::make_shared<WindowClass>();
  c->name = from.name;
  c->atom = s.nextAtom++;
  c->style = from.style;
  c->proc = from.proc;
  c->wndExtra = from.wndExtra;
  c->cursor = LoadCursorA(nullptr, from.cursor);
  c->system = true;
  s.classes.push_back(std::move(c));
}

// Runs once, as the initialiser of the static in state(). It works on `s` directly, because a call
// back into state() from here would re-enter an initialisation still in progress. The State is
// never deleted, so references to it hold until the process ends.
State& makeState() {
  auto* s = new State;
  // The desktop window: stands for the screen; owns nothing and runs on no
  // thread of ours.
  s->desktopWindow = makeHandle(1);
  // The desktop entry gets no class, so its `cls` stays null. Code that reaches for a window's
  // class has to rule the desktop out first, as GetClassNameA and GetClassLongPtrA do.
  auto d = std::make_shared<Window>();
  d->hwnd = s->desktopWindow;
  d->style = WS_VISIBLE | WS_CLIPCHILDREN;
  d->text = "";
  d->created = true;
  s->windows.emplace(key(d->hwnd), d);
  // Classes queued before the state existed are added now. Once the flag below is set,
  // addSystemClasses puts new ones straight into the state.
  for (const auto& c : pendingClasses()) addSystemClass(*s, c);
  pendingClasses().clear();
  stateMade() = true;
  return *s;
}

// Copies `text` into a buffer of `size` bytes, cut on a UTF-8 character
// boundary; returns the bytes copied (without the terminator).
int copyText(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // One byte is kept for the terminator. If the first byte left out is a UTF-8 continuation byte
  // (10xxxxxx), the cut moves back to the start of that character. With the bytes 61 C3 A9 and a
  // size of 3, n starts at 2, text[2] is A9, so n drops to 1 and just "a" is copied.
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// For calls that must not touch the desktop window: it is refused with the same error as an
// unknown handle. The caller must already hold the lock; the shared pointer keeps the Window
// object alive even if its entry is erased later.
std::shared_ptr<Window> lockedWindow(HWND h) {
  auto w = findShared(h);
  if (!w || isDesktop(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return w;
}

// Snapshot of a window's descendants, parent first, children in z-order.
void collectDescendants(const Window& w, std::vector<HWND>& out) {
  // Appending each child before going into it gives the parent-first order that DestroyWindow
  // relies on for its message order. The handles are copied, so the caller can release the lock
  // and check each one again later.
  for (HWND c : w.children) {
    out.push_back(c);
    if (Window* cw = find(c)) collectDescendants(*cw, out);
  }
}

// True when `h` is owned by `owner`, directly or through other owned windows.
bool ownedBy(HWND h, HWND owner) {
  Window* w = find(h);
  // The limit of 64 steps ends the walk even when owner links form a loop.
  for (int depth = 0; w && w->owner && depth < 64; ++depth) {
    if (w->owner == owner) return true;
    w = find(w->owner);
  }
  return false;
}

// Owned windows stay above their owner: a window never sinks below its
// owner, and the windows it owns (and theirs) come up with it, in their own
// order. Only windows of the same topmost band move, so a topmost window
// (a tool tip) owned by an ordinary one keeps its band.
void keepOwnedAbove(Window& w) {
  // The list runs from the top of the z-order at the front to the bottom at the back, so "above"
  // means a smaller index.
  auto& list = state().topLevels;
  auto indexOf = [&](HWND h) { return static_cast<size_t>(std::find(list.begin(), list.end(), h) - list.begin()); };
  const DWORD band = w.exStyle & WS_EX_TOPMOST;
  auto sameBand = [&](HWND h) {
    Window* o = find(h);
    return o && (o->exStyle & WS_EX_TOPMOST) == band;
  };
  if (w.owner && sameBand(w.owner)) {
    // A window found below its owner is moved to the owner's index, which puts it directly above
    // the owner. In [A, Owner, B, W], W goes from index 3 to index 1, giving [A, W, Owner, B].
    size_t ownerAt = indexOf(w.owner), at = indexOf(w.hwnd);
    if (ownerAt < list.size() && at > ownerAt) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(ownerAt), w.hwnd);
    }
  }
  // The owned windows are gathered in list order before anything is erased, which preserves their
  // order among themselves. They then go in directly above `w`, whose index has to be looked up
  // again after the erasures because it may have shifted.
  std::vector<HWND> owned;
  for (HWND t : list)
    if (t != w.hwnd && sameBand(t) && ownedBy(t, w.hwnd)) owned.push_back(t);
  if (owned.empty()) return;
  for (HWND t : owned) list.erase(std::find(list.begin(), list.end(), t));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(indexOf(w.hwnd)), owned.begin(), owned.end());
}

// Takes the window out of its sibling list and puts it back at the place `after` names. The window
// must have its parent set already, since siblingsOf picks the list from that. Topmost top-level
// windows form an unbroken group at the front, and each branch below keeps it so.
void linkIntoZOrder(Window& w, HWND after) {
  auto& list = siblingsOf(w);
  list.erase(std::remove(list.begin(), list.end(), w.hwnd), list.end());
  bool top = !w.parent;
  // Counts the topmost windows at the front of the list, which is also the index of the first
  // ordinary one. For a child window it is 0, since children have no topmost group.
  auto topmostEnd = [&]() {
    size_t i = 0;
    while (top && i < list.size()) {
      Window* o = find(list[i]);
      if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
      ++i;
    }
    return i;
  };
  size_t pos;
  if (after == HWND_TOPMOST) {
    if (top) w.exStyle |= WS_EX_TOPMOST;
    pos = 0;
  } else if (after == HWND_NOTOPMOST) {
    w.exStyle &= ~WS_EX_TOPMOST;
    pos = topmostEnd();
  } else if (after == HWND_BOTTOM) {
    if (top) w.exStyle &= ~WS_EX_TOPMOST;
    pos = list.size();
  } else if (after == HWND_TOP || after == nullptr) {
    // An ordinary top-level window raised to the top stops just below the topmost group. A topmost
    // window or a child goes to the very front.
    pos = (top && !(w.exStyle & WS_EX_TOPMOST)) ? topmostEnd() : 0;
  } else {
    // The window goes directly below `after`, or to the front if `after` is not a sibling. The
    // result is then held to the window's own band: with two topmost windows in [T1, T2, A, B], an
    // ordinary window placed after T1 gets position 1, raised to 2, and a topmost one placed after
    // B gets 4, lowered to 2.
    auto it = std::find(list.begin(), list.end(), after);
    pos = it == list.end() ? 0 : static_cast<size_t>(it - list.begin()) + 1;
    if (top) {
      size_t te = topmostEnd();
      if (w.exStyle & WS_EX_TOPMOST)
        pos = std::min(pos, te);
      else
        pos = std::max(pos, te);
    }
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(pos, list.size())), w.hwnd);
  if (top) keepOwnedAbove(w);
}

// The client area is stored relative to the window's own top-left corner, so moving a window
// leaves it valid, while a change of size or frame style does not. With insets of 4, 24, 4 and 4,
// a 200 by 100 window gets {4, 24, 196, 96}. The min and max keep a window smaller than its frame
// from getting a negative client size: at a width of 6, left and right are both 4.
void computeClient(Window& w) {
  RECT in = frameInsets(w.style, w.exStyle);
  LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  w.client = {std::min(in.left, width), std::min(in.top, height), std::max(in.left, width - in.right),
              std::max(in.top, height - in.bottom)};
}

}  // namespace

// The state is built on the first call. The language makes that first initialisation thread-safe,
// but reading or changing the contents afterwards still needs userLock.
State& state() {
  static State& s = makeState();
  return s;
}

// The pointer belongs to the window table and is good only while the lock is held and the entry is
// not erased. Look the handle up again after sending a message, since a window procedure may
// destroy the window. A null handle gives null, which lets loops walk up parent links without a
// separate check.
Window* find(HWND h) {
  if (!h) return nullptr;
  auto& s = state();
  auto it = s.windows.find(key(h));
  return it == s.windows.end() ? nullptr : it->second.get();
}

Window* findOrFail(HWND h) {
  Window* w = find(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Like find, but the shared pointer keeps the object alive after its table entry is gone.
std::shared_ptr<Window> findShared(HWND h) {
  if (!h) return nullptr;
  auto& s = state();
  auto it = s.windows.find(key(h));
  return it == s.windows.end() ? nullptr : it->second;
}

bool isDesktop(HWND h) { return h && h == state().desktopWindow; }

// Decides from the handle's bits alone whether a call goes to the bus or to the local table; it
// does not say that the window exists. It needs no lock.
bool isForeignHandle(HWND h) {
  if (!h) return false;
  auto v = reinterpret_cast<std::uintptr_t>(h);
  if (v < (1u << 24)) return false;  // not a process-qualified handle
  return static_cast<DWORD>(v >> 24) != GetCurrentProcessId();
}

// Climbs parent links only, not owner links, so an owned dialog is its own root. A top-level
// window returns itself, and an unknown handle returns null.
HWND rootOf(HWND h) {
  Window* w = find(h);
  while (w && w->parent) {
    Window* p = find(w->parent);
    if (!p || isDesktop(p->hwnd)) break;
    w = p;
  }
  return w ? w->hwnd : nullptr;
}

// Returns the live list, not a copy, chosen from the window's current parent. Take a window off
// its old list before changing `parent`, or this will return the new one. If the parent no longer
// exists, the top-level list is returned.
std::vector<HWND>& siblingsOf(Window& w) {
  if (w.parent) {
    if (Window* p = find(w.parent)) return p->children;
  }
  return state().topLevels;
}

// A top-level rect is in screen coordinates, a child's is relative to its parent's client area, so
// this and clientOrigin call each other up the parent chain. With a parent at (100, 50) whose
// client area starts at (4, 24), a child at (10, 5) has its origin at (114, 79).
POINT windowOrigin(HWND h) {
  Window* w = find(h);
  if (!w || isDesktop(h)) return {0, 0};
  if (!w->parent) return {w->rect.left, w->rect.top};
  POINT p = clientOrigin(w->parent);
  return {p.x + w->rect.left, p.y + w->rect.top};
}

POINT clientOrigin(HWND h) {
  Window* w = find(h);
  if (!w || isDesktop(h)) return {0, 0};
  POINT p = windowOrigin(h);
  return {p.x + w->client.left, p.y + w->client.top};
}

// A window counts as its own descendant here, unlike in IsChild. SetParent relies on that to
// refuse making a window its own parent.
bool isDescendant(HWND ancestor, HWND h) {
  for (Window* w = find(h); w; w = find(w->parent))
    if (w->hwnd == ancestor) return true;
  return false;
}

std::shared_ptr<WindowClass> findClass(LPCSTR name) {
  if (!name) return nullptr;
  auto& s = state();
  // A name that is really an atom is matched by number over system and application classes alike.
  // An unknown atom gives null without trying the names.
  if (IS_INTRESOURCE(name)) {
    auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& c : s.classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  // Application classes first, so a class registered under a system name
  // takes its place.
  for (auto& c : s.classes)
    if (!c->system && sameName(c->name, name)) return c;
  for (auto& c : s.classes)
    if (c->system && sameName(c->name, name)) return c;
  return nullptr;
}

// Gives the frame's thickness on each side, shared by computeClient and AdjustWindowRectEx so that
// both agree on the client size. The border styles exclude one another in the order tested, a
// client edge adds to whichever was chosen, and the caption adds to the top only.
RECT frameInsets(DWORD style, DWORD exStyle) {
  int b = 0;
  if (style & WS_THICKFRAME)
    b = GetSystemMetrics(SM_CXSIZEFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    b = GetSystemMetrics(SM_CXFIXEDFRAME);
  else if (style & WS_BORDER)
    b = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  // Tool windows have the small caption.
  const int captionMetric = (exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a plain non-zero test would give
  // a caption to a window that has just a border. Both bits must be set.
  int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(captionMetric) : 0;
  return {b, b + caption, b, b};
}

// May be called before the window state exists. The classes then wait in the pending list, and
// makeState adds them when the state is first needed.
void addSystemClasses(const SystemClass* classes, std::size_t count) {
  Lock g(userLock());
  if (!stateMade()) {
    pendingClasses().insert(pendingClasses().end(), classes, classes + count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) addSystemClass(state(), classes[i]);
}

// The change reaches windows created from now on. Existing ones keep the procedure that
// CreateWindowExA copied into them.
void setSystemClassProc(const char* className, WNDPROC proc) {
  Lock g(userLock());
  for (auto& c : state().classes)
    if (c->system && sameName(c->name, className)) c->proc = proc;
}

}  // namespace vistrel::win32::user

using namespace vistrel::win32::user;
namespace bus = vistrel::win32::bus;

namespace {
// Another process's window as the bus lists it; false when it is not there.
bool foreignRecord(HWND window, bus::WindowRecord& out) {
  // Searches the bus's list from the start on each call. `out` is written only when the window is
  // found.
  for (auto& r : bus::list()) {
    if (r.hwnd == reinterpret_cast<std::uint64_t>(window)) {
      out = r;
      return true;
    }
  }
  return false;
}
}  // namespace

// ---- classes -----------------------------------------------------------------

namespace {
ATOM registerClass(UINT style, WNDPROC proc, int clsExtra, int wndExtra, HINSTANCE inst, HICON icon, HCURSOR cursor,
                   HBRUSH brush, LPCSTR menu, LPCSTR name, HICON iconSmall) {
  // A null name also counts as an integer resource, so class names must be real, non-empty
  // strings. The limit on the extra bytes bounds what is allocated for the class and for each of
  // its windows.
  if (!name || !proc || clsExtra < 0 || wndExtra < 0 || clsExtra > 40000 || wndExtra > 40000 ||
      (!IS_INTRESOURCE(name) && !*name) || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock g(userLock());
  auto& s = state();
  // Only application classes are checked for a clash. Registering a system class's name is
  // allowed, and findClass then prefers the application's class.
  for (auto& c : s.classes) {
    if (!c->system && sameName(c->name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = s.nextAtom++;
  c->style = style;
  c->proc = proc;
  c->clsExtra = clsExtra;
  c->wndExtra = wndExtra;
  c->instance = inst;
  c->icon = icon;
  c->iconSmall = iconSmall;
  c->cursor = cursor;
  c->background = brush;
  if (menu && !IS_INTRESOURCE(menu)) c->menuName = menu;
  // The class's extra bytes start out as zero and are shared by its windows through
  // GetClassLongPtrA and SetClassLongPtrA.
  c->extra.assign(static_cast<size_t>(clsExtra), 0);
  s.classes.push_back(c);
  return c->atom;
}
}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return registerClass(wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                       wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // The caller must have set cbSize to the exact size of the structure; any other value is
  // refused.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return registerClass(wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                       wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, wc->hIconSm);
}

// An application class that shares a system class's name is found first and removed, which brings
// the system class back into view. System classes themselves cannot be removed.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  Lock g(userLock());
  auto c = findClass(className);
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The count goes up in CreateWindowExA and down when a window leaves the table, so a class stays
  // registered while any window still uses it.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& v = state().classes;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, LPWNDCLASSEXA wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Lock g(userLock());
  auto c = findClass(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The size is written here rather than checked on entry. GetClassInfoA depends on that, as it
  // passes in a zeroed structure.
  wc->cbSize = sizeof(WNDCLASSEXA);
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // The menu name points into the class's own string, so it is good only while the class stays
  // registered.
  wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
  // The name lives as long as the class: what the caller passed in, or ours.
  wc->lpszClassName = IS_INTRESOURCE(className) ? c->name.c_str() : className;
  wc->hIconSm = c->iconSmall;
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WNDCLASSEXA ex{};
  if (!GetClassInfoExA(instance, className, &ex)) return FALSE;
  wc->style = ex.style;
  wc->lpfnWndProc = ex.lpfnWndProc;
  wc->cbClsExtra = ex.cbClsExtra;
  wc->cbWndExtra = ex.cbWndExtra;
  wc->hInstance = ex.hInstance;
  wc->hIcon = ex.hIcon;
  wc->hCursor = ex.hCursor;
  wc->hbrBackground = ex.hbrBackground;
  wc->lpszMenuName = ex.lpszMenuName;
  wc->lpszClassName = ex.lpszClassName;
  return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
  if (isForeignHandle(window)) {
    if (bus::WindowRecord r; foreignRecord(window, r)) return copyText(r.className, buffer, size);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return 0;
  // The desktop is tested first because it has no class to take a name from; "#32769" is the class
  // name Windows gives its desktop window.
  return copyText(isDesktop(window) ? std::string("#32769") : w->cls->name, buffer, size);
}

ULONG_PTR GetClassLongPtrA(HWND window, int index) {
  Lock g(userLock());
  Window* w = find(window);
  // The desktop has no class, so it is refused here together with unknown handles.
  if (!w || !w->cls) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto& c = *w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default: break;
  }
  // The named indexes are negative, and values from 0 up are byte offsets into the class's extra
  // bytes. The whole value must fit: with 16 extra bytes and an 8-byte ULONG_PTR, offsets 0 to 8
  // work and 9 does not. The offset may be unaligned, hence the memcpy.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
    ULONG_PTR v;
    std::memcpy(&v, c.extra.data() + index, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Sets a value on the class itself, so it is shared by the windows of that class. The extra-byte
// counts and the atom can be read through GetClassLongPtrA but not set here; those indexes end in
// ERROR_INVALID_INDEX.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
  Lock g(userLock());
  Window* w = find(window);
  if (!w || !w->cls) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto& c = *w->cls;
  ULONG_PTR old = 0;
  switch (index) {
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(c.background);
      c.background = reinterpret_cast<HBRUSH>(value);
      return old;
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(c.cursor);
      c.cursor = reinterpret_cast<HCURSOR>(value);
      return old;
    case GCLP_HICON:
      old = reinterpret_cast<ULONG_PTR>(c.icon);
      c.icon = reinterpret_cast<HICON>(value);
      return old;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(c.proc);
      // A null procedure is ignored and the current one is returned. A new one applies to windows
      // created later, since existing windows carry their own copy.
      if (value) c.proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GCL_STYLE:
      old = c.style;
      c.style = static_cast<UINT>(value);
      return old;
    default: break;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
    std::memcpy(&old, c.extra.data() + index, sizeof old);
    std::memcpy(c.extra.data() + index, &value, sizeof value);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

DWORD GetClassLongA(HWND window, int index) { return static_cast<DWORD>(GetClassLongPtrA(window, index)); }
DWORD SetClassLongA(HWND window, int index, LONG value) {
  return static_cast<DWORD>(SetClassLongPtrA(window, index, value));
}

// ---- creation and destruction ----------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The window is built and entered in the table under the lock, and its procedure is then called
  // without it. That procedure may destroy the window during any of these messages, so the handle
  // is looked up again before the window is used further.
  ensureDesktopHooks();
  auto queue = myQueue();
  HWND hwnd;
  CREATESTRUCTA cs{};
  {
    Lock g(userLock());
    auto& s = state();
    auto cls = findClass(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // A message-only parent is treated like no parent, so the result is an ordinary top-level
    // window without an owner. With WS_CHILD set, the same request fails below for want of a
    // parent.
    if (parent == HWND_MESSAGE) parent = nullptr;
    if (parent && isDesktop(parent)) parent = nullptr;
    Window* p = find(parent);
    if (parent && !p) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if ((style & WS_CHILD) && !p) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto w = std::make_shared<Window>();
    hwnd = makeHandle(s.nextIndex++);
    w->hwnd = hwnd;
    w->threadId = GetCurrentThreadId();
    w->cls = cls;
    w->proc = cls->proc;
    // The window starts hidden even when WS_VISIBLE was asked for, and the ShowWindow at the end
    // makes it visible. If the bit were already set, showChangesNothing would take that call for
    // one with nothing to do.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    if (style & WS_CHILD) {
      w->parent = parent;
      // For a child window the menu argument carries its control id, the number GetDlgItem
      // searches for.
      w->id = reinterpret_cast<UINT_PTR>(menu);
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
    } else {
      // A window without WS_CHILD is owned by the parent's top-level window, not by the parent
      // itself. Passing a button as parent makes the dialog that holds the button the owner.
      w->owner = p ? rootOf(parent) : nullptr;
      // Overlapped windows always have a caption and clip their siblings.
      if (!(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
      w->id = reinterpret_cast<UINT_PTR>(menu);
      int sw = vistrel::desktop::desktop().width(), sh = vistrel::desktop::desktop().height();
      if (x == CW_USEDEFAULT) {
        x = 40;
        y = 40;
      }
      // A default width sets the height as well, whatever height was passed. On a 1920 by 1080
      // desktop the window becomes 1440 by 810.
      if (width == CW_USEDEFAULT) {
        width = sw * 3 / 4;
        height = sh * 3 / 4;
      }
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    w->rect = {x, y, x + width, y + height};
    computeClient(*w);
    w->frameDirty = true;
    // Only a window without a parent is given a surface. applyPos resizes it with the window, and
    // SetParent makes one for a child that becomes top-level.
    if (!w->parent) w->surface = std::make_shared<vistrel::desktop::Surface>(width, height);
    cls->windows++;
    s.windows.emplace(key(hwnd), w);
    // The parent, owner and topmost bit must be set before this, as the sibling list and the place
    // in it depend on them.
    linkIntoZOrder(*w, (exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
    // The procedure sees the position and size after defaults and clamping, but the style as the
    // caller passed it, including WS_VISIBLE.
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
  }
  if (!callWindow(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // The window is already in the table, so a refusal has to go through the full destruction,
    // which sends WM_DESTROY and WM_NCDESTROY. The error is set afterwards so that the teardown
    // cannot overwrite it.
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  if (callWindow(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT client{}, wr{};
  {
    Lock g(userLock());
    Window* w = find(hwnd);
    if (!w) return nullptr;
    // From here on, defaultText asks for a redraw when the text changes; before this it only
    // stores the text.
    w->created = true;
    client = w->client;
    wr = w->rect;
    invalidateLocked(*w, nullptr, true, false);
  }
  callWindow(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  // WM_MOVE carries the position of the client area, hence the client offset added to the window's
  // corner. For a child this is in the parent's client coordinates.
  callWindow(hwnd, WM_MOVE, 0, MAKELPARAM(wr.left + client.left, wr.top + client.top));
  if (!IsWindow(hwnd)) return nullptr;
  // The window is published only after its procedure has accepted it, so other processes do not
  // see one that is refused in WM_NCCREATE or WM_CREATE.
  if (!(style & WS_CHILD)) publishWindow(hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Works in stages and takes the lock for each stage only: mark the window, destroy the windows it
// owns, hide it, send the messages, then remove it and its descendants from the table. Windows
// stay findable while their destroy messages run, so their procedures can still use their handles.
BOOL DestroyWindow(HWND window) {
  std::vector<HWND> owned;
  std::vector<HWND> tree;
  {
    Lock g(userLock());
    auto w = lockedWindow(window);
    if (!w) return FALSE;
    // Only the thread that created the window may destroy it. destroyThreadWindows is therefore
    // run by the thread whose windows are to go.
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A procedure that calls DestroyWindow again from inside WM_DESTROY ends here, which stops
    // endless recursion.
    if (w->destroying) return TRUE;
    w->destroying = true;
    if (!w->parent) {
      for (HWND t : state().topLevels) {
        Window* o = find(t);
        if (o && o->owner == window) owned.push_back(t);
      }
    }
  }
  // Owned windows go first, each with its own full sequence of messages. The handles were copied
  // because each of these calls changes the top-level list.
  for (HWND o : owned) DestroyWindow(o);
  {
    Lock g(userLock());
    Window* w = find(window);
    // Destroying the owned windows ran window procedures, so the window may be gone by now.
    if (!w) return TRUE;
    if (w->style & WS_VISIBLE) {
      w->style &= ~WS_VISIBLE;
      if (w->parent)
        invalidateParentArea(*w);
      else
        markTopDirty(window);
    }
    tree.push_back(window);
    collectDescendants(*w, tree);
  }
  forgetWindowInput(window);
  bool topLevel;
  {
    Lock g(userLock());
    Window* top = tree.empty() ? nullptr : find(tree[0]);
    topLevel = top && !top->parent;
  }
  if (topLevel) withdrawWindow(window);
  // WM_DESTROY goes to the parent before its children and WM_NCDESTROY in the reverse order, so
  // for this window it is the last message of the two rounds. With a dialog D holding A and B, the
  // order is D, A, B and then B, A, D.
  for (HWND h : tree) callWindow(h, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) callWindow(*it, WM_NCDESTROY, 0, 0);
  std::vector<std::shared_ptr<vistrel::desktop::Surface>> surfaces;  // freed without the lock
  {
    Lock g(userLock());
    auto& s = state();
    // Children are removed before their parent, because siblingsOf needs the parent still in the
    // table to find the list the child is on.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
      auto found = s.windows.find(key(*it));
      // A window that one of the procedures removed in the meantime is skipped, so its class count
      // does not go down twice.
      if (found == s.windows.end()) continue;
      auto w = found->second;
      auto& sib = siblingsOf(*w);
      sib.erase(std::remove(sib.begin(), sib.end(), *it), sib.end());
      w->cls->windows--;
      if (w->surface) surfaces.push_back(std::move(w->surface));
      s.windows.erase(found);
      forgetWindowMessages(*it);
    }
  }
  surfaces.clear();
  return TRUE;
}

BOOL IsWindow(HWND window) {
  if (isForeignHandle(window)) {
    if (bus::WindowRecord r; foreignRecord(window, r)) return TRUE;
    return FALSE;
  }
  Lock g(userLock());
  return find(window) ? TRUE : FALSE;
}

// A window is visible only if its ancestors are too: a child with WS_VISIBLE inside a hidden
// dialog gives FALSE. For another process's window the answer comes from its bus record.
BOOL IsWindowVisible(HWND window) {
  if (isForeignHandle(window)) {
    if (bus::WindowRecord r; foreignRecord(window, r)) return r.visible;
    return FALSE;
  }
  Lock g(userLock());
  Window* w = find(window);
  if (!w) return FALSE;
  for (; w; w = find(w->parent))
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

BOOL IsWindowEnabled(HWND window) {
  Lock g(userLock());
  Window* w = find(window);
  return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND window) {
  if (isForeignHandle(window)) {
    bus::WindowRecord r;
    return foreignRecord(window, r) && r.minimized;
  }
  Lock g(userLock());
  Window* w = find(window);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND window) {
  Lock g(userLock());
  Window* w = find(window);
  return w && (w->style & WS_MAXIMIZE);
}

BOOL IsChild(HWND parent, HWND window) {
  Lock g(userLock());
  Window* w = find(window);
  if (!w || !find(parent)) return FALSE;
  // The walk starts at the parent, so a window is not its own child. Owner links are not followed.
  for (Window* p = find(w->parent); p; p = find(p->parent))
    if (p->hwnd == parent) return TRUE;
  return FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled;
  bool change;
  {
    Lock g(userLock());
    Window* w = find(window);
    if (!w || isDesktop(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // There is a change when the window was disabled and is to be enabled, or was enabled and is
    // to be disabled; in both cases the two flags are equal. Without a change, no WM_ENABLE is
    // sent.
    change = wasDisabled == static_cast<bool>(enable);
    if (change) {
      if (enable)
        w->style &= ~WS_DISABLED;
      else
        w->style |= WS_DISABLED;
    }
  }
  if (change) {
    if (!enable) {
      // A disabled window keeps neither the focus nor the capture.
      HWND focus = GetFocus();
      // The focus may be on a child of the window being disabled, so children count too. The lock
      // is released by now.
      if (focus && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
      if (GetCapture() == window) ReleaseCapture();
    }
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  }
  // The result is the earlier state, not success: TRUE means the window was disabled before the
  // call.
  return wasDisabled ? TRUE : FALSE;
}

// ---- window data -------------------------------------------------------------

namespace {
// Points `slot` at a value in the window's extra bytes if all of it fits. With 8 extra bytes, a
// 4-byte value fits at offsets 0 to 4. The slot may be unaligned, so callers copy with memcpy
// instead of dereferencing it.
template <class T>
bool extraSlot(Window& w, int index, T*& slot) {
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > w.extra.size()) return false;
  slot = reinterpret_cast<T*>(w.extra.data() + index);
  return true;
}

// Shared by SetWindowLongA and SetWindowLongPtrA. `width` matters only for the extra bytes, where
// it selects how many are read and written; the named indexes handle the full value whichever call
// was used.
LONG_PTR setWindowValue(HWND window, int index, LONG_PTR value, size_t width) {
  DWORD oldStyle = 0, newStyle = 0;
  LONG_PTR old = 0;
  {
    Lock g(userLock());
    Window* w = find(window);
    if (!w || isDesktop(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    switch (index) {
      case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // A null procedure leaves the current one in place; the returned value is still the one in
        // use.
        if (value) w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
      case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        // Only the owner of a parentless window can be set this way. For a child the value is
        // ignored and the current parent returned; moving a child takes SetParent.
        if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
        return old;
      case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        return old;
      case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
      case GWL_STYLE:
        old = static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        oldStyle = w->style;
        // WS_CHILD cannot come or go after creation.
        newStyle = (static_cast<DWORD>(value) & ~WS_CHILD) | (w->style & WS_CHILD);
        w->style = newStyle;
        // A window can also become visible through its style bits alone, without ShowWindow, so it
        // is noted for painting here as applyPos does.
        if ((newStyle & WS_VISIBLE) && !(oldStyle & WS_VISIBLE)) notePaintable(*w);
        break;
      case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        // The topmost bit keeps its current value whatever the caller passes. linkIntoZOrder
        // changes it together with the window's place, and setting the bit alone would break the
        // unbroken topmost group at the front of the list.
        w->exStyle = (static_cast<DWORD>(value) & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
        return old;
      default:
        if (width == sizeof(LONG_PTR)) {
          LONG_PTR* slot;
          if (extraSlot(*w, index, slot)) {
            std::memcpy(&old, slot, sizeof old);
            std::memcpy(slot, &value, sizeof value);
            return old;
          }
        } else {
          LONG* slot;
          if (extraSlot(*w, index, slot)) {
            LONG o;
            std::memcpy(&o, slot, sizeof o);
            LONG v = static_cast<LONG>(value);
            std::memcpy(slot, &v, sizeof v);
            return o;
          }
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  }
  (void)oldStyle;
  (void)newStyle;
  // An old style of 0 is a valid result, so the error is cleared to let the caller tell it from a
  // failure.
  SetLastError(0);
  return old;
}

// The reading side of setWindowValue, with the same indexes and the same bounds on the extra
// bytes. Unlike the setter, it also accepts the desktop window.
LONG_PTR getWindowValue(HWND window, int index, size_t width) {
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWLP_USERDATA: return w->userData;
    // The cast through LONG extends the sign, so a style of just WS_POPUP (0x80000000) reads as
    // -2147483648 in a 64-bit result.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    default: break;
  }
  if (width == sizeof(LONG_PTR)) {
    LONG_PTR* slot;
    if (extraSlot(*w, index, slot)) {
      LONG_PTR v;
      std::memcpy(&v, slot, sizeof v);
      return v;
    }
  } else {
    LONG* slot;
    if (extraSlot(*w, index, slot)) {
      LONG v;
      std::memcpy(&v, slot, sizeof v);
      return v;
    }
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}
}  // namespace

LONG_PTR GetWindowLongPtrA(HWND window, int index) { return getWindowValue(window, index, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  return setWindowValue(window, index, value, sizeof(LONG_PTR));
}
LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(getWindowValue(window, index, sizeof(LONG))); }
LONG SetWindowLongA(HWND window, int index, LONG value) {
  return static_cast<LONG>(setWindowValue(window, index, value, sizeof(LONG)));
}

// ---- texts -------------------------------------------------------------------

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (isForeignHandle(window)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through the window procedure, so a control can handle it in its own way;
  // defaultText stores it for windows that use the default handling. A null text is sent as an
  // empty string.
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  // The buffer is made an empty string first, so a caller that ignores a failure still reads a
  // terminated string.
  if (buffer && size > 0) buffer[0] = 0;
  if (isForeignHandle(window)) {
    if (bus::WindowRecord r; foreignRecord(window, r)) return copyText(r.title, buffer, size);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::string text;
  {
    Lock g(userLock());
    Window* w = findOrFail(window);
    if (!w) return 0;
    // Windows of other threads answer from their stored text, so a hung
    // thread cannot stop the caller.
    if (w->threadId != GetCurrentThreadId()) return copyText(w->text, buffer, size);
  }
  if (!buffer || size <= 0) return 0;
  // Windows of the calling thread are asked by message, since their procedure may supply a text
  // other than the stored one. The lock is no longer held at this point.
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
  if (isForeignHandle(window)) {
    if (bus::WindowRecord r; foreignRecord(window, r)) return static_cast<int>(r.title.size());
    return 0;
  }
  {
    Lock g(userLock());
    Window* w = findOrFail(window);
    if (!w) return 0;
    // Follows the same rule as GetWindowTextA: the stored text for another thread's window, a
    // message for the caller's own.
    if (w->threadId != GetCurrentThreadId()) return static_cast<int>(w->text.size());
  }
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

namespace vistrel::win32::user {
// The default handling of the text messages.
LRESULT defaultText(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE takes the first text from the creation data, and WM_SETTEXT replaces it later. A
  // window name that is an integer resource counts as empty.
  if (msg == WM_SETTEXT || msg == WM_NCCREATE) {
    const char* t = nullptr;
    if (msg == WM_SETTEXT) {
      t = reinterpret_cast<const char*>(lParam);
    } else {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      t = cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "";
    }
    bool top;
    {
      Lock g(userLock());
      Window* w = find(window);
      if (!w) return FALSE;
      // The same text again changes nothing: nothing to draw or publish.
      if (msg == WM_SETTEXT && w->text == (t ? t : "")) return TRUE;
      w->text = t ? t : "";
      top = !w->parent;
      w->frameDirty = true;
      if (w->created) invalidateLocked(*w, nullptr, false, false);
    }
    // The new title is published after the lock is released. For WM_NCCREATE nothing is published,
    // because CreateWindowExA does that once creation has succeeded.
    if (top && msg == WM_SETTEXT) publishWindow(window);
    return TRUE;
  }
  // The text is copied under the lock, so measuring or copying it out needs no lock. The length
  // leaves out the terminator, so a caller needs a buffer one byte larger.
  std::string text;
  {
    Lock g(userLock());
    Window* w = find(window);
    if (!w) return 0;
    text = w->text;
  }
  if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
  return copyText(text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
}
}  // namespace vistrel::win32::user

// ---- geometry ----------------------------------------------------------------

BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  RECT r;
  // The caller's rectangle is written only on success.
  if (!vistrel::win32::windowScreenRect(window, r)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = r;
  return TRUE;
}

// For a child the position comes from walking up the parents, while the size comes straight from
// its own rect. The desktop is answered with the current screen size, since its entry holds none.
bool vistrel::win32::windowScreenRect(HWND window, RECT& out) {
  Lock g(userLock());
  Window* w = find(window);
  if (!w) return false;
  if (isDesktop(window)) {
    out = {0, 0, vistrel::desktop::desktop().width(), vistrel::desktop::desktop().height()};
    return true;
  }
  POINT o = windowOrigin(window);
  out = {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return true;
}

// The client rectangle starts at (0, 0) by definition, so the stored one, which is relative to the
// window's corner, is reduced to its size.
BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return FALSE;
  if (isDesktop(window)) {
    *rect = {0, 0, vistrel::desktop::desktop().width(), vistrel::desktop::desktop().height()};
    return TRUE;
  }
  *rect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  if (!point) return FALSE;
  Lock g(userLock());
  if (!find(window)) return FALSE;
  POINT o = clientOrigin(window);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  if (!point) return FALSE;
  Lock g(userLock());
  if (!find(window)) return FALSE;
  POINT o = clientOrigin(window);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  Lock g(userLock());
  if ((from && !find(from)) || (to && !find(to))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A null window stands for the screen. Both client origins are taken in screen coordinates, so
  // their difference is the shift: from a client area at (104, 74) to the screen, each point moves
  // by (104, 74).
  POINT a = from ? clientOrigin(from) : POINT{0, 0};
  POINT b = to ? clientOrigin(to) : POINT{0, 0};
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // The result holds the shift, with x in the low word and y in the high word, so two windows with
  // the same origin give 0. The cleared error is what tells that apart from a failure.
  SetLastError(0);
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// Grows a client rectangle by the frame, the reverse of computeClient. With insets of 4, 24, 4 and
// 4, {0, 0, 300, 200} becomes {-4, -24, 304, 204}. The menu argument has no effect on the result.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT in = frameInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// ---- placement ---------------------------------------------------------------

namespace {

// Applies a new position and size; returns which of them changed.
void applyPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  // SetWindowPos and ShowWindow both end up here. The changes are made under the lock and recorded
  // in these flags; drawing, publishing, messages and activation follow once the lock is released.
  bool moved = false, sized = false, zChanged = false, shown = false, hidden = false;
  bool top = false;
  RECT client{}, wr{};
  WINDOWPOS pos{window, after, x, y, cx, cy, flags};
  {
    Lock g(userLock());
    Window* w = find(window);
    if (!w) return;
    // The parts the caller left out are filled in with the current values. WM_WINDOWPOSCHANGING
    // then shows real numbers, and the code below can use `pos` without testing the flags again.
    if (flags & SWP_NOMOVE) {
      pos.x = w->rect.left;
      pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = w->rect.right - w->rect.left;
      pos.cy = w->rect.bottom - w->rect.top;
    }
  }
  // The procedure may change the position, the size and the insert-after window in `pos`, and
  // those values are what is applied below. The lock must not be held here.
  if (!(flags & SWP_NOSENDCHANGING)) callWindow(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // A top-level window that is shown and activated is active (and has its
  // focus) before it is visible: a key typed the moment it shows goes to it.
  if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE)) {
    bool activateFirst;
    {
      Lock g(userLock());
      Window* w = find(window);
      // Covers only a top-level window that is hidden and not minimised. A minimised one is not
      // activated by being shown.
      activateFirst = w && !w->parent && !(w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE);
    }
    if (activateFirst) SetActiveWindow(window);
  }
  std::shared_ptr<vistrel::desktop::Surface> surface;
  {
    Lock g(userLock());
    // The window is looked up afresh, because the messages and the activation above may have
    // destroyed it.
    Window* w = find(window);
    if (!w) return;
    top = !w->parent;
    pos.cx = std::max(pos.cx, 0);
    pos.cy = std::max(pos.cy, 0);
    RECT nr{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    moved = nr.left != w->rect.left || nr.top != w->rect.top;
    sized = (nr.right - nr.left) != (w->rect.right - w->rect.left) ||
            (nr.bottom - nr.top) != (w->rect.bottom - w->rect.top);
    bool redraw = !(flags & SWP_NOREDRAW);
    // The parent's area is invalidated before the rect is replaced, while the window still holds
    // its old place, which is about to be uncovered.
    if ((moved || sized) && w->parent && (w->style & WS_VISIBLE) && redraw) invalidateParentArea(*w);
    w->rect = nr;
    // The client area is relative to the window's corner, so a plain move leaves it as it is.
    if (sized || (flags & SWP_FRAMECHANGED)) computeClient(*w);
    if (!(flags & SWP_NOZORDER)) {
      auto& sib = siblingsOf(*w);
      auto before = std::find(sib.begin(), sib.end(), window) - sib.begin();
      DWORD ex = w->exStyle;
      linkIntoZOrder(*w, pos.hwndInsertAfter);
      // The index alone would miss a change of band: a window already at the front that becomes
      // topmost keeps index 0 but gains WS_EX_TOPMOST. Such a change counts as well.
      zChanged = before != (std::find(sib.begin(), sib.end(), window) - sib.begin()) || ex != w->exStyle;
    }
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      notePaintable(*w);
      shown = true;
    }
    if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      if (w->parent) invalidateParentArea(*w);
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
    // A child is redrawn when it moves, while a top-level window that only moves keeps its surface
    // as it is.
    if (sized || shown || (w->parent && moved) || (flags & SWP_FRAMECHANGED)) {
      w->frameDirty = true;
      invalidateLocked(*w, nullptr, true, true);
    }
    if (w->parent && zChanged && (w->style & WS_VISIBLE)) invalidateLocked(*w, nullptr, true, true);
    // The shared pointer keeps the surface alive, so it can be resized after the lock is released
    // even if the window goes away meanwhile.
    if (top && sized) surface = w->surface;
    client = w->client;
    wr = w->rect;
  }
  // A window left where and as it was needs nothing drawn, retargeted or
  // told to other processes.
  if (!moved && !sized && !zChanged && !shown && !hidden && !(flags & SWP_FRAMECHANGED)) return;
  if (surface) surface->resize(pos.cx, pos.cy);
  if (top) {
    HWND root = window;
    retargetWindowDCs(root);
    markTopDirty(root);
  } else {
    retargetWindowDCs(rootOf(window));
  }
  if (top && (shown || hidden || moved || sized)) publishWindow(window);
  // The flags report what really happened. A call that passes the same size without SWP_NOSIZE
  // reaches the procedure with SWP_NOSIZE set.
  pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  if (moved || sized || zChanged || shown || hidden)
    callWindow(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // If the window was activated before it was shown, it is normally active already and this does
  // nothing.
  if (shown && !(flags & SWP_NOACTIVATE) && top && GetActiveWindow() != window) SetActiveWindow(window);
  if (hidden && top && GetActiveWindow() == window) SetActiveWindow(nullptr);
  (void)client;
  (void)wr;
}

// Whether a ShowWindow leaves the window as it stands, so that the call does
// nothing at all (no message, no drawing, nothing for other processes):
// hiding a hidden window, showing a shown one, minimising a minimised one,
// and restoring a shown window that is not minimised when it would not
// be activated by it (a child, or the active window already).
bool showChangesNothing(HWND window, int command, bool visible, bool top, bool minimized) {
  // A visible minimised window counts as shown for SW_SHOW and SW_SHOWNA, which matches
  // ShowWindow: those two commands do not restore it. Commands not listed always go ahead.
  switch (command) {
    case SW_HIDE:
      return !visible;
    case SW_SHOW:
    case SW_SHOWNA:
      return visible;
    case SW_SHOWNOACTIVATE:
      return visible && !minimized;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      return visible && minimized;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      return visible && !minimized && (!top || GetActiveWindow() == window);
    default:
      return false;
  }
}

}  // namespace

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (isForeignHandle(window)) {
    // Asked of the window's process: the place in 16-bit parts, the flags
    // above a 48-bit insert-after handle.
    auto fits = [](int v) { return v >= INT16_MIN && v <= INT16_MAX; };
    const auto after = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(insertAfter));
    // Values that would not survive the packing are refused rather than cut: an x of 40000 is
    // beyond 16 bits with a sign. The handle is tested by extending its low 48 bits again, which
    // lets small negative values such as HWND_TOPMOST (-1) through.
    if (!fits(x) || !fits(y) || !fits(cx) || !fits(cy) || flags > 0xFFFF ||
        after != (static_cast<std::int64_t>(static_cast<std::uint64_t>(after) << 16) >> 16)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The cast to 16 bits without a sign keeps a negative value from spilling into its neighbours.
    // Position (10, -1) with size 300 by 200 packs into 0x00C8012CFFFF000A.
    const auto part = [](int v, int i) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)) << (16 * i); };
    const std::uint64_t place = part(x, 0) | part(y, 1) | part(cx, 2) | part(cy, 3);
    const std::uint64_t packed = (static_cast<std::uint64_t>(flags) << 48) | (static_cast<std::uint64_t>(after) & 0xFFFFFFFFFFFFull);
    LRESULT done = 0;
    if (!bus::send(window, kBusSetWindowPos, static_cast<WPARAM>(packed), static_cast<LPARAM>(place), &done, 5000))
      return FALSE;
    return done ? TRUE : FALSE;
  }
  {
    Lock g(userLock());
    if (!lockedWindow(window)) return FALSE;
    // Apart from the special values, insert-after must be a window of this process. It need not be
    // a sibling; linkIntoZOrder puts the window at the front of its band if it is not.
    if (insertAfter && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST && insertAfter != HWND_BOTTOM &&
        !find(insertAfter)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  applyPos(window, insertAfter, x, y, cx, cy, flags);
  if ((flags & SWP_SHOWWINDOW) || (flags & SWP_HIDEWINDOW)) {
    // Show changes by SetWindowPos send no WM_SHOWWINDOW, as on Windows.
  }
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // The null insert-after window has no effect because SWP_NOZORDER is set.
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window) {
  if (isForeignHandle(window)) {
    LRESULT done = 0;
    return bus::send(window, kBusBringToTop, 0, 0, &done, 5000) && done ? TRUE : FALSE;
  }
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL ShowWindow(HWND window, int command) {
  if (isForeignHandle(window)) {
    // Shown by the window's own process; the answer is whether it was visible.
    LRESULT wasVisible = 0;
    if (!bus::send(window, kBusShowWindow, static_cast<WPARAM>(command), 0, &wasVisible, 5000)) return FALSE;
    return wasVisible ? TRUE : FALSE;
  }
  bool wasVisible, top, minimized;
  {
    Lock g(userLock());
    Window* w = find(window);
    if (!w || isDesktop(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasVisible = (w->style & WS_VISIBLE) != 0;
    top = !w->parent;
    minimized = (w->style & WS_MINIMIZE) != 0;
  }
  // The state was read under the lock, which is released before this call and the messages that
  // follow.
  if (showChangesNothing(window, command, wasVisible, top, minimized)) return wasVisible ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE:
      if (wasVisible) {
        // WM_SHOWWINDOW goes out before the change, so the procedure still finds the window
        // visible.
        SendMessageA(window, WM_SHOWWINDOW, FALSE, 0);
        applyPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (!wasVisible) SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
      if (!minimized) {
        Lock g(userLock());
        if (Window* w = find(window)) {
          // Minimising changes only the style bits; the window's rect stays as it was. Restoring
          // therefore needs no saved position, and GetWindowPlacement can report the normal place
          // at any time.
          w->style |= WS_MINIMIZE;
          w->style &= ~WS_MAXIMIZE;
        }
      }
      applyPos(window, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (!minimized) SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
      // For a window that was already visible, applyPos finds no difference and returns early, so
      // the redraw has to be asked for here.
      markTopDirty(window);
      if (GetActiveWindow() == window) SetActiveWindow(nullptr);
      if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
        // Windows activates the next window; the minimised one keeps nothing.
      }
      break;
    }
    default: {
      // A child window is never activated by this branch, nor does it happen for the two commands
      // that show without activating.
      bool activate = top && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
      if (!wasVisible) SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
      RECT client{};
      bool restored = false, stillMinimized = false;
      {
        Lock g(userLock());
        if (Window* w = find(window)) {
          // SW_SHOW and SW_SHOWNA make a window visible but leave it minimised; the other commands
          // that come here restore it. SW_SHOWNOACTIVATE restores it too, but without activating
          // it.
          if ((w->style & WS_MINIMIZE) && command != SW_SHOW && command != SW_SHOWNA) {
            w->style &= ~WS_MINIMIZE;
            restored = true;
          }
          stillMinimized = (w->style & WS_MINIMIZE) != 0;
          client = w->client;
        }
      }
      applyPos(window, nullptr, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                   (activate && !stillMinimized ? 0 : SWP_NOACTIVATE));
      // The rect did not change while the window was minimised, so applyPos sees no new size. The
      // procedure learns of the restored client size from this message.
      if (restored) {
        SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(client.right - client.left, client.bottom - client.top));
        markTopDirty(window);
      }
      if (activate && IsWindow(window)) {
        // The messages above may have minimised or destroyed the window, so its state is read
        // again before it is activated.
        bool mini;
        {
          Lock g(userLock());
          Window* w = find(window);
          mini = w && (w->style & WS_MINIMIZE);
        }
        if (!mini) SetActiveWindow(window);
      }
      break;
    }
  }
  // Other processes see the minimised state in the window's record.
  if (top && IsWindow(window)) publishWindow(window);
  return wasVisible ? TRUE : FALSE;
}

BOOL ShowWindowAsync(HWND window, int command) { return ShowWindow(window, command); }
// The comma drops ShowWindow's answer, which is the earlier visibility, so TRUE is returned even
// for an unknown window.
BOOL CloseWindow(HWND window) { return ShowWindow(window, SW_MINIMIZE), TRUE; }
BOOL OpenIcon(HWND window) { return ShowWindow(window, SW_RESTORE), TRUE; }

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  if (!placement) return FALSE;
  if (isForeignHandle(window)) {
    // Another process's window: its show state as the bus lists it.
    bus::WindowRecord r;
    if (!foreignRecord(window, r)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    *placement = WINDOWPLACEMENT{};
    placement->length = sizeof(WINDOWPLACEMENT);
    // The bus record supplies only the show state here; the normal position stays zero from the
    // reset above.
    placement->showCmd = r.minimized ? SW_SHOWMINIMIZED : r.visible ? SW_SHOWNORMAL : SW_HIDE;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    return TRUE;
  }
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return FALSE;
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  // The order of the tests matters: a window that is both minimised and hidden is reported as
  // minimised, and a hidden maximised one as hidden.
  placement->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                       : !(w->style & WS_VISIBLE) ? SW_HIDE
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                  : SW_SHOWNORMAL;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  placement->rcNormalPosition = w->rect;
  return TRUE;
}

// ---- relations ---------------------------------------------------------------

HWND GetParent(HWND window) {
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return nullptr;
  if (w->parent) return w->parent;
  // An owner is reported as the parent only for a WS_POPUP window. For other owned windows this
  // gives null, and GetWindow with GW_OWNER finds the owner.
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND window, HWND parent) {
  HWND old;
  {
    Lock g(userLock());
    Window* w = find(window);
    // A window cannot go under itself or one of its own descendants. Such a loop would make the
    // walks up the parent links endless.
    if (!w || isDesktop(window) || (parent && !find(parent)) || (parent && isDescendant(window, parent))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (parent && isDesktop(parent)) parent = nullptr;
    // A top-level window reports the desktop as its old parent, so null is left to mean failure.
    old = w->parent ? w->parent : state().desktopWindow;
    if (w->style & WS_VISIBLE && w->parent) invalidateParentArea(*w);
    // The window must leave its old list while `parent` still points there. linkIntoZOrder removes
    // it only from the new list, so otherwise it would stay on both.
    auto& sib = siblingsOf(*w);
    sib.erase(std::remove(sib.begin(), sib.end(), window), sib.end());
    w->parent = parent;
    if (!parent) {
      w->owner = nullptr;
      // A former child has no surface of its own and needs one as a top-level window. One left
      // from an earlier time at top level is used again.
      if (!w->surface)
        w->surface = std::make_shared<vistrel::desktop::Surface>(w->rect.right - w->rect.left,
                                                                 w->rect.bottom - w->rect.top);
    }
    linkIntoZOrder(*w, HWND_TOP);
    invalidateLocked(*w, nullptr, true, true);
  }
  retargetWindowDCs(rootOf(window));
  return old;
}

HWND GetAncestor(HWND window, UINT flags) {
  Lock g(userLock());
  Window* w = find(window);
  if (!w || isDesktop(window)) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : state().desktopWindow;
    case GA_ROOT: return rootOf(window);
    // Climbs from the root through the owners, so a dialog owned by another dialog leads to the
    // main window at the end of the chain.
    case GA_ROOTOWNER: {
      HWND r = rootOf(window);
      for (Window* o = find(r); o && o->owner; o = find(o->owner)) r = o->owner;
      return r;
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND window, UINT command) {
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return nullptr;
  // The desktop's own list of children is not used: its children are the top-level windows. That
  // is also why GW_CHILD is handled before the desktop is turned away below.
  if (command == GW_CHILD) {
    auto& list = isDesktop(window) ? state().topLevels : w->children;
    return list.empty() ? nullptr : list.front();
  }
  if (command == GW_OWNER) return w->owner;
  if (isDesktop(window)) return nullptr;
  // The front of the list is the top of the z-order, so GW_HWNDNEXT gives the window just below
  // and GW_HWNDPREV the one just above.
  auto& sib = siblingsOf(*w);
  auto it = std::find(sib.begin(), sib.end(), window);
  if (it == sib.end()) return nullptr;
  switch (command) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return it + 1 == sib.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetNextWindow(HWND window, UINT command) { return GetWindow(window, command); }

HWND GetTopWindow(HWND window) {
  Lock g(userLock());
  if (!window || isDesktop(window)) {
    auto& t = state().topLevels;
    return t.empty() ? nullptr : t.front();
  }
  Window* w = find(window);
  if (!w) return nullptr;
  return w->children.empty() ? nullptr : w->children.front();
}

HWND GetDesktopWindow() { return state().desktopWindow; }

HWND GetDlgItem(HWND dialog, int id) {
  Lock g(userLock());
  Window* w = findOrFail(dialog);
  if (!w) return nullptr;
  // Looks at direct children only, from the top of the z-order down. If two share an id, the upper
  // one is returned.
  for (HWND c : w->children) {
    Window* cw = find(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return 0;
  return static_cast<int>(w->id);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

// ---- lookup ------------------------------------------------------------------

namespace {
// A null class or title matches anything. The class compares without regard to case, but the title
// must match exactly. A class given as an atom passes here, so the caller has to check it.
bool matches(const std::string& cls, const std::string& title, LPCSTR className, LPCSTR windowName) {
  if (className && !IS_INTRESOURCE(className) && strcasecmp(cls.c_str(), className) != 0) return false;
  if (windowName && title != windowName) return false;
  return true;
}
}  // namespace

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  std::shared_ptr<WindowClass> atomClass;
  bool topLevel = !parent || isDesktop(parent);
  std::vector<HWND> local;
  {
    Lock g(userLock());
    if (className && IS_INTRESOURCE(className)) {
      // An atom is resolved once to its class, and windows are then compared by class object. An
      // unknown atom cannot match any window here, so the search ends.
      atomClass = findClass(className);
      if (!atomClass) return nullptr;
    }
    if (topLevel) {
      local = state().topLevels;
    } else {
      Window* p = findOrFail(parent);
      if (!p) return nullptr;
      local = p->children;
    }
    // With no childAfter the search starts at once. Otherwise windows are skipped up to and
    // including childAfter, which lets a caller step through the matches by passing in the last
    // one found.
    bool passed = childAfter == nullptr;
    for (HWND h : local) {
      if (!passed) {
        passed = h == childAfter;
        continue;
      }
      Window* w = find(h);
      if (!w) continue;
      if (atomClass ? w->cls != atomClass : !matches(w->cls->name, w->text, className, windowName)) continue;
      if (atomClass && windowName && w->text != windowName) continue;
      return h;
    }
    if (!passed) {
      // childAfter was not among ours: it may be a foreign window.
      if (!topLevel || !isForeignHandle(childAfter)) return nullptr;
    }
    // Windows of other processes are searched only among top-level windows, and not by atom, since
    // atoms are numbered by each process's own state.
    if (!topLevel || atomClass) return nullptr;
    // When childAfter was a window of this process, the local list is finished and the foreign one
    // must be read from its start. A foreign childAfter is kept, so the loop below resumes after
    // it.
    if (passed && childAfter && !isForeignHandle(childAfter)) childAfter = nullptr;
  }
  bool passed = childAfter == nullptr;
  for (auto& r : bus::list()) {
    if (!r.topLevel) continue;
    HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(r.hwnd));
    if (!passed) {
      passed = h == childAfter;
      continue;
    }
    if (matches(r.className, r.title, className, windowName)) return h;
  }
  return nullptr;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return FindWindowExA(nullptr, nullptr, className, windowName); }

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    Lock g(userLock());
    list = state().topLevels;
  }
  for (auto& r : bus::list())
    if (r.topLevel) list.push_back(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(r.hwnd)));
  // The callback works through a copied list and runs without the lock, so it may create or
  // destroy windows. Local windows destroyed since the copy was made are skipped.
  for (HWND h : list) {
    if (!isForeignHandle(h)) {
      Lock g(userLock());
      if (!find(h)) continue;
    }
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // With no parent, or with the desktop, the top-level windows are listed instead, including those
  // of other processes.
  if (!parent || isDesktop(parent)) return EnumWindows(proc, lParam);
  std::vector<HWND> list;
  {
    Lock g(userLock());
    Window* p = find(parent);
    if (!p) return FALSE;
    collectDescendants(*p, list);
  }
  for (HWND h : list) {
    {
      Lock g(userLock());
      if (!find(h)) continue;
    }
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    Lock g(userLock());
    for (HWND h : state().topLevels) {
      Window* w = find(h);
      if (w && w->threadId == threadId) list.push_back(h);
    }
  }
  // The bus is asked only if the thread has no top-level windows in this process.
  if (list.empty()) {
    for (auto& r : bus::list())
      if (r.topLevel && r.threadId == threadId)
        list.push_back(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(r.hwnd)));
  }
  // A thread without windows gives FALSE, as does a callback that stops the listing.
  bool any = !list.empty();
  for (HWND h : list)
    if (!proc(h, lParam)) return FALSE;
  return any ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  if (isForeignHandle(window)) {
    if (bus::WindowRecord r; foreignRecord(window, r)) {
      if (processId) *processId = static_cast<DWORD>(r.pid);
      return r.threadId;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return w->threadId;
}

namespace {
bool inList(const std::vector<HWND>& list, HWND h) { return std::find(list.begin(), list.end(), h) != list.end(); }

// Goes down one level at a time, taking the first child in z-order that is visible, not skipped
// and under the point. A skipped child hides its whole subtree. The lock must be held by the
// caller.
HWND deepestAt(HWND h, POINT screen, const std::vector<HWND>& skip) {
  for (;;) {
    Window* w = find(h);
    if (!w) return h;
    POINT o = clientOrigin(h);
    HWND next = nullptr;
    for (HWND c : w->children) {
      Window* cw = find(c);
      if (!cw || !(cw->style & WS_VISIBLE) || inList(skip, c)) continue;
      RECT r = cw->rect;
      LONG x = screen.x - o.x, y = screen.y - o.y;
      // The right and bottom edges lie outside: a child at {10, 10, 60, 30} contains (59, 29) but
      // not (60, 30).
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        next = c;
        break;
      }
    }
    if (!next) return h;
    Window* nw = find(next);
    // A disabled child gives the point to its parent, even when another child lies beneath it.
    if (nw->style & WS_DISABLED) return h;
    h = next;
  }
}
}  // namespace

// Top-level rects are in screen coordinates, so the point is compared directly. The first window
// hit decides, and a point over no window gives null, not the desktop.
HWND vistrel::win32::user::windowAtPoint(POINT point, const std::vector<HWND>& skip) {
  Lock g(userLock());
  for (HWND h : state().topLevels) {
    Window* w = find(h);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || inList(skip, h)) continue;
    if (point.x >= w->rect.left && point.x < w->rect.right && point.y >= w->rect.top && point.y < w->rect.bottom)
      return deepestAt(h, point, skip);
  }
  return nullptr;
}

// Each window found is asked WM_NCHITTEST; one that answers HTTRANSPARENT
// leaves the point to what lies beneath it (the windows below it among its
// siblings, then its parent). Only windows of the calling thread are asked:
// asking another thread's window would wait on that thread, so those are
// taken as they stand.
HWND WindowFromPoint(POINT point) {
  std::vector<HWND> passed;
  for (;;) {
    HWND h = windowAtPoint(point, passed);
    if (!h) return nullptr;
    DWORD thread = 0;
    {
      Lock g(userLock());
      Window* w = find(h);
      if (!w) return nullptr;
      thread = w->threadId;
    }
    if (thread != GetCurrentThreadId()) return h;
    if (SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) != HTTRANSPARENT) return h;
    // windowAtPoint does not return a window on this list, so each turn brings a new one and the
    // loop comes to an end.
    passed.push_back(h);
  }
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  Lock g(userLock());
  Window* p = find(parent);
  if (!p) return nullptr;
  LONG cw = p->client.right - p->client.left, ch = p->client.bottom - p->client.top;
  // The point is in the parent's client coordinates. The desktop is exempt because makeState gives
  // it no client area to test against.
  if (!isDesktop(parent) && (point.x < 0 || point.y < 0 || point.x >= cw || point.y >= ch)) return nullptr;
  const auto& list = isDesktop(parent) ? state().topLevels : p->children;
  for (HWND c : list) {
    Window* w = find(c);
    if (!w) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(w->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (w->exStyle & WS_EX_TRANSPARENT)) continue;
    if (point.x >= w->rect.left && point.x < w->rect.right && point.y >= w->rect.top && point.y < w->rect.bottom)
      return c;
  }
  // A point inside the client area but over no suitable child belongs to the parent. Unlike
  // deepestAt, this looks at direct children only.
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

bool vistrel::win32::isLocalWindow(HWND window) {
  Lock g(userLock());
  return find(window) && !isDesktop(window);
}

// Removes a thread's windows from the state without sending them any messages, unlike
// destroyThreadWindows, which goes through DestroyWindow.
void vistrel::win32::user::forgetThreadWindows(DWORD threadId) {
  std::vector<std::shared_ptr<vistrel::desktop::Surface>> surfaces;  // freed without the lock
  std::vector<HWND> withdrawn;
  {
    Lock g(userLock());
    auto& s = state();
    std::vector<HWND> gone;
    // The desktop must be left out: it has to stay in the table, and it has no class, so lowering
    // its class's count below would fail.
    for (auto& [k, w] : s.windows)
      if (w->threadId == threadId && !isDesktop(w->hwnd)) gone.push_back(w->hwnd);
    // With them go their descendants of other threads.
    for (size_t i = 0; i < gone.size(); ++i)
      if (Window* w = find(gone[i])) collectDescendants(*w, gone);
    for (HWND h : gone) {
      auto found = s.windows.find(key(h));
      // A child may be listed twice, once for its thread and once as a descendant. The second time
      // it is no longer in the table and is skipped.
      if (found == s.windows.end()) continue;
      auto w = found->second;
      if (w->parent) {
        if (Window* p = find(w->parent)) {
          if (w->style & WS_VISIBLE) invalidateParentArea(*w);
          p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
        }
      } else {
        s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), h), s.topLevels.end());
        withdrawn.push_back(h);
      }
      // The state must not keep a handle to a window that no longer exists, so the focus, active
      // window and capture are cleared where they name it.
      if (s.focus == h) s.focus = nullptr;
      if (s.active == h) s.active = nullptr;
      if (s.capture == h) s.capture = nullptr;
      w->cls->windows--;
      if (w->surface) surfaces.push_back(std::move(w->surface));
      s.windows.erase(found);
      forgetWindowMessages(h);
    }
  }
  for (HWND h : withdrawn) withdrawWindow(h);
  if (!withdrawn.empty()) markTopDirty(nullptr);
  surfaces.clear();
}

void vistrel::win32::destroyThreadWindows() {
  std::vector<HWND> mine;
  {
    Lock g(userLock());
    // Only top-level windows are collected, as DestroyWindow takes their descendants along. The
    // list is copied because each destruction changes it. A window already destroyed as an owned
    // one just makes DestroyWindow return FALSE.
    for (HWND h : state().topLevels) {
      Window* w = find(h);
      if (w && w->threadId == GetCurrentThreadId()) mine.push_back(h);
    }
  }
  for (HWND h : mine) DestroyWindow(h);
  // The queue is emptied after the windows are gone, because their procedures may still post
  // messages or set timers while being destroyed. With the timers cleared, UINT64_MAX as the next
  // due time means that none is waiting.
  auto q = myQueue();
  Lock g(userLock());
  q->posted.clear();
  q->postedCount = 0;
  q->quit = false;
  q->quitFlag = false;
  q->timers.clear();
  q->nextTimerNs = UINT64_MAX;
}
