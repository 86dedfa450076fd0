// What the panels ask of the main window, the video display and the audio
// output around them. The main window implements it and sets g_pPanelHost
// when it creates its panels; tests put a recording double in its place.
#pragma once

class IDisplay;
class CMultiView;
class IAudioOut;

class IPanelHost {
 public:
  virtual ~IPanelHost() = default;

  // Shared by every panel.
  // Tells a registered host program of a play state and its value.
  virtual void NotifyHostPlayState(int state, unsigned value) = 0;
  virtual void EnableControls(bool enable, bool keepTimer) = 0;
  // The tiles follow a camera map placed by the user.
  virtual bool NeedsCameraSelection() = 0;
  // The main window's display and multi-view, null before they exist.
  virtual IDisplay* Display() = 0;
  virtual CMultiView* MultiView() = 0;
  virtual IAudioOut* AudioOut() = 0;

  // The time table's calls.
  // The image of the current camera is on display.
  virtual bool HasImage() = 0;

  // The play panels' calls.

};

// The one host, null while no main window exists.
extern IPanelHost* g_pPanelHost;
