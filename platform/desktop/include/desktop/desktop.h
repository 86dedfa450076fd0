// The screen of the emulated machine: a virtual desktop onto which the
// top-level windows are composited in z-order, the input that reaches it and
// the sound device.
//
// Two back ends share this interface:
//  - headless (the default in tests): nothing is shown; the desktop is
//    composed on demand (compose(), saveScreenPng()); input comes only from
//    inject(); the sound device is a fake whose clock is a byte counter.
//  - sdl: a real window that shows the desktop (scaled down to fit a smaller
//    screen), with mouse, keyboard, text input and SDL audio. SDL runs on one
//    thread of its own.
// VISTREL_DESKTOP chooses the back end ("headless" or "sdl"; default sdl when
// DISPLAY is set, else headless) and VISTREL_SCREEN the size and depth
// ("1280x1024x32" by default). Both are read once, on first use.
//
// This layer knows nothing of windows: the windows layer provides the scene
// (setSceneProvider) and takes the input (setInputSink).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vistrel::desktop {

// A view of pixels owned by someone else. bpp 32: bytes B,G,R,X per pixel
// (the order of a Windows 32-bit DIB; a COLORREF 0x00BBGGRR has R in its low
// byte); bpp 24: bytes B,G,R. Rows run top-down; pitch is the positive
// distance between rows in bytes.
struct PixelView {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int bpp = 32;
};

// A 32-bpp pixel buffer (B,G,R,X bytes, rows top-down, pitch = 4 * width).
// Pixel values as 32-bit words are 0x00RRGGBB; the X byte is ignored when
// pixels are read or compared.
//
// A surface that appears in the scene or as the overlay may be destroyed or
// resized at any time: both wait until a composition that is reading it has
// finished, and a composition never reads a surface that no longer exists.
// Drawing into the pixels needs no lock (a frame may show half a change);
// a writer that must never be seen half done (a video picture) holds a
// SurfacePixelsLock while it writes.
class Surface {
 public:
  Surface(int width = 0, int height = 0);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // New size; the part both sizes share keeps its pixels, new pixels are 0.
  // Negative sizes count as 0.
  void resize(int width, int height);
  PixelView view();
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return width_ * 4; }
  std::uint8_t* bits() { return reinterpret_cast<std::uint8_t*>(pixels_.data()); }
  const std::uint8_t* bits() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }
  // Row y as 32-bit pixels (the X byte may hold anything).
  std::uint32_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  // 0x00RRGGBB; 0 outside the surface.
  std::uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, std::uint32_t rgb);
  void fill(std::uint32_t rgb);
  // Fills a rectangle (clipped to the surface).
  void fillRect(int x, int y, int w, int h, std::uint32_t rgb);

 private:
  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

// Keeps every composition out while it is held: the pixels written meanwhile
// are seen all or not at all. Hold it briefly, and call nothing that resizes
// or destroys a surface while holding it.
class SurfacePixelsLock {
 public:
  SurfacePixelsLock();
  ~SurfacePixelsLock();
  SurfacePixelsLock(const SurfacePixelsLock&) = delete;
  SurfacePixelsLock& operator=(const SurfacePixelsLock&) = delete;
};

// One surface of the scene at its screen position.
struct SceneItem {
  const Surface* surface = nullptr;
  int x = 0, y = 0;  // screen position of the surface's (0,0)
  bool visible = true;
};

struct InputEvent {
  enum Kind { MouseMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp, Char } kind = MouseMove;
  int x = 0, y = 0;     // screen (desktop) coordinates of the mouse
  int button = 0;       // 0 left, 1 right, 2 middle
  int wheelDelta = 0;   // +-120 per notch, positive away from the user
  unsigned vk = 0;      // Windows virtual-key code (KeyDown, KeyUp)
  // Char: the UTF-32 character a WM_CHAR would carry: typed text, and after
  // their KeyDown the control codes of Backspace (8), Tab (9), Enter (13),
  // Escape (27) and Ctrl+letter (1..26). The layer above makes no characters
  // of its own from key events.
  unsigned ch = 0;
  unsigned modifiers = 0;  // kShift | kCtrl | kAlt
  // Key events only: true when the key was already down (auto-repeat).
  bool repeat = false;

  static constexpr unsigned kShift = 1;
  static constexpr unsigned kCtrl = 2;
  static constexpr unsigned kAlt = 4;
};

// The machine's sound device. It pulls PCM from its user at the device's rate
// through the function given to open(). Little-endian signed samples for 16
// bits, unsigned for 8 bits, channels interleaved.
class SoundDevice {
 public:
  using Pull = std::function<void(std::uint8_t* out, int bytes)>;
  virtual ~SoundDevice() = default;

  // Opens the device (closing an open one first). False when the format is
  // not supported (bits other than 8 or 16, channels other than 1 or 2, a rate
  // outside 1000..192000) or the device cannot be opened. `pull` is called on
  // the device's own thread (or, on the headless device, the thread that
  // advances it); it must fill all `bytes`. A pull may close the headless
  // device, never the SDL one (closing waits for the pull to return).
  virtual bool open(int sampleRate, int channels, int bits, Pull pull) = 0;
  // Stops pulling; when it returns, `pull` is not running and will not be
  // called again.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  int sampleRate() const { return rate_; }
  int channels() const { return channels_; }
  int bits() const { return bits_; }
  int bytesPerSecond() const { return rate_ * channels_ * bits_ / 8; }
  // Bytes pulled since open().
  virtual std::uint64_t bytesPlayed() const = 0;

  // --- the headless device's clock (no effect on a real device) ----------
  // In real-time mode (the default) the device pulls at its rate on a thread
  // of its own. In manual mode only advance() pulls.
  virtual void setManual(bool manual) {}
  virtual bool manual() const { return false; }
  // Pulls `bytes` (rounded down to whole sample frames) now, on the calling
  // thread. False when the device is not open or not the headless one.
  virtual bool advance(int bytes) { return false; }
  // What was pulled since open() (the first 16 MiB of it). Stable only while
  // nothing pulls (manual mode, or closed); playedCopy() is always safe.
  virtual const std::vector<std::uint8_t>& played() const;
  virtual std::vector<std::uint8_t> playedCopy() const { return {}; }

  // --- what was played since a mark (both devices) -------------------------
  // Tools outside the process ask for the sound a program played: mark()
  // starts a fresh capture of everything pulled from then on (its first
  // kCaptureLimit bytes; later bytes are counted but not kept). When the
  // device is opened again in another format, the capture starts over in
  // that format, so the bytes kept are always of one format.
  struct Capture {
    int sampleRate = 0, channels = 0, bits = 0;  // 0 while nothing was pulled
    std::vector<std::uint8_t> pcm;
    std::uint64_t bytesSinceMark = 0;  // kept or not
  };
  static constexpr std::size_t kCaptureLimit = 64u << 20;
  void mark();
  // False when there was no mark.
  bool captured(Capture& out) const;

 protected:
  // Called by the devices with every block they pulled.
  void capture(const std::uint8_t* data, std::size_t bytes);

  int rate_ = 0, channels_ = 0, bits_ = 0;

 private:
  mutable std::mutex captureMutex_;
  bool marked_ = false;
  Capture capture_;
};

// The mouse pointer's look: the system's shapes, an image of the program's
// own (Custom), or hidden.
enum class CursorLook {
  Arrow, IBeam, Wait, Cross, UpArrow, SizeNWSE, SizeNESW, SizeWE, SizeNS, SizeAll, No, Hand, AppStarting,
  Custom, Hidden
};

class Desktop {
 public:
  enum class Backend { Headless, Sdl };
  // The colour of the desktop where no window covers it.
  static constexpr std::uint32_t kBackground = 0x3A6EA5;

  virtual ~Desktop() = default;
  virtual Backend backend() const = 0;

  // --- display mode -------------------------------------------------------
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual int bitsPerPixel() const = 0;
  // A display change: the new mode takes effect, then every mode listener
  // runs (on the caller's thread, in the order they were added). Sizes below
  // 1x1 and depths other than 8, 15, 16, 24, 32 are refused (false).
  virtual bool setMode(int width, int height, int bitsPerPixel) = 0;
  // Returns an id for removeModeListener.
  virtual int onModeChange(std::function<void()> listener) = 0;
  virtual void removeModeListener(int id) = 0;

  // --- scene --------------------------------------------------------------
  // The function fills the items bottom to top (z-order) when a composition
  // needs them. It runs on the thread that composes (the caller of compose()
  // or the SDL back end's thread) and may take the windows layer's lock; the
  // desktop holds none of its own locks while calling it. Passing an empty
  // function clears the scene.
  virtual void setSceneProvider(std::function<void(std::vector<SceneItem>&)> provider) = 0;
  // Something on the screen changed: the SDL back end composes and presents
  // soon (at most about 60 times a second); headless counts it.
  virtual void invalidate() = 0;
  // How many invalidate() calls there have been; how many frames the SDL back
  // end has presented (0 when headless).
  virtual std::uint64_t invalidations() const = 0;
  virtual std::uint64_t presents() const = 0;
  // Waits until the back end has presented a frame composed after this call
  // (true), or `timeoutMs` passes or the back end has stopped (false).
  // Headless returns true at once.
  virtual bool waitPresented(int timeoutMs) = 0;

  // --- overlay (DirectDraw) -----------------------------------------------
  // When shown, the composed screen shows `surface`, scaled to the
  // destination rectangle, exactly where the composed pixel equals keyColour
  // (0x00RRGGBB). A null surface or an empty rectangle shows nothing.
  virtual void setOverlay(const Surface* surface, int dstX, int dstY, int dstW, int dstH,
                          std::uint32_t keyColour, bool shown) = 0;

  // --- composition and screenshots ------------------------------------------
  // Composes the whole screen now into `out` (resized to the screen).
  virtual void compose(Surface& out) = 0;
  virtual bool saveScreenPng(const std::string& path) = 0;
  // Writes a 24- or 32-bpp view as an 8-bit RGB PNG file (written to a
  // temporary name and renamed). False on a bad view or a write error.
  static bool savePng(const PixelView& view, const std::string& path);

  // --- input ----------------------------------------------------------------
  // Receives every input event: from the SDL back end on its thread, from
  // inject() on the caller's thread. Passing an empty function drops input.
  virtual void setInputSink(std::function<void(const InputEvent&)> sink) = 0;
  // Feeds an event as if the user made it: updates the key state and the
  // cursor, then calls the sink. Works on both back ends.
  virtual void inject(const InputEvent& event) = 0;
  // Async key state: true while the key is down. Mouse buttons count as the
  // virtual keys VK_LBUTTON (1), VK_RBUTTON (2) and VK_MBUTTON (4); VK_SHIFT,
  // VK_CONTROL and VK_MENU are down while either of their keys is.
  virtual bool keyDown(unsigned vk) const = 0;
  virtual int cursorX() const = 0;
  virtual int cursorY() const = 0;
  // The pointer's look (the SDL window shows it; headless only remembers it).
  // Cheap to call on every mouse move: nothing happens when it is unchanged.
  virtual void setCursor(CursorLook shape) = 0;
  // A cursor image of its own: width*height pixels 0xAARRGGBB, rows top-down
  // (alpha 0 is transparent), at most 256 x 256, with its hot spot inside.
  // False for a bad image.
  virtual bool setCursorImage(const std::vector<std::uint32_t>& argb, int width, int height, int hotX,
                              int hotY) = 0;
  virtual CursorLook cursorLook() const = 0;
  // The user asked to close the SDL window. Without a handler the request is
  // ignored (nothing is lost by a stray click).
  virtual void setQuitHandler(std::function<void()> handler) = 0;

  // --- sound ----------------------------------------------------------------
  virtual SoundDevice& sound() = 0;

  // Stops the back end (the SDL thread, the sound device). Runs by itself at
  // exit; afterwards the desktop still answers but shows and plays nothing.
  virtual void shutdown() = 0;
};

// The one desktop of the process, created on first use.
Desktop& desktop();

// The desktop mode named by a VISTREL_SCREEN text such as "1280x1024x32"
// (the depth may be left out: 32). False for anything else.
bool parseScreenMode(const std::string& text, int& width, int& height, int& bitsPerPixel);

}  // namespace vistrel::desktop
