// Memory streams: growth, bounds (without 32-bit overflow), byte order and
// the stream's own serialised forms.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive_helpers.h"
#include "z8archive.h"
#include "z8stream.h"

namespace stream_test {

using namespace Orno;

using sitearchive_test::rangeError;

namespace {

// Drives a memory stream over its own growing buffer and over caller-supplied arrays, checking
// what it stores and what it refuses. Reads and writes share one position, so the tests seek back
// before reading what they wrote. A transfer whose end passes the limit throws a range error
// carrying that end and the highest valid index. The last test sends a stream through another
// stream and through an archive, then compares the bytes.
TEST(SiteArchiveStream, GrowthInSteps) {
  // A maxCapacity of 0 sets no limit. Capacity rises in steps of the 32 given to init rather than
  // doubling, so 65 bytes need 96, not 128; a limit of 40 cuts the second step short.
  struct Case {
    std::uint32_t maxCapacity;
    std::vector<std::uint32_t> writes;  // cumulative sizes written from 0
    std::uint32_t capacity;
  } cases[] = {
      {0, {33}, 64}, {0, {32}, 32}, {0, {33, 65}, 96}, {40, {40}, 40},
  };
  for (const auto& c : cases) {
    Z8MemoryStream s;
    s.init(32, true, c.maxCapacity);
    for (std::uint32_t n : c.writes) {
      // Rewinding makes n the total size, not an addition: 33 then 65 ends at 65 bytes, not 98.
      s.seek(0);
      s.fill(0xAB, n);
    }
    EXPECT_EQ(s.capacity(), c.capacity);
    EXPECT_EQ(s.size(), c.writes.back());
  }
}

TEST(SiteArchiveStream, RefusedWritesAndReads) {
  {
    Z8MemoryStream s;
    s.init(32, true, 40);
    const auto e = rangeError([&] { s.fill(0, 41); });
    EXPECT_EQ(e.domain, Z8String(u"MemoryStream::reallocIfNeeded()"));
    // Upper is the limit less one, and value is the end the write needed, 0 + 41.
    EXPECT_EQ(e.upper(), 39);
    EXPECT_EQ(e.value(), 41);
    EXPECT_EQ(s.size(), 0u);
  }
  {
    std::vector<std::uint8_t> buffer(4096);
    Z8MemoryStream s(buffer.data(), 4096, 0);
    s.fill(1, 4096);
    const auto e = rangeError([&] { s.writeU8(2); });
    EXPECT_EQ(e.upper(), 4095);
    EXPECT_EQ(e.value(), 4097);
  }
  {
    Z8MemoryStream s;
    const auto e = rangeError([&] { s.writeU8(1); });
    // With neither init nor a buffer there is no room, so the limit less one is -1.
    EXPECT_EQ(e.upper(), -1);
  }
  {
    std::uint8_t five[5] = {1, 2, 3, 4, 5};
    Z8MemoryStream s(five, 5, 0);
    s.seek(2);
    std::uint8_t out[4];
    const auto e = rangeError([&] { s.read(out, 4); });
    EXPECT_EQ(e.domain, Z8String(u"MemoryStream"));
    // Four bytes from position 2 would end at 6, past the 5 present. The refused read leaves the
    // position at 2.
    EXPECT_EQ(e.value(), 6);
    EXPECT_EQ(e.upper(), 4);
    EXPECT_EQ(s.tell(), 2u);
  }
}

// A position near 2^32 must not wrap past the bound test.
TEST(SiteArchiveStream, BoundTestDoesNotWrap) {
  std::uint8_t buffer[16] = {};
  Z8MemoryStream s(buffer, sizeof buffer, 0);
  // Seeking past the end is accepted; the transfer is what fails. In 32 bits 0xFFFFFFF0 + 0x20
  // wraps to 0x10, which would fit the 16 bytes, and 0xFFFFFFFF + 4 wraps to 3.
  for (std::uint32_t position : {0xFFFFFFF0u, 0xFFFFFFFFu, 0x80000000u}) {
    s.seek(position);
    std::uint8_t out[32];
    EXPECT_THROW(s.read(out, 0x20), Z8RangeException) << position;
    EXPECT_THROW(s.write(out, 0x20), Z8RangeException) << position;
    EXPECT_THROW(s.readU32(), Z8RangeException) << position;
  }
  Z8MemoryStream grow;
  grow.init(32, true, 0);
  grow.seek(0xFFFFFFF0u);
  EXPECT_THROW(grow.fill(0, 0x20), Z8RangeException);
}

TEST(SiteArchiveStream, SizeFollowsTheFurthestWrite) {
  Z8MemoryStream s;
  s.init(16, true, 0);
  s.fill(0, 10);
  s.seek(2);
  // Ends at 4, inside the 10 bytes already there, so the size stays; the later write at 9 ends at
  // 13.
  s.writeU16(7);
  EXPECT_EQ(s.size(), 10u);
  s.seek(9);
  s.writeU32(7);
  EXPECT_EQ(s.size(), 13u);
  s.reset();
  EXPECT_EQ(s.size(), 0u);
  EXPECT_EQ(s.tell(), 0u);
  EXPECT_TRUE(s.isOpen());
}

TEST(SiteArchiveStream, LittleEndianOnEveryHost) {
  Z8MemoryStream s;
  s.init(16, true, 0);
  s.writeU32(0x11223344u);
  s.writeU16(0x5566u);
  const std::uint16_t pair[2] = {0x0102, 0x0304};
  s.writeU16Array(pair, 2);
  const std::uint8_t expected[] = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x02, 0x01, 0x04, 0x03};
  ASSERT_EQ(s.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(s.buffer(), expected, sizeof expected), 0);
  s.seek(0);
  EXPECT_EQ(s.readU32(), 0x11223344u);
  EXPECT_EQ(s.readU16(), 0x5566u);
  std::uint16_t back[2];
  s.readU16Array(back, 2);
  EXPECT_EQ(back[1], 0x0304);
}

TEST(SiteArchiveStream, CountsAreCheckedAgainstTheBytesPresent) {
  std::uint8_t bytes[12] = {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  Z8MemoryStream s(bytes, sizeof bytes, 0);
  EXPECT_EQ(s.readCount(4), 2u);
  s.seek(0);
  EXPECT_EQ(s.readCount(1), 2u);
  // The stream reads the caller's array in place, so this edit shows in the next count: 3 elements
  // of 4 bytes need 12, but 8 follow.
  bytes[0] = 3;
  s.seek(0);
  EXPECT_THROW(s.readCount(4), Z8RangeException);
  bytes[3] = 0xFF;  // four thousand million elements
  s.seek(0);
  EXPECT_THROW(s.readCount(1), Z8RangeException);
}

TEST(SiteArchiveStream, OwnSerialisedForms) {
  Z8MemoryStream source;
  source.init(8, true, 0);
  source.writeU32(0xCAFEBABEu);
  source.writeU8(9);
  // Stream form.
  Z8MemoryStream carrier;
  carrier.init(8, true, 0);
  source.writeStream(carrier);
  carrier.seek(0);
  Z8MemoryStream back;
  back.init(4, true, 0);
  back.readStream(carrier);
  EXPECT_EQ(back.tell(), 0u);
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(std::memcmp(back.buffer(), source.buffer(), 5), 0);
  // Archive form.
  Z8MemoryStream archiveStream;
  archiveStream.init(64, true, 0);
  Z8Archive a;
  a.attach(archiveStream, true);
  a.writeObject(1, source);
  archiveStream.seek(0);
  Z8Archive r;
  r.attach(archiveStream, false);
  Z8MemoryStream fromArchive;
  fromArchive.init(4, true, 0);
  ASSERT_TRUE(r.readObject(1, fromArchive));
  ASSERT_EQ(fromArchive.size(), 5u);
  EXPECT_EQ(std::memcmp(fromArchive.buffer(), source.buffer(), 5), 0);
  // A stream form claiming more bytes than follow is refused before the
  // buffer grows.
  std::uint8_t lying[8] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  // The length field claims 0x7FFFFFFF bytes and 4 follow it.
  Z8MemoryStream lie(lying, sizeof lying, 0);
  Z8MemoryStream target;
  target.init(4, true, 0);
  EXPECT_THROW(target.readStream(lie), Z8RangeException);
  EXPECT_EQ(target.capacity(), 4u);
}

}  // namespace

}  // namespace stream_test
