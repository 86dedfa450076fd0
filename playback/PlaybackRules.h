// The playback handlers' rules that are plain data and arithmetic: the
// request kinds and what each asks of the core, the refresh rule, the core
// error texts, picture sizes of single images, the audio rate of a block,
// remote-control keys, event titles and the text-in "already written" mark.
// The main window's handlers apply them; keeping
// them here lets them be tested against the fake core without a window.
#pragma once

#include <cstdint>

#include "afxtempl.h"
#include "atltime.h"
#include "controls/PlayButtonIds.h"
#include "idatetime.h"
#include "searchcore/ISearchCore.h"
#include "win32/crt.h"
#include "win32/types.h"

namespace playback {

// ---- Request kinds (the pending go-to request) --------------------------------
enum RequestKind : int {
  kRequestNone = 0,
  kRequestOpenSource = 1,     // open the default source at the next paint
  kRequestCalendarDay = 2,
  kRequestBookmark = 3,
  kRequestExplicitTime = 4,   // camera and time written by the sender
  kRequestWaitLast = 5,       // waiting for the day's last image
  kRequestQueryStart = 6,     // a query run or an export plays its start time
  kRequestSourceRemoved = 7,  // the drive went away while the core loaded
  kRequestQueryResult = 8,
  kRequestLogin = 9,          // make the stored network login at the next paint
  kRequestRetry = 10,
  kRequestTextInResult = 11,
};

// What the day-information handler does for a kind.
enum class DayAction {
  Close,          // only close the working window
  PlayLastOfDay,  // kind 2
  Bookmark,       // kind 3
  ExplicitTime,   // kind 4
  SourceRemoved,  // kind 7
  QueryResult,    // kind 8
  Retry,          // kind 10
  TextInResult,   // kind 11
};

struct RequestKindRule {
  bool selectsCalendarDay;  // the go-to handler selects the requested day in the calendar
  bool showsSingleLayout;   // ... and shows the single-camera layout on the layout buttons
  DayAction onDayReady;
  int playMode;             // the mode played on the day information; -1 none (kind 4: see ExplicitTimePlayMode)
  bool oneTile;             // the display switches to one tile before playing
  bool updatesQueryButtons;
};
// The rule of a kind; kinds the table does not carry (12 and above,
// negative) get kind 0's row.
const RequestKindRule& RuleOf(int kind);
// Kind 4 plays mode 17 with an argument above 0, else 12.
int ExplicitTimePlayMode(int argument);

// Year, month and day of month all equal; a part that cannot be read counts
// as -1, so two unreadable times are the same day.
bool IsSameDay(const IDateTime& a, const IDateTime& b);
// The largest recorded day, taken from 0 (0 for an empty list).
LONG NewestRecordedDay(const CList<LONG, LONG>& days);
// The refresh rule: a plain calendar click (wParam exactly 2) on the newest
// recorded day after a day was already requested from this source reopens the
// source instead of asking the core.
bool RefreshRuleApplies(WPARAM wParam, const IDateTime& requested, LONG newestDay, bool dayRequested);

// Waits for the core to leave its busy state: polls IsBusy, sleeping 1 ms
// between polls (on the layer's clock), at most 10,001 sleeps. False when the
// core stayed busy.
bool WaitForIdleCore(ISearchCore& core);
constexpr int kBusyWaitLimit = 10000;

// ---- Core errors -----------------------------------------------------------------
struct CoreErrorText {
  UINT stringId;
  const char* suffix;  // appended after the string ("" for none)
  bool formatsNumber;  // the string is a format with one integer, filled with wParam
};
constexpr UINT kGenericCoreErrorText = 0x7db;
CoreErrorText CoreErrorTextFor(LONG code);
// The text of an error report: the code's string, its suffix, the number
// filled in where the string is a format.
CString CoreErrorMessage(LONG code, WPARAM number);

// ---- Core status -------------------------------------------------------------------
// The working window's text id of a status number; 0 for an empty text.
// Status 0 names the remote login text when the edition logs in to remote
// recorders and the open source is one.
UINT CoreStatusTextId(WPARAM status, bool remoteLogin);

// ---- Single images -----------------------------------------------------------------
// The size of a single image of resolution code `code` (low 7 bits): the
// table's size, 640 x 480 for a code without an entry, then what the core
// reports. False when the size is not one a frame buffer can hold (the image
// is then not used).
bool SingleImageSize(ISearchCore& core, int code, int& width, int& height);

// ---- Audio ---------------------------------------------------------------------------
// 1 (16000 Hz) for frames of kind 13 or payloads tagged 0x1d15, 0xffff and
// "PEMB" at byte 8; 0 (8000 Hz) for every other frame, a missing one, or a
// payload too short to hold the tag.
int AudioRateModeOf(const ISearchCore::ReaderFrame* frame);
struct AudioDeviceSettings {
  int sampleRate;
  int chunkBytes;
  int blockBytes;
};
AudioDeviceSettings AudioSettingsFor(int rateMode);
// A block whose lParam is above 1000 (signed) restarts the output.
inline bool AudioBlockRestarts(LPARAM lParam) { return static_cast<LONG>(lParam) > 1000; }

// ---- Remote-control keys ----------------------------------------------------------------

enum class RemoteAction {
  None,
  Press,           // press play button `command`
  SpeedPress,      // write `delay` as the frame delay, then press `command` keeping it
  Power,
  NextLayout,      // the SCREENMODE button
  Layout,          // layout `value` (0..4: 1x1 .. 6x6)
  SelectCamera,    // camera `value` in the time table
  PlayOrStop,
  SelectBookmark,  // bookmark row `value`
  Zoom,            // the zoom rule with `value`
  BookmarkAndShow, // quiet bookmark, then the bookmark panel
  ShowCalendar,
  FullScreenOn,
  FullScreenOff,
  Page,            // the page rule with `value`
  Redispatch,      // handle again as group `group` with `value`
};

struct RemoteKeyContext {
  bool remoteZoom = false;
  bool fullScreen = false;
  int cameraCount = 0;
  int bookmarkRows = 0;
};

struct RemoteKey {
  RemoteAction action = RemoteAction::None;
  bool needsVideo = false;
  int command = 0;
  int delay = 0;
  LONG value = 0;
  DWORD group = 0;
};
constexpr int kShuttleDelayStep = 226;
// What one key asks for. Shuttle values beyond -9..9, cameras at or beyond
// the camera count and bookmark rows the list does not have do nothing.
RemoteKey DecodeRemoteKey(DWORD group, LONG value, const RemoteKeyContext& context);

struct ZoomAction {
  enum Kind { None, Set, StepIn, StepOut } kind = None;
  float factor = 1.0f;
  bool remoteZoom = false;  // the remote zoom mode after the key
};
ZoomAction DecodeZoom(LONG value, bool remoteZoom);

// The first camera of the page a page key names, or -1 when that page holds
// no camera. -1 is the next page after the selected camera's (wrapping).
int PageFirstCamera(LONG value, int selectedCamera, int tileCount, int cameraCount);

// ---- Event titles --------------------------------------------------------------------------
struct EventTitleRule {
  enum Bracket { Plain, Numbered, DeviceLiteral } bracket;
  UINT bracketId;          // Plain / Numbered: the text; Numbered adds " #n"
  UINT messageId;          // 0: the literal or the sensor location
  UINT messageId2;         // appended to messageId's text when not 0
  const char* literal;     // message text, or the device format of DeviceLiteral
  bool sensorLocation;     // the message is the sensor's location text
};
// The rule of an event kind, or null for kinds that are not shown.
const EventTitleRule* EventTitleRuleFor(long kind);
extern const char* const kDeviceNumberFormat;  // bracket of kind 14
struct EventColors {
  COLORREF title;
  COLORREF time;
};
EventColors EventColorsFor(int layoutId);
// The title line "[bracket] message" of an event of `kind` on device
// `device` (shown plus one); false for kinds that are not shown. Kind 4
// asks the core for the sensor's location text.
bool FormatEventTitle(long kind, long device, ISearchCore* core, CString& title);

// ---- Scheduled text-in query --------------------------------------------------------------
// True when the local hour, minute and second of `now` are those of the
// activation time (its date plays no part).
bool AtqActivationReached(const CTime& activation, const CTime& now);
// Today (the local date of `now`) at the activation time of day.
CTime AtqActivationToday(const CTime& activation, const CTime& now);

// ---- Text-in window ---------------------------------------------------------------------------
// The transaction written last into the text-in window. A transaction counts
// as already written only when its camera, time and key all match; at start
// and after the window was emptied nothing matches.
class ShownTextInMark {
 public:
  bool Matches(int camera, LONG time, int key) const {
    return m_set && camera == m_camera && time == m_time && key == m_key;
  }
  void Remember(int camera, LONG time, int key) {
    m_set = true;
    m_camera = camera;
    m_time = time;
    m_key = key;
  }
  void Forget() { m_set = false; }
  bool IsSet() const { return m_set; }

 private:
  bool m_set = false;
  int m_camera = -1;
  LONG m_time = 0;
  int m_key = 0;
};
constexpr int kTextInLineBytes = 1024;  // one event line: 1023 characters and a NUL


}  // namespace playback
