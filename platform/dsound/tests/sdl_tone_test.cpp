// A tone written into a DirectSound buffer comes out of the SDL back end's
// audio device unchanged (SDL's disk driver writes what the device played to
// a file; the offscreen video driver needs no display).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_home.h"

namespace sdl_tone_test {

namespace {

TEST(DirectSoundSdl, ToneComesOutOfTheDiskDriverUnchanged) {
  vistrel::test::TempHome home;
  const std::string file = home.path() + "/tone.raw";
  const std::string command = "env VISTREL_DESKTOP=sdl SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk DISPLAY= "
                              "SDL_DISKAUDIOFILE='" + file + "' '" + vistrel::test::testProgram("dsound_tone") +
                              "' 8000 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char line[256];
  while (std::fgets(line, sizeof line, out)) text += line;
  ASSERT_EQ(::pclose(out), 0) << text;
  if (text.find("backend sdl") == std::string::npos) GTEST_SKIP() << "SDL could not start here:\n" << text;
  unsigned long long pulled = 0;
  auto at = text.find("pulled ");
  ASSERT_NE(at, std::string::npos) << text;
  pulled = std::stoull(text.substr(at + 7));

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // SDL opens the device paused and may write a period of silence of its own
  // before the first pull (a loaded machine leaves it the time): that much
  // leads the file, and everything pulled follows unchanged.
  ASSERT_GE(bytes.size(), pulled);
  const std::size_t lead = bytes.size() - pulled;
  ASSERT_EQ(lead % 2, 0u) << lead;
  for (std::size_t i = 0; i < lead; ++i)
    if (bytes[i] != 0) FAIL() << "byte " << i << " before the first pull is not silence";
  ASSERT_GE(pulled, 16000u) << "the whole second of tone was played";
  for (std::size_t i = 0; i + 1 < pulled; i += 2) {
    const auto got = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[lead + i]) |
                                               (static_cast<std::uint8_t>(bytes[lead + i + 1]) << 8));
    const auto n = static_cast<double>(i / 2);
    const long want = i < 16000 ? std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * n / 8000.0)) : 0;
    if (got != want) FAIL() << "sample " << i / 2 << ": " << got << " for " << want;
  }
}

}  // namespace

}  // namespace sdl_tone_test
