// The protocol objects of driver group 1.
#include <new>

#include "factory.h"

#include "drivers/gsp_gzec7448.h"
#include "drivers/hdc655.h"
#include "drivers/hitron_fastrax_iie.h"
#include "drivers/honeywell_gru1604a.h"
#include "drivers/ikegami_pcs38.h"
#include "drivers/interm_vrx2201.h"
#include "drivers/kalatel.h"
#include "drivers/kodicom.h"
#include "drivers/lg_a730hm.h"
#include "drivers/lg_speed_dome.h"

namespace ptz {

// Turns a protocol number into a new driver object that the caller owns. The result is null when
// the number is not in this group, and also when memory runs out, because the nothrow form of new
// returns null instead of throwing. No number here recurs in groups 2 to 5, so at most one group
// answers it.
DrPTZ* MakeDriverGroup1(int protocol) {
  switch (protocol) {
    case 5: return new (std::nothrow) DrPTZ_Kalatel;
    case 18: return new (std::nothrow) DrPTZ_Honeywell;
    case 34: return new (std::nothrow) DrPTZ_GSP_GZEC7448N;
    case 38: return new (std::nothrow) DrPTZ_HDC655;
    case 41: return new (std::nothrow) DrPTZ_InterM_VRX2201;
    // Both numbers give the same class, and the object is not told which one was asked for.
    case 44:
    case 45: return new (std::nothrow) DrPTZ_HICM481;
    case 66: return new (std::nothrow) DrPTZ_LG_Speed_Dome;
    case 71: return new (std::nothrow) DrPTZ_LG_A730HM;
    case 76: return new (std::nothrow) DrPTZ_Hitron_Fastrax_IIE;
    case 77: return new (std::nothrow) DrPTZ_Kodicom;
    case 85: return new (std::nothrow) DrPTZ_NovusControl;
    case 87: return new (std::nothrow) DrPTZ_Ikegami_PCS_38;
    default: return nullptr;
  }
}

}  // namespace ptz
