// Product factories: from the base data read back from an archive (type,
// model-code chain, OEM code, name) to a new object of the most specific
// class the library has. The chain is walked from its last code to its
// first; the first code a catalogue holds wins, so a model newer than the
// library is read as its nearest known ancestor. Null when no code is known.
//
// The catalogues hold the classes the library has; a family's rows join its
// catalogue together with its classes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "productinfo.h"

namespace Orno {

using Z8ModelCodes = std::vector<std::uint32_t>;

std::unique_ptr<Z8ProductInfo> createVideoServerProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                        const Z8String& name);
std::unique_ptr<Z8ProductInfo> createVideoDecoderProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                         const Z8String& name);
std::unique_ptr<Z8ProductInfo> createKeyboardProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                     const Z8String& name);
std::unique_ptr<Z8ProductInfo> createServiceProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                    const Z8String& name);
std::unique_ptr<Z8ProductInfo> createClientProduct(const Z8ModelCodes& chain, std::uint32_t oem,
                                                   const Z8String& name);
// The default component object of a component type (100000 to 100005).
std::unique_ptr<Z8ProductInfo> createComponentProduct(std::uint32_t type);

// One catalogue row: a model code and the constructor of its class.
struct Z8CatalogueEntry {
  std::uint32_t code;
  std::unique_ptr<Z8ProductInfo> (*make)(std::uint32_t oem, const Z8String& name);
};

// The constructor of a catalogue row for class T.
template <class T>
std::unique_ptr<Z8ProductInfo> makeProduct(std::uint32_t oem, const Z8String& name) {
  return std::make_unique<T>(oem, name);
}

// A run of catalogue rows (any order; the catalogue sorts them).
struct Z8CatalogueRows {
  const Z8CatalogueEntry* begin = nullptr;
  const Z8CatalogueEntry* end = nullptr;
};

// The type-2 rows of the family groups, each defined beside its families.
Z8CatalogueRows videoServerRowsGroup1();
Z8CatalogueRows videoServerRowsGroup2();
Z8CatalogueRows videoServerRowsGroup3();

// The rows of the type-2 catalogue, sorted by code.
const Z8CatalogueEntry* videoServerCatalogueBegin();
const Z8CatalogueEntry* videoServerCatalogueEnd();

// The chain walk over a catalogue sorted by code.
std::unique_ptr<Z8ProductInfo> createFromCatalogue(const Z8CatalogueEntry* begin, const Z8CatalogueEntry* end,
                                                   const Z8ModelCodes& chain, std::uint32_t oem,
                                                   const Z8String& name);

}  // namespace Orno
