/*
 * Lets the user pick a camera and a time range and has the search core delete that section.
 * RunSectionDeletion drives it: the dialog fills its camera list and pickers on opening, and
 * OnDelete copies the controls into the public members, checks them and asks for confirmation
 * before closing with OK. Those members outlive the window, so the caller reads them after
 * DoModal, checks them again and calls the core between showing and hiding the working window.
 */
#include "export/SectionDeleteDlg.h"

#include <afxcmn.h>
#include <atltime.h>

#include <cstring>
#include <ctime>

#include "program_base/AppHelpers.h"
#include "ITime.h"
#include "program_base/AppVersion.h"
#include "date_time.h"
#include "export/ExportHost.h"
#include "searchcore/ISearchCore.h"

namespace {

const char* const kRangeWrong = "시간 범위가 잘못되었습니다.";
const char* const kRangeTooLong = "1시간 이내로 삭제범위를 다시 설정하세요.";
const char* const kNoCamera = "삭제할 카메라를 선택하세요.";
const char* const kConfirm = "정말로 삭제하시겠습니까?";
const char* const kWorking = "지정한 구간을 삭제하는 중입니다...";
const char* const kFailed =
    "현재 녹화에 사용중인 DB에 존재하는 일부 구간을 삭제하지 못하였습니다.\r\n잠시 후 다시 시도해주십시오.";

}  // namespace

IMPLEMENT_DYNAMIC(CSectionDeletionDlg, CDialog)

BEGIN_MESSAGE_MAP(CSectionDeletionDlg, CDialog)
ON_BN_CLICKED(4607, OnDelete)
END_MESSAGE_MAP()

CSectionDeletionDlg::CSectionDeletionDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Both limits are inclusive: equal ends pass, and from 1000 the end may be 4600 but not 4601.
const char* CSectionDeletionDlg::CheckRequest(int camera, LONG from, LONG to) {
  if (camera < 0 || camera > kMaxCamera) return kNoCamera;
  if (from > to) return kRangeWrong;
  // Widened first, since the difference of two 32-bit times can overflow a LONG.
  if (static_cast<long long>(to) - from > kMaxSeconds) return kRangeTooLong;
  return nullptr;
}

BOOL CSectionDeletionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* cameras = static_cast<CComboBox*>(GetDlgItem(kIdCamera));
  for (int i = 1; i <= g_appVersion.m_nCameraCount; ++i) {
    CString item;
    item.Format("카메라 %d", i);
    cameras->AddString(item);
  }
  const LONG current = g_pSearchCore ? g_pSearchCore->m_nCurrentCamera : -1;
  // The list position serves as the zero-based camera number, though the texts count from 1. With
  // nothing selected GetCurSel gives -1, which CheckRequest refuses.
  if (current >= 0 && current < cameras->GetCount()) cameras->SetCurSel(current);
  LONG start = -1;
  if (current >= 0 && current < searchcore::kMaxCameras)
    if (const auto* osd = g_pSearchCore->GetOSDData(current)) start = osd->time;
  if (start < 0) start = Time64ToTime32(std::time(nullptr));
  std::time_t t = start;
  std::tm local{};
  bool ok = localtime_r(&t, &local) != nullptr;
  // A time that cannot be converted falls back to the loaded day; if that fails too, the pickers
  // keep their own value.
  if (!ok && g_pSearchCore) {
    t = g_pSearchCore->m_loadedDay;
    ok = localtime_r(&t, &local) != nullptr;
  }
  for (int id : {kIdFrom, kIdTo}) {
    auto* picker = static_cast<CDateTimeCtrl*>(GetDlgItem(id));
    if (!picker) continue;
    SetTimeFormatStyle(picker->GetSafeHwnd(), ITime::GetTimeFormatA());
    if (ok) {
      const CTime when(static_cast<__time64_t>(t));
      picker->SetTime(&when);
    }
  }
  return TRUE;
}

void CSectionDeletionDlg::OnDelete() {
  CTime from, to;
  static_cast<CDateTimeCtrl*>(GetDlgItem(kIdFrom))->GetTime(from);
  static_cast<CDateTimeCtrl*>(GetDlgItem(kIdTo))->GetTime(to);
  m_tFrom = Time64ToTime32(from.GetTime());
  m_tTo = Time64ToTime32(to.GetTime());
  m_nCamera = static_cast<CComboBox*>(GetDlgItem(kIdCamera))->GetCurSel();
  // Returning without OnOK keeps the dialog open for a correction.
  if (const char* why = CheckRequest(m_nCamera, m_tFrom, m_tTo)) {
    MessageBox(why, nullptr, MB_OK);
    return;
  }
  if (MessageBox(kConfirm, nullptr, MB_YESNO) == IDYES) OnOK();
}

void RunSectionDeletion(CWnd* parent) {
  CSectionDeletionDlg dlg(parent);
  if (dlg.DoModal() != IDOK) return;
  // An m_nCamera still at its default of -1 ends here instead of indexing before the array.
  if (CSectionDeletionDlg::CheckRequest(dlg.m_nCamera, dlg.m_tFrom, dlg.m_tTo)) return;
  BYTE cameras[searchcore::kMaxCameras] = {};
  cameras[dlg.m_nCamera] = 1;
  auto* main = dynamic_cast<IExportHost*>(AfxGetMainWnd());
  if (main) main->ShowWorkingDialog(true, kWorking);
  // Without a search core the result is 0, which is reported as a failure.
  const int result = g_pSearchCore ? g_pSearchCore->deleteSection(cameras, dlg.m_tFrom, dlg.m_tTo) : 0;
  if (main) main->ShowWorkingDialog(false, nullptr);
  if (result != 1) ::MessageBoxA(parent ? parent->GetSafeHwnd() : nullptr, kFailed, nullptr, MB_OK);
  if (CWnd* w = AfxGetMainWnd()) w->SendMessage(WM_COMMAND, 14, 0);
}
