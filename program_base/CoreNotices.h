// The search core's notices to the main window. The core's own header names
// those of its contract (searchcore::kMsg*); the ones the main window takes
// from it beyond them are named here beside them.
#pragma once

#include "searchcore/ISearchCore.h"

namespace searchcore {

// A remote-control key: wParam the key group (0 to 17), lParam its value.
constexpr UINT kMsgRemoteKey = WM_USER + 6321;
// A drive was removed (lParam the drive letter in its low byte), and the
// removal is forgotten.
constexpr UINT kMsgDriveRemoved = WM_USER + 6753;
constexpr UINT kMsgDriveRemovalReset = WM_USER + 6754;

}  // namespace searchcore
