// The protocol objects of driver group 5.
#include <new>

#include "drivers/ademco.h"
#include "drivers/bosch_autodome.h"
#include "drivers/canon_vc.h"
#include "drivers/checkpoint_ers.h"
#include "drivers/chilsung.h"
#include "drivers/crx_1401.h"
#include "drivers/dennard2060.h"
#include "drivers/solaris_dome.h"
#include "drivers/tokina_dmp1223.h"
#include "drivers/vision360.h"
#include "factory.h"

namespace ptz {

// Makes a new driver for a protocol number and leaves its deletion to the caller. Null stands for
// an unlisted number as well as for a failed allocation.
DrPTZ* MakeDriverGroup5(int protocol) {
  switch (protocol) {
    case 8: return new (std::nothrow) DrPTZ_Chilsung;
    // 11 and 51 are aliases of one class, as are 35 and 52 below; 23 and 43 are not, and each gets
    // its own Canon class.
    case 11:
    case 51: return new (std::nothrow) DrPTZ_Ademco;
    case 23: return new (std::nothrow) DrPTZ_CanonVC_C4;
    case 35:
    case 52: return new (std::nothrow) DrPTZ_360Vision;
    case 43: return new (std::nothrow) DrPTZ_CanonVC_C50i;
    case 46: return new (std::nothrow) DrPTZ_DMP1223;
    case 54: return new (std::nothrow) DrPTZ_Dennard2060;
    case 60: return new (std::nothrow) DrPTZ_CRX_1401;
    case 63: return new (std::nothrow) DrPTZ_Bewator_Solaris_Dome;
    case 78: return new (std::nothrow) DrPTZ_Checkpoint_Systems_ERS;
    case 80: return new (std::nothrow) DrPTZ_BOSCH_AutoDome;
    default: return nullptr;
  }
}

}  // namespace ptz
