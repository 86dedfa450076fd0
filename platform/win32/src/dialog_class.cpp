// The dialog window class: every "#32770" window is run by the default
// dialog procedure, which hands each message to the dialog procedure first.
#include "control_procs.h"
#include "win32/dialog.h"

namespace vistrel::win32::ctl {

LRESULT dialogProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(h, m, w, l); }

}  // namespace vistrel::win32::ctl
