// A recording written through the recording writer into a clip file, beside
// a plain sequential write of the same frame records.
//
//   VISTREL_BENCH_CLIP_BYTES  bytes of frame records per run (default 64 MiB)
//
// The clip file is an ordinary file, so every write the layer makes reaches
// the device before it returns (write-through), 16 KB cache block by 16 KB
// cache block. The plain run writes the same stored frame records, one
// write-through WriteFile per frame, without index entries, fingerprints or
// clip records: only the bytes of frame.dat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "orno/bank_pool.h"
#include "orno/clip_copy_storage.h"
#include "orno/file_pool.h"
#include "orno/recording_writer.h"
#include "orno/share_one_file.h"
#include "orno/storage_set.h"
#include "orno/stream.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace {

std::uint64_t clipBytes() {
  const char* v = std::getenv("VISTREL_BENCH_CLIP_BYTES");
  return v && *v ? std::strtoull(v, nullptr, 10) : 64ull << 20;
}

// A folder of its own under the host's temporary folder, reached through
// drive Z: (the host's root), so that the machine home is left as it is.
struct ClipBenchFolder {
  ClipBenchFolder() {
    std::random_device random;
    host = (std::filesystem::temp_directory_path() / ("vistrel-clip-bench-" + std::to_string(random()))).string();
    std::filesystem::create_directories(host);
    windows = "Z:" + host;
    for (char& c : windows)
      if (c == '/') c = '\\';
    if (!Orno::g_filePool) Orno::g_filePool = new Orno::FilePool;
    if (!Orno::g_bankPool) Orno::g_bankPool = new Orno::BankPool;
  }
  ~ClipBenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
  }
  std::string host;
  std::string windows;
};

ClipBenchFolder& folder() {
  static ClipBenchFolder f;
  return f;
}

// Frames of the four cameras in turn, one second apart per round.
struct Frames {
  explicit Frames(std::uint32_t payloadSize) : payload(payloadSize) {
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 131 + 17);
    record.kind = Orno::FrameHeader::kindVideo;
    record.payloadSize = payloadSize;
    record.payload = payload.data();
    record.flags = 1 | Orno::FrameHeader::flagFingerprint;
    record.width = 704;
    record.height = 576;
    record.setTitle("Bench camera");
    count = clipBytes() / record.storedSize();
  }
  Orno::FrameRecord& at(std::uint64_t i) {
    const auto s = static_cast<int>(i / 4);
    record.camera = static_cast<std::uint8_t>(i % 4);
    record.key = Orno::RecordKey(0, Orno::packDateTime(2024, 5, 1 + s / 86400, s / 3600 % 24, s / 60 % 60, s % 60),
                                 static_cast<std::uint32_t>(i));
    record.frameNumber = static_cast<std::uint32_t>(i);
    return record;
  }
  // The stored record as frame.dat holds it.
  std::vector<std::uint8_t> stored() const {
    std::vector<std::uint8_t> bytes(record.storedSize());
    Orno::MemoryStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    record.serialize(stream);
    Orno::putU16(stream, record.width);
    Orno::putU16(stream, record.height);
    stream.write(record.title, Orno::FrameRecord::storedTitle);
    stream.write(record.payload, record.payloadSize);
    stream.write(record.fingerprint, sizeof record.fingerprint);
    return bytes;
  }
  std::uint64_t bytes() const { return count * record.storedSize(); }

  std::vector<std::uint8_t> payload;
  Orno::FrameRecord record;
  std::uint64_t count = 0;
};

// The clip file of one run: measured sizes, zero-filled, created.
struct Clip {
  explicit Clip(Frames& frames) {
    sizes.setSize(Orno::ClipCopyFileSizes::executable, 1048576);
    sizes.setSize(Orno::ClipCopyFileSizes::bankInfo, 1048576);
    sizes.setSize(Orno::ClipCopyFileSizes::storageInfo, 1048576);
    sizes.setSize(Orno::ClipCopyFileSizes::clipData, 1048576);
    sizes.setSize(Orno::ClipCopyFileSizes::textInIndex, 16384);
    sizes.setSize(Orno::ClipCopyFileSizes::textInData, 16384);
    for (std::uint64_t i = 0; i < frames.count; ++i) sizes.addFrame(frames.record.storedSize());
    host = folder().host + "/clip.exe";
    std::filesystem::remove(host);
    { std::FILE* f = std::fopen(host.c_str(), "wb"); if (f) std::fclose(f); }
    std::filesystem::resize_file(host, Orno::ClipCopyFileSizes::roundUp(sizes.total(), 65536));
    ok = disk.setName((folder().windows + "\\clip.exe").c_str()) && disk.open(true);
    storage.online = ok;
    Orno::StorageInfo info;
    std::memcpy(info.magic, Orno::StorageInfo::clipMagic, Orno::StorageInfo::magicSize);
    info.formatCode = 0xFE;
    info.version = 110;
    info.kind = 3;
    ok = ok && storage.create(&disk, sizes, info);
    set.open();
    if (ok) set.addStorage(&storage);
  }
  ~Clip() {
    set.removeStorage(&storage);
    set.close();
    storage.detach();
    if (disk.opened()) disk.close();
  }
  Orno::ClipCopyFileSizes sizes;
  std::string host;
  Orno::FjordDisk disk{new Orno::PFileManagerShareOneFile};
  Orno::ClipCopyStorage storage;
  Orno::StorageSet set;
  bool ok = false;
};

void BM_RecordingWriterClip(benchmark::State& state) {
  Frames frames(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto clip = std::make_unique<Clip>(frames);
    Orno::RecordingWriter writer;
    writer.begin(&clip->set);
    if (!clip->ok || !writer.openSection()) {
      state.SkipWithError("clip set-up failed");
      return;
    }
    state.ResumeTiming();
    for (std::uint64_t i = 0; i < frames.count; ++i)
      if (!writer.writeFrame(frames.at(i))) {
        state.SkipWithError("write failed");
        return;
      }
    if (!writer.flush()) state.SkipWithError("flush failed");
    writer.closeSection();
    state.PauseTiming();
    writer.end();
    clip.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frames.bytes()));
}

void BM_RecordingWriterPlain(benchmark::State& state) {
  Frames frames(static_cast<std::uint32_t>(state.range(0)));
  const std::vector<std::uint8_t> stored = frames.stored();
  const std::string path = folder().windows + "\\plain.bin";
  for (auto _ : state) {
    HANDLE f = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
      state.SkipWithError("CreateFile failed");
      return;
    }
    DWORD n = 0;
    for (std::uint64_t i = 0; i < frames.count; ++i)
      if (!WriteFile(f, stored.data(), static_cast<DWORD>(stored.size()), &n, nullptr) || n != stored.size()) {
        state.SkipWithError("WriteFile failed");
        break;
      }
    CloseHandle(f);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frames.bytes()));
}

}  // namespace

// Payloads of 4 KiB to 256 KiB per frame; each size's two runs side by side,
// so that both meet the device in the same state.
#define CLIP_BENCH_PAIR(size)                                                                              \
  BENCHMARK(BM_RecordingWriterClip)->Arg(size)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond); \
  BENCHMARK(BM_RecordingWriterPlain)->Arg(size)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)
CLIP_BENCH_PAIR(4096);
CLIP_BENCH_PAIR(16384);
CLIP_BENCH_PAIR(65536);
CLIP_BENCH_PAIR(262144);
