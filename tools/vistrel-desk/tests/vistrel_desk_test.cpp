// vistrel-desk against programs running as processes of their own on a
// headless desktop: the probe program (tests/programs/desk_probe.cpp) is
// screenshotted, clicked, typed into and heard; bad input is refused with a
// clear message while the probe goes on running.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "test_home.h"

namespace vistrel_desk_test {

namespace {

using vistrel::test::DeskProgram;
using vistrel::test::DeskRun;
using vistrel::test::eventually;
using namespace std::chrono_literals;

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;
constexpr std::uint32_t kDesktopBackground = 0x3A6EA5;

std::string describe(const DeskRun& r) { return "exit " + std::to_string(r.code) + ": " + r.out + r.err; }

class DeskTool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(probe_.waitForWindow("Desk Probe")) << probe_.pid(); }

  // The screen pixel at (x, y) in a fresh screenshot (1 << 24 when none).
  std::uint32_t screenPixel(int x, int y) {
    const std::string png = probe_.file("screen.png");
    std::uint32_t rgb = 1u << 24;
    const DeskRun r = probe_.desk({"shot", png});
    if (r.code != 0 || !vistrel::test::pngPixel(png, x, y, rgb)) ADD_FAILURE() << describe(r);
    return rgb;
  }
  bool showsSoon(int x, int y, std::uint32_t rgb) {
    return eventually([&] { return screenPixel(x, y) == rgb; });
  }
  std::string windows() { return probe_.desk({"windows"}).out; }
  // The text the probe received, from its second window's title.
  std::string typed() {
    const std::string list = windows();
    const std::size_t at = list.find("\"typed:");
    if (at == std::string::npos) return "?";
    const std::size_t end = list.find('\n', at);
    std::string quoted = list.substr(at + 7, end - at - 8);  // without "typed: and the closing quote
    std::string text;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
      text += quoted[i];
    }
    return text;
  }

  DeskProgram probe_{vistrel::test::testProgram("desk_probe")};
};

TEST_F(DeskTool, ShotShowsTheWholeDesktopAndWindowsListsTheProgramsWindows) {
  ASSERT_TRUE(showsSoon(150, 150, kWhite));  // painted once
  const std::string png = probe_.file("a.png");
  const DeskRun r = probe_.desk({"shot", png});
  ASSERT_EQ(r.code, 0) << describe(r);
  int w = 0, h = 0;
  ASSERT_TRUE(vistrel::test::pngSize(png, w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
  std::uint32_t rgb = 0;
  ASSERT_TRUE(vistrel::test::pngPixel(png, 150, 150, rgb));
  EXPECT_EQ(rgb, kWhite);
  ASSERT_TRUE(vistrel::test::pngPixel(png, 50, 50, rgb));
  EXPECT_EQ(rgb, kDesktopBackground);

  const std::string list = windows();
  EXPECT_NE(list.find(" 100 100 500 400 visible \"DeskProbe\" \"Desk Probe\"\n"), std::string::npos) << list;
  EXPECT_NE(list.find(" 600 100 800 140 visible \"DeskProbeText\" \"typed:\"\n"), std::string::npos) << list;
  // Named by a title (compared without case) instead of the process id.
  const DeskRun byTitle = probe_.deskRaw({"--title", "desk PROBE", "windows"});
  EXPECT_EQ(byTitle.code, 0) << describe(byTitle);
  EXPECT_EQ(byTitle.out, list);
}

TEST_F(DeskTool, ClicksReachTheWindowAndShowOnTheScreen) {
  struct Case {
    std::vector<std::string> click;
    int x, y;
    std::uint32_t shows;
  };
  const Case cases[] = {
      {{"click", "150", "150"}, 150, 150, kRed},
      {{"click", "200", "150", "right"}, 200, 150, kBlue},
      {{"click", "250", "150", "double"}, 250, 150, kGreen},
  };
  for (const Case& c : cases) {
    const DeskRun r = probe_.desk(c.click);
    ASSERT_EQ(r.code, 0) << describe(r);
    EXPECT_TRUE(showsSoon(c.x, c.y, c.shows)) << c.click.back() << ": " << std::hex << screenPixel(c.x, c.y);
  }
  // A key by name: F6 turns the window yellow.
  const DeskRun r = probe_.desk({"key", "F6"});
  ASSERT_EQ(r.code, 0) << describe(r);
  EXPECT_TRUE(showsSoon(400, 350, kYellow));
}

TEST_F(DeskTool, TextAndKeysArriveAsTheCharactersTheyType) {
  // Every printable ASCII character, through the keys of the US layout
  // (Shift where needed), then a character no key types.
  std::string ascii;
  for (char c = ' '; c <= '~'; ++c) ascii += c;
  DeskRun r = probe_.desk({"text", ascii});
  ASSERT_EQ(r.code, 0) << describe(r);
  EXPECT_TRUE(eventually([&] { return typed() == ascii; })) << typed();
  r = probe_.desk({"text", "\xC3\xA9\xED\x95\x9C"});  // é and 한
  ASSERT_EQ(r.code, 0) << describe(r);
  EXPECT_TRUE(eventually([&] { return typed() == ascii + "\xC3\xA9\xED\x95\x9C"; })) << typed();
  // Keys that type control characters give each exactly once.
  for (const char* key : {"Enter", "Tab", "Backspace", "Escape", "Ctrl+C", "Shift+A"}) {
    r = probe_.desk({"key", key});
    ASSERT_EQ(r.code, 0) << key << ": " << describe(r);
  }
  EXPECT_TRUE(eventually([&] { return typed() == ascii + "\xC3\xA9\xED\x95\x9C<13><9><8><27><3>A"; })) << typed();
}

// What a WAV file written by the tool holds.
struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::size_t frames = 0;
  int peak = 0;
  std::size_t loud = 0;  // frames at the probe's tone level
};

bool readWav(const std::string& path, Wav& got) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 44) return false;
  auto u16 = [&](std::size_t at) { return b[at] | (b[at + 1] << 8); };
  got = Wav{};
  got.channels = u16(22);
  got.rate = u16(24) | (u16(26) << 16);
  got.bits = u16(34);
  if (got.bits != 16 || got.channels < 1) return false;
  got.frames = (b.size() - 44) / (2 * got.channels);
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
    const int v = std::abs(static_cast<int>(static_cast<std::int16_t>(u16(i))));
    got.peak = std::max(got.peak, v);
    if (v > 6000) ++got.loud;
  }
  got.loud /= got.channels;
  return true;
}

// Marks, presses F5 and fetches the sound until the whole half second of the
// probe's tone is in it.
void expectToneBack(DeskProgram& probe, const std::string& wav, Wav& got) {
  ASSERT_EQ(probe.desk({"sound-mark"}).code, 0);
  ASSERT_EQ(probe.desk({"key", "F5"}).code, 0);
  DeskRun r;
  // A 440 Hz sine of amplitude 12000 is above 6000 two thirds of the time.
  const bool whole = eventually([&] {
    r = probe.desk({"sound", wav});
    return r.code == 0 && readWav(wav, got) && got.loud > static_cast<std::size_t>(got.rate) / 2 * 6 / 10;
  });
  ASSERT_TRUE(whole) << describe(r) << " peak " << got.peak << " loud frames " << got.loud;
  EXPECT_GT(got.peak, 11000);
  EXPECT_LE(got.peak, 12001);
}

TEST_F(DeskTool, SoundPlayedSinceTheMarkComesBackAsAWavFile) {
  const std::string wav = probe_.file("tone.wav");
  DeskRun r = probe_.desk({"sound", wav});
  EXPECT_EQ(r.code, 1) << describe(r);
  EXPECT_NE(r.err.find("mark"), std::string::npos) << r.err;

  Wav got;
  expectToneBack(probe_, wav, got);
  // An independent reader takes the file as it is.
  std::string info;
  if (std::FILE* p = popen(("sox --info '" + wav + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) info += buffer;
    EXPECT_EQ(pclose(p), 0) << info;
  }
  EXPECT_NE(info.find("Channels       : " + std::to_string(got.channels) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Sample Rate    : " + std::to_string(got.rate) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" = " + std::to_string(got.frames) + " samples"), std::string::npos) << info;
  EXPECT_NE(info.find("16-bit Signed Integer PCM"), std::string::npos) << info;
}

// The same tool against a program on the SDL back end (offscreen video, the
// disk audio driver writing to nowhere): the screen it composes for SDL and
// the PCM SDL's audio thread pulled.
TEST(DeskToolSdl, ShotClickAndSoundThroughTheSdlBackEnd) {
  DeskProgram probe(vistrel::test::testProgram("desk_probe"), {},
                    {"VISTREL_DESKTOP=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk",
                     "SDL_DISKAUDIOFILE=/dev/null", "DISPLAY="});
  ASSERT_TRUE(probe.waitForWindow("Desk Probe"));
  std::ifstream err(probe.file("program.err"));
  const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  if (said.find("running headless") != std::string::npos) GTEST_SKIP() << "SDL could not start here:\n" << said;

  ASSERT_EQ(probe.desk({"click", "150", "150"}).code, 0);
  const std::string png = probe.file("a.png");
  std::uint32_t rgb = 0;
  EXPECT_TRUE(eventually([&] {
    return probe.desk({"shot", png}).code == 0 && vistrel::test::pngPixel(png, 150, 150, rgb) && rgb == kRed;
  })) << std::hex << rgb;
  Wav got;
  expectToneBack(probe, probe.file("tone.wav"), got);
}

TEST_F(DeskTool, DragEndsWhereItIsReleasedAndControlsListsChildrenWithTheirRows) {
  // Pressed at one point, released at another: the probe marks both.
  const DeskRun r = probe_.desk({"drag", "150", "200", "300", "250"});
  ASSERT_EQ(r.code, 0) << describe(r);
  EXPECT_TRUE(showsSoon(300, 250, 0xFF00FF));
  EXPECT_EQ(screenPixel(150, 200), kRed);

  std::string handle;
  {
    std::istringstream lines(windows());
    for (std::string line; std::getline(lines, line);)
      if (line.find("\"Desk Probe Lists\"") != std::string::npos) handle = line.substr(0, line.find(' '));
  }
  ASSERT_FALSE(handle.empty()) << windows();
  const DeskRun c = probe_.desk({"controls", handle});
  ASSERT_EQ(c.code, 0) << describe(c);
  // The list box at (610,210), 120 wide and as tall as its whole rows fit
  // in 60 (how many rows that is depends on the font's height), with its two
  // rows, the second selected; the button beside it; texts quoted as
  // windows quotes them.
  const std::size_t list = c.out.find(" 5 610 210 730 ");
  ASSERT_NE(list, std::string::npos) << c.out;
  const int bottom = std::atoi(c.out.c_str() + list + 15);
  EXPECT_GT(bottom, 250) << c.out;
  EXPECT_LE(bottom, 270) << c.out;
  const std::size_t rest = c.out.find(' ', list + 15);
  EXPECT_EQ(c.out.find(" visible enabled \"LISTBOX\" \"\"\n"
                       "  row 0 \"alpha\"\n"
                       "  row 1 \"beta \\\"two\\\"\"\n"
                       "  selected 1\n",
                       rest),
            rest)
      << c.out;
  EXPECT_NE(c.out.find(" 7 610 280 670 304 visible enabled \"BUTTON\" \"Press\"\n"), std::string::npos) << c.out;
  // A window without children lists nothing.
  std::string probeHandle = windows();
  probeHandle = probeHandle.substr(0, probeHandle.find(" 100 100 500 400 visible \"DeskProbe\""));
  probeHandle = probeHandle.substr(probeHandle.rfind('\n') == std::string::npos ? 0 : probeHandle.rfind('\n') + 1);
  const DeskRun none = probe_.desk({"controls", probeHandle});
  EXPECT_EQ(none.code, 0) << describe(none);
  EXPECT_EQ(none.out, "");
}

TEST_F(DeskTool, BadInputGetsAClearMessageAndTheProgramGoesOn) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
    bool byPid = true;
  };
  const Case cases[] = {
      {{"--title", "No Such Window", "windows"}, 1, "no window titled \"No Such Window\"", false},
      {{"click", "1280", "10"}, 1, "outside the 1280x1024 screen"},
      {{"click", "-1", "10"}, 1, "outside the 1280x1024 screen"},
      {{"click", "10", "99999"}, 1, "outside the 1280x1024 screen"},
      {{"shot", "/nonexistent-folder/a.png"}, 1, "cannot write /nonexistent-folder/a.png"},
      {{"key", "Hyper+Q"}, 1, "unknown key name \"Hyper+Q\""},
      {{"text", "a\x01"}, 1, "control character"},
      {{"text", "\xC3"}, 1, "not valid UTF-8"},
      {{"click", "ten", "10"}, 2, "whole numbers"},
      {{"drag", "10", "10", "1300", "10"}, 1, "outside the 1280x1024 screen"},
      {{"drag", "10", "10", "20"}, 2, "drag takes X1 Y1 X2 Y2"},
      {{"controls", "0x12345678"}, 1, "no top-level window 12345678"},
      {{"controls", "window"}, 2, "not a window handle"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"windows"}, 2, "name the program", false},
  };
  for (const Case& c : cases) {
    const DeskRun r = c.byPid ? probe_.desk(c.args) : probe_.deskRaw(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << ": " << describe(r);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(probe_.running());
  }
  // Nothing of it reached the window; it still answers.
  EXPECT_EQ(typed(), "");
  EXPECT_TRUE(showsSoon(150, 150, kWhite));

  // A sound that cannot be written.
  ASSERT_EQ(probe_.desk({"sound-mark"}).code, 0);
  ASSERT_EQ(probe_.desk({"key", "F5"}).code, 0);
  EXPECT_TRUE(eventually([&] {
    const DeskRun r = probe_.desk({"sound", probe_.file("no-folder/x.wav")});
    return r.code == 1 && r.err.find("cannot write") != std::string::npos;
  }));
  EXPECT_TRUE(probe_.running());
  EXPECT_EQ(probe_.desk({"windows"}).code, 0);
}

// A test that watches one window from a thread of its own while it reads
// another: two threads asking at once each get their own answer.
TEST_F(DeskTool, TwoThreadsAskingAtOnceEachGetTheirOwnAnswer) {
  constexpr int kAsks = 15;
  int listed = 0, refused = 0;
  std::string wrong;
  std::thread other([&] {
    for (int i = 0; i < kAsks; ++i) {
      const DeskRun r = probe_.desk({"click", "-1", "10"});
      if (r.code == 1 && r.out.empty() && r.err.find("outside the 1280x1024 screen") != std::string::npos) ++refused;
    }
  });
  for (int i = 0; i < kAsks; ++i) {
    const DeskRun r = probe_.desk({"windows"});
    if (r.code == 0 && r.err.empty() && r.out.find("\"Desk Probe\"") != std::string::npos)
      ++listed;
    else
      wrong = describe(r);
  }
  other.join();
  EXPECT_EQ(listed, kAsks) << wrong;
  EXPECT_EQ(refused, kAsks);
}

TEST(DeskToolTargets, ProgramsWithoutADesktopAreNamedAsSuch) {
  // On the bus with a window record but no desktop of its own.
  DeskProgram peer(vistrel::test::testProgram("bus_peer"), {"Lonely", "LonelyClass", "/dev/null", "linger"});
  // Its home is private; the record shows up once the peer is on the bus.
  const auto onBus = [&] {
    const DeskRun r = peer.deskRaw({"--title", "Lonely", "windows"});
    return r.err.find("has no desktop") != std::string::npos;
  };
  EXPECT_TRUE(eventually(onBus));
  DeskRun r = peer.desk({"shot", peer.file("a.png")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("process " + std::to_string(peer.pid()) + " has no desktop"), std::string::npos) << r.err;
  EXPECT_TRUE(peer.running());

  // A process that has ended.
  DeskProgram ended("/bin/true");
  const std::string gone = std::to_string(ended.pid());
  EXPECT_TRUE(eventually([&] { return !ended.running(); }));
  r = peer.deskRaw({"--pid", gone, "windows"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("there is no process " + gone), std::string::npos) << r.err;
}

// The entry applies the bus's peer rule: a client running as another user
// gets a refusal and nothing else, and the program answers its own user on.
TEST_F(DeskTool, AnotherUsersClientIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
  const std::string entry = probe_.home() + "/bus/" + std::to_string(probe_.pid()) + ".desk";
  // Let another user reach the socket at all; the entry itself must refuse.
  // The program closes its bus folder to other users again whenever it uses
  // it, so the socket is reached through a second name in a folder of the
  // test's own (a socket's hard link leads to the same listening socket).
  // The folder lies beside the home, on its file system.
  std::string folder = probe_.home() + "-open-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string socket = folder + "/entry";
  ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
  ASSERT_EQ(link(entry.c_str(), socket.c_str()), 0) << std::strerror(errno);
  ASSERT_EQ(chmod(socket.c_str(), 0666), 0);
  // A request for the window list, written field by field: "VDSK", version 1,
  // command 2, x, y, option and text length 0.
  std::uint8_t request[24] = {'V', 'D', 'S', 'K', 1, 0, 2, 0};
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(11);
    [[maybe_unused]] ssize_t n = send(fd, request, sizeof request, MSG_NOSIGNAL);
    std::uint8_t reply[4096];
    std::size_t got = 0;
    for (ssize_t k; (k = read(fd, reply + got, sizeof reply - got)) > 0;) got += static_cast<std::size_t>(k);
    // "VDSR", version 1, status 3 (refused), no payload, a message saying so.
    if (got < 20 || std::memcmp(reply, "VDSR\x01\x00\x03\x00", 8) != 0) _exit(12);
    for (int i = 12; i < 20; ++i)
      if (reply[i] != 0) _exit(13);
    if (std::string(reinterpret_cast<char*>(reply) + 20, got - 20).find("refused") == std::string::npos) _exit(14);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ::unlink(socket.c_str());
  ::rmdir(folder.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(probe_.running());
  EXPECT_NE(windows().find("\"Desk Probe\""), std::string::npos);
}

}  // namespace

}  // namespace vistrel_desk_test
