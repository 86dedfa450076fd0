// DrPTZ::NewPTZ: the protocol class of each catalogue id.
#include <atomic>
#include <new>

#include "factory.h"

#include "drivers/orno1.h"
#include "drivers/pelco_d.h"
#include "drivers/pelco_spectra.h"
#include "drivers/sony_evi_d70.h"

DrPTZ* DrPTZ::NewPTZ(int protocol) {
  // Compared unsigned: negative ids fall out with those above 88.
  if (static_cast<unsigned>(protocol) > 88u) return nullptr;
  switch (protocol) {
    case 0: return new (std::nothrow) DrPTZ_ORNO1;
    case 3: return new (std::nothrow) DrPTZ_PelcoD;
    case 13: return new (std::nothrow) DrPTZ_PelcoSpectra;
    case 75: return new (std::nothrow) DrPTZ_Sony_EVI_D70;
    case 83: return new (std::nothrow) DrPTZ_PelcoD_Panasonic_OEM;
    case 84: return new (std::nothrow) DrPTZ_PelcoSpectra_Panasonic_OEM;
    default:
      // Id 73 has no class; the drivers of the other ids are not part of
      // this build yet and give no object either.
      return nullptr;
  }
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
