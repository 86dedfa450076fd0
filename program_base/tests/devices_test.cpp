/*
 * Checks the device search against device lists made up for each case. The helper writes the list
 * into machine.ini of a temporary home and resets the machine, and only then is the search called.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "program_base/devices.h"
#include "test_home.h"
#include "win32/machine.h"

namespace devices_test {

namespace {

void devices(const vistrel::test::TempHome& home, const std::string& section) {
  std::ofstream(home.path() + "/machine.ini") << "[devices]\n" << section;
  // Comes after the write: the stream above is a temporary that closes at the end of its
  // statement, so the list is complete in the file by now.
  vistrel::win32::resetMachine();
}

TEST(Devices, CaptureCardIsFoundByItsNameInsideTheDescription) {
  struct Case {
    std::string listed;
    bool present;
  };
  // The last row's description has over 1100 characters, more than the search's 1024-byte buffer
  // holds.
  const Case cases[] = {
      {"", false},
      {"media0 = Plurio\n", true},
      {"media0 = USB Audio\nmedia1 = Maker Plurio-16 Video Capture\n", true},
      {"media0 = PLURIO capture\nmedia1 = plurio\n", false},
      {"display0 = Plurio\n", false},  // another class
      {"media0 = " + std::string(1100, 'x') + " Plurio\nmedia1 = Audio\n", false},  // too long to read: passed over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    vistrel::test::TempHome home;
    devices(home, c.listed);
    EXPECT_EQ(IsCaptureCardPresent(), c.present);
  }
}

TEST(Devices, DisplayAdapterModels) {
  vistrel::test::TempHome home;
  devices(home, "display0 = ATI Radeon HD 5400 Series\n");
  EXPECT_TRUE(FindMediaDevice(&GUID_DEVCLASS_DISPLAY, "ATI Radeon HD 5400 Series"));
  EXPECT_FALSE(FindMediaDevice(&GUID_DEVCLASS_DISPLAY, "ATI Radeon HD 4300/4500 Series"));
  EXPECT_FALSE(FindMediaDevice(nullptr, "ATI"));  // no class: nothing to list
}

}  // namespace

}  // namespace devices_test
