// Reading the text sources of the resource libraries: one statement a line,
// words separated by blanks, quoted texts with C-like escapes, '#' starting
// a comment outside quotes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::res {

// A fault in a source file; what() says "file:line: what is wrong".
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Word {
  std::string text;
  bool quoted = false;
};

// Splits one line into words; throws std::invalid_argument on an unclosed
// quote or an unknown escape.
std::vector<Word> splitLine(std::string_view line);

// Reads an id written in decimal or as 0x hex; nullopt when it is neither or
// does not fit 32 bits.
std::optional<std::uint32_t> parseNumber(std::string_view text);

// The whole file, or throws SourceError.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace vistrel::res
