// The object framework: strings, exceptions, commands, the formatter and the
// UTF-8 conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_helpers.h"
#include "z8archive.h"
#include "z8object.h"
#include "z8stream.h"

namespace framework_test {

using namespace Orno;

using sitearchive_test::rangeError;

namespace {

// Turns a string into UTF-8 so that expected texts can be written as ordinary narrow literals.
std::string narrow(const Z8String& s) { return toUtf8(s); }

TEST(SiteArchiveString, SubstringRanges) {
  const Z8String abc(u"abc");
  EXPECT_EQ(abc.substring(0), Z8String(u"abc"));
  EXPECT_EQ(abc.substring(1, 2), Z8String(u"bc"));
  // The reported value is the begin when that is already outside, otherwise begin + count. For
  // "abc", whose last index is 2, begin 3 reports 3, while begin 2 with count 2 reports 2 + 2 = 4.
  struct Case {
    std::uint32_t begin, count;
    std::int32_t value;
  } cases[] = {{3, 0, 3}, {2, 2, 4}, {7, Z8String::npos, 7}};
  for (const auto& c : cases) {
    const auto e = rangeError([&] { (void)abc.substring(c.begin, c.count); });
    EXPECT_EQ(e.domain, Z8String(u"Z8String::substring()"));
    EXPECT_EQ(e.value(), c.value);
    EXPECT_EQ(e.lower(), 0);
    EXPECT_EQ(e.upper(), 2);
  }
  // The upper bound is length - 1, which is -1 for an empty string, so even begin 0 with count 0
  // is out of range.
  const auto empty = rangeError([] { (void)Z8String().substring(0, 0); });
  EXPECT_EQ(narrow(empty.toString()), "\"Z8String::substring()\", 0 in [0, -1]");
  // The result is a terminated text.
  EXPECT_EQ(Z8String(std::u16string(u"ab\0cd", 5)).substring(0).length(), 2u);
}

TEST(SiteArchiveString, HashIsBoostsCombineIn32Bits) {
  EXPECT_EQ(Z8String().hashCode(), 0u);
  EXPECT_EQ(Z8String(u"a").hashCode(), 0x9E377A1Au);
  // One unit from a zero hash gives 0x61 + 0x9E3779B9 = 0x9E377A1A, which is the start for the
  // second unit, 0x62. The sum and the left shift must wrap at 32 bits; a wider type would give
  // another result.
  std::uint32_t h = 0x9E377A1Au;
  h ^= 0x62u + 0x9E3779B9u + (h << 6) + (h >> 2);
  EXPECT_EQ(Z8String(u"ab").hashCode(), h);
}

TEST(SiteArchiveString, FindFirstAndLastOf) {
  // The separators stand at indexes 1, 3 and 5. Both searches include the start index, a start
  // past the end such as 100 means the last unit for the backward search, and -1 means no match.
  const Z8String s(u"a/b\\c/d");
  const Z8String seps(u"/\\");
  EXPECT_EQ(s.findFirstOf(seps, 0), 1);
  EXPECT_EQ(s.findFirstOf(seps, 2), 3);
  EXPECT_EQ(s.findFirstOf(seps, 6), -1);
  EXPECT_EQ(s.findLastOf(seps, 100), 5);
  EXPECT_EQ(s.findLastOf(seps, 4), 3);
  EXPECT_EQ(s.findLastOf(seps, 0), -1);
}

TEST(SiteArchiveString, SerialisedFormsKeepUpTo65535Bytes) {
  for (bool archiveForm : {true, false}) {
    Z8MemoryStream stream;
    stream.init(64, true, 0);
    const Z8String longText(std::u16string(70000, u'x'));
    // Starts with other text so that a read that leaves its target untouched shows up in the
    // length check.
    Z8String back(u"old");
    if (archiveForm) {
      Z8Archive a;
      a.attach(stream, true);
      a.writeObject(1, longText);
      // Writing leaves the position behind the data, so the stream is rewound before the second
      // archive reads it.
      stream.seek(0);
      Z8Archive r;
      r.attach(stream, false);
      ASSERT_TRUE(r.readObject(1, back));
    } else {
      longText.writeStream(stream);
      stream.seek(0);
      back.readStream(stream);
    }
    // Each x takes one byte, and the length that survives is the byte count modulo 65536: 70000 -
    // 65536 = 4464. Both forms must agree on this.
    EXPECT_EQ(back.length(), 4464u) << archiveForm;
  }
}

TEST(SiteArchiveString, ZeroUnitEndsTheSerialisedText) {
  Z8MemoryStream stream;
  stream.init(64, true, 0);
  Z8String(std::u16string(u"ab\0cd", 5)).writeStream(stream);
  stream.seek(0);
  Z8String back;
  back.readStream(stream);
  EXPECT_EQ(back, Z8String(u"ab"));
}

TEST(SiteArchiveUtf8, ConversionsBothWays) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"\xC3\xA9", u"\u00E9"},
      {"a\x80" "b", u""},                 // a stray continuation byte: error, empty
      {"a\xE2\x82", u"a"},               // cut off at the end: the text before it
      {"a\xFF", u""},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a 4-byte sequence becomes a surrogate pair
      {"ab\0cd", u"ab"},
  };
  for (const auto& c : cases) {
    // The old text makes the error rows meaningful: a failed conversion must clear the target, not
    // leave "junk" behind.
    Z8String s(u"junk");
    s.fromMultiByte(c.bytes, utf8Locale());
    EXPECT_EQ(s.text(), c.text) << c.bytes;
  }
  EXPECT_EQ(toUtf8(Z8String(u"\u20AC")), "\xE2\x82\xAC");
  EXPECT_EQ(toUtf8(Z8String(std::u16string(u"a\0b", 3))), "a");
  // A surrogate pair is written unit by unit and reads back unchanged.
  const Z8String pair(u"\U0001F600");
  const std::string bytes = toUtf8(pair);
  // Each half of the pair is encoded on its own as three bytes, 2 * 3 = 6, where standard UTF-8
  // uses one sequence of four. Reading must accept this form for the round trip to hold.
  EXPECT_EQ(bytes.size(), 6u);
  EXPECT_EQ(fromUtf8(bytes), pair);
}

TEST(SiteArchiveFormat, Conversions) {
  const Z8String abc(u"abc");
  const std::string long300(300, 's');
  const std::u16string wide255(255, u'w');
  struct Case {
    std::u16string expected;
    Z8String actual;
  };
  // Formats into a new string for each row. The arguments are passed on as raw variadic values, so
  // their types must fit the conversions, and %@ needs the address of an object, or null, which
  // prints as (null).
  auto f = [](const char16_t* format, auto... args) {
    Z8String s;
    s.format(format, args...);
    return s;
  };
  std::vector<Case> cases = {
      {u"100%", f(u"100%%")},
      {u"-5000000000 -5000000000", f(u"%lld %I64d", -5000000000LL, -5000000000LL)},
      {u"abc|abc|(null)", f(u"%@|%5@|%@", &abc, &abc, static_cast<const Z8Object*>(nullptr))},
      {u"   42", f(u"%5d", 42)},
      {u"ff FF 0x0", f(u"%x %X 0x%x", 255u, 255u, 0u)},
      {u"x=1.500000 tail", f(u"x=%f tail", 1.5)},
      {u"A\u00E9", f(u"%c%C", 'A', 0xE9)},
      {u"[hi] [w\u00FCr]", f(u"[%s] [%S]", "hi", u"w\u00FCr")},
      {std::u16string(300, u's'), f(u"%s", long300.c_str())},
      {wide255, f(u"%S", wide255.c_str())},
      {u"-1 4294967295", f(u"%d %u", -1, 0xFFFFFFFFu)},
      {u"ab", f(u"a%Db")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual.text(), c.expected);
  // %ld keeps a 32-bit argument.
  EXPECT_EQ(f(u"%ld|%d", 7, 8).text(), u"7|8");
  // A conversion's text is cut to 255 units.
  EXPECT_EQ(f(u"%300d", 1).length(), 255u);
  Z8String appended(u"x=");
  appended.appendFormat(u"%d", 3);
  EXPECT_EQ(appended, Z8String(u"x=3"));
}

TEST(SiteArchiveFormatDeathTest, LonePercentEndsTheProcess) {
  // The statement runs in a child process, and the pattern is a regular expression matched against
  // its error output, hence the escaped parentheses.
  EXPECT_DEATH(
      {
        Z8String s;
        s.format(u"%");
      },
      "Orno::_z8_wstring_vformat\\(\\): Unknown type \"%");
  EXPECT_DEATH(
      {
        Z8String s;
        s.format(u"value %q");
      },
      "Unknown type \"%q\"");
}

TEST(SiteArchiveException, TextAndSerialisedForms) {
  // A plain exception prints its domain, its code and a third field, 0x0 here. The range and
  // allocation exceptions print their own values instead, the range one taking lower, upper and
  // value in that order.
  EXPECT_EQ(narrow(Z8Exception(u"Z8Archive::readHeader()", 1).toString()), "\"Z8Archive::readHeader()\", 1, 0x0");
  EXPECT_EQ(narrow(Z8RangeException(u"MemoryStream", 0, 4, 7).toString()), "\"MemoryStream\", 7 in [0, 4]");
  EXPECT_EQ(narrow(Z8BadAllocException(u"Z8MemoryStream::init()", 99).toString()),
            "\"Z8MemoryStream::init()\", allocSize=99");

  // A copy refers to its own extra fields.
  Z8RangeException original(u"d", 0, 1, 2);
  Z8RangeException copy(original);
  // detail points at the object's own bounds member. A memberwise copy would keep the address of
  // the original's bounds, which would dangle once the original is gone; changing the original to
  // 9 must therefore leave the copy at 2.
  EXPECT_EQ(copy.detail, &copy.bounds);
  original.bounds.value = 9;
  EXPECT_EQ(copy.value(), 2);

  // Both forms carry the domain and the code only.
  Z8MemoryStream stream;
  stream.init(32, true, 0);
  Z8RangeException(u"MemoryStream", 0, 4, 7).writeStream(stream);
  stream.seek(0);
  // The range exception is read back as a plain one, since its bounds are not in the stream; its
  // code arrives as 0.
  Z8Exception back;
  back.readStream(stream);
  EXPECT_EQ(back.domain, Z8String(u"MemoryStream"));
  EXPECT_EQ(back.code, 0);
  // Empties the stream so that the archive form starts without the bytes left by the stream form.
  stream.reset();
  Z8Archive a;
  a.attach(stream, true);
  a.writeObject(3, Z8Exception(u"x()", 42));
  stream.seek(0);
  Z8Archive r;
  r.attach(stream, false);
  Z8Exception read;
  ASSERT_TRUE(r.readObject(3, read));
  EXPECT_EQ(read.domain, Z8String(u"x()"));
  EXPECT_EQ(read.code, 42);
}

// ---- commands ---------------------------------------------------------------

class Recorder : public Z8CommandListener {
 public:
  void onCommandStatus(const Z8String& command, std::uint32_t requestId, std::int32_t status,
                       Z8MemoryStream& reply) override {
    // The reply arrives rewound at each status, so a listener can read it from the start without
    // seeking.
    EXPECT_EQ(reply.tell(), 0u);
    statuses.push_back(status);
    ids.push_back(requestId);
    if (status == CommandException) {
      Z8Exception e;
      e.readStream(reply);
      replies.push_back(narrow(e.domain) + "/" + std::to_string(e.code));
    }
    commands.push_back(narrow(command));
  }
  // statuses, ids and commands grow together, one entry per report, while replies gains an entry
  // only when an exception was reported.
  std::vector<std::int32_t> statuses;
  std::vector<std::uint32_t> ids;
  std::vector<std::string> replies, commands;
};

class Handler : public Z8Object {
 public:
  ~Handler() override = default;
  // Covers the outcomes invokeCommand has to tell apart: true for handled, false for not handled,
  // a Z8Exception, and an exception of a foreign type. The reply stream is left untouched.
  bool handleCommand(const Z8String& command, Z8MemoryStream&) override {
    ++calls;
    if (command == u"throw") throw Z8Exception(u"Handler::handleCommand()", 3);
    if (command == u"other") throw 5;
    return command == u"ok";
  }
  int calls = 0;
};

TEST(SiteArchiveCommand, StatusesReported) {
  struct Case {
    const char16_t* command;
    std::vector<std::int32_t> statuses;
  } cases[] = {{u"ok", {1, 2}}, {u"no", {1, 4}}, {u"throw", {1, 5}}};
  for (const auto& c : cases) {
    Handler h;
    Recorder r;
    h.invokeCommand(17, Z8String(c.command), &r);
    EXPECT_EQ(r.statuses, c.statuses);
    // Parentheses are needed here: they build as many copies of 17 as there are statuses, where
    // braces would make a two-element list.
    EXPECT_EQ(r.ids, std::vector<std::uint32_t>(c.statuses.size(), 17));
    EXPECT_EQ(h.calls, 1);
  }
  Handler h;
  Recorder r;
  h.invokeCommand(1, Z8String(u"throw"), &r);
  EXPECT_EQ(r.replies, std::vector<std::string>{"Handler::handleCommand()/3"});

  Handler quiet;
  // The listener is optional; without one the handler still runs once.
  quiet.invokeCommand(1, Z8String(u"ok"), nullptr);
  EXPECT_EQ(quiet.calls, 1);

  Handler other;
  Recorder seen;
  // Only the first status is seen, which shows that 1 is reported before the handler runs. A
  // thrown int is not turned into a status but passes through to the caller.
  EXPECT_THROW(other.invokeCommand(2, Z8String(u"other"), &seen), int);
  EXPECT_EQ(seen.statuses, std::vector<std::int32_t>{1});
}

}  // namespace

}  // namespace framework_test
