// vistrel-desk: screenshots, window lists, input and sound of a running
// program's desktop, for tests and scripts.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win32/desk.h"

namespace {

// Goes to stdout with status 0 for --help, and to stderr below the problem for a bad command line.
// The exit statuses promised here are the values main, failed() and usage() return, so they must
// change together.
const char kUsage[] =
    "usage: vistrel-desk (--pid N | --title TITLE) COMMAND [ARGUMENTS]\n"
    "\n"
    "Reaches the desktop of a running program of this user that was started\n"
    "with the same VISTREL_HOME. The program is named by its process id or by\n"
    "the whole title of one of its top-level windows (compared without case).\n"
    "\n"
    "commands:\n"
    "  shot FILE.png             the whole screen as the program shows it\n"
    "  windows                   its top-level windows, topmost first, one a line:\n"
    "                            HANDLE LEFT TOP RIGHT BOTTOM visible|hidden \"CLASS\" \"TITLE\"\n"
    "  click X Y [right|double]  a click at a screen point (left unless told)\n"
    "  key NAME                  a key press: A, 7, Enter, Escape, Tab, F5, PageDown,\n"
    "                            Num3, Ctrl+S, Shift+Tab, Alt+F4, ...\n"
    "  text STRING               types the text (UTF-8)\n"
    "  sound-mark                starts keeping what the program's sound device plays\n"
    "  sound FILE.wav            what it played since the mark, as a WAV file\n"
    "\n"
    "exit status: 0 done; 1 the program cannot be reached or cannot do it;\n"
    "2 a bad command line.\n";

// Returns the status so that main can report and leave in one statement. Called only before
// attach(), so status 2 means the program was never contacted.
int usage(const std::string& problem) {
  std::fprintf(stderr, "vistrel-desk: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Leaves out the usage text, as the command line has already been accepted by the time this is
// called.
int failed(const std::string& message) {
  std::fprintf(stderr, "vistrel-desk: %s\n", message.c_str());
  return 1;
}

// The whole text must be one decimal int. from_chars takes a leading minus but no plus or blanks,
// "12px" fails because p stops before end, and a number too big for int fails through ec.
bool parseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vistrel::win32::desk::Target target;
  std::size_t i = 0;
  // Options are read only ahead of the command: the first word not starting with "--" ends the
  // loop with i on it, so later words such as the string for text may begin with dashes. A
  // repeated option overwrites its earlier value.
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--pid" || a == "--title") {
      if (i + 1 >= args.size()) return usage(a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--pid") {
        // Zero is refused because a pid of 0 stands for "not given" in the checks after the loop;
        // an empty title is refused below for the same reason.
        if (!parseInt(value, target.pid) || target.pid <= 0) return usage("\"" + value + "\" is not a process id");
      } else {
        if (value.empty()) return usage("--title needs a title");
        target.title = value;
      }
      continue;
    }
    if (a.rfind("--", 0) == 0) return usage("unknown option " + a);
    break;
  }
  if (target.pid == 0 && target.title.empty()) return usage("name the program with --pid or --title");
  if (target.pid != 0 && !target.title.empty()) return usage("give --pid or --title, not both");
  if (i >= args.size()) return usage("no command");
  const std::string command = args[i++];
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  auto arguments = [&](std::size_t least, std::size_t most) { return rest.size() >= least && rest.size() <= most; };

  // The command line is checked whole before the program is asked anything.
  int x = 0, y = 0, x2 = 0, y2 = 0;
  unsigned long long handle = 0;
  auto how = vistrel::win32::desk::Click::Left;
  if (command == "shot" || command == "sound" || command == "key" || command == "text") {
    if (!arguments(1, 1)) return usage(command + " takes one argument");
    // Only text may be given an empty string.
    if (rest[0].empty() && command != "text") return usage(command + " needs a non-empty argument");
  } else if (command == "windows" || command == "sound-mark") {
    if (!arguments(0, 0)) return usage(command + " takes no arguments");
  } else if (command == "click") {
    if (!arguments(2, 3)) return usage("click takes X Y [right|double]");
    // Negative coordinates pass, so a point left of or above the origin reaches the client.
    if (!parseInt(rest[0], x) || !parseInt(rest[1], y)) return usage("click's X and Y are whole numbers");
    if (rest.size() == 3) {
      if (rest[2] == "right")
        how = vistrel::win32::desk::Click::Right;
      else if (rest[2] == "double")
        how = vistrel::win32::desk::Click::Double;
      else
        return usage("click's third argument is right or double, not \"" + rest[2] + "\"");
    }
  } else if (command == "drag") {
    if (!arguments(4, 4)) return usage("drag takes X1 Y1 X2 Y2");
    if (!parseInt(rest[0], x) || !parseInt(rest[1], y) || !parseInt(rest[2], x2) || !parseInt(rest[3], y2))
      return usage("drag's points are whole numbers");
  } else if (command == "controls") {
    if (!arguments(1, 1)) return usage("controls takes a window handle");
    const std::string& h = rest[0];
    // from_chars does not accept a "0x" prefix in base 16, so it is stepped over: "0x1a2" is read
    // from "1a2" and gives 418. The handles printed by windows can thus be pasted in as they are.
    const std::size_t skip = h.rfind("0x", 0) == 0 ? 2 : 0;
    const char* end = h.data() + h.size();
    auto [p, ec] = std::from_chars(h.data() + skip, end, handle, 16);
    // The size test catches an empty argument and a bare "0x", which have no digits left after the
    // skip.
    if (h.size() <= skip || ec != std::errc() || p != end) return usage("\"" + h + "\" is not a window handle");
  } else {
    return usage("unknown command \"" + command + "\"");
  }

  vistrel::win32::desk::Client client;
  if (!client.attach(target)) return failed(client.error());
  bool ok = false;
  if (command == "shot") {
    ok = client.shot(rest[0]);
  } else if (command == "windows") {
    std::vector<vistrel::win32::desk::WindowInfo> windows;
    ok = client.windows(windows);
    // Runs before ok is looked at, so rows already in the list are printed even if the call
    // failed.
    for (const auto& w : windows)
      std::printf("0x%llx %d %d %d %d %s %s %s\n", static_cast<unsigned long long>(w.hwnd), w.left, w.top, w.right,
                  w.bottom, w.visible ? "visible" : "hidden", vistrel::win32::desk::quoted(w.className).c_str(), vistrel::win32::desk::quoted(w.title).c_str());
  } else if (command == "click") {
    ok = client.click(x, y, how);
  } else if (command == "drag") {
    ok = client.drag(x, y, x2, y2);
  } else if (command == "controls") {
    std::string text;
    ok = client.controls(handle, text);
    // Printed whether or not the call succeeded; the error follows on stderr.
    std::fputs(text.c_str(), stdout);
  } else if (command == "key") {
    ok = client.key(rest[0]);
  } else if (command == "text") {
    ok = client.text(rest[0]);
  } else if (command == "sound-mark") {
    ok = client.soundMark();
  } else if (command == "sound") {
    ok = client.sound(rest[0]);
  }
  if (!ok) return failed(client.error());
  // Kept off stdout so that scripts reading the output see only results; a note leaves the exit
  // status alone.
  if (!client.note().empty()) std::fprintf(stderr, "vistrel-desk: note: %s\n", client.note().c_str());
  // Buffered output may meet a full disk or closed pipe only when flushed, so the flush decides
  // between status 0 and 1.
  return std::fflush(stdout) == 0 ? 0 : failed("cannot write the output");
}
