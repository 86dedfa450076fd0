// Dialog templates: the text form in which resource modules carry them, and
// the parsed form the dialog manager builds dialogs from.
//
// Text form (UTF-8, one statement a line, '#' starts a comment outside
// quotes, blank lines ignored; keywords in lower case):
//
//   dialog <id>
//     caption "<text>"                  optional
//     at <x> <y>                        optional, dialog units (default 0 0)
//     size <cx> <cy>                    dialog units, required
//     font <points> "<face>"            optional (default 8 "MS Sans Serif")
//     style <flags>                     optional (default WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME)
//     exstyle <flags>                   optional
//     control <class> <id> "<text>" <x> <y> <cx> <cy> [<flags>] [exstyle <flags>]
//     ...
//   end
//
// - <id>: decimal, 0x hex, or one of IDOK IDCANCEL IDABORT IDRETRY IDIGNORE
//   IDYES IDNO IDC_STATIC (-1).
// - <flags>: names of style constants (WS_*, WS_EX_*, DS_*, BS_*, ES_*,
//   SS_*, LBS_*, CBS_*, LVS_*, TCS_*, TBS_*, PBS_*, UDS_*, DTS_*, TTS_*,
//   SBS_*, CCS_*, TBSTYLE_*) and numbers, joined by '|' without blanks.
//   A name may be prefixed with '~' to take that bit away (e.g. ~WS_VISIBLE).
// - Every control is WS_CHILD | WS_VISIBLE plus its flags (minus '~' ones).
// - <class>: a registered window class name: BUTTON, EDIT, STATIC, LISTBOX,
//   COMBOBOX, SCROLLBAR, ComboBoxEx32, SysListView32, SysTabControl32,
//   SysDateTimePick32, msctls_progress32, msctls_trackbar32,
//   msctls_updown32, ToolbarWindow32, tooltips_class32, RichEdit20A, or a
//   class the program registers before the dialog is made.
// - <text>: C-like escapes \" \\ \n \t; for STATIC controls with SS_BITMAP or
//   SS_ICON the text names the bitmap or icon resource ("#1000" for an id).
// - A file may hold several dialogs; each resource entry holds exactly one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace vistrel::win32 {

struct DialogItemTemplate {
  std::string className;
  int id = 0;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0, exStyle = 0;       // WS_CHILD | WS_VISIBLE already included
  int line = 0;                       // source line, for messages
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0, exStyle = 0;
  int pointSize = 8;
  std::string face = "MS Sans Serif";
  std::vector<DialogItemTemplate> items;
};

// Parses every dialog in `text`. On error returns false with `error` set to
// "line N: what is wrong" and `out` unchanged.
bool parseDialogTemplates(std::string_view text, std::vector<DialogTemplate>& out, std::string& error);

}  // namespace vistrel::win32
