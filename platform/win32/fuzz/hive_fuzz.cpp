// libFuzzer target of the registry's hive text. Any text that reads as a
// hive must survive a save: formatted and read again it gives the same tree
// (every key's name and values), and formatting that tree gives the same
// text. Texts are taken with their checksum as it stands or mended, so the
// fuzzer reaches the lines behind it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "registry_store.h"

namespace reg = vistrel::win32::registry;

namespace {

bool sameTree(const reg::Tree& a, const reg::Tree& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.name != j->second.name) return false;
    const auto& va = i->second.values;
    const auto& vb = j->second.values;
    if (va.size() != vb.size()) return false;
    for (std::size_t k = 0; k < va.size(); ++k)
      if (va[k].name != vb[k].name || va[k].type != vb[k].type || va[k].data != vb[k].data) return false;
  }
  return true;
}

// The text with its last line replaced by the checksum of what precedes it.
std::string withChecksum(std::string_view text) {
  std::size_t end = text.rfind("end crc32=");
  std::string body(end == std::string_view::npos ? text : text.substr(0, end));
  if (!body.empty() && body.back() != '\n') body += '\n';
  char line[32];
  std::snprintf(line, sizeof line, "end crc32=%08x\n", reg::crc32(body));
  return body + line;
}

void roundTrip(const std::string& text) {
  reg::Tree tree;
  std::uint64_t generation = 0;
  if (!reg::parseHive(text, tree, generation)) return;
  const std::string saved = reg::formatHive(tree, generation, 1);
  reg::Tree back;
  std::uint64_t again = 0;
  if (!reg::parseHive(saved, back, again)) {
    std::fprintf(stderr, "a saved hive does not read back:\n%s", saved.c_str());
    std::abort();
  }
  if (!sameTree(tree, back) || reg::formatHive(back, again, 1) != saved) {
    std::fprintf(stderr, "a saved hive reads back as another tree:\n%s", saved.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  roundTrip(std::string(text));
  roundTrip(withChecksum(text));
  return 0;
}
