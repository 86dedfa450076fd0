// The motion detector of the motion search: a grid of 40 x 30 cells over a
// working picture of 320 or 352 pixels by 240 or 288 lines. Every cell is
// reduced to four quadrant means and compared with the previous frame
// (successive-frame mode) or with a reference picture (reference mode). A
// frame is a hit when enough cells inside the area changed and the largest
// group of changed cells touching in the eight directions is big enough.
#pragma once

#include <cstdint>

#include "searchcore/CORNO_Image.h"
#include "win32/types.h"

// A union-find node: the cells counted into one group of changed cells.
class CORNO_Cluster {
 public:
  CORNO_Cluster() = default;
  virtual ~CORNO_Cluster() = default;

  // The root of the node's tree; the node is re-pointed straight at it.
  static CORNO_Cluster* Find(CORNO_Cluster* node);
  // Adds one cell to the count of the node's root.
  static void AddCell(CORNO_Cluster* node);
  // Hangs the root of b under the root of a (when they differ).
  static void Merge(CORNO_Cluster* a, CORNO_Cluster* b);

  int m_nCount = 0;                    // exact only at a root
  CORNO_Cluster* m_pParent = nullptr;  // null for a root
};

class CORNO_Sensor {
 public:
  CORNO_Sensor() = default;
  virtual ~CORNO_Sensor() = default;
  virtual bool IsDetected() { return false; }

  int32_t m_bDetected = 0;
};

class CORNO_SensorMotion : public CORNO_Sensor {
 public:
  static constexpr int kColumns = 40, kRows = 30;
  static constexpr int kWorkWidth = 352, kWorkHeight = 288;
  // Largest frame the detector takes; larger ones are no hit.
  static constexpr int kMaxWidth = 1920, kMaxHeight = 1200;

  CORNO_SensorMotion();
  ~CORNO_SensorMotion() override;
  CORNO_SensorMotion(const CORNO_SensorMotion&) = delete;
  CORNO_SensorMotion& operator=(const CORNO_SensorMotion&) = delete;

  bool IsDetected() override { return m_bDetected != 0; }

  // Examines one luminance plane of width x height bytes (rows of exactly
  // width bytes, top row first). `successive`: compare with the previous
  // frame; otherwise with the reference. Frames of a size the detector does
  // not handle (see WorkingSize) are no hit and change nothing else.
  void Detect(const BYTE* plane, int width, int height, bool successive);
  // Takes the means of a 24-bit blue-green-red picture as the reference, for
  // the cells inside the area.
  void SetReference(const CORNO_Image& image);
  // Forgets every stored mean.
  void ResetReference();

  // The working picture of a width x height plane: its size, whether the
  // plane is read in place, and the scale factors otherwise. False for sizes
  // the detector refuses: not positive, above kMaxWidth x kMaxHeight,
  // 176 wide and more than 144 lines high, 704 wide and not 240, 288, 480 or
  // 576 lines high.
  struct Working {
    int width = 0, height = 0;
    bool inPlace = false;
    double xFactor = 1, yFactor = 1;
  };
  static bool WorkingSize(int width, int height, Working& working);
  // The frame size the threshold compares with is shared by all detectors
  // and taken from the first frame; this forgets it.
  static void ForgetLastFrameSize();

  int32_t m_nSensitivity = 2;                 // 0 to 4
  int32_t m_anMean[kRows][kColumns][2][2];    // row, column, sy, sx; -1: no value
  uint8_t m_abArea[kRows][kColumns];          // 0 outside, 1 inside, 2 inside and changed
  int8_t m_anChanged[kRows][kColumns];        // changed quadrants of the last frame
  int32_t m_nThreshold = 0;
  int32_t m_nMinCells = 10;
  BYTE* m_pWork = nullptr;                    // kWorkWidth x kWorkHeight bytes

 private:
  // The working picture of the plane (in place or scaled into m_pWork) and
  // its row step; null when the size is refused.
  const BYTE* Prepare(const BYTE* plane, int width, int height, Working& working);
  void Decide(int total);
};
