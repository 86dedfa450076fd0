// libFuzzer target of the storage library reading a damaged store. A small
// store (four banks: two of frames, the storage info and a spare) is made
// once; each input is a list of patches laid over its bytes (offset u32 LE,
// length u8, the bytes). The damaged store is loaded and every frame of
// every frame bank is walked and read, forwards and backwards. The
// library's own exceptions are the expected outcome of much damage.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bank_file_storage.h"
#include "orno/exception.h"
#include "orno/frame_reader.h"

namespace {

constexpr std::uint16_t kBanks = 4;
constexpr std::uint32_t kIndexSize = 16384;
constexpr std::uint32_t kDataSize = 32768;

class Store : public storage_test::BankStorageTest {
 public:
  void TestBody() override {}

  // The healthy store, written through the library.
  void make() {
    SetUp();
    makeStorage(kBanks, kIndexSize, kDataSize);
    Orno::Partition* partition = newPartition();
    using storage_test::keyAt;
    frameBank(partition, Orno::recordTimeLapse, {keyAt(10, 0, 1), keyAt(10, 0, 2), keyAt(10, 0, 3)}, 200);
    frameBank(partition, Orno::recordCameraFrames + 1, {keyAt(10, 1, 0), keyAt(10, 1, 5)}, 150);
    closeStorage();
    pristine = hostBytes();
  }

  void damageAndRead(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = pristine;
    for (std::size_t at = 0; at + 5 <= size;) {
      std::uint32_t offset = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | std::uint32_t{data[at + 3]} << 24;
      std::size_t length = data[at + 4];
      at += 5;
      length = std::min(length, size - at);
      offset %= static_cast<std::uint32_t>(bytes.size());
      length = std::min<std::size_t>(length, bytes.size() - offset);
      std::memcpy(bytes.data() + offset, data + at, length);
      at += length;
    }
    storage_test::writeHostFile(storage_test::hostPath(path), bytes);

    closeStorage();
    storage = std::make_unique<storage_test::BankFileStorage>(kIndexSize, kDataSize);
    openDisk(false);
    try {
      if (storage->load()) readAll();
    } catch (const Orno::Exception&) {
    }
    closeStorage();
  }

 private:
  void readAll() {
    std::vector<std::uint8_t> buffer(4096);
    for (std::uint16_t n = 0; n < storage->header.bankCount && n < Orno::Storage::bankTableSize; ++n) {
      Orno::Bank* bank = storage->banks[n];
      if (!bank || !Orno::isFrameType(bank->recordType)) continue;
      Orno::FrameReader reader;
      try {
        if (!reader.hangOn(bank, true)) continue;
        int steps = 0;
        for (Orno::FrameRecord* r = reader.current(); r && steps < 64; r = reader.moveToNext(), ++steps)
          reader.readData(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        for (Orno::FrameRecord* r = reader.moveToLast(); r && steps < 128; r = reader.moveToPrev(), ++steps)
          reader.readData(nullptr, 0);
      } catch (const Orno::Exception&) {
      }
      reader.hangOff();
    }
  }

  std::vector<std::uint8_t> pristine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Store* store = [] {
    auto* s = new Store;  // lives for the whole run
    s->make();
    return s;
  }();
  store->damageAndRead(data, size);
  return 0;
}
