// The Windows API as our code sees it: one include for every area the layer
// provides. Each area has its own header under win32/.
#pragma once

#include "win32/types.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/profile.h"
#include "win32/process.h"
#include "win32/system.h"
#include "win32/crt.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "win32/comm.h"
#include "win32/utf8.h"
#include "win32/resource.h"
#include "win32/dialog.h"
#include "win32/controls.h"
#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/shlobj.h"
#include "win32/print.h"
