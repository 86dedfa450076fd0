// Debugger lines written while a DebugLines lives; the sink before it comes
// back when it goes, also when a test ends early at a failed assertion, so
// no later test writes into a finished test's lines.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "win32/kernel.h"

namespace vistrel::test {

class DebugLines {
 public:
  DebugLines() {
    previous_ = vistrel::win32::setDebugSink([this](const char* text) {
      std::lock_guard<std::mutex> g(lock_);
      lines_.emplace_back(text);
    });
  }
  ~DebugLines() { vistrel::win32::setDebugSink(previous_); }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
  }
  std::string text() {
    std::string all;
    for (const auto& l : lines()) all += l;
    return all;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
  vistrel::win32::DebugSink previous_;
};

}  // namespace vistrel::test
