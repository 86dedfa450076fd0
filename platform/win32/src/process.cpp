// Processes: starting programs, their kernel objects, exit codes and waits,
// and this process's command line, start-up record and exit.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kobject.h"
#include "process_internal.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/paths.h"
#include "win32/process.h"

extern char** environ;

namespace vistrel::win32 {
namespace {

constexpr const char* kShowWindowVariable = "VISTREL_SHOW_WINDOW";
constexpr const char* kCurrentDirectoryVariable = "VISTREL_CURRENT_DIRECTORY";
constexpr DWORD kNoAssociation = 1155;  // no program is associated with the file

// ---- what the desktop layer installs ----------------------------------------

// One function of type F installed from another layer (the input-idle wait,
// the intake of an ended child's messages), behind its lock. It lives until
// exit: the threads that call it may outlive statics.
template <class F>
struct Installed {
  std::mutex lock;
  F function;
  F get() {
    std::lock_guard<std::mutex> g(lock);
    return function;
  }
  F swap(F other) {
    std::lock_guard<std::mutex> g(lock);
    std::swap(function, other);
    return other;
  }
};
template <class F>
Installed<F>& installed() {
  static auto* i = new Installed<F>;
  return *i;
}

// What the ended child `pid` sent this process is taken in (see
// setEndedChildIntake).
void takeInEnded(pid_t pid) {
  if (const EndedChildIntake intake = installed<EndedChildIntake>().get()) intake(static_cast<int>(pid));
}

// ---- the objects behind a child's handles ----------------------------------

// What is known of one child; every field but `pid` is guarded by
// waitLock().
struct ChildState {
  pid_t pid = 0;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  std::optional<DWORD> terminateCode;  // set by TerminateProcess
  std::atomic<bool> watched{false};    // a reaper thread waits for it
  std::weak_ptr<KObject> process, thread;

  // Records the end from a wait result (waitLock() held). The child is then
  // reaped, so its id cannot be reused before `ended` is set.
  void finish(const siginfo_t* info) {
    if (ended) return;
    if (terminateCode) {
      exitCode = *terminateCode;
    } else if (!info) {
      exitCode = 0;  // reaped elsewhere: the code is lost
    } else if (info->si_code == CLD_EXITED) {
      exitCode = static_cast<DWORD>(info->si_status);
    } else {
      exitCode = exitCodeOfSignal(info->si_status);
    }
    ended = true;
    ::waitpid(pid, nullptr, WNOHANG);
  }

  // Looks at the child without blocking (waitLock() held); used when no
  // reaper thread could be started. What the child posted is not taken in
  // first here: that waits for the bus's thread, which takes waitLock().
  void poll() {
    if (ended || watched) return;
    siginfo_t info{};
    int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r == 0 && info.si_pid == pid)
      finish(&info);
    else if (r != 0 && errno == ECHILD)
      finish(nullptr);
  }

  void notify() {
    if (auto p = process.lock()) p->notifyWaiters();
    if (auto t = thread.lock()) t->notifyWaiters();
  }
};

class ChildObject : public KObject {
 public:
  explicit ChildObject(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}
  bool waitable() const override { return true; }
  bool signalled(DWORD) override {
    state_->poll();
    return state_->ended;
  }
  bool polled() const override { return !state_->watched; }
  const std::shared_ptr<ChildState>& state() const { return state_; }

 private:
  std::shared_ptr<ChildState> state_;
};

// hProcess.
class ProcessObject : public ChildObject {
  using ChildObject::ChildObject;
};
// hThread: the child's main thread, which ends with it.
class MainThreadObject : public ChildObject {
  using ChildObject::ChildObject;
};

void watch(const std::shared_ptr<ChildState>& state) {
  try {
    std::thread([state] {
      siginfo_t info{};
      int r;
      do {
        r = ::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT);
      } while (r != 0 && errno == EINTR);
      // Not reaped yet, so the id still names the child.
      if (r == 0) takeInEnded(state->pid);
      {
        std::lock_guard<std::recursive_mutex> g(waitLock());
        state->finish(r == 0 ? &info : nullptr);
      }
      state->notify();
    }).detach();
    state->watched = true;
  } catch (const std::system_error&) {
    // No thread: waiters poll the child instead (see polled()).
  }
}

// The child behind a process handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<ChildState> childOf(HANDLE h) {
  auto object = findHandleAs<ProcessObject>(h);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object ? object->state() : nullptr;
}

// ---- environment -----------------------------------------------------------

bool variableIs(const std::string& entry, const char* name) {
  std::size_t n = std::strlen(name);
  return entry.size() > n && entry.compare(0, n, name) == 0 && entry[n] == '=';
}

// The child's environment: `block` (an ANSI block) or ours, without the
// variables that describe only this process's start.
bool childEnvironment(const void* block, std::vector<std::string>& out) {
  out.clear();
  if (block) {
    const char* p = static_cast<const char*>(block);
    while (*p) {
      std::string entry = p;
      p += entry.size() + 1;
      if (entry[0] == '=') continue;  // per-drive folders of the original system
      if (entry.find('=') == std::string::npos) return false;
      out.push_back(std::move(entry));
    }
  } else {
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  }
  out.erase(std::remove_if(out.begin(), out.end(),
                           [](const std::string& e) {
                             return variableIs(e, kShowWindowVariable) || variableIs(e, kCurrentDirectoryVariable);
                           }),
            out.end());
  return true;
}

// ---- command lines ---------------------------------------------------------

struct Launch {
  std::string hostProgram;
  std::vector<std::string> argv;
};

// The program and argv of a CreateProcess call (see process.h).
bool planLaunch(const char* applicationName, const char* commandLine, Launch& plan, DWORD& error) {
  std::string line = commandLine ? commandLine : "";
  line.erase(0, std::min(line.size(), line.find_first_not_of(" \t")));
  if (applicationName && *applicationName) {
    if (!resolveProgram(applicationName, false, plan.hostProgram, error)) return false;
    plan.argv = line.empty() ? std::vector<std::string>{applicationName} : commandLineToArgv(line);
    return true;
  }
  if (line.empty()) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  std::size_t firstBlank = line.find_first_of(" \t");
  std::string firstToken = line.substr(0, firstBlank);
  if (line[0] == '"' || firstToken.find('"') != std::string::npos || firstBlank == std::string::npos) {
    plan.argv = commandLineToArgv(line);
    return resolveProgram(plan.argv[0], true, plan.hostProgram, error);
  }
  // An unquoted program name: each stretch up to a blank is a candidate,
  // shortest first.
  DWORD firstError = 0;
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = line.find_first_of(" \t", end);
    std::string candidate = line.substr(0, end);
    if (candidate.find('"') != std::string::npos) break;
    DWORD e = 0;
    if (resolveProgram(candidate, true, plan.hostProgram, e)) {
      std::string rest = end == std::string::npos ? "" : line.substr(end);
      plan.argv = commandLineToArgv("x" + rest);
      plan.argv[0] = candidate;
      return true;
    }
    if (!firstError) firstError = e;
    if (end != std::string::npos) end = line.find_first_not_of(" \t", end);
  }
  error = firstError ? firstError : ERROR_FILE_NOT_FOUND;
  return false;
}

bool isFolder(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD spawnError(int err) {
  switch (err) {
    case ENOEXEC: case ELIBBAD: case E2BIG: return ERROR_BAD_FORMAT;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: case ETXTBSY: case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOMEM: case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_BAD_FORMAT;
  }
}

// posix_spawn with the settings every child gets: the folder, no descriptor
// above the standard three, default signal handling and mask.
int spawn(pid_t& pid, const Launch& plan, const std::string& hostFolder, const std::vector<std::string>& env) {
  std::vector<char*> argv, envp;
  for (const auto& a : plan.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (!hostFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, hostFolder.c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int rc = ::posix_spawn(&pid, plan.hostProgram.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return rc;
}

// ---- shell associations ----------------------------------------------------

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The [shell] entry of the machine map for `key` (compared without case).
std::optional<std::string> shellAssociation(const std::string& key) {
  std::ifstream in(homeDir() + "/machine.ini");
  std::string line, section;
  while (std::getline(in, line)) {
    std::string t = trimmed(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      std::size_t close = t.find(']');
      section = lowered(trimmed(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    std::size_t eq = t.find('=');
    if (section != "shell" || eq == std::string::npos) continue;
    if (lowered(trimmed(t.substr(0, eq))) == key) return trimmed(t.substr(eq + 1));
  }
  return std::nullopt;
}

HINSTANCE shellResult(DWORD error) {
  int code;
  switch (error) {
    case ERROR_SUCCESS: code = 42; break;
    case ERROR_FILE_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME: code = SE_ERR_FNF; break;
    case ERROR_PATH_NOT_FOUND: case ERROR_DIRECTORY: case ERROR_NOT_READY: code = SE_ERR_PNF; break;
    case ERROR_ACCESS_DENIED: code = SE_ERR_ACCESSDENIED; break;
    case ERROR_NOT_ENOUGH_MEMORY: code = SE_ERR_OOM; break;
    case ERROR_BAD_FORMAT: code = static_cast<int>(ERROR_BAD_FORMAT); break;
    default: code = SE_ERR_NOASSOC; break;
  }
  if (error) SetLastError(error);
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
}

// Programs are named "X.exe" or, for our stand-ins, have no extension.
bool looksLikeProgram(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/:");
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = leaf.rfind('.');
  return dot == std::string::npos || lowered(leaf.substr(dot)) == ".exe";
}

bool isAbsoluteWindowsPath(const std::string& p) {
  return (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
}

bool startDetached(const std::string& commandLine, const char* directory, int showCommand, DWORD& error) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION pi{};
  std::string buffer = commandLine;
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, &si, &pi)) {
    error = GetLastError();
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

}  // namespace

// ---- shared with the module functions and the rest of the layer ------------

DWORD exitCodeOfSignal(int signal) {
  switch (signal) {
    case SIGSEGV: case SIGBUS: return 0xC0000005u;
    case SIGILL: return 0xC000001Du;
    case SIGFPE: return 0xC0000094u;
    case SIGABRT: return 3;
    default: return 128u + static_cast<DWORD>(signal);
  }
}

bool processGone(int pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  // A child that ended but was not waited for yet is gone as well. A
  // process reaped between the check above and this read leaves its file
  // failing with ESRCH: the copy through the stream buffer then gives an
  // empty text (and the next look finds it gone) where reading through an
  // iterator would throw out of here.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::ostringstream read;
  read << stat.rdbuf();
  const std::string text = read.str();
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

std::string programHostPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string programFolder() {
  std::string exe = programHostPath();
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash == 0 ? 1 : slash);
}

std::string currentFolder() {
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

bool hasFolderPart(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

bool resolveProgram(const std::string& name, bool searchFolders, std::string& host, DWORD& error) {
  if (name.empty()) {
    error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  // The file name variants: as written, then without ".exe" / with ".exe".
  std::vector<std::string> variants{name};
  std::size_t leaf = name.find_last_of("\\/:");
  std::string leafName = leaf == std::string::npos ? name : name.substr(leaf + 1);
  std::size_t dot = leafName.rfind('.');
  if (dot != std::string::npos && lowered(leafName.substr(dot)) == ".exe" && dot > 0)
    variants.push_back(name.substr(0, name.size() - 4));
  else if (dot == std::string::npos)
    variants.push_back(name + ".exe");

  std::vector<std::string> folders;
  const bool searched = searchFolders && !hasFolderPart(name);
  if (!searched) {
    folders.push_back("");
  } else {
    std::string own;
    if (!toWindowsPath(programFolder(), own)) own.clear();
    for (const std::string& f : {own, currentFolder(), std::string("C:\\WINDOWS\\system32"), std::string("C:\\WINDOWS")})
      if (!f.empty()) folders.push_back(f);
  }

  DWORD first = 0;
  bool denied = false;
  for (const auto& folder : folders) {
    for (const auto& variant : variants) {
      std::string windowsPath = folder.empty() ? variant : folder + (folder.back() == '\\' ? "" : "\\") + variant;
      std::string candidate;
      if (!toHostPath(windowsPath, candidate)) {
        if (!first) first = GetLastError();
        continue;
      }
      struct stat st {};
      if (::stat(candidate.c_str(), &st) != 0) {
        if (!first) {
          std::size_t slash = candidate.rfind('/');
          first = slash != std::string::npos && isFolder(candidate.substr(0, slash ? slash : 1)) ? ERROR_FILE_NOT_FOUND
                                                                                                 : ERROR_PATH_NOT_FOUND;
        }
        continue;
      }
      if (!S_ISREG(st.st_mode) || ::access(candidate.c_str(), X_OK) != 0) {
        denied = true;
        continue;
      }
      host = candidate;
      return true;
    }
  }
  if (denied)
    error = ERROR_ACCESS_DENIED;
  else if (searched || !first)
    error = ERROR_FILE_NOT_FOUND;  // a bare name searched for
  else
    error = first;
  return false;
}

void setEndedChildIntake(EndedChildIntake intake) { installed<EndedChildIntake>().swap(std::move(intake)); }

InputIdleWait setInputIdleWait(InputIdleWait wait) { return installed<InputIdleWait>().swap(std::move(wait)); }

}  // namespace vistrel::win32

namespace w = vistrel::win32;

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  if (!processInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (creationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  w::Launch plan;
  DWORD error = 0;
  if (!w::planLaunch(applicationName, commandLine, plan, error)) {
    SetLastError(error);
    return FALSE;
  }

  // The child's folder: the one asked for, else ours.
  std::string windowsFolder = currentDirectory && *currentDirectory ? currentDirectory : w::currentFolder();
  std::string hostFolder;
  if (currentDirectory && *currentDirectory) {
    std::string full;
    if (!w::fullWindowsPath(currentDirectory, full) || !w::toHostPath(full, hostFolder) || !w::isFolder(hostFolder)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    windowsFolder = full;
  } else if (!windowsFolder.empty()) {
    if (!w::toHostPath(windowsFolder, hostFolder) || !w::isFolder(hostFolder)) hostFolder.clear();
  }

  std::vector<std::string> env;
  if (!w::childEnvironment(environment, env)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!windowsFolder.empty()) env.push_back(std::string(w::kCurrentDirectoryVariable) + "=" + windowsFolder);
  if (startupInfo && (startupInfo->dwFlags & STARTF_USESHOWWINDOW))
    env.push_back(std::string(w::kShowWindowVariable) + "=" + std::to_string(startupInfo->wShowWindow));

  pid_t pid = 0;
  int rc = w::spawn(pid, plan, hostFolder, env);
  if (rc != 0) {
    SetLastError(w::spawnError(rc));
    return FALSE;
  }

  auto state = std::make_shared<w::ChildState>();
  state->pid = pid;
  auto process = std::make_shared<w::ProcessObject>(state);
  auto thread = std::make_shared<w::MainThreadObject>(state);
  state->process = process;
  state->thread = thread;
  w::watch(state);
  processInformation->hProcess = w::insertHandle(process);
  processInformation->hThread = w::insertHandle(thread);
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = static_cast<DWORD>(pid);  // the main thread's id is the process id
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process == w::currentProcessPseudoHandle()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto state = w::childOf(process);
  if (!state) return FALSE;
  std::lock_guard<std::recursive_mutex> g(w::waitLock());
  state->poll();
  *exitCode = state->ended ? state->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  if (process == w::currentProcessPseudoHandle()) ExitProcess(exitCode);
  auto state = w::childOf(process);
  if (!state) return FALSE;
  std::lock_guard<std::recursive_mutex> g(w::waitLock());
  state->poll();
  if (state->ended) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Not reaped yet (that happens under this lock), so the id is still ours.
  if (!state->terminateCode) state->terminateCode = exitCode;
  ::kill(state->pid, SIGKILL);
  return TRUE;
}

DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds) {
  DWORD pid;
  if (process == w::currentProcessPseudoHandle()) {
    pid = static_cast<DWORD>(::getpid());
  } else {
    auto state = w::childOf(process);
    if (!state) return WAIT_FAILED;
    pid = static_cast<DWORD>(state->pid);
  }
  const w::InputIdleWait wait = w::installed<w::InputIdleWait>().get();
  return wait ? wait(pid, pid, milliseconds) : 0;
}

UINT WinExec(LPCSTR commandLine, UINT showCommand) {
  DWORD error = 0;
  if (!commandLine || !*commandLine) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return ERROR_FILE_NOT_FOUND;
  }
  if (w::startDetached(commandLine, nullptr, static_cast<int>(showCommand), error)) return 33;
  SetLastError(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_ACCESS_DENIED: case ERROR_BAD_FORMAT:
      return error;
    default:
      return 0;
  }
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand) {
  std::string verb = operation ? w::lowered(operation) : "";
  if (!verb.empty() && verb != "open" && verb != "explore") return w::shellResult(w::kNoAssociation);
  if (!file || !*file) return w::shellResult(ERROR_FILE_NOT_FOUND);
  const char* folderArg = directory && *directory ? directory : nullptr;
  std::string path = file;
  if (folderArg && !w::isAbsoluteWindowsPath(path)) {
    std::string base = folderArg;
    path = base + (base.back() == '\\' || base.back() == '/' ? "" : "\\") + path;
  }
  if (folderArg) {
    std::string hostFolder;
    if (!w::toHostPath(folderArg, hostFolder) || !w::isFolder(hostFolder)) return w::shellResult(ERROR_PATH_NOT_FOUND);
  }

  std::string host;
  bool exists = false, folder = false;
  if (w::toHostPath(path, host)) {
    struct stat st {};
    exists = ::stat(host.c_str(), &st) == 0;
    folder = exists && S_ISDIR(st.st_mode);
  }

  DWORD error = 0;
  std::string command, program, programHost;
  if (!folder && verb != "explore" && w::looksLikeProgram(path)) {
    if (w::resolveProgram(path, false, programHost, error))
      program = path;
    else if (!w::hasFolderPart(file) && w::resolveProgram(file, true, programHost, error))
      program = file;  // a bare program name, searched for
  }
  if (!program.empty()) {
    command = w::quoteArgument(program);
    if (parameters && *parameters) command += std::string(" ") + parameters;
  } else {
    if (!exists) return w::shellResult(error ? error : ERROR_FILE_NOT_FOUND);
    if (verb == "explore" && !folder) return w::shellResult(w::kNoAssociation);
    std::string key = "folder";
    if (!folder) {
      std::size_t slash = path.find_last_of("\\/:");
      std::size_t dot = path.rfind('.');
      if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return w::shellResult(w::kNoAssociation);
      key = w::lowered(path.substr(dot));
    }
    auto opener = w::shellAssociation(key);
    if (!opener || opener->empty()) return w::shellResult(w::kNoAssociation);
    std::string full;
    if (!w::fullWindowsPath(path, full)) full = path;
    // The file goes in as one argument (quoted by the rules, so a folder's
    // trailing backslash cannot swallow the quote), where "%1" stands or at
    // the end.
    command = *opener;
    std::size_t mark = command.find("\"%1\"");
    std::size_t width = 4;
    if (mark == std::string::npos) {
      mark = command.find("%1");
      width = 2;
    }
    if (mark != std::string::npos)
      command.replace(mark, width, w::quoteArgument(full));
    else
      command += " " + w::quoteArgument(full);
  }
  if (!w::startDetached(command, folderArg, showCommand, error)) return w::shellResult(error);
  return w::shellResult(ERROR_SUCCESS);
}

LPSTR GetCommandLineA() {
  static std::string* line = [] {
    std::vector<std::string> argv;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0')) argv.push_back(arg);
    if (argv.empty()) argv.push_back(w::programHostPath());
    return new std::string(w::argvToCommandLine(argv));
  }();
  return line->data();
}

void GetStartupInfoA(LPSTARTUPINFOA startupInfo) {
  if (!startupInfo) return;
  *startupInfo = STARTUPINFOA{};
  startupInfo->cb = sizeof(STARTUPINFOA);
  if (const char* show = std::getenv(w::kShowWindowVariable)) {
    char* end = nullptr;
    long value = std::strtol(show, &end, 10);
    if (end != show && *end == '\0' && value >= 0 && value <= 0xFFFF) {
      startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
      startupInfo->wShowWindow = static_cast<WORD>(value);
    }
  }
}

namespace {
// The process id, learnt once: every window handle check asks for it, and
// getpid() is a system call. A forked child learns its own id afresh.
std::atomic<DWORD> g_processId{0};
void forgetProcessId() { g_processId.store(0, std::memory_order_relaxed); }
}  // namespace

DWORD GetCurrentProcessId() {
  DWORD id = g_processId.load(std::memory_order_relaxed);
  if (id) return id;
  static const bool watched = (pthread_atfork(nullptr, nullptr, forgetProcessId), true);
  (void)watched;
  id = static_cast<DWORD>(::getpid());
  g_processId.store(id, std::memory_order_relaxed);
  return id;
}

void ExitProcess(UINT exitCode) {
  std::fflush(nullptr);
  ::_exit(static_cast<int>(exitCode));
}
