// Fuzz target over the bank store reader. The input is cut into a bank
// table, an index and a data file (two 16-bit lengths first, the rest is the
// data file), written as the store "<temp>\KTBANK" and opened; every frame
// is read and the day maps are filled. Nothing may crash or read out of
// bounds, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "searchcore/store/bank_store.h"
#include "searchcore/store/store_layout.h"

namespace {

namespace st = searchcore::store;

struct Folder {
  std::filesystem::path host;
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "vistrel-store-fuzz-XXXXXX").string();
    if (mkdtemp(t.data())) host = t;
    std::filesystem::create_directories(host / "KTBANK");
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
  }
};

void Put(const std::filesystem::path& p, const std::uint8_t* data, std::size_t size) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  if (folder.host.empty() || size < 4) return 0;
  std::size_t diskInfo = st::GetLe16(data) % 1024, index = st::GetLe16(data + 2);
  data += 4;
  size -= 4;
  diskInfo = std::min(diskInfo, size);
  index = std::min(index, size - diskInfo);
  const auto store = folder.host / "KTBANK";
  Put(store / "diskinfo", data, diskInfo);
  // The index head is not the reader's business: only entries follow it.
  std::vector<std::uint8_t> iix(st::kIndexHeadSize, 0);
  iix.insert(iix.end(), data + diskInfo, data + diskInfo + index);
  Put(store / "00000.iix", iix.data(), iix.size());
  Put(store / "00000.idt", data + diskInfo + index, size - diskInfo - index);

  // The platform reaches the host folder through Z:, the host root.
  std::shared_ptr<const st::BankStore> bank;
  std::string windows = "Z:" + store.string();
  if (st::BankStore::Open(windows, &bank) != st::StoreError::kOk) return 0;
  st::FrameReader reader(bank);
  st::Frame f;
  for (const IInxData& r : bank->frames()) reader.Read(r, &f);
  for (std::size_t i = bank->frames().size(); i-- > 0;) {
    reader.Read(bank->frames()[i], &f);
    bank->KeyPictureFor(i);
  }
  std::vector<std::int8_t> map(st::kDayMapBytes);
  for (std::int32_t day : bank->RecordedDays(0)) bank->FillDayMap(day, map.data());
  return 0;
}
