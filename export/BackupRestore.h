// The restore of backup bank files into a bank store ("KUBANK" at the root
// of a target drive) that the search core then plays, on a thread of its
// own, reporting to its owner window by posted messages.
//
// Bank file (little-endian): system record (2,164 bytes), bank record A
// (48) and B (52), unused rest of the first MiB, index area (2 MiB), data
// area (64 MiB). Store: "sysinfo" (a system record), "diskinfo" (a 100-byte
// header, then every bank's record A, then every record B) and per bank
// NNNNN.iix (the index area) and NNNNN.idt (the data area).
#pragma once

#include <afxcoll.h>
#include <afxwin.h>

#include <string>
#include <vector>

#include "searchcore/IThread.h"

constexpr UINT WM_RESTORE_BEGIN = 0x44C;     // wParam: megabytes to copy
constexpr UINT WM_RESTORE_PROGRESS = 0x44D;  // wParam: megabytes copied
constexpr UINT WM_RESTORE_END = 0x44E;       // wParam: 1 done, 2 a bank failed, 3 the target disk is full

// The base time of the cartridge edition's re-stamp, taken at each run.
extern LONG g_restoreTime;

namespace backupstore {

inline constexpr const char* kFolder = "KUBANK";
constexpr DWORD kMagic = 0x00AB3883;
constexpr int kSysInfoBytes = 2164;
constexpr int kRecordABytes = 48;
constexpr int kRecordBBytes = 52;
constexpr int kDiskInfoHeaderBytes = 100;
constexpr DWORD kIndexOffset = 0x100000;
constexpr DWORD kIndexBytes = 0x200000;
constexpr DWORD kDataBytes = 0x4000000;
constexpr int kIndexHeadBytes = 84;
constexpr DWORD kMaxEntries = 131066;
constexpr int kMegabytesPerBank = 66;
constexpr int kBlockBytes = 16384;

// The store's system record made from a bank file's: the magic, the format
// bytes, the fixed number and parameter words, the texts copied within
// their fields, every other byte zero.
void BuildSysInfo(const BYTE* bank, BYTE* store);
std::string StorePath(char drive, const char* name);
std::string BankFilePath(char drive, int number, const char* extension);
// The folders beside the store a restore uses: the new store while it is
// written, and the earlier store while the new one takes its place.
std::string StagingFolder(char drive);
std::string SetAsideFolder(char drive);
// Puts right what a restore that was cut off left on the drive: the earlier
// store back in its place when the new one had not yet taken it, and the
// staging and set-aside folders removed. Every restore begins with it, and
// the program runs it on a drive before it opens the drive's store.
void RecoverInterruptedRestore(char drive);

}  // namespace backupstore

class CBackupRestoreThread : public IThread {
 public:
  CBackupRestoreThread() = default;
  ~CBackupRestoreThread() override;

  void SetOwner(CWnd* owner) { m_pOwner = owner; }
  void SetDrive(char letter) { m_cDrive = letter; }
  void SetBankList(const CStringList& paths);
  void RemoveBankBackup();
  void RemoveBankFilesFrom(int first);
  int ThreadProc(void* arg) override;

  // The pause before every tenth block, so the media and the disk are not
  // held for long stretches; tests and measurements set it to 0.
  static DWORD s_pauseMs;

  int m_nBankCount = 0;
  int m_nTotal = 0;
  int m_nProgress = 0;
  char m_cDrive = 'C';
  CStringList m_paths;
  BYTE m_diskInfoHeader[backupstore::kDiskInfoHeaderBytes] = {};
  std::vector<BYTE> m_recordsA;
  std::vector<BYTE> m_recordsB;
  CWnd* m_pOwner = nullptr;

 private:
  void Post(UINT message, WPARAM wParam);
  bool PrepareRestore();
  bool CopyBank(const CString& path, int i);
  bool WriteSysInfo(int i);
  bool ReadBankRecords(int i);
  bool CopyBlocks(int i, const char* extension, int blocks);
  bool ReadFirstCamera(int i);
  void RestampIndex(int i);
  bool WriteDiskInfo();
  // The whole new store takes the place of the earlier one.
  bool CommitStore();
  // A path in the folder the run writes into.
  std::string Staged(const char* name) const;
  std::string StagedBank(int number, const char* extension) const;
  bool NoteWrite(bool ok);
  bool m_bDiskFull = false;
  // Reads exactly `bytes` bytes of the bank file.
  bool ReadExactly(void* out, DWORD bytes);
  HANDLE m_hSource = INVALID_HANDLE_VALUE;
};
