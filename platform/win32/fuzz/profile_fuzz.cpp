// libFuzzer target of private-profile files: any file content is read
// through every reading call (names, values, whole sections, integers),
// then a key is added in a section of its own; every value read before
// still reads the same after that write, and the new key reads back.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "win32/paths.h"
#include "windows.h"

namespace {

constexpr const char* kFile = "C:\\fuzz.ini";
constexpr DWORD kBuffer = 1 << 16;

std::string hostFile() {
  static const std::string path = [] {
    std::string host;
    if (!vistrel::win32::toHostPath(kFile, host)) std::abort();
    return host;
  }();
  return path;
}

// The names of a NUL-separated list.
std::vector<std::string> names(const std::vector<char>& buf, DWORD n) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < n && buf[i];) {
    out.emplace_back(&buf[i]);
    i += static_cast<DWORD>(out.back().size()) + 1;
  }
  return out;
}

std::string value(const std::string& section, const std::string& key, std::vector<char>& buf) {
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", buf.data(), kBuffer, kFile);
  return std::string(buf.data(), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string host = hostFile();
  if (std::FILE* f = std::fopen(host.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  static std::vector<char> buf(kBuffer + 2), keys(kBuffer + 2);
  std::vector<std::pair<std::pair<std::string, std::string>, std::string>> seen;
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), kBuffer, kFile);
  for (const std::string& section : names(buf, n)) {
    DWORD k = GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(), kBuffer, kFile);
    for (const std::string& key : names(keys, k)) {
      seen.push_back({{section, key}, value(section, key, buf)});
      (void)GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, kFile);
    }
    (void)GetPrivateProfileSectionA(section.c_str(), buf.data(), kBuffer, kFile);
    (void)GetPrivateProfileSectionA(section.c_str(), buf.data(), 7, kFile);  // a short buffer
    if (seen.size() > 200) break;
  }

  if (!WritePrivateProfileStringA("FuzzAdded", "Key", "Value", kFile)) return 0;
  if (value("FuzzAdded", "Key", buf) != "Value") {
    std::fprintf(stderr, "the added key does not read back\n");
    std::abort();
  }
  for (const auto& [where, before] : seen) {
    if (strcasecmp(where.first.c_str(), "FuzzAdded") == 0) continue;
    if (value(where.first, where.second, buf) != before) {
      std::fprintf(stderr, "[%s] %s changed when another section was written\n", where.first.c_str(),
                   where.second.c_str());
      std::abort();
    }
  }
  return 0;
}
