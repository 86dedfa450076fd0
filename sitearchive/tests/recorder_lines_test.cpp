// The recorder and encoder lines RUMPEK (with BELOSK, MURDAK, FIMBRO,
// PREVAN, DEKSUL), KAPLUR, DRAVUL, POSTRI, GORVASK, VORMEKA, TIRMOX, TANSEB,
// GALBRO, TARVUX, FRUNEL and VUSKEL: their catalogue rows, the values their
// constructors set and the corrections their reads make.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "archive_helpers.h"
#include "dravul_kaplur.h"
#include "factories.h"
#include "galbro_tarvux.h"
#include "postri_gorvask.h"
#include "rumpek.h"
#include "seed_archives.h"
#include "tirmox_tanseb.h"
#include "vuskel.h"

namespace recorder_lines_test {

using namespace Orno;
using namespace sitearchive_test;

namespace {

using Server = Z8ProductInfo_VideoServer;
using Ints = std::vector<std::int64_t>;
using Getter = Ints (*)(const Server&);

// The factory gets a single code, so the longer chains seen in the tests come from the
// constructors. The result is null both for an unknown code and for a product that is not a video
// server.
std::unique_ptr<Server> makeServer(std::uint32_t code, std::uint32_t oem) {
  std::unique_ptr<Z8ProductInfo> p = createVideoServerProduct({code}, oem, Z8String(u"recorder"));
  auto* server = dynamic_cast<Server*>(p.get());
  if (!server) return nullptr;
  // Ownership moves only after the cast has succeeded. On the early return above, p still owns the
  // product and frees it.
  p.release();
  return std::unique_ptr<Server>(server);
}

// Everything is widened to 64-bit integers, so sets, counts, flags and masks of different types
// can share one getter signature and one kind of expected list.
template <class Set>
Ints ints(const Set& set) {
  return Ints(set.begin(), set.end());
}

Ints audioCodecs(const Server& p) {
  Ints out;
  // The collection is sorted by codec, so the result is ascending and the order in which a product
  // adds its codecs does not matter to the tables.
  for (const auto& c : p.audioCodecs.codecs) out.push_back(c.codec);
  return out;
}

Ints videoCodecs(const Server& p) {
  Ints out;
  for (const auto& c : p.videoCodecs.codecs) out.push_back(c.codec);
  return out;
}

Ints counts(const Server& p) {
  const auto& d = p.deviceCaps;
  // The tables below rely on this order: cameras, audio in, audio out, alarm in, alarm out, text
  // in.
  return {d.cameraCount, d.audioInCount, d.audioOutCount, d.alarmInCount, d.alarmOutCount, d.textInCount};
}

// The hybrid counts: local cameras, network cameras, audio in/out, alarm
// in/out, values 4, 8, 9, 10.
Ints hybridCounts(const Server& p) {
  // The cast is to a reference, so a row that uses this getter with a product that is not a hybrid
  // throws std::bad_cast and does not compare wrong numbers.
  const auto& h = dynamic_cast<const Z8ProductInfo_HybridDVR&>(p).hybridDeviceCaps;
  return {h.localCameraCount, h.networkCameraCount, h.audioInCount, h.audioOutCount, h.alarmInCount,
          h.alarmOutCount,    h.value4,             h.value8,       h.value9,       h.value10};
}

Ints chain(const Server& p) { return Ints(p.modelCodes.begin(), p.modelCodes.end()); }
Ints vendor(const Server& p) { return {p.vendor}; }
// This and the getters below each pick out one small group of values. Flags turn into 0 or 1, so a
// row can list them next to numbers.
Ints mask7(const Server& p) { return {p.remoteAccessCaps.mask7}; }
Ints accessValues123(const Server& p) {
  return {p.remoteAccessCaps.value1, p.remoteAccessCaps.value2, p.remoteAccessCaps.value3};
}
Ints accessValue2(const Server& p) { return {p.remoteAccessCaps.value2}; }
Ints flags11And12(const Server& p) { return {p.remoteAccessableCaps.flag11, p.remoteAccessableCaps.flag12}; }
Ints values15And16(const Server& p) { return {p.remoteAccessableCaps.value15, p.remoteAccessableCaps.value16}; }
Ints accessFlag8AndAudioMode(const Server& p) {
  return {p.remoteAccessableCaps.flag8, p.remoteAudioCaps.audioMode};
}
Ints adminFlag1(const Server& p) { return {p.remoteAdminCaps.flag1}; }
Ints adminValue2(const Server& p) { return {p.remoteAdminCaps.value2}; }
Ints adminValue14(const Server& p) { return {p.remoteAdminCaps.value14}; }
Ints searchValue3(const Server& p) { return {p.remoteSearchCaps.value3}; }
Ints searchFlag4(const Server& p) { return {p.remoteSearchCaps.flag4}; }
Ints searchIds(const Server& p) { return ints(p.remoteSearchCaps.set7); }
Ints searchIdCount(const Server& p) { return {static_cast<std::int64_t>(p.remoteSearchCaps.set7.size())}; }
Ints events(const Server& p) { return ints(p.eventCaps.set1); }
// Only membership is reported, one entry per id, which lets a row check two events without listing
// the whole set.
Ints hasEvents3And4(const Server& p) { return {p.eventCaps.set1.count(3) != 0, p.eventCaps.set1.count(4) != 0}; }
Ints hasEvents300003And300004(const Server& p) {
  return {p.eventCaps.set1.count(300003) != 0, p.eventCaps.set1.count(300004) != 0};
}
Ints hasEvent200005(const Server& p) { return {p.eventCaps.set1.count(200005) != 0}; }
Ints hasEvent300000(const Server& p) { return {p.eventCaps.set1.count(300000) != 0}; }
Ints hasSearch202And300004(const Server& p) {
  return {p.remoteSearchCaps.set7.count(202) != 0, p.remoteSearchCaps.set7.count(300004) != 0};
}
Ints alarmOutCount(const Server& p) { return {p.deviceCaps.alarmOutCount}; }

// ---- catalogue rows ---------------------------------------------------------------

// Every row makes its class with its code last in the chain; the class
// writes an archive and a stream that read back, through the factories,
// into the same class with an equal description, and copies itself whole.
TEST(SiteArchiveRecorderLines, EveryRowRoundTripsAsItsClass) {
  const Z8CatalogueRows rows = videoServerRowsGroup2();
  // The number of rows is fixed on purpose: adding or dropping a product in this group must be
  // matched here. The range is half open, so end is never read.
  ASSERT_EQ(rows.end - rows.begin, 79);
  for (const Z8CatalogueEntry* e = rows.begin; e != rows.end; ++e) {
    SCOPED_TRACE(e->code);
    // The OEM and name given here are not the ones used for the stream target below, so that both
    // have to travel through the stored forms.
    std::unique_ptr<Z8ProductInfo> p = e->make(330, Z8String(u"recorder"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, 2u);
    EXPECT_EQ(p->modelCode(), e->code);
    EXPECT_EQ(p->oem, 330u);
    // A build that every build check passes, so that what was built is
    // what reads back.
    p->build = Z8String(u"TMX9999");
    // The class of this object is chosen by the factory from the stored codes, so the typeid check
    // also proves that the row can be found again by its own code.
    std::unique_ptr<Z8ProductInfo> back = storeAndRead(*p);
    ASSERT_TRUE(back);
    EXPECT_EQ(typeid(*back), typeid(*p));
    // A stream read fills an object that already exists, so the right class has to be made first.
    // It starts with OEM 0 and an empty name, and the read must replace both.
    std::unique_ptr<Z8ProductInfo> viaStream = e->make(0, Z8String());
    streamCopy(*p, *viaStream);
    // Two products change on their first read: the KAPLUR root reports one
    // alarm output, RUMPEK_M02 gets its administration flag back.
    auto& built = dynamic_cast<Server&>(*p);
    if (e->code == 60000) built.deviceCaps.alarmOutCount = 1;
    if (e->code == 90002) built.remoteAdminCaps.flag1 = true;
    EXPECT_EQ(streamForm(*back), streamForm(*p));
    EXPECT_EQ(streamForm(*viaStream), streamForm(*p));

    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    ASSERT_TRUE(copy);
    // Family roots have codes ending in 00, such as 60000 or 92100, so the remainder tells them
    // from models such as 60016. Their clones may be of another class and are only checked for
    // being there.
    if (e->code % 100 != 0) {  // models copy whole; family roots copy their base data
      EXPECT_EQ(typeid(*copy), typeid(*p));
      EXPECT_EQ(streamForm(*copy), streamForm(*p));
    }
  }
}

// ---- construction -------------------------------------------------------------------

struct Built {
  // One row builds a product from code and OEM, applies one getter and compares the list. The text
  // is printed on failure, since the numbers alone would not tell which rule broke.
  const char* what;
  std::uint32_t code;
  std::uint32_t oem;
  // A plain function pointer is enough, and the lambdas in the table convert to it because they
  // capture nothing.
  Getter get;
  Ints expected;
};

TEST(SiteArchiveRecorderLines, ConstructedValues) {
  // Many rows come in pairs on either side of an OEM value, such as 480 and 479 or 200 and 201, to
  // show that a value belongs to that OEM alone. Hybrid totals add the network cameras to the
  // product's own counts: VUSKEL_M03 under OEM 480 has 8 + 16 = 24 cameras and 1 + 16 = 17 audio
  // outputs, and under OEM 479, with 8 network cameras, 16 and 9.
  const Built cases[] = {
      // Chains grow by one code per generation; roots of derived families
      // carry their parent's chain.
      {"MURDAK chain", 92101, 0, chain, {90000, 92000, 92100, 92101}},
      {"DEKSUL chain", 91101, 0, chain, {90000, 91000, 91100, 91101}},
      {"DEKSUL root", 91100, 0, chain, {90000, 91000, 91100}},
      {"TIRMOX chain", 111101, 0, chain, {110000, 111000, 111100, 111101}},
      {"TANSEB chain", 111302, 0, chain, {110000, 111000, 111100, 111300, 111302}},
      {"TANSEB root", 111300, 0, chain, {110000, 111000, 111100, 111300}},
      {"VUSKEL chain", 101002, 0, chain, {100000, 101000, 101002}},
      {"VUSKEL hybrid chain", 102102, 0, chain, {102000, 102100, 102102}},
      {"KAPLUR_M14 code", 60016, 0, chain, {60000, 60016}},
      {"VORMEKA model vendor", 1040001, 0, vendor, {6}},
      {"VORMEKA root vendor", 1040000, 0, vendor, {1}},
      // DRAVUL: OEM-dependent values, counts derived from the network cameras.
      {"DRAVUL mask, OEM 480", 240001, 480, mask7, {0x3e3fdf}},
      {"DRAVUL mask", 240001, 479, mask7, {0xe3fdf}},
      {"DRAVUL OEM 140", 240003, 140, flags11And12, {0, 1}},
      {"DRAVUL OEM 141", 240003, 141, flags11And12, {1, 0}},
      {"DRAVUL OEM 22", 240001, 22, values15And16, {0, 1}},
      {"DRAVUL_M02 counts", 240002, 0, counts, {32, 33, 34, 36, 33, 32}},
      {"DRAVUL_M02 hybrid", 240002, 0, hybridCounts, {0, 32, 1, 2, 4, 1, 32, 32, 32, 32}},
      // KAPLUR: the audio switch and the OEM-dependent access values.
      {"KAPLUR_M05 no audio", 60005, 0, accessFlag8AndAudioMode, {0, 0}},
      {"KAPLUR_M03 audio", 60003, 0, accessFlag8AndAudioMode, {1, 4}},
      {"KAPLUR_M05 codecs", 60005, 0, audioCodecs, {}},
      {"KAPLUR_M02 OEM 22", 60002, 22, accessValues123, {1, 3, 1}},
      {"KAPLUR_M02 OEM 110", 60002, 110, accessValues123, {2, 1, 1}},
      {"KAPLUR_M02 OEM 111", 60002, 111, accessValues123, {2, 2, 2}},
      {"KAPLUR_M02 search ids", 60002, 0, searchIds, {1, 2, 3, 100, 201, 202, 100002, 200000, 200001, 200003, 400000}},
      {"KAPLUR_M03 video", 60003, 0, videoCodecs, {3, 4}},
      // POSTRI: the BRESKO model has one audio input.
      {"BRESKO counts", 10104, 0, counts, {4, 1, 1, 4, 2, 4}},
      {"POSTRI_M02 counts", 10102, 0, counts, {4, 4, 1, 4, 2, 4}},
      // GALBRO_M05 replaces codecs and search ids.
      {"GALBRO_M05 audio", 20005, 0, audioCodecs, {4, 5}},
      {"GALBRO_M05 video", 20005, 0, videoCodecs, {1, 4}},
      {"GALBRO_M01 events", 20001, 0, events, {1, 2, 3, 4, 100, 101, 201, 202, 203, 204, 300000}},
      {"TARVUX counts", 140001, 0, counts, {16, 16, 1, 16, 16, 16}},
      {"FRUNEL_M02 counts", 190002, 0, counts, {8, 2, 1, 8, 2, 8}},
      {"FRUNEL root counts", 190000, 0, counts, {0, 0, 0, 0, 0, 0}},
      // RUMPEK and the families on it.
      {"RUMPEK OEM 200", 90001, 200, adminValue14, {1}},
      {"RUMPEK OEM 201", 90001, 201, adminValue14, {0}},
      {"RUMPEK_M02 admin", 90002, 0, adminFlag1, {0}},
      {"RUMPEK_M03 admin", 90003, 0, adminFlag1, {1}},
      {"BELOSK_M01 OEM 360", 92001, 360, values15And16, {1, 1}},
      {"BELOSK_M01 OEM 22", 92001, 22, values15And16, {0, 1}},
      {"BELOSK_M01 events", 92001, 0, events,
       {100, 101, 201, 202, 100000, 100001, 100002, 100003, 200000, 200001, 200002, 200003, 200004, 200005, 300000,
        300005, 300006, 300007, 400000, 400001}},
      {"BELOSK_M01 audio", 92001, 0, audioCodecs, {}},
      {"MURDAK_M01 OEM 240", 92101, 240, values15And16, {1, 1}},
      {"MURDAK_M01 audio", 92101, 0, audioCodecs, {5}},
      {"FIMBRO_M07 OEM 200", 93007, 200, searchValue3, {2}},
      {"FIMBRO_M07 OEM 201", 93007, 201, searchValue3, {1}},
      {"FIMBRO_M06 OEM 200", 93006, 200, searchValue3, {1}},
      {"FIMBRO_M03 mask", 93003, 0, mask7, {0x7ffdf & ~0x10200}},
      {"FIMBRO mask, OEM 480", 93001, 480, mask7, {0x37ffdf}},
      {"FIMBRO_M01 OEM 1", 93001, 1, values15And16, {1, 1}},
      {"FIMBRO_M04 OEM 440", 93004, 440, values15And16, {1, 0}},
      {"PREVAN_M01 mask", 91001, 0, mask7, {0x1ffdf}},
      {"DEKSUL_M01 search ids", 91101, 0, searchIds,
       {100, 201, 202, 300, 100002, 200000, 200001, 200003, 200005, 300001, 300002, 300008, 300009, 400000,
        1210000000, 1210000001, 1210000002}},
      {"DEKSUL_M01 OEM 200", 91101, 200, adminValue14, {1}},
      // TIRMOX and TANSEB over KOSTRIM.
      {"TIRMOX_M01 OEM 242", 111101, 242, values15And16, {1, 1}},
      {"TIRMOX_M01 OEM 242 counts", 111101, 242, counts, {16, 8, 1, 16, 1, 0}},
      {"TIRMOX mask, OEM 480", 111101, 480, [](const Server& p) -> Ints { return {p.remoteAccessCaps.mask7 & 0x380000}; },
       {0x300000}},
      {"TIRMOX OEM 240 events", 111101, 240, hasEvent200005, {1}},
      {"TANSEB_M01 counts", 111301, 0, counts, {8, 1, 1, 4, 1, 8}},
      // VUSKEL hybrid: OEM 480 doubles the network cameras of M03.
      {"VUSKEL_M03 OEM 480", 102101, 480, counts, {24, 24, 17, 24, 20, 8}},
      {"VUSKEL_M03 hybrid, OEM 480", 102101, 480, hybridCounts, {8, 16, 8, 1, 8, 4, 16, 16, 16, 16}},
      {"VUSKEL_M03", 102101, 479, counts, {16, 16, 9, 16, 12, 8}},
      {"VUSKEL_M04", 102102, 480, counts, {32, 32, 17, 32, 20, 16}},
      {"VUSKEL_M03 OEM 140", 102101, 140, flags11And12, {0, 1}},
      {"VUSKEL_M02 counts", 101002, 0, [](const Server& p) -> Ints { return {p.deviceCaps.cameraCount, p.deviceCaps.textInCount}; },
       {16, 14}},
  };
  for (const Built& c : cases) {
    // Every row gets a new product, so no row can see a value that another one left behind.
    auto p = makeServer(c.code, c.oem);
    // A null product ends the whole test here, because the getter on the next line needs an
    // object.
    ASSERT_TRUE(p) << c.what;
    EXPECT_EQ(c.get(*p), c.expected) << c.what;
  }
}

// ---- corrections after a read -----------------------------------------------------

struct Corrected {
  // One row describes a product as stored and one value after it has been read. The corrections
  // depend on the model, the OEM and the sw and build strings, so each of them is part of the row.
  const char* what;
  std::uint32_t code;
  std::uint32_t oem;
  const char16_t* sw;
  const char16_t* build;
  // It runs after sw and build are set and changes the product that will be written, so the reader
  // meets values which the constructor would not have produced.
  void (*store)(Server&);  // what the stored product holds
  Getter get;
  // The same result is expected from the archive and from the stream, so a correction has to be
  // made in both read paths.
  Ints expected;           // after the read, through either form
};

// Used where the constructor's own values are what the read corrects, for example event 200005,
// which TIRMOX has under OEM 240 and loses again for sw 1.0.1.
void noStoredChange(Server&) {}
// Two outputs is the count that KAPLUR corrects to 1. The variant with four outputs below shows
// that other counts are left alone.
void storeAlarmOut2(Server& p) { p.deviceCaps.alarmOutCount = 2; }
void storeAlarmOut4(Server& p) { p.deviceCaps.alarmOutCount = 4; }
void storeEmptySearch(Server& p) { p.remoteSearchCaps.set7.clear(); }
// An empty set asks the reader to fill in the search ids. KAPLUR takes a fixed list and adds ids
// that the product also has as events, so with these two events 300 and 300003 appear in the
// result.
void storeEmptySearchEvents300And300003(Server& p) {
  p.remoteSearchCaps.set7.clear();
  p.eventCaps.set1 = {300, 300003};
}
// TIRMOX also looks at the events when it fills the search ids. With 200005 taken out of the
// events, it must be missing from the filled set as well.
void storeEmptySearchWithout200005(Server& p) {
  p.remoteSearchCaps.set7.clear();
  p.eventCaps.set1.erase(200005);
}
// KAPLUR_M02 turns this 2 back into 1, while KAPLUR_M01 accepts it, so the rule belongs to the
// model and not to the family.
void storeSearchValue3Of2(Server& p) { p.remoteSearchCaps.value3 = 2; }
// The 100 is a neutral id that no correction here removes, so the set never becomes empty and the
// fill for empty sets stays out of the way. What happens to 202 and 300004 depends on the line
// and, for TIRMOX, on the build.
void storeSearch202And300004(Server& p) { p.remoteSearchCaps.set7 = {100, 202, 300004}; }
// TIRMOX replaces this pair as a whole by codec 7. The next function stores 4 and 10, which it
// keeps, so codec 10 alone is not enough to start the replacement.
void storeAudio10And12(Server& p) {
  p.audioCodecs.codecs = {Z8ProductInfoCaps::AudioCodecInfo::Codec(10), Z8ProductInfoCaps::AudioCodecInfo::Codec(12)};
}
void storeAudio4And10(Server& p) {
  p.audioCodecs.codecs = {Z8ProductInfoCaps::AudioCodecInfo::Codec(4), Z8ProductInfoCaps::AudioCodecInfo::Codec(10)};
}
// RUMPEK and FIMBRO reduce this pair to codec 5. The pair 4 and 5 below comes back unchanged from
// BELOSK.
void storeAudio1And5(Server& p) {
  p.audioCodecs.codecs = {Z8ProductInfoCaps::AudioCodecInfo::Codec(1), Z8ProductInfoCaps::AudioCodecInfo::Codec(5)};
}
void storeAudio4And5(Server& p) {
  p.audioCodecs.codecs = {Z8ProductInfoCaps::AudioCodecInfo::Codec(4), Z8ProductInfoCaps::AudioCodecInfo::Codec(5)};
}
// A lone codec 1 is replaced by the codec of the line: 5 for MURDAK and 7 for VUSKEL_M01.
void storeAudio1(Server& p) { p.audioCodecs.codecs = {Z8ProductInfoCaps::AudioCodecInfo::Codec(1)}; }
// A stored 0 becomes 2 in most of the rows that use it, but GALBRO_M05 and FIMBRO_M06 make no
// correction and keep the 0.
void storeAdminValue2Of0(Server& p) { p.remoteAdminCaps.value2 = 0; }
void storeAdminFlag1Off(Server& p) { p.remoteAdminCaps.flag1 = false; }
// Three ids are taken out so that two different repairs can be told apart: GALBRO_M03 gets only
// 300000 back, while GALBRO_M02 gets 3 and 4.
void storeEventsWithout3And300000(Server& p) { eraseIds(p.eventCaps.set1, {3, 4, 300000}); }
// With the mask cleared, any bits found after the read were put there by the correction.
// PREVAN_M01 restores 0x1ffdf and DEKSUL_M01 0x17edf, the same mask without the bits 0x8100, while
// VUSKEL_M03 leaves it at 0.
void storeMask0(Server& p) { p.remoteAccessCaps.mask7 = 0; }
// Both values are broken at once to show that the repairs do not depend on each other: RUMPEK_M03
// restores the mask but leaves flag1 off.
void storeMask0AdminFlag1Off(Server& p) {
  p.remoteAccessCaps.mask7 = 0;
  p.remoteAdminCaps.flag1 = false;
}
// OEM 360 and OEM 240 bring this value back to 1 for the models that know them. Under OEM 241
// MURDAK_M01 has no such rule, so the stored 0 stays.
void storeValue15Of0(Server& p) { p.remoteAccessableCaps.value15 = 0; }
// BELOSK_M01 raises this 0 to 3 for sw 1.0.0 but not for 1.0.1, and BELOSK_M02 does not do so even
// for 1.0.0.
void storeAccessValue2Of0(Server& p) { p.remoteAccessCaps.value2 = 0; }
// PREVAN_M01 removes these two events under OEM 200 and keeps them under OEM 201, so here the
// correction takes something away instead of adding it.
void storeEvents300003And300004(Server& p) { insertIds(p.eventCaps.set1, {300003, 300004}); }

TEST(SiteArchiveRecorderLines, CorrectionsAfterRead) {
  // Rows for one rule stand next to rows where it must not act. For TIRMOX the limit is the build
  // TMX5702: an empty build and TMX5701 count as earlier and lose both 202 and 300004, while
  // TMX5702 and TMX5702a keep 202 and lose only 300004.
  const Corrected cases[] = {
      // KAPLUR
      {"KAPLUR_M03 alarm out 2", 60003, 0, u"", u"", storeAlarmOut2, alarmOutCount, {1}},
      {"KAPLUR_M03 alarm out 4", 60003, 0, u"", u"", storeAlarmOut4, alarmOutCount, {4}},
      {"KAPLUR root alarm out 2", 60000, 0, u"", u"", storeAlarmOut2, alarmOutCount, {1}},
      {"KAPLUR_M01 search fill", 60001, 0, u"", u"", storeEmptySearchEvents300And300003, searchIds,
       {1, 2, 3, 100, 201, 202, 300, 100002, 200000, 200001, 200003, 300003, 400000}},
      {"KAPLUR_M02 search method", 60002, 0, u"", u"", storeSearchValue3Of2, searchValue3, {1}},
      {"KAPLUR_M01 search method", 60001, 0, u"", u"", storeSearchValue3Of2, searchValue3, {2}},
      {"KAPLUR_M02 admin flag1 kept", 60002, 0, u"", u"", storeAdminFlag1Off, adminFlag1, {0}},
      {"KAPLUR_M01 admin flag1", 60001, 0, u"", u"", storeAdminFlag1Off, adminFlag1, {1}},
      // TIRMOX and TANSEB
      {"TIRMOX early build", 111101, 0, u"", u"TMX5701", storeSearch202And300004, hasSearch202And300004, {0, 0}},
      {"TIRMOX empty build", 111101, 0, u"", u"", storeSearch202And300004, hasSearch202And300004, {0, 0}},
      {"TIRMOX build TMX5702", 111101, 0, u"", u"TMX5702", storeSearch202And300004, hasSearch202And300004, {1, 0}},
      {"TIRMOX later build", 111101, 0, u"", u"TMX5702a", storeSearch202And300004, hasSearch202And300004, {1, 0}},
      {"TANSEB keeps both", 111301, 0, u"", u"", storeSearch202And300004, hasSearch202And300004, {1, 1}},
      {"TIRMOX search fill", 111101, 0, u"", u"", storeEmptySearchWithout200005, searchIds,
       {1, 2, 3, 100, 201, 202, 203, 300, 100002, 200000, 200001, 200003, 300001, 300002, 300003, 300004, 400000}},
      {"TIRMOX OEM 240 sw 1.0.1", 111101, 240, u"1.0.1", u"", noStoredChange, hasEvent200005, {0}},
      {"TIRMOX OEM 240 sw 1.1.0", 111101, 240, u"1.1.0", u"", noStoredChange, hasEvent200005, {1}},
      {"TIRMOX sw 1.2.0", 111101, 0, u"1.2.0", u"", noStoredChange, values15And16, {1, 1}},
      {"TIRMOX audio {10, 12}", 111101, 0, u"", u"", storeAudio10And12, audioCodecs, {7}},
      {"TIRMOX audio {4, 10}", 111101, 0, u"", u"", storeAudio4And10, audioCodecs, {4, 10}},
      // GALBRO
      {"GALBRO_M05 no correction", 20005, 0, u"", u"", storeAdminValue2Of0, adminValue2, {0}},
      {"GALBRO_M01 admin value2", 20001, 0, u"", u"", storeAdminValue2Of0, adminValue2, {2}},
      {"GALBRO_M03 event 300000", 20003, 0, u"", u"", storeEventsWithout3And300000, hasEvent300000, {1}},
      {"GALBRO_M03 events 3, 4", 20003, 0, u"", u"", storeEventsWithout3And300000, hasEvents3And4, {0, 0}},
      {"GALBRO_M02 events 3, 4", 20002, 0, u"", u"", storeEventsWithout3And300000, hasEvents3And4, {1, 1}},
      // RUMPEK and every family reading through its correction
      {"RUMPEK_M01 audio {1, 5}", 90001, 0, u"", u"", storeAudio1And5, audioCodecs, {5}},
      {"FIMBRO_M02 audio {1, 5}", 93002, 0, u"", u"", storeAudio1And5, audioCodecs, {5}},
      {"RUMPEK root audio {1, 5}", 90000, 0, u"", u"", storeAudio1And5, audioCodecs, {5}},
      {"BELOSK_M01 audio {4, 5}", 92001, 0, u"", u"", storeAudio4And5, audioCodecs, {4, 5}},
      {"RUMPEK_M02 search fill", 90002, 0, u"", u"", storeEmptySearch, searchIdCount, {14}},
      {"RUMPEK_M01 search fill", 90001, 0, u"", u"", storeEmptySearch, searchIdCount, {18}},
      {"RUMPEK_M01 stored 300004", 90001, 0, u"", u"", storeSearch202And300004, searchIds, {100, 202}},
      {"RUMPEK_M03 admin flag1 kept", 90003, 0, u"", u"", storeMask0AdminFlag1Off, adminFlag1, {0}},
      {"RUMPEK_M03 mask", 90003, 0, u"", u"", storeMask0AdminFlag1Off, mask7, {0x1ffdf}},
      // BELOSK and MURDAK
      {"BELOSK_M01 sw 1.0.0", 92001, 0, u"1.0.0", u"", storeAccessValue2Of0, accessValue2, {3}},
      {"BELOSK_M01 sw 1.0.1", 92001, 0, u"1.0.1", u"", storeAccessValue2Of0, accessValue2, {0}},
      {"BELOSK_M02 sw 1.0.0", 92002, 0, u"1.0.0", u"", storeAccessValue2Of0, accessValue2, {0}},
      {"BELOSK_M02 OEM 360", 92002, 360, u"", u"", storeValue15Of0, values15And16, {1, 1}},
      {"BELOSK_M01 search fill", 92001, 0, u"", u"", storeEmptySearch, searchIds,
       {100, 201, 202, 100002, 200000, 200001, 200003, 200005, 400000}},
      {"MURDAK_M01 OEM 240", 92101, 240, u"", u"", storeValue15Of0, values15And16, {1, 1}},
      {"MURDAK_M01 OEM 241", 92101, 241, u"", u"", storeValue15Of0, values15And16, {0, 0}},
      {"MURDAK_M01 audio {1}", 92101, 0, u"", u"", storeAudio1, audioCodecs, {5}},
      // FIMBRO, PREVAN, DEKSUL, FRUNEL
      {"FIMBRO_M06 no correction", 93006, 0, u"", u"", storeAdminValue2Of0, adminValue2, {0}},
      {"FIMBRO_M01 admin value2", 93001, 0, u"", u"", storeAdminValue2Of0, adminValue2, {2}},
      {"FIMBRO_M04 search fill", 93004, 0, u"", u"", storeEmptySearch, searchIds,
       {1, 2, 3, 100, 201, 202, 203, 300, 100002, 200000, 200001, 200003, 200005, 300001, 300002, 400000}},
      {"FIMBRO_M01 search fill", 93001, 0, u"", u"", storeEmptySearch, searchIds,
       {1, 2, 3, 100, 201, 202, 100002, 200000, 200001, 200003, 200005, 300001, 300002, 400000}},
      {"FIMBRO_M05 OEM 360", 93005, 360, u"", u"", storeValue15Of0, values15And16, {1, 1}},
      {"PREVAN_M01 OEM 200", 91001, 200, u"", u"", storeEvents300003And300004, hasEvents300003And300004, {0, 0}},
      {"PREVAN_M01 OEM 201", 91001, 201, u"", u"", storeEvents300003And300004, hasEvents300003And300004, {1, 1}},
      {"PREVAN_M01 mask", 91001, 0, u"", u"", storeMask0, mask7, {0x1ffdf}},
      {"DEKSUL_M01 mask", 91101, 0, u"", u"", storeMask0, mask7, {0x17edf}},
      {"DEKSUL_M01 search kept empty", 91101, 0, u"", u"", storeEmptySearch, searchIdCount, {0}},
      {"FRUNEL_M01 search fill", 190001, 0, u"", u"", storeEmptySearch, searchIdCount, {15}},
      {"FRUNEL root search", 190000, 0, u"", u"", storeEmptySearch, searchIdCount, {0}},
      // VUSKEL
      {"VUSKEL_M01 audio {1}", 101001, 0, u"", u"", storeAudio1, audioCodecs, {7}},
      {"VUSKEL_M02 mask", 101002, 0, u"", u"", storeMask0, mask7, {0x7ffdf}},
      {"VUSKEL_M03 mask kept", 102101, 0, u"", u"", storeMask0, mask7, {0}},
      {"VUSKEL_M04 search flag4", 102102, 0, u"", u"",
       [](Server& p) { p.remoteSearchCaps.flag4 = false; }, searchFlag4, {1}},
      {"VUSKEL_M01 search fill", 101001, 0, u"", u"", storeEmptySearch, searchIdCount, {17}},
  };
  for (const Corrected& c : cases) {
    SCOPED_TRACE(c.what);
    auto stored = makeServer(c.code, c.oem);
    ASSERT_TRUE(stored);
    // Both strings are part of the stored data, and the corrections look at them after the base
    // fields have been read. Setting them on the reading side would have no effect, as the read
    // replaces them.
    stored->sw = Z8String(c.sw);
    stored->build = Z8String(c.build);
    c.store(*stored);
    // The archive path starts from nothing: the factory picks the class, and the correction runs
    // as part of that read.
    std::unique_ptr<Z8ProductInfo> viaArchive = storeAndRead(*stored);
    ASSERT_TRUE(viaArchive);
    EXPECT_EQ(c.get(dynamic_cast<const Server&>(*viaArchive)), c.expected) << "archive";
    // The stream target is a second product of the same code and OEM. Its sw and build are not set
    // here, so a correction that depends on them can only use the values just read.
    auto viaStream = makeServer(c.code, c.oem);
    streamCopy(*stored, *viaStream);
    EXPECT_EQ(c.get(*viaStream), c.expected) << "stream";
  }
}

// Without its RemoteSearchCaps item a KAPLUR product keeps the family's
// sixteen search ids: the fill is for a stored empty set only.
TEST(SiteArchiveRecorderLines, AbsentSearchItemKeepsConstructedIds) {
  auto stored = makeServer(60001, 0);
  ASSERT_TRUE(stored);
  auto target = makeServer(60001, 0);
  throughArchive(
      [&](Z8Archive& a) {
        // The qualified name switches virtual dispatch off, so only the base class writes. A plain
        // call would store the family items too, the search record among them, and the case under
        // test would not arise.
        stored->Z8ProductInfo::writeArchive(a);  // base items only: no family items at all
      },
      [&](Z8Archive& a) { target->readArchive(a); });
  EXPECT_EQ(target->remoteSearchCaps.set7.size(), 16u);
}

// A read that fails in the family data leaves the correction undone.
TEST(SiteArchiveRecorderLines, FailedReadSkipsCorrection) {
  auto stored = makeServer(60003, 0);
  ASSERT_TRUE(stored);
  // A complete read of this model turns 2 into 1, as the KAPLUR_M03 row above shows, so the stored
  // value reveals whether the correction ran.
  stored->deviceCaps.alarmOutCount = 2;
  Bytes bytes = streamForm(*stored);
  // The three missing bytes belong to the family data at the end, so the base fields and the
  // device counts are still read before the stream runs out.
  bytes.resize(bytes.size() - 3);
  Z8MemoryStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
  auto target = makeServer(60003, 0);
  EXPECT_THROW(target->readStream(in), Z8Exception);
  // The object is left partly read: the stored count has already arrived, and nothing is rolled
  // back. After such an exception the target should not be used as if it held a complete product.
  EXPECT_EQ(target->deviceCaps.alarmOutCount, 2);
}

// ---- fuzzer seeds ---------------------------------------------------------------------

// A site archive of one model of several lines, for the fuzzer's corpus.
TEST(SiteArchiveRecorderLines, SeedArchivesDecode) {
  // Each row joins a model code with the name of its seed, one for each of seven lines. The name
  // is also the trace text, so a failure points at the seed concerned.
  const struct {
    std::uint32_t code;
    const char* file;
  } seeds[] = {{240002, "dravul-m02"}, {60002, "kaplur-m02"},     {93004, "fimbro-m04"},
               {111101, "tirmox-m01"}, {102101, "vuskel-m03"},    {20005, "galbro-m05"},
               {1040001, "vormeka-analysis"}};
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.file);
    // OEM 240 and the sw string below select branches that a default product would skip. For
    // TIRMOX_M01 this pair makes the read drop event 200005.
    auto product = makeServer(seed.code, 240);
    ASSERT_TRUE(product);
    product->sw = Z8String(u"1.0.1");
    checkSeedArchive(seed.file, *product);
  }
}

}  // namespace

}  // namespace recorder_lines_test
