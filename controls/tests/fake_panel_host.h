// The main window as the panels see it in the tests: it records the play
// states told to a host program and answers the rest from its fields.
#pragma once

#include <utility>
#include <vector>

#include "controls/PanelHost.h"

namespace controls_test {

class FakePanelHost : public IPanelHost {
 public:
  std::vector<std::pair<int, unsigned>> hostStates;
  bool customMap = false;
  bool image = false;
  CMultiView* multiView = nullptr;

  void NotifyHostPlayState(int state, unsigned value) override { hostStates.emplace_back(state, value); }
  void EnableControls(bool, bool) override {}
  bool NeedsCameraSelection() override { return customMap; }
  IDisplay* Display() override { return nullptr; }
  CMultiView* MultiView() override { return multiView; }
  IAudioOut* AudioOut() override { return nullptr; }
  bool HasImage() override { return image; }
  int ScreenMode() override { return 0; }
  int GetTileCameras(int*) override { return 0; }
  bool PanoramicView() override { return false; }
  bool AudioStopped(IAudioOut*) override { return true; }
  void StopAudio(IAudioOut*) override {}
  void ResumeAudio(IAudioOut*) override {}
  void SetAudioReader(IAudioOut*, ISearchCore::ReaderFrame*) override {}
};

}  // namespace controls_test
