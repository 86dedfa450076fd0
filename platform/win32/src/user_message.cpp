// Per-thread message queues: posting, sending, retrieval, dispatch, timers,
// hooks, the default window procedure and modal loops.
#include <algorithm>
#include <chrono>

#include "bus.h"
#include "user_core.h"

namespace vistrel::win32::user {

// Gives a thread a queue of posted entries, sent messages, timers and hooks, and runs retrieval,
// sending and dispatch on top of it. A post is appended under userLock(), then moves the queue's
// seq and wakes it. A send from another thread is kept apart from the posts, and its sender waits
// while still serving what is sent to itself. GetMessageA reads seq, runs handleSent, then look,
// and sleeps when nothing matched; look tries posted entries, then quit, paint and timers. Window,
// hook and timer procedures are called with userLock() released, since they call back into these
// functions.
LRESULT defaultText(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// The messages sent to this thread that it is handling, innermost last.
thread_local std::vector<SentMessage*> t_inSend;
// Time and cursor position of the message last retrieved. afterRetrieve sets both, also for a
// PeekMessageA that leaves the message in the queue.
thread_local DWORD t_messageTime = 0;
thread_local POINT t_messagePos{0, 0};

// handleSent and ReplyMessage store the result before calling this, because the sender may read it
// as soon as done is set.
void finish(SentMessage& m) {
  m.signal->done.store(true);
  m.signal->notifyWaiters();
}

// Ends the queue of a thread that is ending: its windows go, and every
// thread still waiting for an answer from it gets 0.
struct ThreadQueue {
  std::shared_ptr<Queue> q;
  ~ThreadQueue() {
    if (!q) return;
    // The main thread ends with the process: nothing to tidy, and the rest
    // of the platform may be gone already.
    if (GetCurrentThreadId() == GetCurrentProcessId()) return;
    // Runs while the queue is still registered and not yet dead, so anything posted or sent to the
    // thread as its windows go still finds it.
    forgetThreadWindows(q->threadId);
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      Lock g(userLock());
      // A sender may hold this queue from queueOf since before the erase below. It tests dead
      // under the same lock, so no message can join after the swap and be left unanswered.
      q->dead = true;
      pending.swap(q->sent);
      q->sentCount = 0;
      auto& s = state();
      s.queues.erase(q->threadId);
      for (auto& h : q->hooks) s.hooks.erase(key(reinterpret_cast<HWND>(h->handle)));
      q->hooks.clear();
      q->hookCount = 0;
    }
    for (auto& m : pending) finish(*m);
  }
};
thread_local ThreadQueue t_queue;

// Both bounds are inclusive, and 0, 0 means no filter at all. A range with only lo at 0 is an
// ordinary one.
bool inRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

// The window filter of GetMessage/PeekMessage: null takes all, -1 only
// thread messages, else the window and its children.
bool windowMatches(HWND filter, HWND h) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return h == nullptr;
  return h && isDescendant(filter, h);
}

// Must follow each change to the timers or their due times, under userLock(): waits read the
// cached nextTimerNs without walking the list. With no timers it becomes UINT64_MAX, which means
// no timer wake.
void refreshTimers(Queue& q) {
  std::uint64_t next = UINT64_MAX;
  for (auto& t : q.timers) next = std::min(next, t.dueNs);
  q.nextTimerNs = next;
}

// Searches depth first, a window before its children and the children in list order. A window of
// another thread is passed over, but its children are still searched, as they may belong to this
// one.
Window* paintCandidate(HWND h, DWORD thread, HWND filter) {
  Window* w = find(h);
  if (!w) return nullptr;
  if (w->threadId == thread && (w->hasUpdate || w->internalPaint) && windowMatches(filter, h) &&
      (w->style & WS_VISIBLE))
    return w;
  for (HWND c : w->children)
    if (Window* f = paintCandidate(c, thread, filter)) return f;
  return nullptr;
}

// The thread's first window (matching `filter`) that wants painting, searched
// only when one may since the last search that found none (userLock() held).
// An unfiltered search that finds none lowers the queue's paint flag: the
// window whose update raised it may have gone, or been painted, since.
Window* findPaintable(Queue& q, HWND filter) {
  if (!q.paintSearch.load()) return nullptr;
  for (HWND h : state().topLevels)
    if (Window* found = paintCandidate(h, q.threadId, filter)) return found;
  // A filtered miss leaves both flags up: a window outside the filter may still want painting.
  if (!filter) {
    q.paintPending = false;
    q.paintSearch = false;
  }
  return nullptr;
}

// Needs userLock(). Keeps the list's order, which SetWindowsHookExA makes newest first, so the
// front element is the hook installed last.
std::vector<std::shared_ptr<Hook>> hooksOf(Queue& q, int kind) {
  std::vector<std::shared_ptr<Hook>> v;
  for (auto& h : q.hooks)
    if (h->kind == kind) v.push_back(h);
  return v;
}

LRESULT callFirstHook(Queue& q, int kind, int code, WPARAM w, LPARAM l) {
  std::shared_ptr<Hook> first;
  {
    Lock g(userLock());
    auto v = hooksOf(q, kind);
    if (v.empty()) return 0;
    first = v.front();
  }
  // Called without the lock, as the procedure may take its time or call back in. The shared_ptr
  // keeps the Hook alive even if it unhooks itself meanwhile.
  return first->proc(code, w, l);
}

bool hasHooks(Queue& q, int kind) {
  // The atomic count spares a thread without hooks the lock on each message it retrieves.
  if (q.hookCount.load() == 0) return false;
  Lock g(userLock());
  for (auto& h : q.hooks)
    if (h->kind == kind) return true;
  return false;
}

bool isKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

// One look at the queue in retrieval order. False when nothing matches;
// `deadline` then holds the due time of the next matching timer.
bool look(Queue& q, MSG* out, HWND filter, UINT lo, UINT hi, UINT flags, std::uint64_t& deadline) {
  const bool remove = flags & PM_REMOVE;
  deadline = UINT64_MAX;
  // Goes round again when an entry was taken but gives no message, because a hook ate the key or
  // cookInput turned it away. That entry is already off the queue, so each round makes progress.
  for (;;) {
    QueuedMessage m;
    bool found = false;
    {
      Lock g(userLock());
      for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!inRange(it->msg.message, lo, hi) || !windowMatches(filter, it->msg.hwnd)) continue;
        // Copied under the lock, since another thread may change the deque as soon as the lock is
        // released.
        m = *it;
        if (remove) {
          if (it == q.posted.begin()) q.posted.pop_front();
          else q.posted.erase(it);
          q.postedCount--;
        }
        found = true;
        break;
      }
    }
    if (!found) break;
    // Input entries are finished here, outside the lock, because the keyboard hook and cookInput
    // run procedures. Since a look that keeps the entry skips this, the window it reports can
    // differ from the one chosen when the entry is taken.
    if (m.kind != Entry::Posted) {
      if (!remove) {
        // A look that keeps the message has no side effects.
        *out = m.msg;
        return true;
      }
      if (isKeyMessage(m.msg.message) && hasHooks(q, WH_KEYBOARD) &&
          callFirstHook(q, WH_KEYBOARD, HC_ACTION, m.msg.wParam, m.msg.lParam) != 0)
        continue;  // the hook ate the key
      // Settles the key table, the target window and the hit test. It returns false for a click on
      // a disabled window or on the frame, or for a message handed to another thread.
      if (!cookInput(m)) continue;
    }
    *out = m.msg;
    return true;
  }
  Lock g(userLock());
  // Reached only when no posted entry matched, so matching messages come out before the quit, even
  // those posted after PostQuitMessage. A range that leaves out WM_QUIT leaves the quit pending.
  if (q.quit && inRange(WM_QUIT, lo, hi)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {0, 0}};
    if (remove) {
      // quitFlag mirrors quit for Queue::signalled, which reads it without the lock, so the two
      // must change together. Left up, it would end each masked wait at once.
      q.quit = false;
      q.quitFlag = false;
    }
    return true;
  }
  if (inRange(WM_PAINT, lo, hi)) {
    // Nothing is taken off here, even with PM_REMOVE: the message is made from the window's own
    // update state and comes again until that state is cleared.
    if (Window* found = findPaintable(q, filter)) {
      *out = MSG{found->hwnd, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
      return true;
    }
  }
  if (inRange(WM_TIMER, lo, hi) && !q.timers.empty()) {
    std::uint64_t now = nowNs();
    Timer* best = nullptr;
    // The earliest due timer wins, and among equals the one armed first. With timers due at 30 and
    // 50 ms and now at 20, nothing is due and deadline becomes 30; at 60 the 30 ms timer is
    // returned.
    for (auto& t : q.timers) {
      if (!windowMatches(filter, t.hwnd)) continue;
      deadline = std::min(deadline, t.dueNs);
      if (t.dueNs > now) continue;
      if (!best || t.dueNs < best->dueNs || (t.dueNs == best->dueNs && t.order < best->order)) best = &t;
    }
    if (best) {
      *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), GetTickCount(), {0, 0}};
      // A look that keeps the message does not re-arm, so the same timer is reported again. When
      // taken, a 100 ms timer due at 1000 but fetched at 1350 is next due at 1450, and the missed
      // periods are dropped.
      if (remove) {
        // The next period counts from now: a late timer gives one message.
        best->dueNs = now + static_cast<std::uint64_t>(best->period) * 1'000'000ull;
        refreshTimers(q);
      }
      return true;
    }
  }
  return false;
}

// Finishes a retrieval: the get-message hooks may rewrite the message.
void afterRetrieve(Queue& q, MSG* msg, UINT flags) {
  if (hasHooks(q, WH_GETMESSAGE))
    callFirstHook(q, WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
  // Recorded after the hook has run, so GetMessageTime and GetMessagePos follow whatever it wrote
  // into the message.
  t_messageTime = msg->time;
  t_messagePos = msg->pt;
}

bool validFilter(HWND filter) {
  // Null and -1 are filters rather than windows, so they must be let through before find is asked.
  if (!filter || filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return true;
  Lock g(userLock());
  return find(filter) != nullptr;
}

}  // namespace

// Timer due times and queue deadlines are compared against this clock, so a time from another
// clock must not be mixed with them.
std::uint64_t nowNs() { return currentClock().monotonicNs(); }

// Lets waitHandlingSent wake for sent messages alone, whatever else is queued. The wait does not
// reset it; handleSent does, by bringing the count back to zero.
bool SentSignal::signalled(DWORD) { return q_->sentCount.load() > 0; }

// Strict (GetMessage, WaitMessage): anything new since the thread's last
// look, a message sent to it (those are handled whatever the filter), or the
// next matching timer. Otherwise (MsgWaitForMultipleObjects): what the queue
// holds, by the wake mask.
bool Queue::signalled(DWORD) {
  if (strict.load()) {
    // seenSeq was read before the last look, so anything that arrived during that look already
    // makes the two differ.
    if (seq.load() != seenSeq.load() || sentCount.load() > 0) return true;
    std::uint64_t d = deadlineNs.load();
    return d != UINT64_MAX && nowNs() >= d;
  }
  DWORD mask = wakeMask.load();
  if ((mask & QS_SENDMESSAGE) && sentCount.load() > 0) return true;
  if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT | QS_HOTKEY)) && postedCount.load() > 0) return true;
  // A pending quit ends the wait under any mask.
  if (quitFlag.load()) return true;
  if ((mask & QS_PAINT) && paintPending.load()) return true;
  // Read once, so that both comparisons judge the same value while another thread may be changing
  // it.
  std::uint64_t t = nextTimerNs.load();
  return (mask & QS_TIMER) && t != UINT64_MAX && nowNs() >= t;
}

// The time at which signalled can turn true with no one waking the queue; UINT64_MAX means never
// by time. Each mode must use the same source as signalled does, or a wait would sleep past its
// timer.
std::uint64_t Queue::dueNs(DWORD) {
  if (strict.load()) return deadlineNs.load();
  return (wakeMask.load() & QS_TIMER) ? nextTimerNs.load() : UINT64_MAX;
}

// Creates and registers the calling thread's queue on first use; until then other threads cannot
// post to it. The reference is to a thread-local and holds for the life of the thread.
const std::shared_ptr<Queue>& myQueue() {
  if (!t_queue.q) {
    auto q = std::make_shared<Queue>(GetCurrentThreadId());
    Lock g(userLock());
    state().queues[q->threadId] = q;
    t_queue.q = q;
  }
  return t_queue.q;
}

// The shared_ptr keeps the queue alive after its thread ends, so a caller that adds to it later
// must test dead under userLock() first.
std::shared_ptr<Queue> queueOf(DWORD threadId) {
  Lock g(userLock());
  auto& qs = state().queues;
  auto it = qs.find(threadId);
  return it == qs.end() ? nullptr : it->second;
}

bool postTo(DWORD threadId, const QueuedMessage& m) {
  Lock g(userLock());
  auto& qs = state().queues;
  auto it = qs.find(threadId);
  if (it == qs.end()) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  Queue& q = *it->second;
  if (q.dead) return false;
  // The entry and its count go in before seq moves and the thread is woken, so a woken thread
  // finds the message there. The lock is taken again here by callers that already hold it, so it
  // has to allow nesting.
  q.posted.push_back(m);
  q.postedCount++;
  q.bump();
  q.wake();
  return true;
}

void handleSent() {
  Queue* q = myQueue().get();
  // Sends are counted before the queue's seq moves: a thread that read seq
  // before coming here sees every send that seq counts.
  if (q->sentCount.load() == 0) return;
  // Runs until the list is empty, including messages that arrive meanwhile. A procedure called
  // here may itself send and wait, which enters this function again.
  for (;;) {
    std::shared_ptr<SentMessage> m;
    {
      Lock g(userLock());
      if (q->sent.empty()) return;
      m = q->sent.front();
      // Taken off before the call, so a nested handleSent cannot run the same message twice. The
      // local shared_ptr keeps it alive if its sender gives up.
      q->sent.pop_front();
      q->sentCount--;
    }
    t_inSend.push_back(m.get());
    LRESULT r = callWindow(m->hwnd, m->msg, m->wParam, m->lParam);
    t_inSend.pop_back();
    // ReplyMessage may have answered from inside the procedure. The sender has then been released,
    // so the procedure's own return value is dropped.
    if (!m->replied) {
      m->result = r;
      m->replied = true;
      finish(*m);
    }
  }
}

namespace {
LRESULT callProc(WNDPROC proc, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(h, msg, wParam, lParam) : DefWindowProcA(h, msg, wParam, lParam);
}
}  // namespace

LRESULT callWindow(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // What another process asks of the window over the bus, on the window's
  // thread; no window procedure sees it.
  LRESULT busResult = 0;
  if (runBusCommand(h, msg, wParam, lParam, busResult)) return busResult;
  // The procedure is read under the lock but called outside it. A window that has gone in the
  // meantime gives 0, which is also the answer its sender gets.
  WNDPROC proc;
  {
    Lock g(userLock());
    Window* w = find(h);
    if (!w) return 0;
    proc = w->proc;
  }
  return callProc(proc, h, msg, wParam, lParam);
}

// Returns true once the object is signalled, false on timeout or a failed wait. Sent messages are
// served between waits; otherwise two threads sending to each other would both wait for good.
bool waitHandlingSent(const std::shared_ptr<KObject>& object, DWORD timeoutMs) {
  const auto& me = myQueue();
  using C = std::chrono::steady_clock;
  // One deadline covers the whole call, not each round: with 500 ms given and 200 spent handling
  // sends, the next wait gets 300. For INFINITE this value is never read.
  const auto deadline = C::now() + std::chrono::milliseconds(timeoutMs == INFINITE ? 0 : timeoutMs);
  for (;;) {
    handleSent();
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      auto now = C::now();
      left = now >= deadline ? 0
                             : static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    }
    std::shared_ptr<KObject> objects[2] = {object, me->sentSignal};
    DWORD r;
    {
      // The guard covers only the wait itself and is gone before handleSent runs procedures in the
      // next round.
      QueueWait waiting(*me);
      r = waitForObjects(objects, 2, false, left);
    }
    if (r == WAIT_OBJECT_0) return true;
    // A message was sent to this thread; the next round handles it and then waits for what is left
    // of the time.
    if (r == WAIT_OBJECT_0 + 1) continue;
    return false;
  }
}

bool sendLocal(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, DWORD timeoutMs, bool notify) {
  DWORD tid;
  {
    Lock g(userLock());
    Window* w = findOrFail(h);
    if (!w) return false;
    tid = w->threadId;
  }
  // A window of this thread, or one with no thread, is called directly, ahead of anything queued
  // and without any time limit. Queuing it would make the thread wait for itself.
  if (tid == 0 || tid == GetCurrentThreadId()) {
    LRESULT r = callWindow(h, msg, wParam, lParam);
    if (result) *result = r;
    return true;
  }
  auto q = queueOf(tid);
  if (!q) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  auto m = std::make_shared<SentMessage>();
  m->hwnd = h;
  m->msg = msg;
  m->wParam = wParam;
  m->lParam = lParam;
  m->wantsReply = !notify;
  {
    Lock g(userLock());
    if (q->dead) return false;
    q->sent.push_back(m);
    // Counted before seq moves: handleSent trusts a zero count, and GetMessageA relies on seq to
    // notice a send that handleSent missed.
    q->sentCount++;
    q->bump();
  }
  // Both wakes are needed: the receiver may be asleep on its queue, as in GetMessageA, or on its
  // sentSignal, as in waitHandlingSent.
  q->wake();
  q->wakeSent();
  if (notify) return true;
  if (!waitHandlingSent(m->signal, timeoutMs)) {
    Lock g(userLock());
    // A message not yet started is withdrawn. One already being handled is no longer in the list
    // and runs to its end, with its result ignored.
    auto it = std::find(q->sent.begin(), q->sent.end(), m);
    if (it != q->sent.end()) {
      q->sent.erase(it);
      q->sentCount--;
    }
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  if (result) *result = m->result;
  return true;
}

// Sent messages stay queued, so that handleSent still answers the threads waiting for them. Posted
// entries and timers of the window are dropped from the queues.
void forgetWindowMessages(HWND h) {
  // userLock() held.
  for (auto& [tid, q] : state().queues) {
    auto before = q->posted.size();
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                   [h](const QueuedMessage& m) { return m.msg.hwnd == h; }),
                    q->posted.end());
    // The count must fall by exactly what was removed, as waits read it without the lock: with 5
    // entries of which 2 name the window, it drops by 2.
    q->postedCount -= static_cast<int>(before - q->posted.size());
    auto tb = q->timers.size();
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
                    q->timers.end());
    if (tb != q->timers.size()) refreshTimers(*q);
  }
}

}  // namespace vistrel::win32::user

using namespace vistrel::win32::user;
namespace bus = vistrel::win32::bus;

// ---- posting and sending -------------------------------------------------------

namespace {
// Queues `msg` for the thread of its window, a window of this process; the
// caller holds the machine's lock.
bool postToWindowLocked(const MSG& msg) {
  Window* w = find(msg.hwnd);
  if (!w || isDesktop(msg.hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  QueuedMessage m;
  m.msg = msg;
  return postTo(w->threadId, m);
}
}  // namespace

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window) return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
  if (window == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Lock g(userLock());
      // The list is copied, so that windows may come and go while the loop posts without the lock.
      tops = state().topLevels;
    }
    for (HWND h : tops) PostMessageA(h, message, wParam, lParam);
    return TRUE;
  }
  if (isForeignHandle(window)) return bus::post(window, message, wParam, lParam) ? TRUE : FALSE;
  POINT cursor{};
  GetCursorPos(&cursor);
  Lock g(userLock());
  return postToWindowLocked(MSG{window, message, wParam, lParam, GetTickCount(), cursor}) ? TRUE : FALSE;
}

int vistrel::win32::postMessagesInRow(const PostedMessage* messages, int count) {
  // The machine's lock, held across the posts, keeps every other post out
  // from between them (each post takes it); a window of another process is
  // posted to over the bus, outside it.
  POINT cursor{};
  GetCursorPos(&cursor);
  Lock g(userLock());
  for (int i = 0; i < count; ++i) {
    const PostedMessage& p = messages[i];
    // From the first entry that needs another route, the rest go one by one through PostMessageA
    // with the lock released. Of five entries with a foreign window at index 2, entries 0 and 1
    // stay adjacent; if index 3 then fails, 3 is returned, the number posted.
    if (!p.window || p.window == HWND_BROADCAST || isForeignHandle(p.window)) {
      g.unlock();
      for (int k = i; k < count; ++k)
        if (!PostMessageA(messages[k].window, messages[k].message, messages[k].wParam, messages[k].lParam)) return k;
      return count;
    }
    if (!postToWindowLocked(MSG{p.window, p.message, p.wParam, p.lParam, GetTickCount(), cursor})) return i;
  }
  return count;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  QueuedMessage m;
  m.msg = MSG{nullptr, message, wParam, lParam, GetTickCount(), {0, 0}};
  GetCursorPos(&m.msg.pt);
  // A thread may post to itself before it has retrieved anything, so its queue is made here.
  // Another thread without a queue makes the post fail with ERROR_INVALID_THREAD_ID.
  if (threadId == GetCurrentThreadId()) myQueue();
  return postTo(threadId, m) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Lock g(userLock());
      tops = state().topLevels;
    }
    for (HWND h : tops) SendMessageA(h, message, wParam, lParam);
    return 0;
  }
  LRESULT r = 0;
  if (isForeignHandle(window)) {
    ensureBus();
    return bus::send(window, message, wParam, lParam, &r, INFINITE) ? r : 0;
  }
  // The return value is not needed: when the send fails, r is still the 0 it started with.
  sendLocal(window, message, wParam, lParam, &r, INFINITE, false);
  return r;
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            PDWORD_PTR result) {
  LRESULT r = 0;
  bool ok;
  if (isForeignHandle(window)) {
    ensureBus();
    ok = bus::send(window, message, wParam, lParam, &r, timeoutMs);
  } else {
    // The time limit has no effect on a window of the calling thread, whose procedure sendLocal
    // calls directly. `result` is written only when the send succeeded.
    ok = sendLocal(window, message, wParam, lParam, &r, timeoutMs, false);
  }
  if (!ok) return 0;
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

// A window of the calling thread has handled the message by the time this returns; for another
// thread's window it is only queued.
BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (isForeignHandle(window)) return bus::post(window, message, wParam, lParam) ? TRUE : FALSE;
  return sendLocal(window, message, wParam, lParam, nullptr, INFINITE, true) ? TRUE : FALSE;
}

// Direct calls within one thread do not enter t_inSend, so this tells whether a send from another
// thread is being handled, at whatever depth.
BOOL InSendMessage() { return t_inSend.empty() ? FALSE : TRUE; }

// Releases the sender early while the procedure goes on running. It applies to the innermost sent
// message and works once for it.
BOOL ReplyMessage(LRESULT result) {
  if (t_inSend.empty()) return FALSE;
  SentMessage* m = t_inSend.back();
  if (m->replied) return FALSE;
  m->result = result;
  m->replied = true;
  finish(*m);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = myQueue();
  {
    Lock g(userLock());
    // Quit is a flag and not a queue entry, which lets look hold it back behind the posted
    // messages. A second call before it is taken replaces the exit code.
    q->quit = true;
    q->quitCode = exitCode;
    q->quitFlag = true;
    q->bump();
  }
  q->wake();
}

// ---- retrieval -------------------------------------------------------------------

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!validFilter(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    // Failure is -1 because 0 already means WM_QUIT, so a caller must test for it separately, as
    // runModalLoop does.
    return -1;
  }
  const auto& q = myQueue();
  const std::shared_ptr<vistrel::win32::KObject> self = q;
  for (;;) {
    // seq first: whatever arrives after this read moves it, so the wait
    // below cannot miss a send or post that the look did not see.
    std::uint64_t seen = q->seq.load();
    handleSent();
    std::uint64_t deadline;
    if (look(*q, msg, window, filterMin, filterMax, PM_REMOVE, deadline)) {
      afterRetrieve(*q, msg, PM_REMOVE);
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    q->deadlineNs = deadline;
    // This has to be the value read before the look. If seq was 7 and a post during the look made
    // it 8, storing 7 ends the wait at once, while storing 8 would sleep over that post.
    q->seenSeq = seen;
    q->strict = true;
    QueueWait waiting(*q);
    vistrel::win32::waitForObjects(&self, 1, false, INFINITE);
  }
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!validFilter(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const auto& q = myQueue();
  std::uint64_t seen = q->seq.load();  // before looking, as in GetMessageA
  handleSent();
  std::uint64_t deadline;
  if (look(*q, msg, window, filterMin, filterMax, removeFlags & PM_REMOVE, deadline)) {
    afterRetrieve(*q, msg, removeFlags & PM_REMOVE);
    return TRUE;
  }
  q->deadlineNs = deadline;
  // WaitMessage does no look of its own and compares against this value, so what this peek saw and
  // left in the queue does not end that wait.
  q->seenSeq = seen;
  return FALSE;
}

// Waits for anything new since the thread last found its queue empty (in
// GetMessageA or PeekMessageA).
BOOL WaitMessage() {
  const auto& q = myQueue();
  handleSent();
  q->strict = true;
  // No window filter applies here, so the earliest timer of the whole queue ends the wait.
  q->deadlineNs = q->nextTimerNs.load();
  std::shared_ptr<vistrel::win32::KObject> self = q;
  QueueWait waiting(*q);
  vistrel::win32::waitForObjects(&self, 1, false, INFINITE);
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  auto q = myQueue();
  DWORD bits = 0;
  {
    Lock g(userLock());
    for (auto& m : q->posted) {
      if (m.kind == Entry::Mouse) bits |= (m.msg.message == WM_MOUSEMOVE) ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
      else if (m.kind == Entry::Key || m.kind == Entry::Char) bits |= QS_KEY;
      else bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    if (!q->sent.empty()) bits |= QS_SENDMESSAGE;
    // The flag alone may be out of date, as the window that raised it may be gone, so a window is
    // really searched for.
    if (q->paintPending && findPaintable(*q, nullptr)) bits |= QS_PAINT;
    if (q->nextTimerNs != UINT64_MAX && nowNs() >= q->nextTimerNs) bits |= QS_TIMER;
  }
  bits &= flags;
  // Both halves carry the same bits, those queued now. One waiting mouse move asked for with
  // QS_INPUT gives QS_MOUSEMOVE in the low and the high word.
  return MAKELONG(static_cast<WORD>(bits), static_cast<WORD>(bits));
}

BOOL GetInputState() { return (GetQueueStatus(QS_INPUT) & 0xFFFF) ? TRUE : FALSE; }
DWORD GetMessageTime() { return t_messageTime; }
DWORD GetMessagePos() {
  // Each coordinate keeps its low 16 bits, so negative ones survive a signed read: (-5, 10) gives
  // 0x000AFFFB.
  return MAKELONG(static_cast<WORD>(t_messagePos.x), static_cast<WORD>(t_messagePos.y));
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
  // The thread's queue takes one of the wait's places, so one handle fewer than
  // MAXIMUM_WAIT_OBJECTS is the limit.
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<vistrel::win32::KObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto o = vistrel::win32::findHandle(handles[i]);
    if (!o || !o->waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  const auto& q = myQueue();
  if (wakeMask & QS_PAINT) {
    // A paint the thread was due when a window it has since destroyed wanted
    // one wakes nobody.
    Lock g(userLock());
    // Called only for its side effect: an unfiltered search that finds nothing lowers
    // paintPending, which would otherwise end the wait at once.
    if (q->paintPending) findPaintable(*q, nullptr);
  }
  q->wakeMask = wakeMask;
  q->strict = false;
  // The queue goes last, so its index is `count` and the handles keep their own. Messages sent to
  // the thread end the wait under QS_SENDMESSAGE but are not run here; the caller's next retrieval
  // does that.
  objects.push_back(q);
  DWORD r;
  {
    QueueWait waiting(*q);
    r = vistrel::win32::waitForObjects(objects, (flags & MWMO_WAITALL) != 0, milliseconds);
  }
  q->strict = true;
  return r;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

// ---- translation and dispatch ------------------------------------------------------

namespace {
// The character a key gives on a US keyboard, or 0.
unsigned charOfKey(UINT vk, bool shift, bool caps, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 67 - 65 + 1 = 3. Shift and
    // caps lock play no part.
    if (ctrl) return vk - 'A' + 1;
    // Shift and caps lock cancel each other, so with both on the letter is lower case.
    bool upper = shift != caps;
    return upper ? vk : vk - 'A' + 'a';
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit, so the string starts with the shifted 0: shift+2 takes index 2, '@'.
    static const char shifted[] = ")!@#$%^&*(";
    return shift ? static_cast<unsigned>(shifted[vk - '0']) : vk;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}
}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  // GetKeyState follows the key messages taken from the queue, not the keyboard at this moment, so
  // a key handled late still gets the shift state it was typed with.
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool caps = GetKeyState(VK_CAPITAL) & 1;
  unsigned ch = charOfKey(static_cast<UINT>(msg->wParam), shift, caps, ctrl);
  if (!ch) return TRUE;
  auto q = myQueue();
  QueuedMessage m;
  m.msg = *msg;
  m.msg.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  m.msg.wParam = ch;
  {
    Lock g(userLock());
    // Put at the front, so the character comes right after its own key-down. With A taken and B's
    // key-down already queued, 'a' is retrieved before B.
    q->posted.push_front(m);
    q->postedCount++;
    q->bump();
  }
  q->wake();
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a timer procedure that this thread registered is called: a
    // posted WM_TIMER cannot name code to run.
    TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool known = false;
    {
      Lock g(userLock());
      auto q = myQueue();
      for (auto& t : q->timers)
        if (t.proc == proc && t.hwnd == msg->hwnd && t.id == msg->wParam) known = true;
    }
    if (!known) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  DWORD tid;
  WNDPROC proc;
  {
    Lock g(userLock());
    Window* w = find(msg->hwnd);
    if (!w) return 0;
    tid = w->threadId;
    proc = w->proc;
  }
  // A procedure runs on the thread that owns its window, so a message for another thread's window
  // is sent there and waited for.
  if (tid != GetCurrentThreadId()) return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  return callProc(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---- timers ------------------------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  UINT period = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::shared_ptr<Queue> q;
  {
    Lock g(userLock());
    if (window) {
      Window* w = find(window);
      if (!w || isDesktop(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      // Timers live in the calling thread's queue and come out of its retrieval, so only the
      // window's own thread may set one.
      if (w->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      }
    }
  }
  q = myQueue();
  {
    Lock g(userLock());
    auto& s = state();
    Timer* existing = nullptr;
    for (auto& t : q->timers)
      if (t.hwnd == window && t.id == id) existing = &t;
    // Without a window, an id that names no timer of this thread is replaced by a fresh one,
    // passing over those in use. A known id re-arms that timer and keeps its id.
    if (!window && !existing) {
      do {
        id = s.nextThreadTimer++;
      } while (std::any_of(q->timers.begin(), q->timers.end(),
                           [id](const Timer& t) { return !t.hwnd && t.id == id; }));
    }
    Timer t;
    t.hwnd = window;
    t.id = id;
    t.period = period;
    t.dueNs = nowNs() + static_cast<std::uint64_t>(period) * 1'000'000ull;
    t.proc = proc;
    // Grows with each arming, so a re-armed timer comes after others due at the same instant.
    t.order = ++s.timerOrder;
    if (existing)
      *existing = t;  // re-arming restarts the period
    else
      q->timers.push_back(t);
    refreshTimers(*q);
    q->bump();
  }
  q->wake();
  // An id of 0 is reported as 1, so success does not look like failure. The timer itself is stored
  // under 0, and KillTimer needs that 0.
  if (window) return id ? id : 1;
  return id;
}

// Finds only timers of the calling thread. As look makes WM_TIMER on the spot, a killed timer
// leaves no such message of its own in the queue.
BOOL KillTimer(HWND window, UINT_PTR id) {
  auto q = myQueue();
  Lock g(userLock());
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == window && t.id == id; });
  if (it == q->timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q->timers.erase(it);
  refreshTimers(*q);
  return TRUE;
}

// ---- hooks -------------------------------------------------------------------------

HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (kind != WH_KEYBOARD && kind != WH_GETMESSAGE) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!proc) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  // Thread 0 means the calling thread here. That thread's queue is made if needed, whereas another
  // thread must already have one.
  if (threadId == 0) threadId = GetCurrentThreadId();
  auto q = threadId == GetCurrentThreadId() ? myQueue() : queueOf(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return nullptr;
  }
  Lock g(userLock());
  auto& s = state();
  auto h = std::make_shared<Hook>();
  s.nextHook += 0x10;
  h->handle = reinterpret_cast<HHOOK>(s.nextHook);
  h->kind = kind;
  h->proc = proc;
  h->threadId = threadId;
  // The newest hook goes first and is the one called; the older ones run only if it passes on
  // through CallNextHookEx.
  q->hooks.insert(q->hooks.begin(), h);
  q->hookCount = static_cast<int>(q->hooks.size());
  s.hooks[s.nextHook] = h;
  return h->handle;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Hook> next;
  {
    Lock g(userLock());
    auto& s = state();
    auto it = s.hooks.find(reinterpret_cast<std::uintptr_t>(hook));
    if (it == s.hooks.end()) return 0;
    auto me = it->second;
    auto qit = s.queues.find(me->threadId);
    if (qit == s.queues.end()) return 0;
    auto& list = qit->second->hooks;
    auto pos = std::find(list.begin(), list.end(), me);
    if (pos == list.end()) return 0;
    // Goes on to the next older hook of the same kind. In a list of keyboard C, get-message B and
    // keyboard A, C leads to A, and A ends the chain with 0. So does a hook that has been removed
    // meanwhile.
    for (++pos; pos != list.end(); ++pos) {
      if ((*pos)->kind == me->kind) {
        next = *pos;
        break;
      }
    }
  }
  return next ? next->proc(code, wParam, lParam) : 0;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  Lock g(userLock());
  auto& s = state();
  auto it = s.hooks.find(reinterpret_cast<std::uintptr_t>(hook));
  if (it == s.hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  // Copied before the map entry is erased, since the thread and the list position are still looked
  // up through it.
  auto me = it->second;
  s.hooks.erase(it);
  auto qit = s.queues.find(me->threadId);
  if (qit != s.queues.end()) {
    auto& list = qit->second->hooks;
    list.erase(std::remove(list.begin(), list.end(), me), list.end());
    qit->second->hookCount = static_cast<int>(list.size());
  }
  return TRUE;
}

// ---- the default window procedure ---------------------------------------------------

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return defaultText(window, message, wParam, lParam);
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Painting nothing still clears the update; otherwise look would offer WM_PAINT for this
      // window again and again.
      if (BeginPaint(window, &ps)) EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        Lock g(userLock());
        Window* w = find(window);
        if (!w || !w->cls) return 0;
        brush = w->cls->background;
      }
      if (!brush) return 0;
      auto value = reinterpret_cast<std::uintptr_t>(brush);
      // A class may give a system colour plus one in place of a brush: COLOR_WINDOW + 1 is 6 and
      // becomes sysBrush(5). Greater values are real brush handles.
      if (value <= static_cast<std::uintptr_t>(COLOR_INFOBK) + 1) brush = sysBrush(static_cast<int>(value) - 1);
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_NCPAINT:
      drawFrame(window);
      return 0;
    case WM_NCACTIVATE:
      drawFrame(window);
      return TRUE;
    case WM_SETCURSOR: {
      HWND parent;
      HCURSOR cursor = nullptr;
      {
        Lock g(userLock());
        Window* w = find(window);
        if (!w) return FALSE;
        parent = w->parent;
        if (w->cls) cursor = w->cls->cursor;
      }
      // The parent is asked first and can settle the cursor for its children by answering TRUE.
      if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The low word is the hit code, read as signed because some codes are negative. Over a
      // client area whose class has no cursor, the current one stays.
      if (static_cast<SHORT>(LOWORD(lParam)) == HTCLIENT && cursor) SetCursor(cursor);
      else if (static_cast<SHORT>(LOWORD(lParam)) != HTCLIENT) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent;
      DWORD ex;
      {
        Lock g(userLock());
        Window* w = find(window);
        if (!w) return MA_NOACTIVATE;
        parent = w->parent;
        ex = w->exStyle;
      }
      if (parent) {
        LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
        // Any answer but 0 from the parent decides; only without one does the window's own
        // WS_EX_NOACTIVATE count.
        if (r) return r;
      }
      return (ex & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      // By now activate has recorded the window as active, so SetFocus does not start another
      // activation for it.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window)) SetFocus(window);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      RECT client{}, wr{};
      {
        Lock g(userLock());
        Window* w = find(window);
        if (!w) return 0;
        client = w->client;
        wr = w->rect;
      }
      // WM_SIZE and WM_MOVE are derived here, so a procedure that keeps this message to itself
      // does without them. The client rectangle is relative to the window's: a window at (100, 50)
      // with its client at (4, 23) reports a move to (104, 73).
      if (!(pos->flags & SWP_NOSIZE))
        SendMessageA(window, WM_SIZE, IsIconic(window) ? SIZE_MINIMIZED : SIZE_RESTORED,
                     MAKELPARAM(client.right - client.left, client.bottom - client.top));
      if (!(pos->flags & SWP_NOMOVE)) SendMessageA(window, WM_MOVE, 0, MAKELPARAM(wr.left + client.left, wr.top + client.top));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system and must be masked off: 0xF063 is still
      // SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 says that Alt was held, as onKey sets it. The close is posted, so it runs after
      // this key message has been dealt with.
      if (wParam == VK_F4 && (lParam & (1 << 29)))
        PostMessageA(GetAncestor(window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU: {
      // Passed up from parent to parent until a window handles it or the next one is the desktop.
      HWND parent = GetAncestor(window, GA_PARENT);
      if (parent && !vistrel::win32::user::isDesktop(parent)) return SendMessageA(parent, message, wParam, lParam);
      return 0;
    }
    case WM_DISPLAYCHANGE: {
      std::vector<HWND> children;
      {
        Lock g(userLock());
        Window* w = find(window);
        if (w) children = w->children;
      }
      for (HWND c : children) SendMessageA(c, message, wParam, lParam);
      return 0;
    }
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT wr;
      if (!GetWindowRect(window, &wr)) return HTNOWHERE;
      if (p.x < wr.left || p.y < wr.top || p.x >= wr.right || p.y >= wr.bottom) return HTNOWHERE;
      POINT c = p;
      ScreenToClient(window, &c);
      RECT cr;
      GetClientRect(window, &cr);
      if (c.x >= 0 && c.y >= 0 && c.x < cr.right && c.y < cr.bottom) return HTCLIENT;
      // Above the client area, the strip as thick as the left frame inset still counts as border.
      // With the window's top at 100 and an inset of 4, y 102 is HTBORDER and y 104 is HTCAPTION.
      if (c.y < 0 && (GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) == static_cast<LONG>(WS_CAPTION) &&
          p.y >= wr.top + vistrel::win32::user::frameInsets(GetWindowLongA(window, GWL_STYLE), GetWindowLongA(window, GWL_EXSTYLE)).left)
        return HTCAPTION;
      return HTBORDER;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(sysBrush(COLOR_3DFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(sysBrush(COLOR_WINDOW));
    }
    case WM_QUERYDRAGICON: {
      Lock g(userLock());
      Window* w = find(window);
      return w && w->cls ? reinterpret_cast<LRESULT>(w->cls->icon) : 0;
    }
    default:
      return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(window, message, wParam, lParam);
}

// ---- modal loops ---------------------------------------------------------------------

bool vistrel::win32::runModalLoop(HWND owner, const bool* done) {
  bool disabled = false;
  // Only an owner that was enabled is disabled and later enabled again, so an inner loop does not
  // give back an owner that an outer loop has disabled.
  if (owner && IsWindow(owner) && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled = true;
  }
  bool quit = false;
  MSG msg;
  // The flag is tested between messages, so whoever sets it from elsewhere must also make a
  // message arrive. With a null `done` the loop runs until quit or a failed retrieval.
  while (!(done && *done)) {
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) {
      quit = true;
      // GetMessageA has consumed the quit, so it is raised again with the same exit code for the
      // loop outside this one.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (r == -1) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  return !quit;
}
