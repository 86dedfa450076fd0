// Every string the program formats carries exactly the conversions the
// program passes, in order; every other string carries none, so that a
// stray '%' can never read an argument that is not there.
#include <cstring>
#include <ctime>
#include <map>
#include <optional>

#include "res_support.h"

namespace res_formats_test {

namespace {

using vistrel::res::test::ResLibraries;

// The conversions of a printf format, each written as its length modifier
// and letter ("d", "ld", "s"), joined by blanks; nullopt for a format a
// printf cannot take (an unknown or unfinished conversion).
std::optional<std::string> conversions(const std::string& f) {
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (++i >= f.size()) return std::nullopt;
    if (f[i] == '%') continue;
    while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
    while (i < f.size() && (std::isdigit(static_cast<unsigned char>(f[i])) || f[i] == '.')) ++i;
    std::string length;
    while (i < f.size() && std::strchr("hlLqjzt", f[i])) length += f[i++];
    if (i >= f.size() || !std::strchr("diouxXcseEfgGp", f[i])) return std::nullopt;
    if (!out.empty()) out += ' ';
    out += length + f[i];
  }
  return out;
}

TEST(ResStringConversions, ReadsWhatPrintfReads) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", ""}, {"100%% done", ""}, {"error %d.", "d"}, {"%s to %s", "s s"},
      {"%-5.2f%%", "f"}, {"%ld %c", "ld c"}, {"%u", "u"},
  };
  for (auto [text, want] : cases) EXPECT_EQ(conversions(text), std::optional<std::string>(want)) << text;
  EXPECT_EQ(conversions("50%"), std::nullopt);
  EXPECT_EQ(conversions("%y"), std::nullopt);
}

// What the program passes to the strings it uses as formats.
const std::map<UINT, std::string> kFormats = {
    {0x7DB, "d"},     // core error outside the table: the code
    {0x83C, "d"},     // core error 32 with its code
    {0x847, "d"},     // core error 24 with its code
    {9100, "d"},      // copyright notice: the current year
    {6105, "s"},      // file dialog note: the temporary folder
    {10018, "s"},     // removed backup drive: the drive setting's text
    {10019, "c"},     // removed drive in use: its letter
    {10035, "d"},     // disc writer countdown (also 0x2733)
    {10036, "d"},     // disc writer result code (also 0x2734)
    {10081, "s s"},   // shortened clip: begin and end as texts
    {0x1295, "d"},    // banks that fit
    {0x12A1, "d d"},  // banks that fit, banks chosen
    {0xF044, "u"},    // page description: the page number
};

TEST_F(ResLibraries, FormattedStringsCarryTheConversionsTheCodePasses) {
  int strings = 0;
  for (const auto& e : entries(res)) {
    if (e.type != 6) continue;
    ++strings;
    if (e.id == 0x8A0) continue;  // a date format, below
    std::string s(reinterpret_cast<const char*>(e.data), e.size);
    auto it = kFormats.find(e.id);
    EXPECT_EQ(conversions(s), std::optional<std::string>(it == kFormats.end() ? "" : it->second))
        << "string 0x" << std::hex << e.id << ": " << s;
  }
  EXPECT_GT(strings, 300);
  for (const auto& [id, want] : kFormats) EXPECT_FALSE(text(id).empty()) << id;
}

TEST_F(ResLibraries, EventTimeFormatIsADateFormat) {
  std::string f = text(0x8A0);
  ASSERT_FALSE(f.empty());
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i] == '%') {
      ASSERT_LT(i + 1, f.size()) << f;
      EXPECT_TRUE(std::strchr("aAbBcdHIjmMpSUwWxXyYZ%", f[++i])) << f;
    }
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 15, t.tm_hour = 13, t.tm_min = 5, t.tm_sec = 9;
  char out[128];
  ASSERT_GT(std::strftime(out, sizeof out, f.c_str(), &t), 0u);
  EXPECT_NE(std::strstr(out, "2026"), nullptr) << out;
}

}  // namespace

}  // namespace res_formats_test
