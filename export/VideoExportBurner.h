// The disc-burning program: where it is configured, finding or starting its
// window, its free-space question and the messages it and we exchange.
#pragma once

#include <windows.h>

#include <string>

#include "program_base/BurnerMessages.h"

namespace burner {

// The program's window class and main window title.
inline constexpr const char* kWindowName = "Kilnex";

// Shown when the program already runs / could not be started.
constexpr UINT kMsgAlreadyRunning = 0x2724;
constexpr UINT kMsgStartFailed = 0x272D;

enum Status : WPARAM {
  kStatusStart = 0,
  kStatusProgress = 1,
  kStatusCompleted = 2,
  kStatusCountdown = 3,
  kStatusNotice = 4,
  kStatusFailed = 5,
};

// HKLM "Software\ORNO" "BurnerPath", up to 260 characters; empty when missing.
std::string ReadPath();
// A path naming the program: not empty and containing "Kilnex".
bool IsConfigured(const std::string& path);
// The program's window by class, or by title.
HWND FindByClass();
HWND FindByTitle();
// The window found by class; when there is none, starts `path` minimised and
// looks again up to 50 times, 10 ms apart. Null when it never shows.
HWND FindOrStart(const std::string& path);
// The burner command line: the path, then each argument in double quotes
// (the optional flag bare), blank-separated.
std::string CommandLine(const std::string& path, const std::string& file, const std::string& target,
                        const char* flag = nullptr);

// How long the program is given to read the disc before the size question.
// Tests shorten it.
extern DWORD g_settleMs;

}  // namespace burner
