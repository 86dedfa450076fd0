// The query dialog's modal run from the QUERY command, and what the main
// window does with the selected row when it closes.
#include "mainwnd/VistrelDlg.h"

#include "program_base/AppVersion.h"
#include "searchcore/ISearchCore.h"

namespace {
constexpr WPARAM kRequestExplicitTime = 4;
constexpr int kTextInKind = 0x100;
}  // namespace

// Runs the dialog between BeginQuery and EndQuery, and both endings reach EndQuery: with the row's
// time when a row was chosen, with the original picture's time otherwise. The caller guarantees a
// core.
void CVistrelDlg::RunQueryDialog(const searchcore::OSDData& record) {
  ISearchCore& core = *g_pSearchCore;
  const int camera = static_cast<int>(core.m_nCurrentCamera);
  // Camera and time are copied before the modal loop runs, since messages handled there may change
  // the core's current record. The return to the old picture at the end depends on these copies.
  const LONG pictureTime = record.time;
  core.BeginQuery();
  if (g_appVersion.m_bSearchTimeLimit) {
    const playback::SearchLimitSettings& limit = m_source.m_limit;
    m_queryDlg.m_bLimitSearch = limit.on;
    m_queryDlg.m_bLimitRelative = limit.byDays;
    m_queryDlg.m_nLimitDays = limit.days;
    m_queryDlg.m_nLimitDate = limit.fromDate;
  }
  m_queryDlg.SetTimes(pictureTime, pictureTime);
  m_queryDlg.m_nCamera = camera;
  // The dialog gets the flag's address, so it sees changes made while it is open. The code after
  // DoModal reads the flag again for the same reason.
  m_queryDlg.m_pImageShown = &m_playback->m_bImageShown;
  m_queryDlg.m_textInPage.m_atqLink = {m_searchSetup.m_strPath, &m_playback->m_atqActivationTime,
                                       &m_playback->m_bUseAtq, &m_atqString, &m_atqPosition};
  int width = 0, height = 0;
  core.getCurWidthHeight(width, height, record.resolutionCode());
  const BYTE* rgb = m_display.GetCurrentImageRGB(width, height);
  m_queryDlg.SetQueryImage(camera, rgb, width, height, pictureTime, record.subSecond * 4);

  m_queryDlg.DoModal();

  core.setDecode(true);
  if (m_playback->m_bUseAtq) SetTimer(kTimerAtq, 500, nullptr);
  if (m_playback->m_bImageShown) core.BeginQueryImage();
  const int rowCamera = m_queryDlg.GetSelectedCamera();
  const LONG rowTime = m_queryDlg.GetSelectedTime();
  // A row counts when camera and time are both zero or more. A camera number beyond the limit
  // still ends the query at the row's time, but nothing is played.
  if (rowCamera >= 0 && rowTime >= 0) {
    core.EndQuery(rowTime);
    if (!m_playback->m_bImageShown || rowCamera >= searchcore::kMaxCameras) return;
    SelectCamera(rowCamera);
    if (g_appVersion.m_bOem1002) {
      m_timeTable.UpdateCursor(0);
      m_timeTable.PlayFromCursor(14);
      return;
    }
    m_timeTable.SetDate(IDateTime(static_cast<__time32_t>(rowTime)));
    // A text-in row passes its extra value as the play argument before mode 17 starts; other rows
    // use mode 12 without one.
    if (m_queryDlg.GetSelectedKind() == kTextInKind) {
      m_timeTable.SetPlayArgument(m_queryDlg.GetSelectedExtra());
      m_timeTable.PlayFromCursor(17);
    } else {
      m_timeTable.PlayFromCursor(12);
    }
    return;
  }
  core.EndQuery(pictureTime);
  if (!m_playback->m_bImageShown) return;
  // Back to the picture shown before the query: the go-to request plays
  // from the camera and time it is given here.
  m_playback->m_nGotoCamera = camera;
  m_playback->m_gotoTime = IDateTime(static_cast<__time32_t>(pictureTime));
  PostMessage(WM_GOTO_POSITION, kRequestExplicitTime, static_cast<LPARAM>(pictureTime));
}

// Copies the query and limits into m_atq without starting it. The limit fields keep their old
// values in editions without the search limit.
void CVistrelDlg::PrepareAtqRun() {
  m_atq.m_activation = m_playback->m_atqActivationTime;
  m_atq.SetQueryString(m_atqString);
  m_atq.SetQueryPosition(m_atqPosition);
  if (g_appVersion.m_bSearchTimeLimit) {
    const playback::SearchLimitSettings& limit = m_source.m_limit;
    m_atq.m_bLimit = limit.on;
    m_atq.m_bLimitByDays = limit.byDays;
    m_atq.m_nLimitDays = limit.days;
    m_atq.m_nLimitDate = limit.fromDate;
  }
}
