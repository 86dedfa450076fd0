/*
 * Lets a reader notice that its bank was trimmed or reused while it was reading. hangOn() takes a
 * snapshot of type, keys and start position, and checkBank() compares the bank with it.
 */
#include "orno/bank_reader.h"

#include "orno/bank.h"
#include "orno/exception.h"
#include "orno/storage.h"

namespace Orno {

namespace {
constexpr const char* checkText = "BankReader::checkBank()";
}  // namespace

bool BankReader::hangOn(Bank* bank) {
  if (!BankUser::hangOn(bank)) return false;
  recordType_ = bank->recordType;
  if (recordType_ == recordFree) throw Exception(checkText);
  firstKey_ = bank->firstKey;
  indexStart_ = bank->startPosition;
  lastKey_ = bank->lastKey;
  return true;
}

void BankReader::hangOff() {
  recordType_ = recordFree;
  firstKey_.invalidate();
  BankUser::hangOff();
}

// With a snapshot of keys 100 to 200, a trim that moves firstKey to 150 is accepted and the
// snapshot renewed. A firstKey of 200 or more leaves nothing of the old range, so it throws.
void BankReader::checkBank() {
  if (!bank_ || bank_->recordType != recordType_) throw Exception(checkText);
  if (bank_->firstKey.equals(firstKey_) && bank_->startPosition == indexStart_) return;
  if (lastKey_.lessOrEqual(bank_->firstKey)) throw Exception(checkText);
  firstKey_ = bank_->firstKey;
  indexStart_ = bank_->startPosition;
  lastKey_ = bank_->lastKey;
}

void BankReader::markBank(std::uint8_t bits) {
  bank_->markError(bits);
  // Stores the mark at once; a bank without an owner is marked in memory only.
  if (bank_->owner) bank_->owner->syncInfo(bank_);
}

}  // namespace Orno
