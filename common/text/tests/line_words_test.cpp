/*
 * Compares splitWords with results written as one string, so a single comparison covers the number
 * of words, their order, text and quoting. Well-formed lines go through shown, malformed ones are
 * judged by the message of the WordError they must raise. The first two tests use the default
 * Touching::Refused, the last one passes Touching::Allowed.
 */
#include "line_words.h"

#include <gtest/gtest.h>

namespace line_words_test {

namespace {

using vistrel::text::splitWords;
using vistrel::text::Word;
using vistrel::text::WordError;

// The Q or W before the brackets keeps an empty quoted text visible: x "" becomes W[x]Q[].
std::string shown(const std::vector<Word>& words) {
  std::string s;
  for (const auto& w : words) s += (w.quoted ? "Q[" : "W[") + w.text + "]";
  return s;
}

TEST(LineWords, SplitsWordsQuotedTextsAndComments) {
  struct Case {
    const char* line;
    const char* words;
  } cases[] = {
      {"", ""},
      {"  \t\r ", ""},
      {"# only a comment", ""},
      {"control Button 1", "W[control]W[Button]W[1]"},
      {"\tcaption \"Open file\"\r", "W[caption]Q[Open file]"},
      {"text \"a # b\" # not this", "W[text]Q[a # b]"},
      {"x \"\"", "W[x]Q[]"},
      {"esc \"1\\n2\\t3\\\"4\\\\5\"", "W[esc]Q[1\n2\t3\"4\\5]"},
      {"\"closed\"#comment", "Q[closed]"},
      {"a#b", "W[a#b]"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(splitWords(c.line)), c.words) << c.line;
}

TEST(LineWords, MalformedLinesSayWhy) {
  struct Case {
    const char* line;
    const char* what;
  } cases[] = {
      {"caption \"open", "text not closed with '\"'"},
      {"caption \"open\\", "text not closed with '\"'"},
      {"caption \"a\\qb\"", "unknown escape \\q in a text"},
      {"caption \"a\"b", "a blank must follow a closing '\"'"},
      {"caption a\"b\"", "'\"' inside a word"},
  };
  for (const auto& c : cases) {
    try {
      splitWords(c.line);
      // Reached only if splitWords returned; without it a malformed line that splits would pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << c.line;
    } catch (const WordError& e) {
      EXPECT_STREQ(e.what(), c.what) << c.line;
    }
  }
}

// The resource sources write attributes as name="text".
TEST(LineWords, TouchingWordsAndTextsWhereAllowed) {
  using vistrel::text::Touching;
  EXPECT_EQ(shown(splitWords("button GOTO label=\"GO TO\" face=#34506E", Touching::Allowed)),
            "W[button]W[GOTO]W[label=]Q[GO TO]W[face=#34506E]");
  // The same touching that Refused reports as a missing blank gives two words here.
  EXPECT_EQ(shown(splitWords("\"a\"b", Touching::Allowed)), "Q[a]W[b]");
  EXPECT_THROW(splitWords("label=\"open", Touching::Allowed), WordError);
}

}  // namespace

}  // namespace line_words_test
