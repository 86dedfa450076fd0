/*
 * Tests the saved text-in queries and the criteria list at file level, without opening a dialog. A
 * QueryBook is filled through Save, Delete and Rename or loaded from hand-made bytes, then checked
 * through its names, its raw records and the file that Write leaves. The criteria file holds only
 * names, and ReadCriteria takes a book so that it can drop those the book does not have. Damaged
 * input gets tables of cases, each giving the bytes and what must survive of them.
 */
#include <gtest/gtest.h>

#include <afx.h>
#include <afxfile.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/TextInQueryEditDlg.h"
#include "query/TextInQueryFiles.h"
#include "query/tests/query_file_bytes.h"
#include "test_home.h"

namespace textin_files_test {

namespace {

using query_test::Bytes;
using query_test::Place;
using query_test::ReadAll;
using query_test::WriteAll;
using textin::QueryBook;
// Size of one place. Place p starts at byte kRec * p, both in the file and in the book's memory.
constexpr size_t kRec = sizeof(TextInQueryRecord);

// Makes a record with only the first text and its comparison set. The name under which it is
// stored is given to Save separately.
TextInQueryRecord Query(const char* text, int op = 0) {
  TextInConditions c;
  c.text[0] = text;
  c.compareOp[0] = op;
  TextInQueryRecord r;
  textin::BuildRecord(c, 1, "", r);
  return r;
}


// Each test in the drive of a fresh machine, the query files beside it.
class QueryFiles : public ::testing::Test {
 protected:
  // Makes the drive root the current directory before the test body reads or writes a query file.
  void SetUp() override { ASSERT_TRUE(SetCurrentDirectoryA("C:\\")); }
  vistrel::test::TempHome home;
};

TEST_F(QueryFiles, SavesSortedPlacesByteExact) {
  QueryBook book;
  // False only says there was no file. The book can be used straight away, as the saves below do.
  EXPECT_FALSE(book.Load());  // no file yet: an empty book
  EXPECT_EQ(book.Save(Query("VOID"), "b"), QueryBook::SaveResult::Saved);
  EXPECT_EQ(book.Save(Query("SALE"), "a"), QueryBook::SaveResult::Saved);
  EXPECT_EQ(book.Save(Query("x"), "B"), QueryBook::SaveResult::Saved);
  ASSERT_TRUE(book.Write());
  Bytes expected(textin::kQueryFileBytes, 0);
  Place(expected, 0, "B", "x");  // capitals sort first
  Place(expected, 1, "a", "SALE");
  Place(expected, 2, "b", "VOID");
  EXPECT_EQ(ReadAll(textin::kQueryFileName), expected);
  // A second book reads the file back, so the check does not lean on what the first one holds in
  // memory. Place 1 is "a", and its text SALE has moved there with it.
  QueryBook again;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Names(), (std::vector<CString>{"B", "a", "b"}));
  EXPECT_EQ(std::string(again.Place(1).text[0]), "SALE");
}

TEST_F(QueryFiles, SaveRefusals) {
  QueryBook book;
  EXPECT_EQ(book.Save(Query("t"), ""), QueryBook::SaveResult::EmptyName);
  for (int i = 0; i < textin::kMaxNamedPlaces; ++i) {
    char name[8];
    // Two digits keep the names in numeric order when sorted, so place 5 below is q05.
    std::snprintf(name, sizeof name, "q%02d", i);
    ASSERT_EQ(book.Save(Query("t"), name), QueryBook::SaveResult::Saved) << i;
  }
  EXPECT_EQ(book.Save(Query("t"), "zz"), QueryBook::SaveResult::Full);
  EXPECT_EQ(book.Count(), 99);
  // Frees one place, so that the next refusal comes from the name that is taken and not from a
  // full book.
  EXPECT_TRUE(book.Delete(5));
  EXPECT_EQ(book.Save(Query("t"), "q01"), QueryBook::SaveResult::NameExists);
  EXPECT_EQ(book.Save(Query("t"), "Q01"), QueryBook::SaveResult::Saved);  // case counts
}

TEST_F(QueryFiles, DeleteAndRename) {
  QueryBook book;
  book.Save(Query("1"), "a");
  book.Save(Query("2"), "b");
  book.Save(Query("3"), "c");
  ASSERT_TRUE(book.Delete(0));
  EXPECT_EQ(book.Names(), (std::vector<CString>{"b", "c"}));
  const Bytes zero(kRec, 0);
  // After the delete, b and c occupy places 0 and 1. Place 2, where c used to be, must be all
  // zero, with no second copy left behind.
  EXPECT_EQ(std::memcmp(book.Bytes() + 2 * kRec, zero.data(), kRec), 0);
  // Two names remain, so index 2 is one past the last and is refused.
  EXPECT_FALSE(book.Delete(2));
  ASSERT_TRUE(book.Rename(0, "z"));
  EXPECT_EQ(book.Names(), (std::vector<CString>{"z", "c"}));  // not re-sorted
  EXPECT_FALSE(book.Rename(1, ""));
  // Saving sorts the whole list and not just the new entry: z, c with d added becomes c, d, z.
  book.Save(Query("4"), "d");
  EXPECT_EQ(book.Names(), (std::vector<CString>{"c", "d", "z"}));
  // The rename dialog starts from the old name and refuses an empty one.
  CTextInQueryEditDlg dialog;
  textin::PrepareRename(dialog, "c");
  EXPECT_EQ(std::string(dialog.m_strText), "c");
  EXPECT_TRUE(dialog.m_strTitle.IsEmpty());
  // Typing a new name stops at 50, well under the 255 bytes that a stored name can hold.
  EXPECT_EQ(dialog.m_nMaxLength, 50);
  EXPECT_FALSE(dialog.m_bAllowEmpty);
}

TEST_F(QueryFiles, LongNamesAreCutBetweenCharacters) {
  std::string longName;
  // One character of three bytes in UTF-8. 255 is 85 times 3, so the cut at 255 bytes falls
  // exactly between two characters.
  for (int i = 0; i < 100; ++i) longName += "\xEA\xB8\x80";  // 300 bytes
  QueryBook book;
  ASSERT_EQ(book.Save(Query("t"), longName.c_str()), QueryBook::SaveResult::Saved);
  EXPECT_EQ(std::string(book.Name(0)), longName.substr(0, 255));
  // The same long name is recognised again although only its first 255 bytes were stored.
  EXPECT_EQ(book.Save(Query("t"), longName.c_str()), QueryBook::SaveResult::NameExists);
}

TEST_F(QueryFiles, DamagedQueryFilesReadSafely) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<CString> names;
  };
  Bytes gapped(textin::kQueryFileBytes, 0);
  Place(gapped, 0, "a", "1");
  Place(gapped, 3, "c", "3");
  // Place 2 has no name, only a stray byte further in. Loading must not count it as a query, and
  // must clear it when it closes the gap between a and c.
  gapped[kRec * 2 + 300] = 0x55;  // a free place with stray bytes
  // One whole record and 100 bytes of the next: the complete one is kept.
  Bytes shortFile(kRec + 100, 0);
  Place(shortFile, 0, "only", "1");
  Bytes longFile(textin::kQueryFileBytes + 50, 0x77);
  std::memset(longFile.data(), 0, textin::kQueryFileBytes);
  Place(longFile, 0, "first", "1");
  Bytes noNul(textin::kQueryFileBytes, 0);
  // With no terminator anywhere in the record, reading must stop at the field limit. The name
  // comes out as 255 characters and does not run on into the texts.
  std::memset(noNul.data(), 'n', kRec);  // name and every text without a NUL
  std::vector<Case> cases = {
      {"gapped", gapped, {"a", "c"}},
      {"short", shortFile, {"only"}},
      {"long", longFile, {"first"}},
      {"missing NUL", noNul, {CString(std::string(255, 'n').c_str())}},
      {"empty", Bytes(), {}},
  };
  for (const Case& c : cases) {
    WriteAll(textin::kQueryFileName, c.file);
    QueryBook book;
    // Load succeeds for every file that exists, even an empty one; only a missing file gives
    // false.
    ASSERT_TRUE(book.Load()) << c.what;
    EXPECT_EQ(book.Names(), c.names) << c.what;
    // Free places are all zero after the load.
    for (int p = book.Count(); p < textin::kPlaces; ++p)
      for (size_t i = 0; i < kRec; ++i) ASSERT_EQ(book.Bytes()[kRec * p + i], 0) << c.what << p;
    TextInConditions cond;
    // Also runs for the empty file, where place 0 is a free, zeroed record.
    textin::LoadConditions(book.Place(0), cond);
    EXPECT_LE(cond.text[0].GetLength(), 255) << c.what;
  }
  // A save over a longer file rewrites its first 290000 bytes only.
  WriteAll(textin::kQueryFileName, longFile);
  QueryBook book;
  book.Load();
  book.Save(Query("t"), "second");
  ASSERT_TRUE(book.Write());
  const Bytes after = ReadAll(textin::kQueryFileName);
  // The file keeps its length, and the last of the 50 extra bytes is still 0x77.
  ASSERT_EQ(after.size(), longFile.size());
  EXPECT_EQ(after.back(), 0x77);
  // A record starts with its name, and "second" sorts after "first", so it is found at the start
  // of place 1.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + kRec)), "second");
}

TEST_F(QueryFiles, CriteriaFileByteExact) {
  QueryBook book;
  const std::string n255(255, 'k');
  book.Save(Query("1"), "a");
  book.Save(Query("2"), n255.c_str());
  std::vector<CString> names;
  ASSERT_TRUE(textin::AddCriterion(names, "a"));
  ASSERT_TRUE(textin::AddCriterion(names, n255.c_str()));
  // The same name may be listed twice, and both entries are written and read back.
  ASSERT_TRUE(textin::AddCriterion(names, "a"));
  ASSERT_TRUE(textin::WriteCriteria(names));
  // Count 3 in four bytes, low byte first. A short name has a one-byte length; the 255-character
  // name has 0xFF and then its length in two bytes, 0xFF 0x00.
  Bytes expected = {3, 0, 0, 0, 1, 'a', 0xFF, 0xFF, 0x00};
  expected.insert(expected.end(), n255.begin(), n255.end());
  expected.insert(expected.end(), {1, 'a'});
  EXPECT_EQ(ReadAll(textin::kCriteriaFileName), expected);
  textin::CriteriaRead read = textin::ReadCriteria(book);
  EXPECT_TRUE(read.found);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.names, names);
  // A name gone from the query file is dropped; an empty list is 4 bytes.
  book.Delete(0);
  // "a" sorted first, so deleting place 0 removed it from the book, and both of its entries
  // disappear from the list.
  EXPECT_EQ(textin::ReadCriteria(book).names, (std::vector<CString>{n255.c_str()}));
  ASSERT_TRUE(textin::WriteCriteria({}));
  EXPECT_EQ(ReadAll(textin::kCriteriaFileName), (Bytes{0, 0, 0, 0}));
  // Missing file: nothing, not damaged.
  textin::CriteriaRead none = textin::ReadCriteria(book, "absent.dat");
  EXPECT_FALSE(none.found);
  EXPECT_TRUE(none.names.empty());
}

TEST_F(QueryFiles, DamagedCriteriaKeepNamesReadBefore) {
  QueryBook book;
  book.Save(Query("1"), "a");
  book.Save(Query("2"), "b");
  Bytes many = {0x65, 0, 0, 0};  // 101 names
  // Alternates a and b, names the book knows, so none is dropped as unknown and only the limit of
  // 100 can shorten the list.
  for (int i = 0; i < 101; ++i) many.insert(many.end(), {1, static_cast<BYTE>(i % 2 ? 'b' : 'a')});
  struct Case {
    const char* what;
    Bytes file;
    std::vector<CString> names;
    // True when the list could not be read as its count promised. The huge prefix steps up from
    // one byte to two to four and claims 0x7FFFFFFF characters; the wide name carries the marker
    // 0xFFFE, then length 1 and a two-byte 'b', and is a valid form.
    bool damaged;
  } cases[] = {
      {"cut inside a name", {3, 0, 0, 0, 1, 'a', 1, 'b', 5, 'a'}, {"a", "b"}, true},
      {"cut inside the count", {3, 0}, {}, true},
      {"count larger than the names", {2, 0, 0, 0, 1, 'b'}, {"b"}, true},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 'a'}, {}, true},
      {"huge length prefix", {2, 0, 0, 0, 1, 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {"a"}, true},
      {"wide name", {1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 1, 'b', 0}, {"b"}, false},
      {"more than 100 names", many, {}, true},
  };
  for (const Case& c : cases) {
    WriteAll(textin::kCriteriaFileName, c.file);
    textin::CriteriaRead read = textin::ReadCriteria(book);
    EXPECT_EQ(read.damaged, c.damaged) << c.what;
    if (std::string(c.what) == "more than 100 names") {
      // The first 100 names are kept and the 101st is left out, with the file reported as damaged.
      EXPECT_EQ(read.names.size(), 100u);
    } else {
      EXPECT_EQ(read.names, c.names) << c.what;
    }
  }
  std::vector<CString> full(100, "a");
  // At 100 names the add is refused and the list stays as it was.
  EXPECT_FALSE(textin::AddCriterion(full, "b"));
  EXPECT_EQ(full.size(), 100u);
}

}  // namespace

}  // namespace textin_files_test
