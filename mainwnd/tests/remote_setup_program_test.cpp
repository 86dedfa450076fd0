// The remote recorder reached as a new user reaches it: tools/recorderd
// started with no port given, its address typed alone on SETUP's Network
// page, then chosen in REMOTE's site list and logged in to. An address with
// a port in it is refused on the page, with why, and nothing is stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "desk_program.h"
#include "program_desk.h"
#include "recorderd_process.h"

namespace remote_setup_program_test {

namespace fs = std::filesystem;
using program_test::slurp;

namespace {

constexpr std::int32_t kClip = 1'700'006'400 + 10 * 3600;  // 2023-11-15 10:00 UTC
constexpr int kSettingsOk = 1, kAddressBox = 2605, kUserIdBox = 0x8fd, kPasswordBox = 0x8fe;

}  // namespace

TEST(RemoteSetupProgram, AnAddressAloneReachesTheRecorderOnTheProgramsPortAndOneWithAPortIsRefused) {
  program_test::StartFolder start;
  const fs::path root = start.scratch.path();
  const fs::path diskD = root / "diskD";
  fs::create_directories(diskD);
  ASSERT_EQ(std::system(("VISTREL_DRIVE_D='" + diskD.string() + "' " + VISTREL_BIN_DIR "/mkrecording --drive D --cameras 2 --clip " +
                         std::to_string(kClip) + ",20 --size 14 --fps 5 --gop 5 --site Lab > /dev/null 2>&1")
                            .c_str()),
            0);
  const std::string recorderd = std::string(VISTREL_BIN_DIR) + "/recorderd";
  ASSERT_TRUE(vistrel::test::RecorderdProcess::AddUser(recorderd, (root / "users").string(), "operator", "secret"));
  // No port given: recorderd's own. It listens on a loopback address of
  // this run's own (every 127.x.y.z is the loopback), so that another run
  // on the same port elsewhere on the machine does not stand in its way.
  const unsigned pid = static_cast<unsigned>(getpid());
  const std::string address = "127." + std::to_string((pid >> 14) % 254 + 1) + "." + std::to_string((pid >> 7) % 128) +
                              "." + std::to_string(pid % 128 + 2);
  setenv("VISTREL_DRIVE_D", diskD.c_str(), 1);
  vistrel::test::RecorderdProcess recorder(
      recorderd, root.string(), {"--users", (root / "users").string(), "--drive", "D", "--address", address},
      /*freePort=*/false);
  unsetenv("VISTREL_DRIVE_D");
  ASSERT_GT(recorder.port(), 0) << recorder.log();

  const std::string machine = (root / "machine").string();
  std::ofstream(program_test::settingsFile(machine)) << "[General]\r\nAutoLoad=0\r\n[Network]\r\nUseLAN=1\r\n";
  vistrel::test::DeskProgram program(
      std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
      {"VISTREL_HOME=" + machine, "VISTREL_DRIVE_C=" + fs::path(VISTREL_BIN_DIR).parent_path().string() + "/demo/drive_c",
       "VISTREL_DEBUG=1"});
  ASSERT_TRUE(program.waitForWindow("Vistrel", 20000) && program_test::waitForSplashToGo(program))
      << slurp(program.file("program.err"));
  const std::string main = program_test::shownHandle(program, "Vistrel");
  ASSERT_FALSE(main.empty());
  auto err = [&] { return slurp(program.file("program.err")); };
  auto clickControl = [&](const std::string& window, int id) {
    std::optional<program_test::ListedControl> c;
    return vistrel::test::eventually([&] { return (c = program_test::shownControl(program, window, id)).has_value(); }) &&
           program_test::clickMiddle(program, c->r);
  };

  // SETUP, its Network page, the address typed into the address box.
  auto typeAddress = [&](const std::string& address) {
    std::string settings;
    if (!clickControl(main, program_test::kSetupCommand) ||
        !vistrel::test::eventually([&] { return !(settings = program_test::shownHandle(program, "Settings")).empty(); }))
      return std::string();
    const auto tabs = program_test::shownControl(program, settings, program_test::kSettingsTabs);
    if (!tabs || tabs->tabs.size() != 3 || !program_test::clickMiddle(program, tabs->tabs[1]) ||
        !clickControl(settings, kAddressBox) || program.desk({"text", address}).code != 0)
      return std::string();
    return settings;
  };
  const std::string withPort = address + ":" + std::to_string(recorder.port());
  std::string settings = typeAddress(withPort);
  ASSERT_FALSE(settings.empty()) << program.desk({"windows"}).out << err();
  ASSERT_TRUE(clickControl(settings, kSettingsOk));
  // Refused with why; the dialog stays, and Cancel stores nothing.
  EXPECT_TRUE(vistrel::test::eventually([&] {
    return err().find("\"" + withPort + "\" cannot be used as a recorder's address: give the address alone") !=
           std::string::npos;
  })) << err();
  EXPECT_FALSE(program_test::shownHandle(program, "Settings").empty());
  ASSERT_EQ(program.desk({"key", "Escape"}).code, 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return program_test::shownHandle(program, "Settings").empty(); }));
  EXPECT_EQ(slurp(program_test::settingsFile(machine).string()).find(withPort), std::string::npos);

  // The address alone is taken.
  settings = typeAddress(address);
  ASSERT_FALSE(settings.empty()) << program.desk({"windows"}).out << err();
  ASSERT_TRUE(clickControl(settings, kSettingsOk));
  ASSERT_TRUE(vistrel::test::eventually([&] { return program_test::shownHandle(program, "Settings").empty(); })) << err();

  // REMOTE: the site list holds the address; its row chosen and connected,
  // the login typed.
  int left = 0, top = 0;
  ASSERT_TRUE(program_test::mainWindowOrigin(program, left, top));
  ASSERT_EQ(program.desk({"click", std::to_string(left + 842), std::to_string(top + 361)}).code, 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return !program_test::shownHandle(program, "Remote Site").empty(); }))
      << program.desk({"windows"}).out << err();
  ASSERT_EQ(program.desk({"key", "Tab"}).code, 0);
  ASSERT_EQ(program.desk({"key", "Down"}).code, 0);
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  std::string login;
  ASSERT_TRUE(vistrel::test::eventually([&] { return !(login = program_test::shownHandle(program, "Login")).empty(); }))
      << program.desk({"windows"}).out << err();
  ASSERT_TRUE(clickControl(login, kUserIdBox));
  ASSERT_EQ(program.desk({"text", "operator"}).code, 0);
  ASSERT_TRUE(clickControl(login, kPasswordBox));
  ASSERT_EQ(program.desk({"text", "secret"}).code, 0);
  ASSERT_EQ(program.desk({"key", "Enter"}).code, 0);
  // Logged in on the recorder, and nothing refused on the way.
  EXPECT_TRUE(vistrel::test::eventually([&] { return recorder.log().find("user \"operator\" logged in") != std::string::npos; },
                                        std::chrono::seconds(15)))
      << recorder.log() << err();
  EXPECT_EQ(err().find("The network transfer failed"), std::string::npos) << err();
}

}  // namespace remote_setup_program_test
