// The extended error of the common dialogs (kept per thread) and the
// template helper of their built-in dialogs.
#include "commdlg_internal.h"
#include "win32/commdlg.h"

namespace vistrel::win32::commdlg {
namespace {
thread_local DWORD t_extendedError = 0;
}
void setExtendedError(DWORD code) { t_extendedError = code; }

void addControl(DialogTemplate& dialog, const char* className, int id, const char* text, int x, int y, int cx, int cy,
                DWORD style) {
  DialogItemTemplate item;
  item.className = className;
  item.id = id;
  item.text.assign(text ? text : "");
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.style = WS_CHILD | WS_VISIBLE | style;
  dialog.items.push_back(item);
}
}  // namespace vistrel::win32::commdlg

DWORD CommDlgExtendedError() { return vistrel::win32::commdlg::t_extendedError; }
