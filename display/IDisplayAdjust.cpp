// IDisplay: the adjustments of the paused single-camera picture (screen mode
// 0): zoom and pan, brightness, interpolation, filters, undo and revert.
#include <algorithm>

#include "display/IDisplay.h"
#include "display/image_ops.h"

void IDisplay::SetZoom(float factor) {
  if (!(factor >= 1.0f)) factor = 1.0f;  // also NaN
  if (factor > 5.0f) factor = 5.0f;
  // The limited factor is stored before UpdateZoomRect runs, because the rectangle is computed
  // from it.
  _zoom = factor;
  UpdateZoomRect();
}

void IDisplay::ZoomStep(bool in) {
  if (_multiView.m_nScreenMode != 0) return;
  // From 1.2f a step out lands on exactly 1.0f, the value UpdateZoomRect tests for the whole
  // frame.
  const double next = static_cast<double>(_zoom) + (in ? 0.2 : -0.2);
  SetZoom(static_cast<float>(next));
  _interpolate = false;
  RedrawCurrent();
}

void IDisplay::UpdateZoomRect() {
  const int w = _frameSize.cx, h = _frameSize.cy;
  RECT r;
  // At 1.5 a 704 x 480 frame gives 469 x 320, made even as 470 x 320. Around centre (100, 100)
  // that would start at (-135, -60), so it is pushed back to (0, 0).
  if (_zoom == 1.0f) {
    r = RECT{0, 0, w, h};
  } else {
    int zw = static_cast<int>(w / _zoom), zh = static_cast<int>(h / _zoom);
    if (zw & 1) ++zw;
    if (zh & 1) ++zh;
    r = RECT{0, 0, zw, zh};
    OffsetRect(&r, _zoomCentre.x - zw / 2, _zoomCentre.y - zh / 2);
    if (r.left < 0) OffsetRect(&r, -r.left, 0);
    if (r.right > w) OffsetRect(&r, -(r.right - w), 0);
    if (r.top < 0) OffsetRect(&r, 0, -r.top);
    if (r.bottom > h) OffsetRect(&r, 0, -(r.bottom - h));
  }
  _zoomRect = r;
  // The centre follows the limited rectangle, so panning against an edge builds up no hidden
  // distance and PanBy can tell that nothing moved.
  _zoomCentre = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int IDisplay::PanBy(int dx, int dy) {
  const POINT before = _zoomCentre;
  _zoomCentre.x += dx;
  _zoomCentre.y += dy;
  UpdateZoomRect();
  RedrawCurrent();
  return (_zoomCentre.x != before.x || _zoomCentre.y != before.y) ? 1 : 0;
}

void IDisplay::PanTo(POINT point) {
  _zoomCentre = point;
  UpdateZoomRect();
  RedrawCurrent();
}

void IDisplay::SetBrightness(int value) {
  if (_multiView.m_nScreenMode != 0) return;
  _brightness = std::clamp(value, -255, 255);
  RedrawCurrent();
}

void IDisplay::BrightnessStep(bool up) {
  if (_multiView.m_nScreenMode != 0 || !PictureShown()) return;
  SetBrightness(_brightness + (up ? 5 : -5));
}

void IDisplay::SetDragging(bool dragging) {
  // Only the end of a drag redraws; its start does nothing here.
  if (!dragging) RedrawCurrent();
}

void IDisplay::SaveUndo() {
  _undoValid = true;
  _interpolate = false;
  const int bytes = PictureBytes();
  // The pointers are compared because a plain copy needs separate source and destination.
  if (_shownImage && _undoImage && bytes > 0 && bytes <= kPictureBytes && _shownImage != _undoImage)
    ippsCopy_8u(_shownImage, _undoImage, bytes);
}

void IDisplay::ApplyFilter(int kind) {
  if (_multiView.m_nScreenMode != 0) return;
  // Filters work on a shown picture; before the first frame there is none.
  if (PictureBytes() <= 0 || !_undoImage || !_workImage) return;
  // The snapshot is also the filters' source, so they read _undoImage and write _workImage. A
  // second filter therefore builds on the first one's result, and Undo goes back one filter.
  SaveUndo();
  if (kind == 1) {
    // Set after SaveUndo, which clears it; this kind changes no pixels.
    _interpolate = true;
    RedrawCurrent();
    return;
  }
  _interpolate = false;
  const int w = _frameSize.cx, h = _frameSize.cy;
  if (kind >= 2 && kind <= 5) {
    _shownImage = _workImage;
    switch (kind) {
      case 2: ImageBlurI420(_workImage, _undoImage, w, h); break;
      case 3: ImageSharpenI420(_workImage, _undoImage, w, h); break;
      case 4: ImageEqualizeI420(_workImage, _undoImage, 0, w, h); break;
      case 5: ImageEqualizeI420(_workImage, _undoImage, 1, w, h); break;
    }
  }
  RedrawCurrent();
}

void IDisplay::Undo() {
  if (!_undoValid || _multiView.m_nScreenMode != 0) return;
  _interpolate = false;
  _shownImage = _workImage;
  const int bytes = PictureBytes();
  // The snapshot stays valid, so undoing twice shows the same picture again.
  if (_workImage && _undoImage && bytes > 0 && bytes <= kPictureBytes) ippsCopy_8u(_undoImage, _workImage, bytes);
  RedrawCurrent();
}

void IDisplay::RestoreOriginal(bool redraw) {
  if (_multiView.m_nScreenMode != 0) return;
  _shownImage = _workImage;
  const int bytes = PictureBytes();
  if (_workImage && _original411Image && bytes > 0 && bytes <= kPictureBytes)
    ippsCopy_8u(_original411Image, _workImage, bytes);
  // The snapshot belongs to the discarded changes, so Undo does nothing until the next SaveUndo.
  _undoValid = false;
  _interpolate = false;
  if (redraw) RedrawCurrent();
}
