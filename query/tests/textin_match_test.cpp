/*
 * Runs the text-in matcher over small hand-made blocks and pins its results. Conditions come from
 * a row table, receipt lines are packed by a block fixture, and the block's osd goes to
 * MatchTransaction or ExtractTotal. Matching writes working copies into the conditions it is
 * given, so the table test hands it a fresh copy each time. The last tests leave matching aside
 * and check how fields and whole conditions pass into the fixed-size saved record and back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "query/TextInQuery.h"
#include "searchcore/Transaction.h"
#include "query/tests/textin_block.h"
#include "query/tests/textin_rows.h"

namespace textin_match_test {

namespace {

using searchcore::OSDData;

using Block = TextInBlockFixture;

using Row = TextInRow;

// Takes no column offsets, so a test that uses '^' sets column[] on the result by hand.
TextInConditions Conditions(std::initializer_list<Row> rows, int matchCase = 0) { return TextInRows(rows, matchCase); }

struct MatchCase {
  const char* what;
  TextInConditions conditions;
  std::vector<std::string> lines;
  bool match;
};

TEST(TextInMatch, ConditionTable) {
  TextInConditions col;
  // Two carets pick column[2]. With 10 there, "0123456789 60" is read from byte 10, giving 60, and
  // 60 >= 50 holds. The ten-byte line "ABCDEFGHIJ" ends exactly at that offset, so no number is
  // left to compare.
  col = Conditions({{"", 4, "^^50", 0}});
  col.column[2] = 10;
  TextInConditions colShort = col;
  // One caret picks column[1]. In "AB 5" the 5 would satisfy >= 1 if it were reached, so the
  // expected false shows that an offset of -3 or 0x7FFFFFFF fails the condition instead of being
  // clamped into the line.
  TextInConditions colNegative = Conditions({{"", 4, "^1", 0}});
  colNegative.column[1] = -3;
  TextInConditions colHuge = colNegative;
  colHuge.column[1] = 0x7FFFFFFF;
  const std::vector<MatchCase> cases = {
      {"empty query, a long line", Conditions({}), {"x", "ab"}, true},
      {"empty query, only short lines", Conditions({}), {"x", "", "y"}, false},
      {"text and value both given with operator 0", Conditions({{"SALE", 0, "VOID", 0}}), {"SALE VOID"}, false},
      {"value alone is searched", Conditions({{"", 0, "void", 0}}), {"SALE", "VOID ITEM"}, true},
      {"greater: amount after blanks, currency cut", Conditions({{"TOTAL", 5, "100", 0}}), {"TOTAL     250.50 USD"}, true},
      {"greater fails below", Conditions({{"TOTAL", 5, "100", 0}}), {"TOTAL 99.99"}, false},
      {"thousands separator and dollar", Conditions({{"TOTAL", 3, "1,250", 0}}), {"TOTAL $1,250"}, true},
      {"each operator: less", Conditions({{"A", 1, "5", 0}}), {"A 4"}, true},
      {"each operator: less-equal at equality", Conditions({{"A", 2, "5", 0}}), {"A 5"}, true},
      {"each operator: greater-equal below", Conditions({{"A", 4, "5", 0}}), {"A 4.9"}, false},
      {"unknown operator fails", Conditions({{"A", 9, "5", 0}}), {"A 5"}, false},
      {"two brackets test two lines below", Conditions({{"CASH", 4, "]]100", 0}}), {"CASH", "x1", "AMT 150"}, true},
      {"two brackets, number on the text's line only", Conditions({{"CASH", 4, "]]100", 0}}), {"CASH 150", "x1", "AMT 5"}, false},
      {"two brackets, too few lines follow", Conditions({{"CASH", 4, "]]100", 0}}), {"xx", "CASH", "AMT 150"}, false},
      {"carets select an offset", col, {"0123456789 60"}, true},
      {"carets, line of ten bytes", colShort, {"ABCDEFGHIJ"}, false},
      {"negative offset from a damaged file", colNegative, {"AB 5"}, false},
      {"offset past any line", colHuge, {"AB 5"}, false},
      {"zero amount is a number", Conditions({{"X", 3, "0", 0}}), {"X 0.00"}, true},
      {"point alone is no number", Conditions({{"X", 3, "0", 0}}), {"X .0"}, false},
      {"lone minus is no number", Conditions({{"X", 3, "0", 0}}), {"X -"}, false},
      {"minus is kept", Conditions({{"X", 3, "-5", 0}}), {"X -5"}, true},
      {"hexadecimal is not read", Conditions({{"X", 5, "1", 0}}), {"X 0x1F"}, false},
      {"inf is not a number", Conditions({{"", 5, "1", 0}}), {"inf"}, false},
      {"case folded", Conditions({{"total", 0, "", 0}}), {"Total 5"}, true},
      {"case kept", Conditions({{"total", 0, "", 0}}, 1), {"Total 5"}, false},
      {"OR row alone makes the match", Conditions({{"NEVER", 0, "", 0}, {"VOID", 0, "", 2}}), {"A VOID"}, true},
      {"AND row never holding", Conditions({{"SALE", 0, "", 0}, {"VOID", 0, "", 1}}), {"SALE"}, false},
      {"row 0 and AND row on two lines", Conditions({{"SALE", 0, "", 0}, {"VOID", 0, "", 1}}), {"SALE", "VOID"}, true},
      {"ignored link", Conditions({{"SALE", 0, "", 0}, {"VOID", 0, "", 7}}), {"SALE"}, true},
      {"Korean text", Conditions({{"\xED\x95\x9C\xEA\xB8\x80", 0, "", 0}}), {"\xEA\xB8\x80 \xED\x95\x9C\xEA\xB8\x80 1"}, true},
      {"nine carets fail", Conditions({{"A", 4, "^^^^^^^^^1", 0}}), {"A 5"}, false},
  };
  // Copied by value because the table is const while the matcher fills workText in the conditions
  // it receives.
  for (MatchCase mc : cases) {
    Block b(mc.lines);
    EXPECT_EQ(textin::MatchTransaction(mc.conditions, b.osd), mc.match) << mc.what;
  }
}

// With match case off the search runs on an upper-cased copy, "sale" becoming "SALE" in workText,
// while text keeps what the user entered.
TEST(TextInMatch, WorkingCopiesFollowTheCase) {
  TextInConditions c = Conditions({{"sale", 3, "5", 0}});
  Block b({"SALE 5"});
  EXPECT_TRUE(textin::MatchTransaction(c, b.osd));
  EXPECT_EQ(std::string(c.workText[0]), "SALE");
  EXPECT_EQ(std::string(c.text[0]), "sale");
}

TEST(TextInMatch, OverrunBlockReadsOnlyWholeEvents) {
  // The second event's text runs past the block: only the first is read.
  TextInConditions hit = Conditions({{"FIRST", 0, "", 0}});
  TextInConditions miss = Conditions({{"SECOND", 0, "", 0}});
  Block b({"FIRST", "SECOND"}, 3);
  EXPECT_TRUE(textin::MatchTransaction(hit, b.osd));
  EXPECT_FALSE(textin::MatchTransaction(miss, b.osd));
  // The same condition that just matched must fail on data that carries no text block.
  OSDData none;
  EXPECT_FALSE(textin::MatchTransaction(hit, none));
}

TEST(TextInMatch, NumericLineOffset) {
  const int32_t column[9] = {};
  int d = 0;
  // The first argument goes in and comes out. Passed as 0, the two brackets make this line fail
  // and set it to 2, the number of lines to go down. Passed back as 2, the same line is tested, 5
  // equals 5, and the value stays 2.
  EXPECT_FALSE(textin::CheckNumericCondition(d, column, "A 5", "]]5", 3));
  EXPECT_EQ(d, 2);
  EXPECT_TRUE(textin::CheckNumericCondition(d, column, "A 5", "]]5", 3));
  EXPECT_EQ(d, 2);
}

TEST(TextInAmount, ExtractTotal) {
  TextInConditions c;
  // Starts at a value no result here has, so each check proves that the call wrote it. A failed
  // call sets 0 and does not leave the previous amount standing.
  float amount = -1;
  Block two({"TOTAL", "$ 12.50"});
  // "total" finds "TOTAL" with match case off, and the bracket moves the reading to the next line,
  // where "$ 12.50" gives 12.5.
  EXPECT_TRUE(textin::ExtractTotal(two.osd, c, "total", "]", amount));
  EXPECT_FLOAT_EQ(amount, 12.5f);
  EXPECT_FALSE(textin::ExtractTotal(two.osd, c, "   ", "]", amount));
  EXPECT_EQ(amount, 0.0f);
  Block one({"Total: 7.25"});
  EXPECT_TRUE(textin::ExtractTotal(one.osd, c, "total", "", amount));
  EXPECT_FLOAT_EQ(amount, 7.25f);
  c.matchCase = 1;
  EXPECT_FALSE(textin::ExtractTotal(one.osd, c, "total", "", amount));
  EXPECT_EQ(amount, 0.0f);
}

TEST(TextInRecord, FieldsCutBetweenCharacters) {
  // 85 three-byte characters (255 bytes) and one more: the last is dropped whole.
  std::string korean;
  for (int i = 0; i < 86; ++i) korean += "\xED\x95\x9C";
  char field[256];
  // Filled with non-zero bytes so that a length of 255 proves SetFieldText wrote the NUL itself.
  std::memset(field, 'z', sizeof field);
  textin::SetFieldText(field, korean.c_str());
  EXPECT_EQ(std::strlen(field), 255u);
  EXPECT_EQ(std::string(field), korean.substr(0, 255));
  // A field missing its NUL reads at most 255 bytes, whole characters only.
  std::memset(field, 0, sizeof field);
  // Copies 85 whole characters plus the first byte of the 86th, which sits at index 255 with no
  // NUL after it.
  std::memcpy(field, korean.data(), 256);
  EXPECT_EQ(std::string(textin::FieldText(field)), korean.substr(0, 255));
  std::memset(field, 'a', sizeof field);
  EXPECT_EQ(std::string(textin::FieldText(field)), std::string(255, 'a'));
}

TEST(TextInRecord, RoundTrip) {
  TextInConditions c = Conditions({{"SALE", 4, "]^10", 0}, {"VOID", 0, "", 2}}, 1);
  c.allCameras = 1;
  c.column[1] = 7;
  TextInQueryRecord r;
  textin::BuildRecord(c, 3, "night", r);
  EXPECT_EQ(std::string(r.name), "night");
  EXPECT_EQ(r.period, 3);
  TextInConditions back;
  textin::LoadConditions(r, back);
  EXPECT_EQ(std::string(back.text[0]), "SALE");
  EXPECT_EQ(std::string(back.value[0]), "]^10");
  EXPECT_EQ(back.compareOp[0], 4);
  EXPECT_EQ(back.link[0], 2);
  EXPECT_EQ(back.column[1], 7);
  EXPECT_EQ(back.matchCase, 1);
  EXPECT_EQ(back.allCameras, 1);
  // A round trip alone would still pass if both directions moved together, so fixed byte offsets
  // pin the saved layout. Byte 2848 is the low byte of link[0], the operator that joins row 1 to
  // row 0, here 2.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
  EXPECT_EQ(bytes[256], 3);  // period, little-endian at 256
  EXPECT_EQ(bytes[268], 'S');
  EXPECT_EQ(bytes[2848], 2);
}

}  // namespace

}  // namespace textin_match_test
