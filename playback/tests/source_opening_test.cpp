// The opening of a source driven with a stand-in main window: LOCAL asks for
// the days with the search limit's cutoff, stops at a drive that is not one
// letter, goes back to no source when every request is refused, and the
// permitted cameras come from the edition and the registry's mask; the last
// login is kept cut to its fields for REFRESH.
#include "playback/SourceOpening.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/IRegistry.h"
#include "tests/support/local_time.h"
#include "tests/support/test_home.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace source_opening_test {

using playback::SourceOpening;
using searchcore::FakeSearchCore;
using vistrel::test::LocalTime;

namespace {

// Writes down what the opening asks of the main window.
class FakeSourceWindow : public playback::ISourceWindow {
 public:
  void PrepareSourceChange(int sourceCmd) override { calls.push_back("prepare " + std::to_string(sourceCmd)); }
  void ResetMode() override { calls.push_back("reset"); }
  void ShowPermittedCameras(const BYTE* permitted, int count) override {
    shown.assign(permitted, permitted + count);
    calls.push_back("cameras");
  }
  HWND FindCompanionWindow() override { return nullptr; }

  std::vector<std::string> calls;
  std::vector<BYTE> shown;
};

class LocalOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_appVersion;
    g_appVersion.m_nCameraCount = 16;
    previous_ = vistrel::win32::setClock(&clock_);
    vistrel::win32::clearMessageBoxes();
  }
  void TearDown() override {
    vistrel::win32::setClock(previous_);
    g_appVersion = saved_;
  }
  void Store(const char* name, DWORD value) {
    IRegistry r(0, true);
    ASSERT_TRUE(r.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
    r.Set(name, value);
    r.Close();
  }

  vistrel::test::TempHome home_;
  vistrel::win32::FakeClock clock_{1000, 1'700'000'000'000};
  vistrel::win32::Clock* previous_ = nullptr;
  CAppVersion saved_;
  FakeSearchCore core{nullptr};
  FakeSourceWindow window;
  SourceOpening opening{window};
};

}  // namespace

TEST_F(LocalOpening, AsksForTheDatesWithTheCutoff) {
  g_appVersion.m_bSearchTimeLimit = true;
  Store("AutoDeletion", 1);
  Store("AutoDeletionPeriod", 0);
  Store("SearchfromDate", 20240101);
  opening.OpenLocal(core, "C", false);
  ASSERT_EQ(core.countOf("ReqRecDates"), 1);
  EXPECT_EQ(core.callsTo("ReqRecDates")[0].ints, (std::vector<long long>{0, LocalTime(2023, 12, 31, 23, 59, 59)}));
  EXPECT_EQ(window.calls, (std::vector<std::string>{"cameras", "prepare 11"}));
  EXPECT_TRUE(opening.m_limit.on);
  EXPECT_FALSE(opening.m_limit.byDays);
  EXPECT_EQ(opening.m_limit.fromDate, 20240101);

  // A start date past January 2038 is no limit, never a wrapped time.
  core.clearCalls();
  Store("SearchfromDate", 20390101);
  opening.OpenLocal(core, "C", false);
  EXPECT_EQ(core.callsTo("ReqRecDates").at(0).ints, (std::vector<long long>{0, 0}));

  // An edition without the limit asks from the first day, whatever the
  // registry holds.
  core.clearCalls();
  g_appVersion.m_bSearchTimeLimit = false;
  Store("SearchfromDate", 20240101);
  opening.OpenLocal(core, "C", false);
  EXPECT_EQ(core.callsTo("ReqRecDates").at(0).ints, (std::vector<long long>{0, 0}));
}

TEST_F(LocalOpening, ADriveThatIsNotOneLetterAndRefusedRequestsEndInNoSource) {
  for (const char* drive : {"CD", "", "1"}) {
    window.calls.clear();
    vistrel::win32::clearMessageBoxes();
    opening.OpenLocal(core, drive, false);
    EXPECT_EQ(core.countOf("ReqRecDates"), 0) << drive;
    EXPECT_EQ(vistrel::win32::messageBoxes().size(), 1u) << drive;
    EXPECT_EQ(window.calls, (std::vector<std::string>{"cameras", "prepare 11", "reset"})) << drive;
  }

  // Refused seven times: the source goes back to none.
  window.calls.clear();
  vistrel::win32::clearMessageBoxes();
  core.Fail("ReqRecDates");
  const DWORD start = GetTickCount();
  opening.OpenLocal(core, "c", false);
  EXPECT_EQ(core.countOf("ReqRecDates"), 7);
  EXPECT_EQ(GetTickCount() - start, 600u);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"cameras", "prepare 11", "reset"}));
  EXPECT_TRUE(vistrel::win32::messageBoxes().empty());
}

TEST_F(LocalOpening, PermittedCamerasFromTheEditionAndTheUsersMask) {
  Store("UserCamera", 0x80000005);
  opening.LoadPermittedCameras(core);
  std::vector<BYTE> expected(16, 0);
  expected[0] = expected[2] = 1;
  EXPECT_EQ(window.shown, expected);
  EXPECT_EQ(std::vector<BYTE>(core.permittedCameras(), core.permittedCameras() + 32),
            [&] {
              std::vector<BYTE> all(expected);
              all.resize(32, 0);  // camera 32's bit lies beyond the edition's cameras
              return all;
            }());

  // The OEM 2001 edition takes every camera of the edition.
  g_appVersion.m_bOem2001 = true;
  g_appVersion.m_nCameraCount = 4;
  opening.LoadPermittedCameras(core);
  EXPECT_EQ(window.shown, std::vector<BYTE>(4, 1));
  EXPECT_EQ(std::vector<BYTE>(core.permittedCameras(), core.permittedCameras() + 6),
            (std::vector<BYTE>{1, 1, 1, 1, 0, 0}));
}

TEST_F(LocalOpening, TheLastLoginIsKeptCutAndGivenToTheCore) {
  const playback::LoginTexts typed = playback::LoginTexts::Typed("an-id-longer-than-sixteen", "0123456789abcdefXYZ");
  opening.KeepLogin(core, typed);
  EXPECT_STREQ(core.m_szUserId, "an-id-longer-tha");
  EXPECT_STREQ(core.m_szPassword, "0123456789abcdef");
  EXPECT_STREQ(core.m_szPasswordDigest, typed.digest);

  // What REFRESH logs in with, also after the core's fields were emptied.
  std::memset(core.m_szPassword, 0, sizeof core.m_szPassword);
  const playback::LoginTexts stored = opening.StoredLogin();
  EXPECT_STREQ(stored.userId, "an-id-longer-tha");
  EXPECT_STREQ(stored.password, "0123456789abcdef");
  EXPECT_STREQ(stored.digest, typed.digest);
}

}  // namespace source_opening_test
