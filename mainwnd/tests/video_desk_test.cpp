// SAVE, video, tried as a new user would, on the program started headless
// on a recording the test makes (one camera, 60 s at 30 pictures a second,
// with audio, every picture stamped with its time): LOCAL, SAVE, Video
// Export, Audio ticked, the start an hour back, a compressor chosen, Start, a name typed into the
// file dialog. The AVI is read back by ffprobe and ffmpeg: the compressor's
// codec at 30/1, one frame per recorded picture, each in the camera's
// colour with its own time, and the recording's audio as 8 kHz PCM, equal
// to the decoded audio blocks of the recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "save_desk.h"
#include <windows.h>
#include "test_home.h"
#include "searchcore/store/bank_store.h"
#include "searchcore/store/manifest.h"
#include "searchcore/store/store_layout.h"
#include "tools/mkrecording/content.h"
#include "vox_g726.h"
#include "win32/machine.h"

namespace video_desk_test {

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

// What ffprobe says of the AVI's video stream.
struct VideoStream {
  std::string codec, rate;
  int width = 0, height = 0, frames = 0;
};

class VideoOnTheDesk : public ::testing::Test {
 protected:
  // Records 60 s of one stamped camera with audio (mkrecording `--size`),
  // starts the program on it and exports the whole recording through SAVE
  // with the compressor `steps` entries below the preselected Cinepak. With
  // `ownSize` a right click on the picture first shows it at its own size,
  // which is the size the export then captures. The side file is copied
  // to `sideCopy` once it is whole.
  // `recording` adds options to the recording's making.
  void exportVideo(const std::string& size, int steps, bool ownSize, const std::string& recording = "") {
    drive = start.scratch.path() + "/drive_c";
    fs::create_directories(drive);
    ASSERT_EQ(std::system(("env VISTREL_DRIVE_C='" + drive + "' TZ=UTC '" + VISTREL_BIN_DIR +
                           "/mkrecording' --drive C --stamp on --cameras 1 --fps 30 --audio on --size " + size +
                           " --start 2026-12-07T09:00:00 --length 60 " + recording + " >/dev/null 2>&1")
                              .c_str()),
              0);
    program = std::make_unique<vistrel::test::DeskProgram>(std::string(VISTREL_BIN_DIR) + "/Vistrel",
                                                           std::vector<std::string>{},
                                                           std::vector<std::string>{"VISTREL_DRIVE_C=" + drive, "TZ=UTC",
                                                                                    "VISTREL_DEBUG=1"});
    int saveX = 0, saveY = 0;
    const std::string notReady = program_test::readyToSave(*program, saveX, saveY);
    ASSERT_EQ(notReady, "");
    const program_test::DeskHands hands{*program};
    if (ownSize) {
      int main[4];
      ASSERT_TRUE(program_test::findShown(*program, "Vistrel", main));
      ASSERT_EQ(hands.desk({"click", std::to_string(main[0] + 363), std::to_string(main[1] + 150), "right"}), 0);
      if (const std::string kept = vistrel::test::shotPath("video_desk_own_size"); !kept.empty())
        program->desk({"shot", kept});
    }

    // SAVE, the video export chosen with the arrow key, OK.
    ASSERT_EQ(hands.click(saveX, saveY), 0);
    ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Save") == 1; }, std::chrono::seconds(10)))
        << err();
    ASSERT_EQ(hands.desk({"key", "Down"}), 0);
    ASSERT_EQ(hands.desk({"key", "Enter"}), 0);
    ASSERT_TRUE(
        vistrel::test::eventually([&] { return hands.shownCount("Video Export") == 1; }, std::chrono::seconds(10)))
        << err();
    const auto dialog = program_test::shownWindows(*program, "Video Export").front();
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
    // The compressor, that many entries below the preselected Cinepak in
    // the compressor list.
    if (steps > 0) {
      ASSERT_EQ(press(120, 53), 0);
      ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("") > 0; }));
      for (int i = 0; i < steps; ++i) {
        ASSERT_EQ(hands.desk({"key", "Down"}), 0);
      }
      ASSERT_EQ(hands.desk({"key", "Enter"}), 0);
    }
    // Start, unless the list's Enter reached it already.
    if (!vistrel::test::eventually([&] { return hands.shownCount("Video Export") == 2; }, std::chrono::seconds(1))) {
      ASSERT_EQ(press(168, 135), 0);
    }
    // The output's file dialog carries the export's title too.
    ASSERT_TRUE(
        vistrel::test::eventually([&] { return hands.shownCount("Video Export") == 2; }, std::chrono::seconds(10)))
        << err();
    ASSERT_EQ(hands.desk({"text", "export.avi"}), 0);

    // The side file is taken once it is whole (its data length written at
    // the close) and before the merge deletes it.
    out = start.folder / "export.avi";
    side = start.folder / "export.wav";
    sideCopy = fs::path(start.scratch.path()) / "side.wav";
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      const auto until = std::chrono::steady_clock::now() + vistrel::test::scaledWait(std::chrono::seconds(240));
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
    const auto began = std::chrono::steady_clock::now();
    const bool ended = vistrel::test::eventually(
        [&] { return slurp(program->file("program.err")).find("MessageBox") != std::string::npos; },
        std::chrono::seconds(240));
    exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    watching = false;
    watcher.join();
    ASSERT_TRUE(ended) << err();
    EXPECT_NE(slurp(program->file("program.err")).find("The video has been exported to:"), std::string::npos)
        << err();
    ASSERT_TRUE(fs::exists(out)) << err();
    EXPECT_FALSE(fs::exists(side));
    EXPECT_FALSE(fs::exists(start.folder / "export_.avi"));
  }

  // What the desk shows, for a failure's message; the screen is kept for a
  // developer who asks for shots.
  std::string err() const {
    if (const std::string kept = vistrel::test::shotPath("video_desk_last"); !kept.empty())
      program->desk({"shot", kept});
    return program->desk({"windows"}).out + slurp(program->file("program.err"));
  }

  VideoStream videoStream() const {
    const std::string video = run("ffprobe -v error -select_streams v -show_entries stream=codec_name,r_frame_rate,"
                                  "nb_frames,width,height -of csv=p=0 '" + out.string() + "'");
    VideoStream v;
    char codec[32] = {};
    char rate[16] = {};
    EXPECT_EQ(std::sscanf(video.c_str(), "%31[^,],%d,%d,%15[^,],%d", codec, &v.width, &v.height, rate, &v.frames), 5)
        << video;
    v.codec = codec;
    v.rate = rate;
    return v;
  }

  std::string audioStream() const {
    return run("ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels "
               "-of csv=p=0 '" + out.string() + "'");
  }

  std::vector<std::int16_t> aviPcm() const {
    const auto bytes = readBytes("ffmpeg -v error -i '" + out.string() + "' -map 0:a -f s16le - 2>/dev/null");
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
  }

  // Every frame, decoded at 1/`shrink` of the size, in the camera's colour
  // and showing the picture of its place: frame i is the i-th picture of
  // the recording.
  void checkFrames(const VideoStream& v, int shrink) const {
    const int fw = v.width / shrink, fh = v.height / shrink;
    const std::size_t size = static_cast<std::size_t>(fw) * fh * 3;
    ASSERT_GT(size, 0u);
    std::FILE* pipe = ::popen(("ffmpeg -v error -i '" + out.string() + "' -map 0:v -vf scale=" + std::to_string(fw) +
                               ":" + std::to_string(fh) + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null")
                                  .c_str(),
                              "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<unsigned char> rgb(size);
    int wrongColour = 0, wrongTime = 0, decoded = 0;
    std::string firstWrong;
    for (std::size_t i = 0; std::fread(rgb.data(), 1, size, pipe) == size; ++i, ++decoded) {
      const Frame f{rgb.data(), fw, fh};
      if (!near(f.at(fw * 3 / 4, fh * 3 / 8), cameraRgb(0), 48)) ++wrongColour;
      const long want =
          static_cast<long>(mkrec::StampValue(kClipStart * 1000 + static_cast<std::int64_t>(i) * 1000 / 30));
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
    EXPECT_EQ(decoded, v.frames);
    EXPECT_EQ(wrongColour, 0);
    EXPECT_EQ(wrongTime, 0) << firstWrong;
  }

  program_test::StartFolder start;
  std::string drive;
  std::unique_ptr<vistrel::test::DeskProgram> program;
  fs::path out, side, sideCopy;
  double exportSeconds = 0;
};

// One recorded audio block: its time and its samples.
struct AudioBlock {
  std::int32_t time = 0;
  std::vector<std::int16_t> pcm;
};

// The recording's audio blocks of camera 0 in time order, each decoded as
// the stream it is (one decoder from the first block on).
std::vector<AudioBlock> decodedAudioBlocks(const std::string& drive) {
  namespace st = searchcore::store;
  std::vector<AudioBlock> blocks;
  setenv("VISTREL_DRIVE_C", drive.c_str(), 1);
  vistrel::win32::resetMachine();
  std::shared_ptr<const st::BankStore> store;
  if (st::BankStore::OpenDrive('C', st::StoreKind::kRecorderDisk, &store) == st::StoreError::kOk) {
    st::FrameReader reader(store);
    void* decoder = vox_g726_CreateObject();
    vox_g726_DecoderInit(decoder, st::kAudioG726Rate);
    for (const IInxData& record : store->frames()) {
      if (record.Kind() != kFrameKindAudio || record.GetCamID() != 0) continue;
      st::Frame frame;
      if (reader.Read(record, &frame) != st::StoreError::kOk) {
        blocks.clear();
        break;
      }
      std::vector<std::int16_t> pcm(frame.size * 8 / (st::kAudioG726Rate + 2));
      int bytes = 0;
      if (!vox_g726_convert2LinearPCM(decoder, frame.data, pcm.data(), static_cast<int>(frame.size), &bytes, 1,
                                      false)) {
        blocks.clear();
        break;
      }
      pcm.resize(static_cast<std::size_t>(bytes) / 2);
      blocks.push_back({record.time, std::move(pcm)});
    }
    vox_g726_DestroyObject(decoder);
  }
  unsetenv("VISTREL_DRIVE_C");
  vistrel::win32::resetMachine();
  return blocks;
}

TEST_F(VideoOnTheDesk, SaveVideoWithAudioGivesOneFramePerPictureAndTheCamerasTone) {
  // Motion JPEG, two below the preselected Cinepak, at the size the
  // program shows the picture by default.
  exportVideo("352x288", 2, false);
  if (HasFatalFailure()) return;
  const VideoStream v = videoStream();
  std::printf("Motion JPEG: %dx%d, %d frames exported in %.1f s\n", v.width, v.height, v.frames, exportSeconds);
  EXPECT_EQ(v.codec, "mjpeg");
  EXPECT_EQ(v.rate, "30/1");
  EXPECT_NEAR(v.frames, 1800, 1);
  EXPECT_EQ(audioStream(), "pcm_s16le,8000,1") << err();
  EXPECT_EQ(run("ffmpeg -v error -i '" + out.string() + "' -f null - 2>&1"), "") << "decodes cleanly";
  // Read frame by frame, at a quarter of the size: the stamp's cells stay
  // many pixels wide.
  checkFrames(v, 2);

  // The audio: the camera's tone second by second, silence blocks where the
  // audio led the pictures.
  const std::vector<std::int16_t> pcm = aviPcm();
  ASSERT_EQ(pcm.size() % 8000, 0u) << pcm.size();
  int toneSeconds = 0, silentSeconds = 0, other = 0;
  for (std::size_t at = 0; at < pcm.size(); at += 8000) {
    bool silent = true;
    for (std::size_t k = 0; k < 8000 && silent; ++k) silent = pcm[at + k] == 0;
    if (silent)
      ++silentSeconds;
    else if (program_test::toneShare(std::vector<double>(pcm.begin() + at, pcm.begin() + at + 8000), 8000,
                                     mkrec::ToneHz(0)) > 0.5)
      ++toneSeconds;
    else
      ++other;
  }
  EXPECT_EQ(toneSeconds, 60);
  EXPECT_EQ(other, 0);
  EXPECT_LE(silentSeconds, 4);

  // Sample for sample: the recording's audio blocks, decoded, in their
  // order, every one of them, and the side writer's silence blocks where
  // the audio led the pictures or lacked. This recording has neither: each
  // second's block is staged right after the second's first picture, so
  // the file holds the decoded blocks and nothing else.
  const auto blocks = decodedAudioBlocks(drive);
  ASSERT_EQ(blocks.size(), 60u);
  std::vector<std::int16_t> expected;
  for (const auto& b : blocks) expected.insert(expected.end(), b.pcm.begin(), b.pcm.end());
  EXPECT_EQ(silentSeconds, 0);
  ASSERT_EQ(pcm.size(), expected.size());
  const auto differs = std::mismatch(pcm.begin(), pcm.end(), expected.begin());
  EXPECT_TRUE(differs.first == pcm.end()) << "sample " << (differs.first - pcm.begin()) << " is " << *differs.first
                                          << ", the recording's " << *differs.second;

  const std::string sox = run("sox --info '" + sideCopy.string() + "' 2>&1");
  EXPECT_NE(sox.find("Channels       : 1"), std::string::npos) << sox;
  EXPECT_NE(sox.find("Sample Rate    : 8000"), std::string::npos) << sox;
  EXPECT_NE(sox.find("16-bit Signed Integer PCM"), std::string::npos) << sox;
  EXPECT_TRUE(program->running());
}

// Audio that starts late and lacks twice, once for longer than the 4 s a
// block may trail the pictures and once for less; the pictures run on.
// The side writer writes a waiting block once the pictures reach its
// second, a block of silence for each new picture second while the audio
// it holds is ahead of the pictures, and nothing at the first picture:
//   second 0: the first picture; the core stages the first block at or after
//             it, second 3's, which waits;
//   1, 2:     silence (the waiting block is ahead);
//   3 to 19:  each second's first picture writes the waiting block, its own
//             second's, and the next one is staged;
//   19:       stages 27, which waits: 20 to 26 are silence;
//   27 to 39: blocks 27 to 39; 39 stages 42: 40 and 41 are silence;
//   42 on:    blocks 42 to 59.
// So n seconds without audio at the start give n - 1 silence blocks, later
// ones n each, and no block is late: the core hands audio in time order and
// only once the pictures have caught up.
TEST_F(VideoOnTheDesk, SaveVideoFillsTheSecondsWithoutAudioWithSilence) {
  const std::int32_t s0 = static_cast<std::int32_t>(kClipStart);
  auto gap = [&](int from, int seconds) {
    return " --audio-gap " + std::to_string(s0 + from) + "," + std::to_string(seconds);
  };
  exportVideo("176x144", 2, true, gap(0, 3) + gap(20, 7) + gap(40, 2));
  if (HasFatalFailure()) return;

  // The manifest's runs of audio, and the recording holding just those.
  searchcore::store::Manifest manifest;
  std::string why;
  ASSERT_TRUE(searchcore::store::Manifest::Parse(slurp(drive + "/manifest.txt"), &manifest, &why)) << why;
  struct Run {
    int from, to;  // seconds after the first picture, [from, to)
  };
  const std::vector<Run> runs{{3, 20}, {27, 40}, {42, 60}};
  ASSERT_EQ(manifest.audio.size(), runs.size());
  std::vector<std::int32_t> withAudio;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(manifest.audio[i].start, s0 + runs[i].from) << i;
    EXPECT_EQ(manifest.audio[i].end, s0 + runs[i].to) << i;
    EXPECT_EQ(manifest.audio[i].blocks, static_cast<std::uint32_t>(runs[i].to - runs[i].from)) << i;
    for (int t = runs[i].from; t < runs[i].to; ++t) withAudio.push_back(s0 + t);
  }
  const auto blocks = decodedAudioBlocks(drive);
  std::vector<std::int32_t> recorded;
  for (const auto& b : blocks) {
    recorded.push_back(b.time);
    ASSERT_EQ(b.pcm.size(), 8000u) << b.time;
  }
  ASSERT_EQ(recorded, withAudio);

  // The pictures are untouched by the gaps.
  const VideoStream v = videoStream();
  EXPECT_EQ(v.codec, "mjpeg");
  EXPECT_NEAR(v.frames, 1800, 1);
  EXPECT_EQ(audioStream(), "pcm_s16le,8000,1") << err();
  checkFrames(v, 1);

  // The side file, second by second: a recorded block by its second, or
  // silence (-1).
  std::vector<int> layout{-1, -1};
  for (int t = 3; t < 20; ++t) layout.push_back(t);
  layout.insert(layout.end(), 7, -1);
  for (int t = 27; t < 40; ++t) layout.push_back(t);
  layout.insert(layout.end(), 2, -1);
  for (int t = 42; t < 60; ++t) layout.push_back(t);
  std::vector<std::int16_t> expected;
  for (int second : layout) {
    if (second < 0) {
      expected.insert(expected.end(), 8000, 0);
      continue;
    }
    const auto b = std::find_if(blocks.begin(), blocks.end(), [&](const AudioBlock& a) { return a.time == s0 + second; });
    ASSERT_NE(b, blocks.end()) << second;
    expected.insert(expected.end(), b->pcm.begin(), b->pcm.end());
  }
  const std::vector<std::int16_t> pcm = aviPcm();
  // Where they part, in seconds of the file, for a readable failure.
  EXPECT_EQ(pcm.size(), expected.size());
  for (std::size_t at = 0; at < std::min(pcm.size() / 8000, layout.size()); ++at) {
    const auto from = static_cast<std::ptrdiff_t>(at * 8000);
    EXPECT_TRUE(std::equal(pcm.begin() + from, pcm.begin() + from + 8000, expected.begin() + from))
        << "second " << at << " of the file is not " << (layout[at] < 0 ? std::string("silence")
                                                                        : "the block of second " + std::to_string(layout[at]));
  }
  const std::string sox = run("sox --info '" + sideCopy.string() + "' 2>&1");
  EXPECT_NE(sox.find("Duration       : 00:00:59.00"), std::string::npos) << sox;
  EXPECT_TRUE(program->running());
}

// The default compressor on a full-size recording shown at its own size: a
// minute of 704 x 576 pictures, every one of them in the file, in its
// place, decoding cleanly. The export takes the tile as it is shown, and a
// picture larger than the single view fills the view's 640 x 480.
TEST_F(VideoOnTheDesk, SaveFullSizeVideoWithTheDefaultCompressor) {
  exportVideo("704x576", 0, true);
  if (HasFatalFailure()) return;
  const VideoStream v = videoStream();
  std::printf("Cinepak: %dx%d, %d frames exported in %.1f s\n", v.width, v.height, v.frames, exportSeconds);
  EXPECT_EQ(v.codec, "cinepak");
  EXPECT_EQ(v.width, 640);
  EXPECT_EQ(v.height, 480);
  EXPECT_EQ(v.rate, "30/1");
  EXPECT_NEAR(v.frames, 1800, 1);
  EXPECT_EQ(audioStream(), "pcm_s16le,8000,1") << err();
  EXPECT_EQ(run("ffmpeg -v error -i '" + out.string() + "' -f null - 2>&1"), "") << "decodes cleanly";
  checkFrames(v, 2);
}

// The other compressors of the list, each through the program as above, on
// a smaller picture shown at its own size: what is tested here is each
// compressor's file, not the export's speed at full size.
struct Compressor {
  const char* name;
  int steps;          // entries below the preselected Cinepak
  const char* codec;  // as ffprobe names it
};
void PrintTo(const Compressor& c, std::ostream* os) { *os << c.name; }

class VideoCodecOnTheDesk : public VideoOnTheDesk, public ::testing::WithParamInterface<Compressor> {};

TEST_P(VideoCodecOnTheDesk, SaveVideoGivesThatCodecWithOneFramePerPicture) {
  const Compressor& c = GetParam();
  exportVideo("176x144", c.steps, true);
  if (HasFatalFailure()) return;
  const VideoStream v = videoStream();
  EXPECT_EQ(v.codec, c.codec);
  // The single view shows a 176 x 144 picture at its own size as 160 x 120;
  // the right click made it so.
  EXPECT_EQ(v.width, 160);
  EXPECT_EQ(v.height, 120);
  EXPECT_EQ(v.rate, "30/1");
  EXPECT_NEAR(v.frames, 1800, 1);
  EXPECT_EQ(audioStream(), "pcm_s16le,8000,1") << err();
  EXPECT_EQ(run("ffmpeg -v error -i '" + out.string() + "' -f null - 2>&1"), "") << "decodes cleanly";
  checkFrames(v, 1);
  std::printf("%s: %dx%d, %d frames exported in %.1f s\n", c.name, v.width, v.height, v.frames, exportSeconds);
}

INSTANTIATE_TEST_SUITE_P(Compressors, VideoCodecOnTheDesk,
                         ::testing::Values(Compressor{"Cinepak", 0, "cinepak"},
                                           Compressor{"MicrosoftVideo1", 1, "msvideo1"},
                                           Compressor{"Mpeg4", 3, "mpeg4"}, Compressor{"H264", 4, "h264"}),
                         [](const ::testing::TestParamInfo<Compressor>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace video_desk_test
