// IDisplay: the display manager. One object, a member of the main window,
// through which everything else shows video. It owns the display layer, the
// split-screen and single views and the picture buffers, among them the frame
// table into which the search core decodes every picture, and the picture
// adjustments of the paused single-camera picture (zoom and pan, brightness,
// interpolation, filters, undo and revert).
//
// Everything runs on the UI thread. No operation throws to its caller.
#pragma once

#include "afxmt.h"
#include "display/IDDraw.h"
#include "display/Views.h"

class CAppVersion;
class ISearchCore;
namespace searchcore {
struct OSDData;
}

// What the display manager takes of the edition record, once, when it is
// created.
struct DisplayEdition {
  bool bigTile = false;      // the 33-tile layout's enlarged tile, redraws cubic (the 32-camera editions)
  bool scaledTiles = false;  // the tiles laid out on 800 x 600 instead of 640 x 480
  bool noZoomView = false;   // no enlarged single view
  bool noBigLayout = false;  // screen mode 4 (33 tiles, one enlarged) taken as mode 3
  bool ownTiles = false;     // every picture into its own tile, never the whole view redrawn

  static DisplayEdition Of(const CAppVersion& version);
};

// One picture on its way to the screen: what the picture notice's handler
// read once and hands to IDisplay::ShowFrame.
struct ShownFrame {
  int camera = -1;  // the camera of the picture's record
  int step = 0;     // 0: the view's first picture; 1 / -1: the next / previous tile
  const searchcore::OSDData* record = nullptr;  // the camera's on-screen record; null: none
  const BYTE* picture = nullptr;                // the decoded 4:2:0 picture, kept by the display
  int playMode = 2;                             // the core's playback mode at the notice

  // The value of the core's notice of a picture of `noticeCamera` whose
  // record is `record`: the camera the record names, with that camera's own
  // record, and the core's playback mode now.
  static ShownFrame FromNotice(ISearchCore& core, const searchcore::OSDData& record, int noticeCamera, int step,
                               const BYTE* picture);
};

class IDisplay {
 public:
  static constexpr int kPictureBytes = 3456000;  // 1920 x 1200, planar 4:2:0
  static constexpr int kRgbBytes = 6912000;      // 1920 x 1200 x 3
  static constexpr int kCaptureBytes = 460800;   // 640 x 480, planar 4:2:0
  static constexpr int kMaxWidth = 1920, kMaxHeight = 1200;

  IDisplay();
  ~IDisplay();
  IDisplay(const IDisplay&) = delete;
  IDisplay& operator=(const IDisplay&) = delete;

  bool Create(CWnd* parent, const RECT& viewRect, const RECT& singleRect, int displayMode, bool systemMemory,
              const DisplayEdition& edition);
  void Destroy();

  void SetScreenMode(int mode, int camera);
  void SetSequenceMode(bool on);
  void ShowCameraPage(int camera);
  // Draws the picture into its tile (or the whole view) and presents it;
  // every picture notice comes here, shown or not (the views then take an
  // image as shown).
  void ShowFrame(const ShownFrame& frame);
  void ClearCamera(int camera, int step);
  void ClearAll();
  void RedrawAll();
  void RepaintViews();
  void RedrawCurrent();
  void RefreshSingleView();
  void UpdateSingleView();
  void SetAutoLayout(bool on);
  BYTE** GetFrameTable() { return _frameTable; }
  BYTE* GetCurrentImage();
  BYTE* GetCurrentImageRGB(int width, int height);
  void CaptureOverlay();
  void SetCustomCameraMap(bool on);

  // ---- picture adjustments of the paused picture --------------------------------
  void SetZoom(float factor);
  void ZoomStep(bool in);
  void UpdateZoomRect();
  int PanBy(int dx, int dy);
  void PanTo(POINT point);
  void SetBrightness(int value);
  void BrightnessStep(bool up);
  void SetDragging(bool dragging);
  void SaveUndo();
  void ApplyFilter(int kind);
  void Undo();
  void RestoreOriginal(bool redraw);

  // The size of a resolution code (codes above 17: 640x480).
  static SIZE ResolutionSize(int code);

  // ---- what the rest of the program reads and sets ------------------------------
  CMultiView& MultiView() { return _multiView; }
  const CMultiView& MultiView() const { return _multiView; }
  IDDraw& Layer() { return _ddraw; }
  // The size of the current picture ({-1, -1} before the first).
  SIZE FrameSize() const { return _frameSize; }
  void SetFrameSize(SIZE size) { _frameSize = size; }
  // The camera whose picture is shown, -1 none.
  int CurrentCamera() const { return _currentCamera; }
  // The kOsd* bits of the on-screen data shown.
  int OsdOptions() const { return _osdOptions; }
  void SetOsdOptions(int options) { _osdOptions = options; }
  float Zoom() const { return _zoom; }
  bool AutoLayout() const { return _autoLayout; }
  // The enlarged tile of the 33-tile layout: shown (not in sequence mode) and its camera.
  bool BigTileEnabled() const { return _bigTileEnabled; }
  void EnableBigTile() { _bigTileEnabled = true; }
  int BigTileCamera() const { return _bigTileCamera; }
  void SelectBigTileCamera(int camera);
  // The display-mode word in force (the overlay nibble only with an overlay).
  int DisplayMode() const { return _displayMode; }
  bool OverlayInUse() const { return (_displayMode & 0xF0) != 0; }
  // The manager's lock, taken recursively on the UI thread while the views
  // change between full screen and the window.
  CMutex& Mutex() { return _mutex; }
  // Points the display at the main window's picture-shown flag.
  void WatchPictureShown(const bool* shown) { _pictureShown = shown; }

 private:
  friend struct IDisplayPeer;  // the tests' view of the state

  IDDraw _ddraw;
  CMultiView _multiView;
  CSingleView _singleView;
  // The frame table handed to the search core: decoded picture, crop-corrected
  // copy, 24-bit copy, undo copy.
  BYTE* _frameTable[4] = {};
  BYTE*& _original411Image = _frameTable[0];
  BYTE*& _croppedImage = _frameTable[1];
  BYTE*& _originalRgbImage = _frameTable[2];
  BYTE*& _undoImage = _frameTable[3];
  BYTE* _workImage = nullptr;
  int _workCapacity = 0;
  const BYTE* _shownImage = nullptr;
  BYTE* _captureImage = nullptr;
  SIZE _frameSize{-1, -1};
  int _osdOptions = 0;
  int _bigTileCamera = -1;
  int _currentCamera = -1;
  bool _autoLayout = true;
  float _zoom = 1.0f;
  POINT _zoomCentre{};
  RECT _zoomRect{};
  int _brightness = 0;
  bool _undoValid = false;
  bool _interpolate = false;
  int _displayMode = 0;
  bool _bigTileEnabled = true;
  bool _cropTop = false;
  DisplayEdition _edition;
  CMutex _mutex;
  // The main window's picture-shown flag (set after each frame it draws);
  // null until the main window points it at its own flag.
  const bool* _pictureShown = nullptr;
  // The step of the last frame ShowFrame drew (program-wide; -2 at start).
  static int s_previousStep;

  bool PictureShown() const { return _pictureShown && *_pictureShown; }
  // Whether the camera's picture also goes into the big tile.
  bool BigTileShows(int camera) const;
  int PictureBytes() const;
  void DrawCurrentPicture();
  // Clears the multi-view, refreshes the single view and presents.
  void ClearAndPresent();
  void DrawBigTile(int camera, int filter);
  bool FrameFits(int w, int h) const;
};
