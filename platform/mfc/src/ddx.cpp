// Dialog data exchange: members to controls and back.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "afxwin.h"

// Moves values between a dialog's controls and its member variables, one DDX_ call per field.
// CDataExchange carries the direction: with m_bSaveAndValidate set, controls are read into
// members, otherwise members are shown in controls. The DDX_ functions first call PrepareCtrl or
// PrepareEditCtrl, which look up the control and remember it. When a number does not parse,
// failParse shows a message and Fail uses that remembered control to put the focus back before
// throwing CUserException, which ends the exchange at that field.
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)

const char* CUserException::messageText() const { return "The entered value was not accepted."; }
// Thrown as a pointer to a heap object, so whoever catches it must call Delete on it.
void AfxThrowUserException() { throw new CUserException; }

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// A missing control throws before the remembered handle changes. The edit flag is cleared here, so
// a field of another kind never inherits it from the edit field before it.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
  if (!h) AfxThrowNotSupportedException();
  m_hWndLastControl = h;
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Must follow PrepareCtrl, which resets this flag to FALSE.
  m_bEditLastControl = TRUE;
  return h;
}

// Never returns. Fields exchanged before the failing one keep the values they were given, because
// nothing is rolled back.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl) {
    ::SetFocus(m_hWndLastControl);
    // The range 0 to -1 selects the whole text, so the user's next keystroke replaces the rejected
    // entry.
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

CString windowText(HWND h) {
  CString s;
  CWnd::FromHandle(h)->GetWindowText(s);
  return s;
}

// Shows the class library's message for a field that does not hold a
// number of the member's kind, then fails the exchange.
[[noreturn]] void failParse(CDataExchange* pDX, UINT prompt) {
  // The box comes before Fail because it takes the focus while open, and because nothing after
  // Fail would run.
  AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
  pDX->Fail();
}

// A whole number: blanks around it allowed, nothing else.
bool parseSigned(const CString& text, long long lo, long long hi, long long& out) {
  // The copy has to outlive the parse, since p and end point into it.
  std::string s = text.str();
  const char* p = s.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  // Tested before trailing blanks are skipped: for a text of blanks only, strtoll leaves end at p,
  // and skipping first would let it pass as 0.
  if (end == p || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  // With INT32 limits, "3000000000" parses well in 64 bits and is refused here, while " 42 " gives
  // 42 and "12abc" already failed at the 'a'. On any failure out stays untouched.
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

bool parseUnsigned(const CString& text, unsigned long long hi, unsigned long long& out) {
  std::string s = text.str();
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  // strtoull accepts a minus and wraps the result, so "-18446744073709551615" would come back as
  // 1. The blanks are skipped by hand first so that the sign is seen.
  if (*p == '-') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end || v > hi) return false;
  out = v;
  return true;
}

// Asks the control itself instead of comparing class names, so a control of another class that
// answers like a radio button counts too.
bool isRadio(HWND h) {
  return (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // The exchange can run many times for one dialog, but a control is attached only once. Later
  // runs leave here, whatever the direction.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0));
  } else {
    // The correction is stored in the member as well, not just shown. The valid states are 0
    // unchecked, 1 checked and 2 indeterminate.
    if (value < 0 || value > 2) value = 0;  // an out-of-range member shows unchecked
    ::SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// nIDC names the first button of the group, and value is the zero-based position of the checked
// one. When saving, -1 means that none is checked; when loading, a value that matches no position
// clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND first = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    // The next sibling with WS_GROUP starts another group. The first button normally carries that
    // style itself, hence the exception for it.
    if (h != first && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP)) break;
    // Other controls inside the group are passed over without being counted: in the order radio,
    // label, radio, the second radio has index 1.
    if (!isRadio(h)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = windowText(h);
  else
    ::SetWindowTextA(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    // failParse does not return, so value is assigned only from a number that passed the range
    // check and keeps its old content otherwise.
    if (!parseSigned(windowText(h), INT32_MIN, INT32_MAX, v)) failParse(pDX, AFX_IDP_PARSE_INT);
    value = static_cast<int>(v);
  } else {
    ::SetWindowTextA(h, vistrel::mfc::format("%d", value).c_str());
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    // The limits are those of 32 bits whatever the width of long, and showing goes through long
    // long so that the format fits either width.
    if (!parseSigned(windowText(h), INT32_MIN, INT32_MAX, v)) failParse(pDX, AFX_IDP_PARSE_INT);
    value = static_cast<long>(v);
  } else {
    ::SetWindowTextA(h, vistrel::mfc::format("%lld", static_cast<long long>(value)).c_str());
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    unsigned long long v = 0;
    if (!parseUnsigned(windowText(h), UINT32_MAX, v)) failParse(pDX, AFX_IDP_PARSE_UINT);
    value = static_cast<UINT>(v);
  } else {
    ::SetWindowTextA(h, vistrel::mfc::format("%u", value).c_str());
  }
}

// Shown with 15 significant digits, so 0.1 + 0.2 appears as 0.3. Saving that text again can
// therefore change the last bits of the member.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    std::string s = windowText(h).str();
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == p || !end || *end || errno == ERANGE) failParse(pDX, AFX_IDP_PARSE_REAL);
    value = v;
  } else {
    ::SetWindowTextA(h, vistrel::mfc::format("%.15g", value).c_str());
  }
}

namespace {

// The low two style bits form a number (1 simple, 2 drop-down, 3 drop-down list), so they are
// compared as a whole; testing single bits would match the other kinds.
bool isDropList(HWND h) { return (::GetWindowLongA(h, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST; }

CString comboItemText(HWND h, int index) {
  const LRESULT n = ::SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return CString();
  // The reported length leaves out the terminating zero, which the control writes too, hence the
  // extra byte.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  ::SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  return CString(text.c_str());
}

CString listItemText(HWND h, int index) {
  const LRESULT n = ::SendMessageA(h, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return CString();
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  ::SendMessageA(h, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  return CString(text.c_str());
}

// Shared by both string forms; exact chooses between whole-text and prefix search, which matters
// only when loading.
void comboString(CDataExchange* pDX, int nIDC, CString& value, bool exact) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    if (isDropList(h)) {
      const int sel = static_cast<int>(::SendMessageA(h, CB_GETCURSEL, 0, 0));
      // A drop-down list has no edit field, so the text comes from the selected item, or is empty
      // when nothing is selected.
      value = sel >= 0 ? comboItemText(h, sel) : CString();
    } else {
      value = windowText(h);
    }
    return;
  }
  // Starting at -1 searches from the first item. The prefix search finds "Red" for "Re".
  const LRESULT found = ::SendMessageA(h, exact ? CB_FINDSTRINGEXACT : CB_FINDSTRING, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(value.GetString()));
  if (found >= 0) {
    ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    // Selecting "Red" for the member "Re" also puts "Red" in the edit field, so the member's own
    // text is written back over it.
    if (!isDropList(h) && !exact) ::SetWindowTextA(h, value);
  } else if (!isDropList(h)) {
    ::SetWindowTextA(h, value);
  } else {
    ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

}  // namespace

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) { comboString(pDX, nIDC, value, false); }
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) { comboString(pDX, nIDC, value, true); }

// In both directions -1 stands for no selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageA(h, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    const int sel = static_cast<int>(::SendMessageA(h, LB_GETCURSEL, 0, 0));
    value = sel >= 0 ? listItemText(h, sel) : CString();
  } else {
    // This is a prefix search, so the item selected may be longer than value, and a later save
    // then stores the full item text.
    const LRESULT found =
        ::SendMessageA(h, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
    ::SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(found >= 0 ? found : -1), 0);
  }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageA(h, LB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, COleDateTime& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  SYSTEMTIME st{};
  if (pDX->m_bSaveAndValidate) {
    const LRESULT r = ::SendMessageA(h, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    if (r == static_cast<LRESULT>(GDT_VALID)) {
      value = COleDateTime(st);
    } else {
      // A picker without a date gives the null status, which the loading branch turns back into
      // GDT_NONE.
      value = COleDateTime();
      value.SetStatus(COleDateTime::null);
    }
  } else if (value.GetStatus() == COleDateTime::valid && value.GetAsSystemTime(st)) {
    ::SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  } else {
    ::SendMessageA(h, DTM_SETSYSTEMTIME, GDT_NONE, 0);
  }
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  SYSTEMTIME st{};
  if (pDX->m_bSaveAndValidate) {
    // Unlike the COleDateTime form, a picker without a date leaves the member as it was.
    if (::SendMessageA(h, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == static_cast<LRESULT>(GDT_VALID))
      value = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  } else if (value.GetAsSystemTime(st)) {
    ::SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  }
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageA(h, TBM_GETPOS, 0, 0));
  else
    ::SendMessageA(h, TBM_SETPOS, TRUE, value);
}
