/*
 * Lets the user choose how dates and times are written and previews the choice on the current
 * time. The dialog opens on the stored formats, a change in the list or a click on a clock button
 * redraws the sample, and OK hands the pair to ITime::SetFormats. Sample and OK both go through
 * ReadChoice, so what the controls show decides what is stored.
 */
#include "CITimeFormatDlg.h"

#include "ITime.h"
#include "afxbuiltindlg.h"

namespace {

// WS_GROUP on 1002 opens the radio group and WS_GROUP on IDOK closes it, so the two clock buttons
// clear only each other.
const char* const kTemplate = R"tpl(dialog 0
  caption "Date and Time Format"
  size 190 112
  style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control STATIC -1 "Date:" 8 10 40 10
  control COMBOBOX 1001 "" 52 8 130 80 CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control STATIC -1 "Clock:" 8 30 40 10
  control BUTTON 1002 "24 hours" 52 28 60 12 BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control BUTTON 1003 "12 hours (AM/PM)" 52 42 130 12 BS_AUTORADIOBUTTON
  control STATIC 1004 "" 8 64 174 10 SS_CENTER
  control BUTTON IDOK "OK" 44 88 50 14 BS_DEFPUSHBUTTON|WS_TABSTOP|WS_GROUP
  control BUTTON IDCANCEL "Cancel" 100 88 50 14 WS_TABSTOP
end
)tpl";

// The list position serves as the date code, so this order must match formatDate in ITime.cpp:
// entry 3, YYYY/MM/DD, is its case 3.
const char* const kDateNames[ITime::kDateFormats] = {"YYYY-MM-DD", "MM-DD-YYYY", "DD-MM-YYYY",
                                                     "YYYY/MM/DD", "MM/DD/YYYY", "DD/MM/YYYY"};

}  // namespace

CITimeFormatDlg::CITimeFormatDlg(CWnd* parent) : CDialog() { m_pParentWnd = parent; }

INT_PTR CITimeFormatDlg::DoModal() { return vistrel::mfc::DoModalBuiltIn(*this, kTemplate); }

BOOL CITimeFormatDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_nDateFormat = ITime::GetDateFormat();
  m_nTimeFormat = ITime::GetTimeFormat();
  HWND list = ::GetDlgItem(m_hWnd, kDateList);
  for (const char* name : kDateNames) ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(m_nDateFormat), 0);
  ::CheckRadioButton(m_hWnd, kClock24, kClock12, m_nTimeFormat == 1 ? kClock12 : kClock24);
  // CB_SETCURSEL and CheckRadioButton send no change notice to WindowProc, so the first sample has
  // to be drawn here.
  ShowSample();
  return TRUE;
}

void CITimeFormatDlg::ReadChoice() {
  const LRESULT sel = ::SendMessageA(::GetDlgItem(m_hWnd, kDateList), CB_GETCURSEL, 0, 0);
  // With nothing selected CB_GETCURSEL gives CB_ERR (-1), and the earlier date code stays.
  if (sel >= 0 && sel < ITime::kDateFormats) m_nDateFormat = static_cast<int>(sel);
  m_nTimeFormat = ::IsDlgButtonChecked(m_hWnd, kClock12) == BST_CHECKED ? 1 : 0;
}

void CITimeFormatDlg::ShowSample() {
  ReadChoice();
  char text[ITime::kMaxText];
  ITime(static_cast<time_t>(::time(nullptr))).PrintDateTime(text, m_nDateFormat, m_nTimeFormat);
  ::SetDlgItemTextA(m_hWnd, kSample, text);
}

LRESULT CITimeFormatDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
  if (message == WM_COMMAND && m_hWnd) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == kDateList && code == CBN_SELCHANGE) || ((id == kClock24 || id == kClock12) && code == BN_CLICKED))
      ShowSample();
  }
  return r;
}

void CITimeFormatDlg::OnOK() {
  ReadChoice();
  ITime::SetFormats(m_nDateFormat, m_nTimeFormat);
  EndDialog(IDOK);
}
