// The protocol catalogue: display name, flag, parameter and driver class of
// each protocol id a channel can speak.
#include "catalogue.h"

#include <new>

#include "drivers/ademco.h"
#include "drivers/bosch_autodome.h"
#include "drivers/canon_vc.h"
#include "drivers/checkpoint_ers.h"
#include "drivers/chilsung.h"
#include "drivers/crx_1401.h"
#include "drivers/dennard2060.h"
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
#include "drivers/gsp_gzec7448.h"
#include "drivers/hdc655.h"
#include "drivers/hitron.h"
#include "drivers/hitron_fastrax2.h"
#include "drivers/hitron_fastrax_iie.h"
#include "drivers/honeywell_gru1604a.h"
#include "drivers/ikegami_pcs38.h"
#include "drivers/interm_vrx2201.h"
#include "drivers/kalatel.h"
#include "drivers/kodicom.h"
#include "drivers/lg_a730hm.h"
#include "drivers/lg_speed_dome.h"
#include "drivers/lilin.h"
#include "drivers/lpt_a100l.h"
#include "drivers/mpc_2.h"
#include "drivers/nk_97che.h"
#include "drivers/orno1.h"
#include "drivers/orx_1000.h"
#include "drivers/panasonic_matrix.h"
#include "drivers/panasonic_wv.h"
#include "drivers/pelco_d.h"
#include "drivers/pelco_dome.h"
#include "drivers/philips_dome.h"
#include "drivers/rvt_ez.h"
#include "drivers/samsung_dome.h"
#include "drivers/samsung_ventra.h"
#include "drivers/samsung_zoom.h"
#include "drivers/sensormatic.h"
#include "drivers/sensornet_adtt16.h"
#include "drivers/siemens.h"
#include "drivers/solaris_dome.h"
#include "drivers/sony_evi_d70.h"
#include "drivers/srx_100b.h"
#include "drivers/sungjin.h"
#include "drivers/toa_cc554.h"
#include "drivers/tokina_dmp1223.h"
#include "drivers/ultrak_kd6.h"
#include "drivers/vicon.h"
#include "drivers/victor_tk_s576.h"
#include "drivers/vision360.h"
#include "drivers/yujin_ept_6000s.h"

namespace ptz {
namespace {
// Builds a driver without the caller naming its class. Each distinct class given to PTZ_DRIVER
// gets its own instantiation, and as they share the signature DrPTZ* (*)(), their addresses fit
// the one make column of CatalogueRow. Ids with the same class, such as 2 and 20, hold the same
// function address, yet each call makes a separate object. A class can be listed only if it has an
// accessible default constructor and converts implicitly to DrPTZ*; otherwise its row does not
// compile. The object comes from new, so whoever calls make has to see that it is deleted.
template <class Driver>
DrPTZ* Make() {
  // The nothrow form turns a failed allocation into a null result, so a caller tests the pointer
  // instead of catching std::bad_alloc. Only the allocation of the driver object itself is
  // covered: an exception thrown inside its constructor still passes through, after the memory has
  // been released.
  return new (std::nothrow) Driver;
}
}  // namespace

// Expands to the last two initializers of a row, driver and make, so the class name and the
// function that builds the class come from one token and cannot drift apart.
// PTZ_DRIVER(DrPTZ_PelcoD), for id 3, becomes "DrPTZ_PelcoD", &Make<DrPTZ_PelcoD>. The text is the
// argument as spelled, so renaming a class also changes the driver string in its row. The order of
// the two parts must follow the order of the fields in CatalogueRow.
#define PTZ_DRIVER(cls) #cls, &Make<cls>
// Fills the same two fields with null for an id that has no class. The row itself must stay,
// because a row's position is its id: without the entry for 73, EPT_6000S would move from 74 to 73
// and each later id would name the wrong protocol. Code that goes through make has to check it for
// null before the call. That differs from a null result, which means the class exists but memory
// ran out.
#define PTZ_NO_DRIVER nullptr, nullptr
// Ids that share a class: 2/20, 4/79, 11/51, 21/53/59/70, 22/50, 28/65,
// 35/52, 44/45. Id 73 has none.
const CatalogueRow kCatalogue[kCatalogueCount] = {
    {"ZMQ-100 (ORNO)", true, 2, PTZ_DRIVER(DrPTZ_ORNO1)},  // 0
    {"WJ-SX550A (Panasonic)", true, 0, PTZ_DRIVER(DrPTZ_Panasonic1)},  // 1
    {"HID-2406 (HiTron)", true, 0, PTZ_DRIVER(DrPTZ_Hitron)},  // 2
    {"D-Protocol (Pelco)", true, 5, PTZ_DRIVER(DrPTZ_PelcoD)},  // 3
    {"Receiver/MPU (Sungjin)", true, 2, PTZ_DRIVER(DrPTZ_SungJin)},  // 4
    {"KTD-312 (Kalatel)", true, 0, PTZ_DRIVER(DrPTZ_Kalatel)},  // 5
    {"Samsung Dome (SEC)", true, 0, PTZ_DRIVER(DrPTZ_SamsungDom)},  // 6
    {"CRR-1660s (Fine)", true, 0, PTZ_DRIVER(DrPTZ_Fine)},  // 7
    {"CRD-J6416 (Chilsung)", true, 0, PTZ_DRIVER(DrPTZ_Chilsung)},  // 8
    {"Samsung MRX-1000 (SEC)", true, 2, PTZ_DRIVER(DrPTZ_SamsungMRX1000)},  // 9
    {"G3 Basic AutoDome (Philips)", true, 0, PTZ_DRIVER(DrPTZ_PhilipsDome)},  // 10
    {"Orbiter Microsphere (Ademco video)", true, 0, PTZ_DRIVER(DrPTZ_Ademco)},  // 11
    {"Delta Dome II/Ultra IV (Sensormatic)", true, 0, PTZ_DRIVER(DrPTZ_Sensormatic)},  // 12
    {"Spectra Dome (Pelco)", true, 0, PTZ_DRIVER(DrPTZ_PelcoSpectra)},  // 13
    {"UltrakDom KD6 (Ultrak)", true, 0, PTZ_DRIVER(DrPTZ_UltrakDomeKD6)},  // 14
    {"Samsung SPEED DOME (SKV)", true, 0, PTZ_DRIVER(DrPTZ_SamsungVentra)},  // 15
    {"Zoom Camera (SEC)", true, 1, PTZ_DRIVER(DrPTZ_SamsungZoom)},  // 16
    {"WV-CS850/854 (Panasonic)", true, 0, PTZ_DRIVER(DrPTZ_PanasonicWV)},  // 17
    {"GRU1604A (LG Honeywell)", true, 0, PTZ_DRIVER(DrPTZ_Honeywell)},  // 18
    {"PIH-717 (Lilin)", true, 0, PTZ_DRIVER(DrPTZ_Lilin)},  // 19
    {"HSD-25X (Honeywell)", true, 0, PTZ_DRIVER(DrPTZ_Hitron)},  // 20
    {"Fastrax II - Speed Dome Protocol (HiTron)", true, 0, PTZ_DRIVER(DrPTZ_HitronFastrax2)},  // 21
    {"UltrakDom KD6 Z-Series (Ultrak)", true, 0, PTZ_DRIVER(DrPTZ_UltrakDomeKD6_Z)},  // 22
    {"VC-C4 (Canon)", true, 0, PTZ_DRIVER(DrPTZ_CanonVC_C4)},  // 23
    {"TK-S576 (JVC)", true, 0, PTZ_DRIVER(DrPTZ_VictorTK_S576)},  // 24
    {"Dongyang Power Controller", true, 4, PTZ_DRIVER(DrPTZ_DongyangPC)},  // 25
    {"CDC2400 (DynaColor)", true, 0, PTZ_DRIVER(DrPTZ_DynaColor)},  // 26
    {"Speed Dome Ultra VI for (Sensormatic)", true, 0, PTZ_DRIVER(DrPTZ_SensormaticUltra6Siemens)},  // 27
    {"ZC-SD622J (CBC)", true, 0, PTZ_DRIVER(DrPTZ_TOA_C_CC554)},  // 28
    {"Siemens SCU (Siemens)", true, 3, PTZ_DRIVER(DrPTZ_SiemensSCU)},  // 29
    {"PTC-200C - CVAS Protocol (ELMO)", false, 0, PTZ_DRIVER(DrPTZ_ELMO_PTC200C)},  // 30
    {"DRX-500 (Dongyang Unitech)", true, 2, PTZ_DRIVER(DrPTZ_DongyangDSC230)},  // 31
    {"GHSD-7425 Series (GSP)", false, 0, PTZ_DRIVER(DrPTZ_GSP_GHSD7425N)},  // 32
    {"GSSC-7344 Series (GSP)", false, 0, PTZ_DRIVER(DrPTZ_GSP_GSSC7344N)},  // 33
    {"GZEC-7448 Series (GSP)", false, 1, PTZ_DRIVER(DrPTZ_GSP_GZEC7448N)},  // 34
    {"360 Vision (360 Vision)", false, 0, PTZ_DRIVER(DrPTZ_360Vision)},  // 35
    {"Vicon Protocol (Vicon)", true, 5, PTZ_DRIVER(DrPTZ_Vicon)},  // 36
    {"HSDN-251 (Honeywell)", true, 0, PTZ_DRIVER(DrPTZ_HSDN251)},  // 37
    {"HDC(GC) 655/755/855 (Honeywell)", true, 1, PTZ_DRIVER(DrPTZ_HDC655)},  // 38
    {"Pellu 2036 - P Protocol (Pellu)", true, 2, PTZ_DRIVER(DrPTZ_Pellu20xx)},  // 39
    {"CDC 2500 (Costar)", true, 0, PTZ_DRIVER(DrPTZ_CDC2500Costar)},  // 40
    {"VRX-2201 (Inter-M)", true, 2, PTZ_DRIVER(DrPTZ_InterM_VRX2201)},  // 41
    {"DY-255RXC (Dongyang)", true, 2, PTZ_DRIVER(DrPTZ_DY_255RXC)},  // 42
    {"VC-C50i (Canon)", false, 0, PTZ_DRIVER(DrPTZ_CanonVC_C50i)},  // 43
    {"SIC722CV (Costar)", false, 0, PTZ_DRIVER(DrPTZ_HICM481)},  // 44
    {"22x AF Zoom (HiTron)", false, 0, PTZ_DRIVER(DrPTZ_HICM481)},  // 45
    {"DMP-1223 (Tokina)", false, 0, PTZ_DRIVER(DrPTZ_DMP1223)},  // 46
    {"LPT_A100L (LG)", true, 2, PTZ_DRIVER(DrPTZ_LPT_A100L)},  // 47
    {"SRX-100B (SKV)", true, 2, PTZ_DRIVER(DrPTZ_SRX_100B)},  // 48
    {"BDR5XX (ernitec)", false, 0, PTZ_DRIVER(DrPTZ_Ernitec)},  // 49
    {"Fast/SmartScan (Diamond)", false, 0, PTZ_DRIVER(DrPTZ_UltrakDomeKD6_Z)},  // 50
    {"VCLTP", false, 0, PTZ_DRIVER(DrPTZ_Ademco)},  // 51
    {"XenoDome (Xeno)", false, 0, PTZ_DRIVER(DrPTZ_360Vision)},  // 52
    {"OmniView (Atv)", false, 0, PTZ_DRIVER(DrPTZ_HitronFastrax2)},  // 53
    {"Dennard2060 (Dennard)", false, 0, PTZ_DRIVER(DrPTZ_Dennard2060)},  // 54
    {"MPC-2 (ITA)", false, 0, PTZ_DRIVER(DrPTZ_MPC_2)},  // 55
    {"GRX_1000A (GEOSAN)", true, 2, PTZ_DRIVER(DrPTZ_GRX_1000A)},  // 56
    {"PTC_250C (ELMO)", true, 0, PTZ_DRIVER(DrPTZ_ELMO_PTC250C)},  // 57
    {"ORX_1000 (SYSMAINA)", true, 2, PTZ_DRIVER(DrPTZ_ORX_1000)},  // 58
    {"NOVUS-C", false, 2, PTZ_DRIVER(DrPTZ_HitronFastrax2)},  // 59
    {"CRX-1401 (ERAESEEDS)", true, 2, PTZ_DRIVER(DrPTZ_CRX_1401)},  // 60
    {"ADTT16E/EIM sensornet (AD)", true, 2, PTZ_DRIVER(DrPTZ_Sensornet_VM16_ADTT16)},  // 61
    {"Fastrax 2 - Minitrax Protocol (HiTron)", true, 0, PTZ_DRIVER(DrPTZ_HitronFastrax2E)},  // 62
    {"Solaris", false, 2, PTZ_DRIVER(DrPTZ_Bewator_Solaris_Dome)},  // 63
    {"NK-97CHE (NIKO)", true, 0, PTZ_DRIVER(DrPTZ_NK_97che)},  // 64
    {"C-CC501 (TOA)", true, 0, PTZ_DRIVER(DrPTZ_TOA_C_CC554)},  // 65
    {"LG Speed Dome", true, 0, PTZ_DRIVER(DrPTZ_LG_Speed_Dome)},  // 66
    {"PTC_400C (ELMO)", true, 0, PTZ_DRIVER(DrPTZ_ELMO_PTC400C)},  // 67
    {"CCDA for (Siemens)", false, 0, PTZ_DRIVER(DrPTZ_Siemens_CCDA)},  // 68
    {"HRX1000 for (Honeywell)", false, 2, PTZ_DRIVER(DrPTZ_Honeywell_HRX1000)},  // 69
    {"GSD series (G4S)", true, 2, PTZ_DRIVER(DrPTZ_HitronFastrax2)},  // 70
    {"A730HM for (LG)", true, 0, PTZ_DRIVER(DrPTZ_LG_A730HM)},  // 71
    {"PTC_1000 (ELMO)", true, 0, PTZ_DRIVER(DrPTZ_ELMO_PTC1000)},  // 72
    {"", false, 0, PTZ_NO_DRIVER},  // 73
    {"EPT_6000S (Yujin)", false, 2, PTZ_DRIVER(DrPTZ_Yujin_EPT_6000S)},  // 74
    {"EVI_D70 (Sony)", false, 0, PTZ_DRIVER(DrPTZ_Sony_EVI_D70)},  // 75
    {"Fastrax-IIE (HiTron)", true, 0, PTZ_DRIVER(DrPTZ_Hitron_Fastrax_IIE)},  // 76
    {"KRE-301/302 (KODICOM)", false, 2, PTZ_DRIVER(DrPTZ_Kodicom)},  // 77
    {"E/RS (Checkpoint Systems)", false, 0, PTZ_DRIVER(DrPTZ_Checkpoint_Systems_ERS)},  // 78
    {"HC258 (Hitachi)", false, 0, PTZ_DRIVER(DrPTZ_SungJin)},  // 79
    {"AutoDome (BOSCH)", true, 0, PTZ_DRIVER(DrPTZ_BOSCH_AutoDome)},  // 80
    {"Ez (RVT)", false, 0, PTZ_DRIVER(DrPTZ_RVT_Ez)},  // 81
    {"Panasonic", false, 0, PTZ_DRIVER(DrPTZ_PanasonicWV_Panasonic_OEM)},  // 82
    {"Pelco-D", false, 0, PTZ_DRIVER(DrPTZ_PelcoD_Panasonic_OEM)},  // 83
    {"Pelco Spectra Dome", false, 0, PTZ_DRIVER(DrPTZ_PelcoSpectra_Panasonic_OEM)},  // 84
    {"N-Control (NOVUS)", true, 0, PTZ_DRIVER(DrPTZ_NovusControl)},  // 85
    {"Ez fixed (RVT)", false, 0, PTZ_DRIVER(DrPTZ_RVT_Ez_Fixed)},  // 86
    {"PCS-38 (IKEGAMI)", false, 0, PTZ_DRIVER(DrPTZ_Ikegami_PCS_38)},  // 87
    {"WV-CW970/CS950 (Panasonic)", true, 0, PTZ_DRIVER(DrPTZ_PanasonicWV_CW970)},  // 88
};
#undef PTZ_DRIVER
#undef PTZ_NO_DRIVER

// Copies the descriptive part of the table into the caller's array in two passes, defaults first
// and real rows second. The caller provides room for kCatalogueSize entries, 100 and not 89, and
// the pointer is used unchecked. The driver name and the make function are not passed on. Earlier
// contents of the four fields are overwritten, so repeated calls give the same result.
void FillCatalogue(PTZ_PROTOCOL_INFO* entries) {
  // This pass reaches the 11 entries past the last row, 89 to 99, which the second pass does not
  // touch, so they hold defined values even if the caller's array was uninitialized.
  for (int i = 0; i < kCatalogueSize; ++i) {
    // The id is written only here. The second pass relies on position and id being equal, so entry
    // 42 keeps id 42.
    entries[i].id = i;
    // An empty string instead of null lets a reader treat the name as text for unused ids too. Id
    // 73 ends up with the same empty name, false flag and parameter 0 as the padding entries.
    entries[i].name = "";
    entries[i].flag = false;
    entries[i].param = 0;
  }
  // The bound is the row count, since kCatalogue has nothing after index 88. It must not exceed
  // kCatalogueSize either, or this loop would write behind the caller's array. Entry 3 leaves here
  // with the name D-Protocol (Pelco), flag true and parameter 5. If the count were raised without
  // adding a row, the last row would be zero-initialized and its null name would replace the empty
  // string set above.
  for (int i = 0; i < kCatalogueCount; ++i) {
    // The table's names are string literals with static storage, so a pointer to one stays valid
    // for the whole run.
    entries[i].name = kCatalogue[i].name;
    entries[i].flag = kCatalogue[i].flag;
    entries[i].param = kCatalogue[i].param;
  }
}
}  // namespace ptz
