/*
 * Shows the lines of a transaction in an edit control that fills the dialog. The text and its line
 * count live in members, and UpdateData(FALSE) copies the text into the edit after each change.
 * OnInitDialog ends by clearing both, so lines added before the window is created are lost. The
 * font is made in the constructor and handed to the edit once the window exists.
 */
#include "query/TextInFloatingDlg.h"

#include "program_base/Layout.h"

BEGIN_MESSAGE_MAP(CTextInFloatingDlg, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CTextInFloatingDlg::CTextInFloatingDlg() : CDialog(IDD, nullptr) {
  // The first fixed-pitch face that exists, at 10 points.
  static const char* const kKoreanFaces[] = {"MS Gothic", "Fixedsys"};
  static const char* const kLatinFaces[] = {"Lucida Console", "Courier New", "Courier New Bold"};
  const bool korean = g_languageId == 3;
  const char* const* faces = korean ? kKoreanFaces : kLatinFaces;
  const int count = korean ? 2 : 3;
  m_pFont = new CFont;
  for (int i = 0; i < count; ++i) {
    // When no face can be created, m_strFontFace stays empty and OnInitDialog leaves the edit with
    // its default font.
    if (m_pFont->CreatePointFont(100, faces[i])) {
      m_strFontFace = faces[i];
      break;
    }
  }
}

CTextInFloatingDlg::~CTextInFloatingDlg() {
  // The window goes first because the edit only borrows the font.
  DestroyWindow();
  delete m_pFont;
}

void CTextInFloatingDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kIdText, m_strText);
}

BOOL CTextInFloatingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  MoveWindow(0, 0, 235, 300, TRUE);
  if (CWnd* edit = GetDlgItem(kIdText)) {
    CRect client;
    GetClientRect(&client);
    edit->MoveWindow(4, 4, client.Width() - 9, client.Height() - 9, TRUE);
    if (m_pFont->GetSafeHandle()) edit->SetFont(m_pFont, TRUE);
  }
  if (CWnd* close = GetDlgItem(IDCANCEL)) {
    if (m_bShowCloseButton) {
      CString text;
      if (text.LoadString(kIdsClose)) close->SetWindowText(text);
    } else {
      close->ShowWindow(SW_HIDE);
    }
  }
  CString title;
  if (title.LoadString(kIdsTitle)) SetWindowText(title);
  UpdateData(FALSE);
  ClearText();
  return TRUE;
}

void CTextInFloatingDlg::AddLine(const char* text) {
  // Trimming happens after appending, so the CR LF of earlier lines stays: "A\r\n" plus "B\n\n"
  // becomes "A\r\nB\r\n".
  m_strText += text ? text : "";
  int length = m_strText.GetLength();
  while (length > 0 && m_strText[length - 1] == '\n') --length;
  m_strText = m_strText.Left(length);
  m_strText += "\r\n";
  ++m_nLineCount;
  UpdateScrollBar();
  if (m_hWnd) UpdateData(FALSE);
}

void CTextInFloatingDlg::ClearText() {
  m_strText = "";
  m_nLineCount = 0;
  if (m_hWnd) {
    if (CWnd* edit = GetDlgItem(kIdText)) edit->ShowScrollBar(SB_VERT, FALSE);
    UpdateData(FALSE);
  }
}

void CTextInFloatingDlg::UpdateScrollBar() {
  CWnd* edit = m_hWnd ? GetDlgItem(kIdText) : nullptr;
  if (!edit) return;
  CClientDC dc(edit);
  // A new device context holds the system font; the edit's own font must be selected to measure
  // its line height.
  CFont* previous = dc.SelectObject(edit->GetFont());
  const CSize extent = dc.GetTextExtent(" ", 1);
  if (previous) dc.SelectObject(previous);
  CRect client;
  edit->GetClientRect(&client);
  if (static_cast<long long>(m_nLineCount) * extent.cy > client.Height()) edit->ShowScrollBar(SB_VERT, TRUE);
}

void CTextInFloatingDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // Size messages can arrive before the controls exist.
  CWnd* edit = GetDlgItem(kIdText);
  if (!edit) return;
  if (m_bShowCloseButton) {
    // With cy = 300 the edit ends at 270 and the button spans 274 to 298.
    edit->MoveWindow(4, 4, cx - 9, cy - 34, TRUE);
    if (CWnd* close = GetDlgItem(IDCANCEL)) close->MoveWindow(cx - 89, cy - 26, 85, 24, TRUE);
  } else {
    edit->MoveWindow(4, 4, cx - 9, cy - 9, TRUE);
  }
}
