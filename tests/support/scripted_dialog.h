// A class-library dialog that runs a script of steps inside its own modal
// loop: each step is posted behind the input and messages the previous one
// queued, so injected clicks and keys are handled before the next step.
#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "afxwin.h"
#include "desktop/desktop.h"

namespace vistrel::test {

constexpr UINT kScriptStep = WM_APP + 92;

template <class Dialog>
class ScriptedRun : public Dialog {
 public:
  using Step = std::function<void(ScriptedRun&)>;
  template <class... Args>
  explicit ScriptedRun(Args&&... args) : Dialog(std::forward<Args>(args)...) {}
  std::deque<Step> steps;

 protected:
  BOOL OnInitDialog() override {
    const BOOL r = Dialog::OnInitDialog();
    this->PostMessage(kScriptStep);
    return r;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kScriptStep) return Dialog::WindowProc(message, wParam, lParam);
    if (steps.empty()) return 0;
    Step s = std::move(steps.front());
    steps.pop_front();
    s(*this);
    if (this->m_hWnd) this->PostMessage(kScriptStep);
    return 0;
  }
};

// The centre of control `id` as an offset from its dialog's top-left
// corner: where a run from outside the program clicks it.
inline POINT controlCentre(CWnd& dialog, int id) {
  RECT w{}, c{};
  dialog.GetWindowRect(&w);
  dialog.GetDlgItem(id)->GetWindowRect(&c);
  return POINT{(c.left + c.right) / 2 - w.left, (c.top + c.bottom) / 2 - w.top};
}

// A left click at the centre of a window, through the desktop.
inline void clickCentre(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  desktop::InputEvent e;
  e.x = (r.left + r.right) / 2;
  e.y = (r.top + r.bottom) / 2;
  for (auto kind : {desktop::InputEvent::MouseMove, desktop::InputEvent::ButtonDown, desktop::InputEvent::ButtonUp}) {
    e.kind = kind;
    desktop::desktop().inject(e);
  }
}

// A key pressed through the desktop: key down, the character it types (when
// `ch` is not 0), key up.
inline void pressKey(unsigned vk, unsigned ch = 0, unsigned modifiers = 0) {
  desktop::InputEvent e;
  e.vk = vk;
  e.modifiers = modifiers;
  e.kind = desktop::InputEvent::KeyDown;
  desktop::desktop().inject(e);
  if (ch) {
    e.kind = desktop::InputEvent::Char;
    e.ch = ch;
    desktop::desktop().inject(e);
  }
  e.kind = desktop::InputEvent::KeyUp;
  desktop::desktop().inject(e);
}

}  // namespace vistrel::test
