// The base64 decoder of the configuration's byte blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "site_config_reader.h"

namespace base64_test {

namespace {

using Bytes = std::vector<BYTE>;

// Decodes into a region of `size` bytes prefilled with 0xEE; the region's
// content afterwards, or the thrown text.
std::string decode(const std::string& text, UINT size, Bytes* region = nullptr, UINT* count = nullptr) {
  Bytes r(size + 1, 0xEE);
  try {
    UINT n = Base64Decode(text.data(), text.size(), r.data(), size);
    if (count) *count = n;
  } catch (const char* failure) {
    if (region) *region = r;
    return failure;
  }
  if (region) *region = r;
  return "";
}

TEST(SitesBase64, DecodesStandardTextWithOrWithoutPadding) {
  struct Case {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"", {}},
      {"=", {}},
      {"====", {}},
      {"QQ", {0x41}},
      {"QQ==", {0x41}},
      {"QUI", {0x41, 0x42}},
      {"QUI=", {0x41, 0x42}},
      {"QUJD", {0x41, 0x42, 0x43}},   // values 16, 20, 9, 3
      {"QUJDRA", {0x41, 0x42, 0x43, 0x44}},
      {"QUJD=QUJD", {0x41, 0x42, 0x43}},  // the first '=' ends the text
      {"QU=JD", {0x41}},
      {"+/+/", {0xFB, 0xFF, 0xBF}},
      {"AAAA//8A", {0, 0, 0, 0xFF, 0xFF, 0}},
  };
  for (const auto& c : cases) {
    Bytes region;
    UINT n = 99;
    EXPECT_EQ(decode(c.text, 16, &region, &n), "") << c.text;
    EXPECT_EQ(n, c.bytes.size()) << c.text;
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), region.begin())) << c.text;
    for (std::size_t i = c.bytes.size(); i < region.size(); ++i) ASSERT_EQ(region[i], 0xEE) << c.text << " at " << i;
  }
  EXPECT_EQ(std::strlen(g_base64Alphabet), 64u);
}

TEST(SitesBase64, RefusesDamagedTextAndOverlongResultsWritingNothing) {
  struct Case {
    const char* text;
    UINT size;
    const char* failure;
  } cases[] = {
      {"AAA ", 16, "cfg file is corrupted"},    // a blank
      {" AAA", 16, "cfg file is corrupted"},
      {"QU\nJD", 16, "cfg file is corrupted"},  // a line break
      {"QUJ-", 16, "cfg file is corrupted"},    // the URL-safe alphabet is not this one
      {"QUJD\xC3\xA9", 16, "cfg file is corrupted"},
      {"Q", 16, "cfg file is corrupted"},        // a lone final character
      {"QUJDR", 16, "cfg file is corrupted"},
      {"QUJDR=", 16, "cfg file is corrupted"},
      {"QUJD", 2, "buffer overflow"},
      {"QQ", 0, "buffer overflow"},
  };
  for (const auto& c : cases) {
    Bytes region;
    EXPECT_EQ(decode(c.text, c.size, &region), c.failure) << c.text;
    for (BYTE b : region) ASSERT_EQ(b, 0xEE) << c.text;
  }
  // A result exactly the region's size fills it to its last byte.
  Bytes region;
  EXPECT_EQ(decode("QUJD", 3, &region), "");
  EXPECT_EQ(region, (Bytes{0x41, 0x42, 0x43, 0xEE}));
  EXPECT_EQ(decode("", 0), "");
}

}  // namespace

}  // namespace base64_test
