// The file dialog's rules apart from its windows.
#include "commdlg_file_rules.h"

#include <algorithm>
#include <cstring>

#include "win32/files.h"
#include "win32/paths.h"

namespace vistrel::win32::commdlg {
namespace {

// Holds the decisions of the file dialogs that need no window: parsing filters, matching and
// listing names, path arithmetic, completing a typed name and writing the result structure. A
// typed name usually passes through resolveTypedName, then applyDefaultExtension, then fillResult,
// and the later steps expect the normalised path that the first one produces. Comparisons ignore
// case for the letters A to Z only. No state is kept between calls; results go out through return
// values, output parameters or the caller's structure.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool matchFrom(const char* name, const char* pattern) {
  // Iterative wildcard match with one back-tracking point per star.
  const char* starPattern = nullptr;
  // The place in the name where the text after the last star is being tried. For "*.txt" against
  // a.txt.txt the first .txt matches too early, so this point moves on one character at a time
  // until the last .txt fits.
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || lower(*pattern) == lower(*name)) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up here, so the pattern may have nothing left but stars, which match empty
  // text.
  return *pattern == '\0';
}

std::string trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// The colon counts as a separator, so the name in C:a.txt starts at 2. Without a separator the
// whole text is the name.
size_t nameStart(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

// Reads pairs of null-terminated strings up to an empty one. "Text", "*.txt; *.log" gives one
// entry with the patterns *.txt and *.log, trimmed of blanks. A description without a pattern
// string after it ends the reading.
std::vector<FilterEntry> parseFilter(LPCSTR filter) {
  std::vector<FilterEntry> out;
  if (filter) {
    const char* p = filter;
    while (*p) {
      FilterEntry entry;
      entry.description = p;
      p += entry.description.size() + 1;
      if (!*p) break;
      const std::string patterns = p;
      p += patterns.size() + 1;
      size_t start = 0;
      while (start <= patterns.size()) {
        size_t semi = patterns.find(';', start);
        if (semi == std::string::npos) semi = patterns.size();
        const std::string one = trim(patterns.substr(start, semi - start));
        if (!one.empty()) entry.patterns.push_back(one);
        start = semi + 1;
      }
      if (!entry.patterns.empty()) out.push_back(std::move(entry));
    }
  }
  // A null or empty filter still yields one entry, so callers may index the list without testing
  // for empty.
  if (out.empty()) out.push_back({"*.*", {"*.*"}});
  return out;
}

bool matchPattern(const std::string& name, const std::string& pattern) {
  // By convention "*.*" also takes names without a dot, and "*." takes only those; a literal match
  // would get both wrong.
  if (pattern == "*.*" || pattern == "*") return true;
  if (pattern == "*.") return name.find('.') == std::string::npos;
  return matchFrom(name.c_str(), pattern.c_str());
}

bool matchAny(const std::string& name, const std::vector<std::string>& patterns) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return matchPattern(name, p); });
}

bool lessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}

bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool listFolder(const std::string& folder, const std::vector<std::string>& patterns, bool showHidden,
                std::vector<FolderEntry>& out) {
  out.clear();
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(joinPath(folder, "*").c_str(), &data);
  // File not found means the folder could be searched but holds nothing, which is an empty listing
  // and a success. Other errors mean it cannot be shown.
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  std::vector<FolderEntry> folders, files;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (!showHidden && (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) continue;
    FolderEntry entry;
    entry.name = name;
    entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Folders are kept whatever the patterns say, so the user can still move through the tree
    // under a narrow filter.
    if (entry.folder) {
      folders.push_back(entry);
    } else if (matchAny(name, patterns)) {
      files.push_back(entry);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
  auto byName = [](const FolderEntry& a, const FolderEntry& b) { return lessNoCase(a.name, b.name); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  // Folders come before files, with both groups sorted without regard to case.
  out = std::move(folders);
  out.insert(out.end(), files.begin(), files.end());
  return true;
}

std::string parentFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 3 && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  if (f.size() <= 3) return f.size() == 2 ? f + "\\" : f;
  const size_t slash = f.find_last_of("\\/");
  if (slash == std::string::npos) return f;
  if (slash <= 2) return f.substr(0, 2) + "\\";
  return f.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

// Climbs until the parent equals the folder, then reverses: C:\Docs\Work gives C:\, C:\Docs,
// C:\Docs\Work.
std::vector<std::string> folderChain(const std::string& folder) {
  std::vector<std::string> chain;
  std::string f = folder;
  for (;;) {
    chain.push_back(f);
    const std::string up = parentFolder(f);
    if (equalNoCase(up, f)) break;
    f = up;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

bool hasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool hasBadNameCharacters(const std::string& text) {
  // Unsigned matters here: where char is signed, bytes from 0x80 up would be negative and would
  // count as control characters.
  for (unsigned char c : text) {
    if (c < 0x20 || c == '<' || c == '>' || c == '|' || c == '"') return true;
  }
  return false;
}

// Turns typed text into a full path, reading relative names from the given folder. The output is
// written only on success, so after false it keeps its old value.
bool resolveTypedName(const std::string& folder, const std::string& typed, std::string& full) {
  std::string name = trim(typed);
  // A name in quotes is taken as written.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (name.empty() || hasBadNameCharacters(name) || hasWildcards(name)) return false;
  // Done before the cases below, so that /x.txt is also recognised as starting from the root.
  std::replace(name.begin(), name.end(), '/', '\\');
  std::string combined;
  if (name.size() >= 2 && name[1] == ':') {
    combined = name;  // absolute (or drive-relative, which GetFullPathName resolves)
  } else if (name[0] == '\\') {
    // The first two characters of the folder are its drive: C:\Docs and \x.txt give C:\x.txt.
    combined = folder.substr(0, 2) + name;  // from the root of the current drive
  } else {
    combined = joinPath(folder, name);
  }
  // A colon may only follow the drive letter.
  if (combined.find(':', 2) != std::string::npos) return false;
  std::string normal;
  if (!fullWindowsPath(combined, normal)) return false;
  while (normal.size() > 3 && normal.back() == '\\') normal.pop_back();
  DriveInfo drive;
  // The path must begin with a letter of a known drive, otherwise the name is refused.
  if (normal.size() < 2 || normal[1] != ':' || !driveInfo(normal[0], drive)) return false;
  full = normal;
  return true;
}

std::string extensionOf(const std::string& path) {
  const size_t start = nameStart(path);
  const size_t dot = path.rfind('.');
  // A dot in a folder name does not count: C:\a.b\file has no extension.
  if (dot == std::string::npos || dot < start) return {};
  return path.substr(dot + 1);
}

std::string applyDefaultExtension(const std::string& path, LPCSTR defExt, const std::vector<std::string>& patterns) {
  const size_t start = nameStart(path);
  // A trailing dot asks for no extension: "report." becomes "report" and gets nothing added.
  if (path.size() > start && path.back() == '.') {
    std::string out = path;
    while (out.size() > start && out.back() == '.') out.pop_back();
    return out;
  }
  if (!defExt) return path;
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot >= start) return path;
  std::string ext;
  if (!patterns.empty()) {
    const std::string& first = patterns.front();
    // The extension of the chosen type wins over the default one: with "*.txt" first, "report"
    // becomes "report.txt". "*.*" names no extension, so defExt is used.
    if (first.size() > 2 && first[0] == '*' && first[1] == '.' && !hasWildcards(first.substr(2))) {
      ext = first.substr(2);
    }
  }
  if (ext.empty()) ext = defExt;
  while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  if (ext.empty()) return path;
  return path + "." + ext;
}

DWORD fillResult(OPENFILENAMEA& ofn, const std::string& path, DWORD filterIndex) {
  if (!ofn.lpstrFile || ofn.nMaxFile < path.size() + 1) {
    if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
      // When the buffer is too small, its first two bytes carry the size needed, terminator
      // included and capped at 65535.
      const WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn.lpstrFile, &needed, sizeof needed);
    }
    return FNERR_BUFFERTOOSMALL;
  }
  std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
  const size_t start = nameStart(path);
  ofn.nFileOffset = static_cast<WORD>(start);
  const size_t dot = path.rfind('.');
  // For C:\Docs\a.txt the name offset is 8 and the extension offset 10. Without a dot it is the
  // path length, which points at the terminator.
  ofn.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= start ? dot + 1 : path.size());
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
    const std::string title = path.substr(start);
    // A title that is too long is cut to fit and still terminated; unlike the path it causes no
    // error.
    const size_t n = std::min<size_t>(title.size(), ofn.nMaxFileTitle - 1);
    std::memcpy(ofn.lpstrFileTitle, title.data(), n);
    ofn.lpstrFileTitle[n] = '\0';
  }
  ofn.nFilterIndex = filterIndex;
  // Cleared first, because the caller may pass the same structure again with the bit left from the
  // last call.
  ofn.Flags &= ~OFN_EXTENSIONDIFFERENT;
  if (ofn.lpstrDefExt && !equalNoCase(extensionOf(path), ofn.lpstrDefExt)) ofn.Flags |= OFN_EXTENSIONDIFFERENT;
  return 0;
}

std::string overwriteQuestion(const std::string& path) {
  return path.substr(nameStart(path)) + " already exists.\nDo you want to replace it?";
}
std::string fileNotFoundText(const std::string& path) {
  return path + "\nFile not found.\nCheck the file name and try again.";
}
std::string pathNotFoundText(const std::string& path) {
  return path + "\nPath does not exist.\nCheck the path and try again.";
}
std::string invalidNameText(const std::string& name) { return name + "\nThe file name is not valid."; }

}  // namespace vistrel::win32::commdlg
