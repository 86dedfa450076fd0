// Test peer for the process functions: reports what it was started with and
// exits with a chosen code.
//
// Environment: PROC_ECHO_OUT names the report file (written whole, then
// renamed into place); PROC_ECHO_SLEEP_MS waits before exiting;
// PROC_ECHO_EXIT is the exit code; PROC_ECHO_CRASH=segv ends by a fault.
// The report has one line per item: "arg <hex>" for each argv entry,
// "cmdline <hex>" (GetCommandLine), "cwd <host folder>", "dir <the
// VISTREL_CURRENT_DIRECTORY variable>", "show <flags> <show state>" (the
// start-up record), "fds <descriptors above 2>", "env <NAME=value>" for
// each variable whose name starts with PROC_VAR_.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "win32/files.h"
#include "win32/process.h"

extern char** environ;

namespace {

std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

int openDescriptors() {
  int count = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd > 2 && fd != own) ++count;
  }
  closedir(d);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int fds = openDescriptors();
  if (const char* out = std::getenv("PROC_ECHO_OUT")) {
    std::string temp = std::string(out) + ".part";
    {
      std::ofstream f(temp);
      for (int i = 0; i < argc; ++i) f << "arg " << hex(argv[i]) << "\n";
      f << "cmdline " << hex(GetCommandLineA()) << "\n";
      char cwd[4096] = {};
      if (getcwd(cwd, sizeof cwd)) f << "cwd " << cwd << "\n";
      const char* dir = std::getenv("VISTREL_CURRENT_DIRECTORY");
      f << "dir " << (dir ? dir : "") << "\n";
      char current[MAX_PATH] = {};
      GetCurrentDirectoryA(sizeof current, current);
      f << "current " << current << "\n";
      STARTUPINFOA si;
      GetStartupInfoA(&si);
      f << "show " << si.dwFlags << " " << si.wShowWindow << "\n";
      f << "fds " << fds << "\n";
      for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PROC_VAR_", 9) == 0) f << "env " << *e << "\n";
    }
    std::rename(temp.c_str(), out);
  }
  if (const char* ms = std::getenv("PROC_ECHO_SLEEP_MS")) usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000);
  if (const char* crash = std::getenv("PROC_ECHO_CRASH"); crash && std::strcmp(crash, "segv") == 0) raise(SIGSEGV);
  const char* code = std::getenv("PROC_ECHO_EXIT");
  return code ? std::atoi(code) : 0;
}
