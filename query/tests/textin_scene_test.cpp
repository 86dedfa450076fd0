// The text-in conditions over the receipts of a scene recording, byte for
// byte as mkrecording writes them (English and Korean ones in turn): each
// query of the table matches exactly the receipts its conditions name, read
// from the receipts' own lines and totals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "query/TextInQuery.h"
#include "query/tests/textin_rows.h"
#include "tools/mkrecording/content.h"

namespace textin_scene_test {

namespace {

// osd points into block, so the two belong together: a copied receipt would have an osd that still
// refers to the bytes of the one it was copied from.
struct SceneReceipt {
  int number = 0;
  std::int64_t totalCents = 0;
  std::vector<std::string> lines;
  std::vector<std::uint8_t> block;
  searchcore::OSDData osd;
};

// Receipts 1 to 12 as a scene recording makes them: camera by camera in
// turn, every even one in Korean.
std::vector<SceneReceipt> SceneReceipts() {
  // Sized once, so no receipt moves while the loops fill it.
  std::vector<SceneReceipt> out(12);
  for (int n = 1; n <= 12; ++n) {
    SceneReceipt& r = out[n - 1];
    r.number = n;
    int lines = 0;
    // Receipts 1 to 4 go to cameras 0 to 3 and then the turn starts again. As even numbers are
    // Korean, cameras 1 and 3 have Korean receipts and cameras 0 and 2 English ones.
    r.block = mkrec::Receipt((n - 1) % 4, 1796634000 + 10 * n, n, &lines, &r.totalCents, n % 2 == 0, &r.lines);
  }
  // The pointers are set once all blocks are filled. Returning the vector moves or elides it, so
  // the block buffers stay where they are.
  for (auto& r : out) {
    r.osd.textIn.bytes = r.block.data();
    r.osd.textIn.size = static_cast<DWORD>(r.block.size());
  }
  return out;
}

// This is a function pointer, and default arguments do not pass through one, which is why each
// table row spells out all three arguments.
constexpr auto Conditions = TextInRows;

bool HasLine(const SceneReceipt& r, const std::function<bool(const std::string&)>& holds) {
  for (const auto& l : r.lines)
    if (holds(l)) return true;
  return false;
}
// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool Starts(const std::string& line, const std::string& text) { return line.rfind(text, 0) == 0; }
// The amount written at byte `at` of a line.
double AmountAt(const std::string& line, std::size_t at) {
  // A line too short to hold an amount gives -1, which meets none of the comparisons made below.
  return line.size() > at ? std::atof(line.c_str() + at) : -1;
}

using textin::kLinkAnd;
using textin::kLinkOr;
using textin::kOpEqual;
using textin::kOpGreater;
using textin::kOpGreaterEqual;
using textin::kOpLess;
using textin::kOpLessEqual;
using textin::kOpText;

TEST(TextInScene, EachQueryMatchesExactlyTheReceiptsItNames) {
  std::vector<SceneReceipt> receipts = SceneReceipts();
  const SceneReceipt& third = receipts[2];
  const std::string thirdTotal = third.lines.back().substr(7);  // "TOTAL  " then the amount
  // The matcher reads the total as printed while the expected sets use cents. This makes sure both
  // describe the same amount before any comparison rests on it.
  ASSERT_EQ(std::atof(thirdTotal.c_str()) * 100, static_cast<double>(third.totalCents));
  const double v = static_cast<double>(third.totalCents);
  // "ITEM 1  " and "상품 1  " before the first item's amount.
  constexpr int kItemAmount = 8, kKoreanItemAmount = 10;

  // The wanted rule works from the receipt's lines and cents without calling the matcher, so the
  // two results are reached independently.
  struct Query {
    const char* what;
    TextInConditions conditions;
    std::function<bool(const SceneReceipt&)> wanted;
  };
  // Offsets count bytes, not characters. "ITEM 1  " is 8 bytes, while each of the two Korean
  // syllables takes 3, so that label is 6 + 1 + 1 + 2 = 10. In the "$0,007.00" row the sign, comma
  // and leading zeros drop out, leaving 7.00, the 700 cents of its rule.
  const Query queries[] = {
      {"a keyword", Conditions({{"TOTAL", kOpText, "", 0}}, 0, {}), [](auto&) { return true; }},
      {"lower case without match case", Conditions({{"receipt", kOpText, "", 0}}, 0, {}),
       [](auto& r) { return Starts(r.lines[0], "RECEIPT"); }},
      {"lower case with match case", Conditions({{"receipt", kOpText, "", 0}}, 1, {}), [](auto&) { return false; }},
      {"upper case with match case", Conditions({{"RECEIPT", kOpText, "", 0}}, 1, {}),
       [](auto& r) { return Starts(r.lines[0], "RECEIPT"); }},
      {"Korean", Conditions({{"영수증", kOpText, "", 0}}, 0, {}), [](auto& r) { return Starts(r.lines[0], "영수증"); }},
      {"Korean with match case", Conditions({{"영수증 0004", kOpText, "", 0}}, 1, {}),
       [](auto& r) { return r.number == 4; }},
      {"OR", Conditions({{"RECEIPT 0003", kOpText, "", 0}, {"영수증 0004", kOpText, "", kLinkOr}}, 0, {}),
       [](auto& r) { return r.number == 3 || r.number == 4; }},
      {"AND", Conditions({{"RECEIPT", kOpText, "", 0}, {"ITEM 4", kOpText, "", kLinkAnd}}, 0, {}),
       [](auto& r) { return Starts(r.lines[0], "RECEIPT") && HasLine(r, [](auto& l) { return Starts(l, "ITEM 4"); }); }},
      {"AND that never holds", Conditions({{"TOTAL", kOpText, "", 0}, {"NO SUCH LINE", kOpText, "", kLinkAnd}}, 0, {}),
       [](auto&) { return false; }},
      {"total <", Conditions({{"TOTAL", kOpLess, thirdTotal.c_str(), 0}}, 0, {}),
       [v](auto& r) { return r.totalCents < v; }},
      {"total <=", Conditions({{"TOTAL", kOpLessEqual, thirdTotal.c_str(), 0}}, 0, {}),
       [v](auto& r) { return r.totalCents <= v; }},
      {"total ==", Conditions({{"TOTAL", kOpEqual, thirdTotal.c_str(), 0}}, 0, {}),
       [v](auto& r) { return r.totalCents == v; }},
      {"total >=", Conditions({{"TOTAL", kOpGreaterEqual, thirdTotal.c_str(), 0}}, 0, {}),
       [v](auto& r) { return r.totalCents >= v; }},
      {"total >", Conditions({{"TOTAL", kOpGreater, thirdTotal.c_str(), 0}}, 0, {}),
       [v](auto& r) { return r.totalCents > v; }},
      {"total > with $ and ,", Conditions({{"TOTAL", kOpGreater, "$0,007.00", 0}}, 0, {}),
       [](auto& r) { return r.totalCents > 700; }},
      // ']' takes the number from the next line, '^' from the first offset.
      {"] and ^: the first item after the heading",
       Conditions({{"RECEIPT", kOpEqual, "]^1.25", 0}}, 0, {{1, kItemAmount}}),
       [](auto& r) { return Starts(r.lines[0], "RECEIPT") && AmountAt(r.lines[1], kItemAmount) == 1.25; }},
      {"^^: the second offset, past a Korean label",
       Conditions({{"상품 1", kOpEqual, "^^1.50", 0}}, 0, {{1, kItemAmount}, {2, kKoreanItemAmount}}),
       [](auto& r) { return Starts(r.lines[1], "상품 1") && AmountAt(r.lines[1], kKoreanItemAmount) == 1.50; }},
      {"^ on any item line", Conditions({{"ITEM", kOpGreaterEqual, "^2.5", 0}}, 0, {{1, kItemAmount}}),
       [](auto& r) {
         // One item line at or above 2.5 is enough, whichever it is: the matcher has to go on
         // after an item line whose amount fails.
         return HasLine(r, [](auto& l) { return Starts(l, "ITEM") && AmountAt(l, kItemAmount) >= 2.5; });
       }},
      {"the amount without its offset reads the item number",
       Conditions({{"ITEM 3", kOpEqual, "3", 0}}, 0, {}),
       [](auto& r) { return HasLine(r, [](auto& l) { return Starts(l, "ITEM 3"); }); }},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.what);
    // The table is const and matching writes into the conditions, so each query works on its own
    // copy.
    TextInConditions c = q.conditions;
    // Collecting the numbers, rather than comparing receipt by receipt, makes a failure show both
    // full sets.
    std::vector<int> got, wanted;
    for (const SceneReceipt& r : receipts) {
      if (textin::MatchTransaction(c, r.osd)) got.push_back(r.number);
      if (q.wanted(r)) wanted.push_back(r.number);
    }
    EXPECT_EQ(got, wanted);
    // Only the queries made to fail match nothing; no query matches all
    // but the plain keyword.
    const std::string what = q.what;
    // Without these two checks a change in the recording's content could leave a query with
    // nothing to find, or everything, and it would still pass. They compare the label text, so
    // renaming one of these three table entries means changing it here too.
    EXPECT_EQ(wanted.empty(), what == "lower case with match case" || what == "AND that never holds");
    EXPECT_EQ(wanted.size() == receipts.size(), what == "a keyword");
  }
}

}  // namespace

}  // namespace textin_scene_test
