// The print framework's job: one run of the printer. It asks for a printer
// (or takes the settings it already has), asks for an output file when
// "print to file" was ticked, attaches a device-context object to the
// printer, works out the page and the print area, opens a spooler document,
// hands the whole document to the derived job's body and closes or aborts the
// document. What is printed is the body's business: it builds print units
// (query/PrintUnit.h) that draw through the job's device context, rectangles
// and cursor.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

class GPrintIndexTree;
class GIndexItem;

// The print information of one run; the job deletes it through this class.
class GPrintInfo : public CPrintInfo {
 public:
  GPrintInfo() = default;
  virtual ~GPrintInfo() = default;
};

// A print dialog that shows nothing: it makes the printer device context for
// the printer named in its settings and reports OK.
class GBogusPrintDialog : public CPrintDialog {
 public:
  explicit GBogusPrintDialog(DWORD flags) : CPrintDialog(FALSE, flags) {}
  INT_PTR DoModal() override;
};

class GPrintJob : public CObject {
  DECLARE_DYNAMIC(GPrintJob)

 public:
  // Results of Print.
  enum Result { kPrinted = 0, kNotConfirmed = 1, kNotStarted = 2, kFileCancelled = 3 };

  GPrintJob() = default;
  ~GPrintJob() override;
  GPrintJob(const GPrintJob&) = delete;
  GPrintJob& operator=(const GPrintJob&) = delete;

  virtual CPrintDialog* GetPrintDialog();
  virtual BOOL PreparePrintDialog();
  virtual int RunPrintDialog();
  virtual BOOL ChooseOutputFile(CString& path);
  virtual CDC* AttachPrinterDC();
  virtual void BeforeStartDoc() {}
  virtual void EndJob(BOOL aborted);
  virtual BOOL StartDocument(DOCINFO* info);
  virtual void EndDocument(BOOL abort);
  virtual void PreparePrinterDC();
  virtual void ComputePrintArea();
  virtual BOOL GetMargins(RECT* margins);
  virtual void FillDocInfo(DOCINFO* info);
  virtual void PrintBody() {}
  virtual void UseDefaultPrinter();

  // The whole run: one of Result.
  int Print();
  // Collects a copy of the item when the job holds an index; else nothing.
  void AddIndexEntry(const GIndexItem& item);

  static constexpr DWORD kOwnedSettings = 1;

  CDC* m_pDC = nullptr;
  CPrintDialog* m_pDialog = nullptr;
  GPrintInfo* m_pInfo = nullptr;
  PRINTDLG* m_pSettings = nullptr;
  CRect m_rectPrintArea;
  CRect m_rectPage;
  int m_nCursorX = 0;
  int m_nCursorY = 0;
  DWORD m_dwFlags = 0;
  GPrintIndexTree** m_ppIndex = nullptr;
  CString m_strOutput;

 private:
  bool OwnDialog() const { return m_pInfo && m_pDialog == m_pInfo->m_pPD; }
};
