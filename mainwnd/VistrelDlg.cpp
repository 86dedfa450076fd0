// The main window object: construction, the message table and the small
// handlers of the window itself.
#include "mainwnd/VistrelDlg.h"

// Routes the main window's traffic: button and panel commands arrive by control number, while
// notices from the search core, worker threads, host and recorder arrive as messages with two
// parameters and an LRESULT answer. MFC looks here first and passes whatever has no entry on to
// CDialog, so a handler declared in the class does nothing until it is listed. Several entries may
// share one handler, as the three messages sent to OnIgnoreMessage do. The handlers below mostly
// filter what CDialog would otherwise do with closing, keys and help, or give other objects access
// to the display, the sound output and the playback session.
BEGIN_MESSAGE_MAP(CVistrelDlg, CDialog)
ON_WM_DESTROY()
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_QUERYDRAGICON()
ON_WM_ACTIVATEAPP()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_COMMAND(10, OnPower)
ON_COMMAND(11, OnLocal)
ON_COMMAND(13, OnBackup)
ON_COMMAND(12, OnRemote)
ON_COMMAND(14, OnRefresh)
ON_COMMAND(15, OnSetup)
ON_COMMAND(16, OnGoto)
ON_COMMAND(110, OnSelector)
ON_COMMAND(113, OnEvent)
ON_COMMAND(43, OnZoomIn)
ON_COMMAND(44, OnZoomOut)
ON_COMMAND(46, OnPanoramic)
ON_COMMAND(47, OnFullScreen)
ON_COMMAND(49, OnBright)
ON_COMMAND(50, OnDefaultBright)
ON_COMMAND(51, OnDark)
ON_COMMAND(26, OnEqualize)
ON_COMMAND(27, OnStretch)
ON_COMMAND(21, OnInterpolate)
ON_COMMAND(22, OnBlur)
ON_COMMAND(23, OnSharp)
ON_COMMAND(24, OnUndo)
ON_COMMAND(25, OnRevert)
ON_COMMAND(30, OnSave)
ON_COMMAND(31, OnPrintPicture)
ON_COMMAND(32, OnPos)
ON_COMMAND(70, OnQuery)
ON_COMMAND(116, OnOsd)
ON_COMMAND(33, OnText)
ON_COMMAND(45, OnScreenMode)
ON_COMMAND(120, OnScreenMode1x1)
ON_COMMAND(121, OnScreenMode2x2)
ON_COMMAND(122, OnScreenMode3x3)
ON_COMMAND(123, OnScreenMode4x4)
ON_COMMAND(124, OnScreenMode6x6)
ON_COMMAND(5200, OnPlayMode)
ON_COMMAND(5201, OnToolMode)
ON_COMMAND(5202, OnPanoramicMode)
ON_WM_MOVE()
ON_MESSAGE(WM_IGNORED_117, OnIgnoreMessage)
ON_MESSAGE(WM_CLIP_AUTH, OnClipAuth)
ON_MESSAGE(searchcore::kMsgDatesReady, OnRecDatesReady)
ON_MESSAGE(searchcore::kMsgDayReady, OnRecTimeInfoReady)
ON_MESSAGE(WM_DISABLE_CONTROLS, OnDisableControls)
ON_MESSAGE(searchcore::kMsgImageReady, OnImageReady)
ON_MESSAGE(searchcore::kMsgAudioBlock, OnAudioData)
ON_MESSAGE(searchcore::kMsgTextInRedraw, OnTextInDisplay)
ON_MESSAGE(searchcore::kMsgPlaybackEnd, OnPlaybackEnd)
ON_MESSAGE(WM_SET_SCREEN_LAYOUT, OnSetScreenLayout)
ON_MESSAGE(WM_REDRAW_IMAGE, OnRedrawImage)
ON_MESSAGE(WM_QUERY_START, OnGotoTimeCamera)
ON_MESSAGE(WM_QUERY_STEP, OnStepImage)
ON_MESSAGE(searchcore::kMsgSingleImage, OnImageFormat)
ON_MESSAGE(searchcore::kMsgExportAudio, OnSaveVideoFrame)
ON_MESSAGE(searchcore::kMsgTextInItem, OnTextInEvent)
ON_MESSAGE(WM_SAVE_VIDEO_PROGRESS, OnSaveVideoProgress)
ON_MESSAGE(searchcore::kMsgStatus, OnCoreStatus)
ON_MESSAGE(searchcore::kMsgError, OnCoreError)
ON_MESSAGE(searchcore::kMsgBusy, OnCoreBusy)
ON_MESSAGE(searchcore::kMsgProgress, OnCoreIdle)
ON_MESSAGE(WM_GOTO_POSITION, OnGotoTime)
ON_MESSAGE(WM_BOOKMARK_ADD, OnAddBookmark)
ON_MESSAGE(WM_CAMERA_SELECTED, OnShowCamera)
ON_MESSAGE(WM_PLAYSTATE_CHANGED, OnPlayModeChanged)
ON_MESSAGE(WM_QUERY_PLAY_RESULT, OnPlayQueryResult)
ON_MESSAGE(WM_WORKING_CANCEL, OnCancelLoading)
ON_MESSAGE(WM_CONNECT_SITE, OnConnectSite)
ON_MESSAGE(WM_DISCONNECT_SITE, OnDisconnectSite)
ON_MESSAGE(searchcore::kMsgEventTitle, OnEventTitle)
ON_MESSAGE(searchcore::kMsgRemoteKey, OnRemoteKey)
ON_MESSAGE(WM_TIMEFORMAT_CHANGED, OnRefreshClock)
ON_MESSAGE(searchcore::kMsgClipVideo, OnClipCopyVideo)
ON_MESSAGE(WM_CLIP_COPY_START, OnClipCopyStart)
ON_MESSAGE(WM_CLIP_COPY_BURN, OnClipCopyBurn)
ON_MESSAGE(searchcore::kMsgClipAudio, OnClipCopyAudio)
ON_MESSAGE(searchcore::kMsgClipTextIn, OnClipCopyTextIn)
ON_MESSAGE(searchcore::kMsgDriveRemoved, OnDriveRemoved)
ON_MESSAGE(searchcore::kMsgDriveRemovalReset, OnDriveRemovalReset)
ON_MESSAGE(searchcore::kMsgOverlayReset, OnResetOverlay)
ON_MESSAGE(WM_EXIT_FULL_SCREEN, OnExitFullScreen)
ON_MESSAGE(searchcore::kMsgBankSpace, OnClipCopySpace)
ON_MESSAGE(WM_CLIP_COPY_MEASURED, OnClipCopyMeasured)
ON_MESSAGE(searchcore::kMsgClipFileReady, OnClipCopyFileReady)
ON_MESSAGE(WM_HOST_COMMAND, OnHostCommand)
ON_MESSAGE(WM_RECORDER_CLIP_AUTH, OnClipAuthChanged)
ON_MESSAGE(WM_RECORDER_YIELD, OnYieldToRecorder)
ON_MESSAGE(WM_RECORDER_IGNORED_1685, OnIgnoreMessage)
ON_MESSAGE(WM_SHOW_FLOATING_PLAY_PANEL, OnShowFloatingPlayPanel)
ON_MESSAGE(WM_TEXT_OVERLAY, OnTextOverlay)
ON_MESSAGE(WM_IGNORED_23, OnIgnoreMessage23)
ON_MESSAGE(WM_REPORT_GOTO, OnReportGoto)
ON_MESSAGE(WM_GOTO_RETRY, OnGotoRetry)
ON_MESSAGE(WM_SAVE_QUERY_IMAGE, OnSaveQueryImage)
ON_MESSAGE(WM_HOST_REGISTER, OnHostRegister)
ON_MESSAGE(WM_HOST_GOTO_TIME, OnHostGotoTime)
ON_MESSAGE(WM_HOST_SELECT_CAMERA, OnHostSelectCamera)
ON_COMMAND(ID_HELP_FINDER, EmptyHandler)
ON_COMMAND(ID_HELP, EmptyHandler)
ON_COMMAND(ID_CONTEXT_HELP, EmptyHandler)
ON_COMMAND(ID_DEFAULT_HELP, EmptyHandler)
ON_MESSAGE(burner::kMsgStatus, OnExportFileStatus)
ON_MESSAGE(WM_NETWORK_LOGIN, OnNetworkLogin)
ON_MESSAGE(WM_ATQ_START, OnAtqStart)
ON_MESSAGE(WM_ATQ_NEXT, OnAtqNext)
ON_MESSAGE(WM_SWITCH_DATE_PANEL, OnSelectorButton)
ON_MESSAGE(WM_CLIP_COPY_MEASURE, OnClipCopyMeasure)
ON_MESSAGE(WM_TIME_TABLE_SYNC, OnTimeTableSync)
ON_MESSAGE(WM_PLAY_COMMAND, OnVisibleCamerasChanged)
ON_MESSAGE(searchcore::kMsgLocalDatesWanted, OnLocalRecDates)
ON_MESSAGE(WM_SOLO_CAMERA, OnViewCommand)
ON_MESSAGE(WM_PLAY_CAMERA_AT_TIME, OnPlayCameraAtTime)
ON_MESSAGE(WM_RECORDER_IGNORED_3017, OnIgnoreMessage)
ON_MESSAGE(searchcore::kMsgRemoteScope, OnRemoteClipScope)
ON_MESSAGE(searchcore::kMsgRemoteSize, OnRemoteClipSize)
ON_MESSAGE(searchcore::kMsgRemoteAskSize, OnRemoteClipSizeRequest)
ON_MESSAGE(searchcore::kMsgRemoteData, OnRemoteClipData)
ON_MESSAGE(searchcore::kMsgRemoteEnded, OnRemoteClipDone)
ON_WM_DISPLAYCHANGE()
ON_MESSAGE(searchcore::kMsgAbort, OnAbortRequest)
END_MESSAGE_MAP()

CVistrelDlg::CVistrelDlg() : CDialog(IDD, nullptr) {
  // Without an application object the icon stays null. LoadIcon returns a shared resource icon, so
  // nothing has to destroy it.
  m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(1000) : nullptr;
}

// Members go in reverse order of declaration: m_source and m_textIn first, then m_playback, and
// m_display after it, so the display outlives the session built on it. Keep that order when moving
// members. Raw pointers such as m_pAudioOut are not deleted here.
CVistrelDlg::~CVistrelDlg() = default;

// SC_CLOSE is 0xF060; a value that differs even in the low four bits, such as 0xF061, goes on to
// CDialog. A WM_CLOSE sent straight to the window does not pass through here.
void CVistrelDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // The whole value, not masked: only the plain Close is refused, so the
  // system menu's Close and Alt+F4 leave the window open.
  if (nID == SC_CLOSE) return;
  // Moving, minimizing and restoring depend on this default handling.
  CDialog::OnSysCommand(nID, lParam);
}

// Windows treats icon and cursor handles alike, so the cast is enough; for a null handle it shows
// its default cursor.
HCURSOR CVistrelDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// TRUE marks the message as handled, so it is neither translated nor dispatched. MFC also offers
// the messages of child windows to their parents here, so a key pressed in a child control is
// stopped too, and Enter, Esc and Tab never reach the dialog's own key handling.
BOOL CVistrelDlg::PreTranslateMessage(MSG* pMsg) {
  // The keyboard reaches the program only through the thread's keyboard hook.
  if (pMsg->message == WM_KEYDOWN) return TRUE;
  // WM_SYSKEYDOWN is a different message and gets through, which is how Alt+F4 still arrives at
  // OnSysCommand.
  return CDialog::PreTranslateMessage(pMsg);
}

// Having an entry in the table ends the routing of the four help commands here, so they do not
// travel on to the application's help.
void CVistrelDlg::EmptyHandler() {}

// Leaves only a mark for the session to find and returns at once with 1, so the sender is not kept
// waiting for the abort itself.
LRESULT CVistrelDlg::OnAbortRequest(WPARAM, LPARAM) {
  // The session must already exist, since m_playback is empty until OpenPlaybackSession has run.
  // The window's own m_bAbortRequested is a separate flag and stays as it was.
  m_playback->m_bAbortPending = true;
  return 1;
}

// Never null: the display is a member of the window, so the pointer is good as long as the window
// object lives and must not be deleted by the caller.
IDisplay* CVistrelDlg::Display() { return &m_display; }

// Unlike the display this can be null, as the pointer starts that way, so callers have to allow
// for having no sound output.
IAudioOut* CVistrelDlg::AudioOut() { return m_pAudioOut; }
