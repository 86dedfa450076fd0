// The messages the disc-burning program ("Kilnex") and the program exchange.
#pragma once

#include <windows.h>

namespace burner {

// Status posted by the program to the main window: wParam a code, lParam a value.
constexpr UINT kMsgStatus = WM_USER + 9490;  // 0x2912
// Posted to the program (and the window of the export in progress) to stop.
constexpr UINT kMsgStop = WM_USER + 9491;  // 0x2913
// Asked of the program: wParam the target drive letter, lParam KiB needed
// (0: the disc's free room in KiB is the answer).
constexpr UINT kMsgSize = WM_USER + 9492;  // 0x2914

}  // namespace burner
