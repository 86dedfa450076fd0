// The time table's rules for its camera rows, kept apart from the windows:
// which rows have recordings on the shown day, and what a click on a row of
// the camera list leads to.
#pragma once

// Flags of rows 0 .. cameraCount (the last is the audio row) from the search
// core's day map: a row has recordings when its bytes, taken as signed
// values, sum above 0. Camera rows are `rowLength` bytes (1440, or 3600 for
// time-lapse data) one after another; the audio row is the 1440 bytes where
// row 32 of the 1440-byte layout lies. Reads never pass `mapBytes`. The
// docked panel marks every row.
void ComputeRecordedRows(const signed char* dayMap, int mapBytes, int rowLength, int cameraCount, bool allRecorded,
                         bool* recorded);

// What a change of the camera list's row leads to.
struct CameraChoice {
  enum Kind {
    kNothing,  // the selected row clicked again, nothing to do
    kSolo,     // send WM_SOLO_CAMERA(row); row -1 clears the solo camera
    kSelect,   // select `row` in both lists and send WM_CAMERA_SELECTED(row)
  } kind = kNothing;
  int row = -1;
  bool clearSolo = false;        // the solo camera is cleared first, silently
  bool restoreCamList = false;   // the camera list goes back to `row`
  bool play = false;             // show the camera alone and play from the cursor
};

// c: the camera list's new row; r: the record list's row; soloCamera: the
// solo row, -1 none; customMap: the display places cameras by a tile map.
// A row without recordings, and the audio row, are refused: the record
// list's row stays, and when there is none the choice ends there.
CameraChoice ChooseCamera(int c, int r, const bool* recorded, int cameraCount, bool customMap, bool playing,
                          int soloCamera);
