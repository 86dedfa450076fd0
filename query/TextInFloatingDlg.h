// The floating text-in window: the lines of one text-in transaction (the
// receipt a point-of-sale terminal or cash machine sent with the video) in a
// read-only multi-line edit with a fixed-pitch font. The query dialog's
// instance has a close button; the main window's follows the played picture
// and has none.
#pragma once

#include <afxwin.h>

class CTextInFloatingDlg : public CDialog {
 public:
  enum { IDD = 0x465 };
  static constexpr int kIdText = 2210;
  static constexpr UINT kIdsClose = 0x232a;
  static constexpr UINT kIdsTitle = 0x8a1;

  CTextInFloatingDlg();
  ~CTextInFloatingDlg() override;

  // Appends `text` as one line: line feeds at the end of the whole text are
  // removed first, then CR LF closes the new line.
  void AddLine(const char* text);
  // Empties the text and the line count and hides the vertical scroll bar.
  void ClearText();
  bool IsEmpty() const { return m_strText.IsEmpty(); }
  // Shows the edit's vertical scroll bar once the lines no longer fit; never
  // hides it (ClearText does).
  void UpdateScrollBar();

  const CString& GetText() const { return m_strText; }
  int GetLineCount() const { return m_nLineCount; }
  // The face of the font in use.
  const CString& GetFontFace() const { return m_strFontFace; }

  CString m_strText;
  BYTE m_bShowCloseButton = 0;  // set by the owner before Create

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CFont* m_pFont = nullptr;
  CString m_strFontFace;
  int m_nLineCount = 0;
};
