// What a search costs in the whole program at a recorder's scale, as an
// operator runs it: the program started headless on a recording made with
//   mkrecording --cameras 4 --fps 1 --gop 10 --motion 4 --motion-length 60
//               --textin 4 --reuse-groups on
// of an hour, of a day, and of 30 days (30 clips of 24 hours, the last day
// the last of a month, so that "last month" holds all 30), LOCAL pressed, the
// first camera's row, QUERY, and on the search dialog:
//   - Motion and Event: the event page, Motion or all events, Find All;
//   - TextIn: the text-in page, the keyword "TOTAL", Find All;
// each over the last day and over the last month, timed from Find All until
// the program says "The end of the search period has been reached.".
// Printed per recording: the time from LOCAL to the newest picture, the
// program's memory (resident set) once it shows it (before QUERY), and per
// search the time
// per picture of the camera in the period (the anchor: the camera's
// pictures, from the recording's manifest) and the peak resident set while
// it ran.
//
// The recordings are made once and kept in the build tree (bench/recordings).
//
//   program_search_bench [--program=BIN]... [--search-limit=SECONDS] [benchmark flags]
// BIN is a build's bin folder (its Vistrel is run; vistrel-desk and
// mkrecording are this build's), given once per build to measure in the
// same run; by default this build's. A search that does not end within the
// limit (default 1500 s) is reported as not ended.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "search_desk.h"
#include "searchcore/store/manifest.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using program_test::slurp;
using search_desk::Control;
using search_desk::Desk;

// Controls of the search dialog.
constexpr int kLastDay = 0x8CE, kLastMonth = 0x8CB, kFindAll = 0x100D, kResults = 0x1011, kTabs = 0x1013;
constexpr int kMotionKind = 0x1326, kAllEvents = 0x1325, kTextInKeyword = 2214;
constexpr const char* kEndSaid = "The end of the search period has been reached.";
constexpr const char* kMaker = "--cameras 4 --fps 1 --gop 10 --motion 4 --motion-length 60 --textin 4 --reuse-groups on";
constexpr int kCamera = 0;

struct RecordingKind {
  const char* name;
  std::string clips;
};

const std::vector<RecordingKind>& recordingKinds() {
  static const std::vector<RecordingKind> kinds = [] {
    std::string month;
    for (int day = 1; day <= 30; ++day) {
      char clip[48];
      std::snprintf(clip, sizeof clip, "--clip 2026-11-%02dT00:00:00,86400", day);
      month += (month.empty() ? "" : " ") + std::string(clip);
    }
    return std::vector<RecordingKind>{{"Hour", "--clip 2026-11-30T09:00:00,3600"},
                                      {"Day", "--clip 2026-11-30T00:00:00,86400"},
                                      {"Month", month}};
  }();
  return kinds;
}

std::vector<std::string> gPrograms;
int gSearchLimit = 1500;

// A recording made once into the build tree; `error` says why not.
struct MadeRecording {
  std::string drive;
  std::string error;
  searchcore::store::Manifest manifest;
};

const MadeRecording& recording(const RecordingKind& kind) {
  static std::map<std::string, MadeRecording> made;
  auto [it, fresh] = made.try_emplace(kind.name);
  MadeRecording& r = it->second;
  if (!fresh) return r;
  const fs::path folder = fs::path(VISTREL_BENCH_RECORDINGS) / kind.name;
  r.drive = (folder / "drive_c").string();
  const std::string arguments = std::string(kMaker) + " " + kind.clips;
  if (slurp((folder / "made.txt").string()) != arguments) {
    fs::remove_all(folder);
    fs::create_directories(r.drive);
    const std::string command = "env VISTREL_DRIVE_C='" + r.drive + "' TZ=UTC '" + VISTREL_BIN_DIR +
                                "/mkrecording' --drive C " + arguments + " >'" + (folder / "mk.txt").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
      r.error = slurp((folder / "mk.txt").string());
      return r;
    }
    std::ofstream((folder / "made.txt").string()) << arguments;
  }
  std::string why;
  if (!searchcore::store::Manifest::Parse(slurp(r.drive + "/manifest.txt"), &r.manifest, &why)) r.error = why;
  return r;
}

// The camera's pictures in [from, to), from the manifest's clips.
double picturesIn(const searchcore::store::Manifest& m, std::int64_t from, std::int64_t to) {
  int fps = 1;
  for (const auto& c : m.cameras)
    if (c.number == kCamera) fps = c.fps;
  double seconds = 0;
  for (const auto& clip : m.clips)
    seconds += static_cast<double>(std::max<std::int64_t>(0, std::min<std::int64_t>(clip.end, to) -
                                                                 std::max<std::int64_t>(clip.start, from)));
  return seconds * fps;
}

// A value of /proc/PID/status in MB ("VmRSS", "VmHWM").
double statusMb(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) / 1024.0;
  return 0;
}

// Starts the peak resident set afresh.
void resetPeak(int pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

struct Search {
  const char* name;
  int page;   // 1: events, 2: text-in
  int radio;  // the event kind; 0 for text-in
};
const Search kSearches[] = {{"Motion", 1, kMotionKind}, {"Event", 1, kAllEvents}, {"TextIn", 2, 0}};
struct Period {
  const char* name;
  int radio;
};
const Period kPeriods[] = {{"day", kLastDay}, {"month", kLastMonth}};

// One row of the closing table.
struct Row {
  std::string program, recording, what;
  std::string value;
};
std::vector<Row> gRows;

class Session {
 public:
  Session(const std::string& bin, const MadeRecording& rec)
      : program_(bin + "/Vistrel", {}, {"VISTREL_DRIVE_C=" + rec.drive, "TZ=UTC", "VISTREL_DEBUG=1"}), desk_(program_) {}

  // Opens the recording and the search dialog; `rss` the resident set once
  // the newest picture shows.
  std::string open(double* rss) {
    return search_desk::openSearch(program_, desk_, kCamera, &window_, 300s,
                                   [&] { *rss = statusMb(program_.pid(), "VmRSS"); });
  }
  const search_desk::SearchWindow& window() const { return window_; }
  int pid() const { return program_.pid(); }

  // Runs one search: empty and its time and rows, or what went wrong.
  std::string run(const Search& s, const Period& p, double* seconds, std::size_t* rows) {
    auto tabs = desk_.control(window_.window.handle, kTabs);
    if (!tabs || static_cast<int>(tabs->tabs.size()) <= s.page) return "no tabs";
    if (!desk_.click(tabs->tabs[static_cast<std::size_t>(s.page)])) return "no click on the tab";
    if (s.radio != 0) {
      if (!choose(s.radio)) return "no event kind";
    } else {
      std::optional<Control> keyword;
      if (!vistrel::test::eventually([&] { return (keyword = control(kTextInKeyword)).has_value(); }))
        return "no keyword box";
      if (!desk_.click(keyword->r)) return "no click on the keyword";
      for (int i = 0; i < 20; ++i) desk_.key("Backspace");
      if (program_.desk({"text", "TOTAL"}).code != 0) return "no keyword typed";
    }
    if (!choose(p.radio)) return "no period";
    auto button = control(kFindAll);
    const int ended = runsEnded();
    const auto started = std::chrono::steady_clock::now();
    if (!button || !desk_.click(button->r)) return "no Find All";
    // The program may ask whether to search afresh: the headless desk
    // answers with the default button.
    if (!vistrel::test::eventually([&] { return runsEnded() > ended || !program_.running(); },
                                   std::chrono::seconds(gSearchLimit)))
      return "not ended within " + std::to_string(gSearchLimit) + " s";
    if (!program_.running()) return "the program ended";
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto list = control(kResults);
    *rows = list ? list->rows.size() : 0;
    return {};
  }

 private:
  std::optional<Control> control(int id) const { return desk_.control(window_.window.handle, id); }
  bool choose(int id) {
    std::optional<Control> c;
    return vistrel::test::eventually([&] { return (c = control(id)).has_value(); }) && desk_.click(c->r);
  }
  int runsEnded() const {
    const std::string said = slurp(program_.file("program.err"));
    int n = 0;
    for (std::size_t at = said.find(kEndSaid); at != std::string::npos; at = said.find(kEndSaid, at + 1)) ++n;
    return n;
  }

  vistrel::test::DeskProgram program_;
  Desk desk_;
  search_desk::SearchWindow window_;
};

void measure(benchmark::State& state, const std::string& bin, const RecordingKind& kind) {
  const MadeRecording& rec = recording(kind);
  if (!rec.error.empty()) {
    state.SkipWithError(("mkrecording: " + rec.error).c_str());
    return;
  }
  for (auto _ : state) {
    Session session(bin, rec);
    double rss = 0;
    const std::string why = session.open(&rss);
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    const double openS = std::chrono::duration<double>(session.window().opened).count();
    state.counters["open_s"] = openS;
    state.counters["rss_open_MB"] = rss;
    gRows.push_back({bin, kind.name, "open s", std::to_string(openS)});
    gRows.push_back({bin, kind.name, "RSS after opening MB", std::to_string(rss)});
    // The period a search covers: the newest day, or the month it ends.
    std::int32_t newest = 0;
    for (const auto& clip : rec.manifest.clips) newest = std::max(newest, clip.end - 1);
    const std::int64_t dayStart = newest - newest % 86400;
    for (const Period& p : kPeriods) {
      // The recordings' last day is 2026-11-30: its month starts 29 days before.
      const std::int64_t from = p.radio == kLastDay ? dayStart : dayStart - 29 * 86400;
      const double pictures = picturesIn(rec.manifest, from, dayStart + 86400);
      for (const Search& s : kSearches) {
        const std::string name = std::string(s.name) + "_" + p.name;
        resetPeak(session.pid());
        double seconds = 0;
        std::size_t rows = 0;
        const std::string failed = session.run(s, p, &seconds, &rows);
        const double peak = statusMb(session.pid(), "VmHWM");
        if (!failed.empty()) {
          // A search cut off by the limit still says what memory it took.
          gRows.push_back({bin, kind.name, name, failed + " (peak " + std::to_string(peak) + " MB)"});
          if (failed.rfind("not ended", 0) != 0) {
            state.SkipWithError((name + ": " + failed).c_str());
            return;
          }
          continue;
        }
        const double us = pictures > 0 ? seconds * 1e6 / pictures : 0;
        state.counters[name + "_us_per_picture"] = us;
        state.counters[name + "_peak_MB"] = peak;
        gRows.push_back({bin, kind.name, name + " us/picture",
                         std::to_string(us) + " (" + std::to_string(seconds) + " s, " +
                             std::to_string(static_cast<long>(pictures)) + " pictures, " + std::to_string(rows) +
                             " rows, peak " + std::to_string(peak) + " MB)"});
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--program=", 0) == 0)
      gPrograms.push_back(fs::absolute(a.substr(10)).string());
    else if (a.rfind("--search-limit=", 0) == 0)
      gSearchLimit = std::atoi(a.c_str() + 15);
    else
      rest.push_back(argv[i]);
  }
  if (gPrograms.empty()) gPrograms.push_back(VISTREL_BIN_DIR);
  for (const RecordingKind& kind : recordingKinds())
    for (std::size_t p = 0; p < gPrograms.size(); ++p) {
      const std::string bin = gPrograms[p];
      benchmark::RegisterBenchmark((std::string("Search/") + kind.name + "/program" + std::to_string(p)).c_str(),
                                   [bin, &kind](benchmark::State& state) { measure(state, bin, kind); })
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The figures side by side: one line per measure, one column per program.
  std::printf("\n%-8s %-28s", "", "");
  for (std::size_t p = 0; p < gPrograms.size(); ++p) std::printf(" | program%zu", p);
  std::printf("\n");
  for (std::size_t p = 0; p < gPrograms.size(); ++p) std::printf("program%zu = %s\n", p, gPrograms[p].c_str());
  std::vector<std::pair<std::string, std::string>> keys;
  for (const Row& r : gRows)
    if (std::find(keys.begin(), keys.end(), std::make_pair(r.recording, r.what)) == keys.end())
      keys.emplace_back(r.recording, r.what);
  for (const auto& [rec, what] : keys) {
    std::printf("%-8s %-28s", rec.c_str(), what.c_str());
    for (const std::string& bin : gPrograms) {
      std::string value = "-";
      for (const Row& r : gRows)
        if (r.program == bin && r.recording == rec && r.what == what) value = r.value;
      std::printf(" | %s", value.c_str());
    }
    std::printf("\n");
  }
  return 0;
}
