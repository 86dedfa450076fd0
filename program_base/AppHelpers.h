// Helpers the main window, the panels, the settings pages and the export
// dialogs share: the one path to the search core's playback mode, the
// disc-burning program's process and window, choosing a file to save to,
// the start directory, date and time picker formats, starting processes,
// bringing windows forward and the running system's version in words.
#pragma once

#include <afx.h>
#include <windows.h>

class ISearchCore;

// Sets the core's playback mode (none: only the registry) and publishes it in
// the registry ("PlaybackMode"); a negative mode resets: stop when the core
// exists, "PlaybackMode" deleted, "ClipAuth" set to 1.
void SetPlaybackMode(ISearchCore* core, int mode, long time, int param, bool flag);
// The mode that resets.
constexpr int kPlaybackModeReset = -1;

// What the user is told of the banks the program left out as damaged
// ("00001, 00003"): "The recording data is damaged. (Bank 00001, 00003)".
CString DamagedBanksText(const CString& banks);

// The disc-burning program's window of the thread stored in "BurnerId".
HWND FindBurnerWindow(DWORD& threadId);
void SaveBurnerId(DWORD threadId);

// Runs the save dialog until the user picks a folder outside the recorder's
// bank stores or cancels: 1 chosen (outPath holds the path), 2 cancelled.
int ChooseSaveFile(LPCTSTR extension, LPCTSTR filter, CString& outPath, LPCTSTR title, LPCTSTR fileName);
// Whether a chosen path lies in a recorder's bank store ("X:\KTBANK" or
// "X:\KUBANK"), where clips may not go.
bool IsBankStorePath(const CString& path);

// The working directory at the first call (the program makes it at start).
const char* GetStartDirectory();

void SetDateFormatStyle(HWND picker, int style);
void SetTimeFormatStyle(HWND picker, int style);
// The formats behind the two (null: the style sets nothing).
const char* DateFormatOfStyle(int style);
const char* TimeFormatOfStyle(int style, const CString& languageCode);

HWND FindThreadTopWindow(DWORD threadId);
void ActivateWindow(HWND hwnd);
DWORD LaunchProcess(LPCTSTR commandLine);
// Starts the command line and returns the first top-level window of its main
// thread, waiting at most `waitMs` for the process to show one.
HWND LaunchProcessAndFindWindow(LPCTSTR commandLine, DWORD waitMs = 10000);

CString GetWindowsVersionText();
// The text for the given version record; `extended` says whether the
// record's extended half was filled.
CString DescribeWindowsVersion(const OSVERSIONINFOEXA& info, bool extended);
