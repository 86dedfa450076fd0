/*
 * Writes a recording manifest as text and reads it back. Each record is one line: a key word,
 * blank-separated fields and, for some keys, free text at the end. Text and Parse must agree on
 * the key words and the field order, so a change to one needs the same change in the other. The
 * remaining methods look up records in the filled lists.
 */
#include "searchcore/store/manifest.h"

#include <sstream>

namespace searchcore::store {

std::string Manifest::StoreFolder(const std::string& kind) const {
  for (const Store& s : stores)
    if (s.kind == kind) return s.folder;
  return {};
}

// Scans the whole list, so days may be in any order. With days 100, 300 and 200, t = 250 gives
// 200; a t before all of them gives 0.
std::int32_t Manifest::DayOf(std::int32_t t) const {
  std::int32_t day = 0;
  for (std::int32_t d : days)
    if (d <= t && d > day) day = d;
  return day;
}

// Free text such as folders and titles stands last on its line, because Parse takes the rest of
// the line for it and so keeps the blanks inside it. It must hold no line break, which would start
// a new record.
std::string Manifest::Text() const {
  std::ostringstream o;
  o << "# recording manifest\n";
  for (const Store& s : stores) o << "store " << s.kind << ' ' << s.folder << '\n';
  for (const std::string& b : bankFiles) o << "bankfile " << b << '\n';
  o << "site " << site << '\n';
  for (const Camera& c : cameras)
    o << "camera " << c.number << ' ' << c.width << ' ' << c.height << ' ' << c.sizeCode << ' ' << c.fps << ' ' << c.gop
      << ' ' << c.title << '\n';
  for (const Sensor& s : sensors) o << "sensor " << s.number << ' ' << s.title << '\n';
  for (std::int32_t d : days) o << "day " << d << '\n';
  // Clips are written without Span's camera field, and Parse reads none.
  for (const Span& c : clips) o << "clip " << c.start << ' ' << c.end << '\n';
  for (const Frames& f : frames) o << "frames " << f.camera << ' ' << f.count << ' ' << f.first << ' ' << f.last << '\n';
  for (const Audio& a : audio) o << "audio " << a.camera << ' ' << a.start << ' ' << a.end << ' ' << a.blocks << '\n';
  for (const Span& m : motion) o << "motion " << m.camera << ' ' << m.start << ' ' << m.end << '\n';
  for (const TextIn& t : textIn)
    o << "textin " << t.camera << ' ' << t.time << ' ' << t.totalCents << ' ' << t.lines << '\n';
  for (const TextLine& t : textLines) o << "textline " << t.camera << ' ' << t.time << ' ' << t.line << ' ' << t.text << '\n';
  for (const Block& b : blocks)
    o << "block " << b.camera << ' ' << b.start << ' ' << b.end << ' ' << (b.moving ? "moving" : "standing") << ' '
      << b.left << ' ' << b.top << ' ' << b.right << ' ' << b.bottom << '\n';
  for (const Event& e : events) o << "event " << e.camera << ' ' << e.kind << ' ' << e.start << ' ' << e.end << '\n';
  return o.str();
}

bool Manifest::Parse(const std::string& text, Manifest* out, std::string* error) {
  *out = Manifest{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string key;
    f >> key;
    // The rest of the line after `fields` blank-separated fields.
    auto rest = [&]() {
      // std::ws drops the blank between the last field and the text, along with any other leading
      // blanks. After a failed field read the result is an empty string.
      std::string r;
      std::getline(f >> std::ws, r);
      return r;
    };
    bool ok = true;
    if (key == "store") {
      Store s;
      ok = static_cast<bool>(f >> s.kind);
      s.folder = rest();
      ok = ok && !s.folder.empty();
      // Records are added before ok is checked, so after a failure out can end with a partly read
      // one; use it only when Parse returns true.
      out->stores.push_back(s);
    } else if (key == "bankfile") {
      out->bankFiles.push_back(rest());
      ok = !out->bankFiles.back().empty();
    } else if (key == "site") {
      // An empty site is accepted, since Text writes this line even then.
      out->site = rest();
    } else if (key == "camera") {
      Camera c;
      ok = static_cast<bool>(f >> c.number >> c.width >> c.height >> c.sizeCode >> c.fps >> c.gop);
      c.title = rest();
      out->cameras.push_back(c);
    } else if (key == "sensor") {
      Sensor s;
      ok = static_cast<bool>(f >> s.number);
      s.title = rest();
      out->sensors.push_back(s);
    } else if (key == "day") {
      std::int32_t d = 0;
      ok = static_cast<bool>(f >> d);
      out->days.push_back(d);
    } else if (key == "clip") {
      Span s;
      ok = static_cast<bool>(f >> s.start >> s.end);
      out->clips.push_back(s);
    } else if (key == "frames") {
      Frames fr;
      ok = static_cast<bool>(f >> fr.camera >> fr.count >> fr.first >> fr.last);
      out->frames.push_back(fr);
    } else if (key == "audio") {
      Audio a;
      ok = static_cast<bool>(f >> a.camera >> a.start >> a.end >> a.blocks);
      out->audio.push_back(a);
    } else if (key == "motion") {
      Span s;
      ok = static_cast<bool>(f >> s.camera >> s.start >> s.end);
      out->motion.push_back(s);
    } else if (key == "textin") {
      TextIn t;
      ok = static_cast<bool>(f >> t.camera >> t.time >> t.totalCents >> t.lines);
      out->textIn.push_back(t);
    } else if (key == "textline") {
      TextLine t;
      ok = static_cast<bool>(f >> t.camera >> t.time >> t.line);
      t.text = rest();
      out->textLines.push_back(t);
    } else if (key == "block") {
      Block b;
      std::string how;
      ok = static_cast<bool>(f >> b.camera >> b.start >> b.end >> how >> b.left >> b.top >> b.right >> b.bottom) &&
           (how == "moving" || how == "standing");
      b.moving = how == "moving";
      out->blocks.push_back(b);
    } else if (key == "event") {
      Event e;
      std::string kind;
      // The size test comes first, so kind[0] exists and a longer word such as "MS" is refused
      // even though its letters are allowed.
      ok = static_cast<bool>(f >> e.camera >> kind >> e.start >> e.end) && kind.size() == 1 &&
           std::string("MSOVI").find(kind[0]) != std::string::npos;
      if (ok) e.kind = kind[0];
      out->events.push_back(e);
    } else {
      // An unknown key is an error, so a new record type must be added here before manifests using
      // it can be read.
      ok = false;
    }
    if (!ok) {
      if (error) *error = "line " + std::to_string(number) + ": " + line;
      return false;
    }
  }
  return true;
}

}  // namespace searchcore::store
