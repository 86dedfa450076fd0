// Helpers shared by the process and module functions and the rest of the
// layer (internal to platform/win32).
#pragma once

#include <functional>
#include <string>

#include "win32/types.h"

namespace vistrel::win32 {

// The exit code reported for a child killed by `signal`.
DWORD exitCodeOfSignal(int signal);
// True once process `pid` has ended (also when it is a child not yet waited
// for).
bool processGone(int pid);
// This program's file and folder on the host (empty when unknown).
std::string programHostPath();
std::string programFolder();
// The current folder as a Windows path (empty when unknown).
std::string currentFolder();
// True when a name holds a folder or drive part.
bool hasFolderPart(const std::string& name);
// The host file of the program `name` (a Windows path or bare name; the
// ".exe" variants and, when `searchFolders`, the folder search of process.h).
// False with `error` set when there is none.
bool resolveProgram(const std::string& name, bool searchFolders, std::string& host, DWORD& error);

// Installed by the desktop layer: run on a child's end before any waiter
// sees it, so that every message the child posted to this process's windows
// is queued first. On the original system a posted message is in the
// receiving queue when PostMessage returns, so what a process posts always
// comes before its end; here the posts of another process travel over the
// desktop bus. An empty function removes it.
using EndedChildIntake = std::function<void(int pid)>;
void setEndedChildIntake(EndedChildIntake intake);

}  // namespace vistrel::win32
