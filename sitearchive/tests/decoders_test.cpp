// Video decoders and keyboard controllers: construction values, family
// items, the post-read administration correction in both forms, the
// keyboard catalogue and the clones.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "archive_helpers.h"
#include "family_items.h"
#include "decoders.h"
#include "factories.h"
#include "z8archive.h"

namespace decoders_test {

using namespace Orno;
using namespace sitearchive_test;

namespace {

using Admin = Z8ProductInfoCaps::RemoteAdminCaps;

// The pointer cast tries the decoder first and the reference cast covers the keyboard, so a
// product of neither class throws std::bad_cast and fails the test instead of yielding null. The
// result refers into the product itself, which lets AdminCorrectionAfterRead change the stored
// fields through it.
Admin& adminOf(Z8ProductInfo& p) {
  if (auto* d = dynamic_cast<Z8ProductInfo_VideoDecoder*>(&p)) return d->remoteAdminCaps;
  return dynamic_cast<Z8ProductInfo_Keyboard&>(p).remoteAdminCaps;
}

std::uint32_t functionValue(const Z8ProductInfo& p) {
  if (auto* d = dynamic_cast<const Z8ProductInfo_VideoDecoder*>(&p)) return d->functionCaps.value1;
  return dynamic_cast<const Z8ProductInfo_Keyboard&>(p).functionCaps.value1;
}

// Type 3 goes to the decoder factory and every other value to the keyboard factory, with OEM 5 and
// the name "dev" fixed. The pointer can be null, as the keyboard root 80000 shows below, so check
// it before use.
std::unique_ptr<Z8ProductInfo> make(std::uint32_t type, const Z8ModelCodes& chain) {
  return type == 3 ? createVideoDecoderProduct(chain, 5, Z8String(u"dev"))
                   : createKeyboardProduct(chain, 5, Z8String(u"dev"));
}

TEST(SiteArchiveDecoders, ConstructionValues) {
  struct Row {
    std::uint32_t type;
    std::uint32_t code;
    Z8ModelCodes chain;
    std::uint32_t functionValue;
    std::uint8_t adminValue2;
    std::size_t videoCodecs;
    bool accessFlag1;
  } rows[] = {
      {3, 70000, {70000}, 0, 0, 0, false},
      {3, 70001, {70000, 70001}, 1, 2, 3, true},
      {3, 70002, {70000, 70002}, 1024, 2, 3, true},
      {4, 80001, {80000, 80001}, 999, 2, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    // Just the last code is passed in, so the chain expected in the row shows that construction
    // adds the root: {70001} must come back as {70000, 70001}.
    auto p = make(r.type, {r.code});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, r.type);
    EXPECT_EQ(p->vendor, 1u);
    EXPECT_EQ(p->modelCodes, r.chain);
    EXPECT_EQ(functionValue(*p), r.functionValue);
    EXPECT_EQ(adminOf(*p).value2, r.adminValue2);
    // flag4 goes together with level 2: the root decoder has level 0 and no flag4, the three
    // models have both.
    EXPECT_EQ(adminOf(*p).flag4, r.adminValue2 == 2);
    const auto& access = dynamic_cast<const Z8ProductInfo_RemoteAccessable&>(*p).remoteAccessableCaps;
    EXPECT_EQ(access.flag1, r.accessFlag1);
    if (auto* d = dynamic_cast<Z8ProductInfo_VideoDecoder*>(p.get())) {
      EXPECT_EQ(d->videoCodecs.codecs.size(), r.videoCodecs);
      // A decoder that lists video codecs has exactly one audio codec; the root 70000 has neither.
      EXPECT_EQ(d->audioCodecs.codecs.size(), r.videoCodecs ? 1u : 0u);
      EXPECT_EQ(access.flag2, r.code != 70000);
    } else {
      EXPECT_TRUE(access.flag2);
      EXPECT_TRUE(access.flag5);
      EXPECT_FALSE(access.flag11);
    }
  }
  // The decoder's codecs: 1 without flag3, 3 and 4 with it.
  Z8ProductInfo_TUXVEN_M01 m01(0, Z8String());
  std::vector<std::pair<std::uint32_t, bool>> codecs;
  for (const auto& c : m01.videoCodecs.codecs) codecs.emplace_back(c.codec, c.flag3);
  EXPECT_EQ(codecs, (std::vector<std::pair<std::uint32_t, bool>>{{1, false}, {3, true}, {4, true}}));
}

TEST(SiteArchiveDecoders, FamilyItemsAndClones) {
  EXPECT_EQ(familyItems(Z8ProductInfo_TUXVEN_M02(0, Z8String())),
            (std::vector<std::uint8_t>{0x28, 0x29, 0x3C, 0x3D, 0x3E, 0x3F}));
  EXPECT_EQ(familyItems(Z8ProductInfo_NESPOL_M01(0, Z8String())), (std::vector<std::uint8_t>{0x28, 0x29, 0x3C, 0x3D}));
  // The function record: item 1, or four bytes.
  Z8ProductInfo_Keyboard::FunctionCaps f;
  f.value1 = 0x01020304;
  // The value is streamed low byte first, so 0x01020304 becomes 4, 3, 2, 1.
  EXPECT_EQ(streamForm(f), (Bytes{4, 3, 2, 1}));
  Z8ProductInfo_Keyboard::FunctionCaps back;
  archiveCopy(f, back);
  EXPECT_EQ(back.value1, f.value1);

  // The line class copies only the base part; a model copies itself whole.
  auto root = make(3, {70000});
  // clone() hands back a raw pointer that the caller owns, so it is wrapped at once.
  std::unique_ptr<Z8ProductInfo> rootCopy(root->clone());
  EXPECT_EQ(typeid(*rootCopy), typeid(Z8ProductInfo));
  for (std::uint32_t code : {70001u, 70002u, 80001u}) {
    // The type comes from the leading digit: 70001 / 10000 = 7 gives type 3, 80001 / 10000 = 8
    // gives type 4.
    auto p = make(code / 10000 == 7 ? 3 : 4, {code});
    std::unique_ptr<Z8ProductInfo> copy(p->clone());
    EXPECT_EQ(typeid(*copy), typeid(*p));
    // Equal types alone would not show a field lost in the copy; comparing the stream forms covers
    // what the product serialises.
    EXPECT_EQ(streamForm(*copy), streamForm(*p));
  }
}

// A model that stores no administration level reads back with level 2 and
// flag4; other stored values, and other codes, are kept. Both forms.
TEST(SiteArchiveDecoders, AdminCorrectionAfterRead) {
  struct Case {
    std::uint32_t type;
    Z8ModelCodes chain;
    std::uint8_t storedValue2;
    bool storedFlag4;
    std::uint8_t value2;
    bool flag4;
  } cases[] = {
      {3, {70000, 70001}, 0, false, 2, true}, {3, {70000, 70001}, 3, true, 3, true},
      {3, {70000, 70002}, 1, false, 1, true}, {3, {70000}, 0, false, 0, false},
      {3, {70000, 70001, 70009}, 0, false, 0, false},  // built as M01, stored code last
      {4, {80000, 80001}, 0, false, 2, true}, {4, {80000, 80001}, 4, true, 4, true},
  };
  using Copy = std::function<void(const Z8Object&, Z8Object&)>;
  const Copy forms[] = {archiveCopy, streamCopy};
  for (const Case& c : cases) {
    for (const Copy& copy : forms) {
      SCOPED_TRACE(testing::Message() << c.chain.back() << " stored " << int(c.storedValue2));
      auto stored = make(c.type, c.chain);
      ASSERT_TRUE(stored);
      // Replaces the chain the constructor filled in. For {70000, 70001, 70009} the object is
      // built as M01 while its stored chain ends in 70009, and the correction then leaves level 0
      // alone.
      stored->modelCodes = c.chain;
      adminOf(*stored).value2 = c.storedValue2;
      adminOf(*stored).flag4 = c.storedFlag4;
      // A new 70001 starts with level 2, so the rows that end with 3 or 0 also prove that the read
      // replaced the constructed value.
      auto target = make(c.type, c.chain);
      copy(*stored, *target);
      EXPECT_EQ(adminOf(*target).value2, c.value2);
      EXPECT_EQ(adminOf(*target).flag4, c.flag4);
    }
  }
}

TEST(SiteArchiveDecoders, KeyboardCatalogue) {
  // Unlike the decoder root 70000, the keyboard root makes no product, and an empty chain makes
  // none either.
  EXPECT_FALSE(createKeyboardProduct({80000}, 0, Z8String()));
  EXPECT_FALSE(createKeyboardProduct({}, 0, Z8String()));
  // The stored function value replaces 999; without the item 999 stays.
  Z8ProductInfo_NESPOL_M01 stored(12, Z8String(u"kbd"));
  // 5 differs from the constructed 999, so finding it after the read proves that it came from the
  // archive.
  stored.functionCaps.value1 = 5;
  auto back = storeAndRead(stored);
  auto* asModel = dynamic_cast<Z8ProductInfo_NESPOL_M01*>(back.get());
  ASSERT_TRUE(asModel);
  EXPECT_EQ(asModel->functionCaps.value1, 5u);
  EXPECT_EQ(asModel->oem, 12u);
  // A plain base object writes no keyboard item. With 80001 appended its chain still selects the
  // NESPOL_M01 class on reading, which leaves the constructed 999 in place.
  Z8ProductInfo bare(4, 1, 80000, 0, Z8String());
  bare.modelCodes.push_back(80001);
  auto fromBare = storeAndRead(bare);
  ASSERT_TRUE(dynamic_cast<Z8ProductInfo_NESPOL_M01*>(fromBare.get()));
  EXPECT_EQ(dynamic_cast<Z8ProductInfo_Keyboard&>(*fromBare).functionCaps.value1, 999u);
}

}  // namespace

}  // namespace decoders_test
