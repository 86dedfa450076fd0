// The protocol catalogue.
#include "catalogue.h"

namespace ptz {
namespace {
struct Row {
  const char* name;
  bool flag;
  int param;
};
constexpr Row kRows[kCatalogueCount] = {
    {"ZMQ-100 (ORNO)", true, 2},  // 0
    {"WJ-SX550A (Panasonic)", true, 0},  // 1
    {"HID-2406 (HiTron)", true, 0},  // 2
    {"D-Protocol (Pelco)", true, 5},  // 3
    {"Receiver/MPU (Sungjin)", true, 2},  // 4
    {"KTD-312 (Kalatel)", true, 0},  // 5
    {"Samsung Dome (SEC)", true, 0},  // 6
    {"CRR-1660s (Fine)", true, 0},  // 7
    {"CRD-J6416 (Chilsung)", true, 0},  // 8
    {"Samsung MRX-1000 (SEC)", true, 2},  // 9
    {"G3 Basic AutoDome (Philips)", true, 0},  // 10
    {"Orbiter Microsphere (Ademco video)", true, 0},  // 11
    {"Delta Dome II/Ultra IV (Sensormatic)", true, 0},  // 12
    {"Spectra Dome (Pelco)", true, 0},  // 13
    {"UltrakDom KD6 (Ultrak)", true, 0},  // 14
    {"Samsung SPEED DOME (SKV)", true, 0},  // 15
    {"Zoom Camera (SEC)", true, 1},  // 16
    {"WV-CS850/854 (Panasonic)", true, 0},  // 17
    {"GRU1604A (LG Honeywell)", true, 0},  // 18
    {"PIH-717 (Lilin)", true, 0},  // 19
    {"HSD-25X (Honeywell)", true, 0},  // 20
    {"Fastrax II - Speed Dome Protocol (HiTron)", true, 0},  // 21
    {"UltrakDom KD6 Z-Series (Ultrak)", true, 0},  // 22
    {"VC-C4 (Canon)", true, 0},  // 23
    {"TK-S576 (JVC)", true, 0},  // 24
    {"Dongyang Power Controller", true, 4},  // 25
    {"CDC2400 (DynaColor)", true, 0},  // 26
    {"Speed Dome Ultra VI for (Sensormatic)", true, 0},  // 27
    {"ZC-SD622J (CBC)", true, 0},  // 28
    {"Siemens SCU (Siemens)", true, 3},  // 29
    {"PTC-200C - CVAS Protocol (ELMO)", false, 0},  // 30
    {"DRX-500 (Dongyang Unitech)", true, 2},  // 31
    {"GHSD-7425 Series (GSP)", false, 0},  // 32
    {"GSSC-7344 Series (GSP)", false, 0},  // 33
    {"GZEC-7448 Series (GSP)", false, 1},  // 34
    {"360 Vision (360 Vision)", false, 0},  // 35
    {"Vicon Protocol (Vicon)", true, 5},  // 36
    {"HSDN-251 (Honeywell)", true, 0},  // 37
    {"HDC(GC) 655/755/855 (Honeywell)", true, 1},  // 38
    {"Pellu 2036 - P Protocol (Pellu)", true, 2},  // 39
    {"CDC 2500 (Costar)", true, 0},  // 40
    {"VRX-2201 (Inter-M)", true, 2},  // 41
    {"DY-255RXC (Dongyang)", true, 2},  // 42
    {"VC-C50i (Canon)", false, 0},  // 43
    {"SIC722CV (Costar)", false, 0},  // 44
    {"22x AF Zoom (HiTron)", false, 0},  // 45
    {"DMP-1223 (Tokina)", false, 0},  // 46
    {"LPT_A100L (LG)", true, 2},  // 47
    {"SRX-100B (SKV)", true, 2},  // 48
    {"BDR5XX (ernitec)", false, 0},  // 49
    {"Fast/SmartScan (Diamond)", false, 0},  // 50
    {"VCLTP", false, 0},  // 51
    {"XenoDome (Xeno)", false, 0},  // 52
    {"OmniView (Atv)", false, 0},  // 53
    {"Dennard2060 (Dennard)", false, 0},  // 54
    {"MPC-2 (ITA)", false, 0},  // 55
    {"GRX_1000A (GEOSAN)", true, 2},  // 56
    {"PTC_250C (ELMO)", true, 0},  // 57
    {"ORX_1000 (SYSMAINA)", true, 2},  // 58
    {"NOVUS-C", false, 2},  // 59
    {"CRX-1401 (ERAESEEDS)", true, 2},  // 60
    {"ADTT16E/EIM sensornet (AD)", true, 2},  // 61
    {"Fastrax 2 - Minitrax Protocol (HiTron)", true, 0},  // 62
    {"Solaris", false, 2},  // 63
    {"NK-97CHE (NIKO)", true, 0},  // 64
    {"C-CC501 (TOA)", true, 0},  // 65
    {"LG Speed Dome", true, 0},  // 66
    {"PTC_400C (ELMO)", true, 0},  // 67
    {"CCDA for (Siemens)", false, 0},  // 68
    {"HRX1000 for (Honeywell)", false, 2},  // 69
    {"GSD series (G4S)", true, 2},  // 70
    {"A730HM for (LG)", true, 0},  // 71
    {"PTC_1000 (ELMO)", true, 0},  // 72
    {"", false, 0},  // 73
    {"EPT_6000S (Yujin)", false, 2},  // 74
    {"EVI_D70 (Sony)", false, 0},  // 75
    {"Fastrax-IIE (HiTron)", true, 0},  // 76
    {"KRE-301/302 (KODICOM)", false, 2},  // 77
    {"E/RS (Checkpoint Systems)", false, 0},  // 78
    {"HC258 (Hitachi)", false, 0},  // 79
    {"AutoDome (BOSCH)", true, 0},  // 80
    {"Ez (RVT)", false, 0},  // 81
    {"Panasonic", false, 0},  // 82
    {"Pelco-D", false, 0},  // 83
    {"Pelco Spectra Dome", false, 0},  // 84
    {"N-Control (NOVUS)", true, 0},  // 85
    {"Ez fixed (RVT)", false, 0},  // 86
    {"PCS-38 (IKEGAMI)", false, 0},  // 87
    {"WV-CW970/CS950 (Panasonic)", true, 0},  // 88
};
}  // namespace

void FillCatalogue(PTZ_PROTOCOL_INFO* entries) {
  for (int i = 0; i < kCatalogueSize; ++i) {
    entries[i].id = i;
    entries[i].name = "";
    entries[i].flag = false;
    entries[i].param = 0;
  }
  for (int i = 0; i < kCatalogueCount; ++i) {
    entries[i].name = kRows[i].name;
    entries[i].flag = kRows[i].flag;
    entries[i].param = kRows[i].param;
  }
}
}  // namespace ptz
