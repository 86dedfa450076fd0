// The rename of a saved query through the one-line edit dialog.
#include "controls/TextInQueryEditDlg.h"
#include "query/TextInQueryFiles.h"

namespace textin {

void PrepareRename(CTextInQueryEditDlg& dialog, const CString& name) {
  dialog.m_strText = name;
  dialog.SetText(CString());
  dialog.m_nMaxLength = kMaxNameKeyboard;
  dialog.m_bAllowEmpty = false;
}

}  // namespace textin
