// Readers of the backup sets recorders leave on removable media: which
// recorders (hosts) or jobs a drive holds, their bank files in start-time
// order, and what a bank file's name says (time span, kind, sequence).
#pragma once

#include <afxcoll.h>
#include <afxwin.h>

struct BankFileInfo {
  int start = 0;
  int end = 0;
  int sequence = 0;
  BYTE kind = 0;
  bool preEvent = false;  // kind 16 or less
};

class CBackupBankReader {
 public:
  CBackupBankReader() = default;
  virtual ~CBackupBankReader() = default;
  virtual bool FindHosts(CStringList&) { return false; }
  virtual bool ListBanks(const CString&, CStringList&) { return false; }
  virtual bool ParseBankPath(const CString&, BankFileInfo&) { return false; }
  virtual bool IsMediaDrive() { return false; }
  virtual char GetMediaDrive() { return 0; }
  virtual char GetSecondMediaDrive() { return 0; }
  virtual bool IsHostFolder(const CString&) { return false; }
  virtual bool HasBankFiles(const CString&) { return false; }
  virtual bool IsBankFileName(const CString&) { return false; }
  virtual int GetBankStartTime(const CString&, CString = CString()) { return 0; }

  void SetDrive(char letter) { m_cDrive = letter; }
  // Inserts before the first element that starts later; equal starts keep
  // their order of arrival.
  void InsertSorted(CStringList& list, const CString& item);

 protected:
  // A folder of that path length holding a file with a bank file's name.
  bool HasBankFilesIn(const CString& folder, int folderLength);
  char m_cDrive = ' ';
};

// Recorder backup media: one folder per recorder named after its site.
class CPEM_BackupBankReader : public CBackupBankReader {
 public:
  CPEM_BackupBankReader();
  bool FindHosts(CStringList& list) override;
  bool ListBanks(const CString& site, CStringList& list) override;
  bool ParseBankPath(const CString& path, BankFileInfo& info) override;
  bool IsMediaDrive() override { return m_cMedia != 0 && m_cMedia == m_cDrive; }
  char GetMediaDrive() override { return m_cMedia; }
  char GetSecondMediaDrive() override { return m_cSecondMedia; }
  bool IsHostFolder(const CString& path) override { return path.GetLength() == 29; }
  bool HasBankFiles(const CString& folder) override;
  bool IsBankFileName(const CString& name) override { return name.GetLength() >= 56 && name.GetLength() <= 58; }
  int GetBankStartTime(const CString& path, CString = CString()) override;

 private:
  char m_cMedia = 0;
  char m_cSecondMedia = 0;
};

// Cartridge media: bank files grouped by job name across job folders.
class CIMATION_BackupBankReader : public CBackupBankReader {
 public:
  bool FindHosts(CStringList& list) override;
  bool ListBanks(const CString& job, CStringList& list) override;
  bool ParseBankPath(const CString& path, BankFileInfo& info) override;
  bool IsHostFolder(const CString& path) override { return path.GetLength() == 13; }
  bool HasBankFiles(const CString& folder) override;
  bool IsBankFileName(const CString& name) override { return name.GetLength() >= 48 && name.GetLength() <= 50; }
  int GetBankStartTime(const CString& path, CString = CString()) override;
};
