// The display manager's inner state as its tests arrange and read it.
#pragma once

#include "display/IDisplay.h"
#include "display/tests/display_peer.h"

// Lets the display manager's tests read and set members of IDisplay directly: each accessor
// returns a reference to the member itself, so assigning to the result changes the display, and
// the reference is good only while that display lives.
struct IDisplayPeer {
  static int& currentCamera(IDisplay& d) { return d._currentCamera; }
  static float& zoom(IDisplay& d) { return d._zoom; }
  static POINT& zoomCentre(IDisplay& d) { return d._zoomCentre; }
  static RECT& zoomRect(IDisplay& d) { return d._zoomRect; }
  static int& brightness(IDisplay& d) { return d._brightness; }
  static bool& bigTileEnabled(IDisplay& d) { return d._bigTileEnabled; }
  static bool& undoValid(IDisplay& d) { return d._undoValid; }
  static bool& interpolate(IDisplay& d) { return d._interpolate; }
  static const BYTE*& shownImage(IDisplay& d) { return d._shownImage; }
  static BYTE*& workImage(IDisplay& d) { return d._workImage; }
  static BYTE*& captureImage(IDisplay& d) { return d._captureImage; }
  static BYTE*& original411Image(IDisplay& d) { return d._original411Image; }
  static BYTE*& originalRgbImage(IDisplay& d) { return d._originalRgbImage; }
  static CSingleView& singleView(IDisplay& d) { return d._singleView; }
  // Static, so it takes no display: the value is shared by all displays and carries over from one
  // test to the next.
  static int& previousStep() { return IDisplay::s_previousStep; }
};
