// Stored records byte for byte against their layouts, storage time, keys,
// the clip size bookkeeping and the storage exception.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "orno/bank.h"
#include "orno/clip_identity.h"
#include "orno/clip_sizes.h"
#include "orno/exception.h"
#include "orno/globals.h"
#include "orno/rec_time.h"
#include "orno/records.h"
#include "orno/storage.h"
#include "orno/stream.h"
#include "storage_fixture.h"

namespace records_test {

using namespace storage_test;
using Orno::PFileHandle;
using Orno::RecordKey;

namespace {

// MD5 (RFC 1321) digests worked out by an independent implementation.
constexpr char identityDigests[] =
    "5206560a306a2e085a437fd258eb57cedd7536794b63bf90eccfd37f9b147d7f5dbc98dcc983a70728bd082d1a47546e"
    "b9ece18c950afbfa6b0fdbfa4ff731d3e1e1d3d40573127e9ee0480caf1283d63a3ea00cfc35332cedf6e5e9a32e94da"
    "d20caec3b48a1eef164cb4ca81ba2587336d5ebc5436534e61d16e63ddfca327f186217753c37b9b9f958d906208506e"
    "e1e1d3d40573127e9ee0480caf1283d68d9c307cb7f3c4a32822a51922d1ceaaf186217753c37b9b9f958d906208506e"
    "336d5ebc5436534e61d16e63ddfca3270d61f8370cad1d412f80b84d143e1257d20caec3b48a1eef164cb4ca81ba2587"
    "dd7536794b63bf90eccfd37f9b147d7f44c29edb103a2872f519ad0c9a0fdaaa336d5ebc5436534e61d16e63ddfca327"
    "dd7536794b63bf90eccfd37f9b147d7ff623e75af30e62bbd73d6df5b50bb7b53a3ea00cfc35332cedf6e5e9a32e94da"
    "8d9c307cb7f3c4a32822a51922d1ceaab9ece18c950afbfa6b0fdbfa4ff731d3dd7536794b63bf90eccfd37f9b147d7f"
    "b9ece18c950afbfa6b0fdbfa4ff731d357cec4137b614c87cb4e24a3d003a3e0";
constexpr char secretDigest[] = "5eb65d433a752f20d1da4eb86c784c8a";  // MD5("secret")

// Takes the digits two at a time, so "0a1f" gives 0x0A and 0x1F. Testing hex[i] before hex[i + 1]
// keeps the loop from reading past the terminator, and a lone last digit is dropped. std::stoi
// throws on a pair that does not start with a hex digit.
std::vector<std::uint8_t> fromHex(const char* hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return bytes;
}

// Bytes of a stored record, placed by the offsets of its layout table. Bytes
// that the writer passes over keep the file's filler.
class Layout {
 public:
  // The filler decides what an unplaced byte means. With the file's own filler the writer must
  // leave that byte alone; with 0 it must store a zero there, because the file beneath holds 0xEE.
  Layout(std::size_t size, std::uint8_t filler) : bytes_(size, filler) {}
  Layout& u8(std::size_t at, std::uint8_t v) {
    // The checked at() turns an offset beyond the record size into an exception, so a wrong layout
    // entry cannot write outside the vector. The other setters end up here or use at() themselves.
    bytes_.at(at) = v;
    return *this;
  }
  // Low byte first, whatever the byte order of the host: 0x0605 becomes 05 06.
  Layout& u16(std::size_t at, std::uint16_t v) { return u8(at, static_cast<std::uint8_t>(v)).u8(at + 1, v >> 8); }
  // The low half goes first through u16, so 0x11223344 is placed as 44 33 22 11.
  Layout& u32(std::size_t at, std::uint32_t v) {
    return u16(at, static_cast<std::uint16_t>(v)).u16(at + 2, static_cast<std::uint16_t>(v >> 16));
  }
  // A key takes 12 bytes without padding: first at +0, the packed date at +4, fineTime at +8.
  // Fields behind a key therefore start 12 bytes later, as in the frame record with its key at 2
  // and the next field at 14.
  Layout& key(std::size_t at, const RecordKey& k) { return u32(at, k.first).u32(at + 4, k.dateTime.bits).u32(at + 8, k.fineTime); }
  Layout& raw(std::size_t at, const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) bytes_.at(at + i) = p[i];
    return *this;
  }
  Layout& fill(std::size_t at, std::size_t n, std::uint8_t v) {
    for (std::size_t i = 0; i < n; ++i) bytes_.at(at + i) = v;
    return *this;
  }
  // The reference points into this Layout. The case lambdas chain on a temporary, which works
  // because they return the vector by value and so copy it before the temporary is gone.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The u suffix keeps the product unsigned. 29 * 86400000 is 2505600000, which overflows a signed
// 32-bit int, while the full sum 2591999999 still fits the unsigned fineTime.
const RecordKey k1(0, Orno::packDateTime(2024, 2, 29, 23, 59, 59), 29 * 86400000u + 86399999u);
const RecordKey k2(0, Orno::packDateTime(2033, 12, 31, 0, 0, 1), 5);
const RecordKey k3(7, Orno::packDateTime(1970, 1, 1, 0, 0, 0), 0);

// One physical file with one logical file "rec" of 64 KB, filled with 0xEE.
class StorageRecordFile : public PoolTest {
 protected:
  // Must differ from 0, otherwise a byte that the writer skips could not be told from one it
  // stores as zero.
  static constexpr std::uint8_t filler = 0xEE;
  // The host file has to exist before disk.open, and the window has to be added before the handle
  // can open "rec". The window begins at the start of the host file, so handle positions are also
  // offsets in records.bin. If an ASSERT fails here, GoogleTest skips the test body but still runs
  // TearDown.
  void SetUp() override {
    PoolTest::SetUp();
    writeHostFile(hostPath("C:\\records.bin"), std::vector<std::uint8_t>(65536, filler));
    ASSERT_TRUE(disk.setName("C:\\records.bin"));
    disk.addWindow("rec", 65536, 0);
    ASSERT_TRUE(disk.open(true));
    ASSERT_TRUE(handle.open(&disk, "rec", PFileHandle::modeRead | PFileHandle::modeWrite));
  }
  // Runs in the reverse order of SetUp: the handle works on the disk and is closed first, and the
  // base fixture goes last.
  void TearDown() override {
    handle.close();
    disk.close();
    PoolTest::TearDown();
  }
  // Reads the host file directly instead of through the handle, so a mistake shared by the reading
  // and writing code cannot hide itself. The handle is still open at that moment, so a write must
  // already have reached the host file. The range at to at + n must lie inside the file, since the
  // iterators are not checked.
  std::vector<std::uint8_t> fileBytes(std::size_t at, std::size_t n) {
    auto all = readHostFile(hostPath("C:\\records.bin"));
    return std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(at),
                                     all.begin() + static_cast<std::ptrdiff_t>(at + n));
  }

  // Declared before disk, which receives its address. Members are destroyed in reverse order, so
  // the manager outlives both the disk and the handle.
  Orno::PFileManagerShareOneFile manager;
  WindowDisk disk{&manager};
  PFileHandle handle;
};

// One row of the round trip table. The expected image is put together by hand from offsets, while
// write and copy go through the record class, so the two sides share only the sample values.
struct RecordCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> expected;
  std::function<bool(PFileHandle&)> write;
  // Reads the record at the handle's position into a fresh object and
  // writes that object again at `rewriteAt`.
  std::function<bool(PFileHandle&, std::uint32_t rewriteAt)> copy;
};

std::vector<std::uint8_t> payloadBytes(std::size_t n) { return pattern(n, 42); }

// The payload is static because the record holds only a pointer to it and is returned by value; a
// local buffer would be gone before the caller writes the record.
Orno::FrameRecord sampleVideo() {
  static const auto payload = payloadBytes(10);
  Orno::FrameRecord r;
  r.kind = Orno::FrameHeader::kindVideo;
  r.camera = 5;
  r.key = k1;
  r.dataPosition = 0x11223344;
  r.payloadSize = 10;
  r.flags = 0x11;
  r.frameNumber = 77;
  // Non-zero, so that it shows in the stored bytes and so that StoredSizesAndValidity can see the
  // last one survive clear().
  r.reserved3[0] = 1;
  r.reserved3[1] = 2;
  r.reserved3[2] = 3;
  r.width = 704;
  r.height = 576;
  r.setTitle("Front door");
  r.payload = payload.data();
  for (int i = 0; i < 32; ++i) r.fingerprint[i] = static_cast<std::uint8_t>(0x80 + i);
  return r;
}

// Width, height and title stay unset, because a text record has no picture part. Like the video
// sample it keeps its payload in a static buffer that outlives the returned record.
Orno::FrameRecord sampleText() {
  static const auto payload = payloadBytes(5);
  Orno::FrameRecord r;
  r.kind = Orno::FrameHeader::kindText;
  r.camera = 3;
  r.textCamera = 31;
  r.key = k2;
  r.payloadSize = 5;
  r.flags = 0x12;
  r.payload = payload.data();
  for (int i = 0; i < 32; ++i) r.fingerprint[i] = static_cast<std::uint8_t>(i);
  return r;
}

// Builds the image of a frame record that carries a fingerprint; the 32 bytes for it are added
// without looking at the flags, so a record without one needs a different expectation. The sample
// video takes 67 + 10 + 32 = 109 bytes, the sample text 32 + 5 + 32 = 69.
std::vector<std::uint8_t> frameExpected(const Orno::FrameRecord& r, std::uint8_t filler) {
  const bool picture = r.kind != Orno::FrameHeader::kindText;
  // Both kinds share 32 header bytes. A picture adds width and height (4 bytes) and a 31-byte
  // title, which gives 67.
  const std::size_t body = picture ? 67 : 32;
  Layout l(body + r.payloadSize + 32, filler);
  l.u8(0, r.kind).u8(1, r.camera).key(2, r.key).u32(14, r.dataPosition).u8(18, r.textCamera);
  l.u32(19, r.payloadSize).u8(23, r.flags).u32(24, r.frameNumber).u8(28, 0).raw(29, r.reserved3, 3);
  if (picture) {
    // The title field is zeroed first and then overlaid, so a short title is zero padded. A title
    // of 31 characters fills the field and leaves no stored terminator.
    l.u16(32, r.width).u16(34, r.height).fill(36, 31, 0).raw(36, r.title, std::strlen(r.title));
  }
  l.raw(body, r.payload, r.payloadSize).raw(body + r.payloadSize, r.fingerprint, 32);
  return l.bytes();
}

// The local buffer has to stay alive until writeTo has run, since the record refers to its payload
// by pointer. Its 64 bytes are enough for the sample payloads of 10 and 5 bytes.
bool copyFrame(PFileHandle& h, std::uint32_t at) {
  Orno::FrameRecord r;
  std::uint8_t buffer[64];
  if (!r.readFrom(h, buffer, sizeof buffer)) return false;
  return h.seek(PFileHandle::fromStart, at) && r.writeTo(h);
}

// clear() comes first so that the fields not set below have known contents. The titles use the
// first slot, one in between and the last, the last with the longest accepted length of 31. The
// mask 0x80000005 has bits 0, 2 and 31 set, matching the titled cameras.
Orno::ClipHeader sampleClipHeader() {
  Orno::ClipHeader c;
  c.clear();
  c.range.set(k1, k2);
  c.recordedSeconds = 3600;
  c.creationKey = k3;
  c.setUserId("operator");
  c.cameraMask = 0x80000005;
  c.setCameraTitle(0, "Entrance");
  c.setCameraTitle(2, "Yard");
  c.setCameraTitle(31, std::string(31, 'T').c_str());
  c.setSiteName("SITE-A");
  return c;
}

// The fields get different values, so two fields swapped in the stored record show up as a
// mismatch.
Orno::Bank sampleBank() {
  Orno::Bank b;
  b.recordType = 20;
  b.flags = 0x06;
  b.firstKey = k1;
  b.lastKey = k2;
  b.indexUsed = 0x1000;
  b.dataUsed = 0x123456;
  b.partitionKey = k3;
  b.cameraMask = 0xA5A5A5A5;
  b.startPosition = 0x40;
  b.spareByte = 9;
  b.segmentCount = 4;
  return b;
}

// The per-camera bytes are deliberately not the OR of the minute bytes: cameras[3] is 9. A later
// recalculation from the minutes is therefore visible, as in HourBlockMinuteOperations. The
// largest values, 93 and 90, fit a byte.
Orno::RecHour::Index sampleHour() {
  Orno::RecHour::Index h;
  h.key = k1;
  for (int c = 0; c < 32; ++c) h.cameras[c] = static_cast<std::uint8_t>(c * 3);
  h.position = 0xCAFE;
  for (int m = 0; m < 60; ++m)
    for (int c = 0; c < 32; ++c) h.minutes[m][c] = static_cast<std::uint8_t>(m + c);
  return h;
}

// Layouts that take the filler belong to records whose writer passes over some bytes; the ones
// built on 0 demand that the writer stores the unnamed bytes as zeros. To add a record type,
// append a row here and the round trip test picks it up.
std::vector<RecordCase> recordCases(std::uint8_t filler) {
  std::vector<RecordCase> cases;
  cases.push_back({"record key", [] { return Layout(12, 0).key(0, k1).bytes(); },
                   [](PFileHandle& h) { return k1.writeTo(h, false); },
                   [](PFileHandle& h, std::uint32_t at) {
                     RecordKey k;
                     return k.readFrom(h) && h.seek(PFileHandle::fromStart, at) && k.writeTo(h, false);
                   }});
  // The first key lies at 0 and the second follows directly at 12, with nothing in between.
  cases.push_back({"key range", [] { return Layout(24, 0).key(0, k1).key(12, k2).bytes(); },
                   [](PFileHandle& h) {
                     Orno::RecordKeyRange r;
                     r.set(k1, k2);
                     return r.writeTo(h, true);
                   },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::RecordKeyRange r;
                     return r.readFrom(h) && h.seek(PFileHandle::fromStart, at) && r.writeTo(h, true);
                   }});
  cases.push_back({"video frame record", [filler] { return frameExpected(sampleVideo(), filler); },
                   [](PFileHandle& h) { return sampleVideo().writeTo(h); }, copyFrame});
  cases.push_back({"text frame record", [filler] { return frameExpected(sampleText(), filler); },
                   [](PFileHandle& h) { return sampleText().writeTo(h); }, copyFrame});
  cases.push_back({"text-in record",
                   [] {
                     // Three single bytes come first, so the key sits unaligned at 3 and ends at
                     // 15. The fixed part is 32 bytes and the text follows without a terminator:
                     // 32 + 4 = 36.
                     return Layout(36, 0).u8(0, 2).u8(1, 3).u8(2, 0).key(3, k2).u32(15, 0x0BADF00D).u32(19, 4)
                         .u32(23, 0x80000001).u32(27, 0).u8(31, 0).raw(32, "ABCD", 4).bytes();
                   },
                   [](PFileHandle& h) {
                     Orno::TextInRecord t;
                     t.channel = 2;
                     t.linePosition = Orno::TextInHeader::lineOnly;
                     t.key = k2;
                     t.dataPosition = 0x0BADF00D;
                     t.textLength = 4;
                     t.cameraMask = 0x80000001;
                     t.text = "ABCD";
                     return t.writeTo(h);
                   },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::TextInRecord t;
                     char text[8];
                     return t.readFrom(h, text, sizeof text) && h.seek(PFileHandle::fromStart, at) && t.writeTo(h);
                   }});
  cases.push_back({"clip header",
                   [filler] {
                     // The size follows from the last field: the site name at 1098 is 16 bytes
                     // long, and 1098 + 16 = 1114.
                     Layout l(1114, 0);
                     // The user id field spans 40 to 55. "operator" takes eight bytes and the
                     // other eight are zeros, although clear() had filled the field with spaces,
                     // so setUserId must overwrite the whole field.
                     l.key(0, k1).key(12, k2).u32(24, 3600).key(28, k3).raw(40, "operator", 8).fill(48, 8, 0);
                     // Bytes 60 to 63 keep the filler because the writer skips them. Title i
                     // starts at 64 + 32 * i, so the 32 slots end at 1088.
                     l.u32(56, 0x80000005).fill(60, 4, filler).fill(64, 1024, 0);
                     // The last title covers 1056 to 1086, and byte 1087 stays 0 as its
                     // terminator.
                     l.raw(64, "Entrance", 8).raw(64 + 2 * 32, "Yard", 4).fill(64 + 31 * 32, 31, 'T');
                     // Nine letters plus the literal's terminating zero make the ten bytes from
                     // 1088 to 1097. Unlike the user id, the site name is padded with spaces.
                     l.raw(1088, "SITENAMEM", 10).fill(1098, 16, ' ').raw(1098, "SITE-A", 6);
                     return l.bytes();
                   },
                   [](PFileHandle& h) { return sampleClipHeader().writeTo(h); },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::ClipHeader c;
                     return c.readFrom(h) && h.seek(PFileHandle::fromStart, at) && c.writeTo(h);
                   }});
  cases.push_back({"clip password",
                   [filler] {
                     // One flag byte and the 16 digest bytes fill 0 to 16. The other 15 bytes keep
                     // the filler, yet they count in the record's length, so the writer has to
                     // move past them.
                     return Layout(32, filler).u8(0, 1).raw(1, fromHex(secretDigest).data(), 16).bytes();
                   },
                   [](PFileHandle& h) {
                     Orno::ClipPassword p;
                     p.set = 1;
                     Orno::digestText(p, "secret");
                     return p.writeTo(h);
                   },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::ClipPassword p;
                     return p.readFrom(h) && h.seek(PFileHandle::fromStart, at) && p.writeTo(h);
                   }});
  cases.push_back({"storage info",
                   [] {
                     // The magic is 19 characters and its terminator, hence 20. The byte at 28
                     // pushes the following 32-bit words to the unaligned offsets 29, 33 and 37.
                     // Bytes 41 to 63 are expected as written zeros.
                     return Layout(64, 0).raw(0, "This is Fjord Magic", 20).u32(20, 0xFE).u16(24, 111).u16(26, 0)
                         .u8(28, 3).u32(29, 0x01020304).u32(33, 0).u32(37, 0).bytes();
                   },
                   [](PFileHandle& h) {
                     Orno::StorageInfo s;
                     std::memcpy(s.magic, Orno::StorageInfo::clipMagic, 20);
                     s.formatCode = 0xFE;
                     s.version = 111;
                     s.kind = 3;
                     s.infoWord = 0x01020304;
                     s.clearedWord = 0x55555555;  // always stored as 0
                     return s.writeTo(h);
                   },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::StorageInfo s;
                     return s.readFrom(h) && h.seek(PFileHandle::fromStart, at) && s.writeTo(h);
                   }});
  cases.push_back({"clip sizes",
                   [] {
                     Layout l(40, 0);
                     // The high half of each word holds its number counted from 1 and the low half
                     // its index, so word 2 is 0x30002. A word stored in the wrong place is
                     // recognised by its value.
                     for (int i = 0; i < 10; ++i) l.u32(4 * i, 0x10000u * (i + 1) + static_cast<std::uint32_t>(i));
                     return l.bytes();
                   },
                   [](PFileHandle& h) {
                     Orno::ClipCopyFileSizes s;
                     for (int i = 0; i < 10; ++i) s.setWord(i, 0x10000u * (i + 1) + static_cast<std::uint32_t>(i));
                     return s.writeTo(h);
                   },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::ClipCopyFileSizes s;
                     return s.readFrom(h) && h.seek(PFileHandle::fromStart, at) && s.writeTo(h);
                   }});
  cases.push_back({"storage header",
                   [filler] {
                     // Here the magic is 27 characters and a terminator, 28 bytes. Bytes 37 to 63
                     // keep the filler, in contrast to the storage info, whose tail is written as
                     // zeros.
                     return Layout(64, filler).raw(0, "This is Fjord Storage Magic", 28).u8(28, 3)
                         .u32(29, 0x01020304).u16(33, 5).u8(35, 0).u8(36, 0).bytes();
                   },
                   [](PFileHandle& h) {
                     Orno::StorageHeader s;
                     std::memcpy(s.magic, Orno::StorageHeader::storageMagic, 28);
                     s.kind = 3;
                     s.infoWord = 0x01020304;
                     s.bankCount = 5;
                     return s.writeTo(h);
                   },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::StorageHeader s;
                     return s.readFrom(h) && h.seek(PFileHandle::fromStart, at) && s.writeTo(h);
                   }});
  cases.push_back({"bank record",
                   [] {
                     // The fields are packed, so the keys lie at 2, 14 and 34 without alignment.
                     // Bytes 56 to 63 have to be written as zeros.
                     return Layout(64, 0).u8(0, 20).u8(1, 6).key(2, k1).key(14, k2).u32(26, 0x1000)
                         .u32(30, 0x123456).key(34, k3).u32(46, 0xA5A5A5A5).u32(50, 0x40).u8(54, 9).u8(55, 4)
                         .bytes();
                   },
                   [](PFileHandle& h) { return sampleBank().writeRecord(h); },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::Bank b;
                     return b.readRecord(h) && h.seek(PFileHandle::fromStart, at) && b.writeRecord(h);
                   }});
  cases.push_back({"record-time entry",
                   [] {
                     // 12 key bytes, 32 camera bytes and the 4-byte position fill all 48 bytes.
                     Layout l(48, 0);
                     l.key(0, k1);
                     for (int c = 0; c < 32; ++c) l.u8(12 + c, static_cast<std::uint8_t>(c * 3));
                     return l.u32(44, 0xCAFE).bytes();
                   },
                   [](PFileHandle& h) {
                     Orno::RecHour::Index hour = sampleHour();
                     // The cast selects RecTime's own writeTo, which stores just the 48-byte
                     // entry. Called on the hour itself, writeTo stores the 1968-byte block of the
                     // next case.
                     return static_cast<const Orno::RecTime&>(hour).writeTo(h);
                   },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::RecTime t;
                     // The loaded state has no place in the 48 stored bytes, so isLoaded() can be
                     // true here only because reading sets it.
                     return t.readFrom(h) && t.isLoaded() && h.seek(PFileHandle::fromStart, at) && t.writeTo(h);
                   }});
  cases.push_back({"record-time hour block",
                   [] {
                     // The 48-byte entry is followed by 60 minutes of 32 camera bytes each: 48 +
                     // 1920 = 1968.
                     Layout l(1968, 0);
                     l.key(0, k1);
                     for (int c = 0; c < 32; ++c) l.u8(12 + c, static_cast<std::uint8_t>(c * 3));
                     l.u32(44, 0xCAFE);
                     for (int m = 0; m < 60; ++m)
                       for (int c = 0; c < 32; ++c) l.u8(48 + 32 * m + c, static_cast<std::uint8_t>(m + c));
                     return l.bytes();
                   },
                   [](PFileHandle& h) { return sampleHour().writeTo(h); },
                   [](PFileHandle& h, std::uint32_t at) {
                     Orno::RecHour::Index t;
                     return t.readFrom(h) && t.isLoaded() && h.seek(PFileHandle::fromStart, at) && t.writeTo(h);
                   }});
  cases.push_back({"identity block",
                   [] {
                     // Character k's digest at 16 k; equal characters give equal groups.
                     return Layout(512, 0xA5).raw(0, fromHex(identityDigests).data(), 416).bytes();
                   },
                   [](PFileHandle& h) {
                     // Left uninitialised on purpose of the check: buildIdentityBlock has to set
                     // all 512 bytes, namely 26 digests of 16 bytes (416) and 96 bytes of 0xA5.
                     std::uint8_t block[512];
                     Orno::ClipCopyStorageInfoManager::buildIdentityBlock(block);
                     return Orno::ClipCopyStorageInfoManager::writeIdentityBlock(h, block);
                   },
                   [](PFileHandle& h, std::uint32_t at) {
                     std::uint8_t block[512];
                     return h.read(block, 512) && h.seek(PFileHandle::fromStart, at) &&
                            Orno::ClipCopyStorageInfoManager::writeIdentityBlock(h, block);
                   }});
  return cases;
}

TEST_F(StorageRecordFile, EveryRecordTypeRoundTripsByteForByte) {
  // Far enough behind the first copy that the two cannot overlap; the longest record of the table
  // is 1968 bytes.
  constexpr std::uint32_t copyAt = 8192;
  for (const RecordCase& c : recordCases(filler)) {
    SCOPED_TRACE(c.name);
    // Each case starts on fresh filler. Otherwise bytes of the previous record could pass for
    // bytes written by this one, and skipped bytes would not show the filler.
    writeHostFile(hostPath("C:\\records.bin"), std::vector<std::uint8_t>(65536, filler));
    const auto expected = c.expected();
    ASSERT_TRUE(handle.seek(PFileHandle::fromStart, 0));
    ASSERT_TRUE(c.write(handle));
    // A writer that skips bytes, even at the end of its record, must still leave the handle
    // directly behind the record, where the next one would begin.
    EXPECT_EQ(handle.position(), expected.size());
    EXPECT_EQ(fileBytes(0, expected.size()), expected);
    // The four bytes behind the record must be untouched, which catches a writer that runs past
    // its size.
    EXPECT_EQ(fileBytes(expected.size(), 4), std::vector<std::uint8_t>(4, filler));
    ASSERT_TRUE(handle.seek(PFileHandle::fromStart, 0));
    // Reads the record into a fresh object and stores that again. A field that readFrom loses or
    // misplaces makes the second image differ from the expected one.
    ASSERT_TRUE(c.copy(handle, copyAt));
    EXPECT_EQ(fileBytes(copyAt, expected.size()), expected);
  }
}

TEST_F(StorageRecordFile, FrameRecordReadsCheckTheCallersBuffer) {
  Orno::FrameRecord video = sampleVideo();
  ASSERT_TRUE(video.writeTo(handle));
  ASSERT_TRUE(handle.seek(PFileHandle::fromStart, 0));
  Orno::FrameRecord back;
  // One byte less than the payload of 10.
  std::uint8_t small[9];
  EXPECT_FALSE(back.readFrom(handle, small, sizeof small));
  // The refusal comes before any payload is consumed: the handle stands directly behind the frame
  // header.
  EXPECT_EQ(handle.position(), Orno::FrameHeader::storedSize);
  // Without a buffer the payload and fingerprint are passed over.
  ASSERT_TRUE(handle.seek(PFileHandle::fromStart, 0));
  ASSERT_TRUE(back.readFrom(handle, nullptr, 0));
  EXPECT_EQ(handle.position(), video.storedSize());
  EXPECT_EQ(back.payload, nullptr);
  EXPECT_STREQ(back.title, "Front door");
  EXPECT_EQ(back.width, 704);
  // Holds although back has no payload pointer while video has one, so equals() does not take the
  // payload into account.
  EXPECT_TRUE(back.equals(video));
  // A text-in line longer than the buffer is not read into it.
  ASSERT_TRUE(handle.seek(PFileHandle::fromStart, 0));
  Orno::TextInRecord t;
  t.textLength = 4;
  t.text = "WXYZ";
  ASSERT_TRUE(t.writeTo(handle));
  ASSERT_TRUE(handle.seek(PFileHandle::fromStart, 0));
  char text[3] = {'a', 'b', 'c'};
  EXPECT_FALSE(t.readFrom(handle, text, sizeof text));
  // The refusal must come before the first character is copied; a partial read would have changed
  // the buffer.
  EXPECT_EQ(std::string(text, 3), "abc");
}

TEST_F(StorageRecordFile, ClipHeaderWithoutItsTagIsNotReadAsOne) {
  Orno::ClipHeader header;
  // Two kinds of failure are kept apart: a complete header with the wrong content throws, while
  // one that cannot be read returns false and leaves the reason in lastError().
  EXPECT_THROW(header.readFrom(handle), Orno::Exception);  // the file holds only filler
  // Leaves 1000 bytes, fewer than the 1114 of a clip header.
  ASSERT_TRUE(handle.seek(PFileHandle::fromStart, 65536 - 1000));
  EXPECT_FALSE(header.readFrom(handle));  // would pass the end of the file
  EXPECT_EQ(handle.lastError(), PFileHandle::errorRange);
}

TEST(StorageRecords, TextsLongerThanTheirFieldsAreRefused) {
  Orno::ClipHeader header;
  header.clear();
  // A cleared text field holds spaces, not zeros.
  EXPECT_EQ(std::string(header.userId, 16), std::string(16, ' '));
  EXPECT_EQ(std::string(header.siteName, 32), std::string(32, ' '));
  // The user id may use all 16 bytes without a terminator, while titles stop at 31 of 32
  // characters. The site name is refused from 17 characters on, although its field in memory has
  // 32.
  EXPECT_NO_THROW(header.setUserId(std::string(16, 'u').c_str()));
  EXPECT_THROW(header.setUserId(std::string(17, 'u').c_str()), Orno::Exception);
  EXPECT_THROW(header.setCameraTitle(0, std::string(32, 't').c_str()), Orno::Exception);
  EXPECT_THROW(header.setCameraTitle(32, "x"), Orno::Exception);
  EXPECT_THROW(header.setSiteName(std::string(17, 's').c_str()), Orno::Exception);
  Orno::FrameRecord frame;
  EXPECT_THROW(frame.setTitle(std::string(32, 't').c_str()), Orno::Exception);
  EXPECT_NO_THROW(frame.setTitle(std::string(31, 't').c_str()));
  EXPECT_EQ(std::strlen(frame.title), 31u);
}

TEST(StorageRecords, StoredSizesAndValidity) {
  Orno::FrameRecord f;
  f.kind = Orno::FrameHeader::kindVideo;
  f.payloadSize = 1000;
  // 67 fixed bytes of a picture and 1000 of payload. The fingerprint flag adds 32, giving 1099.
  EXPECT_EQ(f.storedSize(), 1067u);
  f.flags = Orno::FrameHeader::flagFingerprint;
  EXPECT_EQ(f.storedSize(), 1099u);
  f.kind = Orno::FrameHeader::kindText;
  f.payloadSize = 40;
  // The fingerprint flag is still set from above: 32 + 40 + 32 = 104.
  EXPECT_EQ(f.storedSize(), 104u);
  Orno::TextInRecord t;
  t.textLength = 1;
  EXPECT_EQ(t.storedSize(), 33u);

  // The refused rows differ from an accepted one in a single respect: camera 4 or text camera 32
  // for kind 2, camera 32 or an empty payload for kind 0, kind 5, and a missing key.
  struct Case {
    std::uint8_t kind, camera, textCamera;
    std::uint32_t payload;
    bool validKey, valid;
  } cases[] = {
      {2, 3, 31, 1, true, true},  {2, 4, 31, 1, true, false}, {2, 3, 32, 1, true, false},
      {0, 31, 0xFF, 1, true, true}, {0, 32, 0xFF, 1, true, false}, {0, 0, 0xFF, 0, true, false},
      {4, 0, 0xFF, 1, true, true},  {5, 0, 0xFF, 1, true, false}, {1, 0, 0xFF, 1, false, false},
  };
  for (const auto& c : cases) {
    Orno::FrameHeader h;
    h.kind = c.kind;
    h.camera = c.camera;
    h.textCamera = c.textCamera;
    h.payloadSize = c.payload;
    // Without this the header keeps the key it was built with, which has to count as invalid.
    if (c.validKey) h.key = k1;
    EXPECT_EQ(h.isValid(), c.valid) << int(c.kind) << " " << int(c.camera) << " " << int(c.textCamera);
  }
  // Clearing keeps the three trailing reserved bytes.
  Orno::FrameRecord r = sampleVideo();
  // The other fields go back to their unset values, and the payload pointer is dropped as well.
  r.clear();
  EXPECT_EQ(r.kind, 0xFF);
  EXPECT_EQ(r.camera, 0xFF);
  EXPECT_FALSE(r.key.isValid());
  EXPECT_EQ(r.reserved3[2], 3);
  EXPECT_EQ(r.payload, nullptr);
}

TEST(StorageTime, PackedDateTimeAtItsEdges) {
  // The year has six bits above bit 26, so 1970 to 2033 are the years that fit. 2100-02-28 is a
  // real date and still refused for that reason. 2000 is a leap year, 2023 is not.
  struct Case {
    int y, mo, d, h, mi, s;
    bool valid;
  } cases[] = {
      {1970, 1, 1, 0, 0, 0, true},     {2033, 12, 31, 23, 59, 59, true}, {2034, 1, 1, 0, 0, 0, false},
      {1969, 12, 31, 23, 59, 59, false}, {2024, 2, 29, 23, 59, 59, true}, {2023, 2, 29, 0, 0, 0, false},
      {2000, 2, 29, 0, 0, 0, true},    {2100, 2, 28, 0, 0, 0, false},    {2024, 4, 31, 0, 0, 0, false},
      {2024, 1, 0, 0, 0, 0, false},    {2024, 13, 1, 0, 0, 0, false},    {2024, 1, 1, 24, 0, 0, false},
      {2024, 1, 1, 0, 60, 0, false},   {2024, 1, 1, 0, 0, 60, false},    {2024, 1, 1, -1, 0, 0, false},
  };
  for (const auto& c : cases) {
    Orno::PackedDateTime p = Orno::packDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(p.isValid(), c.valid) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    if (!c.valid) {
      // Only the low 26 bits are compared, because the year bits are not part of the pattern.
      EXPECT_EQ(p.bits & 0x03FFFFFFu, Orno::PackedDateTime::invalidPattern);
      continue;
    }
    // From the top: year since 1970, then month at bit 22, day at 17, hour at 12, minute at 6 and
    // second at 0. As the larger unit is higher up, comparing the bits of two valid values orders
    // them in time.
    EXPECT_EQ(p.bits, static_cast<std::uint32_t>(c.y - 1970) << 26 | static_cast<std::uint32_t>(c.mo) << 22 |
                          static_cast<std::uint32_t>(c.d) << 17 | static_cast<std::uint32_t>(c.h) << 12 |
                          static_cast<std::uint32_t>(c.mi) << 6 | static_cast<std::uint32_t>(c.s));
    EXPECT_EQ(p.year(), c.y);
    EXPECT_EQ(p.day(), c.d);
  }
  // Month 1 gives 0x00400000 and day 1 gives 0x00020000; the remaining fields are 0.
  EXPECT_EQ(Orno::packDateTime(1970, 1, 1, 0, 0, 0).bits, 0x00420000u);

  // The invalid pattern keeps the year bits; it is never valid.
  Orno::PackedDateTime a = Orno::packDateTime(2024, 5, 6, 7, 8, 9);
  Orno::PackedDateTime b = Orno::packDateTime(1990, 5, 6, 7, 8, 9);
  a.invalidate();
  b.invalidate();
  // The year field is 2024 - 1970 = 54. By the layout above, the low bits read as month 13, day 0,
  // hour 25, minute 61 and second 61, so each of these fields is out of range by itself.
  EXPECT_EQ(a.bits, (54u << 26) | 0x03419F7Du);
  EXPECT_FALSE(a.isValid());
  EXPECT_FALSE(b.isValid());
  // Two invalid values differ when their years do, so validity must be tested with isValid() and
  // not by comparing with one invalid value.
  EXPECT_NE(a, b);
}

TEST(StorageTime, SecondsSpansAndLocalTime) {
  using namespace std::chrono;
  // Gets the expected seconds from the calendar of std::chrono, independently of toSeconds.
  auto unix = [](int y, unsigned m, unsigned d) {
    return static_cast<std::int64_t>(duration_cast<seconds>(sys_days(year(y) / month(m) / day(d)).time_since_epoch()).count());
  };
  EXPECT_EQ(Orno::toSeconds(Orno::packDateTime(1970, 1, 1, 0, 0, 0)), 0);
  EXPECT_EQ(Orno::toSeconds(Orno::packDateTime(2000, 3, 1, 0, 0, 0)), unix(2000, 3, 1));
  // 12:30:15 is 43200 + 1800 + 15 = 45015 seconds after midnight.
  EXPECT_EQ(Orno::toSeconds(Orno::packDateTime(2024, 2, 29, 12, 30, 15)), unix(2024, 2, 29) + 45015);
  // 2033 counts as 2032.
  EXPECT_EQ(Orno::toSeconds(Orno::packDateTime(2033, 6, 1, 0, 0, 0)), unix(2032, 6, 1));

  const Orno::PackedDateTime t0 = Orno::packDateTime(2024, 2, 29, 23, 59, 0);
  const Orno::PackedDateTime later = Orno::packDateTime(2024, 2, 29, 23, 59, 59);
  const Orno::PackedDateTime back = Orno::packDateTime(2024, 2, 29, 23, 57, 59);
  // The result is the first argument minus the second. 59 seconds make no whole minute, so
  // totalMinutes() is 0.
  Orno::TimeSpan s = Orno::TimeSpan::between(later, t0);
  EXPECT_EQ(s.totalMinutes(), 0);
  EXPECT_EQ(s.seconds, 59);
  s = Orno::TimeSpan::between(back, t0);
  // 23:57:59 is 61 seconds before 23:59:00. Both parts carry the sign, -1 minute and -1 second,
  // instead of -2 minutes and +59 seconds.
  EXPECT_EQ(s.minutes, -1);
  EXPECT_EQ(s.seconds, -1);
  EXPECT_EQ(s.totalSeconds(), -61);
  s = Orno::TimeSpan::between(Orno::packDateTime(2024, 3, 2, 1, 1, 1), Orno::packDateTime(2024, 3, 1, 0, 0, 0));
  EXPECT_EQ(s.days, 1);
  EXPECT_EQ(s.hours, 1);
  // 86400 + 3600 + 60 + 1.
  EXPECT_EQ(s.totalSeconds(), 90061);

  // The tests run with TZ=UTC.
  EXPECT_EQ(Orno::packTime(0).bits, Orno::packDateTime(1970, 1, 1, 0, 0, 0).bits);
  EXPECT_EQ(Orno::packTime(static_cast<std::int32_t>(unix(2024, 2, 29) + 3661)).bits,
            Orno::packDateTime(2024, 2, 29, 1, 1, 1).bits);
  // The seconds of 2034-01-01 still fit a signed 32-bit value, so the refusal comes from the year
  // range and not from the cast.
  EXPECT_FALSE(Orno::packTime(static_cast<std::int32_t>(unix(2034, 1, 1))).isValid());
  EXPECT_FALSE(Orno::packTime(-1).isValid());
}

TEST(StorageKeys, OrderValidityAndHours) {
  RecordKey none;
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.first, 0xFFFFFFFFu);
  RecordKey k = k1;
  k.invalidate();
  // Invalidating leaves fineTime as it was, so a key must be judged by isValid() and not by its
  // fields.
  EXPECT_EQ(k.fineTime, k1.fineTime);
  EXPECT_FALSE(k.isValid());
  // fineTime is not range checked; even the largest value leaves the key valid.
  EXPECT_TRUE(RecordKey(0, Orno::packDateTime(2000, 1, 1, 0, 0, 0), 0xFFFFFFFF).isValid());

  // first outranks the date: a has the later year, 2033 against 1970, but sorts before b because 0
  // is less than 1.
  const RecordKey a(0, Orno::packDateTime(2033, 1, 1, 0, 0, 0), 9);
  const RecordKey b(1, Orno::packDateTime(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_TRUE(a.less(b));
  // An unset key has the largest possible first, so it sorts behind the set keys.
  EXPECT_TRUE(b.less(none));
  EXPECT_TRUE(k1.less(none));
  EXPECT_TRUE(a.lessOrEqual(a));
  EXPECT_TRUE(a.equals(a));
  EXPECT_FALSE(a.less(a));
  EXPECT_TRUE(b.greater(a));
  EXPECT_TRUE(b.greaterOrEqual(b));
  const RecordKey c(0, Orno::packDateTime(2024, 2, 29, 23, 0, 0), 1);
  // fineTime plays no part in the hour comparison. 23:59:59 and 23:00:00 match, while 22:59:59,
  // one second before the hour, does not.
  EXPECT_TRUE(RecordKey::sameHour(k1, c));
  EXPECT_FALSE(RecordKey::sameHour(k1, RecordKey(0, Orno::packDateTime(2024, 2, 29, 22, 59, 59), 0)));
}

TEST(StorageRecTime, HourBlockMinuteOperations) {
  Orno::RecHour::Index hour = sampleHour();
  hour.level = Orno::RecTime::levelDay;
  // Keeps minutes 0 and 1 and clears the others. At levelDay the key is also moved back to
  // midnight with fineTime 0, while the position stays.
  hour.keepFirstMinutes(2);
  EXPECT_TRUE(hour.key.dateTime == Orno::packDateTime(2024, 2, 29, 0, 0, 0));
  EXPECT_EQ(hour.key.fineTime, 0u);
  EXPECT_EQ(hour.position, 0xCAFEu);
  EXPECT_TRUE(hour.isLoaded());
  // The camera byte is rebuilt from the minutes that are left: 3 | 4 = 7 replaces the sample's 9.
  EXPECT_EQ(hour.cameras[3], (0 + 3) | (1 + 3));
  EXPECT_EQ(hour.minutes[1][3], 4);
  EXPECT_EQ(hour.minutes[2][3], 0);

  // Minutes 2 to 59 are already empty, so the camera byte depends on these two entries alone.
  hour.minutes[0][5] = 0x03;
  hour.minutes[1][5] = 0x01;
  hour.cameras[5] = 0x03;
  hour.removeMinuteBits(0, 5, 0x01, true);
  EXPECT_EQ(hour.cameras[5], 0x03);  // minute 1 still holds bit 0
  hour.removeMinuteBits(1, 5, 0x01, true);
  // With bit 0 gone from both minutes, only the 0x02 of minute 0 is left in the camera byte.
  EXPECT_EQ(hour.cameras[5], 0x02);
  hour.removeCameraBits(5, 0x02, true);
  EXPECT_EQ(hour.cameras[5], 0);
  // Removing bits for a camera reaches into its minutes too, otherwise the next rebuild would
  // bring them back.
  EXPECT_EQ(hour.minutes[0][5], 0);
  EXPECT_THROW(hour.removeMinuteBits(60, 0, 1, false), Orno::Exception);

  hour.clear();
  EXPECT_FALSE(hour.key.isValid());
  EXPECT_EQ(hour.position, Orno::RecTime::noPosition);
  EXPECT_EQ(hour.loaded, 0);
}

TEST(StorageClipSizes, BookkeepingAgainstItsLimit) {
  Orno::ClipCopyFileSizes sizes;
  EXPECT_EQ(sizes.total(), 16384u);
  // With no limit, nothing is refused.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(sizes.addFrame(100000));

  sizes.resetForMeasuring();
  ASSERT_TRUE(sizes.addFrame(1000));
  // The limit is exactly what is in use, so a frame is accepted only while it fits the steps
  // already counted.
  sizes.setLimit(sizes.total());
  const Orno::ClipCopyFileSizes before = sizes;
  // Fits in the current 16 KB steps: accepted.
  EXPECT_TRUE(sizes.addFrame(1000));
  // Needs a new step: refused, everything as before that frame.
  const std::uint64_t frameBytes = sizes.word(Orno::ClipCopyFileSizes::frameDataBytes);
  // 20000 bytes are more than a whole step of 16384, so the total would have to grow past the
  // limit.
  EXPECT_FALSE(sizes.addFrame(20000));
  EXPECT_EQ(sizes.word(Orno::ClipCopyFileSizes::frameDataBytes), frameBytes);
  EXPECT_EQ(sizes.total(), before.total());
  EXPECT_TRUE(sizes.addFrame(1000));
  EXPECT_FALSE(sizes.addTextIn(1));

  // Clip records: 128 bytes each.
  sizes.setLimit(0);
  // A large size set in advance; after resetCounters() the first addClip() replaces it with the
  // size worked out from the counters, 16384.
  sizes.setSize(Orno::ClipCopyFileSizes::clipData, 1048576);
  sizes.resetCounters();
  EXPECT_EQ(sizes.word(Orno::ClipCopyFileSizes::clipIndexBytes), 64u);
  EXPECT_TRUE(sizes.addClip());
  EXPECT_EQ(sizes.size(Orno::ClipCopyFileSizes::clipData), 16384u);
  // Starts at 1 because one clip is already in. 128 clips of 128 bytes fill 16384 exactly, and the
  // next one opens the second step.
  for (int i = 1; i < 128; ++i) sizes.addClip();
  EXPECT_EQ(sizes.size(Orno::ClipCopyFileSizes::clipData), 16384u);
  sizes.addClip();
  EXPECT_EQ(sizes.size(Orno::ClipCopyFileSizes::clipData), 32768u);

  EXPECT_EQ(Orno::ClipCopyFileSizes::roundUp(0, 16384), 0u);
  // An exact multiple stays as it is; only a remainder adds a step.
  EXPECT_EQ(Orno::ClipCopyFileSizes::roundUp(16384, 16384), 16384u);
  EXPECT_EQ(Orno::ClipCopyFileSizes::roundUp(16385, 16384), 32768u);
}

TEST_F(StorageRecordFile, SizesAbove4GiBNeitherWrapNorReachTheFile) {
  Orno::ClipCopyFileSizes sizes(Orno::ClipCopyFileSizes::executableUnit);
  // A limit above 4 GiB is kept as it is.
  sizes.setLimit(6ull << 30);
  // Three frames of 1 GiB stay below 2^32 bytes; the fourth would make the part exactly 4 GiB and
  // is refused although the 6 GiB limit is not reached.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sizes.addFrame(0x40000000));
  EXPECT_GT(sizes.total(), 3ull << 30);
  // One part cannot reach 4 GiB: it is one logical file.
  EXPECT_FALSE(sizes.addFrame(0x40000000));
  EXPECT_EQ(sizes.size(Orno::ClipCopyFileSizes::frameData), 3ull << 30);
  // A size that does not fit its stored 32-bit word is refused before
  // anything is written.
  sizes.setExecutableSize(5ull << 30);
  EXPECT_THROW(sizes.writeTo(handle), Orno::Exception);
  // All sizes must be checked before the first word goes out, or a partly written record would
  // stay in the file.
  EXPECT_EQ(handle.position(), 0u);
  EXPECT_EQ(fileBytes(0, 40), std::vector<std::uint8_t>(40, filler));
}

TEST(StorageException, TextsAreCutAndCopied) {
  const std::string longText(40, 'x');
  Orno::Exception e("Where", longText.c_str(), nullptr, "four", -3, 7);
  EXPECT_STREQ(e.text1(), "Where");
  // Each text keeps at most 31 characters, and a null pointer is stored as an empty text.
  EXPECT_EQ(std::string(e.text(1)), std::string(31, 'x'));
  EXPECT_STREQ(e.text(2), "");
  EXPECT_STREQ(e.text(3), "four");
  Orno::Exception copy(e);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(copy.text(i), e.text(i));
  EXPECT_EQ(copy.number1(), -3);
  EXPECT_EQ(copy.number2(), 7);

  const std::string diskPath = "C:\\a\\very\\long\\path\\to\\the\\recorder\\disk.img";
  try {
    throw Orno::FileIoError("Storage::loadBank", "read", "storageInfo.dat", diskPath.c_str(), 6, 128);
  } catch (const Orno::Exception& caught) {
    EXPECT_STREQ(caught.text(1), "read");
    // The texts keep the order of the arguments. The path has 44 characters, so the last 31 start
    // at offset 13; other texts are cut at the end instead.
    EXPECT_STREQ(caught.text(2), "storageInfo.dat");
    // The end of a long path names the file best.
    EXPECT_EQ(std::string(caught.text(3)), diskPath.substr(diskPath.size() - 31));
    EXPECT_EQ(caught.number1(), 6);
  }
}

TEST(StorageStream, MemoryStreamStaysInsideItsBuffer) {
  std::uint8_t bytes[8] = {};
  // The stream is told of 6 of the 8 bytes, so the last two show a write beyond its end.
  Orno::MemoryStream s(bytes, 6);
  EXPECT_TRUE(Orno::putU32(s, 0x04030201));
  // Only two bytes are left. The value is refused as a whole and the position stays at 4, so the
  // 16-bit value after it still fits exactly.
  EXPECT_FALSE(Orno::putU32(s, 0));
  EXPECT_EQ(s.position(), 4u);
  EXPECT_TRUE(Orno::putU16(s, 0x0605));
  EXPECT_FALSE(s.writeZeros(1));
  EXPECT_EQ(bytes[5], 6);
  EXPECT_EQ(bytes[6], 0);
  ASSERT_TRUE(s.seek(0));
  std::uint32_t v = 0;
  EXPECT_TRUE(Orno::getU32(s, v));
  EXPECT_EQ(v, 0x04030201u);
  // From position 4, three more bytes would lead to 7, past the end at 6.
  EXPECT_FALSE(s.skip(3));
}

}  // namespace

}  // namespace records_test
