// Dialog classes of the class library beyond CDialog: the common dialogs
// (open / save, folder, print) come from the common-dialog side's header.
#pragma once

#include "afxwin.h"
#include "afxcmn.h"

#include "afxfiledlg.h"
