// Capability records, product descriptions, the recorder families and the
// factories that read them back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "caps.h"
#include "factories.h"
#include "recorders.h"
#include "archive_helpers.h"
#include "z8archive.h"

namespace products_test {

using namespace Orno;
using namespace Orno::Z8ProductInfoCaps;

namespace {

using Bytes = std::vector<std::uint8_t>;

using sitearchive_test::archiveCopy;
using sitearchive_test::childIds;
using sitearchive_test::storeAndRead;
using sitearchive_test::streamCopy;
using sitearchive_test::streamForm;
using sitearchive_test::throughArchive;

// ---- records ----------------------------------------------------------------

// Every record, filled away from its defaults, comes back whole through
// either form (compared by its stream bytes).
TEST(SiteArchiveCaps, EveryRecordSurvivesBothForms) {
  // Each record gets values that a fresh object is not expected to hold, so a field that a read
  // skips leaves the default in place and shows up as a different byte in the comparison below.
  RemoteAccessableCaps access;
  access.flag3 = access.flag13 = access.flag14 = true;
  access.value15 = 7;
  access.value16 = 200;
  CharacterSetCaps chars;
  chars.characterSet = 5;
  RemoteAccessCaps remote;
  remote.value2 = 16;
  remote.value6 = 9;
  // The mask is the last field of the layout checked at the end of this test. It goes out as four
  // bytes, low byte first, so 0x7FFDF becomes DF FF 07 00. The fields before it take one byte
  // each, which puts value2 (16) second and value6 (9) sixth.
  remote.mask7 = 0x7FFDF;
  RemotePtzCaps ptz;
  ptz.flag1 = true;
  // The list is deliberately unsorted: a vector has to come back in stored order, unlike the sets
  // below. 65535 is the largest value a 16-bit element can hold.
  ptz.list2 = {3, 1, 65535};
  RemoteAudioCaps audio;
  audio.audioMode = 2;
  RemoteAdminCaps admin;
  admin.flag5 = true;
  admin.value2 = 3;
  admin.set9 = {1, 9, 200};
  // With flag5 set, an archive without this item reads back as 1 (see
  // EmptyCollectionsAndAbsentItems). Storing 0 here proves that a value which is present wins over
  // that derived one.
  admin.value12 = 0;
  admin.value13 = 4;
  admin.value14 = 4000;
  RemoteWatchCaps watch;
  watch.value4 = 9;
  watch.flag6 = true;
  watch.value7 = 2;
  RemoteRecordCaps record;
  record.flag2 = true;
  RemoteSearchCaps search;
  search.value1 = 1;
  search.value3 = 3;
  search.flag6 = true;
  // 300010 does not fit in 16 bits, so a form that narrowed the ids of this set would be caught.
  search.set7 = {1, 100, 300010};
  search.value8 = 8;
  RemoteClipCopyCaps clip;
  clip.value1 = 2;
  clip.flag7 = false;
  clip.flag9 = true;
  RemoteArchiveCaps archiveCaps;
  archiveCaps.value1 = 1;
  EventCaps events;
  events.set1 = {120, 200003};
  events.value2 = 6;
  TextInSearchCaps textIn;
  textIn.value1 = 1;
  textIn.flag3 = true;
  RecordDbCaps db;
  db.value1 = 1;
  VideoCodecInfo video;
  // The codecs are given out of order and with different flags. The collection sorts by codec, so
  // both sides of the comparison write codec 1 before codec 5 whatever the order of insertion.
  video.codecs = {VideoCodecInfo::Codec(5, true), VideoCodecInfo::Codec(1, false)};
  AudioCodecInfo audioCodecs;
  audioCodecs.codecs = {AudioCodecInfo::Codec(10), AudioCodecInfo::Codec(3)};

  // One row per record type. The filled pointer only borrows a local of this test, while fresh
  // builds a new default object on each call, so the two forms never share a target.
  struct Case {
    const char* name;
    const Z8Object* filled;
    std::function<std::unique_ptr<Z8Object>()> fresh;
  };
  const Case cases[] = {
      {"access", &access, [] { return std::make_unique<RemoteAccessableCaps>(); }},
      {"chars", &chars, [] { return std::make_unique<CharacterSetCaps>(); }},
      {"remote", &remote, [] { return std::make_unique<RemoteAccessCaps>(); }},
      {"ptz", &ptz, [] { return std::make_unique<RemotePtzCaps>(); }},
      {"audio", &audio, [] { return std::make_unique<RemoteAudioCaps>(); }},
      {"admin", &admin, [] { return std::make_unique<RemoteAdminCaps>(); }},
      {"watch", &watch, [] { return std::make_unique<RemoteWatchCaps>(); }},
      {"record", &record, [] { return std::make_unique<RemoteRecordCaps>(); }},
      {"search", &search, [] { return std::make_unique<RemoteSearchCaps>(); }},
      {"clip", &clip, [] { return std::make_unique<RemoteClipCopyCaps>(); }},
      {"archive", &archiveCaps, [] { return std::make_unique<RemoteArchiveCaps>(); }},
      {"events", &events, [] { return std::make_unique<EventCaps>(); }},
      {"textIn", &textIn, [] { return std::make_unique<TextInSearchCaps>(); }},
      {"db", &db, [] { return std::make_unique<RecordDbCaps>(); }},
      {"video", &video, [] { return std::make_unique<VideoCodecInfo>(); }},
      {"audioCodecs", &audioCodecs, [] { return std::make_unique<AudioCodecInfo>(); }},
  };
  for (const auto& c : cases) {
    // A separate target for each form matters: if the stream read reused this object, values left
    // by the archive read could hide a field that the stream read failed to set.
    auto viaArchive = c.fresh();
    archiveCopy(*c.filled, *viaArchive);
    EXPECT_EQ(streamForm(*viaArchive), streamForm(*c.filled)) << c.name;
    auto viaStream = c.fresh();
    streamCopy(*c.filled, *viaStream);
    EXPECT_EQ(streamForm(*viaStream), streamForm(*c.filled)) << c.name;
  }
  // Stream layout of one record, field by field.
  EXPECT_EQ(streamForm(remote), (Bytes{0, 16, 0, 0, 0, 9, 0xDF, 0xFF, 0x07, 0}));
}

// The targets below start with one element each, because only a target with contents can show
// whether a missing item empties a collection or leaves it alone. Search, event and PTZ
// collections are emptied; set9 of the administration record is kept.
TEST(SiteArchiveCaps, EmptyCollectionsAndAbsentItems) {
  // Empty collections write no item.
  RemoteSearchCaps emptySearch;
  EventCaps emptyEvents;
  RemotePtzCaps emptyPtz;
  RemoteAdminCaps emptyAdmin;
  RemoteSearchCaps search;
  search.set7 = {1};
  EventCaps events;
  events.set1 = {2};
  RemotePtzCaps ptz;
  ptz.list2 = {3};
  RemoteAdminCaps admin;
  admin.set9 = {4};
  throughArchive(
      [&](Z8Archive& a) {
        emptySearch.writeArchive(a);
        // Item 7 is where set7 would be stored. Checking it right after the write shows that the
        // emptiness seen by the reader comes from a missing item and not from an item with no
        // elements.
        EXPECT_FALSE(a.hasItem(7, nullptr, nullptr));
      },
      [&](Z8Archive& a) { search.readArchive(a); });
  EXPECT_TRUE(search.set7.empty());
  throughArchive([&](Z8Archive& a) { emptyEvents.writeArchive(a); }, [&](Z8Archive& a) { events.readArchive(a); });
  EXPECT_TRUE(events.set1.empty());
  throughArchive([&](Z8Archive& a) { emptyPtz.writeArchive(a); }, [&](Z8Archive& a) { ptz.readArchive(a); });
  EXPECT_TRUE(ptz.list2.empty());
  // This record follows the opposite rule to the three before it: with no item for set9 the read
  // leaves the target's {4} in place. Code that needs an empty set after such a read has to clear
  // it first.
  throughArchive([&](Z8Archive& a) { emptyAdmin.writeArchive(a); }, [&](Z8Archive& a) { admin.readArchive(a); });
  EXPECT_EQ(admin.set9, std::set<std::uint8_t>{4});

  // Fields with a value of their own for an absent item.
  RemoteAccessableCaps access;
  // These fields are set so that a reset is visible. The archive below holds item 3 alone, so
  // flag14 must fall to false and value15 and value16 from 9 to 0, while flag2 stays as it was.
  access.flag14 = true;
  access.value15 = access.value16 = 9;
  access.flag2 = true;
  throughArchive([](Z8Archive& a) { a.writeBool(3, true); }, [&](Z8Archive& a) { access.readArchive(a); });
  EXPECT_FALSE(access.flag14);
  EXPECT_EQ(access.value15, 0);
  EXPECT_EQ(access.value16, 0);
  EXPECT_TRUE(access.flag2);  // absent plain flags keep their value
  EXPECT_TRUE(access.flag3);
  // An absent value12 is derived from flag5, which is why both values of the flag are tried: true
  // gives 1 and false gives 0. The other two values start at 5 and must drop to 0 either way.
  for (bool flag5 : {false, true}) {
    RemoteAdminCaps noValue12;
    noValue12.value13 = noValue12.value14 = 5;
    throughArchive([&](Z8Archive& a) { a.writeBool(5, flag5); }, [&](Z8Archive& a) { noValue12.readArchive(a); });
    EXPECT_EQ(noValue12.value12, flag5 ? 1 : 0);
    EXPECT_EQ(noValue12.value13, 0);
    EXPECT_EQ(noValue12.value14, 0);
  }
}

// The mode has two stored forms: a bool in item 1 and a byte in item 2. A lone true bool means
// mode 4 and a lone false one mode 0. If both items exist the byte wins, so {true, 2} gives 2.
// With neither item the object keeps its mode.
TEST(SiteArchiveCaps, AudioModeOldAndNewForms) {
  struct Case {
    bool writeFlag, flag, writeMode;
    std::uint8_t mode;
    std::uint32_t expected;
  } cases[] = {{true, true, false, 0, 4}, {true, false, false, 0, 0}, {true, true, true, 2, 2}, {false, false, false, 0, 7}};
  for (const auto& c : cases) {
    RemoteAudioCaps audio;
    // 7 is none of the values the items can produce here, so finding it after the read means the
    // mode was not touched.
    audio.audioMode = 7;
    throughArchive(
        [&](Z8Archive& a) {
          if (c.writeFlag) a.writeBool(1, c.flag);
          if (c.writeMode) a.writeUInt8(2, c.mode);
        },
        [&](Z8Archive& a) { audio.readArchive(a); });
    EXPECT_EQ(audio.audioMode, c.expected);
  }
}

TEST(SiteArchiveCaps, EightBitFormsKeepTheLowByte) {
  RemoteSearchCaps search;
  // The field is wider in memory than in either stored form. 300 is 256 + 44, so one byte keeps
  // 44; values above 255 therefore do not survive a round trip.
  search.value1 = 300;
  RemoteSearchCaps back;
  archiveCopy(search, back);
  EXPECT_EQ(back.value1, 44u);
  streamCopy(search, back);
  EXPECT_EQ(back.value1, 44u);
}

// The collection has two layouts, since a child id is a single byte. Child 1 is always present. Up
// to 254 elements sit directly at ids 2 to 255. From 255 on, the children from id 2 are groups
// holding up to 255 elements each, so 255 elements need one group and 256 need two.
TEST(SiteArchiveCaps, CodecCollectionForms) {
  struct Case {
    std::uint32_t n;
    std::vector<std::uint8_t> ids;  // children of the collection item
  } cases[] = {{0, {1}}, {254, {}}, {255, {1, 2}}, {256, {1, 2, 3}}};
  for (const auto& c : cases) {
    VideoCodecInfo video;
    // Alternating the flag makes neighbouring elements differ in more than their codec, so a read
    // that lost or shifted the flags would change the stream bytes compared at the end.
    for (std::uint32_t i = 0; i < c.n; ++i) video.codecs.insert(VideoCodecInfo::Codec(i, i % 2 == 0));
    VideoCodecInfo back;
    // The old contents must go before the stored elements are added. For a count of 0, a codec 99
    // left behind would make the size 1.
    back.codecs = {VideoCodecInfo::Codec(99, true)};
    throughArchive([&](Z8Archive& a) { video.writeArchive(a); },
                   [&](Z8Archive& a) {
                     // The check looks at the raw children first. Every pathInto here needs its
                     // pathOut, because readArchive expects to start at the level where
                     // writeArchive began.
                     a.pathInto(1);
                     const auto ids = childIds(a);
                     // For 254 elements the full id list would be too long for the table, so its
                     // row is left empty and the size and last id are checked: one id for child 1
                     // plus 254 elements makes 255 ids, ending at 255.
                     if (c.n == 254) {
                       EXPECT_EQ(ids.size(), 255u);
                       EXPECT_EQ(ids.back(), 255);
                     } else {
                       EXPECT_EQ(ids, c.ids) << c.n;
                     }
                     if (c.n == 256) {
                       // Child 3 is the second group. The first one took 255 of the 256 elements,
                       // so a single element is left, and ids inside a group start again at 1.
                       a.pathInto(3);
                       EXPECT_EQ(childIds(a), std::vector<std::uint8_t>{1});
                       a.pathOut();
                     }
                     a.pathOut();
                     back.readArchive(a);
                   });
    EXPECT_EQ(back.codecs.size(), c.n);
    EXPECT_EQ(streamForm(back), streamForm(video));
  }
  // Two elements with one codec: the first read wins.
  AudioCodecInfo audio;
  // This collection is built by hand with a count of 3 but only two elements, both codec 5. The
  // second is dropped as a duplicate, and the missing third is read as codec 0, which leaves the
  // set {0, 5}.
  throughArchive(
      [](Z8Archive& a) {
        // appendPath makes the collection item and pathInto then enters it, so the writes that
        // follow become its children and not items of the archive itself.
        a.appendPath(1);
        a.pathInto(1);
        a.writeUInt32(1, 3);
        a.writeObject(2, AudioCodecInfo::Codec(5));
        a.writeObject(3, AudioCodecInfo::Codec(5));
        a.pathOut();
      },
      [&](Z8Archive& a) { audio.readArchive(a); });
  // Element 4 is absent: a default element (codec 0).
  EXPECT_EQ(audio.codecs.size(), 2u);
  // The set is ordered by codec, so the default element comes first although it was read last.
  EXPECT_EQ(audio.codecs.begin()->codec, 0u);
  // No collection at all.
  EXPECT_THROW(throughArchive([](Z8Archive&) {}, [&](Z8Archive& a) { audio.readArchive(a); }), Z8Exception);
  // A count the form cannot address is refused before anything is made.
  EXPECT_THROW(throughArchive(
                   [](Z8Archive& a) {
                     a.appendPath(1);
                     a.pathInto(1);
                     // A one-byte id limits both the number of groups and the elements in a group,
                     // so a count near the 32-bit limit cannot have been written by this form. The
                     // read has to reject it by its value, before looking for elements.
                     a.writeUInt32(1, 0xFFFFFFF0u);
                     a.pathOut();
                   },
                   [&](Z8Archive& a) { audio.readArchive(a); }),
               Z8RangeException);
}

TEST(SiteArchiveCaps, StreamsThatEndEarly) {
  RemotePtzCaps ptz;
  ptz.list2 = {1, 2, 3};
  Bytes b = streamForm(ptz);
  // The three elements take six bytes. Cutting three leaves element 1 whole and one byte of
  // element 2, and the read must drop that half instead of storing a damaged value.
  b.resize(b.size() - 3);  // ends inside the second element
  Z8MemoryStream in(b.data(), static_cast<std::uint32_t>(b.size()), 0);
  RemotePtzCaps back;
  EXPECT_NO_THROW(back.readStream(in));
  EXPECT_TRUE(back.flag1 == false);
  EXPECT_EQ(back.list2, std::vector<std::uint16_t>{1});

  EventCaps events;
  events.set1 = {5};
  Bytes e = streamForm(events);
  // value2 is the last byte of this record, so removing one byte loses it and nothing else.
  e.pop_back();
  Z8MemoryStream ein(e.data(), static_cast<std::uint32_t>(e.size()), 0);
  EventCaps eback;
  // A field that the stream ends before keeps what the object already held, so the 42 must still
  // be there after the read, next to the set that was read in full.
  eback.value2 = 42;
  EXPECT_NO_THROW(eback.readStream(ein));
  EXPECT_EQ(eback.value2, 42);
  EXPECT_EQ(eback.set1, std::set<std::uint32_t>{5});

  // A count far beyond the bytes present is refused, not allocated.
  Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F, 1};
  // The first four bytes are the element count, low byte first: 0x7FFFFFFF, with a single byte
  // behind it. Unlike the short streams above, which are accepted with what they hold, this one
  // raises an exception.
  Z8MemoryStream hin(huge.data(), static_cast<std::uint32_t>(huge.size()), 0);
  EXPECT_THROW(eback.readStream(hin), Z8RangeException);
}

// ---- products ---------------------------------------------------------------

TEST(SiteArchiveProduct, BaseFormsTextAndOemGroups) {
  // The constructor takes type, vendor, first model code, OEM and name. The chain grows by
  // appending, so 42000 becomes the last and most specific code. In the text form the build
  // follows in parentheses after the sw string.
  Z8ProductInfo p(7, 1, 40000, 1000, Z8String(u"Setup"));
  p.modelCodes.push_back(42000);
  p.hw = Z8String(u"hw1");
  p.sw = Z8String(u"1.00");
  p.build = Z8String(u"2010");
  EXPECT_EQ(toUtf8(p.toString()),
            "type=7, vendor=1, model=[40000, 42000], oem=1000, name=\"Setup\", hw=\"hw1\", sw=\"1.00 (2010)\"");
  // 4000000000 is above the signed 32-bit range, so a signed conversion would print it as
  // negative. The first 38 characters end just after the model list, which keeps the rest of the
  // text out of this check.
  EXPECT_EQ(toUtf8(Z8ProductInfo(2, 3, 4000000000u, 5, Z8String()).toString()).substr(0, 38),
            "type=2, vendor=3, model=[4000000000], ");

  // The version of the object is not what gets stored: the archive holds 1 in item 0x80 whatever
  // is set here, and the reader takes over that 1.
  p.version = 9;
  Z8ProductInfo back(0, 0, 0, 0, Z8String());
  throughArchive([&](Z8Archive& a) {
                   p.writeArchive(a);
                   std::uint8_t v = 0;
                   a.readUInt8(0x80, v);
                   EXPECT_EQ(v, 1);
                 },
                 [&](Z8Archive& a) { back.readArchive(a); });
  EXPECT_EQ(back.version, 1);
  EXPECT_EQ(toUtf8(back.toString()), toUtf8(p.toString()));

  Z8ProductInfo viaStream(0, 0, 0, 0, Z8String());
  // The stream holds four 32-bit values plus four bytes for each model code, 24 bytes for this
  // chain of two. The strings add 7, 5, 6 and 6 bytes, so the size checked below is 48.
  streamCopy(p, viaStream);
  EXPECT_EQ(toUtf8(viaStream.toString()), toUtf8(p.toString()));
  // 4 x (4 + N) bytes, then four strings of 2 + length bytes.
  EXPECT_EQ(streamForm(p).size(), 4u * (4 + 2) + (2 + 5) + (2 + 3) + (2 + 4) + (2 + 4));

  // Compatible does not mean equal: 1000 and 2000 match although they differ, while 140 and 150 do
  // not. The free function and the product method must give the same answer for every pair.
  struct Case {
    std::uint32_t a, b;
    bool compatible;
  } cases[] = {{140, 140, true}, {140, 150, false}, {140, 1000, false}, {1000, 2000, true}, {0, 0, true}, {480, 241, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(isOemGroupCompatible(c.a, c.b), c.compatible) << c.a << " " << c.b;
    EXPECT_EQ(Z8ProductInfo(2, 1, 1, c.a, Z8String()).isOemCompatible(Z8ProductInfo(2, 1, 1, c.b, Z8String())),
              c.compatible);
  }
}

TEST(SiteArchiveProduct, ReadProductInfoChoosesTheClass) {
  // A type no factory serves: a copy of the base data.
  Z8ProductInfo other(7, 1, 123, 5, Z8String(u"x"));
  // storeAndRead goes through the factories, so the class of the result is chosen from the stored
  // type and codes. For type 7 the result is a plain product with the stored data, not null.
  auto copy = storeAndRead(other);
  ASSERT_TRUE(copy);
  EXPECT_EQ(toUtf8(copy->toString()), toUtf8(other.toString()));
  // A type-2 chain without a known code, an absent item.
  EXPECT_FALSE(storeAndRead(Z8ProductInfo(2, 1, 99999, 0, Z8String())));
  // The archive is attached to a new stream and nothing is written to it, so the item asked for
  // does not exist. The factory answers with null and does not throw.
  Z8MemoryStream s;
  s.init(64, true, 0);
  Z8Archive w;
  w.attach(s, true);
  EXPECT_FALSE(readProductInfo(w, 2));

  // Known models come back as their class with their stored values.
  Z8ProductInfo_PEM_M02 pem(410, Z8String(u"PEM Series"));
  // The constructor of this model sets 32 cameras. Storing 30 shows that the factory builds the
  // class first and then lets the stored values replace the constructed ones.
  pem.deviceCaps.cameraCount = 30;
  pem.hw = Z8String(u"PEM R427K 1.0");
  auto read = storeAndRead(pem);
  // The raw pointer only looks at the object; read still owns it and must outlive the checks
  // below.
  auto* asPem = dynamic_cast<Z8ProductInfo_PEM_M02*>(read.get());
  ASSERT_TRUE(asPem);
  EXPECT_EQ(asPem->deviceCaps.cameraCount, 30);
  EXPECT_EQ(streamForm(*asPem), streamForm(pem));

  // The chain walk: the last known code wins, unknown codes fall back.
  struct Case {
    // Chains run from general to specific, and the lookup starts at the end. {200000, 200099}
    // skips the unknown 200099 and builds 200000, while {203000, 200001} stops at once at 200001.
    // An empty chain gives null, just as one with only unknown codes does.
    Z8ModelCodes chain;
    std::uint32_t builtCode;  // 0: null
  } cases[] = {{{200000, 200099}, 200000}, {{203000, 200001}, 200001}, {{99999}, 0}, {{}, 0},
               {{201000, 201001}, 201001}, {{204000}, 204000}};
  for (const auto& c : cases) {
    auto p = createVideoServerProduct(c.chain, 7, Z8String(u"n"));
    if (!c.builtCode) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p);
    // The code of the product that was built is the one that matched, not the last code asked for.
    EXPECT_EQ(p->modelCode(), c.builtCode);
    EXPECT_EQ(p->oem, 7u);
    EXPECT_EQ(p->name, Z8String(u"n"));
  }
  // A keyboard needs its model code: the root 80000 alone builds nothing, while the video server
  // root 204000 above does.
  EXPECT_FALSE(createKeyboardProduct({80000}, 0, Z8String()));
  EXPECT_TRUE(createKeyboardProduct({80000, 80001}, 0, Z8String()));
}

TEST(SiteArchiveProduct, StoredChainWithoutCodesKeepsTheObjectsChain) {
  // The 5 given here is the chain that must survive. An array item that exists but has no codes
  // still lets the read go on and set the type, but it does not empty the chain.
  Z8ProductInfo back(0, 0, 5, 0, Z8String());
  throughArchive(
      [&](Z8Archive& a) {
        a.writeUInt32(Z8ProductInfo::ItemType, 2);
        a.writeUInt32Array(Z8ProductInfo::ItemModelCodes, nullptr, 0);
      },
      [&](Z8Archive& a) { back.readArchive(a); });
  EXPECT_EQ(back.type, 2u);
  EXPECT_EQ(back.modelCodes, Z8ModelCodes{5});
  // Leaving the model code item out altogether is an error, unlike storing it empty.
  EXPECT_THROW(throughArchive([](Z8Archive& a) { a.writeUInt32(1, 2); }, [&](Z8Archive& a) { back.readArchive(a); }),
               Z8Exception);
}

TEST(SiteArchiveProduct, FamilyItemsOfVideoServersAndHybrids) {
  // These are the item ids of the stored format, so a changed list means that archives written
  // earlier no longer match. The base items come first, then the family items, and the version
  // item 0x80 closes the list.
  const std::vector<std::uint8_t> base = {1, 2, 3, 4, 5, 10, 11, 12};
  std::vector<std::uint8_t> video = {0x28, 0x29, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,
                                     0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B};
  Z8ProductInfo_VideoServer server(1, 1000, 0, Z8String());
  throughArchive([&](Z8Archive& a) { server.writeArchive(a); },
                 [&](Z8Archive& a) {
                   auto ids = childIds(a);
                   std::vector<std::uint8_t> expected = base;
                   expected.insert(expected.end(), video.begin(), video.end());
                   expected.push_back(0x80);
                   EXPECT_EQ(ids, expected);
                 });
  Z8ProductInfo_HybridDVR hybrid(201000, 0, Z8String());
  EXPECT_TRUE(hybrid.basicInfo.flag2);
  EXPECT_EQ(hybrid.vendor, 1u);
  throughArchive([&](Z8Archive& a) { hybrid.writeArchive(a); },
                 [&](Z8Archive& a) {
                   // The hybrid adds two items to the server's set, and the last 1 is the version
                   // item: 8 + 18 + 2 + 1 = 29.
                   EXPECT_EQ(childIds(a).size(), base.size() + video.size() + 2 + 1);
                   // Both outputs start at 9 so that a call which left them unset could not pass.
                   // An empty relay list still stores its path item, only without children.
                   std::uint8_t type = 9;
                   std::uint32_t data = 9;
                   ASSERT_TRUE(a.hasItem(0x51, &type, &data));
                   EXPECT_EQ(type, Z8Archive::PATH);
                   EXPECT_EQ(data, 0u);  // no children
                 });
  // The stream form of an empty relay list is one zero byte at the end.
  const Bytes bytes = streamForm(hybrid);
  // The relay count comes last in the stream, so a hybrid without relays ends in 0. The whole is
  // twelve bytes longer than the plain server: eleven further bytes and this count.
  EXPECT_EQ(bytes.back(), 0);
  EXPECT_EQ(bytes.size(), streamForm(server).size() + 11 + 1);
}

// Relays are stored either as a mask byte or as an array. In the mask only bits 0 and 1 count: 3
// gives relays {0, 1}, 2 gives {1} and 0xFC gives none. The array keeps its order, as {4, 2, 9}
// shows.
TEST(SiteArchiveProduct, HybridRelayForms) {
  struct Case {
    int form;  // 0: mask byte, 1: absent, 2: array
    std::uint8_t mask;
    std::vector<std::uint8_t> relays;
  } cases[] = {{0, 3, {0, 1}}, {0, 2, {1}}, {0, 0xFC, {}}, {1, 0, {}}, {2, 0, {4, 2, 9}}};
  for (const auto& c : cases) {
    Z8ProductInfo_SORVEN_M01 stored(1000, Z8String());
    Z8ProductInfo_SORVEN_M01 back(1000, Z8String());
    // The old relays must never survive a read, whichever form is found, so the target starts with
    // two that no row expects.
    back.hybridRelayCaps.relays = {7, 7};
    throughArchive(
        [&](Z8Archive& a) {
          // The stored product has no relays, so this leaves an empty path item at 0x51. The
          // branches below enter that item and add child 1 by hand in one of the two forms; form 1
          // leaves it empty.
          stored.writeArchive(a);
          if (c.form == 0) {
            a.pathInto(0x51);
            a.writeUInt8(1, c.mask);
            a.pathOut();
          } else if (c.form == 2) {
            a.pathInto(0x51);
            a.writeUInt8Array(1, c.relays.data(), static_cast<std::uint32_t>(c.relays.size()));
            a.pathOut();
          }
        },
        [&](Z8Archive& a) { back.readArchive(a); });
    EXPECT_EQ(back.hybridRelayCaps.relays, c.relays) << c.form << " " << int(c.mask);
  }
  // An archive without item 0x51 at all empties the list.
  Z8ProductInfo_SORVEN_M01 back(1000, Z8String());
  back.hybridRelayCaps.relays = {1};
  // Only the family part is read here, because the archive has no base items and a full read would
  // throw for the missing model codes.
  throughArchive([](Z8Archive& a) { a.writeObject(0x28, RemoteAccessableCaps()); },
                 [&](Z8Archive& a) { back.readFamilyArchive(a); });
  EXPECT_TRUE(back.hybridRelayCaps.relays.empty());
}

// ---- recorder families ------------------------------------------------------

std::vector<std::uint32_t> videoCodes(const Z8ProductInfo_VideoServer& p) {
  // The codes come out in ascending order because the collection is sorted, so the expected lists
  // have to be written in that order too.
  std::vector<std::uint32_t> v;
  for (const auto& c : p.videoCodecs.codecs) v.push_back(c.codec);
  return v;
}

std::vector<std::uint32_t> audioCodes(const Z8ProductInfo_VideoServer& p) {
  std::vector<std::uint32_t> v;
  for (const auto& c : p.audioCodecs.codecs) v.push_back(c.codec);
  return v;
}

TEST(SiteArchiveRecorders, OemDependentFamilyValues) {
  Z8ProductInfo_PEM_M01 pem0(0, Z8String());
  EXPECT_EQ(videoCodes(pem0), (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(audioCodes(pem0), (std::vector<std::uint32_t>{1, 7}));
  EXPECT_TRUE(pem0.remoteAccessableCaps.flag8);
  // OEM 390 is the restricted variant of the same model: it loses video codec 4 and audio codec 7,
  // and its flag8, two access values and audio mode are all off.
  Z8ProductInfo_PEM_M01 pem390(390, Z8String());
  EXPECT_EQ(videoCodes(pem390), std::vector<std::uint32_t>{3});
  EXPECT_EQ(audioCodes(pem390), std::vector<std::uint32_t>{1});
  EXPECT_FALSE(pem390.remoteAccessableCaps.flag8);
  EXPECT_EQ(pem390.remoteAccessCaps.value5, 0);
  EXPECT_EQ(pem390.remoteAccessCaps.value6, 0);
  EXPECT_EQ(pem390.remoteAudioCaps.audioMode, 0u);

  Z8ProductInfo_SORVEN_M02 s460(460, Z8String());
  EXPECT_FALSE(s460.remoteAccessableCaps.flag3);
  EXPECT_FALSE(s460.remoteAccessableCaps.flag4);
  EXPECT_FALSE(s460.remoteAccessableCaps.flag10);
  // OEM 200 leaves this model with one video codec, whose flag3 is off, and takes event 300010
  // out, an event that the same model has under OEM 1000.
  Z8ProductInfo_SORVEN_M03 s200(200, Z8String());
  EXPECT_EQ(s200.remoteAccessableCaps.value15, 1);
  EXPECT_FALSE(s200.eventCaps.set1.count(300010));
  EXPECT_EQ(videoCodes(s200), std::vector<std::uint32_t>{4});
  EXPECT_FALSE(s200.videoCodecs.codecs.begin()->flag3);

  // OEM 110 turns the network side of the hybrid off: both the flag and the camera count drop,
  // where OEM 1000 has 16 network cameras.
  Z8ProductInfo_SORVEN_M01 h110(110, Z8String());
  EXPECT_FALSE(h110.hybridDeviceCaps.flag11);
  EXPECT_EQ(h110.hybridDeviceCaps.networkCameraCount, 0);
  Z8ProductInfo_SORVEN_M01 h1000(1000, Z8String());
  EXPECT_TRUE(h1000.hybridDeviceCaps.flag11);
  EXPECT_EQ(h1000.hybridDeviceCaps.networkCameraCount, 16);
  EXPECT_EQ(h1000.remoteSearchCaps.set7, (std::set<std::uint32_t>{1, 100, 102, 120, 201, 202, 300}));
}

TEST(SiteArchiveRecorders, ModelsByDefaultConstructor) {
  struct Case {
    std::function<std::unique_ptr<Z8ProductInfo_VideoServer>()> make;
    Z8ModelCodes chain;
    // The order is cameras, audio in, audio out, alarm in, alarm out, text in, as listed in the
    // check below.
    std::vector<int> counts;
    // Events and search ids must agree on this id: 120 for the SORVEN and PEM models, 102 for ZK
    // and KDR.
    std::uint32_t addedEvent;
  };
  const Case cases[] = {
      {[] { return std::make_unique<Z8ProductInfo_SORVEN_M01>(1000, Z8String()); }, {201000, 201001}, {16, 16, 1, 16, 16, 16}, 120},
      {[] { return std::make_unique<Z8ProductInfo_SORVEN_M02>(1000, Z8String()); }, {202000, 202002}, {16, 16, 1, 16, 16, 16}, 120},
      {[] { return std::make_unique<Z8ProductInfo_SORVEN_M03>(1000, Z8String()); }, {202000, 202003}, {32, 32, 1, 32, 32, 16}, 120},
      {[] { return std::make_unique<Z8ProductInfo_PEM_M01>(1000, Z8String()); }, {200000, 200001}, {16, 1, 1, 16, 16, 16}, 120},
      {[] { return std::make_unique<Z8ProductInfo_PEM_M02>(1000, Z8String()); }, {200000, 200002}, {32, 32, 1, 32, 32, 16}, 120},
      {[] { return std::make_unique<Z8ProductInfo_ZK_M01>(1000, Z8String()); }, {203000, 203001}, {16, 16, 1, 16, 16, 16}, 102},
      {[] { return std::make_unique<Z8ProductInfo_KDR_M01>(1000, Z8String()); }, {204000, 204001}, {16, 1, 1, 16, 16, 4}, 102},
  };
  for (const auto& c : cases) {
    auto p = c.make();
    EXPECT_EQ(p->modelCodes, c.chain);
    EXPECT_EQ(p->type, 2u);
    EXPECT_EQ(p->vendor, 1u);
    const auto& d = p->deviceCaps;
    EXPECT_EQ((std::vector<int>{d.cameraCount, d.audioInCount, d.audioOutCount, d.alarmInCount, d.alarmOutCount,
                                d.textInCount}),
              c.counts);
    EXPECT_TRUE(p->eventCaps.set1.count(c.addedEvent));
    EXPECT_TRUE(p->remoteSearchCaps.set7.count(c.addedEvent));
    EXPECT_TRUE(p->eventCaps.set1.count(200003));
    EXPECT_TRUE(p->eventCaps.set1.count(300010));
    EXPECT_TRUE(p->remoteAccessableCaps.flag8);
    EXPECT_EQ(p->remoteAudioCaps.audioMode, 4u);
    EXPECT_EQ(p->recordDbCaps.value1, 1);
    EXPECT_EQ(p->remoteWatchCaps.value7, 2);
    // A clone is the whole model.
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    // typeid looks at the object behind the base pointer, so a clone that was cut down to the base
    // class would fail here even before its bytes are compared.
    EXPECT_EQ(typeid(*copy), typeid(*p));
    EXPECT_EQ(streamForm(*copy), streamForm(*p));
  }
  // A family root carries its root code and the base defaults only; its
  // clone is a plain product.
  Z8ProductInfo_PEM root(410, Z8String());
  EXPECT_EQ(root.modelCodes, Z8ModelCodes{200000});
  EXPECT_TRUE(root.eventCaps.set1.empty());
  // The root still has the base value 2 here, while each of the models above changes it to 1.
  EXPECT_EQ(root.recordDbCaps.value1, 2);
  std::unique_ptr<Z8ProductInfo> rootCopy(root.clone());
  EXPECT_EQ(typeid(*rootCopy), typeid(Z8ProductInfo));
}

TEST(SiteArchiveRecorders, SearchFlagIsSetAfterEveryRead) {
  Z8ProductInfo_KDR_M01 stored(0, Z8String());
  // The stored flag is off and must still read as on, because these families set it after reading.
  // The stored value is thus ignored, through the archive and the stream alike.
  stored.remoteSearchCaps.flag4 = false;
  Z8ProductInfo_KDR_M01 back(0, Z8String());
  archiveCopy(stored, back);
  EXPECT_TRUE(back.remoteSearchCaps.flag4);
  Z8ProductInfo_SORVEN_M01 storedHybrid(0, Z8String());
  storedHybrid.remoteSearchCaps.flag4 = false;
  // The target is the family root while the data comes from a model. Reading fills the object but
  // cannot change its class, so the root ends up with the model's full chain.
  Z8ProductInfo_SORVEN_Hybrid hybrid(0, Z8String());
  streamCopy(storedHybrid, hybrid);
  EXPECT_TRUE(hybrid.remoteSearchCaps.flag4);
  EXPECT_EQ(hybrid.modelCodes, (Z8ModelCodes{201000, 201001}));
}

}  // namespace

}  // namespace products_test
