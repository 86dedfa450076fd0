// The print framework's unit: one printed section (a table with headings and
// rows, page headers and footers) that a job's body builds and runs. It owns
// the column layout, the vertical metrics (line heights, header, footer and
// side reserves), the page flow, the headings and cells and the fitting of a
// cell's text. Derived units supply fonts, metrics, columns, the page header
// and footer and the body.
//
// Lengths are logical units of the printer device context (device units
// under the job's MM_TEXT mapping).
#pragma once

#include <afxcmn.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "query/PrintJob.h"
#include "query/PrintText.h"

// One column of a set.
struct tagPrintColumnDef {
  CString heading;
  CString continuation;  // the part of a wrapped cell that goes on the next page
  double fraction = 0;   // share of the draw rectangle's width
  int width = 0;
  int left = 0;
  int flags = 0;  // kGutter
  static constexpr int kGutter = 1;  // the text ends 1.5 % of the width short of the right edge
};

using GPrintColumnSet = CTypedPtrArray<CPtrArray, tagPrintColumnDef*>;

// The printer font (it gives wrapped text its character format), then the
// font of the hidden rich-edit window.
struct GPrintFontPair {
  CFont printer;
  CFont screen;
};

// DrawText flag that asks a cell to wrap onto following lines and pages.
constexpr UINT kPrintWrap = 0x2000;

class GPrintUnit : public CObject {
  DECLARE_DYNAMIC(GPrintUnit)

 public:
  explicit GPrintUnit(GPrintJob* job);
  ~GPrintUnit() override;
  GPrintUnit(const GPrintUnit&) = delete;
  GPrintUnit& operator=(const GPrintUnit&) = delete;

  virtual BOOL Print();
  virtual void DefineColumns();
  virtual void CreateFonts() {}
  virtual void ComputeMetrics() {}
  virtual void InsertColumn(int index, LPCTSTR heading, double fraction, int set);
  virtual void BeginPage();
  virtual void FinishPage();
  virtual void EjectPage(BOOL count);
  virtual BOOL BreakPageIfNeeded(int height);
  virtual BOOL EndRow(BOOL carryOn);
  virtual void NewPage();
  virtual BOOL IsPrinting() const;
  virtual int ChangeMapMode(int mode);
  virtual void PrintColumnText(int column, LPCTSTR text, UINT format);
  virtual int FitText(LPCTSTR text, int length, RECT cell, UINT format, int column, tagPrintColumnDef* def);
  virtual int FormatRange(LPCTSTR text, int length, RECT cell, UINT format, int column, tagPrintColumnDef* def,
                          FORMATRANGE* range, BOOL render);
  virtual void PrintHeadings(UINT format, UINT decoration);
  virtual void DrawHeading(int column, LPCTSTR text, int length, RECT cell, UINT format, UINT decoration);
  virtual void DecorateHeading(int, LPCTSTR, int, RECT, UINT, UINT) {}
  virtual void PrintPageFooter() {}
  virtual void PrintPageHeader() {}
  virtual void ApplyPageReserves();
  virtual void PrintText(GPrintTextBlock* block);
  virtual void PrintIndex(GPrintIndexTree* tree, int level);
  virtual void PrintIndexEntry(GIndexItem* item, int level);
  virtual void GetIndexEntryStyle(GIndexEntryStyle* style, GIndexItem* item, int level);

  void PrintHeaderText(LPCTSTR text);
  void PrintFooterText(LPCTSTR text);
  void DrawDotLeader(const RECT& rect);
  void AddIndexEntry(const GIndexItem& item);
  // The 60-byte character format of the pair's printer font; FALSE when the
  // font cannot be read.
  static BOOL CharFormatFromFont(CDC* dc, GPrintFontPair* pair, CHARFORMAT& cf);

  // Makes a font pair the rich-text fonts for a scope.
  class SetRichTextFonts {
   public:
    SetRichTextFonts(GPrintUnit* unit, GPrintFontPair* pair);
    ~SetRichTextFonts();
    SetRichTextFonts(const SetRichTextFonts&) = delete;
    SetRichTextFonts& operator=(const SetRichTextFonts&) = delete;

   private:
    GPrintUnit* m_unit;
    GPrintFontPair* m_previous = nullptr;
  };

  // The cell of column `def` on the current row, `height` tall.
  CRect CellRect(const tagPrintColumnDef& def, int height) const;
  CDC* DC() const { return m_pJob ? m_pJob->m_pDC : nullptr; }
  HDC AttribDC() const;

  int m_nRowHeight = 0;
  int m_nHeadingHeight = 0;
  int m_nFooterReserve = 0;
  int m_nHeaderReserve = 0;
  int m_nRightReserve = 0;
  int m_nLeftReserve = 0;
  int m_nFooterLineHeight = 0;
  int m_nHeaderLineHeight = 0;
  int m_nLineHeight = 0;
  GPrintColumnSet* m_pCurrentSet = nullptr;
  CTypedPtrArray<CPtrArray, GPrintColumnSet*> m_sets;
  CRichEditCtrl m_richEdit;
  GPrintFontPair* m_pRichTextFonts = nullptr;
  int m_bInHeadings = 0;
  GPrintJob* m_pJob;
};

// Selects a drawing object into a device-context object for a scope.
class GSelectGdiObject {
 public:
  GSelectGdiObject(CDC* dc, CGdiObject* object);
  ~GSelectGdiObject();
  GSelectGdiObject(const GSelectGdiObject&) = delete;
  GSelectGdiObject& operator=(const GSelectGdiObject&) = delete;

 private:
  CDC* m_dc;
  HGDIOBJ m_previous = nullptr;
};
