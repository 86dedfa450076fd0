// The frame preparation of tile drawing as plain functions: which playback
// modes count as moving or still, the single field of a paused interlaced
// frame, the saturating brightness of a single-tile view, the scaling filter
// and the black bands around a single tile shown at its native size.
#pragma once

#include "win32/types.h"

// Work image of the brightness path: one 4:2:0 frame of up to 1920 x 1200.
constexpr int kTileWork1Bytes = 1920 * 1200 * 3 / 2;
// Work image of the field path: one field of up to 1600 x 1200.
constexpr int kTileWork2Bytes = 1440000;

// Playback modes: moving = rewind, back, play, fast forward; still = stop,
// first, previous, next, last and the single-step modes. 7 and 11 are neither.
bool IsMovingMode(int playMode);
bool IsStillMode(int playMode);

// Whether the frame is drawn as one field: the switch is on, the playback is
// still, and the frame is 640 x 480, 704 x 480 or 704 x 576 (a frame whose top
// two rows are not picture only in the single-tile view).
bool FieldApplies(bool showField, int playMode, int width, int height, bool cropTop, int screenMode);

// Rows 0, 2, 4 ... of each plane of the width x height frame into `field`
// (width x height/2, planes back to back).
void ExtractEvenField(const BYTE* frame, int width, int height, BYTE* field);

struct FilterChoice {
  int screenMode = 1;
  int filter = 1;          // the caller's filter
  int playMode = 3;
  bool fitSingle = true;
  int width = 0;           // the frame as drawn (a field has half the height)
  int height = 0;
  int frameWidth = 0;      // the frame as handed in
  int frameHeight = 0;
  double zoom = 1.0;
  bool cubicWhenStill = false;  // the 32-camera editions
  bool cropTop = false;
};

// The scaling filter of one tile draw; outside the single-tile view the
// caller's filter.
int ChooseTileFilter(const FilterChoice& c);

// Brightness -255..255 of the single-tile view: the colour planes copied, the
// first plane raised or lowered by brightness/2 (toward zero), saturating.
// False, with `work` untouched, when the frame does not fit `workBytes`.
bool ApplyBrightness(const BYTE* frame, int width, int height, int brightness, BYTE* work, int workBytes);

// The four bands around `tile` that fill the area (0, 0, areaW, areaH):
// above, left, right and below; a band may be empty.
void MarginBands(const RECT& tile, int areaW, int areaH, RECT bands[4]);
