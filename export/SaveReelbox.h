// The clip writer. A placeholder until the clip writer lands; the small
// accessors are final. The clip copy dialog is export/ClipCopyDlg.h.
#pragma once

#include <afxwin.h>

#include "export/ClipCopyDlg.h"

class CSaveReelbox {
 public:
  CSaveReelbox() = default;
  virtual ~CSaveReelbox() = default;
  CString GetFileName() const { return m_strFileName; }
  CString m_strFileName;
  // The clip copy dialog while it runs, else null.
  CSaveReelboxDlg* m_pDialog = nullptr;
};
