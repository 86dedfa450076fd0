// The windows layer's own state: classes, windows, per-thread queues,
// timers and hooks (internal to the user*.cpp sources).
//
// Locking: one recursive lock, userLock(), guards every structure here. No
// window procedure, hook or script runs with it held. The wait protocol's
// lock (waitLock()) may be taken while userLock() is held, never the other
// way round: a queue answers signalled() from atomics only.
//
// Waking a queue's thread: whatever may wake it changes the queue's atomics
// (seq, the counts, the flags), then looks at `waiting`; the thread sets
// `waiting` before its wait looks at those atomics. All of them are
// sequentially consistent, so either the waker sees the thread waiting and
// notifies it, or the thread's look sees the change; a post to a thread that
// is busy never touches the wait protocol's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/desktop.h"
#include "kobject.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace vistrel::win32::user {

std::recursive_mutex& userLock();
using Lock = std::unique_lock<std::recursive_mutex>;

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0, wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr, iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  bool system = false;
  int windows = 0;  // live windows of the class
  std::vector<BYTE> extra;
};

struct Window {
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  std::string text;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // top-level windows only
  UINT_PTR id = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  RECT rect{};    // window rectangle: screen (top-level) or parent client
  RECT client{};  // client rectangle in window coordinates
  RECT normal{};  // restored rectangle while minimised
  std::vector<HWND> children;  // z-order, top first
  bool created = false;     // WM_CREATE answered
  bool destroying = false;  // in DestroyWindow
  // Painting: the update region as its bounding rectangle (client
  // coordinates), whether the background is to be erased, whether the frame
  // is to be drawn again.
  RECT update{};
  bool hasUpdate = false;
  bool erase = false;
  bool internalPaint = false;
  bool frameDirty = false;
  // Top-level windows: their pixels.
  std::shared_ptr<desktop::Surface> surface;
};

// A message sent from another thread and its answer.
struct SentMessage;
class DoneSignal : public KObject {
 public:
  bool waitable() const override { return true; }
  bool signalled(DWORD) override { return done.load(); }
  std::atomic<bool> done{false};
};
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool wantsReply = true;  // false for SendNotifyMessage
  bool replied = false;    // ReplyMessage was called
  std::shared_ptr<DoneSignal> signal = std::make_shared<DoneSignal>();
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  std::uint64_t dueNs = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t order = 0;  // set order, for equal due times
};

struct Hook {
  HHOOK handle = nullptr;
  int kind = 0;
  HOOKPROC proc = nullptr;
  DWORD threadId = 0;
};

// What the queue holds besides plain posted messages: input, made into its
// final form when the owning thread takes it.
enum class Entry { Posted, Mouse, Key, Char };
struct QueuedMessage {
  MSG msg{};
  Entry kind = Entry::Posted;
  LRESULT hit = HTCLIENT;  // mouse input
  unsigned modifiers = 0;  // input: the desktop's shift / ctrl / alt flags
  // Mouse input handed on by another thread whose window let it pass
  // (HTTRANSPARENT): the window it reached now is asked once more and the
  // message is not handed back.
  bool handedOn = false;
};

class Queue;
// Signalled while messages sent from other threads wait for the queue's
// thread: what a thread in SendMessage waits for besides its answer.
class SentSignal : public KObject {
 public:
  explicit SentSignal(Queue* q) : q_(q) {}
  bool waitable() const override { return true; }
  bool signalled(DWORD) override;

 private:
  Queue* q_;
};

class Queue : public KObject {
 public:
  explicit Queue(DWORD thread) : threadId(thread), sentSignal(std::make_shared<SentSignal>(this)) {}
  bool waitable() const override { return true; }
  bool signalled(DWORD) override;
  // When the next timer the waiting thread looks for falls due: the
  // matching one of its last look (strict), else any, if the mask has
  // QS_TIMER.
  std::uint64_t dueNs(DWORD) override;

  const DWORD threadId;
  // Under userLock():
  std::deque<QueuedMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  std::vector<std::shared_ptr<Hook>> hooks;  // newest first
  bool dead = false;

  // Read by signalled() (under waitLock()), written under userLock():
  std::atomic<std::uint64_t> seq{1};      // bumped by anything that may wake the thread
  std::atomic<std::uint64_t> seenSeq{0};  // seq when the thread last found nothing
  std::atomic<std::uint64_t> deadlineNs{UINT64_MAX};  // next matching timer at that look
  std::atomic<bool> strict{true};  // GetMessage's wait (seq) or MsgWait's (contents)
  std::atomic<DWORD> wakeMask{QS_ALLINPUT};
  std::atomic<int> postedCount{0};
  std::atomic<int> sentCount{0};
  std::atomic<bool> quitFlag{false};
  std::atomic<bool> paintPending{false};  // QS_PAINT: a visible window was invalidated
  // A window of the thread may want WM_PAINT, visible or not yet: set when
  // one may have come to (notePaintable; a window's queue exists before the
  // window), cleared by a search of all of them that found none.
  std::atomic<bool> paintSearch{false};
  std::atomic<std::uint64_t> nextTimerNs{UINT64_MAX};
  std::atomic<int> hookCount{0};  // hooks.size()
  // Waits of the queue's thread in progress on the queue or on sentSignal.
  std::atomic<int> waiting{0};

  std::shared_ptr<SentSignal> sentSignal;

  // Something changed that may wake the thread (call with userLock() held;
  // wake() after releasing it is cheaper but either is safe). wakeSent()
  // after a message is sent to the thread, for a thread waiting for the
  // answer to a send of its own.
  void bump() { seq.fetch_add(1); }
  void wake() {
    if (waiting.load()) notifyWaiters();
  }
  void wakeSent() {
    if (waiting.load()) sentSignal->notifyWaiters();
  }
};

// Marks the calling thread as waiting on its queue for the life of the
// object (made before the wait's first look).
class QueueWait {
 public:
  explicit QueueWait(Queue& q) : q_(q) { q_.waiting.fetch_add(1); }
  ~QueueWait() { q_.waiting.fetch_sub(1); }
  QueueWait(const QueueWait&) = delete;
  QueueWait& operator=(const QueueWait&) = delete;

 private:
  Queue& q_;
};

struct State {
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevels;  // z-order, top first (topmost windows first)
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Hook>> hooks;
  HWND desktopWindow = nullptr;
  HWND focus = nullptr, active = nullptr, capture = nullptr;
  std::uint32_t nextIndex = 2;  // index 1 is the desktop window
  std::uint64_t timerOrder = 0;
  UINT_PTR nextThreadTimer = 0x7FFF0000;
  std::uintptr_t nextHook = 0x10;
  ATOM nextAtom = 0xC000;
  HCURSOR cursor = nullptr;
  int cursorCount = 0;
  UINT doubleClickTime = 500;
};
State& state();

// ---- lookups (userLock() held) ----------------------------------------------
Window* find(HWND h);
// find(), with ERROR_INVALID_WINDOW_HANDLE when there is no such window.
Window* findOrFail(HWND h);
std::shared_ptr<Window> findShared(HWND h);
inline std::uintptr_t key(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }
bool isDesktop(HWND h);
bool isForeignHandle(HWND h);
HWND rootOf(HWND h);
std::vector<HWND>& siblingsOf(Window& w);  // the z-order list holding w
POINT clientOrigin(HWND h);  // screen position of the client area's (0,0)
POINT windowOrigin(HWND h);  // screen position of the window's (0,0)
bool isDescendant(HWND ancestor, HWND h);  // h inside ancestor (or equal)
// The deepest visible window under a screen point by the windows' rectangles
// alone, passing over the windows in `skip` and all they hold; a disabled
// child leaves the point to its parent. Takes userLock().
HWND windowAtPoint(POINT screen, const std::vector<HWND>& skip);
std::shared_ptr<WindowClass> findClass(LPCSTR name);

// ---- queues -----------------------------------------------------------------
// The calling thread's queue, made on first use.
const std::shared_ptr<Queue>& myQueue();
std::shared_ptr<Queue> queueOf(DWORD threadId);  // null when the thread has none
// Adds a message to a thread's queue and wakes it.
bool postTo(DWORD threadId, const QueuedMessage& m);
// Handles every message sent to the calling thread that waits.
void handleSent();
// Calls the window's procedure on the calling thread (no lock held).
LRESULT callWindow(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends within the process, across threads if need be; `timeoutMs` INFINITE
// for no limit. False when the window is gone or the time ran out.
bool sendLocal(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, DWORD timeoutMs, bool notify);
// Waits for `object` while handling messages sent to the calling thread.
bool waitHandlingSent(const std::shared_ptr<KObject>& object, DWORD timeoutMs);
// Removes every window of a thread that is ending, without a message: the
// thread can handle none any more.
void forgetThreadWindows(DWORD threadId);
// Removes the window's timers and queued messages.
void forgetWindowMessages(HWND h);
std::uint64_t nowNs();

// ---- painting and the desktop -----------------------------------------------
void ensureDesktopHooks();
void invalidateLocked(Window& w, const RECT* clientRect, bool erase, bool children);
// The window may have become one that WM_PAINT is made for (it got an
// update region or a paint request, or became visible): its thread's next
// look searches the windows for one to paint (userLock() held).
void notePaintable(const Window& w);
void invalidateParentArea(Window& w);  // the area w covers in its parent
void retargetWindowDCs(HWND top);
void markTopDirty(HWND h);
void drawFrame(HWND h);
HBRUSH sysBrush(int index);

// ---- input -------------------------------------------------------------------
void installInput();
// Makes queued input into its final message on the owning thread: false
// when the message is eaten.
bool cookInput(QueuedMessage& m);
void forgetWindowInput(HWND h);  // focus, capture, active on destruction

// ---- bus ---------------------------------------------------------------------
void ensureBus();
void publishWindow(HWND h);

// What another process asks of one of our top-level windows over the bus:
// sent messages of the system range that no window procedure sees.
constexpr UINT kBusShowWindow = 0x03F0;      // wParam: the show command; result: was visible
// wParam: the flags << 48 | the insert-after handle (48 bits, sign-extended);
// lParam: x, y, cx, cy, 16 signed bits each, x lowest.
constexpr UINT kBusSetWindowPos = 0x03F1;
constexpr UINT kBusSetForeground = 0x03F2;   // wParam: the asking thread
constexpr UINT kBusBringToTop = 0x03F3;
constexpr UINT kBusLoseForeground = 0x03F4;  // wParam: the thread now in the foreground
// Runs a bus command for `h`; false when `msg` is not one. Called on the
// window's thread (callWindow, for the bus command sent to it there).
bool runBusCommand(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Moves the activation to `top` (null: none). `otherThread` stands for the
// thread on the other side when that side is a window of another process
// (given as the WM_ACTIVATEAPP lParam).
HWND activateTop(HWND top, WORD how, DWORD otherThread);
// The window of another process that we last gave the foreground to; null
// when none or when one of ours has taken it back.
HWND foreignForeground();
void setForeignForeground(HWND window);
void withdrawWindow(HWND h);

// ---- metrics -----------------------------------------------------------------
RECT frameInsets(DWORD style, DWORD exStyle);
void setSystemClassProc(const char* className, WNDPROC proc);

}  // namespace vistrel::win32::user
