#include <zlib.h>

#include <cstdio>
#include <string>

#include "site_config_reader.h"
#include "win32/kernel.h"
#include "win32/paths.h"

void ReadGzipFile(std::vector<BYTE>& bytes) {
  const char* const name = "Hubra.cfg";
  gzFile file = nullptr;
  std::string hostPath;
  if (vistrel::win32::toHostPath(name, hostPath)) file = gzopen(hostPath.c_str(), "rb");
  if (!file) {
    char line[128];
    std::snprintf(line, sizeof line, "cannot open file %s, exception will be thrown\n", name);
    OutputDebugStringA(line);
    throw "ungzip error";
  }
  struct Closer {
    gzFile file;
    ~Closer() { gzclose(file); }
  } closer{file};

  constexpr unsigned kChunk = 102'400;
  std::vector<BYTE> chunk(kChunk);
  // A damaged or cut stream ends the content like its end would. Content
  // past the largest document a site table can fill is no configuration
  // (a small file can inflate without end): stop reading there.
  std::size_t total = 0;
  for (int n; (n = gzread(file, chunk.data(), kChunk)) > 0;) {
    total += static_cast<std::size_t>(n);
    if (total > kMaxConfigContent) throw "cfg file is corrupted";
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
  bytes.push_back(0);
  bytes.push_back(0);
}
