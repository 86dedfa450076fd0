/*
 * Gives the resource tools their input and output: number parsing, whole-file reads and writes,
 * and the command line. Bad number text or a missing output name comes back as nullopt, while a
 * file failure caught here throws SourceError beginning with the path.
 */
#include "source_text.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vistrel::res {

std::optional<std::uint32_t> parseNumber(std::string_view text) {
  int base = 10;
  // More than two characters are required, so a bare "0x" stays decimal and is refused at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * base + d;
    // Checking after each digit keeps v below 2^32 before the next multiply, so 64 bits cannot
    // wrap; 4294967295 passes and 4294967296 is refused.
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path + ": cannot be read");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream, flushing it, before the rename puts the file in place.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw SourceError(path + ": cannot be written");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw SourceError(path + ": cannot be written");
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw SourceError(path + ": cannot be written");
}

std::optional<ToolArguments> parseArguments(int argc, char** argv, const char* usage) {
  ToolArguments args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) args.output = argv[++i];
    else args.sources.push_back(a);
  }
  if (args.output.empty()) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return std::nullopt;
  }
  return args;
}

}  // namespace vistrel::res
