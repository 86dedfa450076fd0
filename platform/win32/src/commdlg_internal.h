// Shared by the common dialogs: the thread's extended error and the
// templates of the built-in dialogs.
#pragma once

#include "win32/dialog_template.h"
#include "win32/types.h"

namespace vistrel::win32::commdlg {

// Sets the value CommDlgExtendedError returns on this thread.
void setExtendedError(DWORD code);

// Appends a control (WS_CHILD | WS_VISIBLE | style) to a built-in dialog's
// template; positions in dialog units.
void addControl(DialogTemplate& dialog, const char* className, int id, const char* text, int x, int y, int cx, int cy,
                DWORD style);

}  // namespace vistrel::win32::commdlg
