// The machine map: VISTREL_HOME/machine.ini with its environment overrides
// (format in win32/paths.h).
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "paths_internal.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/machine.h"

namespace vistrel::win32 {
namespace detail {
namespace {

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string absoluteTarget(const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(homeDir()) / p;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool parseNumber(const std::string& text, int base, ULONGLONG& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || text[0] == '-') return false;
  value = v;
  return true;
}

// "path[, type][, key=value]...". An empty path removes the entry.
std::optional<DriveEntry> parseDrive(const std::string& value) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = value.find(',', start);
    fields.push_back(trim(std::string_view(value).substr(start, comma == std::string::npos ? std::string::npos
                                                                                            : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (fields.empty() || fields[0].empty()) return std::nullopt;
  DriveEntry entry;
  entry.type = DRIVE_FIXED;
  entry.target = absoluteTarget(fields[0]);
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (f.empty()) continue;
    std::size_t eq = f.find('=');
    if (eq == std::string::npos) {
      std::string word = lower(f);
      if (word == "fixed")
        entry.type = DRIVE_FIXED;
      else if (word == "removable")
        entry.type = DRIVE_REMOVABLE;
      else if (word == "cdrom" || word == "cd-rom")
        entry.type = DRIVE_CDROM;
      else if (word == "remote")
        entry.type = DRIVE_REMOTE;
      else if (word == "ramdisk")
        entry.type = DRIVE_RAMDISK;
      else
        entry.type = DRIVE_UNKNOWN;
      continue;
    }
    std::string key = lower(trim(std::string_view(f).substr(0, eq)));
    std::string val = trim(std::string_view(f).substr(eq + 1));
    ULONGLONG n = 0;
    if (key == "free" && parseNumber(val, 10, n))
      entry.freeBytes = n;
    else if (key == "size" && parseNumber(val, 10, n))
      entry.totalBytes = n;
    else if (key == "writecap" && parseNumber(val, 10, n))
      entry.writeCap = n;
    else if (key == "goneat" && parseNumber(val, 10, n))
      entry.goneAt = n;
    else if (key == "label")
      entry.label = val;
    else if (key == "serial") {
      std::string hex = val;
      if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex = hex.substr(2);
      if (parseNumber(hex, 16, n) && n <= 0xFFFFFFFFull) entry.serial = static_cast<DWORD>(n);
    }
  }
  return entry;
}

// "policy[, description]": none, orderly or surprise (or 1, 2, 3).
std::optional<DiskEntry> parseDisk(const std::string& value) {
  const std::size_t comma = value.find(',');
  const std::string policy = lower(trim(std::string_view(value).substr(0, comma)));
  DiskEntry disk;
  if (policy == "none" || policy == "1")
    disk.removalPolicy = 1;
  else if (policy == "orderly" || policy == "2")
    disk.removalPolicy = 2;
  else if (policy == "surprise" || policy == "3")
    disk.removalPolicy = 3;
  else
    return std::nullopt;
  if (comma != std::string::npos) disk.description = trim(std::string_view(value).substr(comma + 1));
  return disk;
}

// Number at the end of a key such as "COM3", "PHYSICALDRIVE1" or "3".
int keyNumber(const std::string& key, const char* prefix) {
  std::string k = upper(key);
  std::string p = prefix;
  if (k.compare(0, p.size(), p) == 0) k = k.substr(p.size());
  if (k.empty() || k.size() > 3) return -1;
  for (char c : k)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::atoi(k.c_str());
}

const char* env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v;
}

std::shared_ptr<const MachineMap> loadMap() {
  auto map = std::make_shared<MachineMap>();
  const std::string home = homeDir();
  bool defaultC = true;
  DriveEntry c;
  c.type = DRIVE_FIXED;
  c.target = home + "/drive_c";
  map->drives['C' - 'A'] = c;
  DriveEntry z;
  z.type = DRIVE_FIXED;
  z.target = "/";
  map->drives['Z' - 'A'] = z;
  for (int n = 1; n <= 32; ++n) map->serial[n] = "/dev/ttyS" + std::to_string(n - 1);

  std::ifstream in(home + "/machine.ini");
  std::string line, section;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      std::size_t close = t.find(']');
      section = lower(trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(std::string_view(t).substr(0, eq));
    std::string value = trim(std::string_view(t).substr(eq + 1));
    if (section == "drives") {
      if (key.size() == 2 && key[1] == ':') key.pop_back();
      if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) continue;
      int index = std::toupper(static_cast<unsigned char>(key[0])) - 'A';
      map->drives[index] = parseDrive(value);
      if (index == 'C' - 'A') defaultC = false;
    } else if (section == "serial") {
      int n = keyNumber(key, "COM");
      if (n < 1 || n > 32) continue;
      if (value.empty())
        map->serial.erase(n);
      else
        map->serial[n] = absoluteTarget(value);
    } else if (section == "devices") {
      // media<N> = description, display<N> = description, disk<N> = policy[, description]
      auto numbered = [&key](const char* prefix) {
        return upper(key).rfind(prefix, 0) == 0 ? keyNumber(key, prefix) : -1;
      };
      if (const int n = numbered("MEDIA"); n >= 0) {
        if (!value.empty()) map->media[n] = value;
      } else if (const int d = numbered("DISPLAY"); d >= 0) {
        if (!value.empty()) map->display[d] = value;
      } else if (const int k = numbered("DISK"); k >= 0) {
        if (auto disk = parseDisk(value)) map->disks[k] = *disk;
      }
    } else if (section == "physical") {
      int n = keyNumber(key, "PHYSICALDRIVE");
      if (n < 0) continue;
      if (value.empty())
        map->physical.erase(n);
      else
        map->physical[n] = absoluteTarget(value);
    }
  }

  for (int i = 0; i < 26; ++i) {
    const std::string letter(1, static_cast<char>('A' + i));
    const char* v = env("VISTREL_DRIVE_" + letter);
    if (!v) v = env("VISTREL_DRIVE_" + lower(letter));
    if (!v) continue;
    map->drives[i] = parseDrive(v);
    if (i == 'C' - 'A') defaultC = false;
  }
  for (int n = 1; n <= 32; ++n) {
    if (const char* v = env("VISTREL_COM" + std::to_string(n))) {
      if (*v)
        map->serial[n] = absoluteTarget(v);
      else
        map->serial.erase(n);
    }
  }
  for (int n = 0; n < 100; ++n) {
    if (const char* v = env("VISTREL_PHYSICALDRIVE" + std::to_string(n))) {
      if (*v)
        map->physical[n] = absoluteTarget(v);
      else
        map->physical.erase(n);
    }
  }
  if (defaultC) {
    ::mkdir(c.target.c_str(), 0700);  // inside the home, private like it
  }
  return map;
}

MachineCache<std::shared_ptr<const MachineMap>>& cache() {
  static auto* c = new MachineCache<std::shared_ptr<const MachineMap>>;
  return *c;
}

// FNV-1a: a serial number that stays the same for the same mapping.
DWORD stableSerial(char letter, const std::string& target) {
  std::uint32_t h = 2166136261u;
  auto mix = [&h](unsigned char b) {
    h ^= b;
    h *= 16777619u;
  };
  mix(static_cast<unsigned char>(letter));
  for (char ch : target) mix(static_cast<unsigned char>(ch));
  return h;
}

}  // namespace

std::shared_ptr<const MachineMap> machineMap() { return cache().get(loadMap); }

bool describeDrive(const MachineMap& map, char letter, DriveInfo& info) {
  int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (index < 0 || index >= 26 || !map.drives[index]) return false;
  const DriveEntry& e = *map.drives[index];
  info = DriveInfo{};
  info.letter = static_cast<char>('A' + index);
  info.type = e.type;
  info.target = e.target;
  info.freeBytes = e.freeBytes;
  info.totalBytes = e.totalBytes;
  info.writeCap = e.writeCap;
  info.goneAt = e.goneAt;
  info.label = e.label;
  info.serial = e.serial ? *e.serial : stableSerial(info.letter, e.target);
  struct stat st {};
  if (::stat(e.target.c_str(), &st) == 0) {
    info.ready = true;
    info.image = !S_ISDIR(st.st_mode);
  }
  const bool disk = e.type == DRIVE_FIXED || e.type == DRIVE_REMOVABLE;
  const bool cd = e.type == DRIVE_CDROM;
  if (disk || cd) {
    int number = 0;
    for (int i = 0; i < index; ++i) {
      if (!map.drives[i]) continue;
      UINT t = map.drives[i]->type;
      if (disk ? (t == DRIVE_FIXED || t == DRIVE_REMOVABLE) : t == DRIVE_CDROM) ++number;
    }
    info.deviceNumber = number;
  }
  return true;
}

}  // namespace detail

bool driveInfo(char letter, DriveInfo& info) { return detail::describeDrive(*detail::machineMap(), letter, info); }

std::vector<DriveInfo> drives() {
  auto map = detail::machineMap();
  std::vector<DriveInfo> out;
  for (int i = 0; i < 26; ++i) {
    DriveInfo info;
    if (detail::describeDrive(*map, static_cast<char>('A' + i), info)) out.push_back(std::move(info));
  }
  return out;
}

bool serialDevice(int port, std::string& device) {
  auto map = detail::machineMap();
  auto it = map->serial.find(port);
  if (it == map->serial.end()) return false;
  device = it->second;
  return true;
}

bool physicalDrive(int n, std::string& device) {
  auto map = detail::machineMap();
  auto it = map->physical.find(n);
  if (it == map->physical.end()) return false;
  device = it->second;
  return true;
}

}  // namespace vistrel::win32
