// The playback session: what the main window's playback handlers do with the
// search core's notices (pictures, sound blocks, the end of playback, the
// day's information, errors, status and progress) and with the go-to
// requests, and the state they keep between notices. It is given the core,
// the display and the sound output when it is made and reaches the window
// only through IPlaybackWindow.
#pragma once

#include <cstdint>

#include "idatetime.h"
#include "playback/PlaybackRules.h"
#include "playback/PlaybackWindow.h"
#include "win32/types.h"

class ISearchCore;
class IDisplay;
class IAudioOut;

namespace playback {

// The session's state, kept apart so that a session made again (on another
// core) carries it on.
struct PlaybackState {
  // The pending request: its kind (kRequest*) and argument, the camera and
  // time of an explicit go-to (camera -1: none waits for its first image).
  int m_nRequestKind = kRequestNone;
  int m_nRequestArg = 0;
  int m_nGotoCamera = -1;
  IDateTime m_gotoTime;
  // The camera kept across REFRESH (-1 none).
  int m_nRefreshCamera = -1;
  // The go-to retry's camera, time and count.
  int m_nRetryGotoCamera = 0;
  int32_t m_nRetryGotoTime = 0;
  int m_nRetryCount = 0;
  // An abort was asked for: the next notice ends as the core's error does.
  bool m_bAbortPending = false;
  // The core's error is being handled: status notices are dropped meanwhile.
  bool m_bInCoreError = false;
  // The day's information was asked for by the last go-to to another day.
  bool m_bDayRequested = false;
  // The image query waits for the local recording dates.
  bool m_bLocalDatesPending = false;
  // 1 when sound plays at 16000 Hz, 0 at 8000 Hz.
  uint32_t m_bAudio16k = 0;
  // The scheduled text-in query: used, its activation time, due (its refresh
  // was posted), pending (its first image is awaited), running, and the
  // transactions it found.
  bool m_bUseAtq = false;
  int64_t m_atqActivationTime = 0;
  bool m_bAtqDue = false;
  bool m_bAtqPending = false;
  bool m_bAtqRunning = false;
  int m_nAtqHitCount = 0;
  // An image of the current source has been shown (or its playback ended);
  // the picture on screen is a decoded image; a picture of the open source
  // has arrived with its on-screen data (cleared by the idle reset, which
  // every source change and POWER run): the clip copy, the exports' way back
  // to the picture and the section deletion of the settings read it.
  bool m_bHasImage = false;
  bool m_bImageShown = false;
  bool m_bPictureShown = false;
};

class PlaybackSession : public PlaybackState {
 public:
  PlaybackSession(IPlaybackWindow& window, ISearchCore& core, IDisplay& display, IAudioOut* audio,
                  const PlaybackState& state = {});
  PlaybackSession(const PlaybackSession&) = delete;
  PlaybackSession& operator=(const PlaybackSession&) = delete;

  ISearchCore& Core() { return m_core; }

  // ---- the core's notices (the handlers' return values) ------------------------------
  LRESULT CoreError(WPARAM wParam, LPARAM lParam);
  LRESULT CoreBusy(WPARAM wParam);
  LRESULT CoreProgress(WPARAM wParam);
  LRESULT CoreStatus(WPARAM wParam);
  // A picture of camera lParam (wParam 3 / 4: the next / previous tile).
  LRESULT ImageReady(WPARAM wParam, LPARAM lParam);
  LRESULT PlaybackEnd(WPARAM wParam, LPARAM lParam);
  LRESULT AudioData(LPARAM lParam);
  LRESULT SaveVideoFrame(WPARAM wParam);
  LRESULT RecTimeInfoReady();
  // The single-image answer of a query, an image query or the video export
  // (wParam 1: a picture of the current camera).
  LRESULT SingleImage(WPARAM wParam);
  // A text-in transaction of camera lParam (wParam 1), or none.
  LRESULT TextInEvent(WPARAM wParam, LPARAM lParam);

  // ---- requests ------------------------------------------------------------------------
  // Goes to the day of lParam (0: the table's cursor) for the request kind
  // LOWORD(wParam) with argument HIWORD(wParam).
  LRESULT GotoTime(WPARAM wParam, LPARAM lParam);
  // A query's start: camera HIWORD(wParam) at time lParam (LOWORD 2: the
  // text-in query from lParam).
  LRESULT GotoTimeCamera(WPARAM wParam, LPARAM lParam);
  // The query's next picture (LOWORD(wParam) 2: the next text-in).
  LRESULT StepImage(WPARAM wParam);
  // A bookmark at the current camera's picture (wParam 1: without asking).
  LRESULT AddBookmark(WPARAM wParam);
  // A request that reads a selection no longer there ends as a refused one.
  void EndRequestWithoutSelection();
  // A refresh of the scheduled query that shows no image starts no run.
  void AbandonAtqStart();

  // ---- sound ---------------------------------------------------------------------------
  // Sound on or off for the view's layout and the selected camera.
  void UpdateAudio();
  // Stops the output and waits until its thread has left its play loop.
  void StopAudioOutputAndWait();

 private:
  void SelectShownCamera(int camera);
  void ShowLastRecordingPosition();
  void ShowImageTextIn(int camera, LONG frameTime);
  void GiveQueryPicture(int camera, int width, int height, LONG time, int ms);

  IPlaybackWindow& m_window;
  ISearchCore& m_core;
  IDisplay& m_display;
  IAudioOut* m_audio;
};

}  // namespace playback
