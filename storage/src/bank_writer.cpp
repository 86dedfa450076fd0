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
  // A check shares nothing with the writers, so it needs not wait for them.
  std::uint8_t digest[16];
  digestOf(payload, length, field, digest, false);
  return std::memcmp(digest, field + 16, sizeof digest) == 0;
}

void IFingerPrint::digestOf(const std::uint8_t* payload, std::uint32_t length, const std::uint8_t* chain,
                            std::uint8_t* digest, bool serialised) {
  // At most sampleLimit payload bytes (every step-th byte of a longer
  // payload), then the chain. The sampled bytes go to the digest from where
  // they lie, without being gathered into a buffer first.
  std::uint32_t step = 1;
  std::uint32_t sampled = length;
  if (length > sampleLimit) {
    step = length / sampleLimit + 1;
    // step > length / sampleLimit, so the bytes at 0, step, 2 step ... below
    // length are never more than sampleLimit.
    sampled = (length - 1) / step + 1;
  }

  if (serialised) WaitForSingleObject(g_fingerprintLock, INFINITE);
  CMD5 md5;
  md5.Init();
  md5.UpdateSampled(payload, step, static_cast<int>(sampled));
  md5.Update(chain, 16);
  md5.Final(digest);
  if (serialised) ReleaseMutex(g_fingerprintLock);
}

void IFingerPrint::next(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* output) {
  digestOf(payload, length, chain_, digest_, true);
  std::memcpy(output, chain_, sizeof chain_);
  std::memcpy(output + 16, digest_, sizeof digest_);
  std::memcpy(chain_, digest_, sizeof chain_);
}

}  // namespace Orno
