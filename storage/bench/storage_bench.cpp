// Frame records written and read through the logical-file layer beside a
// plain sequential write and read of the same bytes, in the same pieces, in
// the same folder.
//
//   VISTREL_BENCH_BYTES       bytes of records per run (default 1 GiB)
//   VISTREL_BENCH_SYNC_BYTES  the same for the write-through runs, whose
//                             every write waits for the device (default 64 MiB)
//
// Raw drives are read and written through 16 KB cache blocks; ordinary files
// straight (or through the read cache when the reader asks for it), each
// write going through to the device. The plain runs use the
// C library's buffered streams, and the platform's write-through WriteFile
// for the write-through comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "orno/bank_pool.h"
#include "orno/file_handle.h"
#include "orno/file_pool.h"
#include "orno/records.h"
#include "orno/share_one_file.h"
#include "orno/stream.h"
#include "win32/crt.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/machine.h"

namespace {

std::uint64_t envBytes(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

const std::uint64_t totalBytes = envBytes("VISTREL_BENCH_BYTES", 1ull << 30);
const std::uint64_t syncBytes = envBytes("VISTREL_BENCH_SYNC_BYTES", 64ull << 20);

// A machine home of its own for the run: drive C: and one raw drive image
// side by side in one folder.
struct BenchHome {
  BenchHome() {
    std::random_device random;
    folder = (std::filesystem::temp_directory_path() / ("vistrel-storage-bench-" + std::to_string(random()))).string();
    std::filesystem::create_directories(folder + "/drive_c");
    image = folder + "/recorder.img";
    _putenv_s("VISTREL_HOME", folder.c_str());
    _putenv_s("VISTREL_PHYSICALDRIVE1", image.c_str());
    vistrel::win32::resetMachine();
    Orno::g_filePool = new Orno::FilePool;
  }
  ~BenchHome() {
    delete Orno::g_filePool;
    Orno::g_filePool = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string folder;
  std::string image;
};

BenchHome& home() {
  static BenchHome h;
  return h;
}

// One logical file "frame.dat" spanning the physical storage.
class WholeFile : public Orno::FjordDiskFileSizeDeterminer {
 public:
  explicit WholeFile(std::uint32_t size) : size_(size) {}
  bool determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) override {
    if (std::strcmp(name, "frame.dat") != 0) return false;
    size = size_;
    offset = 0;
    return true;
  }

 private:
  std::uint32_t size_;
};

struct Records {
  explicit Records(std::uint32_t payloadSize) : payload(payloadSize), buffer(payloadSize) {
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 31 + 7);
    record.kind = Orno::FrameHeader::kindVideo;
    record.camera = 3;
    record.key = Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1, 12, 0, 0), 0);
    record.payloadSize = payloadSize;
    record.flags = 1 | Orno::FrameHeader::flagFingerprint;
    record.width = 704;
    record.height = 576;
    record.setTitle("Bench camera");
    record.payload = payload.data();
    // The same bytes as the layer writes them, in the same three pieces.
    std::uint8_t head[Orno::FrameHeader::storedSize + Orno::FrameRecord::pictureFields];
    Orno::MemoryStream stream(head, sizeof head);
    record.serialize(stream);
    Orno::putU16(stream, record.width);
    Orno::putU16(stream, record.height);
    stream.write(record.title, Orno::FrameRecord::storedTitle);
    headBytes.assign(head, head + sizeof head);
  }
  std::uint64_t storedSize() const { return record.storedSize(); }
  std::uint64_t count(std::uint64_t total) const { return total / storedSize(); }

  Orno::FrameRecord record;
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> buffer;
  std::vector<std::uint8_t> headBytes;
};

// Writes the records of `total` bytes to a host file at its start, as the
// layer stores them.
bool fillRecords(const std::string& path, const Records& r, std::uint64_t total, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return false;
  for (std::uint64_t i = r.count(total); i; --i) {
    std::fwrite(r.headBytes.data(), 1, r.headBytes.size(), f);
    std::fwrite(r.payload.data(), 1, r.payload.size(), f);
    std::fwrite(r.record.fingerprint, 1, sizeof r.record.fingerprint, f);
  }
  return std::fclose(f) == 0;
}

// The disk of a run, opened on a raw drive image or an ordinary file of
// `bytes` bytes.
struct LayerDisk {
  LayerDisk(bool raw, std::uint64_t bytes) : placer(static_cast<std::uint32_t>(bytes)) {
    if (raw) {
      std::filesystem::remove(home().image);
      { std::FILE* f = std::fopen(home().image.c_str(), "wb"); if (f) std::fclose(f); }
      std::filesystem::resize_file(home().image, bytes);  // sparse
      disk.setName("\\\\.\\PHYSICALDRIVE1");
    } else {
      std::filesystem::remove(home().folder + "/drive_c/layer.bin");
      disk.setName("C:\\layer.bin");
      // An empty file opened writable is laid out to the requested size;
      // this manager requests none, so make the file first.
      std::FILE* f = std::fopen((home().folder + "/drive_c/layer.bin").c_str(), "wb");
      if (f) std::fclose(f);
      std::filesystem::resize_file(home().folder + "/drive_c/layer.bin", bytes);
    }
    disk.setSizeDeterminer(&placer);
    ok = disk.open(true);
  }
  WholeFile placer;
  Orno::FjordDisk disk{new Orno::PFileManagerShareOneFile};
  bool ok = false;
};

std::uint64_t sizeFor(const Records& r, std::uint64_t total) { return r.count(total) * r.storedSize() + 65536; }

void layerWrite(benchmark::State& state, bool raw, std::uint64_t total) {
  home();
  Records r(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    LayerDisk d(raw, sizeFor(r, total));
    Orno::PFileHandle h;
    if (!d.ok || !h.open(&d.disk, "frame.dat", Orno::PFileHandle::modeWrite)) {
      state.SkipWithError("open failed");
      return;
    }
    state.ResumeTiming();
    for (std::uint64_t i = r.count(total); i; --i)
      if (!r.record.writeTo(h)) {
        state.SkipWithError("write failed");
        return;
      }
    h.close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.count(total) * r.storedSize()));
}

void layerRead(benchmark::State& state, bool raw, std::uint64_t total, std::uint32_t mode) {
  home();
  Records r(static_cast<std::uint32_t>(state.range(0)));
  LayerDisk d(raw, sizeFor(r, total));
  // The bytes are put in place plainly: writing them through the layer is
  // measured elsewhere (and write-through would make this set-up slow).
  const std::string host = raw ? home().image : home().folder + "/drive_c/layer.bin";
  if (!d.ok || !fillRecords(host, r, total, "r+b")) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    Orno::PFileHandle h;
    h.open(&d.disk, "frame.dat", mode);
    Orno::FrameRecord back;
    for (std::uint64_t i = r.count(total); i; --i)
      if (!back.readFrom(h, r.buffer.data(), static_cast<std::uint32_t>(r.buffer.size()))) {
        state.SkipWithError("read failed");
        return;
      }
    benchmark::DoNotOptimize(r.buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.count(total) * r.storedSize()));
}

void plainWrite(benchmark::State& state) {
  home();
  Records r(static_cast<std::uint32_t>(state.range(0)));
  const std::string path = home().folder + "/plain.bin";
  for (auto _ : state) {
    if (!fillRecords(path, r, totalBytes, "wb")) {
      state.SkipWithError("write failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.count(totalBytes) * r.storedSize()));
}

void plainRead(benchmark::State& state) {
  home();
  Records r(static_cast<std::uint32_t>(state.range(0)));
  const std::string path = home().folder + "/plain.bin";
  if (!fillRecords(path, r, totalBytes, "wb")) {
    state.SkipWithError("set-up failed");
    return;
  }
  std::vector<std::uint8_t> head(r.headBytes.size());
  std::uint8_t fingerprint[32];
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      state.SkipWithError("fopen failed");
      return;
    }
    for (std::uint64_t i = r.count(totalBytes); i; --i) {
      std::fread(head.data(), 1, 32, f);
      std::fread(head.data() + 32, 1, head.size() - 32, f);
      std::fread(r.buffer.data(), 1, r.buffer.size(), f);
      std::fread(fingerprint, 1, sizeof fingerprint, f);
    }
    std::fclose(f);
    benchmark::DoNotOptimize(r.buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.count(totalBytes) * r.storedSize()));
}

// The same pieces through write-through WriteFile calls, as the layer makes
// them on an ordinary file.
void plainWriteThrough(benchmark::State& state) {
  home();
  Records r(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    HANDLE f = CreateFile("C:\\plain_sync.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
      state.SkipWithError("CreateFile failed");
      return;
    }
    DWORD n = 0;
    for (std::uint64_t i = r.count(syncBytes); i; --i) {
      WriteFile(f, r.headBytes.data(), static_cast<DWORD>(r.headBytes.size()), &n, nullptr);
      WriteFile(f, r.payload.data(), static_cast<DWORD>(r.payload.size()), &n, nullptr);
      WriteFile(f, r.record.fingerprint, sizeof r.record.fingerprint, &n, nullptr);
    }
    CloseHandle(f);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.count(syncBytes) * r.storedSize()));
}

void BM_StorageRawDriveWrite(benchmark::State& state) { layerWrite(state, true, totalBytes); }
void BM_StorageRawDriveRead(benchmark::State& state) {
  layerRead(state, true, totalBytes, Orno::PFileHandle::modeRead);
}
// Ordinary files: straight to the file, and through the read cache that a
// reader may ask for.
void BM_StorageFileRead(benchmark::State& state) { layerRead(state, false, totalBytes, Orno::PFileHandle::modeRead); }
void BM_StorageFileReadCached(benchmark::State& state) {
  layerRead(state, false, totalBytes, Orno::PFileHandle::modeRead | Orno::PFileHandle::modeReadCache);
}
void BM_StoragePlainWrite(benchmark::State& state) { plainWrite(state); }
void BM_StoragePlainRead(benchmark::State& state) { plainRead(state); }
void BM_StorageFileWriteThrough(benchmark::State& state) { layerWrite(state, false, syncBytes); }
void BM_StoragePlainWriteThrough(benchmark::State& state) { plainWriteThrough(state); }

}  // namespace

// Payload sizes of 4 KiB and 64 KiB per record.
BENCHMARK(BM_StorageRawDriveWrite)->Arg(4096)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoragePlainWrite)->Arg(4096)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageRawDriveRead)->Arg(4096)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageFileRead)->Arg(4096)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageFileReadCached)->Arg(4096)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoragePlainRead)->Arg(4096)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageFileWriteThrough)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoragePlainWriteThrough)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
