// The restore of four bank files into a bank store, in store bytes per
// second, against `cp` copying the same four files into a folder in the same
// run (the anchor). The worker's pauses (50 ms before every tenth block of
// 16 KiB, 423 per bank) are left out of the loop and reported as a counter
// of their own: they are the worker's deliberate yielding to the media, not
// its copying. Counters: bytes_per_second of each, ratio = restore / cp,
// pause_seconds = what the pauses add to a restore of the four banks.
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/BackupRestore.h"
#include "le_fields.h"
#include "win32/machine.h"

namespace {

constexpr int kBanks = 4;
constexpr std::uint64_t kBankFileBytes = 70254592;
constexpr std::uint64_t kStoreBytesPerBank = backupstore::kIndexBytes + backupstore::kDataBytes;

// The bench's folder, made anew at the first call and removed at the end of
// the run (its bank files and copies take some 830 MB).
struct BenchFolder {
  std::string path;
  ~BenchFolder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

std::string home() {
  static BenchFolder folder;
  static const std::string h = [] {
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/restore_bench_home";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/drive_c/media' '" + dir + "/drive_c/copy'").c_str());
    setenv("VISTREL_HOME", dir.c_str(), 1);
    vistrel::win32::resetMachine();
    folder.path = dir;
    return dir;
  }();
  return h;
}

// Four bank files of written (not sparse) bytes, as media hold them.
const std::vector<std::string>& bankFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    std::vector<unsigned char> block(1 << 20);
    std::uint32_t seed = 11;
    for (int b = 0; b < kBanks; ++b) {
      const std::string name = "bank" + std::to_string(b) + ".idt";
      std::FILE* f = std::fopen((home() + "/drive_c/media/" + name).c_str(), "wb");
      for (std::uint64_t at = 0; at < kBankFileBytes; at += block.size()) {
        for (auto& x : block) x = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
        if (at == 0) {
          std::fill(block.begin(), block.begin() + 0x8D8, 0);
          le_put32(block.data() + 0x874 + 8, 3);  // an entry count the index holds
        }
        std::fwrite(block.data(), 1, std::min<std::uint64_t>(block.size(), kBankFileBytes - at), f);
      }
      std::fclose(f);
      out.push_back("C:\\media\\" + name);
    }
    return out;
  }();
  return files;
}

double cpSeconds() {
  std::string command = "cp";
  for (int b = 0; b < kBanks; ++b) command += " '" + home() + "/drive_c/media/bank" + std::to_string(b) + ".idt'";
  command += " '" + home() + "/drive_c/copy/' && sync -f '" + home() + "/drive_c/copy'";
  const auto t0 = std::chrono::steady_clock::now();
  std::system(command.c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RestoreFourBanks(benchmark::State& state) {
  CStringList paths;
  for (const auto& p : bankFiles()) paths.AddTail(p.c_str());
  CBackupRestoreThread::s_pauseMs = 0;
  CBackupRestoreThread worker;
  worker.SetDrive('C');
  double seconds = 0, cp = 0;
  for (auto _ : state) {
    worker.SetBankList(paths);
    const auto t0 = std::chrono::steady_clock::now();
    worker.Run();
    worker.ThreadJoin(nullptr);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    worker.Quit();
    cp += cpSeconds();
  }
  CBackupRestoreThread::s_pauseMs = 50;
  const double bytes = static_cast<double>(kBanks * kStoreBytesPerBank) * static_cast<double>(state.iterations());
  const double cpBytes = static_cast<double>(kBanks * kBankFileBytes) * static_cast<double>(state.iterations());
  state.counters["bytes_per_second"] = bytes / seconds;
  state.counters["cp_bytes_per_second"] = cpBytes / cp;
  state.counters["ratio"] = (bytes / seconds) / (cpBytes / cp);
  // 13 pauses per index file, 410 per data file.
  state.counters["pause_seconds"] = kBanks * (13 + 410) * 0.05;
}

}  // namespace

BENCHMARK(BM_RestoreFourBanks)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
