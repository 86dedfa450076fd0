// Every id of the protocol catalogue: the factory makes the class the
// catalogue names, and a host drives each one through the operation entry
// on a recorded line.
#include <string>
#include <typeinfo>

#include "catalogue.h"
#include "ptz_support.h"

namespace catalogue_sweep_test {

namespace {

using ptz_test::Channels;
using ptz_test::Drain;

// The class's own name (a class at namespace scope is mangled as its
// length and its name).
std::string ClassOf(DrPTZ& p) {
  std::string mangled = typeid(p).name();
  std::size_t digits = 0;
  while (digits < mangled.size() && std::isdigit(static_cast<unsigned char>(mangled[digits]))) ++digits;
  return mangled.substr(digits);
}

TEST(PtzCatalogueSweep, EveryIdMakesItsClass) {
  for (int id = 0; id < ptz::kCatalogueCount; ++id) {
    SCOPED_TRACE(id);
    const char* cls = ptz::kCatalogue[id].driver;
    std::unique_ptr<DrPTZ> p(DrPTZ::NewPTZ(id));
    if (!cls) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ClassOf(*p), cls);
  }
  EXPECT_EQ(ptz::kCatalogue[73].driver, nullptr);
  EXPECT_EQ(DrPTZ::NewPTZ(ptz::kCatalogueCount), nullptr);
  EXPECT_EQ(DrPTZ::NewPTZ(-1), nullptr);
}

class PtzCatalogueHost : public Channels {};

// Each entry is listed and driven through the flat entry: configured on the
// channel, moved, zoomed and stopped, then switched to the next id.
TEST_F(PtzCatalogueHost, EveryEntryIsListedAndDriven) {
  ASSERT_EQ(RunPTZOperation(1013, 0, 0, 0, 0, 0, nullptr), 89);
  Open(3);
  for (int id = 0; id < ptz::kCatalogueCount; ++id) {
    SCOPED_TRACE(id);
    const char* cls = ptz::kCatalogue[id].driver;
    PTZ_PROTOCOL_INFO entry{};
    ASSERT_EQ(RunPTZOperation(1011, 0, id, 0, 0, 0, &entry), 1);
    EXPECT_EQ(entry.id, id);
    if (!cls) continue;
    PTZ_INFO128 info = ptz_test::Record(id, 0, 1);
    ASSERT_EQ(RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr), 1);
    ASSERT_NE(ptz::ChannelForTest(0)->Protocol(), nullptr);
    EXPECT_EQ(ClassOf(*ptz::ChannelForTest(0)->Protocol()), cls);
    RunPTZOperation(1070, 0, 0, 0, 0, 0, nullptr);  // a continuous move
    RunPTZOperation(1086, 0, 0, 0, 0, 0, nullptr);  // and its stop
    Drain();
  }
}

}  // namespace

}  // namespace catalogue_sweep_test
