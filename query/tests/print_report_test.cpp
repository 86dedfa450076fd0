// The transaction report: its rows as the list shows them, a selected row
// sending the main window to its moment, and the printed table on the
// recording test printer (pages, bands, headings, name and transaction rows,
// footer text) and as a PDF read back with poppler's tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "query/ReportDlg.h"
#include "print_fixtures.h"
#include "searchcore/IRegistry.h"
#include "searchcore/Transaction.h"
#include "tests/support/resource_home.h"

namespace print_report_test {

namespace {

using print_test::callsStarting;
using print_test::DialogScript;
using Calls = std::vector<std::string>;

// An image record whose text-in block carries a transaction time.
struct Image {
  // osd.textIn.bytes points at this member, so an Image must outlive every use of its osd and must
  // not be copied: the copy's osd would still point into the original.
  BYTE block[TransactionHeader::kBytes] = {};
  searchcore::OSDData osd;
  explicit Image(LONG time) {
    TransactionHeader h;
    h.present = 1;
    h.time = time;
    h.Write(block);
    osd.textIn.bytes = block;
    osd.textIn.size = sizeof block;
  }
};

// Null removes the value, while an empty string stores an empty one. The two differ for the
// footer: a missing value prints "Company Name", an empty one prints nothing.
void setPostName(const char* value) {
  IRegistry reg(0, true);
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO\\PEM", true));
  if (value)
    ASSERT_TRUE(reg.Set("PostName", value));
  else
    reg.Delete("PostName");
  reg.Close();
}

// The report's job without its dialog, on the default (test) printer, with
// the unit's measures kept for the test.
class ReportJob : public MyPrintJob {
 public:
  using MyPrintJob::MyPrintJob;
  // Without a dialog the settings have to come from UseDefaultPrinter, which must be called before
  // Print().
  CPrintDialog* GetPrintDialog() override { return nullptr; }
  void PrintBody() override {
    Table1Unit unit(this);
    unit.m_pRows = m_pRows;
    unit.Print();
    // The unit exists only during PrintBody, so its measures are copied out after unit.Print() has
    // worked them out. The tests use them to calculate how many rows fit on a page.
    lineHeight = unit.m_nLineHeight;
    headingHeight = unit.m_nHeadingHeight;
    area = m_rectPrintArea;
  }
  int lineHeight = 0, headingHeight = 0;
  CRect area;
};

class Report : public print_test::PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // The dialog is created from its template IDD, so the resources have to be loaded before
    // open() and are released only after the windows are gone.
    resources_ = std::make_unique<vistrel::test::ResourceLibrary>();
  }
  void TearDown() override {
    // Tests that never call open() have no windows, hence the checks. The dialog goes before the
    // parent that owns it.
    if (dlg_.m_hWnd) dlg_.DestroyWindow();
    if (parent_.m_hWnd) parent_.DestroyWindow();
    resources_.reset();
    PrintFixture::TearDown();
  }
  // ASSERT macros need a function returning void, and a failure leaves only this helper, not the
  // calling test.
  void open() {
    ASSERT_TRUE(parent_.CreateEx(0, "STATIC", "main", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    dlg_.m_pParentWnd = &parent_;
    ASSERT_TRUE(dlg_.Create(CReportDlg::IDD, &parent_));
  }
  // Returns the pages of the latest recorded job, or none if nothing was recorded. It uses EXPECT
  // because ASSERT can't be used in a function that returns a value.
  std::vector<vistrel::win32::PrintedPage> printRows(ReportJob& job) {
    job.UseDefaultPrinter();
    EXPECT_EQ(job.Print(), GPrintJob::kPrinted);
    auto printed = jobs();
    return printed.empty() ? std::vector<vistrel::win32::PrintedPage>{} : printed.back().pages;
  }
  static std::vector<std::string> texts(const vistrel::win32::PrintedPage& page) {
    std::vector<std::string> out;
    for (const std::string& c : callsStarting(page, "TextOut")) {
      const auto q = c.find('"');
      // A recorded call reads TextOut x y "text". For TextOut 0 80 "Page" the first quote is at 13
      // and the length is 19, so 19 - 13 - 2 = 4 characters remain, without either quote.
      out.push_back(c.substr(q + 1, c.size() - q - 2));
    }
    return out;
  }
  static bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }

  CWnd parent_;
  CReportDlg dlg_;
  std::unique_ptr<vistrel::test::ResourceLibrary> resources_;
};

TEST_F(Report, RowsReadAsTheListShowsThem) {
  open();
  Image image(1700000000);
  // Without image data the call adds a name row: the list shows only the name, and number, camera,
  // time and amount are stored as -1.
  dlg_.AddTransaction(0, 0, 0.0f, "total", nullptr, false);
  // Camera and transaction index are zero-based: camera 2 shows as "cam #3" and index 0 as
  // transaction 1. The last argument decides whether the total is shown.
  dlg_.AddTransaction(2, 0, 0.0f, "total", &image.osd, false);
  dlg_.AddTransaction(2, 1, 12.5f, "total", &image.osd, true);
  ASSERT_EQ(dlg_.m_list.GetItemCount(), 3);
  EXPECT_EQ(dlg_.m_nRows, 3);
  // The expected time comes from the same formatter the list uses, so the test doesn't depend on
  // the machine's time zone.
  const CString when = Table1Unit::DateTimeText(1700000000);
  EXPECT_EQ(dlg_.m_list.GetItemText(0, 0), "total");
  EXPECT_EQ(dlg_.m_list.GetItemText(1, 0), "total Transaction #      1. (cam #3) " + when + " ");
  EXPECT_EQ(dlg_.m_list.GetItemText(2, 0),
            "total Transaction #      2. (cam #3) " + when + " Total Transaction      12.50");
  const ReportData& name = dlg_.m_rows.GetHead();
  EXPECT_EQ(name.number, -1);
  EXPECT_EQ(name.camera, -1);
  EXPECT_EQ(name.time, -1);
  EXPECT_EQ(name.amount, -1.0f);
  const ReportData& last = dlg_.m_rows.GetTail();
  EXPECT_EQ(last.number, 2);
  EXPECT_EQ(last.camera, 2);
  EXPECT_EQ(last.time, 1700000000);
  EXPECT_EQ(last.amount, 12.5f);
  // The list control, the row data and the row counter have to be emptied together, or the next
  // report would start out of step.
  dlg_.ClearRows();
  EXPECT_EQ(dlg_.m_list.GetItemCount(), 0);
  EXPECT_EQ(dlg_.m_rows.GetCount(), 0);
  EXPECT_EQ(dlg_.m_nRows, 0);
}

TEST_F(Report, SelectingATransactionSendsTheMainWindowToItsMoment) {
  open();
  Image image(1700000123);
  dlg_.AddTransaction(0, 0, 0.0f, "q", nullptr, false);
  dlg_.AddTransaction(17, 0, 0.0f, "q", &image.osd, false);
  MSG msg;
  // Drains any such message left over from adding the rows, so that the checks below see only what
  // a selection posts.
  while (::PeekMessageA(&msg, parent_.m_hWnd, CReportDlg::kMsgGoto, CReportDlg::kMsgGoto, PM_REMOVE)) {
  }
  // A name row has no moment to go to, so selecting it posts nothing.
  dlg_.m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_FALSE(::PeekMessageA(&msg, parent_.m_hWnd, CReportDlg::kMsgGoto, CReportDlg::kMsgGoto, PM_REMOVE));
  dlg_.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  ASSERT_TRUE(::PeekMessageA(&msg, parent_.m_hWnd, CReportDlg::kMsgGoto, CReportDlg::kMsgGoto, PM_REMOVE));
  // The zero-based camera travels in the high word of wParam (17 << 16 = 1114112) and the
  // transaction time in lParam.
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(17) << 16);
  EXPECT_EQ(msg.lParam, 1700000123);
}

TEST_F(Report, ManyRowsBreakIntoPagesWithBandsAndHeadings) {
  // With no stored name the footer falls back to "Company Name", which is looked for on every page
  // below.
  setPostName(nullptr);
  ReportRows rows;
  // Each group is one name row and 60 transactions, so the two make 122 rows. The first
  // transaction of each group has amount 0, which must still print as a total.
  for (int q = 0; q < 2; ++q) {
    rows.AddTail(ReportData{-1, -1, -1, q ? "second" : "first", -1.0f});
    for (int i = 0; i < 60; ++i)
      rows.AddTail(ReportData{i + 1, 1, 1700000000 + i, q ? "second" : "first", i == 0 ? 0.0f : 3.25f});
  }
  ReportJob job(&rows);
  const auto pages = printRows(job);
  ASSERT_GT(job.lineHeight, 0);
  // Rows a page holds below the headings and the blank row.
  const int perPage = (job.area.Height() - job.headingHeight - job.lineHeight) / job.lineHeight;
  ASSERT_GT(perPage, 10);
  // Rounds up: with 50 rows to a page, (122 + 49) / 50 gives 3 pages.
  const int expectedPages = (122 + perPage - 1) / perPage;
  // On a single page the test would say nothing about page breaks.
  ASSERT_GE(expectedPages, 2);
  ASSERT_EQ(static_cast<int>(pages.size()), expectedPages);
  size_t printedRows = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    const auto t = texts(pages[p]);
    EXPECT_TRUE(has(t, "Transaction Report")) << p;
    EXPECT_TRUE(has(t, "Page: " + std::to_string(p + 1))) << p;
    for (const char* h : {"Transaction Criteria", "Number", "Date", "Total Transaction Value"})
      EXPECT_TRUE(has(t, h)) << p << " " << h;
    EXPECT_TRUE(has(t, " ")) << p;  // the blank row
    EXPECT_TRUE(has(t, "Company Name")) << p;
    for (const auto& s : t)
      if (s.find(" Transaction") != std::string::npos && s != "Transaction Report" &&
          s.rfind("Total", 0) != 0 && s != "Transaction Criteria")
        ++printedRows;
  }
  // Each row, name rows included, prints one "first Transaction" or "second Transaction" cell.
  // Exactly 122 of them over all pages means that no break lost or repeated a row.
  EXPECT_EQ(printedRows, 122u);
  const auto first = texts(pages[0]);
  EXPECT_TRUE(has(first, "first Transaction"));
  // The number is padded to six characters, and amounts to ten with two decimals.
  EXPECT_TRUE(has(first, "     1"));
  EXPECT_TRUE(has(first, "Total Transaction       0.00"));
  EXPECT_TRUE(has(first, "Total Transaction       3.25"));
  EXPECT_TRUE(has(first, std::string(Table1Unit::DateTimeText(1700000000))));
  // The first page holds exactly perPage rows: criteria texts counted.
  int firstRows = 0;
  for (const auto& s : first)
    if (s == "first Transaction" || s == "second Transaction") ++firstRows;
  EXPECT_EQ(firstRows, perPage);
}

TEST_F(Report, EmptyReportPrintsOnePageWithTheFooterText) {
  struct Case {
    const char* postName;  // null: no value
    std::string footer;    // empty: no footer text drawn
  } cases[] = {{nullptr, "Company Name"},
               {"\xEC\x84\x9C\xEC\x9A\xB8 \xEC\xA7\x80\xEC\x82\xAC", "\xEC\x84\x9C\xEC\x9A\xB8 \xEC\xA7\x80\xEC\x82\xAC"},
               {"", ""}};
  for (const Case& c : cases) {
    setPostName(c.postName);
    ReportRows rows;
    ReportJob job(&rows);
    const auto pages = printRows(job);
    ASSERT_EQ(pages.size(), 1u);
    const auto t = texts(pages[0]);
    // Print time, title, page, four headings, the blank row, the footer.
    EXPECT_EQ(t.size(), c.footer.empty() ? 8u : 9u) << c.footer;
    EXPECT_TRUE(has(t, "Page: 1"));
    if (!c.footer.empty()) {
      // The footer is drawn after everything else on the page, so it is the last recorded text.
      EXPECT_EQ(t.back(), c.footer);
    }
    // printRows returns the latest job's pages, so without clearing, a case that printed nothing
    // would be judged by the pages of the case before.
    vistrel::win32::clearTestPrinterJobs();
  }
}

TEST_F(Report, LongNamesAndOutlandishAmountsStayInTheirCells) {
  open();
  const std::string name(255, 'Q');
  Image image(1700000000);
  // The largest float takes 39 digits before the decimal point, 42 characters with ".00", which
  // tests both the text formatting and the column width. NaN and infinity have no digits at all.
  const float amounts[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  dlg_.AddTransaction(0, 0, 0.0f, name.c_str(), nullptr, false);
  for (int i = 0; i < 4; ++i) dlg_.AddTransaction(0, i, amounts[i], name.c_str(), &image.osd, true);
  // The list shows each line whole.
  ASSERT_EQ(dlg_.m_list.GetItemCount(), 5);
  EXPECT_EQ(dlg_.m_list.GetItemText(0, 0), name.c_str());
  const CString huge = dlg_.m_list.GetItemText(1, 0);
  EXPECT_EQ(huge.Left(static_cast<int>(name.size())), name.c_str());
  EXPECT_NE(huge.Find("340282346638528859811704183484516925440.00"), -1) << huge;
  // Row 0 holds the name, so amounts[2], the NaN, is in row 3.
  EXPECT_NE(dlg_.m_list.GetItemText(3, 0).Find("nan"), -1);

  // Printed, every text is drawn inside the page.
  ReportJob job(&dlg_.m_rows);
  const auto pages = printRows(job);
  ASSERT_EQ(pages.size(), 1u);
  int drawnTotals = 0;
  // Only the starting point of each text is checked here: it must lie between the left edge and
  // the right end of the print area.
  for (const std::string& c : callsStarting(pages[0], "TextOut")) {
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(c.c_str(), "TextOut %d %d", &x, &y), 2) << c;
    EXPECT_GE(x, 0) << c;
    EXPECT_LT(x, job.area.right) << c;
    // The column heading "Total Transaction Value" contains the same words, so it is left out to
    // count just the four amount cells.
    if (c.find("Total Transaction ") != std::string::npos && c.find("Value") == std::string::npos) ++drawnTotals;
  }
  EXPECT_EQ(drawnTotals, 4);
}

TEST_F(Report, LongPostNameIsCutWhole) {
  std::string longName;
  // Each syllable takes three bytes in UTF-8, so 255 bytes is exactly 85 syllables and the cut
  // doesn't split one.
  for (int i = 0; i < 100; ++i) longName += "\xEA\xB0\x80";  // 300 bytes
  setPostName(longName.c_str());
  const CString footer = Table1Unit::FooterText();
  EXPECT_EQ(footer.GetLength(), 255);  // 85 whole characters
  EXPECT_EQ(std::string(footer), longName.substr(0, 255));
}

TEST_F(Report, TextsThatAreNotUtf8PrintAsReplacementMarks) {
  PRINT_NEED_TOOL("pdftotext");
  // The bytes FF and FE never occur in UTF-8. The row name further down has a different error: C3
  // opens a two-byte sequence, but a space follows it.
  setPostName("Post \xFF\xFE Office");
  ::SetDefaultPrinterA(vistrel::win32::kPrintToFilePrinter);
  struct ToFile : ReportJob {
    using ReportJob::ReportJob;
    BOOL ChooseOutputFile(CString& path) override {
      path = "C:\\bad.pdf";
      return TRUE;
    }
  };
  ReportRows rows;
  rows.AddTail(ReportData{-1, -1, -1, "Bad \xC3 name", -1.0f});
  ToFile job(&rows);
  // This picks up the current default printer, so the print-to-file printer had to be made the
  // default first.
  job.UseDefaultPrinter();
  ASSERT_EQ(job.Print(), GPrintJob::kPrinted);
  const std::string text = print_test::pdfText(host("C:\\bad.pdf"));
  // EF BF BD is U+FFFD, the replacement character. The check asks for at least one after "Post ",
  // and the text after the bad bytes must survive too.
  EXPECT_NE(text.find("Post \xEF\xBF\xBD"), std::string::npos) << text;
  EXPECT_NE(text.find("Office"), std::string::npos) << text;
  EXPECT_NE(text.find("Bad \xEF\xBF\xBD"), std::string::npos) << text;
}

TEST_F(Report, PrintButtonPrintsThroughTheDialogIntoAPdf) {
  PRINT_NEED_TOOL("pdftotext");
  setPostName("\xEC\x84\x9C\xEC\x9A\xB8");
  open();
  Image image(1700000000);
  dlg_.AddTransaction(0, 0, 0.0f, "Refund", nullptr, false);
  dlg_.AddTransaction(0, 0, 99.5f, "Refund", &image.osd, true);
  DialogScript::instance().start({[](HWND d) {
                                    print_test::choosePrinter(d, vistrel::win32::kPrintToFilePrinter);
                                    print_test::tickPrintToFile(d);
                                    print_test::press(d, IDOK);
                                  },
                                  [](HWND d) { print_test::saveAs(d, "C:\\report.pdf"); }});
  // SendMessage returns only when the handler is done, so both dialogs have been answered and the
  // PDF is complete at the next line. The script must therefore already be running.
  dlg_.SendMessage(WM_COMMAND, CReportDlg::kIdPrint, 0);
  const std::string pdf = host("C:\\report.pdf");
  ASSERT_TRUE(print_test::fileExists(pdf));
  EXPECT_EQ(print_test::pdfInfo(pdf, "Pages"), "1");
  const std::string text = print_test::pdfText(pdf);
  for (const char* s : {"Transaction Report", "Page: 1", "Transaction Criteria", "Total Transaction Value",
                        "Refund Transaction", "Total Transaction   99.50", "\xEC\x84\x9C\xEC\x9A\xB8"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

}  // namespace

}  // namespace print_report_test
