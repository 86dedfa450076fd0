// The base of the record writers, and the record fingerprint: a hash chain
// through the fingerprinted frame records of one bank that proves the frames
// were written by this system and in this order.
#pragma once

#include <cstdint>

#include "orno/bank_user.h"

namespace Orno {

struct Partition;

// A bank user that writes. It is hung on a bank together with the partition
// that the bank joins when its first record is written. A bank taken but
// never written goes back to its storage when the writer fails to hang on
// or hangs off.
class BankWriter : public BankUser {
 public:
  BankWriter() = default;

  // Hangs on; on success the bank's writer is this writer. On failure a bank
  // of record type 0 is reset and given back to its storage.
  bool hangOn(Bank* bank) override;
  // If hung on: releases the bank, gives an unwritten bank back to its
  // storage, forgets the partition and closes the files.
  void hangOff() override;
  // hangOn, then keeps the partition. Writers extend it with their own
  // positioning.
  virtual bool hangOnAt(Partition* partition, Bank* bank);
  // Flushes and, with updateInfo, has the storage store the bank record.
  virtual bool sync(bool updateInfo) = 0;

  Partition* partition() const { return partition_; }

 protected:
  Partition* partition_ = nullptr;
};

// The 16-byte value every fingerprint chain starts from.
extern const std::uint8_t g_fingerprintChainStart[16];

// The record fingerprint. Each fingerprinted record carries 32 bytes: the
// chain value before the record and the MD5 digest of a sample of its
// payload followed by that chain value; the digest is the next chain value.
class IFingerPrint {
 public:
  static constexpr std::uint32_t fieldSize = 32;
  static constexpr std::uint32_t sampleLimit = 984;  // payload bytes hashed at most

  IFingerPrint() { restart(); }
  virtual ~IFingerPrint() = default;

  // Chain := the start value, digest := zeros.
  void restart();
  // Computes the field of one record's payload into output (32 bytes) and
  // moves the chain on. Digests of all writers are serialised by one
  // process-wide lock.
  void next(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* output);
  // Chain := the 16 bytes given: checking a record starts from the chain
  // value its field carries.
  void resume(const std::uint8_t* chain);
  // Whether a record's 32-byte field is the one its payload gives from the
  // chain value in the field's first 16 bytes.
  static bool matches(const std::uint8_t* payload, std::uint32_t length, const std::uint8_t* field);

  const std::uint8_t* chain() const { return chain_; }
  const std::uint8_t* digest() const { return digest_; }

 private:
  // The digest of payload sampled after chain into digest; under the
  // process-wide lock when `serialised`.
  static void digestOf(const std::uint8_t* payload, std::uint32_t length, const std::uint8_t* chain,
                       std::uint8_t* digest, bool serialised);

  std::uint8_t chain_[16] = {};
  std::uint8_t digest_[16] = {};
};

}  // namespace Orno
