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

  bool Create(CWnd* parent, const RECT& viewRect, const RECT& singleRect, int displayMode, bool systemMemory);
  void Destroy();

  void SetScreenMode(int mode, int camera);
  void SetSequenceMode(bool on);
  void ShowCameraPage(int camera);
  void ShowFrame(int camera, int step, int resolutionCode);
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

  // ---- members -----------------------------------------------------------------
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
  BYTE* _shownImage = nullptr;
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
  CMutex _mutex;
  // The main window's picture-shown flag (set after each frame it draws);
  // null until the main window points it at its own flag.
  const bool* _pictureShown = nullptr;
  // The step of the last frame ShowFrame drew (program-wide; -2 at start).
  static int s_previousStep;

 private:
  bool PictureShown() const { return _pictureShown && *_pictureShown; }
  bool BigTileEdition() const;
  int PictureBytes() const;
  void DrawCurrentPicture();
  // Clears the multi-view, refreshes the single view and presents.
  void ClearAndPresent();
  void DrawBigTile(int camera, int filter);
  bool FrameFits(int w, int h) const;
};
