// The older binary form of "Hubra.cfg" and the loading of the site table
// from either form.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>

#include "msxml/testing.h"
#include "site_file.h"
#include "site_test_util.h"

namespace site_file_test {

namespace {

using sitetest::Bytes;
namespace st = sitetable;

// Writes the low byte first. The cast to DWORD comes before the shift, so a negative value yields
// its two's complement bytes: -16 becomes F0 FF FF FF.
void le32(Bytes& b, LONG v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * i)));
}

// A 92-byte site record with only the name at offset 0 and the kind as a little-endian int32 at
// offset 52 filled in. A name has to stay under 52 bytes, or the kind overwrites its tail and no
// zero is left to end it.
Bytes record(const std::string& name, LONG kind) {
  Bytes r(92, 0);
  std::memcpy(r.data(), name.data(), name.size());
  for (int i = 0; i < 4; ++i) r[52 + i] = static_cast<BYTE>(static_cast<DWORD>(kind) >> (8 * i));
  return r;
}

// An older-form file, written field by field.
struct LegacyFile {
  // The cases below fill this struct by position, so the order of the fields is part of its use:
  // major, minor, skip, dataLength, extraSkip, skipped, data.
  BYTE major = 7, minor = 8;
  // Both numbers go into the header as given and are not derived from the sizes of skipped and
  // data. A sound file has to keep them in step itself, and a damaged one can claim anything.
  LONG skip = 0, dataLength = 0;
  std::optional<LONG> extraSkip;
  Bytes skipped, data;
  // The header takes 16 bytes: four single bytes, then skip, dataLength and a zero. With extraSkip
  // set, four more follow and the skipped bytes start at 20. An extraSkip of 0 is still written;
  // only nullopt leaves the field out.
  Bytes bytes() const {
    Bytes b{0, major, minor, 0};
    le32(b, skip);
    le32(b, dataLength);
    le32(b, 0);
    if (extraSkip) le32(b, *extraSkip);
    b.insert(b.end(), skipped.begin(), skipped.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }
};

// Site records then a settings block whose first int32 is the site count.
Bytes recordsAndSettings(int slots, int used, std::size_t settingsSize) {
  Bytes d;
  for (int i = 0; i < slots; ++i) {
    // Slots past the used ones are still written, as zeros, because the settings block follows the
    // full table: 64 slots put it 5,888 bytes in, 256 slots 23,552.
    Bytes r = i < used ? record("site" + std::to_string(i), i % 2) : Bytes(92, 0);
    d.insert(d.end(), r.begin(), r.end());
  }
  Bytes settings(settingsSize, 0);
  // Only the low byte of the count is set, so used can be at most 255.
  if (settingsSize >= 4) settings[0] = static_cast<BYTE>(used);
  // A block of 4 or 8 bytes may end before the auto-connect flag, so the flag is set only where
  // the block reaches it.
  if (settingsSize > st::m_bAutoConnect.offset - st::settingsBlock.offset)
    settings[st::m_bAutoConnect.offset - st::settingsBlock.offset] = 1;
  d.insert(d.end(), settings.begin(), settings.end());
  return d;
}

// The fill shows what a reader did to the image: after 0xAA, a zero byte was cleared or read from
// the file, and 0xAA was left alone.
std::unique_ptr<SiteTableImage> image(BYTE fill) {
  auto img = std::make_unique<SiteTableImage>();
  std::memset(img->bytes, fill, sizeof img->bytes);
  return img;
}

bool allZero(const SiteTableImage& img) {
  return std::all_of(std::begin(img.bytes), std::end(img.bytes), [](BYTE b) { return b == 0; });
}

TEST(SitesTable, SiteCountIsBoundedByTheTable) {
  auto img = image(0);
  // The first element spells out std::pair because the bare braces after it give the list no type
  // to deduce. A stored count is clamped to 0..10,240: -5 gives 0 and 10,241 gives 10,240.
  for (auto [stored, count] : {std::pair{3, 3}, {0, 0}, {-5, 0}, {10'240, 10'240}, {10'241, 10'240}, {INT32_MAX, 10'240}}) {
    st::writeInt32(*img, st::m_nNumRegSite.offset, stored);
    EXPECT_EQ(st::siteCount(*img), count) << stored;
  }
  // Unlike the count, an index is not clamped: valid ones run from 0 to 10,239, and the neighbours
  // on both sides throw.
  EXPECT_THROW(st::regSitePort(*img, -1), std::out_of_range);
  EXPECT_THROW(st::regSitePasswordHash(*img, 10'240), std::out_of_range);
}

TEST(SitesLegacyFile, FixtureOfVersion78GivesItsSites) {
  sitetest::Machine machine;
  machine.writeConfig(sitetest::readFile(sitetest::fixture("hubra_legacy78.cfg")));
  auto img = image(0xAA);
  ASSERT_EQ(ReadLegacySiteFile(*img), LegacySiteFileResult::Read);
  EXPECT_EQ(st::siteCount(*img), 2);
  EXPECT_TRUE(st::autoConnect(*img));
  st::RegSiteRecord branch = st::regSiteRecord(*img, 0);
  EXPECT_EQ(branch.szName, "Branch");
  EXPECT_EQ(branch.szAddress, "10.1.2.3");
  EXPECT_EQ(branch.nKind, 0);
  EXPECT_EQ(branch.szUserId, "op");
  // Building the string from the pointer stops at the first zero byte, so this also checks that
  // the ten password bytes are followed by one.
  EXPECT_EQ(std::string(branch.abPassword.data()), "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A");
  st::RegSiteRecord kiosk = st::regSiteRecord(*img, 1);
  EXPECT_EQ(kiosk.szName, "Kiosk");
  EXPECT_EQ(kiosk.nKind, 2);
  EXPECT_EQ(kiosk.byHostKind, 11);
  EXPECT_EQ(kiosk.bLoginWithoutPrompt, 1);
  EXPECT_EQ(kiosk.abPassword[0], 0);
  // Slot 2 lies past the count of 2 but can still be read. Its name is empty rather than 0xAA
  // bytes.
  EXPECT_EQ(st::regSiteRecord(*img, 2).szName, "");
  EXPECT_EQ(img->bytes[st::settingsBlock.end()], 0) << "the image is cleared before the reading";
}

TEST(SitesLegacyFile, VersionDecidesTheLayout) {
  Bytes whole(sizeof(SiteTableImage));
  // The period of 251 is no power of two, so data shifted by 4, 16 or 256 bytes would not match
  // the pattern.
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<BYTE>(i % 251);
  // The count field gets a plain 9, low byte first, in place of pattern bytes, which could read as
  // a count outside the table.
  whole[st::m_nNumRegSite.offset] = 9, whole[st::m_nNumRegSite.offset + 1] = 0;
  whole[st::m_nNumRegSite.offset + 2] = 0, whole[st::m_nNumRegSite.offset + 3] = 0;
  struct Case {
    const char* what;
    LegacyFile file;
    int count;
  } cases[] = {
      {"7.9: the whole image", {7, 9, 3, 0, 0, Bytes(3, 0xEE), whole}, 9},
      {"7.8: 256 records and the settings block", {7, 8, 2, 0, 5, Bytes(7, 0xEE), recordsAndSettings(256, 200, 19'552)},
       200},
      {"7.0: 64 records and nDataLength - 5,888 bytes", {7, 0, 0, 5'888 + 8, {}, {}, recordsAndSettings(64, 64, 8)}, 64},
      {"7.7 with a skip", {7, 7, 5, 5'888 + 19'552, {}, Bytes(5, 0xEE), recordsAndSettings(64, 3, 19'552)}, 3},
      {"a minor byte of 128 is below 8", {7, 0x80, 0, 5'888 + 4, {}, {}, recordsAndSettings(64, 2, 4)}, 2},
  };
  // In the 7.8 case dataLength is 0 and the whole settings block still arrives, so that length
  // matters only below minor 8. There the block gets what 64 records leave over: 5,896 - 5,888 = 8
  // bytes in the 7.0 case. Where skip and extraSkip are both present they add up, 2 + 5 = 7 bytes.
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeConfig(c.file.bytes());
    auto img = image(0xAA);
    EXPECT_EQ(ReadLegacySiteFile(*img), LegacySiteFileResult::Read) << c.what;
    EXPECT_EQ(st::siteCount(*img), c.count) << c.what;
    if (c.file.minor == 9) {
      EXPECT_TRUE(std::equal(whole.begin(), whole.end(), img->bytes)) << c.what;
    } else {
      // The last used record is the one compared, so a count of 200 looks for "site199" in slot
      // 199, which a reader stopping at 64 records would miss.
      EXPECT_EQ(st::regSiteRecord(*img, c.count - 1).szName, "site" + std::to_string(c.count - 1)) << c.what;
      EXPECT_EQ(img->bytes[sizeof img->bytes - 1], 0) << c.what << ": what the file does not supply reads as zero";
    }
  }
}

TEST(SitesLegacyFile, DamagedFilesStopTheReading) {
  // 256 records of 92 bytes and 19,552 bytes of settings, 43,104 bytes in all; several cases below
  // cut or misplace this body.
  const Bytes records78 = recordsAndSettings(256, 5, 19'552);
  struct Case {
    const char* what;
    Bytes file;
    int firstRecordsRead;  // site records that arrived before the damage
  } cases[] = {
      {"a header cut short", Bytes{0, 7, 8, 0, 0, 0}, 0},
      {"major version 6", LegacyFile{6, 9, 0, 0, 0, {}, Bytes(sizeof(SiteTableImage), 1)}.bytes(), 0},
      {"major version 8", LegacyFile{8, 9, 0, 0, 0, {}, Bytes(sizeof(SiteTableImage), 1)}.bytes(), 0},
      {"no extra skip behind a 7.8 header", LegacyFile{7, 8, 0, 0, std::nullopt, {}, {}}.bytes(), 0},
      {"a skip back to the start of the file", LegacyFile{7, 7, -16, 0, {}, {}, Bytes(30'000, 1)}.bytes(), 0},
      {"a skip before the start of the file", LegacyFile{7, 7, -100, 0, {}, {}, Bytes(30'000, 1)}.bytes(), 0},
      {"skips that overflow 32 bits together",
       LegacyFile{7, 8, INT32_MAX, 0, INT32_MAX, {}, records78}.bytes(), 0},
      {"a skip beyond the end", LegacyFile{7, 8, 0, 0, 1'000'000, {}, records78}.bytes(), 0},
      {"a negative block length", LegacyFile{7, 0, 0, 100, {}, {}, recordsAndSettings(64, 64, 0)}.bytes(), 64},
      {"a block length beyond the image",
       LegacyFile{7, 0, 0, 5'888 + 3'029'229, {}, {}, recordsAndSettings(64, 64, 3'029'229)}.bytes(), 64},
      {"the smallest block length", LegacyFile{7, 0, 0, INT32_MIN, {}, {}, recordsAndSettings(64, 64, 0)}.bytes(), 64},
      {"cut inside the site records",
       LegacyFile{7, 8, 0, 0, 0, {}, Bytes(records78.begin(), records78.begin() + 92 * 3 + 10)}.bytes(), 3},
      {"a 7.9 image cut short", LegacyFile{7, 9, 0, 0, 0, {}, Bytes(1000, 0x42)}.bytes(), 0},
  };
  // The lengths are chosen around 5,888: 100 leaves -5,788 bytes for the settings, and INT32_MIN
  // less 5,888 would wrap to a large positive number in 32 bits. The file cut at 92 * 3 + 10 bytes
  // holds three whole records and a piece of the fourth.
  for (const auto& c : cases) {
    sitetest::Machine machine;
    machine.writeConfig(c.file);
    auto img = image(0xAA);
    EXPECT_EQ(ReadLegacySiteFile(*img), LegacySiteFileResult::Damaged) << c.what;
    // The count sits in the settings block behind the records, so it stays at the cleared 0 even
    // where all 64 records arrived.
    EXPECT_EQ(st::siteCount(*img), 0) << c.what << ": the count follows the records";
    // Where no record arrived there is no last one to look at; the index would be -1.
    if (c.firstRecordsRead > 0) {
      EXPECT_EQ(st::regSiteRecord(*img, c.firstRecordsRead - 1).szName, "site" + std::to_string(c.firstRecordsRead - 1))
          << c.what;
    }
    EXPECT_EQ(img->bytes[sizeof img->bytes - 1], 0) << c.what << ": cleared once the file was open";
  }
  // Cut inside the settings block: what arrived of it stays, the count
  // included.
  {
    sitetest::Machine machine;
    // One byte short of the full body. The count is at the start of the settings block, so its 5
    // is in the image although the result is Damaged.
    machine.writeConfig(LegacyFile{7, 8, 0, 0, 0, {}, Bytes(records78.begin(), records78.end() - 1)}.bytes());
    auto img = image(0xAA);
    EXPECT_EQ(ReadLegacySiteFile(*img), LegacySiteFileResult::Damaged);
    EXPECT_EQ(st::siteCount(*img), 5);
  }
  // This machine gets no config file, so the open itself fails, before the clearing.
  sitetest::Machine machine;
  auto img = image(0xAA);
  EXPECT_EQ(ReadLegacySiteFile(*img), LegacySiteFileResult::CannotOpen);
  EXPECT_EQ(img->bytes[0], 0xAA) << "without a file the image is untouched";
}

TEST(SitesLoader, EveryFileGivesAListOrNothingButNeverFails) {
  const Bytes xmlFixture = sitetest::readFile(sitetest::fixture("hubra_xml.cfg"));
  const Bytes legacyFixture = sitetest::readFile(sitetest::fixture("hubra_legacy78.cfg"));
  // Wraps the items in a 7.9 document with a SITE_SETUP group, encoded as UTF-16LE and then
  // gzipped, so that a case differs from a good file only in its items.
  auto xml = [](const std::u16string& items) {
    return sitetest::gzip(sitetest::utf16le(u"<cfg majorVer=\"7\" minorVer=\"9\"><configure_group name=\"SITE_SETUP\">" +
                                            items + u"</configure_group></cfg>"));
  };
  struct Case {
    const char* what;
    std::optional<Bytes> file;
    SiteTableSource source;
    int sites;
  } cases[] = {
      {"the XML form", xmlFixture, SiteTableSource::Xml, 3},
      {"the older form", legacyFixture, SiteTableSource::Legacy, 2},
      {"the older form compressed (the older form is never compressed)", sitetest::gzip(legacyFixture),
       SiteTableSource::LegacyDamaged, 0},
      {"no file", std::nullopt, SiteTableSource::None, 0},
      {"XML without SITE_SETUP",
       sitetest::gzip(sitetest::utf16le(u"<cfg majorVer=\"7\" minorVer=\"9\"><configure_group name=\"CORE_SETUP\">"
                                         u"<conf_item name=\"m_nNumRegSite\" value=\"3\"/></configure_group></cfg>")),
       SiteTableSource::XmlWithoutGroup, 0},
      {"truncated gzip", Bytes(xmlFixture.begin(), xmlFixture.begin() + xmlFixture.size() / 2),
       SiteTableSource::LegacyDamaged, 0},
      {"bad XML", sitetest::utf16le(u"<cfg majorVer=\"7\" minorVer=\"9\"><configure_group></cfg>"),
       SiteTableSource::LegacyDamaged, 0},
      {"a base64 item of the wrong kind",
       xml(u"<conf_item name=\"m_nNumRegSite\" value=\"3\"/><conf_item name=\"m_aRegSite\" value=\"3 sites\"/>"),
       SiteTableSource::LegacyDamaged, 0},
      {"an oversized base64 item", xml(u"<conf_item name=\"m_sAutoPasswd\" value=\"AAAAAAAAAAAAAAAA\"/>"),
       SiteTableSource::LegacyDamaged, 0},
      {"a tiny file", Bytes{1, 2, 3}, SiteTableSource::LegacyDamaged, 0},
  };
  // A file that fails as XML is tried as the older form, so broken XML ends as LegacyDamaged.
  // Nothing of the failed attempt may remain: the case with "3 sites" has a valid count of 3 ahead
  // of the bad item and must still give 0 sites.
  for (const auto& c : cases) {
    sitetest::Machine machine;
    if (c.file) machine.writeConfig(*c.file);
    auto img = image(0xAA);
    // Declared outside the macro, which wraps its statement in a block of its own, so that the
    // result is still there for the checks after it.
    SiteTableSource source = SiteTableSource::Xml;
    ASSERT_NO_THROW(source = LoadSiteTable(*img)) << c.what;
    EXPECT_EQ(source, c.source) << c.what;
    EXPECT_EQ(st::siteCount(*img), c.sites) << c.what;
    // With no file the loader leaves a zeroed image, whereas ReadLegacySiteFile alone leaves it
    // untouched. The damaged sources are held only to a count of 0, since records read before the
    // damage may remain.
    if (c.source == SiteTableSource::None || c.source == SiteTableSource::XmlWithoutGroup) {
      EXPECT_TRUE(allZero(*img)) << c.what;
    }
  }

  // A machine without the DOM class still gets the older form's sites.
  sitetest::Machine machine;
  machine.writeConfig(legacyFixture);
  // The setting is not tied to the machine object, so it has to be put back for the tests that run
  // later. The check in between is an EXPECT, which carries on to that line after a mismatch where
  // an ASSERT would return.
  vistrel::msxml::setDomClassRegistered(false);
  auto img = image(0);
  EXPECT_EQ(LoadSiteTable(*img), SiteTableSource::Legacy);
  vistrel::msxml::setDomClassRegistered(true);
  EXPECT_EQ(st::siteCount(*img), 2);
}

}  // namespace

}  // namespace site_file_test
