// The print job's run: the print dialog confirmed or cancelled, print to file
// through the save dialog, an output that cannot be written, and the copy
// count a completed job sets back to 1.
#include <gtest/gtest.h>

#include "query/PrintJob.h"
#include "print_fixtures.h"
#include "win32/system.h"

namespace print_job_test {

namespace {

using print_test::DialogScript;
using print_test::PrintFixture;

// A job whose body prints one page with one word.
class OnePageJob : public GPrintJob {
 public:
  void PrintBody() override {
    bodyRuns++;
    ::StartPage(m_pDC->m_hDC);
    ::TextOutA(m_pDC->m_hDC, 10, 20, "body", 4);
    ::EndPage(m_pDC->m_hDC);
  }
  // An empty forcedOutput falls through to the base class and its save dialog. A set path skips
  // that dialog, so the test's script has to answer the print dialog alone.
  BOOL ChooseOutputFile(CString& path) override {
    if (forcedOutput.IsEmpty()) return GPrintJob::ChooseOutputFile(path);
    path = forcedOutput;
    return TRUE;
  }
  short copiesLeft() const {
    // -1 marks a job without settings or device mode, so it can't be mistaken for a copy count.
    if (!m_pSettings || !m_pSettings->hDevMode) return -1;
    auto* mode = static_cast<DEVMODEA*>(::GlobalLock(m_pSettings->hDevMode));
    // hDevMode is a global memory handle: the count is copied out while the block is locked, and
    // mode must not be read after GlobalUnlock.
    const short copies = mode->dmCopies;
    ::GlobalUnlock(m_pSettings->hDevMode);
    return copies;
  }
  int bodyRuns = 0;
  CString forcedOutput;
};

class PrintJobRun : public PrintFixture {};

TEST_F(PrintJobRun, CancelInThePrintDialogPrintsNothing) {
  // The script holds one callback per dialog, in the order the dialogs open. It has to start
  // before Print(), because the dialogs run inside that call.
  DialogScript::instance().start({[](HWND d) { print_test::press(d, IDCANCEL); }});
  OnePageJob job;
  EXPECT_EQ(job.Print(), GPrintJob::kNotConfirmed);
  EXPECT_EQ(job.bodyRuns, 0);
  EXPECT_EQ(DialogScript::instance().seen(), 1);  // no save dialog followed
  EXPECT_TRUE(jobs().empty());
}

TEST_F(PrintJobRun, CancelledSaveDialogGivesThreeAndAttachesNothing) {
  DialogScript::instance().start({[](HWND d) {
                                    print_test::tickPrintToFile(d);
                                    print_test::press(d, IDOK);
                                  },
                                  [](HWND d) { print_test::press(d, IDCANCEL); }});
  OnePageJob job;
  EXPECT_EQ(job.Print(), GPrintJob::kFileCancelled);
  EXPECT_EQ(DialogScript::instance().seen(), 2);
  EXPECT_EQ(job.m_pDC, nullptr);
  EXPECT_TRUE(jobs().empty());
}

TEST_F(PrintJobRun, ChosenFileReceivesTheDocument) {
  PRINT_NEED_TOOL("pdfinfo");
  DialogScript::instance().start({[](HWND d) {
                                    print_test::choosePrinter(d, vistrel::win32::kPrintToFilePrinter);
                                    print_test::tickPrintToFile(d);
                                    print_test::press(d, IDOK);
                                  },
                                  [](HWND d) { print_test::saveAs(d, "C:\\report.pdf"); }});
  OnePageJob job;
  ASSERT_EQ(job.Print(), GPrintJob::kPrinted);
  EXPECT_EQ(job.m_strOutput, "C:\\report.pdf");
  // host() turns the job's C: path into the one that the file checks and the PDF tools can open.
  const std::string pdf = host("C:\\report.pdf");
  ASSERT_TRUE(print_test::fileExists(pdf));
  EXPECT_EQ(print_test::pdfInfo(pdf, "Pages"), "1");
  EXPECT_NE(print_test::pdfText(pdf).find("body"), std::string::npos);
}

TEST_F(PrintJobRun, CompletedJobSetsCopiesBackToOneAndTheAreaIsThePage) {
  DialogScript::instance().start({[](HWND d) {
    print_test::setCopies(d, 3);
    print_test::press(d, IDOK);
  }});
  OnePageJob job;
  ASSERT_EQ(job.Print(), GPrintJob::kPrinted);
  auto printed = jobs();
  ASSERT_EQ(printed.size(), 1u);
  // The recorded job still carries 3 copies while the device mode reads 1 afterwards, so the reset
  // must come after the count has reached the printer.
  EXPECT_EQ(printed[0].copies, 3);
  EXPECT_TRUE(printed[0].ended);
  EXPECT_TRUE(printed[0].output.empty());
  ASSERT_EQ(printed[0].pages.size(), 1u);
  EXPECT_EQ(job.copiesLeft(), 1);
  // A4 at 600 dpi less the test printer's 100-pixel margins.
  EXPECT_EQ(job.m_rectPage, CRect(0, 0, 4761, 6816));
  // A4 is 4961 x 7016 pixels at 600 dpi, and 100 off each side leaves 4761 x 6816. No print unit
  // reserves header or footer bands here, so the print area stays the whole page.
  EXPECT_EQ(job.m_rectPrintArea, job.m_rectPage);
  EXPECT_EQ(job.m_pInfo->m_rectDraw, job.m_rectPage);
  EXPECT_TRUE(job.m_pInfo->m_strPageDesc.GetLength() > 0);
}

TEST_F(PrintJobRun, UnwritableOutputGivesTwoLeavesNoFileAndKeepsTheCopies) {
  DialogScript::instance().start({[](HWND d) {
    print_test::choosePrinter(d, vistrel::win32::kPrintToFilePrinter);
    print_test::setCopies(d, 2);
    print_test::press(d, IDOK);
  }});
  OnePageJob job;
  // The folder doesn't exist, so the document can't be started: Print() gives up before PrintBody
  // runs.
  job.forcedOutput = "C:\\missing\\folder\\report.pdf";
  EXPECT_EQ(job.Print(), GPrintJob::kNotStarted);
  EXPECT_EQ(job.bodyRuns, 0);
  EXPECT_FALSE(print_test::fileExists(host("C:\\missing\\folder\\report.pdf")));
  EXPECT_EQ(job.copiesLeft(), 2);  // an aborted job leaves the device mode alone
}

TEST_F(PrintJobRun, WithoutADialogOrSettingsNothingStarts) {
  struct NoDialog : OnePageJob {
    CPrintDialog* GetPrintDialog() override { return nullptr; }
  } job;
  EXPECT_EQ(job.Print(), GPrintJob::kNotStarted);
  EXPECT_TRUE(jobs().empty());

  struct DefaultPrinter : NoDialog {
    void BeforeStartDoc() override {}
  } def;
  // The dialog is still missing here, but UseDefaultPrinter fills m_pSettings beforehand, and that
  // is enough for Print() to go ahead.
  def.UseDefaultPrinter();
  ASSERT_NE(def.m_pSettings, nullptr);
  EXPECT_EQ(def.Print(), GPrintJob::kPrinted);
  ASSERT_EQ(jobs().size(), 1u);
  EXPECT_EQ(jobs()[0].printer, vistrel::win32::kTestPrinter);
}

TEST_F(PrintJobRun, MinimumPageAboveMaximumRaisesTheMaximum) {
  OnePageJob job;
  // PreparePrintDialog is called directly, not through Print(), so the test supplies the info and
  // the dialog it works on.
  job.m_pInfo = new GPrintInfo;
  job.m_pDialog = job.GetPrintDialog();
  job.m_pInfo->SetMinPage(5);
  job.m_pInfo->SetMaxPage(2);
  EXPECT_TRUE(job.PreparePrintDialog());
  // With a minimum of 5 and a maximum of 2 the minimum wins: the maximum, first and last page all
  // become 5.
  EXPECT_EQ(job.m_pDialog->m_pd.nMaxPage, 5);
  EXPECT_EQ(job.m_pDialog->m_pd.nFromPage, 5);
  EXPECT_EQ(job.m_pDialog->m_pd.nToPage, 5);
  // m_pSettings points into the dialog object, so it is valid only as long as the dialog lives.
  EXPECT_EQ(job.m_pSettings, &job.m_pDialog->m_pd);
}

}  // namespace

}  // namespace print_job_test
