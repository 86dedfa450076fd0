#include "export/LoginDlg.h"

#include "CORNO_Keyboard.h"
#include "program_base/AppVersion.h"
#include "program_base/SearchSetup.h"
#include "program_base/Globals.h"

namespace {

void SetTextFromString(CWnd* w, UINT id) {
  CString text;
  if (w && text.LoadString(id)) w->SetWindowText(text);
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
ON_BN_CLICKED(0x903, OnUserIdKeyboard)
ON_BN_CLICKED(0x904, OnPasswordKeyboard)
END_MESSAGE_MAP()

CLoginDlg::CLoginDlg(CWnd* parent) : CDialog(IDD, parent) {}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kIdUserId, m_strUserId);
  DDX_Text(pDX, kIdPassword, m_strPassword);
}

BOOL CLoginDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetTextFromString(this, kIdsTitle);
  static const struct {
    int control;
    UINT text;
  } texts[] = {{0x8ff, 0x92f}, {0x900, 0x930}, {0x901, 0x931}, {0x902, 0x932}, {IDOK, kIdsOk}, {IDCANCEL, kIdsCancel}};
  for (const auto& t : texts) SetTextFromString(GetDlgItem(t.control), t.text);
  if (HICON icon = static_cast<HICON>(
          LoadImageA(g_hResourceLibrary ? g_hResourceLibrary : AfxGetResourceHandle(),
                     MAKEINTRESOURCEA(kKeyboardIcon), IMAGE_ICON, 35, 20, 0)))
    for (int id : {kIdUserIdKeyboard, kIdPasswordKeyboard})
      SendDlgItemMessage(id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  if (CWnd* caption = GetDlgItem(kIdCaption)) caption->SetWindowText(m_strCaption);

  if (!g_appVersion.m_bOem1009or1023) {
    const auto add = [this](const CString& text) {
      SendDlgItemMessage(kIdUserId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    };
    int preset = -1;
    if (!m_strUserId.IsEmpty()) {
      if (m_pSetup)
        for (int i = 0; i < kRemembered; ++i)
          if (m_pSetup->UserID[i] == m_strUserId) preset = i;
      add(m_strUserId);
    }
    if (m_pSetup)
      for (int i = 0; i < kRemembered; ++i)
        if (i != preset && !m_pSetup->UserID[i].IsEmpty()) add(m_pSetup->UserID[i]);
  }
  SendDlgItemMessage(kIdUserId, CB_SETCURSEL, 0, 0);
  return TRUE;
}

void CLoginDlg::EditWithKeyboard(CString& text, int maxLength, bool hidden) {
  UpdateData(TRUE);
  if (text.GetLength() > maxLength) text = text.Left(maxLength);
  CORNO_Keyboard keyboard(nullptr);
  keyboard.m_nMaxLength = maxLength;
  keyboard.m_bHidden = hidden;
  keyboard.SetString(text.GetString());
  if (keyboard.DoModal() != IDOK) return;
  text = keyboard.GetString();
  UpdateData(FALSE);
}

void CLoginDlg::OnUserIdKeyboard() { EditWithKeyboard(m_strUserId, kMaxUserIdTyped, false); }

void CLoginDlg::OnPasswordKeyboard() { EditWithKeyboard(m_strPassword, kMaxPasswordTyped, true); }

void CLoginDlg::OnOK() {
  UpdateData(TRUE);
  if (m_pSetup) {
    CString* ids = m_pSetup->UserID;
    int i = kRemembered;
    for (int k = 0; k < kRemembered; ++k)
      if (ids[k] == m_strUserId) {
        i = k;
        break;
      }
    if (i == kRemembered) i = kRemembered - 1;
    for (int k = i; k >= 1; --k) ids[k] = ids[k - 1];
    ids[0] = m_strUserId;
  }
  CDialog::OnOK();
}
