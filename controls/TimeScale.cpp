/*
 * Maps times and time-lapse positions to pixel columns and owns the scroll offset that the views
 * share. The pixel sizes are not kept here but in g_layoutMetrics, so a zoom reaches all code that
 * reads those entries. Scrolling changes the offset, clamps it to the range and then calls Moved,
 * which repaints the views and sets the slider. Reset must run before any scrolling, since the
 * range is 0 until then.
 */
#include "controls/TimeScale.h"

#include <algorithm>

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"

int g_zoomLevel = 0;

namespace {
int PixelsPerHour() { return g_layoutMetrics[layout::kPixelsPerHour]; }
int PixelsPerMinute() { return g_layoutMetrics[layout::kPixelsPerMinute]; }
}  // namespace

CTimeScale::CTimeScale(ITimeScaleViews* views) : m_pViews(views) {}

void CTimeScale::Reset(bool timeLapse) {
  m_nRange = timeLapse ? 3600 : 24 * PixelsPerHour();
  m_nScrollPos = 0;
}

int CTimeScale::VisibleWidth() const { return g_layoutMetrics[layout::kVisibleWidth]; }

// At 2 pixels a minute and offset 100, 01:30 lies at 120 + 60 - 100 = 80.
int CTimeScale::TimeToX(const IDateTime& t) const {
  // The accessors give -1 for an invalid value, which puts it one hour and
  // one minute left of the day's start.
  return t.GetHour() * PixelsPerHour() + t.GetMinute() * PixelsPerMinute() - m_nScrollPos;
}

IDateTime CTimeScale::XToTime(int x, const IDateTime& day) const {
  int v = m_nScrollPos + x;
  int h = 0, m = 0;
  // At least 1, so that an unset layout entry cannot cause a division by zero.
  const int perHour = std::max(PixelsPerHour(), 1);
  const int perMinute = std::max(PixelsPerMinute(), 1);
  if (v >= 0) {
    h = v / perHour;
    if (h >= 24) {
      h = 23;
      m = 59;
    } else {
      m = std::min((v % perHour) / perMinute, 59);
    }
  }
  if (day.GetStatus() != COleDateTime::valid) return IDateTime();
  return IDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), h, m, 0);
}

void CTimeScale::Moved() {
  if (!m_pViews) return;
  m_pViews->RepaintScaleViews();
  m_pViews->SetSliderPos(m_nScrollPos);
}

int CTimeScale::ScrollBy(int n) {
  // Limited to what is left of the range: with range 1440, width 600 and offset 830, a step of 20
  // moves only 10.
  int moved = std::min(n, m_nRange - m_nScrollPos - VisibleWidth());
  if (moved != 0) {
    m_nScrollPos += moved;
    Moved();
  }
  return moved;
}

int CTimeScale::ScrollBackBy(int n) {
  int moved = std::min(n, m_nScrollPos);
  if (moved != 0) {
    m_nScrollPos -= moved;
    Moved();
  }
  return moved;
}

void CTimeScale::ClampOffset() {
  if (m_nScrollPos < 0)
    m_nScrollPos = 0;
  else if (m_nScrollPos + VisibleWidth() > m_nRange)
    m_nScrollPos = std::max(m_nRange - VisibleWidth(), 0);
}

int CTimeScale::ScrollTimeTo(const IDateTime& t, int x) {
  // TimeToX already has the offset taken off, so the difference is just the distance to scroll. At
  // 1 pixel a minute and x 300, 10:00 gives offset 300; 00:10 would give -290, is clamped to 0 and
  // ends up at column 10.
  m_nScrollPos += TimeToX(t) - x;
  ClampOffset();
  Moved();
  if (m_pViews) m_pViews->RepaintPanel(true);
  return TimeToX(t);
}

int CTimeScale::ScrollIndexTo(int index, int x) {
  m_nScrollPos += IndexToX(index) - x;
  ClampOffset();
  Moved();
  if (m_pViews) m_pViews->RepaintPanel(true);
  return IndexToX(index);
}

void CTimeScale::OnSliderPos(int pos) {
  // The slider's own range keeps its positions inside the day; a position
  // posted from elsewhere must not put the views beyond it.
  m_nScrollPos = pos;
  ClampOffset();
  Moved();
}

void CTimeScale::CycleZoom(const IDateTime& cursor) {
  int m;
  switch (g_zoomLevel) {
    case 0:
      m = g_layoutMetrics[layout::kZoomPixelsPerMinute];
      g_zoomLevel = 1;
      break;
    case 1:
      m = 2 * g_layoutMetrics[layout::kZoomPixelsPerMinute];
      g_zoomLevel = 2;
      break;
    default:
      m = 1;
      g_zoomLevel = 0;
      break;
  }
  // These entries come first: the range, VisibleWidth and ScrollTimeTo below all read them.
  g_layoutMetrics[layout::kPixelsPerMinute] = m;
  g_layoutMetrics[layout::kPixelsPerHour] = 60 * m;
  g_layoutMetrics[layout::kTimeScaleStep] = 3 * m;
  g_layoutMetrics[layout::kVisibleWidth] = g_layoutMetrics[layout::kRecBarWidth];
  m_nRange = 24 * PixelsPerHour();
  if (m_pViews) {
    m_pViews->SetSliderRange(m_nRange - VisibleWidth());
    m_pViews->RepaintPanel(false);
  }
  ScrollTimeTo(cursor, g_layoutMetrics[layout::kRecBarWidth] / 2);
}
