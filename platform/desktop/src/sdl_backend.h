// The SDL back end: one thread that owns SDL (window, renderer, texture,
// events, audio device start and stop).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop.h"

namespace vistrel::desktop::detail {

class SdlBackend {
 public:
  struct Hooks {
    // Composes the screen into the surface (on the SDL thread).
    std::function<void(Surface&)> compose;
    // An event from the user; sideVk is the left/right form of a modifier key
    // (VK_LSHIFT, ...) or the event's own vk.
    std::function<void(const InputEvent&, unsigned sideVk)> input;
    std::function<void()> quit;
  };

  virtual ~SdlBackend() = default;
  // Starts the thread and opens the window; null (with `error`) on failure.
  static std::unique_ptr<SdlBackend> start(Hooks hooks, int width, int height, std::string& error);

  virtual void invalidate() = 0;
  virtual void modeChanged(int width, int height) = 0;
  virtual std::uint64_t presents() const = 0;
  virtual bool waitPresented(int timeoutMs) = 0;
  virtual SoundDevice& sound() = 0;
  // Shows this cursor (applied on the SDL thread soon); a Custom shape takes
  // the image (0xAARRGGBB pixels).
  virtual void setCursor(CursorLook shape, std::vector<std::uint32_t> image, int width, int height, int hotX,
                         int hotY) = 0;
  // Ends the thread: closes the audio device and the window, quits SDL.
  virtual void stop() = 0;
};

}  // namespace vistrel::desktop::detail
