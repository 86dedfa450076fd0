// Cutting UTF-8 texts between characters.
#pragma once

#include <cstddef>

namespace text_cut {
// Byte length of the first `characters` characters of `text`.
int CharacterPrefix(const char* text, int characters);
// Number of characters of `text`.
int CharacterCount(const char* text);
// Length of the longest prefix of `text` (`length` bytes) of at most `limit`
// bytes that does not end inside a character.
size_t BytePrefix(const char* text, size_t length, size_t limit);
}  // namespace text_cut
