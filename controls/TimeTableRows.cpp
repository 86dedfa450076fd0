/*
 * Sums each row's bytes in the day map into a recorded flag, then uses those flags to decide what
 * a changed camera-list row leads to. Both functions work on their arguments alone and keep no
 * state.
 */
#include "controls/TimeTableRows.h"

namespace {
constexpr int kAudioMapOffset = 1440 * 32;

long RowSum(const signed char* map, int mapBytes, long start, int length) {
  long sum = 0;
  // A row that starts at or past the map's end sums to 0 and so counts as not recorded.
  for (long i = start; i < start + length && i < mapBytes; ++i) sum += map[i];
  return sum;
}
}  // namespace

void ComputeRecordedRows(const signed char* dayMap, int mapBytes, int rowLength, int cameraCount, bool allRecorded,
                         bool* recorded) {
  // The bound is inclusive, so `recorded` needs cameraCount + 1 elements.
  for (int k = 0; k <= cameraCount; ++k) {
    if (allRecorded) {
      recorded[k] = true;
      continue;
    }
    const bool audio = k == cameraCount;
    const long start = audio ? kAudioMapOffset : static_cast<long>(rowLength) * k;
    recorded[k] = RowSum(dayMap, mapBytes, start, audio ? 1440 : rowLength) > 0;
  }
}

CameraChoice ChooseCamera(int c, int r, const bool* recorded, int cameraCount, bool customMap, bool playing,
                          int soloCamera) {
  CameraChoice out;
  if (c == r) {
    if (!customMap || playing) return out;
    out.kind = CameraChoice::kSolo;
    // Clicking row 2 again gives row 2 when there is no solo camera, and -1 when any row is solo.
    out.row = soloCamera == -1 ? c : -1;
    return out;
  }
  out.clearSolo = customMap;
  if (c < 0 || c > cameraCount || !recorded[c]) {
    c = r;
    out.restoreCamList = true;
  }
  // An audio row with recordings passes the test above, so it has to be refused here.
  if (c == cameraCount) {
    c = r;
    out.restoreCamList = true;
  }
  out.row = c;
  // Back on no row at all: there is no camera to select or play.
  if (c < 0) return out;
  out.kind = CameraChoice::kSelect;
  out.play = !playing;
  return out;
}
