// Every model code of every catalogue makes its class, which writes an
// archive that reads back into an equal description of the same class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "archive_helpers.h"
#include "cameras.h"
#include "decoders.h"
#include "factories.h"
#include "seed_archives.h"

namespace catalogue_sweep_test {

using namespace Orno;
using namespace sitearchive_test;

namespace {

using Factory = std::function<std::unique_ptr<Z8ProductInfo>(const Z8ModelCodes&, std::uint32_t, const Z8String&)>;

// Stores `p`, reads it back through the factories and checks the class and
// the description. Families that correct a value on reading may change the
// first copy; what was read once must read back unchanged. With `exact` the
// first copy must equal `p` as well.
void checkRoundTrip(Z8ProductInfo& p, bool exact) {
  p.sw = Z8String(u"2.1.7");
  p.hw = Z8String(u"rev B");
  std::unique_ptr<Z8ProductInfo> back = storeAndRead(p);
  ASSERT_TRUE(back);
  EXPECT_EQ(typeid(*back), typeid(p));
  EXPECT_EQ(back->type, p.type);
  EXPECT_EQ(back->modelCodes, p.modelCodes);
  EXPECT_EQ(back->oem, p.oem);
  EXPECT_EQ(back->name, p.name);
  EXPECT_EQ(back->sw, p.sw);
  if (exact) {
    EXPECT_EQ(streamForm(*back), streamForm(p));
  }
  std::unique_ptr<Z8ProductInfo> again = storeAndRead(*back);
  ASSERT_TRUE(again);
  EXPECT_EQ(typeid(*again), typeid(p));
  EXPECT_EQ(streamForm(*again), streamForm(*back));
}

// The families of this test's own group, whose objects read back exactly
// as built.
bool readsBackAsBuilt(std::uint32_t code) {
  const std::pair<std::uint32_t, std::uint32_t> ranges[] = {
      {130000, 130006}, {180000, 180012}, {210000, 210004}, {220000, 220028}, {270000, 270002}, {1050000, 1050001}};
  for (const auto& r : ranges)
    if (code >= r.first && code <= r.second) return true;
  return false;
}

TEST(SiteArchiveCatalogueSweep, VideoServers) {
  const Z8CatalogueEntry* begin = videoServerCatalogueBegin();
  const Z8CatalogueEntry* end = videoServerCatalogueEnd();
  ASSERT_NE(begin, end);
  for (const Z8CatalogueEntry* e = begin; e != end; ++e) {
    SCOPED_TRACE(e->code);
    if (e + 1 != end) {
      EXPECT_LT(e->code, (e + 1)->code);
    }
    std::unique_ptr<Z8ProductInfo> p = e->make(410, Z8String(u"site device"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, Z8ProductInfo::TypeVideoServer);
    std::unique_ptr<Z8ProductInfo> viaFactory = createVideoServerProduct({e->code}, 410, Z8String(u"site device"));
    ASSERT_TRUE(viaFactory);
    EXPECT_EQ(typeid(*viaFactory), typeid(*p));
    checkRoundTrip(*p, readsBackAsBuilt(e->code));
  }
}

TEST(SiteArchiveCatalogueSweep, DecodersKeyboardsServicesAndClients) {
  struct Catalogue {
    std::uint32_t type;
    Factory factory;
    std::vector<std::uint32_t> codes;
  };
  const Catalogue catalogues[] = {
      {Z8ProductInfo::TypeVideoDecoder, createVideoDecoderProduct, {70000, 70001, 70002}},
      {Z8ProductInfo::TypeKeyboard, createKeyboardProduct, {80001}},
      {Z8ProductInfo::TypeService,
       createServiceProduct,
       {30000, 30001, 30011, 30012, 30021, 30022, 30023, 30031, 30032, 30041, 30051, 30061, 30071,
        30091, 31011, 31021, 31031, 31041, 31051, 31111, 31121, 31131, 31141, 31151, 31211, 31221,
        31231, 31241, 31251, 32011, 32021, 32031, 32041, 32111, 32121, 32131, 32141, 32211, 32221,
        32231, 32241, 32311, 32321, 32331, 32341, 32411, 32421, 32431, 32441}},
      {Z8ProductInfo::TypeClient, createClientProduct, {40000, 41000, 42000}},
  };
  for (const Catalogue& c : catalogues) {
    for (std::uint32_t code : c.codes) {
      SCOPED_TRACE(code);
      std::unique_ptr<Z8ProductInfo> p = c.factory({code}, 110, Z8String(u"site program"));
      ASSERT_TRUE(p);
      EXPECT_EQ(p->type, c.type);
      checkRoundTrip(*p, true);
    }
  }
}

TEST(SiteArchiveCatalogueSweep, Components) {
  for (std::uint32_t type = Z8ProductInfo::TypeCamera; type <= Z8ProductInfo::TypeTextIn; ++type) {
    SCOPED_TRACE(type);
    std::unique_ptr<Z8ProductInfo> p = createComponentProduct(type);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, type);
    checkRoundTrip(*p, true);
  }
}

// ---- fuzzer seeds ---------------------------------------------------------------------

// Site archives (identity and product) of the decoder, keyboard, service,
// client and component products and of the GUNSKA, HURVAL, KUPRAL, ZULVET
// and RTSP models, some stored in the shape their corrections mend. With
// SITEARCHIVE_WRITE_SEEDS set they are written to the fuzzer's corpus;
// either way they decode and name their class.
TEST(SiteArchiveCatalogueSweep, SeedArchivesDecode) {
  struct Seed {
    const char* file;
    std::function<std::unique_ptr<Z8ProductInfo>()> make;
  };
  const auto server = [](std::uint32_t code, std::function<void(Z8ProductInfo_IpCamera&)> edit = nullptr) {
    return [=]() {
      std::unique_ptr<Z8ProductInfo> p = createVideoServerProduct({code}, 200, Z8String(u"seed"));
      if (edit) edit(dynamic_cast<Z8ProductInfo_IpCamera&>(*p));
      return p;
    };
  };
  const Seed seeds[] = {
      {"family-gunska-m02", server(270002)},
      {"family-hurval-m07", server(180007)},
      {"family-kupral-m03-old-firmware", server(130003,
                                                [](Z8ProductInfo_IpCamera& p) {
                                                  p.sw = Z8String(u"1.1.0");
                                                  p.audioCodecs.codecs = {
                                                      Z8ProductInfoCaps::AudioCodecInfo::Codec(4)};
                                                  p.remoteAccessableCaps.flag3 = false;
                                                  p.remoteAdminCaps.value2 = 0;
                                                })},
      {"family-zulvet-m02-silent", server(210002, [](Z8ProductInfo_IpCamera& p) { p.remoteAudioCaps.audioMode = 0; })},
      {"family-rtsp-camera", server(1050001)},
      {"family-tuxven-m01",
       [] {
         auto p = createVideoDecoderProduct({70001}, 3, Z8String(u"decoder"));
         dynamic_cast<Z8ProductInfo_VideoDecoder&>(*p).remoteAdminCaps.value2 = 0;
         return p;
       }},
      {"family-nespol-m01", [] { return createKeyboardProduct({80001}, 3, Z8String(u"keyboard")); }},
      {"family-brovuk-recording", [] { return createServiceProduct({32221}, 110, Z8String(u"recording")); }},
      {"family-trolven-setup", [] { return createClientProduct({42000}, 0, Z8String(u"setup")); }},
      {"family-text-input", [] { return createComponentProduct(Z8ProductInfo::TypeTextIn); }},
  };
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.file);
    std::unique_ptr<Z8ProductInfo> product = seed.make();
    ASSERT_TRUE(product);
    checkSeedArchive(seed.file, *product);
  }
}

}  // namespace

}  // namespace catalogue_sweep_test
