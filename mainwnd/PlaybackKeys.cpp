// Remote-control keys, clock refresh, bookmarks, camera requests and event
// titles.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "playback/PlaybackRules.h"
#include "playback/PlaybackSource.h"
#include "playback/TextInStep.h"
#include "mainwnd/VistrelDlg.h"
#include "searchcore/IRegistry.h"
#include "searchcore/ISearchCore.h"

// ---- Remote-control keys ------------------------------------------------------------------------

void CVistrelDlg::PressPlayButton(int command) {
  // The window handle is tested first because the check state can only be asked of a button that
  // has been created.
  if (m_btnPanoramicMode.m_hWnd && m_btnPanoramicMode.GetCheck() == 1) {
    m_panoramicPanel.OnPlayButton(command);
  } else {
    m_playPanel.OnPlayButton(command);
  }
}

// Decodes a key into one action and carries it out through the handlers the buttons use. Page and
// Redispatch call this method again with another key, which then passes through all the checks and
// resets here. The result is 0 in every case.
LRESULT CVistrelDlg::OnRemoteKey(WPARAM wParam, LPARAM lParam) {
  if (IsIconic()) return 0;
  ISearchCore& core = *g_pSearchCore;
  // Each key first clears the playback delay and the skip, even one that turns out to do nothing;
  // a speed key sets its own delay further down.
  core.m_nFrameDelay = 0;
  core.setSkip(0);
  playback::RemoteKeyContext context;
  context.remoteZoom = m_bRemoteZoom;
  context.fullScreen = m_bFullScreen;
  context.cameraCount = g_appVersion.m_nCameraCount;
  // The list is asked for its rows only if the bookmark window exists; otherwise the decoder is
  // told there are none.
  context.bookmarkRows = m_bookmark.m_hWnd ? m_bookmark.m_list.GetCount() : 0;
  const playback::RemoteKey key =
      playback::DecodeRemoteKey(static_cast<DWORD>(wParam), static_cast<LONG>(lParam), context);
  // Keys that need a picture are dropped here until the playback session has one.
  if (key.needsVideo && !m_playback->m_bHasImage) return 0;
  using playback::RemoteAction;
  switch (key.action) {
    case RemoteAction::None: break;
    case RemoteAction::Press: PressPlayButton(key.command); break;
    case RemoteAction::SpeedPress:
      // Set after the reset above and before the press, so the delay is in place when playback
      // starts. The flag marks the speed as coming from outside for this one press only and is
      // lowered straight after, so that later presses are handled normally.
      core.m_nFrameDelay = key.delay;
      m_playPanel.m_bExternalSpeed = true;
      PressPlayButton(key.command);
      m_playPanel.m_bExternalSpeed = false;
      break;
    case RemoteAction::Power: OnPower(); break;
    case RemoteAction::NextLayout: OnScreenMode(); break;
    case RemoteAction::Layout: {
      CORNO_Button* buttons[] = {&m_btnScreenMode1x1, &m_btnScreenMode2x2, &m_btnScreenMode3x3, &m_btnScreenMode4x4,
                                 &m_btnScreenMode6x6};
      // The value is used directly as an index, so it must lie between 0 and 4; the switch below
      // treats 4 as its default, the 6 x 6 layout.
      if (g_appVersion.m_b32ChannelEdition) buttons[key.value]->SetState(1);
      switch (key.value) {
        case 0: OnScreenMode1x1(); break;
        case 1: OnScreenMode2x2(); break;
        case 2: OnScreenMode3x3(); break;
        case 3: OnScreenMode4x4(); break;
        default: OnScreenMode6x6(); break;
      }
      break;
    }
    case RemoteAction::SelectCamera: m_timeTable.SelectCamera(static_cast<int>(key.value)); break;
    case RemoteAction::PlayOrStop: PressPlayButton(core.IsPlaying() ? kIdStop : kIdPlay); break;
    case RemoteAction::SelectBookmark: m_bookmark.SelectItem(static_cast<int>(key.value)); break;
    case RemoteAction::Zoom: {
      CMultiView* view = (&m_display.MultiView());
      // Zoom keys work only in screen mode 0; in the others the key has no effect and the zoom
      // state stays as it was.
      if (view == nullptr || view->m_nScreenMode != 0) break;
      const playback::ZoomAction zoom = playback::DecodeZoom(key.value, m_bRemoteZoom);
      // The new state is kept because it goes into the context with which the next key is decoded.
      m_bRemoteZoom = zoom.remoteZoom;
      if (zoom.kind == playback::ZoomAction::Set) m_display.SetZoom(zoom.factor);
      else if (zoom.kind == playback::ZoomAction::StepIn) m_display.ZoomStep(true);
      else if (zoom.kind == playback::ZoomAction::StepOut) m_display.ZoomStep(false);
      break;
    }
    case RemoteAction::BookmarkAndShow:
      // The 1 makes AddBookmark's last argument false. The selector's state is set before its
      // handler is called: 1 for the bookmarks here, 0 for the calendar below.
      OnAddBookmark(1, 0);
      m_btnSelector.SetState(1);
      OnSelector();
      break;
    case RemoteAction::ShowCalendar:
      m_btnSelector.SetState(0);
      OnSelector();
      break;
    case RemoteAction::FullScreenOn: OnFullScreen(); break;
    case RemoteAction::FullScreenOff:
      if (CMultiView* view = (&m_display.MultiView())) view->SetFullScreen(false);
      break;
    case RemoteAction::Page: {
      CMultiView* view = (&m_display.MultiView());
      if (view == nullptr) break;
      const int first = playback::PageFirstCamera(key.value, m_timeTable.GetSelectedCamera(), view->m_nTiles,
                                                  g_appVersion.m_nCameraCount);
      // A negative result means there is no page to go to. Otherwise the page's first camera is
      // passed on as a key of group 8, taking the same way as one sent by the remote control.
      if (first >= 0) OnRemoteKey(8, first);
      break;
    }
    case RemoteAction::Redispatch: OnRemoteKey(key.group, key.value); break;
  }
  return 0;
}

// ---- Clock refresh, bookmarks and camera requests ------------------------------------------------

LRESULT CVistrelDlg::OnRefreshClock(WPARAM, LPARAM) {
  m_searchClock.Invalidate(TRUE);
  IDateTime day;
  GetItemDateTime(m_timeTable, day);
  // The clock takes its date from the time table, so the day has to be read before this call.
  if (g_appVersion.m_bTimeCursor) m_timeTable.SetClockDate(day);
  if (g_appVersion.m_bBookmarks) m_bookmark.RefreshList();
  m_display.RepaintViews();
  return 0;
}

// Takes the time from the current camera's record but the camera number from the selection in the
// time table. Without a record no bookmark is made, and the result is 1 either way. A wParam of 1,
// as sent by the remote control key, turns the last argument of AddBookmark off.
LRESULT CVistrelDlg::OnAddBookmark(WPARAM wParam, LPARAM) {
  ISearchCore& core = *g_pSearchCore;
  const searchcore::OSDData* record = core.GetOSDData(core.m_nCurrentCamera, false);
  if (record == nullptr) return 1;
  const int camera = m_timeTable.GetSelectedCamera();
  const IDateTime time(static_cast<__time32_t>(record->time));
  m_bookmark.AddBookmark(time, camera, "", wParam != 1);
  return 1;
}

LRESULT CVistrelDlg::OnShowCamera(WPARAM wParam, LPARAM) {
  const int camera = static_cast<int>(wParam);
  CMultiView* view = (&m_display.MultiView());
  // Room for the 36 tiles of the largest layout, 6 x 6.
  int tiles[36];
  const int count = view ? view->GetTileCameras(tiles) : 0;
  m_bRemoteZoom = false;
  // Worked out before the big tile changes, while the tile list still describes the page on show.
  // Only the first and last tile are compared, which relies on ascending cameras: with tiles 4 to
  // 7, camera 9 is off the page and camera 5 is on it.
  const bool offPage = count > 0 && count != 33 && (camera < tiles[0] || camera > tiles[count - 1]);
  m_display.SelectBigTileCamera(camera);
  UpdateAudio();
  // The page is turned only when the camera is not on it, and a custom map keeps its own
  // arrangement.
  if (view && !view->IsCustomMap() && offPage) m_display.SetScreenMode(view->m_nScreenMode, camera);
  SelectCamera(camera);
  return 1;
}
// ---- Event titles --------------------------------------------------------------------------------

LRESULT CVistrelDlg::OnEventTitle(WPARAM wParam, LPARAM lParam) {
  ISearchCore* core = g_pSearchCore;
  // Events are ignored unless this edition has the event button, the core exists and its notice is
  // switched on. The message still counts as handled.
  if (!g_appVersion.m_bEventButton || core == nullptr || core->m_bEventNotice == 0) return 1;
  const CTime now = CTime::GetCurrentTime();
  CString title;
  if (!playback::FormatEventTitle(static_cast<long>(static_cast<LONG>(wParam)), static_cast<long>(lParam), core, title))
    return 1;
  const playback::EventColors colors = playback::EventColorsFor(g_layoutId);
  m_messageView.AddMessage(title, colors.title);
  // The cast selects the overload of Format that loads its format text from the string resource
  // with this number.
  m_messageView.AddMessage(now.Format(static_cast<UINT>(0x8a0)), colors.time);
  // The blink timer fires every half second and the end timer after ten, so about 20 blinks fit in
  // between. Setting a running timer again restarts it, so a second event within that time gets
  // its full ten seconds.
  SetTimer(kTimerEventBlink, 500, nullptr);
  SetTimer(kTimerEventEnd, 10000, nullptr);
  m_btnEvent.EnableWindow(TRUE);
  m_btnEvent.SetState(1);
  return 1;
}

// Acknowledges the event. Both timers have to stop, or the button would go on blinking or the end
// timer would still fire later. The button stays disabled until OnEventTitle enables it for the
// next event.
void CVistrelDlg::OnEvent() {
  KillTimer(kTimerEventBlink);
  KillTimer(kTimerEventEnd);
  m_btnEvent.EnableWindow(FALSE);
}

