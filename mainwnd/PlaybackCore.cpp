// The core's errors, status and progress, its single images, the query
// relays and the text-in events, each handed to the playback session.
#include "mainwnd/VistrelDlg.h"

LRESULT CVistrelDlg::OnCoreError(WPARAM wParam, LPARAM lParam) { return m_playback->CoreError(wParam, lParam); }

LRESULT CVistrelDlg::OnCoreBusy(WPARAM wParam, LPARAM) { return m_playback->CoreBusy(wParam); }

LRESULT CVistrelDlg::OnCoreProgress(WPARAM wParam, LPARAM) { return m_playback->CoreProgress(wParam); }

LRESULT CVistrelDlg::OnCoreStatus(WPARAM wParam, LPARAM) { return m_playback->CoreStatus(wParam); }

LRESULT CVistrelDlg::OnSingleImage(WPARAM wParam, LPARAM) { return m_playback->SingleImage(wParam); }

LRESULT CVistrelDlg::OnGotoTimeCamera(WPARAM wParam, LPARAM lParam) {
  return m_playback->GotoTimeCamera(wParam, lParam);
}

LRESULT CVistrelDlg::OnStepImage(WPARAM wParam, LPARAM) { return m_playback->StepImage(wParam); }

LRESULT CVistrelDlg::OnTextInEvent(WPARAM wParam, LPARAM lParam) { return m_playback->TextInEvent(wParam, lParam); }
