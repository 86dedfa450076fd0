#include "le_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace le_fields_test {

extern "C" uint32_t leFieldsFromC(const unsigned char* at, unsigned char* out);

namespace {

// A run of known bytes read at every offset, so that unaligned fields are
// read too: the least significant byte comes first.
TEST(LeFields, GetsReadLeastSignificantByteFirstAtAnyOffset) {
  const unsigned char bytes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
  for (unsigned at = 0; at + 8 <= sizeof bytes; ++at) {
    std::uint64_t expect = 0;
    for (int i = 7; i >= 0; --i) expect = expect << 8 | bytes[at + i];
    EXPECT_EQ(le_get16(bytes + at), static_cast<std::uint16_t>(expect)) << at;
    EXPECT_EQ(le_get32(bytes + at), static_cast<std::uint32_t>(expect)) << at;
    EXPECT_EQ(le_get64(bytes + at), expect) << at;
  }
}

// A put writes exactly its field's bytes, in order, and a get gives back
// what was put (high bits set, so no sign or width is lost on the way).
TEST(LeFields, PutsWriteExactlyTheFieldAndRoundTrip) {
  unsigned char buffer[11];
  std::memset(buffer, 0xAA, sizeof buffer);
  le_put16(buffer + 1, 0xF1E2);
  le_put32(buffer + 3, 0xD4C3B2A1u);
  const unsigned char expect[] = {0xAA, 0xE2, 0xF1, 0xA1, 0xB2, 0xC3, 0xD4, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(0, std::memcmp(buffer, expect, sizeof buffer));

  unsigned char wide[10] = {};
  le_put64(wide + 1, 0x8877665544332211ull);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[1], 0x11);
  EXPECT_EQ(wide[8], 0x88);
  EXPECT_EQ(wide[9], 0);
  EXPECT_EQ(le_get64(wide + 1), 0x8877665544332211ull);
}

TEST(LeFields, AppendsGrowTheBufferByTheField) {
  std::vector<unsigned char> out = {0x55};
  le_append16(out, 0x0201);
  le_append32(out, 0x06050403u);
  le_append64(out, 0x0E0D0C0B0A090807ull);
  ASSERT_EQ(out.size(), 15u);
  for (unsigned i = 1; i < out.size(); ++i) EXPECT_EQ(out[i], i) << i;

  std::vector<char> text;
  le_append32(text, 0x64636261u);
  EXPECT_EQ(std::string(text.begin(), text.end()), "abcd");
}

// The sized forms keep the sign and the width of their type.
TEST(LeFields, SizedFieldsFollowTheirType) {
  unsigned char buffer[8];
  le_put<std::int16_t>(buffer, -2);
  EXPECT_EQ(buffer[0], 0xFE);
  EXPECT_EQ(buffer[1], 0xFF);
  EXPECT_EQ(le_get<std::int16_t>(buffer), -2);
  EXPECT_EQ(le_get<std::uint16_t>(buffer), 0xFFFE);
  le_put<std::int64_t>(buffer, -0x123456789LL);
  EXPECT_EQ(le_get<std::int64_t>(buffer), -0x123456789LL);
  enum class Kind : std::uint8_t { A = 7 };
  le_put(buffer, Kind::A);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(le_get<Kind>(buffer), Kind::A);
}

// The C hosts include the same header.
TEST(LeFields, SameFieldsFromC) {
  const unsigned char in[] = {0x78, 0x56, 0x34, 0x12};
  unsigned char out[2] = {};
  EXPECT_EQ(leFieldsFromC(in, out), 0x12345678u);
  EXPECT_EQ(out[0], 0x34);
  EXPECT_EQ(out[1], 0x12);
}

}  // namespace

}  // namespace le_fields_test
