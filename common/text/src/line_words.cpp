/*
 * Cuts a line into words in one pass, with a single index that never moves back. Each round of the
 * outer loop skips one blank, stops at a comment, or collects one quoted or plain word. A
 * malformed line throws, so the caller gets no partial list.
 */
#include "line_words.h"

namespace vistrel::text {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::vector<Word> splitWords(std::string_view line, Touching touching) {
  std::vector<Word> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (isBlank(c)) {
      ++i;
      continue;
    }
    if (c == '#') break;
    Word w;
    if (c == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          w.text += d;
          continue;
        }
        // A backslash at the end of the line leaves closed false, so it is reported as an unclosed
        // text.
        if (i >= line.size()) break;
        char e = line[i++];
        switch (e) {
          case '"': w.text += '"'; break;
          case '\\': w.text += '\\'; break;
          case 'n': w.text += '\n'; break;
          case 't': w.text += '\t'; break;
          default: throw WordError(std::string("unknown escape \\") + e + " in a text");
        }
      }
      if (!closed) throw WordError("text not closed with '\"'");
      if (touching == Touching::Refused && i < line.size() && !isBlank(line[i]) && line[i] != '#')
        throw WordError("a blank must follow a closing '\"'");
    } else {
      while (i < line.size() && !isBlank(line[i])) {
        if (line[i] == '"') {
          // The quote is not consumed: the word ends here and the next round of the outer loop
          // reads the text.
          if (touching == Touching::Allowed) break;
          throw WordError("'\"' inside a word");
        }
        w.text += line[i++];
      }
    }
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace vistrel::text
