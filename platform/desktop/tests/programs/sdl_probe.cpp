// Drives the SDL desktop under an X server for the tests and prints what it
// finds, one fact a line:
//   desktop_sdl_probe show WINW WINH   shows a scene, reads it back from the
//                                      desktop and the X server, clicks and
//                                      types through SDL and the X pointer
//   desktop_sdl_probe tone BYTES       plays a tone through SDL audio
//   desktop_sdl_probe info             prints the back end and mode chosen
// The caller sets DISPLAY, VISTREL_DESKTOP=sdl and VISTREL_SCREEN (and for a
// tone SDL_AUDIODRIVER / SDL_DISKAUDIOFILE).
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/desktop.h"

using namespace vistrel::desktop;

namespace {

std::mutex eventsMutex;
std::condition_variable eventsChanged;
std::vector<InputEvent> events;

// Waits until an event `last` says has come: the sink takes the events in
// the order they were sent, so the ones before it have come too. The probe
// waits for what it sent however long a loaded machine takes; the test
// bounds the whole run.
template <typename Last>
void waitEvents(Last last) {
  std::unique_lock<std::mutex> lock(eventsMutex);
  eventsChanged.wait(lock, [&] {
    for (const InputEvent& e : events)
      if (last(e)) return true;
    return false;
  });
}
void waitEvent(InputEvent::Kind kind, int button = 0) {
  waitEvents([&](const InputEvent& e) { return e.kind == kind && e.button == button; });
}

// Waits for the next present, however long it takes.
bool waitPresented(Desktop& d) { return d.waitPresented(std::numeric_limits<int>::max()); }

const char* kindName(InputEvent::Kind k) {
  switch (k) {
    case InputEvent::MouseMove: return "move";
    case InputEvent::ButtonDown: return "down";
    case InputEvent::ButtonUp: return "up";
    case InputEvent::Wheel: return "wheel";
    case InputEvent::KeyDown: return "keydown";
    case InputEvent::KeyUp: return "keyup";
    case InputEvent::Char: return "char";
  }
  return "?";
}

void printEvents() {
  std::lock_guard<std::mutex> lock(eventsMutex);
  for (const InputEvent& e : events)
    std::printf("event %s %d %d %d %u %u %d\n", kindName(e.kind), e.x, e.y, e.button, e.vk, e.ch, e.wheelDelta);
  events.clear();
}

// Screen points of the scene below and what they show.
struct Probe {
  int x, y;
};
const Probe kProbes[] = {{50, 50}, {200, 200}, {450, 400}, {650, 500}, {1000, 900}, {1100, 150}};

int show(int winW, int winH) {
  Desktop& d = desktop();
  if (d.backend() != Desktop::Backend::Sdl) {
    std::printf("backend headless\n");
    return 3;
  }
  const int deskW = d.width(), deskH = d.height();
  // Red below, green above it and overlapping, a blue one hidden, yellow at
  // the far corner.
  Surface red(400, 300), green(500, 400), blue(deskW, deskH), yellow(300, 200);
  red.fill(0xFF0000);
  green.fill(0x00FF00);
  blue.fill(0x0000FF);
  yellow.fill(0xFFFF00);
  d.setSceneProvider([&](std::vector<SceneItem>& items) {
    items = {{&red, 100, 100, true}, {&green, 300, 250, true}, {&blue, 0, 0, false}, {&yellow, 900, 800, true}};
  });
  d.setInputSink([](const InputEvent& e) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.push_back(e);
    eventsChanged.notify_all();
  });
  std::printf("presented %d\n", waitPresented(d) ? 1 : 0);

  Surface screen;
  d.compose(screen);
  for (const Probe& p : kProbes) std::printf("compose %d %d %06x\n", p.x, p.y, screen.pixel(p.x, p.y));

  // What the X server shows: the window sits at the top left of a screen that
  // has exactly its size.
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    std::printf("x11 none\n");
    return 4;
  }
  std::vector<unsigned> seen;
  for (;;) {
    seen.clear();
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, winW, winH, AllPlanes, ZPixmap);
    if (image) {
      for (const Probe& p : kProbes)
        seen.push_back(static_cast<unsigned>(XGetPixel(image, p.x * winW / deskW, p.y * winH / deskH)) & 0xFFFFFF);
      XDestroyImage(image);
    }
    bool same = seen.size() == std::size(kProbes);
    for (std::size_t i = 0; same && i < seen.size(); ++i) same = seen[i] == screen.pixel(kProbes[i].x, kProbes[i].y);
    if (same) break;
    d.invalidate();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::size_t i = 0; i < seen.size(); ++i) std::printf("x11 %d %d %06x\n", kProbes[i].x, kProbes[i].y, seen[i]);

  // A click through SDL's event queue, in window coordinates.
  {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.clear();
  }
  const int wx = 640 * winW / deskW, wy = 512 * winH / deskH;
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = 1;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = wx;
    e.button.y = wy;
    SDL_PushEvent(&e);
  }
  waitEvent(InputEvent::ButtonUp);
  printEvents();

  // The real pointer moved through the X server.
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 100 * winW / deskW, 200 * winH / deskH);
  XFlush(x);
  waitEvents([](const InputEvent& e) { return e.kind == InputEvent::MouseMove && e.x == 100 && e.y == 200; });
  printEvents();

  // A wheel turned two notches towards the user, and a right click.
  {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&wheel);
    SDL_Event right{};
    right.type = SDL_MOUSEBUTTONDOWN;
    right.button.button = SDL_BUTTON_RIGHT;
    right.button.state = SDL_PRESSED;
    right.button.x = wx;
    right.button.y = wy;
    SDL_PushEvent(&right);
    right.type = SDL_MOUSEBUTTONUP;
    right.button.state = SDL_RELEASED;
    SDL_PushEvent(&right);
    waitEvent(InputEvent::ButtonUp, 1);
    printEvents();
  }

  // Keys and text.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = SDLK_RETURN;
  key.key.keysym.scancode = SDL_SCANCODE_RETURN;
  SDL_PushEvent(&key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "a\xED\x95\x9C");  // "a" and a Hangul syllable
  SDL_PushEvent(&text);
  waitEvents([](const InputEvent& e) { return e.kind == InputEvent::Char && e.ch == 54620; });
  printEvents();

  // A cursor image of the program's own, as the X server shows it over the
  // window: 8x8, opaque red with a transparent top row, hot spot (2,3).
  {
    std::vector<std::uint32_t> argb(64, 0xFFFF0000u);
    for (int i = 0; i < 8; ++i) argb[i] = 0;
    std::printf("cursor-set %d\n", d.setCursorImage(argb, 8, 8, 2, 3) ? 1 : 0);
    std::string seen = "none";
    for (int i = 0; i < 100; ++i) {
      d.waitPresented(1000);  // a turn of the SDL thread's loop
      if (XFixesCursorImage* c = XFixesGetCursorImage(x)) {
        char line[128];
        std::snprintf(line, sizeof line, "%dx%d hot %d,%d top %08lx body %08lx", c->width, c->height, c->xhot,
                      c->yhot, c->pixels[0] & 0xFFFFFFFFul, c->pixels[c->width * 4 + 4] & 0xFFFFFFFFul);
        XFree(c);
        seen = line;
        if (seen.rfind("8x8", 0) == 0) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("cursor %s\n", seen.c_str());
    d.setCursor(CursorLook::Wait);
  }

  // The async key state follows the left/right modifier keys.
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event shift{};
    shift.type = type;
    shift.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    shift.key.keysym.sym = SDLK_LSHIFT;
    shift.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    SDL_PushEvent(&shift);
    waitEvent(type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp);
    std::printf("shift %d %d %d\n", d.keyDown(0x10), d.keyDown(0xA0), d.keyDown(0xA1));
    printEvents();
  }

  // Invalidating as fast as possible presents at most about 60 frames a
  // second: 30 presents, however long a loaded machine takes for them.
  {
    const std::uint64_t before = d.presents();
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::seconds(30);
    while (d.presents() - before < 30 && std::chrono::steady_clock::now() < limit) {
      d.invalidate();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("presents %llu in %lld ms\n", static_cast<unsigned long long>(d.presents() - before),
                static_cast<long long>(ms.count()));
  }

  // Closing the window asks the quit handler.
  {
    std::atomic<bool> asked{false};
    d.setQuitHandler([&] { asked = true; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d.setQuitHandler(nullptr);
    std::printf("quit %d\n", asked ? 1 : 0);
  }

  // A smaller desktop after a mode change is shown at its own size.
  if (d.setMode(deskW / 2, deskH / 2, 32)) {
    std::printf("remode %d\n", waitPresented(d) ? 1 : 0);
    d.compose(screen);
    std::printf("remode-size %d %d\n", screen.width(), screen.height());
  }
  XCloseDisplay(x);
  std::printf("done\n");
  std::fflush(stdout);
  return 0;  // the desktop's shutdown at exit ends the SDL thread
}

// The tone the test expects: 440 Hz at 8000 samples a second, 16-bit mono.
std::int16_t toneSample(std::uint64_t i) {
  return static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 8000.0)));
}

int tone(long bytes) {
  Desktop& d = desktop();
  if (d.backend() != Desktop::Backend::Sdl) {
    std::printf("backend headless\n");
    return 3;
  }
  std::uint64_t sample = 0;  // touched only by the device's thread
  SoundDevice& dev = d.sound();
  if (!dev.open(8000, 1, 16, [&sample](std::uint8_t* out, int n) {
        for (int i = 0; i + 1 < n; i += 2) {
          const auto v = static_cast<std::uint16_t>(toneSample(sample++));
          out[i] = static_cast<std::uint8_t>(v & 0xFF);
          out[i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
      })) {
    std::printf("open failed\n");
    return 5;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (dev.bytesPlayed() < static_cast<std::uint64_t>(bytes) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dev.close();
  std::printf("pulled %llu\n", static_cast<unsigned long long>(dev.bytesPlayed()));
  std::printf("done\n");
  return 0;
}

}  // namespace

// The back end and mode the desktop chose from the environment.
int info() {
  Desktop& d = desktop();
  std::printf("backend %s %dx%dx%d\n", d.backend() == Desktop::Backend::Sdl ? "sdl" : "headless", d.width(),
              d.height(), d.bitsPerPixel());
  return 0;
}

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "show" && argc == 4) return show(std::atoi(argv[2]), std::atoi(argv[3]));
  if (mode == "tone" && argc == 3) return tone(std::atol(argv[2]));
  if (mode == "info") return info();
  std::fprintf(stderr, "usage: desktop_sdl_probe show WINW WINH | tone BYTES | info\n");
  return 2;
}
