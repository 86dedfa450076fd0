// The transaction report after a run of the scheduled text-in query on the
// program's own core over a made recording: the run fills the report with
// every receipt of the day, and the report prints them as a PDF of several
// pages through the print dialog.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "main_window_fixture.h"
#include "query/TextInQuery.h"
#include "query/TextInQueryFiles.h"
#include "print_fixtures.h"

namespace report_atq_test {

using namespace mainwnd_test;

namespace {

ISearchCore* (*const kRealCore)(HWND) = CVistrelDlg::s_pfnCreateSearchCore;

constexpr std::int32_t kDay = 1'700'006'400;          // 2023-11-15 00:00 UTC
constexpr std::int32_t kClip = kDay + 10 * 3600;      // 10:00
constexpr int kReceipts = 90;

class ReportAfterAtq : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    g_appVersion.m_bTextIn = true;
    vistrel::win32::setCupsEnabled(false);
    vistrel::win32::installTestPrinter(true);
    const std::string cmd = std::string(VISTREL_BIN_DIR) + "/mkrecording --drive C --cameras 1 --clip " +
                            std::to_string(kClip) + ",180 --size 14 --fps 2 --gop 2 --textin " +
                            std::to_string(kReceipts) + " --site Lab > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // One stored query, "Sales", matching every receipt, and the criteria
    // naming it: what the scheduled query runs.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    TextInConditions conditions;
    conditions.text[0] = "TOTAL";
    TextInQueryRecord record;
    textin::BuildRecord(conditions, 4, "Sales", record);
    std::vector<BYTE> file(textin::kQueryFileBytes, 0);
    std::memcpy(file.data(), &record, sizeof record);
    HANDLE h = CreateFileA(textin::kQueryFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(textin::WriteCriteria({"Sales"}));

    CVistrelDlg::s_pfnCreateSearchCore = kRealCore;
    SelectLayout(layoutId);
    dlg = std::make_unique<CVistrelDlg>();
    ASSERT_TRUE(dlg->Create(CVistrelDlg::IDD, nullptr));
    dlg->ShowWindow(SW_SHOW);
    dlg->UpdateWindow();
    Pump(20);
    SetCurrentDirectoryA("C:\\");
  }
  void TearDown() override {
    print_test::DialogScript::instance().stop();
    MainWindowTest::TearDown();
    CVistrelDlg::s_pfnCreateSearchCore = MakeFakeCore;
    vistrel::win32::clearTestPrinterJobs();
    vistrel::win32::resetMachine();
  }
  // Pumps the window's messages until `done` or `seconds`.
  static bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
    const DWORD until = GetTickCount() + 1000u * seconds;
    while (!done()) {
      if (static_cast<int>(until - GetTickCount()) < 0) return false;
      Pump(2);
      Sleep(5);
    }
    return true;
  }
};

TEST_F(ReportAfterAtq, TheRunFillsTheReportAndItPrintsOnSeveralPages) {
  if (!vistrel::test::fileExists("/usr/bin/pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  dlg->OnLocal();
  ASSERT_TRUE(PumpUntil([&] { return dlg->m_playback->m_bHasImage; }));
  // The activation time, two hours after the clip: the run covers its day.
  dlg->m_playback->m_atqActivationTime = kClip + 2 * 3600;
  dlg->m_atqString = "TOTAL";
  dlg->m_atqPosition = "";
  dlg->SendMessage(WM_USER + 1942, 0, 0);
  ASSERT_TRUE(dlg->m_playback->m_bAtqRunning);
  ASSERT_TRUE(PumpUntil([&] { return !dlg->m_playback->m_bAtqRunning; }, 60));
  // A name row, then one row a receipt, each with its total.
  const ReportRows& rows = dlg->m_reportDlg.m_rows;
  ASSERT_EQ(rows.GetCount(), kReceipts + 1);
  POSITION pos = rows.GetHeadPosition();
  const ReportData name = rows.GetNext(pos);
  EXPECT_EQ(name.text, "Sales");
  EXPECT_EQ(name.number, -1);
  int number = 0;
  while (pos) {
    const ReportData row = rows.GetNext(pos);
    EXPECT_EQ(row.number, ++number);
    EXPECT_GE(row.time, kClip);
    EXPECT_LT(row.time, kClip + 180);
    EXPECT_GT(row.amount, 0.0f);
  }

  print_test::DialogScript::instance().start({[](HWND d) {
                                                print_test::choosePrinter(d, vistrel::win32::kPrintToFilePrinter);
                                                print_test::tickPrintToFile(d);
                                                print_test::press(d, IDOK);
                                              },
                                              [](HWND d) { print_test::saveAs(d, "C:\\atq.pdf"); }});
  dlg->m_reportDlg.SendMessage(WM_COMMAND, CReportDlg::kIdPrint, 0);
  const std::string pdf = DriveC("atq.pdf");
  ASSERT_TRUE(vistrel::test::fileExists(pdf));
  EXPECT_GT(std::stoi(vistrel::test::pdfInfo(pdf, "Pages")), 1);
  const std::string text = vistrel::test::pdfText(pdf);
  for (const char* s : {"Transaction Report", "Page: 1", "Page: 2", "Sales", "Sales Transaction", "Total Transaction",
                        "Company Name"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

}  // namespace

}  // namespace report_atq_test
