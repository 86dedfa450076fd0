/*
 * Locates the disc-burning program through the registry, finds or starts its window and builds its
 * command line. Nothing is cached between calls: the path from ReadPath is passed by the caller to
 * the functions that need it.
 */
#include "export/VideoExportBurner.h"

#include <cstring>

#include "searchcore/IRegistry.h"

namespace burner {

DWORD g_settleMs = 2500;

std::string ReadPath() {
  IRegistry reg(0, true);
  char buf[261] = {};
  std::string path;
  // Query gets 260 of the 261 bytes and the last is then zeroed, so the text ends even when the
  // value fills the buffer.
  if (reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true) && reg.Query("BurnerPath", buf, sizeof buf - 1)) {
    buf[sizeof buf - 1] = 0;
    path = buf;
  }
  reg.Close();
  return path;
}

// The match is case-sensitive and covers the folders too.
bool IsConfigured(const std::string& path) { return !path.empty() && path.find(kWindowName) != std::string::npos; }

HWND FindByClass() { return ::FindWindowA(kWindowName, nullptr); }
HWND FindByTitle() { return ::FindWindowA(nullptr, kWindowName); }

HWND FindOrStart(const std::string& path) {
  HWND w = FindByClass();
  if (w) return w;
  if (path.empty()) return nullptr;
  ::WinExec(path.c_str(), SW_MINIMIZE);
  for (int i = 0; i < 50; ++i) {
    w = FindByClass();
    if (w) return w;
    ::Sleep(10);
  }
  return nullptr;
}

std::string CommandLine(const std::string& path, const std::string& file, const std::string& target,
                        const char* flag) {
  std::string line = path + " \"" + file + "\" \"" + target + "\"";
  if (flag) line += std::string(" ") + flag;
  return line;
}

}  // namespace burner
