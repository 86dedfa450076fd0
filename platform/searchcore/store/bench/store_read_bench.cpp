// Reading a bank store: opening it (the bank table and every index entry)
// and reading every frame in time order across cameras, beside plain
// sequential reads of the same bytes of the same files in 1 MiB pieces.
// The store: 16 cameras of 30 pictures/s (6 KiB each) with an audio block
// per camera and second, over two banks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../src/store_file.h"
#include "searchcore/store/bank_store.h"
#include "searchcore/store/store_layout.h"
#include "searchcore/store/store_writer.h"
#include "win32/machine.h"

namespace {

namespace st = searchcore::store;

// Times two ways of getting through one generated store and reports both as bytes per second. The
// store is written once into a temporary folder that stands in for drive D:, shared by both
// benchmarks through Store(), and removed at exit. UsedBytes() takes each bank's used sizes from
// the bank table, and both benchmarks count those same sizes, so their rates compare directly. A
// failed setup step, open or checked read aborts the run.
class BenchStore {
 public:
  BenchStore() {
    std::string t = (std::filesystem::temp_directory_path() / "vistrel-store-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(t.data())) std::abort();
    home_ = t;
    std::filesystem::create_directories(home_ + "/d");
    setenv("VISTREL_HOME", home_.c_str(), 1);
    setenv("VISTREL_DRIVE_D", (home_ + "/d").c_str(), 1);
    vistrel::win32::resetMachine();
    st::StoreWriter w;
    st::StoreTitles titles;
    if (!w.Create("D:\\KTBANK", titles, 16)) std::abort();
    std::vector<std::uint8_t> picture(6144, 0x5A), audio(4000, 0x33);
    st::MakePictureHead(352, 288, picture.data());
    for (int s = 0; s < 30; ++s) {
      // Appends go in time order: the second's audio at ticks 0, then pictures at ticks k * 8,
      // which ends at 29 * 8 = 232 and so fits the byte.
      const std::int32_t t0 = 1796634000 + s;
      for (int c = 0; c < 16; ++c) {
        IInxFrameFields f;
        f.SetCamera(c);
        f.kindByte = kFrameKindAudio;
        if (!w.Append(f, t0, 0, audio.data(), audio.size())) std::abort();
      }
      for (int k = 0; k < 30; ++k)
        for (int c = 0; c < 16; ++c) {
          IInxFrameFields f;
          f.SetCamera(c);
          f.sizeCode = 15;
          // Keys fall at k = 0 and 15, two per camera and second.
          f.kindByte = k % 15 == 0 ? kFrameKindKey : kFrameKindDependent;
          picture[10] = static_cast<std::uint8_t>(k + c);
          if (!w.Append(f, t0, static_cast<std::uint8_t>(k * 8), picture.data(), picture.size())) std::abort();
        }
    }
    if (!w.Finish()) std::abort();
    banks_ = w.bankCount();
  }
  ~BenchStore() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  std::uint32_t banks() const { return banks_; }

 private:
  std::string home_;
  std::uint32_t banks_ = 0;
};

BenchStore& Store() {
  // Built on the first call; each benchmark calls Store() ahead of its timed loop to keep the
  // writing out of the measurement.
  static BenchStore store;
  return store;
}

// Bytes of a bank's index entries and data in use, from the bank table.
std::vector<std::pair<std::uint64_t, std::uint64_t>> UsedBytes() {
  st::StoreFile d;
  std::vector<std::uint8_t> table(st::kDiskInfoHeaderSize + Store().banks() * st::kDiskInfoPerBank);
  if (!d.OpenRead("D:\\KTBANK\\diskinfo") || !d.ReadAt(0, table.data(), table.size())) std::abort();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> used;
  for (std::uint32_t b = 0; b < Store().banks(); ++b) {
    const std::uint8_t* a = &table[st::kDiskInfoHeaderSize + b * st::kBankRecordASize];
    // An index entry takes 16 bytes, so 10,000 entries give 160,000 plus the head; 16ull makes the
    // product 64-bit.
    used.emplace_back(st::kIndexHeadSize + 16ull * st::GetLe32(a + st::kRecACount), st::GetLe32(a + st::kRecADataUsed));
  }
  return used;
}

void BM_PlainSequentialRead(benchmark::State& state) {
  Store();
  const auto used = UsedBytes();
  std::vector<std::uint8_t> buffer(1u << 20);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    for (std::uint32_t b = 0; b < used.size(); ++b) {
      for (const char* ext : {"iix", "idt"}) {
        st::StoreFile f;
        if (!f.OpenRead(st::BankFilePath("D:\\KTBANK", b, ext))) std::abort();
        // Both extensions start with 'i'; the second letter tells the index from the data file.
        const std::uint64_t size = ext[1] == 'i' ? used[b].first : used[b].second;
        for (std::uint64_t at = 0; at < size; at += buffer.size()) {
          // The last piece is cut to what remains: 2.5 MiB reads as 1, 1 and 0.5.
          const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
          benchmark::DoNotOptimize(f.ReadSome(at, buffer.data(), n));
        }
        bytes += size;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
// Rates use wall time, so waiting for the disk counts.
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreOpenAndReadAllFrames(benchmark::State& state) {
  Store();
  const auto used = UsedBytes();
  std::uint64_t perRun = 0;
  for (const auto& u : used) perRun += u.first + u.second;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    // A new store each round puts opening inside the timing and starts with an empty page cache.
    std::shared_ptr<const st::BankStore> store;
    if (st::BankStore::Open("D:\\KTBANK", &store) != st::StoreError::kOk) std::abort();
    st::FrameReader reader(store);
    st::Frame f;
    std::uint64_t sum = 0;
    for (const IInxData& r : store->frames()) {
      if (reader.Read(r, &f) != st::StoreError::kOk) std::abort();
      // Uses a payload byte before the next Read invalidates it; no payload written here is empty.
      sum += f.data[f.size - 1];
    }
    benchmark::DoNotOptimize(sum);
    bytes += perRun;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_StoreOpenAndReadAllFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
