// What the panels ask of the main window, the video display and the audio
// output around them. The main window implements it and sets g_pPanelHost
// when it creates its panels; tests put a recording double in its place.
#pragma once

#include "searchcore/ISearchCore.h"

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
  // The display's split-screen mode: 0 one tile (one camera), 1 to 4 for
  // 4, 9, 16 and 36 tiles.
  virtual int ScreenMode() = 0;
  // Writes the camera of each tile of the multi-view (-1 for an empty tile)
  // and returns the number of tiles.
  virtual int GetTileCameras(int cameras[36]) = 0;
  // The main window's panoramic view is on.
  virtual bool PanoramicView() = 0;
  // The audio output a panel was given: its stopped flag, Stop, Resume and
  // the store of the reader whose sound it plays.
  virtual bool AudioStopped(IAudioOut* audio) = 0;
  virtual void StopAudio(IAudioOut* audio) = 0;
  virtual void ResumeAudio(IAudioOut* audio) = 0;
  virtual void SetAudioReader(IAudioOut* audio, ISearchCore::ReaderFrame* reader) = 0;

};

// The one host, null while no main window exists.
extern IPanelHost* g_pPanelHost;
