// Debugger output and breaks.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "win32/kernel.h"

namespace vistrel::win32 {
namespace {

// Debug text goes to stderr when the environment variable VISTREL_DEBUG is set and not empty, and
// to the sink that setDebugSink installs. One lock guards the sink and both writes. A break raises
// a trap only while a tracer is attached, so an untraced process runs on.
struct DebugOutput {
  std::recursive_mutex lock;  // a sink may write debug output itself
  DebugSink sink;
};

DebugOutput& output() {
  // Allocated and not deleted, so that output written by destructors at process exit still finds
  // it.
  static auto* o = new DebugOutput;
  return *o;
}

bool debuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

}  // namespace

DebugSink setDebugSink(DebugSink sink) {
  auto& o = output();
  std::lock_guard<std::recursive_mutex> g(o.lock);
  std::swap(o.sink, sink);
  return sink;
}

}  // namespace vistrel::win32

using namespace vistrel::win32;

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  auto& o = output();
  std::lock_guard<std::recursive_mutex> g(o.lock);  // keeps lines from different threads whole
  const char* on = std::getenv("VISTREL_DEBUG");
  if (on && *on) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
  if (o.sink) o.sink(text);
}

void DebugBreak() {
  if (debuggerAttached()) ::raise(SIGTRAP);
}
