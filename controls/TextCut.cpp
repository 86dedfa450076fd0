/*
 * Cuts and counts UTF-8 text by telling the bytes that start a character from those that continue
 * one.
 */
#include "controls/TextCut.h"

namespace text_cut {

namespace {
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

int CharacterPrefix(const char* text, int characters) {
  if (!text) return 0;
  int i = 0, count = 0;
  for (; text[i]; ++i) {
    if (!Continuation(text[i])) {
      // Breaking only at a starting byte keeps the last character's continuation bytes in the
      // prefix.
      if (count == characters) break;
      ++count;
    }
  }
  return i;
}

int CharacterCount(const char* text) {
  int count = 0;
  for (const char* p = text; p && *p; ++p)
    if (!Continuation(*p)) ++count;
  return count;
}

size_t BytePrefix(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t n = limit;
  while (n > 0 && Continuation(text[n])) --n;
  return n;
}

}  // namespace text_cut
