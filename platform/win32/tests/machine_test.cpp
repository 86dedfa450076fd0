#include <thread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kobject.h"
#include "test_home.h"
#include "win32/errors.h"
#include "win32/machine.h"

namespace w = vistrel::win32;

TEST(Machine, HomeFollowsEnvironmentAfterReset) {
  vistrel::test::TempHome home;
  EXPECT_EQ(w::homeDir(), home.path());
  EXPECT_TRUE(std::filesystem::is_directory(home.path()));
}

TEST(HandleTable, InsertFindRemove) {
  auto obj = std::make_shared<w::KObject>();
  HANDLE h = w::insertHandle(obj);
  EXPECT_EQ(w::findHandle(h), obj);
  EXPECT_TRUE(w::removeHandle(h));
  EXPECT_FALSE(w::removeHandle(h));
  EXPECT_EQ(w::findHandle(h), nullptr);
}

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(ERROR_FILE_NOT_FOUND);
  }).join();
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
