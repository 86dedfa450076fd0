// The open-file dialog for choosing a program. While the recorder shell
// ("Corvel") runs, the dialog's file list must not delete or rename files:
// a message hook turns Delete into Space and right clicks into mouse moves.
#pragma once

#include <afxdlgs.h>

class CORNO_FileDialog : public CFileDialog {
 public:
  CORNO_FileDialog();
  ~CORNO_FileDialog() override;

  // True while a dialog's file-list hook is installed (one at a time).
  static bool IsHooked();

 protected:
  BOOL OnInitDialog() override;
};
