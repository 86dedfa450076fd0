// SAVE, video, tried as a new user would, on the program started headless
// on a recording the test makes (one camera, 60 s at 30 pictures a second,
// with audio, every picture stamped with its time): LOCAL, SAVE, Video
// Export, Audio ticked, the start an hour back, a compressor chosen, Start, a name typed into the
// file dialog. The AVI is read back by ffprobe and ffmpeg: Motion JPEG
// at 30/1, one frame per recorded picture, each in the camera's
// colour with its own time, and the camera's tone as 8 kHz PCM.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "save_desk.h"
#include <windows.h>
#include "test_home.h"
#include "tools/mkrecording/content.h"

namespace fs = std::filesystem;
using program_test::slurp;

namespace {

constexpr std::int64_t kClipStart = 1796634000;  // 2026-12-07 09:00:00 UTC

std::string run(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::vector<unsigned char> readBytes(const std::string& cmd) {
  std::vector<unsigned char> out;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    unsigned char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.insert(out.end(), buf, buf + n);
    ::pclose(p);
  }
  return out;
}

std::uint32_t cameraRgb(int camera) {
  std::uint8_t y, u, v;
  mkrec::CameraColour(camera, &y, &u, &v);
  auto clamp = [](double d) { return static_cast<int>(std::lround(std::fmin(255, std::fmax(0, d)))); };
  const double c = 1.164 * (y - 16);
  return static_cast<std::uint32_t>(clamp(c + 1.596 * (v - 128)) << 16 |
                                    clamp(c - 0.392 * (u - 128) - 0.813 * (v - 128)) << 8 |
                                    clamp(c + 2.017 * (u - 128)));
}

// One decoded frame, rgb24 top row first.
struct Frame {
  const unsigned char* p;
  int w, h;
  std::uint32_t at(int x, int y) const {
    const unsigned char* c = p + (static_cast<std::size_t>(y) * w + x) * 3;
    return static_cast<std::uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
  }
  static bool bright(std::uint32_t q) { return ((q >> 16) * 299 + ((q >> 8) & 255) * 587 + (q & 255) * 114) / 1000 > 128; }
  // The picture's stamp in tenths of a second, -1 without one.
  long stamp() const {
    const int y = h * 5 / 8;
    auto cell = [&](int i) { return bright(at((2 * i + 1) * w / (2 * mkrec::kStampCells), y)); };
    if (!cell(0) || cell(mkrec::kStampCells - 1)) return -1;
    long value = 0;
    for (int i = 1; i <= mkrec::kStampBits; ++i) value = value << 1 | (cell(i) ? 1 : 0);
    return value;
  }
};

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance) return false;
  return true;
}

// The Goertzel power of `hz` relative to the block's whole power.
double toneShare(const std::int16_t* s, std::size_t n, int rate, double hz) {
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0, total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = s[i];
    const double v = x + k * s1 - s2;
    s2 = s1, s1 = v;
    total += x * x;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return total > 0 ? 2 * power / (total * static_cast<double>(n)) : 0;
}

TEST(VideoOnTheDesk, SaveVideoWithAudioGivesOneFramePerPictureAndTheCamerasTone) {
  program_test::StartFolder start;
  const std::string drive = start.scratch.path() + "/drive_c";
  fs::create_directories(drive);
  ASSERT_EQ(std::system(("env VISTREL_DRIVE_C='" + drive + "' TZ=UTC '" + VISTREL_BIN_DIR +
                         "/mkrecording' --drive C --stamp on --cameras 1 --fps 30 --audio on "
                         "--start 2026-12-07T09:00:00 --length 60 >/dev/null 2>&1")
                            .c_str()),
            0);
  vistrel::test::DeskProgram program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {},
                                     {"VISTREL_DRIVE_C=" + drive, "TZ=UTC", "VISTREL_DEBUG=1"});
  int saveX = 0, saveY = 0;
  const std::string notReady = program_test::readyToSave(program, saveX, saveY);
  ASSERT_EQ(notReady, "");
  const program_test::DeskHands hands{program};
  // What the desk shows, for a failure's message; the screen is kept for a
  // developer who asks for shots.
  auto err = [&] {
    if (const std::string kept = vistrel::test::shotPath("video_desk_last"); !kept.empty())
      program.desk({"shot", kept});
    return program.desk({"windows"}).out + slurp(program.file("program.err"));
  };

  // SAVE, the video export chosen with the arrow key, OK.
  ASSERT_EQ(hands.click(saveX, saveY), 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Save") == 1; }, std::chrono::seconds(10))) << err();
  ASSERT_EQ(hands.desk({"key", "Down"}), 0);
  ASSERT_EQ(hands.desk({"key", "Enter"}), 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Video Export") == 1; }, std::chrono::seconds(10)))
      << err();
  const auto dialog = program_test::shownWindows(program, "Video Export").front();
  // Its controls, in dialog units of the system font, under the caption.
  const LONG units = GetDialogBaseUnits();
  const int ux = LOWORD(units), uy = HIWORD(units);
  const int clientLeft = dialog[0] + GetSystemMetrics(SM_CXDLGFRAME);
  const int clientTop = dialog[1] + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
  auto press = [&](int x, int y) { return hands.click(clientLeft + x * ux / 4, clientTop + y * uy / 8); };
  // Audio on; the start (the picture shown: the day's last) an hour back
  // in the start picker's hour field; Start.
  ASSERT_EQ(press(165, 13), 0);
  ASSERT_EQ(press(64, 33), 0);
  ASSERT_EQ(hands.desk({"key", "Down"}), 0);
  // Motion JPEG, two below the preselected Cinepak in the compressor list
  // (Cinepak itself takes seconds a frame at this size).
  ASSERT_EQ(press(120, 53), 0);
  ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("") > 0; }));
  ASSERT_EQ(hands.desk({"key", "Down"}), 0);
  ASSERT_EQ(hands.desk({"key", "Down"}), 0);
  ASSERT_EQ(hands.desk({"key", "Enter"}), 0);
  // Start, unless the list's Enter reached it already.
  if (!vistrel::test::eventually([&] { return hands.shownCount("Video Export") == 2; }, std::chrono::seconds(1)))
    ASSERT_EQ(press(168, 135), 0);
  // The output's file dialog carries the export's title too.
  ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Video Export") == 2; }, std::chrono::seconds(10)))
      << err();
  ASSERT_EQ(hands.desk({"text", "export.avi"}), 0);

  // The side file is taken once it is whole (its data length written at
  // the close) and before the merge deletes it.
  const fs::path out = start.folder / "export.avi", side = start.folder / "export.wav";
  const fs::path sideCopy = fs::path(start.scratch.path()) / "side.wav";
  std::atomic<bool> watching{true};
  std::thread watcher([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (watching && std::chrono::steady_clock::now() < until) {
      std::ifstream in(side, std::ios::binary);
      unsigned char head[46] = {};
      if (in.read(reinterpret_cast<char*>(head), sizeof head) &&
          (head[42] | head[43] << 8 | head[44] << 16 | head[45] << 24) != 0) {
        std::error_code ec;
        fs::copy_file(side, sideCopy, fs::copy_options::overwrite_existing, ec);
        if (!ec) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ASSERT_EQ(hands.desk({"key", "Enter"}), 0);
  // The end: the message naming the file (the headless desktop answers
  // message boxes itself and logs them).
  const std::string done = "The video has been exported to:";
  const bool ended = vistrel::test::eventually(
      [&] { return slurp(program.file("program.err")).find("MessageBox") != std::string::npos; },
      std::chrono::seconds(90));
  watching = false;
  watcher.join();
  ASSERT_TRUE(ended) << err();
  EXPECT_NE(slurp(program.file("program.err")).find(done), std::string::npos) << err();
  ASSERT_TRUE(fs::exists(out)) << err();
  EXPECT_FALSE(fs::exists(side));
  EXPECT_FALSE(fs::exists(start.folder / "export_.avi"));

  const std::string file = out.string();
  const std::string video = run("ffprobe -v error -select_streams v -show_entries stream=codec_name,r_frame_rate,"
                                "nb_frames,width,height -of csv=p=0 '" + file + "'");
  char codec[32] = {};
  char rate[16] = {};
  int w = 0, h = 0, frames = 0;
  ASSERT_EQ(std::sscanf(video.c_str(), "%31[^,],%d,%d,%15[^,],%d", codec, &w, &h, rate, &frames), 5) << video;
  EXPECT_STREQ(codec, "mjpeg");
  EXPECT_STREQ(rate, "30/1");
  EXPECT_NEAR(frames, 1800, 1);
  EXPECT_EQ(run("ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels "
                "-of csv=p=0 '" + file + "'"),
            "pcm_s16le,8000,1") << err();
  EXPECT_EQ(run("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "") << "decodes cleanly";

  // Every frame in the camera's colour, showing the picture of its place:
  // frame i is the i-th picture of the recording.
  // Read frame by frame, at a quarter of the size: the stamp's cells stay
  // many pixels wide.
  const int fw = w / 2, fh = h / 2;
  const std::size_t size = static_cast<std::size_t>(fw) * fh * 3;
  ASSERT_GT(size, 0u);
  std::FILE* pipe = ::popen(("ffmpeg -v error -i '" + file + "' -map 0:v -vf scale=" + std::to_string(fw) + ":" +
                             std::to_string(fh) + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null")
                                .c_str(),
                            "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<unsigned char> rgb(size);
  int wrongColour = 0, wrongTime = 0, decoded = 0;
  std::string firstWrong;
  for (std::size_t i = 0; std::fread(rgb.data(), 1, size, pipe) == size; ++i, ++decoded) {
    const Frame f{rgb.data(), fw, fh};
    if (!near(f.at(fw * 3 / 4, fh * 3 / 8), cameraRgb(0), 48)) ++wrongColour;
    const long want = static_cast<long>(mkrec::StampValue(kClipStart * 1000 + static_cast<std::int64_t>(i) * 1000 / 30));
    if (f.stamp() != want) {
      if (firstWrong.empty()) {
        firstWrong = "frame " + std::to_string(i) + " shows " + std::to_string(f.stamp()) + ", not " +
                     std::to_string(want);
        // That frame is kept for a developer who asks for shots.
        if (const std::string kept = vistrel::test::shotPath("video_desk_frame"); !kept.empty()) {
          std::ofstream ppm(kept + ".ppm", std::ios::binary);
          ppm << "P6\n" << fw << " " << fh << "\n255\n";
          ppm.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(size));
        }
      }
      ++wrongTime;
    }
  }
  ::pclose(pipe);
  EXPECT_EQ(decoded, frames);
  EXPECT_EQ(wrongColour, 0);
  EXPECT_EQ(wrongTime, 0) << firstWrong;

  // The audio: the camera's tone second by second, silence blocks where the
  // audio led the pictures.
  const auto pcmBytes = readBytes("ffmpeg -v error -i '" + file + "' -map 0:a -f s16le - 2>/dev/null");
  std::vector<std::int16_t> pcm(pcmBytes.size() / 2);
  std::memcpy(pcm.data(), pcmBytes.data(), pcm.size() * 2);
  ASSERT_EQ(pcm.size() % 8000, 0u) << pcm.size();
  int toneSeconds = 0, silentSeconds = 0, other = 0;
  for (std::size_t at = 0; at < pcm.size(); at += 8000) {
    bool silent = true;
    for (std::size_t k = 0; k < 8000 && silent; ++k) silent = pcm[at + k] == 0;
    if (silent)
      ++silentSeconds;
    else if (toneShare(&pcm[at], 8000, 8000, mkrec::ToneHz(0)) > 0.5)
      ++toneSeconds;
    else
      ++other;
  }
  EXPECT_EQ(toneSeconds, 60);
  EXPECT_EQ(other, 0);
  EXPECT_LE(silentSeconds, 4);
  const std::string sox = run("sox --info '" + sideCopy.string() + "' 2>&1");
  EXPECT_NE(sox.find("Channels       : 1"), std::string::npos) << sox;
  EXPECT_NE(sox.find("Sample Rate    : 8000"), std::string::npos) << sox;
  EXPECT_NE(sox.find("16-bit Signed Integer PCM"), std::string::npos) << sox;
  EXPECT_TRUE(program.running());
}

}  // namespace
