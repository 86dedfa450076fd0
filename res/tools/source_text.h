// Reading the text sources of the resource libraries (one statement a line,
// split into words by line_words.h) and the command line of the tools.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "line_words.h"

namespace vistrel::res {

// A fault in a source file; what() says "file:line: what is wrong".
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The words of a line, split as dialog templates are, except that a text
// may touch a word (label="text").
using text::Word;
inline std::vector<Word> splitLine(std::string_view line) { return text::splitWords(line, text::Touching::Allowed); }

// Reads an id written in decimal or as 0x hex; nullopt when it is neither or
// does not fit 32 bits.
std::optional<std::uint32_t> parseNumber(std::string_view text);

// The whole file, or throws SourceError.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

// The command line of a tool: "-o <output>" and the sources, in order.
struct ToolArguments {
  std::string output;
  std::vector<std::string> sources;
};
// nullopt after printing "usage: <usage>" to standard error when no output
// is named.
std::optional<ToolArguments> parseArguments(int argc, char** argv, const char* usage);

}  // namespace vistrel::res
