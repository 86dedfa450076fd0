#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/AudioSideWriter.h"
#include "export_support.h"

namespace audio_side_writer_test {

using namespace exporttest;

namespace {

constexpr int kBlock = 16000;

// One step of an export: an audio block stamped `t` whose bytes all hold
// `tag`, or a frame at time `t`.
struct Step {
  char kind;  // 'a' audio block, 'f' frame
  int t;
  unsigned char tag = 0;
};

class SideWriter : public ::testing::Test, public ExportFixture {
 protected:
  void SetUp() override {
    w = std::make_unique<CAudioSideWriter>();
    ASSERT_TRUE(w->Open("C:\\clip.avi", 1000));
    w->SetBlockSize(kBlock);
    w->ChangeFormat(16, 8000);
  }
  void play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.kind == 'a') {
        record.time = s.t;
        std::vector<BYTE> data(kBlock, s.tag);
        w->AddBlock(data.data(), true);
      } else {
        w->OnVideoTime(s.t);
      }
    }
  }
  // The side file's samples as one tag per block ('.' for silence).
  std::string blocks() {
    w->Finish();
    const auto bytes = readHost(host("C:\\clip.wav"));
    EXPECT_GE(bytes.size(), 46u);
    std::string out;
    for (std::size_t at = 46; at + kBlock <= bytes.size(); at += kBlock)
      out += bytes[at] == 0 ? '.' : static_cast<char>(bytes[at]);
    EXPECT_EQ((bytes.size() - 46) % kBlock, 0u);
    return out;
  }
  std::unique_ptr<CAudioSideWriter> w;
};

TEST_F(SideWriter, QueuesDropsAndFillsAsTheFramesCome) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string file;  // after Finish
    int blockCount;
  };
  const std::vector<Case> cases = {
      {"late rules",
       {{'f', 100}, {'a', 100, 'A'}, {'a', 96, 'B'}, {'a', 95, 'C'}, {'a', 99, 'D'}, {'a', 100, 'E'}, {'f', 101}},
       "ABE", 4},
      {"five waiting blocks all reach the file, a sixth is dropped",
       {{'f', 9}, {'a', 10, 'A'}, {'a', 10, 'B'}, {'a', 10, 'C'}, {'a', 10, 'D'}, {'a', 10, 'E'}, {'a', 10, 'F'},
        {'f', 10}, {'f', 11}},
       "ABCDE", 6},
      {"audio three seconds ahead gets silence per new frame time",
       {{'f', 9}, {'a', 10, 'A'}, {'a', 11, 'B'}, {'a', 12, 'C'}, {'a', 13, 'D'}, {'f', 10}, {'f', 10}, {'f', 11},
        {'f', 12}, {'f', 13}},
       "...ABCD", 4},
      {"a block after the end stops frame writes, the range's blocks wait for the finish",
       {{'f', 9}, {'a', 10, 'A'}, {'a', 1001, 'X'}, {'a', 11, 'B'}, {'f', 11}, {'f', 12}}, "AB", 2},
      {"a block of time 0 stops the same way", {{'f', 9}, {'a', 10, 'A'}, {'a', 0, 'X'}, {'f', 11}}, "A", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    w->TakeNewPartFlag();
    play(c.steps);
    EXPECT_EQ(blocks(), c.file);
    EXPECT_EQ(w->m_nBlockCount, c.blockCount);
  }
}

TEST_F(SideWriter, SynchronisedFlagFollowsFramesAndBlocks) {
  // The first frame of a new part sets the flag though no audio came.
  w->OnVideoTime(50);
  EXPECT_TRUE(w->m_bSynced);
  EXPECT_TRUE(w->TakeNewPartFlag());
  EXPECT_FALSE(w->TakeNewPartFlag());
  std::vector<BYTE> data(kBlock, 1);
  record.time = 50;
  w->AddBlock(data.data(), true);
  EXPECT_FALSE(w->m_bSynced);
  // A frame that writes the waiting block sets it; one with nothing waiting leaves it clear.
  EXPECT_EQ(w->OnVideoTime(51), kBlock);
  EXPECT_TRUE(w->m_bSynced);
  record.time = 51;
  w->AddBlock(data.data(), true);
  w->AddBlock(nullptr, false);  // a message without audio changes nothing
  EXPECT_FALSE(w->m_bSynced);
  EXPECT_EQ(w->m_nBlockCount, 2);
  // A block within four seconds of the last frame sets it.
  record.time = 47;
  w->AddBlock(data.data(), true);
  EXPECT_TRUE(w->m_bSynced);
}

TEST_F(SideWriter, FormatIsSetOncePerOpenAndAnEmptyFileIsAHeader) {
  w->ChangeFormat(16, 16000);  // too late: the first call held
  w->Finish();
  const auto bytes = readHost(host("C:\\clip.wav"));
  ASSERT_EQ(bytes.size(), 46u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 38);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(bytes[16], 18);
  EXPECT_EQ(bytes[22], 1);                       // mono
  EXPECT_EQ(bytes[24] | bytes[25] << 8, 8000);   // rate of the first call
  EXPECT_EQ(bytes[28] | bytes[29] << 8, 16000);  // bytes per second
  EXPECT_EQ(bytes[32], 2);
  EXPECT_EQ(bytes[34], 16);
  EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 42), "data");
  EXPECT_EQ(bytes[42], 0);
  // Reopened, the format may change again.
  w->Open("C:\\clip.avi", 1000);
  w->ChangeFormat(16, 16000);
  w->Finish();
  const auto again = readHost(host("C:\\clip.wav"));
  ASSERT_EQ(again.size(), 46u);
  EXPECT_EQ(again[24] | again[25] << 8, 16000);
}

TEST(SideFileName, ReplacesTheFileNamesExtension) {
  const std::string longFolder(140, 'x');
  const struct {
    std::string avi, wav;
  } cases[] = {
      {"D:\\clips\\clip.avi", "D:\\clips\\clip.wav"},
      {"D:\\a.b\\clip", "D:\\a.b\\clip.wav"},
      {"D:\\clip.AVI", "D:\\clip.wav"},
      {"D:\\" + longFolder + "\\clip.avi", "D:\\" + longFolder + "\\clip.wav"},
  };
  for (const auto& c : cases) EXPECT_EQ(CAudioSideWriter::SideFileName(c.avi), c.wav) << c.avi;
}

TEST_F(SideWriter, ALongPathStillGetsItsSideFile) {
  const std::string folder = "C:\\" + std::string(120, 'f');
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  CAudioSideWriter longOne;
  longOne.Open((folder + "\\clip.avi").c_str(), 1000);
  longOne.Finish();
  EXPECT_EQ(readHost(host(folder + "\\clip.wav")).size(), 46u);
}

}  // namespace

}  // namespace audio_side_writer_test
