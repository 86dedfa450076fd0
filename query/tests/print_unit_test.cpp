// The print unit and its text blocks on the recording test printer (every
// character advances half the font's cell height): column sets with the
// gutter, page flow, headings cut to fit, the control-character pieces,
// leaders, doubled control characters and multi-byte pieces.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "query/PrintUnit.h"
#include "print_fixtures.h"

namespace print_unit_test {

namespace {

using print_test::callsStarting;
using Calls = std::vector<std::string>;

// A job on the default (test) printer whose body is the test's.
class Harness : public GPrintJob {
 public:
  CPrintDialog* GetPrintDialog() override { return nullptr; }
  void PrintBody() override { body(*this); }
  // Has to be set before Print(), since calling an empty std::function throws.
  std::function<void(Harness&)> body;
};

// Fixed metrics: 40-unit cells (20 per character), headings 50, bands 80.
class TestUnit : public GPrintUnit {
 public:
  explicit TestUnit(GPrintJob* job) : GPrintUnit(job) {}
  void CreateFonts() override {
    font.CreateFont(40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  }
  // Fixed numbers let the tests work out positions by hand: with 80 reserved at each end of the
  // 6816-unit page, rows run from y 80 to y 6736.
  void ComputeMetrics() override {
    m_nLineHeight = 40;
    m_nHeadingHeight = 50;
    m_nHeaderReserve = m_nFooterReserve = 80;
    m_nHeaderLineHeight = m_nFooterLineHeight = 40;
    ApplyPageReserves();
  }
  void DefineColumns() override {
    for (const auto& c : columns) InsertColumn(c.index, c.heading, c.fraction, 0);
    GPrintUnit::DefineColumns();
  }
  void DecorateHeading(int, LPCTSTR, int, RECT, UINT, UINT) override {
    ++decorations;
    // If the guard against nested calls failed, this would draw headings inside headings and show
    // up as extra TextOut calls.
    PrintHeadings(0, 0);  // nested: must do nothing
  }
  struct Column {
    int index;
    const char* heading;
    double fraction;
  };
  // The fractions add up to 1, so the default columns share the full draw width.
  std::vector<Column> columns{{0, "Criteria", 0.4}, {1, "Number", 0.1}, {2, "Date", 0.25}, {3, "Total", 0.25}};
  CFont font;
  int decorations = 0;
};

class PrintUnitTest : public print_test::PrintFixture {
 protected:
  // Runs `body` with a unit whose fonts, metrics and columns are set and
  // whose font is selected; returns the recorded pages.
  std::vector<vistrel::win32::PrintedPage> print(const std::function<void(TestUnit&)>& body,
                                                 std::vector<TestUnit::Column> columns = {}) {
    Harness job;
    job.UseDefaultPrinter();
    job.body = [&](Harness& j) {
      TestUnit unit(&j);
      // An empty list keeps the unit's default columns.
      if (!columns.empty()) unit.columns = columns;
      unit.Print();
      // Declared after unit, so it is destroyed first and no longer holds the font when the unit
      // deletes it.
      GSelectGdiObject select(j.m_pDC, &unit.font);
      body(unit);
    };
    EXPECT_EQ(job.Print(), GPrintJob::kPrinted);
    auto printed = jobs();
    return printed.empty() ? std::vector<vistrel::win32::PrintedPage>{} : printed.back().pages;
  }
};

TEST_F(PrintUnitTest, ColumnsShareTheDrawWidthWithAGutter) {
  std::vector<CRect> cells;
  int headingsBottom = 0;
  print([&](TestUnit& u) {
    u.BeginPage();
    for (int c = 0; c < 4; ++c) cells.push_back(u.CellRect(*u.m_pCurrentSet->GetAt(c), u.m_nLineHeight));
    u.PrintHeadings(0, 0);
    headingsBottom = u.m_pJob->m_nCursorY;
    u.FinishPage();
  });
  // 4761 units wide: 1904, 476, 1190 and 1190; each text area ends 1.5 % short.
  ASSERT_EQ(cells.size(), 4u);
  // Widths and gutters both drop their fractions: 4761 x 0.4 = 1904.4 becomes 1904, and 1.5 % of
  // that, 28.56, becomes 28. The widths add up to 4760, so one unit at the right edge stays
  // unused.
  EXPECT_EQ(cells[0], CRect(0, 80, 1904 - 28, 120));
  EXPECT_EQ(cells[1], CRect(1904, 80, 2380 - 7, 120));
  EXPECT_EQ(cells[2], CRect(2380, 80, 3570 - 17, 120));
  EXPECT_EQ(cells[3], CRect(3570, 80, 4760 - 17, 120));
  EXPECT_EQ(headingsBottom, 80 + 50);
}

TEST_F(PrintUnitTest, HeadingsAreCutByWholeCharactersToFit) {
  // Cells 200 units wide (197 with the gutter) take 9 characters of 20.
  auto pages = print(
      [](TestUnit& u) {
        u.BeginPage();
        u.PrintHeadings(0, 0);
        u.FinishPage();
      },
      {{0, "Transaction Criteria", 200.0 / 4761}, {1, "\xEA\xB3\xB5\xEC\xA0\x95\xEA\xB3\xB5\xEC\xA0\x95"
                                                   "\xEA\xB3\xB5\xEC\xA0\x95\xEA\xB3\xB5\xEC\xA0\x95"
                                                   "\xEA\xB3\xB5\xEC\xA0\x95",
                                                   200.0 / 4761},
       {2, "", 200.0 / 4761},
       {3, "Page", 1.0 / 4761}});
  ASSERT_EQ(pages.size(), 1u);
  // "Transaction Criteria" would need 400 units, so nine characters remain. The empty heading and
  // the column one unit wide draw nothing, which leaves two calls for four columns.
  const Calls texts = callsStarting(pages[0], "TextOut");
  // Ten Hangul syllables measure 200: one comes off, never part of one.
  EXPECT_EQ(texts, (Calls{"TextOut 0 80 \"Transacti\"",
                          "TextOut 200 80 \"\xEA\xB3\xB5\xEC\xA0\x95\xEA\xB3\xB5\xEC\xA0\x95\xEA\xB3\xB5\xEC\xA0\x95"
                          "\xEA\xB3\xB5\xEC\xA0\x95\xEA\xB3\xB5\"" }));
}

TEST_F(PrintUnitTest, BreaksComeOnlyWhenTheRowPassesTheBottom) {
  // The code says how much room the row needs: -2 is a line (40), -1 the headings (50), and zero
  // or more is the height itself. A row that ends exactly on the bottom still fits; one unit less
  // room starts a new page.
  struct Case {
    int cursorFromBottom, code;
    bool breaks;
  } cases[] = {{40, -2, false}, {39, -2, true}, {50, -1, false}, {49, -1, true}, {0, 0, false}, {-1, 0, true},
               {100, 100, false}, {99, 100, true}};
  for (const Case& c : cases) {
    bool broke = false;
    int page = 0, y = 0;
    auto pages = print([&](TestUnit& u) {
      u.BeginPage();
      u.m_pJob->m_nCursorY = u.m_pJob->m_rectPrintArea.bottom - c.cursorFromBottom;
      broke = u.BreakPageIfNeeded(c.code);
      // Page number and cursor are read before FinishPage, while they still describe the page the
      // row would go on.
      page = static_cast<int>(u.m_pJob->m_pInfo->m_nCurPage);
      y = u.m_pJob->m_nCursorY;
      u.FinishPage();
    });
    EXPECT_EQ(broke, c.breaks) << c.cursorFromBottom << " " << c.code;
    EXPECT_EQ(pages.size(), c.breaks ? 2u : 1u);
    EXPECT_EQ(page, c.breaks ? 2 : 1);
    if (c.breaks) {
      // The new page starts right below the 80-unit header band, with no headings printed by the
      // break itself.
      EXPECT_EQ(y, 80);
    }
  }
}

TEST_F(PrintUnitTest, NestedHeadingsDoNothingAndBadIndexesThrow) {
  int decorations = 0;
  bool columnThrew = false, setThrew = false, guardCleared = false;
  auto pages = print([&](TestUnit& u) {
    u.BeginPage();
    // The second argument asks for the decoration, which calls PrintHeadings again from
    // DecorateHeading.
    u.PrintHeadings(0, 2);  // decorated before each heading
    decorations = u.decorations;
    try {
      // The four columns have indexes 0 to 3, so 4 is the first one out of range.
      u.PrintColumnText(4, "x", 0);
    } catch (CException* e) {
      columnThrew = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
      // MFC exceptions are caught by pointer, and the catcher must release them with Delete().
      e->Delete();
    }
    try {
      // The last argument chooses the column set, and a negative one is refused.
      u.InsertColumn(0, "x", 0.1, -1);
    } catch (CException* e) {
      setThrew = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
      e->Delete();
    }
    // A null text draws nothing and leaves the row height at 0, so it can't move the next row
    // down.
    u.PrintColumnText(0, nullptr, 0);
    guardCleared = u.m_bInHeadings == 0 && u.m_nRowHeight == 0;
    u.FinishPage();
  });
  EXPECT_EQ(decorations, 4);
  ASSERT_EQ(pages.size(), 1u);
  // One call per heading: the four nested calls added none.
  EXPECT_EQ(callsStarting(pages[0], "TextOut").size(), 4u);  // one headings row
  EXPECT_TRUE(columnThrew);
  EXPECT_TRUE(setThrew);
  EXPECT_TRUE(guardCleared);
}

TEST_F(PrintUnitTest, CellsAreClippedToTheirColumnAndRowsAdvanceByTheTallest) {
  int y0 = 0, y1 = 0;
  auto pages = print([&](TestUnit& u) {
    u.BeginPage();
    y0 = u.m_pJob->m_nCursorY;
    u.PrintColumnText(0, "left", 0);
    // 29 characters need 580 units in a cell 469 wide. Unlike a heading, cell text isn't
    // shortened: the whole string reaches TextOut, and clipping keeps it out of the next column.
    u.PrintColumnText(1, "12345678901234567890123456789", 0);  // wider than its cell
    EXPECT_FALSE(u.EndRow(TRUE));
    y1 = u.m_pJob->m_nCursorY;
    u.FinishPage();
  });
  EXPECT_EQ(y1 - y0, 40);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(callsStarting(pages[0], "TextOut"),
            (Calls{"TextOut 0 80 \"left\"", "TextOut 1904 80 \"12345678901234567890123456789\""}));
}

// ---- text blocks ---------------------------------------------------------------------------

struct BlockCase {
  const char* name;
  // 1F starts a centred piece, 1E a right-aligned one, and 1C fills the gap before the next piece
  // with dots. Doubling a control character prints it as an ordinary character.
  std::string text;
  Calls expected;  // TextOut calls in a 1000-wide line at y 1000
  int rowHeight;
};

TEST_F(PrintUnitTest, TextBlocksPlaceTheirPieces) {
  const std::string han = "\xEA\xB3\xB5\xEC\xA0\x95";  // two Hangul syllables
  // In the 1000-unit line "BB" is 40 wide and starts at (1000 - 40) / 2 = 480, while "CCC" is 60
  // wide and starts at 940. The leader runs from the end of "Name" at 80 to "12" at 960, and 880 /
  // 20 gives 44 dots. The literals are split after an escape because C++ would read a following B
  // or C as another hex digit.
  const BlockCase cases[] = {
      {"left centre right", "A\x1F" "BB\x1E" "CCC",
       {"TextOut 0 1000 \"A\"", "TextOut 480 1000 \"BB\"", "TextOut 940 1000 \"CCC\""}, 40},
      {"centre first", "\x1F" "Mid", {"TextOut 470 1000 \"Mid\""}, 40},
      {"doubled right", "A\x1E\x1E" "B", {"TextOut 0 1000 \"A\x1E" "B\""}, 40},
      {"doubled leader", "A\x1C\x1C" "B", {"TextOut 0 1000 \"A\x1C" "B\""}, 40},
      {"two lines", "A\nB", {"TextOut 0 1000 \"A\"", "TextOut 0 1040 \"B\""}, 80},
      {"leader to the right piece", "Name\x1C\x1E" "12",
       {"TextOut 0 1000 \"Name\"", "TextOut 960 1000 \"12\"", "TextOut 80 1000 \"" + std::string(44, '.') + "\""},
       40},
      {"no room for dots", std::string(49, 'x') + "\x1C\x1E" "12",
       {"TextOut 0 1000 \"" + std::string(49, 'x') + "\"", "TextOut 960 1000 \"12\""}, 40},
      {"Hangul pieces", han + "\x1E" + han, {"TextOut 0 1000 \"" + han + "\"", "TextOut 960 1000 \"" + han + "\""},
       40},
  };
  for (const BlockCase& c : cases) {
    int rowHeight = 0;
    auto pages = print([&](TestUnit& u) {
      u.BeginPage();
      GPrintTextBlock block;
      block.text = c.text.c_str();
      block.rect = {0, 1000, 1000, 1100};
      u.PrintText(&block);
      // The row height covers all lines of the block, so two lines give 80, while
      // block.lineHeight, which PrintText fills in, stays at 40.
      rowHeight = u.m_nRowHeight;
      EXPECT_EQ(block.lineHeight, 40) << c.name;
      u.FinishPage();
    });
    ASSERT_EQ(pages.size(), 1u) << c.name;
    EXPECT_EQ(callsStarting(pages[0], "TextOut"), c.expected) << c.name;
    EXPECT_EQ(rowHeight, c.rowHeight) << c.name;
  }
}

TEST_F(PrintUnitTest, ParserStepsByWholeCharactersAndStopsAtTheEnd) {
  // A broken sequence before a control character must not swallow it.
  const char text[] = "A\xE0\x1E" "B";
  // The parser keeps its position between calls, so each text needs a parser of its own and the
  // same string passed every time.
  GPrintTextLineParser parser;
  GPrintTextPiece piece;
  ASSERT_EQ(parser.Next(piece, text), GPrintTextLineParser::kPiece);
  EXPECT_EQ(piece.text, "A\xE0");
  ASSERT_EQ(parser.Next(piece, text), GPrintTextLineParser::kPiece);
  EXPECT_EQ(piece.text, "B");
  EXPECT_EQ(piece.alignment, 2);
  EXPECT_EQ(parser.Next(piece, text), GPrintTextLineParser::kNoMore);
  // Asking again after the end keeps answering kNoMore and reads no further.
  EXPECT_EQ(parser.Next(piece, text), GPrintTextLineParser::kNoMore);
  // A lead byte at the very end stops at the NUL.
  GPrintTextLineParser tail;
  // EA announces three bytes, but the string ends after it. Stepping by the announced length would
  // run past the terminator.
  ASSERT_EQ(tail.Next(piece, "x\xEA"), GPrintTextLineParser::kPiece);
  EXPECT_EQ(piece.text, "x\xEA");
  EXPECT_EQ(tail.Next(piece, "x\xEA"), GPrintTextLineParser::kNoMore);

  EXPECT_EQ(GPrintTextLineParser::CountLines(nullptr), 0);
  EXPECT_EQ(GPrintTextLineParser::CountLines(""), 0);
  // A newline at the end opens one more, empty line, so two newlines make three lines, while an
  // empty text has none.
  EXPECT_EQ(GPrintTextLineParser::CountLines("a\nb\n"), 3);
  EXPECT_TRUE(GPrintTextLineParser::HasLeaders("a\x1C"));
  EXPECT_FALSE(GPrintTextLineParser::HasLeaders("abc"));
}

TEST_F(PrintUnitTest, HeaderAndFooterBandsAndTheIndexWithoutAHolder) {
  auto pages = print([&](TestUnit& u) {
    u.BeginPage();
    // The right-hand "1" is 20 wide and starts at 4761 - 20 = 4741. "Foot" is 80 wide and is
    // centred at (4761 - 80) / 2, cut to 2340.
    u.PrintHeaderText("Top\x1E" "1");
    u.PrintFooterText("\x1F" "Foot");
    GIndexItem item;
    item.text = "Table 1";
    item.flags = 3;
    u.AddIndexEntry(item);  // the job keeps no index: nothing happens
    u.FinishPage();
  });
  ASSERT_EQ(pages.size(), 1u);
  // Header band: 0..80 above the area; footer band below its bottom (6736).
  EXPECT_EQ(callsStarting(pages[0], "TextOut"),
            (Calls{"TextOut 0 0 \"Top\"", "TextOut 4741 0 \"1\"", "TextOut 2340 6736 \"Foot\""}));
}

TEST_F(PrintUnitTest, IndexTreesCollectCopiesAndPrintWithLeaders) {
  GPrintIndexTree* tree = nullptr;
  Harness job;
  // The job adds entries through this pointer and creates the tree on the first one, which is why
  // tree can start as null.
  job.m_ppIndex = &tree;
  GIndexItem item;
  item.text = "Table 1";
  item.flags = 3;
  item.page = 2;
  job.AddIndexEntry(item);
  // The tree keeps its own copy of each entry, so reusing item doesn't change "Table 1". Flags and
  // page 2 carry over to the second entry.
  item.text = "Table 2";
  item.children = new GPrintIndexTree;
  job.AddIndexEntry(item);
  GIndexItem child;
  child.text = "Part";
  child.flags = 2;
  child.page = 3;
  // The stored copy shares the children pointer, so a child added now still reaches the entry in
  // the tree. That tree owns the children, and item must not delete them.
  item.children->Add(child);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetSize(), 2);

  auto pages = print([&](TestUnit& u) {
    u.BeginPage();
    u.PrintIndex(tree, 0);
    u.FinishPage();
  });
  ASSERT_EQ(pages.size(), 1u);
  const Calls texts = callsStarting(pages[0], "TextOut");
  // Entries with flags 3 take three calls each: text, page number and dots. "Part" has flags 2 and
  // takes two, which makes 3 + 3 + 2 = 8.
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "TextOut 0 80 \"Table 1\"");
  EXPECT_EQ(texts[1], "TextOut 4741 80 \"2\"");
  // "Table 1" is seven characters of 20 units, so the dots begin at 140.
  EXPECT_EQ(texts[2].rfind("TextOut 140 80 \"....", 0), 0u) << texts[2];
  EXPECT_EQ(texts[3], "TextOut 0 120 \"Table 2\"");
  EXPECT_EQ(texts[6], "TextOut 100 160 \"Part\"");  // a level deeper, no leader
  EXPECT_EQ(texts[7], "TextOut 4741 160 \"3\"");
  delete tree;  // deletes the child tree too
}

}  // namespace

}  // namespace print_unit_test
