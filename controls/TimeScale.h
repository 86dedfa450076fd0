// The time scale of the time table: the mapping between a time of the shown
// day (or a position index of time-lapse data) and a pixel column of the time
// bar and the record list, the horizontal scroll offset and the zoom cycle.
// Both views draw and hit-test only through it. It is plain code: the windows
// that follow the offset are reached through ITimeScaleViews.
#pragma once

#include "idatetime.h"

// What the scale asks of the windows that show it.
class ITimeScaleViews {
 public:
  virtual ~ITimeScaleViews() = default;
  // Repaint the record list and the time bar (the offset moved).
  virtual void RepaintScaleViews() = 0;
  // The TIME slider's position and range.
  virtual void SetSliderPos(int pos) = 0;
  virtual void SetSliderRange(int range) = 0;
  // Repaint the whole panel, with or without erasing.
  virtual void RepaintPanel(bool erase) = 0;
};

// Zoom state shared by the whole process: 0 at start, then 1, 2, 0 ...
extern int g_zoomLevel;

class CTimeScale {
 public:
  // Time-lapse data is 3600 positions wide until the first zoom; otherwise
  // the day is 24 x layout entry 89 pixels.
  explicit CTimeScale(ITimeScaleViews* views = nullptr);

  void SetViews(ITimeScaleViews* views) { m_pViews = views; }
  // Back to the width of a whole day (at creation), offset 0.
  void Reset(bool timeLapse);

  int Range() const { return m_nRange; }
  int Offset() const { return m_nScrollPos; }

  // Column of t's minute (seconds ignored); an invalid t lies left of the
  // visible area.
  int TimeToX(const IDateTime& t) const;
  // The start of the minute under column x on the date of `day` (00:00 left
  // of the day, 23:59 beyond it); invalid when `day` is invalid.
  IDateTime XToTime(int x, const IDateTime& day) const;
  int IndexToX(int index) const { return index - m_nScrollPos; }
  int XToIndex(int x) const { return x + m_nScrollPos; }

  // Move the offset right (ScrollBy) or left (ScrollBackBy) by at most n
  // pixels without leaving the day; returns the pixels moved.
  int ScrollBy(int n);
  int ScrollBackBy(int n);
  // Scroll so that t (or index) lies at column x, clamped to the day;
  // returns its column after the move.
  int ScrollTimeTo(const IDateTime& t, int x);
  int ScrollIndexTo(int index, int x);
  // A slider position taken as it comes (the slider's range bounds it);
  // one from outside the day is clamped all the same.
  void OnSliderPos(int pos);
  // The next zoom level; writes layout entries 86, 87, 89 and 90 and keeps
  // `cursor` in the middle of the visible width.
  void CycleZoom(const IDateTime& cursor);

 private:
  int VisibleWidth() const;
  void ClampOffset();
  void Moved();

  ITimeScaleViews* m_pViews;
  int m_nRange = 0;
  int m_nScrollPos = 0;
};
