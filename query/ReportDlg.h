// The transaction report: while an automatic text-in query runs, every
// matching transaction is listed here (a name row per query that finds
// something, then one row per transaction). Selecting a transaction sends the
// main window to its camera and moment; one button prints the list as a paged
// table, another prints the current picture.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "query/PrintJob.h"
#include "query/PrintUnit.h"
#include "program_base/MainWindowMessages.h"
#include "searchcore/ISearchCore.h"

// One row of the report; a name row has -1 in number, camera and time and
// -1.0 in amount.
struct ReportData {
  int number = -1;   // 1-based within its query
  int camera = -1;   // 0-based
  int time = -1;     // 32-bit time of the transaction
  CString text;      // the query's name
  float amount = -1.0f;
};

using ReportRows = CList<ReportData, const ReportData&>;

class CReportDlg : public CDialog {
 public:
  enum { IDD = 0x1f44 };
  static constexpr int kIdList = 8120, kIdPrint = 8121, kIdPrintPicture = 8123;
  static constexpr UINT kMsgGoto = WM_REPORT_GOTO;
  static constexpr UINT kCmdPrintPicture = 31;

  explicit CReportDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

  // Appends one row: a name row without OSD data, else a transaction row
  // whose time comes from the image's text-in block.
  void AddTransaction(int camera, int index, float amount, const CString& queryName,
                      const searchcore::OSDData* osd, bool showAmount);
  void ClearRows();

  CListCtrl m_list;
  int m_nRows = 0;
  ReportRows m_rows;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnDestroy();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnRowChanged(NMHDR* header, LRESULT* result);
  afx_msg void OnPrint();
  afx_msg void OnPrintPicture();
  DECLARE_MESSAGE_MAP()
};

// The report's print job: a table of the dialog's rows.
class MyPrintJob : public GPrintJob {
 public:
  explicit MyPrintJob(const ReportRows* rows) : m_pRows(rows) {}
  ~MyPrintJob() override = default;
  void PrintBody() override;

  const ReportRows* m_pRows;
};

// The table: criteria, number, date and total columns, a header band with
// the print time, title and page number, a footer band with the post name.
class Table1Unit : public GPrintUnit {
 public:
  explicit Table1Unit(GPrintJob* job) : GPrintUnit(job) {}
  ~Table1Unit() override = default;

  BOOL Print() override;
  void DefineColumns() override;
  void CreateFonts() override;
  void ComputeMetrics() override;
  void PrintPageFooter() override;
  void PrintPageHeader() override;

  static constexpr const char* kFace = "Garmond";
  // The footer's text: the "PostName" value of the machine's settings, or
  // "Company Name" when it cannot be read.
  static CString FooterText();
  // Date text, a blank, time text of a 32-bit time.
  static CString DateTimeText(LONG time);

  const ReportRows* m_pRows = nullptr;
  GPrintFontPair m_body;
  GPrintFontPair m_bold;
  CFont m_headingFont;
  CFont m_headerFont;
  CFont m_footerFont;

 private:
  void PrintBlankRow();
  void PrintHeadingsRow();
};
