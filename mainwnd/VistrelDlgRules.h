// Small rules of the main window's host protocol, commands and requests
// that need no window: what the handlers decide from plain values.
#pragma once

#include <utility>
#include <vector>

#include <windows.h>

// Cameras that peers and records name index the program's 32-entry camera
// tables; anything outside 0..31 is refused.
constexpr int kCameraSlots = 32;
inline bool IsCameraSlot(long long camera) { return camera >= 0 && camera < kCameraSlots; }

// True when a drive of the logical-drive mask is a CD-ROM drive.
bool HasCdDrive();

// The date and time format code told to the host: 2 x date format + 1, plus
// 1 for the 12-hour clock (time format 1); 0 for a date format outside 0..5.
int GetHostFormatCode(int timeFormat, int dateFormat);

// The next level of the on-screen data mask under the OSD button:
// 0 -> 1 -> 9 -> 8 -> 0; any other mask stays.
int NextOsdMask(int mask);

// The drive a drive setting names: its one letter, upper-cased, when the
// setting is exactly one letter long; blank (' ') otherwise.
char DriveOfSetting(const char* setting);

// The WM_USER+2005 pairs (wParam, lParam) that answer a local-dates request
// (0 all four values, 1..4 one of them, anything else none) for dates in
// ascending order, `now` being the current time (32-bit time values, seconds):
// (1, first), (2, last), (3, count), (4, days from first to now + 1 - count),
// then always (5, 0). No dates: nothing at all.
std::vector<std::pair<WPARAM, LPARAM>> LocalDatesAnswer(const std::vector<LONG>& dates, int request, LONG now);

// The play mode and play argument of a query result chosen on the shown day
// (the high word of WM_USER+12): low 11 bits n, top 5 bits; n >= 1000 is a
// text-in hit (mode 22, n - 1000 used), else mode 12. Argument:
// (top 5 bits << 11) + n.
struct QueryResultPlay {
    int mode;
    int argument;
};
QueryResultPlay QueryResultPlayOf(WORD extra);
