// The core's errors, status and progress, its single images, the query and
// export relays and the text-in events.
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

// ---- Core errors and progress ------------------------------------------------------------

LRESULT CVistrelDlg::OnCoreError(WPARAM wParam, LPARAM lParam) { return m_playback->CoreError(wParam, lParam); }

LRESULT CVistrelDlg::OnCoreBusy(WPARAM wParam, LPARAM) { return m_playback->CoreBusy(wParam); }

LRESULT CVistrelDlg::OnCoreProgress(WPARAM wParam, LPARAM) { return m_playback->CoreProgress(wParam); }

LRESULT CVistrelDlg::OnCoreStatus(WPARAM wParam, LPARAM) { return m_playback->CoreStatus(wParam); }
// ---- Single images ---------------------------------------------------------------------------

LRESULT CVistrelDlg::OnSingleImage(WPARAM wParam, LPARAM) {
  ISearchCore& core = *g_pSearchCore;
  if (m_playback->m_bAbortPending) {
    OnCoreError(0, 0);
    return 0;
  }
  if (core.m_bClipCopy || m_playback->m_bAtqRunning) return 1;
  auto next = [](int mode, LONG time = 0) { SetPlaybackMode(mode, time, 0, true); };
  if (wParam != 1) {
    if (m_queryDlg.m_bImageQuery) {
      m_playback->m_nRequestKind = playback::kRequestNone;
      m_queryDlg.EndImageQuery();
      return 1;
    }
    if (m_playback->m_nRequestKind == playback::kRequestQueryStart) {
      next(searchcore::kModeNext);
    } else if (m_bSavingVideo) {
      m_saveVideoDlg.StopExport();
    } else {
      core.m_bTextInQuery = g_appVersion.m_bTextIn ? 1 : 0;
      m_queryDlg.PostMessage(WM_QUERY_END, static_cast<WPARAM>(-1), 0);
    }
    m_playback->m_nRequestKind = playback::kRequestNone;
    return 1;
  }
  const int camera = core.m_nCurrentCamera;
  const searchcore::OSDData* record = core.GetOSDData(camera, false);
  if (record == nullptr) return 1;
  const LONG frameTime = record->time;
  const int ms = record->subSecond * 4;
  const int code = record->resolution;
  int width = 0, height = 0;
  const bool usable = playback::SingleImageSize(core, code, width, height);
  if (!m_bSavingVideo) {
    if (usable && !core.isTamsaCard() && !core.isTamsaData()) m_display.SetFrameSize(SIZE{width, height});
    if (!usable) {
      // A picture no frame buffer holds is skipped as if it did not match.
      if (m_queryDlg.m_bQueryRunning && !m_queryDlg.m_bImageQuery) next(searchcore::kModeNext);
      m_playback->m_nRequestKind = playback::kRequestNone;
      return 1;
    }
    if (m_queryDlg.m_bImageQuery) {
      if (!core.IsPlaying()) EnableControls(true, false);
      GiveQueryPicture(camera, width, height, frameTime, ms);
    } else if (m_queryDlg.IsInRange(frameTime) && m_queryDlg.m_bQueryRunning) {
      if (!m_queryDlg.m_bStopped) {
        if (!m_queryDlg.AddImageQueryHit(frameTime, m_display.GetCurrentImage(), width, height, record)) {
          next(searchcore::kModeNext);
        } else if (m_queryDlg.AddResult(core.m_nCurrentCamera, frameTime, 0)) {
          GiveQueryPicture(camera, width, height, frameTime, ms);
          if (m_queryDlg.m_bFindAll) next(searchcore::kModeNext);
        } else if (m_queryDlg.m_bFindAll) {
          m_queryDlg.PostMessage(WM_WORKING_CANCEL, 0, 0);
        }
      }
    } else {
      core.m_bTextInQuery = g_appVersion.m_bTextIn ? 1 : 0;
      m_queryDlg.PostMessage(WM_QUERY_END, static_cast<WPARAM>(frameTime), 0);
    }
    m_playback->m_nRequestKind = playback::kRequestNone;
    return 1;
  }
  // A frame of the AVI export.
  if (g_appVersion.m_bOem1002) {
    m_timeTable.UpdateCursor(0);
  } else {
    m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(frameTime)));
  }
  m_display.ShowFrame(ShownFrame::FromNotice(core, *record, camera, 0, m_display.GetFrameTable()[0]));
  if (m_display.AutoLayout()) m_display.SetAutoLayout(false);
  m_searchClock.SetTime(IDateTime(static_cast<__time32_t>(frameTime)));
  if (!m_saveVideoDlg.m_bStopped) {
    if (!usable || !m_saveVideoDlg.IsInRange(frameTime)) {
      m_saveVideoDlg.StopExport();
      return 1;
    }
    m_bmpStill.DeleteObject();
    if (!m_display.MultiView().CaptureBitmap(m_bmpStill, false)) {
      m_saveVideoDlg.StopExport();
      return 1;
    }
    BITMAP info{};
    m_bmpStill.GetObject(sizeof info, &info);
    if (m_saveVideoDlg.OnVideoFrame(&m_bmpStill, info.bmWidth, info.bmHeight, frameTime, ms)) {
      if (!m_saveVideoDlg.GetAudioSyncFlag()) {
        next(searchcore::kModeNext);
      } else if (m_saveVideoDlg.TakeSplitFlag()) {
        next(searchcore::kModeExportSplit, frameTime);
      } else {
        next(searchcore::kModeExportNext);
      }
    }
  }
  m_playback->m_nRequestKind = playback::kRequestNone;
  return 1;
}

void CVistrelDlg::GiveQueryPicture(int camera, int width, int height, LONG time, int ms) {
  const BYTE* rgb = m_display.GetCurrentImageRGB(width, height);
  m_queryDlg.SetQueryImage(camera, rgb, width, height, time, ms);
}
// ---- Query and export relays ----------------------------------------------------------------------

LRESULT CVistrelDlg::OnRedrawImage(WPARAM, LPARAM) {
  m_display.SetAutoLayout(true);
  return 1;
}

LRESULT CVistrelDlg::OnGotoTimeCamera(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = *g_pSearchCore;
  m_playback->m_nAtqHitCount = 0;
  if (LOWORD(wParam) == 2) {
    core.m_bTextInQuery = 1;
    SetPlaybackMode(searchcore::kModeTextInQuery, static_cast<LONG>(lParam), 0, true);
    return 1;
  }
  if (g_appVersion.m_bTextIn) core.m_bTextInQuery = 0;
  m_playback->m_nRequestKind = playback::kRequestQueryStart;
  SelectCamera(HIWORD(wParam));
  m_bSuppressLayoutReplay = true;
  if (g_appVersion.m_b32ChannelEdition) m_btnScreenMode1x1.SetState(1);
  OnScreenMode1x1();
  SetPlaybackMode(searchcore::kModePlayFrom, static_cast<LONG>(lParam), 0, true);
  return 1;
}

LRESULT CVistrelDlg::OnStepImage(WPARAM wParam, LPARAM) {
  m_playback->m_nRequestKind = playback::kRequestNone;
  SetPlaybackMode(LOWORD(wParam) == 2 ? searchcore::kModeTextInNext : searchcore::kModeNext, 0, 0, true);
  return 1;
}

LRESULT CVistrelDlg::OnSaveVideoProgress(WPARAM wParam, LPARAM) {
  if (!m_bSavingVideo) return 1;
  const int value = static_cast<int>(wParam);
  if (value <= 100) {
    m_saveVideoDlg.SetProgress(value);
  } else {
    m_saveVideoDlg.FinishExport();
  }
  return 1;
}

// ---- Text-in events --------------------------------------------------------------------------------

LRESULT CVistrelDlg::OnTextInEvent(WPARAM wParam, LPARAM lParam) {
  ISearchCore& core = *g_pSearchCore;
  m_queryDlg.ClearImageQueryFlag();
  auto endQuery = [this](WPARAM at) { m_queryDlg.PostMessage(WM_QUERY_END, at, 0); };
  auto nextAtq = [this] { m_atq.PostMessage(WM_ATQ_NEXT, 0, 0); };
  if (wParam != 1) {
    if (m_playback->m_bAtqRunning) {
      nextAtq();
    } else if (m_queryDlg.m_bSkipTextInOnce) {
      m_queryDlg.m_bSkipTextInOnce = 0;
    } else {
      endQuery(static_cast<WPARAM>(-1));
    }
    m_playback->m_nRequestKind = playback::kRequestNone;
    return 1;
  }
  const searchcore::OSDData* record = core.GetOSDData(static_cast<int>(lParam), false);
  if (record == nullptr) {
    m_queryDlg.ShowTransaction(nullptr, true);
    if (m_playback->m_bAtqRunning) nextAtq();
    else endQuery(static_cast<WPARAM>(-1));
    return 1;
  }
  const int camera = record->textInCameraIndex();
  const LONG t = record->textInTime;
  const int ms = record->textInSubSecond * 4;
  if (m_playback->m_bAtqRunning) {
    if (t < m_atq.m_periodFrom.GetTime() || t > m_atq.m_periodTo.GetTime()) {
      nextAtq();
      return 1;
    }
    if (m_atq.MatchTransaction(record)) {
      double amount = 0;
      const bool found = m_atq.ExtractTotal(record, amount);
      if (m_playback->m_nAtqHitCount == 0) m_reportDlg.AddTransaction(0, 0, 0, m_atq.GetQueryText(), nullptr, false);
      const int n = m_playback->m_nAtqHitCount++;
      m_reportDlg.AddTransaction(camera, n, found ? amount : 0, m_atq.GetQueryText(), record, found);
    }
    SetPlaybackMode(searchcore::kModeTextInNext, 0, 0, true);
    return 1;
  }
  m_playback->m_nRequestKind = playback::kRequestNone;
  if (m_queryDlg.m_bSkipTextInOnce) {
    m_queryDlg.m_bSkipTextInOnce = 0;
  } else if (m_queryDlg.m_bShowTransactionOnce) {
    m_queryDlg.ShowTransaction(record, true);
  } else if (!m_queryDlg.m_bQueryRunning) {
  } else if (!m_queryDlg.IsInRange(t)) {
    endQuery(static_cast<WPARAM>(t));
  } else if (m_queryDlg.m_bStopped) {
    m_queryDlg.PostMessage(WM_WORKING_CANCEL, 0, 0);
  } else if (!m_queryDlg.MatchTextInQuery(record)) {
    SetPlaybackMode(searchcore::kModeTextInNext, 0, 0, true);
  } else if (m_queryDlg.AddResult(camera, t, ms)) {
    m_queryDlg.ShowTransaction(record, false);
    if (m_queryDlg.m_bFindAll) SetPlaybackMode(searchcore::kModeTextInNext, 0, 0, true);
  } else if (m_queryDlg.m_bFindAll) {
    m_queryDlg.PostMessage(WM_WORKING_CANCEL, 0, 0);
  }
  return 1;
}
