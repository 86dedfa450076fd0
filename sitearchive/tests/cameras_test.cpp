// The camera base, the HITRON and Panasonic families and the ONVIF device:
// catalogue rows, family and model values, the post-read correction and the
// ONVIF records' collection forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "archive_helpers.h"
#include "axis.h"
#include "cameras.h"
#include "factories.h"
#include "onvif.h"
#include "z8archive.h"

namespace cameras_test {

using namespace Orno;
using namespace sitearchive_test;

namespace {

using VideoCodec = Z8ProductInfoCaps::VideoCodecInfo::Codec;
using Onvif = Z8ProductInfo_ONVIF_NVT;
using Version = Onvif::OnvifDeviceCaps::OnvifSystemCaps::OnvifVersion;

// Builds a product through the factory and hands it over as the video server type. The cast is
// tried before release(), so a product of another class is still owned by p and is destroyed when
// null is returned. Callers assert on the result before using it.
std::unique_ptr<Z8ProductInfo_VideoServer> makeVideoServer(std::uint32_t code, std::uint32_t oem) {
  std::unique_ptr<Z8ProductInfo> p = createVideoServerProduct({code}, oem, Z8String(u"model"));
  auto* server = dynamic_cast<Z8ProductInfo_VideoServer*>(p.get());
  if (!server) return nullptr;
  p.release();
  return std::unique_ptr<Z8ProductInfo_VideoServer>(server);
}

// Flattens the codec list to (codec, flag3) pairs in stored order, so comparing the result with a
// table row checks the order as well as the content.
std::vector<std::pair<std::uint32_t, bool>> videoCodecs(const Z8ProductInfo_VideoServer& p) {
  std::vector<std::pair<std::uint32_t, bool>> out;
  for (const VideoCodec& c : p.videoCodecs.codecs) out.emplace_back(c.codec, c.flag3);
  return out;
}

// Takes just the codec number of each entry; the entries' other fields play no part in the
// comparison.
std::vector<std::uint32_t> audioCodecs(const Z8ProductInfo_VideoServer& p) {
  std::vector<std::uint32_t> out;
  for (const auto& c : p.audioCodecs.codecs) out.push_back(c.codec);
  return out;
}

// Every row of the catalogue makes its class, which comes back from an
// archive as the same class with an equal description.
TEST(SiteArchiveCatalogue, EveryCodeRoundTripsAsItsClass) {
  // The catalogue is a half-open range: end points one past the last row and is not read.
  const Z8CatalogueEntry* begin = videoServerCatalogueBegin();
  const Z8CatalogueEntry* end = videoServerCatalogueEnd();
  for (const Z8CatalogueEntry* e = begin; e != end; ++e) {
    SCOPED_TRACE(e->code);
    std::unique_ptr<Z8ProductInfo> p = e->make(410, Z8String(u"site camera"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, 2u);
    // 111003 makes the class of 111001, whose code it carries until read.
    EXPECT_EQ(p->modelCode(), e->code == 111003 ? 111001u : e->code);
    // A version text set after construction shows that the archive carries the object's present
    // state and not just what make() filled in.
    p->sw = Z8String(u"2.1.7");
    std::unique_ptr<Z8ProductInfo> back = storeAndRead(*p);
    ASSERT_TRUE(back);
    EXPECT_EQ(typeid(*back), typeid(*p));
    EXPECT_EQ(back->modelCodes, p->modelCodes);
    // ONVIF ignores the 410 passed to make() and keeps its own OEM code 1000, so that is also the
    // value that comes back from the archive.
    EXPECT_EQ(back->oem, e->code == Onvif::kModelCode ? 1000u : 410u);
    // The recorder families correct a value on every read; what was read
    // once reads back unchanged. The camera classes come back as built, but
    // for AXIS, whose reads add the event ids that go with its inputs.
    std::unique_ptr<Z8ProductInfo> again = storeAndRead(*back);
    ASSERT_TRUE(again);
    EXPECT_EQ(typeid(*again), typeid(*p));
    EXPECT_EQ(streamForm(*again), streamForm(*back));
    // The casts ask the class hierarchy, not a list of codes, so a new model derived from
    // Z8ProductInfo_IpCamera falls under this strict first-read comparison without a change here.
    // A family that corrects values on reading would need an exception like the one for AXIS.
    if (dynamic_cast<const Z8ProductInfo_IpCamera*>(p.get()) && !dynamic_cast<const Z8ProductInfo_AXIS*>(p.get())) {
      EXPECT_EQ(streamForm(*back), streamForm(*p));
    }
  }
  // The camera rows are there.
  for (std::uint32_t code : {1010000u, 1010001u, 1010002u, 1020000u, 1020001u, 1020002u, 1021001u, 1021002u,
                             1021003u, 1021004u, 1021005u, 1021006u, 1021007u, 1021008u, 1030001u})
    EXPECT_TRUE(std::any_of(begin, end, [&](const Z8CatalogueEntry& e) { return e.code == code; })) << code;
}

// ---- HITRON and Panasonic ---------------------------------------------------

TEST(SiteArchiveCameras, ModelValues) {
  // One row holds what a model is expected to set itself; values shared by a whole family are
  // checked after the row's own fields in the loop.
  struct Row {
    std::uint32_t code;
    std::uint32_t root;
    std::vector<int> counts;  // cameras, audio in/out, alarms in/out, text in
    std::vector<std::pair<std::uint32_t, bool>> video;
    std::vector<std::uint32_t> audio;
    int value5;
    std::uint32_t audioMode;
    bool accessFlag4;
    bool accessFlag13;
  };
  // The rows follow a pattern: the HITRON models use audio mode 2 with no audio codec listed,
  // while a Panasonic model has mode 0 without audio codecs and 1 with them. For example, 1021008
  // lists video codecs 3 and 4 and audio codecs 4 and 5, so its mode is 1, and it alone expects
  // flag13.
  const Row rows[] = {
      {1010001, 1010000, {1, 1, 0, 0, 0, 0}, {{0, true}}, {}, 0, 2, true, false},
      {1010002, 1010000, {4, 1, 0, 0, 0, 0}, {{0, true}}, {}, 0, 2, true, false},
      {1020001, 1020000, {1, 1, 0, 0, 0, 0}, {{3, true}}, {}, 1, 0, true, false},
      {1020002, 1020000, {1, 1, 0, 0, 0, 0}, {{3, true}}, {4}, 1, 1, true, false},
      {1021001, 1020000, {1, 0, 0, 0, 0, 0}, {{3, true}}, {}, 0, 0, false, false},
      {1021002, 1020000, {1, 1, 0, 0, 0, 0}, {{3, true}}, {4}, 1, 1, false, false},
      {1021003, 1020000, {1, 1, 0, 0, 0, 0}, {{3, true}}, {4}, 1, 1, false, false},
      {1021004, 1020000, {1, 1, 0, 0, 0, 0}, {{3, true}}, {4}, 1, 1, false, false},
      {1021005, 1020000, {1, 1, 0, 0, 0, 0}, {{3, true}, {4, false}}, {4}, 1, 1, true, false},
      {1021006, 1020000, {1, 1, 0, 0, 0, 0}, {{3, true}}, {4}, 1, 1, true, false},
      {1021007, 1020000, {1, 1, 0, 0, 0, 0}, {{4, false}}, {4}, 1, 1, true, false},
      {1021008, 1020000, {1, 1, 0, 0, 0, 0}, {{3, true}, {4, false}}, {4, 5}, 1, 1, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    auto p = makeVideoServer(r.code, 270);
    ASSERT_TRUE(p);
    // The table has just two roots, so a row that is not Panasonic is HITRON, and this one flag
    // selects the family values below.
    const bool panasonic = r.root == 1020000;
    EXPECT_EQ(p->vendor, panasonic ? 4u : 2u);
    // The family root comes first in the code list and the model's own code second, for example
    // 1020000 and then 1021005.
    EXPECT_EQ(p->modelCodes, (Z8ModelCodes{r.root, r.code}));
    const auto& d = p->deviceCaps;
    // The order of this list must match the order given at Row::counts, since the two vectors are
    // compared position by position.
    EXPECT_EQ((std::vector<int>{d.cameraCount, d.audioInCount, d.audioOutCount, d.alarmInCount, d.alarmOutCount,
                                d.textInCount}),
              r.counts);
    EXPECT_EQ(videoCodecs(*p), r.video);
    EXPECT_EQ(audioCodecs(*p), r.audio);
    EXPECT_EQ(p->remoteAccessCaps.value5, r.value5);
    EXPECT_EQ(p->remoteAudioCaps.audioMode, r.audioMode);
    EXPECT_EQ(p->remoteAccessableCaps.flag4, r.accessFlag4);
    EXPECT_EQ(p->remoteAccessableCaps.flag13, r.accessFlag13);
    // The family values.
    EXPECT_TRUE(p->remoteAccessableCaps.flag3);
    EXPECT_TRUE(p->remoteAccessableCaps.flag6);
    EXPECT_FALSE(p->remoteAccessableCaps.flag1);
    EXPECT_TRUE(p->basicInfo.flag1);
    EXPECT_EQ(p->remoteAccessCaps.value2, 1);
    EXPECT_EQ(p->remoteSearchCaps.value2, 1u);
    // Panasonic sets value7 to 1. HITRON leaves it alone, so the expected value is taken from a
    // freshly built plain video server; the test then keeps working if that default changes.
    EXPECT_EQ(p->remoteWatchCaps.value7, panasonic ? 1 : Z8ProductInfo_VideoServer(2, 1, 0, Z8String()).remoteWatchCaps.value7);
    EXPECT_EQ(p->remoteClipCopyCaps.flag7, !panasonic);
    // The cast is to a reference, so a product that is not an IP camera throws std::bad_cast and
    // fails the test instead of passing unnoticed.
    EXPECT_TRUE(dynamic_cast<Z8ProductInfo_IpCamera&>(*p).cameraCaps.flag1);
    // clone() returns a raw pointer that the caller owns. Equal stream forms show that the copy
    // kept the values, and the typeid check shows that it kept the model's class.
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    EXPECT_EQ(typeid(*copy), typeid(*p));
    EXPECT_EQ(streamForm(*copy), streamForm(*p));
  }
}

// A family root is a video server with the camera flag set and nothing else:
// its stream form is the video server's followed by the camera byte 1.
TEST(SiteArchiveCameras, FamilyRootsCarryVideoServerDefaults) {
  struct Root {
    std::uint32_t code;
    std::uint32_t vendor;
  } roots[] = {{1010000, 2}, {1020000, 4}};
  for (const Root& r : roots) {
    auto p = makeVideoServer(r.code, 31);
    ASSERT_TRUE(p);
    // A root carries its own code alone, unlike a model, which lists root and model.
    EXPECT_EQ(p->modelCodes, Z8ModelCodes{r.code});
    // The base object gets the same vendor, code, OEM code and name as the root. The name has to
    // stay the one makeVideoServer passes, or the two stream forms would differ for a reason that
    // has nothing to do with the family.
    Bytes expected = streamForm(Z8ProductInfo_VideoServer(r.vendor, r.code, 31, Z8String(u"model")));
    expected.push_back(1);
    EXPECT_EQ(streamForm(*p), expected);
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    EXPECT_EQ(typeid(*copy), typeid(Z8ProductInfo));
  }
}

// After a read, Panasonic and ONVIF products that search by method 1 watch
// at least one stream; HITRON keeps what was stored.
TEST(SiteArchiveCameras, WatchStreamCorrectionAfterRead) {
  struct Case {
    std::uint32_t code;
    std::uint32_t searchValue2;
    std::uint8_t storedValue7;
    std::uint8_t expected;
  } cases[] = {
      {1020000, 1, 0, 1}, {1021001, 1, 0, 1}, {1020000, 2, 0, 0}, {1020000, 1, 3, 3},
      {1010000, 1, 0, 0}, {1010001, 1, 0, 0}, {1030001, 1, 0, 1}, {1030001, 2, 0, 0},
  };
  // Both read paths must apply the same rule. With search value 1 and a stored 0, Panasonic code
  // 1020000 reads 1; a stored 3 stays 3, and search value 2 leaves the 0 alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto stored = makeVideoServer(c.code, 0);
    ASSERT_TRUE(stored);
    // The fields are set directly on the built object, so the stored data really holds the
    // uncorrected value and any change has to come from the read.
    stored->remoteSearchCaps.value2 = c.searchValue2;
    stored->remoteWatchCaps.value7 = c.storedValue7;
    // Each path reads into a target of its own, so a correction made by the archive read cannot
    // hide a missing one in the stream read.
    auto viaArchive = makeVideoServer(c.code, 0);
    archiveCopy(*stored, *viaArchive);
    EXPECT_EQ(viaArchive->remoteWatchCaps.value7, c.expected);
    auto viaStream = makeVideoServer(c.code, 0);
    streamCopy(*stored, *viaStream);
    EXPECT_EQ(viaStream->remoteWatchCaps.value7, c.expected);
  }
}

// ---- ONVIF --------------------------------------------------------------------

Onvif filledOnvif() {
  // Fills fields across the ONVIF records with recognisable values, so that one lost or swapped
  // between records shows up when stream forms are compared.
  Onvif p(Z8String(u"onvif"));
  p.onvifAnalyticsCaps.text1 = Z8String(u"http://cam/analytics");
  p.onvifAnalyticsCaps.flag3 = true;
  auto& dev = p.onvifDeviceCaps;
  dev.text1 = Z8String(u"http://cam/device");
  dev.value6 = 6;
  dev.value7 = 7;
  dev.value8 = 8;
  dev.network.flag5 = true;
  dev.system.flag2 = true;
  // The versions are listed out of order and include a negative major number, which covers sorting
  // and signed storage in one round trip.
  dev.system.versions = {Version(2, 0), Version(1, 1), Version(-1, 5)};
  // A negative number checks that the sign survives both storage forms.
  dev.io.value1 = -4;
  dev.io.value2 = 9;
  dev.security.flag7 = true;
  p.onvifEventCaps.text1 = Z8String(u"events");
  p.onvifEventCaps.flag4 = true;
  p.onvifEventCaps.list5 = {Z8String(u"tns1:Motion"), Z8String(u"tns1:Tamper")};
  p.onvifImagingCaps.text1 = Z8String(u"imaging");
  p.onvifMediaCaps.text1 = Z8String(u"media");
  p.onvifMediaCaps.streaming.flag2 = true;
  p.onvifPtzCaps.text1 = Z8String(u"ptz");
  return p;
}

TEST(SiteArchiveOnvif, ConstructionAndBothForms) {
  // The factory's OEM code is ignored; the stored one replaces 1000.
  auto built = makeVideoServer(1030001, 7);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->oem, 1000u);
  EXPECT_EQ(built->vendor, 5u);
  EXPECT_EQ(built->modelCodes, Z8ModelCodes{1030001});
  EXPECT_TRUE(dynamic_cast<Onvif&>(*built).cameraCaps.flag1);

  Onvif stored = filledOnvif();
  // A value other than the constructor's 1000 is needed here: with 1000 the test could not tell a
  // restored OEM code from one the constructor had set.
  stored.oem = 33;
  std::unique_ptr<Z8ProductInfo> back = storeAndRead(stored);
  auto* asOnvif = dynamic_cast<Onvif*>(back.get());
  ASSERT_TRUE(asOnvif);
  EXPECT_EQ(asOnvif->oem, 33u);
  EXPECT_EQ(asOnvif->onvifDeviceCaps.system.versions.size(), 3u);
  EXPECT_EQ(asOnvif->onvifEventCaps.list5.size(), 2u);
  EXPECT_EQ(streamForm(*asOnvif), streamForm(stored));
  // The stream target starts with an empty name and none of the sample values, so a match with the
  // source has to come from the read.
  Onvif viaStream{Z8String()};
  streamCopy(stored, viaStream);
  EXPECT_EQ(streamForm(viaStream), streamForm(stored));
  std::unique_ptr<Onvif> copy(stored.clone());
  EXPECT_EQ(streamForm(*copy), streamForm(stored));

  // The family items, and the device record's order: string and
  // sub-records first, then the numbers.
  throughArchive([&](Z8Archive& a) { stored.writeArchive(a); },
                 [&](Z8Archive& a) {
                   const auto ids = childIds(a);
                   // Just the presence of these ids is required; others may stand beside them in
                   // the product's archive.
                   for (std::uint8_t id : {0x50, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69})
                     EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << int(id);
                 });
  // value6, value7 and value8 were set to 6, 7 and 8, so the last three bytes show that each takes
  // one byte and that they close the record.
  const Bytes device = streamForm(stored.onvifDeviceCaps);
  EXPECT_EQ(Bytes(device.end() - 3, device.end()), (Bytes{6, 7, 8}));
}

TEST(SiteArchiveOnvif, VersionSetOrderAndDuplicates) {
  Onvif::OnvifDeviceCaps::OnvifSystemCaps system;
  // Given as 2.0, 1.1, 1.0, the versions are expected back in ascending order, by major and then
  // by minor number.
  system.versions = {Version(2, 0), Version(1, 1), Version(1, 0)};
  throughArchive([&](Z8Archive& a) { system.writeArchive(a); },
                 [&](Z8Archive& a) {
                   // Item 7 is the collection. Inside it, item 1 holds the count and the elements
                   // follow from id 2, so versions 1.0, 1.1 and 2.0 sit at ids 2, 3 and 4.
                   a.pathInto(7);
                   std::uint32_t n = 0;
                   ASSERT_TRUE(a.readUInt32(1, n));
                   EXPECT_EQ(n, 3u);
                   const std::pair<int, int> order[] = {{1, 0}, {1, 1}, {2, 0}};
                   for (std::uint8_t i = 0; i < 3; ++i) {
                     Version v;
                     ASSERT_TRUE(a.readObject(static_cast<std::uint8_t>(i + 2), v));
                     EXPECT_EQ(std::make_pair(v.major, v.minor), order[i]);
                   }
                 });
  // Two equal stored versions read as one; an empty set stays empty.
  Onvif::OnvifDeviceCaps::OnvifSystemCaps back;
  // This collection is written by hand because a set cannot hold two equal versions and so could
  // not produce such an archive itself. The count says 2, and both elements are 3.1.
  throughArchive(
      [](Z8Archive& a) {
        a.appendPath(7);
        a.pathInto(7);
        a.writeUInt32(1, 2);
        a.writeObject(2, Version(3, 1));
        a.writeObject(3, Version(3, 1));
        a.pathOut();
      },
      [&](Z8Archive& a) { back.readArchive(a); });
  EXPECT_EQ(back.versions.size(), 1u);
  Onvif::OnvifDeviceCaps::OnvifSystemCaps empty;
  // back still holds version 3.1 from the read before, so an empty result also proves that reading
  // replaces the old content and does not add to it.
  archiveCopy(empty, back);
  EXPECT_TRUE(back.versions.empty());
  // Without its collection the record raises error 5, the set already
  // emptied.
  back.versions = {Version(1, 0)};
  const Z8Exception e = archiveError([&] { throughArchive([](Z8Archive&) {}, [&](Z8Archive& a) { back.readArchive(a); }); });
  EXPECT_EQ(e.code, 5);
  EXPECT_TRUE(back.versions.empty());
}

TEST(SiteArchiveOnvif, EventListKeepsOrEmpties) {
  // The held strings stand for earlier content of the target, and each case below starts from a
  // fresh copy of them.
  Onvif::OnvifEventCaps held;
  held.list5 = {Z8String(u"a"), Z8String(u"b")};
  const Onvif::OnvifEventCaps none;
  // Stream count 0 keeps the strings; archive count 0 empties them.
  Onvif::OnvifEventCaps viaStream = held;
  streamCopy(none, viaStream);
  EXPECT_EQ(viaStream.list5.size(), 2u);
  Onvif::OnvifEventCaps viaArchive = held;
  archiveCopy(none, viaArchive);
  EXPECT_TRUE(viaArchive.list5.empty());
  // An absent list keeps them.
  Onvif::OnvifEventCaps absent = held;
  // The archive holds item 2 and no list. flag2 turning true proves that the record was read, so
  // the strings were kept by rule and not because the read did nothing.
  throughArchive([](Z8Archive& a) { a.writeBool(2, true); }, [&](Z8Archive& a) { absent.readArchive(a); });
  EXPECT_EQ(absent.list5.size(), 2u);
  EXPECT_TRUE(absent.flag2);
  // A stream count that the input cannot back is an error, not an
  // allocation.
  Bytes bytes = streamForm(none);
  // With an empty list the stream form ends in the four-byte count. Those bytes are cut off and
  // replaced by 0x10000000, about 268 million strings, with no data behind them.
  bytes.resize(bytes.size() - 4);
  put32(bytes, 0x10000000u);
  Z8MemoryStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
  Onvif::OnvifEventCaps target;
  EXPECT_THROW(target.readStream(in), Z8RangeException);
}

TEST(SiteArchiveOnvif, LargeCollectionsAreGrouped) {
  Onvif::OnvifEventCaps events;
  // 300 strings are more than one group holds. The short texts repeat every ten elements, so the
  // last one gets a text of its own to make its position recognisable.
  for (int i = 0; i < 300; ++i) events.list5.push_back(Z8String(std::u16string(u"e") + char16_t(u'0' + i % 10)));
  events.list5[299] = Z8String(u"last");
  throughArchive([&](Z8Archive& a) { events.writeArchive(a); },
                 [&](Z8Archive& a) {
                   a.pathInto(5);
                   std::uint32_t n = 0;
                   ASSERT_TRUE(a.readUInt32(1, n));
                   EXPECT_EQ(n, 300u);
                   // 300 elements split into 255 and 45, so groups 2 and 3 exist and there is no
                   // group 4.
                   EXPECT_FALSE(a.hasItem(4, nullptr, nullptr));
                   a.pathInto(2);
                   EXPECT_EQ(childIds(a).size(), 255u);
                   // The groups are siblings, so the path has to step out of group 2 before it can
                   // enter group 3.
                   a.pathOut();
                   a.pathInto(3);
                   EXPECT_EQ(childIds(a).size(), 45u);
                   Z8String last;
                   // Ids inside a group start at 1. Index 299 less the 255 elements of the first
                   // group is 44, which gives id 45.
                   ASSERT_TRUE(a.readObject(45, last));
                   EXPECT_EQ(last, Z8String(u"last"));
                 });
  Onvif::OnvifEventCaps back;
  // Reading has to join the groups again in their order; the equal stream forms show that no
  // string was lost or moved at the border.
  archiveCopy(events, back);
  EXPECT_EQ(streamForm(back), streamForm(events));
}

}  // namespace

}  // namespace cameras_test
