// The protocol objects of driver group 2.
#include <new>

#include "factory.h"

#include "drivers/lilin.h"
#include "drivers/lpt_a100l.h"
#include "drivers/mpc_2.h"
#include "drivers/nk_97che.h"
#include "drivers/orx_1000.h"
#include "drivers/panasonic_matrix.h"
#include "drivers/panasonic_wv.h"
#include "drivers/philips_dome.h"
#include "drivers/rvt_ez.h"

namespace ptz {

// Picks the driver class for a protocol number and returns a new object for the caller to delete.
// Null can mean a number outside this group or a failed allocation; the caller cannot tell the two
// apart from the result.
DrPTZ* MakeDriverGroup2(int protocol) {
  switch (protocol) {
    case 1: return new (std::nothrow) DrPTZ_Panasonic1;
    case 10: return new (std::nothrow) DrPTZ_PhilipsDome;
    case 17: return new (std::nothrow) DrPTZ_PanasonicWV;
    case 19: return new (std::nothrow) DrPTZ_Lilin;
    case 47: return new (std::nothrow) DrPTZ_LPT_A100L;
    case 55: return new (std::nothrow) DrPTZ_MPC_2;
    case 58: return new (std::nothrow) DrPTZ_ORX_1000;
    case 64: return new (std::nothrow) DrPTZ_NK_97che;
    case 81: return new (std::nothrow) DrPTZ_RVT_Ez;
    // A variant is chosen here by number alone: 17, 82 and 88 give three different classes, none
    // taking an argument.
    case 82: return new (std::nothrow) DrPTZ_PanasonicWV_Panasonic_OEM;
    case 86: return new (std::nothrow) DrPTZ_RVT_Ez_Fixed;
    case 88: return new (std::nothrow) DrPTZ_PanasonicWV_CW970;
    default: return nullptr;
  }
}

}  // namespace ptz
