// The protocol objects of driver group 3.
#include <new>

#include "factory.h"

#include "drivers/samsung_dome.h"
#include "drivers/samsung_ventra.h"
#include "drivers/sensormatic.h"
#include "drivers/sensornet_adtt16.h"
#include "drivers/siemens.h"
#include "drivers/srx_100b.h"
#include "drivers/sungjin.h"
#include "drivers/toa_cc554.h"
#include "drivers/ultrak_kd6.h"
#include "drivers/vicon.h"
#include "drivers/victor_tk_s576.h"
#include "drivers/samsung_zoom.h"

namespace ptz {

// Creates the driver that serves a protocol number and passes its ownership to the caller. A
// number outside the group and an allocation that fails both yield null, so the result must be
// tested before use. The labels are not in numeric order, which has no effect on the choice; a
// repeated label would not compile.
DrPTZ* MakeDriverGroup3(int protocol) {
  switch (protocol) {
    // Protocols that share a class are stacked labels: 4 with 79, 22 with 50, 28 with 65.
    // Splitting such a pair needs a class, or a constructor argument, that tells them apart.
    case 4:
    case 79: return new (std::nothrow) DrPTZ_SungJin;
    case 6: return new (std::nothrow) DrPTZ_SamsungDom;
    case 9: return new (std::nothrow) DrPTZ_SamsungMRX1000;
    case 12: return new (std::nothrow) DrPTZ_Sensormatic;
    case 14: return new (std::nothrow) DrPTZ_UltrakDomeKD6;
    case 15: return new (std::nothrow) DrPTZ_SamsungVentra;
    case 16: return new (std::nothrow) DrPTZ_SamsungZoom;
    case 22:
    case 50: return new (std::nothrow) DrPTZ_UltrakDomeKD6_Z;
    case 48: return new (std::nothrow) DrPTZ_SRX_100B;
    case 24: return new (std::nothrow) DrPTZ_VictorTK_S576;
    case 27: return new (std::nothrow) DrPTZ_SensormaticUltra6Siemens;
    case 28:
    case 65: return new (std::nothrow) DrPTZ_TOA_C_CC554;
    case 29: return new (std::nothrow) DrPTZ_SiemensSCU;
    case 36: return new (std::nothrow) DrPTZ_Vicon;
    case 61: return new (std::nothrow) DrPTZ_Sensornet_VM16_ADTT16;
    case 68: return new (std::nothrow) DrPTZ_Siemens_CCDA;
    default: return nullptr;
  }
}

}  // namespace ptz
