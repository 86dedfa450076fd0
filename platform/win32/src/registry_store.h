// The registry store behind the Reg* functions (internal to platform/win32).
//
// A hive is the tree of one predefined root, held as a flat map from the
// folded full path of each key ("" is the root) to the key's own name and
// values. The map's order keeps every key's sub-keys in name order.
//
// On disk a hive is one text file, written whole for every change:
//
//   VISTREL-REGISTRY 1 generation=<n> id=<16 hex digits>
//   [Software]
//   [Software\ORNO]
//   "PlaybackMode"=dword:00000003
//   "BurnerPath"="C:\\Tools\\KilnexPlus.exe"
//   @=expand:"%TEMP%"
//   "Blob"=hex(3):01,02,ff
//   end crc32=<8 hex digits>
//
// Every key has its own "[path]" line (a "%HH" escape stands for a control
// character or '%' in a key name, never for the separator '\', which no name
// holds; "[]" is the root when it holds values),
// followed by its values in the order they were first set. "@" is the default
// (unnamed) value. A text value is written in quotes (escapes \\, \" and \xHH)
// when it is valid UTF-8 ending in one NUL; a DWORD as dword:; anything else as
// hex(<type>). The last line carries the CRC-32 of every byte before it, so a
// torn or damaged file is recognised and never taken for a smaller store.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "paths_internal.h"
#include "win32/types.h"

namespace vistrel::win32::registry {

struct Value {
  std::string name;  // as first set; "" is the default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct KeyNode {
  std::string name;  // last path component, as created ("" for the root)
  std::vector<Value> values;
  Value* findValue(std::string_view valueName);
  const Value* findValue(std::string_view valueName) const;
};

// Folded full path (components folded, joined by '\') -> key.
using Tree = std::map<std::string, KeyNode>;

// Names compare without case, as Windows compares them (file names fold the
// same way).
using detail::foldName;
using detail::sameName;

// A tree holding only the root key.
Tree emptyTree();
// The full path of a key as created (each component's own case).
std::string displayPath(const Tree& tree, const std::string& foldedPath);
// The key `names` below the key `folded` (which exists), made where it is
// missing; `created` is set when any key was made. Returns its folded path.
std::string ensureKey(Tree& tree, std::string folded, const std::vector<std::string>& names, bool& created);

// The file text of a tree, and back. parseHive returns false for any damage
// (bad header or line, missing or wrong checksum) and leaves `tree` empty.
std::string formatHive(const Tree& tree, std::uint64_t generation, std::uint64_t id);
bool parseHive(std::string_view text, Tree& tree, std::uint64_t& generation);

std::uint32_t crc32(std::string_view bytes);

// One hive file set: "<base>" (the store), "<base>.prev" (the generation
// before the last change), "<base>.tmp" (a change being written) and
// "<base>.lock" (held around every read-modify-write).
class Hive {
 public:
  explicit Hive(std::string basePath);
  ~Hive();
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  // The current tree, re-read when the file changed since the last look.
  // ERROR_REGISTRY_CORRUPT when neither the store nor its previous generation
  // can be read; ERROR_REGISTRY_IO_FAILED when the file cannot be opened.
  LONG snapshot(std::shared_ptr<const Tree>& out);

  // Read-modify-write under the lock file: `change` edits a copy of the
  // current tree and returns ERROR_SUCCESS (setting `changed` when it edited
  // anything) or an error code, which is returned as it is. An edited tree is
  // committed (temp file, fsync, rename) before modify returns.
  LONG modify(const std::function<LONG(Tree& tree, bool& changed)>& change);

  const std::string& path() const { return base_; }

 private:
  struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    std::string head;  // first bytes of the file (header with generation and id)
    bool operator==(const Stamp&) const = default;
    static Stamp of(const struct stat& st);  // without head
  };
  LONG refresh();  // with mutex_ held
  LONG commit(Tree tree);
  bool lockFile();
  void unlockFile();

  std::string base_;
  std::mutex mutex_;
  int lockFd_ = -1;
  bool cached_ = false;
  Stamp stamp_;
  LONG state_ = 0;
  bool mainDamaged_ = false;  // the store file is damaged; the tree came from .prev
  std::uint64_t generation_ = 0;
  std::shared_ptr<const Tree> tree_;
};

// The hive of a predefined root (index 0 = HKEY_CURRENT_USER, 1 =
// HKEY_LOCAL_MACHINE) in the current machine home; machine resets drop it.
std::shared_ptr<Hive> hive(int root);
const char* rootName(int root);

}  // namespace vistrel::win32::registry
