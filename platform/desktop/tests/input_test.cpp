// Injected input: the sink, the cursor and the async key state.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/desktop.h"
#include "sdl_input.h"

namespace vistrel::desktop {
namespace {

// Button 0 is the default; the tests below expect button 1 to set the right button's key state.
InputEvent mouse(InputEvent::Kind kind, int x, int y, int button = 0) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}

InputEvent key(InputEvent::Kind kind, unsigned vk) {
  InputEvent e;
  e.kind = kind;
  e.vk = vk;
  return e;
}

TEST(DesktopInput, InjectedEventsReachTheSinkAndUpdateCursorAndKeyState) {
  std::vector<InputEvent> seen;
  // The sink refers to the local vector, so it has to be removed before the test returns, as the
  // desktop outlives it.
  desktop().setInputSink([&](const InputEvent& e) { seen.push_back(e); });
  desktop().inject(mouse(InputEvent::MouseMove, 10, 20));
  EXPECT_EQ(desktop().cursorX(), 10);
  EXPECT_EQ(desktop().cursorY(), 20);
  // A button event carries a position too, so the cursor jumps to 30,40 without a move event
  // before it.
  desktop().inject(mouse(InputEvent::ButtonDown, 30, 40, 1));
  EXPECT_TRUE(desktop().keyDown(0x02)) << "VK_RBUTTON";
  EXPECT_FALSE(desktop().keyDown(0x01));
  EXPECT_EQ(desktop().cursorX(), 30);
  desktop().inject(mouse(InputEvent::ButtonUp, 31, 41, 1));
  EXPECT_FALSE(desktop().keyDown(0x02));

  desktop().inject(key(InputEvent::KeyDown, 0x70));  // VK_F1
  EXPECT_TRUE(desktop().keyDown(0x70));
  // Only the right shift is sent, yet the general shift code must read as down as well, and be
  // released with it.
  desktop().inject(key(InputEvent::KeyDown, 0xA1));  // VK_RSHIFT
  EXPECT_TRUE(desktop().keyDown(0x10)) << "VK_SHIFT while either shift is down";
  desktop().inject(key(InputEvent::KeyUp, 0xA1));
  EXPECT_FALSE(desktop().keyDown(0x10));
  desktop().inject(key(InputEvent::KeyUp, 0x70));
  EXPECT_FALSE(desktop().keyDown(0x70));
  // A code far above the one-byte range of virtual keys must simply read as not down.
  EXPECT_FALSE(desktop().keyDown(0x1234));

  InputEvent ch;
  ch.kind = InputEvent::Char;
  ch.ch = 0xD55C;  // a Hangul syllable
  desktop().inject(ch);
  EXPECT_EQ(desktop().cursorX(), 31) << "key and character events leave the cursor alone";

  // Three mouse events, four key events and one character make eight, so index 1 is the button
  // press and index 7 the character.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[1].kind, InputEvent::ButtonDown);
  EXPECT_EQ(seen[1].button, 1);
  EXPECT_EQ(seen[7].kind, InputEvent::Char);
  EXPECT_EQ(seen[7].ch, 0xD55Cu);

  desktop().setInputSink(nullptr);
  // With no sink the event is delivered to nobody, but the cursor still follows it.
  desktop().inject(mouse(InputEvent::MouseMove, 1, 2));
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(desktop().cursorX(), 1);
}

// Expects the arrow at the start and puts it back at the end, because the look is kept in the
// shared desktop and would carry over into later tests in the same process.
TEST(DesktopInput, CursorLookIsRememberedAndBadImagesAreRefused) {
  EXPECT_EQ(desktop().cursorLook(), CursorLook::Arrow);
  desktop().setCursor(CursorLook::IBeam);
  EXPECT_EQ(desktop().cursorLook(), CursorLook::IBeam);
  desktop().setCursor(CursorLook::Custom);  // an image comes only with its pixels
  EXPECT_EQ(desktop().cursorLook(), CursorLook::IBeam);
  const std::vector<std::uint32_t> image(32 * 32, 0xFF000000u);
  // The cases in turn: 1024 pixels for a 32x31 image that needs 992, a hot spot one column past
  // the last (31), a negative hot spot, and an empty image.
  struct Case {
    std::size_t pixels;
    int w, h, hotX, hotY;
  } bad[] = {{32 * 32, 32, 31, 0, 0}, {32 * 32, 32, 32, 32, 0}, {32 * 32, 32, 32, 0, -1}, {0, 0, 0, 0, 0}};
  for (const Case& c : bad) {
    const std::vector<std::uint32_t> px(c.pixels, 0xFF000000u);
    EXPECT_FALSE(desktop().setCursorImage(px, c.w, c.h, c.hotX, c.hotY)) << c.w << "x" << c.h;
  }
  // A refused image must leave the earlier look in place.
  EXPECT_EQ(desktop().cursorLook(), CursorLook::IBeam);
  // The bottom right pixel is the furthest hot spot a 32x32 image allows.
  EXPECT_TRUE(desktop().setCursorImage(image, 32, 32, 31, 31));
  EXPECT_EQ(desktop().cursorLook(), CursorLook::Custom);
  desktop().setCursor(CursorLook::Arrow);
  EXPECT_EQ(desktop().cursorLook(), CursorLook::Arrow);
}

// Several keys may share one code: Return and keypad Enter both give 0x0D, and left or right
// modifiers give the general code. A key with no mapping here, such as volume up, gives 0.
TEST(DesktopSdlTranslation, KeysBecomeWindowsVirtualKeys) {
  struct Case {
    SDL_Keycode key;
    unsigned vk;
  } cases[] = {
      {SDLK_a, 'A'},          {SDLK_z, 'Z'},          {SDLK_0, '0'},         {SDLK_9, '9'},
      {SDLK_F1, 0x70},        {SDLK_F12, 0x7B},       {SDLK_F13, 0x7C},      {SDLK_RETURN, 0x0D},
      {SDLK_KP_ENTER, 0x0D},  {SDLK_ESCAPE, 0x1B},    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},
      {SDLK_SPACE, 0x20},     {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},       {SDLK_RIGHT, 0x27},
      {SDLK_DOWN, 0x28},      {SDLK_PAGEUP, 0x21},    {SDLK_PAGEDOWN, 0x22}, {SDLK_HOME, 0x24},
      {SDLK_END, 0x23},       {SDLK_INSERT, 0x2D},    {SDLK_DELETE, 0x2E},   {SDLK_LSHIFT, 0x10},
      {SDLK_RCTRL, 0x11},     {SDLK_LALT, 0x12},      {SDLK_KP_0, 0x60},     {SDLK_KP_1, 0x61},
      {SDLK_KP_9, 0x69},      {SDLK_KP_PLUS, 0x6B},   {SDLK_KP_DIVIDE, 0x6F}, {SDLK_COMMA, 0xBC},
      {SDLK_MINUS, 0xBD},     {SDLK_PERIOD, 0xBE},    {SDLK_SLASH, 0xBF},    {SDLK_QUOTE, 0xDE},
      {SDLK_PAUSE, 0x13},     {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_VOLUMEUP, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::vkFromSdl(c.key), c.vk) << SDL_GetKeyName(c.key);
  // This variant keeps left and right apart for modifiers and gives other keys their usual code.
  EXPECT_EQ(detail::sideVkFromSdl(SDLK_LSHIFT), 0xA0u);
  EXPECT_EQ(detail::sideVkFromSdl(SDLK_RALT), 0xA5u);
  EXPECT_EQ(detail::sideVkFromSdl(SDLK_q), unsigned('Q'));

  EXPECT_EQ(detail::controlCharFor(SDLK_RETURN, 0), 13u);
  EXPECT_EQ(detail::controlCharFor(SDLK_BACKSPACE, InputEvent::kShift), 8u);
  // Ctrl with a letter gives the letter's place in the alphabet, so C is 3; holding Alt as well
  // gives no control character.
  EXPECT_EQ(detail::controlCharFor(SDLK_c, InputEvent::kCtrl), 3u);
  EXPECT_EQ(detail::controlCharFor(SDLK_c, InputEvent::kCtrl | InputEvent::kAlt), 0u);
  EXPECT_EQ(detail::controlCharFor(SDLK_c, 0), 0u) << "plain letters come as text input";
  // Modifier bits do not tell left from right.
  EXPECT_EQ(detail::modifiersFromSdl(KMOD_RSHIFT | KMOD_LALT),
            unsigned(InputEvent::kShift | InputEvent::kAlt));
}

TEST(DesktopSdlTranslation, WindowFitsTheScreenAndMapsBackToTheDesktop) {
  // Desktop size, available size, then the window size expected. One scale serves both sides and
  // never enlarges: for 1366x768 the height allows 768/1024 = 0.75, so the width becomes 1280 *
  // 0.75 = 960.
  struct Case {
    int dw, dh, aw, ah, ww, wh;
  } cases[] = {
      {1280, 1024, 1920, 1080, 1280, 1024},  // fits: no scaling
      {1280, 1024, 1280, 1024, 1280, 1024},
      {1280, 1024, 640, 512, 640, 512},      // half
      {1280, 1024, 1366, 768, 960, 768},     // height limits
      {1280, 1024, 800, 1024, 800, 640},     // width limits
      {1280, 1024, 0, 0, 1280, 1024},        // no screen size known
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    detail::fitWindow(c.dw, c.dh, c.aw, c.ah, w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(c.ww, c.wh)) << c.aw << "x" << c.ah;
  }
  // Takes a window position, the window's length and the desktop's length along one axis: 320 *
  // 1280 / 640 = 640. Position 700 would give 1400 and is held at 1279, the last pixel.
  EXPECT_EQ(detail::windowToDesktop(320, 640, 1280), 640);
  EXPECT_EQ(detail::windowToDesktop(639, 640, 1280), 1278);
  EXPECT_EQ(detail::windowToDesktop(700, 640, 1280), 1279) << "clamped to the desktop";
  EXPECT_EQ(detail::windowToDesktop(-3, 640, 1280), 0);
  // A window of zero length gives 0, where scaling would divide by zero.
  EXPECT_EQ(detail::windowToDesktop(5, 0, 1280), 0);
}

}  // namespace
}  // namespace vistrel::desktop
