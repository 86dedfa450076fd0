// rescomp: compiles the text sources of a resource library into one
// resource pack (win32/resource.h).
//
//   rescomp -o <pack> <source>...
//
// Sources by extension:
//   .str   strings, one a line: <id> "<text>"  (id decimal or 0x hex)
//   .dlg   dialog templates in the template text form (win32/dialog_template.h)
//   .pack  a pack made by another tool (the skin generator): its entries are
//          taken over as they are
// Any id given twice for the same kind is an error, so that two sources can
// never silently shadow each other.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "source_text.h"
#include "win32/dialog_template.h"
#include "win32/resource.h"

namespace res = vistrel::res;
namespace wres = vistrel::win32::res;

namespace {

constexpr std::uint32_t kString = 6, kDialog = 5;

std::string where(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

bool endsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      if (start < text.size()) out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

struct Compiler {
  std::vector<wres::Entry> entries;
  std::map<std::pair<std::uint32_t, std::string>, std::string> seen;  // (type, key) -> where defined

  void add(wres::Entry e, const std::string& at) {
    std::string key = e.name.empty() ? "#" + std::to_string(e.id) : e.name;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto [it, fresh] = seen.emplace(std::make_pair(e.type, key), at);
    if (!fresh) throw res::SourceError(at + "resource " + key + " of type " + std::to_string(e.type) +
                                       " is already defined at " + it->second);
    entries.push_back(std::move(e));
  }

  void strings(const std::string& file) {
    auto text = res::readFile(file);
    int n = 0;
    for (const auto& line : lines(text)) {
      ++n;
      std::vector<res::Word> w;
      try {
        w = res::splitLine(line);
      } catch (const std::exception& e) {
        throw res::SourceError(where(file, n) + e.what());
      }
      if (w.empty()) continue;
      if (w.size() != 2 || w[0].quoted || !w[1].quoted)
        throw res::SourceError(where(file, n) + "expected <id> \"<text>\"");
      auto id = res::parseNumber(w[0].text);
      if (!id || *id == 0 || *id > 0xFFFF) throw res::SourceError(where(file, n) + "bad string id " + w[0].text);
      wres::Entry e{kString, *id, "", {w[1].text.begin(), w[1].text.end()}};
      add(std::move(e), where(file, n));
    }
  }

  // Cuts a template file into one entry per dialog ("dialog <id>" up to its
  // "end") and checks each with the template parser.
  void dialogs(const std::string& file) {
    auto text = res::readFile(file);
    auto all = lines(text);
    int start = -1;
    std::uint32_t id = 0;
    std::string body;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
      std::vector<res::Word> w;
      try {
        w = res::splitLine(all[i]);
      } catch (const std::exception& e) {
        throw res::SourceError(where(file, i + 1) + e.what());
      }
      if (start < 0) {
        if (w.empty()) continue;
        if (w.size() != 2 || w[0].text != "dialog")
          throw res::SourceError(where(file, i + 1) + "expected dialog <id>");
        auto v = res::parseNumber(w[1].text);
        if (!v || *v == 0 || *v > 0xFFFF) throw res::SourceError(where(file, i + 1) + "bad dialog id " + w[1].text);
        id = *v;
        start = i;
        body.clear();
      }
      body += all[i];
      body += '\n';
      if (!w.empty() && w[0].text == "end" && w.size() == 1) {
        check(file, start, body, id);
        add(wres::Entry{kDialog, id, "", {body.begin(), body.end()}}, where(file, start + 1));
        start = -1;
      }
    }
    if (start >= 0) throw res::SourceError(where(file, start + 1) + "dialog without its end");
  }

  void check(const std::string& file, int start, const std::string& body, std::uint32_t id) {
    std::vector<vistrel::win32::DialogTemplate> parsed;
    std::string error;
    if (!vistrel::win32::parseDialogTemplates(body, parsed, error))
      throw res::SourceError(file + ": dialog " + std::to_string(id) + " (from line " + std::to_string(start + 1) +
                             "): " + error);
    if (parsed.size() != 1 || parsed[0].id != static_cast<int>(id))
      throw res::SourceError(where(file, start + 1) + "dialog " + std::to_string(id) + " did not parse as one dialog");
  }

  void pack(const std::string& file) {
    auto bytes = res::readFile(file);
    auto view = wres::readPack(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (!view) throw res::SourceError(file + ": not a resource pack");
    for (const auto& e : *view)
      add(wres::Entry{e.type, e.id, std::string(e.name), {e.data, e.data + e.size}}, file + ": ");
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto args = res::parseArguments(argc, argv, "rescomp -o <pack> <source.str|.dlg|.pack>...");
  if (!args) return 2;
  try {
    Compiler c;
    for (const auto& s : args->sources) {
      if (endsWith(s, ".str")) c.strings(s);
      else if (endsWith(s, ".dlg")) c.dialogs(s);
      else if (endsWith(s, ".pack")) c.pack(s);
      else throw res::SourceError(s + ": unknown kind of source");
    }
    res::writeFile(args->output, wres::writePack(c.entries));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rescomp: %s\n", e.what());
    return 1;
  }
  return 0;
}
