// Shared pieces of the whole clip copy runs: a program run from outside
// with its output, the lines of a text, the player built beside the
// program, and a window that takes a core's notices without answering them.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

namespace cliprun {

struct ProgramRun {
  int code;
  std::string out;
};
inline ProgramRun RunCommand(const std::string& command) {
  std::FILE* p = ::popen((command + " </dev/null 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = p ? ::pclose(p) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

inline std::string PlayerPath() { return std::string(VISTREL_BIN_DIR) + "/Reelbox.exe"; }

// A listing line of a picture.
inline bool IsPictureLine(const std::string& line) {
  return line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0;
}

inline LRESULT CALLBACK Quiet(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

}  // namespace cliprun
