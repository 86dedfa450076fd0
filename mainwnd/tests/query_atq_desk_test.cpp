// The scheduled text-in query run by the program itself, started headless
// on a block scene that mkrecording makes: the settings file turns the
// daily run on a few seconds ahead, the criteria list names A, B and C,
// and only A and C are stored, each with its period. The transaction
// report, read back from its list, holds A's receipts then C's, each with
// the total read after the keyword "total". One scene has receipts today
// only, one yesterday and today.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"
#include "query/TextInQuery.h"
#include "searchcore/store/manifest.h"
#include "test_home.h"

namespace query_atq_desk_test {

namespace fs = std::filesystem;
using program_test::slurp;
using namespace std::chrono_literals;

namespace {

constexpr std::int32_t kDay = 86400;
constexpr int kReportList = 8120;
constexpr const char* kProgress = "ATQ is on processing...";
// The program's wait window, which shows the run's progress, and its message.
constexpr const char* kWaitTitle = program_test::kWorkingTitle;
constexpr int kWaitMessage = 3800;

std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A fixed zone that puts the local time of day near noon, so that the
// previous day and today's morning lie wholly before the activation
// whenever the test runs. POSIX zones count hours west of UTC.
struct NoonZone {
  int westHours = 0;
  std::string tz;
  NoonZone() {
    const int utcHour = static_cast<int>((nowSeconds() % kDay) / 3600);
    westHours = utcHour - 12;
    tz = "VTZ" + std::string(westHours >= 0 ? "+" : "-") + std::to_string(std::abs(westHours));
  }
  std::int64_t west() const { return westHours * 3600LL; }
  // The time of day, local, of a moment.
  int timeOfDay(std::int64_t t) const { return static_cast<int>((((t - west()) % kDay) + kDay) % kDay); }
  // Local midnight of the day `t` falls on.
  std::int64_t midnight(std::int64_t t) const { return t - timeOfDay(t); }
};

// One stored query: a name, a period of the search dialog's choice and
// one text that a receipt's lines must hold; the rest as the dialog saves
// a fresh query (no case match, every camera).
TextInQueryRecord storedQuery(const char* name, int period, const char* text) {
  TextInQueryRecord r;
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.period = period;
  r.allCameras = 1;
  std::strncpy(r.text[0], text, sizeof r.text[0] - 1);
  return r;
}

// A criteria list as the criteria dialog writes it: a 32-bit count, then
// each name after its one-byte length.
std::string criteriaFile(const std::vector<std::string>& names) {
  std::string out(4, '\0');
  const auto n = static_cast<std::uint32_t>(names.size());
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
  for (const auto& name : names) out += static_cast<char>(name.size()) + name;
  return out;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The quoted strings of one line of vistrel-desk's output, unescaped.
std::vector<std::string> quotedFields(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '"') continue;
    std::string s;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        ++i;
        s += line[i] == 'n' ? '\n' : line[i] == 'r' ? '\r' : line[i];
      } else {
        s += line[i];
      }
    }
    out.push_back(s);
  }
  return out;
}

// The handles of every top-level window, shown or not.
std::vector<std::string> windowHandles(const vistrel::test::DeskProgram& p) {
  std::vector<std::string> out;
  std::istringstream lines(p.desk({"windows"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::string handle;
    if (std::istringstream(line) >> handle) out.push_back(handle);
  }
  return out;
}

// A child control's line of `controls`: its rectangle, shown state and
// the rows it lists (the first column of each).
struct Child {
  bool found = false, visible = false, enabled = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
  std::vector<std::string> rows;
};

Child child(const vistrel::test::DeskProgram& p, const std::string& window, int id) {
  Child c;
  bool in = false;
  std::istringstream lines(p.desk({"controls", window}).out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  ", 0) == 0) {
      if (in && line.find("row ") != std::string::npos) {
        const auto fields = quotedFields(line);
        c.rows.push_back(fields.empty() ? std::string() : fields[0]);
      }
      continue;
    }
    if (in) break;
    std::istringstream f(line);
    std::string handle, shown, enabled;
    int cid = 0;
    if (!(f >> handle >> cid) || cid != id) continue;
    f >> c.left >> c.top >> c.right >> c.bottom >> shown >> enabled;
    c.found = in = true;
    c.visible = shown == "visible";
    c.enabled = enabled == "enabled";
    const auto fields = quotedFields(line);
    if (fields.size() > 1) c.text = fields[1];
  }
  return c;
}

// True while a shown window carries the run's progress text.
bool progressShown(const vistrel::test::DeskProgram& p) {
  std::istringstream lines(p.desk({"windows"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::string handle, shown;
    int l, t, r, b;
    if (!(std::istringstream(line) >> handle >> l >> t >> r >> b >> shown) || shown != "visible") continue;
    if (p.desk({"controls", handle}).out.find(kProgress) != std::string::npos) return true;
  }
  return false;
}

// One row of the report: a step's name alone, or a matched receipt.
struct ReportRow {
  std::string step;
  int number = 0, camera = 0, second = -1;  // second: local time of day
  long cents = -1;
};

std::optional<ReportRow> parseRow(const std::string& line) {
  static const std::regex receipt(
      R"(^(\S+) Transaction # +(\d+)\. \(cam #(\d+)\) .*?(\d{1,2}):(\d{2}):(\d{2}) Total Transaction +(\d+)\.(\d{2})$)");
  std::smatch m;
  ReportRow r;
  if (!std::regex_match(line, m, receipt)) {
    if (line.empty() || line.find(' ') != std::string::npos) return std::nullopt;
    r.step = line;
    return r;
  }
  r.step = m[1];
  r.number = std::stoi(m[2]);
  r.camera = std::stoi(m[3]);
  r.second = std::stoi(m[4]) * 3600 + std::stoi(m[5]) * 60 + std::stoi(m[6]);
  r.cents = std::stol(m[7]) * 100 + std::stol(m[8]);
  return r;
}

std::string describe(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += "[" + r + "]\n";
  return s;
}

// What the report shows at one look, and when the look began and ended: the
// rows were read at some moment between the two.
struct Look {
  std::chrono::steady_clock::time_point at, done;
  std::vector<std::string> rows;
};

// One look of the watcher at the program's wait window: when, whether one
// was shown, and its message when it could still be read (a window gone
// before its controls were asked leaves none).
struct WaitLook {
  std::chrono::steady_clock::time_point at, read;
  bool shown = false;
  std::optional<std::string> message;
};

// The looks where the report changed, and the look before each, as times
// from the first look and counts of rows; then the watcher's looks.
std::string timeline(const std::vector<Look>& looks, const std::vector<WaitLook>& waits) {
  if (looks.empty()) return "no look\n";
  const auto ms = [&](std::chrono::steady_clock::time_point t) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t - looks.front().at).count());
  };
  std::string s = std::to_string(looks.size()) + " looks (ms from the first, begun-ended: rows):";
  for (std::size_t i = 0; i < looks.size(); ++i) {
    const bool changes = i + 1 < looks.size() && looks[i + 1].rows.size() != looks[i].rows.size();
    const bool changed = i > 0 && looks[i - 1].rows.size() != looks[i].rows.size();
    if (i == 0 || i + 1 == looks.size() || changes || changed)
      s += " " + ms(looks[i].at) + "-" + ms(looks[i].done) + ":" + std::to_string(looks[i].rows.size());
  }
  s += "\nwait window looks (ms: none, gone or its message):";
  for (const auto& w : waits)
    s += " " + ms(w.at) + ":" + (!w.shown ? "none" : w.message ? "\"" + *w.message + "\"" : "gone");
  return s + "\n";
}

// One stored query of a case: its name, the period it is saved with, the
// text a receipt's lines must hold, and the period that means for the
// run: from local midnight `fromDaysBack` days before the activation day,
// until the activation or, with `untilMidnight`, until that day's start.
struct StoredStep {
  const char* name;
  int period;
  const char* text;
  int fromDaysBack;
  bool untilMidnight;
};

// Runs the program's daily query on a block scene of two cameras with a
// clip of 40 s at each of `clipTimes` (seconds from today's local
// midnight; negative on earlier days). The criteria list names
// first.name, "B" and second.name; B is not stored. The transaction
// report must list the first step's receipts, then the second's, each as
// the manifest has them, with the total read after "total"; the second
// step starts at least the run's second after the first has ended.
void runDailyQuery(const std::vector<std::int64_t>& clipTimes, const StoredStep& first, const StoredStep& second) {
  program_test::StartFolder start;
  const NoonZone zone;
  const std::int64_t today = zone.midnight(nowSeconds());

  vistrel::test::TempHome scratch;
  const std::string drive = scratch.path() + "/drive_c";
  fs::create_directories(drive);
  std::string clips;
  for (std::int64_t at : clipTimes) clips += " --clip " + std::to_string(today + at) + ",40";
  const std::string command = "env VISTREL_DRIVE_C='" + drive + "' TZ='" + zone.tz + "' '" + VISTREL_BIN_DIR +
                              "/mkrecording' --drive C --scene blocks --cameras 2 --fps 5 --textin 4" + clips +
                              " >'" + scratch.path() + "/mk.txt' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << slurp(scratch.path() + "/mk.txt");
  searchcore::store::Manifest manifest;
  std::string why;
  ASSERT_TRUE(searchcore::store::Manifest::Parse(slurp(drive + "/manifest.txt"), &manifest, &why)) << why;
  ASSERT_EQ(manifest.textIn.size(), 4 * clipTimes.size());
  // The recorded days: those of the clips.
  std::vector<std::int32_t> days;
  for (std::int64_t at : clipTimes) {
    const auto day = static_cast<std::int32_t>(zone.midnight(today + at));
    if (days.empty() || days.back() != day) days.push_back(day);
  }
  ASSERT_EQ(manifest.days, days);

  // The stored queries, in the program's start folder.
  std::string queries(sizeof(TextInQueryRecord) * 100, '\0');
  const TextInQueryRecord a = storedQuery(first.name, first.period, first.text),
                          c = storedQuery(second.name, second.period, second.text);
  std::memcpy(queries.data(), &a, sizeof a);
  std::memcpy(queries.data() + sizeof a, &c, sizeof c);
  writeFile(start.folder / "QueryInfo.dat", queries);
  writeFile(start.folder / "criteria.dat", criteriaFile({first.name, "B", second.name}));

  // What each step lists: the receipts of its period its text holds, by time.
  auto holds = [&](const searchcore::store::Manifest::TextIn& r, const std::string& text) {
    for (const auto& l : manifest.textLines)
      if (l.camera == r.camera && l.time == r.time && l.text.find(text) != std::string::npos) return true;
    return false;
  };
  auto expected = [&](const StoredStep& step, std::int64_t activation) {
    // The step's days by the manifest's account of each receipt's day (the
    // zone keeps no summer time).
    const std::int64_t firstDay = today - step.fromDaysBack * static_cast<std::int64_t>(kDay);
    std::vector<ReportRow> out{{step.name}};
    for (const auto& r : manifest.textIn)
      if (manifest.DayOf(r.time) >= firstDay && (step.untilMidnight ? manifest.DayOf(r.time) < today : r.time <= activation) &&
          holds(r, step.text))
        out.push_back({step.name, static_cast<int>(out.size()), r.camera + 1, zone.timeOfDay(r.time),
                       static_cast<long>(r.totalCents)});
    return out;
  };

  // The daily run a few seconds ahead; the program must be up and its
  // report found, still empty, by then, so a slow start (a busy machine)
  // tries once more with a longer lead.
  std::unique_ptr<vistrel::test::DeskProgram> program;
  std::int64_t activation = 0;
  std::string report;  // the window that holds the transaction list
  for (int lead : {12, 30}) {
    activation = nowSeconds() + lead;
    // Written as the setup dialog writes it: 1 January 2000 at that time of day.
    const std::int64_t written = zone.midnight(946684800 + 12 * 3600) + zone.timeOfDay(activation);
    const std::string machine = start.scratch.path() + "/machine";
    writeFile(program_test::settingsFile(machine),
              "[ATQ]\r\nActivation Time=" + std::to_string(written) + "\r\nUse ATQ=1\r\nString=total\r\n");
    program = std::make_unique<vistrel::test::DeskProgram>(
        std::string(VISTREL_BIN_DIR) + "/Vistrel", std::vector<std::string>{},
        std::vector<std::string>{"VISTREL_HOME=" + machine, "VISTREL_DRIVE_C=" + drive, "TZ=" + zone.tz,
                                 "VISTREL_DEBUG=1"});
    ASSERT_TRUE(program->waitForWindow("Vistrel", 20000)) << slurp(program->file("program.err"));
    report.clear();
    for (const auto& h : windowHandles(*program))
      if (child(*program, h, kReportList).found) report = h;
    ASSERT_FALSE(report.empty()) << program->desk({"windows"}).out;
    if (nowSeconds() < activation - 2 && child(*program, report, kReportList).rows.empty()) break;
    program.reset();
  }
  ASSERT_TRUE(program) << "the program did not start in time for its run";
  auto err = [&] { return slurp(program->file("program.err")); };

  const auto wantedA = expected(first, activation);
  const auto wantedC = expected(second, activation);
  ASSERT_GE(wantedA.size(), 3u);
  ASSERT_GE(wantedC.size(), 2u);
  const std::size_t total = wantedA.size() + wantedC.size();

  // Looks at the report as fast as the desk answers until the run has
  // listed both steps. The wait window shows the progress text from the
  // run's start to its end: a watcher beside the looks asks for it from a
  // second before the activation until it has read the text or the run
  // has listed both steps. A look reads the list alone and the watcher
  // names the window by its title, so a busy machine still looks several
  // times in the second between the steps and while the window shows.
  std::vector<Look> looks;
  std::atomic<bool> looking{true};
  std::mutex waitsMutex;
  std::vector<WaitLook> waits;
  std::thread watcher([&] {
    const auto from = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(activation - 1));
    while (looking && std::chrono::system_clock::now() < from) std::this_thread::sleep_for(10ms);
    while (looking) {
      WaitLook look;
      look.at = std::chrono::steady_clock::now();
      const std::string wait = program_test::shownHandle(*program, kWaitTitle);
      look.shown = !wait.empty();
      if (look.shown) {
        if (const Child message = child(*program, wait, kWaitMessage); message.found) look.message = message.text;
      }
      look.read = std::chrono::steady_clock::now();
      const bool read = look.message == kProgress;
      {
        std::lock_guard lock(waitsMutex);
        waits.push_back(std::move(look));
      }
      if (read) break;
      std::this_thread::sleep_for(10ms);
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(activation - nowSeconds()) +
                     vistrel::test::scaledWait(std::chrono::seconds(30));
  while (std::chrono::steady_clock::now() < until) {
    Look look;
    look.at = std::chrono::steady_clock::now();
    look.rows = child(*program, report, kReportList).rows;
    look.done = std::chrono::steady_clock::now();
    const bool listed = look.rows.size() >= total;
    looks.push_back(std::move(look));
    if (listed) break;
    std::this_thread::sleep_for(10ms);
  }
  looking = false;
  watcher.join();
  const std::string seen = timeline(looks, waits);
  ASSERT_FALSE(looks.empty());
  const std::vector<std::string>& rows = looks.back().rows;
  ASSERT_EQ(rows.size(), total) << describe(rows) << seen << err();
  // The wait window showed while the run listed, and said what the run
  // does whenever its message was read before the last look that lacked a
  // row. Another wait may still stand when the run is due (the start's
  // load of the day on a busy machine): its message is read before the
  // run's own, while no row is listed yet; a wait window after the run may
  // say something else.
  EXPECT_TRUE(std::any_of(waits.begin(), waits.end(), [](const WaitLook& w) { return w.shown; }))
      << "no wait window while the run lists\n" << seen;
  const auto lastLacking = looks.size() >= 2 ? looks[looks.size() - 2].at : looks.front().at;
  const bool progressRead =
      std::any_of(waits.begin(), waits.end(), [](const WaitLook& w) { return w.message == kProgress; });
  auto rowsListedBefore = [&](std::chrono::steady_clock::time_point t) {
    return std::any_of(looks.begin(), looks.end(), [&](const Look& l) { return l.at <= t && !l.rows.empty(); });
  };
  for (const WaitLook& w : waits) {
    if (w.message && w.read < lastLacking && *w.message != kProgress) {
      EXPECT_TRUE(progressRead && !rowsListedBefore(w.at))
          << "the wait window said \"" << *w.message << "\" while the run listed\n" << seen;
    }
  }

  // The first step's rows, then the second's; nothing of B, nothing
  // outside a step's period; every total as the receipt sums it.
  std::vector<ReportRow> wanted = wantedA;
  wanted.insert(wanted.end(), wantedC.begin(), wantedC.end());
  for (std::size_t i = 0; i < total; ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ": " + rows[i]);
    const auto got = parseRow(rows[i]);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->step, wanted[i].step);
    EXPECT_EQ(got->number, wanted[i].number);
    EXPECT_EQ(got->camera, wanted[i].camera);
    EXPECT_EQ(got->second, wanted[i].second);
    EXPECT_EQ(got->cents, wanted[i].cents);
  }

  // The pause between the steps: from the start of the last look without
  // all of the first step's rows to the end of the first look with a row
  // of the second, at least the second the run waits; from the end of the
  // first look with all of the first step to the start of the last look
  // without the second, not much more than that.
  auto firstWith = [&](std::size_t rowsOfA, bool withC) {
    for (std::size_t i = 0; i < looks.size(); ++i) {
      const auto& r = looks[i].rows;
      const bool hasC = r.size() > wantedA.size();
      if (withC ? hasC : r.size() >= rowsOfA) return i;
    }
    return looks.size();
  };
  // A look that took longer than the pause may see both steps at once: it
  // still bounds the pause from above, and gives no bound from below.
  const std::size_t allOfA = firstWith(wantedA.size(), false), firstOfC = firstWith(0, true);
  ASSERT_LT(allOfA, looks.size()) << seen;
  ASSERT_LT(firstOfC, looks.size()) << seen;
  ASSERT_GT(allOfA, 0u) << "the first step listed before the first look\n" << seen;
  const auto longest = looks[firstOfC].done - looks[allOfA - 1].at;
  EXPECT_GE(longest, 1000ms) << "the second step listed sooner than a second after the first\n" << seen;
  if (firstOfC > allOfA) {
    const auto shortest = looks[firstOfC - 1].at - looks[allOfA].done;
    EXPECT_LE(shortest, 4000ms) << "the second step listed long after the first\n" << seen;
  }

  // The run ends: the progress window goes and the report keeps its rows.
  EXPECT_TRUE(vistrel::test::eventually([&] { return !progressShown(*program); }, 15s)) << err();
  EXPECT_EQ(child(*program, report, kReportList).rows, rows);

  EXPECT_TRUE(program->running());
}

// Receipts this morning, before the run, and this afternoon, after its
// activation; every other one is in Korean. A lists today's until the
// activation for every receipt, C yesterday's start until the activation
// for the English ones.
TEST(AtqOnTheDesk, CriteriaAThenCRunASecondApartEachOverItsPeriodWithTheirTotals) {
  runDailyQuery({10 * 3600, 14 * 3600}, {"A", 4, "TOTAL", 0, false}, {"C", 3, "RECEIPT", 1, false});
}

// Receipts yesterday and today, morning and afternoon, while the program
// has today loaded: A (the day before the activation day) lists exactly
// yesterday's, C (today until the activation) exactly this morning's.
TEST(AtqOnTheDesk, StepsOverThePreviousDayAndTodayEachFindTheirDaysReceipts) {
  runDailyQuery({-kDay + 10 * 3600, -kDay + 14 * 3600, 10 * 3600, 14 * 3600}, {"A", 0, "TOTAL", 1, true},
                {"C", 4, "TOTAL", 0, false});
}

}  // namespace

}  // namespace query_atq_desk_test
