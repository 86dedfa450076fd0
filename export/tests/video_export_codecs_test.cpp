// The export run with audio through every compressor of the built-in table,
// each output read back by ffprobe and ffmpeg: the codec at 30/1, the frame
// count of the fill rule, which picture each frame shows, and the audio as
// one PCM stream equal to the blocks handed in.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/SaveVideoDlg.h"
#include "export_support.h"

namespace video_export_codecs_test {

using namespace exporttest;

namespace {

// The run as the main window drives it, without a dialog window: the
// deferred close is called where the dialog would handle its own message.
class RunDlg : public CSaveVideoDlg {
 public:
  using CSaveVideoDlg::OnDeferredClose;
  // A run from second 100 to 200 with audio, its writer opened by the first
  // picture (at second 100) as `handler` at the pictures' size.
  bool Begin(const std::string& path, FOURCC handler, int width, int height) {
    m_bStopped = false;
    m_options.m_nStart = 100;
    m_options.m_nEnd = 200;
    m_options.m_strPath = path.c_str();
    m_options.m_bAudio = true;
    m_options.m_nWidth = width;
    m_options.m_nHeight = height;
    m_pAvi = new CAVIFile;
    m_nCurSecond = 100;
    m_nLastMs = 0;
    return m_pAvi->OpenPart(path.c_str(), 30, true, width, height, 200, handler);
  }
};

constexpr int kW = 160, kH = 120;

// Well apart in every channel pair, so that a lossy codec keeps them apart.
struct Rgb {
  BYTE r, g, b;
};
constexpr Rgb kPalette[] = {{230, 30, 30}, {30, 220, 30}, {30, 30, 230}, {230, 230, 30}, {230, 30, 230}, {30, 230, 230}};

// A picture of one colour over a black lower half, so that a picture
// upside down shows; rows are given top row first, blue first.
struct Solid {
  explicit Solid(const Rgb& c) {
    std::vector<BYTE> p(static_cast<std::size_t>(kW * kH * 3));
    for (std::size_t i = 0; i < p.size() / 2; i += 3) {
      p[i] = c.b;
      p[i + 1] = c.g;
      p[i + 2] = c.r;
    }
    bmp.CreateBitmap(kW, kH, 1, 24, p.data());
  }
  CBitmap bmp;
};

std::vector<BYTE> readBytes(const std::string& cmd) {
  std::vector<BYTE> out;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  BYTE buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.insert(out.end(), buf, buf + n);
  ::pclose(p);
  return out;
}

// The picture each decoded frame shows, as 'A' + its palette index ('?'
// when no colour is near), read in the upper half.
std::string shownPictures(const std::string& file) {
  const auto rgb = readBytes("ffmpeg -v error -i '" + file + "' -map 0:v -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  std::string out;
  const std::size_t frame = static_cast<std::size_t>(kW * kH * 3);
  for (std::size_t at = 0; at + frame <= rgb.size(); at += frame) {
    const BYTE* c = &rgb[at + (static_cast<std::size_t>(kH / 4) * kW + kW / 2) * 3];
    char best = '?';
    int bestDistance = 60 * 60 * 3;
    for (std::size_t i = 0; i < std::size(kPalette); ++i) {
      const int dr = c[0] - kPalette[i].r, dg = c[1] - kPalette[i].g, db = c[2] - kPalette[i].b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<char>('A' + i);
      }
    }
    out += best;
  }
  return out;
}

std::string rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

class ExportCodecs : public ::testing::Test, public ExportFixture {
 protected:
  void SetUp() override { driveD(1ull << 30); }
  void TearDown() override { clearDriveD(); }
};

TEST_F(ExportCodecs, EveryCompressorGivesItsCodecTheFillRuleAndTheAudioAsPcm) {
  const struct {
    const char* handler;
    const char* codec;
  } codecs[] = {{"cvid", "cinepak"}, {"CRAM", "msvideo1"}, {"MJPG", "mjpeg"},
                {"FMP4", "mpeg4"},   {"H264", "h264"},     {"DIB ", "rawvideo"}};
  // (second, millisecond) of each picture: a half second, a second filled
  // up, a gap of two seconds filled, one of four seconds skipped.
  const std::vector<std::pair<LONG, int>> pictures = {{100, 0}, {100, 500}, {101, 0},
                                                      {103, 0}, {107, 0},   {107, 500}};
  const std::string expected = rep('A', 15) + rep('B', 15) + rep('C', 60) + "D" + rep('E', 15) + "F";
  const std::string checkFolder = host("C:\\");
  for (const auto& c : codecs) {
    SCOPED_TRACE(c.handler);
    const FOURCC handler = mmioFOURCC(c.handler[0], c.handler[1], c.handler[2], c.handler[3]);
    const std::string path = std::string("D:\\") + (c.handler[3] == ' ' ? "DIB" : c.handler) + ".avi";
    const std::string wavPath = path.substr(0, path.size() - 3) + "wav";
    RunDlg dlg;
    ASSERT_TRUE(dlg.Begin(path, handler, kW, kH));

    // One second of 8 kHz audio at each new second, before its pictures.
    std::vector<BYTE> audio;
    LONG lastBlock = 0;
    char tag = 0;
    for (const auto& [time, ms] : pictures) {
      if (time != lastBlock) {
        std::vector<BYTE> block(16000);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 13 + time);
        record.time = time;
        dlg.OnAudioFrame(block.data(), true);
        audio.insert(audio.end(), block.begin(), block.end());
        lastBlock = time;
      }
      Solid picture(kPalette[static_cast<std::size_t>(tag++)]);
      ASSERT_TRUE(dlg.OnVideoFrame(&picture.bmp, kW, kH, time, ms));
      if (dlg.GetAudioSyncFlag()) dlg.TakeSplitFlag();
    }
    dlg.StopExport();
    ASSERT_NE(dlg.m_pAvi, nullptr) << "audio was taken: the close waits for the dialog's own message";

    // The side file is taken while the merge reads it.
    const std::string sideCopy = checkFolder + "/side.wav";
    std::filesystem::remove(sideCopy);
    main.values.clear();
    main.onValue = [&](int v) {
      if (!std::filesystem::exists(sideCopy)) std::filesystem::copy_file(host(wavPath), sideCopy);
      if (v > 100) dlg.FinishExport();
    };
    EXPECT_EQ(dlg.OnDeferredClose(0, 0), 1);
    drain();
    main.onValue = nullptr;
    ASSERT_FALSE(main.values.empty());
    EXPECT_EQ(main.values.back(), 200);
    EXPECT_EQ(dlg.m_pAvi, nullptr);
    EXPECT_FALSE(existsWin(wavPath)) << "the side file goes with the merge";
    EXPECT_FALSE(existsWin(CAVIFile::PartName(path)));

    const std::string file = host(path);
    const std::string sox = run("sox --info '" + sideCopy + "' 2>&1");
    EXPECT_NE(sox.find("Channels       : 1"), std::string::npos) << sox;
    EXPECT_NE(sox.find("Sample Rate    : 8000"), std::string::npos) << sox;
    EXPECT_NE(sox.find("16-bit Signed Integer PCM"), std::string::npos) << sox;
    EXPECT_EQ(run("ffprobe -v error -select_streams v -show_entries stream=codec_name,r_frame_rate,nb_frames "
                  "-of csv=p=0 '" + file + "'"),
              std::string(c.codec) + ",30/1," + std::to_string(expected.size()));
    EXPECT_EQ(run("ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels "
                  "-of csv=p=0 '" + file + "'"),
              "pcm_s16le,8000,1");
    EXPECT_EQ(run("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "") << "decodes cleanly";
    EXPECT_EQ(shownPictures(file), expected);
    EXPECT_EQ(readBytes("ffmpeg -v error -i '" + file + "' -map 0:a -f s16le - 2>/dev/null"), audio);
  }
}

}  // namespace

namespace {

// The merge at the end of a run with audio, in the dialog's window: its
// percent reaches the dialog's progress bar; the stop button in the middle
// cancels it, the main window hears -1 then 200, and no file stays.
TEST_F(ExportCodecs, MergeProgressShowsInTheDialogAndStopRemovesEveryFile) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "finished");
    vistrel::win32::clearMessageBoxes();
    RunDlg dlg;
    ASSERT_TRUE(dlg.Create(CSaveVideoDlg::IDD, nullptr));
    dlg.EnableControls(false);  // as a started run leaves them: the button stops
    const std::string path = "D:\\merged.avi";
    ASSERT_TRUE(dlg.Begin(path, mmioFOURCC('D', 'I', 'B', ' '), kW, kH));
    for (LONG t = 100; t < 104; ++t) {
      std::vector<BYTE> block(16000, static_cast<BYTE>(t));
      record.time = t;
      dlg.OnAudioFrame(block.data(), true);
      Solid picture(kPalette[static_cast<std::size_t>(t - 100)]);
      ASSERT_TRUE(dlg.OnVideoFrame(&picture.bmp, kW, kH, t, 0));
      if (dlg.GetAudioSyncFlag()) dlg.TakeSplitFlag();
    }
    // As the main window forwards the merge's values.
    std::vector<int> shown;
    main.values.clear();
    main.onValue = [&](int v) {
      if (v > 100) {
        dlg.FinishExport();
        return;
      }
      dlg.SetProgress(v);
      if (v < 0) return;
      shown.push_back(static_cast<int>(dlg.SendDlgItemMessage(4606, PBM_GETPOS, 0, 0)));
      if (stop && v > 0 && dlg.m_pAvi) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(4607, BN_CLICKED), 0);
    };
    EXPECT_EQ(dlg.OnDeferredClose(0, 0), 1);
    drain();
    main.onValue = nullptr;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(dlg.m_pAvi, nullptr);
    ASSERT_GE(main.values.size(), 2u);
    EXPECT_EQ(main.values.back(), 200);
    for (const char* part : {"D:\\merged_.avi", "D:\\merged.wav"}) EXPECT_FALSE(existsWin(part)) << part;
    if (stop) {
      EXPECT_EQ(main.values.end()[-2], -1);
      EXPECT_FALSE(existsWin(path));
      for (const auto& box : vistrel::win32::messageBoxes())
        EXPECT_EQ(box.text.find("exported"), std::string::npos) << box.text;
    } else {
      EXPECT_EQ(main.values.end()[-2], 100);
      EXPECT_EQ(shown.back(), 100);
      for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);
      EXPECT_EQ(run("ffmpeg -v error -i '" + host(path) + "' -f null - 2>&1"), "") << "one playable file";
      ASSERT_FALSE(vistrel::win32::messageBoxes().empty());
      EXPECT_NE(vistrel::win32::messageBoxes().back().text.find(path), std::string::npos);
      ::DeleteFileA(path.c_str());
    }
    dlg.DestroyWindow();
  }
}

}  // namespace

}  // namespace video_export_codecs_test
