// Shared by the common dialogs: the thread's extended error.
#pragma once

#include "win32/types.h"

namespace vistrel::win32::commdlg {

// Sets the value CommDlgExtendedError returns on this thread.
void setExtendedError(DWORD code);

}  // namespace vistrel::win32::commdlg
