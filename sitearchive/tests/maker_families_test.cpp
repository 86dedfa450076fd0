// The recorder families KELSOP, QUORVA, SAVROT, TOSKAV, SELPAK, DREMPO,
// MUVELA, KOSTRIM, WELBOR and SIBLOK, the camera families NOBRIL, LOFKIR and
// WOLTRA, and AXIS: the classes their codes make, their OEM-dependent and
// per-model values, their post-read corrections, and seed archives for the
// decoder fuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "archive_helpers.h"
#include "axis.h"
#include "factories.h"
#include "muvela.h"
#include "savrot.h"
#include "seed_archives.h"
#include "sitedecode.h"
#include "woltra.h"

namespace maker_families_test {

using namespace Orno;
using namespace sitearchive_test;

namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;
using Ids = std::set<std::uint32_t>;
using Server = Z8ProductInfo_VideoServer;

// Builds a product by its chain and narrows it to the video server class. Ownership moves only
// after the cast has succeeded; when it fails, p still holds the product and frees it. Null
// therefore means either that the factory made nothing or that it made another kind of product.
std::unique_ptr<Server> make(const Z8ModelCodes& chain, std::uint32_t oem) {
  std::unique_ptr<Z8ProductInfo> p = createVideoServerProduct(chain, oem, Z8String(u"site"));
  auto* server = dynamic_cast<Server*>(p.get());
  if (!server) return nullptr;
  p.release();
  return std::unique_ptr<Server>(server);
}

// Passes a single code as a chain of one, which leaves the rest of the chain to the factory;
// ClassRow::chain states what it must fill in.
std::unique_ptr<Server> make(std::uint32_t code, std::uint32_t oem) { return make(Z8ModelCodes{code}, oem); }

// Lists the codec ids in stored order, so comparisons against a vector also check the order, not
// just which codecs are present.
std::vector<std::uint32_t> audio(const Server& p) {
  std::vector<std::uint32_t> out;
  for (const AudioCodec& c : p.audioCodecs.codecs) out.push_back(c.codec);
  return out;
}

// Pairs each codec with its flag3, because two products can list the same codecs and differ in the
// flag alone.
std::vector<std::pair<std::uint32_t, bool>> video(const Server& p) {
  std::vector<std::pair<std::uint32_t, bool>> out;
  for (const VideoCodec& c : p.videoCodecs.codecs) out.emplace_back(c.codec, c.flag3);
  return out;
}

// ---- catalogue ------------------------------------------------------------------

struct ClassRow {
  // The code asked for. It can differ from the end of the chain: 111003 makes a KOSTRIM_M01, whose
  // constructed chain ends in 111001.
  std::uint32_t code;
  std::type_index type;
  Z8ModelCodes chain;  // as built, before any read
  std::uint32_t vendor;
};

// The chain is the variadic part because its codes are separated by commas, from one code for a
// family root up to four for the WELBOR models. The vendor is fixed at 1.
#define ROW(code, Class, ...) {code, typeid(Class), Z8ModelCodes{__VA_ARGS__}, 1}
// These models share the root 1000000 and vendor 3, so the chain follows from the code. The family
// root has a one-code chain and is written out in the table.
#define AXIS_ROW(code, Class) {code, typeid(Class), Z8ModelCodes{1000000, code}, 3}

// Holds one row for each code of the third catalogue group, in family order and not sorted by
// code. A code added to or removed from that group needs the same change here, as
// EveryCodeMakesItsClass compares the two counts.
const ClassRow kClassRows[] = {
    ROW(250000, Z8ProductInfo_KELSOP, 250000),
    ROW(250001, Z8ProductInfo_KELSOP_M01, 250000, 250001),
    ROW(250002, Z8ProductInfo_KELSOP_M02, 250000, 250002),
    ROW(10200, Z8ProductInfo_QUORVA, 10200),
    ROW(10201, Z8ProductInfo_QUORVA_M01, 10200, 10201),
    ROW(10202, Z8ProductInfo_QUORVA_M02, 10200, 10202),
    ROW(100000, Z8ProductInfo_SAVROT, 100000),
    ROW(100001, Z8ProductInfo_SAVROT_M01, 100000, 100001),
    ROW(100002, Z8ProductInfo_SAVROT_M02, 100000, 100002),
    ROW(100003, Z8ProductInfo_SAVROT_M03, 100000, 100003),
    ROW(102000, Z8ProductInfo_SAVROT_Hybrid, 102000),
    ROW(102001, Z8ProductInfo_SAVROT_M04, 102000, 102001),
    ROW(102002, Z8ProductInfo_SAVROT_M05, 102000, 102002),
    ROW(102003, Z8ProductInfo_SAVROT_M06, 102000, 102003),
    ROW(102004, Z8ProductInfo_SAVROT_M07, 102000, 102004),
    ROW(160000, Z8ProductInfo_TOSKAV, 160000),
    ROW(160001, Z8ProductInfo_TOSKAV_M01, 160000, 160001),
    ROW(160002, Z8ProductInfo_TOSKAV_M02, 160000, 160002),
    ROW(260000, Z8ProductInfo_SELPAK, 260000),
    ROW(260001, Z8ProductInfo_SELPAK_M01, 260000, 260001),
    ROW(260002, Z8ProductInfo_SELPAK_M02, 260000, 260002),
    ROW(280000, Z8ProductInfo_DREMPO, 280000),
    ROW(280001, Z8ProductInfo_DREMPO_M01, 280000, 280001),
    ROW(110000, Z8ProductInfo_MUVELA, 110000),
    ROW(110001, Z8ProductInfo_MUVELA_M01, 110000, 110001),
    ROW(110002, Z8ProductInfo_MUVELA_M02, 110000, 110002),
    ROW(111000, Z8ProductInfo_KOSTRIM, 110000, 111000),
    ROW(111001, Z8ProductInfo_KOSTRIM_M01, 110000, 111000, 111001),
    ROW(111002, Z8ProductInfo_KOSTRIM_M02, 110000, 111000, 111002),
    ROW(111003, Z8ProductInfo_KOSTRIM_M01, 110000, 111000, 111001),
    ROW(111200, Z8ProductInfo_WELBOR, 110000, 111000, 111200),
    ROW(111201, Z8ProductInfo_WELBOR_M01, 110000, 111000, 111200, 111201),
    ROW(111202, Z8ProductInfo_WELBOR_M02, 110000, 111000, 111200, 111202),
    ROW(120000, Z8ProductInfo_SIBLOK, 120000),
    ROW(120001, Z8ProductInfo_SIBLOK_M01, 120000, 120001),
    ROW(120002, Z8ProductInfo_SIBLOK_M02, 120000, 120002),
    ROW(120003, Z8ProductInfo_SIBLOK_M03, 120000, 120003),
    ROW(120004, Z8ProductInfo_SIBLOK_M04, 120000, 120004),
    ROW(170000, Z8ProductInfo_NOBRIL, 170000),
    ROW(170001, Z8ProductInfo_NOBRIL_M01, 170000, 170001),
    ROW(170002, Z8ProductInfo_NOBRIL_M02, 170000, 170002),
    ROW(170003, Z8ProductInfo_NOBRIL_M03, 170000, 170003),
    ROW(170004, Z8ProductInfo_NOBRIL_M04, 170000, 170004),
    ROW(170005, Z8ProductInfo_NOBRIL_M05, 170000, 170005),
    ROW(170006, Z8ProductInfo_NOBRIL_M06, 170000, 170006),
    ROW(230000, Z8ProductInfo_LOFKIR, 230000),
    ROW(230001, Z8ProductInfo_LOFKIR_M01, 230000, 230001),
    ROW(230002, Z8ProductInfo_LOFKIR_M02, 230000, 230002),
    ROW(50000, Z8ProductInfo_WOLTRA, 50000),
    ROW(50001, Z8ProductInfo_WOLTRA_M01, 50000, 50001),
    ROW(50002, Z8ProductInfo_WOLTRA_M02, 50000, 50002),
    ROW(50003, Z8ProductInfo_WOLTRA_M03, 50000, 50003),
    ROW(50004, Z8ProductInfo_WOLTRA_M04, 50000, 50004),
    ROW(50005, Z8ProductInfo_WOLTRA_M05, 50000, 50005),
    ROW(50006, Z8ProductInfo_WOLTRA_M06, 50000, 50006),
    ROW(50011, Z8ProductInfo_WOLTRA_M07, 50000, 50011),
    ROW(50012, Z8ProductInfo_WOLTRA_M08, 50000, 50012),
    ROW(50013, Z8ProductInfo_WOLTRA_M09, 50000, 50013),
    ROW(50014, Z8ProductInfo_WOLTRA_M10, 50000, 50014),
    ROW(50015, Z8ProductInfo_WOLTRA_M11, 50000, 50015),
    ROW(50016, Z8ProductInfo_WOLTRA_M12, 50000, 50016),
    ROW(50021, Z8ProductInfo_WOLTRA_M13, 50000, 50021),
    ROW(50022, Z8ProductInfo_WOLTRA_M14, 50000, 50022),
    ROW(50023, Z8ProductInfo_WOLTRA_M15, 50000, 50023),
    ROW(50024, Z8ProductInfo_WOLTRA_M16, 50000, 50024),
    ROW(50025, Z8ProductInfo_WOLTRA_M17, 50000, 50025),
    ROW(50026, Z8ProductInfo_WOLTRA_M18, 50000, 50026),
    {1000000, typeid(Z8ProductInfo_AXIS), Z8ModelCodes{1000000}, 3},
    AXIS_ROW(1000002, Z8ProductInfo_AXISCAMERA1000),
    AXIS_ROW(1000003, Z8ProductInfo_AXISENCODER4000),
    AXIS_ROW(1000004, Z8ProductInfo_AXIS_210),
    AXIS_ROW(1000005, Z8ProductInfo_AXIS_213_PTZ),
    AXIS_ROW(1000006, Z8ProductInfo_AXIS_241Q),
    AXIS_ROW(1000007, Z8ProductInfo_AXISCAMERA_H264),
    AXIS_ROW(1000008, Z8ProductInfo_AXIS_P3301),
    AXIS_ROW(1000009, Z8ProductInfo_AXIS_Q1755),
    AXIS_ROW(1000010, Z8ProductInfo_AXIS_P3343),
    AXIS_ROW(1000011, Z8ProductInfo_AXIS_P5534),
    AXIS_ROW(1000012, Z8ProductInfo_AXIS_CAMERA),
};

#undef ROW
#undef AXIS_ROW

// Every code of these families makes its class with its chain; an archive
// of it reads back as the same class with the stored chain, and what was
// read once reads back unchanged. A model's clone is a whole copy.
TEST(SiteArchiveMakerFamilies, EveryCodeMakesItsClass) {
  Z8CatalogueRows rows = videoServerRowsGroup3();
  // Without this count, a catalogue code that has no row here would go untested without notice.
  EXPECT_EQ(rows.end - rows.begin, static_cast<std::ptrdiff_t>(std::size(kClassRows)));
  for (const ClassRow& r : kClassRows) {
    SCOPED_TRACE(r.code);
    auto p = make(r.code, 31);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::type_index(typeid(*p)), r.type);
    EXPECT_EQ(p->modelCodes, r.chain);
    EXPECT_EQ(p->vendor, r.vendor);
    EXPECT_EQ(p->oem, 31u);

    // This matters for 111003, whose constructed chain ends in 111001: the stored chain becomes
    // {110000, 111000, 111003}, and the read must pick the same class again and keep 111003.
    p->modelCodes.back() = r.code;  // the stored chain names the code read
    // A version other than the 1.0.0 and 1.1.0 that the correction cases below use to trigger
    // their changes.
    p->sw = Z8String(u"3.0.2");
    std::unique_ptr<Z8ProductInfo> back = storeAndRead(*p);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::type_index(typeid(*back)), r.type);
    EXPECT_EQ(back->modelCodes, p->modelCodes);
    // The first read may correct values, so its result is not compared with p. The second read
    // must find nothing left to correct, which is why again is compared with back.
    std::unique_ptr<Z8ProductInfo> again = storeAndRead(*back);
    ASSERT_TRUE(again);
    EXPECT_EQ(streamForm(*again), streamForm(*back));

    // Made from the product that was read, so the copy has to carry corrected values and not just
    // those set by the constructor.
    std::unique_ptr<Z8ProductInfo> copy(back->clone());
    // A chain of more than one code marks a model, except for KOSTRIM and WELBOR. These two are
    // lines below MUVELA, with chains of two and three codes, and like the family roots they clone
    // to the plain base class.
    const bool model = r.chain.size() > 1 && r.type != typeid(Z8ProductInfo_KOSTRIM) &&
                       r.type != typeid(Z8ProductInfo_WELBOR);
    if (model) {
      EXPECT_EQ(std::type_index(typeid(*copy)), r.type);
      EXPECT_EQ(streamForm(*copy), streamForm(*back));
    } else {
      EXPECT_EQ(std::type_index(typeid(*copy)), std::type_index(typeid(Z8ProductInfo)));
    }
  }
}

// The type-2 catalogue of all family groups holds 244 codes, each once.
TEST(SiteArchiveMakerFamilies, VideoServerCatalogueHoldsEveryCode) {
  const Z8CatalogueEntry* begin = videoServerCatalogueBegin();
  const Z8CatalogueEntry* end = videoServerCatalogueEnd();
  // The total spans the family groups together, so it changes whenever a code is added to or taken
  // from one of them.
  EXPECT_EQ(end - begin, 244);
  // Strictly rising codes prove both the order and that no code occurs twice. The condition e + 1
  // < end stops at the last pair, so the entry past the end is not read.
  for (const Z8CatalogueEntry* e = begin; e + 1 < end; ++e) EXPECT_LT(e->code, (e + 1)->code);
}

// Chains naming codes the catalogue does not hold fall back to the nearest
// code it does.
TEST(SiteArchiveMakerFamilies, UnknownCodesFallBack) {
  // The fallback goes one step at a time from the end of the chain: {110000, 111000, 111004} gives
  // the class of 111000, KOSTRIM, and not that of the family root 110000, MUVELA.
  struct Case {
    Z8ModelCodes chain;
    std::type_index type;
  } cases[] = {
      {{50000, 50007}, typeid(Z8ProductInfo_WOLTRA)},
      {{1000000, 1000001}, typeid(Z8ProductInfo_AXIS)},
      {{110000, 111000, 111004}, typeid(Z8ProductInfo_KOSTRIM)},
      {{102000, 102005}, typeid(Z8ProductInfo_SAVROT_Hybrid)},
  };
  for (const Case& c : cases) {
    // OEM 0 is enough here, since the rows differ only in the codes and the class is what gets
    // compared.
    auto p = make(c.chain, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::type_index(typeid(*p)), c.type);
  }
}

// ---- values set at construction ----------------------------------------------

struct ValueCase {
  // Names the row in failure messages, which would otherwise show just two numbers.
  const char* what;
  Z8ModelCodes chain;
  std::uint32_t oem;
  // Reduces what is checked to one number. Where a row checks two facts, it scales one of them, as
  // in a * 10 + b, so that both can be read from the result; masks fit without loss because the
  // result is 64 bits wide.
  std::function<std::int64_t(const Server&)> value;
  std::int64_t expected;
};

// The container is a set, so the count is 0 or 1 and can be added up: an expected 2 from two such
// calls means that both ids are present.
std::int64_t hasEvent(const Server& p, std::uint32_t id) { return p.eventCaps.set1.count(id); }
std::int64_t hasSearch(const Server& p, std::uint32_t id) { return p.remoteSearchCaps.set7.count(id); }
// The reference cast throws std::bad_cast for a product that is not a hybrid, so a row applied to
// the wrong class fails and does not read a stray value.
const Z8ProductInfo_HybridDVR& hybrid(const Server& p) { return dynamic_cast<const Z8ProductInfo_HybridDVR&>(p); }
// Reads the flag through the camera base class and, like hybrid(), throws for a product that is
// not a camera.
bool cameraFlag(const Server& p) { return dynamic_cast<const Z8ProductInfo_IpCamera&>(p).cameraCaps.flag1; }
// Answers 1 as soon as one of the ids is found, however many there are. Rows that expect 0 thus
// prove that the whole list is absent; a result of 1 does not say which id was found.
std::int64_t anyOf(const Ids& set, const Ids& ids) {
  for (std::uint32_t id : ids)
    if (set.count(id)) return 1;
  return 0;
}

// Some expected numbers combine two facts. 41 for WELBOR_M01 is audio mode 4 and one codec, 404
// for MUVELA_M02 is 4 cameras and 4 alarm inputs, and 1 for the KELSOP events means that 199 and
// 205 are absent while 202 is present. The two KELSOP masks differ by 0x300000, the bits OEM 480
// adds. SAVROT_M04 has 8 cameras besides its network ones: 8 + 16 = 24 for OEM 480 and 8 + 8 = 16
// for OEM 140.
const ValueCase kValueCases[] = {
    // KELSOP: the stream mask and value16 follow the OEM code.
    {"KELSOP mask 480", {250001}, 480, [](auto& p) { return p.remoteAccessCaps.mask7; }, 0x3FBFDF},
    {"KELSOP mask 1000", {250001}, 1000, [](auto& p) { return p.remoteAccessCaps.mask7; }, 0xFBFDF},
    {"KELSOP value16 22", {250001}, 22, [](auto& p) { return p.remoteAccessableCaps.value16; }, 1},
    {"KELSOP value16 1000", {250001}, 1000, [](auto& p) { return p.remoteAccessableCaps.value16; }, 0},
    {"KELSOP events 200 to 204", {250002}, 0, [](auto& p) { return anyOf(p.eventCaps.set1, {199, 205}) * 10 + hasEvent(p, 202); }, 1},
    {"QUORVA no audio", {10201}, 0, [](auto& p) { return std::int64_t(p.audioCodecs.codecs.size()); }, 0},
    {"SAVROT_M02 text-in", {100002}, 0, [](auto& p) { return p.deviceCaps.textInCount; }, 14},
    {"SAVROT_M03 family outputs", {100003}, 0, [](auto& p) { return p.deviceCaps.alarmOutCount; }, 4},
    // SAVROT_M04: OEM 480 takes sixteen network cameras; 480 and 140 lack
    // the optional ids.
    {"SAVROT_M04 cameras 480", {102001}, 480, [](auto& p) { return p.deviceCaps.cameraCount; }, 24},
    {"SAVROT_M04 network 480", {102001}, 480, [](auto& p) { return hybrid(p).hybridDeviceCaps.networkCameraCount; }, 16},
    {"SAVROT_M04 cameras 140", {102001}, 140, [](auto& p) { return p.deviceCaps.cameraCount; }, 16},
    {"SAVROT_M04 network 140", {102001}, 140, [](auto& p) { return hybrid(p).hybridDeviceCaps.networkCameraCount; }, 8},
    {"SAVROT_M04 ids 140", {102001}, 140, [](auto& p) { return anyOf(p.remoteSearchCaps.set7, {104, 105, 205, 206, 500000}) + anyOf(p.eventCaps.set1, {104, 105, 205, 206, 500000, 500001}); }, 0},
    {"SAVROT_M04 ids 7", {102001}, 7, [](auto& p) { return hasSearch(p, 500000) + hasEvent(p, 500001); }, 2},
    {"SAVROT_M04 mask 480", {102001}, 480, [](auto& p) { return p.remoteAccessCaps.mask7; }, 0x3FFFDF},
    {"SAVROT_M05 relays", {102002}, 0, [](auto& p) { return std::int64_t(hybrid(p).hybridRelayCaps.relays.size()); }, 2},
    {"SELPAK optional ids always", {260001}, 480, [](auto& p) { return hasEvent(p, 500001) + hasSearch(p, 300003); }, 2},
    {"DREMPO event 300010 at 200", {280001}, 200, [](auto& p) { return hasEvent(p, 300010); }, 0},
    {"DREMPO event 300010 at 7", {280001}, 7, [](auto& p) { return hasEvent(p, 300010); }, 1},
    {"DREMPO flag11", {280001}, 0, [](auto& p) { return hybrid(p).hybridDeviceCaps.flag11; }, 1},
    // The MUVELA line: audio of the WELBOR models and not of its root.
    {"WELBOR_M01 audio", {111201}, 0, [](auto& p) { return p.remoteAudioCaps.audioMode * 10 + std::int64_t(p.audioCodecs.codecs.size()); }, 41},
    {"WELBOR root audio", {111200}, 0, [](auto& p) { return p.remoteAudioCaps.audioMode * 10 + std::int64_t(p.audioCodecs.codecs.size()); }, 0},
    {"WELBOR_M01 no id 203", {111201}, 0, [](auto& p) { return hasSearch(p, 203) + hasEvent(p, 204); }, 0},
    {"KOSTRIM root keeps MUVELA mask", {111000}, 0, [](auto& p) { return p.remoteAccessCaps.mask7; }, 0xFFFDF},
    {"KOSTRIM root has no KOSTRIM flag14", {111000}, 0, [](auto& p) { return p.remoteAccessableCaps.flag14; }, 0},
    {"KOSTRIM_M01 flag14", {111001}, 0, [](auto& p) { return p.remoteAccessableCaps.flag14; }, 0},
    {"KOSTRIM_M01 text-in search", {111001}, 0, [](auto& p) { return p.textInSearchCaps.value1 * 10 + p.textInSearchCaps.flag3; }, 21},
    {"KOSTRIM_M02 text-in 280", {111002}, 280, [](auto& p) { return p.deviceCaps.textInCount; }, 0},
    {"KOSTRIM_M02 value2 280", {111002}, 280, [](auto& p) { return p.remoteAccessCaps.value2; }, 4},
    {"KOSTRIM_M02 mask 280", {111002}, 280, [](auto& p) { return p.remoteAccessCaps.mask7 & 0xE0000; }, 0},
    {"KOSTRIM_M02 ids 280", {111002}, 280, [](auto& p) { return anyOf(p.remoteSearchCaps.set7, {300, 200005}) + anyOf(p.eventCaps.set1, {300, 200005}); }, 0},
    {"KOSTRIM_M02 admin flag4 280", {111002}, 280, [](auto& p) { return p.remoteAdminCaps.flag4; }, 1},
    {"KOSTRIM_M02 mask 480", {111002}, 480, [](auto& p) { return p.remoteAccessCaps.mask7 & 0x300000; }, 0x300000},
    {"KOSTRIM_M01 events 140", {111001}, 140, [](auto& p) { return hasEvent(p, 1200000001) * 10 + p.remoteAccessableCaps.flag12; }, 11},
    {"KOSTRIM value14 200", {111001}, 200, [](auto& p) { return p.remoteAdminCaps.value14; }, 1},
    {"MUVELA_M01 admin flag4 280", {110001}, 280, [](auto& p) { return p.remoteAdminCaps.flag4; }, 0},
    {"MUVELA_M02 cameras", {110002}, 0, [](auto& p) { return p.deviceCaps.cameraCount * 100 + p.deviceCaps.alarmInCount; }, 404},
    {"SIBLOK admin set", {120002}, 0, [](auto& p) { return std::int64_t(p.remoteAdminCaps.set9.size()) * 10 + hasEvent(p, 200008); }, 11},
    // Cameras: the camera flag and, for WOLTRA, pan/tilt/zoom by model.
    {"WOLTRA_M07 ptz", {50011}, 0, [](auto& p) { return p.remotePtzCaps.flag1; }, 0},
    {"WOLTRA_M07 camera", {50011}, 0, [](auto& p) { return cameraFlag(p); }, 1},
    {"WOLTRA_M02 ptz", {50002}, 0, [](auto& p) { return p.remotePtzCaps.flag1; }, 1},
    {"WOLTRA_M02 camera", {50002}, 0, [](auto& p) { return cameraFlag(p); }, 0},
    {"WOLTRA root ptz", {50000}, 0, [](auto& p) { return p.remotePtzCaps.flag1 + p.remoteAccessableCaps.flag1; }, 0},
    {"NOBRIL_M02 camera", {170002}, 0, [](auto& p) { return cameraFlag(p); }, 0},
    {"NOBRIL root camera", {170000}, 0, [](auto& p) { return cameraFlag(p); }, 1},
    {"LOFKIR mask", {230001}, 0, [](auto& p) { return p.remoteAccessCaps.mask7; }, 0x35D2},
    // AXIS.
    {"AXIS_P3301 vendor", {1000008}, 0, [](auto& p) { return p.vendor; }, 3},
    {"AXIS_P3301 alarm in", {1000008}, 0, [](auto& p) { return p.deviceCaps.alarmInCount; }, 1},
    {"AXIS_P3301 events", {1000008}, 0, [](auto& p) { return std::int64_t(p.eventCaps.set1 == Ids{1, 2, 100, 101}); }, 1},
    {"AXIS_P3301 audio mode", {1000008}, 0, [](auto& p) { return p.remoteAudioCaps.audioMode * 10 + p.remoteAccessCaps.value5; }, 41},
    {"AXIS_CAMERA no events", {1000012}, 0, [](auto& p) { return std::int64_t(p.eventCaps.set1.size()); }, 0},
    {"AXIS root basic flag", {1000000}, 0, [](auto& p) { return p.remoteAccessCaps.value2 + p.remoteAccessableCaps.flag3; }, 0},
};

TEST(SiteArchiveMakerFamilies, ValuesAtConstruction) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.what);
    // The chain and the OEM code are the sole inputs that vary, so a value that depends on the OEM
    // shows up as two rows with the same chain.
    auto p = make(c.chain, c.oem);
    ASSERT_TRUE(p);
    EXPECT_EQ(c.value(*p), c.expected);
  }
  // Whole sets and codecs of two models.
  auto axis = make(1000008, 0);
  // The full list with its flags is compared, in order. The 1000005 below has flag3 set on its
  // codecs and this model has it on none, so neither can stand in for the other.
  EXPECT_EQ(video(*axis), (std::vector<std::pair<std::uint32_t, bool>>{{1, false}, {4, false}, {5, false}}));
  EXPECT_EQ(audio(*axis), (std::vector<std::uint32_t>{4, 5, 11}));
  auto axis213 = make(1000005, 0);
  EXPECT_EQ(video(*axis213), (std::vector<std::pair<std::uint32_t, bool>>{{1, true}, {3, true}, {5, true}}));
  auto kelsop = make(250001, 0);
  // The sizes guard against ids added to or dropped from the sets, which the rows above, testing
  // single ids, would not notice.
  EXPECT_EQ(kelsop->eventCaps.set1.size(), 36u);
  EXPECT_EQ(kelsop->remoteSearchCaps.set7.size(), 18u);
  auto selpak = make(260002, 0);
  EXPECT_EQ(audio(*selpak), (std::vector<std::uint32_t>{1, 4, 7}));
  // The local part of the hybrid record is counted apart from the network cameras.
  EXPECT_EQ(hybrid(*selpak).hybridDeviceCaps.localCameraCount, 16);
}

// ---- corrections after a read ---------------------------------------------------

struct CorrectionCase {
  const char* what;
  Z8ModelCodes chain;
  std::uint32_t oem;
  // Runs on a freshly constructed product before it is written. It sets just the fields the case
  // is about, so the others travel with their constructed values.
  std::function<void(Server&)> stored;  // changes the stored product
  // Called twice, once for each form, so it must depend on nothing but the product it is given.
  std::function<void(const Server&)> expect;
};

// The search ids that SAVROT_M01 must have after its set was stored empty. The order in the list
// does not matter, since a set sorts them.
const Ids kSavrotFill = {1,      2,      100,    201,    202,    203,    300,    300001, 300002,
                         400000, 3,      100002, 200000, 200001, 200003, 300003, 300004};

// Many rows come in pairs, one that triggers a correction and one just beside it that must not.
// WOLTRA_M01, for instance, loses video codec 3 from the list 1, 3, 4 but keeps it in the list 1,
// 3. The root classes, MUVELA_M02 and NOBRIL have rows to show that stored values stay as they
// are.
const CorrectionCase kCorrections[] = {
    {"SAVROT_M01 with software 1.0.0", {100001}, 0,
     [](Server& p) {
       // Version 1.0.0 is the trigger for part of what follows; the next case stores 1.0.1 and
       // keeps its watch and administration values.
       p.sw = Z8String(u"1.0.0");
       p.remoteSearchCaps.set7.clear();
       p.audioCodecs.codecs = {AudioCodec(1), AudioCodec(4)};
       p.remoteAccessCaps.mask7 = 0;
       p.remoteSearchCaps.flag4 = false;
       p.textInSearchCaps.value1 = 0;
       p.remoteWatchCaps.flag3 = true;
       p.remoteAdminCaps.flag1 = false;
       p.remoteAdminCaps.value2 = 0;
     },
     [](const Server& p) {
       EXPECT_EQ(p.remoteSearchCaps.set7, kSavrotFill);
       // Codecs 1 and 4 are replaced by the single codec 7, while the case with 0 and 1 further
       // down keeps its list, so the replacement depends on what was stored.
       EXPECT_EQ(audio(p), std::vector<std::uint32_t>{7});
       EXPECT_EQ(p.remoteAccessCaps.mask7, 0x7FFDFu);
       EXPECT_TRUE(p.remoteSearchCaps.flag4);
       EXPECT_EQ(p.textInSearchCaps.value1, 2);
       EXPECT_FALSE(p.remoteWatchCaps.flag3);
       EXPECT_TRUE(p.remoteAdminCaps.flag1);
       EXPECT_EQ(p.remoteAdminCaps.value2, 2);
     }},
    {"SAVROT_M01 with other software", {100001}, 0,
     [](Server& p) {
       // One step in the last digit is enough to leave the watch flag and the administration
       // record as stored, which ties those corrections to the version text.
       p.sw = Z8String(u"1.0.1");
       p.remoteWatchCaps.flag3 = true;
       p.remoteAdminCaps.flag1 = false;
       p.remoteAdminCaps.value2 = 0;
       p.remoteAdminCaps.flag3 = false;
     },
     [](const Server& p) {
       EXPECT_TRUE(p.remoteWatchCaps.flag3);
       EXPECT_FALSE(p.remoteAdminCaps.flag1);
       EXPECT_EQ(p.remoteAdminCaps.value2, 0);
       EXPECT_FALSE(p.remoteAdminCaps.flag3);
     }},
    {"SAVROT audio 0 and 1 kept", {100002}, 0,
     [](Server& p) { p.audioCodecs.codecs = {AudioCodec(0), AudioCodec(1)}; },
     [](const Server& p) { EXPECT_EQ(audio(p), (std::vector<std::uint32_t>{0, 1})); }},
    {"SAVROT root not corrected", {100000}, 0,
     [](Server& p) { p.remoteAccessCaps.mask7 = 0; },
     [](const Server& p) {
       // The root class reads the zero mask and the empty search set back as they were, although
       // both would be filled in for SAVROT_M01.
       EXPECT_EQ(p.remoteAccessCaps.mask7, 0u);
       EXPECT_TRUE(p.remoteSearchCaps.set7.empty());
     }},
    {"SAVROT_M06 search flag kept", {102003}, 0, [](Server& p) { p.remoteSearchCaps.flag4 = false; },
     [](const Server& p) { EXPECT_FALSE(p.remoteSearchCaps.flag4); }},
    {"SAVROT_M05 search flag set", {102002}, 0, [](Server& p) { p.remoteSearchCaps.flag4 = false; },
     [](const Server& p) { EXPECT_TRUE(p.remoteSearchCaps.flag4); }},
    {"KOSTRIM_M01 build before KSM8264", {111001}, 0,
     [](Server& p) {
       // The build just below the limit. From {1, 202, 300004} both 202 and 300004 are removed;
       // from KSM8264 on 202 stays, while 300004 is removed either way.
       p.build = Z8String(u"KSM8263");
       p.remoteSearchCaps.set7 = {1, 202, 300004};
     },
     [](const Server& p) { EXPECT_EQ(p.remoteSearchCaps.set7, Ids{1}); }},
    {"KOSTRIM_M01 build KSM8264", {111001}, 0,
     [](Server& p) {
       p.build = Z8String(u"KSM8264");
       p.remoteSearchCaps.set7 = {1, 202, 300004};
     },
     [](const Server& p) { EXPECT_EQ(p.remoteSearchCaps.set7, (Ids{1, 202})); }},
    {"KOSTRIM_M01 build after KSM8264", {111001}, 0,
     [](Server& p) {
       // A suffix after the limit counts as a later build, so 202 is kept. The empty build in the
       // case after this one counts as an earlier one and loses it.
       p.build = Z8String(u"KSM8264a");
       p.remoteSearchCaps.set7 = {1, 202, 300004};
     },
     [](const Server& p) { EXPECT_EQ(p.remoteSearchCaps.set7, (Ids{1, 202})); }},
    {"KOSTRIM_M01 empty build", {111001}, 0, [](Server& p) { p.remoteSearchCaps.set7 = {1, 202, 300004}; },
     [](const Server& p) { EXPECT_EQ(p.remoteSearchCaps.set7, Ids{1}); }},
    {"KOSTRIM stored as 111003", {111003}, 0,
     [](Server& p) {
       // make() leaves 111001 at the end of the chain, so the stored code has to be put in by
       // hand. Though the class is the same KOSTRIM_M01, the correction goes by the stored code:
       // 202 survives here with an empty build, where a product stored as 111001 loses it.
       p.modelCodes.back() = 111003;
       p.deviceCaps.alarmOutCount = 1;
       p.remoteSearchCaps.set7 = {202};
     },
     [](const Server& p) {
       EXPECT_EQ(p.deviceCaps.alarmOutCount, 1);
       EXPECT_EQ(p.remoteSearchCaps.set7, Ids{202});
     }},
    {"KOSTRIM_M02 software 1.1.0", {111002}, 240,
     [](Server& p) {
       // With this version the alarm counts stored as 8 and 1 must come back as 16 and 2. OEM 240
       // also leaves flag3 off and event 200005 out.
       p.sw = Z8String(u"1.1.0");
       p.deviceCaps.alarmInCount = 8;
       p.deviceCaps.alarmOutCount = 1;
     },
     [](const Server& p) {
       EXPECT_EQ(p.deviceCaps.alarmInCount, 16);
       EXPECT_EQ(p.deviceCaps.alarmOutCount, 2);
       EXPECT_FALSE(p.remoteAccessableCaps.flag3);
       EXPECT_EQ(p.eventCaps.set1.count(200005), 0u);
     }},
    {"KOSTRIM_M01 empty search set", {111001}, 0,
     [](Server& p) {
       p.remoteSearchCaps.set7.clear();
       p.audioCodecs.codecs = {AudioCodec(10), AudioCodec(11)};
     },
     [](const Server& p) {
       // An empty set is filled with defaults. 202 and 300004 are missing from them, in line with
       // the empty build, which removes these two ids from a stored set as well.
       EXPECT_EQ(p.remoteSearchCaps.set7, (Ids{1, 2, 3, 100, 201, 203, 300, 100002, 200000, 200001, 200003, 200005,
                                                300001, 300002, 300003, 400000}));
       EXPECT_EQ(audio(p), std::vector<std::uint32_t>{7});
     }},
    {"MUVELA_M01 empty search set", {110001}, 0,
     [](Server& p) {
       p.remoteSearchCaps.set7.clear();
       // Events 300 and 200005 are taken out before storing, and the search set that the read
       // fills in must then lack the same two ids.
       p.eventCaps.set1.erase(300);
       p.eventCaps.set1.erase(200005);
     },
     [](const Server& p) {
       EXPECT_EQ(p.remoteSearchCaps.set7.size(), 16u);
       EXPECT_EQ(p.remoteSearchCaps.set7.count(300) + p.remoteSearchCaps.set7.count(200005), 0u);
     }},
    {"MUVELA_M02 not corrected", {110002}, 0, [](Server& p) { p.remoteSearchCaps.set7 = {202}; },
     [](const Server& p) { EXPECT_EQ(p.remoteSearchCaps.set7, Ids{202}); }},
    {"WELBOR_M02 empty search set", {111202}, 0,
     [](Server& p) {
       p.remoteSearchCaps.set7.clear();
       // One codec 10 is enough to have the list replaced by codec 7; the KOSTRIM_M01 case above
       // stores 10 and 11 with the same result.
       p.audioCodecs.codecs = {AudioCodec(10)};
     },
     [](const Server& p) {
       EXPECT_EQ(p.remoteSearchCaps.set7.size(), 16u);
       EXPECT_EQ(audio(p), std::vector<std::uint32_t>{7});
     }},
    {"SIBLOK_M04 audio inputs kept", {120004}, 0, [](Server& p) { p.deviceCaps.audioInCount = 4; },
     [](const Server& p) { EXPECT_EQ(p.deviceCaps.audioInCount, 4); }},
    {"SIBLOK_M01 audio inputs", {120001}, 0, [](Server& p) { p.deviceCaps.audioInCount = 4; },
     [](const Server& p) { EXPECT_EQ(p.deviceCaps.audioInCount, 2); }},
    {"WOLTRA_M01 software 1.1.0", {50001}, 0,
     [](Server& p) {
       p.sw = Z8String(u"1.1.0");
       // The stored events 1 and 2 are kept and the missing ones added, so the correction extends
       // the set and does not replace it.
       p.eventCaps.set1 = {1, 2};
       p.audioCodecs.codecs = {AudioCodec(4)};
     },
     [](const Server& p) {
       EXPECT_EQ(p.eventCaps.set1, (Ids{1, 2, 3, 4, 300000, 500000, 500001}));
       // Codec 4 stays first and 5 is appended after it, an order that the vector comparison
       // checks.
       EXPECT_EQ(audio(p), (std::vector<std::uint32_t>{4, 5}));
     }},
    {"WOLTRA_M01 three video codecs", {50001}, 0,
     [](Server& p) { p.videoCodecs.codecs = {VideoCodec(1, false), VideoCodec(3, true), VideoCodec(4, false)}; },
     [](const Server& p) { EXPECT_EQ(video(p), (std::vector<std::pair<std::uint32_t, bool>>{{1, false}, {4, false}})); }},
    {"WOLTRA_M01 two video codecs", {50001}, 0,
     [](Server& p) { p.videoCodecs.codecs = {VideoCodec(1, false), VideoCodec(3, true)}; },
     [](const Server& p) { EXPECT_EQ(video(p), (std::vector<std::pair<std::uint32_t, bool>>{{1, false}, {3, true}})); }},
    {"WOLTRA_M13 empty search set", {50021}, 0,
     [](Server& p) {
       p.sw = Z8String(u"1.0.0");
       // Both flags are stored as true, against what the corrected product must have, so finding
       // them false shows that the read cleared them. The empty search set is filled with six ids
       // in the same pass.
       p.remoteWatchCaps.flag1 = true;
       p.remoteSearchCaps.set7.clear();
       p.remoteRecordCaps.flag3 = true;
     },
     [](const Server& p) {
       EXPECT_FALSE(p.remoteWatchCaps.flag1);
       EXPECT_FALSE(p.remoteRecordCaps.flag3);
       EXPECT_EQ(p.remoteSearchCaps.set7, (Ids{1, 2, 100, 203, 500000, 500001}));
     }},
    {"WOLTRA root not corrected", {50000}, 0, [](Server& p) { p.eventCaps.set1 = {1}; },
     [](const Server& p) { EXPECT_EQ(p.eventCaps.set1, Ids{1}); }},
    {"NOBRIL not corrected", {170003}, 0, [](Server&) {},
     [](const Server& p) { EXPECT_TRUE(p.remoteSearchCaps.set7.empty()); }},
    {"AXIS model with an alarm input", {1000005}, 0,
     [](Server& p) {
       // Zero inputs together with an empty event set are corrected: the read must restore one
       // alarm input and the events 1, 2, 100 and 101.
       p.deviceCaps.alarmInCount = 0;
       p.eventCaps.set1.clear();
     },
     [](const Server& p) {
       EXPECT_EQ(p.deviceCaps.alarmInCount, 1);
       EXPECT_EQ(p.eventCaps.set1, (Ids{1, 2, 100, 101}));
     }},
    {"AXIS event 100 without 101", {1000002}, 0,
     [](Server& p) {
       p.deviceCaps.alarmInCount = 0;
       // Here the set holds 100 but not 101, and both the zero input count and the set must stay
       // as stored. A set that is not empty is thus not filled up.
       p.eventCaps.set1 = {100};
     },
     [](const Server& p) {
       EXPECT_EQ(p.deviceCaps.alarmInCount, 0);
       EXPECT_EQ(p.eventCaps.set1, Ids{100});
     }},
    {"AXIS watch streams", {1000007}, 0, [](Server& p) { p.remoteWatchCaps.value7 = 0; },
     [](const Server& p) { EXPECT_EQ(p.remoteWatchCaps.value7, 1); }},
};

// Each correction runs after the archive read and after the stream read.
TEST(SiteArchiveMakerFamilies, CorrectionsAfterEitherRead) {
  for (const CorrectionCase& c : kCorrections) {
    SCOPED_TRACE(c.what);
    auto stored = make(c.chain, c.oem);
    ASSERT_TRUE(stored);
    // Applied before either copy is made, so both forms start from the same stored product.
    c.stored(*stored);
    // Each form gets a target of its own; reusing the first would let values corrected by the
    // archive read hide a correction that the stream read fails to make.
    auto viaArchive = make(c.chain, c.oem);
    archiveCopy(*stored, *viaArchive);
    c.expect(*viaArchive);
    auto viaStream = make(c.chain, c.oem);
    streamCopy(*stored, *viaStream);
    c.expect(*viaStream);
  }
}

// ---- AXIS version record ------------------------------------------------------

TEST(SiteArchiveMakerFamilies, AxisVersionsTravelAndClone) {
  auto p = make(1000011, 5);
  auto& axis = dynamic_cast<Z8ProductInfo_AXIS&>(*p);
  // The constructed default is 1.0. Both versions are then set to other texts, so that finding
  // them later cannot be due to the defaults.
  EXPECT_EQ(axis.networkVersionCaps.version1, Z8String(u"1.0"));
  axis.networkVersionCaps.version1 = Z8String(u"5.40");
  axis.networkVersionCaps.version2 = Z8String(u"2.1");
  std::unique_ptr<Z8ProductInfo> back = storeAndRead(*p);
  auto* read = dynamic_cast<Z8ProductInfo_AXIS*>(back.get());
  ASSERT_TRUE(read);
  // Cloning the product that was read checks two steps at once: the versions must survive the
  // archive and then the copy.
  std::unique_ptr<Z8ProductInfo> copy(read->clone());
  const auto& versions = dynamic_cast<Z8ProductInfo_AXIS&>(*copy).networkVersionCaps;
  EXPECT_EQ(versions.version1, Z8String(u"5.40"));
  EXPECT_EQ(versions.version2, Z8String(u"2.1"));
  // The family items: the camera record, then the versions.
  throughArchive([&](Z8Archive& a) { p->writeArchive(a); },
                 [&](Z8Archive& a) {
                   const auto ids = childIds(a);
                   // The loop asks for presence only, so other items may lie between these three;
                   // item 0x51 must not be written for this class.
                   for (std::uint8_t id : {0x4B, 0x50, 0x64})
                     EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << int(id);
                   EXPECT_EQ(std::find(ids.begin(), ids.end(), 0x51), ids.end());
                 });
  // The stream form ends with the camera byte and the two texts.
  auto root = make(1000000, 5);
  const Bytes rootForm = streamForm(*root);
  // The same vendor, code, OEM and name "site" that make() uses, so that the two streams can be
  // equal byte for byte up to the versions.
  Bytes expected = streamForm(Z8ProductInfo_IpCamera(3, 1000000, 5, Z8String(u"site")));
  const Bytes versionForm = streamForm(Z8ProductInfo_AXIS::NetworkVersionCaps());
  // Appending the default version record must give exactly the root's form, which proves that
  // nothing else was added and that the versions come last.
  expected.insert(expected.end(), versionForm.begin(), versionForm.end());
  EXPECT_EQ(rootForm, expected);
}

// ---- seed archives for the decoder fuzzer ---------------------------------------

// Site archives of a few models of these families decode into their classes
// (with SITEARCHIVE_WRITE_SEEDS set they become the fuzzer's seeds) and print
// without an error.
// The seed as kept in the corpus beside this file.
Bytes readSeed(const std::string& file) {
  // The path starts from this source file, so the test does not depend on the working directory
  // but needs the source tree at run time. Binary mode keeps the bytes unchanged, and a file that
  // cannot be opened yields an empty result, which the caller checks.
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "corpus" / file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SiteArchiveMakerFamilies, SeedArchivesDecode) {
  const struct Seed {
    const char* file;
    std::uint32_t code;
    std::uint32_t oem;
  } seeds[] = {{"savrot-m04", 102001, 480}, {"kostrim-m02", 111002, 280}, {"woltra-m07", 50011, 0},
               {"axis-p3301", 1000008, 0}};
  for (const Seed& s : seeds) {
    SCOPED_TRACE(s.file);
    auto product = make(s.code, s.oem);
    ASSERT_TRUE(product);
    // Version 1.1.0 is also used in the correction cases for KOSTRIM_M02 and WOLTRA_M01. It is set
    // before the archive is made, so the seeds carry it.
    product->sw = Z8String(u"1.1.0");
    // Comes before readSeed, so that the file is loaded after any writing of seeds is done.
    checkSeedArchive(s.file, *product);
    const Bytes bytes = readSeed(s.file);
    EXPECT_FALSE(bytes.empty());
    std::size_t lines = 0;
    // Decodes the bytes from the file and not the product in memory. Counting the printed lines
    // makes sure that the printer did some work, since an early return without an exception would
    // otherwise pass.
    EXPECT_NO_THROW(printSiteArchive(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                     [&](const std::string&) { ++lines; }));
    EXPECT_GT(lines, 0u);
  }
}

}  // namespace

}  // namespace maker_families_test
