/*
 * Exercises the MFC-style list, array and map templates and their string, pointer and typed
 * variants. The tests build a container, change it through positions, indexes or keys, and compare
 * the result with literal expected values. Two helpers serve the list and array tests: one
 * flattens an int list so its whole order can be compared at once, the other turns a thrown
 * CInvalidArgException into a bool. Several tests run in stages on one container, so later
 * expectations depend on the edits made before them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "afx.h"

namespace collections_test {

namespace {

// Returns true only when f throws a CInvalidArgException pointer, which it frees with Delete.
// Another exception type passes through to the test framework, and a normal return gives false.
template <class F>
bool throwsInvalidArg(F f) {
  try {
    f();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// GetNext returns the element at pos and then moves pos on, to null after the last one, which ends
// the loop. An empty list starts with a null position and gives an empty vector.
std::vector<int> contents(const CList<int, int>& list) {
  std::vector<int> v;
  for (POSITION pos = list.GetHeadPosition(); pos;) v.push_back(list.GetNext(pos));
  return v;
}

TEST(MfcList, AddInsertAndIterateBothWays) {
  CList<int, int> list(50);
  list.AddTail(2);
  list.AddHead(1);
  POSITION three = list.AddTail(3);
  // The position three keeps naming the element 3 while neighbours are added: 1 2 3 becomes 1 2 25
  // 3, then 1 2 25 3 4, then 0 goes in front.
  list.InsertBefore(three, 25);
  list.InsertAfter(three, 4);
  list.InsertBefore(list.GetHeadPosition(), 0);
  EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 25, 3, 4}));
  EXPECT_EQ(list.GetCount(), 6);
  EXPECT_EQ(list.GetHead(), 0);
  EXPECT_EQ(list.GetTail(), 4);
  std::vector<int> back;
  for (POSITION pos = list.GetTailPosition(); pos;) back.push_back(list.GetPrev(pos));
  EXPECT_EQ(back, (std::vector<int>{4, 3, 25, 2, 1, 0}));
  // FindIndex counts from zero, so 3 is the element 25. Index 6 equals the count and gives null.
  EXPECT_EQ(list.GetAt(list.FindIndex(3)), 25);
  EXPECT_EQ(list.FindIndex(6), nullptr);
  list.SetAt(list.Find(25), 5);
  EXPECT_EQ(list.Find(25), nullptr);
  EXPECT_EQ(list.RemoveHead(), 0);
  EXPECT_EQ(list.RemoveTail(), 4);
  EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 5, 3}));
}

TEST(MfcList, RemovalWhileIterating) {
  CList<int, int> list;
  for (int i = 0; i < 10; ++i) list.AddTail(i);
  // Remove every even element at the position GetNext just left.
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    // GetNext moves pos forward before the removal, so the walk no longer holds the position that
    // RemoveAt makes invalid.
    POSITION current = pos;
    if (list.GetNext(pos) % 2 == 0) list.RemoveAt(current);
  }
  EXPECT_EQ(contents(list), (std::vector<int>{1, 3, 5, 7, 9}));
  // Removing head and tail keeps both ends linked.
  list.RemoveAt(list.GetHeadPosition());
  list.RemoveAt(list.GetTailPosition());
  EXPECT_EQ(contents(list), (std::vector<int>{3, 5, 7}));
  list.AddTail(8);
  EXPECT_EQ(list.GetTail(), 8);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(MfcList, FindStartsAfterAPosition) {
  CStringList names(10);
  names.AddTail("a");
  names.AddTail("b");
  names.AddTail("a");
  POSITION first = names.Find("a");
  // The search begins behind the given position; otherwise it would find the first "a" again.
  POSITION second = names.Find("a", first);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(names.Find("a", second), nullptr);
}

TEST(MfcList, EmptyListAndNullPositionThrow) {
  CList<int, int> list;
  EXPECT_TRUE(throwsInvalidArg([&] { list.GetHead(); }));
  EXPECT_TRUE(throwsInvalidArg([&] { list.RemoveTail(); }));
  EXPECT_TRUE(throwsInvalidArg([&] { list.GetAt(nullptr); }));
  EXPECT_TRUE(throwsInvalidArg([&] {
    POSITION pos = nullptr;
    list.GetNext(pos);
  }));
}

TEST(MfcArray, GrowInsertRemoveAndBounds) {
  CArray<int, int> a;
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(a.Add(3), 1);
  a.InsertAt(1, 2);
  // Index 3 equals the size, so this adds two copies of 9 at the end: 1 2 3 9 9.
  a.InsertAt(3, 9, 2);
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(a.GetUpperBound(), 4);
  a.RemoveAt(3, 2);
  // Three elements are left, so storing at index 5 grows the array to six. The gap at 3 and 4 must
  // read as zero, not as the removed 9s.
  a.SetAtGrow(5, 6);
  const int want[] = {1, 2, 3, 0, 0, 6};
  ASSERT_EQ(a.GetSize(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], want[i]) << i;
  a.SetSize(2);
  EXPECT_EQ(a.GetSize(), 2);
  CArray<int, int> b;
  b.Copy(a);
  // Append returns the index of the first element it added, here the old size 2, giving 1 2 1 2.
  EXPECT_EQ(b.Append(a), 2);
  EXPECT_EQ(b.GetSize(), 4);
  EXPECT_EQ(b[3], 2);
  // Adding an element of the array itself.
  b.Add(b[0]);
  EXPECT_EQ(b[4], 1);
  EXPECT_TRUE(throwsInvalidArg([&] { a.GetAt(2); }));
  EXPECT_TRUE(throwsInvalidArg([&] { a[-1]; }));
  EXPECT_TRUE(throwsInvalidArg([&] { a.SetAt(2, 0); }));
  // Removing two elements from index 1 would reach past the size of 2, so the whole range is
  // checked, not just its start.
  EXPECT_TRUE(throwsInvalidArg([&] { a.RemoveAt(1, 2); }));
  EXPECT_TRUE(throwsInvalidArg([&] { a.SetSize(-1); }));
}

TEST(MfcArray, TypedPointerArrayAndStringArray) {
  struct Column : CObject {
    int width = 0;
  };
  Column c1, c2;
  c1.width = 10;
  c2.width = 20;
  CTypedPtrArray<CObArray, Column*> columns;
  columns.Add(&c1);
  columns.Add(&c2);
  // The typed wrapper returns Column*, so width is reachable without a cast.
  EXPECT_EQ(columns[1]->width, 20);
  EXPECT_EQ(columns.GetAt(0), &c1);
  columns.SetAt(0, &c2);
  EXPECT_EQ(columns[0], &c2);
  CTypedPtrArray<CPtrArray, int*> ints;
  int x = 7;
  ints.Add(&x);
  EXPECT_EQ(*ints[0], 7);

  CStringArray strings;
  strings.Add("one");
  strings.Add(CString("two"));
  EXPECT_STREQ(strings[1], "two");
}

TEST(MfcMap, LookupSetRemoveAndIterate) {
  CMap<int, int, CString, const CString&> map;
  // Keys are the multiples of 16 from 0 to 1584. Key 32 comes from i = 2 and so holds "c".
  for (int i = 0; i < 100; ++i) map.SetAt(i * 16, CString('a' + i % 26, 1));
  EXPECT_EQ(map.GetCount(), 100);
  CString v;
  EXPECT_TRUE(map.Lookup(32, v));
  EXPECT_STREQ(v, "c");
  EXPECT_FALSE(map.Lookup(33, v));
  map[32] = "changed";
  EXPECT_TRUE(map.Lookup(32, v));
  EXPECT_STREQ(v, "changed");
  EXPECT_EQ(map.GetCount(), 100);
  // operator[] of a new key adds an empty value.
  EXPECT_TRUE(map[5].IsEmpty());
  EXPECT_EQ(map.GetCount(), 101);
  EXPECT_TRUE(map.RemoveKey(5));
  EXPECT_FALSE(map.RemoveKey(5));

  // Every key once; removing the key just returned keeps the walk valid.
  std::set<int> seen;
  POSITION pos = map.GetStartPosition();
  while (pos) {
    int key;
    CString value;
    map.GetNextAssoc(pos, key, value);
    EXPECT_TRUE(seen.insert(key).second);
    // Key i * 16 divides by 32 when i is even, so 50 of the 100 keys go. That is why 64 (i = 4) is
    // missing below and 48 (i = 3) remains.
    if (key % 32 == 0) map.RemoveKey(key);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(map.GetCount(), 50);
  EXPECT_FALSE(map.Lookup(64, v));
  EXPECT_TRUE(map.Lookup(48, v));
  map.RemoveAll();
  EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(MfcMap, StringAndPointerMaps) {
  CMapStringToPtr byName;
  int a = 1, b = 2;
  byName.SetAt("alpha", &a);
  byName["beta"] = &b;
  void* p = nullptr;
  EXPECT_TRUE(byName.Lookup("alpha", p));
  EXPECT_EQ(p, &a);
  EXPECT_FALSE(byName.Lookup("ALPHA", p));  // names compare exactly
  CMapPtrToPtr ptrs;
  ptrs.SetAt(&a, &b);
  EXPECT_TRUE(ptrs.Lookup(&a, p));
  EXPECT_EQ(p, &b);
  CMapWordToPtr words;
  // The table size is set while the map is still empty, before the first SetAt.
  words.InitHashTable(31);
  EXPECT_EQ(words.GetHashTableSize(), 31u);
  words.SetAt(7, &a);
  EXPECT_TRUE(words.Lookup(7, p));
  EXPECT_EQ(p, &a);
  CMapStringToString texts;
  texts.SetAt("k", "v");
  CString s;
  EXPECT_TRUE(texts.Lookup("k", s));
  EXPECT_STREQ(s, "v");
}

TEST(MfcList, TypedPointerList) {
  struct Job : CObject {
    explicit Job(int i) : id(i) {}
    int id;
  };
  Job j1(1), j2(2);
  CTypedPtrList<CObList, Job*> jobs;
  jobs.AddTail(&j1);
  jobs.AddHead(&j2);
  EXPECT_EQ(jobs.GetHead()->id, 2);
  POSITION pos = jobs.GetHeadPosition();
  // This call only steps past j2, which AddHead put first; the next one returns j1.
  jobs.GetNext(pos);
  EXPECT_EQ(jobs.GetNext(pos)->id, 1);
  EXPECT_EQ(jobs.Find(&j1), jobs.GetTailPosition());
  EXPECT_EQ(jobs.RemoveTail(), &j1);
}

}  // namespace

}  // namespace collections_test
