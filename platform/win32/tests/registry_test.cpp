#include "win32/registry.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pipe_peer.h"
#include "registry_store.h"
#include "test_home.h"
#include "win32/errors.h"
#include "win32/machine.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string hivePath(const vistrel::test::TempHome& home) { return home.path() + "/registry/HKEY_LOCAL_MACHINE.hive"; }

// A fresh machine is an installed one; these checks want its machine root
// without the installation's key.
void removeInstalledKey() {
  ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\ORNO"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software"), ERROR_SUCCESS);
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

HKEY createKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS) << path;
  return key;
}

void setDword(HKEY key, const char* name, DWORD value) {
  BYTE data[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, data, 4), ERROR_SUCCESS) << name;
}

// Reads a DWORD value of HKLM\<path>; -1 when the key or value is missing.
long long readDword(const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  BYTE data[4] = {};
  DWORD size = sizeof data, type = 0;
  LSTATUS rc = RegQueryValueEx(key, name, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4) return -1;
  return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<long long>(data[3]) << 24);
}

using Values = std::vector<std::pair<const char*, DWORD>>;

// Sets DWORD values of HKLM\Software\ORNO, one change each.
void setOrno(const Values& values) {
  HKEY key = createKey(HKEY_LOCAL_MACHINE, "Software\\ORNO");
  for (const auto& [name, value] : values) setDword(key, name, value);
  RegCloseKey(key);
}

void expectOrno(const Values& values) {
  for (const auto& [name, value] : values) EXPECT_EQ(readDword("Software\\ORNO", name), value) << name;
}

// Starts a test peer with the current environment (VISTREL_HOME included).
pid_t startPeer(const std::string& name, std::vector<std::string> args) {
  std::string program = vistrel::test::testProgram(name);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0) << program;
  return pid;
}

int waitPeer(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Every type keeps its exact bytes, in memory and after the store is read
// again from its file.
TEST(Win32Registry, ValuesKeepTypeAndBytesAcrossReload) {
  vistrel::test::TempHome home;
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"Text", REG_SZ, std::string("C:\\Program Files\\\"Kilnex\"") + '\0'},
      {"Korean", REG_SZ, std::string("\xED\x95\x9C\xEA\xB8\x80") + '\0'},
      {"NoTerminator", REG_SZ, "abc"},
      {"Expand", REG_EXPAND_SZ, std::string("%TEMP%\\x") + '\0'},
      {"Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
      {"Binary", REG_BINARY, std::string("\x00\xff\n\r]\"", 6)},
      {"Empty", REG_BINARY, ""},
      {"Number", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {"Qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"", REG_SZ, std::string("default") + '\0'},
      {"odd \"name\" \\ with\ttab", REG_SZ, std::string("x") + '\0'},
  };
  HKEY key = createKey(HKEY_LOCAL_MACHINE, "Software\\ORNO\\100%]\x01odd");
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                            static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS)
        << c.name;
  RegCloseKey(key);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "cached" : "re-read from file");
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\ORNO\\100%]\x01odd", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const auto& c : cases) {
      BYTE buf[64];
      DWORD size = sizeof buf, type = 0;
      ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS) << c.name;
      EXPECT_EQ(type, c.type) << c.name;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), c.bytes) << c.name;
    }
    RegCloseKey(key);
    vistrel::win32::resetMachine();
  }
  // The store is readable text.
  std::string text = readText(hivePath(home));
  EXPECT_NE(text.find("\n[Software\\ORNO\\100%25]%01odd]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\"Number\"=dword:12345678\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n@=\"default\"\n"), std::string::npos) << text;
}

TEST(Win32Registry, NamesCompareWithoutCaseAndKeepTheirCase) {
  vistrel::test::TempHome home;
  removeInstalledKey();
  HKEY key = createKey(HKEY_LOCAL_MACHINE, "Software\\ORNO");
  setDword(key, "PlaybackMode", 3);
  RegCloseKey(key);

  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\orno\\PEM\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\Orno", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  setDword(key, "PLAYBACKMODE", 7);  // the same value
  EXPECT_EQ(readDword("Software\\ORNO", "playbackmode"), 7);

  char name[64];
  DWORD len = sizeof name;
  ASSERT_EQ(RegEnumValue(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "PlaybackMode");
  len = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 1, name, &len, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_NO_MORE_ITEMS));
  len = sizeof name;
  ASSERT_EQ(RegEnumKeyEx(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "PEM");  // created through "PEM", under a parent spelled otherwise
  RegCloseKey(key);

  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", &root), ERROR_SUCCESS);
  len = sizeof name;
  ASSERT_EQ(RegEnumKeyEx(root, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "ORNO");
  EXPECT_EQ(len, 4u);
  RegCloseKey(root);

  // Sub-keys enumerate in name order without case; a short name buffer is
  // ERROR_MORE_DATA.
  HKEY parent = createKey(HKEY_CURRENT_USER, "List");
  for (const char* child : {"b", "A", "c_d", "C"}) RegCloseKey(createKey(parent, child));
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    len = sizeof name;
    LSTATUS rc = RegEnumKeyEx(parent, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, LSTATUS(ERROR_NO_MORE_ITEMS));
      break;
    }
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "C", "c_d"}));
  len = 3;
  EXPECT_EQ(RegEnumKeyEx(parent, 3, name, &len, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_MORE_DATA));
  RegCloseKey(parent);
}

TEST(Win32Registry, MissingNamesShortBuffersAndBadCalls) {
  vistrel::test::TempHome home;
  removeInstalledKey();
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, KEY_READ, &key), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(key, nullptr);
  key = createKey(HKEY_LOCAL_MACHINE, "Software\\ORNO");
  const char text[] = "0123456789";
  ASSERT_EQ(RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);

  BYTE buf[8];
  std::memset(buf, 'X', sizeof buf);
  DWORD size = sizeof buf, type = 0;
  EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, buf, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, buf, &size), LSTATUS(ERROR_MORE_DATA));
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), sizeof buf), std::string(8, 'X'));  // left as it was
  size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, nullptr, buf, nullptr), LSTATUS(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegDeleteValue(key, "Missing"), LSTATUS(ERROR_FILE_NOT_FOUND));

  HKEY other = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "\\Software", 0, KEY_READ, &other), LSTATUS(ERROR_BAD_PATHNAME));
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\\\ORNO", 0, KEY_READ, &other), LSTATUS(ERROR_BAD_PATHNAME));
  EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &other), LSTATUS(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), LSTATUS(ERROR_INVALID_HANDLE));

  // A read-only handle refuses changes.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, KEY_READ, &other), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(other, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
            LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteValue(other, "Text"), LSTATUS(ERROR_ACCESS_DENIED));
  RegCloseKey(other);

  // A key with sub-keys is not deleted; a deleted key's handles say so.
  RegCloseKey(createKey(key, "Child"));
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\ORNO"), LSTATUS(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKey(key, "Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(key, "Child"), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "software\\orno"), ERROR_SUCCESS);
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, nullptr, buf, &size), LSTATUS(ERROR_KEY_DELETED));
  EXPECT_EQ(RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), LSTATUS(ERROR_KEY_DELETED));
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// The old RegQueryValue reads a key's default text value.
TEST(Win32Registry, QueryValueReadsTheDefaultText) {
  vistrel::test::TempHome home;
  HKEY key = createKey(HKEY_LOCAL_MACHINE, "Software\\Apps\\MXQ.exe");
  char buf[32];
  LONG size = sizeof buf;
  EXPECT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, "Software\\Apps\\MXQ.exe", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "");
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\MXQ.exe"), 11), ERROR_SUCCESS);
  size = sizeof buf;
  EXPECT_EQ(RegQueryValue(key, nullptr, buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "C:\\MXQ.exe");
  EXPECT_EQ(size, 11);
  size = 4;
  EXPECT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, "Software\\Apps\\MXQ.exe", buf, &size), LSTATUS(ERROR_MORE_DATA));
  EXPECT_EQ(size, 11);
  EXPECT_EQ(RegQueryValue(HKEY_LOCAL_MACHINE, "Software\\Apps\\None.exe", buf, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
}

TEST(Win32Registry, RootsAreSeparateStores) {
  vistrel::test::TempHome home;
  RegCloseKey(createKey(HKEY_CURRENT_USER, "Software\\OnlyUser"));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\OnlyUser", 0, KEY_READ, &key), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\OnlyUser", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(fs::exists(home.path() + "/registry/HKEY_CURRENT_USER.hive"));
  // The machine's store holds only what the installation left.
  std::ifstream machine(hivePath(home));
  const std::string text((std::istreambuf_iterator<char>(machine)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("OnlyUser"), std::string::npos) << text;
}

// Another process and two threads of this one write different values of one
// key at the same time; none of the writes is lost.
TEST(Win32Registry, ConcurrentWritersLoseNothing) {
  vistrel::test::TempHome home;
  constexpr int kCount = 150;
  pid_t peer = startPeer("registry_hammer", {"Software\\Hammer", "peer", std::to_string(kCount)});
  ASSERT_GT(peer, 0);
  auto writer = [](const char* prefix) {
    for (int i = 0; i < kCount; ++i) {
      HKEY key = createKey(HKEY_LOCAL_MACHINE, "Software\\Hammer");
      setDword(key, (prefix + std::to_string(i)).c_str(), static_cast<DWORD>(i));
      RegCloseKey(key);
    }
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  ASSERT_EQ(waitPeer(peer), 0);

  for (int pass = 0; pass < 2; ++pass) {
    for (const char* prefix : {"peer", "a", "b"})
      for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(readDword("Software\\Hammer", (prefix + std::to_string(i)).c_str()), i) << prefix << i;
    vistrel::win32::resetMachine();  // and again as a fresh process would read it
  }
}

// A change cut off while its temporary file was being written leaves the
// store as it was.
TEST(Win32Registry, PartialTempFileIsIgnored) {
  vistrel::test::TempHome home;
  setOrno({{"One", 1}, {"Two", 2}});
  std::string full = readText(hivePath(home));
  writeText(hivePath(home) + ".tmp", full.substr(0, full.size() / 2));
  vistrel::win32::resetMachine();

  expectOrno({{"One", 1}, {"Two", 2}});
  setOrno({{"Three", 3}});
  vistrel::win32::resetMachine();
  expectOrno({{"One", 1}, {"Two", 2}, {"Three", 3}});
}

// A torn store file (the last change half on disk) reads the generation
// before it: every value of every earlier change. The next change keeps the
// torn file aside and builds on that generation.
TEST(Win32Registry, TornStoreReadsEveryEarlierValue) {
  vistrel::test::TempHome home;
  setOrno({{"One", 1}, {"Two", 2}, {"Torn", 3}});
  std::string full = readText(hivePath(home));
  for (std::size_t cut : {full.size() - 1, full.size() / 2, std::size_t(0)}) {
    SCOPED_TRACE(cut);
    writeText(hivePath(home), full.substr(0, cut));
    vistrel::win32::resetMachine();
    expectOrno({{"One", 1}, {"Two", 2}});
  }

  setOrno({{"Four", 4}});
  vistrel::win32::resetMachine();
  expectOrno({{"One", 1}, {"Two", 2}, {"Four", 4}});
  int kept = 0;
  for (const auto& e : fs::directory_iterator(home.path() + "/registry"))
    kept += e.path().filename().string().starts_with("HKEY_LOCAL_MACHINE.hive.corrupt-");
  EXPECT_EQ(kept, 1);
}

// A store with no readable generation is reported, not replaced.
TEST(Win32Registry, CorruptStoreIsReportedAndLeftAlone) {
  vistrel::test::TempHome home;
  setOrno({{"One", 1}, {"Two", 2}});
  HKEY key = nullptr;
  std::string store = readText(hivePath(home));
  std::string flipped = store;
  flipped[flipped.find("dword:") + 13] ^= 1;  // one changed digit: the checksum no longer matches
  const std::vector<std::string> damaged = {flipped, "garbage\n", std::string(4096, '\0')};
  for (const auto& bytes : damaged) {
    writeText(hivePath(home), bytes);
    writeText(hivePath(home) + ".prev", bytes.substr(0, bytes.size() / 2));
    vistrel::win32::resetMachine();

    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\ORNO", 0, KEY_READ, &key), LSTATUS(ERROR_REGISTRY_CORRUPT));
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        LSTATUS(ERROR_REGISTRY_CORRUPT));
    BYTE data[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, "Root", 0, REG_DWORD, data, 4), LSTATUS(ERROR_REGISTRY_CORRUPT));
    EXPECT_EQ(readText(hivePath(home)), bytes);
  }
  // Repaired by hand: the store works again.
  writeText(hivePath(home), store);
  expectOrno({{"One", 1}, {"Two", 2}});
}

// The text form reads back what it wrote, and any damage to it is seen.
TEST(Win32RegistryStore, FormatRoundTripsAndDetectsDamage) {
  namespace reg = vistrel::win32::registry;
  reg::Tree tree = reg::emptyTree();
  tree["SOFTWARE"].name = "Software";
  tree["SOFTWARE\\A]B"].name = "a]b";
  tree["SOFTWARE\\A]B"].values.push_back({"v", REG_SZ, {'x', 0}});
  tree[""].values.push_back({"rootValue", REG_DWORD, {1, 2, 3, 4}});
  std::string text = reg::formatHive(tree, 41, 0xABCDEF);
  reg::Tree back;
  std::uint64_t generation = 0;
  ASSERT_TRUE(reg::parseHive(text, back, generation)) << text;
  EXPECT_EQ(generation, 41u);
  ASSERT_EQ(back.size(), tree.size());
  EXPECT_EQ(back["SOFTWARE\\A]B"].name, "a]b");
  EXPECT_EQ(back["SOFTWARE\\A]B"].values.at(0).data, (std::vector<BYTE>{'x', 0}));
  EXPECT_EQ(back[""].values.at(0).data, (std::vector<BYTE>{1, 2, 3, 4}));

  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string bad = text;
    bad[i] ^= 0x20;
    EXPECT_FALSE(reg::parseHive(bad, back, generation)) << "byte " << i;
    EXPECT_FALSE(reg::parseHive(text.substr(0, i), back, generation)) << "cut at " << i;
  }
}

namespace {

// A store text with its checksum, as a hand edit would leave it.
std::string hiveText(const std::string& lines) {
  std::string body = "VISTREL-REGISTRY 1 generation=1 id=0000000000000001\n" + lines;
  char end[32];
  std::snprintf(end, sizeof end, "end crc32=%08x\n", vistrel::win32::registry::crc32(body));
  return body + end;
}

// Byte sequences that are not well-formed UTF-8, with what they would spell
// if read leniently.
const char* const kIllFormed[] = {
    "\xC1\x9C",          // over-long '\'
    "\xC0\xAE",          // over-long '.'
    "\xE0\x81\x9C",      // three-byte over-long '\'
    "\xF0\x80\x81\x9C",  // four-byte over-long '\'
    "\xED\xA0\x80",      // surrogate
    "\xF4\x90\x80\x80",  // past U+10FFFF
    "\x80",              // lone continuation byte
};

}  // namespace

// A key name must be well-formed UTF-8: an over-long separator must neither
// make a key nor open one.
TEST(Win32Registry, IllFormedUtf8KeyNamesAreInvalid) {
  vistrel::test::TempHome home;
  HKEY key = createKey(HKEY_CURRENT_USER, "Software\\A");
  RegCloseKey(key);
  for (const char* bad : kIllFormed) {
    const std::string path = std::string("Software\\A") + bad + "B";
    SCOPED_TRACE(path);
    key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              LSTATUS(ERROR_INVALID_NAME));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), LSTATUS(ERROR_INVALID_NAME));
  }
  // Well-formed names of every length still work.
  key = createKey(HKEY_CURRENT_USER, "Software\\A\\\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  RegCloseKey(key);
}

// A key whose stored name holds such bytes (written before names were
// checked) keeps its place, its name and its values through saves.
TEST(Win32Registry, StoredIllFormedNamesKeepTheirShape) {
  vistrel::test::TempHome home;
  const std::string odd = "[Software\\A\\A\xC1\x9C" "B]\n\"v\"=dword:00000007\n";
  fs::create_directories(home.path() + "/registry");
  writeText(hivePath(home), hiveText("[Software]\n[Software\\A]\n" + odd));
  for (int save = 0; save < 3; ++save) {
    vistrel::win32::resetMachine();
    setOrno({{"Save", static_cast<DWORD>(save)}});
  }
  const std::string text = readText(hivePath(home));
  EXPECT_NE(text.find("\n" + odd), std::string::npos) << text;
  EXPECT_EQ(text.find("[Software\\A\\A\\"), std::string::npos) << text;
}

// An escaped separator inside a key name of a hand-edited store is damage;
// every other escape keeps its byte in the name, and the tree survives a
// save and a reload unchanged.
TEST(Win32RegistryStore, EscapedSeparatorInAKeyNameIsDamage) {
  namespace reg = vistrel::win32::registry;
  reg::Tree tree;
  std::uint64_t generation = 0;
  for (const char* line : {"[S%5cT]\n", "[S%5CT]\n", "[A\\S%5cT]\n", "[%5c]\n"})
    EXPECT_FALSE(reg::parseHive(hiveText(line), tree, generation)) << line;

  ASSERT_TRUE(reg::parseHive(hiveText("[S%25T%7f]\n[s%25t%7F\\U]\n"), tree, generation));
  EXPECT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree.at("S%T\x7F").name, "S%T\x7F");
  std::string again = reg::formatHive(tree, 2, 2);
  reg::Tree back;
  ASSERT_TRUE(reg::parseHive(again, back, generation)) << again;
  EXPECT_EQ(reg::formatHive(back, 2, 2), again);
}

// A writer killed in the middle of its writes loses none of the values it
// had written before: each round kills it at another point, and every value
// it reported (and every earlier round's) reads back, from a fresh look at
// the store as well.
TEST(Win32Registry, KilledWriterLosesNoWrittenValue) {
  vistrel::test::TempHome home;
  std::vector<int> written;
  for (int round = 0; round < 4; ++round) {
    const std::string prefix = "k" + std::to_string(round) + "_";
    vistrel::test::PipePeer peer("registry_hammer", {"Software\\Killed", prefix, "100000", "report"});
    int last = -1;
    for (int wanted = 3 + 7 * round; last < wanted;) {
      std::string line = peer.readLine();
      ASSERT_FALSE(line.empty()) << "the writer stopped";
      last = std::stoi(line);
    }
    // Let it go on into its next write, by a different amount each round.
    if (round) std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
    peer.kill();
    written.push_back(last);
    for (int pass = 0; pass < 2; ++pass) {
      vistrel::win32::resetMachine();
      for (int r = 0; r <= round; ++r)
        for (int i = 0; i <= written[r]; ++i) {
          const std::string name = "k" + std::to_string(r) + "_" + std::to_string(i);
          ASSERT_EQ(readDword("Software\\Killed", name.c_str()), i) << name << " after round " << round;
        }
    }
  }
}
