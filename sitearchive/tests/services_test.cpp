// Server services, client programs and component products: chains, the
// values of each service kind, their family items and read-back.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "archive_helpers.h"
#include "family_items.h"
#include "factories.h"
#include "services.h"
#include "z8archive.h"

namespace services_test {

using namespace Orno;
using namespace sitearchive_test;

namespace {

// Builds service, client and component products through their factories and compares model chain,
// class, capability values and stream bytes with tables of expected results. Most tests loop over
// such a table, with SCOPED_TRACE naming the row that failed. Two products count as the same when
// both typeid and streamForm agree, since equal bytes alone would not show a wrong class.
// Read-back takes two routes, storeAndRead for the archive and streamCopy for the stream form.
// Kind records which capability-carrying service base a product derives from, and kindOf finds it
// by dynamic_cast.
enum class Kind { Plain, Admin, Recording };

// Admin is asked first, so a class deriving from both bases would count as Admin. Plain is the
// fallback and also covers products that are no service at all.
Kind kindOf(const Z8ProductInfo& p) {
  if (dynamic_cast<const Z8AdminService*>(&p)) return Kind::Admin;
  if (dynamic_cast<const Z8RecordingService*>(&p)) return Kind::Recording;
  return Kind::Plain;
}

// A chain runs from the root 30000 down to the product's own code, so asking for 31111 must give
// 30000, 30011, 31011, 31111. The kind is expected to follow the second code: what stands under
// 30011 is Admin, what stands under 30021 is Recording.
TEST(SiteArchiveServices, ChainsAndKinds) {
  struct Row {
    std::uint32_t code;
    Z8ModelCodes chain;
    Kind kind;
  } rows[] = {
      {30000, {30000}, Kind::Plain},
      {30001, {30000, 30001}, Kind::Admin},
      {30011, {30000, 30011}, Kind::Admin},
      {30012, {30000, 30012}, Kind::Admin},
      {30021, {30000, 30021}, Kind::Recording},
      {30023, {30000, 30023}, Kind::Recording},
      {30031, {30000, 30031}, Kind::Plain},
      {30041, {30000, 30041}, Kind::Plain},
      {30051, {30000, 30051}, Kind::Recording},
      {30061, {30000, 30061}, Kind::Plain},
      {30071, {30000, 30071}, Kind::Plain},
      {30091, {30000, 30041}, Kind::Plain},  // the streaming service's class
      {31011, {30000, 30011, 31011}, Kind::Admin},
      {31051, {30000, 30001, 31051}, Kind::Admin},
      {31111, {30000, 30011, 31011, 31111}, Kind::Admin},
      {31151, {30000, 30001, 31051, 31151}, Kind::Admin},
      {31221, {30000, 30021, 31021, 31221}, Kind::Recording},
      {31241, {30000, 30041, 31041, 31241}, Kind::Plain},
      {32021, {30000, 30021, 32021}, Kind::Recording},
      {32331, {30000, 30031, 32031, 32331}, Kind::Plain},
      {32421, {30000, 30021, 32021, 32421}, Kind::Recording},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    // The factory gets a single code, so the ancestors found in modelCodes cannot have been copied
    // from the argument.
    auto p = createServiceProduct({r.code}, 7, Z8String(u"svc"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, 10000u);
    EXPECT_EQ(p->vendor, 1u);
    EXPECT_EQ(p->modelCodes, r.chain);
    EXPECT_EQ(kindOf(*p), r.kind);
    EXPECT_EQ(p->name, Z8String(u"svc"));
    // clone returns an owning raw pointer, which the unique_ptr takes over. typeid on the
    // dereferenced pointers gives the dynamic class, so a subclass that merely inherited its
    // parent's clone fails here.
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    EXPECT_EQ(typeid(*copy), typeid(*p));
    EXPECT_EQ(streamForm(*copy), streamForm(*p));
    // Every service but the root shares the remote-access values.
    const auto& s = dynamic_cast<const Z8ProductInfo_RemoteAccessable&>(*p);
    const bool root = r.code == 30000;
    EXPECT_EQ(s.remoteAccessableCaps.flag1, !root);
    EXPECT_EQ(s.remoteAccessableCaps.flag5, !root);
    EXPECT_EQ(s.remoteAccessableCaps.flag11, !root);
    EXPECT_FALSE(s.remoteAccessableCaps.flag2);
    EXPECT_EQ(s.characterSetCaps.characterSet, root ? 0 : 1);
  }
  // The code may also come at the end of a longer list. The class is compared because the chain
  // cannot show the difference: the table expects 30000, 30041 for both 30041 and 30091.
  EXPECT_EQ(typeid(*createServiceProduct({30000, 30091}, 0, Z8String())),
            typeid(Z8ProductInfo_TROLVEN_StreamingService));
  // An unknown code and an empty list both give null, not a plain service, so callers have to test
  // the result.
  EXPECT_FALSE(createServiceProduct({30099}, 0, Z8String()));
  EXPECT_FALSE(createServiceProduct({}, 0, Z8String()));
}

// The recording records: TROLVEN classes, line classes (record defaults)
// and line models, by OEM code.
TEST(SiteArchiveServices, RecordingValues) {
  // ids is the expected size of the id set, and 0 marks the classes that keep the record defaults.
  // OEM 110 can add one id: 30021 has 8 ids with OEM 0 and 9 with OEM 110, while 31121 stays at 7
  // even with 110.
  struct Row {
    std::uint32_t code;
    std::uint32_t oem;
    bool hasOem110Id;
    std::uint8_t value8;
    bool clipFlag7;
    std::size_t ids;  // search and event ids
  } rows[] = {
      {30021, 0, false, 1, true, 8},     {30021, 110, true, 1, true, 9},  {30051, 0, false, 0, true, 8},
      {30051, 110, true, 0, true, 9},    {31121, 110, false, 1, false, 7}, {31221, 0, false, 1, false, 7},
      {32121, 110, true, 1, false, 8},   {32421, 3, false, 1, false, 7},
      // The line classes keep the record defaults.
      {31021, 110, false, 0, true, 0},   {32021, 110, false, 0, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.code << " oem " << r.oem);
    auto p = createServiceProduct({r.code}, r.oem, Z8String());
    const auto* s = dynamic_cast<const Z8RecordingService*>(p.get());
    ASSERT_TRUE(s);
    // 1000000 is the id that accounts for the extra entry of the OEM 110 rows.
    EXPECT_EQ(s->remoteSearchCaps.set7.count(1000000) == 1, r.hasOem110Id);
    // Search and event records must hold identical id sets, so a change to one has to be made in
    // the other.
    EXPECT_EQ(s->eventCaps.set1, s->remoteSearchCaps.set7);
    EXPECT_EQ(s->remoteSearchCaps.set7.size(), r.ids);
    EXPECT_EQ(s->remoteSearchCaps.value8, r.value8);
    // The default of flag7 is true, as the 31021 row shows, so the line models have to clear it
    // explicitly.
    EXPECT_EQ(s->remoteClipCopyCaps.flag7, r.clipFlag7);
    // A nonzero id count doubles as the sign that the class filled in its records, which then
    // decides the other expected values.
    const bool set = r.ids != 0;
    EXPECT_EQ(s->remoteSearchCaps.value1, set ? 3u : 0u);
    EXPECT_EQ(s->remoteSearchCaps.flag6, set);
    EXPECT_EQ(s->remoteClipCopyCaps.value1, set ? 2u : 0u);
    EXPECT_EQ(s->remoteClipCopyCaps.flag9, set);
    EXPECT_FALSE(s->remoteClipCopyCaps.flag4);
    EXPECT_EQ(s->eventCaps.value2, set ? 2 : 0);
  }
  // The TROLVEN ids hold event 120, the line models' do not.
  auto trolven = createServiceProduct({30022}, 0, Z8String());
  // The reference form of dynamic_cast throws on a wrong class instead of yielding null, which
  // fails the test without a separate check.
  EXPECT_EQ(dynamic_cast<Z8RecordingService&>(*trolven).remoteSearchCaps.set7,
            (std::set<std::uint32_t>{1, 100, 104, 120, 201, 203, 205, 500000}));
}

TEST(SiteArchiveServices, AdminValues) {
  // The line models 31111, 31251 and 32411 carry 2, true and 1. The classes above them in the
  // chain, such as 31011 over 31111, stay at zero.
  struct Row {
    std::uint32_t code;
    std::uint8_t value2;
    bool flag6;
    std::uint8_t value7;
  } rows[] = {{30011, 0, false, 0}, {30001, 0, false, 0}, {31011, 0, false, 0}, {31051, 0, false, 0},
              {31111, 2, true, 1},  {31251, 2, true, 1},  {32411, 2, true, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    auto p = createServiceProduct({r.code}, 0, Z8String());
    const auto* s = dynamic_cast<const Z8AdminService*>(p.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->remoteAdminCaps.value2, r.value2);
    EXPECT_EQ(s->remoteAdminCaps.flag6, r.flag6);
    EXPECT_EQ(s->remoteAdminCaps.value7, r.value7);
    EXPECT_FALSE(s->remoteAdminCaps.flag1);
    // Compared with a freshly constructed record instead of a number, so the check follows the
    // default if that changes.
    EXPECT_EQ(s->remoteAdminCaps.value12, Z8ProductInfoCaps::RemoteAdminCaps().value12);
  }
}

TEST(SiteArchiveServices, FamilyItemsAndStreamForms) {
  // Constructed directly, not through the factory, so the class under test is fixed whatever code
  // it reports.
  Z8ProductInfo_TROLVEN_MonitoringService plain(0, Z8String());
  Z8ProductInfo_MESKOR_M01_AdminService admin(0, Z8String());
  Z8ProductInfo_BROVUK_M02_RecordingService recording(110, Z8String());
  // 0x28 and 0x29 are common to the three services. 0x50 occurs for both the admin and the
  // recording service, so an id alone does not tell the kind.
  EXPECT_EQ(familyItems(plain), (std::vector<std::uint8_t>{0x28, 0x29}));
  EXPECT_EQ(familyItems(admin), (std::vector<std::uint8_t>{0x28, 0x29, 0x50}));
  EXPECT_EQ(familyItems(recording), (std::vector<std::uint8_t>{0x28, 0x29, 0x50, 0x51, 0x52}));

  // Stream form: the remote-access product's, then the kind's records.
  const auto baseStream = [](const Z8ProductInfo_RemoteAccessable& p) {
    // The whole chain replaces the code 0 passed here. hw, sw and build are not carried over, so
    // this works for products that leave those texts as constructed.
    Z8ProductInfo_RemoteAccessable base(p.type, p.vendor, 0, p.oem, p.name);
    base.modelCodes = p.modelCodes;
    base.remoteAccessableCaps = p.remoteAccessableCaps;
    base.characterSetCaps = p.characterSetCaps;
    return streamForm(base);
  };
  Bytes expected = baseStream(recording);
  // The order of this list is the order of the records in the stream; swapping two entries changes
  // the expected bytes. The casts give the list one element type.
  for (const Z8Object* r : {static_cast<const Z8Object*>(&recording.remoteSearchCaps),
                            static_cast<const Z8Object*>(&recording.remoteClipCopyCaps),
                            static_cast<const Z8Object*>(&recording.eventCaps)}) {
    const Bytes b = streamForm(*r);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(streamForm(recording), expected);
  EXPECT_EQ(streamForm(plain), baseStream(plain));

  // Both forms read back into the same values.
  for (const Z8ProductInfo* p : {static_cast<const Z8ProductInfo*>(&plain), static_cast<const Z8ProductInfo*>(&admin),
                                 static_cast<const Z8ProductInfo*>(&recording)}) {
    std::unique_ptr<Z8ProductInfo> viaArchive = storeAndRead(*p);
    ASSERT_TRUE(viaArchive);
    EXPECT_EQ(typeid(*viaArchive), typeid(*p));
    EXPECT_EQ(streamForm(*viaArchive), streamForm(*p));
    // The target starts with OEM 0 and the last model code alone, while recording has OEM 110, so
    // the difference has to be made up by the copied stream.
    std::unique_ptr<Z8ProductInfo> viaStream = createServiceProduct({p->modelCode()}, 0, Z8String());
    streamCopy(*p, *viaStream);
    EXPECT_EQ(streamForm(*viaStream), streamForm(*p));
  }
}

// An archive without the family items leaves a service's constructor
// values in place.
TEST(SiteArchiveServices, AbsentItemsKeepTheConstructorsValues) {
  // built is never read into and serves as the reference for back.
  const Z8ProductInfo_TROLVEN_RecordingService built(0, Z8String());
  Z8ProductInfo_TROLVEN_RecordingService back(0, Z8String());
  throughArchive(
      [](Z8Archive& a) {
        a.writeUInt32(Z8ProductInfo::ItemType, 10000);
        // Type and chain are the sole items written, which makes the capability items absent, not
        // empty.
        const std::uint32_t codes[] = {30000, 30021};
        a.writeUInt32Array(Z8ProductInfo::ItemModelCodes, codes, 2);
      },
      [&](Z8Archive& a) { back.readArchive(a); });
  EXPECT_EQ(streamForm(back), streamForm(built));
}

TEST(SiteArchiveClients, ChainsAndReadBack) {
  struct Row {
    std::uint32_t code;
    Z8ModelCodes chain;
  } rows[] = {{40000, {40000}}, {41000, {40000, 41000}}, {42000, {40000, 42000}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    auto p = createClientProduct({r.code}, 31, Z8String(u"client"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, 20000u);
    EXPECT_EQ(p->vendor, 1u);
    EXPECT_EQ(p->modelCodes, r.chain);
    EXPECT_TRUE(familyItems(*p).empty());
    // The factory has no parameter for sw, so the text can reach the read-back product through the
    // archive alone.
    p->sw = Z8String(u"3.2");
    auto back = storeAndRead(*p);
    ASSERT_TRUE(back);
    EXPECT_EQ(typeid(*back), typeid(*p));
    EXPECT_EQ(streamForm(*back), streamForm(*p));
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    EXPECT_EQ(typeid(*copy), typeid(*p));
  }
  EXPECT_FALSE(createClientProduct({43000}, 0, Z8String()));
}

// A component read back keeps what the archive stored, not the factory's
// defaults.
TEST(SiteArchiveComponents, DefaultsAndStoredData) {
  for (std::uint32_t type = 100000; type <= 100005; ++type) {
    SCOPED_TRACE(type);
    auto p = createComponentProduct(type);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, type);
    EXPECT_EQ(p->vendor, 0u);
    // The default chain holds one entry of value 0; it is not empty.
    EXPECT_EQ(p->modelCodes, Z8ModelCodes{0});
    EXPECT_EQ(p->oem, 0u);
    EXPECT_EQ(p->name, Z8String());
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    EXPECT_EQ(typeid(*copy), typeid(*p));

    // A plain base object with values unlike the defaults and a two-code chain. The reader must
    // still pick the component's class from type, although 77 and 78 are not the factory's code.
    Z8ProductInfo stored(type, 9, 77, 410, Z8String(u"channel 3"));
    stored.modelCodes.push_back(78);
    auto back = storeAndRead(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(typeid(*back), typeid(*p));
    EXPECT_EQ(back->modelCodes, (Z8ModelCodes{77, 78}));
    EXPECT_EQ(back->oem, 410u);
    EXPECT_EQ(back->vendor, 9u);
    EXPECT_EQ(back->name, Z8String(u"channel 3"));
  }
  // 100006 lies just past the last type of the loop, and 2 far below the first.
  EXPECT_FALSE(createComponentProduct(100006));
  EXPECT_FALSE(createComponentProduct(2));
}

}  // namespace

}  // namespace services_test
