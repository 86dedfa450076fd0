// Painting: update regions, WM_PAINT's paint context, window DCs over the
// top-level windows' surfaces, the frame, system colours, and the windows'
// place in the desktop's scene.
#include <algorithm>
#include <mutex>

#include "gdi_target.h"
#include "user_core.h"
#include "user_internal.h"

namespace vistrel::win32::user {

namespace {

// Keeps how a window DC was made, so that retargetWindowDCs can compute its target again with the
// same arguments. makeWindowDC adds the record and ReleaseDC removes it.
struct DcInfo {
  HWND hwnd = nullptr;
  bool client = true;
  bool paint = false;  // BeginPaint's: clipped to the update rectangle
  RECT paintRect{};    // client coordinates
};
// Keyed by the HDC's value and touched only under userLock(). The map is allocated once and never
// deleted, so it stays usable while other statics are being destroyed at exit.
std::unordered_map<std::uintptr_t, DcInfo>& dcs() {
  static auto* m = new std::unordered_map<std::uintptr_t, DcInfo>;
  return *m;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Every empty result is turned into all zeros, so callers never see an inverted rectangle when the
// inputs don't meet.
RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (empty(r)) r = {0, 0, 0, 0};
  return r;
}
RECT offset(RECT r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Removes `cut` from every rectangle of the list.
void subtract(std::vector<RECT>& rects, const RECT& cut) {
  std::vector<RECT> out;
  for (const RECT& r : rects) {
    // What is left of r is cut into at most four pieces that don't overlap: full-width strips
    // above and below the hole, then left and right pieces of the hole's height. Cutting {2,3,5,6}
    // from {0,0,10,10} leaves {0,0,10,3}, {0,6,10,10}, {0,3,2,6} and {5,3,10,6}.
    RECT i = intersect(r, cut);
    if (empty(i)) {
      out.push_back(r);
      continue;
    }
    if (i.top > r.top) out.push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
    if (i.left > r.left) out.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
  }
  rects.swap(out);
}

// The draw target of a window (userLock() held). `paintClip` (client
// coordinates) narrows the clip further.
bool computeTarget(HWND h, bool client, const RECT* paintClip, DrawTarget& out, bool clipChildren = true) {
  Window* w = find(h);
  if (!w || isDesktop(h)) return false;
  // A child draws into the surface of its root window, so without a surface there the whole tree
  // has no target. Every rectangle below is therefore moved from screen coordinates to the root's
  // by subtracting topO.
  HWND top = rootOf(h);
  Window* t = find(top);
  if (!t || !t->surface) return false;
  POINT topO = windowOrigin(top);
  POINT wo = windowOrigin(h);
  POINT co = clientOrigin(h);
  POINT o = client ? co : wo;
  out.pixels = t->surface->view();
  out.surface = t->surface;
  out.originX = o.x - topO.x;
  out.originY = o.y - topO.y;
  RECT vis = client ? RECT{co.x, co.y, co.x + (w->client.right - w->client.left), co.y + (w->client.bottom - w->client.top)}
                    : RECT{wo.x, wo.y, wo.x + (w->rect.right - w->rect.left), wo.y + (w->rect.bottom - w->rect.top)};
  vis = offset(vis, -topO.x, -topO.y);
  // Each step up clips to the parent's client area, and a hidden window on the way empties the
  // result. The loop ends at the window without a parent, so a top-level window's own WS_VISIBLE
  // is not tested here.
  for (Window* a = w; a && a->parent; a = find(a->parent)) {
    if (!(a->style & WS_VISIBLE)) vis = {0, 0, 0, 0};
    Window* p = find(a->parent);
    if (!p) break;
    POINT po = clientOrigin(p->hwnd);
    RECT pc{po.x, po.y, po.x + (p->client.right - p->client.left), po.y + (p->client.bottom - p->client.top)};
    vis = intersect(vis, offset(pc, -topO.x, -topO.y));
  }
  vis = intersect(vis, RECT{0, 0, out.pixels.width, out.pixels.height});
  // The paint clip is in client coordinates, so it is moved by the client origin even when the
  // target covers the whole window.
  if (paintClip) vis = intersect(vis, offset(*paintClip, co.x - topO.x, co.y - topO.y));
  std::vector<RECT> rects;
  if (!empty(vis)) rects.push_back(vis);
  if (clipChildren && (w->style & WS_CLIPCHILDREN)) {
    for (HWND c : w->children) {
      Window* cw = find(c);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      // A child's rect is relative to its parent's client area, hence co and not wo.
      subtract(rects, offset(cw->rect, co.x - topO.x, co.y - topO.y));
    }
  }
  // The order of the parent's children decides who covers whom: visible siblings listed before
  // this window are cut out, and the loop stops at the window itself, so later ones take nothing
  // away.
  if (w->parent && (w->style & WS_CLIPSIBLINGS)) {
    Window* p = find(w->parent);
    POINT po = clientOrigin(w->parent);
    for (HWND s : p->children) {
      if (s == h) break;
      Window* sw = find(s);
      if (!sw || !(sw->style & WS_VISIBLE)) continue;
      subtract(rects, offset(sw->rect, po.x - topO.x, po.y - topO.y));
    }
  }
  // An empty list would mean "everything": a window with nothing visible
  // gets one empty rectangle.
  if (rects.empty()) rects.push_back({0, 0, 0, 0});
  out.clip = std::move(rects);
  // Captures only the root's handle, not a Window pointer, so the callback holds nothing that dies
  // with the window.
  out.onChange = [top] { markTopDirty(top); };
  return true;
}

// Works out the target under the lock, lets go of it for makeDC, then takes it again to record the
// DC. A null paintClip leaves DcInfo::paint false, which later tells retargetWindowDCs to apply no
// update clip.
HDC makeWindowDC(HWND h, bool client, const RECT* paintClip) {
  DrawTarget t;
  {
    Lock g(userLock());
    if (!computeTarget(h, client, paintClip, t)) return nullptr;
  }
  HDC dc = makeDC(t, h);
  if (!dc) return nullptr;
  Lock g(userLock());
  DcInfo info;
  info.hwnd = h;
  info.client = client;
  if (paintClip) {
    info.paint = true;
    info.paintRect = *paintClip;
  }
  dcs()[reinterpret_cast<std::uintptr_t>(dc)] = info;
  return dc;
}

// The position in the table is the COLOR_* index, from 0 (scroll bar) to 24 (tooltip background).
// Inserting or reordering an entry would shift the colours of all those after it.
const COLORREF kSysColors[] = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3-D dark shadow
    RGB(212, 208, 200),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
};
constexpr int kSysColorCount = static_cast<int>(sizeof(kSysColors) / sizeof(kSysColors[0]));

}  // namespace

// Brushes are made on first use and then shared: every caller gets the same handle, so none may
// delete it. A failed creation leaves the slot null and the next call tries again.
HBRUSH sysBrush(int index) {
  static std::mutex m;
  static HBRUSH brushes[kSysColorCount] = {};
  if (index < 0 || index >= kSysColorCount) return nullptr;
  std::lock_guard<std::mutex> g(m);
  if (!brushes[index]) brushes[index] = CreateSolidBrush(kSysColors[index]);
  return brushes[index];
}

// The handle is ignored: any change invalidates the desktop as a whole.
void markTopDirty(HWND) { vistrel::desktop::desktop().invalidate(); }

// Tells the queue of the window's thread that a search for windows to paint is worthwhile. A
// thread without a queue is skipped.
void notePaintable(const Window& w) {
  auto& qs = state().queues;
  auto it = qs.find(w.threadId);
  if (it != qs.end()) it->second->paintSearch = true;
}

// Call with userLock() held. The rectangle is in client coordinates and is cut to the client area;
// null means all of it.
void invalidateLocked(Window& w, const RECT* clientRect, bool erase, bool children) {
  RECT cr{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
  RECT r = clientRect ? intersect(*clientRect, cr) : cr;
  if (!empty(r)) {
    // The update region is a single bounding rectangle. Adding {50,50,60,60} to {0,0,10,10} gives
    // {0,0,60,60}, so the area between them is repainted too.
    if (w.hasUpdate)
      w.update = {std::min(w.update.left, r.left), std::min(w.update.top, r.top), std::max(w.update.right, r.right),
                  std::max(w.update.bottom, r.bottom)};
    else
      w.update = r;
    w.hasUpdate = true;
    // A request to erase sticks: a later call with erase false doesn't take it back before the
    // window is painted or validated.
    if (erase) w.erase = true;
    // A hidden window's update waits for the window to show, or for a
    // visible window of its own below a hidden parent: the search looks.
    notePaintable(w);
    auto& qs = state().queues;
    auto it = qs.find(w.threadId);
    if (it != qs.end() && (w.style & WS_VISIBLE)) {
      it->second->paintPending = true;
      it->second->bump();
      it->second->wake();
    }
  } else if (!clientRect) {
    // A window without a client area still gets its frame drawn.
    if (!empty(RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top})) w.frameDirty = true;
  }
  // The children are included when the caller asks for them, or when this window lacks
  // WS_CLIPCHILDREN and so paints over them. The recursion makes the same test again with each
  // child's own style.
  if (empty(r) || !(children || !(w.style & WS_CLIPCHILDREN))) return;
  for (HWND c : w.children) {
    Window* cw = find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    RECT i = intersect(r, cw->rect);
    if (empty(i)) continue;
    // Moves the shared area into the child's client coordinates. With rect.left 20 and client.left
    // 2, x = 30 in the parent becomes 8 in the child.
    RECT in = offset(i, -cw->rect.left - cw->client.left, -cw->rect.top - cw->client.top);
    RECT ins = frameInsets(cw->style, cw->exStyle);
    if (ins.left || ins.top) cw->frameDirty = true;
    invalidateLocked(*cw, &in, erase, children);
  }
}

// Invalidates the part of the parent that this window covers, with erasing and with the other
// children there. The window's rect is already in the parent's client coordinates, so it is passed
// as it is.
void invalidateParentArea(Window& w) {
  Window* p = find(w.parent);
  if (!p) return;
  RECT r = w.rect;
  invalidateLocked(*p, &r, true, true);
}

// Points the DCs still open on this window tree at its current surface and clip. The targets are
// gathered under the lock and applied after it is released; a DC whose target can't be computed
// keeps its old one.
void retargetWindowDCs(HWND top) {
  std::vector<std::pair<HDC, DrawTarget>> todo;
  {
    Lock g(userLock());
    for (auto& [dc, info] : dcs()) {
      if (rootOf(info.hwnd) != top) continue;
      DrawTarget t;
      if (computeTarget(info.hwnd, info.client, info.paint ? &info.paintRect : nullptr, t))
        todo.emplace_back(reinterpret_cast<HDC>(dc), std::move(t));
    }
  }
  for (auto& [dc, t] : todo) retargetDC(dc, t);
}

// Copies what it needs under the lock and draws without it. frameDirty is cleared before drawing,
// so a mark set in the meantime survives for the next round.
void drawFrame(HWND h) {
  RECT ins, wr;
  std::string text;
  bool caption, active;
  {
    Lock g(userLock());
    Window* w = find(h);
    if (!w) return;
    w->frameDirty = false;
    ins = frameInsets(w->style, w->exStyle);
    wr = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    caption = (w->style & WS_CAPTION) == WS_CAPTION;
    active = state().active == h;
    text = w->text;
  }
  if (!ins.left && !ins.top && !ins.right && !ins.bottom) return;
  HDC dc = makeWindowDC(h, false, nullptr);
  if (!dc) return;
  int b = ins.left;
  // The top and bottom bands take the full width and the side bands only the height between them,
  // so no corner is filled twice. For a 100 by 80 window with insets 4, 23, 4, 4 the sides are
  // {0,23,4,76} and {96,23,100,76}, and the caption below is {4,4,96,23}.
  RECT bands[4] = {{0, 0, wr.right, ins.top},
                   {0, wr.bottom - ins.bottom, wr.right, wr.bottom},
                   {0, ins.top, ins.left, wr.bottom - ins.bottom},
                   {wr.right - ins.right, ins.top, wr.right, wr.bottom - ins.bottom}};
  for (auto& r : bands) FillRect(dc, &r, sysBrush(COLOR_3DFACE));
  // A border wider than one pixel gets the dark shadow as its outer line, a thin one the plain
  // window frame colour.
  FrameRect(dc, &wr, sysBrush(b > 1 ? COLOR_3DDKSHADOW : COLOR_WINDOWFRAME));
  if (caption) {
    RECT cap{b, b, wr.right - b, ins.top};
    FillRect(dc, &cap, sysBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT tr{cap.left + 4, cap.top, cap.right - 4, cap.bottom};
    DrawTextA(dc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (old) SelectObject(dc, old);
  }
  ReleaseDC(h, dc);
}

// May be called any number of times; the hooks are installed by the first call only.
void ensureDesktopHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& d = vistrel::desktop::desktop();
    d.setSceneProvider([](std::vector<vistrel::desktop::SceneItem>& items) {
      Lock g(userLock());
      auto& tl = state().topLevels;
      // Walks the list backwards, so the first top-level window is the last item handed to the
      // scene. Hidden and minimized windows and those without a surface are left out.
      for (auto it = tl.rbegin(); it != tl.rend(); ++it) {
        Window* w = find(*it);
        if (!w || !w->surface || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
        items.push_back({w->surface.get(), w->rect.left, w->rect.top, true});
      }
    });
    d.onModeChange([] {
      std::vector<HWND> tops;
      {
        Lock g(userLock());
        // The handles are copied so that the messages go out without the lock: a window procedure
        // may create or destroy windows, which would change the list during the loop.
        tops = state().topLevels;
      }
      auto& dd = vistrel::desktop::desktop();
      for (HWND h : tops)
        SendMessageA(h, WM_DISPLAYCHANGE, static_cast<WPARAM>(dd.bitsPerPixel()), MAKELPARAM(dd.width(), dd.height()));
    });
    installInput();
    ensureBus();
  });
}

}  // namespace vistrel::win32::user

using namespace vistrel::win32::user;
using vistrel::win32::destroyDC;
using vistrel::win32::isTargetDC;
using vistrel::win32::makeScreenDC;

// ---- for the rest of the platform -------------------------------------------------

bool vistrel::win32::windowDrawTarget(HWND window, bool clientArea, DrawTarget& out, bool clipChildren) {
  Lock g(userLock());
  return computeTarget(window, clientArea, nullptr, out, clipChildren);
}

// Returns the surface of the root above the given window, or null for the desktop or an unknown
// window. The pointer is borrowed; the window keeps ownership.
vistrel::desktop::Surface* vistrel::win32::topLevelSurface(HWND window) {
  Lock g(userLock());
  Window* t = find(rootOf(window));
  return t && !isDesktop(t->hwnd) ? t->surface.get() : nullptr;
}

void vistrel::win32::markDirty(HWND window) { markTopDirty(window); }

// ---- update regions -----------------------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  Lock g(userLock());
  // No window, or the desktop, means every top-level window in full, with frames and children; the
  // rectangle is ignored.
  if (!window || isDesktop(window)) {
    for (HWND h : state().topLevels)
      if (Window* w = find(h)) {
        w->frameDirty = true;
        invalidateLocked(*w, nullptr, erase, true);
      }
    return TRUE;
  }
  Window* w = findOrFail(window);
  if (!w) return FALSE;
  // With children false, child windows are still reached wherever a parent lacks WS_CLIPCHILDREN.
  invalidateLocked(*w, rect, erase, false);
  return TRUE;
}

// Only the region's bounding box is used, so an L-shaped region also invalidates its empty corner.
// An empty region succeeds and changes nothing.
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase) {
  if (!region) return InvalidateRect(window, nullptr, erase);
  RECT box;
  int kind = GetRgnBox(region, &box);
  if (kind == 0 || kind == GDI_ERROR) return FALSE;
  if (box.right <= box.left || box.bottom <= box.top) return TRUE;
  return InvalidateRect(window, &box, erase);
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return FALSE;
  // Null drops everything pending, including an internal paint request; validating a rectangle
  // leaves that request alone.
  if (!rect) {
    w->hasUpdate = false;
    w->erase = false;
    w->internalPaint = false;
    w->update = {0, 0, 0, 0};
    return TRUE;
  }
  if (!w->hasUpdate) return TRUE;
  RECT rest;
  // SubtractRect shrinks the update only if the cut spans its full width or height. From
  // {0,0,100,50}, cutting {0,0,40,50} leaves {40,0,100,50}, but cutting {0,0,40,20} leaves it
  // whole. It returns FALSE when nothing remains.
  if (!SubtractRect(&rest, &w->update, rect)) {
    w->hasUpdate = false;
    w->erase = false;
    w->update = {0, 0, 0, 0};
  } else {
    w->update = rest;
  }
  return TRUE;
}

BOOL ValidateRgn(HWND window, HRGN region) {
  if (!region) return ValidateRect(window, nullptr);
  RECT box;
  if (GetRgnBox(region, &box) == GDI_ERROR) return FALSE;
  return ValidateRect(window, &box);
}

// Only looks: the update stays pending until BeginPaint or a validation removes it.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  Lock g(userLock());
  Window* w = findOrFail(window);
  if (!w) return FALSE;
  if (rect) *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  return w->hasUpdate ? TRUE : FALSE;
}

// Collects the visible tree under the lock, then sends WM_PAINT without it. A hidden window ends
// the descent, so nothing below it is painted.
BOOL UpdateWindow(HWND window) {
  std::vector<HWND> order;
  {
    Lock g(userLock());
    Window* w = findOrFail(window);
    if (!w) return FALSE;
    std::vector<HWND> stack{window};
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      Window* x = find(h);
      if (!x || !(x->style & WS_VISIBLE)) continue;
      order.push_back(h);
      // Pushed in reverse so that they come off the stack in list order, each parent before its
      // children. If A has children B and C, and B has D, the order is A, B, D, C.
      for (auto it = x->children.rbegin(); it != x->children.rend(); ++it) stack.push_back(*it);
    }
  }
  for (HWND h : order) {
    bool needs;
    {
      Lock g(userLock());
      Window* x = find(h);
      // Checked again just before sending, because an earlier window's WM_PAINT may have destroyed
      // this one or validated it.
      needs = x && (x->hasUpdate || x->internalPaint);
    }
    if (needs) SendMessageA(h, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
  RECT box;
  const RECT* r = rect;
  // The region counts only when no rectangle is given, and then as its bounding box.
  if (!r && region && GetRgnBox(region, &box) != GDI_ERROR) r = &box;
  std::vector<HWND> targets;
  {
    Lock g(userLock());
    if (!window || isDesktop(window)) {
      targets = state().topLevels;
      // The coordinates belong to no single top-level window, so each is redrawn in full.
      r = nullptr;
    } else {
      if (!find(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      targets.push_back(window);
    }
    for (HWND h : targets) {
      Window* w = find(h);
      if (!w) continue;
      if (flags & RDW_FRAME) w->frameDirty = true;
      if (flags & RDW_INVALIDATE) invalidateLocked(*w, r, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0);
      // Asks for a WM_PAINT even with no update rectangle, so the queue has to be flagged and
      // woken here, not just in invalidateLocked.
      if (flags & RDW_INTERNALPAINT) {
        w->internalPaint = true;
        notePaintable(*w);
        auto& qs = state().queues;
        auto it = qs.find(w->threadId);
        if (it != qs.end()) {
          it->second->paintPending = true;
          it->second->bump();
          it->second->wake();
        }
      }
    }
  }
  if (flags & RDW_VALIDATE)
    for (HWND h : targets) ValidateRect(h, r);
  // Runs after the lock is released, since UpdateWindow sends messages. Either flag leads to a
  // full WM_PAINT for windows that need one.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    for (HWND h : targets) UpdateWindow(h);
  return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (!paint) return nullptr;
  RECT update{0, 0, 0, 0};
  bool erase = false, frame = false;
  {
    Lock g(userLock());
    Window* w = find(window);
    if (!w || isDesktop(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (w->hasUpdate) update = w->update;
    erase = w->erase;
    frame = w->frameDirty;
    // The pending state is taken and cleared before any message is sent, so an invalidation made
    // while painting starts a new update and isn't lost. frameDirty stays set; drawFrame clears
    // it.
    w->hasUpdate = false;
    w->erase = false;
    w->internalPaint = false;
    w->update = {0, 0, 0, 0};
  }
  // The value 1 stands for the whole frame in place of a region handle.
  if (frame) SendMessageA(window, WM_NCPAINT, 1, 0);
  // For an internal paint the update is all zeros. It is still passed as a clip, so the DC is
  // valid but nothing drawn through it shows.
  HDC dc = makeWindowDC(window, true, &update);
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = update;
  paint->fErase = erase ? TRUE : FALSE;
  // fErase stays TRUE when the handler returns zero, which tells the application to erase the
  // background itself.
  if (dc && erase && SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) paint->fErase = FALSE;
  return dc;
}

// Releases the DC that BeginPaint made and marks the desktop dirty so that it is composed again.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  ReleaseDC(window, paint->hdc);
  markTopDirty(window);
  return TRUE;
}

HDC GetDC(HWND window) {
  if (!window) return makeScreenDC();
  {
    Lock g(userLock());
    if (isDesktop(window)) return makeScreenDC();
    if (!find(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  return makeWindowDC(window, true, nullptr);
}

HDC GetWindowDC(HWND window) {
  if (!window) return makeScreenDC();
  {
    Lock g(userLock());
    if (isDesktop(window)) return makeScreenDC();
  }
  return makeWindowDC(window, false, nullptr);
}

HDC GetDCEx(HWND window, HRGN, DWORD flags) {
  constexpr DWORD kWindowDc = 0x1;  // DCX_WINDOW
  return (flags & kWindowDc) ? GetWindowDC(window) : GetDC(window);
}

int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  {
    Lock g(userLock());
    // The record goes before the DC is destroyed, so retargetWindowDCs can't pick up a dead handle
    // from the map.
    dcs().erase(reinterpret_cast<std::uintptr_t>(dc));
  }
  if (!isTargetDC(dc)) return 0;
  destroyDC(dc);
  return 1;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

// An index out of range gives 0, which can't be told apart from black.
DWORD GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  return kSysColors[index];
}

HBRUSH GetSysColorBrush(int index) { return sysBrush(index); }
