#include "orno/bank_writer.h"

#include <cstring>

#include "md5.h"
#include "orno/bank.h"
#include "orno/storage.h"
#include "win32/kernel.h"

namespace Orno {

namespace {

// Gives a bank that was never written back to its storage.
void giveBackUnwritten(Bank* bank) {
  if (!bank || bank->recordType != recordFree) return;
  bank->reset();
  Storage* storage = bank->owner;
  // A bank already in one of the storage's lists is not linked twice.
  if (storage && !storage->freeBanks.contains(bank) && !storage->damagedBanks.contains(bank))
    storage->freeBank(bank);
}

// Serialises the fingerprint digests of every frame writer in the process;
// created during static initialisation, closed after main has returned.
HANDLE g_fingerprintLock = CreateMutex(nullptr, FALSE, nullptr);

struct FingerprintLockCleanup {
  ~FingerprintLockCleanup() {
    if (g_fingerprintLock) CloseHandle(g_fingerprintLock);
    g_fingerprintLock = nullptr;
  }
} fingerprintLockCleanup;

}  // namespace

bool BankWriter::hangOn(Bank* bank) {
  if (!BankUser::hangOn(bank)) {
    giveBackUnwritten(bank);
    return false;
  }
  bank->writer = this;
  return true;
}

void BankWriter::hangOff() {
  if (!hungOn_) return;
  if (bank_) {
    bank_->writer = nullptr;
    giveBackUnwritten(bank_);
  }
  partition_ = nullptr;
  BankUser::hangOff();
}

bool BankWriter::hangOnAt(Partition* partition, Bank* bank) {
  if (!hangOn(bank)) return false;
  partition_ = partition;
  return true;
}

const std::uint8_t g_fingerprintChainStart[16] = {0x56, 0x69, 0x73, 0x74, 0x72, 0x65, 0x6C, 0x2D,
                                                  0x4F, 0x72, 0x6E, 0x6F, 0x9E, 0x37, 0x79, 0xB9};

void IFingerPrint::restart() {
  std::memcpy(chain_, g_fingerprintChainStart, sizeof chain_);
  std::memset(digest_, 0, sizeof digest_);
}

void IFingerPrint::resume(const std::uint8_t* chain) {
  std::memcpy(chain_, chain, sizeof chain_);
  std::memset(digest_, 0, sizeof digest_);
}

bool IFingerPrint::matches(const std::uint8_t* payload, std::uint32_t length, const std::uint8_t* field) {
  IFingerPrint check;
  check.resume(field);
  std::uint8_t expected[fieldSize];
  check.next(payload, length, expected);
  return std::memcmp(expected + 16, field + 16, 16) == 0;
}

void IFingerPrint::next(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* output) {
  std::memset(sample_, 0, sizeof sample_);
  std::memset(digest_, 0, sizeof digest_);
  std::uint32_t sampled = 0;
  if (length <= sampleLimit) {
    if (length) std::memcpy(sample_, payload, length);
    sampled = length;
  } else {
    const std::uint32_t step = length / sampleLimit + 1;
    for (std::uint32_t offset = 0; offset < length && sampled < sampleLimit; offset += step)
      sample_[sampled++] = payload[offset];
  }
  std::memcpy(sample_ + sampled, chain_, sizeof chain_);

  WaitForSingleObject(g_fingerprintLock, INFINITE);
  CMD5 md5;
  md5.Init();
  md5.Update(sample_, static_cast<int>(sampled + sizeof chain_));
  md5.Final(digest_);
  ReleaseMutex(g_fingerprintLock);

  std::memcpy(output, chain_, sizeof chain_);
  std::memcpy(output + 16, digest_, sizeof digest_);
  std::memcpy(chain_, digest_, sizeof chain_);
}

}  // namespace Orno
