#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "query/SensorMotion.h"

namespace motion_detector_test {

namespace {

using Plane = std::vector<BYTE>;

Plane Flat(int w, int h, BYTE v) { return Plane(static_cast<size_t>(w) * h, v); }

void Fill(Plane& p, int w, int x0, int y0, int x1, int y1, BYTE v) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) p[static_cast<size_t>(y) * w + x] = v;
}

// A 320 x 240 plane where the given cells (8 x 8 pixels each) are set to v.
Plane Cells(std::initializer_list<std::pair<int, int>> cells, BYTE v, BYTE ground = 50) {
  Plane p = Flat(320, 240, ground);
  for (auto [r, c] : cells) Fill(p, 320, 8 * c, 8 * r, 8 * c + 8, 8 * r + 8, v);
  return p;
}

class MotionDetector : public ::testing::Test {
 protected:
  void SetUp() override {
    CORNO_SensorMotion::ForgetLastFrameSize();
    // Establish the shared size with a frame of the working size.
    Plane p = Flat(320, 240, 50);
    d.Detect(p.data(), 320, 240, true);
    d.ResetReference();
  }
  bool Run(const Plane& p, bool successive = true, int w = 320, int h = 240) {
    d.Detect(p.data(), w, h, successive);
    return d.IsDetected();
  }
  CORNO_SensorMotion d;
};

TEST(MotionWorkingSize, Table) {
  struct Case {
    int w, h;
    bool ok;
    int W, H;
    bool inPlace;
  } cases[] = {
      {320, 240, true, 320, 240, true},   {352, 288, true, 352, 288, true},
      {352, 480, true, 352, 480, true},   {320, 200, true, 320, 240, false},
      {352, 260, true, 352, 240, false},  {160, 120, true, 320, 240, false},
      {160, 100, true, 320, 240, false},  {176, 144, true, 352, 288, false},
      {176, 120, true, 352, 240, false},  {176, 145, false, 0, 0, false},
      {640, 480, true, 320, 240, false},  {640, 240, true, 320, 240, false},
      {704, 480, true, 352, 240, false},  {704, 240, true, 352, 240, false},
      {704, 576, true, 352, 288, false},  {704, 288, true, 352, 288, false},
      {704, 300, false, 0, 0, false},     {1408, 1152, true, 352, 288, false},
      {720, 480, true, 320, 240, false},  {1920, 1200, true, 320, 240, false},
      {1921, 100, false, 0, 0, false},    {100, 1201, false, 0, 0, false},
      {0, 240, false, 0, 0, false},       {320, -1, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    CORNO_SensorMotion::Working k;
    EXPECT_EQ(CORNO_SensorMotion::WorkingSize(c.w, c.h, k), c.ok) << c.w << "x" << c.h;
    if (!c.ok) continue;
    EXPECT_EQ(k.width, c.W) << c.w << "x" << c.h;
    EXPECT_EQ(k.height, c.H) << c.w << "x" << c.h;
    EXPECT_EQ(k.inPlace, c.inPlace) << c.w << "x" << c.h;
    if (!c.inPlace) {
      EXPECT_GE(k.yFactor * c.h, c.H) << "every working line is written";
    }
  }
}

TEST_F(MotionDetector, FirstSuccessiveFrameOnlyStoresMeans) {
  Plane p = Cells({{3, 3}}, 200);
  EXPECT_FALSE(Run(p));
  EXPECT_EQ(d.m_anMean[3][3][0][0], 200);
  EXPECT_EQ(d.m_anMean[3][3][1][1], 200);
  EXPECT_EQ(d.m_anMean[0][0][0][1], 50);
}

TEST_F(MotionDetector, ThresholdFollowsSensitivity) {
  d.m_nMinCells = 1;
  struct Case {
    int sensitivity, delta;
    bool hit;
  } cases[] = {{2, 15, false}, {2, 16, true}, {0, 21, false}, {0, 22, true}, {4, 9, false}, {4, 10, true}};
  for (const Case& c : cases) {
    d.ResetReference();
    d.m_nSensitivity = c.sensitivity;
    Run(Flat(320, 240, 50));
    // Two changed quadrants in one cell make a group of one.
    EXPECT_EQ(Run(Cells({{5, 5}}, static_cast<BYTE>(50 + c.delta))), c.hit)
        << c.sensitivity << " " << c.delta;
    EXPECT_EQ(d.m_nThreshold, (7 - c.sensitivity) * 3);
  }
}

TEST_F(MotionDetector, NewFrameSizeUsesThresholdTwentyOne) {
  d.m_nMinCells = 1;
  Run(Flat(352, 288, 50), true, 352, 288);  // both dimensions differ
  EXPECT_EQ(d.m_nThreshold, 21);
  Run(Flat(352, 288, 50), true, 352, 288);
  EXPECT_EQ(d.m_nThreshold, 15);
  Plane tall = Flat(352, 480, 50);
  Run(tall, true, 352, 480);  // height only: the last size stays
  EXPECT_EQ(d.m_nThreshold, 15);
  Run(Flat(320, 240, 50));
  EXPECT_EQ(d.m_nThreshold, 21);
}

TEST_F(MotionDetector, NoiseAndGroups) {
  struct Case {
    const char* what;
    int minCells;
    Plane frame;
    bool hit;
  };
  Plane oneQuadrant = Flat(320, 240, 50);
  Fill(oneQuadrant, 320, 80, 80, 84, 84, 250);  // top-left quadrant of cell (10, 10)
  Plane diagonal = Cells({{4, 4}, {5, 5}}, 250);
  Plane ten = Cells({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {20, 1}, {20, 2}, {20, 3}, {20, 4}, {20, 5}}, 250);
  std::vector<Case> cases = {
      {"lone one-quadrant cell is noise", 1, oneQuadrant, false},
      {"lone two-quadrant cell is a group of one", 1, Cells({{10, 10}}, 250), true},
      {"corner touch joins a group", 2, diagonal, true},
      {"two groups of five, not one of ten", 10, ten, false},
      {"ten in a row", 10, Cells({{7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}, {7, 8}, {7, 9}, {7, 10}}, 250), true},
      {"min 0, nothing changed", 0, Flat(320, 240, 50), false},
      {"min 0, one cell", 0, Cells({{2, 30}}, 250), true},
  };
  for (Case& c : cases) {
    d.ResetReference();
    d.m_nMinCells = c.minCells;
    Run(Flat(320, 240, 50));
    EXPECT_EQ(Run(c.frame), c.hit) << c.what;
  }
  // A cell cleared as noise keeps its changed mark in the area.
  d.ResetReference();
  d.m_nMinCells = 1;
  Run(Flat(320, 240, 50));
  Run(oneQuadrant);
  EXPECT_EQ(d.m_abArea[10][10], 2);
  EXPECT_EQ(d.m_anChanged[10][10], 0);
}

TEST_F(MotionDetector, AreaLimitsTheSearch) {
  std::memset(d.m_abArea, 0, sizeof d.m_abArea);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) d.m_abArea[r][c] = 1;
  d.m_nMinCells = 4;
  Run(Flat(320, 240, 50));
  EXPECT_FALSE(Run(Cells({{10, 10}, {10, 11}, {11, 10}, {11, 11}}, 250)));
  EXPECT_EQ(d.m_abArea[10][10], 0);
  EXPECT_TRUE(Run(Cells({{1, 1}, {1, 2}, {2, 1}, {2, 2}}, 250)));
}

TEST_F(MotionDetector, ReferenceMode) {
  // A reference picture in blue-green-red: grey 100 everywhere.
  std::vector<BYTE> bgr(320 * 240 * 3, 100);
  CORNO_Image image(0, 0, 3);
  ASSERT_TRUE(image.SetData(bgr.data(), 320, 240));
  std::memset(d.m_abArea, 0, sizeof d.m_abArea);
  d.m_abArea[0][0] = d.m_abArea[0][1] = 1;
  d.SetReference(image);
  const int luma = 16 + (257 * 100 + 504 * 100 + 98 * 100 + 500) / 1000;  // 102
  EXPECT_EQ(d.m_anMean[0][0][1][1], luma);
  EXPECT_EQ(d.m_anMean[5][5][0][0], -1);  // outside the area: no value
  d.m_nMinCells = 1;
  EXPECT_FALSE(Run(Flat(320, 240, static_cast<BYTE>(luma))));
  EXPECT_TRUE(Run(Cells({{0, 1}}, 200, static_cast<BYTE>(luma)), false));
  EXPECT_EQ(d.m_anMean[0][1][0][0], luma);  // reference mode keeps the stored means
  // A cell added after the reference compares against -1: a mean of at
  // least the threshold counts as changed.
  d.m_abArea[20][20] = 1;
  std::memset(d.m_abArea, 0, 2);
  EXPECT_FALSE(Run(Flat(320, 240, 14), false));
  EXPECT_TRUE(Run(Flat(320, 240, 15), false));
}

TEST_F(MotionDetector, ScaledFramesUseTheSkipTables) {
  // The bottom-right source corner changes; after doubling it lies under the
  // last cell only where the skip tables spread the grid over the picture.
  struct Case {
    int h;
    int lastRowChanged;  // 1 when cell (29, 39) must change
  } cases[] = {{144, 1}, {120, 1}};
  for (const Case& c : cases) {
    d.ResetReference();
    d.m_nMinCells = 0;
    Plane flat = Flat(176, c.h, 50);
    Run(flat, true, 176, c.h);
    Plane corner = flat;
    Fill(corner, 176, 172, c.h - 4, 176, c.h, 250);
    Run(corner, true, 176, c.h);
    EXPECT_EQ(d.m_abArea[29][39], 2) << c.h;
    EXPECT_EQ(d.m_abArea[27][39], 1) << c.h;
    EXPECT_EQ(d.m_abArea[29][37], 1) << c.h;
  }
}

TEST_F(MotionDetector, ShortAndRefusedPlanes) {
  d.m_nMinCells = 1;
  // A 320 x 200 plane is scaled, not read past its end.
  Plane shortPlane = Flat(320, 200, 50);
  Run(shortPlane, true, 320, 200);
  Fill(shortPlane, 320, 0, 180, 320, 200, 250);
  EXPECT_TRUE(Run(shortPlane, true, 320, 200));
  // Refused sizes: no hit and no stored mean touched.
  d.ResetReference();
  const int sizes[][2] = {{176, 200}, {704, 300}, {2000, 100}, {0, 0}};
  for (auto [w, h] : sizes) {
    Plane p(static_cast<size_t>(w) * h, 250);
    d.m_bDetected = 1;
    d.Detect(p.data(), w, h, true);
    EXPECT_FALSE(d.IsDetected()) << w << "x" << h;
    EXPECT_EQ(d.m_anMean[0][0][0][0], -1) << w << "x" << h;
  }
  d.Detect(nullptr, 320, 240, true);
  EXPECT_FALSE(d.IsDetected());
}

TEST(MotionCluster, FindAddMerge) {
  CORNO_Cluster a, b, c;
  CORNO_Cluster::AddCell(&a);
  CORNO_Cluster::AddCell(&b);
  CORNO_Cluster::AddCell(&b);
  CORNO_Cluster::AddCell(&c);
  CORNO_Cluster::Merge(&a, &b);
  CORNO_Cluster::Merge(&c, &b);  // b's root is a: a goes under c
  EXPECT_EQ(CORNO_Cluster::Find(&b), &c);
  EXPECT_EQ(b.m_pParent, &c);  // re-pointed at the root
  EXPECT_EQ(c.m_nCount, 4);
  CORNO_Cluster::Merge(&a, &c);  // one tree already
  EXPECT_EQ(c.m_nCount, 4);
  CORNO_Cluster::AddCell(&a);
  EXPECT_EQ(c.m_nCount, 5);
}

}  // namespace

}  // namespace motion_detector_test
