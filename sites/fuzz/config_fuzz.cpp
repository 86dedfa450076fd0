// libFuzzer target of the site configuration reader. The first byte says
// how the rest becomes "Hubra.cfg": as it stands, as UTF-8 text turned into
// the UTF-16LE the reader expects (so the fuzzer can write XML), or either
// of those gzip-compressed. The file is read into a site table; the
// reader's own failures are the expected outcome of most inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "site_config_reader.h"
#include "site_test_util.h"
#include "win32/paths.h"
#include "windows.h"

namespace {

using sitetest::Bytes;

Bytes utf16le(const std::uint8_t* data, std::size_t size) {
  int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr, 0);
  std::vector<WCHAR> wide(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), wide.data(), n);
  Bytes out;
  for (WCHAR u : wide) {
    out.push_back(static_cast<BYTE>(u & 0xFF));
    out.push_back(static_cast<BYTE>(u >> 8));
  }
  return out;
}

const std::string& configPath() {
  static const std::string path = [] {
    CreateDirectoryA("C:\\Remote", nullptr);
    if (!SetCurrentDirectoryA("C:\\Remote")) std::abort();
    std::string host;
    if (!vistrel::win32::toHostPath("C:\\Remote\\Hubra.cfg", host)) std::abort();
    return host;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] & 3;
  Bytes file = mode & 1 ? utf16le(data + 1, size - 1) : Bytes(data + 1, data + size);
  if (mode & 2) file = sitetest::gzip(file);
  if (std::FILE* f = std::fopen(configPath().c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  } else {
    std::abort();
  }

  static auto* image = new SiteTableImage;  // 4 MB: made once
  SiteFileHeader header{};
  try {
    CSiteConfigReader reader;
    reader.ReadSiteTable(&header, image);
  } catch (const char*) {
  } catch (const _com_error&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
