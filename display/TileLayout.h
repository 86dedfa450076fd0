// The split-screen view's tile geometry and camera assignment as plain
// functions: the rectangles of the five screen modes (with the shifted
// columns of the 9- and 36-tile grids and the 33-tile arrangement), the pages
// of consecutive cameras, the stored tile-to-camera maps and the per-camera
// text colours. The view keeps the state; these compute from what it passes.
#pragma once

#include "win32/types.h"

constexpr int kMaxTiles = 36;
constexpr int kMaxCameras = 32;
constexpr int kTileMapCount = 10;
// Characters of one stored tile map (one per tile).
constexpr int kTileMapChars = 36;

struct TileLayoutInput {
  int mode = 1;             // screen mode 0..4
  int viewWidth = 640;      // W, H: the view rectangle's size
  int viewHeight = 480;
  int frameWidth = -1;      // current frame size, -1 before the first frame
  int frameHeight = -1;
  bool fitSingle = true;    // mode 0: the single tile fills the view
  bool scaledTiles = false; // mode 0 at native size: pictures scaled by 1.25
  bool captureCard = false; // capture-card column boundaries
  bool bigTile = false;     // mode 4: 33 tiles with one enlarged tile
};

// Computes the windowed and full-screen rectangles of the mode and the number
// of tiles it shows. Tiles the mode does not lay out keep their rectangles.
// False (nothing written) for a mode outside 0..4.
bool ComputeTileLayout(const TileLayoutInput& in, RECT windowed[kMaxTiles], RECT full[kMaxTiles], int* nTiles);

// Whether a stored map may apply or be edited in this layout: not the 33-tile
// layout, and not 16 cameras in 16 tiles.
bool TileMapAdmitted(int cameraCount, int nTiles);

struct CameraAssignInput {
  int camera = 0;           // the camera to show
  int cameraCount = 0;      // C
  int nTiles = 4;           // T
  int screenMode = 1;
  bool sequence = false;
  bool customMap = false;   // a stored map is switched on
  const int* map = nullptr; // the screen mode's map (36 entries)
  int bigTileCamera = -1;   // fills tiles past the camera count
};

// Writes the camera of each of the first T tiles.
void AssignTileCameras(const CameraAssignInput& in, int cameras[kMaxTiles]);

// One stored map text into 36 entries: '_' (and any character that gives no
// camera 0..31) is an empty tile (-1); '0' + n is camera n. A text shorter
// than 36 characters leaves the missing tiles empty.
void ParseTileMap(const char* text, int map[kTileMapChars]);
// 36 entries into their text (37 bytes with the NUL); an entry outside 0..31
// is written as '_'.
void FormatTileMap(const int map[kTileMapChars], char text[kTileMapChars + 1]);

// The ten maps from HKLM "Software\ORNO\PEM\CamView" (values "0".."9"); a
// key that does not open or a value that does not read leaves its maps empty.
void LoadTileMaps(int maps[kTileMapCount][kTileMapChars]);
// Writes the ten maps back; nothing when the key does not open.
void SaveTileMaps(const int maps[kTileMapCount][kTileMapChars]);

// The camera count of the edition record brought into 1..32.
int ClampCameraCount(int cameraCount);

// OSD text colour per camera from record.ini section "CamTextColor"
// ("colorR_<n>" ... for n = 1..count), each component its low 8 bits,
// default 255; cameras past the count stay white.
void LoadCameraTextColors(int cameraCount, COLORREF colors[kMaxCameras]);
