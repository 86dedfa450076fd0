// The program's windows and controls as vistrel-desk lists them, and the
// clicks, drags and keys a run gives them: what the search runs and the
// search benchmark drive the search dialog with.
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desk_program.h"
#include "program_desk.h"

namespace search_desk {

using program_test::Shot;

inline std::string unquote(std::istream& in) {
  std::string out;
  char c = 0;
  in >> std::ws;
  if (!in.get(c) || c != '"') return out;
  while (in.get(c) && c != '"') {
    if (c == '\\') {
      if (!in.get(c)) break;
      if (c == 'n') c = '\n';
      if (c == 'r') c = '\r';
    }
    out += c;
  }
  return out;
}

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int midX() const { return (left + right) / 2; }
  int midY() const { return (top + bottom) / 2; }
};

// One line of `windows`.
struct TopWindow {
  std::string handle, cls, title;
  Rect r;
  bool visible = false;
};

// One child window of `controls` with what it holds.
struct Control {
  std::string handle, cls, text;
  int id = 0;
  Rect r;
  bool visible = false, enabled = false;
  std::vector<std::vector<std::string>> rows;
  std::vector<Rect> tabs;
  std::map<int, Rect> buttons;  // by command
  int selected = -1;
};

class Desk {
 public:
  explicit Desk(vistrel::test::DeskProgram& p) : p_(p) {}

  std::vector<TopWindow> windows() const {
    std::vector<TopWindow> out;
    std::istringstream lines(p_.desk({"windows"}).out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream f(line);
      TopWindow w;
      std::string shown;
      f >> w.handle >> w.r.left >> w.r.top >> w.r.right >> w.r.bottom >> shown;
      w.visible = shown == "visible";
      w.cls = unquote(f);
      w.title = unquote(f);
      out.push_back(w);
    }
    return out;
  }
  std::optional<TopWindow> shown(const std::string& title) const {
    for (const auto& w : windows())
      if (w.visible && w.title == title) return w;
    return std::nullopt;
  }
  std::vector<Control> controls(const std::string& handle) const {
    std::vector<Control> out;
    std::istringstream lines(p_.desk({"controls", handle}).out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream f(line);
      if (line.rfind("  ", 0) == 0) {
        if (out.empty()) continue;
        Control& c = out.back();
        std::string what;
        int n = 0;
        f >> what >> n;
        if (what == "row") {
          std::vector<std::string> row;
          while (f >> std::ws && f.peek() == '"') row.push_back(unquote(f));
          c.rows.push_back(row);
        } else if (what == "tab") {
          Rect r;
          f >> r.left >> r.top >> r.right >> r.bottom;
          c.tabs.push_back(r);
        } else if (what == "button") {
          int command = 0;
          Rect r;
          f >> command >> r.left >> r.top >> r.right >> r.bottom;
          c.buttons[command] = r;
        } else if (what == "selected") {
          c.selected = n;
        }
        continue;
      }
      Control c;
      std::string shown, enabled;
      f >> c.handle >> c.id >> c.r.left >> c.r.top >> c.r.right >> c.r.bottom >> shown >> enabled;
      c.visible = shown == "visible";
      c.enabled = enabled == "enabled";
      c.cls = unquote(f);
      c.text = unquote(f);
      out.push_back(c);
    }
    return out;
  }
  // The visible control of that id (and class, when given).
  std::optional<Control> control(const std::string& handle, int id, const std::string& cls = {}) const {
    for (const auto& c : controls(handle))
      if (c.visible && c.id == id && (cls.empty() || c.cls == cls)) return c;
    return std::nullopt;
  }
  bool click(int x, int y) const { return p_.desk({"click", std::to_string(x), std::to_string(y)}).code == 0; }
  bool click(const Rect& r) const { return click(r.midX(), r.midY()); }
  bool drag(int x1, int y1, int x2, int y2) const {
    return p_.desk({"drag", std::to_string(x1), std::to_string(y1), std::to_string(x2), std::to_string(y2)}).code == 0;
  }
  bool key(const std::string& name) const { return p_.desk({"key", name}).code == 0; }
  Shot shot() const {
    Shot s;
    const std::string file = p_.file("shot.png");
    if (p_.desk({"shot", file}).code == 0) s.load(file);
    return s;
  }

 private:
  vistrel::test::DeskProgram& p_;
};

// The main window's LOCAL button and the camera list beside the record list.
constexpr int kLocalX = 807, kLocalY = 361, kCamListX = 110, kRecListTop = 632, kRowHeight = 20;
// The play panel's STOP and QUERY buttons.
constexpr int kStopId = 63, kQueryId = 70;

// The search dialog opened on a camera, and where the main window stands.
struct SearchWindow {
  int left = 0, top = 0;  // the main window's origin
  std::string main;       // the main window's handle
  TopWindow window;       // the search dialog
  // From the press on LOCAL to the newest picture shown.
  std::chrono::steady_clock::duration opened{};
};

// LOCAL, the camera's row of the camera list, then QUERY once it is
// offered: empty when the search dialog shows, else what went wrong.
// `opened` runs once the newest picture shows, before the camera is chosen.
inline std::string openSearch(vistrel::test::DeskProgram& program, const Desk& desk, int camera, SearchWindow* out,
                              std::chrono::seconds openTime = std::chrono::seconds(20),
                              const std::function<void()>& opened = {}) {
  using namespace std::chrono_literals;
  if (!program.waitForWindow("Vistrel", 20000)) return "no main window";
  if (!program_test::mainWindowOrigin(program, out->left, out->top)) return "no main window origin";
  const auto main = desk.shown("Vistrel");
  if (!main) return "the main window is not shown";
  out->main = main->handle;
  const int left = out->left, top = out->top;
  const auto pressed = std::chrono::steady_clock::now();
  if (!desk.click(left + kLocalX, top + kLocalY)) return "no click on LOCAL";
  // The splash may still stand over the middle of the view: the picture
  // counts there only once it has gone, and beside it at any time.
  auto pictureShows = [&] {
    const auto shot = desk.shot();
    if (shot.at(left + 150, top + 140) != 0) return true;
    return shot.at(left + 363, top + 290) != 0 && program_test::splashGone(program);
  };
  if (!vistrel::test::eventually(pictureShows, openTime)) return "LOCAL shows no picture";
  out->opened = std::chrono::steady_clock::now() - pressed;
  if (opened) opened();
  // The camera's row of the camera list once the recording is read (a
  // click on the locked list meanwhile is lost), then QUERY once its
  // picture shows.
  if (!program_test::waitForWorkingWindowToGo(program)) return "the program stays reading";
  if (!desk.click(left + kCamListX, top + kRecListTop + camera * kRowHeight + kRowHeight / 2))
    return "no click on the camera row";
  std::this_thread::sleep_for(1500ms);
  std::optional<Control> query;
  if (!vistrel::test::eventually([&] { return (query = desk.control(out->main, kQueryId)).has_value(); }))
    return "no QUERY button";
  // The search dialog comes up where the splash may still stand.
  if (!program_test::waitForSplashToGo(program)) return "the splash stays";
  // The row's camera plays from the time table's cursor, and QUERY is not
  // offered while the core plays; a notice of the request before can come
  // after that play began and lock it. Locked, it takes STOP first, as a
  // user would do; pressed while a late notice locks it, it is pressed
  // again.
  auto queryOffered = [&] {
    auto q = desk.control(out->main, kQueryId);
    return q && q->enabled;
  };
  // While the program reads the recording's information QUERY is locked
  // too, behind the wait window, for as long as a busy machine takes: the
  // play is judged only once the reading is over.
  std::optional<TopWindow> search;
  for (int attempt = 0; attempt < 3 && !search; ++attempt) {
    if (!program_test::waitForWorkingWindowToGo(program)) return "the program stays reading";
    if (!vistrel::test::eventually(queryOffered, 2s)) {
      if (!program_test::waitForWorkingWindowToGo(program)) return "the program stays reading";
      if (!queryOffered()) {
        auto stop = desk.control(out->main, kStopId);
        if (!stop) return "no STOP button";
        if (!desk.click(stop->r)) return "no click on STOP";
      }
      // A reading the play had begun ends before QUERY comes.
      if (!vistrel::test::eventually(
              [&] { return program_test::shownWindows(program, program_test::kWorkingTitle).empty() && queryOffered(); },
              120s))
        return "QUERY stays locked after STOP\n" + program.desk({"windows"}).out;
    }
    if (!desk.click(query->r)) return "no click on QUERY";
    if (!vistrel::test::eventually([&] { return (search = desk.shown("Search")).has_value(); }, 7s)) search.reset();
  }
  if (!search)
    return "no search dialog after QUERY at " + std::to_string(query->r.left) + "," + std::to_string(query->r.top) +
           "\n" + program.desk({"windows"}).out;
  out->window = *search;
  return {};
}

}  // namespace search_desk
