/*
 * Computes where the tiles of a split screen lie and which camera each one shows, and loads and
 * stores the settings behind that. A layout starts as an even grid, windowed and for a 1024 x 768
 * full screen; the 3 x 3 and 6 x 6 grids then get their column edges moved, and the big-tile
 * arrangement is built last from the moved cells. Camera assignment works from the tile count
 * alone and may take a stored map, which passes through the text form on its way to and from the
 * registry.
 */
#include "display/TileLayout.h"

#include <algorithm>
#include <cstdio>

#include "program_base/RecordIni.h"
#include "searchcore/IRegistry.h"

namespace {

constexpr const char* kCamViewKey = "Software\\ORNO\\PEM\\CamView";
constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

void Grid(int n, int count, int cw, int ch, int w, int h, RECT* out) {
  for (int i = 0; i < count; ++i) {
    const int col = i % n;
    const int row = i / n;
    RECT& r = out[i];
    r.left = col * cw;
    r.top = row * ch;
    // The last column and row run to the area's edge and so take up what the division left over.
    r.right = col == n - 1 ? w : r.left + cw;
    r.bottom = row == n - 1 ? h : r.top + ch;
  }
}

// Moves the inner column boundaries of an n x n grid: boundary k is the right
// edge of column k and the left edge of column k + 1.
void ShiftColumns(int n, const int* bounds, RECT* tiles) {
  for (int i = 0; i < n * n; ++i) {
    const int col = i % n;
    // The outer edges are left alone, so the grid still fills the area. Both neighbours of a
    // boundary get the same value, which leaves no gap.
    if (col > 0) tiles[i].left = bounds[col - 1];
    if (col < n - 1) tiles[i].right = bounds[col];
  }
}

void ShiftWindowed(int n, int c, bool card, RECT* tiles) {
  if (n == 3) {
    const int plain[2] = {c, 2 * c};
    // For a 640-wide view c is 212, so the boundaries are 214 and 429 here and 212 and 424 in the
    // plain case.
    const int capture[2] = {c + 2, 2 * c + 5};
    ShiftColumns(3, card ? capture : plain, tiles);
  } else if (n == 6) {
    const int plain[5] = {c + 2, 2 * c - 1, 3 * c + 1, 4 * c - 2, 5 * c};
    const int capture[5] = {c, 2 * c + 1, 3 * c + 2, 4 * c + 1, 5 * c + 1};
    ShiftColumns(6, card ? capture : plain, tiles);
  }
}

void ShiftFull(int n, bool card, RECT* tiles) {
  if (n == 3) {
    static const int plain[2] = {340, 680};
    static const int capture[2] = {342, 685};
    ShiftColumns(3, card ? capture : plain, tiles);
  } else if (n == 6) {
    static const int plain[5] = {173, 340, 511, 679, 852};
    static const int capture[5] = {171, 342, 512, 682, 853};
    ShiftColumns(6, card ? capture : plain, tiles);
  }
}

// Tiles 14..31 move past the four middle cells, which become tile 32.
void ArrangeBigTile(RECT* tiles) {
  // Works from a copy, because cells are read after their places have been overwritten.
  RECT g[kMaxTiles];
  std::copy(tiles, tiles + kMaxTiles, g);
  tiles[14] = g[16];
  tiles[15] = g[17];
  tiles[16] = g[18];
  tiles[17] = g[19];
  for (int t = 18; t <= 31; ++t) tiles[t] = g[t + 4];
  // In the 6 x 6 grid the middle cells are 14, 15, 20 and 21. The big tile runs from the top left
  // of 14 to the right edge of 21 and the bottom of 20.
  tiles[32] = RECT{g[14].left, g[14].top, g[21].right, g[20].bottom};
}

void LayoutSingle(const TileLayoutInput& in, RECT& windowed, RECT& full) {
  const int W = in.viewWidth;
  const int H = in.viewHeight;
  // A width of -1 means no frame yet, so there is no native size to centre.
  if (in.fitSingle || in.frameWidth == -1 || in.frameWidth >= 640) {
    windowed = RECT{0, 0, W, H};
    full = RECT{0, 0, kScreenW, kScreenH};
    return;
  }
  int w = in.frameWidth;
  int h = in.frameHeight;
  // A 352-wide frame in a 640 x 480 view, unscaled, becomes 320 x 240 at (160, 120). Full screen
  // it is 512 x 384 at (256, 192).
  if (w == 352) {
    w = 320;
    h = 240;
  } else if (w == 176) {
    w = 160;
    h = 120;
  }
  if (in.scaledTiles) {
    w = static_cast<int>(w * 1.25);
    h = static_cast<int>(h * 1.25);
  }
  int fw = static_cast<int>(w * 1.6);
  int fh = static_cast<int>(h * 1.6);
  // Takes the 1.25 back out, so the full-screen size does not grow with it: 320 becomes 400, then
  // 640, then 512.
  if (in.scaledTiles) {
    fw = static_cast<int>(fw / 1.25);
    fh = static_cast<int>(fh / 1.25);
  }
  const int x = (W - w) / 2;
  const int y = (H - h) / 2;
  windowed = RECT{x, y, x + w, y + h};
  const int fx = (kScreenW - fw) / 2;
  const int fy = (kScreenH - fh) / 2;
  full = RECT{fx, fy, fx + fw, fy + fh};
}

}  // namespace

bool ComputeTileLayout(const TileLayoutInput& in, RECT windowed[kMaxTiles], RECT full[kMaxTiles], int* nTiles) {
  const int W = in.viewWidth;
  const int H = in.viewHeight;
  switch (in.mode) {
    case 0:
      LayoutSingle(in, windowed[0], full[0]);
      *nTiles = 1;
      return true;
    case 1:
      Grid(2, 4, W / 2, H / 2, W, H, windowed);
      Grid(2, 4, 512, 384, kScreenW, kScreenH, full);
      *nTiles = 4;
      return true;
    case 2: {
      const int c = W / 3 - 1;
      Grid(3, 9, c, H / 3, W, H, windowed);
      Grid(3, 9, 340, 256, kScreenW, kScreenH, full);
      ShiftWindowed(3, c, in.captureCard, windowed);
      ShiftFull(3, in.captureCard, full);
      *nTiles = 9;
      return true;
    }
    case 3:
      Grid(4, 16, W / 4, H / 4, W, H, windowed);
      Grid(4, 16, 256, 192, kScreenW, kScreenH, full);
      *nTiles = 16;
      return true;
    case 4: {
      const int c = W / 6;
      Grid(6, 36, c, H / 6, W, H, windowed);
      Grid(6, 36, 170, 128, kScreenW, kScreenH, full);
      ShiftWindowed(6, c, in.captureCard, windowed);
      ShiftFull(6, in.captureCard, full);
      *nTiles = 36;
      // Must follow the column shifts, since the big tile takes its edges from the shifted cells.
      if (in.bigTile) {
        ArrangeBigTile(windowed);
        ArrangeBigTile(full);
        *nTiles = 33;
      }
      return true;
    }
    default:
      return false;
  }
}

bool TileMapAdmitted(int cameraCount, int nTiles) { return nTiles != 33 && !(cameraCount == 16 && nTiles == 16); }

void AssignTileCameras(const CameraAssignInput& in, int cameras[kMaxTiles]) {
  const int T = std::clamp(in.nTiles, 0, kMaxTiles);
  const int C = in.cameraCount;
  // Sequence mode wins over a stored map, and the map wins over the pages of consecutive cameras.
  if (in.sequence) {
    for (int i = 0; i < T; ++i) cameras[i] = in.camera;
    return;
  }
  if (in.customMap && TileMapAdmitted(C, T)) {
    // A single tile shows the requested camera, not the map's first entry.
    if (in.screenMode == 0) {
      cameras[0] = in.camera;
    } else {
      for (int i = 0; i < T; ++i) cameras[i] = in.map ? in.map[i] : -1;
    }
    return;
  }
  // The test of T keeps the loop from standing still when there are no tiles.
  for (int s = 0; T > 0 && s < C; s += T) {
    if (in.camera >= s && in.camera < s + T) {
      for (int i = 0; i < T; ++i) {
        const int cam = s + i;
        // With camera 10, 9 tiles and 16 cameras the page starts at 9: seven tiles show 9 to 15
        // and the last two are empty. With 33 tiles and 32 cameras, tile 32 gets bigTileCamera.
        cameras[i] = cam < C ? cam : (T == 9 ? -1 : in.bigTileCamera);
      }
      return;
    }
  }
  // Reached when the camera lies on no page, for example when it is negative.
  for (int i = 0; i < T; ++i) cameras[i] = -1;
}

void ParseTileMap(const char* text, int map[kTileMapChars]) {
  bool ended = text == nullptr;
  for (int i = 0; i < kTileMapChars; ++i) {
    // Once the NUL is met the text is not read again, so short texts are never read past their
    // end.
    const char ch = ended ? '\0' : text[i];
    if (ch == '\0') ended = true;
    // Cameras above 9 use the characters after '9': ':' is camera 10 and 'O' is camera 31.
    const int cam = ch - '0';
    map[i] = (ended || ch == '_' || cam < 0 || cam >= kMaxCameras) ? -1 : cam;
  }
}

void FormatTileMap(const int map[kTileMapChars], char text[kTileMapChars + 1]) {
  for (int i = 0; i < kTileMapChars; ++i) {
    const int e = map[i];
    text[i] = (e >= 0 && e < kMaxCameras) ? static_cast<char>('0' + e) : '_';
  }
  text[kTileMapChars] = '\0';
}

int ClampCameraCount(int cameraCount) { return std::clamp(cameraCount, 1, kMaxCameras); }

void LoadCameraTextColors(int cameraCount, COLORREF colors[kMaxCameras]) {
  // White first, so cameras past the count have a defined colour.
  for (int i = 0; i < kMaxCameras; ++i) colors[i] = RGB(255, 255, 255);
  const int count = ClampCameraCount(cameraCount);
  for (int n = 1; n <= count; ++n) {
    char key[32];
    BYTE c[3];
    const char* names[3] = {"colorR_%d", "colorG_%d", "colorB_%d"};
    for (int k = 0; k < 3; ++k) {
      // Keys count cameras from 1, the array from 0.
      std::snprintf(key, sizeof key, names[k], n);
      c[k] = static_cast<BYTE>(GetRecordIniInt("CamTextColor", key, 255, "C:\\record.ini", "\\record.ini") & 0xFF);
    }
    colors[n - 1] = RGB(c[0], c[1], c[2]);
  }
}

void LoadTileMaps(int maps[kTileMapCount][kTileMapChars]) {
  // Parsing null empties each map first, so any later failure leaves it empty.
  for (int m = 0; m < kTileMapCount; ++m) ParseTileMap(nullptr, maps[m]);
  IRegistry registry(0, true);
  if (!registry.Open(HKEY_LOCAL_MACHINE, kCamViewKey, true)) return;
  for (int m = 0; m < kTileMapCount; ++m) {
    // Room for the 36 characters and their NUL, so the last tile is read
    // from the text and not from the terminator.
    char text[kTileMapChars + 1] = {};
    // One digit is enough only while there are at most ten maps.
    const char name[2] = {static_cast<char>('0' + m), '\0'};
    if (registry.Query(name, text, sizeof text)) {
      text[kTileMapChars] = '\0';
      ParseTileMap(text, maps[m]);
    }
  }
  registry.Close();
}

void SaveTileMaps(const int maps[kTileMapCount][kTileMapChars]) {
  IRegistry registry(0, true);
  if (!registry.Open(HKEY_LOCAL_MACHINE, kCamViewKey, true)) return;
  for (int m = 0; m < kTileMapCount; ++m) {
    char text[kTileMapChars + 1];
    FormatTileMap(maps[m], text);
    const char name[2] = {static_cast<char>('0' + m), '\0'};
    registry.Set(name, text);
  }
  registry.Close();
}
