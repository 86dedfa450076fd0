// The picture print: the print dialog with its "picture only" check box, and
// the pieces of the printed page that do not need the main window (the
// record-mode text, the cameras of the tiles, where the picture goes).
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "searchcore/ISearchCore.h"

class CPEMPrintDlg : public CPrintDialog {
 public:
  static constexpr int kIdPictureOnly = 1040;
  CPEMPrintDlg();

  CButton m_pictureOnlyBox;
  bool m_bPictureOnly = false;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnPictureOnly();
  DECLARE_MESSAGE_MAP()
};

// The record modes the record's flags give, joined by "/"; string 0x966
// when none is set.
CString PrintRecordModeText(const searchcore::OSDData& record);

// The camera line of a split-screen page (modes 1 to 4): "c0 ~ cl", or the
// tiles' cameras joined by ", " under a custom map, or one camera.
CString PrintTileCamerasText(int screenMode, const int* tileCameras, int tiles, bool customMap);

// Where the captured picture (pw x ph) goes on a page of W' x H' logical
// units: alone and filling the page, or below the facts block. Pictures up
// to 704 wide get the fixed sizes; wider ones, and pictures alone that would
// pass the page, are scaled down to fit with their aspect kept.
CRect PrintPictureRect(bool pictureOnly, bool portrait, double pageWidth, double pageHeight, int pw, int ph);
