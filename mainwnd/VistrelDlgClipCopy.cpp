// The clip copy's notices: each is handed to the clip copy's run
// (export/ClipCopyRun.h), the three item notices under the image lock like
// the image notice; and what the run asks of the main window.
#include "mainwnd/VistrelDlg.h"

// ---- the notices ----------------------------------------------------------------------

LRESULT CVistrelDlg::OnClipCopyStart(WPARAM, LPARAM) { return m_clipRun.Start(); }

// Like its neighbours this only forwards: whatever the run returns goes back unchanged as the
// result of the window message.
LRESULT CVistrelDlg::OnClipCopyMeasure(WPARAM wParam, LPARAM) { return m_clipRun.Measure(wParam); }

LRESULT CVistrelDlg::OnClipCopySpace(WPARAM wParam, LPARAM) { return m_clipRun.Space(wParam); }

LRESULT CVistrelDlg::OnClipCopyBurn(WPARAM wParam, LPARAM lParam) { return m_clipRun.Burn(wParam, lParam); }

LRESULT CVistrelDlg::OnClipCopyStop(WPARAM, LPARAM lParam) { return m_clipRun.Stop(lParam); }

LRESULT CVistrelDlg::OnClipCopyVideo(WPARAM wParam, LPARAM) {
  // The lock object lives until the function returns, so the whole Video call, including the
  // making of its result, happens while m_csImage is held.
  CSingleLock lock(&m_csImage, TRUE);
  return m_clipRun.Video(wParam);
}

LRESULT CVistrelDlg::OnClipCopyAudio(WPARAM wParam, LPARAM) {
  CSingleLock lock(&m_csImage, TRUE);
  return m_clipRun.Audio(wParam);
}

LRESULT CVistrelDlg::OnClipCopyTextIn(WPARAM wParam, LPARAM lParam) {
  CSingleLock lock(&m_csImage, TRUE);
  return m_clipRun.TextIn(wParam, lParam);
}

LRESULT CVistrelDlg::OnClipCopyMeasured(WPARAM, LPARAM) { return m_clipRun.Measured(); }

LRESULT CVistrelDlg::OnClipCopyFileReady(WPARAM, LPARAM) { return m_clipRun.FileReady(); }

LRESULT CVistrelDlg::OnRemoteClipScope(WPARAM, LPARAM) { return m_clipRun.RemoteScope(); }

LRESULT CVistrelDlg::OnRemoteClipSizeRequest(WPARAM, LPARAM) { return m_clipRun.RemoteSizeRequest(); }

LRESULT CVistrelDlg::OnRemoteClipSize(WPARAM, LPARAM) { return m_clipRun.RemoteSize(); }

LRESULT CVistrelDlg::OnRemoteClipData(WPARAM, LPARAM) { return m_clipRun.RemoteData(); }

LRESULT CVistrelDlg::OnRemoteClipDone(WPARAM, LPARAM) { return m_clipRun.RemoteDone(); }

void CVistrelDlg::CancelClipCopy() { m_clipRun.CancelClipCopy(); }

void CVistrelDlg::ShowClipCopyError(const char* reason) { m_clipRun.ShowClipCopyError(reason); }

// ---- what the run asks of the window --------------------------------------------------

void CVistrelDlg::PostToMainWindow(UINT message) { PostMessage(message, 0, 0); }

int CVistrelDlg::MainWindowMessageBox(const char* text, const char* caption, UINT type) {
  // The call comes back only when the box is closed. Its modal loop keeps dispatching messages
  // meanwhile, so further clip copy notices can reach the run before the answer does.
  return MessageBox(text, caption, type);
}

void CVistrelDlg::ArmClipCopyWatch() {
  m_bClipCopyWatch = true;
  // Setting a timer under an id already in use restarts it, so arming again gives a full 60
  // seconds more; it then fires every minute until it is killed.
  SetTimer(kTimerClipCopyWatch, 60000, nullptr);
}

void CVistrelDlg::EndClipCopyWatch() {
  // Ending a watch that was not armed, or ending it twice, does nothing: the timer is touched only
  // while the flag is set.
  if (!m_bClipCopyWatch) return;
  m_bClipCopyWatch = false;
  KillTimer(kTimerClipCopyWatch);
}

int32_t CVistrelDlg::CursorTime() const { return static_cast<LONG>(m_timeTable.m_cursorTime.GetTime()); }
