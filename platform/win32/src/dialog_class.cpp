// The dialog window class: every "#32770" window is run by the default
// dialog procedure, which hands each message to the dialog procedure first.
// The class is handed to the windows layer as a system class when the
// program starts.
#include "control_procs.h"
#include "system_classes.h"
#include "win32/dialog.h"

// Referenced by the dialogs target's link options, so that the dialog class
// is registered in every program that links the dialogs layer.
extern "C" {
extern const int vistrel_win32_dialogs_linked;
const int vistrel_win32_dialogs_linked = 1;
}

namespace vistrel::win32::ctl {

void installPrintToFilePort();  // commdlg_printfile.cpp

LRESULT dialogProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(h, m, w, l); }

namespace {

const user::SystemClass kDialogClass[] = {
    {"#32770", CS_SAVEBITS | CS_DBLCLKS, dialogProc, DLGWINDOWEXTRA, IDC_ARROW},
};
const bool kRegistered = (user::addSystemClasses(kDialogClass, 1), true);
// With the dialogs, printing to file asks where the document goes.
const bool kPortInstalled = (installPrintToFilePort(), true);

}  // namespace
}  // namespace vistrel::win32::ctl
