#include "factories.h"

#include <algorithm>
#include <iterator>

#include "cameras.h"
#include "decoders.h"
#include "onvif.h"
#include "recorders.h"
#include "services.h"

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

// ---- decoders, keyboards, services, clients and components -------------------

namespace {

constexpr Z8CatalogueEntry kVideoDecoders[] = {
    {70000, make<Z8ProductInfo_TUXVEN>},
    {70001, make<Z8ProductInfo_TUXVEN_M01>},
    {70002, make<Z8ProductInfo_TUXVEN_M02>},
};

// The keyboard line's root is not a product of its own.
constexpr Z8CatalogueEntry kKeyboards[] = {
    {80001, make<Z8ProductInfo_NESPOL_M01>},
};

constexpr Z8CatalogueEntry kServices[] = {
    {30000, make<Z8ProductInfo_TROLVEN_Service>},
    {30001, make<Z8ProductInfo_TROLVEN_FederationService>},
    {30011, make<Z8ProductInfo_TROLVEN_AdminService>},
    {30012, make<Z8ProductInfo_TROLVEN_AdminFailoverService>},
    {30021, make<Z8ProductInfo_TROLVEN_RecordingService>},
    {30022, make<Z8ProductInfo_TROLVEN_RecordingFailoverService>},
    {30023, make<Z8ProductInfo_TROLVEN_RecordingRedundantService>},
    {30031, make<Z8ProductInfo_TROLVEN_MonitoringService>},
    {30032, make<Z8ProductInfo_TROLVEN_MonitoringFailoverService>},
    {30041, make<Z8ProductInfo_TROLVEN_StreamingService>},
    {30051, make<Z8ProductInfo_TROLVEN_BackupService>},
    {30061, make<Z8ProductInfo_TROLVEN_VideoWallService>},
    {30071, make<Z8ProductInfo_TROLVEN_AnalyticsService>},
    {30091, make<Z8ProductInfo_TROLVEN_StreamingService>},
    {31011, make<Z8ProductInfo_MESKOR_AdminService>},
    {31021, make<Z8ProductInfo_MESKOR_RecordingService>},
    {31031, make<Z8ProductInfo_MESKOR_MonitoringService>},
    {31041, make<Z8ProductInfo_MESKOR_StreamingService>},
    {31051, make<Z8ProductInfo_MESKOR_FederationService>},
    {31111, make<Z8ProductInfo_MESKOR_M01_AdminService>},
    {31121, make<Z8ProductInfo_MESKOR_M01_RecordingService>},
    {31131, make<Z8ProductInfo_MESKOR_M01_MonitoringService>},
    {31141, make<Z8ProductInfo_MESKOR_M01_StreamingService>},
    {31151, make<Z8ProductInfo_MESKOR_M01_FederationService>},
    {31211, make<Z8ProductInfo_MESKOR_M02_AdminService>},
    {31221, make<Z8ProductInfo_MESKOR_M02_RecordingService>},
    {31231, make<Z8ProductInfo_MESKOR_M02_MonitoringService>},
    {31241, make<Z8ProductInfo_MESKOR_M02_StreamingService>},
    {31251, make<Z8ProductInfo_MESKOR_M02_FederationService>},
    {32011, make<Z8ProductInfo_BROVUK_AdminService>},
    {32021, make<Z8ProductInfo_BROVUK_RecordingService>},
    {32031, make<Z8ProductInfo_BROVUK_MonitoringService>},
    {32041, make<Z8ProductInfo_BROVUK_StreamingService>},
    {32111, make<Z8ProductInfo_BROVUK_M01_AdminService>},
    {32121, make<Z8ProductInfo_BROVUK_M01_RecordingService>},
    {32131, make<Z8ProductInfo_BROVUK_M01_MonitoringService>},
    {32141, make<Z8ProductInfo_BROVUK_M01_StreamingService>},
    {32211, make<Z8ProductInfo_BROVUK_M02_AdminService>},
    {32221, make<Z8ProductInfo_BROVUK_M02_RecordingService>},
    {32231, make<Z8ProductInfo_BROVUK_M02_MonitoringService>},
    {32241, make<Z8ProductInfo_BROVUK_M02_StreamingService>},
    {32311, make<Z8ProductInfo_BROVUK_M03_AdminService>},
    {32321, make<Z8ProductInfo_BROVUK_M03_RecordingService>},
    {32331, make<Z8ProductInfo_BROVUK_M03_MonitoringService>},
    {32341, make<Z8ProductInfo_BROVUK_M03_StreamingService>},
    {32411, make<Z8ProductInfo_BROVUK_M04_AdminService>},
    {32421, make<Z8ProductInfo_BROVUK_M04_RecordingService>},
    {32431, make<Z8ProductInfo_BROVUK_M04_MonitoringService>},
    {32441, make<Z8ProductInfo_BROVUK_M04_StreamingService>},
};

constexpr Z8CatalogueEntry kClients[] = {
    {40000, make<Z8ProductInfo_DUMREK>},
    {41000, make<Z8ProductInfo_TROLVEN_Client>},
    {42000, make<Z8ProductInfo_TROLVEN_Setup>},
};

static_assert(sortedByCode(std::begin(kVideoDecoders), std::end(kVideoDecoders)));
static_assert(sortedByCode(std::begin(kKeyboards), std::end(kKeyboards)));
static_assert(sortedByCode(std::begin(kServices), std::end(kServices)));
static_assert(sortedByCode(std::begin(kClients), std::end(kClients)));

}  // namespace

std::unique_ptr<Z8ProductInfo> createVideoDecoderProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                         const Z8String& name) {
  return createFromCatalogue(std::begin(kVideoDecoders), std::end(kVideoDecoders), chain, oem, name);
}

std::unique_ptr<Z8ProductInfo> createKeyboardProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                     const Z8String& name) {
  return createFromCatalogue(std::begin(kKeyboards), std::end(kKeyboards), chain, oem, name);
}

std::unique_ptr<Z8ProductInfo> createServiceProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                    const Z8String& name) {
  return createFromCatalogue(std::begin(kServices), std::end(kServices), chain, oem, name);
}

std::unique_ptr<Z8ProductInfo> createClientProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                   const Z8String& name) {
  return createFromCatalogue(std::begin(kClients), std::end(kClients), chain, oem, name);
}

std::unique_ptr<Z8ProductInfo> createComponentProduct(std::uint32_t type) {
  switch (type) {
    case Z8ProductInfo::TypeCamera: return std::make_unique<Z8ProductInfo_Camera>();
    case Z8ProductInfo::TypeAudioIn: return std::make_unique<Z8ProductInfo_AudioIn>();
    case Z8ProductInfo::TypeAudioOut: return std::make_unique<Z8ProductInfo_AudioOut>();
    case Z8ProductInfo::TypeAlarmIn: return std::make_unique<Z8ProductInfo_AlarmIn>();
    case Z8ProductInfo::TypeAlarmOut: return std::make_unique<Z8ProductInfo_AlarmOut>();
    case Z8ProductInfo::TypeTextIn: return std::make_unique<Z8ProductInfo_TextIn>();
    default: return nullptr;
  }
}

}  // namespace Orno
