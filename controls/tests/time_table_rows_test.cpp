/*
 * Checks the two decisions behind the camera rows, away from any window. ComputeRecordedRows
 * reduces the day map to one flag per row, and ChooseCamera uses such flags, with the present row
 * and the playing state, to decide what a click on a row does. The tests feed both with plain
 * arrays and compare the results.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls/TimeTableRows.h"
#include "searchcore/ISearchCore.h"

namespace time_table_rows_test {

namespace {

// A row counts as recorded if the sum of its signed bytes is above zero. Audio has its own row 32
// in the map, but its flag comes right after the last camera, so with 4 cameras it is rec[4].
TEST(TimeTableRows, RecordedRowsSumSignedBytesPerRowLength) {
  std::vector<signed char> map(searchcore::kDayMapBytes, 0);
  map[5] = 2;                          // camera 0: recorded
  map[1440 + 10] = 1;                  // camera 1: 1 - 2 = -1, not recorded
  map[1440 + 11] = -2;
  map[2 * 1440 + 1439] = 1;            // camera 2's last minute
  map[1440 * 32 + 7] = 3;              // audio map
  // Room for 32 cameras and the audio flag that follows them.
  bool rec[33] = {};
  ComputeRecordedRows(map.data(), static_cast<int>(map.size()), 1440, 4, false, rec);
  EXPECT_EQ(std::vector<bool>(rec, rec + 5), (std::vector<bool>{true, false, true, false, true}));

  // Time-lapse rows are 3600 long: camera 1's recording at position 3000 is
  // its own, not camera 2's.
  std::fill(map.begin(), map.end(), 0);
  // Byte 6600. Split into rows of 3600 it is position 3000 of row 1, while rows of 1440 would put
  // it in row 4, so the row length must match the kind of data.
  map[3600 + 3000] = 1;
  ComputeRecordedRows(map.data(), static_cast<int>(map.size()), 3600, 4, false, rec);
  EXPECT_EQ(std::vector<bool>(rec, rec + 5), (std::vector<bool>{false, true, false, false, false}));

  // Rows beyond the map read nothing; the docked panel marks every row.
  ComputeRecordedRows(map.data(), static_cast<int>(map.size()), 3600, 32, false, rec);
  EXPECT_FALSE(rec[31]);
  // A map size of 0 shows that with the flag set the answer does not depend on the data. Index 32
  // is the audio row.
  ComputeRecordedRows(map.data(), 0, 1440, 32, true, rec);
  for (int k = 0; k <= 32; ++k) EXPECT_TRUE(rec[k]);
}

// Here c is the row clicked and r the row selected before. Row 4 is marked as recorded and is
// still refused, because the audio row cannot be chosen. A refused click selects r again and asks
// for the list to be restored; with r = -1 there is nothing to go back to. Clicking r itself
// toggles the solo camera, which needs a custom map and a core that is not playing.
TEST(TimeTableRows, CameraChoice) {
  const bool rec[5] = {true, false, true, true, true};  // 4 cameras + audio
  using K = CameraChoice::Kind;
  struct Case {
    const char* what;
    int c, r;
    bool customMap, playing;
    int solo;
    K kind;
    int row;
    bool clearSolo, restore, play;
  } cases[] = {
      {"a recorded row", 2, 3, false, false, -1, K::kSelect, 2, false, false, true},
      {"while playing: no new play", 2, 3, false, true, -1, K::kSelect, 2, false, false, false},
      {"refused row returns to 3", 1, 3, false, false, -1, K::kSelect, 3, false, true, true},
      {"the audio row is refused", 4, 3, false, false, -1, K::kSelect, 3, false, true, true},
      {"refused with no row to return to", 1, -1, true, false, -1, K::kNothing, -1, true, true, false},
      {"new row clears the solo camera", 2, 3, true, false, 3, K::kSelect, 2, true, false, true},
      {"again: solo on", 3, 3, true, false, -1, K::kSolo, 3, false, false, false},
      {"again: solo off", 3, 3, true, false, 3, K::kSolo, -1, false, false, false},
      {"again without a tile map", 3, 3, false, false, -1, K::kNothing, -1, false, false, false},
      {"again while playing", 3, 3, true, true, -1, K::kNothing, -1, false, false, false},
  };
  for (const Case& c : cases) {
    const CameraChoice got = ChooseCamera(c.c, c.r, rec, 4, c.customMap, c.playing, c.solo);
    EXPECT_EQ(got.kind, c.kind) << c.what;
    EXPECT_EQ(got.row, c.row) << c.what;
    EXPECT_EQ(got.clearSolo, c.clearSolo) << c.what;
    EXPECT_EQ(got.restoreCamList, c.restore) << c.what;
    EXPECT_EQ(got.play, c.play) << c.what;
  }
}

}  // namespace

}  // namespace time_table_rows_test
