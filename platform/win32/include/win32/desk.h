// Reaching the desktop of a running program from outside it (the client of
// the desktop entry every program with windows keeps on this user's desktop
// bus): screenshots, the list of its top-level windows, mouse and keyboard
// input, and the sound its sound device played. tools/vistrel-desk is its
// command-line front end; end-to-end tests use it through that tool.
//
// A program is named by its process id or by the title of one of its
// top-level windows (the whole title, compared without case, as FindWindow
// does). The bus is the one of VISTREL_HOME, so a tool reaches the programs
// started with the same VISTREL_HOME. Only programs of our own user answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::win32::desk {

struct Target {
  int pid = 0;        // used when not 0
  std::string title;  // otherwise
};

struct WindowInfo {
  std::uint64_t hwnd = 0;
  std::string title;
  std::string className;
  int left = 0, top = 0, right = 0, bottom = 0;  // screen rectangle
  bool visible = false;
};

enum class Click { Left, Right, Double };

// Every call answers true, or false with error() saying what went wrong in
// words a user can act on. Each request is a connection of its own.
class Client {
 public:
  // Finds the program and checks that it has a desktop.
  bool attach(const Target& target);
  int pid() const { return pid_; }

  // The whole screen as the program shows it, as a PNG file.
  bool shot(const std::string& pngPath);
  // The program's top-level windows, topmost first.
  bool windows(std::vector<WindowInfo>& out);
  // A click at a screen point (double: two left clicks).
  bool click(int x, int y, Click how);
  // The left button pressed at (x1, y1), the mouse moved with it held down
  // and released at (x2, y2).
  bool drag(int x1, int y1, int x2, int y2);
  // The child windows of one of its top-level windows (by handle, as
  // windows() gives it), depth first, as text: a line a window
  //   HANDLE ID LEFT TOP RIGHT BOTTOM visible|hidden enabled|disabled "CLASS" "TEXT"
  // (screen rectangles), then lines indented by two spaces for what a
  // control holds: "row N" and its quoted column texts for list views and
  // list boxes, "tab N L T R B" and its text for tab controls and
  // "item N L T R B" and its text for a list view's header (screen
  // rectangles), "button N COMMAND L T R B" for toolbars, "selected N" for
  // a list's or a tab control's selection.
  bool controls(std::uint64_t window, std::string& out);
  // A key press such as "Enter", "F5", "A" or "Ctrl+Shift+Tab".
  bool key(const std::string& name);
  // Types UTF-8 text.
  bool text(const std::string& utf8);
  // Starts keeping what the sound device plays from now on.
  bool soundMark();
  // What the sound device played since the mark, as a WAV file.
  bool sound(const std::string& wavPath);

  const std::string& error() const { return error_; }
  // A remark on a successful call (for instance, that a long sound was cut).
  const std::string& note() const { return note_; }

 private:
  struct Answer;
  bool request(int command, int x, int y, unsigned option, const std::string& text, Answer& answer);
  bool fail(const std::string& text);

  int pid_ = 0;
  std::string socket_;
  std::string error_;
  std::string note_;
};

// A text in double quotes, with '"' and '\\' escaped by a backslash and
// line ends written as \r and \n, so that every listed window stays on one
// line: as the tool's listings write titles, class names and control texts.
std::string quoted(const std::string& text);

// Writes PCM (8-bit unsigned or 16-bit signed little-endian samples, channels
// interleaved) as a WAV file, through a temporary name. False with `error`
// on a bad format or a write error.
bool writeWav(const std::string& path, int sampleRate, int channels, int bits, const std::vector<std::uint8_t>& pcm,
              std::string& error);

}  // namespace vistrel::win32::desk
