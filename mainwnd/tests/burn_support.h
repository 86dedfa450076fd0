// What the disc-burn tests share: a machine whose drive E: is a CD-ROM
// mapped to an image file (blank at first), the burning program Kilnex of
// the build configured as the burner, its settings and log, and readers of
// the ISO 9660 disc it leaves in the image.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "searchcore/IRegistry.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/process.h"
#include "win32/profile.h"
#include "win32/user.h"

namespace burn_test {

// Output of a shell command.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

inline std::string ReadBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The drives of the machine in `home`: `lines` of the map's [drives]
// section; the machine is read again.
inline void MapDrives(const std::string& home, const std::string& lines) {
  std::ofstream(home + "/machine.ini") << "[drives]\n" << lines;
  vistrel::win32::resetMachine();
}

// Kilnex of this build as the configured burner, with a log of what it was
// asked and did.
struct Burner {
  std::string home;
  explicit Burner(std::string homePath) : home(std::move(homePath)) {
    std::string kilnex;
    vistrel::win32::toWindowsPath(std::string(VISTREL_BIN_DIR) + "/Kilnex", kilnex);
    IRegistry registry(0, true);
    if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true)) registry.Set("BurnerPath", kilnex.c_str());
    registry.Close();
    std::string log;
    vistrel::win32::toWindowsPath(home + "/kilnex.log", log);
    Set("Log", "File", log);
  }
  void Set(const char* section, const char* key, const std::string& value) const {
    WritePrivateProfileStringA(section, key, value.c_str(), "C:\\Kilnex.ini");
  }
  // Starts the burner waiting for questions, as a user may keep it open,
  // and returns once its window is on the desktop (false when it never
  // shows). The program looks for a burner it starts itself for only half a
  // second, which a slow machine's start may miss; the tests that are about
  // the answers start it first.
  bool StartWaiting() const {
    std::string path;
    if (!vistrel::win32::toWindowsPath(std::string(VISTREL_BIN_DIR) + "/Kilnex", path)) return false;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_MINIMIZE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, path.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    const bool shown = WaitForInputIdle(pi.hProcess, INFINITE) == 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return shown;
  }
  // The log's lines that begin with `prefix`.
  std::vector<std::string> Log(const std::string& prefix = "") const {
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(home + "/kilnex.log"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
};

// The ISO 9660 disc in an image: its root as xorriso and isoinfo list it, and
// a file taken out of it.
struct Disc {
  std::string image;
  std::string XorrisoList() const { return Shell("xorriso -indev stdio:'" + image + "' -ls / 2>/dev/null"); }
  std::string IsoinfoList() const { return Shell("isoinfo -l -i '" + image + "' 2>/dev/null"); }
  std::string Extract(const std::string& name, const std::string& into) const {
    const std::string out = into + "/" + name;
    std::filesystem::remove(out);
    Shell("xorriso -osirrox on -indev stdio:'" + image + "' -extract /'" + name + "' '" + out + "' >/dev/null 2>&1");
    return ReadBytes(out);
  }
};

// Dispatches the messages waiting in this thread's queue.
inline void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Dispatches this thread's messages until `done` holds or `limit` passes.
template <class Condition>
bool PumpUntil(Condition done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    Drain();
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace burn_test
