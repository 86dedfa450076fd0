// A main window for the core on the caller's thread: a popup window whose
// procedure finds the object again, with the display's four picture entries
// and the audio staging buffer that the core is started with.
#pragma once

#include <vector>

#include "searchcore/ISearchCore.h"
#include "win32/user.h"

namespace searchcore {

class CoreWindow {
 public:
  CoreWindow(const char* className, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, className, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    for (int i = 0; i < 3; ++i) frames_[i].assign(kFrameEntryBytes, 0);
    frames_[3].assign(kZoomEntryBytes, 0);
    for (int i = 0; i < 4; ++i) table_[i] = frames_[i].data();
  }
  ~CoreWindow() { DestroyWindow(hwnd_); }
  CoreWindow(const CoreWindow&) = delete;
  CoreWindow& operator=(const CoreWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  BYTE** table() { return table_; }
  BYTE* staging() { return staging_; }

 protected:
  // The object behind a window of this kind (null before it was made).
  template <class Self>
  static Self* objectOf(HWND wnd) {
    return static_cast<Self*>(reinterpret_cast<CoreWindow*>(GetWindowLongPtrA(wnd, GWLP_USERDATA)));
  }

  HWND hwnd_ = nullptr;
  std::vector<BYTE> frames_[4];
  BYTE* table_[4] = {};
  alignas(8) BYTE staging_[kAudioStagingBytes] = {};
};

}  // namespace searchcore
