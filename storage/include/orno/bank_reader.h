// The base of every bank reader: a bank user that remembers which part of
// its bank it has seen (first key, last key, index start) and, before every
// read, checks that the bank is still the same bank and was not trimmed past
// what the reader knows.
#pragma once

#include <cstdint>

#include "orno/bank_user.h"
#include "orno/record_key.h"

namespace Orno {

class BankReader : public BankUser {
 public:
  // Mode bits with which readers open bank files.
  static constexpr std::uint32_t plainMode = PFileHandle::modeRead;
  static constexpr std::uint32_t cachedMode = PFileHandle::modeRead | PFileHandle::modeReadCache;

  BankReader() = default;

  // Opens the bank's files and takes the bank's record type, keys and index
  // start. A bank that was never written (record type 0) throws
  // Orno::Exception; the reader then stays hung on.
  bool hangOn(Bank* bank) override;
  void hangOff() override;
  // Throws Orno::Exception when the bank was given to other records or when
  // everything the reader knew has been trimmed away; follows a bank that was
  // trimmed at its start but still overlaps.
  virtual void checkBank();

  // When set (the default), bank files are opened with the read cache: a
  // reader going forward then reads whole 16 KB blocks, not every field.
  bool readCache = true;

  const RecordKey& firstKey() const { return firstKey_; }
  const RecordKey& lastKey() const { return lastKey_; }
  std::uint32_t indexStart() const { return indexStart_; }

 protected:
  std::uint32_t fileMode() const { return readCache ? cachedMode : plainMode; }
  // Marks error bits on the bank and has its storage store the bank record.
  void markBank(std::uint8_t bits);

  RecordKey firstKey_;
  RecordKey lastKey_;
  std::uint32_t indexStart_ = 0;
};

}  // namespace Orno
