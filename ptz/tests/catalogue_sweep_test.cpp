// Every id of the protocol catalogue: the factory makes the class the
// catalogue names, and a host drives each one through the operation entry
// on a recorded line.
#include <string>
#include <typeinfo>

#include "ptz_support.h"

namespace {

using ptz_test::Channels;
using ptz_test::Drain;

struct IdClass {
  int id;
  const char* cls;  // null: the id has no class
};

constexpr IdClass kCatalogue[] = {
    {0, "DrPTZ_ORNO1"}, {1, "DrPTZ_Panasonic1"}, {2, "DrPTZ_Hitron"}, {3, "DrPTZ_PelcoD"},
    {4, "DrPTZ_SungJin"}, {5, "DrPTZ_Kalatel"}, {6, "DrPTZ_SamsungDom"}, {7, "DrPTZ_Fine"},
    {8, "DrPTZ_Chilsung"}, {9, "DrPTZ_SamsungMRX1000"}, {10, "DrPTZ_PhilipsDome"}, {11, "DrPTZ_Ademco"},
    {12, "DrPTZ_Sensormatic"}, {13, "DrPTZ_PelcoSpectra"}, {14, "DrPTZ_UltrakDomeKD6"},
    {15, "DrPTZ_SamsungVentra"}, {16, "DrPTZ_SamsungZoom"}, {17, "DrPTZ_PanasonicWV"}, {18, "DrPTZ_Honeywell"},
    {19, "DrPTZ_Lilin"}, {20, "DrPTZ_Hitron"}, {21, "DrPTZ_HitronFastrax2"}, {22, "DrPTZ_UltrakDomeKD6_Z"},
    {23, "DrPTZ_CanonVC_C4"}, {24, "DrPTZ_VictorTK_S576"}, {25, "DrPTZ_DongyangPC"}, {26, "DrPTZ_DynaColor"},
    {27, "DrPTZ_SensormaticUltra6Siemens"}, {28, "DrPTZ_TOA_C_CC554"}, {29, "DrPTZ_SiemensSCU"},
    {30, "DrPTZ_ELMO_PTC200C"}, {31, "DrPTZ_DongyangDSC230"}, {32, "DrPTZ_GSP_GHSD7425N"},
    {33, "DrPTZ_GSP_GSSC7344N"}, {34, "DrPTZ_GSP_GZEC7448N"}, {35, "DrPTZ_360Vision"}, {36, "DrPTZ_Vicon"},
    {37, "DrPTZ_HSDN251"}, {38, "DrPTZ_HDC655"}, {39, "DrPTZ_Pellu20xx"}, {40, "DrPTZ_CDC2500Costar"},
    {41, "DrPTZ_InterM_VRX2201"}, {42, "DrPTZ_DY_255RXC"}, {43, "DrPTZ_CanonVC_C50i"}, {44, "DrPTZ_HICM481"},
    {45, "DrPTZ_HICM481"}, {46, "DrPTZ_DMP1223"}, {47, "DrPTZ_LPT_A100L"}, {48, "DrPTZ_SRX_100B"},
    {49, "DrPTZ_Ernitec"}, {50, "DrPTZ_UltrakDomeKD6_Z"}, {51, "DrPTZ_Ademco"}, {52, "DrPTZ_360Vision"},
    {53, "DrPTZ_HitronFastrax2"}, {54, "DrPTZ_Dennard2060"}, {55, "DrPTZ_MPC_2"}, {56, "DrPTZ_GRX_1000A"},
    {57, "DrPTZ_ELMO_PTC250C"}, {58, "DrPTZ_ORX_1000"}, {59, "DrPTZ_HitronFastrax2"}, {60, "DrPTZ_CRX_1401"},
    {61, "DrPTZ_Sensornet_VM16_ADTT16"}, {62, "DrPTZ_HitronFastrax2E"}, {63, "DrPTZ_Bewator_Solaris_Dome"},
    {64, "DrPTZ_NK_97che"}, {65, "DrPTZ_TOA_C_CC554"}, {66, "DrPTZ_LG_Speed_Dome"}, {67, "DrPTZ_ELMO_PTC400C"},
    {68, "DrPTZ_Siemens_CCDA"}, {69, "DrPTZ_Honeywell_HRX1000"}, {70, "DrPTZ_HitronFastrax2"},
    {71, "DrPTZ_LG_A730HM"}, {72, "DrPTZ_ELMO_PTC1000"}, {73, nullptr}, {74, "DrPTZ_Yujin_EPT_6000S"},
    {75, "DrPTZ_Sony_EVI_D70"}, {76, "DrPTZ_Hitron_Fastrax_IIE"}, {77, "DrPTZ_Kodicom"},
    {78, "DrPTZ_Checkpoint_Systems_ERS"}, {79, "DrPTZ_SungJin"}, {80, "DrPTZ_BOSCH_AutoDome"},
    {81, "DrPTZ_RVT_Ez"}, {82, "DrPTZ_PanasonicWV_Panasonic_OEM"}, {83, "DrPTZ_PelcoD_Panasonic_OEM"},
    {84, "DrPTZ_PelcoSpectra_Panasonic_OEM"}, {85, "DrPTZ_NovusControl"}, {86, "DrPTZ_RVT_Ez_Fixed"},
    {87, "DrPTZ_Ikegami_PCS_38"}, {88, "DrPTZ_PanasonicWV_CW970"},
};
static_assert(std::size(kCatalogue) == 89);

// The class's own name (a class at namespace scope is mangled as its
// length and its name).
std::string ClassOf(DrPTZ& p) {
  std::string mangled = typeid(p).name();
  std::size_t digits = 0;
  while (digits < mangled.size() && std::isdigit(static_cast<unsigned char>(mangled[digits]))) ++digits;
  return mangled.substr(digits);
}

TEST(PtzCatalogueSweep, EveryIdMakesItsClass) {
  for (const IdClass& row : kCatalogue) {
    SCOPED_TRACE(row.id);
    std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(row.id));
    if (!row.cls) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ClassOf(*p), row.cls);
  }
}

class PtzCatalogueHost : public Channels {};

// Each entry is listed and driven through the flat entry: configured on the
// channel, moved, zoomed and stopped, then switched to the next id.
TEST_F(PtzCatalogueHost, EveryEntryIsListedAndDriven) {
  ASSERT_EQ(RunPTZOperation(1013, 0, 0, 0, 0, 0, nullptr), 89);
  Open(3);
  for (const IdClass& row : kCatalogue) {
    SCOPED_TRACE(row.id);
    PTZ_PROTOCOL_INFO entry{};
    ASSERT_EQ(RunPTZOperation(1011, 0, row.id, 0, 0, 0, &entry), 1);
    EXPECT_EQ(entry.id, row.id);
    if (!row.cls) continue;
    PTZ_INFO128 info = ptz_test::Record(row.id, 0, 1);
    ASSERT_EQ(RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr), 1);
    ASSERT_NE(ptz::ChannelForTest(0)->Protocol(), nullptr);
    EXPECT_EQ(ClassOf(*ptz::ChannelForTest(0)->Protocol()), row.cls);
    RunPTZOperation(1070, 0, 0, 0, 0, 0, nullptr);  // a continuous move
    RunPTZOperation(1086, 0, 0, 0, 0, 0, nullptr);  // and its stop
    Drain();
  }
}

}  // namespace
