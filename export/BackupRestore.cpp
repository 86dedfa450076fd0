/*
 * Copies recorder bank files into a store folder on one drive, on a worker thread that reports to
 * its owner window by posted messages. Each bank is read through one open handle, mostly front to
 * back: the system record, two bank records, a skipped stretch, then the index and data areas,
 * which become two files. Those steps share the handle's file position, so their order is fixed.
 * The bank records gather in memory and go to disk after the last bank. Steps return false on
 * failure or after a stop, and that ends the run.
 */
#include "export/BackupRestore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "program_base/AppVersion.h"
#include "date_time.h"
#include "le_fields.h"
#include "searchcore/IInxData.h"

// Set once at the start of a run, so the new times of every bank in RestampIndex count from the
// same second.
LONG g_restoreTime = 0;
// Milliseconds CopyBlocks sleeps before every tenth block; 0 turns the pause off.
DWORD CBackupRestoreThread::s_pauseMs = 50;

namespace backupstore {

// Fills a store system record from a bank's. The buffer is zeroed first and only chosen fields are
// copied, so whatever else the bank record holds stays out of the store. Both buffers must hold
// kSysInfoBytes.
void BuildSysInfo(const BYTE* bank, BYTE* store) {
  std::memset(store, 0, kSysInfoBytes);
  auto put32 = [&](int at, DWORD v) {
    for (int k = 0; k < 4; ++k) store[at + k] = static_cast<BYTE>(v >> (8 * k));
  };
  // Copies a text up to its terminator or the full field. Bytes after the terminator are left
  // zero, and a field filled to the last byte stays without a terminator.
  auto copyText = [&](int at, int room) {
    const void* end = std::memchr(bank + at, 0, static_cast<std::size_t>(room));
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const BYTE*>(end) - (bank + at))
                              : static_cast<std::size_t>(room);
    std::memcpy(store + at, bank + at, n);
  };
  put32(0x000, kMagic);
  store[0x004] = bank[0x004];
  store[0x005] = bank[0x005];
  put32(0x008, 1);
  copyText(0x00C, 32);
  std::memcpy(store + 0x02C, bank + 0x02C, 4);
  // 32 fields of 32 bytes run from 0x030 up to 0x430, where the next copied field begins.
  for (int f = 0; f < 32; ++f) copyText(0x030 + 32 * f, 32);  // both text tables
  std::memcpy(store + 0x430, bank + 0x430, 4);
  static const DWORD kWords[16] = {0, 0, 512000, 2000, 0, 0, 716800, 5000, 0, 0, 1, 1024000, 20000, 0, 0, 0};
  for (int w = 0; w < 16; ++w) put32(0x434 + 4 * w, kWords[w]);
}

std::string StorePath(char drive, const char* name) {
  char path[64];
  std::snprintf(path, sizeof path, "%c:\\%s\\%s", drive, kFolder, name);
  return path;
}

// The number is padded to five digits: drive D, number 7 and "iix" give a file named 00007.iix in
// the store folder of D.
std::string BankFilePath(char drive, int number, const char* extension) {
  char path[64];
  std::snprintf(path, sizeof path, "%c:\\%s\\%05d.%s", drive, kFolder, number, extension);
  return path;
}

namespace {

std::string StoreFolder(char drive) { return std::string(1, drive) + ":\\" + kFolder; }

bool folderExists(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes a folder of files (a store has no sub-folders).
void removeFolder(const std::string& folder) {
  // Goes quietly when there is nothing to remove, so callers need not check first. Files must go
  // before the folder, since RemoveDirectory refuses a folder that is not empty.
  if (!folderExists(folder)) return;
  WIN32_FIND_DATAA found{};
  HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
  }
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace

// On the same drive as the store, so that putting it in place is a rename and not a second copy.
std::string StagingFolder(char drive) { return StoreFolder(drive) + ".~tmp"; }
std::string SetAsideFolder(char drive) { return StoreFolder(drive) + ".~old"; }

// Brings the drive back to at most one store folder before a new run. If a store is present, the
// set-aside folder is a leftover of a finished swap and can go; staging is a partial copy in
// either case.
void RecoverInterruptedRestore(char drive) {
  const std::string store = StoreFolder(drive), aside = SetAsideFolder(drive);
  // Set aside and no store: the run was cut off between the two moves.
  if (folderExists(aside) && !folderExists(store)) ::MoveFileA(aside.c_str(), store.c_str());
  removeFolder(aside);
  removeFolder(StagingFolder(drive));
}

}  // namespace backupstore

using namespace backupstore;

namespace {

HANDLE createForWrite(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0,
                       nullptr);
}

// A write that succeeds but stores fewer bytes than asked counts as failed.
bool writeAll(HANDLE h, const void* data, DWORD bytes) {
  DWORD done = 0;
  return ::WriteFile(h, data, bytes, &done, nullptr) && done == bytes;
}

bool readAt(HANDLE h, LONG offset, void* out, DWORD bytes) {
  if (::SetFilePointer(h, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD done = 0;
  return ::ReadFile(h, out, bytes, &done, nullptr) && done == bytes;
}

bool writeAt(HANDLE h, LONG offset, const void* data, DWORD bytes) {
  if (::SetFilePointer(h, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  return writeAll(h, data, bytes);
}

// Takes a pattern with wildcards, which a plain attribute query could not answer.
bool exists(const std::string& pattern) {
  WIN32_FIND_DATAA fd{};
  HANDLE h = ::FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::FindClose(h);
  return true;
}

}  // namespace

// The join comes before the handle is closed, because a CopyBank still under way reads through it.
CBackupRestoreThread::~CBackupRestoreThread() {
  if (IsRunning()) {
    Quit();
    ThreadJoin(nullptr);
  }
  if (m_hSource != INVALID_HANDLE_VALUE) ::CloseHandle(m_hSource);
}

// Keeps its own copy of the list, so the caller's may go away once this returns.
void CBackupRestoreThread::SetBankList(const CStringList& paths) {
  m_paths.RemoveAll();
  for (POSITION p = paths.GetHeadPosition(); p;) m_paths.AddTail(paths.GetNext(p));
}

// Posted, not sent: the worker never waits for the dialog, so a dialog that waits for the thread
// to end cannot lock up with it. Without a window the message is dropped.
void CBackupRestoreThread::Post(UINT message, WPARAM wParam) {
  if (m_pOwner && m_pOwner->GetSafeHwnd()) ::PostMessageA(m_pOwner->GetSafeHwnd(), message, wParam, 0);
}

// The new store is written into a staging folder beside the store and takes
// the store's place only when whole: until then the earlier store stays as it
// was, and a run that fails, is stopped or is cut off leaves it so.
int CBackupRestoreThread::ThreadProc(void*) {
  g_restoreTime = Time64ToTime32(std::time(nullptr));
  m_bDiskFull = false;
  bool whole = PrepareRestore();
  POSITION p = m_paths.GetHeadPosition();
  for (int i = 0; whole && i < m_nBankCount && p; ++i) {
    const CString path = m_paths.GetNext(p);
    whole = IsRunning() && CopyBank(path, i);
  }
  // Last look at the stop flag before the swap. A stop that comes once CommitStore has begun no
  // longer keeps the new store out.
  whole = whole && IsRunning() && WriteDiskInfo() && CommitStore();
  // What a failed or stopped run wrote is freed.
  if (!whole) removeFolder(StagingFolder(m_cDrive));
  // 1 stands for a whole run and also for a stopped one, 2 for a failure and 3 for a full disk.
  // The owner has to know by itself whether it stopped the run.
  WPARAM result = 1;
  if (!whole && IsRunning()) result = m_bDiskFull ? 3 : 2;
  Post(WM_RESTORE_END, result);
  return 0;
}

std::string CBackupRestoreThread::Staged(const char* name) const { return StagingFolder(m_cDrive) + "\\" + name; }

std::string CBackupRestoreThread::StagedBank(int number, const char* extension) const {
  char name[32];
  std::snprintf(name, sizeof name, "%05d.%s", number, extension);
  return Staged(name);
}

// Passes the result through and remembers whether a full disk caused the failure. It must directly
// follow the failed call, as another API call could replace the last error.
bool CBackupRestoreThread::NoteWrite(bool ok) {
  if (!ok) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) m_bDiskFull = true;
  }
  return ok;
}

// Swaps the stores by two renames. If the second fails, the earlier store is moved back; it is
// deleted only once the new one is in place.
bool CBackupRestoreThread::CommitStore() {
  const std::string store = StoreFolder(m_cDrive), aside = SetAsideFolder(m_cDrive);
  const std::string staging = StagingFolder(m_cDrive);
  const bool earlier = folderExists(store);
  if (earlier && !::MoveFileA(store.c_str(), aside.c_str())) return false;
  if (!::MoveFileA(staging.c_str(), store.c_str())) {
    if (earlier) ::MoveFileA(aside.c_str(), store.c_str());
    return false;
  }
  removeFolder(aside);
  return true;
}

// Sizes both record tables for the full bank count, zero filled, so that bank i can write straight
// to its slot. Leftovers are cleared before the staging folder is made, as CreateDirectory fails
// on an existing one.
bool CBackupRestoreThread::PrepareRestore() {
  m_nBankCount = static_cast<int>(m_paths.GetCount());
  m_nTotal = kMegabytesPerBank * m_nBankCount;
  m_nProgress = 0;
  std::memset(m_diskInfoHeader, 0, sizeof m_diskInfoHeader);
  m_recordsA.assign(static_cast<std::size_t>(m_nBankCount) * kRecordABytes, 0);
  m_recordsB.assign(static_cast<std::size_t>(m_nBankCount) * kRecordBBytes, 0);
  Post(WM_RESTORE_BEGIN, static_cast<WPARAM>(m_nTotal));
  RecoverInterruptedRestore(m_cDrive);
  return NoteWrite(::CreateDirectoryA(StagingFolder(m_cDrive).c_str(), nullptr) != FALSE);
}

bool CBackupRestoreThread::ReadExactly(void* out, DWORD bytes) {
  DWORD done = 0;
  return ::ReadFile(m_hSource, out, bytes, &done, nullptr) && done == bytes;
}

bool CBackupRestoreThread::CopyBank(const CString& path, int i) {
  if (!IsRunning()) return false;
  m_hSource = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (m_hSource == INVALID_HANDLE_VALUE) return false;
  // The order follows the layout of the source file: each step leaves the file position where the
  // next one starts reading.
  const bool ok = WriteSysInfo(i) && ReadBankRecords(i) &&
                  (!g_appVersion.m_bOem1002 || ReadFirstCamera(i)) &&
                  CopyBlocks(i, "iix", static_cast<int>(kIndexBytes / kBlockBytes)) &&
                  CopyBlocks(i, "idt", static_cast<int>(kDataBytes / kBlockBytes));
  ::CloseHandle(m_hSource);
  m_hSource = INVALID_HANDLE_VALUE;
  if (!ok) return false;
  // Needs both finished copies, and must run before WriteDiskInfo because it also changes the
  // bank's record in memory.
  if (g_appVersion.m_bOem1002) RestampIndex(i);
  return true;
}

bool CBackupRestoreThread::WriteSysInfo(int i) {
  if (!IsRunning()) return false;
  std::vector<BYTE> bank(kSysInfoBytes, 0);
  // Read for every bank, so the bank records come next; a short system
  // record leaves the rest zero.
  DWORD done = 0;
  ::ReadFile(m_hSource, bank.data(), kSysInfoBytes, &done, nullptr);
  // Puts the position where a full read would have left it. If the file really ends there, the
  // next ReadExactly fails and so does the bank.
  if (done != static_cast<DWORD>(kSysInfoBytes)) ::SetFilePointer(m_hSource, kSysInfoBytes, nullptr, FILE_BEGIN);
  // The store has a single system record, taken from the first bank; for later banks the read only
  // moved the position on.
  if (i != 0) return true;
  HANDLE h = createForWrite(Staged("sysinfo"));
  if (!NoteWrite(h != INVALID_HANDLE_VALUE)) return false;
  std::vector<BYTE> store(kSysInfoBytes);
  BuildSysInfo(bank.data(), store.data());
  const bool ok = NoteWrite(writeAll(h, store.data(), kSysInfoBytes) && ::FlushFileBuffers(h));
  ::CloseHandle(h);
  if (!ok) return false;
  // The disk info header repeats the first six bytes of the system record. The bank count at
  // offset 8 is added by ReadBankRecords.
  std::memcpy(m_diskInfoHeader, store.data(), 4);
  m_diskInfoHeader[4] = store[4];
  m_diskInfoHeader[5] = store[5];
  std::memset(m_diskInfoHeader + 0x14, 0, 4);
  return true;
}

bool CBackupRestoreThread::ReadBankRecords(int i) {
  if (!IsRunning()) return false;
  BYTE a[kRecordABytes], b[kRecordBBytes];
  if (!ReadExactly(a, sizeof a) || !ReadExactly(b, sizeof b)) return false;
  // An entry count the index area cannot hold makes the bank unusable.
  if (le_get32(a + 8) > kMaxEntries) return false;
  // The stretch between the records and the index area is read and thrown away, which also makes a
  // file that ends inside it fail here.
  std::vector<BYTE> skip(kBlockBytes);
  for (int k = 0; k < 63; ++k)
    if (!ReadExactly(skip.data(), kBlockBytes)) return false;
  if (!ReadExactly(skip.data(), 14120)) return false;
  // Starts at zero in PrepareRestore and grows by one per accepted bank, so three banks leave 3 in
  // the header.
  const DWORD count = le_get32(m_diskInfoHeader + 8) + 1;
  le_put32(m_diskInfoHeader + 8, count);
  std::memcpy(&m_recordsA[static_cast<std::size_t>(i) * kRecordABytes], a, sizeof a);
  std::memcpy(&m_recordsB[static_cast<std::size_t>(i) * kRecordBBytes], b, sizeof b);
  return true;
}

// Puts the camera of the bank's first index entry into byte 0x10 of its first record, then moves
// back to the start of the index area, since CopyBlocks reads on from the current position.
bool CBackupRestoreThread::ReadFirstCamera(int i) {
  BYTE entry[16];
  if (!readAt(m_hSource, static_cast<LONG>(kIndexOffset + kIndexHeadBytes), entry, sizeof entry)) return false;
  const IInxEntry e = IInxEntry::Decode(entry);
  m_recordsA[static_cast<std::size_t>(i) * kRecordABytes + 0x10] = static_cast<BYTE>(e.GetCamID());
  return ::SetFilePointer(m_hSource, static_cast<LONG>(kIndexOffset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

bool CBackupRestoreThread::CopyBlocks(int i, const char* extension, int blocks) {
  HANDLE target = createForWrite(StagedBank(i, extension));
  if (!NoteWrite(target != INVALID_HANDLE_VALUE)) return false;
  std::vector<BYTE> buffer(kBlockBytes);
  for (int b = 0; b < blocks; ++b) {
    // Pauses before blocks 0, 10, 20 and so on, and looks at the stop flag again after the sleep,
    // so a stop during the pause is noticed before another block is copied.
    if (!IsRunning() || (b % 10 == 0 && s_pauseMs && (::Sleep(s_pauseMs), !IsRunning()))) {
      ::CloseHandle(target);
      return false;
    }
    // A short read is a short bank file: the bank fails.
    if (!ReadExactly(buffer.data(), kBlockBytes) || !NoteWrite(writeAll(target, buffer.data(), kBlockBytes))) {
      ::CloseHandle(target);
      return false;
    }
    // One progress step per 64 blocks, with the last one posted after the loop. For 256 blocks the
    // steps come at b = 64, 128 and 192 and then at the end: four in all.
    if (b != 0 && b % 64 == 0) Post(WM_RESTORE_PROGRESS, static_cast<WPARAM>(++m_nProgress));
  }
  Post(WM_RESTORE_PROGRESS, static_cast<WPARAM>(++m_nProgress));
  // Flushed before success is reported, so a write error that shows up late still fails the bank
  // while the earlier store is in place.
  const bool flushed = NoteWrite(::FlushFileBuffers(target) != FALSE);
  ::CloseHandle(target);
  return flushed;
}

// Gives the entries of a copied bank new times, 50 ms apart from the start of the run, in the
// index, in the copy within the data file and in the bank's record.
void CBackupRestoreThread::RestampIndex(int i) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE index = ::CreateFileA(StagedBank(i, "iix").c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  HANDLE data = ::CreateFileA(StagedBank(i, "idt").c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  BYTE* a = &m_recordsA[static_cast<std::size_t>(i) * kRecordABytes];
  const DWORD n = std::min<DWORD>(le_get32(a + 8), kMaxEntries);
  std::vector<BYTE> entries(static_cast<std::size_t>(n) * 16);
  // With no entries there is no first or last time to take, and the n - 1 below would wrap around.
  if (index != INVALID_HANDLE_VALUE && data != INVALID_HANDLE_VALUE && n > 0 &&
      readAt(index, kIndexHeadBytes, entries.data(), static_cast<DWORD>(entries.size()))) {
    bool ok = true;
    for (DWORD k = 0; k < n && ok; ++k) {
      BYTE* e = &entries[static_cast<std::size_t>(k) * 16];
      const DWORD t = 50 * k;
      // Whole seconds go in the first four bytes, the rest in units of 4 ms in byte 15. Entry 25
      // has t = 1250: one second is added and the byte becomes 250 / 4 = 62. The largest value,
      // 999 / 4 = 249, still fits.
      le_put32(e, static_cast<DWORD>(g_restoreTime) + t / 1000);
      e[15] = static_cast<BYTE>((t % 1000) / 4);
      // The copy at the head of the frame, when the frame lies in the data area.
      const DWORD at = le_get32(e + 4);
      // An entry takes 16 bytes, so kDataBytes - 16 is the last offset at which it fits without
      // making the file longer.
      if (at <= kDataBytes - 16) ok = writeAt(data, static_cast<LONG>(at), e, 16);
    }
    // The record begins with the times of the first and last entries; with a single entry both are
    // the same.
    std::memcpy(a, entries.data(), 4);
    std::memcpy(a + 4, &entries[static_cast<std::size_t>(n - 1) * 16], 4);
    if (ok) writeAt(index, kIndexHeadBytes, entries.data(), static_cast<DWORD>(entries.size()));
  }
  if (index != INVALID_HANDLE_VALUE) ::CloseHandle(index);
  if (data != INVALID_HANDLE_VALUE) ::CloseHandle(data);
}

// Writes the header, then the first records of all banks, then the second ones, so a bank's place
// follows from its number and the bank count. It comes after the last bank, when count, cameras
// and new times are settled.
bool CBackupRestoreThread::WriteDiskInfo() {
  if (!IsRunning()) return false;
  HANDLE h = createForWrite(Staged("diskinfo"));
  if (!NoteWrite(h != INVALID_HANDLE_VALUE)) return false;
  const bool ok = NoteWrite(writeAll(h, m_diskInfoHeader, sizeof m_diskInfoHeader) &&
                            (m_recordsA.empty() || writeAll(h, m_recordsA.data(), static_cast<DWORD>(m_recordsA.size()))) &&
                            (m_recordsB.empty() || writeAll(h, m_recordsB.data(), static_cast<DWORD>(m_recordsB.size()))) &&
                            ::FlushFileBuffers(h));
  ::CloseHandle(h);
  return ok;
}

// Works on the store itself, not on staging, and ends at the first number without a file: with
// banks 0, 1 and 3, a call from 0 deletes 0 and 1 and stops at 2.
void CBackupRestoreThread::RemoveBankFilesFrom(int first) {
  for (int n = first;; ++n) {
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%c:\\%s\\%05d.*", m_cDrive, kFolder, n);
    if (!exists(pattern)) return;
    ::DeleteFileA(BankFilePath(m_cDrive, n, "iix").c_str());
    ::DeleteFileA(BankFilePath(m_cDrive, n, "idt").c_str());
  }
}

// Deletes the two describing files if present, then the banks from 0 up. The store folder itself
// stays.
void CBackupRestoreThread::RemoveBankBackup() {
  for (const char* name : {"sysinfo", "diskinfo"}) {
    const std::string path = StorePath(m_cDrive, name);
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) ::DeleteFileA(path.c_str());
  }
  RemoveBankFilesFrom(0);
}
