// The library's printf-like formatter for UTF-16 text.
//
// The C library's grammar, with "%@" printing any Z8Object through its
// toString (null: "(null)"). Arguments: %d %i %o %u %x %X take 32 bits, or
// 64 when the conversion holds "I64" or "ll"; other length modifiers pass
// through with a 32-bit argument. %e %E %f %F %g %G %a %A take a double; %c a
// narrow character, %C a UTF-16 unit; %s narrow text (each byte converted by
// the C library's current locale, or taken as its own value), %S UTF-16 text
// (const char16_t*); %p a pointer. D, O, U and n end a conversion and
// produce nothing. Each conversion but "%@" is cut to 255 units, and "%s"/
// "%S" to the length of an argument of 256 units or more. A '%' without a
// conversion character after it ends the process with a line on stderr.
#pragma once

#include <cstdarg>
#include <string>

namespace Orno {

void _z8_wstring_vformat(std::u16string& out, const char16_t* format, va_list arguments);

}  // namespace Orno
