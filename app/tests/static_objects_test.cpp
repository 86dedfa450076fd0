// The program's objects of static lifetime around the crash report: each
// room's objects are built in the program's order whichever room defines
// them, the report goes in after the application object is built and
// before the entry step, and comes out at exit after the first-use objects
// are gone and while the application object still stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_home.h"

TEST(StaticObjects, TheCrashReportStandsBetweenTheApplicationAndTheFirstUseObjects) {
  vistrel::test::TempHome home;
  const std::string command = "env VISTREL_DESKTOP=headless '" + vistrel::test::testProgram("static_objects_probe") + "'";
  std::FILE* run = ::popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string out;
  char line[256];
  while (std::fgets(line, sizeof line, run)) out += line;
  EXPECT_EQ(::pclose(run), 0);
  EXPECT_EQ(out,
            "first: fonts 0, information dialog 0, site list 0, browse folder 0, application 0, edition record 0\n"
            "after the fonts: fonts 1, information dialog 0, site list 0, browse folder 0, application 0, edition record 0\n"
            "after the information dialog: fonts 1, information dialog 1, site list 0, browse folder 0, application 0, edition record 0\n"
            "after the site list: fonts 1, information dialog 1, site list 1, browse folder 0, application 0, edition record 0\n"
            "after the browse folder: fonts 1, information dialog 1, site list 1, browse folder 1, application 0, edition record 0\n"
            "after the application: fonts 1, information dialog 1, site list 1, browse folder 1, application 1, edition record 0\n"
            "after the edition record: fonts 1, information dialog 1, site list 1, browse folder 1, application 1, edition record 1\n"
            "crash report installed: application 1, sound 8000, filter 0\n"
            "entry: application 1, sound 8000, filter 1\n"
            "first-use object destroyed: application 1, sound 8000, filter 1\n"
            "crash report removed: application 1, sound 8000, filter 0\n");
}
