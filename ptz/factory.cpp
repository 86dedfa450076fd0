// DrPTZ::NewPTZ: the driver class of each catalogue id.
#include <atomic>

#include "catalogue.h"
#include "factory.h"

DrPTZ* DrPTZ::NewPTZ(int protocol) {
  // Compared unsigned: negative ids fall out with those past the catalogue.
  if (static_cast<unsigned>(protocol) >= static_cast<unsigned>(ptz::kCatalogueCount)) return nullptr;
  DrPTZ* (*make)() = ptz::kCatalogue[protocol].make;
  return make ? make() : nullptr;
}

namespace ptz {
namespace {
std::atomic<ProtocolMaker> g_maker{nullptr};
}
ProtocolMaker SetProtocolMaker(ProtocolMaker maker) { return g_maker.exchange(maker); }
DrPTZ* MakeProtocol(int protocol) {
  ProtocolMaker maker = g_maker.load();
  return maker ? maker(protocol) : DrPTZ::NewPTZ(protocol);
}
}  // namespace ptz
