// SAVE, clip copy, tried as a new user would, on the program started
// headless on the clip runs' recording (build/cliprec: four cameras, 8 pictures a second, audio
// and text-in, twelve-second clips): LOCAL, SAVE, the clip kind, every
// camera, Audio and Text-In ticked, the range widened to ten minutes around
// the picture shown, Start, a name typed into the file dialog. The clip is
// read back by the player's listing and by an independent Python reader
// (clip_reader.py beside this file): both list the same records, the file
// starts with the player's bytes and is whole 64 KiB blocks, and what it
// holds is what the recording's manifest says was recorded in that range.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "clip_desk.h"

namespace clip_desk_test {

using namespace clip_desk;

TEST(ClipOnTheDesk, SaveClipOfFourCamerasHoldsWhatWasRecordedBehindThePlayer) {
  ClipRun run;
  ASSERT_TRUE(fs::exists(run.build + "/cliprec/drive_c")) << "the clip runs' recording is made by the build";
  Manifest manifest;
  ASSERT_TRUE(manifest.load(run.build + "/cliprec/manifest.txt"));
  ClipChoice choice;
  choice.name = "fourcams.exe";
  ASSERT_NO_FATAL_FAILURE(run.save(choice));
  const std::string& clip = run.clip;

  // The player's bytes first, whole 64 KiB blocks.
  std::ifstream clipIn(clip, std::ios::binary), playerIn(std::string(VISTREL_BIN_DIR) + "/Reelbox.exe",
                                                        std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(clipIn)), {});
  const std::string player((std::istreambuf_iterator<char>(playerIn)), {});
  ASSERT_GT(player.size(), 0u);
  ASSERT_GT(bytes.size(), player.size());
  EXPECT_EQ(bytes.size() % 65536, 0u);
  EXPECT_EQ(bytes.compare(0, player.size(), player), 0) << "the clip starts with the player";

  // The player's listing and the independent reader's agree record by record.
  const CommandRun listed = run.list();
  ASSERT_EQ(listed.code, 0) << listed.err;
  const CommandRun read = run.read();
  ASSERT_EQ(read.code, 0) << read.err;
  std::vector<std::string> fromPlayer, fromReader;
  for (const std::string& line : Lines(listed.out)) fromPlayer.push_back(Record(line));
  const std::vector<std::string> readLines = Lines(read.out);
  ASSERT_FALSE(readLines.empty());
  for (std::size_t i = 1; i < readLines.size(); ++i) fromReader.push_back(Record(readLines[i]));
  EXPECT_EQ(fromReader, fromPlayer);

  // The range chosen: ten minutes, the four cameras, no password (the
  // digest of "").
  long begin = 0, end = 0;
  unsigned mask = 0, flag = 9;
  char digest[33] = {};
  ASSERT_EQ(std::sscanf(readLines[0].c_str(), "range %ld %ld cameras %x password %u %32s", &begin, &end, &mask, &flag,
                        digest),
            5)
      << readLines[0];
  EXPECT_EQ(end - begin, 600);
  EXPECT_EQ(mask & 0xF, 0xFu);
  EXPECT_EQ(flag, 0u);
  EXPECT_STREQ(digest, "d41d8cd98f00b204e9800998ecf8427e");

  // What the recording holds in that range: every picture and text-in line
  // of the clips the range covers, nothing outside it. The audio: each
  // recorded second from three seconds after the first picture on (where a
  // pass first asks for audio) in two half-second blocks, placed two
  // seconds back (the recorder's audio lags its pictures).
  std::map<int, int> pictures;
  std::map<int, std::vector<long>> sounds;  // per camera: milliseconds since 1970
  std::multiset<std::string> texts;
  int outside = 0;
  for (std::size_t i = 1; i < readLines.size(); ++i) {
    const std::string& line = readLines[i];
    const long t = std::stol(Field(line, "seconds"));
    if (t < begin || t > end) ++outside;
    const std::string kind = line.substr(0, line.find(' '));
    const int camera = std::stoi(Field(line, "camera"), nullptr, kind == "textin" ? 16 : 10);
    if (kind == "key" || kind == "dependent") ++pictures[camera];
    if (kind == "audio") {
      const std::string key = Field(line, "key");
      sounds[camera].push_back(t * 1000 + std::stol(key.substr(key.rfind('.') + 1)) % 1000);
    }
    if (kind == "textin") texts.insert(line.substr(line.find(" text=") + 6));
  }
  EXPECT_EQ(outside, 0);
  int covered = 0;
  std::vector<long> wantSounds;
  std::multiset<std::string> wantTexts;
  for (const auto& [from, to] : manifest.clips) {
    if (to <= begin || from > end) continue;
    ASSERT_TRUE(from >= begin && to <= end + 1) << "the range cuts a clip: " << from << "-" << to;
    ASSERT_EQ(manifest.audio[std::make_pair(0, from)], to - from) << "a block a second";
    if (covered++ == 0)
      for (long s = from + 3; s < to; ++s)
        for (long half : {0, 500}) wantSounds.push_back((s - 2) * 1000 + half);
    for (auto it = manifest.textLines.lower_bound(from); it != manifest.textLines.lower_bound(to); ++it)
      wantTexts.insert(it->second);
  }
  ASSERT_EQ(covered, 1) << "the range holds one clip of the recording";
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE("camera " + std::to_string(c + 1));
    EXPECT_EQ(pictures[c], manifest.framesPerCamera[c] / static_cast<int>(manifest.clips.size()));
    EXPECT_EQ(sounds[c], wantSounds);
  }
  EXPECT_EQ(pictures.size(), 4u) << "no other camera";
  EXPECT_FALSE(wantTexts.empty());
  EXPECT_EQ(texts, wantTexts);
  EXPECT_TRUE(run.program.running());
}

// The password typed twice in the program's password dialog: the clip
// keeps its MD5 digest, the player asks for it on its standard input, lists
// the clip for the right one and refuses a wrong one, the empty one too.
TEST(ClipOnTheDesk, PasswordSetInTheProgramIsAskedByThePlayerAndAWrongOneRefused) {
  ClipRun run;
  ClipChoice choice;
  choice.everyCamera = choice.audio = choice.textIn = false;
  choice.password = "Harbour 7";
  choice.name = "locked.exe";
  ASSERT_NO_FATAL_FAILURE(run.save(choice));

  const CommandRun read = run.read();
  ASSERT_EQ(read.code, 0) << read.err;
  const std::vector<std::string> readLines = Lines(read.out);
  ASSERT_GT(readLines.size(), 1u) << "the clip holds pictures";
  // The stored digest is md5sum's of the text.
  const std::string digest = RunCommand("printf %s 'Harbour 7' | md5sum", run.program.home()).out.substr(0, 32);
  EXPECT_NE(readLines[0].find("password 1 " + digest), std::string::npos) << readLines[0];

  const CommandRun right = run.list("Harbour 7\n");
  EXPECT_EQ(right.code, 0) << right.err;
  EXPECT_NE(right.err.find("Password:"), std::string::npos) << right.err;
  std::vector<std::string> fromPlayer, fromReader;
  for (const std::string& line : Lines(right.out)) fromPlayer.push_back(Record(line));
  for (std::size_t i = 1; i < readLines.size(); ++i) fromReader.push_back(Record(readLines[i]));
  EXPECT_EQ(fromPlayer, fromReader);

  for (const std::string wrong : {"harbour 7\n", "Harbour 77\n", "\n"}) {
    SCOPED_TRACE(wrong);
    const CommandRun refused = run.list(wrong);
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.err.find("Wrong password."), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "") << "nothing listed";
  }
  EXPECT_TRUE(run.program.running());
}

}  // namespace clip_desk_test
