// On-screen data of the split-screen view's tiles: the title line with the
// status letters, the event number, the resolution, the date and time and
// the text-in lines on the OSD surface, the video-analytics marks on the
// privacy surface. DrawOSD tests what changed before it asks for a DC and
// redraws only the changed items, each in its own band, so that a tile
// update presents only those bands on an overlay; DrawOSDToDC redraws a
// whole tile from what DrawOSD stored (repaints and captures).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "program_base/AppVersion.h"
#include "display/IDDraw.h"
#include "display/IDisplay.h"
#include "display/TileLayout.h"
#include "display/Views.h"
#include "searchcore/ISearchCore.h"
#include "windows.h"

using searchcore::OSDData;

namespace {

// Serves both to erase and as the text background, so the cells of new text blend into the cleared
// band.
constexpr COLORREF kKey = RGB(0, 1, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kTileFrame = RGB(192, 192, 192);
constexpr COLORREF kMarkLine = RGB(30, 30, 255);
constexpr COLORREF kMarkBox = RGB(255, 255, 128);
constexpr int kTextInLines = 18;
constexpr int kTextInLineBytes = 1024;  // 1023 bytes of an event text and the NUL

// Slots of TileInfo::bStatus.
enum Letter { kM, kS, kT, kO, kV, kI, kLetterSlots };
// Indexed by Letter, so the order must match the enum.
constexpr int kAppearBit[kLetterSlots] = {kItemLetterM, kItemLetterS, kItemLetterT,
                                          kItemLetterO, kItemLetterV, kItemLetterI};
constexpr char kLetterChar[kLetterSlots] = {'M', 'S', 'T', 'O', 'V', 'I'};
// The order the letters are written in: S, M, O, V, T, I.
constexpr Letter kWriteOrder[kLetterSlots] = {kS, kM, kO, kV, kT, kI};

void LettersOf(const OSDData& d, bool on[kLetterSlots]) {
  on[kM] = (d.status & searchcore::kOsdStatusM) != 0;
  on[kS] = (d.status & searchcore::kOsdStatusS) != 0;
  on[kT] = (d.status & searchcore::kOsdStatusT) != 0;
  on[kO] = (d.flags & searchcore::kOsdMarkO) != 0;
  const bool bit24 = (d.flags & searchcore::kOsdMarkV3) != 0;
  on[kV] = bit24 && (d.flags & (searchcore::kOsdMarkV1 | searchcore::kOsdMarkV2)) != 0;
  on[kI] = bit24 && (d.flags & searchcore::kOsdMarkI) != 0;
}

std::string LetterText(const bool on[kLetterSlots]) {
  std::string s;
  for (Letter l : kWriteOrder)
    if (on[l]) s += kLetterChar[l];
  return s;
}

// The camera's title: at most 39 characters, always NUL-ended.
void CameraTitle(int camera, char out[40]) {
  std::memset(out, 0, 40);
  if (g_appVersion.m_bOem1001or1002) {
    // " <camera> %d", the word for camera in code page 949.
    std::snprintf(out, 40, " \xC4\xAB\xB8\xDE\xB6\xF3 %d", camera + 1);
  } else if (g_pSearchCore) {
    g_pSearchCore->GetCamLocation(camera, out);
  }
  // Ends the text even if the location lookup filled the whole buffer.
  out[39] = '\0';
}

RECT Inset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void FillKey(HDC dc, const RECT& r) {
  HBRUSH brush = ::CreateSolidBrush(kKey);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

const OSDData* CurrentRecord(int camera) {
  // The camera can come straight from the search core, so its range is checked before it is used.
  if (!g_pSearchCore || camera < 0 || camera >= kMaxCameras) return nullptr;
  return g_pSearchCore->GetOSDData(camera, false);
}

int OsdMask(const IDisplay* display) { return display ? display->OsdOptions() : 0; }

// A mark point held inside r: a coordinate past an edge is put 2 pixels inside.
POINT Hold(POINT p, const RECT& r) {
  // With a right edge of 320, an x of 330 becomes 318, while a point exactly on the edge stays.
  if (p.x < r.left) p.x = r.left + 2;
  if (p.x > r.right) p.x = r.right - 2;
  if (p.y < r.top) p.y = r.top + 2;
  if (p.y > r.bottom) p.y = r.bottom - 2;
  return p;
}

// Walks a counted mark list: at most `count` elements, never past its end.
template <typename Fn>
void ForEachMark(const searchcore::OsdMarkList& list, DWORD minWords, Fn fn) {
  const searchcore::OsdMarkNode* node = list.head;
  // The word count is tested before the callback reads by fixed index: lines use up to e[9] and
  // ask for 10 words, boxes up to e[3] and ask for 4.
  for (LONG i = 0; i < list.count && node; ++i, node = node->next)
    if (node->element && node->words >= minWords) fn(node->element);
}

}  // namespace

// Per camera, the header time of the text-in transaction last drawn; DrawOSD compares it to notice
// a new one.
int g_textInShownId[32];

// An arrowhead from the DC's current position to `tip`; the position stays.
void DrawArrow(POINT tip, HDC dc, const ArrowStyle& style) {
  POINT from{};
  ::GetCurrentPositionEx(dc, &from);
  const float dx = static_cast<float>(tip.x - from.x), dy = static_cast<float>(tip.y - from.y);
  const float len = std::sqrt(dx * dx + dy * dy);
  // Without a length there is no direction, and the divisions below would be by zero.
  if (len == 0.0f) return;
  const float size = static_cast<float>(style.nSize);
  // The head's length as a fraction of the shaft. With size 10, an angle of 45 degrees and a shaft
  // from (0, 0) to (100, 0), the base lies near x = 90 and its corners about 5 above and below.
  const float back = size / (std::tan(style.fAngle) * len);
  const float bx = tip.x - dx * back, by = tip.y - dy * back;
  const float half = size / (2.0f * len);
  const POINT points[3] = {tip,
                           {static_cast<LONG>(bx - dy * half), static_cast<LONG>(by + dx * half)},
                           {static_cast<LONG>(bx + dy * half), static_cast<LONG>(by - dx * half)}};
  if (style.bFilled) ::Polygon(dc, points, 3);
  ::MoveToEx(dc, from.x, from.y, nullptr);
}

RECT CMultiView::ToComposition(const RECT& r) const {
  // Scaled tiles are 1.25 times the composition's size, so a 400-wide tile maps to 320.
  if (!g_appVersion.m_bScaledTiles) return r;
  return RECT{static_cast<LONG>(r.left / 1.25), static_cast<LONG>(r.top / 1.25), static_cast<LONG>(r.right / 1.25),
              static_cast<LONG>(r.bottom / 1.25)};
}

RECT CMultiView::CaptureRect(const RECT& rect) const {
  RECT r = ToComposition(rect);
  // The single tile keeps its size but moves to the origin, without the margins around it.
  if (m_nScreenMode == 0) r = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  return r;
}

void CMultiView::DrawTextInLines(Transaction& t, RECT box) {
  const int n = t.m_nEventCount;
  char line[kTextInLineBytes];
  // Only the newest lines are shown: of 25 events, 7 to 24.
  for (int i = std::max(0, n - kTextInLines); i < n; ++i) {
    const EventDataHeader* header = t.eventDataHeader(i);
    const char* text = t.eventData(i);
    // A missing event is skipped without using up a row.
    if (!header || !text) continue;
    // The cap leaves room for the NUL written below.
    std::size_t len = std::min<std::size_t>(header->length, kTextInLineBytes - 1);
    std::memcpy(line, text, len);
    if (len > 0 && line[len - 1] == '\n') --len;
    line[len] = '\0';
    DrawText(box, line, DT_LEFT | DT_TOP, kWhite);
    // Only the top moves down, so the box's bottom edge stays the same for every line.
    box.top += 20;
  }
}

void CMultiView::DrawTileOSD(int tile) {
  if (tile < 0 || tile >= kMaxTiles || !m_pDDraw) return;
  TileInfo& t = m_tiles[tile];
  const RECT r = OsdRect(tile);
  const RECT textArea = Inset(r, 20);
  const RECT inside = Inset(r, 1);
  const int cam = t.nCamera;
  const OSDData* d = t.Record();
  // Null exactly when there is no record, so testing cur below also protects the use of d.
  Transaction* cur = d ? &g_textInCurrent[cam] : nullptr;
  const bool overlay = m_pDDraw->m_pOverlay != nullptr;

  // The text on screen no longer belongs to the frame's time. It is only marked here; one of the
  // branches below erases it.
  if (d && m_bTextInOverlaySetting && m_bTextInDrawn && !g_textInShown[cam].isDisplayReady(d->time)) {
    m_bTextInDrawn = false;
    m_bTextInStale = true;
  }
  // Created unlocked: only the full erase takes the lock, and holds it until the tile has been
  // redrawn.
  CSingleLock lock(m_pDDraw->GetLock(), FALSE);
  bool erased = false;
  if (!t.bDrawn || t.bRedraw) {
    lock.Lock();
    m_pDDraw->FillRect(&inside, 0);
    erased = true;
    t.bDrawn = true;
    t.bRedraw = false;
    m_bTextInDrawn = m_bTextInStale = false;
  } else if (cur && m_bTextInOverlaySetting && cur->isDisplayReady(d->time) && cur->events() &&
             cur->m_nDisplayPending) {
    m_pDDraw->FillRect(&textArea, 0);
    m_bTextInDrawn = m_bTextInStale = false;
    cur->m_nDisplayPending = 0;
  } else if (m_bTextInStale) {
    m_pDDraw->FillRect(&textArea, 0);
    // Presented at once, because with no new text DrawOSD may report nothing that covers this
    // area.
    if (overlay) m_pDDraw->BlitRect(m_pDDraw->m_pOSD, &textArea);
    m_bTextInDrawn = m_bTextInStale = false;
  }

  int mask = 0;
  if (OsdMask(m_pDisplay) != 0 || (m_bTextInOverlay && m_bTextInOverlaySetting) || m_bCustomMap) {
    mask = DrawOSD(tile, erased);
    DrawMarks(tile, false);
  } else if (d && t.tmFrame.GetTime() != d->time) {
    // With nothing to draw, the tile still keeps the time of its current frame.
    t.tmFrame.SetTime(d->time);
  }
  if (m_nScreenMode == 0 && !m_bFitSingle) {
    // A single tile at native size does not fill the view, so its edge is drawn as a frame.
    if (BeginOSDDraw() && m_hOSDDC) DrawBorder(r, kTileFrame);
    EndOSDDraw();
  }

  if (erased) {
    // Released before the blit. After a full erase the whole tile is presented, so the bands below
    // are not needed.
    lock.Unlock();
    if (overlay) m_pDDraw->BlitRect(m_pDDraw->m_pOSD, &r);
    if (cur && cur->isDisplayReady(d->time)) m_bTextInDrawn = true;
    return;
  }
  // The bands are copied only for an overlay; without one this method presents nothing.
  if (!overlay || mask == 0) return;
  // The title and the event number share the top 20 pixels, so one band covers both.
  if (mask & (kItemTitle | kItemEventNumber)) {
    const RECT band{r.left, r.top, r.right, r.top + 20};
    m_pDDraw->BlitRect(m_pDDraw->m_pOSD, &band);
  }
  if (mask & kItemResolution) {
    // The resolution sits in the second row at the right; the band never starts left of the tile.
    const RECT band{std::max(r.right - 60, r.left), r.top + 20, r.right, r.top + 40};
    m_pDDraw->BlitRect(m_pDDraw->m_pOSD, &band);
  }
  if (mask & kItemTime) {
    // The date and time text can be wider than 140 pixels: the whole bottom
    // row of the tile.
    const RECT band{r.left, r.bottom - 20, r.right, r.bottom};
    m_pDDraw->BlitRect(m_pDDraw->m_pOSD, &band);
  }
  if (mask & kItemLetters) {
    // The whole letter box that DrawOSD clears (48 pixels inside the text
    // rectangle, which lies 3 pixels inside the tile).
    const RECT band{std::max(r.right - 52, r.left), r.bottom - 20, r.right, r.bottom};
    m_pDDraw->BlitRect(m_pDDraw->m_pOSD, &band);
  }
  if (mask & kItemTextIn) {
    m_pDDraw->BlitRect(m_pDDraw->m_pOSD, &textArea);
    m_bTextInDrawn = true;
  }
}

int CMultiView::DrawOSD(int tile, bool forced) {
  if (tile < 0 || tile >= kMaxTiles) return 0;
  TileInfo& t = m_tiles[tile];
  // A forced draw sets every item bit, as the tile has just been erased and nothing on it can be
  // kept.
  int mask = forced ? 0xFFFF : 0;
  bool changed = forced;
  const int cam = t.nCamera;
  if (cam < 0 || cam >= kMaxCameras || !t.bDrawn || !g_pSearchCore) return 0;
  if (!g_appVersion.m_bOem1001or1002 && g_pSearchCore->m_recDates.GetCount() == 0) return 0;
  const OSDData* d = t.Record();
  if (!d) return mask;
  const int m = OsdMask(m_pDisplay);
  Transaction& cur = g_textInCurrent[cam];
  const bool textInOn = m_bTextInOverlaySetting && m_bTextInOverlay && m_nScreenMode == 0;
  const bool hasTime = d->time > 0;

  // What changed, stored before any DC is asked for.
  static char s_title[40];
  if (m & kOsdTitle) {
    CameraTitle(cam, s_title);
    // Compared with the text stored in the tile, which DrawOSDToDC later uses for repaints.
    if (std::strcmp(s_title, t.szTitle) != 0) {
      std::memcpy(t.szTitle, s_title, sizeof t.szTitle);
      mask |= kItemTitle;
      changed = true;
    }
  }
  if (hasTime) {
    if (m & kOsdTitle) {
      bool on[kLetterSlots];
      LettersOf(*d, on);
      for (int l = 0; l < kLetterSlots; ++l) {
        // A letter that appears sets its own bit, while one that goes out sets a common bit,
        // because the box must then be cleared even if no letter is left.
        if (on[l] && !t.bStatus[l]) {
          mask |= kAppearBit[l];
          changed = true;
        }
        if (!on[l] && t.bStatus[l]) {
          mask |= kItemLetterOff;
          changed = true;
        }
        t.bStatus[l] = on[l];
      }
    }
    if (m & kOsdEventNumber) {
      const int number = static_cast<int>(d->flags & searchcore::kOsdNumberMask);
      if (number != t.nEventNo) {
        t.nEventNo = number;
        mask |= kItemEventNumber;
        changed = true;
      }
    }
    if (m & kOsdResolution) {
      // Only the low seven bits are the code; changes in the higher bits cause no redraw.
      const int code = d->resolution & 0x7F;
      if (code != t.nResCode) {
        t.nResCode = code;
        mask |= kItemResolution;
        changed = true;
      }
    }
    if (!g_appVersion.m_bOem1002 && t.tmFrame.GetTime() != d->time) {
      // The time is stored even when its display is off, so switching it on shows the current
      // frame's time.
      t.tmFrame.SetTime(d->time);
      if (m & kOsdDateTime) {
        mask |= kItemTime;
        changed = true;
      }
    }
    // Text is written when the frame has reached it and it is either not on screen or from another
    // transaction.
    if (textInOn && cur.isDisplayReady(d->time) &&
        (!m_bTextInDrawn || g_textInShownId[cam] != cur.header().time)) {
      g_textInShownId[cam] = cur.header().time;
      mask |= kItemTextIn;
      changed = true;
    }
  }
  // Most of the work is avoided here: an unchanged tile never asks for a DC.
  if (!changed) return mask;

  if (!BeginOSDDraw() || !m_hOSDDC) {
    // Begin and end stay paired even when no DC was obtained.
    EndOSDDraw();
    return mask;
  }
  HDC dc = m_hOSDDC;
  // The 36-cell mode has small tiles and uses the small font, the short title and a narrower
  // letter box.
  HGDIOBJ oldFont = ::SelectObject(dc, static_cast<HFONT>(m_nScreenMode == 4 ? m_fontOSDSmall : m_fontOSD));
  ::SetBkColor(dc, kKey);
  RECT R = Inset(OsdRect(tile), 3);
  char line[64];

  if ((m & kOsdTitle) && (mask & kItemTitle)) {
    // Slightly wider than the text rectangle and as high as the title row, so a shorter title
    // leaves nothing of a longer one.
    FillKey(dc, RECT{R.left - 1, R.top - 1, R.right + 1, R.top + 20});
    if (m_nScreenMode == 4)
      std::snprintf(line, sizeof line, "[ %2d ]", cam + 1);
    else
      std::snprintf(line, sizeof line, "%d : %s", cam + 1, t.szTitle);
    DrawText(R, line, DT_LEFT | DT_TOP, m_camTextColor[cam]);
  }
  if (hasTime) {
    if ((m & kOsdTitle) && (mask & kItemLetters)) {
      // All lit letters are written again, not only the changed one, because the right-aligned
      // text shifts as a whole.
      const std::string letters = LetterText(t.bStatus);
      const RECT box{R.right - (m_nScreenMode == 4 ? 40 : 48), R.bottom - 20, R.right + 1, R.bottom + 1};
      if (!letters.empty()) {
        FillKey(dc, box);
        DrawText(R, letters.c_str(), DT_RIGHT | DT_BOTTOM, kRed);
      } else if (mask & kItemLetterOff) {
        FillKey(dc, box);
      }
    }
    if ((m & kOsdEventNumber) && (mask & kItemEventNumber)) {
      SIZE digits{};
      ::GetTextExtentPoint32A(dc, "000000", 6, &digits);
      FillKey(dc, RECT{R.right - digits.cx, R.top, R.right + 1, R.top + digits.cy});
      std::snprintf(line, sizeof line, "%ld", static_cast<long>(t.nEventNo));
      DrawText(RECT{R.right - digits.cx, R.top, R.right, R.top + digits.cy}, line, DT_RIGHT | DT_TOP, kWhite);
    }
    if ((m & kOsdResolution) && (mask & kItemResolution)) {
      // The row below the event number. The time is aligned to the bottom and is not moved by
      // this.
      R.top += 20;
      int w = 0, h = 0;
      // A code without a known size writes nothing.
      if (g_pSearchCore->getCurWidthHeight(w, h, t.nResCode)) {
        std::snprintf(line, sizeof line, "%dx%d", w, h);
        DrawText(R, line, DT_RIGHT | DT_TOP, kWhite);
      }
    }
    if (!g_appVersion.m_bOem1002 && (m & kOsdDateTime) && (mask & kItemTime)) {
      FormatTime(tile, line, sizeof line);
      DrawText(R, line, DT_CENTER | DT_BOTTOM, kWhite);
    }
    if (textInOn) {
      HGDIOBJ before = m_pTextInFont ? ::SelectObject(dc, static_cast<HFONT>(*m_pTextInFont)) : nullptr;
      if ((mask & kItemTextIn) && cur.isDisplayReady(d->time)) {
        DrawTextInLines(cur, RECT{R.left + 20, R.top + 20, R.right - 20, R.bottom - 20});
        const TransactionHeader& h = cur.header();
        // Keeps a copy of what is on screen. Repaints and the expiry test in DrawTileOSD use it,
        // even after the current transaction has been replaced.
        g_textInShown[cam].setHeader(&h);
        g_textInShown[cam].setTransaction(static_cast<int>(h.present), h.time, h.key, h.word4, static_cast<int>(h.word5),
                                          h.eventCount, cur.events());
        m_bTextInDrawn = true;
      }
      // The text-in font is taken out again only if one was selected.
      if (before) ::SelectObject(dc, before);
    }
  }
  ::SelectObject(dc, oldFont);
  EndOSDDraw();
  return mask;
}

void CMultiView::FormatTime(int tile, char* out, std::size_t size) const {
  const ITime& time = m_tiles[tile].tmFrame;
  char text[ITime::kMaxText] = {};
  if (m_nScreenMode == 4) {
    // Small tiles have room for the time only; the enlarged tile of the 33-tile layout also gets
    // the date.
    if (tile == 32 && m_nTiles == 33)
      time.PrintDateTime(text, -1, -1);
    else
      time.PrintTime(text, 0);
  } else if (m_nScreenMode == 3 && !m_bFullScreen) {
    time.PrintTime(text, -1);
  } else {
    time.PrintDateTime(text, -1, -1);
  }
  text[sizeof text - 1] = '\0';
  std::snprintf(out, size, " %s ", text);
}

void CMultiView::DrawOSDToDC(int tile, bool toBitmap, int width, int height) {
  if (tile < 0 || tile >= kMaxTiles || !m_hOSDDC) return;
  TileInfo& t = m_tiles[tile];
  const int cam = t.nCamera;
  const OSDData* d = t.Record();
  HDC dc = m_hOSDDC;
  // Captures use the composition's coordinates, the screen the tile's own.
  auto tileRect = [&] {
    const RECT r = OsdRect(tile);
    return toBitmap ? CaptureRect(r) : r;
  };

  if (!t.bDrawn) {
    // A tile without a picture is blacked out inside its frame for a bitmap or this card type, and
    // may still carry its map label.
    if (toBitmap || (g_pSearchCore && g_pSearchCore->isTamsaCard())) FillBlack(Inset(tileRect(), 1));
    if (MapLabelApplies(cam)) DrawMapLabel(tileRect(), cam);
    return;
  }
  if (cam < 0 || cam >= kMaxCameras) return;
  ::SetBkColor(dc, kKey);
  HGDIOBJ oldFont = ::SelectObject(dc, static_cast<HFONT>(m_nScreenMode == 4 ? m_fontOSDSmall : m_fontOSD));
  RECT R;
  // An explicit size wins and puts the text at the origin; next comes the full-screen rectangle,
  // then the tile's own.
  if (width > 0 && height > 0)
    R = RECT{0, 0, width, height};
  else if (m_bFullScreen)
    R = m_tilesFull[tile].rc;
  else
    R = tileRect();
  R = Inset(R, 3);

  static char s_line[64];
  const int m = OsdMask(m_pDisplay);
  if (m & kOsdTitle) {
    if (m_nScreenMode == 4)
      std::snprintf(s_line, sizeof s_line, "[ %2d ]", cam + 1);
    else
      std::snprintf(s_line, sizeof s_line, "%d : %s", cam + 1, t.szTitle);
    // No band is cleared and no change is tested: the stored items are written over the tile as it
    // is.
    DrawText(R, s_line, DT_LEFT | DT_TOP, m_camTextColor[cam]);
    const std::string letters = LetterText(t.bStatus);
    if (!letters.empty()) DrawText(R, letters.c_str(), DT_RIGHT | DT_BOTTOM, kRed);
  }
  if (m & kOsdEventNumber) {
    std::snprintf(s_line, sizeof s_line, "%ld", static_cast<long>(t.nEventNo));
    DrawText(R, s_line, DT_RIGHT | DT_TOP, kWhite);
  }
  if (m & kOsdResolution) {
    R.top += 20;
    int w = 0, h = 0;
    if (g_pSearchCore && g_pSearchCore->getCurWidthHeight(w, h, t.nResCode)) {
      std::snprintf(s_line, sizeof s_line, "%dx%d", w, h);
      DrawText(R, s_line, DT_RIGHT | DT_TOP, kWhite);
    }
  }
  if (!g_appVersion.m_bOem1002 && (m & kOsdDateTime)) {
    FormatTime(tile, s_line, sizeof s_line);
    DrawText(R, s_line, DT_CENTER | DT_BOTTOM, kWhite);
  }
  if (m_bTextInOverlaySetting && m_bTextInOverlay && m_nScreenMode == 0) {
    HGDIOBJ before = m_pTextInFont ? ::SelectObject(dc, static_cast<HFONT>(*m_pTextInFont)) : nullptr;
    // Uses the copy of the drawn text, not the current transaction, which may not have been shown
    // yet.
    if (d && g_textInShown[cam].isDisplayReady(d->time))
      DrawTextInLines(g_textInShown[cam], RECT{R.left + 20, R.top + 20, R.right - 20, R.bottom - 20});
    if (before) ::SelectObject(dc, before);
  }
  DrawMarks(tile, toBitmap);
  ::SelectObject(dc, oldFont);
}

void CMultiView::DrawMarks(int tile, bool forCapture) {
  if (tile < 0 || tile >= kMaxTiles || !(OsdMask(m_pDisplay) & kOsdMarks) || !m_pDDraw) return;
  RECT r = OsdRect(tile);
  if (forCapture) r = CaptureRect(r);
  const OSDData* d = m_tiles[tile].Record();
  // Marks are placed for the whole picture and would sit wrongly on a zoomed part, so none are
  // drawn then.
  if (!d || m_pDisplay->Zoom() != 1.0f || !m_pDDraw->m_pPrivacy) return;
  if (!forCapture) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = kKey;
    RECT fill = r;
    // Comes before the flag test, so a record without marks still removes those of the record
    // before it.
    m_pDDraw->BltRetry(m_pDDraw->m_pPrivacy, &fill, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
  if (!((d->flags & searchcore::kOsdMarkV3) && (d->flags & searchcore::kOsdMarkI))) return;
  HDC dc = nullptr;
  if (forCapture) {
    // A capture draws into the DC already open for the OSD, so it is not released at the end.
    dc = m_hOSDDC;
  } else if (FAILED(m_pDDraw->m_pPrivacy->GetDC(&dc))) {
    dc = nullptr;
  }
  if (!dc) return;

  // Marks are given on a 640 x 480 picture: in a 320-wide tile, x = 100 falls 50 pixels from the
  // left edge.
  const float sx = static_cast<float>(r.right - r.left) / 640.0f;
  const float sy = static_cast<float>(r.bottom - r.top) / 480.0f;
  HPEN pen = ::CreatePen(PS_SOLID, 3, kMarkLine);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  ForEachMark(d->lines, 10, [&](const LONG* e) {
    const POINT p1 = Hold(POINT{static_cast<LONG>(e[5] * sx + r.left), static_cast<LONG>(e[6] * sy + r.top)}, r);
    const POINT p2 = Hold(POINT{static_cast<LONG>(e[7] * sx + r.left), static_cast<LONG>(e[8] * sy + r.top)}, r);
    ::MoveToEx(dc, p1.x, p1.y, nullptr);
    ::LineTo(dc, p2.x, p2.y);
    const float dx = static_cast<float>(p2.x - p1.x), dy = static_cast<float>(p2.y - p1.y);
    const float len = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no perpendicular, and the code below divides by the length.
    if (len == 0.0f) return;
    // The crossing line passes through the middle at a right angle, 30 pixels to each side. From
    // (100, 100) to (200, 100) it runs from (150, 130) to (150, 70), unless Hold moves an end.
    const POINT a = Hold(POINT{p1.x + static_cast<LONG>(dx / 2 - 30 * dy / len),
                               p1.y + static_cast<LONG>(dy / 2 + 30 * dx / len)}, r);
    const POINT b = Hold(POINT{p1.x + static_cast<LONG>(dx / 2 + 30 * dy / len),
                               p1.y + static_cast<LONG>(dy / 2 - 30 * dx / len)}, r);
    ::MoveToEx(dc, a.x, a.y, nullptr);
    ::LineTo(dc, b.x, b.y);
    if (a.x < 0 || a.y < 0 || b.x < 0 || b.y < 0 || (a.x == b.x && a.y == b.y)) return;
    ::MoveToEx(dc, a.x, a.y, nullptr);
    // DrawArrow takes its direction from the current position, which LineTo left at b, hence the
    // move back to a.
    DrawArrow(b, dc, m_arrowStyle);
    // A zero low byte means both directions, so a second head is drawn at a.
    if ((e[9] & 0xFF) == 0) {
      ::MoveToEx(dc, b.x, b.y, nullptr);
      DrawArrow(a, dc, m_arrowStyle);
    }
  });
  HBRUSH brush = ::CreateSolidBrush(kMarkBox);
  ForEachMark(d->boxes, 4, [&](const LONG* e) {
    RECT b{static_cast<LONG>(e[0] * sx) + r.left, static_cast<LONG>(e[1] * sy) + r.top,
           static_cast<LONG>(e[2] * sx) + r.left, static_cast<LONG>(e[3] * sy) + r.top};
    // Each edge is first brought inside the tile; a box lying wholly outside is dropped, not drawn
    // as a strip along the border.
    if (b.left < r.left + 2) b.left = r.left + 3;
    if (b.left > r.right - 2) return;
    if (b.right > r.right - 2) b.right = r.right - 2;
    if (b.right < r.left + 2) return;
    if (b.top < r.top + 2) b.top = r.top + 3;
    if (b.top > r.bottom - 2) return;
    if (b.bottom > r.bottom - 2) b.bottom = r.bottom - 2;
    if (b.bottom < r.top + 2) return;
    ::FrameRect(dc, &b, brush);
    // A second frame one pixel further out doubles the thickness. The two-pixel margin kept above
    // leaves it inside the tile.
    b = RECT{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1};
    ::FrameRect(dc, &b, brush);
  });
  ::DeleteObject(brush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
  if (!forCapture) m_pDDraw->m_pPrivacy->ReleaseDC(dc);
}

void CMultiView::UpdateTextIn() {
  if (!g_pSearchCore) return;
  const int cam = static_cast<int>(g_pSearchCore->m_nCurrentCamera);
  const OSDData* d = CurrentRecord(cam);
  if (!d || !d->hasTextIn()) return;
  m_textIn = d->textIn.header();
  // Time, key and camera identify a loaded transaction, so the same one is parsed once and not for
  // every frame.
  if (m_textInLoadKey[0] != m_textIn.time || m_textInLoadKey[1] != m_textIn.key || m_textInLoadKey[2] != cam) {
    Transaction& cur = g_textInCurrent[cam];
    cur.setHeader(&m_textIn);
    // The events are read only as far as the block reaches.
    cur.setTransaction(static_cast<int>(m_textIn.present), m_textIn.time, m_textIn.key, m_textIn.word4,
                       static_cast<int>(m_textIn.word5), m_textIn.eventCount,
                       const_cast<char*>(reinterpret_cast<const char*>(d->textIn.events())), d->textIn.eventBytes());
    m_textInLoadKey[0] = m_textIn.time;
    m_textInLoadKey[1] = m_textIn.key;
    m_textInLoadKey[2] = cam;
    // Tells the drawing methods to clear the old text before they write this one.
    cur.m_nDisplayPending = 1;
  }
  if (m_bTextInOverlay && m_bTextInOverlaySetting) RedrawCurrentOSD();
}

void CMultiView::RedrawCurrentOSD() {
  if (!g_pSearchCore || !m_pDDraw) return;
  const int cam = static_cast<int>(g_pSearchCore->m_nCurrentCamera);
  if (cam < 0 || cam >= ClampCameraCount(g_appVersion.m_nCameraCount)) return;
  const OSDData* d = CurrentRecord(cam);
  if (!d || m_nScreenMode != 0 || !m_bTextInOverlaySetting) return;
  Transaction& cur = g_textInCurrent[cam];
  Transaction& shown = g_textInShown[cam];
  const RECT textArea = Inset(OsdRect(0), 20);
  auto present = [&] {
    if (m_pDDraw->m_pOverlay) {
      // An overlay needs only the text area copied; without one the whole tile is presented.
      m_pDDraw->BlitRect(m_pDDraw->m_pOSD, &textArea);
    } else {
      RECT tile = m_tiles[0].rc;
      m_pDDraw->PresentRect(&tile);
    }
  };
  if (!m_bTextInOverlay) {
    if (!m_bTextInDrawn) return;
    m_pDDraw->FillRect(&textArea, 1);
    present();
    // Marked as pending again, so the text comes back when the overlay is switched on.
    cur.m_nDisplayPending = 1;
    m_bTextInDrawn = false;
    return;
  }
  const bool curReady = cur.isDisplayReady(d->time) != 0;
  if (curReady && cur.events() && cur.m_nDisplayPending) {
    cur.m_nDisplayPending = 0;
    m_pDDraw->FillRect(&textArea, 0);
    // Without this DrawOSD could take the text for already drawn and leave the cleared area empty.
    m_bTextInDrawn = false;
  } else if (!curReady) {
    // The current text is not due yet. Whatever is on screen counts as drawn only while it still
    // fits the frame's time.
    m_bTextInDrawn = shown.isDisplayReady(d->time) != 0;
    return;
  }
  DrawOSD(0, false);
  present();
  m_bTextInDrawn = true;
}

void CMultiView::SetTextInOverlay(bool on) {
  // Set before the redraw, which uses it to choose between erasing and drawing.
  m_bTextInOverlay = on;
  RedrawCurrentOSD();
}

void CMultiView::RedrawOSDAll() {
  if (!BeginOSDDraw() || !m_hOSDDC) {
    EndOSDDraw();
    return;
  }
  // The single view redraws tile 0 only, and the limit keeps the loop inside the tile array.
  const int count = m_nScreenMode == 0 ? 1 : std::min(m_nTiles, kMaxTiles);
  for (int i = 0; i < count; ++i) {
    DrawFrameRect(OsdRect(i), kTileFrame);
    // Runs within one begin and end pair, since DrawOSDToDC needs the DC to be open and does not
    // open it itself.
    DrawOSDToDC(i, false, 0, 0);
  }
  EndOSDDraw();
}
