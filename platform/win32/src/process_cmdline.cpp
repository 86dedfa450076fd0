// Windows command lines <-> argv, by the rules of the Windows C runtime.
#include <string>
#include <string_view>
#include <vector>

#include "win32/process.h"

namespace vistrel::win32 {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool needsQuotes(std::string_view s) {
  if (s.empty()) return true;
  for (char c : s)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"') return true;
  return false;
}

}  // namespace

std::vector<std::string> commandLineToArgv(std::string_view line) {
  std::vector<std::string> argv;
  std::size_t i = 0, n = line.size();

  // The program name: quotes group and vanish, backslashes are plain.
  {
    std::string name;
    bool quoted = false;
    while (i < n) {
      char c = line[i];
      if (c == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && isBlank(c)) break;
      name += c;
      ++i;
    }
    argv.push_back(std::move(name));
  }

  bool quoted = false;
  for (;;) {
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    for (;;) {
      std::size_t backslashes = 0;
      while (i < n && line[i] == '\\') {
        ++i;
        ++backslashes;
      }
      bool copy = true;
      if (i < n && line[i] == '"') {
        if (backslashes % 2 == 0) {
          if (quoted && i + 1 < n && line[i + 1] == '"') {
            ++i;  // "" inside quotes: one literal quote, still quoted
          } else {
            copy = false;
            quoted = !quoted;
          }
        }
        backslashes /= 2;
      }
      arg.append(backslashes, '\\');
      if (i >= n || (!quoted && isBlank(line[i]))) break;
      if (copy) arg += line[i];
      ++i;
    }
    argv.push_back(std::move(arg));
  }
  return argv;
}

std::string quoteArgument(std::string_view arg) {
  if (!needsQuotes(arg)) return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // before the closing quote
  out += '"';
  return out;
}

std::string argvToCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (std::size_t k = 0; k < argv.size(); ++k) {
    if (k == 0) {
      // The program name cannot hold a quote; it is quoted only to keep its
      // blanks.
      const std::string& name = argv[0];
      bool blank = name.empty() || name.find_first_of(" \t") != std::string::npos;
      line += blank ? "\"" + name + "\"" : name;
    } else {
      line += ' ';
      line += quoteArgument(argv[k]);
    }
  }
  return line;
}

}  // namespace vistrel::win32
