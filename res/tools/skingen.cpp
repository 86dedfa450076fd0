// skingen: draws the bitmaps, icons and cursors of a resource library from a
// skin description and writes them as a resource pack that rescomp merges.
//
//   skingen -o <pack> <description.skin>...
//   skingen --bmp NAME -o <file.bmp> <description.skin>...
//                                     writes only bitmap NAME, as a BMP file
//
// A description holds one statement a line ('#' comments):
//   button   <NAME> <w> <h> <attrs>   looks NAME_U (up), NAME_D (pressed,
//                                     darker, glyph one pixel lower right),
//                                     NAME_H (hover, lighter), NAME_X (greyed)
//   slider   <NAME> <w> <h> <attrs>   thumbs NAME_SLIDER_U/_D/_H/_X, drawn
//                                     inside a one-pixel margin of key colour
//   progress <NAME> <w> <h> <attrs>   NAME_BACK (trough) and NAME_BAR (fill)
//   bitmap   <NAME|id> <w> <h> <attrs>  one picture
//   strip    <id> <w> <h> <attrs>     images side by side (glyphs=a,b,...)
//   icon     <id> <w> <h> <attrs>     32-bit picture with alpha
//   cursor   <id> <w> <h> <attrs>     hot=x,y; 32-bit picture with alpha
// Attributes (name=value): face, ink, back, bar, key, frame (colours as
// #RRGGBB); border=raised|sunken|flat|none; label="TEXT"; glyph=<name>;
// scale=<n> (label size); gradient=#RRGGBB (face at the top, this at the
// bottom); hot=x,y; glyphs=a,b,...; grid=<cols>x<rows> (hairlines in ink);
// margin=<n> (key colour around the picture); inset=<n> (glyph box inset).
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image.h"
#include "le_fields.h"
#include "source_text.h"
#include "win32/resource.h"

namespace res = vistrel::res;
namespace wres = vistrel::win32::res;
using res::Image;
using res::Pixel;

namespace {

constexpr std::uint32_t kCursor = 1, kBitmap = 2, kIcon = 3;

struct Statement {
  std::string kind, name;
  int w = 0, h = 0;
  std::map<std::string, std::string> attrs;
  std::string at;  // "file:line: "

  [[noreturn]] void fail(const std::string& what) const { throw res::SourceError(at + what); }
  bool has(const std::string& k) const { return attrs.count(k) != 0; }
  std::string text(const std::string& k, const std::string& def = "") const {
    auto it = attrs.find(k);
    return it == attrs.end() ? def : it->second;
  }
  Pixel colour(const std::string& k, Pixel def) const {
    auto it = attrs.find(k);
    if (it == attrs.end()) return def;
    const std::string& v = it->second;
    auto n = v.size() == 7 && v[0] == '#' ? res::parseNumber("0x" + v.substr(1)) : std::nullopt;
    if (!n) fail("colour " + k + "=" + v + " is not #RRGGBB");
    return 0xFF000000u | *n;
  }
  int number(const std::string& k, int def) const {
    auto it = attrs.find(k);
    if (it == attrs.end()) return def;
    auto n = res::parseNumber(it->second);
    if (!n || *n > 4096) fail(k + "=" + it->second + " is not a size");
    return static_cast<int>(*n);
  }
  std::pair<int, int> pair(const std::string& k, char sep) const {
    std::string v = text(k);
    auto cut = v.find(sep);
    auto a = res::parseNumber(v.substr(0, cut)), b = cut == std::string::npos ? std::nullopt : res::parseNumber(v.substr(cut + 1));
    if (!a || !b) fail(k + "=" + v + " is not two numbers");
    return {static_cast<int>(*a), static_cast<int>(*b)};
  }
};

const std::set<std::string> kKnownAttrs = {"face", "ink", "back", "bar", "key", "frame", "border", "label", "glyph",
                                           "scale", "gradient", "hot", "glyphs", "grid", "margin", "inset"};

std::vector<Statement> parse(const std::string& file) {
  std::string text = res::readFile(file);
  std::vector<Statement> out;
  int n = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() : nl + 1;
    ++n;
    Statement s;
    s.at = file + ":" + std::to_string(n) + ": ";
    std::vector<res::Word> w;
    try {
      w = res::splitLine(line);
    } catch (const std::exception& e) {
      s.fail(e.what());
    }
    if (w.empty()) continue;
    if (w.size() < 4) s.fail("expected <kind> <name> <width> <height> [attributes]");
    s.kind = w[0].text;
    s.name = w[1].text;
    auto wd = res::parseNumber(w[2].text), ht = res::parseNumber(w[3].text);
    if (!wd || !ht || *wd == 0 || *ht == 0 || *wd > 4096 || *ht > 4096) s.fail("bad size");
    s.w = static_cast<int>(*wd);
    s.h = static_cast<int>(*ht);
    for (std::size_t i = 4; i < w.size(); ++i) {
      // name=value, where a quoted value arrives as the next word
      std::string a = w[i].text;
      if (w[i].quoted) s.fail("a text must follow name=");
      auto eq = a.find('=');
      if (eq == std::string::npos) s.fail("attribute " + a + " without '='");
      std::string key = a.substr(0, eq), value = a.substr(eq + 1);
      if (value.empty() && i + 1 < w.size() && w[i + 1].quoted) value = w[++i].text;
      if (!kKnownAttrs.count(key)) s.fail("unknown attribute " + key);
      s.attrs[key] = value;
    }
    out.push_back(std::move(s));
  }
  return out;
}

// The picture of one statement in one state: 'U' up, 'D' down, 'H' hover,
// 'X' greyed; glyph and label drawn in `ink`.
Image draw(const Statement& s, char state) {
  Pixel face = s.colour("face", res::rgb(64, 72, 88));
  Pixel ink = s.colour("ink", res::rgb(230, 234, 240));
  switch (state) {
    case 'D': face = res::shade(face, -30); break;
    case 'H': face = res::shade(face, 25); ink = res::shade(ink, 30); break;
    case 'X': face = res::greyed(face); ink = res::shade(res::greyed(ink), -25); break;
    default: break;
  }
  int margin = s.number("margin", 0);
  Pixel key = s.colour("key", res::rgb(255, 0, 0));
  Image img(s.w, s.h, margin ? key : face);
  int x = margin, y = margin, w = s.w - 2 * margin, h = s.h - 2 * margin;
  if (w <= 0 || h <= 0) s.fail("margin leaves no picture");
  if (s.has("gradient")) {
    Pixel bottom = s.colour("gradient", face);
    if (state == 'D') bottom = res::shade(bottom, -30);
    if (state == 'H') bottom = res::shade(bottom, 25);
    if (state == 'X') bottom = res::greyed(bottom);
    img.vgradient(x, y, w, h, face, bottom);
  } else {
    img.fill(x, y, w, h, face);
  }
  if (s.has("grid")) {
    auto [cols, rows] = s.pair("grid", 'x');
    Pixel line = res::shade(face, 20);
    for (int c = 1; c < cols; ++c) img.fill(x + w * c / cols, y, 1, h, line);
    for (int r = 1; r < rows; ++r) img.fill(x, y + h * r / rows, w, 1, line);
  }
  std::string border = s.text("border", "raised");
  int depth = std::min(w, h) >= 24 ? 2 : 1;
  if (border == "raised") img.frame3d(x, y, w, h, face, state != 'D', depth);
  else if (border == "sunken") img.frame3d(x, y, w, h, face, false, depth);
  else if (border == "flat") img.frame(x, y, w, h, s.colour("frame", res::shade(face, -50)));
  else if (border != "none") s.fail("border=" + border + " is not raised, sunken, flat or none");
  int shift = state == 'D' ? 1 : 0;
  int inset = s.number("inset", std::max(3, std::min(w, h) / 5));
  if (s.has("glyph")) {
    if (!img.glyph(s.text("glyph"), x + inset + shift, y + inset + shift, w - 2 * inset, h - 2 * inset, ink))
      s.fail("unknown glyph " + s.text("glyph"));
  }
  if (s.has("label")) {
    std::string label = s.text("label");
    int scale = s.number("scale", 0);
    if (scale == 0) {
      scale = 1;
      while (res::textWidth(label) * (scale + 1) <= w - 6 && 7 * (scale + 1) <= h - 6 && scale < 4) ++scale;
    }
    img.text(label, x + shift, y + shift, w, h, ink, scale);
  }
  return img;
}

struct Generator {
  std::vector<wres::Entry> entries;
  std::set<std::string> names;

  void add(std::uint32_t type, const std::string& name, std::vector<unsigned char> data, const Statement& s) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!names.insert(std::to_string(type) + ":" + lower).second) s.fail("resource " + name + " is given twice");
    wres::Entry e;
    e.type = type;
    if (auto id = res::parseNumber(name)) {
      if (*id == 0 || *id > 0xFFFF) s.fail("bad id " + name);
      e.id = *id;
    } else {
      e.name = name;
    }
    e.data = std::move(data);
    entries.push_back(std::move(e));
  }

  void run(const Statement& s) {
    if (s.kind == "button") {
      for (char st : {'U', 'D', 'H', 'X'}) add(kBitmap, s.name + "_" + st, res::bmp24(draw(s, st)), s);
    } else if (s.kind == "slider") {
      Statement t = s;
      if (!t.has("margin")) t.attrs["margin"] = "1";
      for (char st : {'U', 'D', 'H', 'X'}) add(kBitmap, s.name + "_SLIDER_" + st, res::bmp24(draw(t, st)), s);
    } else if (s.kind == "progress") {
      Statement back = s, bar = s;
      back.attrs["face"] = s.text("back", "#202830");
      back.attrs["border"] = "sunken";
      bar.attrs["face"] = s.text("bar", "#3070D0");
      bar.attrs["border"] = "none";
      back.attrs.erase("label");
      add(kBitmap, s.name + "_BACK", res::bmp24(draw(back, 'U')), s);
      add(kBitmap, s.name + "_BAR", res::bmp24(draw(bar, 'U')), s);
    } else if (s.kind == "bitmap") {
      add(kBitmap, s.name, res::bmp24(draw(s, 'U')), s);
    } else if (s.kind == "strip") {
      std::vector<std::string> glyphs;
      std::string list = s.text("glyphs");
      for (std::size_t p = 0; p <= list.size();) {
        auto c = list.find(',', p);
        glyphs.push_back(list.substr(p, c == std::string::npos ? std::string::npos : c - p));
        if (c == std::string::npos) break;
        p = c + 1;
      }
      if (list.empty()) s.fail("a strip needs glyphs=a,b,...");
      Image all(s.w * static_cast<int>(glyphs.size()), s.h, 0);
      for (std::size_t i = 0; i < glyphs.size(); ++i) {
        Statement one = s;
        one.attrs.erase("glyphs");
        one.attrs["glyph"] = glyphs[i];
        Image img = draw(one, 'U');
        for (int y = 0; y < s.h; ++y)
          for (int x = 0; x < s.w; ++x) all.set(static_cast<int>(i) * s.w + x, y, img.at(x, y));
      }
      add(kBitmap, s.name, res::bmp24(all), s);
    } else if (s.kind == "icon" || s.kind == "cursor") {
      // Transparent around the glyph unless a face is given.
      Statement t = s;
      Image img(s.w, s.h, 0x00000000u);
      if (t.has("face")) {
        img = draw(t, 'U');
      } else {
        Pixel ink = t.colour("ink", res::rgb(0, 0, 0));
        Pixel outline = t.colour("frame", res::rgb(255, 255, 255));
        // An outline one pixel around the glyph keeps it visible on any ground.
        Image shape(s.w, s.h, 0);
        int inset = t.number("inset", 1);
        if (!shape.glyph(t.text("glyph"), inset, inset, s.w - 2 * inset, s.h - 2 * inset, 0xFFFFFFFFu))
          t.fail("unknown glyph " + t.text("glyph"));
        for (int y = 0; y < s.h; ++y)
          for (int x = 0; x < s.w; ++x) {
            if (shape.at(x, y)) {
              img.set(x, y, ink);
              continue;
            }
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < s.w && yy < s.h && shape.at(xx, yy)) img.set(x, y, outline);
              }
          }
      }
      auto bmp = res::bmp32(img);
      if (s.kind == "icon") {
        add(kIcon, s.name, std::move(bmp), s);
      } else {
        auto [hx, hy] = t.pair("hot", ',');
        if (hx >= s.w || hy >= s.h) s.fail("hot spot outside the cursor");
        std::vector<unsigned char> data;
        le_append16(data, static_cast<std::uint16_t>(hx));
        le_append16(data, static_cast<std::uint16_t>(hy));
        data.insert(data.end(), bmp.begin(), bmp.end());
        add(kCursor, s.name, std::move(data), s);
      }
    } else {
      s.fail("unknown kind " + s.kind);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // "--bmp NAME" picks one bitmap to write as a file of its own.
  std::string only;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--bmp" && i + 1 < argc) {
      only = argv[++i];
      continue;
    }
    rest.push_back(argv[i]);
  }
  auto args = res::parseArguments(static_cast<int>(rest.size()), rest.data(),
                                  "skingen [--bmp NAME] -o <output> <description.skin>...");
  if (!args) return 2;
  try {
    Generator g;
    for (const auto& file : args->sources)
      for (const auto& s : parse(file)) g.run(s);
    if (only.empty()) {
      res::writeFile(args->output, wres::writePack(g.entries));
      return 0;
    }
    for (const auto& e : g.entries)
      if (e.type == kBitmap && e.name == only) {
        res::writeFile(args->output, e.data);
        return 0;
      }
    std::fprintf(stderr, "skingen: no bitmap %s\n", only.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skingen: %s\n", e.what());
    return 1;
  }
  return 0;
}
