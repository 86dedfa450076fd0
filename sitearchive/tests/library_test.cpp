// The deliverable: exactly the eleven C functions exported, only system
// libraries needed, loadable at run time without starting threads; and the
// C host program that drives it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orno_siteArchive.h"
#include "sanitizer_runtime.h"
#include "test_home.h"

namespace library_test {

namespace {

// The directories come from macros set by the build, so the tests work on the files of this build
// and not on an installed library.
const std::string kLibrary = std::string(VISTREL_LIB_DIR) + "/liborno_siteArchive.so";
const std::string kHost = std::string(VISTREL_BIN_DIR) + "/siteArchive_host";

struct Outcome {
  int status;
  std::string output;
};

// Runs a shell command and collects its output, with the error stream merged in so that failed
// checks can show it. The status is the exit code, or -1 when the pipe could not be opened or the
// process did not exit normally, for example after a signal.
Outcome run(const std::string& command) {
  Outcome r{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  // Reads up to the end of the output before pclose, so a command that prints more than the pipe
  // holds can finish.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// getline drops the line ends, and a final newline adds no empty last entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

const std::set<std::string> kFunctions = {
    "orno_siteArchive_createObject",  "orno_siteArchive_destroyObject", "orno_siteArchive_setSharedBufferPtr",
    "orno_siteArchive_getSharedBufferPtr", "orno_siteArchive_setName", "orno_siteArchive_setHwVersion",
    "orno_siteArchive_setSwVersion",  "orno_siteArchive_setSwBuild",    "orno_siteArchive_setItem",
    "orno_siteArchive_parseObject",   "orno_siteArchive_printObject"};

TEST(SiteArchiveLibrary, ExportsExactlyTheElevenFunctions) {
  const Outcome nm = run("nm -D --defined-only " + kLibrary);
  ASSERT_EQ(nm.status, 0) << nm.output;
  std::set<std::string> names;
  for (const auto& line : lines(nm.output)) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    // nm prints address, type and name; a line with fewer fields leaves the name empty and is
    // skipped.
    if (name.empty()) continue;
    names.insert(name);
    EXPECT_EQ(type, "T") << name;
  }
  // Comparing whole sets fails both for a missing function and for an extra export, such as a C++
  // symbol that slipped out.
  EXPECT_EQ(names, kFunctions);
}

TEST(SiteArchiveLibrary, NeedsOnlySystemLibraries) {
  const Outcome readelf = run("readelf -d " + kLibrary);
  ASSERT_EQ(readelf.status, 0);
  const std::set<std::string> allowed = {"libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6",
                                         "ld-linux-x86-64.so.2"};
  int needed = 0;
  for (const auto& line : lines(readelf.output)) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    // The library name stands in brackets, as in "Shared library: [libc.so.6]", and the substring
    // takes what lies between them.
    const auto open = line.find('['), close = line.find(']');
    ASSERT_NE(open, std::string::npos);
    const std::string lib = line.substr(open + 1, close - open - 1);
    EXPECT_TRUE(allowed.count(lib) || vistrel::test::isSanitizerRuntimeOfThisBuild(lib)) << line;
    ++needed;
  }
  // Guards against a change in readelf's output: with no line recognised, the loop would pass
  // without having checked anything.
  EXPECT_GT(needed, 0);
}

// Linux lists one entry per thread in this directory; the names starting with a dot are "." and
// ".." and are not counted. The result is 0 if the directory cannot be opened.
int threadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

TEST(SiteArchiveLibrary, LoadedAtRunTime) {
  // Counted before loading, so that a thread started by the library's static initialisers would
  // show.
  const int threads = threadCount();
  // RTLD_NOW resolves the functions at load time, so an unresolved one fails here and not at its
  // first call; RTLD_LOCAL keeps the symbols out of later global lookups.
  void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(threadCount(), threads);
  for (const auto& name : kFunctions) EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  // The mangled name of a Z8String destructor: the internal C++ classes must not be reachable from
  // outside.
  EXPECT_EQ(dlsym(library, "_ZN4Orno8Z8StringD0Ev"), nullptr);

  using Create = void* (*)();
  using Destroy = void (*)(void*);
  using SetBuffer = void (*)(void*, void*);
  using SetItem = void (*)(void*, const SiteRecord*);
  using Parse = void (*)(void*, const void*, uint32_t, SiteRecord*);
  auto create = reinterpret_cast<Create>(dlsym(library, "orno_siteArchive_createObject"));
  auto destroy = reinterpret_cast<Destroy>(dlsym(library, "orno_siteArchive_destroyObject"));
  auto setBuffer = reinterpret_cast<SetBuffer>(dlsym(library, "orno_siteArchive_setSharedBufferPtr"));
  auto setItem = reinterpret_cast<SetItem>(dlsym(library, "orno_siteArchive_setItem"));
  auto parse = reinterpret_cast<Parse>(dlsym(library, "orno_siteArchive_parseObject"));
  std::vector<unsigned char> buffer(ORNO_SITEARCHIVE_BUFFER_SIZE);
  void* object = create();
  ASSERT_NE(object, nullptr);
  // The buffer must be set before setItem, which writes the archive into it, and it must outlive
  // the object, as the vector here does.
  setBuffer(object, buffer.data());
  SiteRecord in{};
  in.productLine = ORNO_SITE_LINE_KDR;
  in.cameraCount = 8;
  in.oemCode = 8006;
  in.lineFlag = 1;
  in.portN = 4321;
  setItem(object, &in);
  // The first two bytes hold the length, low byte first, and the archive itself starts at byte 4,
  // where parse is pointed.
  const uint32_t length = buffer[0] | buffer[1] << 8;
  // 146 bytes is what the host program reports for its run without a product, so a longer archive
  // means that a product was written.
  ASSERT_GT(length, 146u);
  SiteRecord out{};
  parse(object, buffer.data() + 4, length, &out);
  EXPECT_EQ(out.productLine, 4u);
  EXPECT_EQ(out.cameraCount, 8u);
  EXPECT_EQ(out.oemCode, 8006u);
  EXPECT_EQ(out.lineFlag, 1);
  EXPECT_EQ(out.portN, 4321);
  // The object goes before dlclose, since the function pointers are invalid once the library is
  // unloaded.
  destroy(object);
  EXPECT_EQ(threadCount(), threads);
  EXPECT_EQ(dlclose(library), 0);
}

TEST(SiteArchiveLibrary, HostProgramInC) {
  const Outcome pem = run("VISTREL_DEBUG=1 " + kHost);
  EXPECT_EQ(pem.status, 0) << pem.output;
  const auto out = lines(pem.output);
  std::string encoded, decoded;
  for (const auto& line : out) {
    // rfind with position 0 tests for a prefix, and 9 is the length of "encoded: " and of
    // "decoded: ", so the rest of the two lines can be compared directly.
    if (line.rfind("encoded: ", 0) == 0) encoded = line.substr(9);
    if (line.rfind("decoded: ", 0) == 0) decoded = line.substr(9);
  }
  EXPECT_FALSE(encoded.empty()) << pem.output;
  EXPECT_EQ(decoded, encoded);
  EXPECT_NE(pem.output.find("### Site Archive Product Info...\n## oem : 410\n## name : [PEM Series]\n"),
            std::string::npos)
      << pem.output;

  const Outcome noProduct = run(kHost + " 1 8 1000 0 0");
  EXPECT_EQ(noProduct.status, 0);
  EXPECT_NE(noProduct.output.find("archive: 146 bytes"), std::string::npos) << noProduct.output;

  const Outcome hybrid = run("VISTREL_DEBUG=1 " + kHost + " 1 16 1007 1 1 Hybride");
  EXPECT_EQ(hybrid.status, 0);
  EXPECT_NE(hybrid.output.find("decoded: line=1 cameras=16"), std::string::npos) << hybrid.output;
  // The third argument 1007 comes back as oem=1015, so this run checks the decoded text itself and
  // not its equality with the encoded line.
  EXPECT_NE(hybrid.output.find("oem=1015 lineFlag=0 hybrid=1 remoteAccess=1"), std::string::npos) << hybrid.output;
  EXPECT_NE(hybrid.output.find("## Hybrid Cap : lc[16], aui[4], auo[1], ai[8], ao[2], nc[0]"), std::string::npos);

  // A name of 5000 characters does not fit: the host reports 0 bytes and exits with 1. The
  // malformed number below gives 2, which keeps bad arguments apart from a failed archive.
  const Outcome tooLong = run(kHost + " 2 16 1000 0 0 " + std::string(5000, 'x'));
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(tooLong.output.find("archive: 0 bytes"), std::string::npos);

  EXPECT_EQ(run(kHost + " 2 sixteen 1000 0 0").status, 2);
}

}  // namespace

}  // namespace library_test
