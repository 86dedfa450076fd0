// Fixture of the common dialog tests: a fresh machine whose drive E: is a
// temporary folder, with helpers to lay out files on it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "desktop/desktop.h"
#include "test_home.h"
#include "win32/controls.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/user.h"

namespace commdlg_test {

// Input as the user makes it, through the desktop.
inline void key(unsigned vk, unsigned modifiers = 0) {
  vistrel::desktop::InputEvent e;
  e.kind = vistrel::desktop::InputEvent::KeyDown;
  e.vk = vk;
  e.modifiers = modifiers;
  vistrel::desktop::desktop().inject(e);
  e.kind = vistrel::desktop::InputEvent::KeyUp;
  vistrel::desktop::desktop().inject(e);
}
// Types lower-case letters, digits and . \\ _ - as key presses (the
// layer makes the characters).
inline void type(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z')
      key(static_cast<unsigned>(c - 'a' + 'A'));
    else if (c >= 'A' && c <= 'Z')
      key(static_cast<unsigned>(c), vistrel::desktop::InputEvent::kShift);
    else if (c >= '0' && c <= '9')
      key(static_cast<unsigned>(c));
    else if (c == '.')
      key(VK_OEM_PERIOD);
    else if (c == '\\')
      key(VK_OEM_5);
    else if (c == '-')
      key(VK_OEM_MINUS);
    else if (c == '_')
      key(VK_OEM_MINUS, vistrel::desktop::InputEvent::kShift);
    else if (c == ' ')
      key(VK_SPACE);
  }
}
// Selects everything in the focused edit box and types over it.
inline void retype(HWND edit, const std::string& text) {
  SendMessageA(edit, EM_SETSEL, 0, -1);
  type(text);
}

// Steps run one after another inside a dialog's modal loop: each is posted
// behind the input and messages the previous one queued.
constexpr UINT kStep = WM_APP + 91;
inline std::deque<std::function<void(HWND)>>& steps() {
  static std::deque<std::function<void(HWND)>> s;
  return s;
}
inline void nextStep(HWND window) { PostMessageA(window, kStep, 0, 0); }
// Runs the next step for a window's procedure; true when `message` was one.
inline bool runStep(HWND window, UINT message) {
  if (message != kStep) return false;
  if (steps().empty()) return true;
  auto step = std::move(steps().front());
  steps().pop_front();
  step(window);
  if (IsWindow(window)) nextStep(window);
  return true;
}

class MappedDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = home_.path() + "/media";
    std::filesystem::create_directories(root_);
    std::ofstream(home_.path() + "/machine.ini") << "[drives]\nE = media, removable, label=CLIPS\n";
    vistrel::win32::resetMachine();
  }
  void TearDown() override {
    steps().clear();
    vistrel::win32::setMessageBoxScript(nullptr);
    vistrel::win32::destroyThreadWindows();
    vistrel::win32::resetMachine();
  }

  // Creates a file (and its folders) at a path relative to E:\, given with
  // forward slashes.
  void file(const std::string& relative, const std::string& content = "x") {
    const std::filesystem::path p = root_ + "/" + relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  void folder(const std::string& relative) { std::filesystem::create_directories(root_ + "/" + relative); }
  bool exists(const std::string& relative) const { return std::filesystem::exists(root_ + "/" + relative); }
  const std::string& root() const { return root_; }

 private:
  vistrel::test::TempHome home_;
  std::string root_;
};

}  // namespace commdlg_test
