// Window procedures of the system window classes (standard controls, common
// controls and the dialog class). Each lives in its own file; its layer
// hands it to the windows layer as a system class (system_classes.h).
#pragma once

#include "win32/user.h"

namespace vistrel::win32::ctl {

LRESULT buttonProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT staticProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT editProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT comboProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT comboExProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT listProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT scrollProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT dialogProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT listViewProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT headerProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT tabProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT trackbarProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT progressProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT upDownProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT dateTimeProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT toolTipProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT toolbarProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT richEditProc(HWND h, UINT m, WPARAM w, LPARAM l);

}  // namespace vistrel::win32::ctl
