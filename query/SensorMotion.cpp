/*
 * Finds motion by comparing small brightness means of a picture with stored ones. Detect has
 * Prepare bring the plane to a working size, splits it into cells of 8 x 8 pixels with four
 * quadrants, marks the cells whose means moved beyond the threshold, and leaves the verdict to
 * Decide, which looks for a large enough group of touching cells. With successive set, the
 * pictures themselves renew the means; otherwise Detect leaves them as they are, for instance as
 * SetReference stored them. The last frame size is shared by all detectors.
 */
#include "query/SensorMotion.h"

#include <cstdlib>
#include <cstring>

#include "ipp/ippi.h"
#include "ipp/ippi_extra.h"

namespace {

constexpr int kCols = CORNO_SensorMotion::kColumns;
constexpr int kRows = CORNO_SensorMotion::kRows;

// Extra pixels after each cell column of a 352-wide picture (32 in all) and
// extra lines after each cell row of a picture not 240 lines high (48).
constexpr BYTE kMotionColumnSkip[kCols] = {1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1,
                                           1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0,
                                           1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
constexpr BYTE kMotionRowSkip[kRows] = {2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2,
                                        2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2};

struct Placement {
  int x[2][kCols];  // [352 wide][column]
  int y[2][kRows];  // [not 240 high][row]
  Placement() {
    int sx = 0, sy = 0;
    for (int c = 0; c < kCols; ++c) {
      x[0][c] = 8 * c;
      x[1][c] = 8 * c + sx;
      sx += kMotionColumnSkip[c];
    }
    for (int r = 0; r < kRows; ++r) {
      y[0][r] = 8 * r;
      y[1][r] = 8 * r + sy;
      sy += kMotionRowSkip[r];
    }
  }
};
const Placement kPlace;

int QuadrantMean(const BYTE* p, int step) {
  int sum = 0;
  for (int j = 0; j < 4; ++j, p += step) sum += p[0] + p[1] + p[2] + p[3];
  return sum / 16;
}

int g_lastWidth = 0;
int g_lastHeight = 0;
bool g_sizeSeen = false;

}  // namespace

// Walks to the root and hangs the node straight under it, so the next search from there is short.
// Only this node is moved, not those between.
CORNO_Cluster* CORNO_Cluster::Find(CORNO_Cluster* node) {
  CORNO_Cluster* root = node;
  while (root->m_pParent) root = root->m_pParent;
  if (node != root && node->m_pParent != root) node->m_pParent = root;
  return root;
}

void CORNO_Cluster::AddCell(CORNO_Cluster* node) { ++Find(node)->m_nCount; }

void CORNO_Cluster::Merge(CORNO_Cluster* a, CORNO_Cluster* b) {
  CORNO_Cluster* ra = Find(a);
  CORNO_Cluster* rb = Find(b);
  // Going on with equal roots would make a root its own parent, and Find would never end.
  if (ra == rb) return;
  rb->m_pParent = ra;
  ra->m_nCount += rb->m_nCount;
}

CORNO_SensorMotion::CORNO_SensorMotion() {
  std::memset(m_anMean, 0xFF, sizeof m_anMean);  // every mean -1
  std::memset(m_abArea, 1, sizeof m_abArea);
  std::memset(m_anChanged, 0, sizeof m_anChanged);
  // May fail; Prepare then still serves pictures that are read in place and refuses those that
  // need resizing.
  m_pWork = ippsMalloc_8u(kWorkWidth * kWorkHeight);
  if (m_pWork) std::memset(m_pWork, 0, kWorkWidth * kWorkHeight);
}

CORNO_SensorMotion::~CORNO_SensorMotion() { ippsFree(m_pWork); }

void CORNO_SensorMotion::ResetReference() { std::memset(m_anMean, 0xFF, sizeof m_anMean); }

void CORNO_SensorMotion::ForgetLastFrameSize() {
  g_lastWidth = g_lastHeight = 0;
  g_sizeSeen = false;
}

// Chooses the size the cell grid works on, or returns false for one it cannot serve. Within the
// size limits, 720 x 576 becomes 320 x 288 with factors 0.444 and 0.5, as 720 is no multiple of
// 352 but 576 is one of 288. A factor too small to fill the height is raised at the end: 160 x 100
// gets 2.4 instead of 2.
bool CORNO_SensorMotion::WorkingSize(int w, int h, Working& k) {
  k = Working{};
  if (w <= 0 || h <= 0 || w > kMaxWidth || h > kMaxHeight) return false;
  double fx = 1, fy = 1;
  int W = 0, H = 0;
  if (w == 320 || w == 352) {
    // Read in place when the plane holds every line the grid samples.
    if (h == 240 || h >= kWorkHeight) {
      k.width = w;
      k.height = h;
      k.inPlace = true;
      return true;
    }
    W = w;
    H = 240;
    fy = static_cast<double>(H) / h;
  } else if (w == 160) {
    W = 320, H = 240, fx = 2, fy = 2;
  } else if (w == 176) {
    if (h > 144) return false;  // would not fit the work buffer
    W = 352, H = 2 * h, fx = 2, fy = 2;
  } else if (w == 640) {
    W = 320, H = 240, fx = 0.5, fy = h == 480 ? 0.5 : 1.0;
  } else if (w == 704) {
    W = 352, fx = 0.5;
    switch (h) {
      case 480: H = 240, fy = 0.5; break;
      case 240: H = 240, fy = 1.0; break;
      case 576: H = 288, fy = 0.5; break;
      case 288: H = 288, fy = 1.0; break;
      default: return false;
    }
  } else {
    W = w % 352 == 0 ? 352 : 320;
    H = h % 288 == 0 ? 288 : 240;
    fx = static_cast<double>(W) / w;
    fy = static_cast<double>(H) / h;
  }
  // A fixed factor that leaves lines of the working picture unwritten (a
  // plane shorter than the table expects) is replaced by one that fills it.
  if (fy * h < H) fy = static_cast<double>(H) / h;
  k.width = W;
  k.height = H;
  k.xFactor = fx;
  k.yFactor = fy;
  return true;
}

// Returns either the caller's plane or m_pWork, which the next resize overwrites. The plane's
// lines must lie w bytes apart.
const BYTE* CORNO_SensorMotion::Prepare(const BYTE* plane, int w, int h, Working& k) {
  if (!plane || !WorkingSize(w, h, k)) return nullptr;
  if (k.inPlace) return plane;
  if (!m_pWork) return nullptr;
  ippiResize_8u_C1R(plane, {w, h}, w, {0, 0, w, h}, m_pWork, k.width, {k.width, k.height},
                    k.xFactor, k.yFactor, IPPI_INTER_CUBIC);
  return m_pWork;
}

void CORNO_SensorMotion::Detect(const BYTE* plane, int w, int h, bool successive) {
  m_bDetected = 0;
  Working k;
  const BYTE* pic = Prepare(plane, w, h, k);
  if (!pic) return;
  const int step = k.width;

  if (!g_sizeSeen) {
    g_sizeSeen = true;
    g_lastWidth = w;
    g_lastHeight = h;
  }
  // A new width and height together give this one picture a threshold of 21, the same as
  // sensitivity 0; sensitivity 3 gives 12 and 6 gives 3.
  if (w != g_lastWidth && h != g_lastHeight) {
    m_nThreshold = 21;
    g_lastWidth = w;
    g_lastHeight = h;
  } else {
    m_nThreshold = (7 - m_nSensitivity) * 3;
  }

  const int* xs = kPlace.x[k.width == 352 ? 1 : 0];
  const int* ys = kPlace.y[k.height != 240 ? 1 : 0];
  // Quadrant order: top-left, bottom-left, top-right, bottom-right.
  static constexpr int kSx[4] = {0, 0, 1, 1};
  static constexpr int kSy[4] = {0, 1, 0, 1};
  int total = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (m_abArea[r][c] == 0) {
        m_anChanged[r][c] = 0;
        continue;
      }
      if (successive) m_abArea[r][c] = 1;
      const BYTE* cell = pic + static_cast<size_t>(ys[r]) * step + xs[c];
      int changed = 0;
      // Two changed quadrants settle a cell, so the count never exceeds 2. The quadrants not
      // visited also keep their old means.
      for (int q = 0; q < 4 && changed < 2; ++q) {
        const int sx = kSx[q], sy = kSy[q];
        const int mean = QuadrantMean(cell + static_cast<size_t>(4 * sy) * step + 4 * sx, step);
        int32_t& stored = m_anMean[r][c][sy][sx];
        if (successive) {
          // A stored -1 means no mean yet: the first picture only fills the store and cannot count
          // as a change.
          if (stored != -1 && std::abs(stored - mean) > m_nThreshold) ++changed;
          stored = mean;
        } else if (std::abs(stored - mean) > m_nThreshold) {
          ++changed;
        }
      }
      m_anChanged[r][c] = static_cast<int8_t>(changed);
      if (changed) {
        m_abArea[r][c] = 2;
        ++total;
      }
    }
  }
  Decide(total);
}

void CORNO_SensorMotion::Decide(int total) {
  if (total < m_nMinCells) return;
  auto lone = [&](int r, int c) {
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        if (!dr && !dc) continue;
        const int rr = r + dr, cc = c + dc;
        if (rr < 0 || rr >= kRows || cc < 0 || cc >= kCols) continue;
        if (m_anChanged[rr][cc]) return false;
      }
    return true;
  };
  // Drops cells with a single changed quadrant and no changed neighbour. Clearing in place does
  // not disturb the scan, because a lone cell has no changed neighbour whose own test could turn
  // out differently.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (m_anChanged[r][c] == 1 && lone(r, c)) m_anChanged[r][c] = 0;

  // No two cells that open a label touch, so at most 20 x 15 labels arise.
  constexpr int kNodes = 300;
  CORNO_Cluster nodes[kNodes];
  int label[kRows][kCols];
  int next = 0;
  // Above left, above, above right and left are the neighbours the scan has already labelled. The
  // first one found gives the cell its label; a further one from another cluster is merged, which
  // joins the two arms of a V at its tip.
  static constexpr int kDr[4] = {-1, -1, -1, 0};
  static constexpr int kDc[4] = {-1, 0, 1, -1};
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      label[r][c] = -1;
      if (m_anChanged[r][c] == 0) continue;
      CORNO_Cluster* first = nullptr;
      for (int n = 0; n < 4; ++n) {
        const int rr = r + kDr[n], cc = c + kDc[n];
        if (rr < 0 || cc < 0 || cc >= kCols || label[rr][cc] < 0) continue;
        CORNO_Cluster* node = &nodes[label[rr][cc]];
        if (!first) {
          first = node;
          label[r][c] = label[rr][cc];
          CORNO_Cluster::AddCell(first);
        } else if (CORNO_Cluster::Find(node) != CORNO_Cluster::Find(first)) {
          CORNO_Cluster::Merge(first, node);
        }
      }
      if (!first && next < kNodes) {
        label[r][c] = next;
        CORNO_Cluster::AddCell(&nodes[next++]);
      }
    }
  }
  // A merged node keeps its old count, but that is never more than its root's, so testing all
  // nodes gives the same answer as testing the roots.
  for (int i = 0; i < next; ++i)
    if (nodes[i].m_nCount >= m_nMinCells) {
      m_bDetected = 1;
      return;
    }
}

void CORNO_SensorMotion::SetReference(const CORNO_Image& image) {
  ResetReference();
  const int w = image.m_nWidth, h = image.m_nHeight;
  const BYTE* bgr = image.pixels();
  Working k;
  if (!bgr || !WorkingSize(w, h, k)) return;
  const size_t pixels = static_cast<size_t>(w) * h;
  // The packed picture takes 2 bytes a pixel, the planar one 1.5: for 352 x 288 that is 202752 and
  // 152064 bytes.
  Ipp8u* packed = ippsMalloc_8u(static_cast<int>(2 * pixels));
  if (!packed) return;  // no reference: every mean stays -1
  Ipp8u* planar = ippsMalloc_8u(static_cast<int>(pixels + pixels / 2));
  if (!planar) {
    ippsFree(packed);
    return;
  }
  // Lines and columns an odd size leaves out of the conversions read as 0.
  std::memset(planar, 0, pixels + pixels / 2);
  ippiBGRToYCbCr422_8u_C3C2R(bgr, 3 * w, packed, 2 * w, {w, h});
  Ipp8u* planes[3] = {planar, planar + pixels, planar + pixels + pixels / 4};
  int steps[3] = {w, w / 2, w / 2};
  ippiYCbCr422ToYCbCr420_8u_C2P3R(packed, 2 * w, planes, steps, {w, h});
  ippsFree(packed);

  const BYTE* pic = Prepare(planar, w, h, k);
  if (pic) {
    const int step = k.width;
    const int* xs = kPlace.x[k.width == 352 ? 1 : 0];
    const int* ys = kPlace.y[k.height != 240 ? 1 : 0];
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        if (m_abArea[r][c] == 0) continue;
        const BYTE* cell = pic + static_cast<size_t>(ys[r]) * step + xs[c];
        for (int sy = 0; sy < 2; ++sy)
          for (int sx = 0; sx < 2; ++sx)
            m_anMean[r][c][sy][sx] =
                QuadrantMean(cell + static_cast<size_t>(4 * sy) * step + 4 * sx, step);
      }
  }
  // Not earlier: for a size read in place, pic points into planar.
  ippsFree(planar);
}
