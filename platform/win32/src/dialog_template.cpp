// The text form of dialog templates: a line-by-line reader that turns the
// statements of win32/dialog_template.h into DialogTemplate records.
#include "win32/dialog_template.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "dialog_flags.h"
#include "line_words.h"
#include "win32/dialog.h"

namespace vistrel::win32 {
namespace {

using Token = text::Word;

struct Failure {
  std::string what;
};

// Decimal (optionally signed) or 0x hex, the whole word.
std::optional<std::int64_t> number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  std::string_view v = s;
  bool negative = false;
  if (v.front() == '-') {
    negative = true;
    v.remove_prefix(1);
  }
  int base = 10;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.remove_prefix(2);
  }
  if (v.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, base);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  if (value > 0xFFFFFFFFull) return std::nullopt;
  auto n = static_cast<std::int64_t>(value);
  return negative ? -n : n;
}

int coordinate(const Token& t, const char* what, bool mayBeNegative) {
  auto n = t.quoted ? std::nullopt : number(t.text);
  if (!n || *n > std::numeric_limits<SHORT>::max() || *n < (mayBeNegative ? std::numeric_limits<SHORT>::min() : 0))
    throw Failure{std::string("bad ") + what + " '" + t.text + "'"};
  return static_cast<int>(*n);
}

int identifier(const Token& t) {
  static const std::map<std::string, int, std::less<>> names = {
      {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4},
      {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7}, {"IDC_STATIC", -1}};
  if (!t.quoted) {
    if (auto it = names.find(t.text); it != names.end()) return it->second;
    if (auto n = number(t.text); n && *n >= std::numeric_limits<int>::min() && *n <= 0xFFFFFFFFll)
      return static_cast<int>(static_cast<std::uint32_t>(*n));
  }
  throw Failure{"bad id '" + t.text + "'"};
}

struct Flags {
  DWORD set = 0;
  DWORD cleared = 0;
};

Flags flags(const Token& t) {
  if (t.quoted || t.text.empty()) throw Failure{"style flags expected, found '" + t.text + "'"};
  Flags f;
  std::string_view rest = t.text;
  while (true) {
    size_t bar = rest.find('|');
    std::string_view part = rest.substr(0, bar);
    bool clear = !part.empty() && part.front() == '~';
    if (clear) part.remove_prefix(1);
    if (part.empty()) throw Failure{"empty flag in '" + t.text + "'"};
    DWORD value;
    if (auto named = styleFlag(part)) {
      value = *named;
    } else if (auto n = number(std::string(part)); n && *n >= 0) {
      value = static_cast<DWORD>(*n);
    } else {
      throw Failure{"unknown flag '" + std::string(part) + "'"};
    }
    (clear ? f.cleared : f.set) |= value;
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return f;
}

void expectCount(const std::vector<Token>& t, size_t n, const char* form) {
  if (t.size() != n) throw Failure{std::string("expected '") + form + "'"};
}

constexpr DWORD kDefaultDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

}  // namespace

bool parseDialogTemplates(std::string_view text, std::vector<DialogTemplate>& out, std::string& error) {
  std::vector<DialogTemplate> result;
  std::optional<DialogTemplate> open;
  int openLine = 0;
  bool hasSize = false;
  std::set<std::string> seen;  // statements given once per dialog
  std::set<int> ids;
  int lineNo = 0;
  size_t pos = 0;
  try {
    while (pos <= text.size()) {
      size_t nl = text.find('\n', pos);
      std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
      pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
      ++lineNo;
      auto t = text::splitWords(line);
      if (t.empty()) continue;
      if (t[0].quoted) throw Failure{"a statement cannot start with a text"};
      const std::string& key = t[0].text;
      if (!open) {
        if (key != "dialog") throw Failure{"'" + key + "' outside a dialog (expected 'dialog <id>')"};
        expectCount(t, 2, "dialog <id>");
        open = DialogTemplate{};
        open->id = identifier(t[1]);
        open->style = kDefaultDialogStyle;
        if (!ids.insert(open->id).second) throw Failure{"dialog " + t[1].text + " defined twice"};
        openLine = lineNo;
        hasSize = false;
        seen.clear();
        continue;
      }
      if (key != "control" && key != "end" && !seen.insert(key).second && key != "dialog")
        throw Failure{"'" + key + "' given twice"};
      if (key == "dialog") {
        throw Failure{"'dialog' inside the dialog of line " + std::to_string(openLine) + " (missing 'end')"};
      } else if (key == "caption") {
        expectCount(t, 2, "caption \"<text>\"");
        if (!t[1].quoted) throw Failure{"the caption must be a quoted text"};
        open->caption = t[1].text;
      } else if (key == "at") {
        expectCount(t, 3, "at <x> <y>");
        open->x = coordinate(t[1], "x", true);
        open->y = coordinate(t[2], "y", true);
      } else if (key == "size") {
        expectCount(t, 3, "size <cx> <cy>");
        open->cx = coordinate(t[1], "width", false);
        open->cy = coordinate(t[2], "height", false);
        hasSize = true;
      } else if (key == "font") {
        expectCount(t, 3, "font <points> \"<face>\"");
        int points = coordinate(t[1], "point size", false);
        if (points == 0) throw Failure{"bad point size '0'"};
        if (!t[2].quoted || t[2].text.empty()) throw Failure{"the font face must be a quoted text"};
        open->pointSize = points;
        open->face = t[2].text;
      } else if (key == "style") {
        expectCount(t, 2, "style <flags>");
        Flags f = flags(t[1]);
        // Only '~' flags: taken from the default style.
        open->style = ((f.set || f.cleared == 0) ? f.set : kDefaultDialogStyle) & ~f.cleared;
      } else if (key == "exstyle") {
        expectCount(t, 2, "exstyle <flags>");
        Flags f = flags(t[1]);
        open->exStyle = f.set & ~f.cleared;
      } else if (key == "control") {
        if (t.size() < 8) throw Failure{"expected 'control <class> <id> \"<text>\" <x> <y> <cx> <cy> [<flags>]'"};
        DialogItemTemplate item;
        item.line = lineNo;
        if (t[1].text.empty()) throw Failure{"empty class name"};
        item.className = t[1].text;
        item.id = identifier(t[2]);
        if (!t[3].quoted) throw Failure{"the control text must be a quoted text, found '" + t[3].text + "'"};
        item.text = t[3].text;
        item.x = coordinate(t[4], "x", true);
        item.y = coordinate(t[5], "y", true);
        item.cx = coordinate(t[6], "width", false);
        item.cy = coordinate(t[7], "height", false);
        Flags style, ex;
        size_t i = 8;
        if (i < t.size() && !(t[i].text == "exstyle" && !t[i].quoted)) style = flags(t[i++]);
        if (i < t.size()) {
          if (t[i].quoted || t[i].text != "exstyle") throw Failure{"unexpected '" + t[i].text + "'"};
          if (i + 1 >= t.size()) throw Failure{"flags expected after 'exstyle'"};
          ex = flags(t[i + 1]);
          i += 2;
        }
        if (i < t.size()) throw Failure{"unexpected '" + t[i].text + "'"};
        item.style = (WS_CHILD | WS_VISIBLE | style.set) & ~style.cleared;
        item.exStyle = ex.set & ~ex.cleared;
        open->items.push_back(std::move(item));
      } else if (key == "end") {
        expectCount(t, 1, "end");
        if (!hasSize) throw Failure{"dialog " + std::to_string(open->id) + " has no 'size'"};
        result.push_back(std::move(*open));
        open.reset();
      } else {
        throw Failure{"unknown statement '" + key + "'"};
      }
    }
    if (open) {
      lineNo = openLine;
      throw Failure{"dialog " + std::to_string(open->id) + " has no 'end'"};
    }
  } catch (const Failure& f) {
    error = "line " + std::to_string(lineNo) + ": " + f.what;
    return false;
  } catch (const text::WordError& e) {
    error = "line " + std::to_string(lineNo) + ": " + e.what();
    return false;
  }
  for (auto& d : result) out.push_back(std::move(d));
  return true;
}

}  // namespace vistrel::win32
