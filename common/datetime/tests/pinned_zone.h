// A test fixture that pins the process's time zone (TZ) and puts the
// previous zone back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win32/crt.h"

class PinnedZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    previous_ = tz ? tz : "";
  }
  void TearDown() override { zone(previous_.c_str()); }
  static void zone(const char* tz) {
    _putenv_s("TZ", tz);
    _tzset();
  }

 private:
  std::string previous_;
};
