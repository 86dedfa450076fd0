#include "export/ClipCopyDlg.h"

#include <atltime.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "ITime.h"
#include "program_base/AppHelpers.h"
#include "program_base/AppVersion.h"
#include "date_time.h"
#include "searchcore/IRegistry.h"
#include <afxresstring.h>

namespace {

constexpr UINT_PTR kCountdownTimer = 0;
constexpr int kPickers[] = {CSaveReelboxDlg::kIdBeginDate, CSaveReelboxDlg::kIdBeginTime,
                            CSaveReelboxDlg::kIdEndDate, CSaveReelboxDlg::kIdEndTime};

CString Formatted(UINT id, int value) {
  CString text;
  text.Format(ResourceString(id), value);
  return text;
}

bool RangeDateValid(const COleDateTime& t) {
  return t.GetStatus() == COleDateTime::valid && t.GetYear() >= 1970 && t.GetYear() <= 3000;
}

// The local time of `t` in the form of the user's date style; empty for a
// style without a form or a time that cannot be converted.
CString StyledTime(__time64_t t) {
  const char* form = nullptr;
  switch (ITime::GetDateFormatA()) {
    case 0:
    case 3:
      form = "%Y/%m/%d %H:%M:%S";
      break;
    case 1:
    case 4:
      form = "%m/%d/%Y %H:%M:%S";
      break;
    case 2:
    case 5:
      form = "%d/%m/%Y %H:%M:%S";
      break;
    default:
      return CString();
  }
  SYSTEMTIME st{};
  if (!TimeToSystemTime(t, &st)) return CString();
  std::tm tm{};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  char text[128] = {};
  std::strftime(text, sizeof text, form, &tm);
  return CString(text);
}

__time64_t LocalTime64(const COleDateTime& t) {
  return CTime(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()).GetTime();
}

}  // namespace

BEGIN_MESSAGE_MAP(CSaveReelboxDlg, CDialog)
ON_BN_CLICKED(4607, OnStartStop)
ON_BN_CLICKED(4964, OnMeasure)
ON_CONTROL_RANGE(BN_CLICKED, 10048, 10080, OnCameraCheck)
ON_BN_CLICKED(2512, OnAudioCheck)
ON_BN_CLICKED(3753, OnTextInCheck)
ON_BN_CLICKED(5203, OnPasswordCheck)
ON_BN_CLICKED(5204, OnSetPassword)
ON_NOTIFY(DTN_DATETIMECHANGE, 4702, OnBeginDateChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 4703, OnEndDateChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 4105, OnBeginTimeChange)
ON_NOTIFY(DTN_DATETIMECHANGE, 4108, OnEndTimeChange)
ON_MESSAGE(CSaveReelboxDlg::kMsgStartStopRequest, OnStartStopRequest)
ON_WM_TIMER()
END_MESSAGE_MAP()

CSaveReelboxDlg::CSaveReelboxDlg(CWnd* parent)
    : CDialog(IDD, parent),
      m_dtBegin(COleDateTime::GetCurrentTime()),
      m_dtEnd(m_dtBegin),
      m_dtBeginTime(DATE(0)),
      m_dtEndTime(DATE(0)),
      m_passwordDlg(this) {
  m_pMainDlg = dynamic_cast<IExportHost*>(parent);
}

CSaveReelboxDlg::~CSaveReelboxDlg() = default;

void CSaveReelboxDlg::SetTimeRange(const COleDateTime& begin, const COleDateTime& end) {
  m_dtBegin = m_dtBeginTime = begin;
  m_dtEnd = m_dtEndTime = end;
}

void CSaveReelboxDlg::GetTimeRange(LONG& begin, LONG& end) const {
  begin = Time64ToTime32(LocalTime64(m_dtBegin));
  end = Time64ToTime32(LocalTime64(m_dtEnd));
}

bool CSaveReelboxDlg::IsPasswordChecked() const { return m_hWnd && IsDlgButtonChecked(kIdPassword) != 0; }

void CSaveReelboxDlg::ClearPasswordOption() {
  m_bPassword = false;
  if (!m_hWnd) return;
  CheckDlgButton(kIdPassword, BST_UNCHECKED);
  if (CWnd* w = GetDlgItem(kIdSetPassword)) w->EnableWindow(FALSE);
}

bool CSaveReelboxDlg::IsOptionChecked() const { return m_hWnd && IsDlgButtonChecked(kIdBurn) != 0; }

void CSaveReelboxDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdProgress, m_progress);
  DDX_DateTimeCtrl(pDX, kIdBeginDate, m_dtBegin);
  DDX_DateTimeCtrl(pDX, kIdEndDate, m_dtEnd);
  DDX_DateTimeCtrl(pDX, kIdBeginTime, m_dtBeginTime);
  DDX_DateTimeCtrl(pDX, kIdEndTime, m_dtEndTime);
  DDX_Control(pDX, kIdBurn, m_btnBurn);
}

BOOL CSaveReelboxDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int n = g_appVersion.m_nCameraCount; n < 32; ++n)
    if (n >= 0)
      if (CWnd* box = GetDlgItem(kIdFirstCamera + n)) box->ShowWindow(SW_HIDE);
  UpdateData(FALSE);

  static const struct {
    int control;
    UINT text;
  } captions[] = {{kIdStartStop, 4652}, {kIdMeasure, 4965}, {kIdCameraLabel, 4151}, {kIdLengthLabel, 4650},
                  {IDCANCEL, 9002},     {kIdBurn, 10028},   {kIdAudio, 9004},       {kIdTextIn, 2209},
                  {kIdAllCameras, 2612}, {kIdPassword, 5205}, {kIdSetPassword, 5206}};
  for (const auto& c : captions) SetDlgItemText(c.control, ResourceString(c.text));
  SetWindowText(ResourceString(1128));
  if (CWnd* w = GetDlgItem(kIdSetPassword)) w->EnableWindow(FALSE);

  // The disc burner: a configured "Kilnex" program that exists.
  char path[261] = {};
  IRegistry registry(0, true);
  if (registry.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false)) registry.Query("BurnerPath", path, 260);
  registry.Close();
  const bool configured = std::strstr(path, "Kilnex") != nullptr && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  m_bBurnerAvailable = configured && g_appVersion.m_bBurnerAvailable;
  if (CWnd* w = GetDlgItem(kIdBurn)) w->EnableWindow(m_bBurnerAvailable);

  if (CWnd* w = GetDlgItem(kIdTextIn)) w->EnableWindow(g_appVersion.m_bTextIn);
  if (!g_appVersion.m_bAudio)
    if (CWnd* w = GetDlgItem(kIdAudio)) w->ShowWindow(SW_HIDE);

  m_progress.SetRange(0, kProgressSteps);
  m_progress.SetPos(0);
  m_nProgressTotal = m_nProgressDone = 0;
  m_bRunning = m_bTextIn = m_bAudio = m_bBurnerStatusShown = false;
  if (m_nCamera >= 0 && m_nCamera < 32 && GetDlgItem(kIdFirstCamera + m_nCamera)) {
    CheckDlgButton(kIdFirstCamera + m_nCamera, BST_CHECKED);
    m_bCameraSelected[m_nCamera] = true;
  }

  for (int id : {kIdBeginDate, kIdEndDate})
    if (CWnd* w = GetDlgItem(id)) SetDateFormatStyle(w->m_hWnd, ITime::GetDateFormatA());
  for (int id : {kIdBeginTime, kIdEndTime})
    if (CWnd* w = GetDlgItem(id)) SetTimeFormatStyle(w->m_hWnd, ITime::GetTimeFormatA());
  CenterWindow();
  ShowWindow(SW_SHOW);

  // The player program every clip starts with lies beside the program.
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, sizeof module);
  CString player(module);
  const int slash = player.ReverseFind('\\');
  player = (slash >= 0 ? player.Left(slash) : CString()) + "\\Reelbox.exe";
  HANDLE file = CreateFileA(player, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    m_nPlayerSize = static_cast<int>(GetFileSize(file, nullptr));
    CloseHandle(file);
  } else {
    if (CWnd* w = GetDlgItem(kIdStartStop)) w->EnableWindow(FALSE);
    MessageBox(ResourceString(10005), nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
  return TRUE;
}

bool CSaveReelboxDlg::CameraBoxVisible(int camera) const {
  CWnd* box = GetDlgItem(kIdFirstCamera + camera);
  return box && (GetWindowLongA(box->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool CSaveReelboxDlg::CheckRequest(bool lists) {
  bool anyVisible = false;
  if (lists) m_nSelectedCount = 0;
  for (int c = 0; c < 32; ++c) {
    m_bCameraSelected[c] = IsDlgButtonChecked(kIdFirstCamera + c) != 0;
    if (!m_bCameraSelected[c]) continue;
    if (lists) m_nSelectedCameras[m_nSelectedCount++] = c;
    anyVisible |= CameraBoxVisible(c);
  }
  if (!anyVisible) {
    MessageBox(ResourceString(10001));
    return false;
  }
  UpdateData(TRUE);
  const bool valid = RangeDateValid(m_dtBegin) && RangeDateValid(m_dtEnd) && m_dtBegin < m_dtEnd &&
                     !(m_dtBegin.GetYear() == 1970 && m_dtBegin.GetMonth() == 1 && m_dtBegin.GetDay() == 1);
  if (!valid) {
    MessageBox(ResourceString(4657));
    return false;
  }
  return true;
}

void CSaveReelboxDlg::PostToParent(UINT message, WPARAM wParam) {
  HWND parent = ::GetParent(m_hWnd);
  if (!parent && m_pParentWnd) parent = m_pParentWnd->m_hWnd;
  if (parent) ::PostMessageA(parent, message, wParam, 0);
}

void CSaveReelboxDlg::SetStartCaption(UINT id) { SetDlgItemText(kIdStartStop, ResourceString(id)); }

void CSaveReelboxDlg::OnStartStop() {
  if (!CheckRequest(true)) return;
  UpdateData(TRUE);
  if (!m_bRunning) {
    m_bRunning = true;
    SetStartCaption(10002);
    PostToParent(kMsgStart, 0);
    EnableControls(false);
  } else {
    m_bRunning = false;
    PostToParent(kMsgStop, 0);
  }
}

LRESULT CSaveReelboxDlg::OnStartStopRequest(WPARAM, LPARAM) {
  OnStartStop();
  return 1;
}

void CSaveReelboxDlg::OnMeasure() {
  if (!CheckRequest(false)) return;
  EnableControls(false);
  PostToParent(kMsgMeasure, 1);
}

void CSaveReelboxDlg::OnCameraCheck(UINT id) {
  if (static_cast<int>(id) == kIdAllCameras) {
    const UINT state = IsDlgButtonChecked(kIdAllCameras);
    for (int c = 0; c < 32; ++c)
      if (CameraBoxVisible(c)) {
        CheckDlgButton(kIdFirstCamera + c, state);
        m_bCameraSelected[c] = state != 0;
      }
    return;
  }
  const int camera = static_cast<int>(id) - kIdFirstCamera;
  if (camera < 0 || camera >= 32) return;
  m_bCameraSelected[camera] = IsDlgButtonChecked(id) != 0;
  bool all = true;
  for (int c = 0; c < 32; ++c)
    if (CameraBoxVisible(c) && !IsDlgButtonChecked(kIdFirstCamera + c)) all = false;
  CheckDlgButton(kIdAllCameras, all ? BST_CHECKED : BST_UNCHECKED);
}

void CSaveReelboxDlg::OnAudioCheck() { m_bAudio = IsDlgButtonChecked(kIdAudio) != 0; }

void CSaveReelboxDlg::OnTextInCheck() { m_bTextIn = IsDlgButtonChecked(kIdTextIn) != 0; }

void CSaveReelboxDlg::OnPasswordCheck() {
  m_bPassword = !m_bPassword;
  if (CWnd* w = GetDlgItem(kIdSetPassword)) w->EnableWindow(m_bPassword);
  if (m_bPassword) OnSetPassword();
}

void CSaveReelboxDlg::OnSetPassword() {
  m_passwordDlg.DoModal();
  if (m_passwordDlg.m_strPassword.IsEmpty()) ClearPasswordOption();
}

void CSaveReelboxDlg::OnBeginDateChange(NMHDR*, LRESULT* result) {
  UpdateData(TRUE);
  m_dtBeginTime = m_dtBegin;
  UpdateData(FALSE);
  if (result) *result = 0;
}

void CSaveReelboxDlg::OnBeginTimeChange(NMHDR*, LRESULT* result) {
  UpdateData(TRUE);
  m_dtBegin = m_dtBeginTime;
  UpdateData(FALSE);
  if (result) *result = 0;
}

void CSaveReelboxDlg::OnEndDateChange(NMHDR*, LRESULT* result) {
  UpdateData(TRUE);
  m_dtEndTime = m_dtEnd;
  UpdateData(FALSE);
  if (result) *result = 0;
}

void CSaveReelboxDlg::OnEndTimeChange(NMHDR*, LRESULT* result) {
  UpdateData(TRUE);
  m_dtEnd = m_dtEndTime;
  UpdateData(FALSE);
  if (result) *result = 0;
}

void CSaveReelboxDlg::EnableControls(bool enable) {
  if (!m_hWnd) return;
  const auto set = [this](int id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
  };
  for (int c = 0; c < 32; ++c)
    if (CameraBoxVisible(c)) set(kIdFirstCamera + c, enable);
  set(kIdAllCameras, enable);
  for (int id : kPickers) set(id, enable);
  for (int id : {static_cast<int>(IDCANCEL), static_cast<int>(kIdMeasure), static_cast<int>(kIdAudio),
                 static_cast<int>(kIdPassword)})
    set(id, enable);
  set(kIdBurn, enable && m_bBurnerAvailable);
  set(kIdTextIn, enable && g_appVersion.m_bTextIn);
  set(kIdSetPassword, enable && m_bPassword);
}

void CSaveReelboxDlg::EnableStartButton(bool enable) {
  if (CWnd* w = m_hWnd ? GetDlgItem(kIdStartStop) : nullptr) w->EnableWindow(enable);
}

void CSaveReelboxDlg::SetProgress(LPCTSTR label, int done) {
  m_nProgressDone = done;
  if (m_nProgressTotal <= 0 || !m_hWnd) return;  // no total: nothing to show
  const double part = static_cast<double>(m_nProgressDone) / m_nProgressTotal;
  m_progress.SetPos(static_cast<int>(std::trunc(kProgressSteps * part)));
  if (label) {
    CString text;
    text.Format("%s : %.1f%%", label, std::trunc(1000.0 * part) / 10.0);
    SetStatusText(text);
  }
}

void CSaveReelboxDlg::StepProgress(LPCTSTR label) { SetProgress(label, m_nProgressDone + 1); }

void CSaveReelboxDlg::ResetProgress() {
  m_nProgressDone = m_nProgressTotal = 0;
  if (!m_hWnd) return;
  m_progress.SetPos(0);
  if (!m_bBurnerStatusShown) SetStatusText("");
}

void CSaveReelboxDlg::SetStatusText(LPCTSTR text) {
  if (m_hWnd) SetDlgItemText(kIdStatus, text);
}

void CSaveReelboxDlg::ResetAfterCopy() {
  m_bRunning = false;
  SetStartCaption(4652);
  m_progress.SetPos(0);
  if (!m_bBurnerStatusShown) SetStatusText("");
  EnableControls(true);
  if (m_pMainDlg && !m_pMainDlg->PictureShown()) EndDialog(IDOK);
}

void CSaveReelboxDlg::OnBurnerStatus(int code, int value) {
  m_bBurnerStatusShown = true;
  CString text;
  bool ended = false, failed = false;
  switch (code) {
    case 0:
      text = ResourceString(10031);
      m_progress.SetPos(0);
      break;
    case 1:
      text.Format("%s %d%%", ResourceString(10032).GetString(), value);
      m_progress.SetPos(value * kProgressSteps / 100);
      break;
    case 2:
      KillTimer(kCountdownTimer);
      if (m_pMainDlg && m_pMainDlg->ClipNextPart() && value == 0) {
        SetStatusText("");  // the next part is on its way
        return;
      }
      ended = true;
      text = ResourceString(value == 0 ? 10033 : 10034);
      break;
    case 3:
      text = Formatted(10035, value);
      m_nCountdown = value;
      SetTimer(kCountdownTimer, 1000, nullptr);
      break;
    case 4:
      text = Formatted(10036, value);
      break;
    case 5:
      KillTimer(kCountdownTimer);
      ended = failed = true;
      text = ResourceString(10034);
      break;
    default:
      break;
  }
  if (ended) {
    m_bRunning = false;
    SetStartCaption(4652);
    EnableControls(true);
    m_progress.SetPos(0);
  }
  SetStatusText(text);
  if (failed) {
    MessageBox(text);
  } else if (ended && m_pMainDlg && m_pMainDlg->ClipDiscCut()) {
    CString cut;
    cut.Format(ResourceString(10081), StyledTime(LocalTime64(m_dtBegin)).GetString(),
               StyledTime(m_pMainDlg->ClipEnd()).GetString());
    MessageBox(cut, nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
}

void CSaveReelboxDlg::OnTimer(UINT_PTR id) {
  if (m_nCountdown == 0) {
    KillTimer(id);
    return;
  }
  SetStatusText(Formatted(10035, m_nCountdown));
  --m_nCountdown;
}
