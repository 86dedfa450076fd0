/*
 * Turns a chain of model codes into a product object by looking the codes up in catalogues, tables
 * that pair a code with a function making one class. The type-2 catalogue is merged from this
 * file's rows and three row groups and sorted on first use; the other catalogues are constant
 * arrays whose order is checked at compile time. The create functions that take a chain share
 * createFromCatalogue, whose binary search depends on that order. Component products are chosen by
 * type alone and need no catalogue.
 */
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

// Type 2: the families of this file's includes, sorted by code. The other
// families add their rows through the row groups of factories.h.
constexpr Z8CatalogueEntry kVideoServers[] = {
    {200000, makeProduct<Z8ProductInfo_PEM>},
    {200001, makeProduct<Z8ProductInfo_PEM_M01>},
    {200002, makeProduct<Z8ProductInfo_PEM_M02>},
    {201000, makeProduct<Z8ProductInfo_SORVEN_Hybrid>},
    {201001, makeProduct<Z8ProductInfo_SORVEN_M01>},
    {202000, makeProduct<Z8ProductInfo_SORVEN>},
    {202002, makeProduct<Z8ProductInfo_SORVEN_M02>},
    {202003, makeProduct<Z8ProductInfo_SORVEN_M03>},
    {203000, makeProduct<Z8ProductInfo_ZK>},
    {203001, makeProduct<Z8ProductInfo_ZK_M01>},
    {204000, makeProduct<Z8ProductInfo_KDR>},
    {204001, makeProduct<Z8ProductInfo_KDR_M01>},
    {1010000, makeProduct<Z8ProductInfo_HITRON>},
    {1010001, makeProduct<Z8ProductInfo_HITRONCAMERA1000>},
    {1010002, makeProduct<Z8ProductInfo_HITRONENCODER4000>},
    {1020000, makeProduct<Z8ProductInfo_Panasonic>},
    {1020001, makeProduct<Z8ProductInfo_PANASONIC_BB_CAMERA1000>},
    {1020002, makeProduct<Z8ProductInfo_PANASONIC_BB_HCM515>},
    {1021001, makeProduct<Z8ProductInfo_PANASONIC_WV_CAMERA1000>},
    {1021002, makeProduct<Z8ProductInfo_PANASONIC_WV_NP244>},
    {1021003, makeProduct<Z8ProductInfo_PANASONIC_WV_NP1004>},
    {1021004, makeProduct<Z8ProductInfo_PANASONIC_WV_NS202A>},
    {1021005, makeProduct<Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP>},
    {1021006, makeProduct<Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP_MPEG4>},
    {1021007, makeProduct<Z8ProductInfo_PANASONIC_WV_CAMERA_RTSP_H264>},
    {1021008, makeProduct<Z8ProductInfo_PANASONIC_WV_SC385>},
    {1030001, makeProduct<Z8ProductInfo_ONVIF_NVT>},  // ignores the OEM code: always 1000
};

// Compares neighbouring rows with a strict less-than, so two rows with the same code fail just as
// rows in the wrong order do. A single row passes.
constexpr bool sortedByCode(const Z8CatalogueEntry* begin, const Z8CatalogueEntry* end) {
  for (const Z8CatalogueEntry* e = begin; e + 1 < end; ++e)
    if (!(e->code < (e + 1)->code)) return false;
  return true;
}
// The merged catalogue is sorted at run time anyway, so what this check adds is that no code
// appears twice within this array.
static_assert(sortedByCode(std::begin(kVideoServers), std::end(kVideoServers)));

// The whole type-2 catalogue: this file's rows and every group's, sorted by
// code once, on first use.
const std::vector<Z8CatalogueEntry>& videoServers() {
  // A local static is initialised once, even if several threads arrive together. The vector is not
  // changed afterwards, which keeps pointers into it valid until the program ends.
  static const std::vector<Z8CatalogueEntry> rows = [] {
    std::vector<Z8CatalogueEntry> all(std::begin(kVideoServers), std::end(kVideoServers));
    // A group whose begin and end are both null, the defaults of Z8CatalogueRows, adds nothing.
    for (Z8CatalogueRows group : {videoServerRowsGroup1(), videoServerRowsGroup2(), videoServerRowsGroup3()})
      all.insert(all.end(), group.begin, group.end);
    // The groups may deliver their rows in any order, but lower_bound needs ascending codes.
    // std::sort does not keep equal elements in order, so a code must be unique across the groups
    // for its class to be predictable.
    std::sort(all.begin(), all.end(),
              [](const Z8CatalogueEntry& a, const Z8CatalogueEntry& b) { return a.code < b.code; });
    return all;
  }();
  return rows;
}

}  // namespace

// With the decoder catalogue and the chain 70000, 70001, 70009, the search for 70009 reaches the
// end, the one for 70001 hits, and a TUXVEN_M01 is returned; 70000 is not looked at. The rows must
// be sorted by code.
std::unique_ptr<Z8ProductInfo> createFromCatalogue(const Z8CatalogueEntry* begin, const Z8CatalogueEntry* end,
                                                   const Z8ModelCodes& chain, std::uint32_t oem,
                                                   const Z8String& name) {
  for (auto code = chain.rbegin(); code != chain.rend(); ++code) {
    // Finds the first row whose code is not below the wanted one. That row may have a larger code
    // or be the end, hence the two tests before it is used.
    const Z8CatalogueEntry* hit =
        std::lower_bound(begin, end, *code, [](const Z8CatalogueEntry& e, std::uint32_t c) { return e.code < c; });
    // The maker receives just the OEM code and the name. An unknown newer code from the chain is
    // therefore not passed to the object, which gets the codes its own class sets.
    if (hit != end && hit->code == *code) return hit->make(oem, name);
  }
  // An empty chain ends here too, without a search.
  return nullptr;
}

// Both ends come from the same static vector, so they form one valid range; whichever function is
// called first builds the catalogue.
const Z8CatalogueEntry* videoServerCatalogueBegin() { return videoServers().data(); }
const Z8CatalogueEntry* videoServerCatalogueEnd() { return videoServers().data() + videoServers().size(); }

// The first call also pays for merging and sorting the type-2 rows.
std::unique_ptr<Z8ProductInfo> createVideoServerProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                        const Z8String& name) {
  return createFromCatalogue(videoServerCatalogueBegin(), videoServerCatalogueEnd(), chain, oem, name);
}

// ---- decoders, keyboards, services, clients and components -------------------

namespace {

// The root has a row of its own, so a chain starting with 70000 yields at least the plain TUXVEN
// object, whatever models follow.
constexpr Z8CatalogueEntry kVideoDecoders[] = {
    {70000, makeProduct<Z8ProductInfo_TUXVEN>},
    {70001, makeProduct<Z8ProductInfo_TUXVEN_M01>},
    {70002, makeProduct<Z8ProductInfo_TUXVEN_M02>},
};

// The keyboard line's root is not a product of its own.
constexpr Z8CatalogueEntry kKeyboards[] = {
    {80001, makeProduct<Z8ProductInfo_NESPOL_M01>},
};

// 30041 and 30091 make the same class, so the class of an object does not tell which of the two
// codes was found. There are no rows for 31000 or 32000: a chain with one of these and no listed
// code gives null, while 30000 has a row to fall back on.
constexpr Z8CatalogueEntry kServices[] = {
    {30000, makeProduct<Z8ProductInfo_TROLVEN_Service>},
    {30001, makeProduct<Z8ProductInfo_TROLVEN_FederationService>},
    {30011, makeProduct<Z8ProductInfo_TROLVEN_AdminService>},
    {30012, makeProduct<Z8ProductInfo_TROLVEN_AdminFailoverService>},
    {30021, makeProduct<Z8ProductInfo_TROLVEN_RecordingService>},
    {30022, makeProduct<Z8ProductInfo_TROLVEN_RecordingFailoverService>},
    {30023, makeProduct<Z8ProductInfo_TROLVEN_RecordingRedundantService>},
    {30031, makeProduct<Z8ProductInfo_TROLVEN_MonitoringService>},
    {30032, makeProduct<Z8ProductInfo_TROLVEN_MonitoringFailoverService>},
    {30041, makeProduct<Z8ProductInfo_TROLVEN_StreamingService>},
    {30051, makeProduct<Z8ProductInfo_TROLVEN_BackupService>},
    {30061, makeProduct<Z8ProductInfo_TROLVEN_VideoWallService>},
    {30071, makeProduct<Z8ProductInfo_TROLVEN_AnalyticsService>},
    {30091, makeProduct<Z8ProductInfo_TROLVEN_StreamingService>},
    {31011, makeProduct<Z8ProductInfo_MESKOR_AdminService>},
    {31021, makeProduct<Z8ProductInfo_MESKOR_RecordingService>},
    {31031, makeProduct<Z8ProductInfo_MESKOR_MonitoringService>},
    {31041, makeProduct<Z8ProductInfo_MESKOR_StreamingService>},
    {31051, makeProduct<Z8ProductInfo_MESKOR_FederationService>},
    {31111, makeProduct<Z8ProductInfo_MESKOR_M01_AdminService>},
    {31121, makeProduct<Z8ProductInfo_MESKOR_M01_RecordingService>},
    {31131, makeProduct<Z8ProductInfo_MESKOR_M01_MonitoringService>},
    {31141, makeProduct<Z8ProductInfo_MESKOR_M01_StreamingService>},
    {31151, makeProduct<Z8ProductInfo_MESKOR_M01_FederationService>},
    {31211, makeProduct<Z8ProductInfo_MESKOR_M02_AdminService>},
    {31221, makeProduct<Z8ProductInfo_MESKOR_M02_RecordingService>},
    {31231, makeProduct<Z8ProductInfo_MESKOR_M02_MonitoringService>},
    {31241, makeProduct<Z8ProductInfo_MESKOR_M02_StreamingService>},
    {31251, makeProduct<Z8ProductInfo_MESKOR_M02_FederationService>},
    {32011, makeProduct<Z8ProductInfo_BROVUK_AdminService>},
    {32021, makeProduct<Z8ProductInfo_BROVUK_RecordingService>},
    {32031, makeProduct<Z8ProductInfo_BROVUK_MonitoringService>},
    {32041, makeProduct<Z8ProductInfo_BROVUK_StreamingService>},
    {32111, makeProduct<Z8ProductInfo_BROVUK_M01_AdminService>},
    {32121, makeProduct<Z8ProductInfo_BROVUK_M01_RecordingService>},
    {32131, makeProduct<Z8ProductInfo_BROVUK_M01_MonitoringService>},
    {32141, makeProduct<Z8ProductInfo_BROVUK_M01_StreamingService>},
    {32211, makeProduct<Z8ProductInfo_BROVUK_M02_AdminService>},
    {32221, makeProduct<Z8ProductInfo_BROVUK_M02_RecordingService>},
    {32231, makeProduct<Z8ProductInfo_BROVUK_M02_MonitoringService>},
    {32241, makeProduct<Z8ProductInfo_BROVUK_M02_StreamingService>},
    {32311, makeProduct<Z8ProductInfo_BROVUK_M03_AdminService>},
    {32321, makeProduct<Z8ProductInfo_BROVUK_M03_RecordingService>},
    {32331, makeProduct<Z8ProductInfo_BROVUK_M03_MonitoringService>},
    {32341, makeProduct<Z8ProductInfo_BROVUK_M03_StreamingService>},
    {32411, makeProduct<Z8ProductInfo_BROVUK_M04_AdminService>},
    {32421, makeProduct<Z8ProductInfo_BROVUK_M04_RecordingService>},
    {32431, makeProduct<Z8ProductInfo_BROVUK_M04_MonitoringService>},
    {32441, makeProduct<Z8ProductInfo_BROVUK_M04_StreamingService>},
};

// No single models are listed, so a chain must contain one of these three codes to give an object.
constexpr Z8CatalogueEntry kClients[] = {
    {40000, makeProduct<Z8ProductInfo_DUMREK>},
    {41000, makeProduct<Z8ProductInfo_TROLVEN_Client>},
    {42000, makeProduct<Z8ProductInfo_TROLVEN_Setup>},
};

// Unlike the type-2 rows, these arrays are searched exactly as written. A row out of order could
// make the binary search miss existing codes, so it stops the build instead.
static_assert(sortedByCode(std::begin(kVideoDecoders), std::end(kVideoDecoders)));
static_assert(sortedByCode(std::begin(kKeyboards), std::end(kKeyboards)));
static_assert(sortedByCode(std::begin(kServices), std::end(kServices)));
static_assert(sortedByCode(std::begin(kClients), std::end(kClients)));
// The catalogues' sizes (the type-2 catalogue is counted by its test, as its
// rows come from several files).
static_assert(std::size(kVideoDecoders) == 3 && std::size(kKeyboards) == 1 && std::size(kServices) == 49 &&
              std::size(kClients) == 3);

}  // namespace

// The array is complete at compile time, so there is nothing to build on the first call.
std::unique_ptr<Z8ProductInfo> createVideoDecoderProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                         const Z8String& name) {
  return createFromCatalogue(std::begin(kVideoDecoders), std::end(kVideoDecoders), chain, oem, name);
}

// 80001 must be in the chain: the root code alone gives null, because it has no row.
std::unique_ptr<Z8ProductInfo> createKeyboardProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                     const Z8String& name) {
  return createFromCatalogue(std::begin(kKeyboards), std::end(kKeyboards), chain, oem, name);
}

// A new service needs its row at the right place in kServices and a higher count in the size
// assertion, or the build fails.
std::unique_ptr<Z8ProductInfo> createServiceProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                    const Z8String& name) {
  return createFromCatalogue(std::begin(kServices), std::end(kServices), chain, oem, name);
}

// Shares the null result of the chain walk, so callers have to test it before use.
std::unique_ptr<Z8ProductInfo> createClientProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                   const Z8String& name) {
  return createFromCatalogue(std::begin(kClients), std::end(kClients), chain, oem, name);
}

// Takes no chain, OEM code or name: the type decides the class and the object is default
// constructed.
std::unique_ptr<Z8ProductInfo> createComponentProduct(std::uint32_t type) {
  switch (type) {
    case Z8ProductInfo::TypeCamera: return std::make_unique<Z8ProductInfo_Camera>();
    case Z8ProductInfo::TypeAudioIn: return std::make_unique<Z8ProductInfo_AudioIn>();
    case Z8ProductInfo::TypeAudioOut: return std::make_unique<Z8ProductInfo_AudioOut>();
    case Z8ProductInfo::TypeAlarmIn: return std::make_unique<Z8ProductInfo_AlarmIn>();
    case Z8ProductInfo::TypeAlarmOut: return std::make_unique<Z8ProductInfo_AlarmOut>();
    case Z8ProductInfo::TypeTextIn: return std::make_unique<Z8ProductInfo_TextIn>();
    // Types that have a catalogue end here as well, so a caller must pick the function that suits
    // the type.
    default: return nullptr;
  }
}

}  // namespace Orno
