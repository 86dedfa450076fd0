// Modal runs of class-library dialogs whose template a library carries in
// its code (template text as in win32/dialog_template.h) rather than in a
// resource module.
#pragma once

#include <string>
#include <vector>

#include "afxwin.h"
#include "win32/dialog.h"
#include "win32/dialog_template.h"

namespace vistrel::mfc {

// Runs `dialog` modally from the first dialog of `templateText`: the value
// given to EndDialog, -1 when the template does not parse or the dialog is
// running already. Without a parent the dialog manager picks the owner.
inline INT_PTR DoModalBuiltIn(CDialog& dialog, const char* templateText) {
  AfxWinInitialize();
  std::vector<vistrel::win32::DialogTemplate> parsed;
  std::string error;
  if (dialog.m_hWnd || !vistrel::win32::parseDialogTemplates(templateText, parsed, error) || parsed.empty())
    return -1;
  HWND owner = dialog.m_pParentWnd ? dialog.m_pParentWnd->GetSafeHwnd() : nullptr;
  dialog.m_bInModal = true;
  const INT_PTR result = vistrel::win32::dialogBox(parsed.front(), nullptr, owner, &CDialog::dialogProc,
                                                   reinterpret_cast<LPARAM>(&dialog));
  dialog.m_bInModal = false;
  return result;
}

}  // namespace vistrel::mfc
