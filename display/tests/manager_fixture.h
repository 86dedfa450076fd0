// The display manager over the fake search core and the recording views: the
// fixture the manager's and the adjustments' tests start from.
#pragma once

#include <memory>

#include "display/IDisplay.h"
#include "display_fixture.h"
#include "recording_views.h"
#include "searchcore/FakeSearchCore.h"

namespace display_test {

struct ManagerFixture : LayerFixture {
  std::unique_ptr<searchcore::FakeSearchCore> core;
  std::unique_ptr<IDisplay> display;
  bool pictureShown = true;

  // A stopped core (adjustments and steps redraw) and a display manager not
  // yet created.
  void SetUp() override {
    LayerFixture::SetUp();
    views_record::reset();
    core = std::make_unique<searchcore::FakeSearchCore>(hwnd);
    g_pSearchCore = core.get();
    core->SetMode(2);
    display = std::make_unique<IDisplay>();
    display->WatchPictureShown(&pictureShown);
  }
  // What the picture notice's handler hands the display for the camera's
  // record in the fake core, the record's size code set to `code`.
  void show(int camera, int step, int code) {
    ShownFrame frame;
    frame.camera = camera;
    frame.step = step;
    ISearchCore::OSDData* r = core->GetOSDData(camera, false);
    if (r) r->resolution = static_cast<BYTE>(code);
    frame.record = r;
    frame.picture = display->GetFrameTable()[0];
    frame.playMode = core->GetPlaybackMode();
    display->ShowFrame(frame);
  }
  void TearDown() override {
    display.reset();
    g_pSearchCore = nullptr;
    core.reset();
    LayerFixture::TearDown();
  }
};

}  // namespace display_test
