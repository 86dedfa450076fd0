/*
 * Translates between SDL and the desktop: keycodes become Windows virtual-key codes and control
 * characters, and sizes and positions are converted between window and desktop. The functions keep
 * no state and call no SDL function, so they can be used from any thread. fitWindow() picks the
 * window size, and windowToDesktop() takes positions in that window back to the desktop.
 */
#include "sdl_input.h"

#include <algorithm>

#include "desktop/desktop.h"

namespace vistrel::desktop::detail {

unsigned vkFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<unsigned>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<unsigned>(key - SDLK_0);
  // SDL numbers F13 to F24 apart from F1 to F12, so each run has its own base: F5 gives 0x74 and
  // F14 gives 0x7D.
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<unsigned>(key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return 0x7C + static_cast<unsigned>(key - SDLK_F13);
  // Keypad 0 follows 9 in SDL but comes before 1 in Windows, so it is left to the switch.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + static_cast<unsigned>(key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_CLEAR: return 0x0C;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_HELP: return 0x2F;
    case SDLK_LGUI: return 0x5B;
    case SDLK_RGUI: return 0x5C;
    case SDLK_APPLICATION: return 0x5D;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_NUMLOCKCLEAR: return 0x90;
    case SDLK_SCROLLLOCK: return 0x91;
    // The punctuation codes follow the US layout, where 0xBA is the semicolon key.
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
  }
}

unsigned sideVkFromSdl(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: return 0xA0;
    case SDLK_RSHIFT: return 0xA1;
    case SDLK_LCTRL: return 0xA2;
    case SDLK_RCTRL: return 0xA3;
    case SDLK_LALT: return 0xA4;
    case SDLK_RALT: return 0xA5;
    default: return vkFromSdl(key);
  }
}

unsigned controlCharFor(SDL_Keycode key, unsigned modifiers) {
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    default: break;
  }
  // Ctrl+C gives 3, with or without Shift. Ctrl+Alt is left out, as Windows treats it like AltGr,
  // which types text.
  if ((modifiers & (InputEvent::kCtrl | InputEvent::kAlt)) == InputEvent::kCtrl && key >= SDLK_a && key <= SDLK_z)
    return 1 + static_cast<unsigned>(key - SDLK_a);
  return 0;
}

unsigned modifiersFromSdl(Uint16 mod) {
  unsigned m = 0;
  if (mod & KMOD_SHIFT) m |= InputEvent::kShift;
  if (mod & KMOD_CTRL) m |= InputEvent::kCtrl;
  if (mod & KMOD_ALT) m |= InputEvent::kAlt;
  return m;
}

void fitWindow(int deskW, int deskH, int areaW, int areaH, int& winW, int& winH) {
  winW = std::max(deskW, 1);
  winH = std::max(deskH, 1);
  // An unknown screen area, given as 0, leaves the desktop size unchanged.
  if (areaW <= 0 || areaH <= 0 || (winW <= areaW && winH <= areaH)) return;
  // Scale by the tighter of the two ratios, compared without rounding.
  if (static_cast<long long>(areaW) * winH <= static_cast<long long>(areaH) * winW) {
    winH = std::max(1, static_cast<int>(static_cast<long long>(winH) * areaW / winW));
    winW = areaW;
  } else {
    // For 1920 x 1080 on 1366 x 768, 1366 * 1080 exceeds 768 * 1920, so height is the tighter
    // side: the width becomes 1920 * 768 / 1080 = 1365 and the height 768.
    winW = std::max(1, static_cast<int>(static_cast<long long>(winW) * areaH / winH));
    winH = areaH;
  }
}

int windowToDesktop(int v, int windowSize, int desktopSize) {
  if (windowSize <= 0 || desktopSize <= 0) return 0;
  // The wide type keeps the product from overflowing. In a window 1365 wide showing 1920, position
  // 1364 gives 1918; 1365 lies outside and is clamped to 1919, a negative position to 0.
  const long long d = static_cast<long long>(v) * desktopSize / windowSize;
  return static_cast<int>(std::clamp<long long>(d, 0, desktopSize - 1));
}

}  // namespace vistrel::desktop::detail
