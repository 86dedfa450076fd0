// The frame reader walking a time-lapse bank and reading every record whole
// (fingerprints checked) beside plain sequential reads of the same bytes in
// the same pieces: the index entries from one stream, the records from
// another; BM_FrameReaderVsPlain runs both in turns and prints their ratio.
//
//   VISTREL_BENCH_READER_BYTES  bytes of records in the bank (default 256 MiB)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "orno/bank_pool.h"
#include "orno/bank_writer.h"
#include "orno/file_handle.h"
#include "orno/file_pool.h"
#include "orno/frame_reader.h"
#include "orno/record_writers.h"
#include "orno/share_one_file.h"
#include "orno/storage.h"
#include "win32/crt.h"
#include "win32/machine.h"
#include "win32/paths.h"

namespace {

std::uint64_t readerBytes() {
  const char* v = std::getenv("VISTREL_BENCH_READER_BYTES");
  return v && *v ? std::strtoull(v, nullptr, 10) : 256ull << 20;
}

// One bank's index and data files in one plain file: the index first.
class OneBankStorage : public Orno::Storage {
 public:
  OneBankStorage(std::uint32_t indexSize, std::uint32_t dataSize) : indexSize_(indexSize), dataSize_(dataSize) {}
  std::uint64_t physicalSize() const { return std::uint64_t{indexSize_} + dataSize_; }

  bool determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) override {
    const bool index = std::strcmp(name, "bank.idx") == 0;
    if (!index && std::strcmp(name, "bank.dat") != 0) return false;
    size = index ? indexSize_ : dataSize_;
    offset = index ? 0 : indexSize_;
    return true;
  }
  bool syncInfo(Orno::Bank*) override { return true; }
  bool openInfoFile(std::uint8_t, Orno::PFileHandle&, std::uint16_t, std::uint32_t) override { return false; }
  bool openIndexFile(std::uint8_t, Orno::PFileHandle& handle, std::uint16_t, std::uint32_t mode) override {
    return handle.open(disk, "bank.idx", mode);
  }
  bool openDataFile(std::uint8_t, Orno::PFileHandle& handle, std::uint16_t, std::uint32_t mode) override {
    return handle.open(disk, "bank.dat", mode);
  }
  std::uint32_t infoAreaSize() override { return 0; }
  std::uint32_t indexFileSize() override { return indexSize_; }
  std::uint32_t dataFileSize() override { return dataSize_; }
  std::uint32_t clipSlotSize() override { return dataSize_; }

  // Two banks: the storage's own and one for frames.
  void formatTwoBanks() {
    for (std::uint16_t i = 0; i < 2; ++i) {
      banks[i] = Orno::g_bankPool->allocBank();
      banks[i]->init(this, i);
    }
    banks[0]->recordType = Orno::recordStorageInfo;
    infoBank = banks[0];
    header.bankCount = 2;
    buildPartitions();
  }

 private:
  std::uint32_t indexSize_;
  std::uint32_t dataSize_;
};

// A bank of fingerprinted video frames of one payload size, written through
// the frame writer into a file of its own; a machine home and pools of its
// own unless another benchmark of the program made them already.
struct Bench {
  Bench(std::uint32_t payloadSize, std::uint64_t total) {
    if (!Orno::g_filePool) {
      std::random_device random;
      folder = (std::filesystem::temp_directory_path() / ("vistrel-frame-reader-" + std::to_string(random()))).string();
      std::filesystem::create_directories(folder + "/drive_c");
      _putenv_s("VISTREL_HOME", folder.c_str());
      vistrel::win32::resetMachine();
      Orno::g_filePool = new Orno::FilePool;
      ownFilePool = true;
    }
    if (!Orno::g_bankPool) {
      Orno::g_bankPool = new Orno::BankPool;
      ownBankPool = true;
    }
    payload.resize(payloadSize);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 131 + 17);
    Orno::FrameRecord record;
    record.kind = Orno::FrameHeader::kindVideo;
    record.camera = 2;
    record.payload = payload.data();
    record.payloadSize = payloadSize;
    record.flags = 1 | Orno::FrameHeader::flagFingerprint;
    record.width = 704;
    record.height = 576;
    record.setTitle("Bench camera");
    stored = static_cast<std::uint32_t>(record.storedSize());
    count = static_cast<std::uint32_t>(total / stored);
    const std::uint32_t indexSize = roundUp(count * 32u + 32u);
    const std::uint32_t dataSize = roundUp(static_cast<std::uint32_t>(std::uint64_t{count} * stored + 16384));
    storage = std::make_unique<OneBankStorage>(indexSize, dataSize);

    vistrel::win32::toHostPath(path, host);
    std::filesystem::remove(host);
    { std::FILE* f = std::fopen(host.c_str(), "wb"); if (f) std::fclose(f); }
    std::filesystem::resize_file(host, storage->physicalSize());
    disk.setName(path);
    if (!disk.open(true) || !storage->attach(&disk)) return;
    storage->formatTwoBanks();
    Orno::Bank* bank = nullptr;
    Orno::Partition* partition = Orno::g_bankPool->allocPartition();
    partition->setStorage(storage.get());
    if (!storage->allocBanks(&bank, 1, 0, 0)) return;
    Orno::FrameWriterForTimeLapse writer;
    writer.startTimeLapse();
    if (!writer.hangOnAt(partition, bank)) return;
    for (std::uint32_t i = 0; i < count; ++i) {
      record.key = Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1, 12, (i / 25 / 60) % 60, (i / 25) % 60), i * 40);
      record.frameNumber = i;
      if (!writer.write(record, 0)) return;
    }
    ok = writer.sync(true);
    writer.hangOff();
    frames = bank;
  }
  ~Bench() {
    storage->detach();
    disk.close();
    std::filesystem::remove(host);
    if (ownBankPool) {
      delete Orno::g_bankPool;
      Orno::g_bankPool = nullptr;
    }
    if (ownFilePool) {
      delete Orno::g_filePool;
      Orno::g_filePool = nullptr;
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  }
  static std::uint32_t roundUp(std::uint32_t n) { return (n + 16383) / 16384 * 16384; }
  std::int64_t bytes() const { return std::int64_t{count} * (stored + 32); }

  const char* path = "C:\\frame_reader_bench.bin";
  std::string folder;
  std::string host;
  bool ownFilePool = false;
  bool ownBankPool = false;
  std::vector<std::uint8_t> payload;
  std::uint32_t stored = 0;
  std::uint32_t count = 0;
  std::unique_ptr<OneBankStorage> storage;
  Orno::FjordDisk disk{new Orno::PFileManagerShareOneFile};
  Orno::Bank* frames = nullptr;
  bool ok = false;
};

// One walk of the bank with the frame reader, every record read whole; the
// number of records read.
std::uint32_t readerPass(const Bench& b, std::vector<std::uint8_t>& buffer, bool readCache, bool checkFingerprints) {
  Orno::FrameReader reader;
  reader.readCache = readCache;
  reader.checkFingerprints = checkFingerprints;
  std::uint32_t read = 0;
  if (reader.hangOn(b.frames, true))
    for (Orno::FrameRecord* r = reader.current(); r; r = reader.moveToNext()) {
      if (!reader.readData(buffer.data(), static_cast<std::uint32_t>(buffer.size()))) break;
      ++read;
    }
  reader.hangOff();
  benchmark::DoNotOptimize(buffer.data());
  return read;
}

// The same bytes in the same pieces with buffered reads of the file: the
// index entries from one stream, the records from another.
bool plainPass(const Bench& b, std::vector<std::uint8_t>& buffer) {
  std::uint8_t entry[32], head[32 + 35], fingerprint[32];
  std::FILE* index = std::fopen(b.host.c_str(), "rb");
  std::FILE* data = std::fopen(b.host.c_str(), "rb");
  bool ok = index && data && std::fseek(data, static_cast<long>(b.storage->indexFileSize()), SEEK_SET) == 0;
  for (std::uint32_t i = ok ? b.count : 0; i; --i) {
    std::fread(entry, 1, sizeof entry, index);
    std::fread(head, 1, 32, data);
    std::fread(head + 32, 1, 35, data);
    std::fread(buffer.data(), 1, buffer.size(), data);
    std::fread(fingerprint, 1, sizeof fingerprint, data);
  }
  if (index) std::fclose(index);
  if (data) std::fclose(data);
  benchmark::DoNotOptimize(buffer.data());
  return ok;
}

// The bank of the benchmark's payload size; null, the benchmark skipped,
// when it could not be made.
std::unique_ptr<Bench> makeBench(benchmark::State& state) {
  auto b = std::make_unique<Bench>(static_cast<std::uint32_t>(state.range(0)), readerBytes());
  if (!b->ok) {
    state.SkipWithError("set-up failed");
    b.reset();
  }
  return b;
}

// One pass (bank, buffer) -> whether it read everything, per iteration.
template <class Pass>
void passes(benchmark::State& state, Pass pass) {
  const std::unique_ptr<Bench> b = makeBench(state);
  if (!b) return;
  std::vector<std::uint8_t> buffer(b->payload.size());
  for (auto _ : state) {
    if (!pass(*b, buffer)) {
      state.SkipWithError("read failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * b->bytes());
}

void frameReader(benchmark::State& state, bool readCache, bool checkFingerprints) {
  passes(state, [&](const Bench& b, std::vector<std::uint8_t>& buffer) {
    return readerPass(b, buffer, readCache, checkFingerprints) == b.count;
  });
}

// Checked reads against plain buffered reads of the same bank, a pass of
// each per iteration in turns, so that both see the same machine. Reports
// the checked reader's throughput over the plain reads' (above 1 the reader
// is faster): vs_plain over their total times, vs_plain_best over each
// kind's fastest pass, and vs_plain_cpu over the processor time they took,
// which time given to other programs on a busy machine does not count in.
void BM_FrameReaderVsPlain(benchmark::State& state) {
  const std::unique_ptr<Bench> bench = makeBench(state);
  if (!bench) return;
  const Bench& b = *bench;
  std::vector<std::uint8_t> buffer(b.payload.size());
  using Clock = std::chrono::steady_clock;
  Clock::duration reader{}, plain{}, fastestReader = Clock::duration::max(), fastestPlain = Clock::duration::max();
  std::clock_t readerCpu = 0, plainCpu = 0;
  for (auto _ : state) {
    const std::clock_t c0 = std::clock();
    const Clock::time_point t0 = Clock::now();
    const bool plainOk = plainPass(b, buffer);
    const std::clock_t c1 = std::clock();
    const Clock::time_point t1 = Clock::now();
    const bool readerOk = readerPass(b, buffer, true, true) == b.count;
    const std::clock_t c2 = std::clock();
    const Clock::time_point t2 = Clock::now();
    if (!plainOk || !readerOk) {
      state.SkipWithError("read failed");
      return;
    }
    plain += t1 - t0;
    reader += t2 - t1;
    fastestPlain = std::min(fastestPlain, t1 - t0);
    fastestReader = std::min(fastestReader, t2 - t1);
    plainCpu += c1 - c0;
    readerCpu += c2 - c1;
  }
  state.counters["vs_plain"] = static_cast<double>(plain.count()) / static_cast<double>(reader.count());
  state.counters["vs_plain_best"] =
      static_cast<double>(fastestPlain.count()) / static_cast<double>(fastestReader.count());
  state.counters["vs_plain_cpu"] = static_cast<double>(plainCpu) / static_cast<double>(std::max<std::clock_t>(readerCpu, 1));
  state.SetBytesProcessed(state.iterations() * 2 * b.bytes());
}

// As readers come (read cache, fingerprints checked), without the check (a
// digest per frame), and straight from the file without the read cache.
void BM_FrameReaderRead(benchmark::State& state) { frameReader(state, true, true); }
void BM_FrameReaderReadUnchecked(benchmark::State& state) { frameReader(state, true, false); }
void BM_FrameReaderReadUncached(benchmark::State& state) { frameReader(state, false, true); }
void BM_FrameReaderPlainRead(benchmark::State& state) { passes(state, plainPass); }

// The check a checked read adds per frame, alone.
void BM_FingerprintCheck(benchmark::State& state) {
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), 0x5A);
  std::uint8_t field[Orno::IFingerPrint::fieldSize] = {};
  for (auto _ : state) benchmark::DoNotOptimize(Orno::IFingerPrint::matches(payload.data(), payload.size(), field));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// Payloads of 4 KiB, 64 KiB and 256 KiB per frame.
BENCHMARK(BM_FrameReaderRead)->Arg(4096)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReaderReadUnchecked)->Arg(4096)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReaderReadUncached)->Arg(4096)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReaderPlainRead)->Arg(4096)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReaderVsPlain)->Arg(4096)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FingerprintCheck)->Arg(900)->Arg(4096)->Arg(262144);
