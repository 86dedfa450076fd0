// The transaction report window and its printed table.
#include "query/ReportDlg.h"

#include <afxresstring.h>

#include <cstring>

#include "ITime.h"
#include "date_time.h"
#include "searchcore/IRegistry.h"
#include "win32/crt.h"

BEGIN_MESSAGE_MAP(CReportDlg, CDialog)
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_NOTIFY(LVN_ITEMCHANGED, CReportDlg::kIdList, OnRowChanged)
ON_BN_CLICKED(CReportDlg::kIdPrint, OnPrint)
ON_BN_CLICKED(CReportDlg::kIdPrintPicture, OnPrintPicture)
END_MESSAGE_MAP()

void CReportDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Attaches m_list on the first exchange, inside CDialog::OnInitDialog. Until then m_list.m_hWnd
  // is null, which AddTransaction and ClearRows test.
  DDX_Control(pDX, kIdList, m_list);
}

BOOL CReportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto text = [](UINT id) { return ResourceString(id); };
  SetWindowText(text(0x1F44));
  SetDlgItemText(kIdPrint, text(0x1FBA));
  SetDlgItemText(kIdPrintPicture, text(0x1FBC));
  SetDlgItemText(IDOK, text(0x232A));
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, text(0x103F), LVCFMT_LEFT, 600);
  // For the last column this width fills what is left of the list, so it overrides the 600 given
  // above.
  m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
  m_nRows = 0;
  return TRUE;
}

CString Table1Unit::DateTimeText(LONG time) {
  ITime t;
  t.SetTime(time);
  CString date, clock;
  t.PrintDate(date, -1);
  t.PrintTime(clock, -1);
  return date + " " + clock;
}

// Without osd the row keeps its -1 defaults and only carries the name. Otherwise index and camera
// come in 0-based and are shown 1-based: index 0 on camera 2 reads as transaction 1, cam #3.
// showAmount only shapes the list line; the amount is stored either way and so is printed.
void CReportDlg::AddTransaction(int camera, int index, float amount, const CString& queryName,
                                const searchcore::OSDData* osd, bool showAmount) {
  ReportData row;
  CString line;
  if (!osd) {
    line = queryName;
    row.text = queryName;
  } else {
    const LONG time = osd->textIn.valid() ? osd->textIn.header().time : osd->textInTime;
    const CString when = Table1Unit::DateTimeText(time);
    if (showAmount)
      line.Format("%s Transaction # %6d. (cam #%d) %s Total Transaction %10.2f", static_cast<LPCSTR>(queryName),
                  index + 1, camera + 1, static_cast<LPCSTR>(when), static_cast<double>(amount));
    else
      line.Format("%s Transaction # %6d. (cam #%d) %s ", static_cast<LPCSTR>(queryName), index + 1, camera + 1,
                  static_cast<LPCSTR>(when));
    row = ReportData{index + 1, camera, static_cast<int>(time), queryName, amount};
  }
  // The item number equals the row's place in m_rows, and OnRowChanged relies on that. The row is
  // stored even when the list has no window.
  if (m_list.m_hWnd) m_list.InsertItem(m_nRows, line);
  m_rows.AddTail(row);
  ++m_nRows;
}

void CReportDlg::ClearRows() {
  if (m_list.m_hWnd) m_list.DeleteAllItems();
  m_rows.RemoveAll();
  m_nRows = 0;
}

void CReportDlg::OnDestroy() {
  // The list control still exists at WM_DESTROY, so its items can still be deleted here.
  ClearRows();
  CDialog::OnDestroy();
}

void CReportDlg::OnMouseMove(UINT flags, CPoint point) {
  if (::GetFocus() != m_hWnd) SetFocus();
  CDialog::OnMouseMove(flags, point);
}

void CReportDlg::OnRowChanged(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  *result = 0;
  if (!(change->uNewState & LVIS_SELECTED) || change->iItem < 0) return;
  POSITION pos = m_rows.GetHeadPosition();
  for (int i = 0; pos && i < change->iItem; ++i) m_rows.GetNext(pos);
  if (!pos) return;
  const ReportData& row = m_rows.GetAt(pos);
  if (row.camera == -1) return;
  // The camera goes in the high word and the time in lParam: camera 2 gives a wParam of 0x20000.
  // Posting lets the list finish its own notice before the parent acts.
  if (CWnd* parent = GetParent())
    parent->PostMessage(kMsgGoto, static_cast<WPARAM>(static_cast<WORD>(row.camera)) << 16,
                        static_cast<LPARAM>(row.time));
}

void CReportDlg::OnPrint() {
  // The job holds a pointer to the rows, not a copy, so m_rows must outlive it.
  MyPrintJob job(&m_rows);
  job.Print();
}

void CReportDlg::OnPrintPicture() {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kCmdPrintPicture, 0);
}

// ---- the printed table ----------------------------------------------------------------------

void MyPrintJob::PrintBody() {
  Table1Unit unit(this);
  unit.m_pRows = m_pRows;
  unit.Print();
}

void Table1Unit::CreateFonts() {
  CDC* dc = DC();
  m_body.printer.CreatePointFont(90, kFace, dc);
  m_body.screen.CreatePointFont(90, kFace, nullptr);
  auto described = [dc](CFont& font, int tenths) {
    LOGFONT lf{};
    lf.lfHeight = tenths;
    lf.lfWeight = 700;
    lf.lfCharSet = 1;
    // lf is zeroed, and one character less than the field holds is copied, so the name always ends
    // in a null.
    std::strncpy(lf.lfFaceName, kFace, LF_FACESIZE - 1);
    font.CreatePointFontIndirect(&lf, dc);
  };
  described(m_bold.printer, 95);
  described(m_bold.screen, 95);
  described(m_headingFont, 100);
  m_headerFont.CreatePointFont(110, kFace, dc);
  m_footerFont.CreatePointFont(90, kFace, dc);
}

// Needs the fonts from CreateFonts. Header and footer each reserve two lines of their own font: a
// line height of 50 gives a band of 100. ApplyPageReserves comes after both reserves are set.
void Table1Unit::ComputeMetrics() {
  CDC* dc = DC();
  auto height = [dc](CFont& font) {
    GSelectGdiObject select(dc, &font);
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    return static_cast<int>(tm.tmHeight);
  };
  m_nHeaderLineHeight = height(m_headerFont);
  m_nHeaderReserve = 2 * m_nHeaderLineHeight;
  m_nFooterLineHeight = height(m_footerFont);
  m_nFooterReserve = 2 * m_nFooterLineHeight;
  m_nLineHeight = height(m_body.printer);
  m_nHeadingHeight = height(m_headingFont);
  ApplyPageReserves();
}

// The widths add up to 1, so a wider column must take its share from another. Print addresses the
// columns by these numbers.
void Table1Unit::DefineColumns() {
  InsertColumn(0, "Transaction Criteria", 0.4, 0);
  InsertColumn(1, "Number", 0.1, 0);
  InsertColumn(2, "Date", 0.25, 0);
  InsertColumn(3, "Total Transaction Value", 0.25, 0);
  GPrintUnit::DefineColumns();
}

void Table1Unit::PrintBlankRow() {
  PrintColumnText(0, " ", 0);
  EndRow(TRUE);
}

// Called again after a page break inside the table, so an index entry is added per printed
// heading, with the page it stands on.
void Table1Unit::PrintHeadingsRow() {
  GIndexItem entry;
  entry.text = "Table 1";
  entry.flags = 3;
  entry.page = static_cast<WORD>(m_pJob->m_pInfo->m_nCurPage);
  AddIndexEntry(entry);
  GSelectGdiObject heading(DC(), &m_headingFont);
  PrintHeadings(0, 0);
}

BOOL Table1Unit::Print() {
  GPrintUnit::Print();
  BeginPage();
  PrintHeadingsRow();
  GSelectGdiObject body(DC(), &m_body.printer);
  SetRichTextFonts bodyFonts(this, &m_body);
  BreakPageIfNeeded(-2);
  PrintBlankRow();
  if (m_pRows) {
    for (POSITION pos = m_pRows->GetHeadPosition(); pos;) {
      const ReportData& row = m_pRows->GetNext(pos);
      // Tested before anything of the row is printed, so the headings and the blank row of a new
      // page come ahead of it.
      if (BreakPageIfNeeded(-2)) {
        PrintHeadingsRow();
        PrintBlankRow();
        BreakPageIfNeeded(-2);
      }
      CString criteria;
      criteria.Format("%s Transaction", static_cast<LPCSTR>(row.text));
      // A name row fills the first column only: the text "Cash" gives "Cash Transaction" in bold.
      if (row.number == -1) {
        GSelectGdiObject bold(DC(), &m_bold.printer);
        SetRichTextFonts boldFonts(this, &m_bold);
        PrintColumnText(0, criteria, 0);
      } else {
        CString number, total;
        number.Format("%6d", row.number);
        total.Format("Total Transaction %10.2f", static_cast<double>(row.amount));
        PrintColumnText(0, criteria, 0);
        PrintColumnText(1, number, 0);
        PrintColumnText(2, DateTimeText(row.time), 0);
        PrintColumnText(3, total, 0);
      }
      EndRow(TRUE);
    }
  }
  FinishPage();
  return TRUE;
}

void Table1Unit::PrintPageHeader() {
  GSelectGdiObject header(DC(), &m_headerFont);
  // The clock is read anew for each header. The two marks split the line: time at the left, title
  // in the centre, page number at the right.
  CString text = DateTimeText(Time64ToTime32(_time64(nullptr)));
  CString page;
  page.Format("Page: %d", static_cast<int>(m_pJob->m_pInfo->m_nCurPage));
  text += kPrintCentre;
  text += "Transaction Report";
  text += kPrintRight;
  text += page;
  PrintHeaderText(text);
}

CString Table1Unit::FooterText() {
  // One byte more than the value may fill, so the text always ends.
  char buffer[256] = "Company Name";
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO\\PEM", true)) {
    // A failed query may have changed the buffer, so the default is put back; when the key does
    // not open, the initial text still stands.
    if (!registry.Query("PostName", buffer, sizeof buffer)) std::strcpy(buffer, "Company Name");
    registry.Close();
  }
  buffer[sizeof buffer - 1] = 0;
  return CString(buffer);
}

void Table1Unit::PrintPageFooter() {
  GSelectGdiObject footer(DC(), &m_footerFont);
  CString text(kPrintCentre);
  text += FooterText();
  PrintFooterText(text);
}
