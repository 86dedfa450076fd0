// Names of the window style constants that dialog templates may use.
#pragma once

#include <optional>
#include <string_view>

#include "win32/types.h"

namespace vistrel::win32 {

// The value of a style constant (WS_*, WS_EX_*, DS_* and the styles of the
// standard and common controls), or nullopt for a name no header defines.
std::optional<DWORD> styleFlag(std::string_view name);

}  // namespace vistrel::win32
