// What the combo box needs of the list box that serves as its drop-down
// list: the messages the list sends its combo box.
#pragma once

#include "win32/user.h"

namespace vistrel::win32::ctl {

// Sent by a list box with LBS_COMBOBOX to its owner combo box when the user
// picked an item (wParam 1) or ended the drop-down without a choice
// (wParam 0). lParam: the list.
constexpr UINT kComboListDone = WM_USER + 0x3E0;
// Sent likewise when the list's selection changed under the mouse or keys.
constexpr UINT kComboListSelChange = WM_USER + 0x3E1;

// The class of the drop-down lists ("ComboLBox"), registered on first use.
const char* comboListClass();

}  // namespace vistrel::win32::ctl
