// The words of one line of a text source (dialog templates, string tables,
// skin descriptions): words separated by blanks (space, tab, carriage
// return), quoted texts with the escapes \n \t \" and \\, and '#' starting
// a comment outside quotes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::text {

struct Word {
  std::string text;
  bool quoted = false;
};

// A line that does not split; what() says why, without the line's place.
struct WordError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Whether a quoted text may touch a plain word.
enum class Touching {
  // A blank (or a comment after a text) must part them: a"b" and "a"b are
  // errors.
  Refused,
  // A word ends where a quote starts and a word may start right after a
  // closing quote: label="text" is the word label= and the text.
  Allowed,
};

// Splits one line into words. A quoted text must be closed on its line; an
// unknown escape is an error too.
std::vector<Word> splitWords(std::string_view line, Touching touching = Touching::Refused);

}  // namespace vistrel::text
