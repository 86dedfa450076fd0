#include "export/OutputTargetDlg.h"

#include <afxfile.h>
#include "win32/shlobj.h"

#include <cstring>

#include "CORNO_Keyboard.h"
#include <afxresstring.h>
#include "program_base/Globals.h"

[[gnu::init_priority(static_order::kBrowseStart)]] CString g_strBrowseStart;

namespace {

DLGPROC g_pfnPrevDlgProc = nullptr;

INT_PTR CALLBACK KeyboardDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == static_cast<WPARAM>(CSelectCDRecorderDlg::kIdKeyboard)) {
    if (auto* dlg = dynamic_cast<CSelectCDRecorderDlg*>(CWnd::FromHandlePermanent(hwnd))) dlg->OnKeyboard();
    return 0;
  }
  return g_pfnPrevDlgProc ? g_pfnPrevDlgProc(hwnd, message, wParam, lParam) : FALSE;
}

int CALLBACK BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) {
    ::SendMessageA(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(g_strBrowseStart.GetString()));
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH] = {};
    if (::SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
      ::SendMessageA(hwnd, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

bool BrowseForFolder(HWND owner, const char* title, const CString& root, CString& out) {
  char name[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pidlRoot = nullptr;
  bi.pszDisplayName = name;
  bi.lpszTitle = title;
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  bi.lpfn = BrowseCallbackProc;
  if (!root.IsEmpty()) {
    g_strBrowseStart = root;
    bi.lParam = 1;
  }
  PIDLIST_ABSOLUTE item = ::SHBrowseForFolderA(&bi);
  if (!item) {
    out.Empty();
    return false;
  }
  char path[MAX_PATH] = {};
  const BOOL ok = ::SHGetPathFromIDListA(item, path);
  ::CoTaskMemFree(const_cast<void*>(static_cast<const void*>(item)));
  if (!ok) return false;
  out = path;
  return true;
}

}  // namespace

IMPLEMENT_DYNAMIC(CSelectCDRecorderDlg, CDialog)

BEGIN_MESSAGE_MAP(CSelectCDRecorderDlg, CDialog)
ON_CBN_SELCHANGE(10024, OnSelchangeDrive)
ON_BN_CLICKED(IDOK, OnClickedOk)
ON_BN_CLICKED(IDCANCEL, OnClickedCancel)
ON_BN_CLICKED(10026, OnBrowseFolder)
ON_EN_CHANGE(10025, OnChangeFileName)
END_MESSAGE_MAP()

CSelectCDRecorderDlg::CSelectCDRecorderDlg() : CDialog(IDD, nullptr) {}

void CSelectCDRecorderDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdDrive, m_cbDrive);
  DDX_Text(pDX, kIdName, m_strTargetName);
}

BOOL CSelectCDRecorderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_btnKeyboard.Create("", WS_CHILD | WS_VISIBLE | BS_ICON, CRect(0, 0, 35, 20), this, kIdKeyboard);
  if (HANDLE icon = ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(1003), IMAGE_ICON, 35, 20, 0))
    m_btnKeyboard.SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  if (CWnd* name = GetDlgItem(kIdName)) {
    CRect r;
    name->GetWindowRect(&r);
    ScreenToClient(&r);
    r.right -= 35;
    name->MoveWindow(&r);
    const int top = r.top - (20 - r.Height()) / 2;
    m_btnKeyboard.MoveWindow(r.right, top, 35, 20);
  }
  g_pfnPrevDlgProc = reinterpret_cast<DLGPROC>(
      ::SetWindowLongPtrA(m_hWnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&KeyboardDlgProc)));
  const DWORD drives = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    CString text;
    text.Format("%c:", 'A' + i);
    if (::GetDriveTypeA(text + "\\") == DRIVE_CDROM) m_cbDrive.AddString(text);
  }
  if (m_cbDrive.GetCount() > 0) {
    m_cbDrive.SetCurSel(0);
    OnSelchangeDrive();
  }
  LoadTexts();
  return TRUE;
}

void CSelectCDRecorderDlg::LoadTexts() {
  SetWindowText(ResourceString(10039));
  SetDlgItemText(IDOK, ResourceString(6009));
  SetDlgItemText(IDCANCEL, ResourceString(9001));
  SetDlgItemText(10043, ResourceString(10042));
  SetDlgItemText(10044, ResourceString(10040));
  SetDlgItemText(10045, ResourceString(10041));
}

void CSelectCDRecorderDlg::OnSelchangeDrive() {
  const int sel = m_cbDrive.GetCurSel();
  const BOOL on = sel >= 0;
  for (int id : {kIdName, static_cast<int>(IDOK), kIdKeyboard})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
  CString drive;
  if (on) m_cbDrive.GetLBText(sel, drive);
  SetDlgItemText(kIdFolder, drive + "\\");
}

void CSelectCDRecorderDlg::OnChangeFileName() {
  UpdateData(TRUE);
  if (m_strTargetName.IsEmpty()) return;
  const int found = m_cbDrive.FindString(-1, m_strTargetName.Left(2));
  if (found >= 0) m_cbDrive.SetCurSel(found);
}

void CSelectCDRecorderDlg::OnKeyboard() {
  CString text;
  GetDlgItemText(kIdName, text);
  CORNO_Keyboard keyboard(nullptr);
  keyboard.m_nMaxLength = 256;
  keyboard.SetString(text.GetString());
  if (keyboard.DoModal() == IDOK) {
    m_strTargetName = keyboard.GetString();
    UpdateData(FALSE);
  }
  OnChangeFileName();
}

void CSelectCDRecorderDlg::OnBrowseFolder() {
  if (m_cbDrive.GetCount() == 0) return;
  CString root;
  const int sel = m_cbDrive.GetCurSel();
  if (sel >= 0) m_cbDrive.GetLBText(sel, root);
  root += "\\";
  CFileFind finder;
  const BOOL any = finder.FindFile(root + "*.*");
  finder.Close();
  if (!any) {
    ::MessageBoxA(m_hWnd, "Empty Disk!", nullptr, MB_OK | MB_SYSTEMMODAL);
    return;
  }
  CString path;
  if (BrowseForFolder(m_hWnd, "Select folder", root, path) && !path.IsEmpty()) {
    SetDlgItemText(kIdFolder, path.Right(2) == ":\\" ? path : path + "\\");
    UpdateData(FALSE);
  }
}

bool CSelectCDRecorderDlg::ComposePath(const CString& folder, const CString& name, CString& fullPath) {
  if (name.GetLength() >= 3 && name.Mid(1, 2) == ":\\") {
    fullPath = name;
    fullPath.Replace(name.Left(3), folder);
  } else {
    fullPath = folder + name;
  }
  for (int i = 0; i < fullPath.GetLength(); ++i) {
    const char c = fullPath[i];
    if (std::strchr("/*?\"<>|", c) || (c == ':' && i != 1)) return false;
  }
  // A folder step up would leave the folder chosen on the disc.
  if (fullPath.Find("\\..\\") >= 0 || fullPath.Right(3) == "\\..") return false;
  // Device names are no files.
  CString stem = fullPath.Mid(fullPath.ReverseFind('\\') + 1);
  if (stem.Find('.') >= 0) stem = stem.Left(stem.Find('.'));
  stem.MakeUpper();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* d : kDevices)
    if (stem == d) return false;
  if (stem.GetLength() == 4 && (stem.Left(3) == "COM" || stem.Left(3) == "LPT") && stem[3] >= '1' && stem[3] <= '9')
    return false;
  return true;
}

void CSelectCDRecorderDlg::OnClickedOk() {
  UpdateData(TRUE);
  if (m_cbDrive.GetCurSel() < 0 || m_strTargetName.IsEmpty() || m_strTargetName.Right(1) == "\\") return;
  CString folder;
  GetDlgItemText(kIdFolder, folder);
  if (!ComposePath(folder, m_strTargetName, m_strFullPath)) {
    ::MessageBoxA(m_hWnd, ResourceString(10038) + "\n\t/ : * ? \" < > | ..", nullptr, MB_OK | MB_SYSTEMMODAL);
    return;
  }
  OnOK();
}

CString CSelectCDRecorderDlg::GetFullPath() const {
  const char* ext = m_nKind == 0 ? ".exe" : m_nKind == 1 ? ".avi" : "";
  if (m_strFullPath.GetLength() < 5) return m_strFullPath + ext;
  CString tail = m_strFullPath.Right(4);
  tail.MakeLower();
  if (tail == ext) {
    // The rest of the export compares the extension exactly.
    return m_strFullPath.Left(m_strFullPath.GetLength() - 4) + ext;
  }
  return m_strFullPath + ext;
}
