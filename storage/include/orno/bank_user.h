// The base of everything that reads or writes one bank at a time: it hangs
// on a bank (opens the bank's files through its storage and remembers the
// bank and the storage's sizes) and hangs off (closes them).
#pragma once

#include <cstdint>

#include "orno/file_handle.h"

namespace Orno {

struct Bank;

class BankUser {
 public:
  BankUser() = default;
  // Closes the data handle, then the index handle; does not hang off.
  virtual ~BankUser();
  BankUser(const BankUser&) = delete;
  BankUser& operator=(const BankUser&) = delete;

  virtual void start() {}
  virtual void stop() {}
  // Opens the bank's files; false (with the files closed again) when they do
  // not open. An exception from openFiles closes the files and passes on.
  virtual bool hangOn(Bank* bank);
  virtual void hangOff();
  // 0 when hung off; s1 + s2 + s3 for record types 0-4 and 39; for the frame
  // types that less the bank's index and data in use.
  virtual std::uint32_t usedSize();
  virtual bool openFiles(Bank* bank) = 0;
  virtual void closeFiles() = 0;

  std::uint8_t recordType() const { return recordType_; }
  Bank* bank() const { return bank_; }
  bool isHungOn() const { return hungOn_; }
  PFileHandle& indexHandle() { return index_; }
  PFileHandle& dataHandle() { return data_; }
  // The storage's infoAreaSize, indexFileSize, dataFileSize and clipSlotSize
  // at hang-on.
  std::uint32_t storageSize(int i) const { return sizes_[i]; }

 protected:
  std::uint8_t recordType_ = 0;
  Bank* bank_ = nullptr;
  std::uint32_t sizes_[4] = {};
  PFileHandle index_;
  PFileHandle data_;
  bool hungOn_ = false;
};

}  // namespace Orno
