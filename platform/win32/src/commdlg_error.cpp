// The extended error of the common dialogs, kept per thread.
#include "win32/commdlg.h"

#include "commdlg_internal.h"

namespace vistrel::win32::commdlg {
namespace {
thread_local DWORD t_extendedError = 0;
}
void setExtendedError(DWORD code) { t_extendedError = code; }
}  // namespace vistrel::win32::commdlg

DWORD CommDlgExtendedError() { return vistrel::win32::commdlg::t_extendedError; }
