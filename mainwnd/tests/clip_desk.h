// The clip copy through the program headless, shared by the runs that
// make a clip as a new user would and then read or play it: the program
// started on the clip runs' recording, driven from SAVE through the clip copy
// dialog to its end; the commands that read the clip back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "resource_home.h"
#include "save_desk.h"
#include "test_home.h"
#include <windows.h>

namespace clip_desk {

namespace fs = std::filesystem;
using program_test::slurp;

struct CommandRun {
  int code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs a command with `input` on its standard input.
inline CommandRun RunCommand(const std::string& command, const std::string& folder, const std::string& input = "") {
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

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The value of `name=` in a listing line.
inline std::string Field(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

// A listing line's kind, key, camera and payload digest: what both readers
// say of a record.
inline std::string Record(const std::string& line) {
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

// What the manifest says the clip runs' recording holds.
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

// The program started headless on the clip runs' recording (build/cliprec:
// five short clips, made by the build), driven from SAVE to
// the clip copy's end as a user would; `clip` is the file it wrote.
class ClipRun {
 public:
  const std::string build = fs::path(VISTREL_BIN_DIR).parent_path().string();
  program_test::StartFolder start;

 private:
  // What the run lays in the start folder before the program starts.
  bool laid_;

 public:
  vistrel::test::DeskProgram program;
  std::string clip;

  // `env` adds to or replaces the program's settings; `lay` lays files in
  // the start folder before the program starts.
  explicit ClipRun(const std::vector<std::string>& env = {},
                   const std::function<void(const fs::path&)>& lay = nullptr)
      : laid_(Lay(lay, start.folder)),
        program(std::string(VISTREL_BIN_DIR) + "/Vistrel", {}, Settings(build, env)) {}

  std::string err() {
    if (const std::string kept = vistrel::test::shotPath("clip_desk_last"); !kept.empty())
      program.desk({"shot", kept});
    return program.desk({"windows"}).out + slurp(program.file("program.err"));
  }

  // LOCAL, then the clip copy of `choice`.
  void save(const ClipChoice& choice) {
    int saveX = 0, saveY = 0;
    const std::string notReady = program_test::readyToSave(program, saveX, saveY);
    ASSERT_EQ(notReady, "");
    copy(choice, saveX, saveY);
  }

  // The clip copy of `choice` from the source shown, SAVE lying at
  // `saveX`, `saveY`.
  void copy(const ClipChoice& choice, int saveX, int saveY) {
    Offsets at;
    ASSERT_TRUE(at.load()) << "the clip copy dialog's template";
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
    if (choice.everyCamera) { ASSERT_EQ(press(10080, 6), 0); }
    if (choice.audio) { ASSERT_EQ(press(2512, 6), 0); }
    if (choice.textIn) { ASSERT_EQ(press(3753, 6), 0); }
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

 private:
  static bool Lay(const std::function<void(const fs::path&)>& lay, const fs::path& folder) {
    if (lay) lay(folder);
    return true;
  }
  // What the program runs with: the clip runs' recording as C:, the time
  // in UTC, the debugger output kept; then `env`.
  static std::vector<std::string> Settings(const std::string& build, const std::vector<std::string>& env) {
    std::vector<std::string> all{"VISTREL_DRIVE_C=" + build + "/cliprec/drive_c", "TZ=UTC", "VISTREL_DEBUG=1"};
    all.insert(all.end(), env.begin(), env.end());
    return all;
  }
};

}  // namespace clip_desk
