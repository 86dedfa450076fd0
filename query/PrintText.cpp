// Text blocks of a print unit: the control-character parser, placing the
// pieces, dot leaders, the header and footer bands, and the contents.
#include "query/PrintText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "query/PrintUnit.h"
#include "win32/utf8.h"

// ---- the parser ----------------------------------------------------------------------------

int GPrintTextLineParser::CharBytes(const char* p) {
  if (!p || !*p) return 0;
  // A character never runs over the closing NUL: the view ends before it.
  const std::string_view s(p, ::strnlen(p, 4));
  std::size_t i = 0;
  char32_t cp = 0;
  // The decoded value is not used: the decoder moves i past the character, so i ends up as the
  // byte count.
  vistrel::win32::decodeUtf8(s, i, cp);
  return static_cast<int>(i);
}

// Returns one piece per call and leaves m_pos on the character that ended it. What a control
// character asks for is kept in the pending members until the next call. For "A", 0x1E, "B" the
// calls give "A" on the left, "B" on the right, then kNoMore. One parser therefore serves one
// text, and the text must stay in place between calls.
int GPrintTextLineParser::Next(GPrintTextPiece& piece, const char* text) {
  if (!m_pos) {
    m_pos = text;
    m_step = 0;
    piece.alignment = piece.leader = piece.newLine = 0;
  } else {
    // The closing NUL was reached by the previous call; stepping on from there would leave the
    // string.
    if (m_last == 0) return kNoMore;
    piece.alignment = m_pendingAlignment;
    piece.leader = m_pendingLeader;
    piece.newLine = m_pendingNewLine;
  }
  m_pendingAlignment = m_pendingLeader = m_pendingNewLine = 0;
  piece.text.Empty();
  for (;;) {
    // The step is 0 on the first call, 1 after an ordinary or single control character and 2 after
    // a doubled one, so the second half of a pair is not read as a control character.
    for (int k = 0; k < m_step; ++k) m_pos += std::max(1, CharBytes(m_pos));
    m_step = 1;
    const char c = *m_pos;
    const char next = c ? m_pos[CharBytes(m_pos)] : 0;
    m_last = c;
    if (c == 0) return kPiece;
    if (c == kPrintLineBreak) {
      m_pendingNewLine = 1;
      m_pendingAlignment = 0;
      return kPieceEndsLine;
    }
    if (c == kPrintLeader) {
      if (next == kPrintLeader) {
        piece.text += c;
        m_step = 2;
      } else {
        // A leader does not end the piece: text after it still joins this piece, and the flag
        // waits for the next one. "Name", 0x1C, 0x1E, "12" gives "Name", then "12" aligned right
        // with a leader.
        m_pendingLeader = 1;
      }
      continue;
    }
    if (c == kPrintRight || c == kPrintCentre) {
      if (next == c) {
        piece.text += c;
        m_step = 2;
        continue;
      }
      m_pendingAlignment = c == kPrintRight ? 2 : 1;
      return kPiece;
    }
    piece.text += CString(m_pos, CharBytes(m_pos));
  }
}

int GPrintTextLineParser::CountLines(const char* text) {
  if (!text || !*text) return 0;
  // Breaks are counted, not wrapped lines: "a", break, "b" is 2, and a break at the end adds an
  // empty line.
  int lines = 1;
  for (const char* p = text; *p; p += CharBytes(p))
    if (*p == kPrintLineBreak) ++lines;
  return lines;
}

bool GPrintTextLineParser::HasLeaders(const char* text) {
  if (!text) return false;
  // A doubled leader character counts here too. That merely makes PrintText measure its pieces,
  // since drawing dots depends on the piece's own flag.
  for (const char* p = text; *p; p += CharBytes(p))
    if (*p == kPrintLeader) return true;
  return false;
}

// ---- the contents tree ------------------------------------------------------------------

GPrintIndexTree::~GPrintIndexTree() { Empty(); }

void GPrintIndexTree::Empty() {
  for (INT_PTR i = 0; i < GetSize(); ++i) {
    // Items are copied with their bare children pointer, so a copy must not delete its children,
    // and its pointer dangles once the tree has been emptied.
    GIndexItem& item = ElementAt(i);
    if (item.children) {
      item.children->Empty();
      delete item.children;
      item.children = nullptr;
    }
  }
  SetSize(0);
}

// ---- the unit's text blocks --------------------------------------------------------------------

void GPrintUnit::PrintText(GPrintTextBlock* block) {
  if (!block || !block->text) return;
  CDC* dc = DC();
  if (block->lineHeight == 0) block->lineHeight = m_nLineHeight;
  const int lh = block->lineHeight;
  const int lines = std::max(1, GPrintTextLineParser::CountLines(block->text));
  // The test covers all lines of the block, which keeps them on one page. After a break the old
  // top belongs to the finished page, so the block moves to the new cursor.
  if ((block->options & GPrintTextBlock::kBreakFirst) && BreakPageIfNeeded(lh * lines))
    block->rect.top = m_pJob->m_nCursorY;
  CRect line(block->rect.left, block->rect.top, block->rect.right, block->rect.top + lh);
  int previousEnd = 0;
  const bool leaders = GPrintTextLineParser::HasLeaders(block->text);
  int lineCount = 1;
  GPrintTextLineParser parser;
  GPrintTextPiece piece;
  for (;;) {
    const int r = parser.Next(piece, block->text);
    if (r == GPrintTextLineParser::kNoMore) break;
    if (r == GPrintTextLineParser::kPieceEndsLine) ++lineCount;
    // The move comes before the empty-piece test so that a blank line still takes up its height.
    if (piece.newLine) line.OffsetRect(0, lh);
    if (piece.text.IsEmpty() && !piece.leader) continue;
    const UINT format =
        block->format | (piece.alignment == 1 ? DT_CENTER : piece.alignment == 2 ? DT_RIGHT : 0u);
    if (!piece.text.IsEmpty() && dc) dc->DrawText(piece.text, &line, format);
    if (!leaders) continue;
    // An empty piece that has a leader keeps these values, so its dots run to the right edge.
    int start = line.right, end = line.right;
    if (!piece.text.IsEmpty()) {
      const int w = line.Width();
      const int t = dc ? dc->GetTextExtent(piece.text).cx : 0;
      if (format & DT_CENTER) {
        start = line.left + std::max(0, (w - t) / 2);
        end = start + t;
      } else if (format & DT_RIGHT) {
        end = line.right;
        start = line.right - std::min(w, t);
      } else {
        start = line.left;
        end = line.left + std::min(w, t);
      }
    }
    // The dots fill the gap between two pieces. On a line from 0 to 1000, a left piece 200 wide
    // and a right piece 50 wide leave the leader from 200 to 950.
    if (piece.leader && start > previousEnd) DrawDotLeader(CRect(previousEnd, line.top, start, line.bottom));
    previousEnd = end;
  }
  m_nRowHeight = lh * lineCount;
  // The cursor moves by the height of all lines, counted from its present place and not from the
  // block's top.
  if (block->options & GPrintTextBlock::kMoveBelow) EndRow(FALSE);
}

void GPrintUnit::DrawDotLeader(const RECT& rect) {
  CDC* dc = DC();
  if (!dc) return;
  const int d = dc->GetTextExtent(".", 1).cx;
  if (d <= 0) return;
  // Only whole dots are drawn: a gap of 750 with dots 8 wide takes 93 of them.
  const int n = std::max(0, static_cast<int>(rect.right - rect.left)) / d;
  if (n <= 0) return;
  CRect r(rect);
  dc->DrawText(CString('.', n), &r, DT_SINGLELINE);
}

void GPrintUnit::PrintHeaderText(LPCTSTR text) {
  GPrintTextBlock block;
  block.text = text;
  const CRect& area = m_pJob->m_rectPrintArea;
  // The header goes into the band reserved above the print area. No options are set, so the cursor
  // stays where the body expects it.
  block.rect = {area.left, area.top - m_nHeaderReserve, area.right, area.top};
  block.lineHeight = m_nHeaderLineHeight;
  PrintText(&block);
}

void GPrintUnit::PrintFooterText(LPCTSTR text) {
  GPrintTextBlock block;
  block.text = text;
  const CRect& area = m_pJob->m_rectPrintArea;
  block.rect = {area.left, area.bottom, area.right, area.bottom + m_nFooterReserve};
  block.lineHeight = m_nFooterLineHeight;
  PrintText(&block);
}

// ---- contents ----------------------------------------------------------------------------------

void GPrintUnit::AddIndexEntry(const GIndexItem& item) {
  if (m_pJob) m_pJob->AddIndexEntry(item);
}

void GPrintUnit::PrintIndex(GPrintIndexTree* tree, int level) {
  if (!tree) return;
  for (INT_PTR i = 0; i < tree->GetSize(); ++i) {
    // The entry is printed from a copy, so changes made to it while printing do not reach the
    // tree.
    GIndexItem copy = tree->GetAt(i);
    PrintIndexEntry(&copy, level);
    if (tree->GetAt(i).children) PrintIndex(tree->GetAt(i).children, level + 1);
  }
}

void GPrintUnit::PrintIndexEntry(GIndexItem* item, int level) {
  if (!item) return;
  CString line = item->text;
  if (item->flags & GIndexItem::kShowPage) {
    if (item->flags & GIndexItem::kLeader) line += kPrintLeader;
    // The finished line reads text, 0x1C, 0x1E, page number, which the parser turns into a left
    // piece, dots and a number on the right.
    line += kPrintRight;
    CString page;
    page.Format("%d", static_cast<int>(item->page));
    line += page;
  }
  GIndexEntryStyle style;
  GetIndexEntryStyle(&style, item, level);
  CDC* dc = DC();
  if (style.font && dc) dc->SelectObject(style.font);
  int height = style.lineHeight;
  // An unset height is measured after the font has been selected, since the result depends on it.
  if (height == 0 && dc) height = dc->GetTextExtent(line).cy;
  const CRect& area = m_pJob->m_rectPrintArea;
  // The break has to come before the block is built, because its rectangle takes the cursor's
  // position.
  if (m_pJob->m_nCursorY + height > area.bottom) {
    FinishPage();
    BeginPage();
  }
  GPrintTextBlock block;
  block.text = line;
  block.rect = {area.left + style.indent, m_pJob->m_nCursorY, area.right, area.bottom};
  block.lineHeight = height;
  block.options = GPrintTextBlock::kBreakFirst | GPrintTextBlock::kMoveBelow;
  PrintText(&block);
}

void GPrintUnit::GetIndexEntryStyle(GIndexEntryStyle* style, GIndexItem*, int level) {
  if (!style) return;
  style->font = nullptr;
  // Each level moves the entry 100 units to the right, so level 2 starts at 200.
  style->indent = level * 100;
  style->lineHeight = 0;
}
