// UTF-16 <-> UTF-8, the conversions at the edge between COM text (BSTR) and
// the narrow text of this platform and of libxml2.
#pragma once

#include <cstddef>
#include <string>

namespace vistrel::msxml {

// Appends the UTF-8 form of `units` to `out`. A lone surrogate becomes
// U+FFFD, or, when strict, makes the call return false (out then holds a
// partial result).
bool appendUtf8(const char16_t* units, std::size_t count, std::string& out, bool strict = false);
std::string toUtf8(const char16_t* units, std::size_t count);
// Malformed UTF-8 sequences become U+FFFD.
std::u16string toUtf16(const char* text, std::size_t length);

}  // namespace vistrel::msxml
