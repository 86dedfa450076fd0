/*
 * Shows a composed desktop in an SDL window, turns SDL events into InputEvents and plays sound
 * through an SDL audio device. SdlBackend::start() spawns a thread that opens the window, then
 * loops: it handles events, runs queued tasks, applies the cursor and presents at most about 60
 * times a second. Other threads leave the window alone; they set a flag or queue work under mutex_
 * and push a wake event. Sound devices open and close through runOnThread(), after which the
 * callback pulls samples. Shutdown sets finished_ first, so waiting callers are released before
 * SDL goes.
 */
#include "sdl_backend.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "sdl_input.h"
#include "sound.h"

namespace vistrel::desktop::detail {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::microseconds(1000000 / 60);

void debugLog(const std::string& text) {
  if (std::getenv("VISTREL_DEBUG")) std::fprintf(stderr, "desktop(sdl): %s\n", text.c_str());
}

class SdlBackendImpl;

// SDL audio: opened and closed on the SDL thread; SDL's own audio thread
// pulls through the callback.
class SdlSound final : public SoundDevice {
 public:
  explicit SdlSound(SdlBackendImpl& backend) : backend_(backend) {}
  bool open(int sampleRate, int channels, int bits, Pull pull) override;
  void close() override;
  bool isOpen() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_ != 0;
  }
  std::uint64_t bytesPlayed() const override { return played_.load(); }
  // On the SDL thread as it ends.
  void closeOnThread();

 private:
  // Takes no mutex_: close() holds that mutex while SDL_CloseAudioDevice() waits for this function
  // to return, so locking here would deadlock. pull_ is set before the device opens and cleared
  // after the device is gone.
  static void SDLCALL callback(void* self, Uint8* stream, int len) {
    auto* sound = static_cast<SdlSound*>(self);
    sound->pull_(stream, len);
    sound->played_ += static_cast<std::uint64_t>(len);
    sound->capture(stream, static_cast<std::size_t>(len));
  }

  SdlBackendImpl& backend_;
  mutable std::mutex mutex_;
  SDL_AudioDeviceID device_ = 0;  // guarded by mutex_; SDL calls on the SDL thread
  bool audioStarted_ = false;     // SDL thread only
  Pull pull_;
  std::atomic<std::uint64_t> played_{0};
};

class SdlBackendImpl final : public SdlBackend {
 public:
  explicit SdlBackendImpl(Hooks hooks) : hooks_(std::move(hooks)), sound_(*this) {}
  ~SdlBackendImpl() override { stop(); }

  // Starts the thread and blocks until the window is up or opening it has failed. On failure it
  // joins the thread, so the cleanup in run() has finished and the destructor's stop() finds
  // nothing to join.
  bool begin(int width, int height, std::string& error) {
    deskW_ = width;
    deskH_ = height;
    thread_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return started_ || finished_; });
    if (started_) return true;
    error = error_;
    lock.unlock();
    thread_.join();
    return false;
  }

  void invalidate() override {
    dirty_ = true;
    wake();
  }

  // The sizes are ignored here: present() takes the new size from the next composed frame.
  void modeChanged(int, int) override { invalidate(); }

  std::uint64_t presents() const override { return presents_.load(); }

  // Waits for a frame whose composition starts after this call. Each call takes a new number from
  // requested_, and present() reports the number it read before composing: with requested_ at 4,
  // the call waits for presented_ to reach 5. A frame already being composed carries 4 at most and
  // does not count.
  bool waitPresented(int timeoutMs) override {
    if (std::this_thread::get_id() == threadId_) return false;  // it presents only when this returns
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished_) return false;
    const std::uint64_t target = ++requested_;
    lock.unlock();
    invalidate();
    lock.lock();
    // The wait also ends when the thread finishes, so presented_ is tested again to tell a shown
    // frame from shutdown or timeout. A negative timeout counts as zero.
    return cv_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                        [&] { return presented_ >= target || finished_; }) &&
           presented_ >= target;
  }

  SoundDevice& sound() override { return sound_; }

  void setCursor(CursorLook shape, std::vector<std::uint32_t> image, int width, int height, int hotX,
                 int hotY) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wantedCursor_ = {shape, std::move(image), width, height, hotX, hotY};
      cursorChanged_ = true;
    }
    wake();
  }

  void stop() override {
    quit_ = true;
    wake();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // asked from a handler on the SDL thread: it ends after the handler
      return;
    }
    thread_.join();
  }

  // Runs `task` on the SDL thread and waits for it; false when the thread has
  // ended.
  bool runOnThread(const std::function<void()>& task) {
    if (std::this_thread::get_id() == threadId_) {
      task();
      return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // A task queued after the final runTasks() would not run, so new ones are refused once
    // quitting has begun.
    if (finished_ || quit_) return false;
    bool done = false;
    // The queued function refers to this call's locals. That holds because the wait below ends
    // only when it has run, or when run() has set finished_ and cleared the queue under the same
    // mutex.
    tasks_.push_back([&] {
      task();
      std::lock_guard<std::mutex> finishedLock(mutex_);
      done = true;
      cv_.notify_all();
    });
    lock.unlock();
    wake();
    lock.lock();
    cv_.wait(lock, [&] { return done || finished_; });
    return done;
  }

 private:
  // Merges wake-ups: while one event is pending, further calls push nothing, and handle() clears
  // the flag when it arrives. Before the event type is registered the call does nothing; the loop
  // finds the work on its first pass or after its 250 ms wait.
  void wake() {
    if (wakeEvent_ == 0 || wakePending_.exchange(true)) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    if (SDL_PushEvent(&e) <= 0) wakePending_ = false;
  }

  void fail(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = what;
    finished_ = true;
    cv_.notify_all();
  }

  void run() {
    threadId_ = std::this_thread::get_id();
    // Ctrl+C and kill end the program as they would without SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(std::string("SDL_Init: ") + SDL_GetError());
    // Without a display SDL falls back to drivers that show nothing; those
    // count only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
      SDL_Quit();
      return fail(std::string("no display: SDL found only its \"") + driver + "\" video driver");
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    if (wakeEvent_ == static_cast<Uint32>(-1)) wakeEvent_ = 0;
    if (!openWindow()) {
      fail(std::string("window: ") + SDL_GetError());
      // Stops wake() from pushing events into an SDL that is about to quit.
      wakeEvent_ = 0;
      closeWindow();
      SDL_Quit();
      return;
    }
    SDL_StartTextInput();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      started_ = true;
      cv_.notify_all();
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    debugLog("window " + std::to_string(winW_) + "x" + std::to_string(winH_) + " for " + std::to_string(deskW_) +
             "x" + std::to_string(deskH_) + ", renderer " + (info.name ? info.name : "?"));
    loop();
    {
      // From here on nothing more runs on this thread: callers waiting for a
      // task are released (their task did not run).
      std::lock_guard<std::mutex> lock(mutex_);
      // This must come before closeOnThread() takes the sound's mutex: a thread in
      // SdlSound::open() or close() holds that mutex while it waits for a task, and would
      // otherwise block this thread for good.
      finished_ = true;
      tasks_.clear();
      cv_.notify_all();
    }
    sound_.closeOnThread();
    freeCursors();
    closeWindow();
    SDL_Quit();
  }

  bool openWindow() {
    SDL_Rect area{0, 0, 0, 0};
    // Usable bounds leave out taskbars and docks; the full display is the fallback. If both fail,
    // area stays 0 x 0 and fitWindow() keeps the desktop's own size.
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    fitWindow(deskW_, deskH_, area.w, area.h, winW_, winH_);
    window_ = SDL_CreateWindow("Vistrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW_, winH_,
                               SDL_WINDOW_SHOWN);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    return makeTexture();
  }

  bool makeTexture() {
    if (texture_) SDL_DestroyTexture(texture_);
    // XRGB8888 in memory is B,G,R,X: the surfaces' own byte order.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, deskW_, deskH_);
    return texture_ != nullptr;
  }

  // Accepts a half-opened window, since openWindow() can fail at each step. Texture and renderer
  // go before the window they were made for.
  void closeWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  // A new desktop size: a new texture and a window that fits the screen.
  void resizeDesktop(int width, int height) {
    deskW_ = width;
    deskH_ = height;
    SDL_Rect area{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) != 0) SDL_GetDisplayBounds(0, &area);
    fitWindow(deskW_, deskH_, area.w, area.h, winW_, winH_);
    SDL_SetWindowSize(window_, winW_, winH_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    if (!makeTexture()) debugLog(std::string("texture: ") + SDL_GetError());
  }

  // Sleeps in SDL until an event or the timeout. With nothing to draw it still wakes every 250 ms
  // to look at quit_, tasks and cursor, which covers a wake event that could not be pushed. Events
  // are drained before drawing, so a burst of mouse moves is handled ahead of one frame.
  void loop() {
    auto lastPresent = Clock::now() - kFrameInterval;
    while (!quit_) {
      int timeout = 250;
      if (dirty_) {
        const auto due = lastPresent + kFrameInterval;
        const auto now = Clock::now();
        // Rounded up, because the cast cuts to whole milliseconds: with 5.4 ms left it waits 6,
        // whereas 0.4 ms would become 0 and spin until the frame is due.
        timeout = due <= now ? 0 : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()) + 1;
      }
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, timeout)) {
        handle(e);
        while (!quit_ && SDL_PollEvent(&e)) handle(e);
      }
      runTasks();
      applyCursor();
      if (quit_) break;
      if (dirty_ && Clock::now() - lastPresent >= kFrameInterval) {
        present();
        lastPresent = Clock::now();
      }
    }
    // Runs tasks accepted before quit_ was set, whose callers are still waiting.
    runTasks();
  }

  static SDL_SystemCursor systemCursor(CursorLook shape) {
    switch (shape) {
      case CursorLook::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
      case CursorLook::Wait: return SDL_SYSTEM_CURSOR_WAIT;
      case CursorLook::Cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
      case CursorLook::SizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
      case CursorLook::SizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
      case CursorLook::SizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
      case CursorLook::SizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
      case CursorLook::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
      case CursorLook::No: return SDL_SYSTEM_CURSOR_NO;
      case CursorLook::Hand: return SDL_SYSTEM_CURSOR_HAND;
      case CursorLook::AppStarting: return SDL_SYSTEM_CURSOR_WAITARROW;
      default: return SDL_SYSTEM_CURSOR_ARROW;  // Arrow, UpArrow
    }
  }

  // Shows the cursor last asked for. System cursors are made once and kept;
  // an image cursor lives until the next one replaces it.
  void applyCursor() {
    CursorRequest want;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!cursorChanged_) return;
      cursorChanged_ = false;
      want = std::move(wantedCursor_);
    }
    if (want.shape == CursorLook::Hidden) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_Cursor* cursor = nullptr;
    if (want.shape == CursorLook::Custom) {
      // The surface only borrows want.image, which must hold width x height pixels and outlive it.
      // SDL_CreateColorCursor() makes its own copy, so both can go afterwards.
      SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(want.image.data(), want.width, want.height, 32,
                                                              want.width * 4, SDL_PIXELFORMAT_ARGB8888);
      if (image) {
        cursor = SDL_CreateColorCursor(image, want.hotX, want.hotY);
        SDL_FreeSurface(image);
      }
      if (!cursor) {
        debugLog(std::string("cursor image: ") + SDL_GetError());
        return;
      }
    } else {
      SDL_Cursor*& cached = systemCursors_[static_cast<int>(systemCursor(want.shape))];
      if (!cached) cached = SDL_CreateSystemCursor(systemCursor(want.shape));
      cursor = cached;
      if (!cursor) return;
    }
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
    // Freed only after the new cursor is set, so the one on screen is not pulled away. System
    // cursors are not stored in customCursor_, as they stay cached until freeCursors().
    if (customCursor_ && customCursor_ != cursor) SDL_FreeCursor(customCursor_);
    customCursor_ = want.shape == CursorLook::Custom ? cursor : nullptr;
  }

  void freeCursors() {
    if (customCursor_) SDL_FreeCursor(customCursor_);
    customCursor_ = nullptr;
    for (SDL_Cursor*& c : systemCursors_) {
      if (c) SDL_FreeCursor(c);
      c = nullptr;
    }
  }

  // Takes each task off the queue under the lock but runs it without: a task from runOnThread()
  // locks mutex_ itself to report that it is done.
  void runTasks() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  // The request number is read and dirty_ cleared before composing, so that a waitPresented() or
  // invalidate() arriving during the composition leads to another frame instead of being lost.
  void present() {
    std::uint64_t request;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      request = requested_;
    }
    dirty_ = false;
    hooks_.compose(frame_);
    if (frame_.width() == 0) return;
    if (frame_.width() != deskW_ || frame_.height() != deskH_) resizeDesktop(frame_.width(), frame_.height());
    if (texture_) {
      SDL_UpdateTexture(texture_, nullptr, frame_.bits(), frame_.pitch());
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_RenderPresent(renderer_);
    }
    ++presents_;
    std::lock_guard<std::mutex> lock(mutex_);
    presented_ = std::max(presented_, request);
    cv_.notify_all();
  }

  // Maps window pixels to desktop pixels: x 480 in a window 960 wide that shows a desktop 1920
  // wide becomes 960.
  void mouseAt(InputEvent& ev, int wx, int wy) {
    ev.x = windowToDesktop(wx, winW_, deskW_);
    ev.y = windowToDesktop(wy, winH_, deskH_);
    ev.modifiers = modifiersFromSdl(static_cast<Uint16>(SDL_GetModState()));
  }

  void handle(const SDL_Event& e) {
    if (wakeEvent_ != 0 && e.type == wakeEvent_) {
      // Cleared before the loop looks at tasks, cursor and dirty_, so a wake() after this point
      // queues a new event and its work is not missed.
      wakePending_ = false;
      return;
    }
    InputEvent ev;
    switch (e.type) {
      case SDL_QUIT:
        if (hooks_.quit) hooks_.quit();
        return;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          winW_ = e.window.data1;
          winH_ = e.window.data2;
          dirty_ = true;
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          dirty_ = true;
        }
        return;
      case SDL_MOUSEMOTION:
        ev.kind = InputEvent::MouseMove;
        mouseAt(ev, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          ev.button = 0;
        else if (e.button.button == SDL_BUTTON_RIGHT)
          ev.button = 1;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
          ev.button = 2;
        else
          return;
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::ButtonDown : InputEvent::ButtonUp;
        mouseAt(ev, e.button.x, e.button.y);
        break;
      case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) return;
        ev.kind = InputEvent::Wheel;
        ev.wheelDelta = notches * 120;
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        mouseAt(ev, wx, wy);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Keycode key = e.key.keysym.sym;
        ev.vk = vkFromSdl(key);
        if (ev.vk == 0) return;
        ev.kind = e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
        ev.repeat = e.key.repeat != 0;
        ev.modifiers = modifiersFromSdl(e.key.keysym.mod);
        cursorDesktop(ev.x, ev.y);
        hooks_.input(ev, sideVkFromSdl(key));
        if (ev.kind == InputEvent::KeyDown) {
          // SDL sends no text input for these keys, so the Char event is made here, after its
          // KeyDown. A repeated KeyDown makes another one.
          if (unsigned ch = controlCharFor(key, ev.modifiers)) {
            InputEvent c = ev;
            c.kind = InputEvent::Char;
            c.ch = ch;
            hooks_.input(c, 0);
          }
        }
        return;
      }
      case SDL_TEXTINPUT:
        textInput(e.text.text);
        return;
      default:
        return;
    }
    hooks_.input(ev, 0);
  }

  void cursorDesktop(int& x, int& y) {
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    x = windowToDesktop(wx, winW_, deskW_);
    y = windowToDesktop(wy, winH_, deskH_);
  }

  // UTF-8 text from the input method, one Char event per character.
  void textInput(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned modifiers = modifiersFromSdl(static_cast<Uint16>(SDL_GetModState()));
    int x = 0, y = 0;
    cursorDesktop(x, y);
    while (*p) {
      unsigned c = *p++;
      // The lead byte tells how many continuation bytes follow. For C3 A9 (e acute) more is 1, the
      // mask leaves 3 of C3, and (3 << 6) | 0x29 gives 0xE9.
      int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (c >= 0x80 && c < 0xC0) continue;  // stray continuation byte
      c &= more == 3 ? 0x07u : more == 2 ? 0x0Fu : more == 1 ? 0x1Fu : 0x7Fu;
      bool ok = true;
      for (; more > 0; --more) {
        // The terminating zero fails this test too, so a cut-off sequence stops here. The byte is
        // not consumed and is read as the start of the next character.
        if ((*p & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        c = (c << 6) | (*p++ & 0x3Fu);
      }
      if (!ok || c > 0x10FFFF) continue;
      InputEvent ev;
      ev.kind = InputEvent::Char;
      ev.ch = c;
      ev.modifiers = modifiers;
      ev.x = x;
      ev.y = y;
      hooks_.input(ev, 0);
    }
  }

  friend class SdlSound;

  Hooks hooks_;
  std::thread thread_;
  std::thread::id threadId_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool started_ = false, finished_ = false;  // guarded by mutex_
  std::string error_;
  std::deque<std::function<void()>> tasks_;
  std::uint64_t requested_ = 0, presented_ = 0;
  struct CursorRequest {
    CursorLook shape = CursorLook::Arrow;
    std::vector<std::uint32_t> image;
    int width = 0, height = 0, hotX = 0, hotY = 0;
  };
  CursorRequest wantedCursor_;  // guarded by mutex_
  bool cursorChanged_ = false;
  std::atomic<Uint32> wakeEvent_{0};
  std::atomic<bool> wakePending_{false};
  std::atomic<bool> dirty_{true};
  std::atomic<bool> quit_{false};
  std::atomic<std::uint64_t> presents_{0};
  // SDL thread only:
  int deskW_ = 0, deskH_ = 0, winW_ = 0, winH_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Surface frame_;
  SDL_Cursor* systemCursors_[SDL_NUM_SYSTEM_CURSORS] = {};
  SDL_Cursor* customCursor_ = nullptr;
  SdlSound sound_;
};

// Holds mutex_ across the task, so another thread's isOpen() waits for the outcome instead of
// seeing a half-opened device. The old device is closed first because its callback uses pull_,
// rate_, channels_ and bits_, which are replaced here.
bool SdlSound::open(int sampleRate, int channels, int bits, Pull pull) {
  close();
  if (!soundFormatOk(sampleRate, channels, bits) || !pull) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  rate_ = sampleRate;
  channels_ = channels;
  bits_ = bits;
  pull_ = std::move(pull);
  played_ = 0;
  bool ok = false;
  backend_.runOnThread([&] {
    if (!audioStarted_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        debugLog(std::string("audio: ") + SDL_GetError());
        return;
      }
      audioStarted_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = static_cast<Uint8>(channels);
    // About 20 ms a period, a power of two as devices prefer.
    Uint16 samples = 64;
    while (samples < sampleRate / 50 && samples < 8192) samples = static_cast<Uint16>(samples * 2);
    // At 44100 Hz the target is 882 frames and doubling stops at 1024, about 23 ms; at 8000 Hz the
    // target is 160 and gives 256, or 32 ms.
    want.samples = samples;
    want.callback = &SdlSound::callback;
    want.userdata = this;
    // No allowed changes: SDL converts to the device's format itself, so the
    // callback always sees the format asked for.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      debugLog(std::string("audio open: ") + SDL_GetError());
      return;
    }
    SDL_PauseAudioDevice(device_, 0);
    ok = true;
  });
  if (!ok) pull_ = nullptr;
  return ok;
}

void SdlSound::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_ == 0) return;
  const SDL_AudioDeviceID device = device_;
  // SDL_CloseAudioDevice waits until the callback has returned.
  if (backend_.runOnThread([device] { SDL_CloseAudioDevice(device); })) {
    // When the SDL thread is ending the task is refused and device_ stays set, for closeOnThread()
    // to close.
    device_ = 0;
    pull_ = nullptr;
  }
}

// Closes the device directly, since tasks are no longer run at this point. A zero device_ means
// that close() came first or that nothing was open.
void SdlSound::closeOnThread() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  pull_ = nullptr;
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::start(Hooks hooks, int width, int height, std::string& error) {
  auto backend = std::make_unique<SdlBackendImpl>(std::move(hooks));
  if (!backend->begin(width, height, error)) return nullptr;
  return backend;
}

}  // namespace vistrel::desktop::detail
