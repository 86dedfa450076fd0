/*
 * Turns raw codes from the core, the remote control and the event list into small rule values that
 * a caller can act on. Fixed tables answer for request kinds, core errors and event titles, and
 * each has a fallback for codes it does not hold: the kind 0 row, a generic text or a null rule.
 * The decoders for keys, zoom and pages work from their arguments alone and return what should
 * happen without doing it. The functions share no changing state, so the order of calls is free.
 * WaitForIdleCore, SingleImageSize and FormatEventTitle are the ones that call into the core.
 */
#include "playback/PlaybackRules.h"

#include <array>
#include <cstring>

#include "win32/kernel.h"

namespace playback {

namespace {

constexpr int kNoMode = -1;

// Shared by the kinds that need nothing but the working window closed. RuleOf also hands it out
// for unknown kinds, through row 0, so a change here reaches those as well.
constexpr RequestKindRule kCloseRule{false, false, DayAction::Close, kNoMode, false, false};

// Indexed by kind 0..11.
constexpr std::array<RequestKindRule, 12> kKindRules{{
    kCloseRule,                                                                    // 0 none
    kCloseRule,                                                                    // 1 open the source
    {false, false, DayAction::PlayLastOfDay, searchcore::kModeLast, false, false}, // 2 calendar day
    {true, true, DayAction::Bookmark, searchcore::kModePlayFrom, true, true},      // 3 bookmark
    {true, false, DayAction::ExplicitTime, searchcore::kModePlayFrom, false, false},  // 4 explicit time
    kCloseRule,                                                                    // 5 waiting for the last image
    {false, false, DayAction::Close, searchcore::kModePlayFrom, false, false},     // 6 query start (played by the relay)
    {false, false, DayAction::SourceRemoved, searchcore::kModeLast, false, false}, // 7 source removed
    {true, true, DayAction::QueryResult, searchcore::kModePlayFrom, false, false}, // 8 query result
    kCloseRule,                                                                    // 9 log in
    {true, true, DayAction::Retry, searchcore::kModePlayCursor, true, true},       // 10 retry
    {false, false, DayAction::TextInResult, searchcore::kModeTextInResult, false, false},  // 11 text-in result
}};

// The parts are set to -1 first and filled only after both checks pass, so a caller sees either a
// complete date or three times -1, never a mixture.
void DayParts(const IDateTime& t, int& year, int& month, int& day) {
  year = month = day = -1;
  if (t.GetStatus() != COleDateTime::valid) return;
  SYSTEMTIME st{};
  if (!t.GetAsSystemTime(st)) return;
  year = st.wYear;
  month = st.wMonth;
  day = st.wDay;
}

}  // namespace

const RequestKindRule& RuleOf(int kind) {
  // The range is checked on the signed value; after the cast to size_t a negative kind would
  // become a huge index.
  if (kind < 0 || kind >= static_cast<int>(kKindRules.size())) return kKindRules[0];
  return kKindRules[static_cast<std::size_t>(kind)];
}

int ExplicitTimePlayMode(int argument) {
  return argument > 0 ? searchcore::kModeExplicitTime : searchcore::kModePlayFrom;
}

bool IsSameDay(const IDateTime& a, const IDateTime& b) {
  int ay, am, ad, by, bm, bd;
  DayParts(a, ay, am, ad);
  DayParts(b, by, bm, bd);
  return ay == by && am == bm && ad == bd;
}

LONG NewestRecordedDay(const CList<LONG, LONG>& days) {
  LONG newest = 0;
  // GetNext returns the current element and moves pos on, which is why the loop header has no step
  // of its own.
  for (POSITION pos = days.GetHeadPosition(); pos != nullptr;) {
    const LONG day = days.GetNext(pos);
    if (day > newest) newest = day;
  }
  return newest;
}

bool RefreshRuleApplies(WPARAM wParam, const IDateTime& requested, LONG newestDay, bool dayRequested) {
  // The whole wParam is compared, not just its low word. A calendar request carrying an argument,
  // such as 0x00010002, therefore does not count as a plain click and goes to the core.
  return wParam == kRequestCalendarDay && dayRequested && IsSameDay(requested, IDateTime(newestDay));
}

bool WaitForIdleCore(ISearchCore& core) {
  int tests = 0;
  while (core.IsBusy()) {
    // The core is polled before the first sleep, so an idle core costs no delay. The counter is
    // raised after the comparison: the test first succeeds when it holds 10001, after that many
    // sleeps.
    if (tests++ > kBusyWaitLimit) return false;
    ::Sleep(1);
  }
  return true;
}

CoreErrorText CoreErrorTextFor(LONG code) {
  struct Row {
    LONG code;
    CoreErrorText text;
  };
  // Rows are found by comparing codes, so their order is free, but a code listed twice would only
  // ever give its first row. Codes -12, -11 and -10 share one string and are told apart by the
  // suffix.
  static constexpr Row kRows[] = {
      {-12, {0x7d0, " (Diskinfo)", false}}, {-11, {0x7d0, " (Sysinfo)", false}}, {-10, {0x7d0, "", false}},
      {5, {0x12a7, "", false}},  {10, {0x837, "", false}}, {11, {0x838, "", false}}, {12, {0x839, "", false}},
      {13, {0x835, "", false}},  {15, {0x83e, "", false}}, {16, {0x83f, "", false}}, {17, {0x840, "", false}},
      {18, {0x841, "", false}},  {19, {0x842, "", false}}, {20, {0x843, "", false}}, {21, {0x844, "", false}},
      {22, {0x845, "", false}},  {23, {0x846, "", false}}, {24, {0x847, "", true}},  {25, {0x849, "", false}},
      {30, {0x83a, "", false}},  {31, {0x83b, "", false}}, {32, {0x83c, "", true}},  {35, {0x84a, "", false}},
      {36, {0x12a6, "", false}}, {37, {0x84b, "", false}},
  };
  for (const Row& row : kRows) {
    if (row.code == code) return row.text;
  }
  // An unknown code still shows the caller's number, because the generic string is treated as a
  // format. PlaybackSession reports an abort as code 0, which has no row and ends here.
  return {kGenericCoreErrorText, "", true};
}

CString CoreErrorMessage(LONG code, WPARAM number) {
  const CoreErrorText text = CoreErrorTextFor(code);
  CString message;
  if (text.formatsNumber) {
    // formatsNumber must agree with the string resource: a string with a placeholder needs this
    // branch to get its integer. The suffix is added after formatting, so it is never read as part
    // of the format.
    message.Format(text.stringId, static_cast<int>(number));
  } else {
    message.LoadString(text.stringId);
  }
  message += text.suffix;
  return message;
}

UINT CoreStatusTextId(WPARAM status, bool remoteLogin) {
  // Only status 0 depends on remoteLogin. A status of 5 or more gives 0, which the caller takes as
  // an empty text.
  switch (status) {
    case 0: return remoteLogin ? 0x834 : 0x802;
    case 1: return 0x803;
    case 2: return 0x804;
    case 3: return 0x836;
    case 4: return 0x83d;
    default: return 0;
  }
}

bool SingleImageSize(ISearchCore& core, int code, int& width, int& height) {
  // Each step may overwrite the one before: the default, then the table's size, then the core's
  // report. Only the final pair is checked, and on false the two outputs still hold the rejected
  // size.
  width = 640;
  height = 480;
  searchcore::ResolutionSize(code, width, height);
  core.getCurWidthHeight(width, height, code & 0x7F);
  return searchcore::IsAcceptedPictureSize(width, height);
}

int AudioRateModeOf(const ISearchCore::ReaderFrame* frame) {
  if (frame == nullptr) return 0;
  // Only the low four bits of the kind count, so 0x1D matches as well as 0x0D. This test comes
  // before the payload checks, so such a frame gives 1 even when its data is null.
  if ((frame->kind & 0x0F) == 13) return 1;
  const BYTE* d = frame->data;
  // Twelve bytes is the least that can be compared: the last read covers bytes 8 to 11.
  if (d == nullptr || frame->size < 12) return 0;
  const bool words = d[0] == 0x15 && d[1] == 0x1d && d[2] == 0xff && d[3] == 0xff;
  return words && std::memcmp(d + 8, "PEMB", 4) == 0 ? 1 : 0;
}

AudioDeviceSettings AudioSettingsFor(int rateMode) {
  // All three values double together, which keeps the ratio at two bytes per sample: 32000 / 16000
  // and 16000 / 8000.
  return rateMode == 1 ? AudioDeviceSettings{16000, 32000, 32000} : AudioDeviceSettings{8000, 16000, 16000};
}

RemoteKey DecodeRemoteKey(DWORD group, LONG value, const RemoteKeyContext& context) {
  RemoteKey key;
  key.value = value;
  // Shared by the plain button keys. It marks each of them as needing video, so a key that must
  // work without video cannot go through it.
  auto press = [&](int command) {
    key.action = RemoteAction::Press;
    key.command = command;
    key.needsVideo = true;
  };
  switch (group) {
    case 0:  // shuttle
      // Leaves before needsVideo is set, so a shuttle value out of range gives an empty key.
      // Groups 7, 8 and 10 set needsVideo first, and there an out-of-range value gives action None
      // with needsVideo true.
      if (value < -9 || value > 9) break;
      key.needsVideo = true;
      if (value == -1) {
        press(kIdBack);
      } else if (value == 1) {
        press(kIdPlay);
      } else {
        key.action = RemoteAction::SpeedPress;
        key.command = value < 0 ? kIdRW : kIdFF;
        // The further the shuttle is turned, the shorter the delay. Value 2 gives (9 - 2) * 226 =
        // 1582, value -2 gives (-2 + 9) * 226 = 1582, and 9 or -9 gives 0.
        key.delay = (value < 0 ? value + 9 : 9 - value) * kShuttleDelayStep;
      }
      break;
    case 1: press(kIdFirst); break;
    case 2: press(kIdLast); break;
    case 3: press(kIdPrev); break;
    case 4: press(kIdNext); break;
    case 5: press(kIdStop); break;
    case 6: key.action = RemoteAction::Power; break;
    case 7:
      key.needsVideo = true;
      if (value == -1) key.action = RemoteAction::NextLayout;
      else if (value >= 0 && value <= 4) key.action = RemoteAction::Layout;
      break;
    case 8:
      key.needsVideo = true;
      if (value >= 0 && value < context.cameraCount) key.action = RemoteAction::SelectCamera;
      break;
    case 9:
      key.needsVideo = true;
      key.action = RemoteAction::PlayOrStop;
      break;
    case 10:
      key.needsVideo = true;
      if (value >= 0 && value < context.bookmarkRows) key.action = RemoteAction::SelectBookmark;
      break;
    case 11:
      key.needsVideo = true;
      key.action = RemoteAction::Zoom;
      break;
    case 12:
      key.needsVideo = true;
      key.action = RemoteAction::BookmarkAndShow;
      break;
    case 13:
      key.needsVideo = true;
      key.action = RemoteAction::ShowCalendar;
      break;
    case 14: {
      // Value 0 asks for full screen, 1 asks to leave it and 2 toggles. Both conditions include
      // the present state, so they cannot hold together, and asking for the state already in force
      // does nothing.
      const bool on = (value == 0 || value == 2) && !context.fullScreen;
      const bool off = (value == 1 || value == 2) && context.fullScreen;
      if (on) key.action = RemoteAction::FullScreenOn;
      else if (off) key.action = RemoteAction::FullScreenOff;
      break;
    }
    case 15: key.action = RemoteAction::Page; break;
    case 17:
      // In remote zoom mode these keys become zoom keys with their value kept; otherwise 'L' and
      // 'R' become the previous and next keys. The target groups 11, 3 and 4 never redispatch, so
      // handling the result again ends after one round.
      if (context.remoteZoom) {
        key.action = RemoteAction::Redispatch;
        key.group = 11;
      } else if (value == 'L' || value == 'R') {
        key.action = RemoteAction::Redispatch;
        key.group = value == 'L' ? 3 : 4;
        key.value = 0;
      }
      break;
    default: break;
  }
  return key;
}

ZoomAction DecodeZoom(LONG value, bool remoteZoom) {
  ZoomAction zoom;
  zoom.remoteZoom = remoteZoom;
  switch (value) {
    case 0:
    case 1:
      zoom.kind = ZoomAction::Set;
      // Values 0 and 1 flip the remote zoom mode. With the mode off, value 1 turns it on with
      // factor 1.2; with it on, either value turns it off and returns the factor to 1.0.
      zoom.remoteZoom = !remoteZoom;
      zoom.factor = remoteZoom ? 1.0f : static_cast<float>(1.0 + 0.2 * value);
      break;
    case '+':
    case 'R': zoom.kind = ZoomAction::StepIn; break;
    case '-':
    case 'L': zoom.kind = ZoomAction::StepOut; break;
    default:
      zoom.kind = ZoomAction::Set;
      // Reached by the plain numbers: 5 gives 1.0 + 0.2 * 5 = 2.0. The character keys need their
      // own cases above, or their character codes would be taken as zoom steps.
      zoom.factor = static_cast<float>(1.0 + 0.2 * value);
      break;
  }
  return zoom;
}

int PageFirstCamera(LONG value, int selectedCamera, int tileCount, int cameraCount) {
  // Must come before the division below.
  if (tileCount <= 0) return -1;
  long long page = value;
  if (value == -1) {
    // With 4 tiles and 16 cameras, selected camera 5 is on page 1, so page 2 starts at camera 8.
    // Selected camera 13 leads to page 4, whose first camera would be 16, so it wraps to page 0.
    page = selectedCamera / tileCount + 1;
    if (page * tileCount >= cameraCount) page = 0;
  }
  if (page < 0) return -1;
  // The product is taken in long long, so a large page number from the key cannot overflow before
  // it is compared with the camera count.
  const long long first = page * tileCount;
  return first < cameraCount ? static_cast<int>(first) : -1;
}

// Used as a format with the device number as its one argument, so it must keep exactly one integer
// placeholder.
const char* const kDeviceNumberFormat = "장치 #%d";

const EventTitleRule* EventTitleRuleFor(long kind) {
  using R = EventTitleRule;
  // The index is the event kind itself, so rows must stay in kind order and the range test below
  // must match their number. All rules have static storage, so the returned pointer stays valid.
  static constexpr R kRules[] = {
      {R::Plain, 0x232d, 0x898, 0, nullptr, false},         // 0
      {R::Plain, 0x232d, 0x899, 0, nullptr, false},         // 1
      {R::Plain, 0x232d, 0x232e, 0x89a, nullptr, false},    // 2
      {R::Numbered, 0x1037, 0x89d, 0, nullptr, false},      // 3
      {R::Numbered, 0x89b, 0, 0, nullptr, true},            // 4
      {R::Numbered, 0x1037, 0x10fe, 0, nullptr, false},     // 5
      {R::Plain, 0x232d, 0x89e, 0, nullptr, false},         // 6
      {R::Plain, 0x232d, 0x89f, 0, nullptr, false},         // 7
  };
  static const R kTextInDevice{R::DeviceLiteral, 0, 0, 0, "텍스트 정보 입력", false};
  static const R kObject{R::Numbered, 0x1037, 0, 0, "물체감지", false};
  if (kind >= 0 && kind <= 7) return &kRules[kind];
  if (kind == 14) return &kTextInDevice;
  if (kind == 18) return &kObject;
  return nullptr;
}

EventColors EventColorsFor(int layoutId) {
  if (layoutId == 3) return {RGB(200, 200, 200), RGB(140, 200, 255)};
  return {RGB(0, 0, 0), RGB(70, 98, 126)};
}

bool FormatEventTitle(long kind, long device, ISearchCore* core, CString& title) {
  const EventTitleRule* rule = EventTitleRuleFor(kind);
  if (rule == nullptr) return false;
  // Devices count from 0 inside the program and from 1 on screen: device 0 is shown as #1.
  const int shown = static_cast<int>(device) + 1;
  CString bracket, message;
  switch (rule->bracket) {
    case EventTitleRule::Plain: bracket.LoadString(rule->bracketId); break;
    case EventTitleRule::Numbered: {
      CString name;
      name.LoadString(rule->bracketId);
      bracket.Format("%s #%d", static_cast<const char*>(name), shown);
      break;
    }
    case EventTitleRule::DeviceLiteral: bracket.Format(kDeviceNumberFormat, shown); break;
  }
  if (rule->sensorLocation) {
    // The zeroed buffer leaves an empty message when there is no core, and the forced last byte
    // ends a text that fills the whole buffer.
    char location[searchcore::kTitleBytes] = {};
    if (core != nullptr) core->GetSensorLocation(static_cast<int>(device), location);
    location[sizeof location - 1] = '\0';
    message = location;
  } else if (rule->messageId != 0) {
    // Message sources are tried in a fixed order: sensor location, string ids, then the literal.
    // Kind 2 joins two strings here; kinds 14 and 18 have no id and use their literal.
    message.LoadString(rule->messageId);
    if (rule->messageId2 != 0) {
      CString more;
      more.LoadString(rule->messageId2);
      message += more;
    }
  } else if (rule->literal != nullptr) {
    message = rule->literal;
  }
  title.Format("[%s] %s", static_cast<const char*>(bracket), static_cast<const char*>(message));
  return true;
}

bool AtqActivationReached(const CTime& activation, const CTime& now) {
  // The test is for equality, not for at or after, so it holds during one second of the day. A
  // caller has to test at least once within that second.
  return activation.GetHour() == now.GetHour() && activation.GetMinute() == now.GetMinute() &&
         activation.GetSecond() == now.GetSecond();
}

CTime AtqActivationToday(const CTime& activation, const CTime& now) {
  return CTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), activation.GetSecond());
}

}  // namespace playback
