// The XML form of "Hubra.cfg" read into the site table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "msxml/testing.h"
#include "site_config_reader.h"
#include "site_test_util.h"

namespace site_config_reader_test {

namespace {

using sitetest::Bytes;
namespace st = sitetable;

// Widens each byte to one UTF-16 unit without decoding, so it is right for ASCII alone. Text
// beyond ASCII, like the Korean value in the cursor test, has to be written as a u"" literal and
// passed to the overload that takes one.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The value is pasted in as it stands, with no escaping. That lets a test pass character
// references such as &#10;, but a bare quote, < or & in it would break the document.
std::u16string item(const std::string& name, const std::u16string& value) {
  return u"<conf_item name=\"" + u16(name) + u"\" value=\"" + value + u"\"/>";
}
std::u16string item(const std::string& name, const std::string& value) { return item(name, u16(value)); }

// The root attributes come as one string so that a test can leave one of them out altogether. The
// group name can be replaced to check how the reader picks its group.
std::u16string document(const std::u16string& siteItems, const std::u16string& root = u"majorVer=\"7\" minorVer=\"9\"",
                        const std::u16string& groupName = u"SITE_SETUP") {
  return u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<cfg " + root + u"><configure_group name=\"" + groupName +
         u"\">" + siteItems + u"</configure_group></cfg>";
}

// Standard base64, written here independently of the decoder under test.
std::string base64(const Bytes& b) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < b.size(); i += 3) {
    // Packs up to three bytes into 24 bits, taking bytes past the end as 0. For "ABC" that is
    // 0x414243, cut into the six-bit values 16, 20, 9 and 3, which gives "QUJD", the record text
    // used in the cursor test.
    unsigned v = b[i] << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    // The last group is padded by what is left: one byte gives two letters and "==", two bytes
    // give three letters and "=". Lengths divisible by three, such as the 12 and 276 bytes used
    // below, get no padding.
    out += i + 1 < b.size() ? abc[v >> 6 & 63] : '=';
    out += i + 2 < b.size() ? abc[v & 63] : '=';
  }
  return out;
}

// The fill is the marker for untouched bytes: after a reading, a byte that still holds it was not
// written. Tests use 0xAA where they must tell a written zero from no write, and 0 where they
// compare against a table built on zeros.
std::unique_ptr<SiteTableImage> image(BYTE fill) {
  auto img = std::make_unique<SiteTableImage>();
  std::memset(img->bytes, fill, sizeof img->bytes);
  return img;
}

bool allBytes(const SiteTableImage& img, BYTE value) {
  return std::all_of(std::begin(img.bytes), std::end(img.bytes), [value](BYTE b) { return b == value; });
}

// Neither helper checks bounds, so offset plus length must stay inside the image. putText copies
// no terminator of its own: a NUL has to be part of the string or come from the zero fill.
void put(SiteTableImage& img, std::size_t offset, const Bytes& b) { std::memcpy(img.bytes + offset, b.data(), b.size()); }
void putText(SiteTableImage& img, std::size_t offset, const std::string& s) {
  std::memcpy(img.bytes + offset, s.data(), s.size());
}

// One record for the ways a reading can end, so that a test can compare them without its own try
// block. The result stays false when something was thrown, because the assignment is then never
// reached.
struct Outcome {
  bool result = false;
  std::string failure;  // a thrown text, "com" for a COM error, empty on success
  HRESULT error = S_OK;
};

// The reader lives inside the try block, so a throwing constructor is caught too, and a
// constructed reader is destroyed before a handler runs. An exception of another type passes on to
// the test.
Outcome readTable(SiteFileHeader& header, SiteTableImage& img) {
  Outcome o;
  try {
    CSiteConfigReader reader;
    o.result = reader.ReadSiteTable(&header, &img);
  } catch (const char* text) {
    o.failure = text;
  } catch (const _com_error& e) {
    o.failure = "com";
    o.error = e.Error();
  }
  return o;
}

SiteFileHeader blankHeader() {
  SiteFileHeader h;
  // 0xCC in each byte marks the header fields the reader leaves alone. A LONG that was not touched
  // then reads as 0xCCCCCCCC.
  std::memset(&h, 0xCC, sizeof h);
  return h;
}

// The regions written by the 19 items of a "SITE_SETUP" group without
// items: the integers, flags and the DDNS text's first byte.
void expectEmptyGroupWrites(const SiteTableImage& img) {
  // Needs an image filled with something other than zero beforehand, since on a zeroed one these
  // checks would pass without a single write. The six regions here are checked as whole 32-bit
  // values, the five below by their first byte.
  for (const st::Region* r : {&st::m_nNumRegSite, &st::m_nNumGroup, &st::m_nNumRetry, &st::m_bUseModem,
                              &st::_nDisconnectInterval, &st::_portDDNS})
    EXPECT_EQ(st::readInt32(img, r->offset), 0);
  for (const st::Region* r : {&st::m_bEnableFullScreen, &st::m_bAutoConnect, &st::_connectWhenCallback,
                              &st::_disconnectAfter, &st::_ipDDNS})
    EXPECT_EQ(img.bytes[r->offset], 0);
}

// Compares the complete image with one built by hand, so a stray write fails the test just as a
// value that did not arrive does. The accessors the site lists use are then checked on the same
// image.
TEST(SitesConfigReader, FixtureWrittenByStandardToolsFillsTheWholeTable) {
  sitetest::Machine machine;
  machine.writeConfig(sitetest::readFile(sitetest::fixture("hubra_xml.cfg")));
  // Must have the same fill as the expected image below. Bytes that neither the reader nor the
  // hand-made table sets are then equal, and only the regions with content need spelling out.
  auto img = image(0);
  SiteFileHeader header = blankHeader();
  Outcome o = readTable(header, *img);
  ASSERT_EQ(o.failure, "");
  EXPECT_TRUE(o.result);
  EXPECT_EQ(header.cMajor, 7);
  EXPECT_EQ(header.cMinor, 9);
  // These fields still hold the marker because the reader changes nothing in the header but the
  // two version bytes.
  EXPECT_EQ(header.reserved0, 0xCC);
  EXPECT_EQ(header.reserved3, 0xCC);
  EXPECT_EQ(header.nSkip, static_cast<LONG>(0xCCCCCCCC));

  // The table the fixture describes, placed by hand.
  auto expected = image(0);
  SiteTableImage& e = *expected;
  // Lays out one 92-byte record: name at 0, address at 17, kind at 52, user at 56, password at 73,
  // flags from 84. Site 2 starts at 184; its 17-letter name runs right up to the address at 201,
  // and its 35-byte address right up to the kind at 236, so neither has a NUL.
  auto site = [&](int i, const std::string& name, const std::string& address, LONG kind, const std::string& user,
                  const Bytes& password, BYTE ddns, BYTE hostKind, BYTE noPrompt) {
    std::size_t at = std::size_t(i) * 92;
    putText(e, at, name);
    putText(e, at + 17, address);
    st::writeInt32(e, at + 52, kind);
    putText(e, at + 56, user);
    put(e, at + 73, password);
    e.bytes[at + 84] = ddns;
    e.bytes[at + 85] = hostKind;
    e.bytes[at + 88] = noPrompt;
  };
  site(0, "Head office", "192.168.0.10", 0, "admin", {0x81, 0x22, 0xFF, 0x10, 0x43, 0x37, 0x94, 0x05, 0xF6, 0x62}, 0, 0,
       1);
  site(1, "Depot", "0317771234", 1, "guard", {'a', 'b'}, 0, 10, 0);
  site(2, "ABCDEFGHIJKLMNOPQ", "wh-01.example.net.recorder-ddns.xyz", 0, "viewer", {1, 2, 3}, 1, 0, 0);
  const std::string hash0 = "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8";
  const std::string hash2 = "a665a45920422f9d417e4867efdc4fb8a04a1f3fff1fa07e998e86f7f7a27ae3";
  // Ports lie in a table of their own with 84-byte entries, the port at byte 60, so site 2 has its
  // port at 2 * 84 + 60 = 228. Site 1 gets no line here, as its port is 0.
  st::writeInt32(e, st::m_aRegSitePort.offset + 60, 10019);
  st::writeInt32(e, st::m_aRegSitePort.offset + 2 * 84 + 60, 9000);
  // The hashes sit in a third table, with entries of 124 bytes. The 64 characters start at byte 56
  // and end before byte 120, so a zero byte follows them inside the entry.
  putText(e, st::m_aRegSiteEx.offset + 56, hash0);
  putText(e, st::m_aRegSiteEx.offset + 2 * 124 + 56, hash2);
  st::writeInt32(e, st::m_nNumRegSite.offset, 3);
  // The explicit length keeps the embedded NULs, which a string made from the plain literal would
  // stop at: 9 + 1 + 9 + 1 = 20 bytes.
  putText(e, st::m_aRegGroup.offset, std::string("group one\0group two\0", 20));
  st::writeInt32(e, st::m_nNumGroup.offset, 2);
  e.bytes[st::m_bEnableFullScreen.offset] = 1;
  st::writeInt32(e, st::m_nNumRetry.offset, 3);
  put(e, st::m_sAutoPasswd.offset, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  e.bytes[st::m_bAutoConnect.offset] = 1;
  st::writeInt32(e, st::m_bUseModem.offset, 1);
  // Three 32-bit numbers, 1, 4 and 9, with the low byte first.
  put(e, st::m_anWindows.offset, {1, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0});
  e.bytes[st::_connectWhenCallback.offset] = 0;
  e.bytes[st::_disconnectAfter.offset] = 0;  // "True" is not a lower-case t
  st::writeInt32(e, st::_nDisconnectInterval.offset, -30);
  putText(e, st::_phoneAddress.offset, std::string("0317771234\0", 11));
  // The line break is stored as CR LF, so the length is 16 + 2 + 18 and the NUL, 37 bytes.
  putText(e, st::_ipDDNS.offset, std::string("ddns.example.net\r\nbackup.example.net\0", 37));
  st::writeInt32(e, st::_portDDNS.offset, 8080);
  putText(e, st::m_aRegGroupEx.offset, "GRPEX");
  // Finding the first difference gives an offset to look up in the layout, where a plain
  // comparison of the two arrays would say only that they differ.
  auto diff = std::mismatch(std::begin(img->bytes), std::end(img->bytes), std::begin(e.bytes));
  EXPECT_EQ(diff.first, std::end(img->bytes)) << "first difference at offset " << (diff.first - img->bytes);

  // The records as the site lists read them.
  EXPECT_EQ(st::siteCount(*img), 3);
  EXPECT_TRUE(st::autoConnect(*img));
  st::RegSiteRecord r2 = st::regSiteRecord(*img, 2);
  EXPECT_EQ(r2.szName, "ABCDEFGHIJKLMNOPQ") << "a name filling its field ends there";
  EXPECT_EQ(r2.szAddress, "wh-01.example.net.recorder-ddns.xyz");
  EXPECT_EQ(r2.bDdns, 1);
  st::RegSiteRecord r0 = st::regSiteRecord(*img, 0);
  // Building the string from a bare pointer relies on a NUL after the ten password bytes; in the
  // record that is the zero at byte 83.
  EXPECT_EQ(std::string(r0.abPassword.data()), "\x81\x22\xFF\x10\x43\x37\x94\x05\xF6\x62");
  EXPECT_EQ(r0.bLoginWithoutPrompt, 1);
  EXPECT_EQ(st::regSiteRecord(*img, 1).byHostKind, 10);
  EXPECT_EQ(st::regSiteRecord(*img, 1).nKind, 1);
  EXPECT_EQ(st::regSitePort(*img, 0), 10019);
  EXPECT_EQ(st::regSitePasswordHash(*img, 2), hash2);
  // 10,240 is the first index past the table, so valid record numbers end at 10,239.
  EXPECT_THROW(st::regSiteRecord(*img, 10'240), std::out_of_range);
  EXPECT_EQ(machine.debug(), "") << "a successful reading logs nothing, passwords least of all";
}

// The attribute is read as a decimal number and cut to a byte: 263 is 0x107 and leaves 7, -1
// leaves 255. 99999999999 leaves 255 both when clamped to 0x7FFFFFFF and when cut to 32 bits,
// 0x4876E7FF, as each ends in 0xFF.
TEST(SitesConfigReader, VersionAttributesGiveTheirLowEightBits) {
  struct Case {
    std::u16string major;
    BYTE expected;
  } cases[] = {{u"7", 7}, {u"263", 7}, {u"-1", 255}, {u"", 0}, {u"abc", 0}, {u" 12x", 12},
               {u"0x1F", 0}, {u"+9", 9}, {u"99999999999", 255}};
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeXml(document(u"", u"majorVer=\"" + c.major + u"\" minorVer=\"9\""));
    auto img = image(0);
    SiteFileHeader header = blankHeader();
    Outcome o = readTable(header, *img);
    EXPECT_EQ(o.failure, "");
    EXPECT_EQ(header.cMajor, c.expected) << std::string(c.major.begin(), c.major.end());
    EXPECT_EQ(header.cMinor, 9);
  }
  // A missing attribute does not convert to text: nothing from it onward is
  // written.
  struct Missing {
    std::u16string root;
    BYTE major;
  } missing[] = {{u"minorVer=\"9\"", 0xCC}, {u"majorVer=\"7\"", 7}};
  for (const auto& m : missing) {
    sitetest::Machine machine;
    machine.writeXml(document(item("m_nNumRegSite", "5"), m.root));
    auto img = image(0xAA);
    SiteFileHeader header = blankHeader();
    Outcome o = readTable(header, *img);
    EXPECT_EQ(o.failure, "com");
    EXPECT_EQ(o.error, DISP_E_TYPEMISMATCH);
    // The major number is stored before the minor one is converted. Without minorVer the header
    // therefore already holds 7, while without majorVer both bytes keep their marker.
    EXPECT_EQ(header.cMajor, m.major);
    EXPECT_EQ(header.cMinor, 0xCC);
    // The item is present in the document, yet its region keeps the fill: the version is read
    // before the table, and its failure ends the reading.
    EXPECT_EQ(st::readInt32(*img, st::m_nNumRegSite.offset), static_cast<LONG>(0xAAAAAAAA));
  }
}

TEST(SitesConfigReader, OnlyAnExactSiteSetupGroupFillsTheTable) {
  // The values 4 and true differ from the 0xAA fill, so a region that was filled cannot be
  // mistaken for one that was left alone.
  const std::u16string keys = item("m_nNumRegSite", "4") + item("m_bAutoConnect", "true");
  struct Case {
    const char* what;
    std::u16string xml;
    bool result;
  } cases[] = {
      {"no SITE_SETUP, keys in another group", document(keys, u"majorVer=\"7\" minorVer=\"9\"", u"CORE_SETUP"), false},
      {"a name differing in case", document(keys, u"majorVer=\"7\" minorVer=\"9\"", u"site_setup"), false},
      {"no group at all", u"<cfg majorVer=\"7\" minorVer=\"9\">" + keys + u"</cfg>", false},
      {"keys in a group before SITE_SETUP",
       u"<cfg majorVer=\"7\" minorVer=\"9\"><configure_group name=\"CORE_SETUP\">" + keys +
           u"</configure_group><configure_group name=\"SITE_SETUP\"/></cfg>",
       true},
      {"SITE_SETUP deeper in the tree, keys outside any group",
       u"<cfg majorVer=\"7\" minorVer=\"9\">" + keys +
           u"<x><configure_group name=\"SITE_SETUP\"/></x><configure_group name=\"POST_SETUP\"/></cfg>",
       true},
  };
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeXml(c.xml);
    auto img = image(0xAA);
    SiteFileHeader header = blankHeader();
    Outcome o = readTable(header, *img);
    EXPECT_EQ(o.failure, "") << c.what;
    EXPECT_EQ(o.result, c.result) << c.what;
    EXPECT_EQ(header.cMajor, 7) << c.what;
    // The group decides only whether the table is filled, not where the items come from. Once a
    // SITE_SETUP group exists at whatever depth, the items are found even in an earlier group or
    // outside the groups, as the last two cases show.
    if (c.result) {
      EXPECT_EQ(st::readInt32(*img, st::m_nNumRegSite.offset), 4) << c.what;
      EXPECT_EQ(img->bytes[st::m_bAutoConnect.offset], 1) << c.what;
    } else {
      EXPECT_TRUE(allBytes(*img, 0xAA)) << c.what << ": the image is untouched";
    }
  }
  // A SITE_SETUP group without items writes the integers, the flags and the
  // DDNS text's NUL; the byte blocks keep what the caller put there.
  sitetest::Machine machine;
  machine.writeXml(document(u""));
  auto img = image(0xAA);
  SiteFileHeader header = blankHeader();
  EXPECT_TRUE(readTable(header, *img).result);
  expectEmptyGroupWrites(*img);
  // Only the terminator of the empty text is written; the rest of the field is not cleared.
  EXPECT_EQ(img->bytes[st::_ipDDNS.offset + 1], 0xAA);
  EXPECT_EQ(img->bytes[st::m_aRegSite.offset], 0xAA);
  EXPECT_EQ(img->bytes[st::m_aRegSiteEx.end() - 1], 0xAA);
  EXPECT_EQ(img->bytes[st::m_bEnableFullScreen.end()], 0xAA) << "the reserved bytes are never written";

  // A group without a name does not convert to text.
  machine.writeXml(u"<cfg majorVer=\"7\" minorVer=\"9\"><configure_group/></cfg>");
  // Unlike a conf_item without a name, which the lookup passes over, a nameless group ends the
  // reading with a COM error.
  Outcome o = readTable(header, *img);
  EXPECT_EQ(o.failure, "com");
  EXPECT_EQ(o.error, DISP_E_TYPEMISMATCH);
}

// The reader asks for its keys in a fixed order and searches onward from the last item found. With
// the site records placed before the count, finding the count moves the cursor past them, so their
// region stays 0, while m_nNumGroup further on is still found.
TEST(SitesConfigReader, ItemsAreFoundForwardFromTheLastOneFound) {
  struct Case {
    const char* what;
    std::u16string items;
    LONG count;
    // "QUJD" decodes to "ABC", so 'A' shows that the records were found, and 0 that the block kept
    // its fill.
    BYTE firstSiteByte;
    LONG numGroup;
  } cases[] = {
      {"in table order", item("m_nNumRegSite", "2") + item("m_aRegSite", "QUJD") + item("m_nNumGroup", "5"), 2, 'A', 5},
      {"site records before the count are not found",
       item("m_aRegSite", "QUJD") + item("m_nNumRegSite", "2") + item("m_nNumGroup", "5"), 2, 0, 5},
      {"a key twice: the first after the cursor",
       item("m_nNumRegSite", "2") + item("m_nNumRegSite", "8") + item("m_aRegSite", "QUJD") + item("m_nNumGroup", "5"),
       2, 'A', 5},
      {"a missing key costs nothing after it", item("m_nNumRegSite", "2") + item("m_nNumGroup", "5"), 2, 0, 5},
      {"names compare with case", item("M_NNUMREGSITE", "2") + item("m_nNumGroup", "5"), 0, 0, 5},
      {"an item without name is passed over",
       u"<conf_item value=\"9\"/>" + item("m_nNumRegSite", "2") + item("m_nNumGroup", "5"), 2, 0, 5},
      {"another element with the key's name attribute",
       u"<other name=\"m_nNumRegSite\" value=\"9\"/>" + item("m_nNumRegSite", "2"), 2, 0, 0},
  };
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeXml(document(c.items));
    auto img = image(0);
    SiteFileHeader header = blankHeader();
    Outcome o = readTable(header, *img);
    ASSERT_EQ(o.failure, "") << c.what;
    EXPECT_EQ(st::readInt32(*img, st::m_nNumRegSite.offset), c.count) << c.what;
    EXPECT_EQ(img->bytes[0], c.firstSiteByte) << c.what;
    EXPECT_EQ(st::readInt32(*img, st::m_nNumGroup.offset), c.numGroup) << c.what;
  }

  // The cursor itself: a failed lookup leaves it, a value-less item moves it.
  sitetest::Machine machine;
  // The items are a=1, b without a value, a=2 and c. The lookups below walk over them: a stops at
  // the first, b at the second, a again at the third, and a third try for a finds nothing more.
  machine.writeXml(document(item("a", "1") + u"<conf_item name=\"b\"/>" + item("a", "2") + item("c", u"서울")));
  CSiteConfigReader reader;
  // The steps of a reading are called singly here, so that the cursor can be watched between
  // lookups. The document has to be parsed before its groups can be selected, and both come before
  // the first GetValue.
  reader.Parse();
  reader.SelectGroups();
  CString value = "old";
  EXPECT_EQ(reader.GetValue("zzz", value).GetInterfacePtr(), nullptr);
  // A failed lookup still empties the caller's text, so the old value does not survive it.
  EXPECT_EQ(value, CString(""));
  EXPECT_NE(reader.GetValue("a", value).GetInterfacePtr(), nullptr);
  EXPECT_EQ(value, CString("1"));
  value = "old";
  EXPECT_NE(reader.GetValue("b", value).GetInterfacePtr(), nullptr);
  EXPECT_EQ(value, CString("")) << "an item without value reads as the empty text";
  EXPECT_NE(reader.GetValue("a", value).GetInterfacePtr(), nullptr);
  EXPECT_EQ(value, CString("2"));
  EXPECT_EQ(reader.GetValue("a", value).GetInterfacePtr(), nullptr);
  EXPECT_NE(reader.GetValue("c", value).GetInterfacePtr(), nullptr) << "the failed lookup left the cursor";
  EXPECT_EQ(value, CString("서울")) << "values arrive in the ANSI code page (UTF-8 here)";
}

TEST(SitesConfigReader, IntegerAndFlagValues) {
  // Leading blanks and one sign are accepted, and digits count up to the first other character, so
  // "3.9" gives 3 and "0x10" gives 0. Text without digits gives 0, and numbers out of range stop
  // at the limits of 32 bits.
  struct IntCase {
    const char* text;
    LONG value;
  } ints[] = {{"42", 42},    {"+5", 5},     {"12abc", 12}, {"3.9", 3},   {"  -17", -17},           {"0x10", 0},
              {"abc", 0},    {"", 0},       {"-", 0},      {"\t8", 8},   {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
  // Only the first character decides: a lower-case t is true, so "tx" is 1, while "1", "True" and
  // a leading blank all give 0.
  struct BoolCase {
    const char* text;
    BYTE value;
  } bools[] = {{"true", 1}, {"t", 1},  {"tx", 1}, {"True", 0}, {"TRUE", 0},
               {"false", 0}, {"1", 0}, {" true", 0}, {"", 0}};
  std::u16string items;
  // Numbered keys, k0 to k20, stand in the document in the order in which they are read back. A
  // different order would fail, because the lookup does not go back.
  int k = 0;
  for (const auto& c : ints) items += item("k" + std::to_string(k++), c.text);
  for (const auto& c : bools) items += item("k" + std::to_string(k++), c.text);
  sitetest::Machine machine;
  machine.writeXml(document(items));
  CSiteConfigReader reader;
  reader.Parse();
  reader.SelectGroups();
  k = 0;
  for (const auto& c : ints) {
    // Starting from a value that no case expects shows that a result of 0 was really written.
    LONG v = 12345;
    reader.GetInt(("k" + std::to_string(k++)).c_str(), v);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
  for (const auto& c : bools) {
    BYTE b = 77;
    reader.GetBool(("k" + std::to_string(k++)).c_str(), b);
    EXPECT_EQ(b, c.value) << '"' << c.text << '"';
  }
  LONG v = 12345;
  BYTE b = 77;
  // A key that is not there sets the variable to 0 and does not leave it as it was.
  reader.GetInt("absent", v);
  reader.GetBool("absent", b);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(b, 0);
}

// The field has 64 bytes including the NUL, and each line feed is stored as CR LF, so the limit is
// 63 bytes after that expansion. 61 letters and one line feed become 63 and fit; 60 letters and
// two line feeds, also 62 bytes as written, become 64 and fail.
TEST(SitesConfigReader, DdnsAddressFitsItsFieldOrFails) {
  const std::string s62(62, 'd'), s63(63, 'd'), s64(64, 'd');
  struct Case {
    const char* what;
    // Line breaks are written as character references because an XML parser turns a literal line
    // break inside an attribute into a blank.
    std::u16string value;  // as written in the attribute
    std::string stored;    // the text stored before the NUL, or empty with fails
    bool fails;
  } cases[] = {
      {"63 bytes", u16(s63), s63, false},
      {"64 bytes", u16(s64), "", true},
      {"a line feed", u"a&#10;b", "a\r\nb", false},
      {"62 bytes with one line feed", u16(s62.substr(1)) + u"&#10;", s62.substr(1) + "\r\n", false},
      {"62 bytes with two line feeds", u16(s62.substr(2)) + u"&#10;&#10;", "", true},
      {"32 line feeds", [] {
         std::u16string s;
         for (int i = 0; i < 32; ++i) s += u"&#10;";
         return s;
       }(), "", true},
      {"a CR already before the LF", u"a&#13;&#10;b", "a\r\r\nb", false},
  };
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeXml(document(item("_ipDDNS", c.value) + item("_portDDNS", "81")));
    auto img = image(0xAA);
    SiteFileHeader header = blankHeader();
    Outcome o = readTable(header, *img);
    const BYTE* field = img->bytes + st::_ipDDNS.offset;
    if (c.fails) {
      EXPECT_EQ(o.failure, "cfg file is corrupted") << c.what;
      // A text that is too long is refused before anything is copied, so no cut-off address is
      // left in the field.
      for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(field[i], 0xAA) << c.what;
      EXPECT_EQ(st::readInt32(*img, st::_portDDNS.offset), static_cast<LONG>(0xAAAAAAAA)) << "no later item is read";
    } else {
      EXPECT_EQ(o.failure, "") << c.what;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(field)), c.stored) << c.what;
      // Behind the NUL the field keeps its old bytes; the reader does not pad it.
      for (std::size_t i = c.stored.size() + 1; i < 64; ++i) EXPECT_EQ(field[i], 0xAA) << c.what;
      EXPECT_EQ(st::readInt32(*img, st::_portDDNS.offset), 81);
    }
  }
}

TEST(SitesConfigReader, AFailingItemKeepsTheRegionsWrittenBeforeIt) {
  // Three whole records of 92 bytes, so byte 275 is the last one written and byte 276 would begin
  // a fourth record.
  const Bytes records(276, 0x5C);
  struct Case {
    const char* what;
    // Twelve bytes decode properly but exceed the region by one. Five letters are one full group
    // of four and a single letter, whose six bits do not make a byte.
    std::u16string autoPasswd;
    const char* failure;
  } cases[] = {
      {"12 bytes for an 11-byte region", u16(base64(Bytes(12, 7))), "buffer overflow"},
      {"a blank inside the value", u"AAAA AAAA", "cfg file is corrupted"},
      {"a value cut to a lone character", u"AAAAA", "cfg file is corrupted"},
  };
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeXml(document(item("m_nNumRegSite", "3") + item("m_aRegSite", base64(records)) +
                              item("m_nNumRetry", "4") + item("m_sAutoPasswd", c.autoPasswd) +
                              item("m_bAutoConnect", "true") + item("_ipDDNS", "secret.example.net")));
    auto img = image(0);
    SiteFileHeader header = blankHeader();
    Outcome o = readTable(header, *img);
    EXPECT_EQ(o.failure, c.failure) << c.what;
    EXPECT_EQ(st::readInt32(*img, st::m_nNumRegSite.offset), 3) << c.what;
    EXPECT_EQ(img->bytes[275], 0x5C) << c.what;
    EXPECT_EQ(img->bytes[276], 0) << c.what;
    EXPECT_EQ(st::readInt32(*img, st::m_nNumRetry.offset), 4) << c.what;
    // The length is checked before copying: of the twelve bytes of 7 not even the first eleven
    // arrive.
    for (std::size_t i = 0; i < st::m_sAutoPasswd.size; ++i) EXPECT_EQ(img->bytes[st::m_sAutoPasswd.offset + i], 0);
    EXPECT_EQ(img->bytes[st::m_bAutoConnect.offset], 0) << c.what << ": nothing after the failure is read";
    EXPECT_EQ(machine.debug(), "") << c.what << ": values are never logged";
  }
}

TEST(SitesConfigReader, TextThatIsNoDocumentFailsWithTheParserReason) {
  const std::u16string good = document(item("m_nNumRegSite", "6"));
  struct Case {
    const char* what;
    // The bytes of the file as stored. UTF-8 text fails because it is read two bytes to a unit:
    // its opening "<?" becomes the single character 0x3F3C, and no element is seen. UTF-16 text
    // loads with or without gzip around it.
    Bytes file;
    const char* failure;  // null: the parser's reason
    LONG count;           // when it loads
  } cases[] = {
      {"empty file", {}, nullptr, 0},
      {"empty gzip stream", sitetest::gzip({}), nullptr, 0},
      {"cut inside an element", sitetest::gzip(sitetest::utf16le(good.substr(0, good.size() / 2))), nullptr, 0},
      {"UTF-8 text", sitetest::gzip(Bytes(good.begin(), good.end())), nullptr, 0},
      {"plain UTF-16 text", sitetest::utf16le(good), "", 6},
      {"a byte-order mark", sitetest::gzip(sitetest::utf16le(u"\uFEFF" + good)), "", 6},
      {"a zero unit ends the text", sitetest::gzip(sitetest::utf16le(good + u'\0' + u"<garbage")), "", 6},
  };
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeConfig(c.file);
    auto img = image(0);
    SiteFileHeader header = blankHeader();
    Outcome o = readTable(header, *img);
    if (c.failure) {
      EXPECT_EQ(o.failure, c.failure) << c.what;
      EXPECT_EQ(st::readInt32(*img, st::m_nNumRegSite.offset), c.count) << c.what;
      EXPECT_EQ(machine.debug(), "") << c.what;
    } else {
      EXPECT_GT(o.failure.size(), 2u) << c.what;
      EXPECT_EQ(machine.debug(), o.failure) << c.what << ": the reason goes to the debugger once, unchanged";
      // Parsing comes before the version is read, so a text that does not parse leaves the header
      // as it was.
      EXPECT_EQ(header.cMajor, 0xCC) << c.what;
    }
  }
  sitetest::Machine machine;
  auto img = image(0);
  SiteFileHeader header = blankHeader();
  // This machine has no config written. Here the thrown text and the debugger's text differ,
  // whereas a parser failure reports one text to both.
  EXPECT_EQ(readTable(header, *img).failure, "ungzip error");
  EXPECT_EQ(machine.debug(), "cannot open file Hubra.cfg, exception will be thrown\n");
}

TEST(SitesConfigReader, ReaderReleasesEverythingAndTakesBackItsOle) {
  using vistrel::msxml::liveObjects;
  using vistrel::msxml::liveStrings;
  // Probes whether OLE is initialised on this thread by trying to create an object. Any answer but
  // CO_E_NOTINITIALIZED counts as ready, even a failed creation, and an object that was made is
  // released at once so that it stays out of the live counts.
  auto oleReady = [] {
    IUnknown* unknown = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  reinterpret_cast<void**>(&unknown));
    if (unknown) unknown->Release();
    return hr != CO_E_NOTINITIALIZED;
  };
  sitetest::Machine machine;
  machine.writeConfig(sitetest::readFile(sitetest::fixture("hubra_xml.cfg")));
  auto img = image(0);
  SiteFileHeader header = blankHeader();
  ASSERT_EQ(readTable(header, *img).failure, "");  // makes the process-wide item name
  // Taken after one complete reading, so that what the first use creates for the whole process is
  // part of the baseline and not counted as a leak.
  const long objects = liveObjects(), strings = liveStrings();

  // The three texts end a reading in three ways: the parser fails, the table is filled, and the
  // conversion of the absent version attributes throws. Each must give back the same objects and
  // strings.
  for (const std::u16string& xml : {std::u16string(u"<cut"), document(u""), std::u16string(u"<a><configure_group/></a>")}) {
    machine.writeXml(xml);
    readTable(header, *img);
    // A failed COM call can leave an error object attached to the thread. Dropping it keeps it out
    // of the counts that follow.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(liveObjects(), objects);
    EXPECT_EQ(liveStrings(), strings);
    EXPECT_FALSE(oleReady());
  }

  // Two readers at once, destroyed in either order; OLE stays ready until the
  // second is gone.
  for (bool firstGoesFirst : {true, false}) {
    auto a = std::make_unique<CSiteConfigReader>();
    auto b = std::make_unique<CSiteConfigReader>();
    EXPECT_NE(a->GetDocument().GetInterfacePtr(), b->GetDocument().GetInterfacePtr());
    (firstGoesFirst ? a : b).reset();
    EXPECT_TRUE(oleReady());
    (firstGoesFirst ? b : a).reset();
    EXPECT_FALSE(oleReady());
  }

  // A thread that initialised OLE before keeps it.
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  { CSiteConfigReader reader; }
  // OLE counts its initialisations per thread. The reader takes back only its own, so the one made
  // by the caller still holds.
  EXPECT_TRUE(oleReady());
  OleUninitialize();

  // Without the DOM class the reader cannot be made: an invalid pointer,
  // whatever the creation reported, and nothing stays behind.
  vistrel::msxml::setDomClassRegistered(false);
  try {
    CSiteConfigReader reader;
    ADD_FAILURE() << "constructed";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
  vistrel::msxml::setDomClassRegistered(true);
  // The destructor does not run for an object whose constructor threw, so the constructor itself
  // must have undone its OLE initialisation by this point.
  EXPECT_FALSE(oleReady());
  EXPECT_EQ(liveObjects(), objects);
  EXPECT_EQ(liveStrings(), strings);
}

}  // namespace

}  // namespace site_config_reader_test
