// Test helpers: a temporary machine with drives D: (recorder disk), E:
// (backup media) and F: (restore target), the recording maker run on it,
// and small hand-made stores.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "searchcore/store/bank_store.h"
#include "searchcore/store/manifest.h"
#include "searchcore/store/store_layout.h"
#include "searchcore/store/store_writer.h"
#include "test_home.h"
#include "win32/machine.h"

namespace storetest {

namespace st = searchcore::store;

// A temporary machine with the three drives mapped to folders of its home.
class Machine {
 public:
  Machine() {
    for (char d : std::string("DEF")) {
      const std::string folder = home_.path() + "/drive_" + d;
      std::filesystem::create_directories(folder);
      setenv((std::string("VISTREL_DRIVE_") + d).c_str(), folder.c_str(), 1);
    }
    vistrel::win32::resetMachine();
  }
  ~Machine() {
    for (char d : std::string("DEF")) unsetenv((std::string("VISTREL_DRIVE_") + d).c_str());
    vistrel::win32::resetMachine();
  }
  // Host path of a drive's root.
  std::string Host(char drive) const { return home_.path() + "/drive_" + drive; }
  const std::string& home() const { return home_.path(); }

  // Runs mkrecording with `args` (drives D, E, F given here); true on
  // success, with its manifest parsed into `manifest`.
  bool Make(const std::string& args, st::Manifest* manifest) {
    const std::string cmd = std::string(VISTREL_BIN_DIR) + "/mkrecording --drive D --backup-drive E --restore-drive F " +
                            args + " > " + home_.path() + "/mkrecording.log 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    return ReadManifest(manifest);
  }

  // Copies a recording made before onto drives D, E and F: `folder` holds
  // them as drive_D, drive_E and drive_F, with the maker's manifest on D.
  bool CopyRecording(const std::string& folder, st::Manifest* manifest) {
    std::error_code error;
    for (char d : std::string("DEF")) {
      const std::string drive = std::string("/drive_") + d;
      std::filesystem::copy(folder + drive, Host(d),
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                            error);
      if (error) {
        ADD_FAILURE() << "cannot copy " << folder << drive << ": " << error.message();
        return false;
      }
    }
    return ReadManifest(manifest);
  }

 private:
  bool ReadManifest(st::Manifest* manifest) {
    std::ifstream in(Host('D') + "/manifest.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    return st::Manifest::Parse(text.str(), manifest, &error);
  }

  vistrel::test::TempHome home_;
};

inline std::shared_ptr<const st::BankStore> OpenOk(const std::string& folder) {
  std::shared_ptr<const st::BankStore> store;
  const st::StoreError e = st::BankStore::Open(folder, &store);
  EXPECT_EQ(e, st::StoreError::kOk) << folder;
  return store;
}

// Frame fields of camera `camera` and kind `kind`.
inline IInxFrameFields Fields(int camera, std::uint8_t kind, std::uint8_t sizeCode = 15) {
  IInxFrameFields f;
  f.SetCamera(camera);
  f.kindByte = kind;
  f.sizeCode = sizeCode;
  return f;
}

// A picture payload: head and a few stand-in bytes.
inline std::vector<std::uint8_t> Picture(int width, int height, std::uint8_t fill) {
  std::vector<std::uint8_t> p(4 + 32, fill);
  st::MakePictureHead(width, height, p.data());
  return p;
}

// A text-in block of `events` events of `length` bytes each.
inline std::vector<std::uint8_t> TextBlock(int events, std::uint32_t length) {
  std::vector<std::uint8_t> b(40, 0);
  st::PutLe32(&b[0], 1);
  st::PutLe32(&b[20], static_cast<std::uint32_t>(events));
  for (int i = 0; i < events; ++i) {
    std::uint8_t head[12] = {};
    st::PutLe32(head, length);
    b.insert(b.end(), head, head + 12);
    b.insert(b.end(), length, 'A');
  }
  return b;
}

// A small store in "D:\KTBANK": camera 0 key + dependent pictures, camera 1
// pictures, one audio block and one text-in block per second, for
// `seconds` seconds from `start`.
inline bool SmallStore(const std::string& folder, std::int32_t start, int seconds) {
  st::StoreWriter w;
  st::StoreTitles titles;
  titles.site = "Small Site";
  titles.cameras[0] = "Door";
  titles.cameras[1] = "Till";
  titles.sensors[0] = "Alarm";
  if (!w.Create(folder, titles, 2)) return false;
  for (int s = 0; s < seconds; ++s) {
    const std::int32_t t = start + s;
    const auto audio = std::vector<std::uint8_t>(400, 0x11);
    const auto text = TextBlock(2, 10);
    bool ok = w.Append(Fields(0, kFrameKindAudio), t, 0, audio.data(), audio.size()) &&
              w.Append(Fields(1, kFrameKindText), t, 0, text.data(), text.size());
    for (int k = 0; k < 4 && ok; ++k) {
      const auto a = Picture(352, 288, static_cast<std::uint8_t>(s * 4 + k));
      const auto b = Picture(176, 144, static_cast<std::uint8_t>(s * 4 + k));
      const std::uint8_t kind = k == 0 ? kFrameKindKey : kFrameKindDependent;
      ok = w.Append(Fields(0, kind, 15), t, static_cast<std::uint8_t>(k * 62), a.data(), a.size()) &&
           w.Append(Fields(1, kind, 14), t, static_cast<std::uint8_t>(k * 62), b.data(), b.size());
    }
    if (!ok) return false;
  }
  return w.Finish();
}

}  // namespace storetest
