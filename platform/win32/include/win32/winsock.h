// Windows sockets' address conversion.
//
// Kept out of win32/system.h so that the layer's own sources, which see the
// host's socket headers, never meet these declarations.
#pragma once

#include "win32/types.h"

constexpr ULONG INADDR_NONE = 0xFFFFFFFFu;

// Dotted text ("a.b.c.d"; also "a.b.c", "a.b" and "a", the last part filling
// the bytes left; each part decimal, octal with a leading 0 or hexadecimal
// with 0x) to an IPv4 address in network byte order: the first part in the
// lowest-addressed byte. Anything else (a host name, a part out of range,
// empty or null text) gives INADDR_NONE. Trailing blanks are allowed.
ULONG inet_addr(const char* text);
