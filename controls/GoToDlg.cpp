/*
 * Fills a drop-down list with recorded days and limits a time picker to a single day, then turns
 * the two choices back into m_time. The caller sets m_time and m_pDateList before the dialog
 * opens, because OnInitDialog reads both there. Each list entry carries its day's time value as
 * item data, and OnOK works from that number, not from the entry's text.
 */
#include "controls/GoToDlg.h"

#include "ITime.h"
#include "program_base/AppHelpers.h"

namespace {

// A missing control or string resource leaves the existing text in place.
void SetText(CWnd* w, UINT id) {
  CString text;
  if (w && text.LoadString(id)) w->SetWindowText(text);
}

}  // namespace

CGoToDlg::CGoToDlg() : CDialog(IDD, nullptr) {}

CGoToDlg::~CGoToDlg() = default;

void CGoToDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdDays, m_cbDate);
  DDX_Control(pDX, kIdTime, m_dtTime);
}

BOOL CGoToDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetText(this, kIdsTitle);
  SetText(GetDlgItem(kIdLabel), kIdsLabel);
  SetText(GetDlgItem(IDOK), kIdsOk);
  SetText(GetDlgItem(IDCANCEL), kIdsCancel);

  const int year = m_time.GetYear(), month = m_time.GetMonth(), day = m_time.GetDay();
  const IDateTime first(year, month, day, 0, 0, 0), last(year, month, day, 23, 59, 59);
  m_dtTime.SetRange(&first, &last);

  int chosen = -1;
  if (m_pDateList) {
    for (POSITION pos = m_pDateList->GetHeadPosition(); pos;) {
      const LONG t = m_pDateList->GetNext(pos);
      const ITime when(t);
      char text[ITime::kMaxText] = {};
      when.PrintDate(text, -1);
      const int index = m_cbDate.AddString(text);
      if (index < 0) continue;
      // The cast through DWORD keeps a negative LONG from being sign-extended in a 64-bit item
      // value; OnOK undoes it the same way.
      m_cbDate.SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(t)));
      // A day listed twice selects its later entry.
      if (when.IsValid() && when.GetYear() == year && when.GetMonth() == month && when.GetDay() == day) chosen = index;
    }
  }
  m_cbDate.SetCurSel(chosen);

  SetTimeFormatStyle(m_dtTime.GetSafeHwnd(), ITime::GetTimeFormatA());
  m_dtTime.SetTime(m_time);

  if (chosen < 0) {
    m_cbDate.EnableWindow(FALSE);
    m_dtTime.EnableWindow(FALSE);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
  }
  return TRUE;
}

void CGoToDlg::OnOK() {
  const int index = m_cbDate.GetCurSel();
  // No entry reads as -1: a time without a local date.
  const LONG t = index < 0 ? -1 : static_cast<LONG>(static_cast<DWORD>(m_cbDate.GetItemData(index)));
  const IDateTime day(static_cast<__time32_t>(t));
  COleDateTime picked;
  const bool hasTime = m_dtTime.GetTime(picked) && picked.GetStatus() == COleDateTime::valid;
  const int hour = hasTime ? picked.GetHour() : -1;
  const int minute = hasTime ? picked.GetMinute() : -1;
  const int second = hasTime ? picked.GetSecond() : -1;

  // The day goes in first, since the time is then set on the year, month and day read back from
  // m_time.
  m_time.SetDate(day.GetYear(), day.GetMonth(), day.GetDay());
  // A picker that gave no time left -1 in all three numbers; as unsigned that is far above the
  // limits, so the time step is skipped.
  if (static_cast<unsigned>(hour) <= 24 && static_cast<unsigned>(minute) <= 60 && static_cast<unsigned>(second) <= 60)
    m_time.SetDateTime(m_time.GetYear(), m_time.GetMonth(), m_time.GetDay(), hour, minute, second);
  CDialog::OnOK();
}
