/*
 * Keeps a Windows-style registry for each root in a text file under the home folder. formatHive
 * and parseHive turn a tree of keys, indexed by folded path, into checksummed text and back. A
 * Hive caches the last tree it read behind a stamp of the file: snapshot hands that tree out
 * read-only, while modify takes a file lock, rereads, edits a copy and commits it through a
 * temporary file and a rename. The generation before each change stays beside the store as a
 * fallback for a damaged one. hive() creates the per-root objects on demand and sets up a fresh
 * home first.
 */
#include "registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "le_fields.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/machine.h"
#include "win32/utf8.h"

namespace vistrel::win32::registry {

// ---------------------------------------------------------------- names

Value* KeyNode::findValue(std::string_view valueName) {
  // Linear search that returns the first match in stored order. The pointer goes into the values
  // vector, so adding or removing values may invalidate it.
  for (auto& v : values)
    if (sameName(v.name, valueName)) return &v;
  return nullptr;
}

const Value* KeyNode::findValue(std::string_view valueName) const {
  // The cast only lets both overloads share one search; the non-const version changes nothing.
  return const_cast<KeyNode*>(this)->findValue(valueName);
}

Tree emptyTree() {
  Tree t;
  // The root key is stored under the empty path, so an empty registry still holds one node.
  t.emplace(std::string(), KeyNode{});
  return t;
}

// Rebuilds the spelling a path was created with. For the folded path "a\b" it looks up "a" and
// then "a\b", and joins the names stored in those two nodes.
std::string displayPath(const Tree& tree, const std::string& foldedPath) {
  std::string out;
  std::size_t pos = 0;
  while (pos < foldedPath.size()) {
    std::size_t end = foldedPath.find('\\', pos);
    if (end == std::string::npos) end = foldedPath.size();
    auto it = tree.find(foldedPath.substr(0, end));
    if (!out.empty()) out += '\\';
    // A prefix with no node of its own falls back to its folded text, so the result has as many
    // components as the input.
    out += it != tree.end() ? it->second.name : foldedPath.substr(pos, end - pos);
    pos = end + 1;
  }
  return out;
}

// ---------------------------------------------------------------- CRC-32

std::string ensureKey(Tree& tree, std::string folded, const std::vector<std::string>& names, bool& created) {
  for (const auto& name : names) {
    if (!folded.empty()) folded += '\\';
    folded += foldName(name);
    auto [it, inserted] = tree.try_emplace(folded);
    if (inserted) {
      it->second.name = name;
      created = true;
    }
  }
  return folded;
}

// The common reflected CRC-32, as used by zlib: the register starts at all ones and is inverted at
// the end. No bytes give 0, and "123456789" gives cbf43926.
std::uint32_t crc32(std::string_view bytes) {
  // The table is built on the first call; C++ makes the initialisation of a local static
  // thread-safe.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- text form

namespace {

constexpr std::string_view kMagic = "VISTREL-REGISTRY 1";
constexpr std::string_view kEnd = "end crc32=";

const char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& out, unsigned char b) {
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  // Bytes are taken as unsigned so that UTF-8 bytes from 0x80 up do not compare as negative and
  // get escaped. Control bytes must be escaped: a raw newline would split the value over two
  // lines, and parseHive reads line by line. A newline is written as \x0a.
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      appendHexByte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Reads a quoted text at s[pos] (pos at the opening quote); pos ends after
// the closing quote.
bool readQuoted(std::string_view s, std::size_t& pos, std::string& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  out.clear();
  // Running out of input before an unescaped closing quote is a failure, as is an escape other
  // than \\, \" or \x with two hex digits.
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= s.size()) return false;
    char e = s[pos++];
    if (e == '\\' || e == '"') {
      out += e;
    } else if (e == 'x') {
      if (pos + 2 > s.size()) return false;
      int hi = hexDigit(s[pos]), lo = hexDigit(s[pos + 1]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      pos += 2;
    } else {
      return false;
    }
  }
  return false;
}

// Key names use percent escapes instead of quotes, so '%' itself becomes %25. A ']' needs no
// escape because parseHive takes only the last character of the line as the closing bracket.
void appendKeyComponent(std::string& out, std::string_view name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += '%';
      appendHexByte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

bool decodeKeyComponent(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the component: in "a%2" the '%' is at index 1, and 1 + 2 reaches
    // the size 3, so it is refused.
    if (i + 2 >= s.size()) return false;
    int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    // A separator is never part of a name: "%5c" in a file is damage, not
    // a name to split or to keep.
    if (hi * 16 + lo == '\\') return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // An empty component is refused, which rules out paths such as "a\\b" with a doubled separator,
  // or one with a leading or trailing separator.
  return !out.empty();
}

// Writes one line that parseValue can turn back into the same type and bytes. The readable forms
// are used only where they lose nothing; all other data goes out as hex with its type number.
void appendValue(std::string& out, const Value& v) {
  if (v.name.empty())
    out += '@';
  else
    appendQuoted(out, v.name);
  out += '=';
  std::string_view bytes(reinterpret_cast<const char*>(v.data.data()), v.data.size());
  // Text form needs exactly one zero byte, at the very end, and valid UTF-8 before it. The zero is
  // dropped here and put back by parseValue. A string value without its closing zero, or with a
  // second one inside, is written as hex(1) or hex(2) so its exact bytes survive.
  bool textForm = (v.type == 1 || v.type == 2) && !bytes.empty() && bytes.back() == '\0' &&
                  bytes.find('\0') == bytes.size() - 1 && validUtf8(bytes.substr(0, bytes.size() - 1));
  if (textForm) {
    if (v.type == 2) out += "expand:";
    // A type 4 value of any size but four bytes falls through to the hex form. The bytes 01 00 00
    // 00 are written as dword:00000001.
    appendQuoted(out, bytes.substr(0, bytes.size() - 1));
  } else if (v.type == 4 && v.data.size() == 4) {
    std::uint32_t d = le_get32(v.data.data());
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", d);
    out += buf;
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    out += buf;
    for (std::size_t i = 0; i < v.data.size(); ++i) {
      if (i) out += ',';
      appendHexByte(out, v.data[i]);
    }
  }
  out += '\n';
}

// Accepts only a whole well-formed line; v may be partly filled when it returns false, so callers
// must drop it then.
bool parseValue(std::string_view line, Value& v) {
  std::size_t pos = 0;
  if (line.empty()) return false;
  if (line[0] == '@') {
    v.name.clear();
    // A quoted empty name is refused: the unnamed value has the single spelling '@'.
    pos = 1;
  } else if (!readQuoted(line, pos, v.name) || v.name.empty()) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  std::string_view rest = line.substr(pos);
  v.data.clear();
  auto setText = [&](DWORD type, std::string_view quoted) {
    std::size_t p = 0;
    std::string text;
    // The closing quote must be the last character, so trailing text after a string makes the line
    // invalid.
    if (!readQuoted(quoted, p, text) || p != quoted.size()) return false;
    v.type = type;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    return true;
  };
  if (rest.starts_with('"')) return setText(1, rest);
  if (rest.starts_with("expand:")) return setText(2, rest.substr(7));
  if (rest.starts_with("dword:")) {
    std::string_view digits = rest.substr(6);
    if (digits.size() != 8) return false;
    std::uint32_t d = 0;
    for (char c : digits) {
      int h = hexDigit(c);
      if (h < 0) return false;
      d = d * 16 + static_cast<std::uint32_t>(h);
    }
    v.type = 4;
    le_append32(v.data, d);
    return true;
  }
  if (rest.starts_with("hex(")) {
    std::size_t close = rest.find("):");
    // close is 4 plus the number of type digits, so this allows one to eight digits, which just
    // fit in 32 bits. In "hex(7):61,00" close is 5, the type is 7 and the bytes start at index 7.
    if (close == std::string_view::npos || close == 4 || close > 12) return false;
    std::uint32_t type = 0;
    for (char c : rest.substr(4, close - 4)) {
      int h = hexDigit(c);
      if (h < 0) return false;
      type = type * 16 + static_cast<std::uint32_t>(h);
    }
    v.type = type;
    std::string_view bytes = rest.substr(close + 2);
    for (std::size_t i = 0; i < bytes.size();) {
      if (i + 2 > bytes.size()) return false;
      int hi = hexDigit(bytes[i]), lo = hexDigit(bytes[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v.data.push_back(static_cast<BYTE>(hi * 16 + lo));
      i += 2;
      if (i < bytes.size()) {
        // A comma must be followed by another byte, so "61," is refused, while an empty list is
        // valid and gives a value with no data.
        if (bytes[i] != ',' || i + 1 == bytes.size()) return false;
        ++i;
      }
    }
    return true;
  }
  return false;
}

}  // namespace

// Writes a header line, then each key with its values, then the checksum of all of that. The
// random id makes the header differ between two writes even if their trees and generations match,
// which Hive relies on to notice a replaced file.
std::string formatHive(const Tree& tree, std::uint64_t generation, std::uint64_t id) {
  std::string out;
  char head[96];
  std::snprintf(head, sizeof head, "%.*s generation=%llu id=%016llx\n", static_cast<int>(kMagic.size()), kMagic.data(),
                static_cast<unsigned long long>(generation), static_cast<unsigned long long>(id));
  out += head;
  for (const auto& [folded, node] : tree) {
    // The root always exists, so it is written, as "[]", only when it holds values. Other keys are
    // written even when empty, or they would vanish on the next load.
    if (folded.empty() && node.values.empty()) continue;
    out += '[';
    if (!folded.empty()) {
      std::string shown = displayPath(tree, folded);
      std::size_t pos = 0;
      // The path is split again so that each name is escaped by itself and the separators stay as
      // they are.
      while (true) {
        std::size_t end = shown.find('\\', pos);
        appendKeyComponent(out, std::string_view(shown).substr(pos, end == std::string::npos ? end : end - pos));
        if (end == std::string::npos) break;
        out += '\\';
        pos = end + 1;
      }
    }
    out += "]\n";
    for (const auto& v : node.values) appendValue(out, v);
  }
  char end[32];
  std::snprintf(end, sizeof end, "%.*s%08x\n", static_cast<int>(kEnd.size()), kEnd.data(), crc32(out));
  out += end;
  return out;
}

// Replaces tree with the parsed content, or with an empty one on failure. The checksum is verified
// before the body is looked at, so a truncated file fails early. The id in the header is not read.
bool parseHive(std::string_view text, Tree& tree, std::uint64_t& generation) {
  tree = emptyTree();
  auto fail = [&] {
    tree = emptyTree();
    return false;
  };
  // Trailer: the last line, covering every byte before it.
  if (text.size() < kEnd.size() + 9 || text.back() != '\n') return fail();
  // The search starts before the final newline, otherwise it would find that one instead of the
  // end of the line before.
  std::size_t lastStart = text.rfind('\n', text.size() - 2);
  lastStart = lastStart == std::string_view::npos ? 0 : lastStart + 1;
  std::string_view last = text.substr(lastStart, text.size() - 1 - lastStart);
  if (!last.starts_with(kEnd) || last.size() != kEnd.size() + 8) return fail();
  std::uint32_t sum = 0;
  for (char c : last.substr(kEnd.size())) {
    int h = hexDigit(c);
    if (h < 0 || (c >= 'A' && c <= 'F')) return fail();  // written in lower case only
    sum = sum * 16 + static_cast<std::uint32_t>(h);
  }
  std::string_view body = text.substr(0, lastStart);
  if (crc32(body) != sum) return fail();

  std::size_t pos = 0;
  bool first = true;
  // The key that value lines belong to. It is set again at each key line, and no key is inserted
  // between two of those.
  KeyNode* current = nullptr;
  while (pos < body.size()) {
    std::size_t nl = body.find('\n', pos);
    if (nl == std::string_view::npos) return fail();
    std::string_view line = body.substr(pos, nl - pos);
    pos = nl + 1;
    if (first) {
      first = false;
      if (!line.starts_with(kMagic)) return fail();
      std::size_t g = line.find(" generation=");
      generation =
          g == std::string_view::npos ? 0 : std::strtoull(std::string(line.substr(g + 12)).c_str(), nullptr, 10);
      continue;
    }
    if (line.starts_with('[')) {
      if (line.size() < 2 || line.back() != ']') return fail();
      std::string_view inner = line.substr(1, line.size() - 2);
      std::string folded;
      if (inner.empty()) {
        current = &tree[""];
        continue;
      }
      std::size_t p = 0;
      while (true) {
        std::size_t end = inner.find('\\', p);
        std::string name;
        if (!decodeKeyComponent(inner.substr(p, end == std::string_view::npos ? end : end - p), name)) return fail();
        if (!folded.empty()) folded += '\\';
        folded += foldName(name);
        // Every level of the path is created, so a key whose parent has no line of its own still
        // gets one. A key listed twice is merged into the same node.
        auto [it, inserted] = tree.try_emplace(folded);
        if (inserted) it->second.name = name;
        current = &it->second;
        if (end == std::string_view::npos) break;
        p = end + 1;
      }
      continue;
    }
    if (!current) return fail();
    Value v;
    // Two values of the same name in one key make the whole file invalid, which keeps findValue
    // unambiguous.
    if (!parseValue(line, v) || current->findValue(v.name)) return fail();
    current->values.push_back(std::move(v));
  }
  // An empty body has the checksum 0, so a lone "end crc32=00000000" line gets this far; it is
  // refused for lack of a header.
  if (first) return fail();
  return true;
}

// ---------------------------------------------------------------- files

namespace {

bool readAll(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// write may accept only part of the data, so the loop drops what was taken and goes on with the
// rest.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads a whole file; false with errno when it cannot be opened or read.
bool readFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = readAll(fd, out);
  // close may change errno, so the value from the read is put back for the caller.
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

// A second name for `from` (a hard link, or a copy where links are refused),
// replacing `to` atomically.
bool keepCopy(const std::string& from, const std::string& to) {
  // The second name is made under a staging name first because link fails when its target exists.
  // A leftover from an interrupted run is removed for the same reason.
  std::string staging = to + ".new";
  ::unlink(staging.c_str());
  if (::link(from.c_str(), staging.c_str()) != 0) {
    std::string data;
    if (!readFile(from, data)) return false;
    int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The copy is synced before it is renamed, so a crash cannot leave the final name on
    // half-written data. A hard link needs no such step, since it names the file already there.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
      ::unlink(staging.c_str());
      return false;
    }
  }
  if (::rename(staging.c_str(), to.c_str()) != 0) {
    ::unlink(staging.c_str());
    return false;
  }
  return true;
}

std::uint64_t freshId() {
  static std::mutex m;
  static std::mt19937_64 gen = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), static_cast<unsigned>(::getpid()),
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seq);
  }();
  std::lock_guard<std::mutex> g(m);
  return gen();
}

// "/x/y" gives "/x", "/y" gives "/", and a bare name gives ".".
std::string dirOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

// Captures the file's identity, size and times for comparison. Times become one nanosecond count:
// 2 s and 5 ns give 2000000005. The caller fills in head.
Hive::Stamp Hive::Stamp::of(const struct stat& st) {
  auto ns = [](const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  Stamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = ns(st.st_mtim);
  s.ctimeNs = ns(st.st_ctim);
  return s;
}

Hive::Hive(std::string basePath) : base_(std::move(basePath)) {}

Hive::~Hive() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

// Locks a separate file, because commit replaces the store by rename and a lock on the old store
// file would not hold back a process that opens the new one. The descriptor is opened once and
// kept until the Hive is destroyed.
bool Hive::lockFile() {
  if (lockFd_ < 0) {
    lockFd_ = ::open((base_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) return false;
  }
  // flock blocks until the current holder lets go; a signal may interrupt the wait, which is then
  // simply resumed.
  while (::flock(lockFd_, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void Hive::unlockFile() {
  if (lockFd_ >= 0) ::flock(lockFd_, LOCK_UN);
}

// Brings the cache in line with the file, rereading it only when the stamp differs. The caller
// must hold mutex_. An I/O error returns early and leaves the cached state as it was.
LONG Hive::refresh() {
  Stamp now;
  std::string text;
  int fd = ::open(base_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    // No store yet: an empty registry.
    if (cached_ && stamp_ == now) return state_;
    stamp_ = now;
    cached_ = true;
    state_ = ERROR_SUCCESS;
    mainDamaged_ = false;
    generation_ = 0;
    tree_ = std::make_shared<const Tree>(emptyTree());
    return state_;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok) {
    now = Stamp::of(st);
    char head[96];
    // The first 96 bytes hold the whole header line, at most 71 characters, so the generation and
    // id become part of the stamp. This catches a replacement that times and size alone might
    // miss. pread leaves the file offset at 0 for readAll.
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    ok = n >= 0;
    if (ok) now.head.assign(head, static_cast<std::size_t>(n));
  }
  if (ok && cached_ && stamp_ == now) {
    ::close(fd);
    return state_;
  }
  ok = ok && readAll(fd, text);
  ::close(fd);
  if (!ok) return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);

  Tree tree;
  std::uint64_t generation = 0;
  // The stamp is stored before parsing, so a damaged file is remembered too and is not parsed
  // again on each call until it changes.
  stamp_ = now;
  cached_ = true;
  if (parseHive(text, tree, generation)) {
    state_ = ERROR_SUCCESS;
    mainDamaged_ = false;
  } else {
    // The store is torn or damaged: fall back on the generation before the
    // last change, which holds every value of every earlier change.
    mainDamaged_ = true;
    std::string prev;
    if (readFile(base_ + ".prev", prev) && parseHive(prev, tree, generation)) {
      state_ = ERROR_SUCCESS;
      OutputDebugStringA(("registry: " + base_ + " is damaged; reading its previous generation\n").c_str());
    } else {
      state_ = static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
      OutputDebugStringA(("registry: " + base_ + " is damaged and has no readable previous generation\n").c_str());
      tree_.reset();
      return state_;
    }
  }
  generation_ = generation;
  tree_ = std::make_shared<const Tree>(std::move(tree));
  return state_;
}

// Needs no file lock, since commit swaps the store in by rename and an open descriptor keeps
// reading one complete file. The tree given out is const and is replaced, not edited, by later
// changes, so the caller may keep it. out is untouched on failure.
LONG Hive::snapshot(std::shared_ptr<const Tree>& out) {
  std::lock_guard<std::mutex> g(mutex_);
  LONG rc = refresh();
  if (rc == ERROR_SUCCESS) out = tree_;
  return rc;
}

// Runs with mutex_ and the file lock held, right after a successful refresh, whose generation_,
// stamp_ and mainDamaged_ it uses. The order matters: the new text is synced, the old store gets
// its second name, and only then does the rename replace it. A failure before the rename leaves
// the current store in place.
LONG Hive::commit(Tree tree) {
  std::string text = formatHive(tree, generation_ + 1, freshId());
  std::string tmp = base_ + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even after a failed write, and its own
  // error counts too.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
  }
  // With no store on disk there is nothing to keep, so the first commit skips this.
  if (stamp_.exists) {
    if (mainDamaged_) {
      // Keep the damaged file aside for inspection; .prev stays the sound
      // generation the tree was read from.
      char suffix[64];
      std::snprintf(suffix, sizeof suffix, ".corrupt-%lld-%d",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count()),
                    static_cast<int>(::getpid()));
      ok = keepCopy(base_, base_ + suffix);
    } else {
      ok = keepCopy(base_, base_ + ".prev");
    }
    if (!ok) {
      ::unlink(tmp.c_str());
      return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    }
  }
  if (::rename(tmp.c_str(), base_.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
  }
  // Syncing the folder makes the rename itself last through a crash. Its outcome is not reported,
  // as the new store is already in place.
  int dfd = ::open(dirOf(base_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // Cache the new store as it is on disk now.
  ++generation_;
  tree_ = std::make_shared<const Tree>(std::move(tree));
  state_ = ERROR_SUCCESS;
  mainDamaged_ = false;
  // If the stat below fails, the cache stays marked invalid and the next refresh reads the file
  // again.
  cached_ = false;
  struct stat st {};
  if (::stat(base_.c_str(), &st) == 0) {
    stamp_ = Stamp::of(st);
    // Must be the same 96-byte length that refresh reads, or the stamps would not match and the
    // file would be reread needlessly.
    stamp_.head = text.substr(0, 96);
    cached_ = true;
  }
  return ERROR_SUCCESS;
}

// Runs change on a private copy, so an error or an unset changed flag discards the edits and
// writes nothing. change must not call back into the same Hive, because mutex_ is held throughout.
LONG Hive::modify(const std::function<LONG(Tree& tree, bool& changed)>& change) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!lockFile()) return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
  // Declared after the mutex guard, so it is destroyed first: the file lock is released on every
  // return path while mutex_ is still held.
  struct Unlock {
    Hive* h;
    ~Unlock() { h->unlockFile(); }
  } unlock{this};
  // Reading again under the file lock picks up what other processes committed; without it, their
  // changes would be overwritten.
  LONG rc = refresh();
  if (rc != ERROR_SUCCESS) return rc;
  Tree tree = *tree_;
  bool changed = false;
  rc = change(tree, changed);
  if (rc != ERROR_SUCCESS || !changed) return rc;
  return commit(std::move(tree));
}

// ---------------------------------------------------------------- hives

namespace {

struct Hives {
  std::mutex lock;
  std::shared_ptr<Hive> roots[2];
  bool registered = false;
};

Hives& hives() {
  // Allocated once and not freed, so it stays usable while other static objects are being
  // destroyed at exit.
  static auto* h = new Hives;
  return *h;
}

// What an installation of the program leaves on a machine: the values of
// HKEY_LOCAL_MACHINE "Software\ORNO" below and the machine's folders
// (win32/machine.h).
constexpr const char* kInstalledFolders[] = {"ProgramData", "ProgramData/Vistrel", "Documents"};

Value dwordValue(const char* name, DWORD value) {
  Value v;
  v.name = name;
  v.type = 4;  // REG_DWORD
  le_append32(v.data, value);
  return v;
}

Value textValue(const char* name, const std::string& text) {
  Value v;
  v.name = name;
  v.type = 1;  // REG_SZ, stored with its closing zero
  v.data.assign(text.begin(), text.end());
  v.data.push_back(0);
  return v;
}

// The Windows path of the disc writer beside the running program; empty when
// there is none.
std::string bundledBurner() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path burner = self.parent_path() / "Kilnex";
  if (!std::filesystem::is_regular_file(burner, ec) || ::access(burner.c_str(), X_OK) != 0) return {};
  std::string path = "Z:" + burner.string();
  // Skips the two characters "Z:" and turns the rest round: /opt/app/x becomes Z:\opt\app\x.
  std::replace(path.begin() + 2, path.end(), '/', '\\');
  return path;
}

std::vector<Value> installedValues() {
  std::vector<Value> values;
  // Saving clips and stills from the local source is allowed, as the
  // program itself leaves it at every shut-down.
  values.push_back(dwordValue("ClipAuth", 1));
  // No "InstallPath": the program makes the install folder its current
  // folder after every save dialog, so a home that named the program's own
  // folder would send the next save dialog, and the query files, there. An
  // unreadable value leaves the current folder where it is.
  // The backup drive the installation was given; the settings' own
  // "BackupDrive" (SETUP's General page) takes its place once chosen.
  std::string letter, why;
  if (installedBackupDrive(letter, why) && !letter.empty()) values.push_back(textValue("Backup Drive", letter));
  // The disc writer "Kilnex" that ships beside the program registers itself
  // as the machine's burner, as its installation does: by its path on drive
  // Z:, the host's root.
  if (const std::string burner = bundledBurner(); !burner.empty()) values.push_back(textValue("BurnerPath", burner));
  return values;
}

// A home whose registry was never written is a fresh machine: it is made an
// installed one. The registry is made in a folder of its own and moved into
// place whole, so no process of the home sees a half-installed machine; when
// another process made the registry first, its registry stands.
void installFreshMachine(const std::string& home, const std::string& registryDir) {
  struct stat st {};
  // The folder's existence alone marks the home as set up; its contents are not checked.
  if (::stat(registryDir.c_str(), &st) == 0) return;
  for (const char* folder : kInstalledFolders) ::mkdir((home + "/" + folder).c_str(), 0700);
  char suffix[40];
  // The process id and a random id keep two processes, or two attempts, from sharing a staging
  // folder.
  std::snprintf(suffix, sizeof suffix, ".install-%d-%016llx", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(freshId()));
  const std::string staging = registryDir + suffix;
  if (::mkdir(staging.c_str(), 0700) != 0) return;
  bool written = false;
  {
    // The file name must match the one hive(1) opens after the folder is moved. The inner block
    // ends the Hive, and so closes its lock file, before the rename.
    Hive machine(staging + "/" + rootName(1) + ".hive");
    written = machine.modify([values = installedValues()](Tree& tree, bool& changed) {
      bool created = false;
      tree[ensureKey(tree, "", {"Software", "ORNO"}, created)].values = values;
      changed = true;
      return static_cast<LONG>(ERROR_SUCCESS);
    }) == ERROR_SUCCESS;
  }
  // rename cannot replace a folder that has files in it, so when another process was quicker it
  // fails here and only the staging folder is removed.
  if (!written || ::rename(staging.c_str(), registryDir.c_str()) != 0) {
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
  }
}

}  // namespace

const char* rootName(int root) { return root == 0 ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

// Returns the shared Hive of a root, creating it on first use. root must be 0 or 1, as it indexes
// the array unchecked. The lock is held during installation, so other threads wait until the home
// is ready.
std::shared_ptr<Hive> hive(int root) {
  auto& h = hives();
  std::lock_guard<std::mutex> g(h.lock);
  if (!h.registered) {
    h.registered = true;
    // Registered once per process. The callback takes the same non-recursive lock, so it must not
    // run from inside this call. After a reset the next call asks for the home folder again, while
    // earlier holders keep their old Hive alive.
    onMachineReset([] {
      auto& hs = hives();
      std::lock_guard<std::mutex> g2(hs.lock);
      hs.roots[0].reset();
      hs.roots[1].reset();
    });
  }
  if (!h.roots[root]) {
    const std::string home = homeDir(), dir = home + "/registry";
    installFreshMachine(home, dir);
    ::mkdir(dir.c_str(), 0700);
    h.roots[root] = std::make_shared<Hive>(dir + "/" + rootName(root) + ".hive");
  }
  return h.roots[root];
}

}  // namespace vistrel::win32::registry
