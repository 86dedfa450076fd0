// MD5 digests against the RFC 1321 test suite, the padding boundaries, any
// way of splitting the input, and an independent implementation (md5sum).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "md5.h"
#include "test_home.h"

namespace md5_test {

namespace {

std::string hex(const unsigned char digest[16]) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

std::string digestFunctions(const std::string& text) {
  unsigned char digest[16];
  unsigned char* returned = MD5Digest(text.data(), static_cast<unsigned>(text.size()), digest);
  EXPECT_EQ(returned, digest);
  return hex(digest);
}

std::string digestObject(const std::string& text) {
  CMD5 md5;
  md5.Init();
  md5.Update(text.data(), static_cast<int>(text.size()));
  unsigned char digest[16];
  md5.Final(digest);
  return hex(digest);
}

struct Vector {
  std::string input;
  const char* digest;
};

const std::vector<Vector>& rfcSuite() {
  static const std::vector<Vector> suite = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Padding boundaries: the length fits the last block or needs one more.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  return suite;
}

TEST(AppMd5, StandardDigestsBothForms) {
  for (const Vector& v : rfcSuite()) {
    SCOPED_TRACE("length " + std::to_string(v.input.size()) + ": " + v.input.substr(0, 20));
    EXPECT_EQ(digestFunctions(v.input), v.digest);
    EXPECT_EQ(digestObject(v.input), v.digest);
  }
}

// Every split of the input into three pieces (empty ones included) gives
// the one-shot digest.
TEST(AppMd5, SplitFeedingAtEveryBoundary) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += static_cast<char>('A' + (i * 7) % 53);
  const std::string expect = digestFunctions(text);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const int n = static_cast<int>(text.size());
  for (int i = 0; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      SCOPED_TRACE("pieces at " + std::to_string(i) + " and " + std::to_string(j));
      MD5Context context;
      MD5Init(&context);
      MD5Update(&context, bytes, static_cast<unsigned>(i));
      MD5Update(&context, bytes + i, static_cast<unsigned>(j - i));
      MD5Update(&context, bytes + j, static_cast<unsigned>(n - j));
      EXPECT_EQ(context.count, n % 64);
      unsigned char digest[16];
      MD5Final(&context, digest);
      EXPECT_EQ(hex(digest), expect);
      EXPECT_EQ(context.count, 0);

      CMD5 md5;
      md5.Init();
      md5.Update(bytes, i);
      md5.Update(bytes + i, j - i);
      md5.Update(bytes + j, n - j);
      md5.Final(digest);
      EXPECT_EQ(hex(digest), expect);
    }
  }
  // One byte at a time.
  CMD5 md5;
  md5.Init();
  MD5Context context;
  MD5Init(&context);
  for (int i = 0; i < n; ++i) {
    md5.Update(bytes + i, 1);
    MD5Update(&context, bytes + i, 1);
  }
  unsigned char a[16], b[16];
  md5.Final(a);
  MD5Final(&context, b);
  EXPECT_EQ(hex(a), expect);
  EXPECT_EQ(hex(b), expect);
}

TEST(AppMd5, EmptyAndNegativeLengthsChangeNothing) {
  const std::string text = "message digest";
  CMD5 md5;
  md5.Init();
  md5.Update(text.data(), 7);
  md5.Update(text.data(), -1);
  md5.Update(text.data(), -64);
  md5.Update(nullptr, 0);
  md5.Update(text.data() + 7, static_cast<int>(text.size()) - 7);
  unsigned char digest[16];
  md5.Final(digest);
  EXPECT_EQ(hex(digest), "f96b697d7cb7938d525a2f31aaf161d0");

  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, nullptr, 0);
  MD5Update(&context, text.data(), static_cast<unsigned>(text.size()));
  MD5Update(&context, text.data(), 0);
  MD5Final(&context, digest);
  EXPECT_EQ(hex(digest), "f96b697d7cb7938d525a2f31aaf161d0");
}

// The compression function alone, on the single padded block of "abc",
// leaves the state that is the digest.
TEST(AppMd5, TransformIsTheCompressionFunction) {
  unsigned char block[64] = {'a', 'b', 'c', 0x80};
  block[56] = 24;  // bit length, little-endian
  MD5Context context;
  MD5Init(&context);
  MD5Transform(&context, block);
  unsigned char fromContext[16];
  std::memcpy(fromContext, context.state, 16);
  EXPECT_EQ(hex(fromContext), "900150983cd24fb0d6963f7d28e17f72");

  // CMD5::Transform works on the object's state: one raw block followed by
  // Final equals the digest of that block's 64 bytes.
  CMD5 md5;
  md5.Init();
  md5.Transform(block);
  unsigned char expect[16], got[16];
  MD5Digest(block, 64, expect);
  CMD5 fed;
  fed.Init();
  fed.Update(block, 64);
  fed.Final(got);
  EXPECT_EQ(hex(got), hex(expect));
}

std::string runMd5sum(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  return read ? std::string(line, 32) : "no output";
}

// 64 MiB of pseudo-random bytes written to a file: our digest equals md5sum's.
TEST(AppMd5, AgreesWithMd5sumOnALargeFile) {
  const std::size_t size = 64u << 20;
  std::vector<unsigned char> data(size);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&data[i], &x, 8);
  }
  vistrel::test::TempHome folder;  // a folder of this test's own
  const std::string path = folder.path() + "/large.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(size));
    ASSERT_TRUE(out.good());
  }
  const std::string reference = runMd5sum("md5sum '" + path + "'");
  std::remove(path.c_str());

  unsigned char digest[16];
  MD5Digest(data.data(), static_cast<unsigned>(size), digest);
  EXPECT_EQ(hex(digest), reference);

  CMD5 md5;
  md5.Init();
  md5.Update(data.data(), static_cast<int>(size - 1000003));
  md5.Update(data.data() + size - 1000003, 1000003);
  md5.Final(digest);
  EXPECT_EQ(hex(digest), reference);
}

// Past 512 MiB the bit length needs its high word.
TEST(AppMd5, BitLengthCarriesIntoTheHighWord) {
  const std::size_t chunk = 1u << 20;
  const int chunks = 513;
  const std::vector<unsigned char> zeros(chunk, 0);
  MD5Context context;
  MD5Init(&context);
  CMD5 md5;
  md5.Init();
  for (int i = 0; i < chunks; ++i) {
    MD5Update(&context, zeros.data(), static_cast<unsigned>(chunk));
    md5.Update(zeros.data(), static_cast<int>(chunk));
  }
  EXPECT_EQ(context.bits[1], 1u);
  unsigned char a[16], b[16];
  MD5Final(&context, a);
  md5.Final(b);
  const std::string reference = runMd5sum("head -c " + std::to_string(chunk * chunks) + " /dev/zero | md5sum");
  EXPECT_EQ(hex(a), reference);
  EXPECT_EQ(hex(b), reference);
}

}  // namespace

}  // namespace md5_test
