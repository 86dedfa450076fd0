#include "export/BackupSetReader.h"

#include <cstdio>

namespace {

using MsGetDriveTypeFn = int (*)(int);
HMODULE g_hDriveLibrary = nullptr;
MsGetDriveTypeFn g_pfnGetDriveType = nullptr;

bool listHas(const CStringList& list, const CString& s) {
  for (POSITION p = list.GetHeadPosition(); p;)
    if (list.GetNext(p) == s) return true;
  return false;
}

// Every entry of a search pattern; false when it finds nothing or ends with
// an error other than the end of the entries.
template <class F>
bool forEach(const CString& pattern, F&& each) {
  WIN32_FIND_DATAA fd{};
  HANDLE h = ::FindFirstFileA(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    each(fd);
  } while (::FindNextFileA(h, &fd));
  const DWORD why = ::GetLastError();
  ::FindClose(h);
  return why == ERROR_NO_MORE_FILES;
}

// The fields of a bank path, scanned with the format its length picks.
// False when the length fits no format or a field does not scan.
bool scanRecorderPath(const CString& path, BankFileInfo& info) {
  const char* format = nullptr;
  switch (path.GetLength()) {
    case 86: format = "%2s\\%16s%5s%5s\\%5s%5s%16s%9d%9d%2d%6d"; break;
    case 87: format = "%2s\\%16s%5s%5s\\%5s%5s%16s%9d%10d%2d%6d"; break;
    case 88: format = "%2s\\%16s%5s%5s\\%5s%5s%16s%10d%10d%2d%6d"; break;
    default: return false;
  }
  char drive[3], site[17], a[6], b[6], fa[6], fb[6], fsite[17];
  int start = 0, end = 0, kind = 0, seq = 0;
  if (std::sscanf(path, format, drive, site, a, b, fa, fb, fsite, &start, &end, &kind, &seq) != 11) return false;
  info.start = start;
  info.end = end;
  info.sequence = seq;
  info.kind = static_cast<BYTE>(kind);
  info.preEvent = kind <= 16;
  return true;
}

bool scanCartridgePath(const CString& path, BankFileInfo& info) {
  const char* format = nullptr;
  switch (path.GetLength()) {
    case 62: format = "%13s\\%8s%5s%5s%9d%9d%2d%6d"; break;
    case 63: format = "%13s\\%8s%5s%5s%9d%10d%2d%6d"; break;
    case 64: format = "%13s\\%8s%5s%5s%10d%10d%2d%6d"; break;
    default: return false;
  }
  char folder[14], job[9], a[6], b[6];
  int start = 0, end = 0, kind = 0, seq = 0;
  if (std::sscanf(path, format, folder, job, a, b, &start, &end, &kind, &seq) != 8) return false;
  info.start = start;
  info.end = end;
  info.sequence = seq;
  info.kind = static_cast<BYTE>(kind);
  info.preEvent = kind <= 16;
  return true;
}

}  // namespace

void CBackupBankReader::InsertSorted(CStringList& list, const CString& item) {
  const int key = GetBankStartTime(item);
  for (POSITION p = list.GetHeadPosition(); p;) {
    const POSITION here = p;
    if (GetBankStartTime(list.GetNext(p)) > key) {
      list.InsertBefore(here, item);
      return;
    }
  }
  list.AddTail(item);
}

bool CBackupBankReader::HasBankFilesIn(const CString& folder, int folderLength) {
  if (folder.GetLength() != folderLength) return false;
  bool any = false;
  forEach(folder + "\\*.idt", [&](const WIN32_FIND_DATAA& fd) {
    if (fd.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY && IsBankFileName(fd.cFileName)) any = true;
  });
  return any;
}

// ---- recorder media ----------------------------------------------------------------

CPEM_BackupBankReader::CPEM_BackupBankReader() {
  if (!g_hDriveLibrary) g_hDriveLibrary = ::LoadLibraryA("msapi.dll");
  if (g_hDriveLibrary && !g_pfnGetDriveType)
    g_pfnGetDriveType = reinterpret_cast<MsGetDriveTypeFn>(::GetProcAddress(g_hDriveLibrary, "MsGetDriveType"));
  if (!g_pfnGetDriveType) return;
  for (int n = 4; n <= 26 && !m_cMedia; ++n)
    if (g_pfnGetDriveType(n) == 12) m_cMedia = static_cast<char>('A' - 1 + n);
  for (int n = 4; n <= 26 && !m_cSecondMedia; ++n)
    if (g_pfnGetDriveType(n) == 16) m_cSecondMedia = static_cast<char>('A' - 1 + n);
}

bool CPEM_BackupBankReader::FindHosts(CStringList& list) {
  if (m_cDrive == ' ') return false;
  CString pattern;
  pattern.Format("%c:\\*", m_cDrive);
  bool found = false;
  const bool ended = forEach(pattern, [&](const WIN32_FIND_DATAA& fd) {
    CString full;
    full.Format("%c:\\%s", m_cDrive, fd.cFileName);
    if (fd.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY || !IsHostFolder(full)) return;
    char site[17] = {}, a[6] = {}, b[6] = {};
    std::sscanf(fd.cFileName, "%16s%5s%5s", site, a, b);
    found = true;
    if (HasBankFiles(full) && !listHas(list, site)) InsertSorted(list, site);
  });
  return ended && found;
}

bool CPEM_BackupBankReader::HasBankFiles(const CString& folder) { return HasBankFilesIn(folder, 29); }

bool CPEM_BackupBankReader::ListBanks(const CString& site, CStringList& list) {
  if (m_cDrive == ' ' || site.IsEmpty() || site.GetLength() > 16) return false;
  CString folder, pattern;
  folder.Format("%c:\\%-16s%5s%5s", m_cDrive, site.GetString(), "00000", "00000");
  pattern.Format("%s\\%5s%5s%-16s*.idt", folder.GetString(), "00000", "00000", site.GetString());
  return forEach(pattern, [&](const WIN32_FIND_DATAA& fd) {
    CString full;
    full.Format("%s\\%s", folder.GetString(), fd.cFileName);
    InsertSorted(list, full);
  });
}

bool CPEM_BackupBankReader::ParseBankPath(const CString& path, BankFileInfo& info) {
  return scanRecorderPath(path, info);
}

int CPEM_BackupBankReader::GetBankStartTime(const CString& path, CString) {
  BankFileInfo info;
  return scanRecorderPath(path, info) ? info.start : 0;
}

// ---- cartridge media ----------------------------------------------------------------

bool CIMATION_BackupBankReader::FindHosts(CStringList& list) {
  if (m_cDrive == ' ') return false;
  CString pattern;
  pattern.Format("%c:\\*", m_cDrive);
  return forEach(pattern, [&](const WIN32_FIND_DATAA& fd) {
    CString full;
    full.Format("%c:\\%s", m_cDrive, fd.cFileName);
    if (fd.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY || !IsHostFolder(full)) return;
    forEach(full + "\\*.idt", [&](const WIN32_FIND_DATAA& file) {
      if (!IsBankFileName(file.cFileName)) return;
      char job[9] = {};
      if (std::sscanf(file.cFileName, "%8s", job) != 1) return;
      if (!listHas(list, job)) InsertSorted(list, job);
    });
  });
}

bool CIMATION_BackupBankReader::HasBankFiles(const CString& folder) { return HasBankFilesIn(folder, 13); }

bool CIMATION_BackupBankReader::ListBanks(const CString& job, CStringList& list) {
  if (m_cDrive == ' ' || job.IsEmpty()) return false;
  CString pattern;
  pattern.Format("%c:\\*", m_cDrive);
  return forEach(pattern, [&](const WIN32_FIND_DATAA& fd) {
    CString folder;
    folder.Format("%c:\\%s", m_cDrive, fd.cFileName);
    if (fd.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY || !IsHostFolder(folder)) return;
    forEach(folder + "\\" + job + "*.idt", [&](const WIN32_FIND_DATAA& file) {
      CString full;
      full.Format("%s\\%s", folder.GetString(), file.cFileName);
      if (!listHas(list, full)) InsertSorted(list, full);
    });
  });
}

bool CIMATION_BackupBankReader::ParseBankPath(const CString& path, BankFileInfo& info) {
  return scanCartridgePath(path, info);
}

int CIMATION_BackupBankReader::GetBankStartTime(const CString& path, CString) {
  BankFileInfo info;
  return scanCartridgePath(path, info) ? info.start : 0;
}
