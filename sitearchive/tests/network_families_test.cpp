// The GUNSKA network recorders and the VIRDOS, HURVAL, KUPRAL, ZULVET and
// RTSP cameras: family and model values, roots, and the KUPRAL and ZULVET
// corrections after a read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "archive_helpers.h"
#include "factories.h"
#include "gunska.h"
#include "kupral_zulvet.h"
#include "virdos_hurval.h"

namespace network_families_test {

using namespace Orno;
using namespace sitearchive_test;

namespace {

using Ids = std::set<std::uint32_t>;

// Builds the product for a code and hands it back as T, or null when no product came back or it is
// of another class. Callers therefore assert the pointer first, and that assertion also checks the
// class.
template <class T = Z8ProductInfo_VideoServer>
std::unique_ptr<T> build(std::uint32_t code, std::uint32_t oem = 0) {
  std::unique_ptr<Z8ProductInfo> p = createVideoServerProduct({code}, oem, Z8String(u"device"));
  // A dynamic_cast of a null pointer gives null, so a failed creation and a wrong class both leave
  // through the return below, with p still owning and freeing whatever was made.
  T* as = dynamic_cast<T*>(p.get());
  if (!as) return nullptr;
  // Ownership is given up only once the cast has succeeded. Releasing before the null check would
  // leak a product of the wrong class.
  p.release();
  return std::unique_ptr<T>(as);
}

// Flattens the six counts so that a row can be compared at once. {4, 4, 5, 8, 5, 0} reads as 4
// cameras, 4 audio inputs, 5 audio outputs, 8 alarm inputs, 5 alarm outputs and no text inputs.
std::vector<int> channels(const Z8ProductInfo_VideoServer& p) {
  const auto& d = p.deviceCaps;
  return {d.cameraCount, d.audioInCount, d.audioOutCount, d.alarmInCount, d.alarmOutCount, d.textInCount};
}

// Keeps the container's own iteration order, so comparing with {4, 5} checks the order as well as
// the content.
std::vector<std::uint32_t> audioCodecs(const Z8ProductInfo_VideoServer& p) {
  std::vector<std::uint32_t> out;
  for (const auto& c : p.audioCodecs.codecs) out.push_back(c.codec);
  return out;
}

// ---- GUNSKA -----------------------------------------------------------------

TEST(SiteArchiveGunska, ModelValues) {
  struct Row {
    std::uint32_t code;
    std::vector<int> channels;
    // Alarm counts stand before audio counts here, the reverse of channels. In both rows the
    // device totals are the network camera count plus these counts: 270002 has 8 network cameras
    // and 4 alarm inputs here, giving the 12 alarm inputs in channels.
    std::vector<int> hybrid;  // flag11, local, alarm in/out, audio in/out, network, value4, 8, 9, 10
  } rows[] = {
      {270001, {4, 4, 5, 8, 5, 0}, {0, 0, 4, 1, 0, 1, 4, 4, 4, 4, 4}},
      {270002, {8, 8, 9, 12, 9, 0}, {0, 0, 4, 1, 0, 1, 8, 8, 8, 8, 8}},
  };
  for (const Row& r : rows) {
    // 3 and 22 are the two OEM values that turn value16 on. 0 and 23 must leave it off, and 23
    // would expose a test written as a range starting at 22.
    for (std::uint32_t oem : {0u, 3u, 22u, 23u}) {
      SCOPED_TRACE(testing::Message() << r.code << " oem " << oem);
      auto p = build<Z8ProductInfo_NVR>(r.code, oem);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->vendor, 1u);
      // A model carries its family root code as well as its own, here 270000 followed by the
      // model.
      EXPECT_EQ(p->modelCodes, (Z8ModelCodes{270000, r.code}));
      EXPECT_EQ(channels(*p), r.channels);
      const auto& h = p->hybridDeviceCaps;
      EXPECT_EQ((std::vector<int>{h.flag11, h.localCameraCount, h.alarmInCount, h.alarmOutCount, h.audioInCount,
                                  h.audioOutCount, h.networkCameraCount, h.value4, h.value8, h.value9, h.value10}),
                r.hybrid);
      // The conditional operator binds more loosely than ||, so this reads as (oem == 3 || oem ==
      // 22) ? 1 : 0.
      EXPECT_EQ(p->remoteAccessableCaps.value16, oem == 3 || oem == 22 ? 1 : 0);
      EXPECT_EQ(p->remoteAccessableCaps.value15, 1);
      EXPECT_EQ(p->hybridRelayCaps.relays, (std::vector<std::uint8_t>{0, 1}));
      EXPECT_EQ(p->remoteAccessCaps.mask7, 0xE3FDFu);
      EXPECT_EQ(p->remoteSearchCaps.set7.size(), 23u);
      EXPECT_EQ(p->eventCaps.set1.size(), 36u);
      EXPECT_EQ(audioCodecs(*p), (std::vector<std::uint32_t>{1, 4}));
      EXPECT_EQ(p->recordDbCaps.value1, 3);
      EXPECT_EQ(p->basicInfo.value3, 1);
      std::unique_ptr<Z8ProductInfo> copy(p->clone());
      // typeid on a dereferenced polymorphic pointer gives the dynamic type, so a clone sliced to
      // a base class fails here even if its streamed bytes happened to match.
      EXPECT_EQ(typeid(*copy), typeid(*p));
      EXPECT_EQ(streamForm(*copy), streamForm(*p));
    }
  }
}

// ---- family roots -------------------------------------------------------------

// A root object is its device class built with the root code and nothing
// more, until the stored item is read into it.
TEST(SiteArchiveNetworkFamilies, RootsCarryOnlyTheirDeviceDefaults) {
  struct Root {
    std::uint32_t code;
    std::uint32_t vendor;
    // Picks the class of the reference object below: the camera class when true, the recorder
    // class when false.
    bool camera;
  } roots[] = {{270000, 1, false}, {220000, 1, true}, {180000, 1, true},
               {130000, 1, true},  {210000, 1, true}, {1050000, 0, true}};
  for (const Root& r : roots) {
    SCOPED_TRACE(r.code);
    auto p = build(r.code, 31);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->modelCodes, Z8ModelCodes{r.code});
    // The reference is constructed directly with the same code, OEM 31 and name, so any value the
    // root adds to its device class and streams shows up as a byte difference. The recorder
    // constructor takes no vendor, so r.vendor is used for cameras only.
    Bytes expected = r.camera ? streamForm(Z8ProductInfo_IpCamera(r.vendor, r.code, 31, Z8String(u"device")))
                              : streamForm(Z8ProductInfo_NVR(r.code, 31, Z8String(u"device")));
    EXPECT_EQ(streamForm(*p), expected);
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    // Unlike a model, a root clones to the plain base class. A caller cannot cast such a copy back
    // to a camera or recorder.
    EXPECT_EQ(typeid(*copy), typeid(Z8ProductInfo));
  }
}

// ---- VIRDOS and HURVAL ------------------------------------------------------------

TEST(SiteArchiveVirdosHurval, ModelValueSets) {
  // The value sets, as seen on a model: A (limited), B and C (full) of each
  // line.
  struct Set {
    std::vector<int> channels;
    std::vector<std::uint32_t> audio;
    std::uint32_t mask;
    bool ptz;
    std::uint32_t audioMode;
    std::size_t events;
    // Also tells the limited sets from the full ones: zero means limited, as the loop below relies
    // on.
    std::size_t searchIds;
    std::uint8_t recordDb;
  };
  const Set virdosA{{1, 0, 0, 0, 0, 0}, {}, 0x452, false, 0, 7, 0, 0};
  const Set virdosB{{1, 1, 1, 1, 1, 0}, {4, 5}, 0x3552, false, 4, 15, 9, 2};
  // Differs from virdosB in two linked places: ptz is on and the mask gains bit 0x80, since 0x3552
  // + 0x80 = 0x35D2.
  const Set virdosC{{1, 1, 1, 1, 1, 0}, {4, 5}, 0x35D2, true, 4, 15, 9, 2};
  const Set hurvalA{{1, 1, 1, 1, 1, 0}, {4, 5}, 0x35D2, true, 4, 15, 9, 2};
  // In the HURVAL line this is the limited set: no search ids, no alarm channels and the short
  // mask 0x452. It still has audio codecs and audio mode 4, which virdosA lacks.
  const Set hurvalB{{1, 1, 1, 0, 0, 0}, {4, 5}, 0x452, false, 4, 9, 0, 0};
  const Set hurvalC{{1, 1, 1, 1, 1, 0}, {4, 5}, 0x3552, false, 4, 15, 9, 2};
  struct Row {
    // Both ends are inclusive. The ranges run without a gap over 220001 to 220028 and 180001 to
    // 180012, so a new model needs its own range or a wider one.
    std::uint32_t first, last;
    const Set* set;
  } rows[] = {
      {220001, 220008, &virdosA}, {220009, 220012, &virdosB}, {220013, 220016, &virdosA},
      {220017, 220022, &virdosB}, {220023, 220026, &virdosA}, {220027, 220028, &virdosC},
      {180001, 180002, &hurvalA}, {180003, 180004, &hurvalB}, {180005, 180006, &hurvalA},
      {180007, 180008, &hurvalC}, {180009, 180009, &hurvalA}, {180010, 180010, &hurvalC},
      {180011, 180012, &hurvalA},
  };
  for (const Row& r : rows) {
    for (std::uint32_t code = r.first; code <= r.last; ++code) {
      SCOPED_TRACE(code);
      auto p = build<Z8ProductInfo_IpCamera>(code);
      ASSERT_TRUE(p);
      const Set& s = *r.set;
      // One property stands for the whole group of switches checked below: with 9 search ids all
      // five are on, with 0 all five are off.
      const bool full = s.searchIds != 0;
      // Integer division drops the model part: 220017 / 10000 is 22, and 22 * 10000 gives the root
      // 220000.
      EXPECT_EQ(p->modelCodes, (Z8ModelCodes{code / 10000 * 10000, code}));
      EXPECT_EQ(channels(*p), s.channels);
      EXPECT_EQ(audioCodecs(*p), s.audio);
      EXPECT_EQ(p->remoteAccessCaps.mask7, s.mask);
      EXPECT_EQ(p->remotePtzCaps.flag1, s.ptz);
      EXPECT_EQ(p->remoteAudioCaps.audioMode, s.audioMode);
      EXPECT_EQ(p->eventCaps.set1.size(), s.events);
      EXPECT_EQ(p->remoteSearchCaps.set7.size(), s.searchIds);
      EXPECT_EQ(p->recordDbCaps.value1, s.recordDb);
      EXPECT_EQ(p->remoteAccessableCaps.flag7, full);
      EXPECT_EQ(p->remoteClipCopyCaps.flag7, full);
      EXPECT_EQ(p->remoteArchiveCaps.value1, full ? 1u : 0u);
      EXPECT_EQ(p->remoteAdminCaps.flag3, full);
      EXPECT_EQ(p->remoteAccessCaps.value3, full ? 1 : 0);
      EXPECT_TRUE(p->cameraCaps.flag1);
      EXPECT_EQ(p->remoteAdminCaps.value12, 2);
    }
  }
  // The HURVAL line's own values.
  auto hurval = build<Z8ProductInfo_IpCamera>(180001);
  // No null check is needed for the builds from here on: the loop has already asserted these
  // codes, and a failed ASSERT_TRUE leaves the test.
  EXPECT_EQ(hurval->remotePtzCaps.list2, (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(hurval->remoteAdminCaps.set9, (std::set<std::uint8_t>{8}));
  EXPECT_EQ(hurval->remoteAdminCaps.value13, 1);
  // The table compares only the number of events. This pins the 15 ids themselves, and the VIRDOS
  // check below does the same for the 7 of a limited model.
  EXPECT_EQ(hurval->eventCaps.set1,
            (Ids{1, 2, 3, 4, 100, 101, 104, 105, 205, 206, 200006, 200007, 300000, 500000, 500001}));
  auto virdos = build<Z8ProductInfo_IpCamera>(220001);
  EXPECT_EQ(virdos->eventCaps.set1, (Ids{100, 101, 104, 105, 205, 206, 300000}));
  EXPECT_EQ(virdos->remoteAccessCaps.value5, 0);
  EXPECT_EQ(build<Z8ProductInfo_IpCamera>(220009)->remoteAccessCaps.value5, 10);
}

TEST(SiteArchiveVirdosHurval, HurvalOem200) {
  // value15 needs both the HURVAL line and OEM 200. The last three cases each break one condition:
  // OEM 0, the neighbouring OEM 201, and a VIRDOS model with OEM 200.
  struct Case {
    std::uint32_t code;
    std::uint32_t oem;
    std::uint8_t value15;
  } cases[] = {{180001, 200, 1}, {180003, 200, 1}, {180001, 0, 0}, {180012, 201, 0}, {220001, 200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " oem " << c.oem);
    auto p = build(c.code, c.oem);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->remoteAccessableCaps.value15, c.value15);
    // The stored item decides.
    p->remoteAccessableCaps.value15 = 7;
    // The OEM rule yields 0 or 1, so a 7 that survives the round trip proves the rule was not
    // applied again over the stored value.
    auto back = storeAndRead(*p);
    ASSERT_TRUE(back);
    // The result is held by its base type. Casting to a reference throws std::bad_cast if the item
    // came back as another class, so the test fails instead of reading through null.
    EXPECT_EQ(dynamic_cast<Z8ProductInfo_VideoServer&>(*back).remoteAccessableCaps.value15, 7);
  }
}

// ---- KUPRAL, ZULVET and RTSP --------------------------------------------------------

TEST(SiteArchiveKupralZulvet, ModelValues) {
  struct Row {
    std::uint32_t code;
    std::vector<int> channels;
    std::uint32_t audioMode;
    std::uint8_t value6;
    // In each row these are a subset of events, and the KUPRAL rows have none. An id added here
    // should be looked for in events as well.
    Ids searchIds;
    // 210002 is the one row without ids 1 to 4, and also the one without alarm inputs and outputs.
    Ids events;
    std::uint8_t watchValue4;
  } rows[] = {
      {130001, {1, 1, 0, 1, 1, 0}, 1, 0, {}, {1, 2, 3, 4, 100, 101, 203, 204, 300000, 500000, 500001}, 2},
      {130002, {1, 1, 0, 1, 1, 0}, 1, 0, {}, {1, 2, 3, 4, 100, 101, 203, 204, 300000, 500000, 500001}, 2},
      {130003, {1, 1, 1, 1, 1, 0}, 4, 1, {}, {1, 2, 3, 4, 100, 101, 203, 204, 300000, 500000, 500001}, 2},
      {130006, {1, 1, 1, 1, 1, 0}, 4, 1, {}, {1, 2, 3, 4, 100, 101, 203, 204, 300000, 500000, 500001}, 2},
      {210001, {1, 1, 1, 1, 1, 0}, 4, 1, {1, 2, 100, 203, 500000, 500001},
       {1, 2, 3, 4, 100, 101, 203, 204, 200006, 200007, 300000, 500000, 500001}, 2},
      {210002, {1, 1, 1, 0, 0, 0}, 4, 1, {100, 203, 500000, 500001},
       {100, 101, 203, 204, 200006, 200007, 300000, 500000, 500001}, 2},
      {210003, {1, 1, 1, 1, 1, 0}, 4, 1, {1, 2, 100, 104, 105, 205, 206, 500000, 500001},
       {1, 2, 3, 4, 100, 101, 104, 105, 205, 206, 200006, 200007, 300000, 500000, 500001}, 3},
      {210004, {1, 1, 1, 1, 1, 0}, 4, 1, {1, 2, 100, 104, 105, 205, 206, 500000, 500001},
       {1, 2, 3, 4, 100, 101, 104, 105, 205, 206, 200006, 200007, 300000, 500000, 500001}, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    // OEM 200 is used throughout because value15 of the later ZULVET models depends on it. The
    // last line of the test repeats 210003 with OEM 0 and gets 0.
    auto p = build<Z8ProductInfo_IpCamera>(r.code, 200);
    ASSERT_TRUE(p);
    const bool kupral = r.code < 200000;
    // Splits the ZULVET codes: 210001 and 210002 are the first generation, 210003 and 210004 the
    // second.
    const bool second = r.code >= 210003;
    EXPECT_EQ(p->modelCodes, (Z8ModelCodes{kupral ? 130000u : 210000u, r.code}));
    EXPECT_EQ(channels(*p), r.channels);
    EXPECT_EQ(p->remoteAudioCaps.audioMode, r.audioMode);
    EXPECT_EQ(p->remoteAccessCaps.value6, r.value6);
    EXPECT_EQ(p->remoteSearchCaps.set7, r.searchIds);
    EXPECT_EQ(p->eventCaps.set1, r.events);
    EXPECT_EQ(p->remoteWatchCaps.value4, r.watchValue4);
    EXPECT_EQ(audioCodecs(*p), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(p->remoteAccessableCaps.flag7, !kupral);
    EXPECT_FALSE(p->remoteAccessableCaps.flag8);
    EXPECT_EQ(p->remotePtzCaps.flag1, kupral);
    EXPECT_EQ(p->remoteAccessableCaps.value15, second ? 1 : 0);
    EXPECT_EQ(p->remoteAdminCaps.value13, second ? 1 : 0);
    EXPECT_EQ(p->recordDbCaps.value1, kupral ? 0 : 2);
    EXPECT_EQ(p->remoteClipCopyCaps.value1, kupral ? 0u : 2u);
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    EXPECT_EQ(typeid(*copy), typeid(*p));
    EXPECT_EQ(streamForm(*copy), streamForm(*p));
  }
  EXPECT_EQ(build(210003, 0)->remoteAccessableCaps.value15, 0);
}

TEST(SiteArchiveKupralZulvet, RtspCamera) {
  auto p = build<Z8ProductInfo_IpCamera>(1050001, 9);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->vendor, 0u);
  EXPECT_EQ(p->modelCodes, (Z8ModelCodes{1050000, 1050001}));
  // Even the camera count is zero, although the object is a camera and cameraCaps.flag1 is set.
  // Code that loops over cameraCount does nothing for this model.
  EXPECT_EQ(channels(*p), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  const auto& a = p->remoteAccessableCaps;
  // Position n in the list is flag n, so the expected pattern means that flags 3, 4 and 6 are on
  // and the other eleven are off.
  EXPECT_EQ((std::vector<bool>{a.flag1, a.flag2, a.flag3, a.flag4, a.flag5, a.flag6, a.flag7, a.flag8, a.flag9,
                               a.flag10, a.flag11, a.flag12, a.flag13, a.flag14}),
            (std::vector<bool>{0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(p->videoCodecs.codecs.empty());
  EXPECT_TRUE(p->audioCodecs.codecs.empty());
  EXPECT_TRUE(p->eventCaps.set1.empty());
  EXPECT_EQ(p->remoteAccessCaps.value2, 1);
  EXPECT_EQ(p->remoteWatchCaps.value7, 1);
  EXPECT_FALSE(p->remoteClipCopyCaps.flag7);
  EXPECT_EQ(p->remoteSearchCaps.value2, 1u);
  EXPECT_EQ(p->recordDbCaps.value1, 2);
  EXPECT_TRUE(p->cameraCaps.flag1);
}

// The corrections after a read, through either form: KUPRAL models fill in
// the second audio codec, the access flags of version 1.1.0 and the basic
// administration values; the first ZULVET models get audio mode 4 when
// they watch with audio.
TEST(SiteArchiveKupralZulvet, CorrectionsAfterRead) {
  using Edit = std::function<void(Z8ProductInfo_IpCamera&)>;
  using Check = std::function<void(const Z8ProductInfo_IpCamera&)>;
  using AudioCodec = Z8ProductInfoCaps::AudioCodecInfo::Codec;
  // Returns an edit that replaces the codec list. The vector is captured by value because the
  // returned lambda outlives this call's parameter.
  const auto audio = [](std::vector<std::uint32_t> codecs) {
    return [codecs](Z8ProductInfo_IpCamera& p) {
      // A built model already holds {4, 5}. Without clearing, storing {4} would change nothing and
      // the correction would never be exercised.
      p.audioCodecs.codecs.clear();
      for (std::uint32_t c : codecs) p.audioCodecs.codecs.insert(AudioCodec(c));
    };
  };
  const auto expectAudio = [](std::vector<std::uint32_t> codecs) {
    return [codecs](const Z8ProductInfo_IpCamera& p) { EXPECT_EQ(audioCodecs(p), codecs); };
  };
  // Both flags are stored as off, so finding them on after the read can only be the correction's
  // work. Capturing the bare pointer is enough because the callers pass string literals, which
  // live for the whole program.
  const auto storedAccess = [](const char16_t* sw) {
    return [sw](Z8ProductInfo_IpCamera& p) {
      p.sw = Z8String(sw);
      p.remoteAccessableCaps.flag3 = p.remoteAccessableCaps.flag4 = false;
    };
  };
  const auto expectAccess = [](bool on) {
    return [on](const Z8ProductInfo_IpCamera& p) {
      EXPECT_EQ(p.remoteAccessableCaps.flag3, on);
      EXPECT_EQ(p.remoteAccessableCaps.flag4, on);
    };
  };
  const auto storedAdmin = [](Z8ProductInfo_IpCamera& p) {
    p.remoteAdminCaps.value2 = 0;
    p.remoteAdminCaps.flag4 = false;
  };
  const auto expectAdmin = [](std::uint8_t value2, bool flag4) {
    return [=](const Z8ProductInfo_IpCamera& p) {
      EXPECT_EQ(p.remoteAdminCaps.value2, value2);
      EXPECT_EQ(p.remoteAdminCaps.flag4, flag4);
    };
  };
  // Stores the contradictory state that the correction looks for: watching with audio switched on
  // while the audio mode is 0.
  const auto storedSilentWatch = [](Z8ProductInfo_IpCamera& p) {
    p.remoteWatchCaps.flag2 = true;
    p.remoteAudioCaps.audioMode = 0;
  };
  const auto expectMode = [](std::uint32_t mode) {
    return [mode](const Z8ProductInfo_IpCamera& p) { EXPECT_EQ(p.remoteAudioCaps.audioMode, mode); };
  };
  // Each case edits a built product, copies it into a fresh one and checks the result. The cases
  // marked as kept mark the limits: a lone codec 4 gains 5 but a lone 5 does not, "1.1.0b" does
  // not count as "1.1.0", and the root 130000 is left as stored.
  struct Case {
    const char* what;
    std::uint32_t code;
    Edit stored;
    Check expected;
  } cases[] = {
      {"audio {4} gains 5", 130003, audio({4}), expectAudio({4, 5})},
      {"audio {4, 7} kept", 130003, audio({4, 7}), expectAudio({4, 7})},
      {"audio {5} kept", 130001, audio({5}), expectAudio({5})},
      {"root keeps {4}", 130000, audio({4}), expectAudio({4})},
      {"version 1.1.0 sets the access flags", 130002, storedAccess(u"1.1.0"), expectAccess(true)},
      {"other versions keep them", 130002, storedAccess(u"1.1.0b"), expectAccess(false)},
      {"admin defaults filled", 130006, storedAdmin, expectAdmin(2, true)},
      {"root admin kept", 130000, storedAdmin, expectAdmin(0, false)},
      {"first ZULVET watches with audio", 210002, storedSilentWatch, expectMode(4)},
      {"M01 too", 210001, storedSilentWatch, expectMode(4)},
      {"second generation kept", 210003, storedSilentWatch, expectMode(0)},
      {"no watch audio: kept", 210001,
       [](Z8ProductInfo_IpCamera& p) {
         // The counterpart of storedSilentWatch: the mode is 0 here too, but flag2 is off, so the
         // zero is consistent and must stay.
         p.remoteWatchCaps.flag2 = false;
         p.remoteAudioCaps.audioMode = 0;
       },
       expectMode(0)},
  };
  using Copy = std::function<void(const Z8Object&, Z8Object&)>;
  // Both ways of storing run through the same cases, so a correction hooked into only one of the
  // two reads fails on the other.
  const Copy forms[] = {archiveCopy, streamCopy};
  for (const Case& c : cases) {
    for (const Copy& copy : forms) {
      SCOPED_TRACE(c.what);
      // Built anew for each form, so that neither the edit nor a correction from the previous pass
      // carries over.
      auto stored = build<Z8ProductInfo_IpCamera>(c.code);
      ASSERT_TRUE(stored);
      c.stored(*stored);
      // The target starts with the model's built values, not the edited ones. The kept cases thus
      // also prove that the read replaced them: {4, 7} must displace the built {4, 5}.
      auto target = build<Z8ProductInfo_IpCamera>(c.code);
      copy(*stored, *target);
      c.expected(*target);
    }
  }
}

}  // namespace

}  // namespace network_families_test
