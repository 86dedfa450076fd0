// The site archive's two items and their translation to and from the flat
// site record: item 1 the network identity, item 2 the product.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "orno_siteArchive.h"
#include "videoserver.h"
#include "z8object.h"

namespace Orno {

// Item 1: the machine's network identity.
class ServerNetworkInfo : public Z8Object {
 public:
  ~ServerNetworkInfo() override;
  void writeArchive(Z8Archive& archive) const override;
  void readArchive(Z8Archive& archive) override;

  std::uint8_t mac[6] = {};
  std::int32_t networkValue = 0;
  std::uint16_t ports[9] = {};
};

// The host's OEM code to the product's, and back (the second table for the
// PC recorder lines 3 and 4). The two are not inverse to each other.
std::uint32_t encodeOem(std::uint32_t oemCode);
std::uint32_t decodeOem(std::uint32_t productOem, bool pcRecorderLine);

// The product of item 2 for a record; null when the record names none.
std::unique_ptr<Z8ProductInfo_VideoServer> buildSiteProduct(const SiteRecord& record, const Z8String& name);

// Decodes an archive into `record` (fields that the archive does not carry
// keep their values). Archive errors are thrown.
void decodeSiteArchive(const void* data, std::uint32_t size, SiteRecord& record);

// Decodes an archive and hands its text lines to `emit`; archive errors are
// thrown after the lines already made.
void printSiteArchive(const void* data, std::uint32_t size, const std::function<void(const std::string&)>& emit);

// A debugger line of at most 499 bytes: `text` is cut (on a character
// boundary) so that the whole line fits.
std::string fittedLine(const std::string& prefix, const std::string& text, const std::string& suffix);

}  // namespace Orno
