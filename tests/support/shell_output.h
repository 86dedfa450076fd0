// The standard output of a shell command line, for tests and benchmarks that
// ask outside tools (ffmpeg, ffprobe, poppler) about a file they made.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace vistrel::test {

// Everything the command writes to its standard output (add "2>&1" to the
// command for its errors too); empty when it could not run.
inline std::string shellOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

}  // namespace vistrel::test
