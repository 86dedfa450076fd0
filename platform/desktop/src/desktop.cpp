// The desktop singleton: display mode, scene, overlay, input state; the
// headless back end, and the SDL one when chosen.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "compose.h"
#include "sdl_backend.h"
#include "sound.h"

namespace vistrel::desktop {
namespace {

// These values index keys_ directly, so mouse buttons and keyboard keys share one table of 256
// entries.
constexpr unsigned kVkLButton = 0x01, kVkRButton = 0x02, kVkMButton = 0x04;
constexpr unsigned kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;
constexpr unsigned kVkLShift = 0xA0, kVkRShift = 0xA1, kVkLControl = 0xA2, kVkRControl = 0xA3, kVkLMenu = 0xA4,
                   kVkRMenu = 0xA5;

void debugLog(const std::string& text) {
  // The variable is looked up on each call, and merely being set turns the log on, even with an
  // empty value.
  if (std::getenv("VISTREL_DEBUG")) std::fprintf(stderr, "desktop: %s\n", text.c_str());
}

bool depthOk(int bpp) { return bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32; }

// Declared ahead because registerAtExit() names it, while its body needs instance() and so the
// whole class.
void shutdownAtExit();

// mutex_ guards the mode, the overlay, the cursor shape and the callbacks. Callbacks are copied
// under it and called after it is released, since it is not recursive and a callback may well ask
// for width() or replace itself. Key and cursor positions are atomics, so reading them takes no
// lock.
class DesktopImpl final : public Desktop {
 public:
  DesktopImpl() {
    width_ = 1280;
    height_ = 1024;
    bpp_ = 32;
    // An empty variable counts as unset. A malformed one leaves the defaults above in force,
    // because parseScreenMode writes its results only on success.
    if (const char* screen = std::getenv("VISTREL_SCREEN"); screen && *screen) {
      int w, h, b;
      if (parseScreenMode(screen, w, h, b))
        width_ = w, height_ = h, bpp_ = b;
      else
        std::fprintf(stderr, "vistrel: VISTREL_SCREEN \"%s\" is not WIDTHxHEIGHT[xBITS]; using 1280x1024x32\n", screen);
    }
    const char* choice = std::getenv("VISTREL_DESKTOP");
    std::string wanted = choice && *choice ? choice : "";
    if (wanted.empty()) {
      const char* display = std::getenv("DISPLAY");
      wanted = display && *display ? "sdl" : "headless";
    } else if (wanted != "sdl" && wanted != "headless") {
      std::fprintf(stderr, "vistrel: VISTREL_DESKTOP \"%s\" is neither \"sdl\" nor \"headless\"; running headless\n",
                   wanted.c_str());
      wanted = "headless";
    }
    if (wanted == "sdl") {
      detail::SdlBackend::Hooks hooks;
      // The hooks hold a bare `this`, which stays valid because the object is never deleted.
      hooks.compose = [this](Surface& out) { compose(out); };
      hooks.input = [this](const InputEvent& e, unsigned sideVk) { deliver(e, sideVk); };
      hooks.quit = [this] {
        std::function<void()> handler;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          handler = quit_;
        }
        if (handler)
          handler();
        else
          debugLog("close of the desktop window ignored (no quit handler)");
      };
      std::string error;
      sdl_ = detail::SdlBackend::start(std::move(hooks), width_, height_, error);
      // A failed start leaves sdl_ null, and that null is what the other methods test to behave as
      // headless. The pointer is set only here, in the constructor, which is why they read it
      // without the lock.
      if (!sdl_) std::fprintf(stderr, "vistrel: cannot show the desktop through SDL (%s); running headless\n", error.c_str());
    }
    debugLog(std::string("back end ") + (sdl_ ? "sdl " : "headless ") + std::to_string(width_) + "x" +
             std::to_string(height_) + "x" + std::to_string(bpp_));
  }

  Backend backend() const override { return sdl_ ? Backend::Sdl : Backend::Headless; }

  int width() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return width_;
  }
  int height() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return height_;
  }
  int bitsPerPixel() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return bpp_;
  }

  bool setMode(int width, int height, int bitsPerPixel) override {
    // Refused before anything is stored, so a false result means the old mode stands and no
    // listener was called.
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || !depthOk(bitsPerPixel)) return false;
    std::vector<std::function<void()>> listeners;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      width_ = width;
      height_ = height;
      bpp_ = bitsPerPixel;
      // Listeners are copied in order of their ids, oldest first. One removed after this copy is
      // still called for this change.
      for (auto& [id, listener] : listeners_) listeners.push_back(listener);
    }
    if (sdl_ && !stopped_) sdl_->modeChanged(width, height);
    for (auto& listener : listeners) listener();
    // Asked for last, so the new picture includes what the listeners changed in answer to the
    // mode.
    invalidate();
    return true;
  }

  int onModeChange(std::function<void()> listener) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Ids start at 1 and are not reused after removal. An empty listener gets an id but no entry,
    // and removing that id later does nothing.
    const int id = ++lastListener_;
    if (listener) listeners_[id] = std::move(listener);
    return id;
  }

  void removeModeListener(int id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(id);
  }

  void setSceneProvider(std::function<void(std::vector<SceneItem>&)> provider) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      provider_ = std::move(provider);
    }
    registerAtExit();
    invalidate();
  }

  void invalidate() override {
    // Counted in headless mode and after shutdown too, when there is no back end to tell.
    ++invalidations_;
    if (sdl_ && !stopped_) sdl_->invalidate();
  }
  std::uint64_t invalidations() const override { return invalidations_.load(); }
  std::uint64_t presents() const override { return sdl_ ? sdl_->presents() : 0; }
  bool waitPresented(int timeoutMs) override {
    // Headless presents nothing, so there is nothing to wait for.
    if (!sdl_) return true;
    return sdl_->waitPresented(timeoutMs);
  }

  void setOverlay(const Surface* surface, int dstX, int dstY, int dstW, int dstH, std::uint32_t keyColour,
                  bool shown) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The top byte of the key is dropped: 0xFF00FF00 is kept as 0x0000FF00. The surface is only
      // pointed to, not owned; composeScene checks that it still exists before reading it.
      overlay_ = detail::OverlayState{surface, dstX, dstY, dstW, dstH, keyColour & 0x00FFFFFFu, shown};
    }
    invalidate();
  }

  void compose(Surface& out) override {
    std::function<void(std::vector<SceneItem>&)> provider;
    detail::OverlayState overlay;
    int w, h;
    {
      // One consistent snapshot of mode, overlay and provider. If the mode changes while the
      // provider runs, this picture keeps the old size, and setMode's own invalidate() asks for
      // another.
      std::lock_guard<std::mutex> lock(mutex_);
      provider = provider_;
      overlay = overlay_;
      w = width_;
      h = height_;
    }
    std::vector<SceneItem> items;
    if (provider) provider(items);
    // composeScene clips to the size it is given, so the size of the picture is decided here.
    out.resize(w, h);
    detail::composeScene(items, overlay, kBackground, out);
  }

  bool saveScreenPng(const std::string& path) override {
    Surface screen;
    // Composed afresh rather than read back from a window, so it works headless as well.
    compose(screen);
    return savePng(screen.view(), path);
  }

  void setInputSink(std::function<void(const InputEvent&)> sink) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sink_ = std::move(sink);
    }
    registerAtExit();
  }

  // The event's own code also serves as the side code: injecting 0x10 marks 0x10 as down, and
  // neither 0xA0 nor 0xA1.
  void inject(const InputEvent& event) override { deliver(event, event.vk); }

  bool keyDown(unsigned vk) const override {
    auto down = [this](unsigned k) { return keys_[k & 0xFF].load(std::memory_order_relaxed); };
    if (vk > 0xFF) return false;
    switch (vk) {
      // A general code is down when either side is. With only 0xA1 held, keyDown(0x10) is true and
      // keyDown(0xA0) is false.
      case kVkShift: return down(kVkShift) || down(kVkLShift) || down(kVkRShift);
      case kVkControl: return down(kVkControl) || down(kVkLControl) || down(kVkRControl);
      case kVkMenu: return down(kVkMenu) || down(kVkLMenu) || down(kVkRMenu);
      default: return down(vk);
    }
  }
  int cursorX() const override { return cursorX_.load(); }
  int cursorY() const override { return cursorY_.load(); }

  void setCursor(CursorLook shape) override {
    if (shape == CursorLook::Custom) return;  // only through setCursorImage
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // An unchanged shape does not reach the back end. After setCursorImage the stored look is
      // Custom, so going back to Arrow does get through.
      if (cursor_ == shape) return;
      cursor_ = shape;
    }
    if (sdl_) sdl_->setCursor(shape, {}, 0, 0, 0, 0);
  }

  bool setCursorImage(const std::vector<std::uint32_t>& argb, int width, int height, int hotX, int hotY) override {
    // The pixel count must match the size exactly, and the hot spot must lie inside the image: for
    // a width of 32, hotX runs from 0 to 31.
    if (width <= 0 || height <= 0 || width > 256 || height > 256 ||
        argb.size() != static_cast<std::size_t>(width) * height || hotX < 0 || hotY < 0 || hotX >= width ||
        hotY >= height)
      return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cursor_ = CursorLook::Custom;
    }
    if (sdl_) sdl_->setCursor(CursorLook::Custom, argb, width, height, hotX, hotY);
    return true;
  }

  CursorLook cursorLook() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return cursor_;
  }

  void setQuitHandler(std::function<void()> handler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = std::move(handler);
  }

  SoundDevice& sound() override {
    registerAtExit();
    if (sdl_) return sdl_->sound();
    return headlessSound_;
  }

  void shutdown() override {
    // Held until the back end has stopped, so a second caller arriving meanwhile returns only once
    // the stop is complete.
    std::lock_guard<std::mutex> once(shutdownMutex_);
    // Set before the stop, so setMode() and invalidate() cease calling the back end. The back end
    // object itself is kept, since sound() and presents() still use it.
    if (stopped_.exchange(true)) return;
    headlessSound_.close();
    if (sdl_) sdl_->stop();
  }

  // Each registration puts the shutdown after the static destructors of
  // whatever was constructed before it (the windows layer's state, a sound
  // user), so the back end's thread never calls into them once they are gone.
  void registerAtExit() {
    int n = atExitCount_.load();
    // Claims one of 16 registrations. A failed exchange reloads n and tries again; once n is 16
    // nothing more is registered.
    while (n < 16 && !atExitCount_.compare_exchange_weak(n, n + 1)) {
    }
    // Exit handlers run in reverse order of registration, so the latest one does the shutdown and
    // the earlier ones find stopped_ set and return.
    if (n < 16) std::atexit(shutdownAtExit);
  }

 private:
  void deliver(const InputEvent& event, unsigned sideVk) {
    switch (event.kind) {
      case InputEvent::KeyDown:
      case InputEvent::KeyUp:
        // Only the side code goes into the table; the sink gets the event unaltered. State is
        // stored before the sink is called, so a sink that asks keyDown() sees the key as this
        // event leaves it.
        if (sideVk <= 0xFF) keys_[sideVk].store(event.kind == InputEvent::KeyDown, std::memory_order_relaxed);
        break;
      case InputEvent::ButtonDown:
      case InputEvent::ButtonUp: {
        static constexpr unsigned kButtons[3] = {kVkLButton, kVkRButton, kVkMButton};
        if (event.button >= 0 && event.button < 3)
          keys_[kButtons[event.button]].store(event.kind == InputEvent::ButtonDown, std::memory_order_relaxed);
        // A button event carries a position too, so it moves the cursor just as a mouse move does.
        [[fallthrough]];
      }
      case InputEvent::MouseMove:
      case InputEvent::Wheel:
        cursorX_ = event.x;
        cursorY_ = event.y;
        break;
      case InputEvent::Char: break;
    }
    std::function<void(const InputEvent&)> sink;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sink = sink_;
    }
    if (sink) sink(event);
  }

  mutable std::mutex mutex_;
  int width_, height_, bpp_;
  std::map<int, std::function<void()>> listeners_;
  int lastListener_ = 0;
  std::function<void(std::vector<SceneItem>&)> provider_;
  std::function<void(const InputEvent&)> sink_;
  std::function<void()> quit_;
  CursorLook cursor_ = CursorLook::Arrow;
  detail::OverlayState overlay_;
  std::atomic<std::uint64_t> invalidations_{0};
  std::array<std::atomic<bool>, 256> keys_{};
  std::atomic<int> cursorX_{0}, cursorY_{0};
  detail::HeadlessSound headlessSound_;
  std::unique_ptr<detail::SdlBackend> sdl_;
  std::mutex shutdownMutex_;
  std::atomic<bool> stopped_{false};
  std::atomic<int> atExitCount_{0};
};

DesktopImpl* instance() {
  // Never destroyed: windows and sound users with static storage may still
  // call in while the process ends; shutdown() at exit stops the back end.
  static DesktopImpl* desktop = [] {
    // Runs once, even if several threads make the first call together. Nothing the constructor
    // calls on this thread may use desktop(), as that would re-enter this initialisation.
    auto* d = new DesktopImpl();
    d->registerAtExit();
    return d;
  }();
  return desktop;
}

void shutdownAtExit() { instance()->shutdown(); }

}  // namespace

Desktop& desktop() { return *instance(); }

// "1280x1024" gives a depth of 32 by default, and "1280x1024x16" gives 16. The output arguments
// are untouched on failure.
bool parseScreenMode(const std::string& text, int& width, int& height, int& bitsPerPixel) {
  int values[3] = {0, 0, 32};
  int count = 0;
  std::size_t i = 0;
  while (count < 3) {
    std::size_t start = i;
    // A number has at most six digits, which keeps it within int. A seventh digit is then met
    // where a separator is expected, and the text is refused.
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 6) v = v * 10 + (text[i++] - '0');
    if (i == start) return false;
    values[count++] = static_cast<int>(v);
    if (i == text.size()) break;
    if (text[i] != 'x' && text[i] != 'X') return false;
    ++i;
    // A separator must be followed by something, so "800x600x" fails.
    if (i == text.size()) return false;
  }
  // Refuses a lone "800", and also "800x600x32x1", where text remains after the third number.
  if (i != text.size() || count < 2) return false;
  // The same limits as setMode, so a starting mode is one that setMode would accept.
  if (values[0] < 1 || values[1] < 1 || values[0] > 16384 || values[1] > 16384 || !depthOk(values[2])) return false;
  width = values[0];
  height = values[1];
  bitsPerPixel = values[2];
  return true;
}

}  // namespace vistrel::desktop
