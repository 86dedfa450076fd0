// Reading "Hubra.cfg" whole through the gzip reader.
#include <gtest/gtest.h>

#include "site_config_reader.h"
#include "site_test_util.h"

namespace gzip_file_test {

namespace {

using sitetest::Bytes;

Bytes pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(i * 7 + i / 251);
  return b;
}

Bytes withZeros(Bytes b) {
  b.push_back(0);
  b.push_back(0);
  return b;
}

TEST(SitesGzipFile, MissingFileSendsOneDebugLineAndThrows) {
  sitetest::Machine machine;
  Bytes bytes{1, 2, 3};
  try {
    ReadGzipFile(bytes);
    FAIL() << "no exception";
  } catch (const char* failure) {
    EXPECT_STREQ(failure, "ungzip error");
  }
  EXPECT_EQ(machine.debug(), "cannot open file Hubra.cfg, exception will be thrown\n");
  EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
}

TEST(SitesGzipFile, ContentArrivesWholeInOrderWithTwoZeroBytes) {
  struct Case {
    const char* what;
    Bytes content;
    bool compressed;
  } cases[] = {
      {"empty file", {}, false},
      {"empty gzip stream", {}, true},
      {"plain file", pattern(1001), false},
      {"exactly one chunk", pattern(102'400), true},
      {"several chunks, the last partial", pattern(3 * 102'400 + 17), true},
      {"odd length", pattern(5), true},
  };
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeConfig(c.compressed ? sitetest::gzip(c.content) : c.content);
    Bytes bytes{9};
    ReadGzipFile(bytes);
    Bytes expected{9};
    expected.insert(expected.end(), c.content.begin(), c.content.end());
    EXPECT_EQ(bytes, withZeros(expected)) << c.what;
    EXPECT_EQ(machine.debug(), "") << c.what;
  }
}

TEST(SitesGzipFile, CutOrDamagedStreamEndsTheContentWithoutFailure) {
  Bytes content = pattern(400'000);
  Bytes packed = sitetest::gzip(content);
  Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
  Bytes damaged = packed;
  damaged[packed.size() / 3] ^= 0x5A;
  for (const Bytes* file : {&cut, &damaged}) {
    sitetest::Machine machine;
    machine.writeConfig(*file);
    Bytes bytes;
    ASSERT_NO_THROW(ReadGzipFile(bytes));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    std::size_t n = bytes.size() - 2;
    if (file == &cut) {
      EXPECT_LT(n, content.size());
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), content.begin()))
          << "what arrives of a cut file is a prefix of the content";
    }
  }
}

// A small file that inflates past the largest possible configuration is
// refused once the limit is passed, before the rest is inflated.
TEST(SitesGzipFile, ContentPastTheLimitIsCorrupt) {
  struct Case {
    const char* what;
    std::size_t size;
    bool compressed;
    bool accepted;
  } cases[] = {
      {"compressed, at the limit", kMaxConfigContent, true, true},
      {"compressed, one byte past", kMaxConfigContent + 1, true, false},
      {"plain, one byte past", kMaxConfigContent + 1, false, false},
      {"compressed, 64 MB of zero units", 64u << 20, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sitetest::Machine machine;
    Bytes content(c.size, 0);
    machine.writeConfig(c.compressed ? sitetest::gzip(content) : content);
    content = {};
    Bytes bytes;
    if (c.accepted) {
      ASSERT_NO_THROW(ReadGzipFile(bytes));
      EXPECT_EQ(bytes.size(), c.size + 2);
      continue;
    }
    try {
      ReadGzipFile(bytes);
      ADD_FAILURE() << "no exception";
    } catch (const char* failure) {
      EXPECT_STREQ(failure, "cfg file is corrupted");
    }
    EXPECT_LE(bytes.size(), kMaxConfigContent);
  }
}

}  // namespace

}  // namespace gzip_file_test
