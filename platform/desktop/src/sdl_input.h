// Translation of SDL's keys and window coordinates into the desktop's terms.
#pragma once

#include <SDL.h>

namespace vistrel::desktop::detail {

// The Windows virtual-key code of an SDL key, 0 for keys Windows has none
// for. Modifier keys give their generic code (VK_SHIFT, VK_CONTROL, VK_MENU).
unsigned vkFromSdl(SDL_Keycode key);
// The left/right code of a modifier key (VK_LSHIFT ...), else vkFromSdl().
unsigned sideVkFromSdl(SDL_Keycode key);
// The control character Windows makes for a key that gives no text input
// (Backspace, Tab, Enter, Escape, Ctrl+letter), or 0.
unsigned controlCharFor(SDL_Keycode key, unsigned modifiers);
// Shift, Ctrl and Alt as InputEvent modifier flags.
unsigned modifiersFromSdl(Uint16 mod);

// The window size that shows a desktop of deskW x deskH on a screen area of
// areaW x areaH: the desktop's own size when it fits, else scaled down
// evenly to fit.
void fitWindow(int deskW, int deskH, int areaW, int areaH, int& winW, int& winH);
// A window coordinate back in desktop coordinates (clamped to the desktop).
int windowToDesktop(int v, int windowSize, int desktopSize);

}  // namespace vistrel::desktop::detail
