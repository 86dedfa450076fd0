// DrPTZ::NewPTZ: the protocol class of each catalogue id.
#include <atomic>
#include <new>

#include "factory.h"

#include "drivers/hitron.h"
#include "drivers/hitron_fastrax2.h"
#include "drivers/orno1.h"
#include "drivers/pelco_d.h"
#include "drivers/pelco_dome.h"
#include "drivers/sony_evi_d70.h"
#include "drivers/yujin_ept_6000s.h"

DrPTZ* DrPTZ::NewPTZ(int protocol) {
  // Compared unsigned: negative ids fall out with those above 88.
  if (static_cast<unsigned>(protocol) > 88u) return nullptr;
  for (auto group : {ptz::MakeDriverGroup1, ptz::MakeDriverGroup2, ptz::MakeDriverGroup3, ptz::MakeDriverGroup4,
                     ptz::MakeDriverGroup5})
    if (DrPTZ* made = group(protocol)) return made;
  switch (protocol) {
    case 0: return new (std::nothrow) DrPTZ_ORNO1;
    case 2:
    case 20: return new (std::nothrow) DrPTZ_Hitron;
    case 3: return new (std::nothrow) DrPTZ_PelcoD;
    case 13: return new (std::nothrow) DrPTZ_PelcoSpectra;
    case 21:
    case 53:
    case 59:
    case 70: return new (std::nothrow) DrPTZ_HitronFastrax2;
    case 37: return new (std::nothrow) DrPTZ_HSDN251;
    case 39: return new (std::nothrow) DrPTZ_Pellu20xx;
    case 40: return new (std::nothrow) DrPTZ_CDC2500Costar;
    case 62: return new (std::nothrow) DrPTZ_HitronFastrax2E;
    case 69: return new (std::nothrow) DrPTZ_Honeywell_HRX1000;
    case 74: return new (std::nothrow) DrPTZ_Yujin_EPT_6000S;
    case 75: return new (std::nothrow) DrPTZ_Sony_EVI_D70;
    case 83: return new (std::nothrow) DrPTZ_PelcoD_Panasonic_OEM;
    case 84: return new (std::nothrow) DrPTZ_PelcoSpectra_Panasonic_OEM;
    default:
      // Id 73 has no class.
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
