// Private-profile files: a line model of the file, read whole on every call
// and written whole (temporary file + rename) on every change.
#include "win32/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "leftovers.h"
#include "paths_internal.h"
#include "win32/errors.h"
#include "win32/paths.h"

namespace {

using vistrel::win32::detail::errorFromErrno;
using vistrel::win32::detail::sameName;

// ---------------------------------------------------------------- model

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

struct Line {
  enum Kind { Other, Section, Key } kind = Other;
  std::string text;   // the line as in the file, without its line end
  std::string name;   // section or key name, blanks removed
  std::string value;  // key value, blanks removed (quotes kept)
};

Line classify(std::string text) {
  Line line;
  std::string_view t = trim(text);
  if (t.starts_with('[')) {
    line.kind = Line::Section;
    std::size_t close = t.rfind(']');
    line.name = trim(close == 0 || close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1));
  } else if (std::size_t eq = t.find('='); eq != std::string_view::npos) {
    line.kind = Line::Key;
    line.name = trim(t.substr(0, eq));
    line.value = trim(t.substr(eq + 1));
  }
  line.text = std::move(text);
  return line;
}

struct Document {
  bool bom = false;
  std::vector<Line> lines;

  static Document parse(std::string_view data) {
    Document doc;
    if (data.starts_with(kBom)) {
      doc.bom = true;
      data.remove_prefix(kBom.size());
    }
    while (!data.empty()) {
      std::size_t nl = data.find('\n');
      std::string_view raw = data.substr(0, nl);
      data.remove_prefix(nl == std::string_view::npos ? data.size() : nl + 1);
      if (raw.ends_with('\r')) raw.remove_suffix(1);
      doc.lines.push_back(classify(std::string(raw)));
    }
    return doc;
  }

  std::string text() const {
    std::string out;
    if (bom) out += kBom;
    for (const auto& l : lines) {
      out += l.text;
      out += "\r\n";
    }
    return out;
  }

  // Index of the first header of a section, or npos.
  std::size_t findSection(std::string_view name, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].kind == Line::Section && sameName(lines[i].name, name)) return i;
    return std::string::npos;
  }
  // One past the last line of the section whose header is at `header`.
  std::size_t sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Section) ++i;
    return i;
  }
  const Line* findKey(std::string_view section, std::string_view key) const {
    std::size_t h = findSection(section);
    if (h == std::string::npos) return nullptr;
    for (std::size_t i = h + 1, end = sectionEnd(h); i < end; ++i)
      if (lines[i].kind == Line::Key && sameName(lines[i].name, key)) return &lines[i];
    return nullptr;
  }
};

// The value as read: one pair of matching quotes around it removed.
std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// ---------------------------------------------------------------- files

bool isBareName(std::string_view name) { return name.find_first_of("\\/:") == std::string_view::npos; }

// The host path of a profile file name; false with SetLastError.
bool hostPathOf(LPCSTR fileName, std::string& host) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string windowsPath = isBareName(fileName) ? std::string("C:\\Windows\\") + fileName : std::string(fileName);
  return vistrel::win32::toHostPath(windowsPath, host);
}

std::string dirOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads the file: the document, std::nullopt with error ERROR_FILE_NOT_FOUND
// when there is none, or another error when it cannot be read.
std::optional<Document> readDocument(const std::string& host, DWORD& error) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errorFromErrno(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = ERROR_ACCESS_DENIED;
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errorFromErrno(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  error = ERROR_SUCCESS;
  return Document::parse(data);
}

// Reads a profile file by its Windows name (see readDocument).
std::optional<Document> readProfile(LPCSTR fileName, DWORD& error) {
  std::string host;
  if (hostPathOf(fileName, host)) return readDocument(host, error);
  error = GetLastError();
  return std::nullopt;
}

// Replaces the file with `text` atomically, keeping its permissions.
bool replaceFile(const std::string& host, const std::string& text, DWORD& error) {
  struct stat st {};
  bool exists = ::stat(host.c_str(), &st) == 0;
  static std::atomic<unsigned> counter{0};
  std::string dir = dirOf(host);
  // What writes of this file by processes that were killed left beside it
  // goes first.
  const std::string stem = "." + host.substr(host.rfind('/') + 1) + ".tmp-";
  vistrel::win32::detail::removeEndedWritersTemps(dir, stem);
  std::string tmp = dir + "/" + vistrel::win32::detail::ownTempPrefix(stem) + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, vistrel::win32::detail::kNewFileMode);
  if (fd < 0) {
    error = errorFromErrno(errno);
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  bool ok = true;
  if (exists) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  std::string_view rest = text;
  while (ok && !rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ok = ok && ::fsync(fd) == 0;
  int saved = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), host.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    error = errorFromErrno(saved);
    return false;
  }
  return true;
}

// Holds an exclusive lock on the file's folder for one read-modify-write;
// writers of every process take it, readers need none (files are replaced
// whole).
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Read-modify-write of a profile file. `change` edits the document (an empty
// one when the file does not exist) and returns whether it changed anything;
// `createsFile` says whether a change may create a missing file.
template <class Change>
BOOL modifyFile(LPCSTR fileName, bool createsFile, Change change) {
  std::string host;
  if (!hostPathOf(fileName, host)) return FALSE;
  // Replace the file a symbolic link names, not the link.
  if (char* real = ::realpath(host.c_str(), nullptr)) {
    host = real;
    std::free(real);
  }
  std::string dir = dirOf(host);
  if (isBareName(fileName)) ::mkdir(dir.c_str(), vistrel::win32::detail::kNewFolderMode);  // the Windows folder
  FolderLock lock(dir);
  DWORD error = ERROR_SUCCESS;
  std::optional<Document> doc = readDocument(host, error);
  if (!doc) {
    if (error != ERROR_FILE_NOT_FOUND) {
      SetLastError(error);
      return FALSE;
    }
    if (!createsFile) {
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
    doc.emplace();
  } else if (::access(host.c_str(), W_OK) != 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  if (!change(*doc)) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (!replaceFile(host, doc->text(), error)) {
    SetLastError(error);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Removes every section of the name; true when one was there.
bool deleteSection(Document& doc, std::string_view section) {
  bool changed = false;
  for (std::size_t h = doc.findSection(section); h != std::string::npos; h = doc.findSection(section, h)) {
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(h),
                    doc.lines.begin() + static_cast<std::ptrdiff_t>(doc.sectionEnd(h)));
    changed = true;
  }
  return changed;
}

// Where new lines of the section at `header` go: after its last non-blank line.
std::size_t insertionPoint(const Document& doc, std::size_t header) {
  std::size_t end = doc.sectionEnd(header);
  while (end > header + 1 && trim(doc.lines[end - 1].text).empty()) --end;
  return end;
}

// Appends a new section header (after any last line without its own end).
std::size_t appendSection(Document& doc, std::string_view section) {
  doc.lines.push_back(classify("[" + std::string(section) + "]"));
  return doc.lines.size() - 1;
}

// The length of the longest prefix of `s` of at most `limit` bytes that does
// not end inside a UTF-8 character.
std::size_t cutLength(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

DWORD copyText(std::string_view text, LPSTR buf, DWORD size) {
  std::size_t n = cutLength(text, size - 1);
  if (n) std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

// Copies NUL-terminated names followed by a final NUL; a list that does not
// fit is cut and ended by two NULs, and the result is size-2.
DWORD copyList(const std::vector<std::string>& items, LPSTR buf, DWORD size) {
  std::string all;
  for (const auto& item : items) {
    all += item;
    all += '\0';
  }
  if (size < 2) {
    buf[0] = '\0';
    return 0;
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = '\0';
    if (all.empty() && size >= 2) buf[1] = '\0';
    return static_cast<DWORD>(all.size());
  }
  std::size_t n = cutLength(all, size - 2);
  std::memcpy(buf, all.data(), n);
  std::memset(buf + n, 0, size - n);
  return size - 2;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error = ERROR_SUCCESS;
  std::optional<Document> doc = readProfile(lpFileName, error);

  DWORD result;
  if (!lpAppName) {
    std::vector<std::string> names;
    if (doc)
      for (const auto& l : doc->lines)
        if (l.kind == Line::Section) {
          bool seen = false;
          for (const auto& n : names) seen = seen || sameName(n, l.name);
          if (!seen) names.push_back(l.name);
        }
    result = copyList(names, lpReturnedString, nSize);
  } else if (!lpKeyName) {
    std::vector<std::string> names;
    std::size_t h = doc ? doc->findSection(trim(lpAppName)) : std::string::npos;
    if (h == std::string::npos) {
      if (doc) error = ERROR_FILE_NOT_FOUND;
    } else {
      for (std::size_t i = h + 1, end = doc->sectionEnd(h); i < end; ++i) {
        const Line& l = doc->lines[i];
        if (l.kind != Line::Key) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || sameName(n, l.name);
        if (!seen) names.push_back(l.name);
      }
    }
    result = copyList(names, lpReturnedString, nSize);
  } else {
    const Line* line = doc ? doc->findKey(trim(lpAppName), trim(lpKeyName)) : nullptr;
    if (line) {
      result = copyText(unquote(line->value), lpReturnedString, nSize);
    } else {
      if (doc) error = ERROR_FILE_NOT_FOUND;
      std::string_view def = lpDefault ? std::string_view(lpDefault) : std::string_view();
      std::size_t e = def.find_last_not_of(' ');
      def = e == std::string_view::npos ? std::string_view() : def.substr(0, e + 1);
      result = copyText(def, lpReturnedString, nSize);
    }
  }
  SetLastError(error);
  return result;
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  if (!lpAppName || !lpKeyName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<UINT>(nDefault);
  }
  char buf[64];
  DWORD n = GetPrivateProfileStringA(lpAppName, lpKeyName, "", buf, sizeof buf, lpFileName);
  if (n == 0) return static_cast<UINT>(nDefault);
  const char* p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  UINT value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<UINT>(*p++ - '0');
  return negative ? 0u - value : value;
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    // All null: flush the cache, of which there is none.
    if (!lpKeyName && !lpString && !lpFileName) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string_view section = trim(lpAppName);
  std::string_view key = lpKeyName ? trim(lpKeyName) : std::string_view();
  if (hasLineBreak(lpAppName) ||
      (lpKeyName && (hasLineBreak(key) || key.find('=') != std::string_view::npos || key.starts_with('['))) ||
      (lpString && hasLineBreak(lpString))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!lpKeyName) return modifyFile(lpFileName, false, [&](Document& doc) { return deleteSection(doc, section); });
  if (!lpString) {
    return modifyFile(lpFileName, false, [&](Document& doc) {
      bool changed = false;
      for (std::size_t h = doc.findSection(section); h != std::string::npos; h = doc.findSection(section, h + 1)) {
        for (std::size_t i = h + 1; i < doc.sectionEnd(h);) {
          if (doc.lines[i].kind == Line::Key && sameName(doc.lines[i].name, key)) {
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
          } else {
            ++i;
          }
        }
      }
      return changed;
    });
  }
  std::string text = std::string(key) + "=" + lpString;
  return modifyFile(lpFileName, true, [&](Document& doc) {
    std::size_t h = doc.findSection(section);
    if (h == std::string::npos) h = appendSection(doc, section);
    for (std::size_t i = h + 1, end = doc.sectionEnd(h); i < end; ++i) {
      Line& l = doc.lines[i];
      if (l.kind == Line::Key && sameName(l.name, key)) {
        if (l.text == text) return false;
        l = classify(text);
        return true;
      }
    }
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertionPoint(doc, h)), classify(text));
    return true;
  });
}

DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0 || !lpAppName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error = ERROR_SUCCESS;
  std::optional<Document> doc = readProfile(lpFileName, error);
  std::vector<std::string> lines;
  std::size_t h = doc ? doc->findSection(trim(lpAppName)) : std::string::npos;
  if (h == std::string::npos) {
    if (doc) error = ERROR_FILE_NOT_FOUND;
  } else {
    for (std::size_t i = h + 1, end = doc->sectionEnd(h); i < end; ++i)
      if (doc->lines[i].kind == Line::Key) lines.push_back(doc->lines[i].name + "=" + doc->lines[i].value);
  }
  DWORD result = copyList(lines, lpReturnedString, nSize);
  SetLastError(error);
  return result;
}

BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName || hasLineBreak(lpAppName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string_view section = trim(lpAppName);
  if (!lpString) return modifyFile(lpFileName, false, [&](Document& doc) { return deleteSection(doc, section); });
  std::vector<Line> body;
  for (const char* p = lpString; *p; p += std::strlen(p) + 1) {
    if (hasLineBreak(p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    body.push_back(classify(p));
  }
  return modifyFile(lpFileName, true, [&](Document& doc) {
    std::size_t h = doc.findSection(section);
    if (h == std::string::npos) h = appendSection(doc, section);
    auto first = doc.lines.begin() + static_cast<std::ptrdiff_t>(h + 1);
    doc.lines.erase(first, doc.lines.begin() + static_cast<std::ptrdiff_t>(doc.sectionEnd(h)));
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(h + 1), body.begin(), body.end());
    return true;
  });
}
