#include "factories.h"

#include <algorithm>
#include <iterator>

#include "cameras.h"
#include "onvif.h"
#include "recorders.h"

namespace Orno {
namespace {

template <class T>
std::unique_ptr<Z8ProductInfo> make(std::uint32_t oem, const Z8String& name) {
  return std::make_unique<T>(oem, name);
}

// Type 2: the families of this file's includes, sorted by code. The other
// families add their rows through the row groups of factories.h.
constexpr Z8CatalogueEntry kVideoServers[] = {
    {200000, make<Z8ProductInfo_PEM>},
    {200001, make<Z8ProductInfo_PEM_M01>},
    {200002, make<Z8ProductInfo_PEM_M02>},
    {201000, make<Z8ProductInfo_SORVEN_Hybrid>},
    {201001, make<Z8ProductInfo_SORVEN_M01>},
    {202000, make<Z8ProductInfo_SORVEN>},
    {202002, make<Z8ProductInfo_SORVEN_M02>},
    {202003, make<Z8ProductInfo_SORVEN_M03>},
    {203000, make<Z8ProductInfo_ZK>},
    {203001, make<Z8ProductInfo_ZK_M01>},
    {204000, make<Z8ProductInfo_KDR>},
    {204001, make<Z8ProductInfo_KDR_M01>},
    {1010000, make<Z8ProductInfo_HITRON>},
    {1010001, make<Z8ProductInfo_HITRONCAMERA1000>},
    {1010002, make<Z8ProductInfo_HITRONENCODER4000>},
    {1020000, make<Z8ProductInfo_Panasonic>},
    {1020001, make<Z8ProductInfo_PANASONIC_BB_CAMERA1000>},
    {1020002, make<Z8ProductInfo_PANASONIC_BB_HCM515>},
    {1021001, make<Z8ProductInfo_PANASONIC_WV_CAMERA1000>},
    {1021002, make<Z8ProductInfo_PANASONIC_WV_NP244>},
    {1021003, make<Z8ProductInfo_PANASONIC_WV_NP1004>},
    {1021004, make<Z8ProductInfo_PANASONIC_WV_NS202A>},
    {1021005, make<Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP>},
    {1021006, make<Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP_MPEG4>},
    {1021007, make<Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP_H264>},
    {1021008, make<Z8ProductInfo_PANASONIC_WV_SC385>},
    {1030001, make<Z8ProductInfo_ONVIF_NVT>},  // ignores the OEM code: always 1000
};

constexpr bool sortedByCode(const Z8CatalogueEntry* begin, const Z8CatalogueEntry* end) {
  for (const Z8CatalogueEntry* e = begin; e + 1 < end; ++e)
    if (!(e->code < (e + 1)->code)) return false;
  return true;
}
static_assert(sortedByCode(std::begin(kVideoServers), std::end(kVideoServers)));

// The whole type-2 catalogue: this file's rows and every group's, sorted by
// code once, on first use.
const std::vector<Z8CatalogueEntry>& videoServers() {
  static const std::vector<Z8CatalogueEntry> rows = [] {
    std::vector<Z8CatalogueEntry> all(std::begin(kVideoServers), std::end(kVideoServers));
    for (Z8CatalogueRows group : {videoServerRowsGroup1(), videoServerRowsGroup2(), videoServerRowsGroup3()})
      all.insert(all.end(), group.begin, group.end);
    std::sort(all.begin(), all.end(),
              [](const Z8CatalogueEntry& a, const Z8CatalogueEntry& b) { return a.code < b.code; });
    return all;
  }();
  return rows;
}

}  // namespace

std::unique_ptr<Z8ProductInfo> createFromCatalogue(const Z8CatalogueEntry* begin, const Z8CatalogueEntry* end,
                                                   const Z8ModelCodes& chain, std::uint32_t oem,
                                                   const Z8String& name) {
  for (auto code = chain.rbegin(); code != chain.rend(); ++code) {
    const Z8CatalogueEntry* hit =
        std::lower_bound(begin, end, *code, [](const Z8CatalogueEntry& e, std::uint32_t c) { return e.code < c; });
    if (hit != end && hit->code == *code) return hit->make(oem, name);
  }
  return nullptr;
}

const Z8CatalogueEntry* videoServerCatalogueBegin() { return videoServers().data(); }
const Z8CatalogueEntry* videoServerCatalogueEnd() { return videoServers().data() + videoServers().size(); }

std::unique_ptr<Z8ProductInfo> createVideoServerProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                        const Z8String& name) {
  return createFromCatalogue(videoServerCatalogueBegin(), videoServerCatalogueEnd(), chain, oem, name);
}

// The decoder, keyboard, service, client and component classes are not part
// of this library yet: their catalogues are empty.
std::unique_ptr<Z8ProductInfo> createVideoDecoderProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                         const Z8String& name) {
  return createFromCatalogue(nullptr, nullptr, chain, oem, name);
}

std::unique_ptr<Z8ProductInfo> createKeyboardProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                     const Z8String& name) {
  return createFromCatalogue(nullptr, nullptr, chain, oem, name);
}

std::unique_ptr<Z8ProductInfo> createServiceProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                    const Z8String& name) {
  return createFromCatalogue(nullptr, nullptr, chain, oem, name);
}

std::unique_ptr<Z8ProductInfo> createClientProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                   const Z8String& name) {
  return createFromCatalogue(nullptr, nullptr, chain, oem, name);
}

std::unique_ptr<Z8ProductInfo> createComponentProduct(std::uint32_t) { return nullptr; }

}  // namespace Orno
