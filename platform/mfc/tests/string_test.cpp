/*
 * Checks CString from formatting and resource strings to searching, editing, comparing, buffer
 * access and conversion from UTF-16. Text is held in char units as UTF-8, so lengths and
 * precisions count bytes. Most tests build a string, call one operation and compare both the
 * returned value and the text left behind. The string loader is shared by the process, so the test
 * that installs one puts the previous one back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "afx.h"

namespace string_test {

namespace {

// The text in got is produced while the table is being built, so every Format call has run before
// the first comparison.
struct FormatCase {
  const char* name;
  CString got;
  const char* want;
};

// The conversion sets the width and the argument is cut to it: %d and %ld take 32 bits, %I64d and
// %lld take 64, %hd takes 16. So -5000000000 under %d becomes -5000000000 + 4294967296 =
// -705032704, and 70000 under %hd becomes 70000 - 65536 = 4464.
TEST(MfcStringFormat, ConversionsKeepTheOriginalWidths) {
  const LONG minusOne = -1;
  const DWORD big = 0xFFFFFFFFu;
  const LONGLONG huge = -5000000000LL;
  const ULONGLONG uhuge = 0xFEDCBA9876543210ULL;
  const long hostLong = 0x1234567890LL;  // 64-bit here: "%ld" takes its low 32 bits
  CString name("cam");
  // Passes each argument on with the type written in the row, including a CString object given
  // straight to %s.
  auto f = [](const char* fmt, auto... args) {
    CString s;
    s.Format(fmt, args...);
    return s;
  };
  // The last rows are the odd cases. A missing number prints as 0 and a missing string as nothing.
  // An unknown conversion stays in the text and uses up no argument, so the 1 goes to %d.
  // Precision 2 allows two bytes, which is exactly the one accented letter.
  const FormatCase cases[] = {
      {"I64d negative", f("%I64d", huge), "-5000000000"},
      {"I64u", f("%I64u", uhuge), "18364758544493064720"},
      {"I64x", f("%I64x", uhuge), "fedcba9876543210"},
      {"I64X", f("%I64X", uhuge), "FEDCBA9876543210"},
      {"lld", f("%lld", huge), "-5000000000"},
      {"I64d of a 32-bit value", f("%I64d", minusOne), "-1"},
      {"ld", f("%ld", minusOne), "-1"},
      {"lu", f("%lu", big), "4294967295"},
      {"lx", f("%lx", big), "ffffffff"},
      {"ld of a 64-bit long", f("%ld", hostLong), "878082192"},
      {"d of a 64-bit value", f("%d", huge), "-705032704"},
      {"u of -1", f("%u", minusOne), "4294967295"},
      {"x", f("%x", 255), "ff"},
      {"X", f("%X", 255), "FF"},
      {"08X", f("%08X", 0xBEEF), "0000BEEF"},
      {"#x", f("%#x", 0x1f), "0x1f"},
      {"#X", f("%#X", 0x1f), "0X1F"},
      {"02d", f("%02d:%02d", 7, 5), "07:05"},
      {"05d", f("%05d", 42), "00042"},
      {"-16s", f("[%-16s]", "ab"), "[ab              ]"},
      {"5s", f("[%5s]", "ab"), "[   ab]"},
      {"s CString", f("%s-%s", name, (LPCTSTR)name), "cam-cam"},
      {"s null", f("%s", static_cast<const char*>(nullptr)), "(null)"},
      {"c", f("%c%c", 'O', 75), "OK"},
      {"hd", f("%hd", 70000), "4464"},
      {"f", f("%f", 1.5), "1.500000"},
      {"10.2f", f("%10.2f", 3.14159), "      3.14"},
      {".1f of an int", f("%.1f", 2), "2.0"},
      {"percent", f("100%%"), "100%"},
      {"star width", f("%*d", 5, 42), "   42"},
      {"p", f("%p", reinterpret_cast<void*>(0x1234)), "0000000000001234"},
      {"missing argument", f("%d and %s"), "0 and "},
      {"wide S", f("%S", u"\u00e9t\u00e9"), "\u00e9t\u00e9"},
      {"precision cuts on a character", f("%.2s", "\u00e9a"), "\u00e9"},
      {"unknown conversion kept", f("%k%d", 1), "%k1"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.got, c.want) << c.name;
}

TEST(MfcStringFormat, AppendFormatAndSelfArguments) {
  CString s("a");
  s.AppendFormat("%d", 1);
  // The target is also an argument, so its old text must be read before the result is stored.
  // Clearing s first would give "a1[]" or less.
  s.AppendFormat("[%s]", s);
  EXPECT_STREQ(s, "a1[a1]");
  s.Format("%s%s", s, s);
  EXPECT_STREQ(s, "a1[a1]a1[a1]");
}

TEST(MfcStringFormat, LoadStringGoesThroughTheInstalledLoader) {
  CString s("keep");
  // The setter returns the loader it replaces, kept here for the last line. With no loader
  // installed LoadString fails and leaves the string as it was.
  AFX_STRING_LOADER previous = AfxSetStringLoader(nullptr);
  EXPECT_FALSE(s.LoadString(100));
  EXPECT_STREQ(s, "keep");
  AfxSetStringLoader([](UINT id, CString& out) -> BOOL {
    if (id != 100) return FALSE;
    out = "Camera %d";
    return TRUE;
  });
  EXPECT_FALSE(s.LoadString(101));
  EXPECT_STREQ(s, "keep");
  EXPECT_TRUE(s.LoadString(100));
  EXPECT_STREQ(s, "Camera %d");
  // The unsigned number selects the overload that loads its format text by id; the 3 then fills
  // the %d.
  s.Format(100u, 3);
  EXPECT_STREQ(s, "Camera 3");
  AfxSetStringLoader(previous);
}

TEST(MfcString, SubstringsClampTheirArguments) {
  const CString s("abcdef");
  EXPECT_STREQ(s.Left(2), "ab");
  EXPECT_STREQ(s.Left(-1), "");
  EXPECT_STREQ(s.Left(99), "abcdef");
  EXPECT_STREQ(s.Right(2), "ef");
  EXPECT_STREQ(s.Right(99), "abcdef");
  EXPECT_STREQ(s.Mid(2), "cdef");
  EXPECT_STREQ(s.Mid(2, 2), "cd");
  // A negative start is moved to 0 and the count stays 2, so the result is "ab" and not an empty
  // string.
  EXPECT_STREQ(s.Mid(-3, 2), "ab");
  EXPECT_STREQ(s.Mid(5, 10), "f");
  EXPECT_STREQ(s.Mid(9), "");
  EXPECT_STREQ(s.Mid(1, -1), "");
}

TEST(MfcString, FindAndReverseFind) {
  const CString s("a.b.c");
  EXPECT_EQ(s.Find('.'), 1);
  // The search begins at index 2, but the result still counts from the start of the string.
  EXPECT_EQ(s.Find('.', 2), 3);
  EXPECT_EQ(s.Find('.', 4), -1);
  EXPECT_EQ(s.Find('.', 99), -1);
  EXPECT_EQ(s.Find("b.c"), 2);
  EXPECT_EQ(s.Find("b", 3), -1);
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.ReverseFind('.'), 3);
  EXPECT_EQ(s.ReverseFind('x'), -1);
  // Returns the first position in the string that holds one of the characters: b at 2 comes before
  // c at 4, whatever their order in the argument.
  EXPECT_EQ(s.FindOneOf("cb"), 2);
}

// Replace and Remove return how many matches they changed; Insert and Delete return the new
// length.
TEST(MfcString, EditingReturnsCountsAndLengths) {
  CString s("a-b-c");
  EXPECT_EQ(s.Replace('-', '+'), 2);
  EXPECT_STREQ(s, "a+b+c");
  EXPECT_EQ(s.Replace("+", "--"), 2);
  EXPECT_STREQ(s, "a--b--c");
  // Empty search text matches nothing, so the string stays unchanged.
  EXPECT_EQ(s.Replace("", "x"), 0);
  EXPECT_EQ(s.Replace("--", ""), 2);
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(s.Remove('b'), 1);
  EXPECT_STREQ(s, "ac");
  EXPECT_EQ(s.Insert(1, 'b'), 3);
  // Positions outside the string are moved to its nearer end, so 99 appends and -5 puts the text
  // in front.
  EXPECT_EQ(s.Insert(99, "de"), 5);
  EXPECT_EQ(s.Insert(-5, "_"), 6);
  EXPECT_STREQ(s, "_abcde");
  EXPECT_EQ(s.Delete(0), 5);
  // The count is cut to what is left: from "abcde" only "de" goes. A start past the end, as in the
  // next call, removes nothing.
  EXPECT_EQ(s.Delete(3, 99), 3);
  EXPECT_EQ(s.Delete(99, 1), 3);
  EXPECT_STREQ(s, "abc");
}

TEST(MfcString, TrimRemovesWhiteSpaceOrGivenCharacters) {
  CString s(" \t\r\nab c \n");
  EXPECT_STREQ(s.Trim(), "ab c");
  CString t("xxabxx");
  EXPECT_STREQ(t.TrimLeft('x'), "abxx");
  // Works on the string TrimLeft has already changed. The argument is a set of characters, not a
  // suffix, so x, x and b all go.
  EXPECT_STREQ(t.TrimRight("xb"), "a");
  CString all("   ");
  EXPECT_TRUE(all.Trim().IsEmpty());
}

TEST(MfcString, CaseChangesTouchAsciiOnly) {
  // "ÄbÇ" in UTF-8 plus ASCII: multi-byte sequences stay byte-for-byte.
  CString s("\xC3\x84" "b\xC3\x87" "z");
  CString up(s);
  up.MakeUpper();
  // The literals are split because a hex escape would otherwise take the B after it as another
  // digit.
  EXPECT_STREQ(up, "\xC3\x84" "B\xC3\x87" "Z");
  CString low(up);
  low.MakeLower();
  EXPECT_STREQ(low, s);
  // Counts bytes: two letters of two bytes each and two ASCII letters.
  EXPECT_EQ(s.GetLength(), 6);
}

TEST(MfcString, Comparisons) {
  CString a("abc");
  EXPECT_EQ(a.Compare("abd"), -1);
  EXPECT_EQ(a.Compare("abc"), 0);
  EXPECT_EQ(a.Compare("ab"), 1);
  EXPECT_EQ(a.CompareNoCase("ABC"), 0);
  EXPECT_LT(a.CompareNoCase("ABD"), 0);
  // Unsigned byte order: a multi-byte character sorts after ASCII.
  EXPECT_LT(CString("z").Compare("\xC3\xA9"), 0);
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE("abc" == a);
  EXPECT_TRUE(a != CString("x"));
  EXPECT_TRUE(CString("B") < CString("a"));
  EXPECT_TRUE(a >= "abc");
  EXPECT_STREQ(a + "d" + 'e' + CString("f"), "abcdef");
  EXPECT_STREQ('x' + a, "xabc");
}

TEST(MfcString, IndexChecksThrow) {
  CString s("ab");
  EXPECT_EQ(s[1], 'b');
  s.SetAt(0, 'z');
  EXPECT_STREQ(s, "zb");
  // Index 2 equals the length. The position of the terminator is refused as well.
  for (int bad : {-1, 2}) {
    bool thrown = false;
    try {
      s.GetAt(bad);
    } catch (CInvalidArgException* e) {
      thrown = true;
      e->Delete();
    }
    EXPECT_TRUE(thrown) << bad;
  }
}

TEST(MfcString, BufferAccess) {
  CString s("ab");
  char* p = s.GetBuffer(10);
  std::strcpy(p, "hello");
  // Without an argument the new length is found from the terminator strcpy wrote, so the buffer
  // must hold one.
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_STREQ(s, "hello");
  p = s.GetBuffer();
  p[1] = 'a';
  // An explicit length cuts "hallo" to "ha" without looking for a terminator.
  s.ReleaseBuffer(2);
  EXPECT_STREQ(s, "ha");
  // Sets the length at once, so the four bytes copied need neither a terminator nor ReleaseBuffer.
  p = s.GetBufferSetLength(4);
  std::memcpy(p, "wxyz", 4);
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_STREQ(s, "wxyz");
}

TEST(MfcString, WideTextBecomesUtf8) {
  // 0xD83D and 0xDE00 form a pair that becomes one four-byte character. The lone 0xD800 has no
  // partner and becomes U+FFFD, the bytes EF BF BD.
  const char16_t wide[] = {u'A', 0x00E9, 0xD83D, 0xDE00, 0xD800, u'z', 0};
  CString s(wide);
  EXPECT_STREQ(s, "A\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDz");
  EXPECT_EQ(vistrel::mfc::utf8ToUtf16("A\xC3\xA9\xF0\x9F\x98\x80"), std::u16string(wide, 4));
  // Broken UTF-8 becomes U+FFFD per bad sequence.
  EXPECT_EQ(vistrel::mfc::utf8ToUtf16("\xC3" "a\xFF"), std::u16string(u"\uFFFDa\uFFFD"));
}

}  // namespace

}  // namespace string_test
