// The print unit: columns, metrics, page flow, headings, cells and the
// fitting of a cell's text.
#include "query/PrintUnit.h"

#include <algorithm>
#include <cstring>

// Lays out rows of cells and text on the pages of a job, drawing through the job's device context
// and moving the job's cursor. Print prepares fonts, metrics and column positions; after that,
// cells are drawn with PrintColumnText and EndRow moves the cursor below the tallest one. Text
// that does not fit on the page waits in its column until EndRow carries it to a new page.
// BeginPage and FinishPage must come in pairs, as they open and close the spooler's page around
// header and footer.
IMPLEMENT_DYNAMIC(GPrintUnit, CObject)

GPrintUnit::GPrintUnit(GPrintJob* job) : m_pJob(job) {}

GPrintUnit::~GPrintUnit() {
  for (INT_PTR s = 0; s < m_sets.GetSize(); ++s) {
    GPrintColumnSet* set = m_sets[s];
    for (INT_PTR c = 0; c < set->GetSize(); ++c) delete set->GetAt(c);
    delete set;
  }
  // The unit owns the column sets and their definitions. m_pCurrentSet merely points at one of
  // them, so it is cleared as well; the job is not deleted here.
  m_sets.RemoveAll();
  m_pCurrentSet = nullptr;
  if (m_richEdit.m_hWnd) m_richEdit.DestroyWindow();
}

HDC GPrintUnit::AttribDC() const {
  CDC* dc = DC();
  if (!dc) return nullptr;
  return dc->m_hAttribDC ? dc->m_hAttribDC : dc->m_hDC;
}

BOOL GPrintUnit::Print() {
  // The order matters: metrics can be measured with the new fonts, and the columns come last
  // because they start at the print area's left edge.
  CreateFonts();
  ComputeMetrics();
  DefineColumns();
  return TRUE;
}

void GPrintUnit::InsertColumn(int index, LPCTSTR heading, double fraction, int set) {
  // A set number equal to the count adds a new set; anything beyond that would leave a hole and
  // throws.
  if (set < 0 || set > m_sets.GetSize()) AfxThrowInvalidArgException();
  if (set == m_sets.GetSize()) m_sets.Add(new GPrintColumnSet);
  GPrintColumnSet* columns = m_sets[set];
  auto* def = new tagPrintColumnDef;
  def->heading = heading ? heading : "";
  def->fraction = fraction;
  def->flags = tagPrintColumnDef::kGutter;
  const int drawWidth = m_pJob && m_pJob->m_pInfo ? m_pJob->m_pInfo->m_rectDraw.Width() : 0;
  // The width is fixed here from the current drawing width: 0.25 of 4000 gives 1000. A later
  // change of the area does not alter it, and without print information it is 0.
  def->width = static_cast<int>(fraction * drawWidth);
  // An index out of range is not an error: a negative one inserts at the front, one too large
  // appends.
  const INT_PTR at = std::clamp<INT_PTR>(index, 0, columns->GetSize());
  columns->InsertAt(at, def);
}

void GPrintUnit::DefineColumns() {
  for (INT_PTR s = 0; s < m_sets.GetSize(); ++s) {
    int x = m_pJob->m_rectPrintArea.left;
    GPrintColumnSet* set = m_sets[s];
    for (INT_PTR c = 0; c < set->GetSize(); ++c) {
      if (tagPrintColumnDef* def = set->GetAt(c)) {
        // Each column starts where the one before it ends. A column inserted after this has run
        // gets its position at the next run.
        def->left = x;
        x += def->width;
      }
    }
  }
  if (!m_pCurrentSet && m_sets.GetSize() > 0) m_pCurrentSet = m_sets[0];
}

CRect GPrintUnit::CellRect(const tagPrintColumnDef& def, int height) const {
  CRect r(def.left, m_pJob->m_nCursorY, def.left + def.width, m_pJob->m_nCursorY + height);
  // The gap between columns comes off the right edge: a column 1000 wide leaves a cell of 985.
  if (def.flags & tagPrintColumnDef::kGutter) r.right -= static_cast<int>(0.015 * (r.right - r.left));
  return r;
}

// ---- page flow ------------------------------------------------------------------------

void GPrintUnit::BeginPage() {
  // The cursor is put at the top left before the header is printed, so a header that moves it also
  // moves the start of the body.
  m_pJob->m_nCursorX = m_pJob->m_rectPrintArea.left;
  m_pJob->m_nCursorY = m_pJob->m_rectPrintArea.top;
  if (CDC* dc = DC()) ::StartPage(dc->m_hDC);
  PrintPageHeader();
}

void GPrintUnit::FinishPage() {
  // The footer has to be drawn while the spooler's page is still open.
  PrintPageFooter();
  if (CDC* dc = DC()) ::EndPage(dc->m_hDC);
  if (m_pJob->m_pInfo) m_pJob->m_pInfo->m_nCurPage += 1;
}

void GPrintUnit::EjectPage(BOOL count) {
  m_pJob->m_nCursorX = m_pJob->m_rectPrintArea.left;
  m_pJob->m_nCursorY = m_pJob->m_rectPrintArea.top;
  // Opening and closing the page at once gives a blank sheet without header or footer. The caller
  // decides whether it counts in the page number.
  if (CDC* dc = DC()) {
    ::StartPage(dc->m_hDC);
    ::EndPage(dc->m_hDC);
  }
  if (count && m_pJob->m_pInfo) m_pJob->m_pInfo->m_nCurPage += 1;
}

BOOL GPrintUnit::BreakPageIfNeeded(int height) {
  // -1 stands for the height of a heading and -2 for one line; 0 and other negative values ask for
  // no room.
  if (height <= 0) height = height == -1 ? m_nHeadingHeight : height == -2 ? m_nLineHeight : 0;
  // A block that ends exactly on the bottom edge still fits: with the cursor at 6400 and the
  // bottom at 6500, 100 stays and 101 breaks. One taller than a whole page gets a single break and
  // then runs over. TRUE tells the caller that the cursor has moved.
  if (m_pJob->m_nCursorY + height <= m_pJob->m_rectPrintArea.bottom) return FALSE;
  FinishPage();
  BeginPage();
  return TRUE;
}

void GPrintUnit::NewPage() {
  FinishPage();
  BeginPage();
}

BOOL GPrintUnit::IsPrinting() const {
  return m_pJob && m_pJob->m_pInfo && m_pJob->m_pInfo->m_bContinuePrinting;
}

void GPrintUnit::ApplyPageReserves() {
  // The area is rebuilt from the drawing rectangle instead of the old print area, so repeated
  // calls do not shrink it further.
  CRect area = m_pJob->m_pInfo ? m_pJob->m_pInfo->m_rectDraw : m_pJob->m_rectPage;
  area.top += m_nHeaderReserve;
  area.bottom -= m_nFooterReserve;
  area.left += m_nLeftReserve;
  area.right -= m_nRightReserve;
  area.NormalizeRect();
  m_pJob->m_rectPrintArea = area;
}

int GPrintUnit::ChangeMapMode(int mode) {
  CDC* dc = DC();
  if (!dc) return 0;
  // Every measure goes to device units under the old mode and back under
  // the new one, as absolute values.
  auto toDevice = [dc](int v) {
    SIZE s{v, v};
    dc->LPtoDP(&s);
    return s.cy;
  };
  // Lengths in this list keep their physical size across the change; a new length member of the
  // unit has to be added here to do the same.
  int* measures[] = {&m_nHeadingHeight,    &m_nFooterReserve,    &m_nHeaderReserve, &m_nRightReserve,
                     &m_nLeftReserve,      &m_nFooterLineHeight, &m_nHeaderLineHeight, &m_nLineHeight};
  for (int* m : measures) *m = toDevice(*m);
  CRect area = m_pJob->m_rectPrintArea;
  dc->LPtoDP(&area);
  POINT cursor{m_pJob->m_nCursorX, m_pJob->m_nCursorY};
  dc->LPtoDP(&cursor);
  CRect draw = m_pJob->m_pInfo ? m_pJob->m_pInfo->m_rectDraw : CRect();
  dc->LPtoDP(&draw);
  // Everything above had to be converted before this call, since LPtoDP uses the mode that is
  // current.
  const int previous = dc->SetMapMode(mode);
  CSize window = dc->GetWindowExt(), viewport = dc->GetViewportExt();
  // Positive extents make y grow downwards in the modes whose extents can be set. GDI ignores both
  // calls in the fixed-scale modes, where y may grow upwards, hence the absolute values and
  // normalized rectangles below.
  dc->SetWindowExt(std::abs(window.cx), std::abs(window.cy));
  dc->SetViewportExt(std::abs(viewport.cx), std::abs(viewport.cy));
  for (int* m : measures) {
    SIZE s{*m, *m};
    dc->DPtoLP(&s);
    *m = std::abs(s.cy);
  }
  dc->DPtoLP(&area);
  area.NormalizeRect();
  m_pJob->m_rectPrintArea = area;
  dc->DPtoLP(&cursor);
  m_pJob->m_nCursorX = std::abs(cursor.x);
  m_pJob->m_nCursorY = std::abs(cursor.y);
  if (m_pJob->m_pInfo) {
    dc->DPtoLP(&draw);
    draw.NormalizeRect();
    m_pJob->m_pInfo->m_rectDraw = draw;
  }
  // The old mode is returned so that the caller can switch back with a second call.
  return previous;
}

// ---- rows -------------------------------------------------------------------------------

void GPrintUnit::PrintColumnText(int column, LPCTSTR text, UINT format) {
  if (!text || !m_pCurrentSet) return;
  if (column < 0 || column >= m_pCurrentSet->GetSize()) AfxThrowInvalidArgException();
  tagPrintColumnDef* def = m_pCurrentSet->GetAt(column);
  if (!def) return;
  // The cell takes its left edge from the column and not from the cursor, so the cells of a row
  // can be printed in any order.
  const CRect cell = CellRect(*def, m_nLineHeight);
  const int h = FitText(text, static_cast<int>(std::strlen(text)), cell, format, column, def);
  // The row becomes as high as its tallest cell: 40, 120 and 80 give 120.
  m_nRowHeight = std::max(m_nRowHeight, h);
  m_pJob->m_nCursorX += def->width;
}

// Ends the row and returns TRUE if it had to go on to another page. With carryOn, text left over
// in any column is printed at the top of a new page, and the function calls itself until no column
// has a rest.
BOOL GPrintUnit::EndRow(BOOL carryOn) {
  bool pending = false;
  if (carryOn && m_pCurrentSet) {
    for (INT_PTR c = 0; c < m_pCurrentSet->GetSize() && !pending; ++c) {
      const tagPrintColumnDef* def = m_pCurrentSet->GetAt(c);
      pending = def && !def->continuation.IsEmpty();
    }
  }
  if (pending) {
    // The height gathered on the old page must not count for the carried part.
    m_nRowHeight = 0;
    NewPage();
    for (INT_PTR c = 0; c < m_pCurrentSet->GetSize(); ++c) {
      tagPrintColumnDef* def = m_pCurrentSet->GetAt(c);
      if (!def || def->continuation.IsEmpty()) continue;
      const CString text = def->continuation;
      // The rest is copied and cleared before printing, because FitText stores a new rest in the
      // same member when this page is too short as well.
      def->continuation.Empty();
      PrintColumnText(static_cast<int>(c), text, kPrintWrap);
    }
    // A text reaching over three pages comes through here twice; the last call finds no rest and
    // moves the cursor below the row.
    EndRow(TRUE);
    m_nRowHeight = 0;
    return TRUE;
  }
  m_pJob->m_nCursorY += m_nRowHeight;
  m_pJob->m_nCursorX = m_pJob->m_rectPrintArea.left;
  m_nRowHeight = 0;
  return FALSE;
}

// ---- headings ---------------------------------------------------------------------------

void GPrintUnit::PrintHeadings(UINT format, UINT decoration) {
  // The page break below runs PrintPageHeader. If that prints headings too, the inner call ends
  // here instead of recursing.
  if (m_bInHeadings) return;
  m_bInHeadings = 1;
  try {
    BreakPageIfNeeded(-1);
    if (m_pCurrentSet) {
      for (INT_PTR c = 0; c < m_pCurrentSet->GetSize(); ++c) {
        tagPrintColumnDef* def = m_pCurrentSet->GetAt(c);
        if (!def) continue;
        const CRect cell = CellRect(*def, m_nHeadingHeight);
        const int n = static_cast<int>(c);
        // Bit 0 of the decoration selects the order: 2 decorates before the text is drawn, 3 after
        // it, and 0 not at all.
        if (decoration && !(decoration & 1))
          DecorateHeading(n, def->heading, def->heading.GetLength(), cell, format, decoration);
        DrawHeading(n, def->heading, def->heading.GetLength(), cell, format, decoration);
        if (decoration & 1) DecorateHeading(n, def->heading, def->heading.GetLength(), cell, format, decoration);
      }
    }
    m_nRowHeight = m_nHeadingHeight;
    EndRow(FALSE);
  } catch (...) {
    // The flag must be cleared on an exception too, otherwise no heading would be printed again.
    m_bInHeadings = 0;
    throw;
  }
  m_bInHeadings = 0;
}

void GPrintUnit::DrawHeading(int, LPCTSTR text, int length, RECT cell, UINT format, UINT) {
  CDC* dc = DC();
  if (!dc || !text) return;
  const int cellWidth = cell.right - cell.left;
  // Whole characters come off the end until the heading fits.
  std::vector<int> starts;
  // The byte offset of each character is noted so that a cut never splits one. For "Größe" in
  // UTF-8 the offsets are 0, 1, 2, 4 and 6, so the 7 bytes shrink to 6, then 4. If not even one
  // character fits, the length reaches 0 and ends the loop.
  for (int i = 0; i < length;) {
    starts.push_back(i);
    const int n = GPrintTextLineParser::CharBytes(text + i);
    i += n > 0 ? n : 1;
  }
  int shown = length, kept = static_cast<int>(starts.size());
  while (shown > 0 && dc->GetTextExtent(text, shown).cx > cellWidth) shown = starts[static_cast<size_t>(--kept)];
  dc->DrawText(text, shown, &cell, format);
}

// ---- fitting a cell's text -------------------------------------------------------------------

int GPrintUnit::FitText(LPCTSTR text, int length, RECT cell, UINT format, int column, tagPrintColumnDef* def) {
  CDC* dc = DC();
  if (!dc) return 0;
  const CSize size = dc->GetTextExtent(text, length);
  // kPrintWrap is this unit's own bit and is removed before DrawText sees the format. Text exactly
  // as wide as the cell already goes the wrapping way.
  if (!(format & kPrintWrap) || size.cx < cell.right - cell.left) {
    dc->DrawText(text, length, &cell, format & ~kPrintWrap);
    return size.cy;
  }
  // Wrapped text: laid out by the hidden rich-edit control into the cell
  // extended down to the print area's bottom.
  const HDC attrib = AttribDC();
  const int dpiX = std::max(1, ::GetDeviceCaps(attrib, LOGPIXELSX));
  const int dpiY = std::max(1, ::GetDeviceCaps(attrib, LOGPIXELSY));
  const int bottom = m_pJob->m_rectPrintArea.bottom;
  FORMATRANGE range{};
  range.hdc = dc->m_hDC;
  range.hdcTarget = attrib;
  // The rich-edit control measures in twips, 1440 to the inch: at 600 dpi, 600 pixels become 1440.
  // The cell's coordinates are taken as device pixels here, which holds under MM_TEXT.
  range.rc = {::MulDiv(cell.left, 1440, dpiX), ::MulDiv(cell.top, 1440, dpiY), ::MulDiv(cell.right, 1440, dpiX),
              ::MulDiv(bottom, 1440, dpiY)};
  const CRect& page = m_pJob->m_rectPage;
  range.rcPage = {0, 0, ::MulDiv(page.right, 1440, dpiX), ::MulDiv(page.bottom, 1440, dpiY)};
  range.chrg = {0, -1};
  // The control may write the height it used into range.rc, so the request is kept for comparison.
  const RECT asked = range.rc;
  const int first = FormatRange(text, length, cell, format, column, def, &range, TRUE);
  if (first < 0) {
    // No control to wrap with: the cell is drawn clipped.
    dc->DrawText(text, length, &cell, format & ~kPrintWrap);
    return size.cy;
  }
  if (first < length) {
    // FormatRange returned the position where the next page starts. The rest waits for EndRow, and
    // the cell counts as filled down to the bottom.
    def->continuation = CString(text + first, length - first);
    return bottom - cell.top;
  }
  // A changed bottom edge gives the real height: 480 twips at 600 dpi are 200 pixels.
  if (range.rc.bottom != asked.bottom) return ::MulDiv(range.rc.bottom - range.rc.top, dpiY, 1440);
  // Everything fitted: as many lines as the width needs.
  const int width = std::max(1, static_cast<int>(cell.right - cell.left));
  // This is an estimate, rounded up: a text 2500 wide in a cell 1000 wide counts as 3 lines. The
  // result is capped at the room above the bottom.
  const int lines = std::max(1, (static_cast<int>(size.cx) + width - 1) / width);
  return std::min(lines * size.cy, bottom - static_cast<int>(cell.top));
}

int GPrintUnit::FormatRange(LPCTSTR text, int length, RECT, UINT, int, tagPrintColumnDef*, FORMATRANGE* range,
                            BOOL render) {
  // The control is created at the first wrapped text and reused. It needs the main window as
  // parent; without one, -1 tells FitText to draw the text unwrapped.
  if (!m_richEdit.m_hWnd) {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return -1;
    if (!m_richEdit.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 0, 0), main, 0)) return -1;
  }
  if (m_pRichTextFonts) {
    // The screen font goes in first, then the printer font's format is laid over it so that line
    // breaks follow the printed size.
    if (m_pRichTextFonts->screen.m_hObject) m_richEdit.SetFont(&m_pRichTextFonts->screen, FALSE);
    CHARFORMAT cf{};
    if (CharFormatFromFont(DC(), m_pRichTextFonts, cf)) m_richEdit.SetDefaultCharFormat(cf);
  }
  m_richEdit.SetWindowText(CString(text, length));
  const long first = m_richEdit.FormatRange(range, render);
  // A call with a null range frees what the control has cached for this device; it belongs after
  // each use, or a later device could be measured with stale data.
  m_richEdit.FormatRange(nullptr, FALSE);
  return static_cast<int>(first);
}

BOOL GPrintUnit::CharFormatFromFont(CDC* dc, GPrintFontPair* pair, CHARFORMAT& cf) {
  LOGFONT lf{};
  if (!pair || !pair->printer.m_hObject || !pair->printer.GetLogFont(&lf)) return FALSE;
  std::memset(&cf, 0, sizeof cf);
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET;
  cf.bCharSet = 1;
  cf.bPitchAndFamily = lf.lfPitchAndFamily;
  std::memcpy(cf.szFaceName, lf.lfFaceName, sizeof cf.szFaceName);
  // The copy takes the full array, so the last byte is set to keep the name terminated.
  cf.szFaceName[sizeof cf.szFaceName - 1] = 0;
  HDC attrib = dc ? (dc->m_hAttribDC ? dc->m_hAttribDC : dc->m_hDC) : nullptr;
  int dpi = 0;
  // The font height is in pixels of the device it was made for, so that device's resolution is
  // needed; without a DC the screen's is used.
  if (attrib) {
    dpi = ::GetDeviceCaps(attrib, LOGPIXELSY);
  } else {
    HDC screen = ::GetDC(nullptr);
    dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
  }
  // A negative lfHeight is expected, meaning character height: -100 at 600 dpi gives 12 points, or
  // 240 twips. Sizes are rounded to whole points.
  const int points = dpi > 0 ? -::MulDiv(lf.lfHeight, 72, dpi) : 0;
  cf.yHeight = 20 * points;
  auto effect = [&cf](bool on, DWORD bit) {
    if (!on) return;
    // The mask and effect constants for these four styles have the same values, so one bit serves
    // for both.
    cf.dwMask |= bit;
    cf.dwEffects |= bit;
  };
  effect(lf.lfItalic != 0, CFE_ITALIC);
  effect(lf.lfWeight == 700, CFE_BOLD);
  effect(lf.lfUnderline != 0, CFE_UNDERLINE);
  effect(lf.lfStrikeOut != 0, CFE_STRIKEOUT);
  return TRUE;
}

GPrintUnit::SetRichTextFonts::SetRichTextFonts(GPrintUnit* unit, GPrintFontPair* pair) : m_unit(unit) {
  if (!m_unit) return;
  // The former pair is remembered and put back by the destructor, so nested scopes work as long as
  // they end in reverse order.
  m_previous = m_unit->m_pRichTextFonts;
  m_unit->m_pRichTextFonts = pair;
}

GPrintUnit::SetRichTextFonts::~SetRichTextFonts() {
  if (m_unit) m_unit->m_pRichTextFonts = m_previous;
}

// ---- selecting drawing objects ------------------------------------------------------------

GSelectGdiObject::GSelectGdiObject(CDC* dc, CGdiObject* object) : m_dc(dc) {
  if (!dc || !object || !object->m_hObject) return;
  const HGDIOBJ h = object->m_hObject;
  // The output and attribute DCs can differ, as in a preview, and both need the object so that
  // measuring matches drawing. If they are the same, selecting twice would return the new object
  // as the previous one.
  if (dc->m_hDC && dc->m_hDC != dc->m_hAttribDC) m_previous = ::SelectObject(dc->m_hDC, h);
  if (dc->m_hAttribDC) m_previous = ::SelectObject(dc->m_hAttribDC, h);
}

GSelectGdiObject::~GSelectGdiObject() {
  // Nothing is restored when nothing was selected. The object must outlive this scope, as GDI does
  // not properly delete one that is still selected.
  if (!m_dc || !m_previous) return;
  if (m_dc->m_hDC && m_dc->m_hDC != m_dc->m_hAttribDC) ::SelectObject(m_dc->m_hDC, m_previous);
  if (m_dc->m_hAttribDC) ::SelectObject(m_dc->m_hAttribDC, m_previous);
}
