// Processes and modules: starting other programs (CreateProcess, WinExec,
// ShellExecute), their exit codes and waits, this process's command line and
// id, and loading our own shared libraries by the Windows names the code uses
// (LoadLibrary, GetProcAddress, FreeLibrary, GetModuleHandle,
// GetModuleFileName).
//
// Programs
// - The program of a command line is its first token. A quoted token is taken
//   whole. An unquoted token that holds blanks is tried as Windows does,
//   shortest first ("C:\Program", then "C:\Program Files\Kilnex\KilnexPlus.exe"
//   for an unquoted "C:\Program Files\Kilnex\KilnexPlus.exe a b"); the first
//   candidate that names a program wins, and it becomes the child's argv[0]
//   whole, so the child gets its own arguments even when the caller did not
//   quote a path with blanks.
// - A name with a folder part resolves against the current folder (drive map
//   and case-insensitive lookup of win32/paths.h). A bare name is looked for in
//   the program's own folder, the current folder, the system folder
//   ("C:\WINDOWS\system32") and the Windows folder ("C:\WINDOWS"), in that
//   order; the host PATH is not searched. So a stand-in for a system tool is
//   an executable placed in drive C's WINDOWS\system32 folder.
// - Our stand-in programs are Linux executables without an extension: a name
//   "X.exe" whose file does not exist runs "X" when that exists; a name
//   without an extension also tries "X.exe".
// - The rest of the command line becomes the child's argv[1..] by the Windows
//   C runtime's rules (commandLineToArgv below), so what the caller quoted is
//   what the child receives; no shell is involved.
// - The child inherits no handles (every descriptor above 2 is closed), the
//   default signal state, this process's environment (or lpEnvironment, an
//   ANSI block "A=1\0B=2\0\0") and the current folder (or
//   lpCurrentDirectory). Its host working directory is that folder, and the
//   environment variable VISTREL_CURRENT_DIRECTORY carries it as a Windows
//   path. A show state given through STARTF_USESHOWWINDOW (WinExec passes
//   its own) travels in VISTREL_SHOW_WINDOW and comes back from
//   GetStartupInfo in the child.
// - PROCESS_INFORMATION: dwProcessId is the child's process id; dwThreadId is
//   the same number, which is the system thread id of the child's main thread
//   (GetCurrentThreadId() there), so windows that thread registers on the
//   desktop bus carry it. hProcess and hThread are waitable kernel objects,
//   both signalled when the child has ended; close them with CloseHandle.
// - Exit codes: GetExitCodeProcess gives STILL_ACTIVE (259) while the child
//   runs, then the code it exited with (0..255 on this system), the code given
//   to TerminateProcess, or for a child killed by a signal: access violation
//   0xC0000005 (SIGSEGV, SIGBUS), illegal instruction 0xC000001D (SIGILL),
//   divide by zero 0xC0000094 (SIGFPE), 3 (SIGABRT, as the C runtime's
//   abort), 128 + signal number for any other.
// - WaitForInputIdle: "input idle" is the new process's first window
//   registered on the desktop bus. The desktop layer installs that wait with
//   setInputIdleWait(); until it does, the call returns 0 at once for any
//   process handle.
//
// Modules
// - LoadLibrary("Name.dll") loads the shared object "libName.so" or
//   "Name.so" (names compared without case; a name without an extension is
//   read as "Name.dll"). With a folder in the name only that folder is
//   searched; otherwise the program's own folder, the "lib" folder beside it
//   (../lib: build/bin and build/lib), the system folder and the current
//   folder, in that order. A module loaded twice is the same module with a
//   reference count; FreeLibrary unloads it when the count reaches 0.
// - Modules registered with registerBuiltinModule() (parts of this platform
//   standing in for system libraries) are found first, by name, and are never
//   unloaded. "KERNEL32" and "NTDLL" are registered from the start, with no
//   entries of their own.
// - HMODULE is the address at which the module's image starts (as on
//   Windows), so an address inside a module leads back to it.
//   GetModuleHandle(NULL) is the program's. GetModuleHandle(name) also finds
//   shared objects the dynamic linker loaded by itself.
// - GetModuleFileName gives the module's file as a Windows path (drive map of
//   win32/paths.h); the program's file keeps its host name, so a stand-in
//   program has no ".exe".
// - Errors: ERROR_MOD_NOT_FOUND (no such module), ERROR_PROC_NOT_FOUND (no
//   such entry), ERROR_BAD_FORMAT (a file that is not a loadable library),
//   ERROR_INVALID_NAME (characters a file name cannot hold),
//   ERROR_FILENAME_EXCED_RANGE (a name of MAX_PATH or more),
//   ERROR_INVALID_PARAMETER (null or empty name). Entries by ordinal are not
//   supported (ERROR_PROC_NOT_FOUND).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/errors.h"
#include "win32/types.h"

// ---- show states (also read by the window layer) ---------------------------

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
constexpr int SW_FORCEMINIMIZE = 11;

// ---- processes -------------------------------------------------------------

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001u;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100u;
// Creation flag that is refused (a suspended start is not supported); the
// other creation flags are accepted and have no effect here.
constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010u;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000u;
constexpr DWORD DETACHED_PROCESS = 0x00000008u;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020u;

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;
using STARTUPINFO = STARTUPINFOA;
using LPSTARTUPINFO = STARTUPINFOA*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program (see the header comment). `applicationName` (may be null)
// names the program, and `commandLine` (may be null when applicationName is
// given) gives the child's argv. Handle inheritance is never done
// (`inheritHandles` is ignored; STARTF_USESTDHANDLES too). `startupInfo` may
// be null. Failure: FALSE and nothing started; ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND (no such program), ERROR_ACCESS_DENIED (not
// executable, or a folder), ERROR_BAD_FORMAT (the system cannot run it),
// ERROR_DIRECTORY (no such current folder), ERROR_INVALID_PARAMETER (no
// program named, no PROCESS_INFORMATION, a bad environment block),
// ERROR_NOT_SUPPORTED (CREATE_SUSPENDED).
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
inline BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                          LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                          LPPROCESS_INFORMATION processInformation) {
  return CreateProcessA(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
                        creationFlags, environment, currentDirectory, startupInfo, processInformation);
}

// STILL_ACTIVE while the process runs (also for GetCurrentProcess()).
// ERROR_INVALID_HANDLE for a handle that is not a process.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends a child at once with `exitCode`; the current process (pseudo handle)
// exits with it. A process that has already ended: FALSE, ERROR_ACCESS_DENIED.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// 0 when the process is idle (see the header comment), WAIT_TIMEOUT, or
// WAIT_FAILED with ERROR_INVALID_HANDLE.
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);

// CreateProcess of `commandLine` with the show state; > 31 on success, else
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED or
// ERROR_BAD_FORMAT, or 0 for any other failure.
UINT WinExec(LPCSTR commandLine, UINT showCommand);

// ShellExecute's results below 33.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31;

// Opens a file: a program runs with `parameters`; a folder or a document
// opens with the program the machine map names for it:
//   [shell]
//   folder = C:\Tools\browse.exe
//   .chm = C:\Tools\viewer.exe "%1"
// (the key is the extension with its dot, or "folder"; the file's full
// Windows path goes in as one argument where "%1" stands, or at the end). `operation` null, "open" or (folders) "explore". `directory` is
// the child's current folder and the base of a relative `file`. Returns a
// value > 32 on success, else SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED,
// SE_ERR_NOASSOC (no program for the file or the operation) or
// ERROR_BAD_FORMAT.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand);
inline HINSTANCE ShellExecute(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                              int showCommand) {
  return ShellExecuteA(window, operation, file, parameters, directory, showCommand);
}

// This process's command line, rebuilt from its arguments by the Windows
// quoting rules (argvToCommandLine), so it splits back into the same argv.
LPSTR GetCommandLineA();
inline LPSTR GetCommandLine() { return GetCommandLineA(); }
// The start-up record of this process: only dwFlags/wShowWindow carry
// information (the show state its starter asked for, see above).
void GetStartupInfoA(LPSTARTUPINFOA startupInfo);
inline void GetStartupInfo(LPSTARTUPINFOA startupInfo) { GetStartupInfoA(startupInfo); }
DWORD GetCurrentProcessId();
// Ends this process at once with `exitCode` (its low 8 bits on this system):
// C streams are flushed, destructors of static objects do not run.
[[noreturn]] void ExitProcess(UINT exitCode);

// ---- modules ---------------------------------------------------------------

// The generic function type (callers cast it to the entry's real type; the
// compiler treats void (*)() as matching every function type).
using FARPROC = void (*)();

// See the header comment for names, the search and the errors.
HMODULE LoadLibraryA(LPCSTR fileName);
inline HMODULE LoadLibrary(LPCSTR fileName) { return LoadLibraryA(fileName); }
// ERROR_INVALID_HANDLE for a module that is not loaded.
BOOL FreeLibrary(HMODULE module);
// `module` null is the program. ERROR_PROC_NOT_FOUND when there is no such
// entry (or `procName` is an ordinal), ERROR_INVALID_HANDLE when the module is
// not loaded.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// A loaded module by file name or Windows path (no reference is added);
// null: the program. ERROR_MOD_NOT_FOUND when it is not loaded.
HMODULE GetModuleHandleA(LPCSTR moduleName);
inline HMODULE GetModuleHandle(LPCSTR moduleName) { return GetModuleHandleA(moduleName); }
// The module's file as a Windows path; `module` null is the program. Returns
// the length without the NUL. When the buffer is too small the path is cut
// (NUL-terminated), the result is `size` and the error
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for an unknown module.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
  return GetModuleFileNameA(module, fileName, size);
}
// The same in UTF-16, sizes in characters.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// ---- for the rest of the layer and for tests -------------------------------

namespace vistrel::win32 {

// Splits a command line into argv by the Windows C runtime's rules:
// - argv[0] runs to the first blank or tab outside quotes; quotes in it only
//   group and are dropped, backslashes are plain characters;
// - the arguments are separated by blanks and tabs outside quotes; 2n
//   backslashes before a quote give n backslashes and the quote groups, 2n+1
//   give n backslashes and a literal quote; other backslashes are plain;
// - inside quotes, a doubled quote gives one literal quote and the quoted
//   part goes on (the runtime's rule since 2008; CommandLineToArgvW ends the
//   quoted part there instead);
// - "" alone is an empty argument.
std::vector<std::string> commandLineToArgv(std::string_view commandLine);
// One argument quoted so that commandLineToArgv gives it back (as is when it
// has no blank, tab or quote and is not empty).
std::string quoteArgument(std::string_view argument);
// argv[0] (quoted when it holds a blank or tab) and the quoted arguments,
// separated by single blanks.
std::string argvToCommandLine(const std::vector<std::string>& argv);

// The wait behind WaitForInputIdle, installed by the desktop layer: called
// with the process and main thread ids and the time-out; returns 0 when the
// process's first window is on the bus, WAIT_TIMEOUT when the time ran out.
// An empty function removes it. Returns the wait it replaces.
using InputIdleWait = std::function<DWORD(DWORD processId, DWORD threadId, DWORD milliseconds)>;
InputIdleWait setInputIdleWait(InputIdleWait wait);

// A module that lives inside this program and stands in for a system
// library: LoadLibrary and GetModuleHandle find it by `name` (compared
// without case, ".dll" optional), GetProcAddress asks `lookup` (null when the
// entry does not exist). Registering a name again adds another lookup, asked
// after the first.
using BuiltinLookup = std::function<FARPROC(const char* procName)>;
void registerBuiltinModule(const std::string& name, BuiltinLookup lookup);

}  // namespace vistrel::win32
