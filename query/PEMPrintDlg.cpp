// The picture print's dialog and page pieces.
#include "query/PEMPrintDlg.h"

#include <algorithm>

// Adds one check box to the standard print dialog and supplies three free functions for the
// printed page. The dialog holds the user's choice in m_bPictureOnly, which has the form of the
// pictureOnly argument of PrintPictureRect. The free functions use nothing but their arguments and
// the string resources, so they can be called in any order and without the dialog.
BEGIN_MESSAGE_MAP(CPEMPrintDlg, CPrintDialog)
ON_BN_CLICKED(CPEMPrintDlg::kIdPictureOnly, OnPictureOnly)
END_MESSAGE_MAP()

CPEMPrintDlg::CPEMPrintDlg()
    : CPrintDialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE,
                   nullptr) {
  m_pd.Flags &= ~PD_SHOWHELP;
}

BOOL CPEMPrintDlg::OnInitDialog() {
  if (!CPrintDialog::OnInitDialog()) return FALSE;
  CString text;
  text.LoadString(0x960);
  CRect ok;
  if (CWnd* button = GetDlgItem(IDOK)) {
    button->GetWindowRect(&ok);
    ScreenToClient(&ok);
  }
  // The box shares the OK button's row, from x = 15 to 20 units left of the button. The rectangle
  // had to be turned into client coordinates first, because GetWindowRect reports screen ones.
  m_pictureOnlyBox.Create(text, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(15, ok.top, ok.left - 20, ok.bottom),
                          this, kIdPictureOnly);
  m_pictureOnlyBox.SetFont(GetFont());
  m_pictureOnlyBox.SetCheck(m_bPictureOnly ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// The state is copied at each click because the check box window is gone once the dialog has
// closed.
void CPEMPrintDlg::OnPictureOnly() { m_bPictureOnly = m_pictureOnlyBox.GetCheck() == BST_CHECKED; }

CString PrintRecordModeText(const searchcore::OSDData& record) {
  struct Mode {
    bool set;
    UINT text;
  } const modes[] = {
      {(record.status & 0x80) != 0, 0x968},
      {(record.status & 0x40) != 0, 0x967},
      {(record.status & 0x10) != 0, 0x96B},
      {(record.flags & (1u << 29)) != 0, 0x96C},
      {(record.flags & (1u << 24)) != 0 && (record.flags & (1u << 21)) != 0, 0x8C0},
  };
  // Table order is text order: a status of 0xC0 gives string 0x968, a slash, then string 0x967.
  CString out;
  for (const Mode& m : modes) {
    if (!m.set) continue;
    CString text;
    text.LoadString(m.text);
    if (!out.IsEmpty()) out += "/";
    out += text;
  }
  if (out.IsEmpty()) out.LoadString(0x966);
  return out;
}

CString PrintTileCamerasText(int screenMode, const int* tileCameras, int tiles, bool customMap) {
  CString out;
  if (!tileCameras || tiles <= 0) return out;
  const int c0 = tileCameras[0], cz = tileCameras[tiles - 1];
  // In mode 4 the last tile is left out of the range, so cameras 0, 1, 2, 3 print as "1 ~ 3" there
  // and as "1 ~ 4" in the other modes.
  const int cl = screenMode == 4 && tiles >= 2 ? tileCameras[tiles - 2] : cz;
  if (c0 == cz) {
    out.Format("%d", c0 + 1);
  } else if (customMap) {
    const int shown = screenMode == 4 ? tiles - 1 : tiles;
    for (int i = 0; i < shown; ++i) {
      // A negative entry is a tile without a camera: 0, -1, 4 becomes "1, 5".
      if (tileCameras[i] < 0) continue;
      CString n;
      n.Format("%d, ", tileCameras[i] + 1);
      out += n;
    }
    if (out.GetLength() >= 2 && out.Right(2) == ", ") out = out.Left(out.GetLength() - 2);
  } else {
    out.Format("%d ~ %d", c0 + 1, cl + 1);
  }
  return out;
}

CRect PrintPictureRect(bool pictureOnly, bool portrait, double pageWidth, double pageHeight, int pw, int ph) {
  if (pw <= 0 || ph <= 0) return CRect();
  double w, h, x, y;
  if (pictureOnly) {
    if (portrait) {
      w = pageWidth;
      h = pageWidth * ph / pw;
    } else {
      h = pageHeight;
      w = pageHeight * pw / ph;
    }
    // A picture taller (or wider) than the page is fitted the other way.
    if (h > pageHeight) {
      h = pageHeight;
      w = pageHeight * pw / ph;
    }
    // This test must follow the height test, as each one recomputes both sides. A 640 x 480
    // picture alone on a portrait page of 2000 x 3000 becomes 2000 x 1500 with its top at 750.
    if (w > pageWidth) {
      w = pageWidth;
      h = pageWidth * ph / pw;
    }
    x = (pageWidth - w) * 0.5;
    y = (pageHeight - h) * 0.5;
  } else {
    constexpr int kWidest = 704;
    w = 0.9 * pageWidth * pw / 640;
    h = 0.9 * pageWidth * ph / 640;
    if (pw > kWidest) {
      // As wide as a 704-pixel picture, and above the bottom rule.
      const double room = pageHeight * (0.95 - 0.37);
      // The smaller factor wins, so both limits hold. On a 2000 x 3000 page a 1408 x 960 picture
      // starts as 3960 x 2700; the factors are 0.5 and about 0.64, which gives 1980 x 1350.
      const double scale = std::min(0.9 * pageWidth * kWidest / 640 / w, room / h);
      w *= scale;
      h *= scale;
    }
    x = (pageWidth - w) * 0.5;
    y = 0.37 * pageHeight;
  }
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  return CRect(left, top, left + static_cast<int>(w), top + static_cast<int>(h));
}
