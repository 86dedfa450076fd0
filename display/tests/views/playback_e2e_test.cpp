// The real search core plays a 16-camera recording made by mkrecording into
// the display through a minimal image-ready handler: every tile shows its
// camera's hue and its on-screen time moves on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../display_fixture.h"
#include "display/IDisplay.h"
#include "program_base/AppVersion.h"
#include "display/Views.h"
#include "searchcore/ISearchCore.h"
#include "tests/support/test_home.h"
#include "tools/mkrecording/content.h"

namespace playback_e2e_test {

namespace {

constexpr std::int32_t kClip = 1765000800;  // 2025-12-06 06:00:00 UTC
IDisplay* g_display = nullptr;
int g_pictures = 0;

// The main window's image-ready road, reduced to what draws: the record's
// camera and size code to the display manager, then the picture-shown flag.
LRESULT CALLBACK MainStandIn(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == searchcore::kMsgImageReady && g_display && g_pSearchCore) {
    const int camera = static_cast<int>(lp);
    if (const ISearchCore::OSDData* d = g_pSearchCore->GetOSDData(camera, false)) {
      // The core stand-in posts its moving play with form 0, which the
      // display takes for single pictures (the whole view redrawn around
      // the camera); while it plays, the pictures are forward play here.
      const int step = wp == 3 ? 1 : wp == 4 ? -1 : g_pSearchCore->IsPlaying() ? 1 : 0;
      g_display->ShowFrame(ShownFrame::FromNotice(*g_pSearchCore, *d, camera, step, g_display->GetFrameTable()[0]));
      ++g_pictures;
    }
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

struct PlaybackShot : display_test::LayerFixture {
  vistrel::test::TempHome home;
  std::unique_ptr<IDisplay> display;
  std::unique_ptr<ISearchCore> core;
  ISearchCore* savedCore = nullptr;
  std::vector<BYTE> staging = std::vector<BYTE>(searchcore::kAudioStagingBytes);

  void SetUp() override {
    LayerFixture::SetUp();
    const auto disk = std::filesystem::path(home.path()) / "diskD";
    std::filesystem::create_directories(disk);
    setenv("VISTREL_DRIVE_D", disk.c_str(), 1);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainStandIn));
    savedCore = g_pSearchCore;
  }
  void TearDown() override {
    if (core) core->EndSearch();
    g_display = nullptr;
    g_pSearchCore = savedCore;
    core.reset();
    display.reset();
    unsetenv("VISTREL_DRIVE_D");
    LayerFixture::TearDown();
  }
  void pumpFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    MSG m;
    while (std::chrono::steady_clock::now() < end) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  template <typename Done>
  bool pumpUntil(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pumpFor(std::chrono::milliseconds(5));
      if (done()) return true;
    }
    return false;
  }
};

}  // namespace

TEST_F(PlaybackShot, SixteenCamerasEachInItsHueWithMovingTimes) {
  const std::string cmd = std::string(VISTREL_BIN_DIR) + "/mkrecording --drive D --cameras 16 --clip " +
                          std::to_string(kClip) + ",6 --size 352x288 --fps 5 --gop 5 --audio off > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  g_appVersion.m_nCameraCount = 16;
  display = std::make_unique<IDisplay>();
  ASSERT_TRUE(display->Create(&owner, RECT{0, 0, 640, 480}, RECT{660, 0, 1012, 240}, 0xF00, false,
                              DisplayEdition::Of(g_appVersion)));
  display->SetOsdOptions(0x09);
  core = std::make_unique<ISearchCore>(hwnd);
  g_pSearchCore = core.get();
  g_display = display.get();
  core->BeginSearch(display->GetFrameTable(), staging.data(), 2);
  core->SetLoadDrive("D", "E");
  ASSERT_TRUE(core->ReqRecDates(searchcore::kDatesLocal, 0));
  ASSERT_TRUE(pumpUntil([&] { return core->m_recDates.GetCount() > 0; }, std::chrono::seconds(10)));
  ASSERT_TRUE(core->ReqRecTimeInfo(kClip));
  pumpFor(std::chrono::milliseconds(200));
  display->SetScreenMode(3, 0);
  display->ClearAll();
  core->SetPlaybackMode(searchcore::kModePlayFrom, kClip, 0, true);

  CMultiView& view = display->MultiView();
  auto allShown = [&] {
    for (int t = 0; t < 16; ++t)
      if (!view.m_tiles[t].bDrawn) return false;
    return true;
  };
  ASSERT_TRUE(pumpUntil(allShown, std::chrono::seconds(10))) << g_pictures << " pictures";
  std::vector<LONG> first;
  for (int t = 0; t < 16; ++t) first.push_back(view.m_tiles[t].tmFrame.GetTime());
  display->Layer().Present();
  vistrel::desktop::desktop().compose(shot);
  // The bottom rows of every tile, where the time stands.
  auto timeRows = [&](int t) {
    RECT r;
    view.GetTileRect(t, &r);
    std::vector<std::uint32_t> px;
    for (int yy = r.bottom - 18; yy < r.bottom - 2; ++yy)
      for (int x = r.left + 2; x < r.right - 2; ++x) px.push_back(at(kX + x, kY + yy));
    return px;
  };
  std::vector<std::vector<std::uint32_t>> earlier;
  for (int t = 0; t < 16; ++t) earlier.push_back(timeRows(t));

  for (int t = 0; t < 16; ++t) {
    SCOPED_TRACE("tile " + std::to_string(t));
    const int cam = view.m_tiles[t].nCamera;
    ASSERT_EQ(cam, t);
    std::uint8_t y, u, v;
    mkrec::CameraColour(cam, &y, &u, &v);
    RECT r;
    view.GetTileRect(t, &r);
    // The moving bar may cross one probe: the camera's hue at most of them.
    int hits = 0;
    for (int k = 1; k <= 5; ++k) {
      const int x = r.left + (r.right - r.left) * k / 6, yy = (r.top + r.bottom) / 2;
      hits += display_test::channelDiff(at(kX + x, kY + yy), display_test::bt601(y, u, v)) <= 12;
    }
    EXPECT_GE(hits, 4);
  }

  // Later, every tile holds a later time and the time rows were redrawn.
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (int t = 0; t < 16; ++t)
          if (view.m_tiles[t].tmFrame.GetTime() <= first[t]) return false;
        return true;
      },
      std::chrono::seconds(10)));
  display->Layer().Present();
  vistrel::desktop::desktop().compose(shot);
  for (int t = 0; t < 16; ++t) {
    const std::vector<std::uint32_t> now = timeRows(t);
    int changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i)
      changed += now[i] != earlier[t][i] && (now[i] == 0xFFFFFF || earlier[t][i] == 0xFFFFFF);
    EXPECT_GT(changed, 3) << "tile " << t << ": its time text changed";
  }
  core->SetPlaybackMode(searchcore::kModeStop, 0, 0, true);
}

}  // namespace playback_e2e_test
