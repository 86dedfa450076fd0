// SAVE, clip copy, tried as a new user would, on the program started
// headless on the demo recording (four cameras, 8 pictures a second, audio
// and text-in, twelve-second clips): LOCAL, SAVE, the clip kind, every
// camera, Audio and Text-In ticked, the range widened to ten minutes around
// the picture shown, Start, a name typed into the file dialog. The clip is
// read back by the player's listing and by an independent Python reader
// (clip_reader.py beside this file): both list the same records, the file
// starts with the player's bytes and is whole 64 KiB blocks, and what it
// holds is what the recording's manifest says was recorded in that range.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "resource_home.h"
#include "save_desk.h"
#include "test_home.h"
#include <windows.h>

namespace fs = std::filesystem;
using program_test::slurp;

namespace {

struct CommandRun {
  int code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs a command with `input` on its standard input.
CommandRun RunCommand(const std::string& command, const std::string& folder, const std::string& input = "") {
  const std::string in = folder + "/run.in", err = folder + "/run.err";
  std::ofstream(in) << input;
  CommandRun r;
  if (std::FILE* p = ::popen(("(" + command + ") <'" + in + "' 2>'" + err + "'").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.err = slurp(err);
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The value of `name=` in a listing line.
std::string Field(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

// A listing line's kind, key, camera and payload digest: what both readers
// say of a record.
std::string Record(const std::string& line) {
  return line.substr(0, line.find(' ')) + " " + Field(line, "key") + " " + Field(line, "camera") + " " +
         Field(line, "payload");
}

// Where the clip copy dialog's controls lie within its window, from its
// template.
struct Offsets {
  std::map<int, RECT> controls;
  bool load() {
    vistrel::test::ResourceLibrary res;
    CDialog plain(1120, nullptr);
    if (!plain.Create(1120, nullptr)) return false;
    RECT dialog;
    ::GetWindowRect(plain.m_hWnd, &dialog);
    for (int id : {10080, 2512, 3753, 5203, 4105, 4108, 4607}) {
      RECT r{};
      HWND control = ::GetDlgItem(plain.m_hWnd, id);
      if (!control) return false;
      ::GetWindowRect(control, &r);
      controls[id] = {r.left - dialog.left, r.top - dialog.top, r.right - dialog.left, r.bottom - dialog.top};
    }
    plain.DestroyWindow();
    return true;
  }
};

// What the manifest says the demo recording holds.
struct Manifest {
  std::vector<std::pair<long, long>> clips;  // [start, end) seconds
  std::map<int, int> framesPerCamera;        // over all clips
  std::multimap<long, std::string> textLines;  // time, text
  std::map<std::pair<int, long>, int> audio;   // (camera, clip start): blocks
  bool load(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      std::string tag;
      f >> tag;
      if (tag == "clip") {
        long a = 0, b = 0;
        f >> a >> b;
        clips.emplace_back(a, b);
      } else if (tag == "frames") {
        int camera = 0, count = 0;
        f >> camera >> count;
        framesPerCamera[camera] = count;
      } else if (tag == "audio") {
        int camera = 0, count = 0;
        long a = 0, b = 0;
        f >> camera >> a >> b >> count;
        audio[{camera, a}] = count;
      } else if (tag == "textline") {
        int channel = 0, row = 0;
        long t = 0;
        f >> channel >> t >> row;
        std::string text;
        std::getline(f, text);
        textLines.emplace(t, text.empty() ? text : text.substr(1));
      }
    }
    return !clips.empty() && !framesPerCamera.empty();
  }
};

// What the user chooses in the clip copy dialog.
struct ClipChoice {
  bool everyCamera = true, audio = true, textIn = true;
  std::string password;  // typed twice into the password dialog when set
  std::string name;      // typed into the file dialog
};

// The program started headless on the demo recording, driven from SAVE to
// the clip copy's end as a user would; `clip` is the file it wrote.
class ClipRun {
 public:
  const std::string build = fs::path(VISTREL_BIN_DIR).parent_path().string();
  program_test::StartFolder start;
  vistrel::test::DeskProgram program{std::string(VISTREL_BIN_DIR) + "/Vistrel",
                                     {},
                                     {"VISTREL_DRIVE_C=" + build + "/demo/drive_c", "TZ=UTC", "VISTREL_DEBUG=1"}};
  std::string clip;

  std::string err() {
    if (const std::string kept = vistrel::test::shotPath("clip_desk_last"); !kept.empty())
      program.desk({"shot", kept});
    return program.desk({"windows"}).out + slurp(program.file("program.err"));
  }

  void save(const ClipChoice& choice) {
    Offsets at;
    ASSERT_TRUE(at.load()) << "the clip copy dialog's template";
    int saveX = 0, saveY = 0;
    const std::string notReady = program_test::readyToSave(program, saveX, saveY);
    ASSERT_EQ(notReady, "");
    const program_test::DeskHands hands{program};

    // SAVE, the clip kind (third of the kinds) chosen with the arrow keys, OK.
    ASSERT_EQ(hands.click(saveX, saveY), 0);
    ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Save") == 1; }, std::chrono::seconds(10))) << err();
    ASSERT_EQ(hands.desk({"key", "Down"}), 0);
    ASSERT_EQ(hands.desk({"key", "Down"}), 0);
    ASSERT_EQ(hands.desk({"key", "Enter"}), 0);
    ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Clip Copy") == 1; }, std::chrono::seconds(10)))
        << err();
    const auto dialog = program_test::shownWindows(program, "Clip Copy").front();
    auto press = [&](int id, int dx = -1) {
      const RECT& r = at.controls.at(id);
      const int x = dx < 0 ? (r.left + r.right) / 2 : r.left + dx;
      return hands.click(dialog[0] + x, dialog[1] + (r.top + r.bottom) / 2);
    };
    // Checkboxes are ticked by a click on their box at the left.
    if (choice.everyCamera) ASSERT_EQ(press(10080, 6), 0);
    if (choice.audio) ASSERT_EQ(press(2512, 6), 0);
    if (choice.textIn) ASSERT_EQ(press(3753, 6), 0);
    if (!choice.password.empty()) {
      // The tick opens the password dialog, its first entry focused.
      ASSERT_EQ(press(5203, 6), 0);
      ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Password") == 1; }, std::chrono::seconds(10)))
          << err();
      ASSERT_EQ(hands.desk({"text", choice.password}), 0);
      ASSERT_EQ(hands.desk({"key", "Tab"}), 0);
      ASSERT_EQ(hands.desk({"text", choice.password}), 0);
      ASSERT_EQ(hands.desk({"key", "Enter"}), 0);
      ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Password") == 0; })) << err();
    }
    // The range starts and ends at the picture shown: its start five
    // minutes earlier, its end five minutes later (the minute field is the
    // second).
    ASSERT_EQ(press(4105, 4), 0);
    ASSERT_EQ(hands.desk({"key", "Right"}), 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(hands.desk({"key", "Down"}), 0);
    ASSERT_EQ(press(4108, 4), 0);
    ASSERT_EQ(hands.desk({"key", "Right"}), 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(hands.desk({"key", "Up"}), 0);
    // Start; the output's file dialog carries the dialog's title too.
    ASSERT_EQ(press(4607), 0);
    ASSERT_TRUE(vistrel::test::eventually([&] { return hands.shownCount("Clip Copy") == 2; }, std::chrono::seconds(10)))
        << err();
    ASSERT_EQ(hands.desk({"text", choice.name}), 0);
    ASSERT_EQ(hands.desk({"key", "Enter"}), 0);

    // The end: the message the headless desktop answers and logs.
    const bool ended = vistrel::test::eventually(
        [&] { return slurp(program.file("program.err")).find("MessageBox") != std::string::npos; },
        std::chrono::seconds(60));
    ASSERT_TRUE(ended) << err();
    ASSERT_NE(slurp(program.file("program.err")).find("The clip copy has finished."), std::string::npos) << err();
    clip = program_test::findFile({start.folder.string(), program.home()}, choice.name);
    ASSERT_FALSE(clip.empty()) << err();
  }

  CommandRun list(const std::string& input = "") {
    return RunCommand("'" + std::string(VISTREL_BIN_DIR) + "/Reelbox.exe' --list '" + clip + "'", program.home(),
                      input);
  }
  CommandRun read() {
    const std::string reader = std::string(VISTREL_SOURCE_DIR) + "/mainwnd/tests/clip_reader.py";
    return RunCommand("/usr/bin/python3 '" + reader + "' '" + clip + "'", program.home());
  }
};

}  // namespace

TEST(ClipOnTheDesk, SaveClipOfFourCamerasHoldsWhatWasRecordedBehindThePlayer) {
  ClipRun run;
  ASSERT_TRUE(fs::exists(run.build + "/demo/drive_c")) << "the demo recording is made by the build";
  Manifest manifest;
  ASSERT_TRUE(manifest.load(run.build + "/demo/manifest.txt"));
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
