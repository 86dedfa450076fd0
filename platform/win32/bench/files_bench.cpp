// Sequential 1 MiB transfers through WriteFile/ReadFile beside plain
// write/read on the same kind of file: the storage library writes and reads
// its recorder files this way and relies on the layer adding next to nothing.
// (The benchmark main lives in another file of this binary.)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/machine.h"

namespace {

// Times sequential 1 MiB writes and reads in pairs, one through CreateFileA, WriteFile and
// ReadFile and one through open, write and read, so the gap within a pair shows what the layer
// costs. Each benchmark calls home(), which points VISTREL_HOME at a temporary directory, and then
// prepare(), which fills the file before timing starts. The layer names a file as C:\name, while
// the plain side opens its file under drive_c through hostFile().
constexpr DWORD kBlock = 1 << 20;
constexpr ULONGLONG kSpan = 256ull << 20;  // transfers wrap around within this much of the file

// A machine home of its own, removed at the end of the run.
struct BenchHome {
  BenchHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vistrel-bench-XXXXXX").string();
    // mkdtemp writes the final name into the string's own buffer, so tmpl names the new directory
    // only after the call succeeds.
    if (mkdtemp(tmpl.data())) path = tmpl;
    std::error_code ec;
    std::filesystem::create_directories(path + "/drive_c", ec);
    setenv("VISTREL_HOME", path.c_str(), 1);
    vistrel::win32::resetMachine();
  }
  ~BenchHome() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string hostFile(const char* name) const { return path + "/drive_c/" + name; }
  std::string path;
};

BenchHome& home() {
  static BenchHome h;
  return h;
}

// A file of kSpan bytes, so that timed transfers reuse its blocks.
void prepare(const char* windowsName) {
  HANDLE h = CreateFileA(windowsName, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  // OPEN_ALWAYS keeps an existing file, so the first call writes the 256 blocks and a later call
  // finds 256 MiB and skips the fill.
  if (static_cast<ULONGLONG>(size.QuadPart) < kSpan) {
    std::vector<char> block(kBlock, 'r');
    for (ULONGLONG done = 0; done < kSpan; done += kBlock) {
      DWORD n = 0;
      WriteFile(h, block.data(), kBlock, &n, nullptr);
    }
  }
  CloseHandle(h);
}

void layerWrite(benchmark::State& state, DWORD flags) {
  home();
  prepare("C:\\bench_write.bin");
  std::vector<char> block(kBlock, 'w');
  HANDLE h = CreateFileA("C:\\bench_write.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    state.SkipWithError("CreateFile failed");
    return;
  }
  ULONGLONG at = 0;
  for (auto _ : state) {
    // After 256 full writes the position equals kSpan, and the next write starts again at offset
    // 0. The file therefore stays at its prepared size and the loop overwrites existing data.
    if (at >= kSpan) {
      SetFilePointer(h, 0, nullptr, FILE_BEGIN);
      at = 0;
    }
    DWORD n = 0;
    if (!WriteFile(h, block.data(), kBlock, &n, nullptr)) state.SkipWithError("WriteFile failed");
    at += n;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
  CloseHandle(h);
}

void plainWrite(benchmark::State& state, int flags) {
  home();
  prepare("C:\\plain_write.bin");
  std::vector<char> block(kBlock, 'w');
  const std::string path = home().hostFile("plain_write.bin");
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | flags);
  if (fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  ULONGLONG at = 0;
  for (auto _ : state) {
    if (at >= kSpan) {
      ::lseek(fd, 0, SEEK_SET);
      at = 0;
    }
    ssize_t n = ::write(fd, block.data(), kBlock);
    // A short write counts as a failure too, because the byte total below assumes a full block per
    // iteration.
    if (n != static_cast<ssize_t>(kBlock)) state.SkipWithError("write failed");
    at += static_cast<ULONGLONG>(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
  ::close(fd);
}

void BM_FilesWriteFile(benchmark::State& state) { layerWrite(state, 0); }
void BM_FilesPlainWrite(benchmark::State& state) { plainWrite(state, 0); }
// The storage library's files are write-through.
void BM_FilesWriteFileWriteThrough(benchmark::State& state) { layerWrite(state, FILE_FLAG_WRITE_THROUGH); }
// O_DSYNC makes each write wait for its data to reach storage, which is the plain counterpart of
// the write-through flag.
void BM_FilesPlainWriteDsync(benchmark::State& state) { plainWrite(state, O_DSYNC); }

void BM_FilesReadFile(benchmark::State& state) {
  home();
  prepare("C:\\bench_read.bin");
  std::vector<char> block(kBlock);
  HANDLE h = CreateFileA("C:\\bench_read.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    state.SkipWithError("CreateFile failed");
    return;
  }
  for (auto _ : state) {
    DWORD n = 0;
    if (!ReadFile(h, block.data(), kBlock, &n, nullptr)) state.SkipWithError("ReadFile failed");
    // A file of exactly 256 MiB gives 256 full reads; the 257th returns 0 bytes, and the rewind
    // lets the next iteration read from the start.
    if (n < kBlock) SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
  CloseHandle(h);
}

void BM_FilesPlainRead(benchmark::State& state) {
  home();
  prepare("C:\\bench_read.bin");
  std::vector<char> block(kBlock);
  int fd = ::open(home().hostFile("bench_read.bin").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    ssize_t n = ::read(fd, block.data(), kBlock);
    if (n < 0) state.SkipWithError("read failed");
    if (n < static_cast<ssize_t>(kBlock)) ::lseek(fd, 0, SEEK_SET);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
  ::close(fd);
}

}  // namespace

BENCHMARK(BM_FilesWriteFile);
BENCHMARK(BM_FilesPlainWrite);
// 64 iterations cover 64 MiB, a quarter of kSpan, so a write-through run never wraps.
BENCHMARK(BM_FilesWriteFileWriteThrough)->Iterations(64);
BENCHMARK(BM_FilesPlainWriteDsync)->Iterations(64);
BENCHMARK(BM_FilesReadFile);
BENCHMARK(BM_FilesPlainRead);
