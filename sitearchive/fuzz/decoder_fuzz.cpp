// libFuzzer target of the decoder: an archive from anywhere is decoded into
// a site record, printed, and dumped as text. Archive errors are the
// expected outcome of most inputs; anything else (a crash, a sanitizer
// report, an allocation the input cannot back, an exception of another
// kind) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "orno_siteArchive.h"
#include "sitedecode.h"
#include "z8archive.h"

namespace Orno {

// The guarded call is not part of the decoder.
bool Z8Object::safeInvoke(Method method) {
  (this->*method)();
  return true;
}

}  // namespace Orno

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Orno;
  const auto length = static_cast<std::uint32_t>(size);
  SiteRecord record{};
  try {
    decodeSiteArchive(data, length, record);
  } catch (const Z8Exception&) {
  }
  std::size_t printed = 0;
  try {
    printSiteArchive(data, length, [&](const std::string& line) { printed += line.size(); });
  } catch (const Z8Exception&) {
  }
  try {
    Z8MemoryStream stream(const_cast<std::uint8_t*>(data), length, 0);
    Z8Archive archive;
    archive.attach(stream, false);
    (void)archive.toString();
  } catch (const Z8Exception&) {
  }
  return 0;
}
