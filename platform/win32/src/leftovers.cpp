#include "leftovers.h"

#include <dirent.h>
#include <unistd.h>

#include <charconv>
#include <vector>

#include "process_internal.h"

namespace vistrel::win32::detail {

std::string ownTempPrefix(std::string_view stem) {
  return std::string(stem) + std::to_string(::getpid()) + "-";
}

void removeEndedWritersTemps(const std::string& folder, std::string_view stem) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> ended;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(stem)) continue;
    const std::string_view rest = name.substr(stem.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) continue;
    int pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || end != rest.data() + dash || pid <= 0) continue;
    if (processGone(pid)) ended.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : ended) ::unlink((folder + "/" + name).c_str());
}

}  // namespace vistrel::win32::detail
