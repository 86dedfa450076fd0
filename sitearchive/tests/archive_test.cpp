// The archive format: header, tree navigation, typed values, arrays,
// objects, the text dump, and the guards against crafted links.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive_helpers.h"
#include "z8archive.h"

namespace archive_test {

using namespace Orno;

using namespace sitearchive_test;

namespace {

// The top byte is widened to unsigned first, because shifting a promoted int by 24 could reach its
// sign bit.
std::uint32_t get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

// A new archive over a stream that grows in steps of 64 bytes without limit. The stream is
// declared before the archive that works on it, so it is also destroyed after it.
struct Writer {
  Writer() {
    stream.init(64, true, 0);
    archive.attach(stream, true);
  }
  Z8MemoryStream stream;
  Z8Archive archive;
};

// Opens a private copy of the bytes, so a test can read an archive while its writer still exists.
// The members must stay in this order: the stream points into data, and the archive works on the
// stream. The size of 0 does not hinder reading, since available() counts from the capacity.
struct Reader {
  explicit Reader(const Bytes& bytes) : data(bytes), stream(data.data(), static_cast<std::uint32_t>(data.size()), 0) {
    archive.attach(stream, false);
  }
  explicit Reader(const Z8MemoryStream& written)
      : data(written.buffer(), written.buffer() + written.size()),
        stream(data.data(), static_cast<std::uint32_t>(data.size()), 0) {
    archive.attach(stream, false);
  }
  Bytes data;
  Z8MemoryStream stream;
  Z8Archive archive;
};

// The 30 bytes are the 20-byte header and the 10-byte root item. The root has no children yet, so
// its link fields are zero and the dump shows only the braces.
TEST(SiteArchiveFormat, NewArchiveIsThirtyBytes) {
  Writer w;
  ASSERT_EQ(w.stream.size(), 30u);
  const std::uint8_t magic[] = {0x47, 0x91, 0x56, 0x63, 0x01};
  EXPECT_EQ(std::memcmp(w.stream.buffer(), magic, 5), 0);
  for (int i = 5; i < 30; ++i) EXPECT_EQ(w.stream.buffer()[i], 0) << i;
  EXPECT_EQ(toUtf8(w.archive.toString()), "{\n}");
}

TEST(SiteArchiveFormat, HeaderChecks) {
  // Each case changes a single byte of a good header. Offsets 20 and 21 are the id and the type of
  // the root item, which follows the header directly.
  struct Case {
    std::size_t offset;
    std::uint8_t value;
    std::int32_t code;  // 0: accepted
  } cases[] = {{4, 0, 0}, {4, 2, 2}, {12, 1, 3}, {20, 5, 3}, {21, 1, 3}, {0, 0x48, 1}};
  for (const auto& c : cases) {
    Bytes b = header(0);
    b[c.offset] = c.value;
    Z8MemoryStream s(b.data(), static_cast<std::uint32_t>(b.size()), 0);
    Z8Archive a;
    if (c.code == 0) {
      EXPECT_NO_THROW(a.attach(s, false));
      EXPECT_EQ(a.version(), 0);
      continue;
    }
    const Z8Exception e = archiveError([&] { a.attach(s, false); });
    EXPECT_EQ(e.domain, Z8String(u"Z8Archive::readHeader()"));
    EXPECT_EQ(e.code, c.code) << c.offset;
  }
  Bytes truncated = header(0);
  // The cut falls inside the root item's next field, which takes bytes 22 to 25. Running out of
  // input is a range error, unlike the coded errors above.
  truncated.resize(25);
  Z8MemoryStream s(truncated.data(), 25, 0);
  Z8Archive a;
  EXPECT_THROW(a.attach(s, false), Z8RangeException);
}

TEST(SiteArchiveFormat, AppendsLinkWithoutWalking) {
  Writer w;
  w.archive.appendPath(9);
  w.archive.pathInto(9);
  w.archive.writeUInt32(1, 10);
  w.archive.writeUInt32(2, 20);
  w.archive.writeUInt32(3, 30);
  w.archive.pathOut();
  // The pointer is taken only after the last write, because the stream has grown past its first 64
  // bytes and its buffer may have moved.
  const std::uint8_t* b = w.stream.buffer();
  // Container at 30; its data names the first child, each child the next.
  EXPECT_EQ(get32(b + 20 + 6), 30u);
  // In an item header, next is at offset 2 and data at offset 6. Each 32-bit value takes 10 + 4
  // bytes, so the children start at 40, 54 and 68, and the stream ends at 82. A next of 0 ends the
  // list.
  EXPECT_EQ(get32(b + 30 + 6), 40u);
  EXPECT_EQ(get32(b + 40 + 2), 54u);
  EXPECT_EQ(get32(b + 54 + 2), 68u);
  EXPECT_EQ(get32(b + 68 + 2), 0u);
  EXPECT_EQ(w.stream.size(), 82u);
}

TEST(SiteArchiveFormat, FindItemTypeAndSizeChecks) {
  Writer w;
  w.archive.writeUInt32(4, 7);
  w.archive.appendPath(5);
  // The size is right here and only the type differs, which gives code 6; the next call has the
  // right type and a wrong size, which gives code 7.
  EXPECT_EQ(archiveError([&] { w.archive.findItem(4, Z8Archive::INT32, 4); }).code, 6);
  const Z8Exception e7 = archiveError([&] { w.archive.findItem(4, Z8Archive::UINT32, 2); });
  EXPECT_EQ(e7.code, 7);
  EXPECT_EQ(e7.domain, Z8String(u"Z8Archive::findItem()"));
  // A container's data field is a link and not a size, so the size asked for is ignored. A missing
  // id returns false and raises nothing.
  EXPECT_TRUE(w.archive.findItem(5, Z8Archive::PATH, 1234));
  EXPECT_FALSE(w.archive.findItem(6, Z8Archive::UINT32, 4));
  std::uint8_t type = 0;
  std::uint32_t data = 0;
  ASSERT_TRUE(w.archive.hasItem(4, &type, &data));
  EXPECT_EQ(type, Z8Archive::UINT32);
  // For a value item, the data field holds the number of value bytes, not the value 7.
  EXPECT_EQ(data, 4u);
  // Entering an empty container or a missing id.
  w.archive.pathInto(5);
  // Unlike findItem, pathInto raises an error when there is nothing to enter. Each failed call is
  // followed by its own pathOut, and the last pathOut answers the entry into item 5.
  EXPECT_EQ(archiveError([&] { w.archive.pathInto(1); }).code, 4);
  w.archive.pathOut();
  EXPECT_EQ(archiveError([&] { w.archive.pathInto(77); }).code, 4);
  w.archive.pathOut();
  w.archive.pathOut();
  EXPECT_EQ(w.archive.depth(), 0u);
}

TEST(SiteArchiveFormat, FirstOfTwoEqualIdsWins) {
  Bytes b = header(30);
  // The first item takes 30 to 40, ten header bytes and one value byte, so the second one starts
  // at 41.
  item(b, 3, Z8Archive::UINT8, 41, 1);
  b.push_back(11);
  item(b, 3, Z8Archive::UINT8, 0, 1);
  b.push_back(22);
  Reader r(b);
  std::uint8_t v = 0;
  ASSERT_TRUE(r.archive.readUInt8(3, v));
  EXPECT_EQ(v, 11);
}

TEST(SiteArchiveFormat, ValuesOverwriteInPlace) {
  Writer w;
  w.archive.writeUInt32(4, 1);
  const std::uint32_t size = w.stream.size();
  w.archive.writeUInt32(4, 2);
  EXPECT_EQ(w.stream.size(), size);
  const std::uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  const std::uint8_t eight[8] = {};
  w.archive.writeBinary(5, six, 6);
  const std::uint32_t before = w.stream.size();
  // Items never change size: eight bytes do not fit the six stored, and the stream must not grow
  // by a failed attempt.
  EXPECT_EQ(archiveError([&] { w.archive.writeBinary(5, eight, 8); }).code, 7);
  EXPECT_EQ(w.stream.size(), before);

  w.archive.writeBool(1, true);
  w.archive.writeUInt8(2, 200);
  w.archive.writeUInt16(3, 60000);
  // Ids need not be written in rising order; the reader finds each by its number.
  w.archive.writeInt32(6, -5);
  Reader r(w.stream);
  bool flag = false;
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::uint8_t bin[6] = {};
  EXPECT_TRUE(r.archive.readBool(1, flag) && flag);
  EXPECT_TRUE(r.archive.readUInt8(2, u8) && u8 == 200);
  EXPECT_TRUE(r.archive.readUInt16(3, u16) && u16 == 60000);
  EXPECT_TRUE(r.archive.readUInt32(4, u32) && u32 == 2);
  EXPECT_TRUE(r.archive.readBinary(5, bin, 6) && bin[5] == 6);
  EXPECT_TRUE(r.archive.readInt32(6, i32) && i32 == -5);
  EXPECT_EQ(archiveError([&] { r.archive.readUInt16(4, u16); }).code, 6);
  // A missing item must leave the caller's variable alone, so a default set beforehand survives.
  bool untouched = true;
  EXPECT_FALSE(r.archive.readBool(99, untouched));
  EXPECT_TRUE(untouched);
}

TEST(SiteArchiveFormat, ArraysAndTheirRanges) {
  Writer w;
  const std::uint32_t four[4] = {10, 20, 30, 40};
  w.archive.writeUInt32Array(1, four, 4);
  // With a count of 0 the source may be null; the array still exists and reads back as empty.
  w.archive.writeUInt8Array(2, nullptr, 0);
  const std::int16_t signedPair[2] = {-2, 3};
  // Signed elements are stored by their bit pattern, so -2 goes out as 0xFFFE and readInt16Array
  // returns it as -2.
  w.archive.writeUInt16Array(3, reinterpret_cast<const std::uint16_t*>(signedPair), 2);
  w.archive.writeUInt8(4, 1);
  Reader r(w.stream);
  EXPECT_EQ(r.archive.readArrayCount(1), 4u);
  std::uint32_t out[4] = {};
  // The arguments are the first index and the count, where 0 means up to the end. Elements 1 to 3
  // land at the start of out, so out[2] is 40.
  ASSERT_TRUE(r.archive.readUInt32Array(1, out, 1, 0));
  EXPECT_EQ(out[0], 20u);
  EXPECT_EQ(out[2], 40u);
  struct Case {
    std::uint32_t first, count;
    // With four elements, starting at 2 leaves a count of 1 to 2, so 3 is reported against those
    // bounds. A start of 4 or 5 is itself outside 0 to 3, even when the count is 0.
    std::int32_t lower, upper, value;
  } cases[] = {{2, 3, 1, 2, 3}, {4, 1, 0, 3, 4}, {5, 0, 0, 3, 5}};
  for (const auto& c : cases) {
    const auto e = rangeError([&] { r.archive.readUInt32Array(1, out, c.first, c.count); });
    EXPECT_EQ(e.domain, Z8String(u"read...Array"));
    EXPECT_EQ(e.lower(), c.lower);
    EXPECT_EQ(e.upper(), c.upper);
    EXPECT_EQ(e.value(), c.value);
    EXPECT_EQ(r.archive.depth(), 1u);  // left inside the array after the error
    // Without this step the next case would look for item 1 inside the array instead of at the
    // root.
    r.archive.pathOut();
  }
  std::uint8_t none = 7;
  EXPECT_TRUE(r.archive.readUInt8Array(2, &none, 0, 0));
  EXPECT_EQ(none, 7);
  std::int16_t back[2];
  ASSERT_TRUE(r.archive.readInt16Array(3, back, 0, 0));
  EXPECT_EQ(back[0], -2);
  std::vector<std::uint32_t> all;
  ASSERT_TRUE(r.archive.readUInt32Array(1, all));
  EXPECT_EQ(all, (std::vector<std::uint32_t>{10, 20, 30, 40}));
  EXPECT_FALSE(r.archive.readUInt32Array(9, all));
  // Asking for the count of a missing array is an error, while reading the missing array just
  // above only returns false.
  const Z8Exception missing = archiveError([&] { r.archive.readArrayCount(9); });
  EXPECT_EQ(missing.code, 5);
  EXPECT_EQ(missing.domain, Z8String(u"readArrayCount"));
  EXPECT_EQ(archiveError([&] { r.archive.readUInt32Array(4, out, 0, 0); }).code, 6);
}

TEST(SiteArchiveFormat, RewritingAnArrayWithAnotherCountLeavesItIntact) {
  Writer w;
  const std::uint16_t three[3] = {1, 2, 3};
  w.archive.writeUInt16Array(1, three, 3);
  const std::uint16_t two[2] = {8, 9};
  EXPECT_EQ(archiveError([&] { w.archive.writeUInt16Array(1, two, 2); }).code, 7);
  // Returns to the root before item 1 is written again. Three elements match the stored count, so
  // this write succeeds.
  w.archive.pathOut();
  const std::uint16_t again[3] = {4, 5, 6};
  w.archive.writeUInt16Array(1, again, 3);
  Reader r(w.stream);
  std::vector<std::uint16_t> back;
  ASSERT_TRUE(r.archive.readUInt16Array(1, back));
  EXPECT_EQ(back, (std::vector<std::uint16_t>{4, 5, 6}));
}

// A crafted element count must not allocate more than the input holds.
TEST(SiteArchiveFormat, HugeElementCountIsRefusedBeforeAllocating) {
  Bytes b = header(30);
  // The container at 30 holds the count item at 40 and the element item at 54. The claimed size
  // 0xFFFFFFFC is exactly 0x3FFFFFFF times 4, so the two agree with each other and only the 8
  // bytes that really follow expose them.
  item(b, 1, Z8Archive::PATH, 0, 40);
  item(b, 1, Z8Archive::UINT32, 54, 4);
  put32(b, 0x3FFFFFFFu);
  item(b, 2, Z8Archive::BINARY, 0, 0xFFFFFFFCu);
  b.insert(b.end(), 8, 0);
  Reader r(b);
  std::vector<std::uint32_t> out;
  EXPECT_THROW(r.archive.readUInt32Array(1, out), Z8RangeException);
  EXPECT_TRUE(out.empty());
  // Count without element bytes.
  Bytes c = header(30);
  item(c, 1, Z8Archive::PATH, 0, 40);
  // A next of 0 ends the list after the count, so five elements are promised and no element item
  // exists.
  item(c, 1, Z8Archive::UINT32, 0, 4);
  put32(c, 5);
  Reader rc(c);
  EXPECT_THROW(rc.archive.readUInt32Array(1, out), Z8RangeException);
}

TEST(SiteArchiveFormat, ObjectsAndTheirContainers) {
  Writer w;
  w.archive.writeUInt8(1, 5);
  const Z8String text(u"abc");
  w.archive.writeObject(2, text);
  const std::uint32_t size = w.stream.size();
  w.archive.writeObject(2, Z8String(u"xyz"));  // same container, same-sized items
  EXPECT_EQ(w.stream.size(), size);
  Reader r(w.stream);
  Z8String back;
  // Item 1 is a plain value, not a container, so it cannot be read as an object.
  EXPECT_EQ(archiveError([&] { r.archive.readObject(1, back); }).code, 6);
  ASSERT_TRUE(r.archive.readObject(2, back));
  EXPECT_EQ(back, Z8String(u"xyz"));
  Z8String untouched(u"keep");
  EXPECT_FALSE(r.archive.readObject(3, untouched));
  EXPECT_EQ(untouched, Z8String(u"keep"));
}

TEST(SiteArchiveFormat, TextDump) {
  Writer w;
  w.archive.appendPath(1);
  w.archive.pathInto(1);
  w.archive.writeBool(1, true);
  w.archive.appendPath(2);
  w.archive.pathInto(2);
  w.archive.writeUInt8(3, 0xFF);
  w.archive.pathOut();
  w.archive.pathOut();
  w.archive.writeInt32(4, -7);
  const std::uint8_t b[2] = {1, 2};
  w.archive.writeBinary(5, b, 2);
  w.archive.writeUInt16(6, 65535);
  Bytes bytes(w.stream.buffer(), w.stream.buffer() + w.stream.size());
  // An INT8 of 0xFF and two types the writers never make.
  const auto end = static_cast<std::uint32_t>(bytes.size());
  // Link the last root child (the UINT16 at end - 12) to the new items.
  bytes[end - 12 + 2] = static_cast<std::uint8_t>(end);
  // Two bytes are enough for the link, because the archive is far shorter than 65536 bytes and the
  // upper half of the field is already 0.
  bytes[end - 12 + 3] = static_cast<std::uint8_t>(end >> 8);
  // Each new next field is worked out from the item sizes: the INT8 takes 11 bytes and the empty
  // type 13 item 10, so the last one starts at end + 21.
  item(bytes, 7, Z8Archive::INT8, end + 11, 1);
  // The same byte prints as 255 for the UINT8 above and must print as -1 here.
  bytes.push_back(0xFF);
  item(bytes, 8, 13, end + 21, 0);
  item(bytes, 9, Z8Archive::UINT64, 0, 8);
  put32(bytes, 0xFFFFFFFFu);
  put32(bytes, 0xFFFFFFFFu);
  Reader r(bytes);
  EXPECT_EQ(toUtf8(r.archive.toString()),
            "{\n"
            "  [1:PATH]\n"
            "    [1:BOOL]=true\n"
            "    [2:PATH]\n"
            "      [3:UINT8]=255\n"
            "  [4:INT32]=-7\n"
            "  [5:BINARY]=...\n"
            "  [6:UINT16]=65535\n"
            "  [7:INT8]=-1\n"
            "  [8:UNKNOWN(13)]\n"
            "  [9:UINT64]=18446744073709551615\n"
            "}");
}

// Links that point back (a loop, an ancestor) used to hang the look-ups or
// overflow the stack of the text dump.
TEST(SiteArchiveFormat, BackwardLinksAreRefused) {
  struct Case {
    const char* name;
    std::uint32_t next, data;  // of the one child at 30 (a container)
  } cases[] = {{"next to itself", 30, 0}, {"next back to the header", 10, 0}, {"child is its parent", 0, 30},
               {"child is the root", 0, 20}};
  for (const auto& c : cases) {
    Bytes b = header(30);
    item(b, 1, Z8Archive::PATH, c.next, c.data);
    Reader r(b);
    // Item 1 does not match id 2, so the search has to follow the bad next link. The other cases
    // have a next of 0 and go wrong only on the way down.
    if (c.next) {
      EXPECT_EQ(archiveError([&] { r.archive.findItem(2, Z8Archive::UINT8, 1); }).code, 8) << c.name;
    }
    EXPECT_EQ(archiveError([&] { (void)r.archive.toString(); }).code, 8) << c.name;
    if (c.data) {
      // Entering the container succeeds; the bad child link is refused when the first look-up
      // inside follows it.
      r.archive.pathInto(1);
      EXPECT_EQ(archiveError([&] { r.archive.findItem(2, Z8Archive::UINT8, 1); }).code, 8) << c.name;
    }
  }
}

TEST(SiteArchiveFormat, DeepNestingIsBounded) {
  Bytes b = header(30);
  // Each container names the one directly behind it: level 0 at 30 points to 40, and level 99 at
  // 1020 points to the empty one at 1030. All links lead forward, so the error must come from the
  // depth limit, code 9, and not from the link check, code 8.
  for (std::uint32_t level = 0; level < 100; ++level) item(b, 1, Z8Archive::PATH, 0, 40 + 10 * level);
  item(b, 1, Z8Archive::PATH, 0, 0);
  Reader r(b);
  const Z8Exception e = archiveError([&] { (void)r.archive.toString(); });
  EXPECT_EQ(e.code, 9);
  EXPECT_EQ(e.domain, Z8String(u"Z8Archive::scan()"));
}

}  // namespace

}  // namespace archive_test
