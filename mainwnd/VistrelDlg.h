// The program's main window: a modal dialog on template 1100 that owns every
// child window, panel and floating dialog of the skin, the display manager,
// the settings and the scheduled text-in query runner, and receives every
// message of the search core, the child windows, the worker threads, the
// host program and the recorder's own programs.
//
// One class, several files by role:
//   VistrelDlg.cpp          object, message table, small handlers
//   VistrelDlgStart.cpp     start-up and shut-down
//   VistrelDlgSkin.cpp      skin and child-window creation
//   VistrelDlgStates.cpp    control states, modal runs, the idle reset
//   VistrelDlgLayout.cpp    screen layouts and full screen
//   VistrelDlgHost.cpp      host program protocol
//   VistrelDlgCommands.cpp  view, image-filter, text and panel commands
//   VistrelDlgPaint.cpp     painting, placement, drive removal and exit
//   VistrelDlgDevices.cpp   outside programs and devices
//   VistrelDlgQuery.cpp     image query start and child-window requests
//   Playback*.cpp           playback and search-core notifications, each handed
//                           to the playback session (playback/PlaybackSession.h)
//   VistrelDlgPlayback.cpp  what the playback session asks of the window
//   VistrelDlgKeys.cpp      remote keys, camera requests, event titles, the
//                           main timer, activation and the source change
//   VistrelDlgSources.cpp   recording sources
//   VistrelDlgQueries.cpp   queries and printing
//   VistrelDlgExports.cpp   clip copy, stills, video export and backup
//   VistrelDlgClipCopy.cpp  the clip copy's notices, handed to its run
//                           (export/ClipCopyRun.h)
#pragma once

#include <afxcoll.h>
#include <afxmt.h>
#include <afxtempl.h>
#include <afxwin.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/MessageView.h"
#include "program_base/BurnerMessages.h"
#include "program_base/CoreNotices.h"
#include "program_base/HostMessages.h"
#include "program_base/MainWindowMessages.h"
#include "program_base/RecorderMessages.h"
#include "program_base/SearchSetup.h"
#include "controls/Bookmark.h"
#include "controls/Calendar.h"
#include "controls/ORNO_AnimateCtrl.h"
#include "controls/ORNO_Button.h"
#include "controls/ORNO_ProgressBar.h"
#include "controls/PanelHost.h"
#include "controls/FloatingPlayPanelDlg.h"
#include "controls/PanoramicPanel.h"
#include "controls/PlayPanel.h"
#include "controls/RemoconCover.h"
#include "controls/TimeBar.h"
#include "controls/TimeTable.h"
#include "controls/ToolPanel.h"
#include "controls/TransparentWnd.h"
#include "controls/WorkingDlg.h"
#include "display/IDisplay.h"
#include "export/BackupDialogs.h"
#include "export/ClipCopyRun.h"
#include "export/ExportHost.h"
#include "export/SaveReelbox.h"
#include "export/SaveVideoDlg.h"
#include "idatetime.h"
#include "playback/PlaybackSession.h"
#include "playback/PlaybackWindow.h"
#include "playback/SourceOpening.h"
#include "playback/TextInStep.h"
#include "query/ATQ.h"
#include "query/QueryDlg.h"
#include "query/ReportDlg.h"
#include "query/TextInFloatingDlg.h"
#include "program_base/site_list.h"
#include "sites/RemoteListDlg.h"

class IAudioOut;
class CPrintInfo;
class ISearchCore;

// The thread keyboard hook of start-up: F1 opens the help file.
extern HHOOK g_hKeyboardHook;
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
// The search core's decoder threads for a processor count.
int DecoderThreadCount(int processors, bool shellRuns);
// SETUP may be used: always, unless one of the recorder's own programs runs
// and the registry value "SetupVistrel" is 0.
bool SetupPermitted();
// The layout the SCREENMODE button goes to from `current`, for the edition.
int NextScreenLayout(int current);
// The layout SetScreenLayout applied last (-1 before the first), and whether
// the text-in window was open when the single layout was left.
extern int g_prevScreenLayout;
extern bool g_textWindowRestore;

class CVistrelDlg : public CDialog,
                    public IPanelHost,
                    public IExportHost,
                    public IClipCopyHost,
                    public playback::ISourceWindow,
                    public playback::ITextInWindow,
                    public playback::IPlaybackWindow,
                    public CSkinBackgroundSource {
 public:
  enum { IDD = 1100 };

  CVistrelDlg();
  ~CVistrelDlg() override;

  // ---- members, in construction order ----------------------------------------------

  // Set by the application before DoModal: the command line is not empty.
  bool m_bHasCommandLine = false;
  CBitmap m_bmpBackground;
  IDisplay m_display;
  CSearchClock m_searchClock;                  // control 42
  CPlayPanel m_playPanel;                      // control 60
  CToolPanel m_toolPanel;                      // control 20
  CPanoramicPanel m_panoramicPanel;            // control 140
  CLumWindow m_idWindow;                       // control 130
  CTimeTable m_timeTable;                      // control 80
  CCalendar m_calendar;                        // control 90
  CBookmark m_bookmark;                        // control 100
  CFloatingPlayPanelDlg m_floatingPlayPanel;   // template 0x462
  CORNO_Button m_btnPower, m_btnLocal, m_btnRemote, m_btnBackup, m_btnRefresh, m_btnSetup, m_btnSelector,
      m_btnEvent;
  CMessageView m_messageView;                  // control 114
  CORNO_Button m_btnGoto, m_btnZoomIn, m_btnZoomOut, m_btnPanoramic, m_btnFullScreen, m_btnText, m_btnBright,
      m_btnDefaultBright, m_btnDark, m_btnScreenMode, m_btnScreenMode1x1, m_btnScreenMode2x2,
      m_btnScreenMode3x3, m_btnScreenMode4x4, m_btnScreenMode6x6, m_btnEqualize, m_btnStretch,
      m_btnInterpolate, m_btnBlur, m_btnSharp, m_btnUndo, m_btnRevert, m_btnSave, m_btnPrint, m_btnPos,
      m_btnToolMode, m_btnPlayMode, m_btnPanoramicMode, m_btnOsd;
  CRemoconCover m_remoconCover;                // template 0x44d

  // The playback session: the core's notices, the go-to requests and their
  // state (playback/PlaybackSession.h); made once the core and the sound
  // output are.
  std::unique_ptr<playback::PlaybackSession> m_playback;
  int m_nDayCursor = 0;
  bool m_bAbortRequested = false;

  CQueryDlg m_queryDlg;                        // template 0x456
  CWorkingDlg* m_pWorkingDlg = nullptr;
  CSaveVideoDlg m_saveVideoDlg;                // template 0x459
  CSaveReelbox* m_pClipWriter = nullptr;
  CSaveReelboxDlg* m_pClipDlg = nullptr;
  CRemoteListDlg m_remoteListDlg;
  // The backup dialog the backup source runs modally; null otherwise.
  CDialog* m_pBackupDlg = nullptr;
  CTimeTableDlg m_timeTableDlg;                // template 0x461
  CCriticalSection m_csImage;
  CTextInFloatingDlg m_textInDlg;              // template 0x465
  CORNO_ProgressBar m_progressBar;             // control 115
  CSearchSetup m_searchSetup;
  int m_nSourceCmd = -1;
  IAudioOut* m_pAudioOut = nullptr;
  bool m_bAudioEnabled = false;
  CBitmap m_bmpStill;
  bool m_bSavingVideo = false;

  // The clip copy: m_pClipDlg is the dialog while the Save command's clip
  // branch runs, m_bClipCopyWatch the size request's watchdog (timer 102)
  // flag, m_returnTime where the view goes back to after an export, and
  // m_clipRun the run of the copy (VistrelDlgClipCopy.cpp hands it the
  // notices).
  bool m_bClipCopyWatch = false;
  int32_t m_returnTime = 0;
  CClipCopyRun m_clipRun{*this};

  // Drive letter last reported removed; ' ' for none.
  char m_chRemovedDrive = ' ';
  // Backup reader in use.
  uintptr_t m_backupReader = 0;

  bool m_bFullScreen = false;
  bool m_bRemoteListWasShown = false;
  bool m_bFullScreenPending = false;
  int m_nDDrawMode = 0;
  POINT m_ptDragStart{};
  bool m_bDragging = false;

  // Activation.
  bool m_bProtectHidden = false;
  bool m_bActivated = false;
  bool m_bUserChanged = false;

  bool m_bTextDisplay = false;
  CORNO_AnimateCtrl m_logoAnim;
  // Logo placement: the still picture's rectangle, shown when the flag is set.
  RECT m_rcLogo{};
  bool m_bLogoBitmap = false;
  bool m_bLogoAnimation = false;
  CBitmap* m_pLogoBitmap = nullptr;

  __site m_currentSite;
  CATQ m_atq;                                  // control 150
  bool m_bInModalRun = false;
  CString m_atqString, m_atqPosition;
  CReportDlg m_reportDlg;                      // template 0x1f44

  // Network client found by the outside-program search: 0 none, else its kind.
  int m_nNetworkClientKind = 0;
  CString m_strNetworkClientPath;

  // Host program.
  HWND m_hHostWnd = nullptr;
  bool m_bHostRemote = false;
  bool m_bHostTextWindow = false;
  int m_nHostPlayState = 0;
  uint32_t m_nHostImageTime = 0;
  int m_nHostCamera = 0;

  // Remote login.
  CString m_szUserName;
  CString m_szRemoteAddress;
  CString m_szNetworkAddress;
  CString m_szRecorderAddress;
  CString m_strRemoteBackupAddress;
  bool m_bRemoteBackup = false;
  // The backup selection or restore dialog running for BACKUP, else null;
  // ResetMode ends it with IDCANCEL.
  CDialog* m_pSourceDialog = nullptr;
  int m_nConnected = 0;

  // View and playback flags.
  bool m_bPanoramic = false;
  bool m_bRemoteZoom = false;
  bool m_bGotoCameraPending = false;
  bool m_bTextWindowWasShown = false;
  bool m_bRemoteClipActive = false;   // a remote clip copy runs
  bool m_bRemoteClipViaCore = false;  // the recorder builds no clips: copy through the core
  bool m_bRemoteClipStop = false;     // Stop was pressed during a remote clip copy
  bool m_bPrintPictureOnly = false;
  int m_nViewCounter = 0;

  // Local recording dates.
  CList<long, long> m_localRecDates;
  bool m_bLocalDatesReady = false;
  int m_nLocalDatesRequest = 0;

  HICON m_hIcon = nullptr;

  // ---- virtual operations ----------------------------------------------------------

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo);
  virtual void PrintPage(CDC* pDC, CPrintInfo* pInfo);
  virtual void EndPrinting(CDC* pDC, CPrintInfo* pInfo);

  // IPanelHost
  void NotifyHostPlayState(int state, unsigned value) override;
  void EnableControls(bool enable, bool keepTimer) override;
  bool NeedsCameraSelection() override;
  IDisplay* Display() override;
  CMultiView* MultiView() override;
  IAudioOut* AudioOut() override;
  bool HasImage() override;
  int ScreenMode() override;
  int GetTileCameras(int cameras[36]) override;
  bool PanoramicView() override;
  bool AudioStopped(IAudioOut* audio) override;
  void StopAudio(IAudioOut* audio) override;
  void ResumeAudio(IAudioOut* audio) override;
  void SetAudioReader(IAudioOut* audio, ISearchCore::ReaderFrame* reader) override;

  // CSkinBackgroundSource
  CBitmap* GetSkinBackground() override;

  // ---- operations ------------------------------------------------------------------

  // Makes the search core of start-up (tests put a fake core in its place);
  // null when it cannot be made.
  static ISearchCore* (*s_pfnCreateSearchCore)(HWND mainWindow);

  // Start-up: the window's place for the edition and the screen.
  void PlaceWindow();

  // Skin and child windows.
  void CreateControls();
  void CreateLogo();

  // Control states.
  bool IsSingleLayout() const;
  void EnableSourceButtons(bool enable);
  void EnableViewButtons(bool enable) override;
  void EnableFilterButtons(bool enable) override;
  void EnableExportButtons(bool enable) override;
  void ResetMode() override;
  void ReloadSource();
  void ResetDisplayAndClock() override;
  void ClearDateList();
  INT_PTR RunModal(CDialog* pDlg);
  void ShowWorkingDialog(bool show, const char* text) override;

  // What the export dialogs ask of the main window (IExportHost).
  bool PictureShown() const override { return m_playback->m_bPictureShown; }
  bool ClipNextPart() const override { return m_clipRun.m_bClipNextPart; }
  bool ClipDiscCut() const override { return m_clipRun.m_bClipDiscCut; }
  int32_t ClipEnd() const override { return m_clipRun.m_clipEnd; }
  bool HasSourceImage() const override { return m_playback->m_bHasImage; }
  SearchLimitSetting SearchLimit() const override {
    const playback::SearchLimitSettings& limit = m_source.m_limit;
    return {limit.on, limit.byDays, limit.days, limit.fromDate};
  }

  // Layouts.
  int SetScreenLayout(int layout, int camera, bool play);
  int SelectedCamera() const;
  void ApplyLayoutCommand(int layout, CORNO_Button& pressed);
  bool TextSwitchOn();
  void ShowControls(bool show);
  void UpdateVisibleCameras();

  // Host program.
  void NotifyHostRecorderAddress(bool connected);
  void NotifyHostTextWindow(bool shown);
  void NotifyHostDateFormat();
  void NotifyHostOpenClient();

  // Painting and drives.
  bool IsRemovedDrive(char letter);

  // Outside programs.
  int FindNetworkClient();

  // Image query.
  void UpdateLocalDates() override;
  bool EmbedWatermark();

  // Playback.
  void UpdateAudio();
  void PrepareSourceChange(int sourceCmd) override;
  LRESULT OnSingleImage(WPARAM wParam, LPARAM lParam);
  LRESULT OnCoreProgress(WPARAM wParam, LPARAM lParam);

  // Sources.
  void SelectCamera(int camera) override;

  // Exports: the clip copy's end after a failure, its failure message, and
  // its stop (the dialog's Stop; lParam 1 stops the local copy even for a
  // remote source), each the clip copy run's.
  void CancelClipCopy();
  void ShowClipCopyError(const char* reason);
  LRESULT OnClipCopyStop(WPARAM wParam, LPARAM lParam);
  bool BuildStampedBitmap();

  // What the clip copy's run asks of the main window (IClipCopyHost).
  CSaveReelboxDlg* ClipDialog() const override { return m_pClipDlg; }
  CSaveReelbox* ClipWriter() const override { return m_pClipWriter; }
  void PostToMainWindow(UINT message) override;
  int MainWindowMessageBox(const char* text, const char* caption, UINT type) override;
  void ArmClipCopyWatch() override;
  void EndClipCopyWatch() override;
  int32_t CursorTime() const override;
  void SetReturnTime(int32_t time) override { m_returnTime = time; }
  void SetRemoteClipActive(bool active) override { m_bRemoteClipActive = active; }
  bool RemoteClipViaCore() const override { return m_bRemoteClipViaCore; }

  // ---- message handlers ------------------------------------------------------------

  afx_msg void OnDestroy();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnPower();
  afx_msg void OnLocal();
  afx_msg void OnBackup();
  afx_msg void OnRemote();
  afx_msg void OnRefresh();
  afx_msg void OnSetup();
  afx_msg void OnGoto();
  afx_msg void OnSelector();
  afx_msg void OnEvent();
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnPanoramic();
  afx_msg void OnFullScreen();
  afx_msg void OnBright();
  afx_msg void OnDefaultBright();
  afx_msg void OnDark();
  afx_msg void OnEqualize();
  afx_msg void OnStretch();
  afx_msg void OnInterpolate();
  afx_msg void OnBlur();
  afx_msg void OnSharp();
  afx_msg void OnUndo();
  afx_msg void OnRevert();
  afx_msg void OnSave();
  afx_msg void OnPrintPicture();
  afx_msg void OnPos();
  afx_msg void OnQuery();
  afx_msg void OnOsd();
  afx_msg void OnText();
  afx_msg void OnScreenMode();
  afx_msg void OnScreenMode1x1();
  afx_msg void OnScreenMode2x2();
  afx_msg void OnScreenMode3x3();
  afx_msg void OnScreenMode4x4();
  afx_msg void OnScreenMode6x6();
  afx_msg void OnPlayMode();
  afx_msg void OnToolMode();
  afx_msg void OnPanoramicMode();
  afx_msg void OnMove(int x, int y);
  afx_msg LRESULT OnIgnoreMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipAuth(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecDatesReady(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecTimeInfoReady(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDisableControls(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnImageReady(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAudioData(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTextInDisplay(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlaybackEnd(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetScreenLayout(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRedrawImage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGotoTimeCamera(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnStepImage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnImageFormat(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSaveVideoFrame(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTextInEvent(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSaveVideoProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCoreStatus(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCoreError(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCoreBusy(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCoreIdle(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGotoTime(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAddBookmark(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowCamera(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlayModeChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlayQueryResult(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCancelLoading(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnConnectSite(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDisconnectSite(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEventTitle(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRemoteKey(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRefreshClock(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopyVideo(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopyStart(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopyBurn(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopyAudio(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopyTextIn(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDriveRemoved(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDriveRemovalReset(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnResetOverlay(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnExitFullScreen(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopySpace(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopyMeasured(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopyFileReady(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHostCommand(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipAuthChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnYieldToRecorder(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowFloatingPlayPanel(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTextOverlay(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIgnoreMessage23(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReportGoto(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGotoRetry(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSaveQueryImage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHostRegister(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHostGotoTime(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHostSelectCamera(WPARAM wParam, LPARAM lParam);
  afx_msg void EmptyHandler();
  afx_msg LRESULT OnExportFileStatus(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNetworkLogin(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAtqStart(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAtqNext(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSelectorButton(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClipCopyMeasure(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTimeTableSync(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnVisibleCamerasChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLocalRecDates(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnViewCommand(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlayCameraAtTime(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRemoteClipScope(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRemoteClipSize(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRemoteClipSizeRequest(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRemoteClipData(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRemoteClipDone(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDisplayChange(UINT bitsPerPixel, int width, int height);
  afx_msg LRESULT OnAbortRequest(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 public:
  // Host program protocol: a picture of a camera (withTime false: playback
  // ended) and the date and time format as the host is told them.
  void NotifyHostImage(int camera, int time, bool withTime) override;
  void NotifyHostDateFormat(int timeFormat, int dateFormat);

  // Painting, placement and exit: the first paint's opening of the source,
  // the recovery after a desktop change (false: the program is quitting),
  // saving the settings (with the TEXT state or not), closing the remote
  // site list, and whether the window may be dragged.
  void OpenRequestedSource();
  bool RecoverDisplay();
  void SaveSettings(bool withTextState);
  void EndRemoteList();
  bool DragAllowed() const;

  // ---- playback: members and helpers of the playback handlers --------------------
 public:
  static constexpr UINT_PTR kTimerControls = 99, kTimerEventBlink = 100, kTimerEventEnd = 101,
                            kTimerClipCopyWatch = 102, kTimerBurnerWatch = 103, kTimerAtq = 104;
  bool m_bSuppressLayoutReplay = false;
  int m_nNetworkState = 0;
  bool m_bRefreshing = false;
  // The opening steps of the sources with what they keep (the search limit,
  // the permitted cameras, the user and the last login), and the text-in
  // step of each image.
  playback::SourceOpening m_source{*this};
  playback::TextInStep m_textIn{*this};

  // What the source opening asks of the main window (playback::ISourceWindow;
  // with PrepareSourceChange and ResetMode).
  void ShowPermittedCameras(const BYTE* permitted, int count) override;
  // The floating text-in window as the text-in step writes it
  // (playback::ITextInWindow).
  void ShowTextIn() override;
  void ClearTextIn() override;
  void AddTextInLine(const char* line) override;

  // Makes the playback session on the program's core, the display and the
  // sound output, carrying on the state of the one before (tests make it
  // again on a core of their own).
  void OpenPlaybackSession();

  // What the playback session asks of the main window (playback::IPlaybackWindow;
  // with ShowWorkingDialog, ResetMode, ResetDisplayAndClock, EnableControls,
  // the Enable*Buttons, SelectCamera, UpdateLocalDates and the host's notices).
  bool Minimized() override;
  void Post(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostRefreshCommand() override;
  int WindowMessageBox(const char* text, const char* caption, UINT type) override;
  bool WorkingDialogShown() override;
  bool ViewButtonsEnabled() override;
  void ShowSingleLayoutButtons() override;
  void UpdateQueryButtons() override;
  bool FullScreen() override;
  bool RemoteSourceChecked() override;
  const CSearchSetup& Setup() override;
  bool AudioEnabled() override;
  IDateTime TableCursorTime() override;
  void SetTableDate(const IDateTime& time) override;
  void SetTableCursor(int position) override;
  void SelectTableRow(int camera) override;
  int SelectedTableCamera() override;
  void SetCameraName(int camera, const char* title) override;
  void UpdateRecordedCameras() override;
  void RedrawTable() override;
  void ResetTable() override;
  void SetPlayArgument(int argument) override;
  void PlayFromCursor(int mode) override;
  void RememberCardCamera() override;
  void SetCalendarDate(int month, int day, int year) override;
  void SetClockTime(const IDateTime& time) override;
  void SetClockMarker(int position) override;
  void ShowProgress(bool show) override;
  void StartProgress(int steps) override;
  void SetProgressPos(int position) override;
  int ProgressSteps() override;
  void SetPanelPlayState(Panel panel, int mode) override;
  bool PanoramicModeChecked() override;
  void ResetPlaySpeed() override;
  void EnablePlayPanels(bool enable) override;
  bool TextButtonChecked() override;
  void OpenPendingTextWindow() override;
  playback::TextInStep& TextIn() override;
  bool ClipCopyDialogShown() override;
  bool RemoteClipActive() override;
  void CopyRemoteClipThroughCore() override;
  void EndBrokenRuns(bool queryMode, bool clipCopy) override;
  bool SavingVideo() override;
  CSaveVideoDlg& SaveVideo() override;
  int SelectedBookmark(LONG* time) override;
  int SelectedQueryCamera() override;
  LONG SelectedQueryTime() override;
  void StartAtqTimer() override;
  CQueryDlg& Query() override;
  CATQ& Atq() override;
  CReportDlg& Report() override;
  CBitmap& StillBitmap() override;
  void ShowQueryLayout() override;
  void AddBookmark(const IDateTime& time, int camera, bool ask) override;
  void PressPlayButton(int command);
  void AbandonAtqStart();
  HWND FindCompanionWindow() override;

  // ---- queries: the query dialog's modal run -----------------------------------------
 public:
  void RunQueryDialog(const searchcore::OSDData& record);
  // Hands the scheduled run its activation time, texts and search limit.
  void PrepareAtqRun();

  // ---- sources: members of the network and backup sources ----------------------
 public:
  // The registry connection of start-up: address, site name and DDNS mark.
  char m_szHost[255] = {};
  char m_szSiteName[17] = {};
  int m_bDdns = 0;
  // Runs the dialogs of the source commands (login, site chooser, settings,
  // go-to) in place of a modal run when set; tests answer them here.
  std::function<INT_PTR(CDialog&)> m_runSourceDialog;

  INT_PTR RunSourceDialog(CDialog& dialog, bool plain);
  bool CoreConnected() const;
  void SetLanSource(bool lan);
  bool AskLogin(const CString& address, const CString& presetId, playback::LoginTexts& out);
  // The credentials of a site (refresh: the stored ones; auto-connect with a
  // stored password: the site's; else asked), kept and given to the core;
  // false when the login was cancelled.
  bool TakeLogin(const CString& address, const CString& userId, const CString& password, const CString& digest,
                 bool passwordFlag, bool autoConnect);
  void SetRecorderAddress(const char* address);
  bool SelectRegistrySite();
  void OpenBackupDrive();
  void OpenCartridgeBackup(char backupDrive);
  bool ChooseRestoredDrive(bool cartridge, const CString& backupDrive, CString* job);
  INT_PTR RunBackupDialog(CDialog& dialog);
  void OpenRemoteBackup(bool autoConnect);

  // ---- picture print -------------------------------------------------------------
 public:
  // The picture captured for the last print; replaced at every print.
  CBitmap m_captureBitmap;
  // Printer pixels per screen pixel, set for each print.
  float m_printScale = 1.0f;
  // The print of the captured picture: the dialog, the document, the page.
  void PrintCapturedPicture();

  // ---- save command, stills and the export log ---------------------------------
 public:
  // Run the Save command's dialogs (export kind, video export, clip copy)
  // and choose the still's file in place of the real ones when set; tests
  // answer them here.
  std::function<INT_PTR(CDialog&)> m_runExportDialog;
  std::function<int(CString&)> m_chooseStillFile;

  INT_PTR RunExportDialog(CDialog& dialog) override;
  // The export kinds of the Save command.
  void SaveStillImage();
  void RunVideoExport();
  void RunClipCopy();
  void StartBurnerProgram();
  // The file dialog, the export log record (Save command only) and the
  // JPEG or watermarked BMP file; false when it stopped early.
  bool SaveStillSteps(bool logged);
  // Appends one record to the export log: kind 0 still, 1 video, 2 clip
  // copy; the range's begin and end; 32 camera flags or null.
  void WriteExportLog(BYTE kind, LONG begin, LONG end, const BYTE* cameras) override;
};
