// Runs the reader's fuzz target on a fixed number of mutations of a small
// valid store (fixed seed, so a failure repeats).
#include <fstream>
#include <random>

#include "store_fixture.h"

// The fuzz target itself, called here as a plain function; the C linkage must match its
// definition.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace storetest {
namespace {

// Reads at most `limit` bytes and trims to what was read, so a missing file gives an empty vector.
std::vector<std::uint8_t> HostBytes(const std::string& path, std::size_t limit) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::uint8_t> b(limit);
  f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(limit));
  b.resize(static_cast<std::size_t>(f.gcount()));
  return b;
}

constexpr int kRuns = 300;

TEST(StoreReaderFuzz, MutatedStoresNeverCrashTheReader) {
  Machine machine;
  ASSERT_TRUE(SmallStore("D:\\KTBANK", 1796634000, 2));
  const std::string root = machine.Host('D') + "/KTBANK/";
  const auto diskInfo = HostBytes(root + "diskinfo", 1000);
  const auto index = HostBytes(root + "00000.iix", st::kIndexHeadSize + 20 * 16);
  std::vector<std::uint8_t> data = HostBytes(root + "00000.idt", 8192);
  // The input starts with two 16-bit little-endian lengths, of diskinfo and of the index entries
  // without their head: 20 entries are 320 bytes, written 40 01. Both parts and the frame data
  // follow.
  std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(diskInfo.size()),
                                    static_cast<std::uint8_t>(diskInfo.size() >> 8),
                                    static_cast<std::uint8_t>(index.size() - st::kIndexHeadSize),
                                    static_cast<std::uint8_t>((index.size() - st::kIndexHeadSize) >> 8)};
  seed.insert(seed.end(), diskInfo.begin(), diskInfo.end());
  seed.insert(seed.end(), index.begin() + st::kIndexHeadSize, index.end());
  seed.insert(seed.end(), data.begin(), data.end());
  ASSERT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);

  // A fixed number of mutated inputs from a fixed seed: the same inputs on
  // every machine, however busy.
  std::mt19937 random(20);
  // The generator's raw numbers are reduced with %, because the library's distributions may differ
  // between platforms.
  for (int run = 0; run < kRuns; ++run) {
    std::vector<std::uint8_t> input = seed;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % input.size();
      switch (random() % 4) {
        case 0: input[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
        case 1: input[at] = static_cast<std::uint8_t>(random()); break;
        case 2: input[at] = (random() & 1) ? 0xFF : 0x00; break;
        // Cuts the input at `at` but keeps the four length bytes; once nothing follows them, the
        // edits stop.
        default: input.resize(std::max<std::size_t>(4, at)); break;
      }
      if (input.size() < 5) break;
    }
    ASSERT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0) << "input " << run;
  }
}

}  // namespace
}  // namespace storetest
