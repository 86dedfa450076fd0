#include "win32/machine.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace vistrel::win32 {
namespace {

struct MachineState {
  std::mutex lock;
  std::optional<std::string> home;
  std::vector<std::function<void()>> forgetters;
};

MachineState& state() {
  static auto* s = new MachineState;
  return *s;
}

}  // namespace

std::string homeDir() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.home) {
    std::string h;
    if (const char* env = std::getenv("VISTREL_HOME"); env && *env) {
      h = env;
    } else {
      const char* user = std::getenv("HOME");
      h = std::string(user && *user ? user : "/tmp") + "/.vistrel";
    }
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    // The home holds the registry, drive C: and the profile files, some of
    // them with site passwords: only its owner may look inside.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(h).parent_path(), ec);
    ::mkdir(h.c_str(), 0700);
    s.home = h;
  }
  return *s.home;
}

void resetMachine() {
  std::vector<std::function<void()>> forgetters;
  {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.home.reset();
    forgetters = s.forgetters;
  }
  for (auto& f : forgetters) f();
}

void onMachineReset(std::function<void()> forget) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.forgetters.push_back(std::move(forget));
}

}  // namespace vistrel::win32
