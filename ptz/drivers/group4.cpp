// The protocol objects of driver group 4.
#include <new>

#include "factory.h"

#include "drivers/dongyang_dsc230.h"
#include "drivers/dongyang_dy255rxc.h"
#include "drivers/dongyang_power.h"
#include "drivers/dynacolor.h"
#include "drivers/elmo_ptc.h"
#include "drivers/ernitec_bdr5xx.h"
#include "drivers/fine_crr1660s.h"
#include "drivers/geosan_grx1000a.h"
#include "drivers/gsp_ghsd7425.h"
#include "drivers/gsp_gssc7344.h"

namespace ptz {

// Builds the driver object for a protocol number, or gives null for a number it does not list or
// when memory is short. The caller owns the object. No address is passed in: the two GSP drivers
// made here, for example, read ID() when they fill a frame.
DrPTZ* MakeDriverGroup4(int protocol) {
  switch (protocol) {
    case 7: return new (std::nothrow) DrPTZ_Fine;
    case 25: return new (std::nothrow) DrPTZ_DongyangPC;
    case 26: return new (std::nothrow) DrPTZ_DynaColor;
    // The ELMO models have a class per number: 30, 57, 67 and 72 must not be stacked as aliases.
    case 30: return new (std::nothrow) DrPTZ_ELMO_PTC200C;
    case 31: return new (std::nothrow) DrPTZ_DongyangDSC230;
    case 32: return new (std::nothrow) DrPTZ_GSP_GHSD7425N;
    case 33: return new (std::nothrow) DrPTZ_GSP_GSSC7344N;
    case 42: return new (std::nothrow) DrPTZ_DY_255RXC;
    case 49: return new (std::nothrow) DrPTZ_Ernitec;
    case 56: return new (std::nothrow) DrPTZ_GRX_1000A;
    case 57: return new (std::nothrow) DrPTZ_ELMO_PTC250C;
    case 67: return new (std::nothrow) DrPTZ_ELMO_PTC400C;
    case 72: return new (std::nothrow) DrPTZ_ELMO_PTC1000;
    default: return nullptr;
  }
}

}  // namespace ptz
