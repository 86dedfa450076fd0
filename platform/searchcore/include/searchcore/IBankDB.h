// IBankDB: the bank database of the local recorder disk, opened for writing
// to delete recordings older than the search limit ("AutoDeleteData").
//
// OpenWrite(drive) opens the recorder store "KTBANK" on that drive. Each
// bank manager may be absent (null): the recorder store has one bank of
// pictures with their audio and text-in, so only GetTBankMgr gives a
// manager; the network, A, audio and text banks are not kept apart.
#pragma once

#include <memory>
#include <string>

#include "win32/types.h"

class IBankManager {
 public:
  explicit IBankManager(std::string storeFolder) : m_storeFolder(std::move(storeFolder)) {}
  virtual ~IBankManager() = default;
  // Deletes the recordings older than `time` (seconds since 1970); true when
  // the store was changed or had nothing older.
  virtual bool DeleteBefore(LONG time);
  const std::string& storeFolder() const { return m_storeFolder; }

 private:
  std::string m_storeFolder;
};

class IBankDB {
 public:
  IBankDB(int kind, bool flag);
  ~IBankDB();
  IBankDB(const IBankDB&) = delete;
  IBankDB& operator=(const IBankDB&) = delete;

  // Non-zero when the drive's KTBANK store is there (the drive given as a
  // letter, with or without a colon).
  int OpenWrite(const char* drive);
  IBankManager* GetTBankMgr() { return m_tbank.get(); }
  IBankManager* GetNetworkBankMgr() { return nullptr; }
  IBankManager* GetABankMgr() { return nullptr; }
  IBankManager* GetAudioBankMgr() { return nullptr; }
  IBankManager* GetTextBankMgr() { return nullptr; }
  void Close();

 private:
  std::unique_ptr<IBankManager> m_tbank;
};
