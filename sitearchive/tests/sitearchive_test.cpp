// The C interface: encoding every product line into the shared buffer,
// decoding and printing it, the OEM tables, the exact bytes of one archive,
// and bad input.
#include <gtest/gtest.h>

#include <afxmt.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive_helpers.h"
#include "debug_lines.h"
#include "iphlpapi.h"
#include "orno_siteArchive.h"
#include "recorders.h"
#include "sitedecode.h"
#include "siteobject.h"
#include "windows.h"

namespace sitearchive_test {

using namespace Orno;
using sitearchive_test::item;
using sitearchive_test::put32;

namespace {

// ---- fixtures -----------------------------------------------------------------

// The adapter list the library sees.
class FakeAdapters {
 public:
  // The lambda keeps its own copy of the list, so the caller's vector may go away while the source
  // is installed.
  explicit FakeAdapters(std::vector<vistrel::iphlpapi::Interface> list) {
    // setInterfaceSource hands back the source it replaces. The destructor reinstalls it, so
    // nested fixtures must end in reverse order, as scoped locals do.
    previous_ = vistrel::iphlpapi::setInterfaceSource([list] { return list; });
  }
  ~FakeAdapters() { vistrel::iphlpapi::setInterfaceSource(previous_); }

  // hw may have any length; the adapter test passes three and eight bytes to see how the library
  // fits them into six.
  static vistrel::iphlpapi::Interface adapter(DWORD index, std::vector<BYTE> hw) {
    vistrel::iphlpapi::Interface i;
    i.index = index;
    i.name = "eth" + std::to_string(index);
    i.hardwareAddress = std::move(hw);
    i.ethernet = true;
    return i;
  }

 private:
  vistrel::iphlpapi::InterfaceSource previous_;
};

using vistrel::test::DebugLines;

// Owns one library object and the buffer it writes to: a length word of four bytes, then the
// archive. The destructor destroys h, so a copy would destroy it twice; containers hold this
// fixture by pointer.
struct Handle {
  // buffer is declared after h, but both members are initialised before this body runs, so data()
  // already points at the full-size buffer.
  Handle() : h(orno_siteArchive_createObject()) { orno_siteArchive_setSharedBufferPtr(h, buffer.data()); }
  ~Handle() { orno_siteArchive_destroyObject(h); }
  std::uint32_t length() const {
    // The top byte is widened before the shift, because 0x80 or more shifted by 24 would not fit
    // the int it is otherwise promoted to. An archive of 146 bytes starts with 146, 0, 0, 0.
    return buffer[0] | buffer[1] << 8 | buffer[2] << 16 | std::uint32_t{buffer[3]} << 24;
  }
  const std::uint8_t* archive() const { return buffer.data() + 4; }
  void* h;
  // The 0xEE fill makes bytes the library did not write recognisable behind the archive.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(ORNO_SITEARCHIVE_BUFFER_SIZE, 0xEE);
};

// The ports differ from each other, so two swapped fields show up in a comparison. The negative
// networkValue checks that the sign survives.
SiteRecord site(std::uint32_t line, std::uint32_t cameras, std::uint32_t oem, std::uint8_t lineFlag = 0,
                std::uint8_t hybrid = 0, std::uint8_t remoteAccess = 0) {
  SiteRecord r{};
  r.productLine = line;
  r.cameraCount = cameras;
  r.audioInCount = 4;
  r.audioOutCount = 1;
  r.alarmInCount = 8;
  r.alarmOutCount = 2;
  r.textInCount = 3;
  r.oemCode = oem;
  r.lineFlag = lineFlag;
  r.hybrid = hybrid;
  r.remoteAccessFlag = remoteAccess;
  r.port0 = 80;
  r.portW = 8080;
  r.portS = 9000;
  r.portA = 9001;
  r.portN = 9002;
  r.port6 = 554;
  r.networkValue = -12345;
  return r;
}

// Item 2 of an archive, read back as the library reads it.
std::unique_ptr<Z8ProductInfo> productOf(const std::uint8_t* data, std::uint32_t size) {
  // The stream takes a non-const pointer, hence the cast; the archive is attached for reading. The
  // result is null when the archive holds no item 2.
  Z8MemoryStream s(const_cast<std::uint8_t*>(data), size, 0);
  Z8Archive a;
  a.attach(s, false);
  return readProductInfo(a, 2);
}

// The leading zero byte also shows that the printed form keeps two digits per byte.
const std::vector<BYTE> kMac = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

// ---- every line and case ----------------------------------------------------------

TEST(SiteArchiveInterface, EncodeDecodeAndPrintEveryLine) {
  // Fixes the address the library finds, so the printed mac line does not depend on the machine
  // running the test.
  FakeAdapters adapters({FakeAdapters::adapter(2, kMac)});
  struct Case {
    const char* name;
    SiteRecord in;
    std::uint32_t model = 0;  // 0: item 1 only
    std::uint32_t productOem = 0;
    // Decoded record fields.
    std::uint32_t line = 0, oem = 0;
    std::uint8_t lineFlag = 0, hybrid = 0, remoteAccess = 0;
    std::uint32_t cameras = 0;
    bool event120 = false, event102 = false;
  };
  const Case cases[] = {
      {"SORVEN hybrid", site(1, 16, 1000, 1, 1, 0), 201001, 410, 1, 1000, 0, 1, 1, 16, true, true},
      {"SORVEN 32", site(1, 32, 1004, 0, 0, 1), 202003, 380, 1, 1018, 0, 0, 1, 32, true, true},
      {"SORVEN 16 without 120", site(1, 16, 2000, 1), 202002, 200, 1, 2003, 1, 0, 0, 16, false, true},
      {"PEM 32", site(2, 32, 1001), 200002, 0, 2, 1000, 0, 0, 0, 32, true, true},
      {"PEM 16", site(2, 16, 1000), 200001, 410, 2, 1000, 0, 0, 0, 16, true, true},
      {"PEM ignores hybrid", site(2, 32, 1017, 1, 1, 1), 200002, 2, 2, 1017, 1, 0, 1, 32, false, true},
      {"ZK extended", site(3, 300, 8004, 1), 203001, 2, 3, 8004, 1, 0, 0, 44, false, true},
      {"ZK plain", site(3, 16, 1017, 0), 203001, 2, 3, 8004, 0, 0, 0, 16, false, false},
      {"KDR extended", site(4, 4, 1007, 1, 0, 1), 204001, 110, 4, 8007, 1, 0, 1, 4, false, true},
      {"KDR plain", site(4, 9, 1023), 204001, 390, 4, 1009, 0, 0, 0, 9, false, false},
      {"line in the low 16 bits", site(0x10001, 16, 1000), 202002, 410, 1, 1000, 0, 0, 0, 16, true, true},
      {"SORVEN 8 cameras", site(1, 8, 1000), 0},
      {"PEM 24 cameras", site(2, 24, 1000), 0},
      {"unknown line", site(5, 16, 1000), 0},
      {"line 0", site(0, 16, 1000), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Handle h;
    orno_siteArchive_setItem(h.h, &c.in);
    ASSERT_GT(h.length(), 0u);
    auto product = productOf(h.archive(), h.length());

    // Decoding into a record with known other fields.
    SiteRecord out{};
    // The pattern reveals which fields the decoder writes. reserved, port0 and port6 must still
    // hold it afterwards, although the archive does carry both ports.
    std::memset(&out, 0x5A, sizeof out);
    const SiteRecord before = out;
    orno_siteArchive_parseObject(h.h, h.archive(), h.length(), &out);
    EXPECT_EQ(std::memcmp(out.reserved, before.reserved, 4), 0);
    EXPECT_EQ(out.port0, before.port0);
    EXPECT_EQ(out.port6, before.port6);
    EXPECT_EQ(out.portW, 8080);
    EXPECT_EQ(out.portS, 9000);
    EXPECT_EQ(out.portA, 9001);
    EXPECT_EQ(out.portN, 9002);
    EXPECT_EQ(out.networkValue, -12345);

    // Created after encoding and decoding, so the captured lines come from the print call alone.
    DebugLines debug;
    orno_siteArchive_printObject(h.h, h.archive(), h.length());
    const auto lines = debug.lines();
    // Stops the test before the lines are indexed, since a short list would be read out of bounds.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "### Site Archive Network Info...\n");
    EXPECT_EQ(lines[1], "## mac : [00-1b-2c-3d-4e-5f]\n");
    EXPECT_EQ(lines[2], "## Port : w[8080], s[9000], a[9001], n[9002]\n");
    EXPECT_EQ(lines[3], "### Site Archive Product Info...\n");

    if (c.model == 0) {
      // 146 bytes is the size of an archive holding the network identity alone;
      // NetworkIdentityBytes derives it item by item.
      EXPECT_EQ(h.length(), 146u);
      EXPECT_FALSE(product);
      // Without item 2 the product fields keep the fill pattern, while the ports above were still
      // decoded.
      EXPECT_EQ(out.cameraCount, before.cameraCount);
      EXPECT_EQ(out.oemCode, before.oemCode);
      EXPECT_EQ(out.remoteAccessFlag, before.remoteAccessFlag);
      // The product heading is printed even when no product follows it.
      EXPECT_EQ(lines.size(), 4u);
      continue;
    }
    ASSERT_TRUE(product);
    EXPECT_EQ(product->modelCode(), c.model);
    EXPECT_EQ(product->oem, c.productOem);
    // No text was set on this handle, so the name, versions and build seen here and in the
    // printout are the object's defaults.
    EXPECT_EQ(product->name, Z8String(u"PEM Series"));
    EXPECT_EQ(product->hw, Z8String(u"PEM R427K 1.0"));
    auto* server = dynamic_cast<Z8ProductInfo_VideoServer*>(product.get());
    ASSERT_TRUE(server);
    EXPECT_EQ(server->eventCaps.set1.count(120) != 0, c.event120);
    // The event and search records must agree on id 120, so both sets are checked against one
    // expectation.
    EXPECT_EQ(server->remoteSearchCaps.set7.count(120) != 0, c.event120);
    EXPECT_EQ(server->eventCaps.set1.count(102) != 0, c.event102);

    EXPECT_EQ(out.productLine, c.line);
    EXPECT_EQ(out.oemCode, c.oem);
    EXPECT_EQ(out.lineFlag, c.lineFlag);
    EXPECT_EQ(out.hybrid, c.hybrid);
    EXPECT_EQ(out.remoteAccessFlag, c.remoteAccess);
    EXPECT_EQ(out.cameraCount, c.cameras);
    EXPECT_EQ(out.audioInCount, 4u);
    EXPECT_EQ(out.audioOutCount, 1u);
    EXPECT_EQ(out.alarmInCount, 8u);
    EXPECT_EQ(out.alarmOutCount, 2u);
    EXPECT_EQ(out.textInCount, 3u);

    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[4], "## oem : " + std::to_string(c.productOem) + "\n");
    EXPECT_EQ(lines[5], "## name : [PEM Series]\n");
    EXPECT_EQ(lines[6], "## HwVer : [PEM R427K 1.0]\n");
    EXPECT_EQ(lines[7], "## SwVer : [x.xx.xxx]\n");
    EXPECT_EQ(lines[8], "## SwBuild : [20xxxxxxxx]\n");
    EXPECT_EQ(lines[9], "## Cap : c[" + std::to_string(c.cameras) + "], aui[4], auo[1], ai[8], ao[2], t[3]\n");
    // 201001 is the hybrid's model code, the one case in the table with an eleventh line.
    if (c.model == 201001) {
      ASSERT_EQ(lines.size(), 11u);
      EXPECT_EQ(lines[10], "## Hybrid Cap : lc[16], aui[4], auo[1], ai[8], ao[2], nc[16]\n");
    } else {
      EXPECT_EQ(lines.size(), 10u);
    }
  }
}

TEST(SiteArchiveInterface, ExtendedFeatureSetOfThePcRecorders) {
  // The same recorder is encoded with lineFlag 0 and 1; the flag alone must switch the whole group
  // of values on or off.
  for (std::uint8_t flag : {0, 1}) {
    Handle h;
    const SiteRecord r = site(4, 16, 1000, flag);
    orno_siteArchive_setItem(h.h, &r);
    auto product = productOf(h.archive(), h.length());
    auto* kdr = dynamic_cast<Z8ProductInfo_KDR_M01*>(product.get());
    ASSERT_TRUE(kdr);
    EXPECT_EQ(kdr->remoteAccessableCaps.flag8, flag != 0);
    EXPECT_EQ(kdr->remoteAccessCaps.value5, flag ? 10 : 0);
    EXPECT_EQ(kdr->remoteAccessCaps.value6, flag ? 10 : 0);
    EXPECT_EQ(kdr->remoteAudioCaps.audioMode, flag ? 4u : 0u);
    EXPECT_EQ(kdr->remoteSearchCaps.set7.count(102) != 0, flag != 0);
  }
}

TEST(SiteArchiveInterface, HybridRecorder) {
  struct Case {
    std::uint32_t oem;
    bool flag11;
    // 1007, 1015 and 8007 are all stored as OEM 110, and for that OEM the hybrid has flag11 off
    // and no network cameras. With 1000 the network camera count equals the 12 cameras of the
    // record.
    std::uint8_t networkCameras;
  } cases[] = {{1000, true, 12}, {1007, false, 0}, {1015, false, 0}, {8007, false, 0}};
  for (const auto& c : cases) {
    Handle h;
    SiteRecord r = site(1, 12, c.oem, 1, 1, 0);
    orno_siteArchive_setItem(h.h, &r);
    auto product = productOf(h.archive(), h.length());
    auto* hybrid = dynamic_cast<Z8ProductInfo_SORVEN_M01*>(product.get());
    ASSERT_TRUE(hybrid) << c.oem;
    EXPECT_EQ(hybrid->hybridDeviceCaps.flag11, c.flag11);
    EXPECT_EQ(hybrid->hybridDeviceCaps.networkCameraCount, c.networkCameras);
    EXPECT_EQ(hybrid->hybridDeviceCaps.localCameraCount, 12);
    EXPECT_EQ(hybrid->hybridDeviceCaps.alarmInCount, 8);
    EXPECT_EQ(hybrid->hybridDeviceCaps.audioOutCount, 1);
    // lineFlag, not remoteAccessFlag, gives the hybrid its remote-access flag.
    EXPECT_TRUE(hybrid->remoteAccessableCaps.flag1);
    SiteRecord out{};
    // Preset to 7 so that the expected 0 proves the decoder writes the field. The input's lineFlag
    // 1 comes back as remoteAccessFlag 1 instead.
    out.lineFlag = 7;
    orno_siteArchive_parseObject(h.h, h.archive(), h.length(), &out);
    EXPECT_EQ(out.lineFlag, 0);
    EXPECT_EQ(out.hybrid, 1);
    EXPECT_EQ(out.remoteAccessFlag, 1);
  }
}

TEST(SiteArchiveInterface, OemTablesBothWays) {
  struct Case {
    std::uint32_t code, oem, back12, back34;
  } cases[] = {
      {1000, 410, 1000, 1000}, {1004, 380, 1018, 8005}, {1018, 380, 1018, 8005}, {8005, 380, 1018, 8005},
      {1005, 390, 1009, 1009}, {1009, 390, 1009, 1009}, {1023, 390, 1009, 1009}, {1006, 400, 1006, 1006},
      {1007, 110, 1015, 8007}, {1015, 110, 1015, 8007}, {8007, 110, 1015, 8007}, {1010, 420, 1010, 1010},
      {1011, 310, 1011, 1011}, {1012, 100, 1012, 1012}, {1016, 460, 1016, 1016}, {1017, 2, 1017, 8004},
      {8004, 2, 1017, 8004},   {1019, 470, 1019, 1019}, {1020, 160, 1020, 1020}, {1021, 230, 1021, 1021},
      {1022, 370, 1022, 8002}, {8002, 370, 1022, 8002}, {1024, 120, 1024, 8003}, {8003, 120, 1024, 8003},
      {1025, 300, 1025, 1025}, {1026, 430, 1026, 8006}, {8006, 430, 1026, 8006}, {1027, 450, 1027, 1027},
      {1028, 440, 1028, 8008}, {8008, 440, 1028, 8008}, {2000, 200, 2003, 2003}, {2002, 200, 2003, 2003},
      {2003, 200, 2003, 2003}, {1001, 0, 1000, 1000},   {1002, 0, 1000, 1000},   {1003, 0, 1000, 1000},
      {1008, 0, 1000, 1000},   {1013, 0, 1000, 1000},   {1014, 0, 1000, 1000},   {2001, 0, 1000, 1000},
      {0, 0, 1000, 1000},      {12345, 0, 1000, 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeOem(c.code), c.oem) << c.code;
    EXPECT_EQ(decodeOem(c.oem, false), c.back12) << c.code;
    EXPECT_EQ(decodeOem(c.oem, true), c.back34) << c.code;
  }
  // Through the interface, on a line of each column.
  for (const auto& c : cases) {
    for (std::uint32_t line : {2u, 3u}) {
      Handle h;
      const SiteRecord r = site(line, 16, c.code);
      orno_siteArchive_setItem(h.h, &r);
      SiteRecord out{};
      orno_siteArchive_parseObject(h.h, h.archive(), h.length(), &out);
      EXPECT_EQ(out.oemCode, line == 2 ? c.back12 : c.back34) << c.code << " line " << line;
    }
  }
}

// ---- the exact bytes ----------------------------------------------------------------

TEST(SiteArchiveInterface, NetworkIdentityBytes) {
  FakeAdapters adapters({FakeAdapters::adapter(3, kMac)});
  Handle h;
  SiteRecord r = site(1, 8, 1000);
  // Four different bytes make the byte order visible.
  r.networkValue = 0x01020304;
  orno_siteArchive_setItem(h.h, &r);
  ASSERT_EQ(h.length(), 146u);

  std::vector<std::uint8_t> expected = {0x47, 0x91, 0x56, 0x63, 0x01};
  // Five leading bytes and 15 zeros put the root item at offset 20. The numbers in the comments
  // below are such offsets.
  expected.insert(expected.end(), 15, 0);
  // An item header takes ten bytes. Its last number is the offset of the first child for a path
  // (type 0) and the data length for other types; the number before it is the offset of the next
  // sibling, 0 for the last one.
  item(expected, 0, 0, 0, 30);     // 20 root
  item(expected, 1, 0, 0, 40);     // 30 network identity
  // The first child is at 50 and the next sibling at 80: 50 + 10 + 4 for the count, then 64 + 10 +
  // 6 for the bytes.
  item(expected, 1, 0, 80, 50);    // 40 address array
  item(expected, 1, 7, 64, 4);     // 50 its count
  put32(expected, 6);              // 60
  item(expected, 2, 12, 0, 6);     // 64 its bytes
  expected.insert(expected.end(), kMac.begin(), kMac.end());  // 74
  item(expected, 2, 6, 94, 4);     // 80 the value
  put32(expected, 0x01020304);     // 90
  item(expected, 3, 0, 0, 104);    // 94 port array
  item(expected, 1, 7, 118, 4);    // 104 its count
  put32(expected, 9);              // 114
  item(expected, 2, 12, 0, 18);    // 118 its bytes
  // Slot order of the port array: 80 is port0, 8080 portW, 9000 portS, 9001 portA, 9002 portN and
  // 554 port6; slots 3, 7 and 8 stay 0. Nine ports of two bytes make the 18 above, and 128 + 18 =
  // 146.
  for (std::uint16_t port : {80, 8080, 9000, 0, 9001, 9002, 554, 0, 0}) {
    expected.push_back(static_cast<std::uint8_t>(port));
    expected.push_back(static_cast<std::uint8_t>(port >> 8));
  }
  ASSERT_EQ(expected.size(), 146u);
  EXPECT_EQ(std::vector<std::uint8_t>(h.archive(), h.archive() + 146), expected);
  // The length word, little-endian, and nothing written behind the archive.
  EXPECT_EQ(h.buffer[0], 146);
  EXPECT_EQ(h.buffer[1], 0);
  // The byte right after the archive still has the fixture's fill.
  EXPECT_EQ(h.buffer[4 + 146], 0xEE);

  // Its text dump.
  Z8MemoryStream s(h.buffer.data() + 4, 146, 0);
  Z8Archive a;
  a.attach(s, false);
  // 16909060 is 0x01020304 in decimal. Binary items are shown as dots, so the dump does not reveal
  // their contents.
  EXPECT_EQ(toUtf8(a.toString()),
            "{\n  [1:PATH]\n    [1:PATH]\n      [1:UINT32]=6\n      [2:BINARY]=...\n    [2:INT32]=16909060\n"
            "    [3:PATH]\n      [1:UINT32]=9\n      [2:BINARY]=...\n}");

  // A product appended after it links item 1 to item 2 at 146.
  const SiteRecord pem = site(2, 16, 1000);
  orno_siteArchive_setItem(h.h, &pem);
  EXPECT_GT(h.length(), 146u);
  // Item 1 starts at 30 and its link to the next item sits two bytes in, after the id. 146 fits
  // the low byte, so checking one byte is enough here; the same field was 0 when item 1 stood
  // alone.
  EXPECT_EQ(h.archive()[30 + 2], 146);
  EXPECT_EQ(h.archive()[146], 2);
  EXPECT_EQ(h.archive()[147], 0);
}

// ---- the adapter ------------------------------------------------------------------

TEST(SiteArchiveInterface, AdapterAddress) {
  struct Case {
    const char* name;
    std::vector<vistrel::iphlpapi::Interface> list;
    std::vector<BYTE> mac;
  };
  std::vector<vistrel::iphlpapi::Interface> many;
  // Twenty adapters with indexes 40 down to 21. The expected address ends in 21, which belongs to
  // the lowest index and not to the first adapter listed.
  for (DWORD i = 40; i > 20; --i) many.push_back(FakeAdapters::adapter(i, {0x02, 0, 0, 0, 1, static_cast<BYTE>(i)}));
  // Addresses longer than six bytes are cut, and shorter ones are filled up with zeros.
  std::vector<vistrel::iphlpapi::Interface> longAddress = {FakeAdapters::adapter(1, {9, 8, 7, 6, 5, 4, 3, 2})};
  std::vector<vistrel::iphlpapi::Interface> shortAddress = {FakeAdapters::adapter(1, {9, 8, 7})};
  const Case cases[] = {
      {"none", {}, {0, 0, 0, 0, 0, 0}},
      {"more than fit the first buffer", many, {0x02, 0, 0, 0, 1, 21}},
      {"eight address bytes", longAddress, {9, 8, 7, 6, 5, 4}},
      {"three address bytes", shortAddress, {9, 8, 7, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    FakeAdapters adapters(c.list);
    Handle h;
    const SiteRecord r = site(1, 8, 1000);
    orno_siteArchive_setItem(h.h, &r);
    ASSERT_EQ(h.length(), 146u) << c.name;
    // 74 to 80 is where the address bytes lie in the identity item, as laid out in
    // NetworkIdentityBytes.
    EXPECT_EQ(std::vector<BYTE>(h.archive() + 74, h.archive() + 80), c.mac) << c.name;
  }
}

// ---- bad input and failures ----------------------------------------------------------

TEST(SiteArchiveInterface, ArchiveThatDoesNotFitLeavesNoValidLength) {
  DebugLines debug;
  Handle h;
  const SiteRecord r = site(2, 16, 1000);
  // A first successful encoding puts a valid length into the buffer, so the 0 expected later
  // proves that the stale length was replaced.
  orno_siteArchive_setItem(h.h, &r);
  const std::uint32_t good = h.length();
  ASSERT_GT(good, 146u);
  // Long enough to overrun the fixed-size shared buffer, which the stream must not enlarge.
  const std::string longName(5000, 'n');
  orno_siteArchive_setName(h.h, longName.c_str());
  orno_siteArchive_setItem(h.h, &r);
  EXPECT_EQ(h.length(), 0u);
  const auto lines = debug.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "### siteArchive setItem Exception : domain[MemoryStream::reallocIfNeeded()], code[0]\n");
  // The lock is free again and the object usable.
  orno_siteArchive_setName(h.h, "short");
  // Run from another thread because a recursive mutex would let its owner in again and hide a lock
  // left behind. If the lock were still held, the join would hang instead of reporting a failure.
  std::thread other([&] { orno_siteArchive_setItem(h.h, &r); });
  other.join();
  EXPECT_GT(h.length(), 146u);
  EXPECT_EQ(productOf(h.archive(), h.length())->name, Z8String(u"short"));
}

TEST(SiteArchiveInterface, DecodingFailureLeavesTheRecordUntouched) {
  Handle h;
  const SiteRecord pem = site(2, 16, 1000);
  orno_siteArchive_setItem(h.h, &pem);
  const std::uint32_t full = h.length();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string line;
  };
  std::vector<std::uint8_t> archive(h.archive(), h.archive() + full);
  // The last 20 bytes belong to the product, so the identity item is still complete. The record
  // must nevertheless stay as it was: a failure in item 2 also holds back the ports from item 1.
  std::vector<std::uint8_t> cut(archive.begin(), archive.begin() + full - 20);
  std::vector<std::uint8_t> badLink = archive;
  badLink[30 + 2] = 20;  // item 1's next points back at the root
  const Case cases[] = {
      {"not the magic", {1, 2, 3, 4}, "### siteArchive parseNetInfo Exception : domain[Z8Archive::readHeader()], code[1]\n"},
      {"empty", {}, "### siteArchive parseNetInfo Exception : domain[MemoryStream], code[0]\n"},
      {"product cut off", cut, "### siteArchive parseNetInfo Exception : domain[MemoryStream], code[0]\n"},
      {"backward link", badLink, "### siteArchive parseNetInfo Exception : domain[Z8Archive::readItem()], code[8]\n"},
  };
  for (const auto& c : cases) {
    DebugLines debug;
    SiteRecord out{};
    // With a nonzero fill, even a field wrongly set to zero shows up in the memcmp over the whole
    // record.
    std::memset(&out, 0x33, sizeof out);
    const SiteRecord before = out;
    orno_siteArchive_parseObject(h.h, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), &out);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << c.name;
    // Comparing the complete list also requires that one failure gives exactly one line.
    EXPECT_EQ(debug.lines(), std::vector<std::string>{c.line}) << c.name;
  }
  // Null data is an empty archive.
  SiteRecord out{};
  orno_siteArchive_parseObject(h.h, nullptr, 100, &out);
  EXPECT_EQ(out.cameraCount, 0u);
}

TEST(SiteArchiveInterface, DecodingWritesOnlyTheUsedBytes) {
  Handle h;
  const SiteRecord pem = site(2, 32, 1000, 0, 0, 1);
  orno_siteArchive_setItem(h.h, &pem);
  // A host that allocated exactly the bytes the library uses, fenced.
  std::vector<std::uint8_t> memory(ORNO_SITERECORD_USED_BYTES + 8, 0xC5);
  auto* record = reinterpret_cast<SiteRecord*>(memory.data());
  orno_siteArchive_parseObject(h.h, h.archive(), h.length(), record);
  EXPECT_EQ(memory[0x38], 1);
  // The eight bytes past the used part act as a fence; a decoder that cleared or copied the whole
  // structure would overwrite their 0xC5.
  for (std::size_t i = ORNO_SITERECORD_USED_BYTES; i < memory.size(); ++i) EXPECT_EQ(memory[i], 0xC5) << i;
}

// Archives from elsewhere whose identity arrays differ from what the writer
// makes.
TEST(SiteArchiveInterface, IdentityArraysOfOtherSizes) {
  // writePorts separates an array that is present but empty from one that is absent; both must
  // leave the ports at 0. Arrays that are too long are cut: of eight address bytes six remain.
  struct Case {
    std::vector<std::uint8_t> mac;
    std::vector<std::uint16_t> ports;
    bool writePorts;
    std::vector<std::uint8_t> expectedMac;
    std::uint16_t expectedPortN;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true, {1, 2, 3, 4, 5, 6}, 5},
      {{1, 2}, {}, true, {1, 2, 0, 0, 0, 0}, 0},
      {{}, {}, false, {0, 0, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    Z8MemoryStream s;
    s.init(256, true, 0);
    Z8Archive a;
    a.attach(s, true);
    // Builds the identity item by hand: the path is appended, entered, filled and left again. Item
    // 2, the network value, is left out on purpose, which is why networkValue must read as 0.
    a.appendPath(1);
    a.pathInto(1);
    a.writeUInt8Array(1, c.mac.data(), static_cast<std::uint32_t>(c.mac.size()));
    if (c.writePorts) a.writeUInt16Array(3, c.ports.data(), static_cast<std::uint32_t>(c.ports.size()));
    a.pathOut();
    Z8MemoryStream in(s.buffer(), s.size(), 0);
    Z8Archive r;
    r.attach(in, false);
    ServerNetworkInfo n;
    ASSERT_TRUE(r.readObject(1, n));
    EXPECT_EQ(std::vector<std::uint8_t>(n.mac, n.mac + 6), c.expectedMac);
    // Slot 5 is portN. The first row numbers its ports by slot, so the expected value is 5.
    EXPECT_EQ(n.ports[5], c.expectedPortN);
    EXPECT_EQ(n.networkValue, 0);
  }
}

TEST(SiteArchiveInterface, NullHandlesTextsAndBuffers) {
  SiteRecord r = site(2, 16, 1000);
  // Null handles: nothing happens.
  orno_siteArchive_destroyObject(nullptr);
  // The other arguments are valid, so the null handle is the one thing that can stop these calls.
  orno_siteArchive_setSharedBufferPtr(nullptr, &r);
  EXPECT_EQ(orno_siteArchive_getSharedBufferPtr(nullptr), nullptr);
  orno_siteArchive_setName(nullptr, "x");
  orno_siteArchive_setItem(nullptr, &r);
  orno_siteArchive_parseObject(nullptr, &r, 4, &r);
  orno_siteArchive_printObject(nullptr, &r, 4);

  Handle h;
  EXPECT_EQ(orno_siteArchive_getSharedBufferPtr(h.h), h.buffer.data());
  // A null text leaves the default name in place, as the comparison below shows.
  orno_siteArchive_setName(h.h, nullptr);
  orno_siteArchive_setHwVersion(h.h, "\xC3\xA9t\xC3\xA9");
  orno_siteArchive_setSwVersion(h.h, "1.2");
  // 0x80 cannot stand alone in UTF-8. The whole text is then dropped: build comes back empty, not
  // as the readable part around the bad byte.
  orno_siteArchive_setSwBuild(h.h, "bad \x80 text");
  orno_siteArchive_setItem(h.h, &r);
  auto product = productOf(h.archive(), h.length());
  ASSERT_TRUE(product);
  EXPECT_EQ(product->name, Z8String(u"PEM Series"));
  EXPECT_EQ(product->hw, Z8String(u"\u00E9t\u00E9"));
  EXPECT_EQ(product->sw, Z8String(u"1.2"));
  EXPECT_EQ(product->build, Z8String(u""));

  // Without a buffer nothing is written and the lock is not taken.
  orno_siteArchive_setSharedBufferPtr(h.h, nullptr);
  // held tells this thread that the lock is taken, and release lets the holder end. Without
  // waiting for held, setItem could run before the lock was taken and the test would prove
  // nothing.
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    CSingleLock lock(&siteArchiveMutex(), TRUE);
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  // release is set after this call, so a setItem that waited for the lock would block here
  // forever.
  orno_siteArchive_setItem(h.h, &r);
  release = true;
  holder.join();
  EXPECT_EQ(orno_siteArchive_getSharedBufferPtr(h.h), nullptr);

  // parse and print need no buffer.
  Handle source;
  // A second object supplies the archive, as h has no buffer to encode into.
  orno_siteArchive_setItem(source.h, &r);
  SiteRecord out{};
  orno_siteArchive_parseObject(h.h, source.archive(), source.length(), &out);
  EXPECT_EQ(out.productLine, 2u);
}

TEST(SiteArchiveInterface, LongTextsArePrintedWithinTheLine) {
  Handle h;
  std::string name;
  // Each character takes two bytes, so a cut at an arbitrary byte could split one.
  for (int i = 0; i < 300; ++i) name += "\xC3\xA9";  // 600 bytes
  orno_siteArchive_setName(h.h, name.c_str());
  const SiteRecord r = site(3, 16, 1000);
  orno_siteArchive_setItem(h.h, &r);
  DebugLines debug;
  orno_siteArchive_printObject(h.h, h.archive(), h.length());
  const auto lines = debug.lines();
  ASSERT_GE(lines.size(), 6u);
  const std::string& line = lines[5];
  // The name is cut to keep the line within 499 bytes, but the closing bracket and newline checked
  // below must survive the cut.
  EXPECT_LE(line.size(), 499u);
  EXPECT_EQ(line.substr(0, 11), "## name : [");
  EXPECT_EQ(line.substr(line.size() - 2), "]\n");
  // 13 is the 11 bytes of the heading plus the 2 at the end; the rest are two-byte characters. A
  // line of 499 bytes would hold 486 / 2 = 243 of them and count 499 - 243 = 256 characters. A
  // split character would break this sum.
  EXPECT_EQ(fromUtf8(line).length(), line.size() - (line.size() - 13) / 2);  // whole characters only
}

TEST(SiteArchiveInterface, EncodingsOfManyObjectsRunOneAtATime) {
  constexpr int kThreads = 4;
  // Filled completely before the first thread starts, so the vector does not move while the
  // threads index it. Each thread keeps to its own object and buffer.
  std::vector<std::unique_ptr<Handle>> handles;
  for (int i = 0; i < kThreads; ++i) handles.push_back(std::make_unique<Handle>());
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < 50; ++n) {
        const SiteRecord r = site(1 + (i + n) % 4, 16, 1000 + n % 29);
        orno_siteArchive_setItem(handles[i]->h, &r);
      }
    });
  // The buffers are read after the joins, when no encoding can still be writing to them.
  for (auto& t : threads) t.join();
  for (auto& h : handles) {
    SiteRecord out{};
    orno_siteArchive_parseObject(h->h, h->archive(), h->length(), &out);
    EXPECT_EQ(out.cameraCount, 16u);
  }
}

}  // namespace

}  // namespace sitearchive_test
