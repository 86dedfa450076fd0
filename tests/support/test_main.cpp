// The main of every test program. The tests run on an emulated machine of
// their own: whatever a test, or a thread or peer it leaves behind, does
// outside its own TempHome lands in this folder, never in the user's
// machine home, and the folder is removed when the program ends.
#include <gmock/gmock.h>

#include "test_home.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  vistrel::test::TempHome home;
  return RUN_ALL_TESTS();
}
